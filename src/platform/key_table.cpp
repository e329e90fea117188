#include "platform/key_table.h"

#include <array>
#include <utility>

namespace tarvik {

namespace {

// Columns: virtual key, evdev code, X keysym, scan code; the comment names
// the constants. Letters and digits are the keys of a US layout; the other
// keys are the ones the virtual-key codes name. Scan codes are the low byte
// MapVirtualKey gives, so a key reached through an E0 prefix (right Ctrl,
// arrows, media keys) shows the code without it; VK_SNAPSHOT gives 0x54 (the
// code of Alt+Print), and VK_PAUSE, whose key sends E1 1D 45, gives none.
constexpr KeyMapping kKeyTable[] = {
    // clang-format off
    {8, 14, 0xff08, 0x0e},           // VK_BACK, KEY_BACKSPACE, XK_BackSpace
    {9, 15, 0xff09, 0x0f},           // VK_TAB, KEY_TAB, XK_Tab
    {12, 355, 0xff0b, 0x4c},         // VK_CLEAR, KEY_CLEAR, XK_Clear
    {13, 28, 0xff0d, 0x1c},          // VK_RETURN, KEY_ENTER, XK_Return
    {16, 42, 0xffe1, 0x2a, true},    // VK_SHIFT, KEY_LEFTSHIFT, XK_Shift_L
    {17, 29, 0xffe3, 0x1d, true},    // VK_CONTROL, KEY_LEFTCTRL, XK_Control_L
    {18, 56, 0xffe9, 0x38, true},    // VK_MENU, KEY_LEFTALT, XK_Alt_L
    {19, 119, 0xff13, 0x00},         // VK_PAUSE, KEY_PAUSE, XK_Pause
    {20, 58, 0xffe5, 0x3a},          // VK_CAPITAL, KEY_CAPSLOCK, XK_Caps_Lock
    {21, 122, 0xff31, 0x00},         // VK_KANA, KEY_HANGEUL, XK_Hangul
    {23, 0, 0xff38, 0x00},           // VK_JUNJA, -, XK_Hangul_Jeonja
    {24, 0, 0x0, 0x00},              // VK_FINAL, -, -
    {25, 123, 0xff34, 0x00},         // VK_HANJA, KEY_HANJA, XK_Hangul_Hanja
    {27, 1, 0xff1b, 0x01},           // VK_ESCAPE, KEY_ESC, XK_Escape
    {28, 92, 0xff23, 0x00},          // VK_CONVERT, KEY_HENKAN, XK_Henkan
    {29, 94, 0xff22, 0x00},          // VK_NONCONVERT, KEY_MUHENKAN, XK_Muhenkan
    {30, 0, 0x0, 0x00},              // VK_ACCEPT, -, -
    {31, 0, 0xff7e, 0x00},           // VK_MODECHANGE, -, XK_Mode_switch
    {32, 57, 0x20, 0x39},            // VK_SPACE, KEY_SPACE, XK_space
    {33, 104, 0xff55, 0x49},         // VK_PRIOR, KEY_PAGEUP, XK_Prior
    {34, 109, 0xff56, 0x51},         // VK_NEXT, KEY_PAGEDOWN, XK_Next
    {35, 107, 0xff57, 0x4f},         // VK_END, KEY_END, XK_End
    {36, 102, 0xff50, 0x47},         // VK_HOME, KEY_HOME, XK_Home
    {37, 105, 0xff51, 0x4b},         // VK_LEFT, KEY_LEFT, XK_Left
    {38, 103, 0xff52, 0x48},         // VK_UP, KEY_UP, XK_Up
    {39, 106, 0xff53, 0x4d},         // VK_RIGHT, KEY_RIGHT, XK_Right
    {40, 108, 0xff54, 0x50},         // VK_DOWN, KEY_DOWN, XK_Down
    {41, 353, 0xff60, 0x00},         // VK_SELECT, KEY_SELECT, XK_Select
    {42, 210, 0x0, 0x00},            // VK_PRINT, KEY_PRINT, -
    {43, 0, 0xff62, 0x00},           // VK_EXECUTE, -, XK_Execute
    {44, 99, 0xff61, 0x54},          // VK_SNAPSHOT, KEY_SYSRQ, XK_Print
    {45, 110, 0xff63, 0x52},         // VK_INSERT, KEY_INSERT, XK_Insert
    {46, 111, 0xffff, 0x53},         // VK_DELETE, KEY_DELETE, XK_Delete
    {47, 138, 0xff6a, 0x63},         // VK_HELP, KEY_HELP, XK_Help
    {48, 11, 0x30, 0x0b},            // '0', KEY_0, XK_0
    {49, 2, 0x31, 0x02},             // '1', KEY_1, XK_1
    {50, 3, 0x32, 0x03},             // '2', KEY_2, XK_2
    {51, 4, 0x33, 0x04},             // '3', KEY_3, XK_3
    {52, 5, 0x34, 0x05},             // '4', KEY_4, XK_4
    {53, 6, 0x35, 0x06},             // '5', KEY_5, XK_5
    {54, 7, 0x36, 0x07},             // '6', KEY_6, XK_6
    {55, 8, 0x37, 0x08},             // '7', KEY_7, XK_7
    {56, 9, 0x38, 0x09},             // '8', KEY_8, XK_8
    {57, 10, 0x39, 0x0a},            // '9', KEY_9, XK_9
    {65, 30, 0x61, 0x1e},            // 'A', KEY_A, XK_a
    {66, 48, 0x62, 0x30},            // 'B', KEY_B, XK_b
    {67, 46, 0x63, 0x2e},            // 'C', KEY_C, XK_c
    {68, 32, 0x64, 0x20},            // 'D', KEY_D, XK_d
    {69, 18, 0x65, 0x12},            // 'E', KEY_E, XK_e
    {70, 33, 0x66, 0x21},            // 'F', KEY_F, XK_f
    {71, 34, 0x67, 0x22},            // 'G', KEY_G, XK_g
    {72, 35, 0x68, 0x23},            // 'H', KEY_H, XK_h
    {73, 23, 0x69, 0x17},            // 'I', KEY_I, XK_i
    {74, 36, 0x6a, 0x24},            // 'J', KEY_J, XK_j
    {75, 37, 0x6b, 0x25},            // 'K', KEY_K, XK_k
    {76, 38, 0x6c, 0x26},            // 'L', KEY_L, XK_l
    {77, 50, 0x6d, 0x32},            // 'M', KEY_M, XK_m
    {78, 49, 0x6e, 0x31},            // 'N', KEY_N, XK_n
    {79, 24, 0x6f, 0x18},            // 'O', KEY_O, XK_o
    {80, 25, 0x70, 0x19},            // 'P', KEY_P, XK_p
    {81, 16, 0x71, 0x10},            // 'Q', KEY_Q, XK_q
    {82, 19, 0x72, 0x13},            // 'R', KEY_R, XK_r
    {83, 31, 0x73, 0x1f},            // 'S', KEY_S, XK_s
    {84, 20, 0x74, 0x14},            // 'T', KEY_T, XK_t
    {85, 22, 0x75, 0x16},            // 'U', KEY_U, XK_u
    {86, 47, 0x76, 0x2f},            // 'V', KEY_V, XK_v
    {87, 17, 0x77, 0x11},            // 'W', KEY_W, XK_w
    {88, 45, 0x78, 0x2d},            // 'X', KEY_X, XK_x
    {89, 21, 0x79, 0x15},            // 'Y', KEY_Y, XK_y
    {90, 44, 0x7a, 0x2c},            // 'Z', KEY_Z, XK_z
    {91, 125, 0xffeb, 0x5b},         // VK_LWIN, KEY_LEFTMETA, XK_Super_L
    {92, 126, 0xffec, 0x5c},         // VK_RWIN, KEY_RIGHTMETA, XK_Super_R
    {93, 127, 0xff67, 0x5d},         // VK_APPS, KEY_COMPOSE, XK_Menu
    {95, 142, 0x1008ff2f, 0x5f},     // VK_SLEEP, KEY_SLEEP, XF86XK_Sleep
    {96, 82, 0xffb0, 0x52},          // VK_NUMPAD0, KEY_KP0, XK_KP_0
    {97, 79, 0xffb1, 0x4f},          // VK_NUMPAD1, KEY_KP1, XK_KP_1
    {98, 80, 0xffb2, 0x50},          // VK_NUMPAD2, KEY_KP2, XK_KP_2
    {99, 81, 0xffb3, 0x51},          // VK_NUMPAD3, KEY_KP3, XK_KP_3
    {100, 75, 0xffb4, 0x4b},         // VK_NUMPAD4, KEY_KP4, XK_KP_4
    {101, 76, 0xffb5, 0x4c},         // VK_NUMPAD5, KEY_KP5, XK_KP_5
    {102, 77, 0xffb6, 0x4d},         // VK_NUMPAD6, KEY_KP6, XK_KP_6
    {103, 71, 0xffb7, 0x47},         // VK_NUMPAD7, KEY_KP7, XK_KP_7
    {104, 72, 0xffb8, 0x48},         // VK_NUMPAD8, KEY_KP8, XK_KP_8
    {105, 73, 0xffb9, 0x49},         // VK_NUMPAD9, KEY_KP9, XK_KP_9
    {106, 55, 0xffaa, 0x37},         // VK_MULTIPLY, KEY_KPASTERISK, XK_KP_Multiply
    {107, 78, 0xffab, 0x4e},         // VK_ADD, KEY_KPPLUS, XK_KP_Add
    {108, 121, 0xffac, 0x00},        // VK_SEPARATOR, KEY_KPCOMMA, XK_KP_Separator
    {109, 74, 0xffad, 0x4a},         // VK_SUBTRACT, KEY_KPMINUS, XK_KP_Subtract
    {110, 83, 0xffae, 0x53},         // VK_DECIMAL, KEY_KPDOT, XK_KP_Decimal
    {111, 98, 0xffaf, 0x35},         // VK_DIVIDE, KEY_KPSLASH, XK_KP_Divide
    {112, 59, 0xffbe, 0x3b},         // VK_F1, KEY_F1, XK_F1
    {113, 60, 0xffbf, 0x3c},         // VK_F2, KEY_F2, XK_F2
    {114, 61, 0xffc0, 0x3d},         // VK_F3, KEY_F3, XK_F3
    {115, 62, 0xffc1, 0x3e},         // VK_F4, KEY_F4, XK_F4
    {116, 63, 0xffc2, 0x3f},         // VK_F5, KEY_F5, XK_F5
    {117, 64, 0xffc3, 0x40},         // VK_F6, KEY_F6, XK_F6
    {118, 65, 0xffc4, 0x41},         // VK_F7, KEY_F7, XK_F7
    {119, 66, 0xffc5, 0x42},         // VK_F8, KEY_F8, XK_F8
    {120, 67, 0xffc6, 0x43},         // VK_F9, KEY_F9, XK_F9
    {121, 68, 0xffc7, 0x44},         // VK_F10, KEY_F10, XK_F10
    {122, 87, 0xffc8, 0x57},         // VK_F11, KEY_F11, XK_F11
    {123, 88, 0xffc9, 0x58},         // VK_F12, KEY_F12, XK_F12
    {124, 183, 0xffca, 0x64},        // VK_F13, KEY_F13, XK_F13
    {125, 184, 0xffcb, 0x65},        // VK_F14, KEY_F14, XK_F14
    {126, 185, 0xffcc, 0x66},        // VK_F15, KEY_F15, XK_F15
    {127, 186, 0xffcd, 0x67},        // VK_F16, KEY_F16, XK_F16
    {128, 187, 0xffce, 0x68},        // VK_F17, KEY_F17, XK_F17
    {129, 188, 0xffcf, 0x69},        // VK_F18, KEY_F18, XK_F18
    {130, 189, 0xffd0, 0x6a},        // VK_F19, KEY_F19, XK_F19
    {131, 190, 0xffd1, 0x6b},        // VK_F20, KEY_F20, XK_F20
    {132, 191, 0xffd2, 0x6c},        // VK_F21, KEY_F21, XK_F21
    {133, 192, 0xffd3, 0x6d},        // VK_F22, KEY_F22, XK_F22
    {134, 193, 0xffd4, 0x6e},        // VK_F23, KEY_F23, XK_F23
    {135, 194, 0xffd5, 0x76},        // VK_F24, KEY_F24, XK_F24
    {144, 69, 0xff7f, 0x45},         // VK_NUMLOCK, KEY_NUMLOCK, XK_Num_Lock
    {145, 70, 0xff14, 0x46},         // VK_SCROLL, KEY_SCROLLLOCK, XK_Scroll_Lock
    {160, 42, 0xffe1, 0x2a},         // VK_LSHIFT, KEY_LEFTSHIFT, XK_Shift_L
    {161, 54, 0xffe2, 0x36},         // VK_RSHIFT, KEY_RIGHTSHIFT, XK_Shift_R
    {162, 29, 0xffe3, 0x1d},         // VK_LCONTROL, KEY_LEFTCTRL, XK_Control_L
    {163, 97, 0xffe4, 0x1d},         // VK_RCONTROL, KEY_RIGHTCTRL, XK_Control_R
    {164, 56, 0xffe9, 0x38},         // VK_LMENU, KEY_LEFTALT, XK_Alt_L
    {165, 100, 0xffea, 0x38},        // VK_RMENU, KEY_RIGHTALT, XK_Alt_R
    {173, 113, 0x1008ff12, 0x20},    // VK_VOLUME_MUTE, KEY_MUTE, XF86XK_AudioMute
    {174, 114, 0x1008ff11, 0x2e},    // VK_VOLUME_DOWN, KEY_VOLUMEDOWN, XF86XK_AudioLowerVolume
    {175, 115, 0x1008ff13, 0x30},    // VK_VOLUME_UP, KEY_VOLUMEUP, XF86XK_AudioRaiseVolume
    {176, 163, 0x1008ff17, 0x19},    // VK_MEDIA_NEXT_TRACK, KEY_NEXTSONG, XF86XK_AudioNext
    {177, 165, 0x1008ff16, 0x10},    // VK_MEDIA_PREV_TRACK, KEY_PREVIOUSSONG, XF86XK_AudioPrev
    {178, 166, 0x1008ff15, 0x24},    // VK_MEDIA_STOP, KEY_STOPCD, XF86XK_AudioStop
    {179, 164, 0x1008ff14, 0x22},    // VK_MEDIA_PLAY_PAUSE, KEY_PLAYPAUSE, XF86XK_AudioPlay
    {186, 39, 0x3b, 0x27},           // VK_OEM_1, KEY_SEMICOLON, XK_semicolon
    {187, 13, 0x3d, 0x0d},           // VK_OEM_PLUS, KEY_EQUAL, XK_equal
    {188, 51, 0x2c, 0x33},           // VK_OEM_COMMA, KEY_COMMA, XK_comma
    {189, 12, 0x2d, 0x0c},           // VK_OEM_MINUS, KEY_MINUS, XK_minus
    {190, 52, 0x2e, 0x34},           // VK_OEM_PERIOD, KEY_DOT, XK_period
    {191, 53, 0x2f, 0x35},           // VK_OEM_2, KEY_SLASH, XK_slash
    {192, 41, 0x60, 0x29},           // VK_OEM_3, KEY_GRAVE, XK_grave
    {219, 26, 0x5b, 0x1a},           // VK_OEM_4, KEY_LEFTBRACE, XK_bracketleft
    {220, 43, 0x5c, 0x2b},           // VK_OEM_5, KEY_BACKSLASH, XK_backslash
    {221, 27, 0x5d, 0x1b},           // VK_OEM_6, KEY_RIGHTBRACE, XK_bracketright
    {222, 40, 0x27, 0x28},           // VK_OEM_7, KEY_APOSTROPHE, XK_apostrophe
    {226, 86, 0x3c, 0x56},           // VK_OEM_102, KEY_102ND, XK_less
    // clang-format on
};

// Keys read back that have no row of their own: a second Linux name for a
// key Windows reports as one virtual key.
constexpr std::pair<std::uint16_t, std::uint8_t> kMoreEvdevCodes[] = {
    {96, 13},  // KEY_KPENTER: VK_RETURN (Windows marks it extended)
};

constexpr std::pair<std::uint32_t, std::uint8_t> kMoreKeysyms[] = {
    {0xff8d, 13},   // XK_KP_Enter: VK_RETURN
    {0xfe20, 9},    // XK_ISO_Left_Tab (Shift+Tab): VK_TAB
    {0xfe03, 165},  // XK_ISO_Level3_Shift (AltGr): VK_RMENU
    // The keypad without Num Lock, which Windows reports as the navigation keys.
    {0xff95, 36},  // XK_KP_Home: VK_HOME
    {0xff96, 37},  // XK_KP_Left: VK_LEFT
    {0xff97, 38},  // XK_KP_Up: VK_UP
    {0xff98, 39},  // XK_KP_Right: VK_RIGHT
    {0xff99, 40},  // XK_KP_Down: VK_DOWN
    {0xff9a, 33},  // XK_KP_Prior: VK_PRIOR
    {0xff9b, 34},  // XK_KP_Next: VK_NEXT
    {0xff9c, 35},  // XK_KP_End: VK_END
    {0xff9d, 12},  // XK_KP_Begin: VK_CLEAR
    {0xff9e, 45},  // XK_KP_Insert: VK_INSERT
    {0xff9f, 46},  // XK_KP_Delete: VK_DELETE
};

// Index: virtual key; value: its row in kKeyTable, or -1.
constexpr std::array<std::int16_t, 256> kRowOfVirtualKey = [] {
    std::array<std::int16_t, 256> rows{};
    rows.fill(-1);
    for (std::size_t i = 0; i < std::size(kKeyTable); ++i) {
        rows[kKeyTable[i].virtualKey] = static_cast<std::int16_t>(i);
    }
    return rows;
}();

constexpr bool isUpperCaseLetterKeysym(std::uint32_t keysym) {
    return keysym >= 0x41 && keysym <= 0x5a;  // XK_A .. XK_Z
}

}  // namespace

std::span<const KeyMapping> keyMappings() {
    return kKeyTable;
}

std::optional<KeyMapping> keyMappingOf(std::uint8_t virtualKey) {
    const int row = kRowOfVirtualKey[virtualKey];
    if (row < 0) {
        return std::nullopt;
    }
    return kKeyTable[row];
}

std::uint16_t evdevCodeOf(std::uint8_t virtualKey) {
    const auto mapping = keyMappingOf(virtualKey);
    return mapping ? mapping->evdevCode : 0;
}

std::uint32_t keysymOf(std::uint8_t virtualKey) {
    const auto mapping = keyMappingOf(virtualKey);
    return mapping ? mapping->keysym : 0;
}

std::uint16_t scanCodeOf(std::uint8_t virtualKey) {
    const auto mapping = keyMappingOf(virtualKey);
    return mapping ? mapping->scanCode : 0;
}

std::optional<std::uint8_t> virtualKeyOfEvdevCode(std::uint16_t evdevCode) {
    if (evdevCode == 0) {
        return std::nullopt;
    }
    for (const KeyMapping& mapping : kKeyTable) {
        if (mapping.evdevCode == evdevCode && !mapping.sharesKey) {
            return mapping.virtualKey;
        }
    }
    for (const auto& [code, virtualKey] : kMoreEvdevCodes) {
        if (code == evdevCode) {
            return virtualKey;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> virtualKeyOfKeysym(std::uint32_t keysym) {
    if (keysym == 0) {
        return std::nullopt;
    }
    if (isUpperCaseLetterKeysym(keysym)) {
        return static_cast<std::uint8_t>(keysym);  // XK_A is 0x41, like 'A'
    }
    for (const KeyMapping& mapping : kKeyTable) {
        if (mapping.keysym == keysym && !mapping.sharesKey) {
            return mapping.virtualKey;
        }
    }
    for (const auto& [sym, virtualKey] : kMoreKeysyms) {
        if (sym == keysym) {
            return virtualKey;
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
