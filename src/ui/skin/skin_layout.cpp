#include "ui/skin/skin_layout.h"

#include "core/user_texts.h"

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
    auto document = loadIniFile(layoutFilePath(skinsFolder, file, language));
    if (!document) {
        messages.showSkinMessage(userText(UserText::ConfigFileMissing, language));
    }
    return document;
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
void readButtonPositions(const IniDocument& file, SkinLayout<N>& layout,
                         SkinMessageSink& messages) {
    for (std::size_t i = 0; i < N; ++i) {
        LayoutFields fields =
            ReadLayoutValue(file, "BUTTONPOS", static_cast<std::int32_t>(i), messages);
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

ControlRect ControlRect::fromSize(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    return ControlRect{x, y, width, height, x, y, wrappingSum(x, width), wrappingSum(y, height)};
}

LayoutFields ReadLayoutValue(const IniDocument& file, std::string_view section,
                             std::int32_t keyNumber, SkinMessageSink& messages) {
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
        messages.showSkinMessage(userText(UserText::MalformedLayoutValue, UiLanguage::Chinese));
    }
    return fields;
}

LayoutLoad LoadMainLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                          SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Main, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    readButtonPositions(*file, layouts.mainLayout, messages);
    for (std::size_t i = 0; i < kFunctionNameCount; ++i) {
        LayoutFields fields =
            ReadLayoutValue(*file, "FUN_STRING", static_cast<std::int32_t>(i + 1), messages);
        layouts.functionNameTable[i] = std::move(fields[0]);
    }
    return LayoutLoad::Loaded;
}

LayoutLoad LoadColourLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                            SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Colour, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    readButtonPositions(*file, layouts.colourLayout, messages);
    return LayoutLoad::Loaded;
}

LayoutLoad LoadAdvancedLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                              SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Advanced, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    readButtonPositions(*file, layouts.advancedLayout, messages);
    AdvancedControlRects& rects = layouts.advancedControlRects;
    rects.countBoxRect = controlRectFromFields(ReadLayoutValue(*file, "EDIT", 3, messages));
    rects.nameBoxRect = controlRectFromFields(ReadLayoutValue(*file, "EDIT", 4, messages));
    rects.macroListRect =
        controlRectFromFields(ReadLayoutValue(*file, "MACRODISPLAY", 1, messages));
    rects.eventListRect =
        controlRectFromFields(ReadLayoutValue(*file, "MACRODISPLAY", 2, messages));
    return LayoutLoad::Loaded;
}

LayoutLoad LoadWarningLayout(const std::filesystem::path& skinsFolder, UiLanguage language,
                             SkinLayouts& layouts, SkinMessageSink& messages) {
    const auto file = openLayoutFile(skinsFolder, LayoutFile::Warning, language, messages);
    if (!file) {
        return LayoutLoad::FileMissing;
    }
    readButtonPositions(*file, layouts.warningLayout, messages);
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
