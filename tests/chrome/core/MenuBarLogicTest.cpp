/*
 * Tests the key and mouse rules of a menu bar without a window: inputs are plain values, and the
 * results are state fields and calls of virtual functions that a fake records as words. State 0 is
 * idle, 1 is keyboard mode with a highlighted button, and 2 means that a popup is open.
 * OnFrameInput takes the frame's messages, while OnPopupInput, OnPopupSelect and OnPopupHover
 * serve an open popup. Changing to another popup does not open it at once: its button is kept in
 * m_nNextPopup and the open menu is asked to close.
 */
#include "chrome/core/MenuBarLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Seven buttons (File to Help) with the mnemonics F E V A G T H; the effects
// are recorded as short words.
class FakeMenuBar : public CMenuBarLogic {
public:
    // Must agree with the number of letters in MapMnemonic. The wrap-around cases rest on it: left
    // of button 0 is button 6.
    FakeMenuBar() { m_nButtonCount = 7; }
    std::vector<std::string> effects;

protected:
    void ShowHotButton(int nButton) override { effects.push_back("hot " + std::to_string(nButton)); }
    // Records the call and leaves the state alone, which is why cases that open a popup still
    // expect state 0 or 1 afterwards and not 2.
    void OpenPopup(int nButton) override { effects.push_back("open " + std::to_string(nButton)); }
    void PostCancelMenu() override { effects.push_back("cancel"); }
    // The place of the letter is the button's index, so "V" gives 2 and "T" gives 5. A key that is
    // not in the string, such as "Q", gives -1.
    int MapMnemonic(unsigned nVirtKey) override
    {
        std::string keys = "FEVAGTH";
        size_t n = keys.find((char)nVirtKey);
        return n == std::string::npos ? -1 : (int)n;
    }
};

using L = CMenuBarLogic;

// The same key depends on the state: releasing Alt highlights button 0 from state 0, removes the
// highlight in state 1, and changes nothing in state 2, though it is answered there too.
TEST(MenuBarKeys, FrameMessagesInNoneAndKeyboardMode)
{
    struct Case {
        const char* name;
        int nState;        // before
        int nHot;
        L::FrameInput kind;
        unsigned vk;
        BOOL bAlt;
        // TRUE means that the bar has dealt with the message. A key that ends keyboard mode only
        // in passing, such as F1, gets FALSE, whereas Esc, which is meant for the bar, gets TRUE.
        BOOL bAnswer;
        int nStateAfter;
        int nHotAfter;
        const char* effect;   // the last effect, "" for none
    } cases[] = {
        {"Alt down is answered", 0, -1, L::kSysKeyDown, L::kVkMenu, TRUE, TRUE, 0, -1, ""},
        {"Alt released alone highlights File", 0, -1, L::kSysKeyUp, L::kVkMenu, FALSE, TRUE, 1, 0, "hot 0"},
        {"a second Alt release removes it", 1, 3, L::kSysKeyUp, L::kVkMenu, FALSE, TRUE, 0, -1, "hot -1"},
        {"Alt released while a popup is open", 2, 2, L::kSysKeyUp, L::kVkMenu, FALSE, TRUE, 2, 2, ""},
        {"Left on the first button wraps to the last", 1, 0, L::kKeyDown, L::kVkLeft, FALSE, TRUE, 1, 6, "hot 6"},
        {"Right on the last wraps to the first", 1, 6, L::kKeyDown, L::kVkRight, FALSE, TRUE, 1, 0, "hot 0"},
        {"Esc leaves keyboard mode", 1, 2, L::kKeyDown, L::kVkEscape, FALSE, TRUE, 0, -1, "hot -1"},
        {"Down opens the hot popup", 1, 2, L::kKeyDown, L::kVkDown, FALSE, TRUE, 1, 2, "open 2"},
        {"Space opens the hot popup", 1, 4, L::kKeyDown, L::kVkSpace, FALSE, TRUE, 1, 4, "open 4"},
        {"Up opens the hot popup", 1, 5, L::kKeyDown, L::kVkUp, FALSE, TRUE, 1, 5, "open 5"},
        {"Alt+V opens View", 0, -1, L::kSysKeyDown, 'V', TRUE, TRUE, 0, -1, "open 2"},
        {"a mnemonic alone in keyboard mode", 1, 0, L::kKeyDown, 'T', FALSE, TRUE, 1, 0, "open 5"},
        {"no such mnemonic in keyboard mode", 1, 0, L::kKeyDown, 'Q', FALSE, TRUE, 1, 0, ""},
        {"Alt with no such mnemonic leaves", 1, 0, L::kSysKeyDown, 'Q', TRUE, FALSE, 0, -1, "hot -1"},
        {"a letter without Alt outside keyboard mode", 0, -1, L::kKeyDown, 'V', FALSE, FALSE, 0, -1, ""},
        {"another key leaves keyboard mode", 1, 1, L::kKeyDown, 0x70 /* F1 */, FALSE, FALSE, 0, -1, "hot -1"},
        {"other key-ups are not answered", 1, 1, L::kKeyUp, L::kVkLeft, FALSE, FALSE, 1, 1, ""},
        {"a click elsewhere leaves keyboard mode", 1, 1, L::kMouseOtherWindow, 0, FALSE, FALSE, 0, -1, "hot -1"},
        {"a click on the bar changes nothing", 1, 1, L::kMouseOnBar, 0, FALSE, FALSE, 1, 1, ""},
    };
    for (const Case& c : cases) {
        FakeMenuBar bar;
        bar.m_nTrackingState = c.nState;
        bar.m_nHotButton = c.nHot;
        // In state 2 the open popup belongs to the highlighted button; in the other states no
        // popup is open, which is -1.
        bar.m_nPopup = c.nState == 2 ? c.nHot : -1;
        EXPECT_EQ(bar.OnFrameInput(c.kind, c.vk, c.bAlt), c.bAnswer) << c.name;
        EXPECT_EQ(bar.m_nTrackingState, c.nStateAfter) << c.name;
        EXPECT_EQ(bar.m_nHotButton, c.nHotAfter) << c.name;
        // Calling back() on an empty vector is undefined, so a case without effects is compared as
        // the empty text.
        EXPECT_EQ(bar.effects.empty() ? std::string() : bar.effects.back(), std::string(c.effect)) << c.name;
    }
}

// A popup of button nButton as TrackPopup opens it.
FakeMenuBar TrackingBar(int nButton)
{
    FakeMenuBar bar;
    bar.SetTrackingState(2, nButton);
    // Drops whatever the change of state recorded, so that tests can count the effects from zero.
    bar.effects.clear();
    return bar;
}

TEST(MenuBarKeys, LeftAndRightInsideAPopup)
{
    struct Case {
        const char* name;
        int nPopup;
        BOOL bHasSubmenu;     // the selected item
        BOOL bTopLevel;       // the selection is in the button's own popup
        unsigned vk;
        // FALSE lets the key go on to the menu, which then opens or closes the sub-menu itself;
        // TRUE keeps it from the menu because the bar changes to another button.
        BOOL bSwallowed;
        int nNext;
    } cases[] = {
        {"Right on a plain item opens Edit", 0, FALSE, TRUE, L::kVkRight, TRUE, 1},
        {"Right on an item with a sub-menu opens it", 0, TRUE, TRUE, L::kVkRight, FALSE, -1},
        {"Right on the last button wraps", 6, FALSE, TRUE, L::kVkRight, TRUE, 0},
        {"Left in the top-level popup opens the previous", 2, FALSE, TRUE, L::kVkLeft, TRUE, 1},
        {"Left on the first wraps to Help", 0, FALSE, TRUE, L::kVkLeft, TRUE, 6},
        {"Left inside a sub-menu closes only the sub-menu", 2, FALSE, FALSE, L::kVkLeft, FALSE, -1},
        {"Down goes to the menu", 2, FALSE, TRUE, L::kVkDown, FALSE, -1},
    };
    for (const Case& c : cases) {
        FakeMenuBar bar = TrackingBar(c.nPopup);
        // Has to come before the key, since the key's meaning depends on the selected item.
        // Without it the flags of a newly opened popup would apply: top level and no sub-menu.
        bar.OnPopupSelect(c.bHasSubmenu, c.bTopLevel);
        EXPECT_EQ(bar.OnPopupInput(L::kMenuKeyDown, c.vk, 0, 0, -1), c.bSwallowed) << c.name;
        EXPECT_EQ(bar.m_nNextPopup, c.nNext) << c.name;
        // A change of popup leaves one effect and any other key none. The comparison is with 0
        // because button 0 is a valid target and -1 stands for no target.
        EXPECT_EQ(bar.effects.size(), c.nNext >= 0 ? 1u : 0u) << c.name;
    }
}

TEST(MenuBarKeys, EscInAPopupLeavesItsButtonInKeyboardModeAndASecondEscLeaves)
{
    FakeMenuBar bar = TrackingBar(3);
    EXPECT_FALSE(bar.OnPopupInput(L::kMenuKeyDown, L::kVkEscape, 0, 0, -1));   // the menu closes itself
    // The flag carries the reason for closing from the key to the code that runs once tracking has
    // returned. There it decides between keyboard mode with button 3 still highlighted and leaving
    // altogether, so the rest of the test makes no sense without it.
    ASSERT_TRUE(bar.m_bEscape);
    // What TrackPopup does when tracking returns.
    bar.SetTrackingState(bar.m_bEscape ? 1 : 0, 3);
    EXPECT_EQ(bar.m_nTrackingState, 1);
    EXPECT_EQ(bar.m_nHotButton, 3);
    EXPECT_TRUE(bar.OnFrameInput(L::kKeyDown, L::kVkEscape, FALSE));
    EXPECT_EQ(bar.m_nTrackingState, 0);
    EXPECT_EQ(bar.m_nHotButton, -1);
    // A new popup starts without the escape flag.
    bar.SetTrackingState(2, 1);
    EXPECT_FALSE(bar.m_bEscape);
}

TEST(MenuBarMouse, TenMessagesAreIgnoredThenMovingSwitchesAndClickingTheOpenButtonCloses)
{
    // A static member, so it holds for each bar made from here on, the second one below included.
    // Setting it here ties the ten rounds of the loop to the number.
    CMenuBarLogic::s_nMouseIgnore = 10;
    FakeMenuBar bar = TrackingBar(0);
    for (int i = 0; i < 10; i++) {
        // The point differs each time and the button runs through 1 to 5, never the open button 0,
        // so each of these messages would switch if it were not ignored.
        EXPECT_FALSE(bar.OnPopupInput(L::kMenuMouseMove, 0, 10 + i, 5, 1 + i % 5)) << i;
        EXPECT_TRUE(bar.effects.empty()) << "message " << i << " switched";
    }
    // The eleventh: over Edit, a new point.
    EXPECT_FALSE(bar.OnPopupInput(L::kMenuMouseMove, 0, 40, 5, 1));
    EXPECT_EQ(bar.m_nNextPopup, 1);
    // The new button counts as the open one as soon as the change is asked for, so further
    // messages over it do not ask again.
    EXPECT_EQ(bar.m_nPopup, 1);
    ASSERT_EQ(bar.effects.size(), 1u);
    // The same point again, over the button now open, and a point off the bar: nothing.
    EXPECT_FALSE(bar.OnPopupInput(L::kMenuMouseMove, 0, 40, 5, 1));
    EXPECT_FALSE(bar.OnPopupInput(L::kMenuMouseMove, 0, 300, 200, -1));
    EXPECT_EQ(bar.effects.size(), 1u);

    // The next popup (Edit) opens; a click on its own button closes it and opens nothing.
    FakeMenuBar edit = TrackingBar(1);
    // This is the first message the new popup gets, and it works at once: the ignored messages do
    // not hold back a click. TRUE keeps the click from the menu.
    EXPECT_TRUE(edit.OnPopupInput(L::kMenuLButtonDown, 0, 40, 5, 1));
    EXPECT_EQ(edit.m_nNextPopup, -1);
    ASSERT_EQ(edit.effects.size(), 1u);
    EXPECT_EQ(edit.effects[0], "cancel");
    // A click on another button goes to the menu (which closes it).
    EXPECT_FALSE(edit.OnPopupInput(L::kMenuLButtonDown, 0, 80, 5, 2));
}

TEST(MenuBarMouse, HoverOverAnotherButtonSwitchesOnlyWhileAPopupIsOpen)
{
    FakeMenuBar idle;
    idle.OnPopupHover(40, 5, 1);
    EXPECT_TRUE(idle.effects.empty());

    FakeMenuBar bar = TrackingBar(0);
    bar.OnPopupHover(10, 5, 0);    // its own button
    EXPECT_TRUE(bar.effects.empty());
    bar.OnPopupHover(80, 5, 2);
    EXPECT_EQ(bar.m_nNextPopup, 2);
    EXPECT_EQ(bar.effects, std::vector<std::string>({"cancel"}));

    // A popup opened by a key under a pointer resting on another button stays.
    FakeMenuBar keyed = TrackingBar(1);
    // Makes the next point equal to the last one known. Without any movement, button 0 under the
    // pointer must not take over from button 1, which was opened by key.
    keyed.m_xLast = 10;
    keyed.m_yLast = 5;
    keyed.OnPopupHover(10, 5, 0);
    // The same resting point may also arrive as a mouse message of the menu, and it must not
    // switch there either.
    EXPECT_FALSE(keyed.OnPopupInput(L::kMenuMouseMove, 0, 10, 5, 0));
    EXPECT_TRUE(keyed.effects.empty());
}

TEST(MenuBarKeys, SelectionFlagsFollowWmMenuSelectOnlyWhileTracking)
{
    FakeMenuBar idle;
    idle.OnPopupSelect(TRUE, FALSE);
    EXPECT_FALSE(idle.m_bFirstLevel);
    FakeMenuBar bar = TrackingBar(0);
    // A popup starts with both flags set, so Left or Right pressed before anything is selected
    // already moves to the neighbouring button.
    EXPECT_TRUE(bar.m_bFirstLevel);
    EXPECT_TRUE(bar.m_bNoSubmenu);
    bar.OnPopupSelect(TRUE, FALSE);
    EXPECT_FALSE(bar.m_bFirstLevel);
    // Kept the other way round from the argument: an item that has a sub-menu clears this flag,
    // and Right is then left to the menu.
    EXPECT_FALSE(bar.m_bNoSubmenu);
}

} // namespace
