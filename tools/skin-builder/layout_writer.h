// The layout files, written from the description.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "skin_description.h"

namespace tarvik::skin_builder {

// The text of one layout file: UTF-8 with a byte-order mark, CRLF line ends.
std::string layoutFileText(const SkinDescription& description, LayoutFile file,
                           UiLanguage language);

// Writes the eight layout files into the language folders of `skinsFolder`.
bool writeLayoutFiles(const SkinDescription& description, const std::filesystem::path& skinsFolder);

// Reads the written files back with the program's loaders and lists every
// difference from the description, and every message the loaders showed.
std::vector<std::string> layoutReadBackProblems(const SkinDescription& description,
                                                const std::filesystem::path& skinsFolder);

// Texts that the layout format cannot carry as they are.
std::vector<std::string> layoutTextProblems(const SkinDescription& description);

}  // namespace tarvik::skin_builder
