/*
 * Pins the naming rules for sorted saving: which listed folders become rows, which row gets
 * selected, and how typed names, addresses and page titles turn into folder and file names. Inputs
 * are plain literals and no disk is touched; Rows and Texts carry lists into and out of CString so
 * results compare as std::string. The code-page hooks are the one piece of shared state, and a
 * test that needs two-byte characters holds a guard object for the rest of its scope.
 */
#include "tools/core/SortSaveRules.h"

#include "base/CharModel.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A two-byte code page in which 0x81-0x9F lead.
class TwoByteCodePage {
public:
    // The hooks are global, so this object must live as long as the calls that depend on them. The
    // destructor resets them, which keeps later tests on the default code page even when an
    // assertion returns early.
    TwoByteCodePage()
    {
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
        SetCodePageHooks(hooks);
    }
    ~TwoByteCodePage() { ResetCodePageHooks(); }
};

std::vector<std::string> Texts(const std::vector<CString>& rows)
{
    std::vector<std::string> texts;
    for (const CString& row : rows)
        texts.push_back(Text(row));
    return texts;
}

std::vector<CString> Rows(const std::vector<const char*>& texts)
{
    std::vector<CString> rows;
    for (const char* text : texts)
        rows.push_back(text);
    return rows;
}

TEST(SortSaveRowsTest, FoldersInListedOrderWithoutDotEntriesAndAtMostTheLimit)
{
    // Only the exact names "." and ".." are dropped, so "..." stays; notes.txt goes because its
    // folder flag is false. "zeta" before "Alpha" shows that nothing is sorted.
    std::vector<SortSaveEntry> listing = {
        {".", true}, {"..", true}, {"zeta", true}, {"notes.txt", false}, {"Alpha", true}, {"...", true},
    };
    EXPECT_EQ(Texts(SortSaveRows(listing)), (std::vector<std::string>{"zeta", "Alpha", "..."}));

    // The two dot entries must not use up the limit: of 602 entries the first 511 real folders
    // survive, "0" to "510".
    std::vector<SortSaveEntry> many = {{".", true}, {"..", true}};
    for (int i = 0; i < 600; i++)
        many.push_back({CString(std::to_string(i).c_str()), true});
    std::vector<CString> rows = SortSaveRows(many);
    ASSERT_EQ((int)rows.size(), kMaxSortSaveRows);
    EXPECT_EQ(kMaxSortSaveRows, 511);
    EXPECT_EQ(Text(rows.front()), "0");
    EXPECT_EQ(Text(rows.back()), "510");
}

TEST(SortSaveRowsTest, RowToSelectIsTheExactMatchElseTheFirst)
{
    // "news" stands before "News" on purpose: a match that ignored case would answer 1 for "News"
    // instead of 2. "NEWS" and "Work " match nothing and fall back to row 0.
    const std::vector<CString> rows = Rows({"Work", "news", "News", "2024_05_01"});
    struct Case {
        const char* category;
        int nRow;
    } cases[] = {
        {"News", 2}, {"news", 1}, {"2024_05_01", 3}, {"NEWS", 0}, {"", 0}, {"Work ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortSaveRowToSelect(rows, c.category), c.nRow) << c.category;
    // With no rows there is no first row to fall back to, hence -1.
    EXPECT_EQ(SortSaveRowToSelect({}, "News"), -1);
}

TEST(SortSaveRowsTest, NewNamesAreMatchedWithoutCaseAndLowerCasedOnceThereAreRows)
{
    // The name is both input and output. With no rows it keeps its case; with at least one row it
    // is lower-cased even when nothing matches, and it does not take over the spelling of the row
    // it matched ("NEWS" still gives "news").
    struct Case {
        std::vector<const char*> rows;
        const char* name;
        const char* kept;
        int nRow;
    } cases[] = {
        {{}, "News", "News", -1},
        {{"Work"}, "News", "news", -1},
        {{"Work", "NEWS"}, "News", "news", 1},
        {{"Work", "news"}, "nEwS", "news", 1},
        {{"Work"}, "WORK", "work", 0},
    };
    for (const Case& c : cases) {
        CString name = c.name;
        EXPECT_EQ(MatchFolderRow(Rows(c.rows), name), c.nRow) << c.name;
        EXPECT_EQ(Text(name), c.kept) << c.name;
    }
}

TEST(SortSaveFolderNameTest, TypedNamesBecomeOneFolderBelowTheRoot)
{
    // Each forbidden character becomes one underscore, so CR LF gives two. Device names get a
    // leading underscore, also when an extension follows, as in "lpt1.txt".
    struct Case {
        const char* answer;
        const char* name;
    } cases[] = {
        {"a/b", "a_b"},
        {"..\\..\\Windows", ".._.._Windows"},
        {"x:y*z?\"<>|", "x_y_z_____"},
        {"line\r\nbreak", "line__break"},
        {"CON", "_CON"},
        {"lpt1.txt", "_lpt1.txt"},
        {"News", "News"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(SortSaveFolderName(c.answer, 20)), c.name) << c.answer;

    // Names the file system would shorten into another folder (the parent,
    // the root itself) never survive as they are, whichever safe form the
    // name rule gives them.
    for (const char* answer : {".", "..", "...", "news.", "news ", " . "}) {
        std::string name = Text(SortSaveFolderName(answer, 20));
        EXPECT_TRUE(name.empty() || (name.back() != '.' && name.back() != ' ')) << answer << " -> " << name;
    }
}

TEST(SortSaveFolderNameTest, LongNamesAreCutSoAFileStillFitsBelowTheFolder)
{
    const int nRoot = 100;
    // Room left for the folder name: MAX_PATH less the terminating null, the 100 characters of the
    // root, a separator and the space kept for a file.
    const int nRoom = MAX_PATH - 1 - nRoot - 1 - kSortSaveFileRoom;
    // The strings below are built with nRoom - 1 characters; a negative count would turn into a
    // huge size.
    ASSERT_GT(nRoom, 2);

    EXPECT_EQ(Text(SortSaveFolderName(CString('a', 300), nRoot)), std::string(nRoom, 'a'));
    EXPECT_EQ(Text(SortSaveFolderName(CString('a', nRoom), nRoot)), std::string(nRoom, 'a'));

    // A cut that ends on a dot is made safe again and still fits.
    std::string dotted = std::string(nRoom - 1, 'a') + ".bbb";
    // The cut at nRoom falls right after the dot. Whatever replaces the dot may not push the name
    // past nRoom, and the letters before it must stay.
    std::string cut = Text(SortSaveFolderName(dotted.c_str(), nRoot));
    EXPECT_LE((int)cut.size(), nRoom);
    EXPECT_EQ(cut.substr(0, nRoom - 1), std::string(nRoom - 1, 'a'));
    EXPECT_NE(cut.back(), '.');

    // A root that leaves no room gives no name.
    EXPECT_EQ(Text(SortSaveFolderName("News", MAX_PATH - kSortSaveFileRoom)), "");

    TwoByteCodePage codePage;
    // The lead byte 0x81 would take the last free position and its trail byte would fall outside,
    // so both are dropped.
    std::string twoByte = std::string(nRoom - 1, 'a') + "\x81\x40" + "tail";
    EXPECT_EQ(Text(SortSaveFolderName(twoByte.c_str(), nRoot)), std::string(nRoom - 1, 'a'))
        << "a two-byte character is never split";
}

TEST(SortSaveFileNameTest, ExtensionSplitAtTheLastDotAfterTheFirstPosition)
{
    // A dot at position 0 belongs to the stem, so ".htm" has no extension, while "x." has the
    // extension ".".
    struct Case {
        const char* file;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"page.htm", "page", ".htm"}, {"a.b.html", "a.b", ".html"}, {".htm", ".htm", ""},
        {"noext", "noext", ""},       {"", "", ""},                 {"x.", "x", "."},
    };
    for (const Case& c : cases) {
        // Preset values show that both outputs are overwritten, even when the file has no
        // extension or no name.
        CString stem = "old", ext = "old";
        SplitFileExtension(c.file, stem, ext);
        EXPECT_EQ(Text(stem), c.stem) << c.file;
        EXPECT_EQ(Text(ext), c.ext) << c.file;
    }
}

TEST(SortSaveFileNameTest, UrlStems)
{
    // A trailing slash is dropped before the last segment is taken, and the query goes before the
    // extension: "c?x.y" gives "c". A '?' that opens the segment is kept, so "?q.x" only loses
    // ".x".
    struct Case {
        const char* url;
        const char* stem;
    } cases[] = {
        {"http://host/dir/page.php?id=3", "page"},
        {"http://host/img/logo.GIF", "logo"},
        {"http://host/dir/", "dir"},
        {"http://host", "host"},
        {"http://host/a.b/c?x.y", "c"},
        {"http://host/archive.tar.gz", "archive.tar"},
        {"file:///C:/pages/index.html", "index"},
        {"C:\\pages\\local.htm", "local"},
        {"about:blank", "about_blank"},
        {"http://host/?q=1", "?q=1"},
        {"?q.x", "?q"},
        {".hidden", ".hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(UrlFileStem(c.url)), c.stem) << c.url;

    TwoByteCodePage codePage;
    // 0x81 0x5C is one character: its trail byte is no separator.
    EXPECT_EQ(Text(UrlFileStem("http://h/d/\x81\x5Cname.htm")), "\x81\x5Cname");
    EXPECT_EQ(Text(UrlFileStem("http://h/\x81?x")), "\x81?x") << "the '?' is a trail byte";
}

TEST(SortSaveFileNameTest, TitleNames)
{
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"My Page", "My Page.htm"},
        {"", ".htm"},
        {"http://host/a.html", "http://host/a.html"},
        {"www.example.com", "www.example.com"},
        {"about:blank", "about:blank"},
        {"C:\\docs\\a.htm", "C:\\docs\\a.htm"},
        {"C:", "C:"},
        {"Re: news", "Re: news.htm"},
        {"HTTP://HOST/", "HTTP://HOST/.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(TitleFileName(c.title, ".htm")), c.name) << c.title;
}

} // namespace
