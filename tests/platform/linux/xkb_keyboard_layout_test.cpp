#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/key_table.h"
#include "platform/linux/xkb_keyboard_layout.h"
#include "tests/support/temp_folder.h"
#include "tests/support/weston_server.h"
#include "tests/support/xvfb_server.h"

namespace tarvik {
namespace {

// Linux KEY_* codes used below.
constexpr std::uint16_t KEY_1 = 2, KEY_8 = 9, KEY_Q = 16, KEY_W = 17, KEY_E = 18, KEY_Y = 21,
                        KEY_I = 23, KEY_ENTER = 28, KEY_A = 30, KEY_S = 31, KEY_D = 32,
                        KEY_SEMICOLON = 39, KEY_Z = 44, KEY_C = 46, KEY_M = 50, KEY_COMMA = 51,
                        KEY_SLASH = 53, KEY_F4 = 62, KEY_RIGHTALT = 100;

KeymapNames named(std::string layout, std::string variant = {}) {
    KeymapNames names;
    names.layout = std::move(layout);
    names.variant = std::move(variant);
    return names;
}

std::unique_ptr<KeyboardLayout> compiled(const KeymapNames& names, unsigned group = 0) {
    std::string error;
    auto layout = makeNamedKeyboardLayout(names, LayoutSource::Default, group, error);
    EXPECT_NE(layout, nullptr) << error;
    return layout;
}

struct PressCase {
    const char* layout;
    const char* variant;
    std::uint8_t virtualKey;
    LayoutKey expected;
};

// The key and level that give each virtual key's character; keys without a
// character keep their fixed key.
const PressCase kPressCases[] = {
    // clang-format off
    {"us", "", 'A', {KEY_A, 0}},
    {"us", "", 'Z', {KEY_Z, 0}},
    {"us", "", '1', {KEY_1, 0}},
    {"us", "", 186, {KEY_SEMICOLON, 0}},            // VK_OEM_1: ';'
    {"us", "", 115, {KEY_F4, 0}},                   // VK_F4: fixed
    {"fr", "", 'A', {KEY_Q, 0}},
    {"fr", "", 'Z', {KEY_W, 0}},
    {"fr", "", 'Q', {KEY_A, 0}},
    {"fr", "", 'M', {KEY_SEMICOLON, 0}},
    {"fr", "", 'C', {KEY_C, 0}},
    {"fr", "", '1', {KEY_1, 1, true}},              // the digit is the shifted level
    {"fr", "", 186, {KEY_COMMA, 0}},                // ';'
    {"fr", "", 188, {KEY_M, 0}},                    // VK_OEM_COMMA: ','
    {"fr", "", 190, {KEY_COMMA, 1, true}},          // VK_OEM_PERIOD: '.'
    {"fr", "", 115, {KEY_F4, 0}},
    {"de", "", 'Z', {KEY_Y, 0}},
    {"de", "", 'Y', {KEY_Z, 0}},
    {"de", "", 'A', {KEY_A, 0}},
    {"de", "", 189, {KEY_SLASH, 0}},                // VK_OEM_MINUS: '-'
    {"de", "", 219, {KEY_8, 2, false, KEY_RIGHTALT}},  // VK_OEM_4: '[' is AltGr+8
    {"be", "", 'A', {KEY_Q, 0}},
    {"be", "", 'M', {KEY_SEMICOLON, 0}},
    {"be", "", '1', {KEY_1, 1, true}},
    {"ch", "fr", 'Z', {KEY_Y, 0}},
    {"ch", "fr", 'Y', {KEY_Z, 0}},
    {"ch", "fr", 'C', {KEY_C, 0}},
    {"ru,us", "", 'A', {KEY_A, 0}},                 // Cyrillic group: the Latin group's key
    {"ru,us", "", 'C', {KEY_C, 0}},
    {"ru,us", "", '1', {KEY_1, 0}},
    {"ru,fr", "", 'A', {KEY_Q, 0}},                 // the Latin group is French
    {"us", "dvorak", 'A', {KEY_A, 0}},
    {"us", "dvorak", 'O', {KEY_S, 0}},
    {"us", "dvorak", 'E', {KEY_D, 0}},
    {"us", "dvorak", 'C', {KEY_I, 0}},
    {"us", "dvorak", 'Z', {KEY_SLASH, 0}},
    {"us", "dvorak", 186, {KEY_Z, 0}},              // ';'
    // clang-format on
};

TEST(XkbKeyboardLayoutTest, presses_each_virtual_key_where_the_layout_has_its_character) {
    std::map<std::string, std::unique_ptr<KeyboardLayout>> layouts;
    for (const PressCase& c : kPressCases) {
        const std::string name = std::string(c.layout) + "(" + c.variant + ")";
        auto& layout = layouts[name];
        if (!layout) {
            layout = compiled(named(c.layout, c.variant));
        }
        ASSERT_NE(layout, nullptr);
        const auto key = layout->keyOf(c.virtualKey);
        ASSERT_TRUE(key.has_value()) << name << " " << int(c.virtualKey);
        EXPECT_EQ(key->evdevCode, c.expected.evdevCode) << name << " " << int(c.virtualKey);
        EXPECT_EQ(key->level, c.expected.level) << name << " " << int(c.virtualKey);
        EXPECT_EQ(key->shift, c.expected.shift) << name << " " << int(c.virtualKey);
        EXPECT_EQ(key->levelThree, c.expected.levelThree) << name << " " << int(c.virtualKey);
    }
}

TEST(XkbKeyboardLayoutTest, names_a_pressed_key_as_windows_does_in_that_layout) {
    const auto french = compiled(named("fr"));
    EXPECT_EQ(french->virtualKeyOf(KEY_Q), 'A');
    EXPECT_EQ(french->virtualKeyOf(KEY_A), 'Q');
    EXPECT_EQ(french->virtualKeyOf(KEY_SEMICOLON), 'M');
    EXPECT_EQ(french->virtualKeyOf(KEY_1), '1');  // '&' alone, '1' with Shift
    EXPECT_EQ(french->virtualKeyOf(KEY_ENTER), 13);
    EXPECT_EQ(compiled(named("de"))->virtualKeyOf(KEY_Y), 'Z');
    EXPECT_EQ(compiled(named("ru,us"))->virtualKeyOf(KEY_Q), 'Q');
    EXPECT_EQ(compiled(named("ru,fr"))->virtualKeyOf(KEY_Q), 'A');
    EXPECT_EQ(compiled(named("us", "dvorak"))->virtualKeyOf(KEY_S), 'O');
    EXPECT_EQ(compiled(named("us"))->virtualKeyOf(KEY_E), 'E');
}

// A key recorded in a layout plays back as the same key in that layout.
TEST(XkbKeyboardLayoutTest, a_recorded_letter_or_digit_plays_back_on_its_own_key) {
    for (const KeymapNames& names : {named("fr"), named("de"), named("be"), named("ch", "fr"),
                                     named("ru,us"), named("us", "dvorak")}) {
        const auto layout = compiled(names);
        for (std::uint16_t code = 1; code < 128; ++code) {
            const auto virtualKey = layout->virtualKeyOf(code);
            if (!virtualKey || !((*virtualKey >= 'A' && *virtualKey <= 'Z') ||
                                 (*virtualKey >= '0' && *virtualKey <= '9'))) {
                continue;
            }
            const auto key = layout->keyOf(*virtualKey);
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(key->evdevCode, code) << names.layout << " " << char(*virtualKey);
        }
    }
}

TEST(XkbKeyboardLayoutTest, the_group_in_force_decides) {
    const auto secondGroup = compiled(named("us,fr"), 1);
    EXPECT_EQ(secondGroup->keyOf('A')->evdevCode, KEY_Q);
    EXPECT_EQ(secondGroup->describe().name, "French");
    EXPECT_EQ(compiled(named("us,fr"), 0)->keyOf('A')->evdevCode, KEY_A);
}

TEST(XkbKeyboardLayoutTest, a_layout_that_does_not_compile_is_refused) {
    std::string error;
    EXPECT_EQ(makeNamedKeyboardLayout(named("no-such-layout"), LayoutSource::Default, 0, error),
              nullptr);
    EXPECT_NE(error.find("no-such-layout"), std::string::npos) << error;
}

TEST(XkbKeyboardLayoutTest, reads_the_system_keyboard_file) {
    EXPECT_EQ(parseKeyboardFile("# KEYBOARD CONFIGURATION FILE\n"
                                "XKBMODEL=\"pc105\"\n"
                                "XKBLAYOUT=\"ch\"\n"
                                "XKBVARIANT='fr'\n"
                                "XKBOPTIONS=\n"
                                "BACKSPACE=\"guess\"\n"),
              (KeymapNames{"", "pc105", "ch", "fr", ""}));
}

// The environment first, then the system's file, then US.
TEST(XkbKeyboardLayoutTest, takes_the_names_from_the_environment_then_the_system_file) {
    const TempFolder folder;
    const std::string file = (folder.path() / "keyboard").string();
    std::ofstream(file) << "XKBLAYOUT=\"de\"\n";
    for (const char* name : {"XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT",
                             "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"}) {
        ::unsetenv(name);
    }
    LayoutSource source = LayoutSource::Default;
    EXPECT_EQ(systemKeymapNames(file, source).layout, "de");
    EXPECT_EQ(source, LayoutSource::SystemFile);

    ::setenv("XKB_DEFAULT_LAYOUT", "fr", 1);
    EXPECT_EQ(systemKeymapNames(file, source).layout, "fr");
    EXPECT_EQ(source, LayoutSource::Environment);
    ::unsetenv("XKB_DEFAULT_LAYOUT");

    EXPECT_EQ(systemKeymapNames((folder.path() / "none").string(), source), KeymapNames{});
    EXPECT_EQ(source, LayoutSource::Default);
}

// On Wayland the keymap is the one the compositor hands its clients.
TEST(XkbKeyboardLayoutTest, takes_the_wayland_compositors_keymap) {
    if (!XvfbServer::installed() || !WestonServer::installed()) {
        GTEST_SKIP() << "Xvfb or weston is not installed";
    }
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const TempFolder folder;
    const std::filesystem::path runtime = folder.path() / "run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Weston on X takes the X server's keymap and hands it on.
    const std::string french = "setxkbmap -display " + xvfb.display() + " fr";
    ASSERT_EQ(std::system(french.c_str()), 0) << french;
    const auto weston =
        std::make_unique<WestonServer>(xvfb.display(), runtime, folder.path() / "home", 200, 200);
    ASSERT_TRUE(weston->ready()) << weston->log();
    std::string error;
    const auto layout =
        makeWaylandKeyboardLayout((runtime / WestonServer::kSocket).string(), error);
    ASSERT_NE(layout, nullptr) << error;
    EXPECT_EQ(layout->keyOf('A')->evdevCode, KEY_Q);
    EXPECT_EQ(layout->virtualKeyOf(KEY_Q), 'A');
    EXPECT_EQ(layout->describe().source, LayoutSource::Compositor);
    EXPECT_EQ(layout->describe().name, "French");
}

}  // namespace
}  // namespace tarvik
