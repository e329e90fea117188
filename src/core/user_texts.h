// Every text the program shows a person, in both interface languages, in one
// table. A text may hold the placeholders %1, %2, ... which userText fills in
// from its arguments, in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/ui_language.h"

namespace tarvik {

enum class UserText {
    WindowTitle,
    NoMouse,
    ConfigFileMissing,  // a layout or macro file the program needs is missing
    MalformedLayoutValue,
    // After it: %1 the layout file, %2 how many values, %3 where the first are.
    MalformedLayoutValuesFound,
    // The driver's state, as the status line and `tarvikctl run` say it.
    DriverWorking,
    ClickButtonToStart,  // %1: the button
    // The main window's status line and the record button of the advanced page.
    StatusDriverWorking,
    StatusClickButtonToStart,  // %1: the button, or a space while the number blinks off
    NoWebAddress,              // the web-site button, when the build set no address
    WebAddressNotOpened,       // %1: the address, when no program could open it
    RecordMacro,
    StopRecording,
    // The macro editor.
    MacroOverflow,  // a macro holds as many events as it can
    // The one owner of a mouse.
    OwnerAlreadyRuns,
    OwnerNotAnswering,  // %1: why
    OwnerLockUnusable,  // %1: why the lock could not be made
    OwnerHasNoWindow,
    NoOwnerRuns,
    OwnerRuns,
    CurrentConfiguration,  // %1: its number
    KeyboardLayoutInUse,   // %1: the layout's name, %2: where it was learnt (below)
    LayoutFromXServer,
    LayoutFromCompositor,
    LayoutFromEnvironment,
    LayoutFromFile,  // %1: the file
    LayoutByDefault,
    LayoutOfProgramInFront,
    // A desktop setting that cannot be applied: `tarvikctl status` names the
    // setting, the window writes the reason under its control.
    PointerSpeedLimit,  // %1: the reason
    ScrollSpeedLimit,   // %1: the reason
    NotAppliedWayland,
    NotAppliedNoDisplay,
    NotAppliedMouseNotLibinput,
    NotAppliedNoWheelSetting,
    NotAppliedSettingsRefused,
    // Files.
    CannotReadFile,               // %1: path
    CannotWriteFile,              // %1: path
    FileIsReadOnly,               // %1: path
    NoExportedConfiguration,      // %1: path
    NoMacroFile,                  // %1: path
    NoMacrosInFile,               // %1: path
    NoFactoryMacros,              // %1: path
    MacroButtonsIdle,             // %1: what is wrong with the macro file
    SettingsNotSaved,             // %1: why (FileReadOnly or CannotWriteFile); the mouse has them
    FileReadOnly,                 // %1: path
    StatusNotSaved,               // %1: the settings file's name
    StatusMacrosNotLoaded,        // %1: the macro file's name
    AskFactoryMacros,             // %1: what is wrong with the other language's macro file
    LanguageNotSwitchedNoMacros,  // %1: what is wrong with it, %2: the factory macro file
    NoLayoutFile,                 // %1: path
    FileTooLarge,                 // %1: path, %2: the largest size taken, in bytes
    NotAFile,                     // %1: path
    NoUserFolder,                 // installed, with no home folder to keep the user's files in
    CannotMakeUserFolder,         // %1: the folder, %2: the system's reason
    // The mouse.
    ReportsNotTaken,  // %1: taken, %2: of
    MouseRemoved,
    MouseNoPermission,      // %1: path
    MouseBusy,              // %1: path
    MouseNoPermissionHere,  // %1: path, %2: the system's reason (no udev rule to name)
    MouseCannotOpen,        // %1: path, %2: the system's reason
    DeviceUnreadable,       // %1: path, %2: the system's reason (a file's too)
    // `tarvikctl show`.
    ShowConfiguration,  // %1: number
    ShowButton,         // %1: button, %2: function name
    NoFunction,
    ShowDpiLevel,  // %1: level, %2: DPI, %3: enabled or not, %4: current or not
    ShowEnabled,
    ShowDisabled,
    ShowCurrentLevel,
    ShowLedMode,  // %1: name
    LedCycleSlow,
    LedCycleFast,
    LedSteady,
    LedOff,
    ShowWheel,  // %1: direction
    ShowWheelNormal,
    ShowWheelReversed,
    ShowPointerSpeed,  // %1: 1..10
    ShowWheelLines,    // %1: lines
    ShowFireTime,      // %1: ms
    ShowMacroMode,     // %1: mode text
    ShowMacroModeCount,
    ShowMacroModeHeld,
    // The window's tray icon and its menu, and the About box.
    TrayShowWindow,
    TrayExitDriver,
    TrayAbout,
    TrayStartWithDesktop,  // checked: the program starts hidden at login
    TrayShowNotices,       // checked: a button's change of DPI, LED or configuration shows a notice
    NoticesNotKept,        // %1: the settings file, when the choice could not be saved
    // The notice of what a button of the mouse put in force.
    NoticeDpiLevel,  // %1: the level (1..4), %2: its DPI
    NoticeLedOn,
    NoticeLedOff,
    NoticeConfiguration,  // %1: its number
    // Started hidden without the mouse (at login): said in the tray's tip and
    // the status line, never in a message box.
    WaitingForMouse,
    AboutTitle,
    SystemMenuAbout,  // the Windows window's system menu
    AboutText,
    // The window program without a screen to show itself on.
    NoDisplay,
    // The language switch.
    LanguageNotSwitched,  // %1: the layout file that is missing or unreadable
    LanguageNotKept,      // %1: the settings file
    RecordingRuns,        // the macros cannot be replaced meanwhile
    // The status line while a recording takes only the keys typed into the
    // program's own window (no desktop-wide capture here).
    RecordingOwnWindowOnly,
    // `tarvikctl doctor`: what it finds on this machine, and the fix of each
    // problem. The window shows the first problem with its fix once at start.
    DoctorOk,       // the mark of a finding that is well
    DoctorNote,     // works, with a limit the user cannot change here
    DoctorLimited,  // works in part; the fix makes it whole
    DoctorProblem,  // does not work
    DoctorFix,      // %1: the fix
    DoctorAllWell,
    DoctorMouseOpens,  // %1: the device nodes
    DoctorNoMouse,     // the mouse is not plugged in
    DoctorFixPlugIn,
    DoctorMouseRefused,      // %1: the nodes this user may not open
    DoctorFixUdevRule,       // %1: the rule's file name
    DoctorFixMouseHeld,      // Windows: another program holds the mouse
    DoctorUdevRuleFound,     // %1: the file
    DoctorNoUdevRule,        // %1: the rule's file name
    DoctorUdevRuleTwice,     // %1: the files
    DoctorFixUdevRuleTwice,  // %1: the files to remove
    DoctorUdevRuleLate,      // %1: the file, %2: the seat rule it sorts after
    DoctorFixUdevRuleLate,   // %1: the file name to use
    DoctorUinput,
    DoctorUinputXTest,
    DoctorNothingPressed,
    DoctorFixUinput,
    DoctorKeyboardsEvdev,
    DoctorKeyboardsX11,
    DoctorKeyboardsWindowOnly,
    DoctorFixKeyboards,
    DoctorTrayHost,
    DoctorNoTrayHost,
    DoctorFixTrayHost,
    DoctorDesktopSettings,  // both applied
    DoctorDesktopSetting,   // %1: the setting's limit (PointerSpeedLimit or ScrollSpeedLimit)
    DoctorFirstProblem,     // %1: the problem, %2: its fix (the window's message at start)
    // Configurations bound to the program in front (applications.ini).
    ApplicationsNotRead,       // %1: why
    ProgramNameUnusable,       // %1: the name given
    ProgramNotBound,           // %1: the name given
    ApplicationConfiguration,  // %1: the configuration in force, %2: the program it is bound to
    UserConfiguration,         // %1: the configuration the user chose
    FocusFollowed,             // %1: the desktop interface that tells the program in front
    FocusNotAvailable,
    NoApplicationBindings,
    ApplicationBindingLine,  // %1: the program, %2: its configuration
    // The dialog of application bindings, and its entry in the tray menu.
    TrayApplications,
    ApplicationsTitle,
    ApplicationsProgram,
    ApplicationsAdd,
    ApplicationsRemove,
    ApplicationsClose,
};

// The text in `language`, with %1, %2, ... replaced by `args`.
std::string userText(UserText text, UiLanguage language,
                     std::initializer_list<std::string_view> args = {});

}  // namespace tarvik
