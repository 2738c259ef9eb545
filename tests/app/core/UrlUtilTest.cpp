#include "app/core/UrlUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct UrlCase {
    const char* input;
    const char* expected;
};

TEST(GetUpLevelUrl, WalksOneLevelUpOrGivesTheAddressBack)
{
    const UrlCase cases[] = {
        {"", ""},
        {"about:blank", "about:blank"},
        // Paths: a page gives its folder, a folder its parent.
        {"http://host/a/b.htm", "http://host/a/"},
        {"http://host/a/b/", "http://host/a/"},
        {"http://host/a/", "http://host/"},
        {"http://host/a", "http://host/"},
        {"https://host:8080/a/b?q=1", "https://host:8080/a/"},
        {"ftp://host/pub/file.zip", "ftp://host/pub/"},
        {"file:///C:/dir/page.htm", "file:///C:/dir/"},
        {"file:///C:/", "file:///C:/"},
        {"res://shdoclc.dll/navcancl.htm", "res://shdoclc.dll/"},
        // A bare host gives way to the "www" host of its domain.
        {"http://x.y.com", "http://www.y.com"},
        {"http://x.y.com/", "http://www.y.com/"},
        {"https://x.y.net/", "https://www.y.net/"},
        {"http://a.b.c.org", "http://www.c.org"},
        {"http://x.y.edu/", "http://www.y.edu/"},
        {"http://x.y.com.cn", "http://www.y.com.cn"},
        {"http://x.y.com.cn/", "http://www.y.com.cn/"},
        {"http://mail.x.de/", "http://www.x.de/"},
        {"http://a.b.c.de", "http://www.b.c.de"},
        // ... but not when it has one, has a single dot, is numeric or is
        // not a web address.
        {"http://www.y.com/", "http://www.y.com/"},
        {"https://www.y.com", "https://www.y.com"},
        {"http://y.com/", "http://y.com/"},
        {"http://y.com.cn/", "http://y.com.cn/"},
        {"http://x.de/", "http://x.de/"},
        {"http://localhost/", "http://localhost/"},
        {"http://192.168.0.1/", "http://192.168.0.1/"},
        {"http://10.0.0.1", "http://10.0.0.1"},
        {"ftp://x.y.com/", "ftp://x.y.com/"},
        // Drive and network paths.
        {"C:\\x\\y", "C:\\x\\"},
        {"C:\\x\\y\\", "C:\\x\\"},
        {"C:\\x\\", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\\\server\\share\\dir", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\"},
        // No separator to walk.
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:void(0)", "javascript:void(0)"},
        {"www.x.com/a/b", "www.x.com/a/b"},
    };
    for (const UrlCase& c : cases) {
        EXPECT_STREQ(GetUpLevelUrl(c.input), c.expected) << "from " << c.input;
    }
}

TEST(GetUpLevelUrl, ABackslashThatIsTheTrailByteOfATwoByteCharacterIsNoSeparator)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    SetCodePageHooks(hooks);
    // "C:\x\" + a two-byte character whose trail byte is 0x5C.
    EXPECT_STREQ(GetUpLevelUrl("C:\\x\\\x95\\"), "C:\\x\\");
    EXPECT_STREQ(GetUpLevelUrl("C:\\x\x95\\y"), "C:\\x\x95\\y");
    ResetCodePageHooks();
}

TEST(GetSiteRootUrl, WalksUpToTheRootOfWalkableAddressesOnly)
{
    const UrlCase cases[] = {
        {"http://x.y.com/a/b/c.htm", "http://www.y.com/"},
        {"http://host/a/b/", "http://host/"},
        {"https://www.site.org/x/y", "https://www.site.org/"},
        {"http://192.168.0.1/admin/index.htm", "http://192.168.0.1/"},
        {"ftp://host/pub/a/b", "ftp://host/"},
        {"file:///C:/dir/sub/page.htm", "file:///C:/"},
        {"res://shdoclc.dll/navcancl.htm", "res://shdoclc.dll/"},
        {"C:\\x\\y\\z.txt", "C:\\"},
        {"C:", "C:"},
        {"about:blank", "about:blank"},
        // Other text comes back as it is, even when it could be walked.
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"news:comp.lang\\x", "news:comp.lang\\x"},
        {"\\\\server\\share\\dir", "\\\\server\\share\\dir"},
        {"General", "General"},
        {"", ""},
    };
    for (const UrlCase& c : cases) {
        EXPECT_STREQ(GetSiteRootUrl(c.input), c.expected) << "from " << c.input;
    }
}

TEST(PercentEncode, EncodesEveryByteButAsciiLettersAndDigits)
{
    const UrlCase cases[] = {
        {"", ""},
        {"Az09", "Az09"},
        {"a b", "a%20b"},
        {"&", "%26"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"-_.~", "%2D%5F%2E%7E"},
        {"caf\xE9", "caf%E9"},
        {"\x01\x7F\x80\xFF", "%01%7F%80%FF"},
    };
    for (const UrlCase& c : cases) {
        // The caller's buffer is exactly three times the text plus the NUL,
        // so a write past it shows under the address sanitizer.
        size_t n = strlen(c.input);
        std::unique_ptr<char[]> buffer(new char[3 * n + 1]);
        memcpy(buffer.get(), c.input, n + 1);
        PercentEncode(buffer.get());
        EXPECT_STREQ(buffer.get(), c.expected) << "from " << c.input;

        CString text(c.input);
        UrlEncode(text);
        EXPECT_STREQ(text, c.expected) << "from " << c.input;
    }
}

} // namespace
