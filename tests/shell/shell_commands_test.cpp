#include "shell/shell_commands.h"

#include "core/factory_macros.h"
#include "core/feature_reports.h"
#include "core/text.h"
#include "storage/macro_file.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/wait_until.h"

#include <functional>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(ShellWireTest, RequestsRepliesAndStatusSurviveTheWire) {
    const std::vector<std::string> words = {"set", "K2=32", "FIRE_TIME=100"};
    const auto request = encodeRequest(words);
    ASSERT_TRUE(request);
    EXPECT_EQ(decodeRequest(*request), words);
    EXPECT_FALSE(encodeRequest({"import", "a\nb"})) << "a word may not hold a line break";
    EXPECT_TRUE(decodeRequest("").empty());

    const ShellResult refused = decodeReply(encodeReply(ShellResult::failed("no\nway", 2)));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.message, "no\nway");
    EXPECT_TRUE(decodeReply(encodeReply({})));
    EXPECT_FALSE(decodeReply("garbage")) << "a reply that makes no sense is a failure";

    const DriverStatus status{
        true, false, 6, 3, {DesktopLimit::MouseNotLibinput, DesktopLimit::NoWheelSetting}};
    const auto back = decodeStatus(encodeStatus(status));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->working, false);
    EXPECT_EQ(back->activationButton, 6);
    EXPECT_EQ(back->curConfig, 3);
    EXPECT_EQ(back->desktop, status.desktop);
    EXPECT_FALSE(decodeStatus("working=1"));
    // A driver that names no desktop limits, or one this build does not know.
    const auto older = decodeStatus("connected=1 working=1 button=0 config=2 pointer=99");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->desktop, DesktopLimits{});
    EXPECT_FALSE(older->application);
    EXPECT_EQ(older->focusKind, "");

    // The program in front stays one field whatever its name holds.
    DriverStatus bound = status;
    bound.userConfig = 1;
    bound.focusKind = "X11";
    bound.application = ApplicationConfiguration{4, "My Game=2 %20.exe"};
    const auto boundBack = decodeStatus(encodeStatus(bound));
    ASSERT_TRUE(boundBack);
    EXPECT_EQ(boundBack->userConfig, 1);
    EXPECT_EQ(boundBack->focusKind, "X11");
    EXPECT_EQ(boundBack->application, bound.application);
}

class ShellCommandsTest : public EngineFixture {
  protected:
    void SetUp() override {
        IniDocument doc;
        writeUiLanguage(doc, UiLanguage::English);
        ASSERT_TRUE(saveIniFile(store.settingsFile(), doc));
        ASSERT_TRUE(session.loadFiles());
        ASSERT_TRUE(session.connect());
    }
    ShellResult request(std::vector<std::string> words) { return carryOutRequest(session, words); }
    std::optional<std::string> bytesOf(const fs::path& file) const { return readFileBytes(file); }
};

TEST_F(ShellCommandsTest, WrongRequestsAreRefusedAndChangeNothing) {
    const DeviceSettings before = store.state().settings;
    const auto fileBefore = bytesOf(store.settingsFile());
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {},
             {"format-disk"},
             {"select", "6"},
             {"select", "02"},
             {"set"},
             {"set", "K2=7"},  // no popup assigns 7
             {"set", "K1=2"},  // no button would keep the left click
             {"set", "NOPE=1"},
             {"send", "extra"},
             {"import"},
         }) {
        const ShellResult result = request(words);
        EXPECT_FALSE(result) << (words.empty() ? "(empty)" : words[0]);
        EXPECT_EQ(result.status, 2) << result.message;
    }
    EXPECT_EQ(store.state().settings, before);
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(bytesOf(store.settingsFile()), fileBefore);
}

// A refusal names the word it refuses, but only its start: the reply to a
// request as large as the channel allows must still fit in one message.
TEST_F(ShellCommandsTest, RefusalsRepeatOnlyTheStartOfAnOutsideWord) {
    const std::string huge(64 * 1024, 'x');
    const std::string start = "\"" + huge.substr(0, kQuotedChars) + "...\"";
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {huge},
             {"select", huge},
             {"set", huge},
             {"set", huge + "=1"},
             {"set", "K2=" + huge},
         }) {
        const ShellResult result = request(words);
        EXPECT_FALSE(result);
        EXPECT_NE(result.message.find(start), std::string::npos) << result.message.substr(0, 100);
        EXPECT_LT(encodeReply(result).size(), 200u) << words[0].substr(0, 10);
    }
    EXPECT_EQ(request({"no-such-request"}).message, "unknown request \"no-such-request\"");
}

TEST_F(ShellCommandsTest, SetChangesWhatTheRunningDriverDoes) {
    session.startThreads();
    ASSERT_TRUE(request({"set", "K2=31"}));
    mouse.release();  // activation for button 2
    ASSERT_TRUE(waitUntil([&] { return session.driver().driverWorking.load(); }));
    mouse.press(2);
    ASSERT_TRUE(synth.waitForEvents(4, std::chrono::milliseconds(5000)));
    EXPECT_EQ(synth.descriptions()[1], "key 67 down scan 0x2e") << "Ctrl+C";

    ASSERT_TRUE(request({"set", "K2=32"}));  // Paste, while the driver runs
    mouse.release();
    ASSERT_TRUE(waitUntil([&] { return session.driver().driverWorking.load(); }));
    synth.clear();
    mouse.press(2);
    ASSERT_TRUE(synth.waitForEvents(4, std::chrono::milliseconds(5000)));
    EXPECT_EQ(synth.descriptions()[1], "key 86 down scan 0x2f") << "Ctrl+V";
    EXPECT_EQ(settingsOnDisk().readInt("Config1", "K2", 5), 32);
}

TEST_F(ShellCommandsTest, AFactoryResetIsDoneWholeOrNotAtAll) {
    // A configuration of the user's, and their macros.
    ASSERT_TRUE(request({"set", "FIRE_TIME=200"}));
    MacroStore own;
    own.loadFrom(std::vector<MacroRecord>{makeMacro({"mine", {}})});
    const fs::path macroFile = session.paths().macroFile(session.language());
    ASSERT_TRUE(saveMacroFile(own, macroFile));
    const auto settingsBefore = bytesOf(store.settingsFile());
    const auto macrosBefore = bytesOf(macroFile);
    mouse.clearFeatureReports();

    // No factory macros: refused before anything changes.
    ShellResult result = request({"reset"});
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find("defMacro.dat"), std::string::npos) << result.message;
    EXPECT_EQ(bytesOf(store.settingsFile()), settingsBefore);
    EXPECT_EQ(bytesOf(macroFile), macrosBefore);
    EXPECT_EQ(store.state().settings.fireTime, 200);
    EXPECT_TRUE(mouse.featureReports().empty());

    // A read-only macro file: the same.
    const fs::path factoryFile = session.paths().factoryMacroFile(session.language());
    fs::create_directories(factoryFile.parent_path());
    ASSERT_TRUE(saveMacroFile(own, factoryFile));
    fs::permissions(macroFile,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(request({"reset"}));
    EXPECT_EQ(bytesOf(store.settingsFile()), settingsBefore);
    EXPECT_TRUE(mouse.featureReports().empty());

    // With all it needs, the whole reset: configurations, macros, send step.
    fs::permissions(macroFile, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(request({"reset"}));
    EXPECT_EQ(store.state().settings.fireTime, 50);
    EXPECT_EQ(settingsOnDisk().readInt("Config1", "FIRE_TIME", 5), 50);
    EXPECT_EQ(bytesOf(macroFile), bytesOf(factoryFile));
    EXPECT_EQ(mouse.featureReports().size(), 11u);
}

// A read-only settings file keeps the changes out of the file, never out of
// the mouse; the user hears of it once and the status line names it.
TEST_F(ShellCommandsTest, AReadOnlySettingsFileIsNeverReplacedButTheMouseIsStillConfigured) {
    ASSERT_TRUE(request({"send"}));
    session.takeNotices();  // the fixture has no macro file
    const auto before = bytesOf(store.settingsFile());
    fs::permissions(store.settingsFile(), fs::perms::owner_read);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"send"}, {"select", "2"}, {"set", "K2=32"}}) {
        mouse.clearFeatureReports();
        const ShellResult result = request(words);
        EXPECT_FALSE(result) << words[0];
        EXPECT_TRUE(result.noticed) << words[0];
        EXPECT_NE(result.message.find("read-only"), std::string::npos) << result.message;
        EXPECT_EQ(mouse.featureReports().size(), 11u) << words[0] << ": the whole send step";
    }
    EXPECT_EQ(store.state().settings.buttonFunction[1], 32);
    EXPECT_EQ(bytesOf(store.settingsFile()), before);
    const std::vector<std::string> told = session.takeNotices();
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_NE(told[0].find(pathToUtf8(store.settingsFile()) + " is read-only"), std::string::npos)
        << told[0];
    EXPECT_EQ(session.statusNotice(), "Changes cannot be saved to config.ini");

    // Writable again: the next send saves, and the notice is gone.
    fs::permissions(store.settingsFile(), fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(request({"send"}));
    EXPECT_EQ(settingsOnDisk().readInt("Config2", "K2", 5), 32);
    EXPECT_EQ(session.statusNotice().find("config.ini"), std::string::npos)
        << session.statusNotice();
    EXPECT_TRUE(session.takeNotices().empty());
}

// The other language's macro file that cannot be taken is never replaced by
// the macros of the language in use, nor by an empty set: the switch is
// refused, or made with that language's factory macros, the file untouched.
TEST_F(ShellCommandsTest, ALanguageWhoseMacroFileCannotBeTakenIsRefusedOrGetsFactoryMacros) {
    const fs::path chinese = session.paths().macroFile(UiLanguage::Chinese);
    const fs::path factory = session.paths().factoryMacroFile(UiLanguage::Chinese);
    MacroStore mine;
    mine.loadFrom(std::vector<MacroRecord>{makeMacro({"mine", {}})});
    ASSERT_TRUE(saveMacroFile(mine, session.paths().macroFile(UiLanguage::English)));
    ASSERT_TRUE(session.switchLanguage(UiLanguage::English));
    session.macros().loadFrom(mine.macros());
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"a folder", [&] { fs::create_directory(chinese); }},
        {"not a macro file",
         [&] { ASSERT_TRUE(replaceFileAtomically(chinese, "[Other]\r\nkey=1\r\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(chinese, ignored);
        fs::remove_all(factory.parent_path(), ignored);
        c.make();
        const auto fileBefore = bytesOf(chinese);
        const bool folderBefore = fs::is_directory(chinese);

        EXPECT_TRUE(session.unusableMacroFile(UiLanguage::Chinese));
        const ShellResult refused = session.switchLanguage(UiLanguage::Chinese);
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.message.find("Macro_CN.dat"), std::string::npos) << refused.message;
        EXPECT_EQ(session.language(), UiLanguage::English);
        EXPECT_EQ(settingsOnDisk().read("Init", "VER_SEL", 8), "1");
        ASSERT_EQ(session.macros().count(), 1);
        EXPECT_EQ(session.macros().record(0)->nameUtf8(), "mine");

        // Without factory macros either: refused all the same.
        const ShellResult noFactory = session.switchLanguageWithFactoryMacros(UiLanguage::Chinese);
        EXPECT_FALSE(noFactory);
        EXPECT_NE(noFactory.message.find("defMacro.dat"), std::string::npos) << noFactory.message;
        EXPECT_EQ(session.language(), UiLanguage::English);

        MacroStore factoryMacros;
        factoryMacros.loadFrom(std::vector<MacroRecord>{makeMacro({"出厂", {}})});
        fs::create_directories(factory.parent_path());
        ASSERT_TRUE(saveMacroFile(factoryMacros, factory));
        ASSERT_TRUE(session.switchLanguageWithFactoryMacros(UiLanguage::Chinese));
        EXPECT_EQ(session.language(), UiLanguage::Chinese);
        ASSERT_EQ(session.macros().count(), 1);
        EXPECT_EQ(session.macros().record(0)->nameUtf8(), "出厂");
        EXPECT_EQ(bytesOf(chinese), fileBefore);
        EXPECT_EQ(fs::is_directory(chinese), folderBefore);
        EXPECT_EQ(session.statusNotice(), "");

        ASSERT_TRUE(session.switchLanguage(UiLanguage::English));
        session.macros().loadFrom(mine.macros());
    }
}

TEST_F(ShellCommandsTest, TheLanguageSwitchKeepsTheChoiceAndTakesThatLanguagesMacros) {
    MacroStore chinese;
    chinese.loadFrom(std::vector<MacroRecord>{makeMacro({"中文", {}})});
    ASSERT_TRUE(saveMacroFile(chinese, session.paths().macroFile(UiLanguage::Chinese)));
    session.macros().addMacro("unsaved");
    ASSERT_TRUE(request({"set", "FIRE_TIME=200"}));
    mouse.clearFeatureReports();

    // The language in use again: the file says so, the unsaved macro stays.
    ASSERT_TRUE(session.switchLanguage(UiLanguage::English));
    EXPECT_EQ(session.macros().count(), 1);
    EXPECT_EQ(session.macros().record(0)->nameUtf8(), "unsaved");

    ASSERT_TRUE(session.switchLanguage(UiLanguage::Chinese));
    EXPECT_EQ(session.language(), UiLanguage::Chinese);
    EXPECT_EQ(settingsOnDisk().read("Init", "VER_SEL", 8), "0");
    ASSERT_EQ(session.macros().count(), 1);
    EXPECT_EQ(session.macros().record(0)->nameUtf8(), "中文");
    // The configuration and the mouse are left alone.
    EXPECT_EQ(store.state().settings.fireTime, 200);
    EXPECT_TRUE(mouse.featureReports().empty());

    // A settings file that cannot be written: switched for this run, and said.
    ASSERT_TRUE(saveMacroFile(chinese, session.paths().macroFile(UiLanguage::English)));
    fs::permissions(store.settingsFile(), fs::perms::owner_read);
    const ShellResult kept = session.switchLanguage(UiLanguage::English);
    fs::permissions(store.settingsFile(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(kept);
    EXPECT_NE(kept.message.find("next start"), std::string::npos) << kept.message;
    EXPECT_EQ(session.language(), UiLanguage::English);
    EXPECT_EQ(settingsOnDisk().read("Init", "VER_SEL", 8), "0");
}

TEST(ShellFilesTest, AnUnreadableSettingsFileIsAnErrorNotAMissingOne) {
    TempFolder folder;
    fs::create_directories(folder.path() / "config.ini");  // there, but no file to read
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth;
    RecordingLauncher launcher;
    AppShell shell(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr}, nullptr);
    const ShellResult loaded = shell.loadFiles();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message, pathToUtf8(folder.path() / "config.ini") + " is not a file");
}

// The macro buttons do nothing without the language's macro file; the user is
// told why, which is not always that the file is missing.
TEST(ShellFilesTest, SaysWhyTheMacroFileWasNotTaken) {
    TempFolder folder;
    const fs::path macros = folder.path() / "Macro_EN.dat";
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "config.ini", "[Init]\r\nVER_SEL=1\r\n"));
    const std::string path = pathToUtf8(macros);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string expected;
    };
    const Case cases[] = {
        {"missing", [] {}, "no macro file " + path + "; macro buttons do nothing"},
        {"a folder", [&] { fs::create_directory(macros); },
         path + " is not a file; macro buttons do nothing"},
        {"no macros in it", [&] { ASSERT_TRUE(replaceFileAtomically(macros, "[Other]\r\n")); },
         path + " holds no macros (no [Macros] section with macroNum); macro buttons do nothing"},
        {"far too large",
         [&] { ASSERT_TRUE(replaceFileAtomically(macros, std::string(kMaxProfileFileBytes + 1, ';'))); },
         path + " is larger than " + std::to_string(kMaxProfileFileBytes) +
             " bytes, too large for this file: it was not read; macro buttons do nothing"},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove_all(macros, ignored);
        c.make();
        VirtualMouse mouse;
        ManualClock clock;
        RecordingInputSynth synth;
        RecordingLauncher launcher;
        AppShell shell(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr},
                       nullptr);
        ASSERT_TRUE(shell.loadFiles()) << c.name;
        EXPECT_EQ(shell.macroFileProblem(), c.expected) << c.name;
        // Told in the window once; the status line says so until macros come.
        EXPECT_EQ(shell.takeNotices(), std::vector<std::string>{c.expected}) << c.name;
        EXPECT_TRUE(shell.takeNotices().empty());
        EXPECT_EQ(shell.statusNotice(),
                  "Macros not loaded from Macro_EN.dat: macro buttons do nothing")
            << c.name;
        shell.macros().addMacro("new");
        EXPECT_EQ(shell.statusNotice(), "") << c.name;
    }
    fs::remove_all(macros);
    ASSERT_TRUE(replaceFileAtomically(macros, newMacroFileBytes(std::vector<MacroRecord>(2))));
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth;
    RecordingLauncher launcher;
    AppShell shell(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr}, nullptr);
    ASSERT_TRUE(shell.loadFiles());
    EXPECT_EQ(shell.macroFileProblem(), std::nullopt);
    EXPECT_TRUE(shell.takeNotices().empty());
}

// The start-up with a settings file the user may not change: the mouse gets
// the configuration read from it all the same, and the window is told.
TEST(ShellFilesTest, AStartWithAReadOnlySettingsFileConfiguresTheMouseAndSaysWhy) {
    TempFolder folder;
    const fs::path settings = folder.path() / "config.ini";
    ASSERT_TRUE(replaceFileAtomically(
        settings, "[Init]\r\nVER_SEL=1\r\nCurConfig=2\r\n[Config2]\r\nFIRE_TIME=200\r\n"));
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "Macro_EN.dat",
                                      newMacroFileBytes(std::vector<MacroRecord>(1))));
    const auto before = readFileBytes(settings);
    fs::permissions(settings, fs::perms::owner_read, fs::perm_options::replace);
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth;
    RecordingLauncher launcher;
    AppShell shell(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr}, nullptr);
    const ShellResult started = shell.start();
    EXPECT_FALSE(started);
    EXPECT_TRUE(started.noticed);
    EXPECT_EQ(mouse.featureReports().size(), 11u) << "the whole send step";
    EXPECT_EQ(mouse.featureReports().back(), fireTimeReport(200, kDefaultFeatureReportLength))
        << "configuration 2 as read";
    const std::vector<std::string> told = shell.takeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "The mouse has the settings, but changes cannot be saved: " + pathToUtf8(settings) +
                  " is read-only. Make the file writable to keep them for the next start.");
    EXPECT_EQ(shell.statusNotice(), "Changes cannot be saved to config.ini");
    EXPECT_EQ(readFileBytes(settings), before);
    shell.stopThreads();
    fs::permissions(settings, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace tarvik
