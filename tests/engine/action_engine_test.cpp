#include "engine/action_engine.h"

#include "core/feature_reports.h"

#include "tests/engine/engine_fixture.h"

namespace tarvik {
namespace {

using ActionEngineTest = EngineFixture;

TEST_F(ActionEngineTest, DpiStepsMoveBetweenEnabledLevelsAndAlwaysSendTheReport) {
    struct Case {
        const char* name;
        std::int32_t code;  // of button 8
        std::array<std::uint8_t, 4> enabled;
        std::int32_t from, to;
    };
    const Case cases[] = {
        {"up at the top stays", 17, {1, 1, 1, 1}, 3, 3},
        {"up without an enabled level above stays", 17, {1, 1, 0, 0}, 1, 1},
        {"up skips disabled levels", 17, {1, 0, 0, 1}, 0, 3},
        {"down at the bottom stays", 18, {1, 1, 1, 1}, 0, 0},
        {"down skips disabled levels", 18, {1, 0, 0, 1}, 3, 0},
        {"cycle with only the current level stays", 6, {0, 0, 1, 0}, 2, 2},
        {"cycle from 3 with 0 and 2 enabled goes to 0", 6, {1, 0, 1, 0}, 3, 0},
        {"cycle with every level disabled ends", 6, {0, 0, 0, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        DeviceSettings settings;
        settings.buttonFunction[7] = c.code;
        sendConfiguration(settings);
        store.state().settings.dpiEnabled = c.enabled;
        store.state().settings.dpiLevel = c.from;

        engine().carryOutButton(8);
        EXPECT_EQ(store.state().settings.dpiLevel, c.to) << c.name;
        ASSERT_EQ(reports().size(), 1u) << c.name;
        const std::uint8_t value = store.state().activeDpiValue[c.to];
        EXPECT_EQ(mouse.featureReports()[0],
                  dpiLevelReport(c.to, value, 0, kDefaultFeatureReportLength))
            << c.name;
        EXPECT_EQ(hooks.redraws, 1) << c.name;
        EXPECT_EQ(settingsOnDisk().readInt("Config1", "DPI_LEVEL", 5), c.to) << c.name;
    }
}

TEST_F(ActionEngineTest, DpiUpUsesTheValuesAndLedLastSent) {
    DeviceSettings settings;
    settings.ledMode = 3;
    settings.dpiLevel = 1;
    sendConfiguration(settings);
    // Edited in the window but not sent: the step still uses what was sent.
    store.state().settings.dpiValue[2] = 0;
    store.state().settings.ledMode = 1;
    store.state().settings.buttonFunction[6] = 31;  // DpiUp -> Copy, not sent

    engine().carryOutButton(7);
    EXPECT_EQ(reports(), (std::vector<std::string>{"07 09 02 C3 00 00 00 00 00"}));
    EXPECT_TRUE(synth.events().empty());
}

TEST_F(ActionEngineTest, LedToggleSwitchesOffThenBackToTheModeLastSent) {
    DeviceSettings settings;
    settings.buttonFunction[7] = 19;
    settings.ledMode = 2;
    settings.dpiLevel = 2;
    sendConfiguration(settings);

    const std::string stored = settingsOnDisk().serialize();
    engine().carryOutButton(8);
    EXPECT_EQ(engine().ledState(), kLedSwitchedOff);
    engine().carryOutButton(8);
    EXPECT_EQ(engine().ledState(), 2);
    EXPECT_EQ(reports(), (std::vector<std::string>{"07 09 02 C3 00 00 00 00 00",
                                                   "07 09 02 C2 00 00 00 00 00"}));
    EXPECT_EQ(hooks.redraws, 2);
    EXPECT_EQ(settingsOnDisk().serialize(), stored) << "nothing is stored";

    // While the LED is off, DPI steps keep it off.
    engine().carryOutButton(8);
    mouse.clearFeatureReports();
    engine().carryOutButton(6);
    EXPECT_EQ(reports(), (std::vector<std::string>{"07 09 01 A3 00 00 00 00 00"}));
}

TEST_F(ActionEngineTest, NextConfigurationSelectsSendsAndStores) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{5, 1}, Case{3, 4}}) {
        DeviceSettings next;
        next.fireTime = 8 * c.to;
        IniDocument doc = settingsOnDisk();
        writeConfiguration(doc, configurationSection(c.to), next);
        ASSERT_TRUE(saveIniFile(store.settingsFile(), doc));
        store.select(c.from);
        DeviceSettings settings;
        settings.buttonFunction[7] = 40;
        sendConfiguration(settings);

        engine().carryOutButton(8);
        EXPECT_EQ(store.curConfig(), c.to);
        EXPECT_EQ(store.state().settings.fireTime, 8 * c.to);
        EXPECT_EQ(settingsOnDisk().readInt("Init", "CurConfig", 5), c.to);
        const auto sent = reports();
        ASSERT_EQ(sent.size(), 11u);
        EXPECT_EQ(sent.back().substr(0, 8), "07 12 " + hexBytes({static_cast<std::uint8_t>(c.to)}));
    }
}

TEST_F(ActionEngineTest, HostFunctionsGoThroughTheSynthAndTheLauncher) {
    struct Case {
        std::int32_t code;
        std::vector<std::string> events;
        std::vector<std::string> launches;
    };
    const Case cases[] = {
        {26, {"key 173 down scan 0x00", "key 173 up scan 0x00"}, {}},
        {31,
         {"key 17 down scan 0x00", "key 67 down scan 0x2e", "key 67 up scan 0x2e",
          "key 17 up scan 0x00"},
         {}},
        {32,
         {"key 17 down scan 0x00", "key 86 down scan 0x2f", "key 86 up scan 0x2f",
          "key 17 up scan 0x00"},
         {}},
        {33,
         {"key 17 down scan 0x00", "key 65 down scan 0x1e", "key 65 up scan 0x1e",
          "key 17 up scan 0x00"},
         {}},
        {34,
         {"key 17 down scan 0x00", "key 90 down scan 0x2c", "key 90 up scan 0x2c",
          "key 17 up scan 0x00"},
         {}},
        {35,
         {"key 18 down scan 0x00", "key 115 down scan 0x3e", "key 115 up scan 0x3e",
          "key 18 up scan 0x00"},
         {}},
        {36, {}, {"computer folder"}},
        {37, {}, {"lock screen"}},
        {38, {}, {"calculator"}},
        {39, {}, {"terminal"}},
        {27, {}, {}},
        {41, {}, {}},  // no macro 0
    };
    std::size_t launches = 0;
    for (const Case& c : cases) {
        DeviceSettings settings;
        settings.buttonFunction[4] = c.code;
        sendConfiguration(settings);
        const auto start = clock.now();
        engine().carryOutButton(5);
        EXPECT_EQ(synth.descriptions(), c.events) << c.code;
        const auto requests = launcher.requests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(launches),
                                           requests.end()),
                  c.launches)
            << c.code;
        launches = requests.size();
        EXPECT_TRUE(reports().empty()) << c.code;
        if (c.code >= 31 && c.code <= 34) {
            const auto events = synth.events();
            EXPECT_EQ(events[2].time - events[1].time, std::chrono::milliseconds(20)) << c.code;
        } else {
            EXPECT_EQ(clock.now(), start) << c.code << ": no pause";
        }
    }
}

TEST_F(ActionEngineTest, APassCarriesOutTheLatchedButtonAndClearsTheLatch) {
    DeviceSettings settings;
    settings.buttonFunction[4] = 38;  // button 5, key number 4
    sendConfiguration(settings);
    ButtonEventLatch& latch = session.latch();
    session.driver().driverWorking = true;

    for (std::uint8_t unknown : {std::uint8_t{0xF7}, std::uint8_t{0xFA}, std::uint8_t{0xFF}}) {
        latch.latchPress(unknown);
        engine().runPass();
        EXPECT_FALSE(latch.pending());
    }
    EXPECT_TRUE(launcher.requests().empty());

    latch.latchPress(0xF4);
    latch.requestStop();
    engine().runPass();
    EXPECT_EQ(launcher.requests(), (std::vector<std::string>{"calculator"}));
    EXPECT_FALSE(latch.pending());
    EXPECT_FALSE(latch.stopRequested());

    latch.requestStop();
    engine().runPass();
    EXPECT_FALSE(latch.stopRequested()) << "cleared also when nothing was latched";
}

}  // namespace
}  // namespace tarvik
