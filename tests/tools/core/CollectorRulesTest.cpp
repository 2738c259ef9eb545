/*
 * Checks the rules of a collector window: how a note becomes pane and status text, which texts are
 * addresses, what the caret's line refers to, how a long file is split, and where a dropped file
 * is stored. Most of it is pure string work driven by tables. Placing a dropped file depends on
 * what the output directory already holds, so those tests use real files in a temporary directory.
 * The split test also installs a code page, because a cut by bytes could fall inside a character.
 */
#include "tools/core/CollectorRules.h"

#include "base/CharModel.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// A two-byte code page in which 0x81-0x9F lead.
class TwoByteCodePage {
public:
    // The hooks stay installed after the constructor returns, so the object must live as long as
    // the calls that need them; its destructor resets them even when a test leaves early.
    TwoByteCodePage()
    {
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
        SetCodePageHooks(hooks);
    }
    ~TwoByteCodePage() { ResetCodePageHooks(); }
};

TEST(CollectorEntryTest, KindsStampsAndGates)
{
    CollectorGates gates;  // the defaults: content filter off, the rest on
    // The arguments are month, day, hour, minute and second. Each is padded to two digits, and the
    // stamp ends in a blank so that text can follow directly.
    CString stamp = CollectorStamp(3, 7, 9, 5, 2);
    EXPECT_EQ(Text(stamp), "[03/07-09:05:02] ");
    EXPECT_EQ(Text(CollectorStamp(12, 31, 23, 59, 59)), "[12/31-23:59:59] ");

    // Kind 0 puts the stamp on a line of its own and leaves the status alone; the output kinds put
    // it in front of the note. Pane text ends in CR LF, the status does not. With its gate off,
    // kind 15 still gives a status but no pane text.
    struct Case {
        const char* name;
        int nKind;
        const char* stamp;
        int nPane;
        bool bStatus;
        const char* status;
        const char* text;
    } cases[] = {
        {"text, stamp on a line above", 0, "[03/07-09:05:02] ", kPaneText, false, "",
         "[03/07-09:05:02] \r\nnote\r\n"},
        {"text, no stamp", 0, "", kPaneText, false, "", "note\r\n"},
        {"filter, stamp in front", 11, "[03/07-09:05:02] ", kPaneOutput, true, "[03/07-09:05:02] note",
         "[03/07-09:05:02] note\r\n"},
        {"page", 12, "", kPaneOutput, true, "note", "note\r\n"},
        {"image", 13, "", kPaneOutput, true, "note", "note\r\n"},
        {"saved text", 14, "", kPaneOutput, true, "note", "note\r\n"},
        {"content filter off: status only", 15, "[03/07-09:05:02] ", kPaneNone, true, "[03/07-09:05:02] note",
         ""},
        {"unknown kind", 7, "", kPaneNone, false, "", ""},
        {"script pane is no kind", 2, "", kPaneNone, false, "", ""},
    };
    for (const Case& c : cases) {
        CollectorEntry e = ComposeCollectorEntry("note", c.nKind, c.stamp, gates);
        EXPECT_EQ(e.nPane, c.nPane) << c.name;
        EXPECT_EQ(e.bStatus != 0, c.bStatus) << c.name;
        EXPECT_EQ(Text(e.strStatus), c.status) << c.name;
        EXPECT_EQ(Text(e.strText), c.text) << c.name;
    }

    // Each gate stops its own kind only.
    CollectorGates off;
    // The reverse of the defaults: the four gates that were on are off and the URL filter is on.
    // Kinds 11 to 14 must then lose their pane while 15 gains one, and kind 0 shows that it
    // depends on none of them.
    off.bFilter = off.bPage = off.bImage = off.bText = FALSE;
    off.bUrlFilter = TRUE;
    for (int nKind : {11, 12, 13, 14})
        EXPECT_EQ(ComposeCollectorEntry("x", nKind, "", off).nPane, kPaneNone) << nKind;
    EXPECT_EQ(ComposeCollectorEntry("x", 15, "", off).nPane, kPaneOutput);
    EXPECT_EQ(ComposeCollectorEntry("x", 0, "", off).nPane, kPaneText);
}

TEST(CollectorUrlTest, AddressFormsAreCaseSensitive)
{
    // A drive letter needs a slash, a backslash or the end of the text after its colon, so "C:"
    // passes and "C:x" does not. "about:blank" must match as a whole, while the other forms are
    // prefixes.
    struct Case {
        const char* text;
        bool bUrl;
    } cases[] = {
        {"http://a.example/", true}, {"https://a.example/", true}, {"file://c/x", true},
        {"www.example.com", true},   {"ftp://f.example", true},    {"ftp.example.org", true},
        {"res://x.dll/a.htm", true}, {"about:blank", true},        {"C:", true},
        {"C:\\pics\\a.jpg", true},   {"d:/x", true},               {"HTTP://a.example/", false},
        {"about:blanks", false},     {"C:x", false},               {"mailto:a@b", false},
        {"just words", false},       {"", false},                  {"WWW.example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCollectorUrl(c.text) != 0, c.bUrl) << c.text;
}

TEST(CollectorCursorLineTest, TheCaretPicksTheSideOfASavedLine)
{
    const char* saved = "Image Saved => C:\\img\\a.jpg <= http://p.example/";
    // Offset of the blank in front of "<=", here 27. A caret at 27 still picks the file and one at
    // 28 picks the address, so the two rows pin the boundary from both sides.
    int nBack = std::string(saved).find(" <= ");
    // A "<=" counts only when it follows a "=>". In "a <= b => c" the earlier one is ignored and
    // the text after "=>" is the answer; with no "=>" the whole trimmed line is.
    struct Case {
        const char* name;
        const char* line;
        int nCaret;
        const char* text;
    } cases[] = {
        {"caret on the file", saved, 3, "C:\\img\\a.jpg"},
        {"caret at the start of <=", saved, nBack, "C:\\img\\a.jpg"},
        {"caret just after it", saved, nBack + 1, "http://p.example/"},
        {"caret at the end", saved, (int)strlen(saved), "http://p.example/"},
        {"only =>", "Auto Popup Filter =>  http://ad.example/x \r", 0, "http://ad.example/x"},
        {"plain line, CR and blanks trimmed", "  www.example.com \r", 0, "www.example.com"},
        {"<= before =>", "a <= b => c", 0, "c"},
        {"<= alone", "a <= b", 0, "a <= b"},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CursorLineText(c.line, c.nCaret)), c.text) << c.name;
}

TEST(CollectorPaneFileTest, WhatDoesNotFitIsHeldWholeLines)
{
    CString shown, held;
    // The number is the limit in bytes. The flag chooses which end is shown: FALSE shows the start
    // of the file, TRUE its end, and the rest goes to held.
    SplitPaneFile("ab\r\ncd\r\n", 100, FALSE, shown, held);
    EXPECT_EQ(Text(shown), "ab\r\ncd\r\n");
    EXPECT_TRUE(held.IsEmpty());

    // Lines of 4 bytes; 10 fit: two whole lines are shown.
    CString content = "aa\r\nbb\r\ncc\r\ndd\r\n";
    SplitPaneFile(content, 10, FALSE, shown, held);
    EXPECT_EQ(Text(shown), "aa\r\nbb\r\n");
    EXPECT_EQ(Text(held), "cc\r\ndd\r\n");
    // Nothing may be lost or doubled by the cut. Here held follows shown; with TRUE held is the
    // earlier part and would have to go in front.
    EXPECT_EQ(Text(shown + held), Text(content));

    SplitPaneFile(content, 10, TRUE, shown, held);
    EXPECT_EQ(Text(shown), "cc\r\ndd\r\n");
    EXPECT_EQ(Text(held), "aa\r\nbb\r\n");

    // Exactly the limit fits; one byte more cuts.
    SplitPaneFile(content, 16, FALSE, shown, held);
    EXPECT_TRUE(held.IsEmpty());
    // One byte over the limit costs the whole first line: 4 bytes are held and 12 shown, since 15
    // bytes from the end would begin inside that line.
    SplitPaneFile(content, 15, TRUE, shown, held);
    EXPECT_EQ(Text(held), "aa\r\n");

    // One long line: the cut falls between characters, nothing is lost.
    TwoByteCodePage codePage;
    // The text has 7 bytes and no line break. The first 4 would end on a lead byte, so only 3 are
    // shown; the last 4 begin exactly at a character, so all 4 are. The trail byte 0x41 is also
    // the letter A, so it can't be recognised without its lead byte.
    CString wide = "x\x95\x41\x95\x41\x95\x41";  // 1 + three two-byte characters
    SplitPaneFile(wide, 4, FALSE, shown, held);
    EXPECT_EQ(Text(shown), "x\x95\x41");
    EXPECT_EQ(Text(held), "\x95\x41\x95\x41");
    SplitPaneFile(wide, 4, TRUE, shown, held);
    EXPECT_EQ(Text(held), "x\x95\x41");
    EXPECT_EQ(Text(shown), "\x95\x41\x95\x41");
}

TEST(CollectorDropNameTest, StemAndExtension)
{
    // The last dot starts the extension unless it is the first character. One bracketed group at
    // the end of the stem is dropped, so "x[1][3]" keeps "[1]", and brackets that don't close at
    // the end stay.
    struct Case {
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"photo[2].jpg", "photo", ".jpg"},   {"photo.jpg", "photo", ".jpg"},
        {"a.b.gif", "a.b", ".gif"},          {"README", "README", ""},
        {"x[1][3].png", "x[1]", ".png"},     {"odd]name[.png", "odd]name[", ".png"},
        {".hidden", ".hidden", ""},          {"pic[1]", "pic", ""},
    };
    for (const Case& c : cases) {
        CString stem, ext;
        SplitDropFileName(c.name, stem, ext);
        EXPECT_EQ(Text(stem), c.stem) << c.name;
        EXPECT_EQ(Text(ext), c.ext) << c.name;
    }
}

class DropPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix keeps test runs at the same time from sharing a directory, where one
        // run's files would change the other's numbering.
        m_dir = std::filesystem::temp_directory_path() / ("kv-collector-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir / "in");
        std::filesystem::create_directories(m_dir / "out");
        // The trailing slash is needed, as the expected paths are built by appending the file name
        // straight to this string.
        m_out = (m_dir.string() + "/out/").c_str();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CString Write(const std::string& rel, const std::string& bytes)
    {
        std::string path = (m_dir / rel).string();
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before its path is returned. Binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.c_str();
    }
    // Stem and extension are fixed, so the name of the source has no part in the result; only its
    // bytes and the files already in the output directory do.
    DropPlace Place(const CString& source, CString& path) { return PlaceDroppedFile(source, m_out, "photo", ".jpg", path); }

    std::filesystem::path m_dir;
    CString m_out;
};

TEST_F(DropPlaceTest, SameBytesExistDifferentBytesOfTheSameSizeAreNumbered)
{
    CString path;
    CString first = Write("in/photo[1].jpg", "AAAA");
    EXPECT_EQ(Place(first, path), DropPlace::Free);
    EXPECT_EQ(Text(path), Text(m_out) + "photo.jpg");
    // The test itself puts the bytes at the path it was given, so that the next calls find that
    // name taken.
    Write("out/photo.jpg", "AAAA");

    EXPECT_EQ(Place(first, path), DropPlace::Existed);
    EXPECT_EQ(Text(path), Text(m_out) + "photo.jpg");

    // Another picture of the same size is no copy of the first.
    CString other = Write("in/photo[2].jpg", "AAAB");
    EXPECT_EQ(Place(other, path), DropPlace::Free);
    EXPECT_EQ(Text(path), Text(m_out) + "photo[1].jpg");
    Write("out/photo[1].jpg", "AAAB");
    // Dropped again, it is found under its number.
    EXPECT_EQ(Place(other, path), DropPlace::Existed);
    EXPECT_EQ(Text(path), Text(m_out) + "photo[1].jpg");

    // Both photo.jpg and photo[1].jpg are taken by other bytes, so the search goes on to 2. The 3
    // in the source's name is not used.
    CString third = Write("in/photo[3].jpg", "longer bytes");
    EXPECT_EQ(Place(third, path), DropPlace::Free);
    EXPECT_EQ(Text(path), Text(m_out) + "photo[2].jpg");
}

TEST_F(DropPlaceTest, EmptyOrMissingSourcesAreRefused)
{
    CString path;
    // An empty file gets the same answer as a missing one, although it can be opened.
    EXPECT_EQ(Place(Write("in/empty.jpg", ""), path), DropPlace::Unreadable);
    EXPECT_EQ(Place((m_dir.string() + "/in/none.jpg").c_str(), path), DropPlace::Unreadable);
}

TEST(CollectorPlacementTest, FarCoordinatesComeBack)
{
    EXPECT_EQ(CollectorWindowCoordinate(360), 360);
    EXPECT_EQ(CollectorWindowCoordinate(10000), 10000);
    // 10000 is the last value kept; beyond it the coordinate falls back to 100. Negative values
    // pass unchanged.
    EXPECT_EQ(CollectorWindowCoordinate(10001), 100);
    EXPECT_EQ(CollectorWindowCoordinate(-20), -20);
}

} // namespace
