#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>

#include "core/text.h"
#include "platform/system.h"
#include "platform/web_address.h"

namespace tarvik {

namespace {

// The shell's "Computer" folder.
constexpr const wchar_t* kComputerFolder = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// A program of the system folder by its full path, so that no program of the
// same name in the working folder or on PATH is started in its place.
bool startSystemProgram(const wchar_t* fileName, DWORD creationFlags) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::wstring path = std::wstring(folder, length) + L"\\" + fileName;
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool shellOpen(const wchar_t* verb, const std::wstring& file) {
    // The shell asks for COM on the calling thread; a thread that already
    // has it in another mode keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, verb, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return result > 32;
}

class WindowsLauncher final : public Launcher {
  public:
    bool launch(LaunchTarget target) override {
        switch (target) {
            case LaunchTarget::Calculator:
                return startSystemProgram(L"calc.exe", 0);
            case LaunchTarget::Terminal:
                // Its own console, also when this program has one.
                return startSystemProgram(L"cmd.exe", CREATE_NEW_CONSOLE);
            case LaunchTarget::ComputerFolder:
                return shellOpen(nullptr, kComputerFolder);
        }
        return false;
    }

    bool lockScreen() override { return LockWorkStation() != FALSE; }

    bool openWebAddress(const std::string& address) override {
        if (!isWebAddress(address)) {
            return false;
        }
        const std::u16string wide = utf8ToUtf16(address);
        return shellOpen(L"open", std::wstring(wide.begin(), wide.end()));
    }
};

}  // namespace

std::unique_ptr<Launcher> makeSystemLauncher() {
    return std::make_unique<WindowsLauncher>();
}

}  // namespace tarvik
