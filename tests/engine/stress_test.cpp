// The reader, the engine and the window's work on the configuration, all at
// once: thousands of presses from the virtual mouse while the main thread
// selects, edits and sends configurations. Run under ThreadSanitizer (label
// "stress"): no data race, and every press the reader latched is carried out
// exactly once.
#include <algorithm>
#include <thread>

#include "tests/engine/engine_fixture.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

constexpr int kPresses = 2000;

class StressTest : public EngineFixture {
  protected:
    void SetUp() override {
        loadMacros({{"stress", {{'S', kActionDown, 1}, {'S', kActionUp, 1}}}});
        IniDocument doc;
        writeCurConfig(doc, 1);
        for (int n = 1; n <= kConfigurationCount; ++n) {
            DeviceSettings settings;
            // Buttons 2-5 have effects the test can count; 6-8 change the
            // configuration from the engine's side.
            settings.buttonFunction = {1, 31, 26, 41, 38, 17, 40, 19};
            settings.fireTime = 8 * n;
            settings.dpiLevel = n % kDpiLevelCount;
            writeConfiguration(doc, configurationSection(n), settings);
        }
        ASSERT_TRUE(saveIniFile(store.settingsFile(), doc));
        store.load();
        session.startThreads();
        ASSERT_TRUE(session.connect());
    }

    // The main thread's part: what the window does while the mouse is used.
    void editAndSendUntil(const std::atomic<bool>& done) {
        for (int round = 0; !done.load(); ++round) {
            switch (round % 3) {
                case 0:
                    session.selectConfiguration(1 + round % kConfigurationCount, false);
                    break;
                case 1: {
                    auto guard = store.lock();
                    DeviceSettings& settings = store.state().settings;
                    settings.fireTime = round % 300;
                    settings.ledMode = static_cast<std::uint8_t>(round % 4);
                    settings.dpiValue[round % 4] = static_cast<std::uint8_t>(round % 5);
                    break;
                }
                default:
                    session.sendConfiguration();
                    // As often as a person could click the window's button.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    break;
            }
        }
    }

    // The mouse's part: presses and releases, activating the driver whenever
    // a send step made it wait. The waits only pace the presses (a press
    // that is dropped just times out); nothing is asserted about them.
    void pressButtons(const std::vector<int>& buttons, std::atomic<bool>& done) {
        using std::chrono::milliseconds;
        ButtonEventLatch& latch = session.latch();
        for (int i = 0; i < kPresses; ++i) {
            if (!session.driver().driverWorking.load()) {
                mouse.release();
                waitUntil([&] { return session.driver().driverWorking.load(); }, milliseconds(20));
            }
            const std::uint64_t latched = latch.latchedCount();
            mouse.press(buttons[static_cast<std::size_t>(i) % buttons.size()]);
            waitUntil([&] { return latch.latchedCount() > latched; }, milliseconds(20));
            mouse.release();
            waitUntil([&] { return !latch.pending(); }, milliseconds(100));
        }
        done = true;
    }

    void runPhase(const std::vector<int>& buttons) {
        std::atomic<bool> done = false;
        std::thread mouseThread([&] { pressButtons(buttons, done); });
        editAndSendUntil(done);
        mouseThread.join();
        session.reader().stop();
        ASSERT_TRUE(waitUntil([&] { return !session.latch().pending(); }));
        session.engine().stop();
    }

    std::size_t count(const std::vector<std::string>& events, const std::string& event) const {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    void expectConsistentState() {
        auto guard = store.lock();
        const DeviceSettings& settings = store.state().settings;
        EXPECT_GE(store.curConfig(), 1);
        EXPECT_LE(store.curConfig(), kConfigurationCount);
        ASSERT_GE(settings.dpiLevel, 0);
        ASSERT_LT(settings.dpiLevel, kDpiLevelCount);
        EXPECT_NE(settings.dpiEnabled[static_cast<std::size_t>(settings.dpiLevel)], 0);
        // What the last send step stored: the configuration CurConfig names
        // and its copy agree, but for the level the engine's DPI steps store.
        const IniDocument doc = settingsOnDisk();
        const int stored = doc.readInt("Init", "CurConfig", 5);
        DeviceSettings lastSent = readConfiguration(doc, configurationSection(6));
        DeviceSettings current = readConfiguration(doc, configurationSection(stored));
        lastSent.dpiLevel = current.dpiLevel = 0;
        EXPECT_EQ(lastSent, current);
    }
};

TEST_F(StressTest, EveryLatchedPressIsCarriedOutExactlyOnce) {
    runPhase({2, 3, 4, 5});

    const std::vector<std::string> events = synth.descriptions();
    const std::size_t copies = count(events, "key 17 down scan 0x00");
    const std::size_t mutes = count(events, "key 173 down scan 0x00");
    const std::size_t macroPlays = count(events, "key 83 down scan 0x1f");
    const std::size_t launches = launcher.requests().size();
    EXPECT_EQ(copies + mutes + macroPlays + launches, session.latch().latchedCount());
    EXPECT_GT(session.latch().latchedCount(), 100u) << "the test exercised the engine";
    RecordProperty("latched", static_cast<int>(session.latch().latchedCount()));

    // Each Ctrl+C is whole: nothing ran in between, nothing twice.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "key 17 down scan 0x00") {
            ASSERT_LT(i + 3, events.size());
            EXPECT_EQ(events[i + 1], "key 67 down scan 0x2e");
            EXPECT_EQ(events[i + 2], "key 67 up scan 0x2e");
            EXPECT_EQ(events[i + 3], "key 17 up scan 0x00");
        }
    }
    expectConsistentState();
}

TEST_F(StressTest, EngineAndWindowChangingTheConfigurationTogetherStayConsistent) {
    runPhase({6, 7, 8, 2, 6, 7});
    EXPECT_GT(session.latch().latchedCount(), 100u);
    RecordProperty("latched", static_cast<int>(session.latch().latchedCount()));
    expectConsistentState();
}

}  // namespace
}  // namespace tarvik
