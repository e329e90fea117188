#include "storage/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(IniDocumentRead, FollowsTheProfileRules) {
    struct Case {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        std::size_t buffer;
        const char* expected;
    };
    const Case cases[] = {
        {"names ignore case and blanks", "[init]\r\n  curconfig  =  3  \r\n", "Init", "CurConfig",
         5, "3"},
        {"first section wins", "[A]\nk=1\n[a]\nk=2\n", "A", "k", 5, "1"},
        {"first key wins", "[A]\nk=1\nK=2\n", "A", "k", 5, "1"},
        {"later duplicate section is never read", "[A]\nx=1\n[A]\nk=2\n", "A", "k", 5, ""},
        {"value cut to buffer - 1", "[Init]\nCurConfig=12345\n", "Init", "CurConfig", 5, "1234"},
        {"cut counts characters, not bytes", "[S]\nt=宏编程电竞\n", "S", "t", 3, "宏编"},
        {"missing key", "[Init]\nVER_SEL=1\n", "Init", "CurConfig", 5, ""},
        {"missing section", "[Init]\nCurConfig=1\n", "Config1", "K1", 5, ""},
        {"key line without equals", "[S]\nk\n", "S", "k", 5, ""},
        {"empty value", "[S]\nk=\n", "S", "k", 5, ""},
        {"equals inside the value", "[S]\nk=a=b\n", "S", "k", 10, "a=b"},
        {"blanks inside the section name", "[ Init ]\nCurConfig=2\n", "Init", "CurConfig", 5, "2"},
        {"lines before any section belong to none", "k=1\n[S]\n", "S", "k", 5, ""},
        {"bracket without close is a key line", "[S]\n[T\nk=1\n", "S", "k", 5, "1"},
        {"no final newline", "[S]\nk=9", "S", "k", 5, "9"},
        {"buffer of zero", "[S]\nk=9\n", "S", "k", 0, ""},
        {"a character outside the BMP is not split", "[S]\nk=1234\U0001F5B1\n", "S", "k", 6,
         "1234"},
        {"nor a surrogate pair spelled as two 3-byte sequences",
         "[S]\nk=1234\xED\xA0\xBD\xED\xB6\xB1\n", "S", "k", 6, "1234"},
        {"which fits whole when there is room", "[S]\nk=1\xED\xA0\xBD\xED\xB6\xB1x\n", "S", "k", 4,
         "1\xED\xA0\xBD\xED\xB6\xB1"},
        {"double quotes around the value are taken off", "[S]\nK1=\"41\"\n", "S", "K1", 5, "41"},
        {"and single quotes", "[S]\nk='Copy Paste'\n", "S", "k", 20, "Copy Paste"},
        {"blanks inside the quotes stay", "[S]\nk =  \" a b \"  \n", "S", "k", 10, " a b "},
        {"an empty pair gives nothing", "[S]\nk=\"\"\n", "S", "k", 5, ""},
        {"a lone quote stays", "[S]\nk=\"\n", "S", "k", 5, "\""},
        {"an opening quote without its pair stays", "[S]\nk=\"41\n", "S", "k", 5, "\"41"},
        {"quotes that do not match stay", "[S]\nk=\"41'\n", "S", "k", 6, "\"41'"},
        {"quotes inside the value stay", "[S]\nk=a\"b\"\n", "S", "k", 6, "a\"b\""},
        {"the buffer cuts what is inside the quotes", "[S]\nk=\"12345\"\n", "S", "k", 4, "123"},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::parse(c.file);
        EXPECT_EQ(doc.read(c.section, c.key, c.buffer), c.expected) << c.name;
    }
}

TEST(IniDocumentWrite, ChangesOnlyWhatItMust) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"replace keeps the key's spelling and other lines",
         "; note\r\n[Init]\r\n  curconfig = 3 \r\nVER_SEL=1\r\n", "Init", "CurConfig", "4",
         "; note\r\n[Init]\r\n  curconfig=4\r\nVER_SEL=1\r\n"},
        {"append key at the end of its section before blank lines", "[A]\nx=1\n\n[B]\ny=2\n", "a",
         "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"append key to an empty section", "[A]\n[B]\n", "A", "k", "1", "[A]\nk=1\n[B]\n"},
        {"append section at the end", "[Config1]\nK1=1\n", "Init", "CurConfig", "2",
         "[Config1]\nK1=1\n[Init]\nCurConfig=2\n"},
        {"append after a last line without newline", "[A]\nx=1", "B", "y", "2",
         "[A]\nx=1\n[B]\ny=2\n"},
        {"new file uses CRLF", "", "Init", "CurConfig", "1", "[Init]\r\nCurConfig=1\r\n"},
        {"write goes to the first of duplicate sections", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "5",
         "[A]\nk=5\n[A]\nk=2\n"},
        {"negative numbers and empty values", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(c.before);
        doc.write(c.section, c.key, c.value);
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
    }
}

TEST(IniDocumentWrite, IsVisibleToTheNextRead) {
    IniDocument doc;
    doc.write("Config1", "K1", "7");
    doc.write("Config1", "K2", "-3");
    EXPECT_EQ(doc.readInt("config1", "k1", 5), 7);
    EXPECT_EQ(doc.readInt("Config1", "K2", 5), -3);
    EXPECT_EQ(doc.keys("Config1"), (std::vector<std::string>{"K1", "K2"}));
}

// Reads go through an index of sections and keys; lines that move or change
// kind under writes must be found where a walk over the lines finds them.
TEST(IniDocumentWrite, LaterReadsFollowLinesThatMovedOrChangedKind) {
    IniDocument doc = IniDocument::parse("[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n[S]\n[T\n");
    doc.write("A", "n", "9");      // a line inserted: B and the rest move down
    doc.write("New", "k", "4");    // a section appended
    doc.write("b", "m", "5");
    EXPECT_EQ(doc.read("a", "k", 5), "1");
    EXPECT_EQ(doc.read("A", "N", 5), "9");
    EXPECT_EQ(doc.read("B", "k", 5), "2");
    EXPECT_EQ(doc.read("B", "m", 5), "5");
    EXPECT_EQ(doc.read("new", "K", 5), "4");
    // A value that closes the bracket of a key line makes it a section header.
    doc.write("S", "[T", "x]");
    EXPECT_TRUE(doc.hasSection("T=x"));
    EXPECT_EQ(doc.read("S", "[T", 5), "");
    doc.write("T=x", "k", "6");
    EXPECT_EQ(doc.serialize(), "[A]\nk=1\nn=9\n[B]\nk=2\nm=5\n[a]\nk=3\n[S]\n[T=x]\nk=6\n[New]\nk=4\n");
}

// Many writes in a row, each also made to the same text parsed afresh: the
// index kept up by the writes finds and places what a fresh one does.
TEST(IniDocumentWrite, KeepsFindingWhatAFreshReadOfItsTextFinds) {
    const char* const sections[] = {"A", "a", "B", "C", "[x"};
    const char* const keys[] = {"k", "K", "n", "[T", "m"};
    const char* const values[] = {"1", "", "x]", "2=3"};
    IniDocument doc = IniDocument::parse("; note\nk=0\n[A]\nk=1\n\n[B]\n[a]\nn=2\n");
    std::uint32_t random = 12345;
    const auto pick = [&random](std::size_t count) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % count;
    };
    for (int step = 0; step < 400; ++step) {
        IniDocument fresh = IniDocument::parse(doc.serialize());
        const char* const written = sections[pick(5)];
        const char* const writtenKey = keys[pick(5)];
        const char* const value = values[pick(4)];
        doc.write(written, writtenKey, value);
        fresh.write(written, writtenKey, value);
        ASSERT_EQ(doc.serialize(), fresh.serialize()) << "step " << step;
        for (const char* section : sections) {
            ASSERT_EQ(doc.keys(section), fresh.keys(section)) << "step " << step;
            for (const char* key : keys) {
                ASSERT_EQ(doc.find(section, key), fresh.find(section, key))
                    << "step " << step << ", " << section << "." << key << " in\n"
                    << doc.serialize();
            }
        }
    }
}

TEST(IniDocumentEncoding, ReadsAndKeepsEachEncoding) {
    const std::string utf16le =
        std::string("\xFF\xFE", 2) + std::string("[\0S\0]\0\r\0\n\0k\0=\0\x8F\x5B\r\0\n\0", 20);
    const std::string utf16be =
        std::string("\xFE\xFF", 2) + std::string("\0[\0S\0]\0\n\0k\0=\0\x31", 14);
    const std::string utf8bom = "\xEF\xBB\xBF[S]\nk=\xE5\xAE\x8F\n";
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        const char* value;
    };
    const Case cases[] = {
        {utf16le, TextEncoding::Utf16LE, "宏"},
        {utf16be, TextEncoding::Utf16BE, "1"},
        {utf8bom, TextEncoding::Utf8WithBom, "宏"},
        {"[S]\nk=\xE5\xAE\x8F\n", TextEncoding::Utf8, "宏"},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(c.bytes);
        EXPECT_EQ(doc.encoding(), c.encoding);
        EXPECT_EQ(doc.read("S", "k", 10), c.value);
        EXPECT_EQ(doc.serialize(), c.bytes) << "an unedited document is reproduced byte for byte";
        doc.write("S", "n", "2");
        const IniDocument reread = IniDocument::parse(doc.serialize());
        EXPECT_EQ(reread.encoding(), c.encoding);
        EXPECT_EQ(reread.read("S", "k", 10), c.value);
        EXPECT_EQ(reread.read("S", "n", 10), "2");
    }
}

TEST(IniDocumentEncoding, KeepsInvalidUtf8BytesOfUntouchedLines) {
    const std::string bytes = "[S]\nbad=\xFF\xFE\xC0\nk=1\n";
    IniDocument doc = IniDocument::parse(bytes);
    doc.write("S", "k", "2");
    EXPECT_EQ(doc.serialize(), "[S]\nbad=\xFF\xFE\xC0\nk=2\n");
}

}  // namespace
}  // namespace tarvik
