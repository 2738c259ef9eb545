/*
 * Runs the string rules behind mailing a page, opening a mail program and handing a page to an
 * editor. Each test feeds literal inputs to plain functions and compares the returned text, so no
 * mail program, registry or page is involved and no state passes between tests. CString results go
 * through S so that gtest compares and prints them as std::string. The editor rule takes its cache
 * lookup as a callable, which lets a lambda stand for the cache.
 */
#include "tools/core/MailRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const CString& s)
{
    return std::string((LPCTSTR)s);
}

} // namespace

// A file: address wins over the title and gives a path with backslashes, its %20 left undecoded,
// unlike HtmlEditorTarget further down. A title that differs from the address is returned
// unaltered, even with "..\" in it: turning a name into a file name is MailPagePath's part.
TEST(MailRulesTest, PageNamesComeFromTheLocalPathTheTitleOrTheAddressesLastPart)
{
    struct Case {
        const char* url;
        const char* title;
        const char* name;
        BOOL bLocal;
    } cases[] = {
        {"file:///C:/pages/my%20page.html", "ignored", "C:\\pages\\my%20page.html", TRUE},
        {"http://127.0.0.1/a/b.html", "A Title", "A Title", FALSE},
        // Without a title the engine names the page by its address.
        {"http://127.0.0.1/a/b.html", "http://127.0.0.1/a/b.html", "b.html", FALSE},
        {"http://127.0.0.1/a/dir/", "http://127.0.0.1/a/dir/", "dir", FALSE},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", "127.0.0.1_8080", FALSE},
        {"https://x/y", "..\\..\\evil", "..\\..\\evil", FALSE},
        {"file:", "", "", TRUE},
    };
    for (const Case& c : cases) {
        // Starts at -1, neither TRUE nor FALSE, so a MailPageName that leaves the out parameter
        // unset fails the check below.
        BOOL bLocal = -1;
        EXPECT_EQ(S(MailPageName(c.url, c.title, bLocal)), c.name) << c.url << " / " << c.title;
        EXPECT_EQ(bLocal, c.bLocal) << c.url;
    }
}

TEST(MailRulesTest, TheMailedCopyIsASafeNameInTheFolderAndATooLongPathIsRefused)
{
    // The folder ends in its backslash; the expected paths are this text, the cleaned name and
    // ".html".
    const CString folder = "C:\\temp\\kvmail1\\";
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"A Title", "C:\\temp\\kvmail1\\A Title.html"},
        // Separators and dots of a title never leave the folder.
        {"..\\..\\Windows\\win", "C:\\temp\\kvmail1\\.._.._Windows_win.html"},
        {"../x:y*z?\"<>|", "C:\\temp\\kvmail1\\.._x_y_z_____.html"},
        {"..", "C:\\temp\\kvmail1\\__.html"},
        {"CON", "C:\\temp\\kvmail1\\_CON.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(MailPagePath(folder, c.name)), c.path) << c.name;

    // The 5 is the length of ".html". With the 16 characters of the folder, a name of kMaxMailPath
    // - 21 letters fills the path exactly, and one more letter gives an empty string.
    int nRoom = kMaxMailPath - folder.GetLength() - 5;
    CString fits(std::string((size_t)nRoom, 'a').c_str());
    EXPECT_EQ(MailPagePath(folder, fits).GetLength(), kMaxMailPath);
    EXPECT_TRUE(MailPagePath(folder, fits + "a").IsEmpty()) << "refused, not cut";
}

TEST(MailRulesTest, TheBaseLinePointsAtThePagesFolder)
{
    // All after the last slash goes, query included. A quote in the folder part becomes %22, since
    // a raw one would end the HREF attribute.
    EXPECT_EQ(S(MailBaseLine("http://127.0.0.1/a/b.html?q=1")), "<BASE HREF=\"http://127.0.0.1/a/\">\n");
    EXPECT_EQ(S(MailBaseLine("http://h/x\"y/z")), "<BASE HREF=\"http://h/x%22y/\">\n");
}

TEST(MailRulesTest, ALinksSubjectAndBodyAreEncodedSoNothingLeavesTheirFields)
{
    EXPECT_EQ(S(MailtoLinkAddress("b.html.htm", "http://127.0.0.1/a/b.html")),
              "mailto:?subject=b.html.htm&body=http%3A%2F%2F127.0.0.1%2Fa%2Fb.html");
    // A title with quotes, blanks and '&' can neither end the argument nor add a field.
    CString mailto = MailtoLinkAddress("say \"hi\" & cc=x@y.htm", "http://h/?a=1&cc=z");
    // The one raw '&' left is the field separator before "body"; those of the title and the
    // address have become %26.
    EXPECT_EQ(S(mailto), "mailto:?subject=say%20%22hi%22%20%26%20cc%3Dx%40y.htm"
                         "&body=http%3A%2F%2Fh%2F%3Fa%3D1%26cc%3Dz");
    // High bytes are encoded one by one as they stand, without a conversion to UTF-8, and "-._~"
    // stay plain.
    EXPECT_EQ(S(MailtoEncode("\xC4\xE3-._~")), "%C4%E3-._~");
}

// After a quoted program the arguments keep their leading blank, as in " /m"; a split at the first
// blank uses that blank up, giving "/m %1".
TEST(MailRulesTest, CommandsSplitAtTheQuotesOrTheFirstBlank)
{
    struct Case {
        const char* command;
        BOOL bQuotedOnlyAtStart;
        const char* program;
        const char* args;
    } cases[] = {
        {"\"C:\\Program Files\\Mail\\mail.exe\" /m \"%1\"", FALSE, "C:\\Program Files\\Mail\\mail.exe", " /m \"%1\""},
        {"C:\\mail\\mail.exe /m %1", FALSE, "C:\\mail\\mail.exe", "/m %1"},
        {"mail.exe", FALSE, "mail.exe", ""},
        {"\"mail.exe\"", FALSE, "mail.exe", ""},
        // A quote later in the text: the quoted part is the program...
        {"C:\\mail.exe \"%1\"", FALSE, "%1", ""},
        // ...unless the quoted form is taken only at the start.
        {"C:\\mail.exe \"%1\"", TRUE, "C:\\mail.exe", "\"%1\""},
        {"\"unclosed", FALSE, "unclosed", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start non-empty, so "mail.exe" passes only if SplitCommand really clears
        // args.
        CString program = "x", args = "x";
        SplitCommand(c.command, program, args, c.bQuotedOnlyAtStart);
        EXPECT_EQ(S(program), c.program) << c.command;
        EXPECT_EQ(S(args), c.args) << c.command;
    }
}

// A second %1 stays as it is. Without any %1 the address goes in front, followed by a blank and
// the arguments; arguments of blanks alone count as empty.
TEST(MailRulesTest, TheMailtoAddressTakesThePlaceOfTheFirstPercentOne)
{
    const CString m = "mailto:?subject=s&body=b";
    struct Case {
        const char* args;
        const char* result;
    } cases[] = {
        {" \"%1\"", " \"mailto:?subject=s&body=b\""},
        {"/m %1 /x %1", "/m mailto:?subject=s&body=b /x %1"},
        {"", "mailto:?subject=s&body=b"},
        {"  ", "mailto:?subject=s&body=b"},
        {"/compose", "mailto:?subject=s&body=b /compose"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(MailtoArguments(c.args, m)), c.result) << c.args;
}

TEST(MailRulesTest, EditorsGetTheCachedFileTheAddressOrTheLocalPath)
{
    // Knows one address, without a fragment, so the first case passes only if "#part" is cut
    // before the lookup. On FALSE the page's own address is the target.
    auto cache = [](const CString& url, CString& file) {
        if (url != "http://h/p.html")
            return FALSE;
        file = "C:\\cache\\p[1].html";
        return TRUE;
    };
    // The second to fourth programs get the address although the cache holds that page. A file:
    // address becomes a path with its %20 decoded and its fragment cut.
    struct Case {
        const char* program;
        const char* url;
        const char* target;
    } cases[] = {
        {"C:\\edit\\kvedit.exe", "http://h/p.html#part", "C:\\cache\\p[1].html"},
        {"C:\\Office\\WinWord.exe", "http://h/p.html", "http://h/p.html"},
        {"C:\\x\\dreamweaver.EXE", "http://h/p.html", "http://h/p.html"},
        {"C:\\x\\FrontPage\\fp.exe", "http://h/p.html#a", "http://h/p.html"},
        {"C:\\edit\\kvedit.exe", "http://h/missing.html", "http://h/missing.html"},
        // A "#" in first place is no fragment.
        {"C:\\edit\\kvedit.exe", "#x", "#x"},
        {"C:\\edit\\kvedit.exe", "file:///C:/my%20pages/a.html#top", "C:\\my pages\\a.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(HtmlEditorTarget(c.program, c.url, cache)), c.target) << c.program << " " << c.url;
}
