/*
 * Checks how a proxy setting and its bypass list decide the way a URL is fetched: directly,
 * through a named server, or not at all. The first test takes the bypass list alone; the second
 * takes the whole choice, in which a bypassed host goes direct before the server list counts.
 */
#include "engine/core/ProxyRule.h"

#include <gtest/gtest.h>

using namespace kvengine;

namespace {

TEST(ProxyRule, ByPassListEntries)
{
    static const struct {
        const char* byPass;
        const char* url;
        bool byPassed;
    } kCases[] = {
        {"<local>", "http://intranet/a.htm", true},
        {"<local>", "http://intranet:8080/a.htm", true},
        {"<local>", "http://www.korvalo.test/", false},
        {"<local>", "http://127.0.0.1/", false},
        {"<LOCAL>", "http://Intranet/", true},
        {"*.korvalo.test", "http://www.korvalo.test/x", true},
        {"*.korvalo.test", "http://korvalo.test/x", false},
        {"*.KORVALO.test", "https://A.korvalo.TEST/", true},
        {"192.168.*", "http://192.168.1.20/", true},
        {"192.168.*", "http://10.0.0.1/", false},
        {"far.test", "http://far.test.evil.test/", false},
        {"far.test", "http://user:pw@far.test/", true},
        {"a.test;b.test", "http://b.test/", true},
        {"a.test  b.test", "http://b.test/", true},
        {" ;a.test; ;", "http://a.test/", true},
        {"far.test:8080", "http://far.test:8080/", true},
        {"far.test:8080", "http://far.test/", false},
        {"far.test:80", "http://far.test/", true},
        {"far.test:443", "https://far.test/", true},
        {"http://far.test", "http://far.test/", true},
        {"http://far.test", "https://far.test/", false},
        {"HTTPS://far.test:8443", "https://far.test:8443/", true},
        {"https://far.test:8443", "https://far.test/", false},
        {"*", "http://anything.test/", true},
        {"", "http://a.test/", false},
        {"[::1]", "http://[::1]:81/", true},
        {"[::1]:81", "http://[::1]:82/", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsProxyByPassed(c.byPass, c.url), c.byPassed) << "'" << c.byPass << "' " << c.url;
}

// A bare server serves http and https; among scheme=server pairs it serves those without a pair,
// so http=h.test:1;all.test:9 gives all.test:9 for https. A scheme left empty, as in http=, goes
// direct. A SOCKS entry counts only when nothing else serves the scheme: beside http=h.test:1,
// http uses h.test:1 and https is refused.
TEST(ProxyRule, ChoosesTheServerOfTheScheme)
{
    static const struct {
        const char* proxy;
        const char* byPass;
        const char* url;
        ProxyChoice::Kind kind;
        const char* server;
    } kCases[] = {
        {"", "", "http://a.test/", ProxyChoice::Direct, ""},
        {"p.test:3128", "", "http://a.test/", ProxyChoice::Proxy, "p.test:3128"},
        {"p.test:3128", "", "https://a.test/", ProxyChoice::Proxy, "p.test:3128"},
        {"http://p.test:3128/", "", "http://a.test/", ProxyChoice::Proxy, "p.test:3128"},
        {"p.test:3128", "", "ftp://a.test/", ProxyChoice::Direct, ""},
        {"p.test:3128", "", "file:///C:/a.htm", ProxyChoice::Direct, ""},
        {"http=h.test:1;https=s.test:2", "", "http://a.test/", ProxyChoice::Proxy, "h.test:1"},
        {"http=h.test:1;https=s.test:2", "", "https://a.test/", ProxyChoice::Proxy, "s.test:2"},
        {"HTTP=h.test:1 HTTPS=s.test:2", "", "HTTPS://a.test/", ProxyChoice::Proxy, "s.test:2"},
        {"http=h.test:1", "", "https://a.test/", ProxyChoice::Direct, ""},
        {"http=;https=s.test:2", "", "http://a.test/", ProxyChoice::Direct, ""},
        {"ftp=f.test:21", "", "http://a.test/", ProxyChoice::Direct, ""},
        {"http=h.test:1;all.test:9", "", "https://a.test/", ProxyChoice::Proxy, "all.test:9"},
        {"p.test:3128", "*.a.test;<local>", "http://www.a.test/", ProxyChoice::Direct, ""},
        {"p.test:3128", "*.a.test;<local>", "http://host/", ProxyChoice::Direct, ""},
        {"p.test:3128", "*.a.test;<local>", "http://b.test/", ProxyChoice::Proxy, "p.test:3128"},
        // WinINet here ignores a SOCKS entry and goes direct: the engine refuses instead.
        {"socks=k.test:1080", "", "http://a.test/", ProxyChoice::Refuse, ""},
        {"socks=k.test:1080;http=h.test:1", "", "http://a.test/", ProxyChoice::Proxy, "h.test:1"},
        {"socks=k.test:1080;http=h.test:1", "", "https://a.test/", ProxyChoice::Refuse, ""},
        {"socks=k.test:1080", "<local>", "http://host/", ProxyChoice::Direct, ""},
    };
    for (const auto& c : kCases) {
        ProxyChoice choice = ChooseProxy(c.proxy, c.byPass, c.url);
        EXPECT_EQ(choice.kind, c.kind) << "'" << c.proxy << "' '" << c.byPass << "' " << c.url;
        // The server comes back without its scheme and final slash, and is empty for Direct and
        // Refuse.
        EXPECT_EQ(choice.server, c.server) << "'" << c.proxy << "' " << c.url;
    }
}

}  // namespace
