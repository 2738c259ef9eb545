/*
 * Covers saving a whole web page: resolving references, naming files, scanning and rewriting tags,
 * running the save job and building an MHTML archive. The scanner is opened on a text, stepped
 * with FindNextTag, and read through Result once the scan has ended. The job starts from a list of
 * picture addresses, finds further resources in the saved page, copies them from the cache into a
 * resource folder and points the page at the copies. FakeFiles stands in for disk and cache, so
 * tests can make a single step fail and compare the bytes left behind.
 */
#include "tools/core/Mhtml.h"
#include "tools/core/WholeContent.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

TEST(ResolveRelativeUrlTest, ReferencesResolveAsAddressesDo)
{
    // The base ends in a slash and the root does not; both are passed this way throughout.
    const char* const kBase = "http://host/dir/sub/";
    const char* const kRoot = "http://host";
    // Surplus ".." steps stop at the host, and dots inside a query are left alone ("w=../2").
    // "//cdn.example" takes only the scheme from the base. References with their own scheme and
    // UNC paths come back unchanged.
    static const struct {
        const char* ref;
        const char* expected;
    } kCases[] = {
        {"a.gif", "http://host/dir/sub/a.gif"},
        {"./a.gif", "http://host/dir/sub/a.gif"},
        {"../img/a.gif", "http://host/dir/img/a.gif"},
        {"../../x", "http://host/x"},
        {"../../../../x", "http://host/x"},
        {"img/./b/../c.png", "http://host/dir/sub/img/c.png"},
        {"/x.css", "http://host/x.css"},
        {"/a/../b.css", "http://host/b.css"},
        {"//cdn.example/lib/../s.js", "http://cdn.example/s.js"},
        {"pic.php?id=3&w=../2", "http://host/dir/sub/pic.php?id=3&w=../2"},
        {"a.gif#top", "http://host/dir/sub/a.gif#top"},
        {"?q=1", "http://host/dir/sub/?q=1"},
        {"https://other/a.gif", "https://other/a.gif"},
        {"data:image/gif;base64,R0lG", "data:image/gif;base64,R0lG"},
        {"\\\\server\\share\\a.gif", "\\\\server\\share\\a.gif"},
        {"img:1.gif", "img:1.gif"},  // a scheme, as an address reads it
        {"1:x.gif", "http://host/dir/sub/1:x.gif"},  // not a scheme: starts with a digit
    };
    for (const auto& c : kCases) {
        // ResolveRelativeUrl overwrites its argument, so each case needs its own copy.
        CString ref = c.ref;
        ResolveRelativeUrl(kBase, kRoot, ref);
        EXPECT_STREQ(c.expected, (LPCTSTR)ref) << c.ref;
    }
}

TEST(ResolveRelativeUrlTest, BaseQueryAndFragmentAreDropped)
{
    CString ref = "b.gif";
    ResolveRelativeUrl("http://host/a/?x=1/2#f", "http://host", ref);
    EXPECT_STREQ("http://host/a/b.gif", (LPCTSTR)ref);
}

TEST(WholeContentNamesTest, BaseUrlRootAndName)
{
    // Base and name treat a query differently. The base is cut before it, but the name follows the
    // last slash of the whole address, so "p.php?next=/a/b" is named "b". A bare host serves as
    // the name when there is no path.
    static const struct {
        const char* url;
        const char* base;
        const char* root;
        const char* name;
    } kCases[] = {
        {"http://host/dir/page.asp?x=1", "http://host/dir/", "http://host", "page.asp"},
        {"http://host/dir/p.php?next=/a/b", "http://host/dir/", "http://host", "b"},
        {"http://host", "http://host/", "http://host", "host"},
        {"http://host/", "http://host/", "http://host", "host"},
        {"http://host:8080/a/b.html#x/y", "http://host:8080/a/", "http://host:8080", "y"},
    };
    for (const auto& c : kCases) {
        CString base = WholeContentBaseUrl(c.url);
        EXPECT_STREQ(c.base, (LPCTSTR)base) << c.url;
        // The root is derived from the base just computed, not from the page address.
        EXPECT_STREQ(c.root, (LPCTSTR)WholeContentSiteRoot(base)) << c.url;
        EXPECT_STREQ(c.name, (LPCTSTR)WholeContentBaseName(c.url)) << c.url;
    }
}

// An address cannot close the header's comment and put markup into the page.
TEST(WholeContentNamesTest, HeaderKeepsTheAddressInsideItsComment)
{
    EXPECT_EQ(WholeContentHeader("http://host/dir/"), "<!--Download from http://host/dir/ -->\r\n");
    std::string header = WholeContentHeader("http://host/--><script>x()</script>---/");
    // The search starts after the opening "<!--". The first "--" it meets must be the closing
    // "-->" plus CR LF, five characters from the end, so the dashes in the address no longer stand
    // side by side.
    EXPECT_EQ(header.find("--", 4), header.size() - 5) << header;
}

// Every tag of the text with the value of one attribute, "name:value;".
std::string ScanAll(const std::string& text, const char* attr)
{
    CHtmlTagScanner scanner;
    // Open gets FALSE here because the text is only read; the tests that edit and call Result pass
    // TRUE.
    scanner.Open(text, FALSE);
    std::string seen;
    // A tag without the attribute still adds "name:;", so the result also shows how many tags were
    // visited.
    while (scanner.FindNextTag({"img", "a", "script"})) {
        CString value;
        scanner.GetAttribute(value, attr);
        seen += std::string((LPCTSTR)scanner.GetTagName()) + ":" + (LPCTSTR)value + ";";
    }
    return seen;
}

TEST(HtmlTagScannerTest, AttributesAreReadByWholeName)
{
    // "lowsrc" must not answer for "src", nor may "src=" inside a quoted alt text. Spaces around
    // the value are trimmed, tag names come back in lower case, and a tag without its closing '>'
    // is not reported.
    static const struct {
        const char* text;
        const char* seen;
    } kCases[] = {
        {"<IMG SRC=a.gif>", "img:a.gif;"},
        {"<img lowsrc=\"low.gif\" src=\"a.gif\">", "img:a.gif;"},
        {"<img lowsrc=\"low.gif\">", "img:;"},
        {"<img alt=\"x src=no.gif\" src='b.gif'>", "img:b.gif;"},
        {"<img\tsrc = \" c.gif \"\r\n>", "img:c.gif;"},
        {"<img\nsrc=d.gif alt=x>", "img:d.gif;"},
        {"<img src>", "img:;"},
        {"<p src=x.gif><a src=y>", "a:y;"},
        {"<!-- <img src=hidden.gif> --><img src=shown.gif>", "img:shown.gif;"},
        {"<!-<img src=after.gif>", "img:after.gif;"},
        {"<img src=cut.gif", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.seen, ScanAll(c.text, "src")) << c.text;
}

// Comments without an end: each "<!-" is passed over alone, the tags after
// it still count; a page made of them is scanned in one pass, not in their
// square (a megabyte of them would hold the worker, and the close, for hours).
TEST(HtmlTagScannerTest, UnendedCommentsAreScannedOnce)
{
    EXPECT_EQ("img:a.gif;img:b.gif;", ScanAll("<!- <img src=a.gif> <!- x <img src=b.gif> <!-", "src"));
    // Here a "-->" does exist, so the picture before it stays hidden although an unended "<!-"
    // comes first; the one after it counts.
    EXPECT_EQ("img:c.gif;", ScanAll("<!- <!-- <img src=no.gif> --> <img src=c.gif>", "src"));
    std::string text;
    // This makes 600000 bytes without a single "-->". Searching for an end from each opener would
    // take about 200000 passes of 300000 bytes on average, some 60 billion steps.
    for (int i = 0; i < 200000; i++)
        text += "<!-";
    text += "<img src=last.gif>";
    CHtmlTagScanner scanner;
    scanner.Open(text, TRUE);
    ASSERT_TRUE(scanner.FindNextTag({"img"}));
    EXPECT_TRUE(scanner.SetAttribute("src", "f/last.gif"));
    // The scan runs to its end before Result is read, and the text in front of the tag must come
    // back byte for byte. The new value is written in double quotes even though the old one had
    // none.
    EXPECT_FALSE(scanner.FindNextTag({"img"}));
    EXPECT_EQ(scanner.Result(), text.substr(0, 600000) + "<img src=\"f/last.gif\">");
}

// The header goes after a UTF-8 page's byte-order mark, which must lead.
TEST(HtmlTagScannerTest, TheHeaderFollowsAByteOrderMark)
{
    // The second round has no mark, so the header then comes first in the page.
    for (const std::string& bom : {std::string("\xEF\xBB\xBF"), std::string()}) {
        CHtmlTagScanner scanner;
        scanner.Open(bom + "<p>x</p>", TRUE);
        scanner.InsertAtStart("<!--h-->");
        EXPECT_FALSE(scanner.FindNextTag({"img"}));
        EXPECT_EQ(scanner.Result(), bom + "<!--h--><p>x</p>");
    }
}

// A whole page's name is taken by its file or by its resource folder, so
// that a second page never writes its pictures into the first one's.
TEST(WholeContentNamesTest, AWholePageNeedsItsFileAndItsFolderFree)
{
    EXPECT_STREQ("C:\\s\\x_files\\", (LPCTSTR)WholePageResourceFolder("C:\\s\\x.htm"));
    // Only the extension of the file name is removed; dots in the folder or earlier in the name
    // stay.
    EXPECT_STREQ("C:\\s.d\\x.y_files\\", (LPCTSTR)WholePageResourceFolder("C:\\s.d\\x.y.html"));
    EXPECT_STREQ("C:\\s\\x_files\\", (LPCTSTR)WholePageResourceFolder("C:\\s\\x"));
    // x.htm is not on this disk, but its folder x_files is, so the plain name counts as taken.
    // x[1] fails for the same reason, which leaves x[2]; y has neither and keeps its plain name.
    std::set<std::string> disk = {"C:\\s\\x.html", "C:\\s\\x_files", "C:\\s\\x[1]_files"};
    auto exists = [&](const CString& p) { return disk.count((LPCTSTR)p) != 0; };
    auto taken = [&](const CString& p) { return WholePageNameTaken(p, exists); };
    EXPECT_STREQ("C:\\s\\x[2].htm", (LPCTSTR)FreeNumberedPath("C:\\s\\", "x", ".htm", 20, taken));
    EXPECT_STREQ("C:\\s\\y.htm", (LPCTSTR)FreeNumberedPath("C:\\s\\", "y", ".htm", 20, taken));
}

TEST(HtmlTagScannerTest, WriteBackChangesOnlyTheAttributeSet)
{
    // The text mixes a commented tag, odd spacing, a second picture and an unclosed tag.
    // Everything except the one value set below has to come through unchanged.
    const std::string text = "<html><!-- <img src=a.gif> -->\r\n<IMG lowsrc=l.gif SRC = 'a.gif' alt=\"A\">"
                             "<img src=b.gif>tail<unclosed src=z";
    CHtmlTagScanner scanner;
    scanner.Open(text, TRUE);
    scanner.InsertAtStart("<!--head-->");
    while (scanner.FindNextTag({"img"})) {
        CString value;
        scanner.GetAttribute(value, "src");
        // The commented a.gif is never visited, so exactly one tag is edited.
        if (value == "a.gif") {
            EXPECT_TRUE(scanner.SetAttribute("src", "f/a.gif"));
        }
        // SetAttribute replaces an existing attribute and does not add one; for a name the tag
        // lacks it returns FALSE and leaves the text alone.
        EXPECT_FALSE(scanner.SetAttribute("width", "1"));
    }
    EXPECT_EQ("<!--head--><html><!-- <img src=a.gif> -->\r\n<IMG lowsrc=l.gif SRC = \"f/a.gif\" alt=\"A\">"
              "<img src=b.gif>tail<unclosed src=z",
              scanner.Result());
}

// Files in memory; the URL cache maps addresses to cache paths.
class FakeFiles : public IWholeContentFiles {
public:
    // Path to contents. Cached files live here too, under the paths that the cache map gives for
    // their addresses.
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> cache;
    // Full target path whose copy fails; other copies go on working, so a failure can be placed in
    // the middle of a job.
    std::string failCopyTo;
    bool failFolder = false;
    bool failWrite = false;

    BOOL ReadFile(const CString& path, std::string& bytes) override
    {
        auto it = files.find((LPCTSTR)path);
        if (it == files.end())
            return FALSE;
        bytes = it->second;
        return TRUE;
    }
    // Folders are not recorded, so a file can be stored without its folder having been created;
    // only the return value matters to the job.
    BOOL CreateFolder(const CString&) override { return !failFolder; }
    BOOL FindCacheFile(const CString& url, CString& local) override
    {
        auto it = cache.find((LPCTSTR)url);
        if (it == cache.end())
            return FALSE;
        local = it->second.c_str();
        return TRUE;
    }
    BOOL CopyFile(const CString& source, const CString& target) override
    {
        if (failCopyTo == (LPCTSTR)target)
            return FALSE;
        // The source should already be in the map: operator[] would create an empty entry for an
        // unknown path and the copy would still succeed.
        files[(LPCTSTR)target] = files[(LPCTSTR)source];
        return TRUE;
    }
    BOOL WriteFile(const CString& path, const std::string& bytes) override
    {
        // Failing before the assignment keeps the old bytes, which the failure test compares with
        // the page as it was.
        if (failWrite)
            return FALSE;
        files[(LPCTSTR)path] = bytes;
        return TRUE;
    }
};

class SaveContentJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list, the page text and the cache differ on purpose. Each address that is in one but
        // not in another checks a separate rule of the job.
        job.m_strBaseUrl = "http://host/dir/";
        job.m_strSavedFile = "C:\\s\\page.htm";
        job.m_strResourceFolder = "C:\\s\\page_files\\";
        // What the document's image list gives.
        job.AddResource("http://host/dir/a.gif");
        // Same file name as the picture above but from another directory, so the two copies
        // compete for one local name.
        job.AddResource("http://host/other/a.gif");
        // Listed and used in the page but not cached, so it cannot be copied.
        job.AddResource("http://host/dir/missing.gif");
        job.AddResource("http://host/dir/pic.php?id=1:2");
        job.AddResource("http://host/dir/con.gif");
        // The script, the style sheet and the table backgrounds are not in the list above, so the
        // job can learn of them only by scanning this text.
        files.files[(LPCTSTR)job.m_strSavedFile] =
            "<html><body background=\"bg.jpg\">\n"
            "<!-- <script src=old.js></script> -->\n"
            "<img src=a.gif><img src=\"../other/a.gif\"><img src=missing.gif>\n"
            "<script src=\"/js/app.js\"></script><link rel=stylesheet href=\"s.CSS\"><link rel=icon href=i.ico>\n"
            "<table background=t.png><tr><td background=\"sp ace%.gif\">x</td></tr></table>\n"
            "<img src=\"pic.php?id=1:2\"><img src=\"con.gif\">\n";
        // old.js, i.ico and bg.jpg are cached although they must not be collected. Their absence
        // from the result then proves that the job skipped them, not that it failed to find them.
        for (const char* url : {"http://host/dir/a.gif", "http://host/other/a.gif", "http://host/js/app.js",
                                "http://host/dir/s.CSS", "http://host/dir/t.png", "http://host/dir/sp ace%.gif",
                                "http://host/dir/pic.php?id=1:2", "http://host/dir/con.gif", "http://host/dir/bg.jpg",
                                "http://host/dir/i.ico", "http://host/dir/old.js"}) {
            // The map's size before the insertion numbers the paths, so every address gets its own
            // file: C:\cache\0, C:\cache\1 and so on.
            std::string cachePath = std::string("C:\\cache\\") + std::to_string(files.cache.size());
            files.cache[url] = cachePath;
            files.files[cachePath] = std::string("bytes of ") + url;
        }
    }

    std::string Local(const char* url)
    {
        // Returns the local name stored for an address. An empty name means the resource is known
        // but has no copy; an address not in the table at all fails the test.
        CString value;
        EXPECT_TRUE(job.m_resources.Lookup(url, value)) << url;
        return (LPCTSTR)value;
    }

    SaveContentJob job;
    FakeFiles files;
};

TEST_F(SaveContentJobTest, CollectsCopiesAndRewrites)
{
    CString failed;
    ASSERT_TRUE(RunSaveContentJob(job, files, failed)) << (LPCTSTR)failed;

    // The body's background comes from the document, not from the text; the
    // icon link, the commented script and the missing picture stay out.
    EXPECT_EQ("a.gif", Local("http://host/dir/a.gif"));
    // The picture added later gets the numbered name, in the same "[1]" form as the numbered
    // pages.
    EXPECT_EQ("a[1].gif", Local("http://host/other/a.gif"));
    // A resource that was not in the cache stays in the table with an empty name, and the job as a
    // whole still succeeds.
    EXPECT_EQ("", Local("http://host/dir/missing.gif"));
    EXPECT_EQ("app.js", Local("http://host/js/app.js"));
    EXPECT_EQ("s.CSS", Local("http://host/dir/s.CSS"));
    // The file keeps the raw space and percent sign; only the reference in the page is escaped, as
    // "sp%20ace%25.gif" in the expected text below.
    EXPECT_EQ("sp ace%.gif", Local("http://host/dir/sp ace%.gif"));
    EXPECT_EQ("pic.php", Local("http://host/dir/pic.php?id=1:2"));
    EXPECT_EQ("_con.gif", Local("http://host/dir/con.gif"));
    CString none;
    EXPECT_FALSE(job.m_resources.Lookup("http://host/dir/i.ico", none));
    EXPECT_FALSE(job.m_resources.Lookup("http://host/dir/old.js", none));
    EXPECT_FALSE(job.m_resources.Lookup("http://host/dir/bg.jpg", none));

    // The contents are checked as well as the names, since two swapped copies would leave the
    // names correct.
    EXPECT_EQ("bytes of http://host/other/a.gif", files.files["C:\\s\\page_files\\a[1].gif"]);
    EXPECT_EQ("bytes of http://host/dir/a.gif", files.files["C:\\s\\page_files\\a.gif"]);
    // References are relative to the page and use forward slashes. Rewritten values gain double
    // quotes, while missing.gif and i.ico keep the exact text they had.
    EXPECT_EQ("<!--Download from http://host/dir/ -->\r\n"
              "<html><body background=\"bg.jpg\">\n"
              "<!-- <script src=old.js></script> -->\n"
              "<img src=\"page_files/a.gif\"><img src=\"page_files/a[1].gif\"><img src=missing.gif>\n"
              "<script src=\"page_files/app.js\"></script><link rel=stylesheet href=\"page_files/s.CSS\">"
              "<link rel=icon href=i.ico>\n"
              "<table background=\"page_files/t.png\"><tr><td background=\"page_files/sp%20ace%25.gif\">x</td></tr>"
              "</table>\n"
              "<img src=\"page_files/pic.php\"><img src=\"page_files/_con.gif\">\n",
              files.files[(LPCTSTR)job.m_strSavedFile]);
}

TEST_F(SaveContentJobTest, BodyBackgroundFromTheDocumentIsRewritten)
{
    // The only difference from the previous test is this list entry: a body background is
    // rewritten once the list holds its address.
    job.AddResource("http://host/dir/bg.jpg");
    CString failed;
    ASSERT_TRUE(RunSaveContentJob(job, files, failed));
    EXPECT_NE(std::string::npos,
              files.files[(LPCTSTR)job.m_strSavedFile].find("<body background=\"page_files/bg.jpg\">"));
}

TEST_F(SaveContentJobTest, FailuresNameTheFile)
{
    // A failed copy does not stop the job: the page is still rewritten, and the job then returns
    // FALSE with that file's path. A folder or write failure leaves the page as it was.
    struct Case {
        const char* what;
        void (*arrange)(FakeFiles&);
        const char* failed;
        bool pageRewritten;
    };
    static const Case kCases[] = {
        {"copy", [](FakeFiles& f) { f.failCopyTo = "C:\\s\\page_files\\app.js"; }, "C:\\s\\page_files\\app.js", true},
        {"folder", [](FakeFiles& f) { f.failFolder = true; }, "C:\\s\\page_files\\", false},
        {"write", [](FakeFiles& f) { f.failWrite = true; }, "C:\\s\\page.htm", false},
    };
    for (const Case& c : kCases) {
        // A run fills in m_resources, so every case starts from a new job.
        SaveContentJob fresh;
        fresh.m_strBaseUrl = job.m_strBaseUrl;
        fresh.m_strSavedFile = job.m_strSavedFile;
        fresh.m_strResourceFolder = job.m_strResourceFolder;
        // One picture is enough to make the job do its work; app.js is then found in the page
        // text, which is why the copy case can fail on it.
        fresh.AddResource("http://host/dir/a.gif");
        // Working on a copy keeps the arranged failure and the changed files out of the next case.
        FakeFiles f = files;
        c.arrange(f);
        const std::string before = f.files[(LPCTSTR)fresh.m_strSavedFile];
        CString failed;
        EXPECT_FALSE(RunSaveContentJob(fresh, f, failed)) << c.what;
        EXPECT_STREQ(c.failed, (LPCTSTR)failed) << c.what;
        const std::string after = f.files[(LPCTSTR)fresh.m_strSavedFile];
        EXPECT_EQ(c.pageRewritten, after != before) << c.what;
        if (c.pageRewritten) {  // the failed copy's reference is left pointing at the site
            EXPECT_NE(std::string::npos, after.find("<script src=\"/js/app.js\">")) << c.what;
        }
    }
}

TEST_F(SaveContentJobTest, PageWithoutPicturesIsLeftAsWritten)
{
    // No AddResource call, so the list is empty. The page still names app.js and s.CSS, both
    // cached, yet the job collects nothing, adds no header and reports success.
    SaveContentJob bare;
    bare.m_strBaseUrl = job.m_strBaseUrl;
    bare.m_strSavedFile = job.m_strSavedFile;
    bare.m_strResourceFolder = job.m_strResourceFolder;
    const std::string before = files.files[(LPCTSTR)bare.m_strSavedFile];
    CString failed;
    EXPECT_TRUE(RunSaveContentJob(bare, files, failed));
    EXPECT_EQ(before, files.files[(LPCTSTR)bare.m_strSavedFile]);
}

TEST(WholeContentNamesTest, LocalNamesStayInsideTheFolder)
{
    // Unlike WholeContentBaseName, the query is cut before the last slash is sought, so
    // "b.gif?x=/../../evil" stays "b.gif". Percent escapes are not decoded, so "%5C" remains three
    // ordinary characters. Trailing dots and spaces become underscores one for one: ". . " gives
    // four.
    static const struct {
        const char* url;
        const char* name;
    } kCases[] = {
        {"http://h/a/b.gif", "b.gif"},
        {"http://h/a/b.gif?x=/../../evil", "b.gif"},
        {"http://h/a/..", "__"},
        {"http://h/a/", ""},
        {"http://h/a/x:y.gif", "x_y.gif"},
        {"http://h/a/..%5C..%5Cwin.ini", "..%5C..%5Cwin.ini"},
        {"http://h/a/nul", "_nul"},
        {"http://h/a/b.gif. . ", "b.gif____"},
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(c.name, (LPCTSTR)LocalResourceName(c.url)) << c.url;
}

TEST(MhtmlTest, GoldenBytes)
{
    std::vector<MhtmlPart> parts(2);
    parts[0].strContentType = "text/html; charset=\"utf-8\"";
    // The line break is dropped from the location, so the text after it stays in the same header
    // line and does not start one of its own.
    parts[0].strLocation = "http://host/dir/page.htm\r\nX-Injected: 1";
    // Covers the quoted-printable cases: '=' becomes =3D, the two bytes of the accented letter
    // become =C3=A9, a space before a line break becomes =20, and a lone LF comes out as CR LF.
    parts[0].bytes = "<p a=\"1\">caf\xC3\xA9 \r\nend \n";
    // The type follows the extension, with the query ignored.
    parts[1].strContentType = MhtmlContentTypeOf("http://host/dir/a.gif?v=1");
    parts[1].strLocation = "http://host/dir/a.gif?v=1";
    // The explicit length keeps the zero byte, which would otherwise end the literal. Eight bytes
    // encode to twelve base64 characters including one '='.
    parts[1].bytes = std::string("GIF89a\0\xFF", 8);
    // Each part opens with "--" and the boundary, and the last delimiter has "--" at its end as
    // well. The HTML part is quoted-printable, the picture base64.
    EXPECT_EQ("MIME-Version: 1.0\r\n"
              "Content-Type: multipart/related;\r\n"
              "\ttype=\"text/html\";\r\n"
              "\tboundary=\"----=_B\"\r\n"
              "\r\n"
              "This is a multi-part message in MIME format.\r\n"
              "\r\n------=_B\r\n"
              "Content-Type: text/html; charset=\"utf-8\"\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n"
              "Content-Location: http://host/dir/page.htmX-Injected: 1\r\n"
              "\r\n"
              "<p a=3D\"1\">caf=C3=A9=20\r\n"
              "end=20\r\n"
              "\r\n------=_B\r\n"
              "Content-Type: image/gif\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "Content-Location: http://host/dir/a.gif?v=1\r\n"
              "\r\n"
              "R0lGODlhAP8=\r\n"
              "\r\n------=_B--\r\n",
              BuildMhtml("----=_B", parts));
}

TEST(MhtmlTest, LongLinesAreBrokenWithinSeventySixCharacters)
{
    std::string text(200, 'x');
    // Escaping this character adds two more, giving 202 encoded characters, too many for two
    // lines.
    text[150] = '=';
    std::string qp = EncodeQuotedPrintable(text);
    std::string decoded;
    size_t start = 0;
    while (start < qp.size()) {
        size_t end = qp.find("\r\n", start);
        if (end == std::string::npos)
            end = qp.size();
        std::string line = qp.substr(start, end - start);
        EXPECT_LE(line.size(), 76u);
        // A final '=' is a soft break and not data, since a real one is written =3D. It is removed
        // before the lines are joined.
        if (!line.empty() && line.back() == '=')
            line.pop_back();
        decoded += line;
        // Skips the CR LF. For the last line end equals the size, so start moves past it and the
        // loop stops.
        start = end + 2;
    }
    size_t eq = decoded.find("=3D");
    ASSERT_NE(std::string::npos, eq);
    decoded.replace(eq, 3, "=");
    EXPECT_EQ(text, decoded);

    std::string b64 = EncodeBase64Lines(std::string(100, '\x01'));
    // 100 bytes make 34 groups of four characters: a full line of 76 and a second of 60. Both end
    // in CR LF, which accounts for the extra four below.
    EXPECT_EQ(76u, b64.find("\r\n"));
    EXPECT_EQ(4 * 34 + 4u, b64.size());  // 136 characters in two lines
}

} // namespace
