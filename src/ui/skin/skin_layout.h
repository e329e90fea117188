// The skin's layout files: where every area of the main window and of the
// warning dialog lies, the texts drawn in them, and the names of the button
// functions. The program fixes what each entry means (skin_roles.h); the skin
// fixes its place and wording.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui_language.h"
#include "storage/ini_document.h"
#include "ui/skin/skin_files.h"

namespace tarvik {

// One area of a skin page, in window pixels. It covers x <= px < x + width and
// y <= py < y + height; an empty or negative size covers nothing.
struct SkinEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string text;

    bool contains(std::int32_t px, std::int32_t py) const;
    bool operator==(const SkinEntry&) const = default;
};

// A rectangle of a window, x <= px < x + width, y <= py < y + height, whose
// sums all stay within 32 bits.
struct WindowArea {
    std::int32_t x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const WindowArea&) const = default;
};

// The part of the entry inside a window of windowWidth x windowHeight pixels
// (top-left corner at 0, 0); all zero when none is. A layout file may hold any
// 32-bit numbers: whatever is painted, sized or placed from an entry goes
// through this first, so nothing reaches beyond the window or wraps around.
WindowArea visiblePart(const SkinEntry& entry, std::int32_t windowWidth, std::int32_t windowHeight);

// A window sized from its layout alone (no image gives its size) is at most
// this wide and high: a broken layout must not ask for a huge window.
inline constexpr std::int32_t kLargestLayoutWindowSide = 4096;

// A coordinate reckoned in 64 bits from layout numbers, kept within 32 bits:
// beyond that range it lies outside every window either way.
std::int32_t windowCoordinate(std::int64_t value);

// Where a text of that size starts when centred in the entry:
// x + (width - textWidth) / 2, y + (height - textHeight) / 2, rounding toward
// zero.
struct TextPlace {
    std::int32_t x = 0, y = 0;
};
TextPlace centredText(const SkinEntry& entry, std::int32_t textWidth, std::int32_t textHeight);

// Whether a text box at x, y of that size meets the area: one that does not
// draws nothing, and is not drawn at all.
bool textMeets(const WindowArea& area, std::int32_t x, std::int32_t y, std::int32_t textWidth,
               std::int32_t textHeight);

template <std::size_t N>
using SkinLayout = std::array<SkinEntry, N>;

inline constexpr std::size_t kMainEntryCount = 100;
inline constexpr std::size_t kColourEntryCount = 13;
inline constexpr std::size_t kAdvancedEntryCount = 46;
inline constexpr std::size_t kWarningEntryCount = 3;

// Entry f - 1 is the display name of button function code f (1..54).
inline constexpr std::size_t kFunctionNameCount = 54;
using FunctionNameTable = std::array<std::string, kFunctionNameCount>;

// A rectangle kept both ways; right and bottom wrap like 32-bit sums.
struct ControlRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    static ControlRect fromSize(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height);
    bool operator==(const ControlRect&) const = default;
};

// Where the advanced page places its four child controls.
struct AdvancedControlRects {
    ControlRect countBoxRect;   // EDIT 3: the repeat-count box
    ControlRect nameBoxRect;    // EDIT 4: the macro-name box
    ControlRect macroListRect;  // MACRODISPLAY 1: the macro names
    ControlRect eventListRect;  // MACRODISPLAY 2: the selected macro's events
    bool operator==(const AdvancedControlRects&) const = default;
};

// Everything the layout files fill; one instance lives for the whole run.
struct SkinLayouts {
    SkinLayout<kMainEntryCount> mainLayout;
    SkinLayout<kColourEntryCount> colourLayout;
    SkinLayout<kAdvancedEntryCount> advancedLayout;
    SkinLayout<kWarningEntryCount> warningLayout;
    FunctionNameTable functionNameTable;
    AdvancedControlRects advancedControlRects;
};

// The window layer shows these as plain message boxes with an OK button,
// owned by the main window.
class SkinMessageSink {
  public:
    virtual ~SkinMessageSink() = default;
    virtual void showSkinMessage(std::string_view text) = 0;
};


// Profile reads of layout values use a buffer of this many UTF-16 units.
inline constexpr std::size_t kLayoutValueBufferSize = 260;

using LayoutFields = std::array<std::string, 7>;

// The malformed values (more than six commas) met while one layout file is
// read. The file is reported once, naming the first few of them: a skin with
// many such values must not ask for one OK per value.
struct LayoutProblems {
    static constexpr std::size_t kNamed = 3;

    std::size_t count = 0;
    std::vector<std::string> firstPlaces;  // "[SECTION] key", the first kNamed

    void note(std::string_view section, std::int32_t keyNumber);
};

// Reads key `keyNumber` (decimal, no leading zeros) of `section` and splits
// the value at its commas. A value without a comma is field 0 as a whole;
// with six or more, fields 0-5 lie between the first six commas and field 6
// is the rest, further commas included. More than six commas is noted in
// `problems` and the value is used all the same. With one to five commas the
// missing fields are empty. A missing key gives seven empty fields.
LayoutFields ReadLayoutValue(const IniDocument& file, std::string_view section,
                             std::int32_t keyNumber, LayoutProblems& problems);

enum class LayoutLoad { Loaded, FileMissing };

// Each loader reads its file of the given language from the skin folder and
// overwrites its entries one by one; a missing key leaves an empty entry. A
// file that is missing (or cannot be read) is reported, nothing is changed,
// and the caller must close the main window. Malformed values are reported
// in one message for the file, "加载ini错误！" followed by where they are.
// LoadMainLayout also fills the FunctionNameTable; LoadAdvancedLayout also
// fills the AdvancedControlRects.
[[nodiscard]] LayoutLoad LoadMainLayout(const std::filesystem::path& skinsFolder,
                                        UiLanguage language, SkinLayouts& layouts,
                                        SkinMessageSink& messages);
[[nodiscard]] LayoutLoad LoadColourLayout(const std::filesystem::path& skinsFolder,
                                          UiLanguage language, SkinLayouts& layouts,
                                          SkinMessageSink& messages);
[[nodiscard]] LayoutLoad LoadAdvancedLayout(const std::filesystem::path& skinsFolder,
                                            UiLanguage language, SkinLayouts& layouts,
                                            SkinMessageSink& messages);
[[nodiscard]] LayoutLoad LoadWarningLayout(const std::filesystem::path& skinsFolder,
                                           UiLanguage language, SkinLayouts& layouts,
                                           SkinMessageSink& messages);

// Main, colour, advanced, warning, in this order, as start-up and every
// language switch load them; stops at the first missing file, so that file
// is reported once and nothing after it is read.
[[nodiscard]] LayoutLoad LoadSkinLayouts(const std::filesystem::path& skinsFolder,
                                         UiLanguage language, SkinLayouts& layouts,
                                         SkinMessageSink& messages);

}  // namespace tarvik
