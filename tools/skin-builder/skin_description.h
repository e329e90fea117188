// The one description the whole skin is drawn from: every entry of the four
// layouts with its place, the way it is drawn and its wording in both
// languages, the function names, and the popup rows. Images and layout files
// are both written from it, so they cannot disagree.
#pragma once

#include <QColor>
#include <QRect>

#include <array>
#include <string>
#include <vector>

#include "ui/skin/skin_files.h"
#include "ui/skin/skin_layout.h"

namespace tarvik::skin_builder {

inline constexpr int kWindowWidth = 1040;
inline constexpr int kWindowHeight = 640;
inline constexpr int kWindowRadius = 14;

inline constexpr int kMenuRowHeight = 28;
inline constexpr int kMenuWidth = 200;
inline constexpr int kSubMenuWidth = 232;
inline constexpr int kWarningWidth = 380;
inline constexpr int kWarningHeight = 180;
inline constexpr int kWarningRadius = 14;

// How an entry looks in the normal, over and down images.
enum class Style {
    Text,        // only the program's text; no look of its own
    PanelTitle,  // the title of a panel, in its header bar
    CardTitle,   // the name strip on top of a button card
    Logo,        // the brand in the top left
    StatusBar,
    Button,
    PrimaryButton,
    Tab,
    ProfileItem,
    MinimiseIcon,
    CloseIcon,
    LanguageChinese,
    LanguageEnglish,
    Dropdown,  // a mouse button's function
    Segment,   // one of a row of choices
    CheckBox,
    DpiMark,
    DpiSelector,
    DpiIndicator,
    HeaderIcon,   // a hot area drawn as an icon in a panel header
    LevelSwatch,  // a hot area showing a DPI level's LED colour
    PalmLogo,     // a hot area on the mouse picture
    MouseButton,  // a mouse-picture highlight
    ToggleButton,
    FireBar,
    StepButton,  // fire time up and down
    Readout,
    Counter,
    LedMode,
    LedPreview,
    EditBox,  // a child control's place (EDIT, MACRODISPLAY)
};

// Icons drawn as shapes; none carries words.
enum class Icon {
    None,
    Mouse,
    Gauge,
    Wheel,
    Keyboard,
    Bolt,
    Bulb,
    Minus,
    Plus,
    SlowWave,
    FastWave,
    Steady,
    Off,
};

struct EntrySpec {
    int index = 0;
    QRect rect;
    Style style = Style::Text;
    std::string english;
    std::string chinese;
    Icon icon = Icon::None;
    int variant = 0;  // a DPI level, a mouse button, a LED mode...
    std::string tag;  // field 0 of the layout value: a reminder for people reading the file
};

// LED colours of the four DPI levels: blue, pink, red, purple.
QColor levelColour(int level);
enum class LedLook { Blue, Pink, Red, Purple, Dark };
QColor ledColour(LedLook look);

struct PageSpec {
    std::vector<EntrySpec> entries;  // in index order
};

struct ControlSpec {
    std::string section;
    int key = 0;
    QRect rect;
    std::string tag;
};

struct SkinDescription {
    PageSpec frame;     // main-layout entries 0-19, on every page image
    PageSpec mainPage;  // main-layout entries 20-99
    PageSpec advancedPage;
    PageSpec colourPage;
    PageSpec warning;
    std::vector<ControlSpec> advancedControls;  // EDIT 3, 4; MACRODISPLAY 1, 2
    std::array<std::string, kFunctionNameCount> englishFunctions;
    std::array<std::string, kFunctionNameCount> chineseFunctions;

    // The panels each page draws behind its entries.
    struct Panel {
        QRect rect;
        int headerHeight = 0;
    };
    std::vector<Panel> mainPanels, advancedPanels, colourPanels;
};

const SkinDescription& skinDescription();

const std::string& textIn(const EntrySpec& entry, UiLanguage language);

}  // namespace tarvik::skin_builder
