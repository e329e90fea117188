// factory-macros SKINS_FOLDER
//
// Writes INI_EN/defMacro.dat and INI_CN/defMacro.dat under SKINS_FOLDER from
// the factory macro definitions, replacing whatever the files held.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/factory_macros.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"

namespace {

int writeFile(const std::filesystem::path& path, tarvik::UiLanguage language) {
    const auto macros = tarvik::factoryMacros(language);
    if (!tarvik::replaceFileAtomically(path, tarvik::newMacroFileBytes(macros))) {
        std::fprintf(stderr, "factory-macros: cannot write %s\n", tarvik::pathToUtf8(path).c_str());
        return 1;
    }
    std::printf("%s: %zu macros\n", tarvik::pathToUtf8(path).c_str(), macros.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: factory-macros SKINS_FOLDER\n");
        return 2;
    }
    // The native narrow form: UTF-8 on Linux, the code page on Windows.
    const std::filesystem::path skins(argv[1]);
    int failures = 0;
    failures += writeFile(skins / "INI_EN" / "defMacro.dat", tarvik::UiLanguage::English);
    failures += writeFile(skins / "INI_CN" / "defMacro.dat", tarvik::UiLanguage::Chinese);
    return failures == 0 ? 0 : 1;
}
