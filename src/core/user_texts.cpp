#include "core/user_texts.h"

#include <array>
#include <utility>

namespace tarvik {

namespace {

struct Entry {
    UserText text;
    std::string_view english;
    std::string_view chinese;
};

constexpr auto kTexts = std::to_array<Entry>({
    {UserText::WindowTitle, "TARVIK GAMING MOUSE", "TARVIK宏编程电竞鼠标"},
    {UserText::NoMouse, "Please plug-in【TARVIK】USB Mouse", "请插入【TARVIK】USB鼠标"},
    // The same words in both languages, as the program has always shown them.
    {UserText::ConfigFileMissing, "找不到配置文件", "找不到配置文件"},
    {UserText::MalformedLayoutValue, "加载ini错误！", "加载ini错误！"},
    {UserText::MalformedLayoutValuesFound,
     "%1 has values with more than six commas (%2 in all): %3",
     "%1 中有逗号多于六个的值（共 %2 个）：%3"},
    {UserText::DriverWorking, "driver working", "驱动工作中"},
    {UserText::ClickButtonToStart, "click button %1 to start", "请单击按键%1启动驱动"},
    {UserText::StatusDriverWorking, "OK,driver is working...", "驱动运行中..."},
    {UserText::StatusClickButtonToStart, "Configuration done,click key [%1] to start driver",
     "配置完成，请点击鼠标第[%1]键运行驱动"},
    {UserText::NoWebAddress, "No web address is set", "未设置网址"},
    {UserText::WebAddressNotOpened, "No program here opens %1", "本机没有可打开 %1 的程序"},
    {UserText::RecordMacro, "Record", "录制"},
    {UserText::StopRecording, "Stop", "停止"},
    {UserText::MacroOverflow, "Overflow!!!", "Overflow!!!"},
    {UserText::OwnerAlreadyRuns,
     "a driver already runs for this mouse; its settings are changed with tarvikctl set, select, "
     "import, reset and send",
     "此鼠标的驱动已在运行；可用 tarvikctl set、select、import、reset 和 send 修改其设置"},
    {UserText::OwnerNotAnswering, "the running driver did not answer: %1",
     "正在运行的驱动没有应答：%1"},
    {UserText::OwnerLockUnusable,
     "cannot tell whether a driver already runs for this mouse, so nothing was started or "
     "changed: %1",
     "无法确定此鼠标的驱动是否已在运行，因此未启动或更改任何内容：%1"},
    {UserText::OwnerHasNoWindow, "the running driver has no window (tarvikctl run)",
     "正在运行的驱动没有窗口（tarvikctl run）"},
    {UserText::NoOwnerRuns, "no driver runs for this mouse", "此鼠标没有运行中的驱动"},
    {UserText::OwnerRuns, "a driver runs for this mouse", "此鼠标的驱动正在运行"},
    {UserText::CurrentConfiguration, "current configuration: %1", "当前配置：%1"},
    {UserText::KeyboardLayoutInUse, "keyboard layout for pressed and recorded keys: %1 (from %2)",
     "按键与录制所用的键盘布局：%1（来自%2）"},
    {UserText::LayoutFromXServer, "the X server", "X 服务器"},
    {UserText::LayoutFromCompositor, "the Wayland compositor", "Wayland 合成器"},
    {UserText::LayoutFromEnvironment, "the XKB_DEFAULT_* variables", "XKB_DEFAULT_* 环境变量"},
    {UserText::LayoutFromFile, "%1", "%1"},
    {UserText::LayoutByDefault, "the default, as nothing names a layout",
     "默认设置，因为没有指定布局"},
    {UserText::LayoutOfProgramInFront, "the program in front", "前台程序"},
    {UserText::PointerSpeedLimit, "pointer speed: %1", "指针速度：%1"},
    {UserText::ScrollSpeedLimit, "scroll speed: %1", "滚轮速度：%1"},
    // Short enough for the line under a control of the advanced page.
    {UserText::NotAppliedWayland, "Not applied: set it in the desktop's settings",
     "未应用：请在桌面的鼠标设置中调整"},
    {UserText::NotAppliedNoDisplay, "Not applied: there is no X display", "未应用：没有 X 显示"},
    {UserText::NotAppliedMouseNotLibinput, "Not applied: no libinput device of the mouse",
     "未应用：鼠标不由 libinput 驱动"},
    {UserText::NotAppliedNoWheelSetting, "Not applied: the desktop has no such setting",
     "未应用：桌面没有此项设置"},
    {UserText::NotAppliedSettingsRefused, "Not applied: the desktop refused the change",
     "未应用：桌面拒绝了此更改"},
    {UserText::CannotReadFile, "cannot read %1", "无法读取 %1"},
    {UserText::CannotWriteFile, "cannot write %1", "无法写入 %1"},
    {UserText::FileIsReadOnly, "%1 is read-only: nothing was written",
     "%1 是只读文件：未写入任何内容"},
    {UserText::NoExportedConfiguration, "%1 holds no exported configuration (Config7)",
     "%1 中没有导出的配置（Config7）"},
    {UserText::NoMacroFile, "no macro file %1", "找不到宏文件 %1"},
    {UserText::NoMacrosInFile, "%1 holds no macros (no [Macros] section with macroNum)",
     "%1 中没有宏（没有含 macroNum 的 [Macros] 节）"},
    {UserText::NoFactoryMacros, "no factory macro file %1", "找不到出厂宏文件 %1"},
    {UserText::MacroButtonsIdle, "%1; macro buttons do nothing", "%1；宏按键不起作用"},
    {UserText::SettingsNotSaved,
     "The mouse has the settings, but changes cannot be saved: %1. Make the file writable to "
     "keep them for the next start.",
     "鼠标已使用这些设置，但更改无法保存：%1。请将该文件设为可写，以便下次启动时保留更改。"},
    {UserText::FileReadOnly, "%1 is read-only", "%1 是只读文件"},
    {UserText::StatusNotSaved, "Changes cannot be saved to %1", "更改无法保存到 %1"},
    {UserText::StatusMacrosNotLoaded, "Macros not loaded from %1: macro buttons do nothing",
     "未能从 %1 载入宏：宏按键不起作用"},
    {UserText::AskFactoryMacros,
     "%1.\nThe file is left as it is. Switch the language with that language's factory macros? "
     "Saving the macros later writes them into that file. No keeps the current language.",
     "%1。\n该文件保持不变。是否使用该语言的出厂宏切换语言？之后保存宏时会将其写入该文件。"
     "选择“否”则保留当前语言。"},
    {UserText::LanguageNotSwitchedNoMacros,
     "The language was not switched: %1, and no factory macros could be read from %2.",
     "未切换语言：%1，且无法从 %2 读取出厂宏。"},
    {UserText::NoLayoutFile, "no layout file %1", "找不到布局文件 %1"},
    {UserText::FileTooLarge, "%1 is larger than %2 bytes, too large for this file: it was not read",
     "%1 大于 %2 字节，不可能是此类文件：未读取"},
    {UserText::NotAFile, "%1 is not a file", "%1 不是文件"},
    {UserText::NoUserFolder,
     "no folder for your settings: the system names no home or settings folder for this user",
     "没有保存设置的文件夹：系统没有为此用户指定主文件夹或设置文件夹"},
    {UserText::CannotMakeUserFolder, "cannot make the settings folder %1: %2",
     "无法创建设置文件夹 %1：%2"},
    {UserText::ReportsNotTaken, "the mouse took %1 of %2 reports (was it unplugged?)",
     "鼠标只接收了 %2 个报告中的 %1 个（是否已拔出？）"},
    {UserText::MouseRemoved, "the mouse was removed", "鼠标已拔出"},
    {UserText::MouseNoPermission,
     "no permission on %1: install the udev rule of the package, which gives the logged-in user "
     "access to the mouse, then plug the mouse in again",
     "没有 %1 的访问权限：请安装软件包的 udev 规则（它让登录用户可以使用鼠标），然后重新插入鼠标"},
    {UserText::MouseBusy, "%1 is in use by another program", "%1 正被其他程序使用"},
    {UserText::MouseNoPermissionHere, "no permission on %1: %2", "没有 %1 的访问权限：%2"},
    {UserText::MouseCannotOpen, "cannot open %1: %2", "无法打开 %1：%2"},
    {UserText::DeviceUnreadable, "could not look at %1: %2", "无法查看 %1：%2"},
    {UserText::ShowConfiguration, "Configuration %1", "配置 %1"},
    {UserText::ShowButton, "  Button %1: %2", "  按键%1：%2"},
    {UserText::NoFunction, "no function", "无功能"},
    {UserText::ShowDpiLevel, "  DPI level %1: %2 DPI, %3%4", "  DPI 档位 %1：%2 DPI，%3%4"},
    {UserText::ShowEnabled, "enabled", "启用"},
    {UserText::ShowDisabled, "disabled", "停用"},
    {UserText::ShowCurrentLevel, " (current)", "（当前）"},
    {UserText::ShowLedMode, "  LED: %1", "  灯光：%1"},
    {UserText::LedCycleSlow, "colours of the DPI levels in turn, slow",
     "按 DPI 档位颜色轮流变换（慢）"},
    {UserText::LedCycleFast, "colours of the DPI levels in turn, fast",
     "按 DPI 档位颜色轮流变换（快）"},
    {UserText::LedSteady, "steady colour of the current DPI level", "当前 DPI 档位颜色常亮"},
    {UserText::LedOff, "off", "关闭"},
    {UserText::ShowWheel, "  Wheel: %1", "  滚轮：%1"},
    {UserText::ShowWheelNormal, "normal", "正常"},
    {UserText::ShowWheelReversed, "reversed", "反向"},
    {UserText::ShowPointerSpeed, "  Pointer speed: %1 of 10", "  指针速度：%1 / 10"},
    {UserText::ShowWheelLines, "  Wheel scroll lines: %1", "  滚轮滚动行数：%1"},
    {UserText::ShowFireTime, "  Fire time: %1 ms", "  连发时间：%1 ms"},
    {UserText::ShowMacroMode, "  Macros: %1", "  宏：%1"},
    {UserText::ShowMacroModeCount, "play their repeat count; a further press stops them",
     "按重复次数播放；再按一次停止"},
    {UserText::ShowMacroModeHeld, "play while the button is held", "按住按键时播放"},
    {UserText::TrayShowWindow, "Show Window", "显示窗口   "},
    {UserText::TrayExitDriver, "Exit Driver", "关闭驱动"},
    {UserText::TrayAbout, "About", "关于"},
    {UserText::TrayStartWithDesktop, "Start with the desktop", "开机启动"},
    {UserText::TrayShowNotices, "Show DPI and profile changes", "显示 DPI 和配置切换提示"},
    {UserText::NoticesNotKept,
     "The choice could not be saved in %1; it holds until the program ends",
     "无法将此选择保存到 %1；在程序退出前有效"},
    {UserText::NoticeDpiLevel, "DPI %1 · %2", "DPI 档位 %1 · %2"},
    {UserText::NoticeLedOn, "LED on", "灯光 开"},
    {UserText::NoticeLedOff, "LED off", "灯光 关"},
    {UserText::NoticeConfiguration, "Profile %1", "配置 %1"},
    {UserText::WaitingForMouse, "waiting for the mouse", "等待鼠标接入"},
    // The About box has only ever been in English.
    {UserText::AboutTitle, "About KEL_GMouse", "About KEL_GMouse"},
    // In both languages alike, as the About box's own texts.
    {UserText::SystemMenuAbout, "&About KEL_GMouse...", "&About KEL_GMouse..."},
    {UserText::AboutText, "KEL_GMouse Version 1.0", "KEL_GMouse Version 1.0"},
    {UserText::NoDisplay,
     "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
     "tarvikctl run drives the mouse without a window",
     "没有可显示窗口的屏幕（未设置 DISPLAY 或 WAYLAND_DISPLAY）；"
     "tarvikctl run 可在没有窗口时驱动鼠标"},
    {UserText::LanguageNotSwitched,
     "The language was not switched: %1 is missing or cannot be read.",
     "未切换语言：%1 不存在或无法读取。"},
    {UserText::LanguageNotKept,
     "The language is switched, but %1 cannot be written: the next start uses the previous one.",
     "语言已切换，但无法写入 %1：下次启动仍使用原来的语言。"},
    {UserText::RecordingRuns, "a macro is being recorded: stop the recording first",
     "正在录制宏：请先停止录制"},
    {UserText::RecordingOwnWindowOnly, "Recording keys typed into this window only",
     "仅录制在本窗口中输入的按键"},
    {UserText::DoctorOk, "ok", "正常"},
    {UserText::DoctorNote, "note", "提示"},
    {UserText::DoctorLimited, "limited", "受限"},
    {UserText::DoctorProblem, "PROBLEM", "问题"},
    {UserText::DoctorFix, "fix: %1", "解决：%1"},
    {UserText::DoctorAllWell, "Everything the program needs is in place.",
     "程序所需的一切均已就绪。"},
    {UserText::DoctorMouseOpens, "The mouse is plugged in and this user may open it (%1)",
     "鼠标已接入，当前用户可以打开它（%1）"},
    {UserText::DoctorNoMouse, "The mouse is not plugged in (no HID device 18F8:0F99)",
     "鼠标未接入（没有 18F8:0F99 的 HID 设备）"},
    {UserText::DoctorFixPlugIn,
     "Plug the mouse in (with a receiver, a KVM switch or a dock: switch it to this computer)",
     "插入鼠标（使用接收器、KVM 切换器或扩展坞时：将其切换到本机）"},
    {UserText::DoctorMouseRefused, "This user may not open the mouse (%1)",
     "当前用户无权打开鼠标（%1）"},
    {UserText::DoctorFixUdevRule,
     "Install the udev rule %1 in /etc/udev/rules.d (the package installs it), run "
     "\"sudo udevadm control --reload && sudo udevadm trigger\", then plug the mouse in again",
     "将 udev 规则 %1 安装到 /etc/udev/rules.d（安装包会自动安装），运行"
     "“sudo udevadm control --reload && sudo udevadm trigger”，然后重新插入鼠标"},
    {UserText::DoctorFixMouseHeld,
     "Close other programs that hold the mouse (its maker's software), then plug it in again",
     "关闭占用鼠标的其他程序（如厂商软件），然后重新插入鼠标"},
    {UserText::DoctorUdevRuleFound, "The udev rule is installed (%1)", "udev 规则已安装（%1）"},
    {UserText::DoctorNoUdevRule, "The udev rule %1 is not installed: only root may open the mouse",
     "未安装 udev 规则 %1：只有 root 能打开鼠标"},
    {UserText::DoctorUdevRuleTwice, "The udev rule is installed more than once: %1",
     "udev 规则被安装了多次：%1"},
    {UserText::DoctorFixUdevRuleTwice, "Remove %1, then run \"sudo udevadm control --reload\"",
     "删除 %1，然后运行“sudo udevadm control --reload”"},
    {UserText::DoctorUdevRuleLate,
     "The udev rule %1 sorts after %2, too late to give this user the mouse",
     "udev 规则 %1 排在 %2 之后，无法让当前用户获得鼠标权限"},
    {UserText::DoctorFixUdevRuleLate,
     "Rename it to %1 (a number below 73), then run "
     "\"sudo udevadm control --reload && sudo udevadm trigger\"",
     "将其改名为 %1（编号小于 73），然后运行"
     "“sudo udevadm control --reload && sudo udevadm trigger”"},
    {UserText::DoctorUinput, "Keys and buttons are pressed through /dev/uinput",
     "按键和鼠标按钮通过 /dev/uinput 模拟"},
    {UserText::DoctorUinputXTest,
     "/dev/uinput cannot be written: keys and buttons are pressed through X11 XTest, which "
     "only X11 programs receive",
     "无法写入 /dev/uinput：按键和鼠标按钮通过 X11 XTest 模拟，只有 X11 程序能收到"},
    {UserText::DoctorNothingPressed,
     "/dev/uinput cannot be written and there is no X11 XTest: host functions and macros "
     "cannot press anything",
     "无法写入 /dev/uinput，也没有 X11 XTest：主机功能和宏无法模拟任何按键"},
    {UserText::DoctorFixUinput,
     "Load the uinput module (\"sudo modprobe uinput\") and install the udev rule, which "
     "gives the user at the seat /dev/uinput",
     "加载 uinput 模块（“sudo modprobe uinput”）并安装 udev 规则，它让当前座席的用户"
     "可以使用 /dev/uinput"},
    {UserText::DoctorKeyboardsEvdev, "Macros are recorded from the keyboards (evdev)",
     "宏从键盘录制（evdev）"},
    {UserText::DoctorKeyboardsX11,
     "The keyboards cannot be read: macros are recorded through an X11 keyboard grab",
     "无法读取键盘：宏通过 X11 键盘抓取录制"},
    {UserText::DoctorKeyboardsWindowOnly,
     "The keyboards cannot be read and there is no X11 keyboard grab: macros are recorded "
     "only from keys typed into the program's window",
     "无法读取键盘，也没有 X11 键盘抓取：宏只能录制在本程序窗口中输入的按键"},
    {UserText::DoctorFixKeyboards,
     "To record from the keyboards themselves, add this user to the group input "
     "(\"sudo usermod -aG input $USER\") and log in again; that lets every program of "
     "this user read the keyboards",
     "如需直接从键盘录制，请将当前用户加入 input 组（“sudo usermod -aG input $USER”）"
     "并重新登录；这会让该用户的所有程序都能读取键盘"},
    {UserText::DoctorTrayHost, "A tray holds the program's icon", "系统托盘可以显示程序图标"},
    {UserText::DoctorNoTrayHost,
     "No tray: the window minimises instead of going to the tray, and a program started with "
     "the desktop waits minimised",
     "没有系统托盘：窗口会最小化而不是隐藏到托盘，开机启动的程序也以最小化等待"},
    {UserText::DoctorFixTrayHost,
     "GNOME: install and turn on the AppIndicator extension "
     "(gnome-shell-extension-appindicator); other desktops: add a system tray to the panel",
     "GNOME：安装并启用 AppIndicator 扩展（gnome-shell-extension-appindicator）；"
     "其他桌面：在面板上添加系统托盘"},
    {UserText::DoctorDesktopSettings, "The pointer speed and the scroll speed are applied",
     "指针速度和滚轮速度均可应用"},
    {UserText::DoctorDesktopSetting, "%1", "%1"},
    {UserText::DoctorFirstProblem, "%1\n\nFix: %2\n\n(tarvikctl doctor looks at everything.)",
     "%1\n\n解决：%2\n\n（tarvikctl doctor 可检查全部项目。）"},
    {UserText::ApplicationsNotRead, "The program bindings were not read: %1", "未读取程序绑定：%1"},
    {UserText::ProgramNameUnusable, "%1 is not a program name", "%1 不是程序名称"},
    {UserText::ProgramNotBound, "No configuration is bound to %1", "没有配置绑定到 %1"},
    {UserText::ApplicationConfiguration, "Profile %1 · %2", "配置 %1 · %2"},
    {UserText::UserConfiguration, "your configuration: %1", "您选择的配置：%1"},
    {UserText::FocusFollowed, "the configuration follows the program in front (%1)",
     "配置跟随前台程序（%1）"},
    {UserText::FocusNotAvailable,
     "the configuration cannot follow the program in front: not available on this desktop",
     "配置无法跟随前台程序：此桌面不支持"},
    {UserText::NoApplicationBindings, "No program is bound to a configuration.",
     "没有程序绑定到配置。"},
    {UserText::ApplicationBindingLine, "%1\tconfiguration %2", "%1\t配置 %2"},
    {UserText::TrayApplications, "Configurations of programs...", "程序配置..."},
    {UserText::ApplicationsTitle, "Configurations of programs", "程序配置"},
    {UserText::ApplicationsProgram, "Program (pick a running one, or type its name):",
     "程序（选择正在运行的程序，或输入其名称）："},
    {UserText::ApplicationsAdd, "Add", "添加"},
    {UserText::ApplicationsRemove, "Remove", "删除"},
    {UserText::ApplicationsClose, "Close", "关闭"},
});

constexpr bool tableFollowsEnum() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (static_cast<std::size_t>(kTexts[i].text) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsEnum(), "one entry per UserText, in the enum's order");

}  // namespace

std::string userText(UserText text, UiLanguage language,
                     std::initializer_list<std::string_view> args) {
    const Entry& entry = kTexts[static_cast<std::size_t>(text)];
    const std::string_view pattern =
        language == UiLanguage::English ? entry.english : entry.chinese;
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9') {
            const auto index = static_cast<std::size_t>(next - '1');
            if (index < args.size()) {
                out += *(args.begin() + index);
            }
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace tarvik
