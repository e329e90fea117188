#include "skin_description.h"

#include <algorithm>

#include "skin_painter.h"
#include "ui/skin/skin_roles.h"

namespace tarvik::skin_builder {

namespace {

std::string number(int n) {
    return std::to_string(n);
}

void add(PageSpec& page, int index, QRect rect, Style style, std::string english,
         std::string chinese, std::string tag, Icon icon = Icon::None, int variant = 0) {
    page.entries.push_back({index, rect, style, std::move(english), std::move(chinese), icon,
                            variant, std::move(tag)});
}

// A panel's title is centred in its header bar, clear of the icon on its left.
QRect titleRect(const QRect& panel, int headerHeight) {
    return QRect(panel.left() + 44, panel.top(), panel.width() - 88, headerHeight);
}
QRect headerIconRect(const QRect& panel) {
    return QRect(panel.left() + 8, panel.top() + 4, 28, 28);
}

constexpr int kHeader = 36;

void describeFrame(SkinDescription& d) {
    PageSpec& f = d.frame;
    add(f, 0, {16, 12, 152, 40}, Style::Logo, "", "", "brand");
    add(f, 1, {192, 596, 480, 32}, Style::StatusBar, "", "", "status");
    add(f, 2, {748, 594, 128, 36}, Style::Button, "Cancel", "取消", "revert");
    add(f, 3, {888, 594, 136, 36}, Style::PrimaryButton, "Apply", "应用", "write");
    for (int i = 0; i < 5; ++i) {
        add(f, 4 + i, {16, 92 + 48 * i, 144, 40}, Style::ProfileItem, "Profile " + number(i + 1),
            "配置 " + number(i + 1), "profile" + number(i + 1));
    }
    add(f, 9, {192, 14, 150, 50}, Style::Tab, "Buttons", "按键设置", "tab_main");
    add(f, 10, {346, 14, 150, 50}, Style::Tab, "Advanced", "高级设置", "tab_advanced");
    add(f, 11, {500, 14, 150, 50}, Style::Tab, "Lighting", "灯光设置", "tab_colour");
    add(f, 12, {954, 19, 30, 28}, Style::MinimiseIcon, "", "", "minimise");
    add(f, 13, {990, 19, 30, 28}, Style::CloseIcon, "", "", "close");
    add(f, 14, {16, 360, 144, 36}, Style::Button, "Import", "导入配置", "import");
    add(f, 15, {16, 404, 144, 36}, Style::Button, "Export", "导出配置", "export");
    add(f, 16, {16, 448, 144, 36}, Style::Button, "Factory reset", "恢复出厂", "factory_reset");
    add(f, 17, {848, 20, 44, 26}, Style::LanguageChinese, "", "", "chinese");
    add(f, 18, {892, 20, 44, 26}, Style::LanguageEnglish, "", "", "english");
    add(f, 19, {16, 532, 144, 32}, Style::Button, "Website", "访问官网", "website");
}

// Which value each mark row shows, top to bottom: 3200, 2400, 2000, 1600, 1200.
constexpr int kValueAtRow[5] = {0, 4, 3, 2, 1};
constexpr const char* kDpiNumbers[5] = {"3200", "2400", "2000", "1600", "1200"};

void describeMainPage(SkinDescription& d) {
    PageSpec& m = d.mainPage;
    const QRect mousePanel(192, 80, 544, 488);
    const QRect dpiPanel(752, 80, 272, 300);
    const QRect wheelPanel(752, 396, 272, 172);
    d.mainPanels = {{mousePanel, kHeader}, {dpiPanel, kHeader}, {wheelPanel, kHeader}};

    for (int row = 0; row < 5; ++row) {
        add(m, 20 + row, {758, 192 + 30 * row, 44, 20}, Style::Text, kDpiNumbers[row],
            kDpiNumbers[row], std::string("scale_") + kDpiNumbers[row]);
    }

    // Button cards: the button's name over its function. Left column: fire,
    // left, side front, side rear; right column: wheel, right, top front, top rear.
    struct Card {
        int button;
        int x, y;
    };
    const Card cards[8] = {{8, 208, 140}, {1, 208, 244}, {4, 208, 348}, {5, 208, 452},
                           {3, 570, 140}, {2, 570, 244}, {7, 570, 348}, {6, 570, 452}};
    const char* englishNames[8] = {"Left button", "Right button", "Wheel button", "Side front",
                                   "Side rear",   "Top rear",     "Top front",    "Fire button"};
    const char* chineseNames[8] = {"左键",   "右键",     "中键",     "侧前键",
                                   "侧后键", "顶部后键", "顶部前键", "火力键"};
    for (const Card& card : cards) {
        const int b = card.button;
        add(m, 24 + b, {card.x, card.y + 22, 150, 30}, Style::Dropdown, "", "",
            "function_button" + number(b), Icon::None, b);
        add(m, 32 + b, {card.x, card.y, 150, 22}, Style::CardTitle, englishNames[b - 1],
            chineseNames[b - 1], "name_button" + number(b), Icon::None, b);
    }

    add(m, 41, {768, 516, 116, 36}, Style::Segment, "Normal", "正常", "wheel_normal", Icon::None,
        0);
    add(m, 42, {892, 516, 116, 36}, Style::Segment, "Reversed", "反向", "wheel_reversed",
        Icon::None, 1);
    add(m, 43, titleRect(mousePanel, kHeader), Style::PanelTitle, "Button assignment", "按键功能",
        "title_buttons");
    add(m, 44, titleRect(dpiPanel, kHeader), Style::PanelTitle, "DPI levels", "DPI 档位",
        "title_dpi");
    add(m, 45, titleRect(wheelPanel, kHeader), Style::PanelTitle, "Scroll wheel", "滚轮方向",
        "title_wheel");

    for (int k = 0; k < 4; ++k) {
        const int cx = 830 + 52 * k;
        const std::string level = number(k + 1);
        add(m, 46 + k, {cx - 12, 158, 24, 24}, Style::CheckBox, "", "", "dpi" + level + "_enable");
        add(m, 50 + k, {cx - 24, 124, 48, 20}, Style::Text, "DPI " + level, "档位 " + level,
            "dpi" + level + "_label");
        add(m, 54 + k, {cx - 20, 342, 40, 26}, Style::DpiSelector, "", "",
            "dpi" + level + "_select", Icon::None, k);
        for (int row = 0; row < 5; ++row) {
            const int value = kValueAtRow[row];
            add(m, 60 + 5 * k + value, {cx - 18, 192 + 30 * row, 36, 20}, Style::DpiMark, "", "",
                "dpi" + level + "_" + kDpiNumbers[row]);
        }
        add(m, 80 + k, {cx - 7, 348, 14, 14}, Style::DpiIndicator, "", "",
            "dpi" + level + "_current", Icon::None, k);
        add(m, 86 + k, {cx - 14, 147, 28, 6}, Style::LevelSwatch, "", "", "dpi" + level + "_colour",
            Icon::None, k);
    }
    add(m, 58, headerIconRect(dpiPanel), Style::HeaderIcon, "", "", "dpi_icon", Icon::Gauge);
    add(m, 59, headerIconRect(wheelPanel), Style::HeaderIcon, "", "", "wheel_icon", Icon::Wheel);
    add(m, 84, headerIconRect(mousePanel), Style::HeaderIcon, "", "", "buttons_icon", Icon::Mouse);
    const MouseGeometry& mouse = mainPageMouse();
    add(m, 85, mouse.palmLogoRect, Style::PalmLogo, "", "", "palm_logo");
    for (int b = 1; b <= 8; ++b) {
        add(m, 89 + b, mouse.highlightRects[b - 1], Style::MouseButton, "", "",
            "picture_button" + number(b), Icon::None, b);
    }
    std::sort(m.entries.begin(), m.entries.end(),
              [](const EntrySpec& a, const EntrySpec& b) { return a.index < b.index; });
}

void describeAdvancedPage(SkinDescription& d) {
    PageSpec& a = d.advancedPage;
    const QRect macroPanel(192, 80, 472, 488);
    const QRect speedPanel(680, 80, 344, 488);
    d.advancedPanels = {{macroPanel, kHeader}, {speedPanel, kHeader}};

    add(a, 0, {208, 522, 212, 32}, Style::Button, "Import macros", "导入宏文件", "macro_import");
    add(a, 1, {436, 522, 212, 32}, Style::Button, "Export macros", "导出宏文件", "macro_export");
    add(a, 2, {208, 470, 80, 32}, Style::Button, "Add", "添加", "macro_add");
    add(a, 3, {296, 470, 80, 32}, Style::Button, "Delete", "删除", "macro_delete");
    add(a, 4, {392, 412, 124, 34}, Style::Button, "Record", "录制", "record");
    add(a, 5, {604, 460, 44, 30}, Style::Button, "Set", "设置", "repeat_set");
    add(a, 6, {392, 460, 120, 30}, Style::ToggleButton, "Repeat", "循环", "repeat_mode");
    add(a, 7, {696, 472, 312, 36}, Style::ToggleButton, "Repeat while held", "按住按键时循环播放",
        "macro_mode");
    for (int i = 0; i < 10; ++i) {
        add(a, 8 + i, {694 + 32 * i, 158, 28, 30}, Style::Segment, number(i + 1), number(i + 1),
            "pointer_speed" + number(i + 1));
        add(a, 18 + i, {694 + 32 * i, 266, 28, 30}, Style::Segment, number(i + 1), number(i + 1),
            "scroll_speed" + number(i + 1));
    }
    add(a, 28, headerIconRect(macroPanel), Style::HeaderIcon, "", "", "macro_icon", Icon::Keyboard);
    add(a, 29, headerIconRect(speedPanel), Style::HeaderIcon, "", "", "speed_icon", Icon::Bolt);
    add(a, 30, {736, 382, 232, 20}, Style::FireBar, "", "", "fire_time_bar");
    add(a, 31, {978, 378, 30, 28}, Style::StepButton, "", "", "fire_time_up", Icon::Plus);
    add(a, 32, {696, 378, 30, 28}, Style::StepButton, "", "", "fire_time_down", Icon::Minus);
    add(a, 33, {904, 340, 104, 28}, Style::Readout, "", "", "fire_time");
    add(a, 34, {208, 124, 168, 22}, Style::Text, "Macros", "宏列表", "caption_macros");
    add(a, 35, {392, 124, 256, 22}, Style::Text, "Events", "按键事件", "caption_events");
    add(a, 36, {208, 412, 168, 20}, Style::Text, "Macro name", "宏名称", "caption_name");
    add(a, 37, {516, 460, 44, 30}, Style::Text, "Times", "次", "caption_times");
    add(a, 38, {524, 412, 60, 34}, Style::Counter, "", "", "keys_down");
    add(a, 39, {588, 412, 60, 34}, Style::Counter, "", "", "keys_up");
    add(a, 40, {696, 132, 312, 20}, Style::Text, "Pointer speed", "指针速度",
        "caption_pointer_speed");
    add(a, 41, {696, 240, 312, 20}, Style::Text, "Scroll speed", "滚轮速度",
        "caption_scroll_speed");
    add(a, 42, {696, 344, 200, 20}, Style::Text, "Fire key interval", "连发间隔",
        "caption_fire_time");
    add(a, 43, {696, 446, 312, 20}, Style::Text, "Macro playback", "宏播放方式",
        "caption_macro_mode");
    add(a, 44, titleRect(macroPanel, kHeader), Style::PanelTitle, "Macro editor", "宏编辑",
        "title_macros");
    add(a, 45, titleRect(speedPanel, kHeader), Style::PanelTitle, "Performance", "性能设置",
        "title_speed");
    std::sort(a.entries.begin(), a.entries.end(),
              [](const EntrySpec& x, const EntrySpec& y) { return x.index < y.index; });

    d.advancedControls = {
        {"EDIT", 3, {568, 463, 32, 22}, "repeat_count"},
        {"EDIT", 4, {208, 436, 168, 22}, "macro_name"},
        {"MACRODISPLAY", 1, {208, 148, 168, 252}, "macro_list"},
        {"MACRODISPLAY", 2, {392, 148, 256, 252}, "event_list"},
    };
}

void describeColourPage(SkinDescription& d) {
    PageSpec& c = d.colourPage;
    const QRect modePanel(192, 80, 336, 488);
    const QRect previewPanel(544, 80, 480, 488);
    d.colourPanels = {{modePanel, kHeader}, {previewPanel, kHeader}};
    const char* english[4] = {"Slow cycle", "Fast cycle", "Steady", "Off"};
    const char* chinese[4] = {"慢速循环", "快速循环", "常亮", "关闭"};
    const Icon icons[4] = {Icon::SlowWave, Icon::FastWave, Icon::Steady, Icon::Off};
    for (int i = 0; i < 4; ++i) {
        add(c, i, {208, 132 + 68 * i, 304, 56}, Style::LedMode, english[i], chinese[i],
            "led_mode" + number(i), icons[i], i);
    }
    add(c, 4, headerIconRect(modePanel), Style::HeaderIcon, "", "", "lighting_icon", Icon::Bulb);
    add(c, 5, titleRect(modePanel, kHeader), Style::PanelTitle, "Lighting effect", "灯光效果",
        "title_effect");
    add(c, 6, titleRect(previewPanel, kHeader), Style::PanelTitle, "Live preview", "实时预览",
        "title_preview");
    add(c, 7, {592, 500, 184, 40}, Style::Text, "Current level", "当前档位", "caption_dpi");
    add(c, 8, {208, 452, 304, 20}, Style::Text, "DPI level colours", "各档位灯光颜色",
        "caption_colours");
    add(c, 9, {784, 500, 112, 40}, Style::Readout, "", "", "dpi_number");
    add(c, 10, {904, 500, 48, 40}, Style::Text, "DPI", "DPI", "dpi_unit");
    add(c, 11, {560, 124, 448, 360}, Style::LedPreview, "", "", "led_preview");
    add(c, 12, {208, 412, 304, 22}, Style::Text, "Colour follows the DPI level",
        "灯光颜色随 DPI 档位变化", "hint_colours");
}

void describeWarning(SkinDescription& d) {
    PageSpec& w = d.warning;
    add(w, 0, {60, 122, 120, 36}, Style::Button, "OK", "确定", "go_on");
    add(w, 1, {200, 122, 120, 36}, Style::Button, "Cancel", "取消", "cancel");
    add(w, 2, {16, 66, 348, 32}, Style::Text, "No other button is Left click. Continue?",
        "没有其他按键设为左键单击，是否继续？", "message");
}

void describeFunctions(SkinDescription& d) {
    const char* english[kFunctionNameCount] = {
        "Left click",   "Right click",  "Middle click",   "Back",         "Forward",
        "DPI cycle",    "Advanced",     "Multimedia",     "Macro",        "Shortcuts",
        "Double click", "Triple click", "Fire key",       "Scroll up",    "Scroll down",
        "Disable",      "DPI up",       "DPI down",       "LED on/off",   "Not assigned",
        "Play/Pause",   "Next track",   "Previous track", "Volume up",    "Volume down",
        "Mute",         "Not assigned", "Not assigned",   "Not assigned", "Not assigned",
        "Copy",         "Paste",        "Select all",     "Undo",         "Close window",
        "My computer",  "Lock screen",  "Calculator",     "Command line", "Next profile",
    };
    const char* chinese[kFunctionNameCount] = {
        "左键单击", "右键单击", "中键单击", "后退",       "前进",     "DPI 循环", "高级功能",
        "多媒体",   "宏",       "快捷键",   "双击",       "三连击",   "连发键",   "向上滚动",
        "向下滚动", "禁用按键", "DPI 加",   "DPI 减",     "灯光开关", "未分配",   "播放/暂停",
        "下一曲",   "上一曲",   "音量加",   "音量减",     "静音",     "未分配",   "未分配",
        "未分配",   "未分配",   "复制",     "粘贴",       "全选",     "撤销",     "关闭窗口",
        "我的电脑", "锁定电脑", "计算器",   "命令提示符", "下一配置",
    };
    for (std::size_t i = 0; i < 40; ++i) {
        d.englishFunctions[i] = english[i];
        d.chineseFunctions[i] = chinese[i];
    }
    // Macro codes show the macro's own name; these stand in for it elsewhere.
    for (int m = 1; m <= 12; ++m) {
        d.englishFunctions[39 + m] = "Macro " + number(m);
        d.chineseFunctions[39 + m] = "宏 " + number(m);
    }
    for (std::size_t i = 52; i < kFunctionNameCount; ++i) {
        d.englishFunctions[i] = "Not assigned";
        d.chineseFunctions[i] = "未分配";
    }
}

}  // namespace

QColor levelColour(int level) {
    static const QColor colours[4] = {ledColour(LedLook::Blue), ledColour(LedLook::Pink),
                                      ledColour(LedLook::Red), ledColour(LedLook::Purple)};
    return colours[level & 3];
}

QColor ledColour(LedLook look) {
    switch (look) {
        case LedLook::Blue:
            return QColor(40, 130, 255);
        case LedLook::Pink:
            return QColor(255, 92, 190);
        case LedLook::Red:
            return QColor(255, 40, 48);
        case LedLook::Purple:
            return QColor(160, 70, 255);
        case LedLook::Dark:
            break;
    }
    return QColor(70, 74, 84);
}

const SkinDescription& skinDescription() {
    static const SkinDescription description = [] {
        SkinDescription d;
        describeFrame(d);
        describeMainPage(d);
        describeAdvancedPage(d);
        describeColourPage(d);
        describeWarning(d);
        describeFunctions(d);
        return d;
    }();
    return description;
}

const std::string& textIn(const EntrySpec& entry, UiLanguage language) {
    return language == UiLanguage::English ? entry.english : entry.chinese;
}

}  // namespace tarvik::skin_builder
