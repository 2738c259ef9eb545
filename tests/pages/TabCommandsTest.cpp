// The tab commands by id on loopback pages: closing variants, lock, mark,
// protection with its password dialog, fixed titles, activation, stop,
// refresh and print, the arrangement commands, and the tab menu.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "engine/BuiltinEngine.h"
#include "pages/HeldKey.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The message text of a message box (the system's static for it).
const int kMessageBoxText = 0xFFFF;

// What the tab menu looked like when it was tracked, and the item the test picks.
struct TrackedMenu {
    // Counts every call of FakeTrackTabMenu since the last SetUp, so 0 after a test means that no
    // menu came up at all. The other members describe only the latest call.
    int nTracked = 0;
    std::vector<std::pair<UINT, std::string>> items;  // id (or -1 for a pop-up), text
    std::set<UINT> checked;
    // Starts at -1, which is neither 0 nor 1, the two targets the tests use, so a menu that was
    // never tracked cannot pass for one tracked with a real target.
    int nTargetWhileTracking = -1;
    std::vector<std::string> groupItems;  // the Add to Group pop-up's texts
};

// A null handle gives an empty list, so the result of GetSubMenu can be passed in directly even
// when that position holds no pop-up.
std::vector<std::string> MenuTexts(HMENU hMenu)
{
    std::vector<std::string> texts;
    int n = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < n; i++)
        texts.push_back(Text(GetMenuItemText(hMenu, i)));
    return texts;
}
TrackedMenu g_menu;
// The command id that FakeTrackTabMenu returns as the user's choice. SetUp puts it back to 0,
// which is no command, so a test that wants a choice sets it before the menu opens.
UINT g_nMenuPick = 0;

// Takes the place of the real menu tracking through CMainFrame::s_pfnTrackTabMenu, because a real
// menu would wait for a user. It copies texts, checks and target while the menu exists, since the
// tests look at them after the call has returned.
UINT FakeTrackTabMenu(CMenu* pMenu, CPoint, CWnd*)
{
    g_menu.nTracked++;
    g_menu.items.clear();
    g_menu.checked.clear();
    // Read during the call because the tests want the target as it stands while the menu is open,
    // not what is left of it afterwards.
    g_menu.nTargetWhileTracking = g_nTabCommandTarget;
    int n = (int)pMenu->GetMenuItemCount();
    for (int i = 0; i < n; i++) {
        UINT nID = pMenu->GetMenuItemID(i);
        g_menu.items.emplace_back(nID, Text(GetMenuItemText(pMenu->m_hMenu, i)));
        if (pMenu->GetMenuState((UINT)i, MF_BYPOSITION) & MF_CHECKED)
            g_menu.checked.insert(nID);
    }
    // Add to Group stands at position 2 when the close items are at the end of the menu. With the
    // tabs at the top it moves to 6, and this line would then read another item.
    g_menu.groupItems = MenuTexts(::GetSubMenu(pMenu->m_hMenu, 2));
    return g_nMenuPick;
}

// The activation password of protected pages.
CString g_strActivationPassword;
// Answers as if the user had typed the text and pressed OK. It does not judge the password, so a
// test chooses between acceptance and refusal only by the text it puts into
// g_strActivationPassword beforehand.
int AnswerActivationPassword(CString& strPassword)
{
    strPassword = g_strActivationPassword;
    return IDOK;
}

// The fixture for tests that send a command to the main frame and then look at tabs, frames and
// views. A test usually opens its pages, sets g_nTabCommandTarget and m_nClickedTab, sends the
// command and pumps messages until the result has settled. Much of this state lives in globals and
// in the main frame, so it outlasts a test unless SetUp or TearDown resets it.
class TabCommandsTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        g_bShowIndex = FALSE;
        g_bShowRead = FALSE;
        // Stays on because the Ctrl+W test answers this question, first with No and then with Yes.
        // The bulk close commands spare locked pages without asking.
        g_bConfirmCloseLock = TRUE;
        // Off, so that Close All runs without a box that no script would answer. The test of the
        // question itself turns it on again.
        g_bConfirmCloseAll = FALSE;
        g_bConfirmCloseAllKeepCur = FALSE;
        g_bKillDupWin = FALSE;
        g_nClickClose = 0;
        // With 0 the shared File commands work on the active page, with 1 on the tab in
        // m_nClickedTab. Tests that need the clicked tab set both.
        g_nTabCommandTarget = 0;
        g_pLastActiveFrame = nullptr;
        g_nPageMax = 0;
        m_pMain->m_nClickedTab = -1;
        m_pMain->m_nNewSequence = 0;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_bKeepOnePage = FALSE;
        m_pMain->m_nProtectedTabs = 0;
        // The limit that the fixed title test relies on: "My own name for it" has 18 bytes and so
        // fits into 20 uncut.
        m_pMain->m_nTabSize = 20;
        m_pMain->m_nAllowRC = 5;
        m_pMain->m_strTabPassword.Empty();
        m_pMain->m_bRememberTabPassword = TRUE;
        // This hook and the next one replace steps that would otherwise wait for a user, the tab
        // menu and the password question on activation.
        CMainFrame::s_pfnTrackTabMenu = FakeTrackTabMenu;
        CChildFrame::s_askPassword = AnswerActivationPassword;
        g_menu = TrackedMenu();
        g_nMenuPick = 0;
        g_stubCalls.clear();
    }
    void TearDown() override
    {
        // The base class goes first, while the menu hook is still in place and the close questions
        // are still off. The settings for other suites come back only after it.
        PageTestSuite::TearDown();
        // The defaults other suites start from.
        m_pMain->m_nProtectedTabs = 0;
        g_bShowIndex = TRUE;
        g_bConfirmCloseAll = TRUE;
        g_bConfirmCloseAllKeepCur = TRUE;
        g_bKillDupWin = TRUE;
        g_nTabCommandTarget = 0;
        CMainFrame::s_pfnTrackTabMenu = nullptr;
    }

    // A page with a tab, loaded; in front when bFront.
    CChildFrame* Open(const char* path, BOOL bFront)
    {
        // Kept in a variable because the address is needed twice, for OpenUrl and for the
        // comparison in the wait below.
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // A page counts as ready only when it has its address, its progress is back at -10, it is
        // no longer busy and its tab exists. Waiting for fewer of these would let a late load
        // event change the tab image or title in the middle of a test.
        bool bLoaded = PumpUntil([&] {
            return Text(pView->m_strUrl) == url && pView->m_nProgress == -10 && !pView->GetBusy() &&
                   m_pMain->FindTab(pFrame) >= 0;
        });
        // A page that does not get ready in time is reported as null, just like one that could not
        // be opened, so callers have one check for both.
        return bLoaded ? pFrame : nullptr;
    }

    // Four pages A B C D, in that tab order, D in front.
    bool OpenFour()
    {
        const char* paths[] = {"/start.html", "/second.html", "/third.html", "/local.html"};
        for (int i = 0; i < 4; i++) {
            // The index is the letter, 0 for A up to 3 for D. Each page opens in front of the one
            // before, which leaves D active.
            m_frames[i] = Open(paths[i], TRUE);
            if (!m_frames[i])
                return false;
        }
        // Checked here because many tests take D for the active page without looking again.
        return m_pMain->GetActiveChildFrame() == m_frames[3];
    }

    // The letters of the pages still open, in tab order.
    std::string Letters()
    {
        // Only compares pointers and does not follow them, so entries of m_frames whose frames are
        // already destroyed do no harm here. A tab that is none of the four adds no letter.
        std::string s;
        for (int i = 0; i < m_pMain->m_wndTabBar.GetItemCount(); i++) {
            CChildFrame* pFrame = m_pMain->GetTabFrame(i);
            for (int k = 0; k < 4; k++) {
                if (pFrame == m_frames[k])
                    s += (char)('A' + k);
            }
        }
        return s;
    }

    // Pumps until the tabs are nExpected, then a little longer for closes that come late.
    void SettleTabs(int nExpected)
    {
        // Neither wait reports a failure, so the caller has to check the tabs itself. When nothing
        // should close, as with 4 expected of 4, this wait ends at once, and only the second,
        // whose condition is never true, gives a wrong close time to show.
        PumpUntil([&] { return m_pMain->m_wndTabBar.GetItemCount() == nExpected; }, 3000);
        PumpUntil([] { return false; }, 100);
    }

    // SendMessage returns only after the handler has run, so direct effects can be checked on the
    // next line. Work that the handler posts comes later and needs pumping. A command that opens a
    // box does not return until the box is answered, hence WithBoxes.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    // A step that reads the box's message text and presses a button.
    static std::function<void(HWND)> Press(int nButton, std::string* pText = nullptr)
    {
        // Captures by value because the step runs after Press has returned. The string behind
        // pText is not copied, so it must live until the box has been answered. The text is read
        // before the click, which ends the box.
        return [=](HWND h) {
            if (pText)
                *pText = CModalScript::ItemText(h, kMessageBoxText);
            CModalScript::Click(h, nButton);
        };
    }
    // A step that answers an input box: what it offered, the text typed.
    static std::function<void(HWND)> Input(const char* typed, std::string* pOffered = nullptr, int nButton = IDOK)
    {
        // The offered text has to be read before the typed one replaces it. Only pointers are
        // captured, so both the typed text and the string for the offer must outlive the step.
        return [=](HWND h) {
            if (pOffered)
                *pOffered = CModalScript::ItemText(h, IDC_INPUT_TEXT);
            ::SetDlgItemTextA(h, IDC_INPUT_TEXT, typed);
            CModalScript::Click(h, nButton);
        };
    }

    // Filled by OpenFour. The pointers are not cleared when a page closes, so after a close
    // command only the frames known to be open may be followed.
    CChildFrame* m_frames[4] = {};
};

// ---- closing ---------------------------------------------------------------------------------

TEST_F(TabCommandsTest, CloseCommandsTakeTheirTabsAndSpareLockedOnes)
{
    // Each row starts from A B C D with D in front. In "left of the active page", A, B and C stand
    // left of D, A is locked, so B and C go and "AD" is left. With target 1 and tab 2 clicked,
    // only A and B are left of it, which leaves "CD".
    struct {
        const char* name;
        UINT command;
        // Not every command heeds it. Close Left and Close Right do, while Keep Current from the
        // File menu and Close Window act on D even with 1 here and another tab clicked.
        int target;          // g_nTabCommandTarget
        int clicked;         // m_nClickedTab
        const char* locked;  // letters of locked pages
        const char* marked;  // letters whose tab shows the marked image
        const char* left;
    } const cases[] = {
        {"close all", ID_FILE_CLOSE_ALL, 0, -1, "B", "", "B"},
        {"keep current from the File menu keeps the active page", ID_FILE_CLOSE_ALL_KEEP_CURRENT, 1, 1, "", "", "D"},
        {"keep current from the tab menu keeps the clicked tab", ID_TAB_CLOSE_ALL_KEEP_CURRENT, 1, 1, "", "", "B"},
        {"left of the active page", ID_FILE_CLOSE_LEFT, 0, -1, "A", "", "AD"},
        {"left of the clicked tab", ID_FILE_CLOSE_LEFT, 1, 2, "", "", "CD"},
        {"right of the clicked tab", ID_FILE_CLOSE_RIGHT, 1, 1, "", "", "AB"},
        {"right of the active page, the last", ID_FILE_CLOSE_RIGHT, 0, -1, "", "", "ABCD"},
        {"unmarked", ID_FILE_CLOSE_UNMARKED, 0, -1, "C", "A", "AC"},
        {"the clicked tab", ID_TAB_CLOSE, 1, 0, "", "", "BCD"},
        {"the active page", ID_FILE_CLOSE_WINDOW, 1, 0, "", "", "ABC"},
    };
    for (const auto& c : cases) {
        // Locked pages survive the commands, so without this the leftovers of one row would be
        // counted in the next.
        CloseAllPages();
        ASSERT_TRUE(OpenFour()) << c.name;
        // 'B' minus 'A' is 1, the index of the second page. An empty string runs the loop zero
        // times.
        for (const char* p = c.locked; *p; p++)
            m_frames[*p - 'A']->m_bLocked = TRUE;
        // Sets only the tab's image and does not go through ToggleTabMark, so the row for unmarked
        // pages tests that the command goes by the image shown.
        for (const char* p = c.marked; *p; p++)
            m_pMain->SetTabImage(TAB_IMAGE_MARKED, m_pMain->FindTab(m_frames[*p - 'A']));
        g_nTabCommandTarget = c.target;
        m_pMain->m_nClickedTab = c.clicked;
        Command(c.command);
        SettleTabs((int)strlen(c.left));
        EXPECT_EQ(Letters(), c.left) << c.name;
    }
}

TEST_F(TabCommandsTest, CloseAllAsksFirstWhenConfigured)
{
    ASSERT_TRUE(OpenFour());
    g_bConfirmCloseAll = TRUE;
    std::string text;
    // After No, all four pages must still be there. Yes in the second round shows that the refusal
    // left the command usable.
    WithBoxes([&] { Command(ID_FILE_CLOSE_ALL); }, {Press(IDNO, &text)});
    EXPECT_EQ(text, "Do you really want to close all windows?");
    SettleTabs(4);
    EXPECT_EQ(Letters(), "ABCD");

    WithBoxes([&] { Command(ID_FILE_CLOSE_ALL); }, {Press(IDYES)});
    SettleTabs(0);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
}

TEST_F(TabCommandsTest, AlikeCommandsCloseByTheTextTypedAndNothingForAnEmptyOne)
{
    ASSERT_TRUE(OpenFour());
    // The address preset is the target's; "d.html" is in second.html and third.html only.
    std::string offered;
    // The target is 0, so the box offers the address of D, the active page. The typed text matches
    // B and C, and A and D remain.
    WithBoxes([&] { Command(ID_FILE_CLOSE_ALIKE_URL); }, {Input("d.html", &offered)});
    EXPECT_EQ(offered, Url("/local.html"));
    SettleTabs(2);
    EXPECT_EQ(Letters(), "AD");

    // An empty text closes nothing.
    WithBoxes([&] { Command(ID_FILE_CLOSE_ALIKE_TITLE); }, {Input("", &offered)});
    // An empty text is contained in every title, so without a rule of its own it would match both
    // remaining pages.
    EXPECT_EQ(offered, "Local Page");
    SettleTabs(2);
    EXPECT_EQ(Letters(), "AD");

    // Cancel closes nothing either.
    WithBoxes([&] { Command(ID_FILE_CLOSE_ALIKE_TITLE); }, {Input("Page", nullptr, IDCANCEL)});
    // "Page" occurs in the titles of both open pages, so a Cancel that was taken for OK would
    // close them and show up here.
    SettleTabs(2);
    EXPECT_EQ(Letters(), "AD");

    WithBoxes([&] { Command(ID_FILE_CLOSE_ALIKE_TITLE); }, {Input("Start")});
    SettleTabs(1);
    EXPECT_EQ(Letters(), "D");
}

TEST_F(TabCommandsTest, ARefusedCloseLeavesThePageClosableByCtrlW)
{
    // Keys as the program has them.
    HACCEL hOld = m_pMain->m_hAccelTable;
    // Ctrl+W reaches the frame only through its accelerator table, so the test loads the one from
    // the program's resources and puts the former one back at the end.
    m_pMain->m_hAccelTable = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(m_pMain->m_hAccelTable, nullptr);
    auto pressCtrlW = [&] {
        // A WM_KEYDOWN message does not say whether Ctrl is down, and accelerators take that from
        // the key state. The object holds the key for this lambda only, so later steps see it
        // released.
        HeldKey ctrl(VK_CONTROL);
        MSG msg = {};
        msg.hwnd = m_pMain->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = 'W';
        msg.lParam = 0x00110001;
        EXPECT_TRUE(m_pMain->PreTranslateMessage(&msg)) << "Ctrl+W is a key of the frame";
    };

    CChildFrame* pFrame = Open("/start.html", TRUE);
    ASSERT_NE(pFrame, nullptr);
    // After the close the frame object may no longer be touched, but IsWindow can still be asked
    // about a copied handle.
    HWND hFrame = pFrame->m_hWnd;
    pFrame->m_bLocked = TRUE;
    WithBoxes([&] {
        Command(ID_FILE_CLOSE_WINDOW);
        // The pumping belongs inside WithBoxes because the close may go on after the command has
        // returned, and its question must meet the script. The wait ends when the refused close
        // has cleared m_bClosing.
        PumpUntil([&] { return !pFrame->m_pView->m_bClosing; }, 3000);
    }, {Press(IDNO)});
    ASSERT_TRUE(::IsWindow(hFrame));
    EXPECT_FALSE(pFrame->m_pView->m_bClosing) << "the refused close is over";

    // The page is still locked, so the second attempt asks again. The box coming up at all shows
    // that the refusal did not block later closes.
    WithBoxes([&] {
        pressCtrlW();
        PumpUntil([&] { return !::IsWindow(hFrame); }, 3000);
    }, {Press(IDYES)});
    EXPECT_FALSE(::IsWindow(hFrame));

    // The last blank page is kept: closing it again later still works.
    m_pMain->m_bKeepOnePage = TRUE;
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    // Open cannot be used here, because it waits for a given address and a blank page is opened
    // without one. Tab and finished progress are enough.
    ASSERT_TRUE(pBlank && PumpUntil([&] { return m_pMain->FindTab(pBlank) >= 0 && pBlank->m_pView->m_nProgress == -10; }));
    pressCtrlW();
    // One tab is already the count, so only the closing 100 of SettleTabs gives an unwanted close
    // the chance to happen.
    SettleTabs(1);
    EXPECT_GE(m_pMain->FindTab(pBlank), 0);
    EXPECT_FALSE(pBlank->m_pView->m_bClosing);
    m_pMain->m_bKeepOnePage = FALSE;
    pressCtrlW();
    SettleTabs(0);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);

    ::DestroyAcceleratorTable(m_pMain->m_hAccelTable);
    m_pMain->m_hAccelTable = hOld;
}

TEST_F(TabCommandsTest, CloseUnlockedTabsClosesAtOnce)
{
    ASSERT_TRUE(OpenFour());
    m_frames[2]->m_bLocked = TRUE;
    m_pMain->CloseUnlockedTabs();
    // Read without any pumping in between. If CloseUnlockedTabs only posted its closes, all four
    // letters would still be here.
    EXPECT_EQ(Letters(), "C") << "no message needed to run first";
    m_frames[2]->m_bLocked = FALSE;
}

// ---- lock and mark -----------------------------------------------------------------------------

TEST_F(TabCommandsTest, LockAndMarkActOnTheirTargetAndShowTheirImages)
{
    ASSERT_TRUE(OpenFour());
    // The tab numbers are taken once and stay valid because this test opens, closes and moves no
    // tab.
    int nD = m_pMain->FindTab(m_frames[3]);
    int nB = m_pMain->FindTab(m_frames[1]);
    // The image of the plain page is remembered, not assumed, since the last step must bring back
    // exactly this one.
    int nReadD = m_pMain->GetTabImage(nD);

    // The View menu's twin acts on the active page even after the tab menu.
    g_nTabCommandTarget = 1;
    m_pMain->m_nClickedTab = nB;
    Command(ID_VIEW_LOCK_TAB);
    EXPECT_TRUE(m_frames[3]->m_bLocked);
    EXPECT_FALSE(m_frames[1]->m_bLocked);
    EXPECT_EQ(m_pMain->GetTabImage(nD), TAB_IMAGE_LOCKED);
    // The view keeps its own copy of the image, and it must follow the tab bar.
    EXPECT_EQ(m_frames[3]->m_pView->m_nTabImage, TAB_IMAGE_LOCKED);

    // The tab menu's command acts on the clicked tab.
    g_nTabCommandTarget = 1;
    m_pMain->m_nClickedTab = nB;
    Command(ID_TAB_LOCK);
    EXPECT_TRUE(m_frames[1]->m_bLocked);

    // Marked and unmarked over the lock, then unlocked: no image stays behind.
    Command(ID_VIEW_MARK_TAB);
    EXPECT_TRUE(m_frames[3]->m_bMarked);
    // The mark hides the lock in the image but does not remove it. The sequence for D is locked,
    // marked, locked again and at last the remembered image.
    EXPECT_EQ(m_pMain->GetTabImage(nD), TAB_IMAGE_MARKED);
    Command(ID_VIEW_MARK_TAB);
    EXPECT_FALSE(m_frames[3]->m_bMarked);
    EXPECT_EQ(m_pMain->GetTabImage(nD), TAB_IMAGE_LOCKED);
    Command(ID_VIEW_LOCK_TAB);
    EXPECT_FALSE(m_frames[3]->m_bLocked);
    EXPECT_EQ(m_pMain->GetTabImage(nD), nReadD);

    // While the page loads the lock takes effect and the image is the load's.
    m_frames[0]->m_pView->m_nProgress = 40;
    int nA = m_pMain->FindTab(m_frames[0]);
    m_pMain->SetTabImage(TAB_IMAGE_LOADING2, nA);
    // Called directly, so neither the target nor the clicked tab matters. The flag changes at
    // once, while the picture belongs to the load as long as the progress is not -10.
    m_pMain->ToggleTabLock(m_frames[0]);
    EXPECT_TRUE(m_frames[0]->m_bLocked);
    EXPECT_EQ(m_pMain->GetTabImage(nA), TAB_IMAGE_LOADING2);
    m_frames[0]->m_pView->m_nProgress = -10;

    // A protected page cannot be locked.
    m_frames[2]->m_bProtected = TRUE;
    m_pMain->ToggleTabLock(m_frames[2]);
    EXPECT_FALSE(m_frames[2]->m_bLocked);
    m_frames[2]->m_bProtected = FALSE;
    for (CChildFrame* pFrame : m_frames)
        pFrame->m_bLocked = FALSE;
}

TEST_F(TabCommandsTest, MarkAlikeUrlTogglesEveryMatchingTab)
{
    ASSERT_TRUE(OpenFour());
    // B is marked and C is locked before the command, so one run covers both directions: B matches
    // and loses its mark, C matches and gains one. A and D do not match and stay as they are.
    m_pMain->ToggleTabMark(m_frames[1]);
    ASSERT_TRUE(m_frames[1]->m_bMarked);
    m_frames[2]->m_bLocked = TRUE;

    std::string offered;
    WithBoxes([&] { Command(ID_VIEW_MARK_ALIKE_URL); }, {Input("d.html", &offered)});
    EXPECT_EQ(offered, Url("/local.html"));
    EXPECT_FALSE(m_frames[1]->m_bMarked) << "a marked match is unmarked";
    EXPECT_TRUE(m_frames[2]->m_bMarked) << "a locked match is marked";
    EXPECT_EQ(m_pMain->GetTabImage(m_pMain->FindTab(m_frames[2])), TAB_IMAGE_MARKED);
    EXPECT_FALSE(m_frames[0]->m_bMarked);
    EXPECT_FALSE(m_frames[3]->m_bMarked);

    WithBoxes([&] { Command(ID_VIEW_MARK_ALIKE_URL); }, {Input("")});
    // Every address contains the empty text, so treating it as a search would unmark C and mark A.
    EXPECT_TRUE(m_frames[2]->m_bMarked) << "an empty text toggles nothing";
    EXPECT_FALSE(m_frames[0]->m_bMarked);
    m_frames[2]->m_bLocked = FALSE;
}

// ---- protection -----------------------------------------------------------------------------

TEST_F(TabCommandsTest, ProtectAndUnprotectThroughThePasswordDialog)
{
    CChildFrame* pFrame = Open("/start.html", TRUE);
    ASSERT_NE(pFrame, nullptr);
    int nTab = m_pMain->FindTab(pFrame);
    int nImageBefore = m_pMain->GetTabImage(nTab);

    // Protect, remembering the password.
    std::string preset = "?";
    bool bBoxShown = false;
    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  preset = CModalScript::ItemText(h, IDC_PASSWORD);
                  // The same dialog serves both directions, but the box for remembering is visible
                  // only when protecting.
                  bBoxShown = ::IsWindowVisible(::GetDlgItem(h, IDC_PASSWORD_REMEMBER)) != FALSE;
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "Sesame");
                  ::CheckDlgButton(h, IDC_PASSWORD_REMEMBER, BST_CHECKED);
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_EQ(preset, "");
    EXPECT_TRUE(bBoxShown);
    EXPECT_TRUE(pFrame->m_bProtected);
    EXPECT_EQ(m_pMain->m_nProtectedTabs, 1);
    EXPECT_EQ(m_pMain->GetTabImage(nTab), TAB_IMAGE_PROTECTED);

    // Unprotect: no box; a wrong password (case counts) changes nothing.
    std::string message;
    // Two steps run in order: the dialog takes "sesame", then the message box about the wrong
    // password is read and dismissed.
    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  preset = CModalScript::ItemText(h, IDC_PASSWORD);
                  bBoxShown = ::IsWindowVisible(::GetDlgItem(h, IDC_PASSWORD_REMEMBER)) != FALSE;
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "sesame");
                  CModalScript::Click(h, IDOK);
              },
              Press(IDOK, &message)});
    EXPECT_EQ(preset, "") << "the unprotect dialog comes empty";
    EXPECT_FALSE(bBoxShown);
    EXPECT_EQ(message, "Password is incorrect.");
    EXPECT_TRUE(pFrame->m_bProtected);

    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "Sesame");
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_FALSE(pFrame->m_bProtected);
    EXPECT_EQ(m_pMain->m_nProtectedTabs, 0);
    EXPECT_EQ(m_pMain->GetTabImage(nTab), nImageBefore);

    // The next protection offers the remembered password with the box ticked;
    // unticking it forgets that password.
    bool bTicked = false;
    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  preset = CModalScript::ItemText(h, IDC_PASSWORD);
                  bTicked = ::IsDlgButtonChecked(h, IDC_PASSWORD_REMEMBER) == BST_CHECKED;
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "Other");
                  ::CheckDlgButton(h, IDC_PASSWORD_REMEMBER, BST_UNCHECKED);
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_EQ(preset, "Sesame");
    EXPECT_TRUE(bTicked);
    EXPECT_TRUE(pFrame->m_bProtected);
    // The page keeps its own password although the main frame remembers none, so it can still be
    // unprotected with "Other".
    EXPECT_EQ(Text(pFrame->m_strPassword), "Other");
    EXPECT_TRUE(m_pMain->m_strTabPassword.IsEmpty()) << "no password is remembered any more";
    EXPECT_FALSE(m_pMain->m_bRememberTabPassword);

    // An empty password protects nothing.
    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "Other");
                  CModalScript::Click(h, IDOK);
              }});
    // The command toggles, so this must hold before the next step. On a page that is still
    // protected, the empty text would be a wrong password and not an attempt to protect.
    ASSERT_FALSE(pFrame->m_bProtected);
    WithBoxes([&] { Command(ID_VIEW_PROTECT_TAB); }, {[&](HWND h) {
                  ::SetDlgItemTextA(h, IDC_PASSWORD, "");
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_FALSE(pFrame->m_bProtected);
    EXPECT_EQ(m_pMain->m_nProtectedTabs, 0);
}

TEST_F(TabCommandsTest, ArrangementCommandsAreRefusedWhileATabIsProtected)
{
    ASSERT_TRUE(OpenFour());
    // Flag, password and the frame's count are set together, since the protect command also
    // changes all three.
    m_frames[1]->m_bProtected = TRUE;
    m_frames[1]->m_strPassword = "x";
    m_pMain->m_nProtectedTabs = 1;
    // Differs from the 0 of SetUp and from the 2 and 3 that tiling and minimizing leave below, so
    // a refused command that went ahead anyway would be noticed.
    g_nPageMax = 1;
    for (UINT nID : {(UINT)ID_WINDOW_CASCADE, (UINT)ID_WINDOW_TILE_HORZ, (UINT)ID_WINDOW_TILE_VERT,
                     (UINT)ID_WINDOW_RESTORE, (UINT)ID_WINDOW_MINIMIZE}) {
        std::string message;
        WithBoxes([&] { Command(nID); }, {Press(IDOK, &message)});
        EXPECT_EQ(message, "Can't minimizing or restoring window because some windows are in protected.") << nID;
        EXPECT_EQ(g_nPageMax, 1) << nID;
    }

    m_frames[1]->m_bProtected = FALSE;
    m_pMain->m_nProtectedTabs = 0;
    Command(ID_WINDOW_TILE_VERT);
    EXPECT_EQ(g_nPageMax, 2);
    CRect rcA, rcD;
    m_frames[0]->GetWindowRect(&rcA);
    m_frames[3]->GetWindowRect(&rcD);
    EXPECT_NE(rcA.left, rcD.left) << "the page windows stand side by side";
    Command(ID_WINDOW_MINIMIZE);
    EXPECT_EQ(g_nPageMax, 3);
    EXPECT_TRUE(m_frames[3]->IsIconic());
    Command(ID_WINDOW_RESTORE);
    // Asks for the active page anew instead of assuming D, so the check holds whichever page is
    // active after the restore.
    CMDIChildWnd* pActive = m_pMain->MDIGetActive();
    ASSERT_NE(pActive, nullptr);
    EXPECT_FALSE(pActive->IsIconic());
}

// ---- activation -----------------------------------------------------------------------------

TEST_F(TabCommandsTest, NeighbourAndNumberedCommandsActivateTabs)
{
    ASSERT_TRUE(OpenFour());
    // The steps build on each other, starting with D in front. Next wraps round to A, Previous
    // wraps back to D and then goes to C, and the second numbered command goes to B.
    struct {
        UINT command;
        int front;  // letter index; -1: unchanged
    } const steps[] = {
        {ID_VIEW_GO_NEXT_WINDOW, 0},      // after the last: the first
        {ID_VIEW_GO_PREVIOUS_WINDOW, 3},  // before the first: the last
        {ID_VIEW_GO_PREVIOUS_WINDOW, 2},
        {ID_TAB_SELECT_1 + 1, 1},
        {ID_TAB_SELECT_1 + 7, -1},        // no eighth tab
        {ID_WINDOW_TAB_FIRST + 0, 0},
        {ID_TAB_SELECT_10, -1},
    };
    // Carries the expected page from step to step. A step with -1 leaves it alone, so a command
    // for a tab that does not exist must leave the former page in front.
    CChildFrame* pFront = m_pMain->GetActiveChildFrame();
    for (const auto& s : steps) {
        Command(s.command);
        if (s.front >= 0)
            pFront = m_frames[s.front];
        EXPECT_EQ(m_pMain->GetActiveChildFrame(), pFront) << s.command;
        // The page in front and the selected tab are separate states, and an activation has to
        // change both.
        EXPECT_EQ(m_pMain->GetSelectedTab(), m_pMain->FindTab(pFront)) << s.command;
    }
}

TEST_F(TabCommandsTest, AProtectedTabReachedByKeyAsksItsPassword)
{
    ASSERT_TRUE(OpenFour());
    // Brings B to the front so that the next tab is C, the protected one.
    Command(ID_TAB_SELECT_1 + 1);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), m_frames[1]);
    m_frames[2]->m_bProtected = TRUE;
    m_frames[2]->m_strPassword = "pw";
    m_pMain->m_nProtectedTabs = 1;

    g_strActivationPassword = "nope";
    // The hook supplies the wrong password without a box, so the only box to answer is the message
    // after it.
    WithBoxes([&] { Command(ID_VIEW_GO_NEXT_WINDOW); }, {Press(IDOK)});  // "Password is incorrect."
    EXPECT_NE(m_pMain->GetActiveChildFrame(), m_frames[2]);
    EXPECT_EQ(m_pMain->GetSelectedTab(), m_pMain->FindTab(m_pMain->GetActiveChildFrame()))
        << "the tab bar shows the page in front, not the refused one";

    // The refusal is only known not to have shown C, so B is brought forward again to make C the
    // next tab once more.
    Command(ID_TAB_SELECT_1 + 1);
    g_strActivationPassword = "pw";
    Command(ID_VIEW_GO_NEXT_WINDOW);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_frames[2]);
    EXPECT_EQ(m_pMain->GetSelectedTab(), 2);
    m_frames[2]->m_bProtected = FALSE;
}

TEST_F(TabCommandsTest, AnActivationWaitingForAClosedFrameDoesNothing)
{
    ASSERT_TRUE(OpenFour());
    CChildFrame* pGone = m_frames[1];
    // Posted before the frame is destroyed, so the message is still in the queue when its pointer
    // has gone stale. The handler must find out that the frame is gone before it follows the
    // pointer.
    m_pMain->PostMessage(WM_ACTIVATE_FRAME, 0, (LPARAM)pGone);
    pGone->DestroyWindow();
    // Destroying the window ends the frame object too, so the stale pointer is dropped here.
    m_frames[1] = nullptr;
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_frames[3]);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 3);
}

// ---- stop, refresh, print and the clicked tab's page ----------------------------------------

TEST_F(TabCommandsTest, StopEndsTheLoadingImageOfItsTab)
{
    ASSERT_TRUE(OpenFour());
    int nA = m_pMain->FindTab(m_frames[0]);
    int nD = m_pMain->FindTab(m_frames[3]);
    // Puts A and D into the state of a running load by hand, so the test does not depend on
    // catching a real one.
    for (int nTab : {nA, nD}) {
        m_pMain->GetTabFrame(nTab)->m_pView->m_nProgress = 50;
        m_pMain->SetTabImage(TAB_IMAGE_LOADING2, nTab);
    }
    // SetUp turns this off. The test turns it on because it tells the read image from the unread
    // one.
    g_bShowRead = TRUE;
    g_nTabCommandTarget = 1;
    m_pMain->m_nClickedTab = nA;
    Command(ID_TAB_STOP);
    EXPECT_EQ(m_pMain->GetTabImage(nA), TAB_IMAGE_UNREAD) << "a background page";
    EXPECT_EQ(m_frames[0]->m_pView->m_nProgress, -10);
    EXPECT_EQ(m_pMain->GetTabImage(nD), TAB_IMAGE_LOADING2) << "only the clicked tab";
    Command(ID_VIEW_STOP);
    EXPECT_EQ(m_pMain->GetTabImage(nD), TAB_IMAGE_READ) << "the page in front";
    EXPECT_EQ(m_frames[3]->m_pView->m_nTabImage, TAB_IMAGE_READ);
    EXPECT_EQ(g_nForegroundProgress, -1);
}

TEST_F(TabCommandsTest, RefreshPrintSendAndAutoRefreshReachTheirPage)
{
    ASSERT_TRUE(OpenFour());
    // Drops the requests from opening the pages, so that only the reloads are counted. The paths
    // go into a set, where a page asked for twice counts once.
    s_server->ClearRequests();
    Command(ID_VIEW_REFRESH_ALL);
    EXPECT_TRUE(PumpUntil([&] {
        std::set<std::string> paths;
        for (const auto& r : s_server->Requests())
            paths.insert(r.path);
        return paths.size() >= 4;
    })) << "every page loads again";

    // Print and preview reach the active page's document; its print dialog
    // is answered with Cancel.
    CPellbrookView* pActive = m_frames[3]->m_pView;
    // Static because a member function of a local class cannot use the ordinary locals of the
    // function around it. It is set to 0 separately, as the initial value would apply only the
    // first time the test runs.
    static int s_nDialogs;
    s_nDialogs = 0;
    struct CancelledPrint {
        static BOOL WINAPI Dialog(LPPRINTDLGA)
        {
            s_nDialogs++;
            // FALSE is what PrintDlg returns when the user cancels, so nothing gets printed.
            return FALSE;
        }
    };
    const CBuiltinEngine::PrintCalls oldCalls = CBuiltinEngine::s_print;
    CBuiltinEngine::s_print.pfnPrintDlg = CancelledPrint::Dialog;
    for (UINT nID : {(UINT)ID_FILE_PRINT, (UINT)ID_FILE_PREVIEW}) {
        // Both fields get values that no answered command leaves, so the checks below cannot pass
        // on the result of the round before.
        pActive->m_nLastDocCommand = 0;
        pActive->m_hrLastDocCommand = E_PENDING;
        Command(nID);
        EXPECT_EQ(pActive->m_nLastDocCommand, nID == ID_FILE_PRINT ? 6u : 7u) << nID;
        EXPECT_NE(pActive->m_hrLastDocCommand, E_PENDING) << "the document answered " << nID;
    }
    CBuiltinEngine::s_print = oldCalls;
    EXPECT_EQ(s_nDialogs, 1) << "print asks once; preview needs the system control";
    EXPECT_EQ(m_frames[1]->m_pView->m_nLastDocCommand, 0u) << "only the active page";
    // Auto refresh of the clicked tab: on, with its timer, and its interval in the box.
    m_pMain->m_nClickedTab = m_pMain->FindTab(m_frames[1]);
    Command(ID_TAB_AUTOREFRESH_ENABLE);
    EXPECT_TRUE(m_frames[1]->m_pView->m_bAutoRefresh);
    EXPECT_NE(m_frames[1]->m_pView->m_nRefreshTimer, 0u);
    EXPECT_FALSE(pActive->m_bAutoRefresh);
    const int nBefore = m_frames[1]->m_pView->m_nRefreshSeconds;
    std::string offered;
    WithBoxes([&] { Command(ID_TAB_AUTOREFRESH_SET); },
              {[&](HWND h) {
                  offered = CModalScript::ItemText(h, IDC_REFRESH_SECONDS);
                  ::SetDlgItemTextA(h, IDC_REFRESH_SECONDS, "45");
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_EQ(offered, std::to_string(nBefore)) << "the box shows the page's interval";
    EXPECT_EQ(m_frames[1]->m_pView->m_nRefreshSeconds, 45);
    EXPECT_NE(pActive->m_nRefreshSeconds, 45) << "only the clicked page";
    m_pMain->m_nAutoRefresh = 60;
    // The second call switches off what the first switched on, and the timer id has to go back to
    // 0 with it.
    Command(ID_TAB_AUTOREFRESH_ENABLE);
    EXPECT_FALSE(m_frames[1]->m_pView->m_bAutoRefresh);
    EXPECT_EQ(m_frames[1]->m_pView->m_nRefreshTimer, 0u);
    std::string b = Url("/second.html");

    // The check of the tab menu's item is the clicked page's state.
    struct CheckState : CCmdUI {
        // Stays -1 if SetCheck is never called, so a missing update handler is not mistaken for an
        // unchecked item.
        int nCheck = -1;
        void SetCheck(int n) override { nCheck = n; }
    } state;
    state.m_nID = ID_TAB_AUTOREFRESH_ENABLE;
    m_frames[1]->m_pView->m_bAutoRefresh = TRUE;
    // Sends the update request straight to the command routing, which is how a menu asks for an
    // item's state, so no menu has to be opened.
    m_pMain->OnCmdMsg(ID_TAB_AUTOREFRESH_ENABLE, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    EXPECT_EQ(state.nCheck, 1);
    m_frames[1]->m_pView->m_bAutoRefresh = FALSE;

    // Send to a new window: the clicked page's address in a new page behind.
    Command(ID_TAB_SEND_NEW_WINDOW);
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->m_wndTabBar.GetItemCount() == 5; }));
    // The four pages hold tabs 0 to 3, so the new one is number 4.
    CChildFrame* pNew = m_pMain->GetTabFrame(4);
    EXPECT_TRUE(PumpUntil([&] { return Text(pNew->m_pView->m_strUrl) == b; }));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_frames[3]);

    // Forbid Auto Navigate: the tab menu's acts on the clicked page, the View menu's on the active one.
    g_nTabCommandTarget = 1;
    Command(ID_TAB_FORBID_AUTO_NAVIGATE);
    EXPECT_TRUE(m_frames[1]->m_pView->m_bForbidNavigate);
    Command(ID_VIEW_FORBID_AUTO_NAVIGATE);
    EXPECT_TRUE(m_frames[3]->m_pView->m_bForbidNavigate);
    EXPECT_TRUE(m_frames[1]->m_pView->m_bForbidNavigate);
}

TEST_F(TabCommandsTest, AFixedTitleNamesTheTabAndShiftGivesItToEveryTab)
{
    ASSERT_TRUE(OpenFour());
    m_pMain->m_nClickedTab = m_pMain->FindTab(m_frames[1]);
    std::string offered;
    WithBoxes([&] { Command(ID_TAB_ASSIGN_FIXED_TITLE); }, {Input("My own name for it", &offered)});
    // Without a fixed title the box offers the page's own title.
    EXPECT_EQ(offered, "Second Page");
    EXPECT_EQ(Text(m_frames[1]->m_strFixedTitle), "My own name for it");
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "My own name for it") << "twenty bytes at most";
    CString strWindow;
    m_frames[1]->GetWindowText(strWindow);
    EXPECT_EQ(Text(strWindow), "My own name for it");
    EXPECT_EQ(Text(m_pMain->GetTabText(0)), "Start Page");

    {
        // Shift must be held while the command runs, and the block releases it again. Otherwise
        // the empty title further down would go to every tab too.
        HeldKey shift(VK_SHIFT);
        WithBoxes([&] { Command(ID_TAB_ASSIGN_FIXED_TITLE); }, {Input("Work")});
    }
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Text(m_pMain->GetTabText(i)), "Work") << i;

    // An empty fixed title gives the page title back.
    WithBoxes([&] { Command(ID_TAB_ASSIGN_FIXED_TITLE); }, {Input("")});
    EXPECT_TRUE(m_frames[1]->m_strFixedTitle.IsEmpty());
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "Second Page");
    // C keeps "Work", which shows that without Shift only the clicked tab changed.
    EXPECT_EQ(Text(m_pMain->GetTabText(2)), "Work");
}

// ---- the tab menu -----------------------------------------------------------------------------

TEST_F(TabCommandsTest, TheTabMenuShowsTheClickedTabsStateAndRunsOnIt)
{
    m_pMain->LoadTabMenu();
    ASSERT_TRUE(OpenFour());
    int nB = m_pMain->FindTab(m_frames[1]);
    // These two states are the only ones set on B, and the set of checked items below must hold
    // exactly them.
    m_frames[1]->m_bLocked = TRUE;
    m_frames[1]->m_pView->m_bForbidNavigate = TRUE;

    g_nMenuPick = ID_TAB_MARK;
    CRect rc;
    m_pMain->m_wndTabBar.GetItemRect(nB, &rc);
    // A point 30 to the right of the tab's left edge and halfway down, in the tab bar's own
    // coordinates, which the mouse messages expect.
    CPoint pt(rc.left + 30, rc.top + rc.Height() / 2);
    m_pMain->m_wndTabBar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
    m_pMain->m_wndTabBar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    // Stops the test here if no menu came, since the checks below index into the recorded items.
    ASSERT_EQ(g_menu.nTracked, 1);
    EXPECT_EQ(m_pMain->m_nClickedTab, nB);
    EXPECT_EQ(g_menu.nTargetWhileTracking, 1);
    EXPECT_EQ(g_menu.checked, (std::set<UINT>{ID_TAB_LOCK, ID_TAB_FORBID_AUTO_NAVIGATE}));
    EXPECT_EQ(g_menu.items[2].second, "Add to &Group");
    // The pop-up holds what the groups give an Add To Group menu.
    CMenu groups;
    ASSERT_TRUE(groups.CreatePopupMenu());
    m_pMain->FillAddToGroupMenu(&groups, TRUE);
    std::vector<std::string> expected = MenuTexts(groups.m_hMenu);
    // Destroying a menu does not free the data attached to its items, and they can be found only
    // while the menu exists, so this must come first.
    FreeOwnerDrawData(groups.m_hMenu, 0);
    groups.DestroyMenu();
    // Two empty lists would be equal too, so the comparison below means something only if the
    // groups supply entries.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(g_menu.groupItems, expected);
    ASSERT_FALSE(g_menu.items.empty());
    EXPECT_EQ(g_menu.items.back(), (std::pair<UINT, std::string>(ID_TAB_CLOSE, "&Close")));

    // The chosen command comes after the menu and marks the clicked tab.
    EXPECT_TRUE(PumpUntil([&] { return m_frames[1]->m_bMarked != FALSE; }));
    EXPECT_FALSE(m_frames[3]->m_bMarked);
    m_frames[1]->m_bLocked = FALSE;

    // No tab under the pointer, or Ctrl held: no menu.
    m_pMain->ShowTabMenu(-1, CPoint(0, 0));
    {
        // With Ctrl held even a valid tab gets no menu. The count stays at 1 after both calls.
        HeldKey ctrl(VK_CONTROL);
        m_pMain->ShowTabMenu(nB, CPoint(0, 0));
    }
    EXPECT_EQ(g_menu.nTracked, 1);
}

TEST_F(TabCommandsTest, AProtectedBackgroundTabShowsAMessageInsteadOfTheMenu)
{
    m_pMain->LoadTabMenu();
    ASSERT_TRUE(OpenFour());
    m_frames[0]->m_bProtected = TRUE;
    m_frames[0]->m_strPassword = "x";
    // A and D are both protected, so the only difference between the two calls below is which page
    // is in front.
    m_frames[3]->m_bProtected = TRUE;
    m_frames[3]->m_strPassword = "y";
    m_pMain->m_nProtectedTabs = 2;

    std::string message;
    WithBoxes([&] { m_pMain->ShowTabMenu(m_pMain->FindTab(m_frames[0]), CPoint(10, 10)); }, {Press(IDOK, &message)});
    EXPECT_EQ(message, "Can't do this, this page have been protected !");
    EXPECT_EQ(g_menu.nTracked, 0);

    // The protected page in front has its menu, its protection ticked.
    m_pMain->ShowTabMenu(m_pMain->FindTab(m_frames[3]), CPoint(10, 10));
    EXPECT_EQ(g_menu.nTracked, 1);
    EXPECT_EQ(g_menu.checked.count(ID_TAB_PROTECT), 1u);
    m_frames[0]->m_bProtected = m_frames[3]->m_bProtected = FALSE;
}

TEST_F(TabCommandsTest, WithTheTabsAtTheTopTheCloseItemsLeadTheTabMenu)
{
    m_pMain->m_nTabPos = 1;
    m_pMain->LoadTabMenu();
    // The position matters only while LoadTabMenu builds the menu, so it can go back to 0 at once
    // and the top arrangement remains to be examined.
    m_pMain->m_nTabPos = 0;
    CMenu* pMenu = m_pMain->m_menuTab.GetSubMenu(0);
    ASSERT_NE(pMenu, nullptr);
    int n = (int)pMenu->GetMenuItemCount();
    // Position 6 is read below. Add to Group stands there because two close items and two
    // separators, four entries, now come before its usual position 2.
    ASSERT_GT(n, 6);
    EXPECT_EQ(pMenu->GetMenuItemID(0), (UINT)ID_TAB_CLOSE);
    EXPECT_EQ(Text(GetMenuItemText(pMenu->m_hMenu, 0)), "&Close");
    // A separator has the id 0.
    EXPECT_EQ(pMenu->GetMenuItemID(1), 0u);
    EXPECT_EQ(pMenu->GetMenuItemID(2), (UINT)ID_TAB_CLOSE_ALL_KEEP_CURRENT);
    EXPECT_EQ(Text(GetMenuItemText(pMenu->m_hMenu, 2)), "Close All &Keep Current");
    EXPECT_EQ(pMenu->GetMenuItemID(3), 0u);
    EXPECT_EQ(Text(GetMenuItemText(pMenu->m_hMenu, 6)), "Add to &Group");
    EXPECT_NE(pMenu->GetMenuItemID(n - 1), (UINT)ID_TAB_CLOSE) << "not at the end any more";
    int nKeepCurrent = 0;
    for (int i = 0; i < n; i++)
        nKeepCurrent += pMenu->GetMenuItemID(i) == (UINT)ID_TAB_CLOSE_ALL_KEEP_CURRENT;
    EXPECT_EQ(nKeepCurrent, 1) << "moved, not copied";

    // Its records carry the close item's image.
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_DATA | MIIM_FTYPE;
    // TRUE makes the 0 a position instead of a command id. The structure's size must be set before
    // the call.
    ASSERT_TRUE(::GetMenuItemInfoA(pMenu->m_hMenu, 0, TRUE, &mii));
    EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
    ASSERT_NE(mii.dwItemData, 0u);
    EXPECT_EQ(reinterpret_cast<COwnerDrawItem*>(mii.dwItemData)->m_nImage, 42);

    // Loads the menu again for the normal tab position, so later tests do not inherit the top
    // arrangement. The pop-up is fetched anew because the menu has been rebuilt, and Close is its
    // last item again.
    m_pMain->LoadTabMenu();
    pMenu = m_pMain->m_menuTab.GetSubMenu(0);
    EXPECT_EQ(pMenu->GetMenuItemID((int)pMenu->GetMenuItemCount() - 1), (UINT)ID_TAB_CLOSE);
}

} // namespace
