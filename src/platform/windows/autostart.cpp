#include <windows.h>

#include <vector>

#include "core/application_id.h"
#include "platform/autostart.h"

namespace tarvik {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::wstring valueName() {
    return std::wstring(kWindowsFolderName.begin(), kWindowsFolderName.end());
}

// The user's Run value `name`, vetoed by the user through StartupApproved.
class RunValueAutostart final : public Autostart {
  public:
    RunValueAutostart(std::wstring runKey, std::wstring approvedKey, std::wstring name,
                      std::filesystem::path program)
        : runKey_(std::move(runKey)),
          approvedKey_(std::move(approvedKey)),
          name_(std::move(name)),
          program_(std::move(program)) {}

    bool enabled() const override {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, runKey_.c_str(), name_.c_str(), RRF_RT_REG_SZ, nullptr,
                         nullptr, &size) != ERROR_SUCCESS) {
            return false;
        }
        std::vector<std::uint8_t> approved(64);
        DWORD length = static_cast<DWORD>(approved.size());
        const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, approvedKey_.c_str(), name_.c_str(),
                                          RRF_RT_REG_BINARY, nullptr, approved.data(), &length);
        if (read != ERROR_SUCCESS) {
            return startupApproved(std::nullopt);
        }
        return startupApproved(std::span<const std::uint8_t>(approved.data(), length));
    }

    std::optional<std::string> setEnabled(bool enabled) override {
        // The veto goes either way: the user's new choice is what holds.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, approvedKey_.c_str(), name_.c_str());
        if (!enabled) {
            const LSTATUS removed =
                RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey_.c_str(), name_.c_str());
            if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
                return "cannot remove the Run value (error " + std::to_string(removed) + ")";
            }
            return std::nullopt;
        }
        const std::wstring data = runValueData(program_);
        const LSTATUS written =
            RegSetKeyValueW(HKEY_CURRENT_USER, runKey_.c_str(), name_.c_str(), REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (written != ERROR_SUCCESS) {
            return "cannot write the Run value (error " + std::to_string(written) + ")";
        }
        return std::nullopt;
    }

  private:
    std::wstring runKey_;
    std::wstring approvedKey_;
    std::wstring name_;
    std::filesystem::path program_;
};

}  // namespace

std::unique_ptr<Autostart> makeSystemAutostart(const std::filesystem::path& program) {
    return std::make_unique<RunValueAutostart>(kRunKey, kApprovedKey, valueName(), program);
}

// Tests point it at keys of their own.
std::unique_ptr<Autostart> makeRunValueAutostart(const std::wstring& runKey,
                                                 const std::wstring& approvedKey,
                                                 const std::filesystem::path& program) {
    return std::make_unique<RunValueAutostart>(runKey, approvedKey, valueName(), program);
}

}  // namespace tarvik
