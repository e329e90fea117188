#include "engine/macro_player.h"

#include <functional>

#include "tests/engine/engine_fixture.h"

namespace tarvik {
namespace {

using std::chrono::milliseconds;

MacroEvent down(std::uint8_t code, std::uint16_t delay = 0) {
    return {code, kActionDown, delay};
}
MacroEvent up(std::uint8_t code, std::uint16_t delay = 0) {
    return {code, kActionUp, delay};
}

class MacroPlayerTest : public EngineFixture {
  protected:
    // Plays macro 0 through the engine, as a press of its button does.
    void play(std::int32_t macroMode) {
        store.state().settings.macroMode = macroMode;
        engine().playMacro(0);
    }
    std::size_t keyDowns(std::uint8_t code) const {
        std::size_t n = 0;
        for (const SynthEvent& e : synth.events()) {
            n += e.kind == SynthEvent::Kind::Key && e.stroke.virtualKey == code && !e.stroke.up;
        }
        return n;
    }
};

TEST_F(MacroPlayerTest, PlayCountFollowsMacroModeAndRepeatSettings) {
    struct Case {
        const char* name;
        std::int32_t macroMode;
        std::uint8_t repeatEnabled;
        std::uint16_t repeatCount;
        std::size_t plays;
    };
    const Case cases[] = {
        {"repeat off plays once whatever the count", 0, 0, 7, 1},
        {"repeat on plays the count", 0, 1, 3, 3},
        {"repeat count 0 plays nothing", 0, 1, 0, 0},
        {"a high count in both bytes", 0, 1, 0x0102, 258},
    };
    for (const Case& c : cases) {
        loadMacros({{"m", {down('A', 1), up('A', 1)}, c.repeatEnabled, c.repeatCount}});
        synth.clear();
        play(c.macroMode);
        EXPECT_EQ(keyDowns('A'), c.plays) << c.name;
        EXPECT_EQ(synth.eventCount(), 2 * c.plays) << c.name;
    }
}

TEST_F(MacroPlayerTest, KeysGoOutWithTheirExtendedFlagScanCodeAndMouseButtons) {
    loadMacros({{"keys",
                 {down(91),
                  down(92),
                  up(163),
                  down(44),
                  up(19),
                  down('Q'),
                  down(243),
                  up(240),
                  down(241),
                  up(242),
                  {'X', 3, 0},
                  {'X', 0, 0}}}});
    play(0);
    EXPECT_EQ(synth.descriptions(), (std::vector<std::string>{
                                        "key 91 down scan 0x5b ext",
                                        "key 92 down scan 0x5c",
                                        "key 163 up scan 0x1d ext",
                                        "key 44 down scan 0x37 ext",
                                        "key 19 up scan 0x45",
                                        "key 81 down scan 0x10",
                                        "middle down",
                                        "left up",
                                        "right down",
                                        "middle up",
                                        // What the macro left down, released
                                        // last pressed first.
                                        "key 81 up scan 0x10",
                                        "key 44 up scan 0x37 ext",
                                        "key 92 up scan 0x5c",
                                        "key 91 up scan 0x5b ext",
                                        "right up",
                                    }));
}

TEST_F(MacroPlayerTest, DelaysAreKeptAgainstAbsoluteDeadlines) {
    loadMacros({{"timed", {down('A', 5), up('A', 7), down('B', 0), up('B', 11)}, 1, 2}});
    const auto start = clock.now();
    // The first event is sent 3 ms late; the ones after it catch up.
    bool late = false;
    clock.setSleepHook([&](Clock::TimePoint) {
        if (!late) {
            late = true;
            clock.advance(milliseconds(3));
        }
    });
    play(0);
    std::vector<std::int64_t> sentAt;
    for (const SynthEvent& e : synth.events()) {
        sentAt.push_back(std::chrono::duration_cast<milliseconds>(e.time - start).count());
    }
    EXPECT_EQ(sentAt, (std::vector<std::int64_t>{0, 8, 12, 12, 23, 28, 35, 35}));
    EXPECT_EQ(clock.now() - start, milliseconds(2 * (5 + 7 + 0 + 11)))
        << "the length of a playback is the sum of its delays";
}

TEST_F(MacroPlayerTest, AStopRequestEndsTheMacroAfterTheRunningDelay) {
    loadMacros({{"long", {down('A', 100), up('A', 100), down('B', 100)}, 1, 50}});
    const auto start = clock.now();
    clock.setSleepHook([&](Clock::TimePoint now) {
        if (now - start >= milliseconds(150)) {
            session.latch().requestStop();
        }
    });
    play(0);
    EXPECT_EQ(synth.descriptions(),
              (std::vector<std::string>{"key 65 down scan 0x1e", "key 65 up scan 0x1e"}));
    EXPECT_EQ(clock.now() - start, milliseconds(200));
}

TEST_F(MacroPlayerTest, WhileHeldAMacroRepeatsUntilStopped) {
    loadMacros({{"held", {down('A', 10), up('A', 10)}}});
    const auto start = clock.now();
    clock.setSleepHook([&](Clock::TimePoint now) {
        if (now - start >= milliseconds(1000)) {
            session.latch().requestStop();
        }
    });
    play(1);
    EXPECT_EQ(keyDowns('A'), 50u) << "a 20 ms macro held for one second";

    loadMacros({{"empty", {}}});
    synth.clear();
    play(1);
    EXPECT_EQ(synth.eventCount(), 0u) << "100000 empty plays end";
}

TEST_F(MacroPlayerTest, AMacroDeletedWhilePlayingEndsAndReleasesItsKey) {
    loadMacros({{"gone", {down('A', 10), up('A', 10), down('B', 10)}}});
    clock.setSleepHook([&](Clock::TimePoint) { macros.loadFrom({}); });
    play(0);
    EXPECT_EQ(synth.descriptions(),
              (std::vector<std::string>{"key 65 down scan 0x1e", "key 65 up scan 0x1e"}));
}

// A macro that holds Shift and the left button across a long delay, ended
// each way a macro can end: nothing stays pressed.
TEST_F(MacroPlayerTest, EveryWayAMacroEndsReleasesWhatItHolds) {
    struct Case {
        const char* name;
        std::int32_t macroMode;
        std::function<void()> at50ms;  // nothing: the macro runs to its end
    };
    const Case cases[] = {
        {"it ends without up events", 0, nullptr},
        {"a further press stops it (mode 0)", 0, [&] { session.latch().requestStop(); }},
        {"its button is released (mode 1)", 1, [&] { session.latch().requestStop(); }},
        {"it is deleted", 0, [&] { macros.loadFrom({}); }},
        {"the program closes (last: the engine stays stopped)", 0, [&] { engine().requestStop(); }},
    };
    for (const Case& c : cases) {
        loadMacros(
            {{"hold", {down(16, 10), down(kLeftButtonCode, 100), down('A', 10), up('A', 10)}}});
        synth.clear();
        const auto start = clock.now();
        bool done = false;
        clock.setSleepHook([&](Clock::TimePoint now) {
            if (c.at50ms && !done && now - start >= milliseconds(50)) {
                done = true;
                c.at50ms();
            }
        });
        play(c.macroMode);
        session.latch().clearStopRequest();
        EXPECT_FALSE(session.heldInput().anythingHeld()) << c.name;
        std::vector<std::string> sent = synth.descriptions();
        ASSERT_GE(sent.size(), 4u) << c.name;
        EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
                  (std::vector<std::string>{"key 16 up scan 0x2a", "left up"}))
            << c.name;
    }
}

TEST_F(MacroPlayerTest, AMacroCodeStartsItsMacroOnlyWhenItExists) {
    loadMacros({{"one", {down('A'), up('A')}}, {"two", {down('B'), up('B')}}});
    DeviceSettings settings;
    settings.buttonFunction[2] = 42;
    settings.buttonFunction[3] = 43;
    sendConfiguration(settings);
    engine().carryOutButton(3);
    engine().carryOutButton(4);  // macro 2 does not exist
    EXPECT_EQ(synth.descriptions(),
              (std::vector<std::string>{"key 66 down scan 0x30", "key 66 up scan 0x30"}));
}

}  // namespace
}  // namespace tarvik
