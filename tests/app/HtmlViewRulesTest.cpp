/*
 * Runs the view's decision functions over plain values, with no window or browser involved. Table
 * rows go to one function each, and the returned decision is compared with the row's expectation
 * under a trace that names the failing row. For message pre-translation the whole action is first
 * turned into one line of text, so a flag set beyond the expected ones fails as surely as a
 * missing one. The Enter key is the case with memory: the state one call returns must be fed into
 * the next.
 */
#include "app/HtmlViewRules.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- spoofing warning

TEST(HtmlViewRules, OnlyAnAddressWithBothTheHidingCharacterAndAnAtSignIsQuestioned)
{
    // The hiding character may stand before or after the at sign; either one alone clears the
    // stored address. The third literal is split because a hex escape takes every hex digit after
    // it: joined, \x01 and evil would read as the single character \x01e followed by vil.
    struct Case {
        const char* url;
        BOOL bConfirm;
        SpoofCheck expected;
    } cases[] = {
        {"http://bank.example\x01@evil.example/", TRUE, SpoofCheck::Ask},
        {"http://bank.example\x01@evil.example/", FALSE, SpoofCheck::UseStoredUrl},
        {"http://bank.example@\x01" "evil.example/", TRUE, SpoofCheck::Ask},
        {"http://bank.example\x01/evil", TRUE, SpoofCheck::ClearStoredUrl},
        {"http://user@host.example/", TRUE, SpoofCheck::ClearStoredUrl},
        {"http://host.example/", TRUE, SpoofCheck::ClearStoredUrl},
        {"", TRUE, SpoofCheck::ClearStoredUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.bConfirm ? " (warning on)" : " (warning off)"));
        EXPECT_EQ(c.expected, DecideSpoofCheck(c.url, c.bConfirm));
    }
}

// ---- named targets

TEST(HtmlViewRules, OnlyAFreshPageForAKnownNameGivesWayToThePageCarryingIt)
{
    // The first row meets every condition for Reuse, and the next five each break one of them: a
    // loaded address, open flags, nobody found, the No__Name mark, the setting. An empty name is a
    // case of its own and gives Keep even with bFound TRUE.
    struct Case {
        const char* what;
        BOOL bUse;
        const char* name;
        BOOL bFound;
        int nOpenFlags;
        const char* pageUrl;
        NamedTarget expected;
    } cases[] = {
        {"fresh page, name carried elsewhere", TRUE, "win1", TRUE, 0, "", NamedTarget::Reuse},
        {"the page has loaded something", TRUE, "win1", TRUE, 0, "http://a/", NamedTarget::Record},
        {"the page was opened with flags", TRUE, "win1", TRUE, 1, "", NamedTarget::Record},
        {"nobody carries the name", TRUE, "win1", FALSE, 0, "", NamedTarget::Record},
        {"a No__Name window", TRUE, "x_No__Name_1", TRUE, 0, "", NamedTarget::Record},
        {"setting off", FALSE, "win1", TRUE, 0, "", NamedTarget::Record},
        {"no name keeps the page's", TRUE, "", TRUE, 0, "", NamedTarget::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, DecideNamedTarget(c.bUse, c.name, c.bFound, c.nOpenFlags, c.pageUrl));
    }
    // The lookup question uses only the setting and the name, the part of the rule known before
    // anyone has searched for a page.
    EXPECT_TRUE(IsTargetNameToLookUp(TRUE, "win1"));
    EXPECT_FALSE(IsTargetNameToLookUp(TRUE, "No__Name"));
    EXPECT_FALSE(IsTargetNameToLookUp(TRUE, ""));
    EXPECT_FALSE(IsTargetNameToLookUp(FALSE, "win1"));
}

// ---- pre-translation

// The action as words, in a fixed order, so that a row states all of it.
std::string Describe(const PreTranslateAction& a)
{
    // An action with nothing set gives an empty string, which is what the rows expecting ""
    // demand. The Enter state in a.enter is left out, so a test of it must read that member or
    // watch what the next call does.
    std::string s;
    auto add = [&](bool on, const std::string& word) {
        if (on)
            s += (s.empty() ? "" : " ") + word;
    };
    add(a.bEnterClick, "enter-click");
    add(a.bKeyUpToChar, "to-char");
    add(a.bLeftClick, "left-click");
    add(a.bCancelLeftClickTime, "cancel-click");
    add(a.bCancelRightClickTime, "cancel-right-click");
    // A command number counts as set when it is not 0, and it is printed with the word, so a row
    // also fixes which command is meant.
    add(a.nPostCommand != 0, "post=" + std::to_string(a.nPostCommand));
    add(a.bClearSwallowRButtonUp, "unswallow");
    add(a.nRunCommand != 0, "run=" + std::to_string(a.nRunCommand));
    add(a.bPassOnWhenNotRun, "pass-on-if-not-run");
    add(a.bClickWhenRun, "click-if-run");
    add(a.bCaptureStep, "capture");
    add(a.bHandled, "handled");
    return s;
}

// Packs a wheel message's wParam: held keys in the low word, the signed turn in the high word. The
// cast keeps the bits of a negative delta, so -120 becomes 65416 and reads as -120 again when
// taken as a short.
WPARAM Wheel(WORD keys, short delta)
{
    return MAKEWPARAM(keys, (WORD)delta);
}

TEST(HtmlViewRules, MouseAndKeyMessagesBecomeTheConfiguredActions)
{
    // Four different numbers let the run= word show which setting was picked: 501 can only come
    // from nRightLeft, 502 from nLeftRight. With none, the same gestures must run nothing.
    PageMouseSettings none;
    PageMouseSettings set;
    set.nRightLeft = 501;
    set.nLeftRight = 502;
    set.nMButtonDown = 503;
    set.nLDbClick = 504;
    set.bWheelTab = TRUE;
    PageMouseSettings swallowing = set;
    swallowing.bSwallowRButtonUp = TRUE;
    PageMouseSettings openLink = set;
    openLink.nMButtonDown = ID_TOOLS_OPEN_LINK_BACKGROUND;

    // The expected texts spell out command numbers: 32934 is posted for Ctrl+Left and run for a
    // wheel turn up with the right button, 32935 for the opposite direction. An extra Shift or
    // Ctrl in wParam stops a rocker. The capture step is dropped when a right release is already
    // being swallowed.
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        BOOL bCtrl;
        int nFocusType;
        PageMouseSettings mouse;
        const char* expected;
    } cases[] = {
        {"Ctrl+Left outside a text field", WM_KEYDOWN, VK_LEFT, TRUE, 0, none, "post=32934 handled"},
        {"Ctrl+Right outside a text field", WM_KEYDOWN, VK_RIGHT, TRUE, 0, none, "post=32935 handled"},
        {"Ctrl+Left in a text input", WM_KEYDOWN, VK_LEFT, TRUE, 1, none, ""},
        {"Ctrl+Right in a text area", WM_KEYDOWN, VK_RIGHT, TRUE, 2, none, ""},
        {"Left alone", WM_KEYDOWN, VK_LEFT, FALSE, 0, none, ""},
        {"Ctrl+Up", WM_KEYDOWN, VK_UP, TRUE, 0, none, ""},

        {"left up, no rocker set", WM_LBUTTONUP, MK_RBUTTON, FALSE, 0, none, "left-click"},
        {"left up alone", WM_LBUTTONUP, 0, FALSE, 0, set, "left-click"},
        {"right-left rocker", WM_LBUTTONUP, MK_RBUTTON, FALSE, 0, set,
         "left-click cancel-click run=501 capture handled"},
        {"rocker with Shift held", WM_LBUTTONUP, MK_RBUTTON | MK_SHIFT, FALSE, 0, set, "left-click"},
        {"rocker while a release is already swallowed", WM_LBUTTONUP, MK_RBUTTON, FALSE, 0, swallowing,
         "left-click cancel-click run=501 handled"},

        {"right up after a rocker", WM_RBUTTONUP, MK_LBUTTON, FALSE, 0, swallowing, "unswallow handled"},
        {"left-right rocker", WM_RBUTTONUP, MK_LBUTTON, FALSE, 0, set, "cancel-right-click run=502 handled"},
        {"left-right rocker with Ctrl held", WM_RBUTTONUP, MK_LBUTTON | MK_CONTROL, FALSE, 0, set, ""},
        {"right up alone", WM_RBUTTONUP, 0, FALSE, 0, set, ""},

        {"middle down, a command", WM_MBUTTONDOWN, MK_MBUTTON, FALSE, 0, set, "run=503 pass-on-if-not-run handled"},
        {"middle down, open link", WM_MBUTTONDOWN, MK_MBUTTON, FALSE, 0, openLink,
         "run=33227 pass-on-if-not-run click-if-run handled"},
        {"middle down, nothing set", WM_MBUTTONDOWN, MK_MBUTTON, FALSE, 0, none, ""},

        {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, FALSE, 0, set, "run=504 handled"},
        {"double click, nothing set", WM_LBUTTONDBLCLK, MK_LBUTTON, FALSE, 0, none, ""},

        {"wheel up with the right button", WM_MOUSEWHEEL, Wheel(MK_RBUTTON, 120), FALSE, 0, set,
         "run=32934 capture handled"},
        {"wheel down with the right button", WM_MOUSEWHEEL, Wheel(MK_RBUTTON, -120), FALSE, 0, set,
         "run=32935 capture handled"},
        {"wheel with both buttons", WM_MOUSEWHEEL, Wheel(MK_RBUTTON | MK_LBUTTON, 120), FALSE, 0, set, ""},
        {"wheel alone", WM_MOUSEWHEEL, Wheel(0, 120), FALSE, 0, set, ""},
        {"wheel tab switching off", WM_MOUSEWHEEL, Wheel(MK_RBUTTON, 120), FALSE, 0, none, ""},

        {"anything else", WM_MOUSEMOVE, MK_RBUTTON, FALSE, 0, set, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreTranslateInput in;
        in.message = c.message;
        in.wParam = c.wParam;
        in.bCtrl = c.bCtrl;
        in.nFocusType = c.nFocusType;
        in.mouse = c.mouse;
        EXPECT_EQ(c.expected, Describe(DecidePreTranslate(in)));
    }
}

TEST(HtmlViewRules, TheFocusTypeIsAskedForOnlyForTheTabSwitchKeys)
{
    EXPECT_TRUE(IsTabSwitchKey(WM_KEYDOWN, VK_LEFT, TRUE));
    EXPECT_TRUE(IsTabSwitchKey(WM_KEYDOWN, VK_RIGHT, TRUE));
    EXPECT_FALSE(IsTabSwitchKey(WM_KEYDOWN, VK_LEFT, FALSE));
    EXPECT_FALSE(IsTabSwitchKey(WM_KEYUP, VK_LEFT, TRUE));
    EXPECT_FALSE(IsTabSwitchKey(WM_KEYDOWN, VK_RETURN, TRUE));
}

// The Enter state is shared: each row is a run of Enter messages, the
// state carried from one to the next.
TEST(HtmlViewRules, EnterKeyUpBringsTheCharacterThatNeverCame)
{
    struct Step {
        UINT message;
        BOOL bCtrl;
        const char* expected;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"the character was taken", {{WM_KEYDOWN, FALSE, "enter-click"}, {WM_KEYUP, FALSE, "to-char"}}},
        {"the character came", {{WM_KEYDOWN, FALSE, "enter-click"}, {WM_CHAR, FALSE, ""}, {WM_KEYUP, FALSE, ""}}},
        {"Ctrl held at the key-down", {{WM_KEYDOWN, TRUE, "enter-click"}, {WM_KEYUP, FALSE, ""}}},
        {"each press counts on its own",
         {{WM_KEYDOWN, TRUE, "enter-click"}, {WM_KEYUP, TRUE, ""}, {WM_KEYDOWN, FALSE, "enter-click"},
          {WM_KEYUP, FALSE, "to-char"}}},
        {"a key-up without a key-down", {{WM_KEYUP, FALSE, ""}}},
        {"only one character per press", {{WM_KEYDOWN, FALSE, "enter-click"}, {WM_KEYUP, FALSE, "to-char"},
                                          {WM_KEYUP, FALSE, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the step loop, so it lasts for one run of messages and starts anew with
        // the next row.
        EnterKeyState state;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            PreTranslateInput in;
            in.message = c.steps[i].message;
            in.wParam = VK_RETURN;
            in.bCtrl = c.steps[i].bCtrl;
            in.enter = state;
            PreTranslateAction a = DecidePreTranslate(in);
            EXPECT_EQ(c.steps[i].expected, Describe(a));
            // In the last row the key-down returns a state that makes the first key-up give
            // to-char; the state which that key-up returns makes the second one give nothing.
            state = a.enter;
        }
    }
    // Another key leaves the Enter state alone.
    PreTranslateInput in;
    in.message = WM_KEYDOWN;
    in.wParam = 'A';
    // An Enter press is left pending on purpose: were the key not checked, the key-up of A below
    // would turn into to-char.
    in.enter.nLastMessage = WM_KEYDOWN;
    EXPECT_EQ((UINT)WM_KEYDOWN, DecidePreTranslate(in).enter.nLastMessage);
    in.message = WM_KEYUP;
    EXPECT_EQ("", Describe(DecidePreTranslate(in)));
}

} // namespace
