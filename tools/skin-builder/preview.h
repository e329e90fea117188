// Pictures of the skin as the program shows it: the main window painted by its
// own MainWindow::paint on the Qt canvas from the skin folder (images and
// layout files), with the popups and the warning dialog drawn over it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "skin_description.h"

namespace tarvik::skin_builder {

// Writes PNG files of the three pages, the function popups and the warning
// dialog in both languages. Returns false (with messages on stderr) when the
// skin cannot be read.
bool writePreviews(const std::filesystem::path& skinsFolder,
                   const std::filesystem::path& outFolder);

// Texts that would not fit their areas in the program's fonts: every text of
// the description and every text the program puts in its place.
std::vector<std::string> textFitProblems(const SkinDescription& description);

}  // namespace tarvik::skin_builder
