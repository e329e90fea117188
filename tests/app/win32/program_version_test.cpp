// The version resource of the Windows programs, read back the way the file's
// properties and Apps and Features read it (GetFileVersionInfoW), from the
// programs built beside this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application_id.h"

namespace tarvik {
namespace {

std::wstring besideThisTest(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

class VersionInfo {
  public:
    explicit VersionInfo(const std::wstring& file) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size != 0) {
            data_.resize(size);
            if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) {
                data_.clear();
            }
        }
    }
    bool present() const { return !data_.empty(); }

    const VS_FIXEDFILEINFO* fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO)) {
            return nullptr;
        }
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    // A value of the string table of one language ("040904B0", "080404B0").
    std::wstring text(const wchar_t* table, const wchar_t* name) const {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0) {
            return {};
        }
        return std::wstring(static_cast<const wchar_t*>(value));
    }

  private:
    std::vector<char> data_;
};

TEST(ProgramVersion, EachProgramCarriesTheProjectVersionAndItsNamesInBothLanguages) {
    for (const wchar_t* program : {L"tarvik-mouse.exe", L"tarvikctl.exe"}) {
        SCOPED_TRACE(std::wstring(program));
        const VersionInfo info(besideThisTest(program));
        ASSERT_TRUE(info.present());

        const VS_FIXEDFILEINFO* fixed = info.fixed();
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        constexpr WORD kNumbers[] = {TARVIK_VERSION_NUMBERS};
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(kNumbers[1], kNumbers[0]));
        EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(kNumbers[3], kNumbers[2]));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

        for (const wchar_t* table : {L"040904B0", L"080404B0"}) {
            SCOPED_TRACE(std::wstring(table));
            EXPECT_EQ(info.text(table, L"ProductName"), widen(kWindowsFolderName));
            EXPECT_EQ(info.text(table, L"ProductVersion"), widen(TARVIK_VERSION));
            EXPECT_EQ(info.text(table, L"FileVersion"), widen(TARVIK_VERSION));
            EXPECT_EQ(info.text(table, L"OriginalFilename"), program);
            EXPECT_NE(info.text(table, L"LegalCopyright").find(L"\u00A9"), std::wstring::npos);
        }
        // The resource compiler reads its source as UTF-8: the Chinese
        // description arrives as Chinese, not as its bytes.
        EXPECT_NE(info.text(L"080404B0", L"FileDescription").find(L"\u9F20\u6807"),
                  std::wstring::npos);
        EXPECT_NE(info.text(L"040904B0", L"FileDescription").find(L"TARVIK"), std::wstring::npos);
    }
}

}  // namespace
}  // namespace tarvik
