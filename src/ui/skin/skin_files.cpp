#include "ui/skin/skin_files.h"

#include "storage/profile_file.h"

namespace tarvik {

std::string_view layoutFileName(LayoutFile file, UiLanguage language) {
    const bool english = language == UiLanguage::English;
    switch (file) {
        case LayoutFile::Main:
            return english ? "skin_main_en.ini" : "skin_main.ini";
        case LayoutFile::Colour:
            return english ? "skin_color_en.ini" : "skin_color.ini";
        case LayoutFile::Advanced:
            return english ? "skin_advance_en.ini" : "skin_advance.ini";
        case LayoutFile::Warning:
            return english ? "LBWarning_en.ini" : "LBWarning.ini";
    }
    return {};
}

std::string_view layoutFolderName(UiLanguage language) {
    return language == UiLanguage::English ? skin_file::kEnglishFolder : skin_file::kChineseFolder;
}

std::filesystem::path layoutFilePath(const std::filesystem::path& skinsFolder, LayoutFile file,
                                     UiLanguage language) {
    return skinsFolder / pathFromUtf8(layoutFolderName(language)) /
           pathFromUtf8(layoutFileName(file, language));
}

std::filesystem::path skinImagePath(const std::filesystem::path& skinsFolder,
                                    std::string_view fileName) {
    return skinsFolder / pathFromUtf8(fileName);
}

}  // namespace tarvik
