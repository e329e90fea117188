// The names of every file of a skin folder, in one place for the program and
// for the tool that draws the shipped skin.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/ui_language.h"

namespace tarvik {

namespace skin_file {

// Images lie directly in the skin folder and serve both languages.
inline constexpr std::string_view kMainNormal = "main_normal.jpg";
inline constexpr std::string_view kMainOver = "main_over.jpg";
inline constexpr std::string_view kMainDown = "main_down.jpg";
inline constexpr std::string_view kAdvancedNormal = "advanced_normal.jpg";
inline constexpr std::string_view kAdvancedOver = "advanced_over.jpg";
inline constexpr std::string_view kAdvancedDown = "advanced_down.jpg";
// The colour page's three looks show the LED preview in pink, red and purple;
// two more images serve only as sources of the preview area.
inline constexpr std::string_view kColourNormal = "color_normal_pink.jpg";
inline constexpr std::string_view kColourOver = "color_over_red.jpg";
inline constexpr std::string_view kColourDown = "color_down_purple.jpg";
inline constexpr std::string_view kColourPreviewBlue = "color_over_blue.jpg";
inline constexpr std::string_view kColourPreviewDark = "color_normal_gray.jpg";
inline constexpr std::string_view kDpiSlider = "dpi_slider.jpg";
inline constexpr std::string_view kMainMask = "main_mask.jpg";

inline constexpr std::string_view kMenuMask = "menu_mask.jpg";
inline constexpr std::string_view kMenuNormal = "menu_normal.jpg";
inline constexpr std::string_view kMenuOver = "menu_over.jpg";
inline constexpr std::string_view kMenuDown = "menu_down.jpg";
inline constexpr std::string_view kSubMenuMask = "advanced menu_mask.jpg";
inline constexpr std::string_view kSubMenuNormal = "advanced menu_normal.jpg";
inline constexpr std::string_view kSubMenuOver = "advanced menu_over.jpg";
inline constexpr std::string_view kSubMenuDown = "advanced menu_down.jpg";

inline constexpr std::string_view kWarningMask = "warning_mask.jpg";
inline constexpr std::string_view kWarningNormal = "warning_normal.jpg";
inline constexpr std::string_view kWarningOver = "warning_over.jpg";

// Layout files lie in one subfolder per language.
inline constexpr std::string_view kEnglishFolder = "INI_EN";
inline constexpr std::string_view kChineseFolder = "INI_CN";

}  // namespace skin_file

// The four layout files; each exists once per language.
enum class LayoutFile { Main, Colour, Advanced, Warning };

inline constexpr LayoutFile kLayoutFiles[] = {LayoutFile::Main, LayoutFile::Colour,
                                              LayoutFile::Advanced, LayoutFile::Warning};

// The file's name in the language's subfolder, e.g. skin_main_en.ini.
std::string_view layoutFileName(LayoutFile file, UiLanguage language);
std::string_view layoutFolderName(UiLanguage language);
// skinsFolder / INI_EN / skin_main_en.ini and so on.
std::filesystem::path layoutFilePath(const std::filesystem::path& skinsFolder, LayoutFile file,
                                     UiLanguage language);
// An image directly in the skin folder.
std::filesystem::path skinImagePath(const std::filesystem::path& skinsFolder,
                                    std::string_view fileName);

}  // namespace tarvik
