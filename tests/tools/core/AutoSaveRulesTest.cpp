/*
 * Checks the rules that turn an address, a title, a typed name or a category into file names,
 * extensions, folders and menu texts, without a window or a disk. Most tests walk a table of
 * inputs and expected results and name the failing row through SCOPED_TRACE. Names are cut and
 * cleaned by character, so the result depends on the code page in force; small guard objects
 * install one through process-wide hooks and take it away when they go out of scope. Two tests
 * with random bytes then check what has to hold for input no table lists: one safe name, inside
 * its root, with no character split.
 */
#include "tools/core/AutoSaveRules.h"

#include "base/CharModel.h"
#include "support/CStringText.h"
#include "tools/core/SaveNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Code page 932's lead bytes, and 1252, where no byte leads.
class CodePage932 {
public:
    // The hooks are in force exactly as long as the object lives. Nothing keeps the hooks that
    // were set before, so two of these objects should not overlap.
    CodePage932()
    {
        CCodePageHooks hooks = {};
        // 0x95, used throughout the tests, leads a two-byte character here. Bytes 0xA0 to 0xDF lie
        // between the two ranges and stand alone.
        hooks.IsLeadByte = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
        SetCodePageHooks(hooks);
    }
    ~CodePage932() { ResetCodePageHooks(); }
};

class CodePage1252 {
public:
    CodePage1252()
    {
        CCodePageHooks hooks = {};
        // Each byte is a character of its own, so the same text can be cut and searched at any
        // byte.
        hooks.IsLeadByte = [](unsigned char) { return false; };
        SetCodePageHooks(hooks);
    }
    ~CodePage1252() { ResetCodePageHooks(); }
};

// Joins both results with '|', so one comparison checks the name and the extension: "logo.GIF"
// gives "logo|.gif". An empty part shows as nothing on its side of the bar.
std::string FileName(const char* url, bool bByTitle = false, const char* title = "")
{
    CString name, ext;
    AutoSaveFileName(url, bByTitle, title, name, ext);
    return Text(name) + "|" + Text(ext);
}

TEST(AutoSaveFileNameTest, FromTheAddress)
{
    struct Case {
        const char* url;
        const char* result;  // name|extension
    } cases[] = {
        {"http://host/dir/page.php?id=3", "page|.htm"},
        {"http://host/img/logo.GIF", "logo|.gif"},
        {"http://host/a/b.html", "b|.html"},
        {"http://host/a/b.SHTML", "b|.shtml"},
        {"http://host/a/pic.jpeg", "pic|.jpeg"},
        // One trailing separator goes; a step without a dot has no extension.
        {"http://host/dir/", "dir|"},
        {"http://www.example.com/", "www.example|.htm"},
        // The query is cut before the extension is looked for.
        {"http://host/p?x=1.gif", "p|"},
        {"file:///C:/pics/a%20b.jpg", "a%20b|.jpg"},
        // A dot in front names no extension.
        {"http://host/.profile", ".profile|"},
        // Characters no name can hold, from the address too.
        {"http://host/a*b|c<d>\"e.htm", "a_b_c_d__e|.htm"},
        {"res://x.dll:7/y.htm", "y|.htm"},
        // Device names and what the file system would drop.
        {"http://host/con.htm", "_con|.htm"},
        {"http://host/Aux", "_Aux|"},
        {"http://host/LPT3.gif", "_LPT3|.gif"},
        {"http://host/dir/ab ", "ab_|"},
        {"http://host/com10.htm", "com10|.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FileName(c.url), c.result);
    }
}

TEST(AutoSaveFileNameTest, FromTheTitle)
{
    // The title gives the name and the address still gives the extension. "logo.gif" loses its
    // ending because it equals the extension ".gif"; "logo.GIF" does not equal it and stays whole.
    // An empty title falls back to the address.
    struct Case {
        const char* url;
        const char* title;
        const char* result;
    } cases[] = {
        {"http://host/dir/page.php?id=3", "A Page", "A Page|.htm"},
        {"http://host/dir/page.php?id=3", "", "page|.htm"},
        {"http://host/img/logo.GIF", "logo.gif", "logo|.gif"},
        // The ending goes only when it is the extension as written.
        {"http://host/img/logo.GIF", "logo.GIF", "logo.GIF|.gif"},
        {"http://host/x/page.html", "http://host/x/page.html", "page|.html"},
        {"http://host/x/", "http://host/x/", "http___host_x_|"},
        {"http://host/a.htm", "about:blank", "about_blank|.htm"},
        {"http://host/a.htm", "C:\\dir\\", "C__dir_|.htm"},
        {"http://host/a.htm", "C:\\dir\\file", "file|.htm"},
        {"http://host/a.htm", "Q: what? <yes>|no", "Q_ what_ _yes__no|.htm"},
        {"http://host/a.htm", "Line\r\nbreak", "Line__break|.htm"},
        {"http://host/a.htm", "NUL", "_NUL|.htm"},
        // An extension follows: the dots stay inside the name.
        {"http://host/a.htm", "Title...", "Title...|.htm"},
        {"http://host/dir/", "Title...", "Title___|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(FileName(c.url, true, c.title), c.result);
    }
}

TEST(AutoSaveFileNameTest, LongTitlesAreCutOnACharacterTo220Bytes)
{
    // "x" and two-byte characters: byte 220 is the first of one.
    std::string split = "x";
    // 301 bytes in all. The lead bytes sit at the odd positions 1, 3, 5 and so on, so position
    // 219, the 220th byte, is a lead byte and a cut after it would halve the character. Code page
    // 932 has to stop at 219 bytes.
    for (int i = 0; i < 150; i++)
        split += "\x95\x41";
    std::string plain(300, 'a');
    // In code page 932 these bytes pair up to 150 characters. 220 is even, so the cut falls
    // between two of them and no byte is lost.
    std::string highBytes(300, '\xE9');
    struct Case {
        const char* name;
        std::string title;
        bool b932;
        size_t nBytes;  // before the '_'
    } cases[] = {
        {"plain 932", plain, true, 220},
        {"plain 1252", plain, false, 220},
        {"split character 932", split, true, 219},
        {"same bytes 1252", split, false, 220},
        {"high bytes 932", highBytes, true, 220},
        {"high bytes 1252", highBytes, false, 220},
        {"exactly 220", std::string(220, 'b'), true, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result;
        if (c.b932) {
            // The guard has to be alive during the call; the expected text below is put together
            // from bytes and needs no code page.
            CodePage932 cp;
            result = FileName("http://host/p.htm", true, c.title.c_str());
        } else {
            CodePage1252 cp;
            result = FileName("http://host/p.htm", true, c.title.c_str());
        }
        // The '_' marks a name that was cut. Exactly 220 bytes still fit and get none, so the
        // longest name is 221 bytes.
        bool bCut = c.title.size() > 220;
        std::string expected = c.title.substr(0, c.nBytes) + (bCut ? "_" : "") + "|.htm";
        EXPECT_EQ(result, expected);
    }
}

TEST(AutoSaveFileNameTest, TwoByteCharactersAreNoSeparators)
{
    CodePage932 cp;
    // 0x95 0x5C is one character whose second byte is a backslash.
    EXPECT_EQ(FileName("http://host/d/\x95\\x.htm"), "\x95\\x|.htm");
    // The same for the title: the second byte 0x7C looks like '|' but belongs to the character and
    // must not become '_'.
    EXPECT_EQ(FileName("http://host/a.htm", true, "\x95|t"), "\x95|t|.htm");
}

TEST(AutoSaveRulesTest, TypedNamesAreSplitAndMadeSafe)
{
    // The split is at the last dot, so "x.tar.gz" keeps "x.tar" as its name. Unlike an address, a
    // typed name keeps an extension such as ".txt" or ".gz". A dot with nothing behind it is no
    // extension and turns into '_'.
    struct Case {
        const char* typed;
        const char* result;
    } cases[] = {
        {"My Page.HTML", "My Page|.html"},
        {"a/b.txt", "a_b|.txt"},
        {"noext", "noext|"},
        {"con.htm", "_con|.htm"},
        {"name.", "name_|"},
        {"x.tar.gz", "x.tar|.gz"},
        {"", "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CString name, ext;
        SplitTypedFileName(c.typed, name, ext);
        EXPECT_EQ(Text(name) + "|" + Text(ext), c.result);
    }
}

TEST(AutoSaveRulesTest, FormatsAndTheirExtensions)
{
    // The stored numbers 0 to 5 name a format; the others tried here fall back to the original
    // HTML. Format 3 on a local file becomes the whole page, but only for "file:" in lower case,
    // as the row with "FILE:" shows.
    struct FormatCase {
        int nStored;
        const char* url;
        int nFormat;
    } formats[] = {
        {0, "http://h/", AUTOSAVE_WHOLE_PAGE},     {1, "http://h/", AUTOSAVE_WEB_ARCHIVE},
        {2, "http://h/", AUTOSAVE_ORIGINAL_HTML},  {3, "http://h/", AUTOSAVE_WHOLE_CONTENT},
        {3, "file:///C:/a.htm", AUTOSAVE_WHOLE_PAGE}, {3, "FILE:///C:/a.htm", AUTOSAVE_WHOLE_CONTENT},
        {4, "http://h/", AUTOSAVE_HTML_ONLY},      {5, "http://h/", AUTOSAVE_TEXT},
        {9, "http://h/", AUTOSAVE_ORIGINAL_HTML},  {-1, "http://h/", AUTOSAVE_ORIGINAL_HTML},
        {6, "file:///C:/a.htm", AUTOSAVE_ORIGINAL_HTML},
    };
    for (const FormatCase& c : formats) {
        SCOPED_TRACE(std::to_string(c.nStored) + " " + c.url);
        EXPECT_EQ(AutoSaveFormat(c.nStored, c.url), c.nFormat);
    }

    // The original HTML takes the automatic extension as it is, even an empty one. The HTML
    // formats keep it when it is a page's own and use ".htm" otherwise, so ".gif" gives ".htm" and
    // ".shtml" stays. Archive and text have fixed extensions.
    struct ExtCase {
        int nFormat;
        const char* autoExt;
        const char* ext;
    } exts[] = {
        {AUTOSAVE_ORIGINAL_HTML, ".gif", ".gif"}, {AUTOSAVE_ORIGINAL_HTML, "", ""},
        {AUTOSAVE_ORIGINAL_HTML, ".shtml", ".shtml"},
        {AUTOSAVE_HTML_ONLY, ".gif", ".htm"},     {AUTOSAVE_HTML_ONLY, ".html", ".html"},
        {AUTOSAVE_HTML_ONLY, "", ".htm"},         {AUTOSAVE_WHOLE_PAGE, ".shtml", ".shtml"},
        {AUTOSAVE_WHOLE_PAGE, ".jpg", ".htm"},    {AUTOSAVE_WEB_ARCHIVE, ".html", ".mht"},
        {AUTOSAVE_TEXT, ".html", ".txt"},         {AUTOSAVE_TEXT, "", ".txt"},
    };
    for (const ExtCase& c : exts) {
        SCOPED_TRACE(std::to_string(c.nFormat) + " " + c.autoExt);
        EXPECT_EQ(Text(AutoSaveExtension(c.nFormat, c.autoExt)), c.ext);
    }
}

TEST(AutoSaveRulesTest, DecodeUrlEscapes)
{
    // The result is true as soon as the text holds a '%', even if nothing could be decoded, as in
    // "%2". "%00" stays as written, because a zero would end the string. A '?' that comes out of
    // "%3F" does not stop the decoding; one in the input does.
    struct Case {
        const char* in;
        bool bResult;
        const char* out;
    } cases[] = {
        {"", false, ""},
        {"plain", false, "plain"},
        {"a%20b", true, "a b"},
        {"%41%4a%4A%7e", true, "AJJ~"},
        {"%e9t%C3%A9", true, "\xE9t\xC3\xA9"},
        // What is no escape stays.
        {"%zz%4%", true, "%zz%4%"},
        {"%2", true, "%2"},
        {"%00x", true, "%00x"},
        // Nothing after the first '?' or '#' changes.
        {"a%20b?c%20d", true, "a b?c%20d"},
        {"a#%20?%20", true, "a#%20?%20"},
        {"%3F%23x?y", true, "?#x?y"},
        {"C%3A%5Cdir%5Cf", true, "C:\\dir\\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The text is decoded in place, so each case needs a string of its own.
        CString s = c.in;
        EXPECT_EQ(DecodeUrlEscapesText(s), c.bResult);
        EXPECT_EQ(Text(s), c.out);
    }
    EXPECT_EQ(Text(LocalFileOfUrl("file:///C:/pics/a%20b.gif")), "C:/pics/a b.gif");
    EXPECT_EQ(Text(LocalFileOfUrl("http://h/a%20b.gif")), "http://h/a b.gif");
}

TEST(AutoSaveRulesTest, SortedSaveAsksForTheCategory)
{
    // The Alt flag reverses the setting: shown with Alt does not ask, hidden with Alt does.
    // Whatever the flags say, a folder name that is empty or could not be used as written asks,
    // for example "..", "a/b", "con" or "x.".
    struct Case {
        bool bShow;
        bool bAlt;
        const char* folder;
        bool bAsks;
    } cases[] = {
        {true, false, "news", true},   {true, true, "news", false},  {false, false, "news", false},
        {false, true, "news", true},   {false, false, "", true},     {true, true, "", true},
        {false, false, "..", true},    {false, false, ".", true},    {false, false, "a\\b", true},
        {false, false, "a/b", true},   {false, false, "C:", true},   {false, false, "con", true},
        {false, false, "x.", true},    {false, false, " x ", true},  {false, false, "a b.c", false},
        {false, false, "2024_05_01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.bShow ? " show" : " hide") + (c.bAlt ? " alt" : ""));
        EXPECT_EQ(SortSaveAsks(c.bShow, c.bAlt, c.folder), c.bAsks);
    }
}

TEST(AutoSaveRulesTest, FoldersOfASave)
{
    EXPECT_EQ(Text(DateFolderName(2024, 5, 1)), "2024_05_01");
    // The year is padded to four digits, so the names have one length and sort by date.
    EXPECT_EQ(Text(DateFolderName(987, 12, 31)), "0987_12_31");
    // An empty category uses the default folder, any other the sort root; the site, if there is
    // one, is a further step below. A root without a closing backslash gets one. Separators inside
    // a category turn into '_', so "..\..\Windows" is the one folder ".._.._Windows".
    struct Case {
        const char* defaultDir;
        const char* sortRoot;
        const char* category;
        const char* site;
        const char* folder;
    } cases[] = {
        {"C:\\Save\\", "C:\\Sort\\", "", "", "C:\\Save\\"},
        {"C:\\Save\\", "C:\\Sort\\", "", "example", "C:\\Save\\example\\"},
        {"C:\\Save\\", "C:\\Sort\\", "news", "", "C:\\Sort\\news\\"},
        {"C:\\Save\\", "C:\\Sort\\", "2024_05_01", "example", "C:\\Sort\\2024_05_01\\example\\"},
        {"C:\\Save", "C:\\Sort", "news", "", "C:\\Sort\\news\\"},
        // Nothing leaves the root.
        {"C:\\Save\\", "C:\\Sort\\", "..", "", "C:\\Sort\\__\\"},
        {"C:\\Save\\", "C:\\Sort\\", "..\\..\\Windows", "", "C:\\Sort\\.._.._Windows\\"},
        {"C:\\Save\\", "C:\\Sort\\", "a/b", "..", "C:\\Sort\\a_b\\__\\"},
        {"C:\\Save\\", "C:\\Sort\\", "D:x", "", "C:\\Sort\\D_x\\"},
        {"C:\\Save\\", "C:\\Sort\\", "nul", "", "C:\\Sort\\_nul\\"},
        // A root that is not set gives no folder, not a relative one.
        {"", "C:\\Sort\\", "", "example", ""},
        {"C:\\Save\\", "", "news", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.site);
        EXPECT_EQ(Text(AutoSaveFolder(c.defaultDir, c.sortRoot, c.category, c.site)), c.folder);
    }
}

// Whatever bytes name a category or a site, the save's folder is one new
// step below the root, which the file system takes as written.
TEST(AutoSaveRulesTest, AnyCategoryStaysOneFolderInsideTheRoot)
{
    // A fixed seed gives the same names in each run, so a failure can be repeated.
    std::mt19937 random(20240501);
    // The literal is in two parts because a 'c' straight after \xE9 would be read as another hex
    // digit.
    const char kNasty[] = "\\/:*?\"<>|\r\n. \x95\xE9" "conCONlptLPT1aux";
    for (int nCodePage = 0; nCodePage < 2; nCodePage++) {
        for (int i = 0; i < 3000; i++) {
            std::string category;
            // 1 to 12 bytes. An empty category is left out, as it would go to the default folder
            // and not to the sort root.
            int n = 1 + (int)(random() % 12);
            for (int k = 0; k < n; k++) {
                // Mostly the characters that matter, sometimes any byte.
                char c = random() % 4 ? kNasty[random() % (sizeof(kNasty) - 1)] : (char)(1 + random() % 255);
                category += c;
            }
            std::string folder;
            if (nCodePage == 0) {
                CodePage932 cp;
                folder = Text(AutoSaveFolder("C:\\Save\\", "C:\\Sort\\", category.c_str(), ""));
            } else {
                CodePage1252 cp;
                folder = Text(AutoSaveFolder("C:\\Save\\", "C:\\Sort\\", category.c_str(), ""));
            }
            SCOPED_TRACE(category);
            // "C:\Sort\" is 8 characters long; what follows has to be the single new step.
            ASSERT_EQ(folder.compare(0, 8, "C:\\Sort\\"), 0);
            std::string step = folder.substr(8);
            // At least one byte of name and the closing backslash. These are ASSERTs because the
            // code below takes the last character off and then looks at the one before it.
            ASSERT_GE(step.size(), 2u);
            ASSERT_EQ(step.back(), '\\');
            step.pop_back();
            CString cstep = step.c_str();
            if (nCodePage == 0) {
                // The first guard ended with its block, so the code page has to be set again for
                // the checks, which also go by character.
                CodePage932 cp;
                EXPECT_TRUE(IsSafeFolderName(cstep));
                // A finished name passes through the replacement unchanged, so nothing was left
                // that would still have to be replaced.
                EXPECT_EQ(Text(ReplaceFileNameChars(cstep)), step);
                // The closing backslash is a character of its own, not the
                // second byte of the name's last one.
                const char* p = folder.c_str();
                const char* pLast = p;
                // Walks from the start, since a byte looked at alone does not tell whether it is a
                // second byte. If the name ended in a lone 0x95, it would take the backslash as
                // its second half and the last character would be 2 bytes long.
                while (*p) {
                    pLast = p;
                    p += CharByteLength(p);
                }
                EXPECT_EQ(p - pLast, 1);
            } else {
                CodePage1252 cp;
                EXPECT_TRUE(IsSafeFolderName(cstep));
                // No separator at all: no byte leads in this code page.
                EXPECT_EQ(step.find_first_of("\\/:*?\"<>|\r\n"), std::string::npos);
            }
            // Windows drops a dot or a space at the end of a name, so the folder made would not be
            // the one named here.
            EXPECT_NE(step.back(), '.');
            EXPECT_NE(step.back(), ' ');
            EXPECT_NE(step, "..");
        }
    }
}

// Whatever bytes the address and the title hold, the automatic name is one
// safe file name that ends with its extension as a whole character run.
TEST(AutoSaveRulesTest, AnyAddressAndTitleGiveOneSafeFileName)
{
    std::mt19937 random(7);
    const char kNasty[] = "\\/:*?\"<>|\r\n. %#\x95\xE9\x81" "conAUXhttp://www.gif";
    // Gives 0 to nMax - 1 bytes, so an empty text is among the cases. As above, three of four
    // bytes come from the difficult ones.
    auto Noise = [&](int nMax) {
        std::string text;
        int n = (int)(random() % (unsigned)nMax);
        for (int k = 0; k < n; k++)
            text += random() % 4 ? kNasty[random() % (sizeof(kNasty) - 1)] : (char)(1 + random() % 255);
        return text;
    };
    for (int nCodePage = 0; nCodePage < 2; nCodePage++) {
        for (int i = 0; i < 3000; i++) {
            std::string url = "http://host/" + Noise(30);
            // Each third title is empty, and the call below goes by title in each second round.
            // Over six rounds both kinds of title therefore meet both settings.
            std::string title = i % 3 ? Noise(300) : std::string();
            CString name, ext;
            // Held by pointers, not in a block, because the checks further down also go by
            // character and need the code page until the end of the round.
            std::unique_ptr<CodePage932> cp932;
            std::unique_ptr<CodePage1252> cp1252;
            if (nCodePage == 0)
                cp932 = std::make_unique<CodePage932>();
            else
                cp1252 = std::make_unique<CodePage1252>();
            AutoSaveFileName(url.c_str(), i % 2 == 0, title.c_str(), name, ext);
            SCOPED_TRACE(url + " | " + title);
            CString whole = name + ext;
            if (whole.IsEmpty())
                continue;
            EXPECT_TRUE(IsSafeFolderName(whole)) << Text(whole);
            // 220 bytes and the '_' that marks a cut.
            EXPECT_LE(name.GetLength(), 221);
            // The name's last character ends where the extension starts.
            const char* p = whole;
            const char* pEnd = p + name.GetLength();
            // Steps by character from the start. If the name ended in half a character, the last
            // step would take in the dot of the extension and p would land one past pEnd.
            while (p < pEnd)
                p += CharByteLength(p);
            EXPECT_EQ(p, pEnd) << Text(whole);
        }
    }
}

TEST(AutoSaveRulesTest, LongNamesLeaveRoomForTheNumberAndTheResourceFolder)
{
    CodePage932 cp;
    // The folder takes 3 + 150 + 1 = 154 bytes and the name below has 200, so the path is too long
    // in each case and the name has to be cut.
    CString folder = ("C:\\" + std::string(150, 'f') + "\\").c_str();
    std::string name;
    for (int i = 0; i < 100; i++)
        name += "\x95\x41";
    struct Case {
        int nReserve;
        int nTaken;  // names already there
        const char* tail;
    } cases[] = {
        {0, 0, ".htm"}, {20, 0, ".htm"}, {20, 1, "[1].htm"}, {20, 12, "[12].htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        int nCalls = 0;
        // The lambda answers whether a path is taken and says yes nTaken times. With 12 the plain
        // name and [1] to [11] are refused, and the thirteenth try, "[12].htm", is free.
        CString path = FreeNumberedPath(folder, name.c_str(), ".htm", c.nReserve,
                                        [&](const CString&) { return nCalls++ < c.nTaken; });
        ASSERT_FALSE(path.IsEmpty());
        // MAX_PATH counts the closing zero, so 259 bytes remain for the path and the reserve. With
        // 20 reserved the path may have 239.
        EXPECT_LE(path.GetLength() + c.nReserve, MAX_PATH - 1);
        // At most one byte short: a character is never split.
        EXPECT_GE(path.GetLength() + c.nReserve, MAX_PATH - 2);
        EXPECT_EQ(Text(path.Right((int)strlen(c.tail))), c.tail);
        // What is left of the name between the folder and the tail. It consists of two-byte
        // characters only, so an odd length would mean half of one. Without a reserve 259 - 154 -
        // 4 leaves 101 bytes, and 100 are used.
        CString cutName = path.Mid(folder.GetLength(), path.GetLength() - folder.GetLength() - (int)strlen(c.tail));
        EXPECT_EQ(cutName.GetLength() % 2, 0) << "the cut split a character";
    }
    // A folder that leaves no room for a name gives no file.
    CString deep = ("C:\\" + std::string(240, 'd') + "\\").c_str();
    // 3 + 240 + 1 = 244 bytes, and the reserve of 20 already goes past 259. The empty path is the
    // sign of failure, though no name was reported as taken.
    EXPECT_TRUE(FreeNumberedPath(deep, "name", ".htm", 20, [](const CString&) { return false; }).IsEmpty());
}

TEST(AutoSaveRulesTest, TheFileSaveFolderList)
{
    // "." and ".." are left out, and "Default" in any case. "defaults" is there to show that the
    // whole name is compared, not its beginning.
    std::vector<CString> found = {".", "..", "news", "Default", "DEFAULT", "default", "defaults", "my folder"};
    for (int i = 0; i < 300; i++)
        found.push_back(CString(("f" + std::to_string(i)).c_str()));
    std::vector<CString> listed = SortSaveMenuFolders(found);
    // The list ends at 256 entries although 303 names would qualify.
    ASSERT_EQ(listed.size(), 256u);
    EXPECT_EQ(Text(listed[0]), "news");
    EXPECT_EQ(Text(listed[1]), "defaults");
    EXPECT_EQ(Text(listed[2]), "my folder");
    EXPECT_EQ(Text(listed[3]), "f0");
    // Three names come before f0, so index 255 holds number 255 - 3 = 252.
    EXPECT_EQ(Text(listed[255]), "f252");

    EXPECT_EQ(Text(SortSaveMenuText(3, "my folder")), "3. my folder");
    // There and back: the number and the ". " behind it are taken off, and the rest keeps its
    // spaces, the double one too.
    EXPECT_EQ(Text(FolderOfSortSaveMenuText(SortSaveMenuText(12, "a b  c"))), "a b  c");
    // A text without a number in front is no folder entry and gives an empty name.
    EXPECT_EQ(Text(FolderOfSortSaveMenuText("nothing")), "");
}

} // namespace
