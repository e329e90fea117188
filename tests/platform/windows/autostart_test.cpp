// The Run value under keys of the test's own in HKEY_CURRENT_USER, with the
// veto that the Task Manager writes under StartupApproved.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>

#include "platform/autostart.h"

namespace tarvik {
namespace {

constexpr const wchar_t* kTestRoot = L"Software\\TarvikMouseTests\\Autostart";
constexpr const wchar_t* kRunKey = L"Software\\TarvikMouseTests\\Autostart\\Run";
constexpr const wchar_t* kApprovedKey = L"Software\\TarvikMouseTests\\Autostart\\Approved";
constexpr const wchar_t* kValue = L"TARVIK Mouse";

class RunValueTest : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }

    std::optional<std::wstring> runValue() const {
        std::array<wchar_t, 512> data{};
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValue, RRF_RT_REG_SZ, nullptr, data.data(),
                         &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(data.data());
    }
    void veto(std::uint8_t firstByte) {
        const std::array<std::uint8_t, 12> data = {firstByte, 0, 0, 0, 0x10, 0x20,
                                                   0,         0, 0, 0, 0,    0};
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kApprovedKey, kValue, REG_BINARY, data.data(),
                                  static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    bool approvedValueThere() const {
        return RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, kValue, RRF_RT_REG_BINARY, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
    }

    const std::filesystem::path program =
        L"C:\\Users\\u\\AppData\\Local\\Programs\\TARVIK Mouse\\tarvik-mouse.exe";
    std::unique_ptr<Autostart> autostart = makeRunValueAutostart(kRunKey, kApprovedKey, program);
};

TEST_F(RunValueTest, TurningItOnWritesTheQuotedPathWithHiddenAndOffRemovesIt) {
    EXPECT_FALSE(autostart->enabled());
    ASSERT_EQ(autostart->setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart->enabled());
    EXPECT_EQ(runValue(), L"\"" + program.wstring() + L"\" --hidden");
    ASSERT_EQ(autostart->setEnabled(false), std::nullopt);
    EXPECT_FALSE(autostart->enabled());
    EXPECT_EQ(runValue(), std::nullopt);
    EXPECT_EQ(autostart->setEnabled(false), std::nullopt) << "nothing to remove is no error";
}

TEST_F(RunValueTest, TheTaskManagersVetoShowsItOffAndTurningItOnLiftsIt) {
    ASSERT_EQ(autostart->setEnabled(true), std::nullopt);
    veto(0x03);
    EXPECT_FALSE(autostart->enabled()) << "disabled in the Task Manager";
    veto(0x02);
    EXPECT_TRUE(autostart->enabled()) << "enabled again there";
    veto(0x03);
    ASSERT_EQ(autostart->setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart->enabled());
    EXPECT_FALSE(approvedValueThere());
}

}  // namespace
}  // namespace tarvik
