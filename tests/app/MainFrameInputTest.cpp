// Keys and the mouse before their windows see them, as a user's input
// arrives: Tab, Esc and Delete in the address and search boxes and in a
// page's field, double clicks and the wheel on the tab bar; the frame's
// application-command keys and the open queue over loopback pages.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/KeyInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// PumpUntil's condition here is never true, so it handles messages for the full 60 ms. The key has
// then reached its window and been acted on before the caller checks anything.
void Press(WORD vk)
{
    PressKey(vk);
    HtmlViewTestHost::PumpUntil([] { return false; }, 60);
}

// Carries no coordinates, so a button or wheel event lands wherever the cursor is; call
// SetCursorPos first. dwData matters only for the wheel, where it is the signed distance.
void SendMouse(DWORD dwFlags, DWORD dwData = 0)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = dwFlags;
    in.mi.mouseData = dwData;
    ::SendInput(1, &in, sizeof(in));
}

std::vector<std::string> ComboItems(CComboBoxEx* pCombo)
{
    std::vector<std::string> items;
    for (int i = 0; i < pCombo->GetCount(); i++)
        items.push_back(Text(GetComboItemText(pCombo, i)));
    return items;
}

void FillCombo(CComboBoxEx* pCombo, const std::vector<const char*>& items)
{
    // Deleting item 0 moves the rest up, so the loop ends with an empty list. An empty vector
    // therefore just clears the combo.
    while (pCombo->GetCount() > 0)
        pCombo->DeleteItem(0);
    for (const char* item : items) {
        COMBOBOXEXITEMA cbi = {};
        cbi.mask = CBEIF_TEXT;
        // An index of -1 appends, which keeps the vector's order in the list.
        cbi.iItem = -1;
        cbi.pszText = const_cast<char*>(item);
        pCombo->SendMessage(CBEM_INSERTITEMA, 0, (LPARAM)&cbi);
    }
}

// Looks for an exact entry such as "Command 28929" in the test frame's log. Entries stay until the
// log is cleared, so clear it before the action whose command is awaited.
bool HasCall(CTestMainFrame* pMain, const std::string& call)
{
    return std::find(pMain->m_pageCalls.begin(), pMain->m_pageCalls.end(), call) != pMain->m_pageCalls.end();
}

class MainFrameInputTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        m_pMain->RecalcLayout();
        m_pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, U("/start.html"), nullptr, TRUE);
        ASSERT_NE(m_pFrame, nullptr);
        ASSERT_TRUE(WaitLoaded(m_pFrame->m_pView, Url("/start.html")));
        // Drops whatever was logged while the page was opening, so that only the test's own input
        // counts.
        m_pMain->m_pageCalls.clear();
        // Input made with SendInput goes to the foreground window, so without this the keys would
        // end up in some other window.
        ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    }
    void TearDown() override
    {
        // A test that stops at an ASSERT can leave a list dropped, as the search list is when the
        // keyword count is wrong; close both before the base class tears down.
        for (CComboBoxEx* pCombo : {m_pMain->m_pAddressCombo, m_pMain->m_pSearchCombo})
            pCombo->ShowDropDown(FALSE);
        BarsPageSuite::TearDown();
    }

    // The keyboard focus sits in the combo's inner edit control, not in the combo itself, so this
    // is the handle to focus and to compare with GetFocus.
    HWND Edit(CComboBoxEx* pCombo) { return pCombo->GetEditCtrl()->m_hWnd; }
    // Waits up to two seconds, as the focus may move only after further messages. The focus must
    // be on the browser window itself; the frame or the view having it is not enough.
    bool PageFocused()
    {
        HWND hPage = m_pFrame->m_pView->m_wndBrowser.m_hWnd;
        return HtmlViewTestHost::PumpUntil([&] { return ::GetFocus() == hPage; }, 2000);
    }
    // The text is set directly and not typed, so the key pressed next is the only keyboard input
    // the box gets.
    void FocusEdit(CComboBoxEx* pCombo, const char* text)
    {
        ::SetFocus(Edit(pCombo));
        SetComboEditText(pCombo, text);
    }

    // The frame showing /start.html, set anew by SetUp for each test.
    CChildFrame* m_pFrame = nullptr;
};

TEST_F(MainFrameInputTest, TabAndEscInTheAddressAndSearchBoxes)
{
    CComboBoxEx* pAddress = m_pMain->m_pAddressCombo;
    CComboBoxEx* pSearch = m_pMain->m_pSearchCombo;
    std::string page = Url("/start.html");

    // Edited text: Esc brings the page's address back, a second Esc goes to the page.
    FocusEdit(pAddress, "http://typed.example/");
    // The typed text differs from the page's address, so this Esc only restores the address and
    // the focus stays in the box. The second Esc finds nothing to restore and moves on to the
    // page.
    Press(VK_ESCAPE);
    EXPECT_EQ(Text(GetComboEditText(pAddress)), page);
    EXPECT_EQ(::GetFocus(), Edit(pAddress));
    Press(VK_ESCAPE);
    EXPECT_TRUE(PageFocused());

    // Tab with the page's own address goes to the page; with other text it stays a Tab.
    FocusEdit(pAddress, page.c_str());
    Press(VK_TAB);
    EXPECT_TRUE(PageFocused());
    FocusEdit(pAddress, "http://typed.example/");
    Press(VK_TAB);
    // That the page does not get the focus can't be waited for, so allow a fixed time for a wrong
    // move to show before checking.
    HtmlViewTestHost::PumpUntil([] { return false; }, 100);
    EXPECT_NE(::GetFocus(), m_pFrame->m_pView->m_wndBrowser.m_hWnd);
    EXPECT_EQ(Text(GetComboEditText(pAddress)), "http://typed.example/");

    // The search box has no page address to compare with: both keys go to the page although
    // "words" has been entered.
    for (WORD vk : {VK_TAB, VK_ESCAPE}) {
        FocusEdit(pSearch, "words");
        Press(vk);
        EXPECT_TRUE(PageFocused()) << vk;
    }
}

TEST_F(MainFrameInputTest, DeleteRemovesADroppedListsItemElseReachesTheField)
{
    CComboBoxEx* pAddress = m_pMain->m_pAddressCombo;
    CComboBoxEx* pSearch = m_pMain->m_pSearchCombo;

    // Not dropped: the edit gets the key.
    FocusEdit(pAddress, "abcdef");
    ::SendMessageA(Edit(pAddress), EM_SETSEL, 0, 0);
    // The caret was put before the first letter, so Delete takes the "a" and "abcdef" becomes
    // "bcdef". The list is closed, so no item is touched.
    Press(VK_DELETE);
    EXPECT_EQ(Text(GetComboEditText(pAddress)), "bcdef");

    // Dropped: the selected item goes; the last one leaves the new last selected.
    FillCombo(pAddress, {"http://a.example/", "http://b.example/", "http://c.example/"});
    ::SetFocus(Edit(pAddress));
    pAddress->ShowDropDown(TRUE);
    // Index 2 is the last of three. Once it is deleted, index 2 no longer exists and the selection
    // falls back to 1. Deleting index 0 next moves b.example up to 0, and it becomes the selected
    // one.
    pAddress->SetCurSel(2);
    Press(VK_DELETE);
    EXPECT_EQ(ComboItems(pAddress), (std::vector<std::string>{"http://a.example/", "http://b.example/"}));
    EXPECT_EQ(pAddress->GetCurSel(), 1);
    pAddress->SetCurSel(0);
    Press(VK_DELETE);
    EXPECT_EQ(ComboItems(pAddress), (std::vector<std::string>{"http://b.example/"}));
    EXPECT_EQ(pAddress->GetCurSel(), 0);
    pAddress->ShowDropDown(FALSE);

    // The search list's item leaves the typed keywords too.
    m_pMain->m_listSearchKey.RemoveAll();
    // The frame keeps the typed keywords apart from the combo's items, so both are filled with the
    // same words; deleting "one" must then take it out of both.
    m_pMain->m_listSearchKey.AddTail("one");
    m_pMain->m_listSearchKey.AddTail("two");
    FillCombo(pSearch, {"one", "two"});
    ::SetFocus(Edit(pSearch));
    pSearch->ShowDropDown(TRUE);
    pSearch->SetCurSel(0);
    Press(VK_DELETE);
    EXPECT_EQ(ComboItems(pSearch), (std::vector<std::string>{"two"}));
    // An ASSERT, as GetHead below needs a list that is not empty.
    ASSERT_EQ(m_pMain->m_listSearchKey.GetCount(), 1);
    EXPECT_EQ(Text(m_pMain->m_listSearchKey.GetHead()), "two");
    pSearch->ShowDropDown(FALSE);
    m_pMain->m_listSearchKey.RemoveAll();
    FillCombo(pSearch, {});
}

TEST_F(MainFrameInputTest, DeleteInAPageFieldReachesTheField)
{
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, U("/field.html"), nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(WaitLoaded(pFrame->m_pView, Url("/field.html")));
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    HWND hPage = pFrame->m_pView->m_wndBrowser.m_hWnd;
    ::SetFocus(hPage);
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return ::GetFocus() == hPage; }, 2000));
    // Looks the element up afresh on every call, because the active element changes as the focus
    // moves. Each step can yield null, and so does the whole lookup until a form element is
    // active.
    auto field = [&]() -> PagePtr<IPageFormElement> {
        PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
        PagePtr<IPageElement> pActive = pDoc ? pDoc->GetActiveElement() : PagePtr<IPageElement>();
        return pActive ? pActive->GetFormElement() : PagePtr<IPageFormElement>();
    };
    // Moves the focus from the page into its field. Tabbing into a text field also selects its
    // text, which is why a single Delete below clears all six letters and not just one.
    Press(VK_TAB);
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return field() != nullptr; }, 2000));
    EXPECT_EQ(Text(field()->GetValue()), "abcdef");
    Press(VK_DELETE);
    // The field is checked for null on each round, since messages are handled between rounds; a
    // missing field counts as not yet empty.
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return field() && field()->GetValue().IsEmpty(); }, 2000));
}

TEST_F(MainFrameInputTest, DoubleClicksAndTheWheelOnTheTabBar)
{
    CPageTabCtrl& tabs = m_pMain->m_wndTabBar;
    CRect rcTab, rcBar;
    ASSERT_TRUE(tabs.GetItemRect(0, &rcTab));
    tabs.GetClientRect(&rcBar);
    // Makes sure there is bare bar beyond the tab: the empty point lies 20 pixels past the tab's
    // right edge, well within the 60 required here.
    ASSERT_GT(rcBar.right, rcTab.right + 60);
    // Just past the last tab: the bar's far end may hold its scroll arrows.
    CPoint ptEmpty(rcTab.right + 20, rcTab.CenterPoint().y);
    CPoint ptTab = rcTab.CenterPoint();
    // GetItemRect gives client coordinates, while SetCursorPos takes screen coordinates.
    tabs.ClientToScreen(&ptEmpty);
    tabs.ClientToScreen(&ptTab);
    // The frame's own settings are kept here and put back at the end of the test.
    int nLeft = m_pMain->m_nLDbClickTabBlank, nRight = m_pMain->m_nRDbClickTabBlank;
    BOOL bWheel = m_pMain->m_bWheelOnTab;
    // Commands nobody handles: only their arrival counts.
    m_pMain->m_nLDbClickTabBlank = 0x7101;
    // The log holds command numbers in decimal: 0x7101 is 28929 and 0x7102 is 28930, the numbers
    // in the table below. Different values show which button's setting was used.
    m_pMain->m_nRDbClickTabBlank = 0x7102;
    m_pMain->m_bWheelOnTab = TRUE;
    auto* pfnTrack = CMainFrame::s_pfnTrackTabMenu;
    CMainFrame::s_pfnTrackTabMenu = [](CMenu*, CPoint, CWnd*) -> UINT { return 0; };

    // The last case double-clicks the tab itself: the blank-area commands must not come from
    // there.
    struct Case {
        CPoint pt;
        DWORD down, up;
        const char* expected;  // nullptr: no command
    } const cases[] = {
        {ptEmpty, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, "Command 28929"},
        {ptEmpty, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, "Command 28930"},
        {ptTab, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, nullptr},
    };
    for (const Case& c : cases) {
        // Otherwise a command logged by the previous case could satisfy this one.
        m_pMain->m_pageCalls.clear();
        ::SetCursorPos(c.pt.x, c.pt.y);
        // Both clicks are sent without pumping in between, at one spot and well within the
        // double-click time, so Windows turns the second press into a double click.
        for (int i = 0; i < 2; i++) {
            SendMouse(c.down);
            SendMouse(c.up);
        }
        if (c.expected)
            EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return HasCall(m_pMain, c.expected); }, 3000)) << c.expected;
        else
            HtmlViewTestHost::PumpUntil([] { return false; }, 200);
        if (!c.expected) {
            EXPECT_FALSE(HasCall(m_pMain, "Command 28929"));
            EXPECT_FALSE(HasCall(m_pMain, "Command 28930"));
        }
    }

    ::SetCursorPos(ptTab.x, ptTab.y);
    // The distance is signed but travels in a DWORD, so -120 becomes 0xFFFFFF88. A turn forward
    // (+120) asks for the previous window, a turn back for the next.
    for (DWORD delta : {(DWORD)WHEEL_DELTA, (DWORD)-WHEEL_DELTA}) {
        m_pMain->m_pageCalls.clear();
        SendMouse(MOUSEEVENTF_WHEEL, delta);
        std::string expected = "Command " + std::to_string(delta == WHEEL_DELTA ? ID_VIEW_GO_PREVIOUS_WINDOW
                                                                                : ID_VIEW_GO_NEXT_WINDOW);
        EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return HasCall(m_pMain, expected); }, 3000)) << expected;
    }
    m_pMain->m_nLDbClickTabBlank = nLeft;
    m_pMain->m_nRDbClickTabBlank = nRight;
    m_pMain->m_bWheelOnTab = bWheel;
    CMainFrame::s_pfnTrackTabMenu = pfnTrack;
}

// Thread-local shell hook: the system's default processing of an
// application command reaches it.
int g_nShellAppCommands = 0;
// Only counts and passes every call on, so the default processing is the same with the hook as
// without it.
LRESULT CALLBACK ShellHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HSHELL_APPCOMMAND)
        g_nShellAppCommands++;
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

TEST_F(MainFrameInputTest, MappedApplicationCommandsAreTakenOthersGoOn)
{
    // No module handle is needed, as the hook covers just this thread and its procedure is in this
    // process.
    HHOOK hHook = ::SetWindowsHookExA(WH_SHELL, ShellHook, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hHook, nullptr);
    g_nShellAppCommands = 0;
    // The command is in the high word of lParam. Find is mapped: the frame answers TRUE and keeps
    // the message from the default processing, so the hook count stays 0. 57636 is 0xE124, MFC's
    // ID_EDIT_FIND.
    LRESULT lFind = m_pMain->SendMessage(WM_APPCOMMAND, (WPARAM)m_pMain->m_hWnd, MAKELPARAM(0, APPCOMMAND_FIND));
    EXPECT_EQ(lFind, TRUE);
    EXPECT_EQ(g_nShellAppCommands, 0);
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return HasCall(m_pMain, "Command 57636"); }, 2000));

    // Volume up has no mapping in the frame, so it goes on to the default processing, which calls
    // the hook once.
    m_pMain->SendMessage(WM_APPCOMMAND, (WPARAM)m_pMain->m_hWnd, MAKELPARAM(0, APPCOMMAND_VOLUME_UP));
    EXPECT_EQ(g_nShellAppCommands, 1);
    ::UnhookWindowsHookEx(hHook);
}

TEST_F(MainFrameInputTest, TheOpenQueueOpensTheRestAndPutsTheTabOrderBack)
{
    m_pMain->m_nNewSequence = 2;
    m_pMain->m_nInterval = 0;
    CStringList list;
    for (const char* path : {"/second.html", "/third.html", "/local.html"})
        list.AddTail(U(path));
    m_pMain->OpenAddressesQueued(list);
    // The call returns with the queue still running; a timer id other than 0 marks that. Meanwhile
    // the user's order, 2, is replaced by 0 so that the new tabs go to the end, and it must be
    // back once the timer is 0.
    EXPECT_NE(m_pMain->m_nOpenQueueTimer, 0u);
    EXPECT_EQ(m_pMain->m_nNewSequence, 0);
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return m_pMain->m_nOpenQueueTimer == 0; }, 5000));
    EXPECT_EQ(m_pMain->m_nNewSequence, 2);
    // The start page plus the three queued ones.
    ASSERT_EQ(m_pMain->m_nTabCount, 4);
    // At the end, in list order.
    for (int i = 1; i < 4; i++) {
        CChildFrame* pFrame = m_pMain->GetTabFrame(i);
        ASSERT_NE(pFrame, nullptr);
        // A tab can exist before its view knows its address, so wait for each before comparing.
        EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return !pFrame->m_pView->m_strUrl.IsEmpty(); }));
    }
    EXPECT_EQ(Text(m_pMain->GetTabFrame(1)->m_pView->m_strUrl), Url("/second.html"));
    EXPECT_EQ(Text(m_pMain->GetTabFrame(3)->m_pView->m_strUrl), Url("/local.html"));
    m_pMain->m_nNewSequence = 1;
}

TEST_F(MainFrameInputTest, ASettingsSaveWhileTheQueueRunsWritesTheUsersTabOrder)
{
    m_pMain->m_nNewSequence = 2;
    // An interval long enough that the second address is still waiting while the settings are
    // read.
    m_pMain->m_nInterval = 60;
    CStringList list;
    list.AddTail(U("/second.html"));
    list.AddTail(U("/third.html"));
    m_pMain->OpenAddressesQueued(list);
    ASSERT_NE(m_pMain->m_nOpenQueueTimer, 0u);
    // Finds the saved value by the address of its settings row. -1 means that the row is absent,
    // which can't be mistaken for the expected 2.
    auto saved = [] {
        for (const SettingValue& value : theApp.TakeSettingsSnapshot().values)
            if (value.pRow == &Settings::NewSequence)
                return value.nValue;
        return -1;
    };
    EXPECT_EQ(saved(), 2);
    // Stop Open Windows: the next tick ends the queue and the order is back.
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_STOP_OPEN_WINDOWS);
    // Sends the tick by hand instead of waiting for the interval. The queue then ends with two
    // tabs, the start page and /second.html; /third.html is never opened.
    m_pMain->SendMessage(WM_TIMER, TIMER_OPEN_QUEUE);
    EXPECT_EQ(m_pMain->m_nOpenQueueTimer, 0u);
    EXPECT_EQ(m_pMain->m_nNewSequence, 2);
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
    m_pMain->m_nNewSequence = 1;
    m_pMain->m_nInterval = 0;
}

} // namespace
