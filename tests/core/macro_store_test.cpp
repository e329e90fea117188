#include "core/macro_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes down what the window would be asked to show, one line per call.
class LoggingObserver : public MacroStoreObserver {
  public:
    std::vector<std::string> log;

    void macroRowAppended(std::string_view name) override { add("append " + std::string(name)); }
    void macroRowRemoved(int row) override { add("remove " + std::to_string(row)); }
    void macroRowSelected(int row) override { add("select " + std::to_string(row)); }
    void macroNameShown(std::string_view text) override { add("name '" + std::string(text) + "'"); }
    void repeatCountShown(std::string_view text) override { add("count " + std::string(text)); }
    void repeatCountEnabled(bool enabled) override { add(enabled ? "enable" : "disable"); }
    void eventListEmptied() override { add("empty list"); }
    void eventListRefreshRequested(int macro) override { add("refresh " + std::to_string(macro)); }
    void selectedRowMoved(int delta) override { add("row " + std::to_string(delta)); }
    void overflowReported() override { add("overflow"); }

    std::vector<std::string> take() { return std::exchange(log, {}); }

  private:
    void add(std::string line) { log.push_back(std::move(line)); }
};

MacroRecord namedMacro(std::string_view name, int events = 0) {
    MacroRecord record;
    record.setName(name);
    record.repeatCount = 1;
    for (int k = 0; k < events; ++k) {
        record.setEvent(k, {static_cast<std::uint8_t>('A' + k), kActionDown,
                            static_cast<std::uint16_t>(100 + k)});
    }
    record.eventCount = static_cast<std::uint8_t>(events);
    return record;
}

class MacroStoreTest : public ::testing::Test {
  protected:
    MacroStoreTest() { store.setObserver(&observer); }

    void load(std::vector<MacroRecord> records) {
        store.loadFrom(records);
        observer.take();
    }
    MacroRecord at(int i) const { return *store.record(i); }

    MacroStore store;
    LoggingObserver observer;
};

TEST_F(MacroStoreTest, AddMacroAppendsANewNameAndSelectsIt) {
    EXPECT_EQ(store.addMacro("Go"), 0);
    EXPECT_THAT(observer.take(), ElementsAre("empty list", "append Go", "select 0"));
    EXPECT_EQ(store.addMacro("Run"), 1);
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.currentMacro(), 1);
    EXPECT_EQ(at(1).nameUtf8(), "Run");
    EXPECT_EQ(at(1).repeatCount, 1);
}

TEST_F(MacroStoreTest, AddMacroSelectsAnExistingNameOnlyWhenItMatchesExactly) {
    load({namedMacro("Go"), namedMacro("Run")});
    EXPECT_EQ(store.addMacro("Go"), 0);
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_THAT(observer.take(), ElementsAre("select 0"));

    EXPECT_EQ(store.addMacro("go"), 2);  // case matters
    EXPECT_EQ(store.count(), 3);
}

TEST_F(MacroStoreTest, AddMacroRefusesAnEmptyNameAndAThirteenthMacro) {
    EXPECT_EQ(store.addMacro(""), std::nullopt);
    std::vector<MacroRecord> twelve;
    for (int i = 0; i < kMaxMacros; ++i) {
        twelve.push_back(namedMacro("M" + std::to_string(i)));
    }
    load(twelve);
    EXPECT_EQ(store.addMacro("New"), std::nullopt);
    EXPECT_EQ(store.addMacro("M3"), std::nullopt);  // even an existing name
    EXPECT_EQ(store.count(), kMaxMacros);
    EXPECT_EQ(store.currentMacro(), kMaxMacros - 1);
    EXPECT_THAT(observer.take(), IsEmpty());
}

TEST_F(MacroStoreTest, ANewMacroInAUsedSlotStartsWithoutEventsAndRepeatOff) {
    // Slot 1 still holds an older macro after loading a shorter list.
    MacroRecord old = namedMacro("Old", 3);
    old.repeatEnabled = 1;
    old.repeatCount = 9;
    load({namedMacro("A"), old});
    load({namedMacro("A")});
    ASSERT_EQ(store.addMacro("New"), 1);
    const MacroRecord added = at(1);
    EXPECT_EQ(added.nameUtf8(), "New");
    EXPECT_EQ(added.eventCount, 0);
    EXPECT_EQ(added.repeatEnabled, 0);
    EXPECT_EQ(added.repeatCount, 1);
}

TEST_F(MacroStoreTest, LongNamesAreCutAndThenFoundAgain) {
    const std::string longName(30, 'n');
    ASSERT_EQ(store.addMacro(longName), 0);
    EXPECT_EQ(at(0).nameUtf8(), std::string(19, 'n'));
    EXPECT_THAT(observer.take(),
                ElementsAre("empty list", "append " + std::string(19, 'n'), "select 0"));
    EXPECT_EQ(store.findMacroByName(longName), 0);
    EXPECT_EQ(store.addMacro(longName), 0);
    EXPECT_EQ(store.count(), 1);
}

TEST_F(MacroStoreTest, DeletingTheFirstOfThreeMovesTheOthersDown) {
    MacroRecord third = namedMacro("C", 2);
    third.repeatEnabled = 1;
    third.repeatCount = 7;
    load({namedMacro("A", 1), namedMacro("B", 3), third});

    EXPECT_TRUE(store.deleteMacro(0));
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_EQ(at(0), namedMacro("B", 3));
    EXPECT_EQ(at(1), third);
    // The vacated slot: header reset, name and events kept.
    const MacroRecord vacated = at(2);
    EXPECT_EQ(vacated.nameUtf8(), "C");
    EXPECT_EQ(vacated.repeatEnabled, 0);
    EXPECT_EQ(vacated.repeatCount, 1);
    EXPECT_EQ(vacated.eventCount, 0);
    EXPECT_EQ(vacated.event(1), third.event(1));
    EXPECT_THAT(observer.take(), ElementsAre("remove 0", "select 0", "name 'B'", "refresh 0"));

    EXPECT_TRUE(store.deleteMacro(1));
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_THAT(observer.take(), ElementsAre("remove 1", "select 0", "name 'B'", "refresh 0"));
}

TEST_F(MacroStoreTest, DeletingTheLastMacroEmptiesTheFields) {
    load({namedMacro("A")});
    EXPECT_TRUE(store.deleteMacro(0));
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_THAT(observer.take(),
                ElementsAre("remove 0", "name ''", "count 1", "disable", "refresh 0"));
    EXPECT_FALSE(store.deleteMacro(0));
}

TEST_F(MacroStoreTest, EditsOutsideTheStoreOrWhileRecordingChangeNothing) {
    load({namedMacro("A", 2), namedMacro("B", 1)});
    const MacroStoreContents before = store.contents();

    EXPECT_FALSE(store.deleteMacro(-1));
    EXPECT_FALSE(store.deleteMacro(2));
    EXPECT_FALSE(store.insertEvent(-1, 0, kLeftButtonCode, kActionDown));
    EXPECT_FALSE(store.insertEvent(2, 0, kLeftButtonCode, kActionDown));
    EXPECT_FALSE(store.insertEvent(0, -1, kLeftButtonCode, kActionDown));
    EXPECT_FALSE(store.insertEvent(0, 3, kLeftButtonCode, kActionDown));
    EXPECT_FALSE(store.deleteEvent(-1, 0));
    EXPECT_FALSE(store.deleteEvent(0, 2));
    EXPECT_FALSE(store.deleteEvent(0, -1));
    EXPECT_FALSE(store.setEventDelay(-1, 0, 5));
    EXPECT_FALSE(store.setEventDelay(0, kEventSlots, 5));
    EXPECT_FALSE(store.prepareRecording(2, "X"));
    EXPECT_FALSE(store.writeEvent(0, kEventSlots, {}));
    EXPECT_FALSE(store.setEventCount(0, 255));
    EXPECT_FALSE(store.setCurrentMacro(2));

    store.setRecording(true);
    EXPECT_FALSE(store.deleteMacro(0));
    EXPECT_FALSE(store.insertEvent(0, 0, kLeftButtonCode, kActionDown));
    EXPECT_FALSE(store.deleteEvent(0, 0));
    store.setRecording(false);

    const MacroStoreContents after = store.contents();
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.currentMacro, before.currentMacro);
    EXPECT_EQ(after.records, before.records);
    EXPECT_THAT(observer.take(), IsEmpty());

    MacroStore empty;
    EXPECT_FALSE(empty.toggleRepeat());
    EXPECT_FALSE(empty.setRepeatCount("5"));
    EXPECT_EQ(empty.record(0), MacroRecord{});
}

TEST_F(MacroStoreTest, InsertingIntoAnEmptyMacroGivesOneEventWithDelay30) {
    load({namedMacro("A")});
    EXPECT_TRUE(store.insertEvent(0, 0, kLeftButtonCode, kActionDown));
    EXPECT_EQ(at(0).eventCount, 1);
    EXPECT_EQ(at(0).event(0), (MacroEvent{kLeftButtonCode, kActionDown, 30}));
    EXPECT_THAT(observer.take(), ElementsAre("row 2"));
}

TEST_F(MacroStoreTest, InsertingMovesLaterEventsUpWithTheirDelays) {
    load({namedMacro("A", 4)});
    const MacroRecord before = at(0);
    EXPECT_TRUE(store.insertEvent(0, 3, kMiddleButtonCode, kActionUp));
    const MacroRecord after = at(0);
    EXPECT_EQ(after.eventCount, 5);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(after.event(k), before.event(k)) << k;
    }
    EXPECT_EQ(after.event(3), (MacroEvent{kMiddleButtonCode, kActionUp, 30}));
    EXPECT_EQ(after.event(4), before.event(3));

    EXPECT_TRUE(store.insertEvent(0, 5, kRightButtonCode, kActionDown));  // at the end
    EXPECT_EQ(at(0).event(5), (MacroEvent{kRightButtonCode, kActionDown, 30}));
}

TEST_F(MacroStoreTest, AFullMacroReportsOverflowAndStaysAsItIs) {
    load({namedMacro("Full", kMaxEditorEvents)});
    const MacroRecord before = at(0);
    EXPECT_FALSE(store.insertEvent(0, 0, kLeftButtonCode, kActionDown));
    EXPECT_EQ(at(0), before);
    EXPECT_THAT(observer.take(), ElementsAre("overflow"));

    // Delete still works, and the slot freed takes a new event again.
    EXPECT_TRUE(store.deleteEvent(0, 0));
    EXPECT_TRUE(store.insertEvent(0, 253, kLeftButtonCode, kActionDown));
    EXPECT_EQ(at(0).eventCount, kMaxEditorEvents);
    EXPECT_EQ(at(0).event(254), MacroEvent{});  // the last slot is never filled
}

TEST_F(MacroStoreTest, DeletingAnEventMovesTheLaterOnesDown) {
    load({namedMacro("A", 4)});
    const MacroRecord before = at(0);
    EXPECT_TRUE(store.deleteEvent(0, 1));
    EXPECT_EQ(at(0).eventCount, 3);
    EXPECT_EQ(at(0).event(0), before.event(0));
    EXPECT_EQ(at(0).event(1), before.event(2));  // the delay after event 1 went with it
    EXPECT_EQ(at(0).event(2), before.event(3));
    EXPECT_THAT(observer.take(), ElementsAre("row -2", "refresh 0"));

    // The last index only shortens the macro.
    const MacroRecord shorter = at(0);
    EXPECT_TRUE(store.deleteEvent(0, 2));
    EXPECT_EQ(at(0).eventCount, 2);
    EXPECT_EQ(at(0).event(2), shorter.event(2));
}

TEST_F(MacroStoreTest, DeletingTheOnlyEventLeavesAnEmptyMacroAndRowZero) {
    load({namedMacro("A", 1)});
    EXPECT_TRUE(store.deleteEvent(0, 0));
    EXPECT_EQ(at(0).eventCount, 0);
    EXPECT_THAT(observer.take(), ElementsAre("row -2", "refresh 0"));
    EXPECT_EQ(selectedRowAfterMove(2, -2), 0);
    EXPECT_EQ(selectedRowAfterMove(1, -2), 0);
    EXPECT_EQ(selectedRowAfterMove(5, -2), 3);
    EXPECT_EQ(selectedRowAfterMove(4, +2), 6);
    EXPECT_FALSE(store.deleteEvent(0, 0));  // nothing left to delete
}

TEST_F(MacroStoreTest, SetEventDelayStoresTheBytePairOfTheNumber) {
    load({namedMacro("A", 2)});
    struct Case {
        std::int32_t v;
        std::uint16_t stored;
    };
    const Case cases[] = {{120, 120},    {0, 0},    {65535, 65535}, {65536, 0},
                          {70000, 4464}, {-5, 251}, {-256, 65280},  {-300, 65492}};
    for (const Case& c : cases) {
        EXPECT_TRUE(store.setEventDelay(0, 1, c.v));
        EXPECT_EQ(at(0).delays[1], c.stored) << c.v;
    }
    // Any slot takes a delay: the recorder sets them before it counts the events.
    EXPECT_TRUE(store.setEventDelay(0, 254, 40));
    EXPECT_EQ(at(0).delays[254], 40);
    EXPECT_THAT(observer.take(), IsEmpty());
}

TEST_F(MacroStoreTest, ToggleRepeatShowsTheCountOnlyWhileRepeatIsOn) {
    MacroRecord record = namedMacro("A");
    record.repeatCount = 25;
    load({record});
    EXPECT_TRUE(store.toggleRepeat());
    EXPECT_EQ(at(0).repeatEnabled, 1);
    EXPECT_THAT(observer.take(), ElementsAre("count 25", "enable"));
    EXPECT_TRUE(store.toggleRepeat());
    EXPECT_EQ(at(0).repeatEnabled, 0);
    EXPECT_EQ(at(0).repeatCount, 25);
    EXPECT_THAT(observer.take(), ElementsAre("count 1", "disable"));
}

TEST_F(MacroStoreTest, SetRepeatCountKeepsTheCountWithinRange) {
    load({namedMacro("A"), namedMacro("B")});
    ASSERT_TRUE(store.setCurrentMacro(0));
    struct Case {
        const char* text;
        std::uint16_t stored;
        const char* shown;  // nullptr: the field keeps what the user typed
    };
    const Case cases[] = {
        {"0", 1, "1"},
        {"-5", 1, "1"},
        {"none", 1, "1"},
        {"70000", 65535, "65535"},
        {"300", 300, nullptr},
        {" 12x", 12, nullptr},
        {"65535", 65535, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(store.setRepeatCount(c.text));
        EXPECT_EQ(at(0).repeatCount, c.stored) << c.text;
        if (c.shown) {
            EXPECT_THAT(observer.take(), ElementsAre(std::string("count ") + c.shown)) << c.text;
        } else {
            EXPECT_THAT(observer.take(), IsEmpty()) << c.text;
        }
    }
    ASSERT_TRUE(store.setRepeatCount("300"));
    const auto bytes = at(0).toBytes();
    EXPECT_EQ(bytes[41], 44);
    EXPECT_EQ(bytes[42], 1);
    EXPECT_EQ(at(1).repeatCount, 1);  // only the current macro
}

TEST_F(MacroStoreTest, PrepareRecordingClearsTheMacroAndNamesIt) {
    MacroRecord old = namedMacro("Old name", 5);
    old.repeatEnabled = 1;
    old.repeatCount = 40;
    load({namedMacro("A"), old});
    ASSERT_TRUE(store.setCurrentMacro(0));

    EXPECT_TRUE(store.prepareRecording(1, "Fresh"));
    MacroRecord expected;
    expected.setName("Fresh");
    expected.repeatCount = 1;
    EXPECT_EQ(at(1), expected);
    EXPECT_EQ(store.currentMacro(), 1);
    EXPECT_THAT(observer.take(), ElementsAre("count 1", "disable", "empty list"));
}

TEST_F(MacroStoreTest, RecorderStepsFillSlotsAndCountThemAtTheEnd) {
    load({namedMacro("A")});
    store.setRecording(true);
    ASSERT_TRUE(store.prepareRecording(0, "A"));
    EXPECT_TRUE(store.writeEvent(0, 0, {65, kActionDown, 0}));
    EXPECT_TRUE(store.writeEvent(0, 1, {65, kActionUp, 30}));
    EXPECT_TRUE(store.setEventDelay(0, 0, 120));
    EXPECT_EQ(at(0).eventCount, 0);  // playback sees nothing while recording
    EXPECT_TRUE(store.setEventCount(0, 2));
    store.setRecording(false);
    EXPECT_EQ(at(0).event(0), (MacroEvent{65, kActionDown, 120}));
    EXPECT_EQ(at(0).event(1), (MacroEvent{65, kActionUp, 30}));
    EXPECT_EQ(at(0).eventCount, 2);
}

TEST_F(MacroStoreTest, LoadingKeepsTwelveMacrosWithinTheFieldLimits) {
    std::vector<MacroRecord> records;
    for (int i = 0; i < 14; ++i) {
        records.push_back(namedMacro("M" + std::to_string(i)));
    }
    records[0].name.fill(u'x');  // no terminator
    records[1].eventCount = 255;
    load(records);
    EXPECT_EQ(store.count(), kMaxMacros);
    EXPECT_EQ(store.currentMacro(), kMaxMacros - 1);
    EXPECT_EQ(at(0).nameUtf8(), std::string(19, 'x'));
    EXPECT_EQ(at(1).eventCount, kMaxEditorEvents);
    EXPECT_EQ(at(11).nameUtf8(), "M11");

    load({namedMacro("Only")});
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_EQ(at(1).nameUtf8(), "M1");  // slots above the count keep what they held

    // 18 units and an emoji (a surrogate pair in units 18 and 19): the cut
    // at unit 19 takes the whole emoji, never half of it.
    MacroRecord emoji = namedMacro("");
    std::fill_n(emoji.name.begin(), 18, u'e');
    emoji.name[18] = 0xD83D;
    emoji.name[19] = 0xDDB1;
    MacroRecord lone = emoji;  // a lone high surrogate that nothing cut stays
    lone.name[19] = u'\0';
    load({emoji, lone});
    EXPECT_EQ(at(0).nameUtf8(), std::string(18, 'e'));
    EXPECT_EQ(at(0).name[18], 0);
    EXPECT_EQ(at(1).name[18], 0xD83D);

    load({});
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_THAT(store.macros(), IsEmpty());
}

TEST_F(MacroStoreTest, AnObserverMayReadTheStoreWhileBeingTold) {
    // Observer calls come after the lock is released; reading back must not
    // deadlock.
    struct ReadingObserver : MacroStoreObserver {
        MacroStore* store = nullptr;
        int countSeen = -1;
        void macroRowSelected(int) override { countSeen = store->count(); }
    } reader;
    reader.store = &store;
    store.setObserver(&reader);
    store.addMacro("A");
    EXPECT_EQ(reader.countSeen, 1);
}

TEST(MacroStoreThreads, SnapshotsAreConsistentWhileTheWindowEdits) {
    MacroStore store;
    std::atomic<bool> done{false};
    std::atomic<int> inconsistent{0};
    std::thread engine([&] {
        while (!done) {
            const MacroSnapshot copy = store.snapshot(0);
            if (!copy.record) {
                continue;
            }
            // Every counted event is a whole inserted one.
            bool whole = copy.count == 1 && copy.record->nameUtf8() == "Play";
            for (int k = 0; k < copy.record->eventCount; ++k) {
                const MacroEvent e = copy.record->event(k);
                whole = whole && e.code == kLeftButtonCode && e.delay == kDefaultEventDelay;
            }
            inconsistent += whole ? 0 : 1;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        store.addMacro("Play");
        store.insertEvent(0, 0, kLeftButtonCode, kActionUp);
        store.insertEvent(0, 0, kLeftButtonCode, kActionDown);
        store.deleteMacro(0);
    }
    done = true;
    engine.join();
    EXPECT_EQ(inconsistent, 0);
}

}  // namespace
}  // namespace tarvik
