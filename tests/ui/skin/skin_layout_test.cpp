#include "ui/skin/skin_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/profile_file.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/skin/skin_printers.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

struct RecordingMessages : SkinMessageSink {
    std::vector<std::string> shown;
    void showSkinMessage(std::string_view text) override { shown.emplace_back(text); }
};

IniDocument documentWith(std::string_view value) {
    return IniDocument::parse("[BUTTONPOS]\r\n7=" + std::string(value) + "\r\n");
}

TEST(ReadLayoutValue, SplitsTheValueAtItsCommas) {
    struct Case {
        std::string value;
        LayoutFields fields;
        std::size_t problems;
    };
    const std::vector<Case> cases = {
        {"12,30,40,120,25,Apply,x", {"12", "30", "40", "120", "25", "Apply", "x"}, 0},
        // Seven commas: reported, and field 6 keeps the rest with its comma.
        {"b,1,2,3,4,Text,c,d", {"b", "1", "2", "3", "4", "Text", "c,d"}, 1},
        {"Left click", {"Left click", "", "", "", "", "", ""}, 0},
        {"a,1,2", {"a", "1", "2", "", "", "", ""}, 0},
        {",,,,,,", {"", "", "", "", "", "", ""}, 0},
        {",,,,,,,", {"", "", "", "", "", "", ","}, 1},
        // Fields are not trimmed; the blank space around the value is not part of it.
        {"  x , 5,6 ,7,8, Two words ,", {"x ", " 5", "6 ", "7", "8", " Two words ", ""}, 0},
    };
    for (const Case& c : cases) {
        LayoutProblems problems;
        EXPECT_EQ(ReadLayoutValue(documentWith(c.value), "buttonpos", 7, problems), c.fields)
            << c.value;
        EXPECT_EQ(problems.count, c.problems) << c.value;
        EXPECT_EQ(problems.firstPlaces, std::vector<std::string>(c.problems, "[buttonpos] 7"))
            << c.value;
    }
}

TEST(ReadLayoutValue, MissingKeysGiveEmptyFieldsAndLongValuesAreCut) {
    LayoutProblems problems;
    const IniDocument file = documentWith("0,1,2,3,4," + std::string(300, 'w') + ",");
    EXPECT_EQ(ReadLayoutValue(file, "BUTTONPOS", 8, problems), LayoutFields{});
    EXPECT_EQ(ReadLayoutValue(file, "OTHER", 7, problems), LayoutFields{});
    // 259 units fit the buffer of 260: the trailing comma and part of the text are cut.
    const LayoutFields fields = ReadLayoutValue(file, "BUTTONPOS", 7, problems);
    EXPECT_EQ(fields[5], std::string(259 - 10, 'w'));
    EXPECT_EQ(problems.count, 0u);
}

TEST(SkinEntry, ContainsItsLeftAndTopEdgesOnly) {
    const SkinEntry entry{10, 20, 5, 3, ""};
    EXPECT_TRUE(entry.contains(10, 20));
    EXPECT_TRUE(entry.contains(14, 22));
    EXPECT_FALSE(entry.contains(15, 22));
    EXPECT_FALSE(entry.contains(14, 23));
    EXPECT_FALSE(entry.contains(9, 20));
    for (const SkinEntry& empty : {SkinEntry{10, 20, 0, 3, ""}, SkinEntry{10, 20, -4, 3, ""},
                                   SkinEntry{}, SkinEntry{10, 20, 5, -1, ""}}) {
        EXPECT_FALSE(empty.contains(10, 20));
        EXPECT_FALSE(empty.contains(8, 20));
        EXPECT_FALSE(empty.contains(0, 0));
    }
    // No wrap-around at the end of the range.
    const SkinEntry far{INT_MAX - 1, 0, INT_MAX, 1, ""};
    EXPECT_TRUE(far.contains(INT_MAX, 0));
    EXPECT_FALSE(far.contains(INT_MIN, 0));
}

TEST(SkinEntry, ItsVisiblePartIsCutToTheWindowWithoutWrapping) {
    struct Case {
        SkinEntry entry;
        WindowArea visible;  // in a window of 100 x 80
    };
    const Case cases[] = {
        {{10, 20, 5, 3, ""}, {10, 20, 5, 3}},
        {{-5, -5, 10, 10, ""}, {0, 0, 5, 5}},
        {{95, 75, 10, 10, ""}, {95, 75, 5, 5}},
        {{-100, -100, INT_MAX, INT_MAX, ""}, {0, 0, 100, 80}},
        {{INT_MAX, 0, INT_MAX, 10, ""}, {}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX, ""}, {}},  // ends at -1
        {{12000, 12000, 36, 20, ""}, {}},
        {{100, 0, 5, 5, ""}, {}},
        {{10, 10, 0, 5, ""}, {}},
        {{10, 10, -5, 5, ""}, {}},
    };
    for (const Case& c : cases) {
        const WindowArea area = visiblePart(c.entry, 100, 80);
        EXPECT_EQ(area, c.visible)
            << c.entry.x << "," << c.entry.y << " " << c.entry.width << "x" << c.entry.height;
    }
    // A centred text's place is reckoned past the 32-bit range and kept in it.
    const TextPlace far = centredText({INT_MAX - 1, INT_MIN, 2, 2, ""}, 100, 20);
    EXPECT_EQ(far.x, INT_MAX - 50);
    EXPECT_EQ(far.y, INT_MIN);
    const TextPlace plain = centredText({10, 20, 101, 30, ""}, 40, 16);
    EXPECT_EQ(plain.x, 40);  // 10 + 61 / 2, rounding toward zero
    EXPECT_EQ(plain.y, 27);
}

TEST(ControlRect, KeepsBothFormsAndWrapsLike32BitSums) {
    EXPECT_EQ(ControlRect::fromSize(10, 20, 30, 40), (ControlRect{10, 20, 30, 40, 10, 20, 40, 60}));
    EXPECT_EQ(ControlRect::fromSize(INT_MAX, 0, 1, -5).right, INT_MIN);
    EXPECT_EQ(ControlRect::fromSize(INT_MAX, 0, 1, -5).bottom, -5);
}

class LayoutLoaders : public ::testing::Test {
  protected:
    void write(std::string_view folder, std::string_view name, std::string_view text) {
        fs::create_directories(skins_.path() / folder);
        ASSERT_TRUE(replaceFileAtomically(skins_.path() / folder / name, text));
    }
    void writeAllEnglish() {
        write("INI_EN", "skin_main_en.ini",
              "\xEF\xBB\xBF[BUTTONPOS]\r\n"
              "0=frame,0,0,800,40,,\r\n"
              "3=write,700,560,90,30,Apply,\r\n"
              "99=last,1,2,3,4,Z,\r\n"
              "[FUN_STRING]\r\n"
              "1=Left click\r\n"
              "2=Right click,,,,,,\r\n"
              "54=Spare,with,commas\r\n");
        write("INI_EN", "skin_color_en.ini", "[buttonpos]\n11=preview,600,100,300,300,,\n");
        write("INI_EN", "skin_advance_en.ini",
              "[BUTTONPOS]\r\n4=rec,10,10,80,30,Record,\r\n45=label,1,1,1,1,Last,\r\n"
              "[EDIT]\r\n3=count,100,200,40,20,,\r\n4=name,150,200,120,20,,\r\n"
              "[MACRODISPLAY]\r\n1=macros,10,50,120,200,,\r\n2=events,140,50,200,200,,\r\n");
        write("INI_EN", "LBWarning_en.ini",
              "[BUTTONPOS]\r\n0=ok,20,100,80,30,OK,\r\n1=cancel,120,100,80,30,Cancel,\r\n"
              "2=text,10,40,300,30,Sure?,\r\n");
    }

    TempFolder skins_;
    SkinLayouts layouts_;
    RecordingMessages messages_;
};

TEST_F(LayoutLoaders, FillEveryEntryAndTheTablesBesideThem) {
    writeAllEnglish();
    ASSERT_EQ(LoadSkinLayouts(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::Loaded);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(layouts_.mainLayout[3], (SkinEntry{700, 560, 90, 30, "Apply"}));
    EXPECT_EQ(layouts_.mainLayout[99], (SkinEntry{1, 2, 3, 4, "Z"}));
    EXPECT_EQ(layouts_.mainLayout[1], SkinEntry{});
    EXPECT_EQ(layouts_.functionNameTable[0], "Left click");
    EXPECT_EQ(layouts_.functionNameTable[1], "Right click");
    EXPECT_EQ(layouts_.functionNameTable[2], "");
    EXPECT_EQ(layouts_.functionNameTable[53], "Spare");
    EXPECT_EQ(layouts_.colourLayout[11], (SkinEntry{600, 100, 300, 300, ""}));
    EXPECT_EQ(layouts_.advancedLayout[4].text, "Record");
    EXPECT_EQ(layouts_.advancedLayout[45].text, "Last");
    const AdvancedControlRects& rects = layouts_.advancedControlRects;
    EXPECT_EQ(rects.countBoxRect, ControlRect::fromSize(100, 200, 40, 20));
    EXPECT_EQ(rects.nameBoxRect, ControlRect::fromSize(150, 200, 120, 20));
    EXPECT_EQ(rects.macroListRect, ControlRect::fromSize(10, 50, 120, 200));
    EXPECT_EQ(rects.eventListRect, (ControlRect{140, 50, 200, 200, 140, 50, 340, 250}));
    EXPECT_EQ(layouts_.warningLayout[2], (SkinEntry{10, 40, 300, 30, "Sure?"}));
}

TEST_F(LayoutLoaders, ASwitchOfLanguageEmptiesEntriesTheOtherFileLacks) {
    writeAllEnglish();
    write("INI_CN", "skin_main.ini",
          "[BUTTONPOS]\r\n0=frame,0,0,800,40,,\r\n"
          "[FUN_STRING]\r\n1=左键\r\n");
    write("INI_CN", "skin_color.ini", "");
    write("INI_CN", "skin_advance.ini", "[BUTTONPOS]\r\n4=rec,10,10,80,30,录制,\r\n");
    write("INI_CN", "LBWarning.ini", "[BUTTONPOS]\r\n0=ok,20,100,80,30,确定,\r\n");
    ASSERT_EQ(LoadSkinLayouts(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::Loaded);
    ASSERT_EQ(LoadSkinLayouts(skins_.path(), UiLanguage::Chinese, layouts_, messages_),
              LayoutLoad::Loaded);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(layouts_.mainLayout[3], SkinEntry{});
    EXPECT_EQ(layouts_.functionNameTable[0], "左键");
    EXPECT_EQ(layouts_.functionNameTable[53], "");
    EXPECT_EQ(layouts_.colourLayout[11], SkinEntry{});
    EXPECT_EQ(layouts_.advancedLayout[4].text, "录制");
    EXPECT_EQ(layouts_.advancedControlRects, AdvancedControlRects{});
    EXPECT_EQ(layouts_.warningLayout[0].text, "确定");
    EXPECT_EQ(layouts_.warningLayout[1], SkinEntry{});
}

TEST_F(LayoutLoaders, AMissingFileIsReportedOnceAndStopsTheLoad) {
    writeAllEnglish();
    const fs::path colour = skins_.path() / "INI_EN" / "skin_color_en.ini";
    fs::remove(colour);
    layouts_.advancedLayout[4].text = "before";
    EXPECT_EQ(LoadSkinLayouts(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::FileMissing);
    // The program's own words, then which file, in the interface language.
    EXPECT_EQ(messages_.shown,
              std::vector<std::string>{"找不到配置文件\nno layout file " + pathToUtf8(colour)});
    // The main file was read; nothing after the missing one was.
    EXPECT_EQ(layouts_.mainLayout[3].text, "Apply");
    EXPECT_EQ(layouts_.advancedLayout[4].text, "before");
}

// Such a file stops the load as a missing one does, and the message says
// what is wrong with it.
TEST_F(LayoutLoaders, AFileThatCannotBeReadCountsAsMissingAndIsNamed) {
    writeAllEnglish();
    const fs::path warning = skins_.path() / "INI_EN" / "LBWarning_en.ini";
    const std::string path = pathToUtf8(warning);
    fs::remove(warning);
    fs::create_directory(warning);
    EXPECT_EQ(LoadWarningLayout(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::FileMissing);
    fs::remove(warning);
    write("INI_EN", "LBWarning_en.ini", std::string(kMaxProfileFileBytes + 1, ';'));
    EXPECT_EQ(LoadWarningLayout(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::FileMissing);
    EXPECT_EQ(messages_.shown,
              (std::vector<std::string>{
                  "找不到配置文件\n" + path + " is not a file",
                  "找不到配置文件\n" + path + " is larger than " +
                      std::to_string(kMaxProfileFileBytes) +
                      " bytes, too large for this file: it was not read"}));
}

TEST_F(LayoutLoaders, MalformedValuesAreReportedOnceForTheFileAndStillUsed) {
    write("INI_EN", "skin_color_en.ini",
          "[BUTTONPOS]\r\n0=a,1,2,3,4,Slow,x,y\r\n1=b,5,6,7,8,Fast,\r\n2=c,9,9,9,9,Off,,\r\n");
    ASSERT_EQ(LoadColourLayout(skins_.path(), UiLanguage::English, layouts_, messages_),
              LayoutLoad::Loaded);
    const std::string file = pathToUtf8(skins_.path() / "INI_EN" / "skin_color_en.ini");
    EXPECT_EQ(messages_.shown,
              std::vector<std::string>{"加载ini错误！\n" + file +
                                       " has values with more than six commas (2 in all): "
                                       "[BUTTONPOS] 0, [BUTTONPOS] 2"});
    EXPECT_EQ(layouts_.colourLayout[0], (SkinEntry{1, 2, 3, 4, "Slow"}));
    EXPECT_EQ(layouts_.colourLayout[1], (SkinEntry{5, 6, 7, 8, "Fast"}));
    EXPECT_EQ(layouts_.colourLayout[2], (SkinEntry{9, 9, 9, 9, "Off"}));
}

TEST_F(LayoutLoaders, AFileFullOfMalformedValuesGivesOneMessageNamingTheFirstThree) {
    // Every value of the main file malformed: 100 positions and 54 names.
    std::string text = "[BUTTONPOS]\r\n";
    for (int i = 0; i < 100; ++i) {
        text += std::to_string(i) + "=e,1,1,1,1,T,,\r\n";
    }
    text += "[FUN_STRING]\r\n";
    for (int i = 1; i <= 54; ++i) {
        text += std::to_string(i) + "=Name,,,,,,,\r\n";
    }
    write("INI_CN", "skin_main.ini", text);
    write("INI_CN", "skin_color.ini", "[BUTTONPOS]\r\n12=e,1,1,1,1,T,,\r\n");
    write("INI_CN", "skin_advance.ini",
          "[BUTTONPOS]\r\n0=e,1,1,1,1,T,\r\n[MACRODISPLAY]\r\n2=e,1,1,1,1,,,\r\n");
    write("INI_CN", "LBWarning.ini", "[BUTTONPOS]\r\n0=ok,20,100,80,30,确定,\r\n");
    ASSERT_EQ(LoadSkinLayouts(skins_.path(), UiLanguage::Chinese, layouts_, messages_),
              LayoutLoad::Loaded);
    const auto path = [&](const char* name) { return pathToUtf8(skins_.path() / "INI_CN" / name); };
    EXPECT_EQ(messages_.shown,
              (std::vector<std::string>{
                  "加载ini错误！\n" + path("skin_main.ini") +
                      " 中有逗号多于六个的值（共 154 个）：[BUTTONPOS] 0, [BUTTONPOS] 1, "
                      "[BUTTONPOS] 2, …",
                  "加载ini错误！\n" + path("skin_color.ini") +
                      " 中有逗号多于六个的值（共 1 个）：[BUTTONPOS] 12",
                  "加载ini错误！\n" + path("skin_advance.ini") +
                      " 中有逗号多于六个的值（共 1 个）：[MACRODISPLAY] 2"}));
    EXPECT_EQ(layouts_.mainLayout[99], (SkinEntry{1, 1, 1, 1, "T"}));
    EXPECT_EQ(layouts_.functionNameTable[53], "Name");
}

}  // namespace
}  // namespace tarvik
