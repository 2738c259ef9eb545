/*
 * Checks the rules for dragged text and links: whether text is words or an address, what a dropped
 * link does, which inner address a redirecting link leads to, and what a saved text file is
 * called. Most tests walk a table of inputs and expected results. Two of them swap in a two-byte
 * code page to prove that trail bytes are not taken for separators. The file path tests work on a
 * real temporary folder, because a free name depends on which files already exist.
 */
#include "pages/core/DraggedItemRules.h"

#include "base/CharModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// A two-byte code page in which 0x81-0x9F lead, and a trail byte may be
// any byte, '\', '/', '|', '@' or '.' among them.
class TwoByteCodePage {
public:
    TwoByteCodePage()
    {
        // Zeroed first, so that the hooks not set here are null rather than garbage.
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
        SetCodePageHooks(hooks);
    }
    // The hooks live outside this object and would otherwise stay in force for later tests. As a
    // destructor this also runs when a failed ASSERT leaves the test early.
    ~TwoByteCodePage() { ResetCodePageHooks(); }
};

TEST(IsSearchText, WordsAgainstAddressesAndPaths)
{
    struct Case {
        // A dot, slash or '@' in first position does not count: "/usr" is searched and
        // "@start.com" is an address, while "./here" is an address because of its later slash. A
        // drive needs its colon at the end or before a slash, so "C:" is a path but "a: note" is
        // words.
        const char* text;
        bool bSearch;
    } cases[] = {
        {"word", true},
        {"two words", true},
        {"", true},
        {".hidden", true},
        {"/usr", true},
        {"./here", false},
        {"example.com", false},
        {"a/b", false},
        {"x.y/z", false},
        {"back\\slash", false},
        {"\\\\server", false},
        {"C:", false},
        {"C:\\dir\\file.txt", false},
        {"d:/dir", false},
        {"a: note", true},
        {"http://host", false},
        {"HTTP://host", false},
        // '@' makes words of what would be an address.
        {"someone@example.com", true},
        {"look at me@home.org/x", true},
        {"@start.com", false},
        {"http://user@host.com/", false},
        {"www.a@b.com", false},
        {"ftp.x@y.org", false},
        {"res://x@y/z", false},
        {"C:\\a@b.txt", false},
        {"about:blank", true},  // no dot, no slash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsSearchText(c.text), c.bSearch);
    }
}

TEST(IsSearchText, TrailBytesAreNoSeparators)
{
    TwoByteCodePage codePage;
    EXPECT_TRUE(IsSearchText("\x95\\\x95/"));    // two characters, no '\' or '/'
    // The first backslash belongs to the character begun by 0x95, but the one after 'a' is real
    // and makes this a path.
    EXPECT_FALSE(IsSearchText("\x95\\a\\b"));
    EXPECT_FALSE(IsSearchText("x\x95@y.com"));  // the '@' is a trail byte
    // Here the first '@' stands alone and counts; only the second is a trail byte.
    EXPECT_TRUE(IsSearchText("x@\x95@y.com"));
}

TEST(ChooseDraggedLinkAction, ScriptsClickThenWordsSearchThenTheClickSetting)
{
    struct Case {
        const char* url;
        // Decides only for links that are neither scripts nor words: "page.html" is opened when
        // false and clicked when true. A '#' at the very end means a click either way, while
        // "#part" leaves the choice to this flag.
        bool bSimu;
        DraggedLinkAction action;
    } cases[] = {
        {"javascript:go()", false, DraggedLinkAction::ClickScript},
        {"JavaScript:go()", true, DraggedLinkAction::ClickScript},
        {"VBScript:x", false, DraggedLinkAction::ClickScript},
        {"mailto:a@b.com", false, DraggedLinkAction::ClickScript},
        {"MAILTO:someone", false, DraggedLinkAction::ClickScript},
        {"http://h/?go=javascript:x", false, DraggedLinkAction::ClickScript},
        {"word", false, DraggedLinkAction::Search},
        {"name@host.org", true, DraggedLinkAction::Search},
        {"http://host/page.html", false, DraggedLinkAction::Open},
        {"http://host/page.html", true, DraggedLinkAction::Click},
        {"http://host/page.html#", false, DraggedLinkAction::Click},
        {"http://host/page.html#", true, DraggedLinkAction::Click},
        {"http://host/page.html#part", false, DraggedLinkAction::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.bSimu ? " simulated" : ""));
        EXPECT_EQ(ChooseDraggedLinkAction(c.url, c.bSimu), c.action);
    }
}

TEST(JumpTarget, TheEarliestInnerAddressFromPositionSix)
{
    struct Case {
        const char* url;
        const char* target;
    } cases[] = {
        {"http://jump.example/go?to=http://target.example/a", "http://target.example/a"},
        {"http://j/r?u=https://secure/x", "https://secure/x"},
        // The earlier of two inner addresses, whatever their schemes.
        {"http://j/r?u=https://first/&v=http://second/", "https://first/&v=http://second/"},
        {"http://j/r?u=http://first/&v=https://second/", "http://first/&v=https://second/"},
        {"http://j/r?f=file://c/x&u=ftp://h/", "file://c/x&u=ftp://h/"},
        {"http://j/r?u=ftp://files/pub", "ftp://files/pub"},
        {"http://plain.example/page", "http://plain.example/page"},
        {"https://plain.example/page", "https://plain.example/page"},
        // Its own scheme before position 6 is not an inner address.
        {"ftp://x", "ftp://x"},
        {"abhttp://x", "abhttp://x"},
        {"abcdefhttp://x", "http://x"},
        // "://" inside, but no scheme the cut knows.
        {"http://j/r?u=gopher://x", "http://j/r?u=gopher://x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(std::string(JumpTarget(c.url)), c.target);
    }
}

TEST(SaveNames, ProposedNameCutsAtTheFirstBadCharacterAndIsSafe)
{
    struct Case {
        const char* text;
        // If the very first character is bad, a cut would leave nothing, so the bad characters are
        // replaced by '_' instead. Device names get a leading '_' in any letter case and even
        // before an extension, but "com0" and "com10" are no devices. Dots and blanks at the end
        // become one '_' each, so ". . " gives four.
        const char* name;
    } cases[] = {
        {"some words", "some words"},
        {"left/right", "left"},
        {"/starts/with/slash", "_starts_with_slash"},
        {"line one\r\nline two", "line one"},
        {"con", "_con"},
        {"NUL.txt", "_NUL.txt"},
        {"Com1", "_Com1"},
        {"lpt9 .x", "_lpt9 .x"},
        {"console", "console"},
        {"com10", "com10"},
        {"com0", "com0"},
        {"ends with dots...", "ends with dots___"},
        {"ends with blank. . ", "ends with blank____"},
        // The file system would take "con. " for the device; "con__" it keeps.
        {"con. ", "con__"},
        {"a.b", "a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(ProposedSaveTextName(c.text)), c.name);
    }

    // A long text proposes its front, short enough for ".txt" in a path.
    std::string longText(1 << 20, 'w');
    CString name = ProposedSaveTextName(longText.c_str());
    // Guards against a cut that is far too short; the next check gives the upper limit.
    EXPECT_GT(name.GetLength(), 200);
    // MAX_PATH, 260 on Windows, includes the terminating null. That leaves 259 characters, and 255
    // for the name once ".txt" is added.
    EXPECT_LE(name.GetLength() + 4, MAX_PATH - 1);
}

TEST(SaveNames, AutoSaveNameFromTheTitle)
{
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"A Page Title", "A Page Title"},
        {"Q: what? <yes>|no", "Q_ what_ _yes__no"},
        {"http://host/dir/page.html", "page.html"},
        {"http://host/dir/", "http___host_dir_"},
        {"www.example.com", "www.example.com"},
        {"about:blank", "about_blank"},
        {"C:\\dir\\file.htm", "file.htm"},
        {"C:\\dir\\", "C__dir_"},
        {"file://C:\\x\\y.htm", "C__x_y.htm"},  // the last '/' wins over the '\\'
        {"res://dll/", "res___dll_"},
        // A title that only looks like a path is cut nowhere.
        {"Not http://an/address", "Not http___an_address"},
        {"AUX", "_AUX"},
        {"Title...", "Title___"},
        {"http://host/con.htm", "_con.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(std::string(AutoSaveTextName(c.title)), c.name);
    }
}

TEST(SaveNames, TwoByteCharactersStayWhole)
{
    TwoByteCodePage codePage;
    // "\x95\\" and "\x95|" are characters, not a backslash or a bar.
    EXPECT_EQ(std::string(ReplaceFileNameChars("\x95\\a\\\x95|")), "\x95\\a_\x95|");
    // The first '/' is a trail byte, so the cut falls at the second one, after 'x'.
    EXPECT_EQ(std::string(ProposedSaveTextName("\x95/x/y")), "\x95/x");
    // The last real '/' is the one after "h"; taking the final byte for a slash would leave an
    // empty last part.
    EXPECT_EQ(std::string(AutoSaveTextName("http://h/\x95/")), "\x95/");
    // A cut never ends on a lead byte.
    EXPECT_EQ(std::string(CutToBytes("ab\x95\x40", 3)), "ab");
    // With room for four bytes the whole two-byte character fits, where three bytes left only
    // "ab".
    EXPECT_EQ(std::string(CutToBytes("ab\x95\x40", 4)), "ab\x95\x40");
    EXPECT_EQ(std::string(CutToBytes("abc", 0)), "");
    std::string longText;
    for (int i = 0; i < 300; i++)
        longText += "\x95\x41";
    // One single byte followed by 300 pairs makes 601 bytes, so a cut between characters has a
    // length of 1 + 2k, which is odd.
    CString name = ProposedSaveTextName(("x" + longText).c_str());
    ASSERT_GT(name.GetLength(), 200);
    EXPECT_EQ(name.GetLength() % 2, 1) << "the cut split a character";
}

class FreeTextFilePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps runs at the same time out of each other's folders; SetUp makes a
        // new folder for each test.
        m_dir = std::filesystem::temp_directory_path() / ("kv-dragsave-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir);
        // The slash is needed because the expected paths are the folder text and the name joined
        // with nothing between them.
        m_folder = (m_dir.string() + "/").c_str();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CString Free(const CString& name)
    {
        // The test supplies the existence check, here a look at the real disk, so files made by
        // Touch count as taken.
        return FreeTextFilePath(m_folder, name, [](const CString& path) {
            return std::filesystem::exists(std::string((LPCTSTR)path));
        });
    }
    // The temporary stream closes at the end of the statement, so the file is there before the
    // next call to Free.
    void Touch(const CString& path) { std::ofstream((LPCTSTR)path) << "x"; }

    std::filesystem::path m_dir;
    CString m_folder;
};

TEST_F(FreeTextFilePathTest, NumbersFollowTheNameUntilOneIsFree)
{
    CString first = Free("Title");
    EXPECT_EQ(std::string(first), std::string(m_folder) + "Title.txt");
    // Free only proposes a path and creates nothing. Without this step the next call would return
    // "Title.txt" again.
    Touch(first);
    CString second = Free("Title");
    EXPECT_EQ(std::string(second), std::string(m_folder) + "Title[1].txt");
    Touch(second);
    EXPECT_EQ(std::string(Free("Title")), std::string(m_folder) + "Title[2].txt");
    // Numbering belongs to one name; taken "Title" files do not affect "Other".
    EXPECT_EQ(std::string(Free("Other")), std::string(m_folder) + "Other.txt");
}

TEST_F(FreeTextFilePathTest, LongNamesAreCutToFitThePath)
{
    std::string longName(400, 'n');
    CString path = Free(longName.c_str());
    ASSERT_FALSE(path.IsEmpty());
    // The name is cut just enough to fill the path to its last usable character.
    EXPECT_EQ(path.GetLength(), MAX_PATH - 1);
    EXPECT_EQ(std::string(path.Right(4)), ".txt");
    Touch(path);
    CString next = Free(longName.c_str());
    EXPECT_EQ(next.GetLength(), MAX_PATH - 1);
    // The number takes its room from the name, not from the extension, so the total length stays
    // the same.
    EXPECT_EQ(std::string(next.Right(7)), "[1].txt");

    // A cut that ends in a dot turns it into '_'.
    int nRoom = MAX_PATH - 1 - m_folder.GetLength() - 4;
    // The dot is placed as the last character that still fits, so the cut removes "tail" and
    // leaves a name ending in a dot.
    std::string dotted = std::string(nRoom - 1, 'd') + ".tail";
    CString cut = Free(dotted.c_str());
    EXPECT_EQ(std::string(cut), std::string(m_folder) + std::string(nRoom - 1, 'd') + "_.txt");

    // A folder that leaves no room gives no file at all.
    std::string deep(MAX_PATH, 'f');
    // The callback reports every path as free, so the empty result can come only from the folder's
    // length.
    EXPECT_TRUE(FreeTextFilePath(deep.c_str(), "name", [](const CString&) { return false; }).IsEmpty());
}

} // namespace
