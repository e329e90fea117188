#include "platform/key_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/key_names.h"

#ifdef __linux__
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#endif

namespace tarvik {
namespace {

constexpr std::uint8_t kFirstMouseCode = 240;

TEST(KeyTable, hasARowForEveryKeyTheEventListNamesAndForTheMediaKeys) {
    for (int code = 0; code < kFirstMouseCode; ++code) {
        const auto virtualKey = static_cast<std::uint8_t>(code);
        if (keyName(virtualKey, UiLanguage::English) != "Not Available") {
            EXPECT_TRUE(keyMappingOf(virtualKey)) << "virtual key " << code;
        }
    }
    for (int code = 173; code <= 179; ++code) {  // VK_VOLUME_MUTE .. VK_MEDIA_PLAY_PAUSE
        EXPECT_TRUE(keyMappingOf(static_cast<std::uint8_t>(code))) << "virtual key " << code;
    }
    const std::uint8_t noKeys[] = {0, 7, 240, 241, 242, 255};
    for (const std::uint8_t noKey : noKeys) {
        EXPECT_FALSE(keyMappingOf(noKey)) << int{noKey};
        EXPECT_EQ(evdevCodeOf(noKey), 0);
        EXPECT_EQ(keysymOf(noKey), 0u);
        EXPECT_EQ(scanCodeOf(noKey), 0);
    }
}

TEST(KeyTable, rowsAreInVirtualKeyOrderWithoutRepeats) {
    const auto rows = keyMappings();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1].virtualKey, rows[i].virtualKey) << "row " << i;
    }
}

// Reading a key back gives the virtual key it was sent for, so no two keys
// share an evdev code or a keysym; the side-less modifiers read back as
// their left-hand keys, as a Windows keyboard hook reports them.
TEST(KeyTable, keysReadBackAsTheVirtualKeyTheyWereSentFor) {
    const std::map<std::uint8_t, std::uint8_t> leftHand = {{16, 160}, {17, 162}, {18, 164}};
    std::set<std::uint16_t> evdevCodes;
    std::set<std::uint32_t> keysyms;
    for (const KeyMapping& row : keyMappings()) {
        const std::uint8_t expected = row.sharesKey ? leftHand.at(row.virtualKey) : row.virtualKey;
        if (row.evdevCode != 0) {
            EXPECT_EQ(virtualKeyOfEvdevCode(row.evdevCode), expected) << int{row.virtualKey};
            if (!row.sharesKey) {
                EXPECT_TRUE(evdevCodes.insert(row.evdevCode).second) << int{row.virtualKey};
            }
        }
        if (row.keysym != 0) {
            EXPECT_EQ(virtualKeyOfKeysym(row.keysym), expected) << int{row.virtualKey};
            if (!row.sharesKey) {
                EXPECT_TRUE(keysyms.insert(row.keysym).second) << int{row.virtualKey};
            }
        }
    }
    EXPECT_EQ(virtualKeyOfEvdevCode(0), std::nullopt);
    EXPECT_EQ(virtualKeyOfKeysym(0), std::nullopt);
    EXPECT_EQ(virtualKeyOfEvdevCode(0x2ff), std::nullopt);
    EXPECT_EQ(virtualKeyOfKeysym(0xfe50), std::nullopt);  // a dead key
}

TEST(KeyTable, secondNamesOfOneWindowsKeyReadBackAsThatKey) {
    const std::pair<std::uint32_t, std::uint8_t> keysyms[] = {
        {0x41, 65},     // XK_A: 'A' as well as XK_a
        {0x5a, 90},     // XK_Z
        {0xff8d, 13},   // XK_KP_Enter: VK_RETURN
        {0xfe20, 9},    // XK_ISO_Left_Tab: VK_TAB
        {0xfe03, 165},  // XK_ISO_Level3_Shift: VK_RMENU
        {0xff95, 36},   // XK_KP_Home: VK_HOME
        {0xff9f, 46},   // XK_KP_Delete: VK_DELETE
    };
    for (const auto& [keysym, virtualKey] : keysyms) {
        EXPECT_EQ(virtualKeyOfKeysym(keysym), virtualKey) << std::hex << keysym;
    }
    EXPECT_EQ(virtualKeyOfEvdevCode(96), 13);  // KEY_KPENTER: VK_RETURN
}

TEST(KeyTable, scanCodesAreThoseOfAUsLayout) {
    const std::pair<std::uint8_t, std::uint16_t> rows[] = {
        {17, 0x1d},  {18, 0x38},  {65, 0x1e},  {67, 0x2e},  {86, 0x2f}, {90, 0x2c},  {48, 0x0b},
        {49, 0x02},  {115, 0x3e}, {122, 0x57}, {135, 0x76}, {91, 0x5b}, {163, 0x1d}, {161, 0x36},
        {173, 0x20}, {187, 0x0d}, {222, 0x28}, {96, 0x52},  {44, 0x54}, {46, 0x53},
    };
    for (const auto& [virtualKey, scanCode] : rows) {
        EXPECT_EQ(scanCodeOf(virtualKey), scanCode) << int{virtualKey};
    }
}

#ifdef __linux__
// The rows the engine sends and the keys most macros hold, against the
// system's own headers.
TEST(KeyTable, importantRowsMatchTheLinuxAndXConstants) {
    struct Row {
        std::uint8_t virtualKey;
        std::uint16_t evdevCode;
        std::uint32_t keysym;
    };
    const Row rows[] = {
        {17, KEY_LEFTCTRL, XK_Control_L},
        {18, KEY_LEFTALT, XK_Alt_L},
        {16, KEY_LEFTSHIFT, XK_Shift_L},
        {65, KEY_A, XK_a},
        {67, KEY_C, XK_c},
        {86, KEY_V, XK_v},
        {90, KEY_Z, XK_z},
        {48, KEY_0, XK_0},
        {57, KEY_9, XK_9},
        {115, KEY_F4, XK_F4},
        {135, KEY_F24, XK_F24},
        {173, KEY_MUTE, XF86XK_AudioMute},
        {179, KEY_PLAYPAUSE, XF86XK_AudioPlay},
        {13, KEY_ENTER, XK_Return},
        {27, KEY_ESC, XK_Escape},
        {32, KEY_SPACE, XK_space},
        {33, KEY_PAGEUP, XK_Prior},
        {37, KEY_LEFT, XK_Left},
        {44, KEY_SYSRQ, XK_Print},
        {46, KEY_DELETE, XK_Delete},
        {91, KEY_LEFTMETA, XK_Super_L},
        {92, KEY_RIGHTMETA, XK_Super_R},
        {93, KEY_COMPOSE, XK_Menu},
        {96, KEY_KP0, XK_KP_0},
        {105, KEY_KP9, XK_KP_9},
        {111, KEY_KPSLASH, XK_KP_Divide},
        {144, KEY_NUMLOCK, XK_Num_Lock},
        {161, KEY_RIGHTSHIFT, XK_Shift_R},
        {163, KEY_RIGHTCTRL, XK_Control_R},
        {165, KEY_RIGHTALT, XK_Alt_R},
        {186, KEY_SEMICOLON, XK_semicolon},
        {187, KEY_EQUAL, XK_equal},
        {192, KEY_GRAVE, XK_grave},
        {220, KEY_BACKSLASH, XK_backslash},
        {222, KEY_APOSTROPHE, XK_apostrophe},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(evdevCodeOf(row.virtualKey), row.evdevCode) << int{row.virtualKey};
        EXPECT_EQ(keysymOf(row.virtualKey), row.keysym) << int{row.virtualKey};
    }
}
#endif

}  // namespace
}  // namespace tarvik
