/*
 * Checks the rules that decide what a page does, as functions of plain values with no window or
 * browser behind them. The tests follow a page's life: cleaning and classifying a typed address,
 * wrapping it for a web proxy, judging popups by the last click, choosing download flags by zone,
 * and picking the tab and its image. Most are tables whose rows are single cases, with edge values
 * beside ordinary ones. State passes between calls in just a few places, such as the undo ring's
 * indexes and the code page hooks, which the last test must put back.
 */
#include "pages/core/PageRules.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- addresses -------------------------------------------------------------------------

TEST(OpenAddress, CleaningTrimsBlanksAndDropsEveryLineBreak)
{
    EXPECT_EQ(Text(CleanOpenAddress("  http://a.example/x \r\n")), "http://a.example/x");
    // A line break inside the address is dropped without leaving a blank, so an address copied
    // across two lines becomes whole again.
    EXPECT_EQ(Text(CleanOpenAddress("\thttp://a.exa\r\nmple/\n")), "http://a.example/");
    EXPECT_EQ(Text(CleanOpenAddress(" \r\n ")), "");
}

TEST(OpenAddress, ScriptAndMailSchemesAreRefusedAnywhereInAnyCase)
{
    // The scheme names are searched for in the whole text and not only at its start. This also
    // refuses an ordinary web address that merely contains "mailto:", as the sixth row shows.
    struct {
        const char* url;
        bool refused;
    } const cases[] = {
        {"javascript:alert(1)", true},
        {"JavaScript:alert(1)", true},
        {"http://x.example/?go=VBSCRIPT:x", true},
        {"mailto:someone@example.com", true},
        {"MAILTO:someone@example.com", true},
        {"http://x.example/mailto:y", true},
        {"http://x.example/java-script", false},
        {"about:blank", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsScriptOrMailAddress(c.url), c.refused) << c.url;
}

TEST(OpenAddress, WwwGoesInFrontOfBareCommonDomainsOnly)
{
    // The prefix needs exactly one name in front of a common ending. A further name (mail.), a
    // port, a path or a scheme leaves the address alone, as does ".com" with no name at all. In
    // example.org.uk the country part after the common ending is accepted, while "company" is not
    // taken for "com". The typed letter case is kept.
    struct {
        const char* typed;
        const char* opened;
    } const cases[] = {
        {"example.com", "www.example.com"},
        {"Example.COM", "www.Example.COM"},
        {"example.org.uk", "www.example.org.uk"},
        {"example.net", "www.example.net"},
        {"example.edu", "www.example.edu"},
        {"example.company", "example.company"},
        {"mail.example.com", "mail.example.com"},
        {"www.example.com", "www.example.com"},
        {"WWW.example.com", "WWW.example.com"},
        {"http://example.com", "http://example.com"},
        {"example.com:8080", "example.com:8080"},
        {"example.com/path", "example.com/path"},
        {".com", ".com"},
        {"example", "example"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(AddWwwPrefix(c.typed)), c.opened) << c.typed;
}

TEST(OpenAddress, FoldersWithoutExtensionGoToTheShell)
{
    // A local address counts as a folder when its last part has no extension, and a final dot with
    // nothing behind it is no extension. Web addresses stay inside whatever their last part looks
    // like, and "Cx" shows that a drive needs its colon.
    struct {
        const char* url;
        bool outside;
    } const cases[] = {
        {"C:", true},
        {"C:\\", true},
        {"C:\\Windows", true},
        {"C:/Windows/", true},
        {"C:\\Windows\\notepad.exe", false},
        {"C:\\folder.", true},
        {"\\\\server\\share", true},
        {"\\\\server\\share\\file.txt", false},
        {"file:///C:/Windows", true},
        {"file:///C:/index.html", false},
        {"shell:Favorites", true},
        {"http://example.com/", false},
        {"http://example.com/dir", false},
        {"Cx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOutsideFolderAddress(c.url), c.outside) << c.url;
}

TEST(OpenAddress, LocalPagesAreTheMachinesOwn)
{
    // An empty address, as on a page that has loaded nothing yet, counts as local too.
    for (const char* url : {"", "about:blank", "res://ieframe.dll/x", "file:///C:/a.html", "C:\\a.html"})
        EXPECT_TRUE(IsLocalPageAddress(url)) << url;
    for (const char* url : {"http://example.com/", "https://example.com/", "ftp://example.com/"})
        EXPECT_FALSE(IsLocalPageAddress(url)) << url;
}

TEST(OpenAddress, DrivePathsBecomeFileUrls)
{
    EXPECT_EQ(Text(PathToFileUrl("C:\\dir\\a.html")), "file:///C:/dir/a.html");
    // Backslashes are turned only in drive paths; in a web address they may belong to the address
    // and stay.
    EXPECT_EQ(Text(PathToFileUrl("http://example.com/a\\b")), "http://example.com/a\\b");
    EXPECT_EQ(Text(PathToFileUrl("file:///C:/a")), "file:///C:/a");
}

TEST(OpenAddress, SamePageAndInPageAnchors)
{
    EXPECT_TRUE(IsSamePageAddress("http://a.example/x", "http://a.example/x"));
    // The first argument is the address in question and the second the page's own. An anchor on
    // the first does not make it another page.
    EXPECT_TRUE(IsSamePageAddress("http://a.example/x#top", "http://a.example/x"));
    EXPECT_FALSE(IsSamePageAddress("http://a.example/y", "http://a.example/x"));
    EXPECT_TRUE(IsSamePageAddress("http://a.example/", "")) << "a fresh page agrees with everything";

    EXPECT_TRUE(IsInPageAnchor("http://a.example/x#part", "http://a.example/x"));
    // The anchor is cut from both sides before comparing, so moving from one anchor to another on
    // the same page still counts as in-page.
    EXPECT_TRUE(IsInPageAnchor("http://a.example/x#part", "http://a.example/x#other"));
    EXPECT_FALSE(IsInPageAnchor("http://a.example/y#part", "http://a.example/x"));
    // Equal addresses are not enough: without a # there is no anchor to jump to.
    EXPECT_FALSE(IsInPageAnchor("http://a.example/x", "http://a.example/x"));
    // "xyz" begins with "x", so a comparison over the page's length alone would wrongly accept it.
    EXPECT_FALSE(IsInPageAnchor("http://a.example/xyz#p", "http://a.example/x")) << "longer than the page";
}

// ---- web proxy -------------------------------------------------------------------------

TEST(WebProxy, TemplatesWrapAddressesOnce)
{
    struct {
        const char* url;
        const char* tmpl;
        const char* result;
        bool rewritten;
    } const cases[] = {
        {"http://a.example/x", "http://proxy.example/go?", "http://proxy.example/go?http://a.example/x", true},
        {"www.a.example", "http://proxy.example/go?", "http://proxy.example/go?http://www.a.example", true},
        {"http://a.example/p?q=1&r=a b#f", "http://proxy.example/?u=%s&z=1",
         "http://proxy.example/?u=http%3A%2F%2Fa.example%2Fp%3Fq%3D1%26r%3Da%20b%23f&z=1", true},
        {"http://a.example/~x_y-z.html", "http://p.example/%s", "http://p.example/http%3A%2F%2Fa.example%2F~x_y-z.html",
         true},
        {"http://a.example/?q=1", "http://proxy.example/%S/", "http://proxy.example/http://a.example/?q=1/", true},
        // Already wrapped: left alone, whichever form the template takes.
        {"http://proxy.example/go?http://a.example/x", "http://proxy.example/go?",
         "http://proxy.example/go?http://a.example/x", false},
        {"http://proxy.example/?u=http%3A%2F%2Fa.example%2F&z=1", "http://proxy.example/?u=%s&z=1",
         "http://proxy.example/?u=http%3A%2F%2Fa.example%2F&z=1", false},
        // Only web addresses are wrapped (case-sensitive).
        {"ftp://a.example/", "http://proxy.example/go?", "ftp://a.example/", false},
        {"HTTP://a.example/", "http://proxy.example/go?", "HTTP://a.example/", false},
        {"file:///C:/a.html", "http://proxy.example/%s", "file:///C:/a.html", false},
    };
    for (const auto& c : cases) {
        // Starts at false for each row, so a true left by the row before cannot pass for a result.
        bool bRewritten = false;
        EXPECT_EQ(Text(ApplyWebProxy(c.url, c.tmpl, &bRewritten)), c.result) << c.url << " " << c.tmpl;
        EXPECT_EQ(bRewritten, c.rewritten) << c.url << " " << c.tmpl;
    }
}

TEST(WebProxy, AnAddressTwiceWrappedIsNotWrappedAgain)
{
    bool bRewritten = false;
    CString once = ApplyWebProxy("http://a.example/", "http://p.example/?u=%s", &bRewritten);
    ASSERT_TRUE(bRewritten);
    // The flag is still true from the first call, so the check after this one proves that the
    // function also clears it when it leaves an address alone.
    EXPECT_EQ(Text(ApplyWebProxy(once, "http://p.example/?u=%s", &bRewritten)), Text(once));
    EXPECT_FALSE(bRewritten);
}

// ---- clicks and popups -----------------------------------------------------------------

TEST(Clicks, SecondsUseTheLowHalvesOfTheCounter)
{
    // Counter difference divided by frequency: (3000-1000)/1000 = 2. In the wrapped case below,
    // the low halves are 0x10 and 0xFFFFFFF0; their 32-bit difference is 0x20, or 32 counts, and
    // 32/16 is again 2 seconds.
    EXPECT_DOUBLE_EQ(SecondsSinceClick(3000, 1000, 1000), 2.0);
    // The low 32 bits wrapped between the click and now.
    EXPECT_DOUBLE_EQ(SecondsSinceClick(0x100000010LL, 0xFFFFFFF0LL, 16), 2.0);
    // A frequency of 0 would be a division by zero; the rule answers 0 seconds, as for a click
    // just made.
    EXPECT_DOUBLE_EQ(SecondsSinceClick(5000, 1000, 0), 0.0) << "no frequency";
    EXPECT_DOUBLE_EQ(SecondsSinceClick(5000, 1000, 0x100000000LL), 0.0) << "a frequency with no low half";
}

TEST(Popups, NewWindowRule)
{
    // The name is printed on failure, since the facts alone would be hard to tell apart.
    struct Case {
        const char* name;
        NewWindowFacts facts;
        NewWindowVerdict verdict;
        bool reset;
    };
    // Builds the facts for one row. The bound is fixed at 1.2 s, so t alone decides whether a
    // click is recent. The two defaults belong to the FilterRefresh rows and can be left out
    // elsewhere.
    auto facts = [](double t, bool pending, int progress, const char* link, int button, bool refresh = false,
                    const char* lastLink = "") {
        NewWindowFacts f;
        f.t = t;
        f.bound = 1.2;
        f.clickPending = pending;
        f.progress = progress;
        f.link = link;
        f.lastButton = button;
        f.filterRefresh = refresh;
        f.lastClickLink = lastLink;
        return f;
    };
    // The bound itself still counts as recent. Two link fields must not be confused: link is the
    // one under a click between the bound and 4 s, where a script link blocks, while lastClickLink
    // matters for the right button with FilterRefresh, where a script link allows and plain text
    // blocks. A progress of -1 allows the window even with no click pending.
    const Case cases[] = {
        {"click just now", facts(0.3, true, 100, "", 0), NewWindowVerdict::Allow, false},
        {"click at the bound", facts(1.2, true, 100, "", 0), NewWindowVerdict::Allow, false},
        // Between the bound and 4 s the link under the click is read: a real link allows.
        {"2 s after a click on a link", facts(2.0, true, 100, "http://a.example/", 0), NewWindowVerdict::Allow, false},
        {"2 s after a click on a drive link", facts(2.0, true, 100, "C:\\x", 0), NewWindowVerdict::Allow, false},
        {"2 s after a click on a script link", facts(2.0, true, 100, "javascript:x()", 0), NewWindowVerdict::Block,
         false},
        {"2 s after a click on no link", facts(2.0, true, 100, "", 0), NewWindowVerdict::Block, false},
        {"click too long ago, left", facts(5.0, true, 100, "", 0), NewWindowVerdict::Block, false},
        {"no click, left", facts(9.0, false, 100, "", 0), NewWindowVerdict::Block, false},
        {"page not loaded yet", facts(9.0, false, -1, "", 0), NewWindowVerdict::Allow, false},
        {"button none", facts(9.0, false, 100, "", 2), NewWindowVerdict::Allow, true},
        {"right button", facts(9.0, false, 100, "", 1), NewWindowVerdict::Allow, false},
        {"right, FilterRefresh, plain text", facts(9.0, false, 100, "", 1, true, "words"), NewWindowVerdict::Block,
         false},
        {"right, FilterRefresh, script link", facts(9.0, false, 100, "", 1, true, "javascript:go()"),
         NewWindowVerdict::Allow, false},
    };
    for (const Case& c : cases) {
        NewWindowDecision d = DecideNewWindow(c.facts);
        EXPECT_EQ(d.verdict, c.verdict) << c.name;
        // The row with button 2 is the one that expects the reset; the right-button rows are
        // decided without it.
        EXPECT_EQ(d.resetLastButton, c.reset) << c.name;
    }
}

TEST(Popups, TheLinkUnderTheClickIsReadBetweenTheBoundAndFourSeconds)
{
    // With a pending click, 2.0 lies between the bound of 1.2 and 4, so the link is needed. At 1.0
    // the click is recent enough by itself, and 4.0 is already outside.
    EXPECT_TRUE(NeedsLinkAtClick(2.0, 1.2, true, 100));
    EXPECT_FALSE(NeedsLinkAtClick(2.0, 1.2, false, 100));
    EXPECT_FALSE(NeedsLinkAtClick(1.0, 1.2, true, 100));
    EXPECT_FALSE(NeedsLinkAtClick(4.0, 1.2, true, 100));
    // A page with progress -1 needs the link whatever the time and even without a pending click.
    EXPECT_TRUE(NeedsLinkAtClick(9.0, 1.2, false, -1));
}

// ---- download control by zone ------------------------------------------------------------

TEST(ZoneDownload, Rules)
{
    // Read downAll as a boundary: a new zone below it leads to the zone flags, one at or above it
    // to the restore. With same set, the new zone alone decides, so {2,0,0} sets the flags
    // although nothing changed. Without it an action needs a crossing: 1 to 2 restores when
    // downAll is 2 but does nothing when it is 1. The last row is an exception to remember: 0 to 3
    // crosses 1 and still does nothing.
    struct {
        int downAll, oldZone, newZone;
        bool same;
        ZoneDownload result;
    } const cases[] = {
        {1, 2, 3, true, ZoneDownload::Restore},
        {1, 2, 0, false, ZoneDownload::SetZoneFlags},
        {1, 2, 2, true, ZoneDownload::Restore},
        {2, 2, 1, true, ZoneDownload::SetZoneFlags},
        {2, 0, 0, true, ZoneDownload::SetZoneFlags},
        {2, 2, 2, true, ZoneDownload::Restore},
        {1, 2, 2, false, ZoneDownload::Nothing},
        {1, 0, 2, false, ZoneDownload::Restore},
        {2, 1, 2, false, ZoneDownload::Restore},
        {1, 1, 2, false, ZoneDownload::Nothing},
        {1, 0, 1, false, ZoneDownload::Restore},
        {2, 0, 1, false, ZoneDownload::Nothing},
        {1, 0, 3, false, ZoneDownload::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideZoneDownload(c.downAll, c.oldZone, c.newZone, c.same), c.result)
            << c.downAll << " " << c.oldZone << "->" << c.newZone << (c.same ? " same" : "");
}

// ---- tabs and closing ----------------------------------------------------------------------

TEST(Closing, TheTabThatComesForward)
{
    // remaining is the count after the close, and closed is the index the tab had before it.
    // Sequence 0 takes remaining-1; 1 takes the closed index itself, because the right neighbour
    // has moved into it; 2 takes closed-1 but not below 0. With three tabs left, closing index 3
    // under sequence 1 finds nothing there and gives -1.
    struct {
        int sequence, closed, remaining, next;
    } const cases[] = {
        {0, 1, 3, 2},   // the last
        {0, 0, 0, -1},  // none left
        {1, 1, 3, 1},   // the right neighbour, now at the closed index
        {1, 3, 3, -1},  // the last tab closed: nothing to its right
        {2, 2, 3, 1},   // the left neighbour
        {2, 0, 3, 0},   // the first closed: the new first
        {2, 0, 0, -1},
        {5, 1, 3, -1},  // unknown sequence: no choice
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseTabAfterClose(c.sequence, c.closed, c.remaining), c.next)
            << c.sequence << " " << c.closed << " " << c.remaining;
}

TEST(Closing, TheUndoRingKeepsTwentyThreeEntries)
{
    int nFirst = 0, nEnd = 0;
    for (int i = 0; i < 23; i++)
        EXPECT_EQ(PushUndoCloseSlot(nFirst, nEnd), i);
    EXPECT_EQ(nFirst, 0);
    // Slot 23 is still free at this point. Filling it wraps the end to 0, which would equal the
    // first index and read as empty, so the first moves on to 1.
    EXPECT_EQ(nEnd, 23);
    // The 24th push drops the oldest.
    EXPECT_EQ(PushUndoCloseSlot(nFirst, nEnd), 23);
    EXPECT_EQ(nEnd, 0);
    EXPECT_EQ(nFirst, 1);
    EXPECT_EQ(PushUndoCloseSlot(nFirst, nEnd), 0);
    EXPECT_EQ(nFirst, 2);
    // The end is now 1 and the first 2, so the difference is -1. Adding the slot count before the
    // remainder is needed because % keeps a negative sign in C++: (-1+24) % 24 = 23.
    EXPECT_EQ((nEnd - nFirst + UNDO_CLOSE_SLOTS) % UNDO_CLOSE_SLOTS, 23);
}

TEST(TabImages, Activation)
{
    // change is a separate answer and not a comparison of images: a saved tab reports a change and
    // keeps its image. A loading image turns into read only on a fresh activation; otherwise it
    // stays, so a load still running keeps its picture. An image that is already read is left
    // alone even when the page is locked.
    struct {
        int image;
        bool fresh, locked, isProtected, showRead;
        bool change;
        int result;
    } const cases[] = {
        {TAB_IMAGE_UNREAD, false, false, false, false, true, TAB_IMAGE_READ},
        {TAB_IMAGE_UNREAD, false, true, false, false, true, TAB_IMAGE_LOCKED},
        {TAB_IMAGE_UNREAD, false, false, true, false, true, TAB_IMAGE_PROTECTED},
        {TAB_IMAGE_SAVED, false, false, false, false, true, TAB_IMAGE_SAVED},
        {TAB_IMAGE_NONE, true, false, false, true, true, TAB_IMAGE_READ},
        {TAB_IMAGE_START, true, false, false, false, true, TAB_IMAGE_START},
        {TAB_IMAGE_MARKED, true, false, false, false, true, TAB_IMAGE_MARKED},
        {TAB_IMAGE_LOADING2, true, false, false, false, true, TAB_IMAGE_READ},
        {TAB_IMAGE_LOADING2, false, false, false, false, false, TAB_IMAGE_LOADING2},
        {TAB_IMAGE_READ, false, true, false, false, false, TAB_IMAGE_READ},
    };
    for (const auto& c : cases) {
        bool bChange = false;
        // Rows without a change expect the incoming image back, so the returned value can be used
        // in either case.
        EXPECT_EQ(ActivationTabImage(c.image, c.fresh, c.locked, c.isProtected, c.showRead, &bChange), c.result)
            << c.image;
        EXPECT_EQ(bChange, c.change) << c.image;
    }
    EXPECT_EQ(FinishedForegroundTabImage(TAB_IMAGE_LOADING3, false, false), TAB_IMAGE_READ);
    // The start image outlives the end of loading, but protection takes precedence over it in the
    // next check.
    EXPECT_EQ(FinishedForegroundTabImage(TAB_IMAGE_START, false, false), TAB_IMAGE_START);
    EXPECT_EQ(FinishedForegroundTabImage(TAB_IMAGE_START, false, true), TAB_IMAGE_PROTECTED);
}

TEST(Progress, PercentAndLoadingImages)
{
    EXPECT_EQ(ProgressPercent(500, 1000), 50);
    EXPECT_EQ(ProgressPercent(5000, 1000), 100);
    // A negative result marks progress that cannot be worked out, which keeps it apart from a true
    // 0 percent.
    EXPECT_EQ(ProgressPercent(0, 0), -10);
    EXPECT_EQ(ProgressPercent(-1, 1000), -10);
    // A maximum below 100 is refused outright: 50 of 99 gives -10 and not about 50.
    EXPECT_EQ(ProgressPercent(50, 99), -10) << "less than a hundredth to count";
    EXPECT_EQ(LoadingTabImage(0), TAB_IMAGE_LOADING1);
    EXPECT_EQ(LoadingTabImage(34), TAB_IMAGE_LOADING2);
    EXPECT_EQ(LoadingTabImage(100), TAB_IMAGE_LOADING3);
}

TEST(Status, SecureProtocolTexts)
{
    // The words "with Privacy" make the difference; the plain protocol name is part of both texts.
    EXPECT_TRUE(IsSecureProtocolText("HyperText Transfer Protocol with Privacy"));
    EXPECT_FALSE(IsSecureProtocolText("HyperText Transfer Protocol"));
    EXPECT_TRUE(IsSecureProtocolText("x\xCB\xBD\xC8\xCB\xD1\xE9\xD6\xA4"));
    EXPECT_FALSE(IsSecureProtocolText("\xAB\x4F\xB1\x4B")) << "only after the first character";
}

TEST(Status, TextsShownWhileTickersAreSuppressed)
{
    // Short messages and known openings pass, including "Opening page" followed by an address.
    for (const char* text : {"Done", "http://a.example/", "Shortcut to x", "Opening page http://a.example/",
                             "about:blank", "Waiting for a.example", "3 items remaining", "\xD5\xFD\xD4\xDA..."})
        EXPECT_TRUE(IsShownStatusText(text)) << text;
    // An address at the end does not rescue a ticker: the second text contains one and is still
    // held back.
    for (const char* text : {"Welcome to our shop!!!", "scrolling ticker text here http://a.example/"})
        EXPECT_FALSE(IsShownStatusText(text)) << text;
}

} // namespace

namespace {

TEST(TabCaptions, CutOnCharacterBoundaries)
{
    // With plain single-byte text the result is the smaller of the limit and the text's length.
    EXPECT_EQ(WholeCharacterLength("Example Page", 7), 7);
    EXPECT_EQ(WholeCharacterLength("short", 20), 5);
    EXPECT_EQ(WholeCharacterLength("", 20), 0);
    // Zeroed first, so the hooks this test does not set are null and not random.
    CCodePageHooks hooks = {};
    // The test supplies its own lead byte rule, so the result does not depend on the code page of
    // the machine it runs on.
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
    SetCodePageHooks(hooks);
    // "ab" then two two-byte characters: a cut at 3 or 5 would split one.
    const char text[] = "ab\xB0\xA1\xB0\xA2";
    // A limit of 3 would keep the first half of a pair, so the cut falls back to 2; a limit of 4
    // ends exactly behind the pair and stands.
    EXPECT_EQ(WholeCharacterLength(text, 3), 2);
    EXPECT_EQ(WholeCharacterLength(text, 4), 4);
    EXPECT_EQ(WholeCharacterLength(text, 5), 4);
    EXPECT_EQ(WholeCharacterLength(text, 6), 6);
    // A lead byte at the very end counts as one byte.
    EXPECT_EQ(WholeCharacterLength("a\xB0", 5), 2);
    // The hooks outlive this test, so they are put back for whatever runs later in the same
    // process. The checks above are EXPECT_, which carry on after a failure, so this line is
    // reached even then.
    ResetCodePageHooks();
}

} // namespace
