; The Windows installer. By default it installs for the signed-in user alone,
; without administrator rights, into %LOCALAPPDATA%\Programs\<product>: the
; programs and their shipped files, the marker that makes the program keep the
; user's files in %APPDATA%\<product>, a Start-menu shortcut, the entry of
; Apps and Features and, when chosen, the start with Windows. Uninstalling
; removes all of it and keeps the user's settings unless asked to remove them.
;
; Silent use: setup.exe /S [/STARTWITHWINDOWS] [/D=folder]
;             uninstall.exe /S [/REMOVEUSERFILES]
;
; packaging/windows/CMakeLists.txt builds it; the names, the version and the
; file list come from the build (BUILD_NSH).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "${BUILD_NSH}"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where Windows keeps the user's veto of a start with Windows.
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define USER_FOLDER "$APPDATA\${PRODUCT_NAME}"
; The Run value of this install, as the program's own tray entry writes it.
!define RUN_DATA "$\"$INSTDIR\${PROGRAM}$\" --hidden"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
; The language chosen at the first install is the uninstaller's and the next
; install's; it is kept in the uninstall key, so it goes with it.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_LANGDLL_WINDOWTITLE "${PRODUCT_NAME}"
!define MUI_LANGDLL_INFO "Please select a language.$\r$\n请选择语言。"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString StartWithWindows ${LANG_ENGLISH} "Start with Windows"
LangString StartWithWindows ${LANG_SIMPCHINESE} "开机启动"
LangString RemoveUserFiles ${LANG_ENGLISH} "Remove my settings and macros"
LangString RemoveUserFiles ${LANG_SIMPCHINESE} "删除我的设置与宏"
LangString ProgramStillRuns ${LANG_ENGLISH} "${PRODUCT_NAME} is still running. Close it, then choose Retry."
LangString ProgramStillRuns ${LANG_SIMPCHINESE} "${PRODUCT_NAME} 仍在运行。请关闭它，然后选择“重试”。"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; Removes the start with Windows when it starts this install's program: a
; copy elsewhere may have put its own there.
!macro REMOVE_RUN_VALUE
    ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT_NAME}"
    ${If} $0 == "${RUN_DATA}"
        DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_NAME}"
        DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT_NAME}"
    ${EndIf}
!macroend

; A running program holds its files: its windows are asked to close (the
; close sequence puts the mouse and the desktop settings back), then the
; program file is waited for until it can be replaced. Whatever still holds it
; after that (tarvikctl run, say) is for the user to end: Retry or Cancel,
; which is Cancel when silent.
!macro CLOSE_RUNNING_PROGRAM
    StrCpy $2 0
    ${Do}
        FindWindow $0 "${WINDOW_CLASS}"
        ${If} $0 <> 0
            SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${ElseIfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
            ${Break}
        ${Else}
            ClearErrors
            FileOpen $1 "$INSTDIR\${PROGRAM}" a
            ${IfNot} ${Errors}
                FileClose $1
                ${Break}
            ${EndIf}
        ${EndIf}
        Sleep 200
        IntOp $2 $2 + 1
        ${If} $2 >= 50
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramStillRuns)" /SD IDCANCEL IDRETRY +2
            Abort "$(ProgramStillRuns)"
            StrCpy $2 0
        ${EndIf}
    ${Loop}
!macroend

Section "${PRODUCT_NAME}" SecProgram
    SectionIn RO
    !insertmacro CLOSE_RUNNING_PROGRAM
    !insertmacro TARVIK_INSTALL_FILES
    ; Empty: that it is there is what counts.
    FileOpen $0 "$INSTDIR\${MARKER}" w
    FileClose $0
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    SetOutPath "$INSTDIR"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
    !if "${WEB_ADDRESS}" != ""
        WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_ADDRESS}"
    !endif
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Apps and Features expects.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "$(StartWithWindows)" SecStartWithWindows
    ; A veto in StartupApproved stays: it is the user's.
    WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT_NAME}" "${RUN_DATA}"
SectionEnd

Section "-StartWithWindowsNotChosen"
    ${IfNot} ${SectionIsSelected} ${SecStartWithWindows}
        !insertmacro REMOVE_RUN_VALUE
    ${EndIf}
SectionEnd

Function .onInit
    !insertmacro MUI_LANGDLL_DISPLAY
    ; An upgrade keeps the start with Windows of the earlier install.
    ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT_NAME}"
    ${If} $0 == "${RUN_DATA}"
        !insertmacro SelectSection ${SecStartWithWindows}
    ${EndIf}
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/STARTWITHWINDOWS" $2
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecStartWithWindows}
    ${EndIf}
FunctionEnd

Section "un.${PRODUCT_NAME}" SecUninstallProgram
    SectionIn RO
    !insertmacro CLOSE_RUNNING_PROGRAM
    !insertmacro REMOVE_RUN_VALUE
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "${SHORTCUT}"
    !insertmacro TARVIK_UNINSTALL_FILES
    Delete "$INSTDIR\${MARKER}"
    Delete "$INSTDIR\${UNINSTALLER}"
SectionEnd

Section /o "un.$(RemoveUserFiles)" SecRemoveUserFiles
    RMDir /r "${USER_FOLDER}"
SectionEnd

; Last, so that the folder is gone only when all else is done. Only an empty
; folder goes: files the user put there stay.
Section "-un.Folder"
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    !insertmacro MUI_UNGETLANGUAGE
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVEUSERFILES" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecRemoveUserFiles}
    ${EndIf}
FunctionEnd
