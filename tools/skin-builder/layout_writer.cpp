#include "layout_writer.h"

#include "core/text.h"
#include "storage/profile_file.h"

namespace tarvik::skin_builder {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewline = "\r\n";

std::string value(const std::string& tag, const QRect& rect, const std::string& text) {
    return tag + "," + std::to_string(rect.x()) + "," + std::to_string(rect.y()) + "," +
           std::to_string(rect.width()) + "," + std::to_string(rect.height()) + "," + text + ",";
}

void appendEntries(std::string& out, const PageSpec& page, UiLanguage language) {
    for (const EntrySpec& e : page.entries) {
        out += std::to_string(e.index) + "=" + value(e.tag, e.rect, textIn(e, language)) +
               std::string(kNewline);
    }
}

std::string_view describe(LayoutFile file) {
    switch (file) {
        case LayoutFile::Main:
            return "main window frame and main page, function names";
        case LayoutFile::Colour:
            return "lighting page";
        case LayoutFile::Advanced:
            return "advanced page and its child controls";
        case LayoutFile::Warning:
            return "left-click warning";
    }
    return {};
}

struct Collecting : SkinMessageSink {
    std::vector<std::string>& problems;
    std::string where;
    explicit Collecting(std::vector<std::string>& out) : problems(out) {}
    void showSkinMessage(std::string_view text) override {
        problems.push_back(where + ": loader message " + std::string(text));
    }
};

template <std::size_t N>
void compare(const PageSpec& page, const SkinLayout<N>& layout, UiLanguage language,
             const std::string& where, std::vector<bool>& seen,
             std::vector<std::string>& problems) {
    for (const EntrySpec& e : page.entries) {
        const SkinEntry expected{e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height(),
                                 textIn(e, language)};
        if (e.index < 0 || static_cast<std::size_t>(e.index) >= N) {
            problems.push_back(where + " entry " + std::to_string(e.index) + " out of range");
            continue;
        }
        if (seen[static_cast<std::size_t>(e.index)]) {
            problems.push_back(where + " entry " + std::to_string(e.index) + " described twice");
        }
        seen[static_cast<std::size_t>(e.index)] = true;
        if (!(layout[static_cast<std::size_t>(e.index)] == expected)) {
            problems.push_back(where + " entry " + std::to_string(e.index) +
                               " reads back differently");
        }
    }
}

}  // namespace

std::string layoutFileText(const SkinDescription& d, LayoutFile file, UiLanguage language) {
    std::string out(kBom);
    out += "; TARVIK GAMING MOUSE skin: " + std::string(describe(file)) + " (" +
           (language == UiLanguage::English ? "English" : "Chinese") + ")." + std::string(kNewline);
    out +=
        "; Written by tools/skin-builder from its description; change the description, not this "
        "file." +
        std::string(kNewline);
    out += "; Values: name, x, y, width, height, text, (unused)." + std::string(kNewline);
    out += "[BUTTONPOS]" + std::string(kNewline);
    switch (file) {
        case LayoutFile::Main: {
            appendEntries(out, d.frame, language);
            appendEntries(out, d.mainPage, language);
            out += "[FUN_STRING]" + std::string(kNewline);
            const auto& names =
                language == UiLanguage::English ? d.englishFunctions : d.chineseFunctions;
            for (std::size_t i = 0; i < names.size(); ++i) {
                out += std::to_string(i + 1) + "=" + names[i] + ",,,,,," + std::string(kNewline);
            }
            break;
        }
        case LayoutFile::Colour:
            appendEntries(out, d.colourPage, language);
            break;
        case LayoutFile::Advanced: {
            appendEntries(out, d.advancedPage, language);
            std::string section;
            for (const ControlSpec& control : d.advancedControls) {
                if (control.section != section) {
                    section = control.section;
                    out += "[" + section + "]" + std::string(kNewline);
                }
                out += std::to_string(control.key) + "=" + value(control.tag, control.rect, "") +
                       std::string(kNewline);
            }
            break;
        }
        case LayoutFile::Warning:
            appendEntries(out, d.warning, language);
            break;
    }
    return out;
}

bool writeLayoutFiles(const SkinDescription& d, const std::filesystem::path& skinsFolder) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        std::filesystem::create_directories(skinsFolder / std::string(layoutFolderName(language)));
        for (const LayoutFile file : kLayoutFiles) {
            if (!replaceFileAtomically(layoutFilePath(skinsFolder, file, language),
                                       layoutFileText(d, file, language))) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> layoutReadBackProblems(const SkinDescription& d,
                                                const std::filesystem::path& skinsFolder) {
    std::vector<std::string> problems;
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        const std::string where = language == UiLanguage::English ? "English" : "Chinese";
        Collecting messages(problems);
        messages.where = where;
        SkinLayouts layouts;
        if (LoadSkinLayouts(skinsFolder, language, layouts, messages) != LayoutLoad::Loaded) {
            problems.push_back(where + ": a layout file is missing");
            continue;
        }
        std::vector<bool> seenMain(kMainEntryCount), seenColour(kColourEntryCount),
            seenAdvanced(kAdvancedEntryCount), seenWarning(kWarningEntryCount);
        compare(d.frame, layouts.mainLayout, language, where + " main", seenMain, problems);
        compare(d.mainPage, layouts.mainLayout, language, where + " main", seenMain, problems);
        compare(d.colourPage, layouts.colourLayout, language, where + " colour", seenColour,
                problems);
        compare(d.advancedPage, layouts.advancedLayout, language, where + " advanced", seenAdvanced,
                problems);
        compare(d.warning, layouts.warningLayout, language, where + " warning", seenWarning,
                problems);
        const auto& names =
            language == UiLanguage::English ? d.englishFunctions : d.chineseFunctions;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (layouts.functionNameTable[i] != names[i]) {
                problems.push_back(where + " function " + std::to_string(i + 1) +
                                   " reads back differently");
            }
        }
        for (const ControlSpec& control : d.advancedControls) {
            const AdvancedControlRects& r = layouts.advancedControlRects;
            const ControlRect& read = control.section == "EDIT"
                                          ? (control.key == 3 ? r.countBoxRect : r.nameBoxRect)
                                          : (control.key == 1 ? r.macroListRect : r.eventListRect);
            if (!(read == ControlRect::fromSize(control.rect.x(), control.rect.y(),
                                                control.rect.width(), control.rect.height()))) {
                problems.push_back(where + " " + control.section + " " +
                                   std::to_string(control.key) + " reads back differently");
            }
        }
    }
    return problems;
}

std::vector<std::string> layoutTextProblems(const SkinDescription& d) {
    std::vector<std::string> problems;
    const auto check = [&](const std::string& where, const std::string& text) {
        const bool blankEnds = !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
        if (text.find_first_of(",\r\n") != std::string::npos || blankEnds ||
            utf8ToUtf16(text).size() > 100) {
            problems.push_back(where + ": \"" + text + "\" cannot be a layout field");
        }
    };
    for (const PageSpec* page :
         {&d.frame, &d.mainPage, &d.advancedPage, &d.colourPage, &d.warning}) {
        for (const EntrySpec& e : page->entries) {
            check(e.tag, e.tag);
            check(e.tag, e.english);
            check(e.tag, e.chinese);
        }
    }
    for (std::size_t i = 0; i < kFunctionNameCount; ++i) {
        check("function " + std::to_string(i + 1), d.englishFunctions[i]);
        check("function " + std::to_string(i + 1), d.chineseFunctions[i]);
    }
    return problems;
}

}  // namespace tarvik::skin_builder
