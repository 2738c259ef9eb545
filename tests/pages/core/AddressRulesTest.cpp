/*
 * Tables of input and expected output pin down how typed address text, together with the modifier
 * keys, becomes a load, a search or nothing at all. The DecideAddressGo tests each build a fresh
 * GoFixture, pass its context in and compare the fields of the returned decision, with the action
 * checked first because it tells which other fields matter. The remaining tests call small text
 * helpers directly: history variants, engine templates, zone numbers, site folder names and
 * numbered value names. Table loops print the input on failure, so that the failing row can be
 * found.
 */
#include "pages/core/AddressRules.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The settings' defaults, one alias and three engines.
struct GoFixture {
    CMapStringToString aliases;
    // Holds a pointer to the map above, so the fixture must outlive each use of the context. A
    // copied fixture would still point at the first one's map.
    AddressGoContext ctx;
    GoFixture()
    {
        aliases.SetAt("news", "news.example.org/today");
        aliases.SetAt("box", "http://box.example.net/");
        ctx.useAlias = true;
        ctx.aliases = &aliases;
        // Returns whether the name is known and fills the template only then. The comparison is
        // case-sensitive, so "Find x.y" finds no engine and is treated as an address because of
        // its dot.
        ctx.findEngine = [](const CString& name, CString& tmpl) {
            if (name == "find") {
                tmpl = "http://find.example/?q=%s";
                return true;
            }
            if (name == "wide") {
                tmpl = "http://wide.example/?q=%u";
                return true;
            }
            if (name == "multi") {
                tmpl = " | x |http://one.example/?q=%s|http://two.example/?q=%u";
                return true;
            }
            return false;
        };
        ctx.ce1 = "http://www.";
        ctx.ce2 = ".com";
        ctx.se1 = "http://www.";
        ctx.se2 = ".net";
        ctx.cse1 = "http://www.";
        ctx.cse2 = ".com.cn";
    }
};

// The flags are given by position, in the order Ctrl, Shift, Alt. Reordering the fields of
// AddressKeys would still compile but would change what these constants press.
const AddressKeys kNone{};
const AddressKeys kCtrl{true, false, false};
const AddressKeys kShift{false, true, false};
const AddressKeys kCtrlShift{true, true, false};
const AddressKeys kAlt{false, false, true};
const AddressKeys kShiftAlt{false, true, true};

TEST(AddressGo, TypedTextBecomesAnAddressWithItsBoxTextAndHistory)
{
    GoFixture f;
    struct {
        const char* typed;
        AddressKeys keys;
        const char* address;
        const char* history;
        const char* box;  // nullptr: the box is not rewritten
    } const cases[] = {
        {"localhost", kNone, "http://localhost", "http://localhost", "http://localhost"},
        {"ftp.example.org", kNone, "ftp://ftp.example.org", "ftp://ftp.example.org", "ftp://ftp.example.org"},
        {"www.example.com", kNone, "http://www.example.com", "http://www.example.com", "http://www.example.com"},
        {"www.me@example.com", kNone, "http://www.me@example.com", "http://www.me@example.com",
         "http://www.me@example.com"},
        {"example.com/a b", kNone, "http://example.com/a b", "http://example.com/a b", "http://example.com/a b"},
        {"\\\\server\\share", kNone, "\\\\server\\share", "\\\\server\\share", "\\\\server\\share"},
        // An address with a scheme or drive loads as typed; the history has forward slashes.
        {"C:\\pages\\a.html", kNone, "C:\\pages\\a.html", "C:/pages/a.html", nullptr},
        {"http://example.com/x", kNone, "http://example.com/x", "http://example.com/x", nullptr},
        // Domain completion takes the text as it is, with no test of it.
        {"example", kCtrl, "http://www.example.com", "http://www.example.com", "http://www.example.com"},
        {"example", kShift, "http://www.example.net", "http://www.example.net", "http://www.example.net"},
        {"example", kCtrlShift, "http://www.example.com.cn", "http://www.example.com.cn", "http://www.example.com.cn"},
        {"a.b", kCtrl, "http://www.a.b.com", "http://www.a.b.com", "http://www.a.b.com"},
        // Alt turns completion off: the plain rules apply.
        {"example.org", kAlt, "http://example.org", "http://example.org", "http://example.org"},
        // Aliases: the whole text, exactly; the URL then passes the later rules.
        {"news", kNone, "http://news.example.org/today", "http://news.example.org/today",
         "http://news.example.org/today"},
        {"box", kNone, "http://box.example.net/", "http://box.example.net/", "http://box.example.net/"},
        // Keys turn aliases and keywords off.
        {"news", kCtrl, "http://www.news.com", "http://www.news.com", "http://www.news.com"},
        {"find a b", kShift, "http://www.find a b.net", "http://www.find a b.net", "http://www.find a b.net"},
        // Keywords: engine name, blank, words; %s percent-encodes the words, the blank too.
        {"find two words", kNone, "http://find.example/?q=two%20words", "http://find.example/?q=two%20words",
         "http://find.example/?q=two%20words"},
        {"find    spaced", kNone, "http://find.example/?q=spaced", "http://find.example/?q=spaced",
         "http://find.example/?q=spaced"},
        {"wide a+b", kNone, "http://wide.example/?q=a%2Bb", "http://wide.example/?q=a%2Bb",
         "http://wide.example/?q=a%2Bb"},
        // Several templates joined by '|': the first real one only.
        {"multi x y", kNone, "http://one.example/?q=x%20y", "http://one.example/?q=x%20y",
         "http://one.example/?q=x%20y"},
        // An engine name in another case is no keyword.
        {"Find x.y", kNone, "http://Find x.y", "http://Find x.y", "http://Find x.y"},
        // An error page loads the address it stands for.
        {"res://ieframe.dll/dnserror.htm#http://example.com/", kNone, "http://example.com/", "http://example.com/",
         "http://example.com/"},
        {"res://ieframe.dll/x.htm#file://C:\\a\\b.html", kNone, "file:///C:/a/b.html", "file:///C:/a/b.html",
         "file:///C:/a/b.html"},
    };
    for (const auto& c : cases) {
        AddressGoDecision d = DecideAddressGo(c.typed, c.keys, f.ctx);
        // A wrong action ends the whole test here, since the address fields of a search or of no
        // action would only add misleading failures.
        ASSERT_EQ(d.action, AddressGoAction::Load) << c.typed;
        EXPECT_EQ(Text(d.address), c.address) << c.typed;
        EXPECT_EQ(Text(d.history), c.history) << c.typed;
        // A null box in the row means that setBox must be false. The text is then left uncompared,
        // as a null pointer cannot be compared as a string.
        EXPECT_EQ(d.setBox, c.box != nullptr) << c.typed;
        if (c.box) {
            EXPECT_EQ(Text(d.boxText), c.box) << c.typed;
        }
    }
}

TEST(AddressGo, WordsWithoutDotOrSlashGoToTheSearchEngine)
{
    GoFixture f;
    struct {
        const char* typed;
        AddressKeys keys;
        // Stays 1 with no keys or with Alt alone and becomes 4 with Shift and Alt together. Alt
        // also stops the ".net" completion that Shift alone would bring.
        int mode;
    } const cases[] = {
        {"weather", kNone, 1},
        {"two words", kNone, 1},
        {".hidden", kNone, 1},
        {"me@example.com", kNone, 1},
        {"weather", kAlt, 1},
        {"weather", kShiftAlt, 4},
        {"me@example.com", kShiftAlt, 4},
    };
    for (const auto& c : cases) {
        AddressGoDecision d = DecideAddressGo(c.typed, c.keys, f.ctx);
        ASSERT_EQ(d.action, AddressGoAction::Search) << c.typed;
        // The words are handed over exactly as typed, blank included; no percent-encoding happens
        // at this stage.
        EXPECT_EQ(Text(d.searchText), c.typed);
        EXPECT_EQ(d.searchMode, c.mode) << c.typed;
    }
}

TEST(AddressGo, AnErrorPageWithNothingAfterItsMarkDoesNothing)
{
    GoFixture f;
    // With an address after the '#' that address would load. With nothing there, neither the error
    // page itself nor an empty address may be loaded.
    AddressGoDecision d = DecideAddressGo("res://x.dll/e.htm#", kNone, f.ctx);
    EXPECT_EQ(d.action, AddressGoAction::Nothing);
}

TEST(AddressGo, AliasesOffLeaveTheNameToTheLaterRules)
{
    GoFixture f;
    // The map still holds "news", so only the flag keeps it from being used. Without a dot or
    // slash the name then falls through to the search.
    f.ctx.useAlias = false;
    AddressGoDecision d = DecideAddressGo("news", kNone, f.ctx);
    EXPECT_EQ(d.action, AddressGoAction::Search);
}

TEST(AddressGo, HistoryVariantAddsOrDropsTheTrailingSlash)
{
    // One function works both ways: it drops a final slash if there is one and adds one otherwise,
    // so applying it twice gives the first text back.
    EXPECT_EQ(Text(HistorySlashVariant("http://a.example/")), "http://a.example");
    EXPECT_EQ(Text(HistorySlashVariant("http://a.example")), "http://a.example/");
}

TEST(EngineTemplate, FillsPercentUAsUtf8AndPercentSAsTyped)
{
    // "\xE9" is e-acute in the Latin-1 the native tests take for the system code page.
    EXPECT_EQ(Text(FillEngineTemplate("http://e.example/?q=%u&r=%u", "caf\xE9")),
              "http://e.example/?q=caf%C3%A9&r=caf%C3%A9");
    // "%s" escapes the byte as it stands, giving one "%E9", whereas "%u" first turns the same
    // letter into the two UTF-8 bytes C3 and A9.
    EXPECT_EQ(Text(FillEngineTemplate("http://e.example/?q=%s", "caf\xE9")), "http://e.example/?q=caf%E9");
    // Both marks: "%u" wins and "%s" stays as written.
    EXPECT_EQ(Text(FillEngineTemplate("http://e.example/?q=%u&s=%s", "a b")), "http://e.example/?q=a%20b&s=%s");
    // "ab" is no address and is passed over; the first address after it is filled, and the third
    // piece is dropped.
    EXPECT_EQ(Text(FillEngineTemplate("ab|http://b.example/%s|http://c.example/%s", "k")), "http://b.example/k");
}

TEST(ClassifyUrl, GivesTheZoneOfEachKindOfAddress)
{
    struct {
        // In the javascript rows the address to judge starts one character after the \x01 mark.
        // The literal is split there because a hex escape takes in all hex digits that follow, so
        // "\x01a" would be read as the single character 0x1A.
        const char* url;
        const char* prefix;
        int zone;
    } const cases[] = {
        {"about:blank", "", 3},
        {"res://ieframe.dll/x.htm", "", 3},
        {"file:///C:/a.html", "", 0},
        {"C:\\a.html", "", 0},
        {"http://intranet/", "", 1},
        {"http://intranet/a.html", "", 1},
        {"http://www.example.com/", "", 2},
        {"http://www.example.com", "", 2},
        {"http://a.b", "", 2},
        {"http://127.0.0.1:8080/x", "", 1},
        {"http://localhost.example/", "", 1},
        {"http://192.168.4.7/", "http://192.168.", 1},
        {"http://192.169.4.7/", "http://192.168.", 2},
        {"javascript:x\x01" "ahttp://www.example.com/", "", 2},
        {"javascript:x\x01" "aabout:blank", "", 3},
        {"mailto:me@example.com", "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyUrl(c.url, c.prefix), c.zone) << c.url;
}

TEST(UrlToSiteFolder, NamesTheSiteByItsMainLabel)
{
    struct {
        const char* url;
        const char* folder;
    } const cases[] = {
        {"http://www.Example.COM/a/b.html", "example"},
        {"http://example.com/", "example"},
        {"https://news.example.co.uk/x", "example"},
        {"http://127.0.0.1:8080/x", "127.0.0.1_8080"},
        {"http://192.168.0.1/", "192.168.0.1"},
        {"file:///C:/pages/a.html", "c"},
        {"http://intranet/x", "intranet"},
        {"//share\\dir", "share"},
        {"http://a*b.example.com/", "example"},
        {"http://we|rd/", "we_rd"},
    };
    for (const auto& c : cases) {
        // UrlToSiteFolder changes its argument in place, so it works on a copy and the row's
        // address remains for the failure message.
        CString s = c.url;
        UrlToSiteFolder(s);
        EXPECT_EQ(Text(s), c.folder) << c.url;
    }
}

TEST(TypedUrls, ValuesAreNumberedFromOne)
{
    // The number is written in plain decimal without leading zeros.
    EXPECT_EQ(Text(TypedUrlValueName(1)), "url1");
    EXPECT_EQ(Text(TypedUrlValueName(24)), "url24");
}

} // namespace
