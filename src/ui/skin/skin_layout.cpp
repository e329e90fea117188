#include "ui/skin/skin_layout.h"

#include "core/user_texts.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/text.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace {

std::int32_t wrappingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The file as the loaders see it: a file that is missing or cannot be read is
// reported once and stops the load.
std::optional<IniDocument> openLayoutFile(const std::filesystem::path& skinsFolder, LayoutFile file,
                                          UiLanguage language, SkinMessageSink& messages) {
    const std::filesystem::path path = layoutFilePath(skinsFolder, file, language);
    IniLoadResult loaded = loadIniFileChecked(path);
    if (loaded.state == FileState::Loaded) {
        return std::move(loaded.document);
    }
    // The program's own words first; a file that is there is named with
    // what is wrong with it.
    std::string message = userText(UserText::ConfigFileMissing, language);
    const std::string why = loaded.state == FileState::Missing
                                ? userText(UserText::NoLayoutFile, language, {pathToUtf8(path)})
                                : unreadFileText(loaded.state, path, language);
    if (!why.empty()) {
        message += "\n" + why;
    }
    messages.showSkinMessage(message);
    return std::nullopt;
}

// One message for the file, in Chinese as the program has always shown it,
// then where the problems are in the interface language.
void reportProblems(const LayoutProblems& problems, const std::filesystem::path& path,
                    UiLanguage language, SkinMessageSink& messages) {
    if (problems.count == 0) {
        return;
    }
    std::string places;
    for (const std::string& place : problems.firstPlaces) {
        places += (places.empty() ? "" : ", ") + place;
    }
    if (problems.count > problems.firstPlaces.size()) {
        places += ", …";
    }
    messages.showSkinMessage(userText(UserText::MalformedLayoutValue, UiLanguage::Chinese) + "\n" +
                             userText(UserText::MalformedLayoutValuesFound, language,
                                      {pathToUtf8(path), std::to_string(problems.count), places}));
}

SkinEntry entryFromFields(LayoutFields& fields) {
    return SkinEntry{parseWinInt(fields[1]), parseWinInt(fields[2]), parseWinInt(fields[3]),
                     parseWinInt(fields[4]), std::move(fields[5])};
}

ControlRect controlRectFromFields(const LayoutFields& fields) {
    return ControlRect::fromSize(parseWinInt(fields[1]), parseWinInt(fields[2]),
                                 parseWinInt(fields[3]), parseWinInt(fields[4]));
}

template <std::size_t N>
void readButtonPositions(const IniDocument& file, SkinLayout<N>& layout, LayoutProblems& problems) {
    for (std::size_t i = 0; i < N; ++i) {
        LayoutFields fields =
            ReadLayoutValue(file, "BUTTONPOS", static_cast<std::int32_t>(i), problems);
        layout[i] = entryFromFields(fields);
    }
}

}  // namespace

bool SkinEntry::contains(std::int32_t px, std::int32_t py) const {
    // 64-bit sums: an entry near the end of the 32-bit range must not wrap
    // around and cover points before it.
    return px >= x && py >= y && std::int64_t{px} < std::int64_t{x} + width &&
           std::int64_t{py} < std::int64_t{y} + height;
}

WindowArea visiblePart(const SkinEntry& entry, std::int32_t windowWidth,
                       std::int32_t windowHeight) {
    if (entry.width <= 0 || entry.height <= 0) {
        return {};
    }
    const std::int64_t left = std::max<std::int64_t>(entry.x, 0);
    const std::int64_t top = std::max<std::int64_t>(entry.y, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{entry.x} + entry.width, windowWidth);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{entry.y} + entry.height, windowHeight);
    if (left >= right || top >= bottom) {
        return {};
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

std::int32_t windowCoordinate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

TextPlace centredText(const SkinEntry& entry, std::int32_t textWidth, std::int32_t textHeight) {
    return {windowCoordinate(entry.x + (std::int64_t{entry.width} - textWidth) / 2),
            windowCoordinate(entry.y + (std::int64_t{entry.height} - textHeight) / 2)};
}

bool textMeets(const WindowArea& area, std::int32_t x, std::int32_t y, std::int32_t textWidth,
               std::int32_t textHeight) {
    return !area.empty() && std::int64_t{x} + textWidth > area.x &&
           std::int64_t{y} + textHeight > area.y && x < std::int64_t{area.x} + area.width &&
           y < std::int64_t{area.y} + area.height;
}

ControlRect ControlRect::fromSize(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    return ControlRect{x, y, width, height, x, y, wrappingSum(x, width), wrappingSum(y, height)};
}

void LayoutProblems::note(std::string_view section, std::int32_t keyNumber) {
    if (firstPlaces.size() < kNamed) {
        firstPlaces.push_back("[" + std::string(section) + "] " + formatInt(keyNumber));
    }
    ++count;
}

LayoutFields ReadLayoutValue(const IniDocument& file, std::string_view section,
                             std::int32_t keyNumber, LayoutProblems& problems) {
    const std::string value = file.read(section, formatInt(keyNumber), kLayoutValueBufferSize);
    LayoutFields fields;
    std::size_t start = 0;
    std::size_t field = 0;
    for (; field < 6; ++field) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) {
            break;
        }
        fields[field] = value.substr(start, comma - start);
        start = comma + 1;
    }
    // The text after the last comma taken: the whole value when it has no
    // comma, field 6 (further commas included) after six.
    fields[field] = value.substr(start);
    if (field == 6 && value.find(',', start) != std::string::npos) {
        problems.note(section, keyNumber);
    }
    return fields;
}

LayoutLoad LoadMainLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                          SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Main, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    LayoutProblems problems;
    readButtonPositions(*file, layouts.mainLayout, problems);
    for (std::size_t i = 0; i < kFunctionNameCount; ++i) {
        LayoutFields fields =
            ReadLayoutValue(*file, "FUN_STRING", static_cast<std::int32_t>(i + 1), problems);
        layouts.functionNameTable[i] = std::move(fields[0]);
    }
    reportProblems(problems, layoutFilePath(skinsFolder, LayoutFile::Main, language), language,
                   messages);
    return LayoutLoad::Loaded;
}

LayoutLoad LoadColourLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                            SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Colour, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    LayoutProblems problems;
    readButtonPositions(*file, layouts.colourLayout, problems);
    reportProblems(problems, layoutFilePath(skinsFolder, LayoutFile::Colour, language), language,
                   messages);
    return LayoutLoad::Loaded;
}

LayoutLoad LoadAdvancedLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                              SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Advanced, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    LayoutProblems problems;
    readButtonPositions(*file, layouts.advancedLayout, problems);
    AdvancedControlRects& rects = layouts.advancedControlRects;
    rects.countBoxRect = controlRectFromFields(ReadLayoutValue(*file, "EDIT", 3, problems));
    rects.nameBoxRect = controlRectFromFields(ReadLayoutValue(*file, "EDIT", 4, problems));
    rects.macroListRect =
        controlRectFromFields(ReadLayoutValue(*file, "MACRODISPLAY", 1, problems));
    rects.eventListRect =
        controlRectFromFields(ReadLayoutValue(*file, "MACRODISPLAY", 2, problems));
    reportProblems(problems, layoutFilePath(skinsFolder, LayoutFile::Advanced, language), language,
                   messages);
    return LayoutLoad::Loaded;
}

LayoutLoad LoadWarningLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                             SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Warning, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    LayoutProblems problems;
    readButtonPositions(*file, layouts.warningLayout, problems);
    reportProblems(problems, layoutFilePath(skinsFolder, LayoutFile::Warning, language), language,
                   messages);
    return LayoutLoad::Loaded;
}

LayoutLoad LoadSkinLayouts(const std::filesystem::path& skinsFolder, UiLanguage language,
                           SkinLayouts& layouts, SkinMessageSink& messages) {
    for (const auto load :
         {LoadMainLayout, LoadColourLayout, LoadAdvancedLayout, LoadWarningLayout}) {
        if (load(skinsFolder, language, layouts, messages) == LayoutLoad::FileMissing) {
            return LayoutLoad::FileMissing;
        }
    }
    return LayoutLoad::Loaded;
}

}  // namespace tarvik
