#include "platform/linux/layout_key_presser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/xkb_keyboard_layout.h"

namespace tarvik {
namespace {

using Events = std::vector<std::pair<std::uint16_t, int>>;

// Linux KEY_* codes used below.
constexpr std::uint16_t KEY_1 = 2, KEY_8 = 9, KEY_Q = 16, KEY_W = 17, KEY_Y = 21, KEY_LEFTCTRL = 29,
                        KEY_A = 30, KEY_LEFTSHIFT = 42, KEY_Z = 44, KEY_C = 46, KEY_RIGHTALT = 100;
constexpr std::uint8_t VK_SHIFT = 16, VK_CONTROL = 17, VK_OEM_4 = 219;

std::unique_ptr<KeyboardLayout> compiled(const char* layoutName) {
    KeymapNames names;
    names.layout = layoutName;
    std::string error;
    auto layout = makeNamedKeyboardLayout(names, LayoutSource::Default, 0, error);
    EXPECT_NE(layout, nullptr) << error;
    return layout;
}

KeyStroke down(std::uint8_t virtualKey) {
    return {virtualKey, 0, false, false};
}
KeyStroke up(std::uint8_t virtualKey) {
    return {virtualKey, 0, true, false};
}

Events pressed(KeyboardLayout* layout, const std::vector<KeyStroke>& strokes) {
    Events events;
    LayoutKeyPresser presser(
        layout, [&](std::uint16_t code, int value) { events.emplace_back(code, value); });
    for (const KeyStroke& stroke : strokes) {
        presser.key(stroke);
    }
    return events;
}

std::vector<KeyStroke> withControl(std::uint8_t letter) {
    return {down(VK_CONTROL), down(letter), up(letter), up(VK_CONTROL)};
}

TEST(LayoutKeyPresserTest, shortcuts_press_the_letter_the_layout_types) {
    const auto us = compiled("us");
    const auto french = compiled("fr");
    const auto german = compiled("de");
    struct Case {
        KeyboardLayout* layout;
        std::uint8_t letter;
        std::uint16_t key;
    };
    for (const Case& c : {Case{us.get(), 'A', KEY_A}, Case{french.get(), 'A', KEY_Q},
                          Case{french.get(), 'Z', KEY_W}, Case{french.get(), 'C', KEY_C},
                          Case{german.get(), 'Z', KEY_Y}, Case{nullptr, 'Z', KEY_Z}}) {
        EXPECT_EQ(pressed(c.layout, withControl(c.letter)),
                  (Events{{KEY_LEFTCTRL, 1}, {c.key, 1}, {c.key, 0}, {KEY_LEFTCTRL, 0}}))
            << char(c.letter);
    }
}

TEST(LayoutKeyPresserTest, holds_the_modifiers_of_the_characters_level_around_the_key) {
    EXPECT_EQ(pressed(compiled("fr").get(), {down('1'), up('1')}),
              (Events{{KEY_LEFTSHIFT, 1}, {KEY_1, 1}, {KEY_1, 0}, {KEY_LEFTSHIFT, 0}}));
    EXPECT_EQ(pressed(compiled("de").get(), {down(VK_OEM_4), up(VK_OEM_4)}),
              (Events{{KEY_RIGHTALT, 1}, {KEY_8, 1}, {KEY_8, 0}, {KEY_RIGHTALT, 0}}));
}

// A Shift the macro holds itself stays down until the macro lets it go.
TEST(LayoutKeyPresserTest, leaves_a_modifier_the_strokes_hold_to_them) {
    EXPECT_EQ(pressed(compiled("fr").get(), {down(VK_SHIFT), down('1'), up('1'), up(VK_SHIFT)}),
              (Events{{KEY_LEFTSHIFT, 1}, {KEY_1, 1}, {KEY_1, 0}, {KEY_LEFTSHIFT, 0}}));
    // Two shifted digits overlapping: Shift goes up after the last of them.
    EXPECT_EQ(
        pressed(compiled("fr").get(), {down('1'), down('2'), up('1'), up('2')}),
        (Events{{KEY_LEFTSHIFT, 1}, {KEY_1, 1}, {3, 1}, {KEY_1, 0}, {3, 0}, {KEY_LEFTSHIFT, 0}}));
}

// A layout whose answer the test changes, as a layout switch would.
class SwitchingLayout final : public KeyboardLayout {
  public:
    std::optional<LayoutKey> keyOf(std::uint8_t) override { return key; }
    std::optional<std::uint8_t> virtualKeyOf(std::uint16_t) override { return std::nullopt; }
    LayoutDescription describe() override { return {}; }
    LayoutKey key;
};

TEST(LayoutKeyPresserTest, releases_the_key_that_went_down_after_a_layout_switch) {
    SwitchingLayout layout;
    layout.key = {KEY_1, 1, true};
    Events events;
    LayoutKeyPresser presser(
        &layout, [&](std::uint16_t code, int value) { events.emplace_back(code, value); });
    presser.key(down('1'));
    layout.key = {KEY_Q};
    presser.key(up('1'));
    EXPECT_EQ(events, (Events{{KEY_LEFTSHIFT, 1}, {KEY_1, 1}, {KEY_1, 0}, {KEY_LEFTSHIFT, 0}}));
}

}  // namespace
}  // namespace tarvik
