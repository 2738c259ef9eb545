/*
 * Checks the URL functions: resolving a reference against a base, splitting an address, removing
 * dot segments, encoding form text, and deciding which addresses a page may load or reach.
 * Resolving is one test body run over two tables, so every row there is a test of its own. The
 * other tests loop over their tables with checks that do not stop at a failure and print the row
 * concerned.
 */
#include "engine/core/Url.h"

#include <gtest/gtest.h>

using namespace kvengine;

namespace {

// Holds only pointers, so the texts must outlive the test registration; string literals do. An
// empty base is allowed and stands for a page without an address.
struct ResolveCase {
    const char* base;
    const char* ref;
    const char* result;
};

// Empty because it only gives TEST_P its parameter type. A further table needs just another
// INSTANTIATE_TEST_SUITE_P with a prefix of its own.
class Resolving : public testing::TestWithParam<ResolveCase> {};

TEST_P(Resolving, AgainstBase)
{
    // The test's name carries only the row's index, so base and reference are printed to tell
    // which row failed.
    EXPECT_EQ(GetParam().result, ResolveUrl(GetParam().base, GetParam().ref))
        << GetParam().base << " + " << GetParam().ref;
}

// A relative reference replaces what follows the last slash of the path, here d;p, and the query.
// So ../g is first /b/c/../g and then /b/g, and ../../../g stops at the root as /g. An empty
// reference keeps path and query. Dots after a ? or # are plain text and stay.
const char kRfcBase[] = "http://a/b/c/d;p?q";

// RFC 3986 section 5.4, normal and abnormal examples.
const ResolveCase kRfcCases[] = {
    {kRfcBase, "g:h", "g:h"},
    {kRfcBase, "g", "http://a/b/c/g"},
    {kRfcBase, "./g", "http://a/b/c/g"},
    {kRfcBase, "g/", "http://a/b/c/g/"},
    {kRfcBase, "/g", "http://a/g"},
    {kRfcBase, "//g", "http://g/"},  // browsers give an http address its root path
    {kRfcBase, "?y", "http://a/b/c/d;p?y"},
    {kRfcBase, "g?y", "http://a/b/c/g?y"},
    {kRfcBase, "#s", "http://a/b/c/d;p?q#s"},
    {kRfcBase, "g#s", "http://a/b/c/g#s"},
    {kRfcBase, "g?y#s", "http://a/b/c/g?y#s"},
    {kRfcBase, ";x", "http://a/b/c/;x"},
    {kRfcBase, "g;x", "http://a/b/c/g;x"},
    {kRfcBase, "g;x?y#s", "http://a/b/c/g;x?y#s"},
    {kRfcBase, "", "http://a/b/c/d;p?q"},
    {kRfcBase, ".", "http://a/b/c/"},
    {kRfcBase, "./", "http://a/b/c/"},
    {kRfcBase, "..", "http://a/b/"},
    {kRfcBase, "../", "http://a/b/"},
    {kRfcBase, "../g", "http://a/b/g"},
    {kRfcBase, "../..", "http://a/"},
    {kRfcBase, "../../", "http://a/"},
    {kRfcBase, "../../g", "http://a/g"},
    {kRfcBase, "../../../g", "http://a/g"},
    {kRfcBase, "../../../../g", "http://a/g"},
    {kRfcBase, "/./g", "http://a/g"},
    {kRfcBase, "/../g", "http://a/g"},
    {kRfcBase, "g.", "http://a/b/c/g."},
    {kRfcBase, ".g", "http://a/b/c/.g"},
    {kRfcBase, "g..", "http://a/b/c/g.."},
    {kRfcBase, "..g", "http://a/b/c/..g"},
    {kRfcBase, "./../g", "http://a/b/g"},
    {kRfcBase, "./g/.", "http://a/b/c/g/"},
    {kRfcBase, "g/./h", "http://a/b/c/g/h"},
    {kRfcBase, "g/../h", "http://a/b/c/h"},
    {kRfcBase, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {kRfcBase, "g;x=1/../y", "http://a/b/c/y"},
    {kRfcBase, "g?y/./x", "http://a/b/c/g?y/./x"},
    {kRfcBase, "g?y/../x", "http://a/b/c/g?y/../x"},
    {kRfcBase, "g#s/./x", "http://a/b/c/g#s/./x"},
    {kRfcBase, "g#s/../x", "http://a/b/c/g#s/../x"},
    {kRfcBase, "http:g", "http://a/b/c/g"},  // the backward-compatible reading, as browsers do
};

// The rows are numbered by position in the test names, as in Rfc3986/Resolving.AgainstBase/0, so a
// row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rfc3986, Resolving, testing::ValuesIn(kRfcCases));

// What pages write and browsers accept, and the program's own schemes.
const ResolveCase kLenientCases[] = {
    {"http://h/a/b.html", "  next.html \n", "http://h/a/next.html"},
    {"http://h/a/b.html", "ne\txt\n.html", "http://h/a/next.html"},
    {"http://h/a/b.html", "..\\c\\d.html?x\\y", "http://h/c/d.html?x\\y"},
    {"http://h/a/b.html", "HTTP://Host.Example:8080/X", "http://host.example:8080/X"},
    {"http://h/a/b.html", "//cdn.test/lib.js", "http://cdn.test/lib.js"},
    {"https://h/a/b.html", "//cdn.test", "https://cdn.test/"},
    {"http://User@H/a", "x", "http://User@h/x"},
    {"http://h", "page", "http://h/page"},
    {"http://h/a/b.html", "mailto:someone@h", "mailto:someone@h"},
    {"http://h/a/b.html", "javascript:void(0)", "javascript:void(0)"},
    {"file:///C:/pages/a/b.html", "../../../up.html", "file:///C:/up.html"},
    {"file:///C:/pages/b.html", "img\\x.png", "file:///C:/pages/img/x.png"},
    {"file:///C:/pages/b.html", "/root.html", "file:///root.html"},
    {"res://korvalo.exe/23/error.htm", "style.css", "res://korvalo.exe/23/style.css"},
    {"res://korvalo.exe/23/error.htm", "#anchor", "res://korvalo.exe/23/error.htm#anchor"},
    {"about:blank", "#top", "about:blank#top"},
    {"", " relative.html ", "relative.html"},
    {"http://h/a/b.html?q#f", "", "http://h/a/b.html?q"},
    {"file:dir/x.html", "file:y.html", "file:y.html"},  // no host to keep: already absolute
    {"file:/a", "..//x", "file:/.//x"},                 // a path that would read as a host
    {"http://h\\a\\b.html", "c.html", "http://h/a/c.html"},
};

// These rows fix that outer blanks and inner tabs and line ends are dropped, that a backslash
// counts as a slash in the path but not in the query, and that scheme and host are lowered while
// the user name keeps its case. In the file:/a row, /..//x shrinks to //x, which would name a host
// x after file:, so /. is put before it.
INSTANTIATE_TEST_SUITE_P(Lenient, Resolving, testing::ValuesIn(kLenientCases));

// In the first row . goes away and the two .. take c and b, leaving /a/g. Going above the root
// stops there. A path without a leading slash can gain one: in a/../../b the a is removed together
// with its .., the second .. finds nothing to remove, and /b is left.
TEST(Url, RemoveDotSegments)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/c/./../../g", "/a/g"},
        {"mid/content=5/../6", "mid/6"},
        {"/..", "/"},
        {"/../../..", "/"},
        {"/a/.", "/a/"},
        {"/a/..", "/"},
        {"", ""},
        {"a/../../b", "/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, RemoveDotSegments(c.in)) << c.in;
}

TEST(Url, Parts)
{
    // SplitUrl gives the parts as written, without their delimiters: the authority keeps its user,
    // port and capitals. Lowering the host and separating the port is left to UrlHost and UrlPort,
    // checked below.
    UrlParts p = SplitUrl("http://user:pw@Host.Test:81/p/a?x=1#frag");
    EXPECT_EQ("http", p.scheme);
    EXPECT_EQ("user:pw@Host.Test:81", p.authority);
    EXPECT_EQ("/p/a", p.path);
    EXPECT_EQ("x=1", p.query);
    EXPECT_EQ("frag", p.fragment);
    EXPECT_TRUE(p.hasAuthority && p.hasQuery && p.hasFragment);

    UrlParts rel = SplitUrl("a:b/c");  // a scheme needs a letter first; "a:" is one
    EXPECT_EQ("a", rel.scheme);
    UrlParts path = SplitUrl("1a:b");
    EXPECT_EQ("", path.scheme);
    EXPECT_EQ("1a:b", path.path);
    // The flags tell an empty part from an absent one: x?# has a query and a fragment, both empty,
    // and without the flags it would look the same as x.
    UrlParts empty = SplitUrl("x?#");
    EXPECT_TRUE(empty.hasQuery && empty.hasFragment);
    EXPECT_EQ("", empty.query);

    // UrlPort returns the port as text and only if the address names one: 443 is given even though
    // it is the https default, and an address without a port gives an empty string, so a caller
    // has to supply the default itself. The path of a file address keeps the slash before the
    // drive letter.
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"HTTP://User@WWW.Example.COM:8080/Path?q", "http", "www.example.com", "8080", "/Path"},
        {"https://[::1]:443/x", "https", "[::1]", "443", "/x"},
        {"file:///C:/dir/f.html", "file", "", "", "/C:/dir/f.html"},
        {"res://korvalo.exe/2110/page.htm", "res", "korvalo.exe", "", "/2110/page.htm"},
        {"about:blank", "about", "", "", "blank"},
        {"relative/x", "", "", "", "relative/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scheme, UrlScheme(c.url)) << c.url;
        EXPECT_EQ(c.host, UrlHost(c.url)) << c.url;
        EXPECT_EQ(c.port, UrlPort(c.url)) << c.url;
        EXPECT_EQ(c.path, UrlPath(c.url)) << c.url;
    }
    EXPECT_TRUE(IsAbsoluteUrl("about:blank"));
    EXPECT_FALSE(IsAbsoluteUrl("/x"));
    // The fragment begins at the first #, so a second one goes with it.
    EXPECT_EQ("http://h/p?q", StripFragment("http://h/p?q#f#g"));
}

// For a page from http, https or ftp, a part is refused if it is a file, res or shell address, a
// drive path, or starts with two slashes of either kind in any mix. Leading blanks and capitals
// make no difference. A single letter before : or | is read as a drive, not as a scheme.
TEST(Url, NetworkPagesLoadNoLocalParts)
{
    const struct {
        const char* page;
        const char* part;
        bool allowed;
    } cases[] = {
        {"http://www.example.com/", "http://other.example/pic.gif", true},
        {"http://www.example.com/", "https://www.example.com/s.css", true},
        {"http://www.example.com/", "file:///C:/secret.txt", false},
        {"https://www.example.com/", "FILE://server/share/x.gif", false},
        {"http://www.example.com/", "res://korvalo.exe/page.htm", false},
        {"http://www.example.com/", "C:\\Windows\\win.ini", false},
        {"http://www.example.com/", "c:/windows/win.ini", false},
        {"http://www.example.com/", "\\\\server\\share\\pic.gif", false},
        {"http://www.example.com/", "//server/share/pic.gif", false},
        {"http://www.example.com/", "  file:///C:/x", false},
        {"ftp://ftp.example.com/", "file:///C:/x", false},
        // Shares however written, and the shell's folders.
        {"http://www.example.com/", "file://server/share/x.html", false},
        {"http://www.example.com/", "\\/server/share/x.html", false},
        {"http://www.example.com/", "C|/x.html", false},
        {"http://www.example.com/", "shell:Personal", false},
        {"http://www.example.com/", "Shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        // A local page reaches what is local, and the network.
        {"file:///C:/pages/index.htm", "file:///C:/pages/pic.gif", true},
        {"file:///C:/pages/index.htm", "\\\\server\\share\\pic.gif", true},
        {"res://korvalo.exe/error.htm", "res://korvalo.exe/error.gif", true},
        {"C:\\pages\\index.htm", "file:///C:/pages/pic.gif", true},
        {"file:///C:/pages/index.htm", "http://www.example.com/pic.gif", true},
        // A page with no address of its own.
        {"about:blank", "file:///C:/pages/pic.gif", true},
        // A scheme of one letter more is no drive.
        {"http://www.example.com/", "cc:/x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, MayLoadPart(c.page, c.part)) << c.page << " -> " << c.part;
}

// Here the asker is given as a flag instead of a page address. A local asker may reach shares,
// files and shell folders; another gets only addresses that name nothing local, which includes
// about: and javascript: as well as http.
TEST(Url, OnlyTheUserAndLocalPagesReachLocalAddresses)
{
    const struct {
        bool bLocalAsker;
        const char* url;
        bool allowed;
    } cases[] = {
        {true, "\\\\server\\share\\x.html", true},
        {true, "file:///C:/x.html", true},
        {true, "shell:Personal", true},
        {false, "\\\\server\\share\\x.html", false},
        {false, "//server/share/x.html", false},
        {false, "file:///C:/x.html", false},
        {false, "res://korvalo.exe/x.htm", false},
        {false, "C:\\x.html", false},
        {false, "shell:Personal", false},
        {false, "http://www.example.com/", true},
        {false, "about:blank", true},
        {false, "javascript:void 0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, MayReach(c.bLocalAsker, c.url)) << c.bLocalAsker << " -> " << c.url;
}

TEST(Url, FormEncoding)
{
    // A blank becomes +, so a real + has to become %2B. Letters, digits and - _ . * stay; other
    // bytes turn into % and two capital hex digits. The encoding goes byte by byte, so the two
    // UTF-8 bytes C3 A9 of one letter give %C3%A9.
    EXPECT_EQ("a+b%26c%3Dd%2B%25-_.*%C3%A9%0D%0A", FormUrlEncode("a b&c=d+%-_.*\xC3\xA9\r\n"));
    EXPECT_EQ("", FormUrlEncode(""));
}

}  // namespace
