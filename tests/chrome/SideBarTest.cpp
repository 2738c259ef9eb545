// The side bar on the test frame under Wine: pages switched and toggled by
// their commands (recording fake pages), a failed page, a language change,
// the bar docked, floated and hidden, what the settings read back, the menu
// checks, and the Resource page on the built-in engine.
#include "app/HostFrameTest.h"
#include "app/HtmlViewTestHost.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "chrome/ResourcePanel.h"
#include "chrome/SideBarPanel.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "win/ToolBar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Sends menu commands to the main frame and checks its side bar by the calls the pages receive and
// by what the windows then show. The frame gets its pages from MakeFakePanel through a static
// hook, each CFakePanel appends its calls to this list, and TakeCalls empties the list between
// steps, so an expectation covers what happened since the last one. The tests never construct a
// page themselves, which is why the globals below steer how a page behaves. ResourcePageTest
// clears the hook and runs the program's own page on files in a temporary folder.
std::vector<std::string> g_calls;
// While TRUE, a fake page's Create records itself and then fails without making a window.
BOOL g_bFailCreate = FALSE;
// The page's window is a toolbar with the History and Resource buttons.
BOOL g_bToolBarPage = FALSE;
// Numbers the fake pages in the order they are made. The number tells a kept page from a new one:
// "R1 Refresh all" is the first page again, "R2 Create" is a replacement.
int g_nMade = 0;

// Gives gtest a type it compares by content and prints readably. The conversion needs a build in
// which LPCTSTR is a char pointer.
std::string Text(const CString& s)
{
    return std::string((LPCTSTR)s);
}

std::string WindowText(CWnd& wnd)
{
    CString s;
    wnd.GetWindowText(s);
    return Text(s);
}

// A page that records what the bar asks of it: "<name> Create",
// "<name> Fill while <caption>", "<name> Refresh all|part", "<name> Clear",
// "<name> deleted". Named by its command's letter and a running number.
class CFakePanel : public CSideBarPanel {
public:
    // A char plus a std::string joins text, so 'R' and 1 become "R1". The counter goes up before
    // it is used, so the first page is number 1.
    CFakePanel(char cKind, UINT nTitleID) : m_strName(cKind + std::to_string(++g_nMade))
    {
        // The title is read once, when the page is made. A later language change therefore leaves
        // this page with the title of the old language, which the language test depends on.
        LoadLngString(m_strTitle, nTitleID);
    }
    // Destroys whichever window Create made. The handle tests skip the other one, and also a
    // window that already went with its parent, for which MFC has cleared the handle.
    ~CFakePanel() override
    {
        g_calls.push_back(m_strName + " deleted");
        if (m_wnd.m_hWnd)
            m_wnd.DestroyWindow();
        if (m_bar.m_hWnd)
            m_bar.DestroyWindow();
    }
    BOOL Refresh(BOOL bAll) override
    {
        g_calls.push_back(m_strName + (bAll ? " Refresh all" : " Refresh part"));
        return TRUE;
    }
    void Clear() override { g_calls.push_back(m_strName + " Clear"); }
    BOOL Fill() override
    {
        // Recording the bar's caption at this moment shows whether the page is filled before or
        // after the caption is set: "R1 Fill while " is before, "H1 Fill while History" is after.
        g_calls.push_back(m_strName + " Fill while " + WindowText(g_pMainFrame->m_wndSideBar));
        return TRUE;
    }
    BOOL Create(CWnd* pParent) override
    {
        // Recorded before the failure branch, so a failed page still leaves a "Create" entry, with
        // no "Fill" after it.
        g_calls.push_back(m_strName + " Create");
        if (g_bFailCreate)
            return FALSE;
        if (g_bToolBarPage) {
            // Both ids are commands with update handlers reached through the main frame, so the
            // timer test can watch the frame set the state of buttons that belong to the page.
            const UINT ids[] = {ID_VIEW_SIDEBAR_HISTORY, ID_VIEW_SIDEBAR_RESOURCE};
            return m_bar.CreateEx(pParent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0),
                                  100) &&
                   m_bar.SetButtons(ids, 2);
        }
        // The window starts at 10 x 10, so a page that later covers the whole client area must
        // have been resized by the bar.
        return m_wnd.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pParent->m_hWnd, (HMENU)100);
    }
    // Chooses by the same flag as Create, so the flag must not change while a page exists, or the
    // bar would be given the window that was not made.
    CWnd* GetWindow() override { return g_bToolBarPage ? (CWnd*)&m_bar : &m_wnd; }
    CString GetTitle() override { return m_strTitle; }

private:
    std::string m_strName;
    CString m_strTitle;
    CWnd m_wnd;
    CToolBar m_bar;
};

// Takes the place of the frame's own page factory. The caller owns the page, and the "deleted"
// records show when it lets go of it. Folder uses 'O' because 'F' already marks Favorites, and an
// unknown command gets no page.
CSideBarPanel* MakeFakePanel(UINT nCommand)
{
    switch (nCommand) {
    case ID_VIEW_SIDEBAR_HISTORY: return new CFakePanel('H', IDS_SIDEBAR_HISTORY);
    case ID_VIEW_SIDEBAR_FAVORITES: return new CFakePanel('F', IDS_BAND_FAVORITES);
    case ID_VIEW_SIDEBAR_RESOURCE: return new CFakePanel('R', IDS_SIDEBAR_RESOURCE);
    case ID_VIEW_SIDEBAR_FOLDER: return new CFakePanel('O', IDS_SIDEBAR_FOLDER);
    default: return nullptr;
    }
}

// Records what an update handler set.
class CStateUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override { m_nEnabled = bOn ? 1 : 0; }
    void SetCheck(int nCheck) override { m_nChecked = nCheck; }
    // -1 means that the handler did not touch the state, which has to differ from a handler that
    // set 0.
    int m_nEnabled = -1;
    int m_nChecked = -1;
};

// Binary mode keeps the "\r\n" pairs in the text as they are given. The result is the stream's
// state, so a file that cannot be opened gives false.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return (bool)out;
}

// Runs each test with fake pages and no bar window at the start. The width, language and program
// folder live in the frame and in the global theApp, so TearDown puts them back for the next test.
class SideBarTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // The TearDown of the test before may delete a page after the last TakeCalls, which adds
        // records, so the list has to be emptied here.
        g_calls.clear();
        g_bFailCreate = FALSE;
        g_bToolBarPage = FALSE;
        g_nMade = 0;
        CMainFrame::s_pfnNewSidePanel = MakeFakePanel;
        m_nOldExpWidth = m_pMain->m_nExpWidth;
        m_strOldAppDir = theApp.m_strAppDir;
        // Comes after the old values are saved: a failed ASSERT_TRUE ends SetUp and skips the test
        // body, but gtest still runs TearDown, which writes those values back.
        ASSERT_TRUE(MakeTempFolder("kvsidebar", m_folder));
    }
    void TearDown() override
    {
        // Null makes the frame use the program's own pages again.
        CMainFrame::s_pfnNewSidePanel = nullptr;
        // The page goes before the bar, because its window is a child of the bar.
        m_pMain->DestroySidePanel();
        // Each test makes the bar afresh, with the width it sets.
        if (m_pMain->m_wndSideBar.m_hWnd)
            m_pMain->m_wndSideBar.DestroyWindow();
        m_pMain->m_nExpWidth = m_nOldExpWidth;
        UseLanguage(nullptr);
        theApp.m_strAppDir = m_strOldAppDir;
        // The link test opens a tab on a file in m_folder, so the pages are closed before the
        // folder is removed.
        HtmlViewTestHost::CloseAllPages();
        RemoveTree(m_folder);
    }

    // SendMessage returns after the handler has run, so a test can check the result on the next
    // line. The bare id in wParam, with a zero high word, is what a menu choice sends.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    // The swap hands over the records and leaves the shared list empty in one step.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(g_calls);
        return calls;
    }
    CSizingControlBarCF& Bar() { return m_pMain->m_wndSideBar; }
    // The handle is tested first, so a bar whose window was not made yet counts as not shown.
    bool Shown() { return Bar().m_hWnd && Bar().IsVisible(); }
    // Puts the window's rectangle in the frame's client coordinates, so that the edges of the bar,
    // the page area and the rebar can be compared with each other.
    CRect ClientOf(HWND hWnd)
    {
        CRect rc;
        ::GetWindowRect(hWnd, &rc);
        m_pMain->ScreenToClient(&rc);
        return rc;
    }
    // Runs the frame's update handler for one command without a menu. FALSE keeps MFC from
    // disabling an item that has no handler, so an m_nEnabled of -1 really means that nobody
    // called Enable.
    CStateUI Update(UINT nID)
    {
        CStateUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(m_pMain, FALSE);
        return ui;
    }
    // A language whose Resource title differs from the built-in one; NULL: none.
    void UseLanguage(const char* pszResourceTitle)
    {
        if (pszResourceTitle) {
            // The string table is keyed by decimal string ids. 782 carries the title given by the
            // caller, and 61457 the text that the floating bar's Close item is later expected to
            // show.
            std::string path = m_folder + "\\Other.ini";
            ASSERT_TRUE(WriteFile(path, std::string("[Information]\r\nLanguage=Other\r\n[StringTable]\r\n782=") +
                                            pszResourceTitle + "\r\n61457=&Tuck Away\r\n"));
            theApp.m_bUseLngFile = TRUE;
            theApp.m_strLngFile = path.c_str();
        } else {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
        }
        // Runs for both cases, after the flag and the file name are set. With the flag off and the
        // name empty, the tests see the built-in titles again.
        theApp.LoadLngFile(theApp.m_strLngFile);
    }

    std::string m_folder;
    int m_nOldExpWidth = 200;
    CString m_strOldAppDir;
};

// Follows one bar through show, hide, show, replace and destroy. The running numbers carry the
// proof: R1 survives two toggles, while a different page command brings F2 and later R3.
TEST_F(SideBarTest, TheSamePageTogglesTheBarAndAnotherReplacesIt)
{
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R1 Create", "R1 Fill while "}))
        << "filled right after Create, before the caption is set";
    ASSERT_TRUE(Shown());
    EXPECT_EQ(WindowText(Bar()), "Resource");
    EXPECT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_RESOURCE));
    EXPECT_FALSE(m_pMain->IsSidePanelShown(IDS_BAND_FAVORITES));
    // The page fills the bar's client area.
    CRect rcClient;
    Bar().GetClientRect(&rcClient);
    CWnd* pPage = m_pMain->m_pSideBarPanel->GetWindow();
    CRect rcPage;
    pPage->GetWindowRect(&rcPage);
    // GetWindowRect gives screen coordinates, while a client rectangle starts at (0, 0), so the
    // page's rectangle is moved to the same origin before the two are compared.
    Bar().ScreenToClient(&rcPage);
    EXPECT_EQ(rcPage, rcClient);

    // Resource is told whether the bar was visible as it toggles.
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    // A visible bar passes TRUE and is then hidden; the hidden bar below passes FALSE and is then
    // shown. Neither step creates or fills anything, since the page stays alive while hidden.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R1 Refresh all"}));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_RESOURCE)) << "the page is there, hidden";
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R1 Refresh part"}));
    EXPECT_TRUE(Shown());

    Command(ID_VIEW_SIDEBAR_FAVORITES);
    // The old page is cleared and deleted before the new one is created. The bar still carries the
    // caption "Resource" while F2 is filled, because the caption changes afterwards.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"R1 Clear", "R1 deleted", "F2 Create", "F2 Fill while Resource"}));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(WindowText(Bar()), "Favorites");
    EXPECT_TRUE(m_pMain->IsSidePanelShown(IDS_BAND_FAVORITES));
    // Favorites only toggles.
    Command(ID_VIEW_SIDEBAR_FAVORITES);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(Shown());

    // A hidden bar with another page: the command shows its own page.
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"F2 Clear", "F2 deleted", "R3 Create", "R3 Fill while Favorites"}));
    EXPECT_TRUE(Shown());

    m_pMain->DestroySidePanel();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R3 Clear", "R3 deleted"}));
    EXPECT_EQ(m_pMain->m_pSideBarPanel, nullptr);
    m_pMain->DestroySidePanel();
    EXPECT_TRUE(TakeCalls().empty()) << "nothing without a page";
    EXPECT_FALSE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_RESOURCE));
}

// History differs from the other pages in its order: the caption is set before Fill, so the record
// reads "Fill while History" on the very first command. It is refreshed when it is shown again and
// not when it is hidden, the opposite of Resource's full refresh.
TEST_F(SideBarTest, HistoryFillsOnceShownAndRefreshesTodayBeforeShowingAgain)
{
    Command(ID_VIEW_SIDEBAR_HISTORY);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"H1 Create", "H1 Fill while History"}))
        << "filled once the bar shows it with its caption";
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_HISTORY));
    Command(ID_VIEW_SIDEBAR_HISTORY);
    EXPECT_TRUE(TakeCalls().empty()) << "hiding refreshes nothing";
    EXPECT_FALSE(Shown());
    Command(ID_VIEW_SIDEBAR_HISTORY);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"H1 Refresh part"}));
    EXPECT_TRUE(Shown());
    Command(ID_VIEW_SIDEBAR_FAVORITES);
    // Here "History" is the caption left by the page before; F2 is filled before its own title is
    // set.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"H1 Clear", "H1 deleted", "F2 Create", "F2 Fill while History"}));
}

// The old page is already gone when the new one fails, so the bar is left with no page at all and
// must be hidden.
TEST_F(SideBarTest, APageThatMakesNoWindowIsDroppedAndTheBarHidden)
{
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    TakeCalls();
    g_bFailCreate = TRUE;
    Command(ID_VIEW_SIDEBAR_FAVORITES);
    // The failed page is deleted without a Clear, as it was never filled.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R1 Clear", "R1 deleted", "F2 Create", "F2 deleted"}));
    EXPECT_EQ(m_pMain->m_pSideBarPanel, nullptr);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(m_pMain->IsSidePanelShown(IDS_BAND_FAVORITES));
    // A start value that is not empty proves that GetSideBarState writes the empty caption itself
    // rather than leaving the argument alone.
    CString strCaption = "unset";
    int nWidth = 0;
    ASSERT_TRUE(m_pMain->GetSideBarState(strCaption, nWidth));
    EXPECT_EQ(Text(strCaption), "") << "no page is kept for the next start";

    // The next try makes a page again rather than toggling an empty bar.
    g_bFailCreate = FALSE;
    Command(ID_VIEW_SIDEBAR_FAVORITES);
    // The number is 3 because the failed page used up 2. The text after "while" is empty because
    // the failure also took the old caption off the bar.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"F3 Create", "F3 Fill while "}));
    EXPECT_TRUE(Shown());
}

// The frame recognises its page by comparing the bar's caption with the title in the current
// language. After the change "Resource" no longer equals "Quellen", so the command that would have
// toggled the bar makes a new page, and only the command after that toggles again.
TEST_F(SideBarTest, AfterALanguageChangeTheSameCommandReplacesThePage)
{
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    TakeCalls();
    UseLanguage("Quellen");
    EXPECT_FALSE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_RESOURCE)) << "the caption is the old title";
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R1 Clear", "R1 deleted", "R2 Create", "R2 Fill while Resource"}));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(WindowText(Bar()), "Quellen");
    EXPECT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_RESOURCE));
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"R2 Refresh all"}));
    EXPECT_FALSE(Shown());
}

// Takes one bar through docking, resizing, floating, closing and docking again. The reported width
// must follow the user's 180 through all of it, while the reported caption is empty whenever the
// bar is hidden.
TEST_F(SideBarTest, TheBarDocksAtTheLeftFloatsHidesAndReportsItsWidth)
{
    CString strCaption;
    int nWidth = 0;
    EXPECT_FALSE(m_pMain->GetSideBarState(strCaption, nWidth)) << "no bar window yet";

    // Set before the first command, because the bar takes up the saved width when it is made.
    m_pMain->m_nExpWidth = 230;
    UseLanguage("Quellen");
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(m_pMain->GetControlBar(IDW_SIDEBAR), &Bar());
    // The parent of a docked bar is one of the frame's four dock bars, whose control id tells the
    // side.
    EXPECT_EQ(::GetDlgCtrlID(::GetParent(Bar().m_hWnd)), (int)AFX_IDW_DOCKBAR_LEFT);
    CRect rcBar = ClientOf(Bar().m_hWnd);
    CRect rcMdi = ClientOf(m_pMain->m_hWndMDIClient);
    EXPECT_EQ(rcBar.Width(), 230);
    EXPECT_EQ(rcMdi.left, rcBar.right) << "the pages start beside the bar";
    EXPECT_GE(rcBar.top, ClientOf(m_pMain->m_wndReBar.m_hWnd).bottom) << "below the bars at the top";
    ASSERT_TRUE(m_pMain->GetSideBarState(strCaption, nWidth));
    EXPECT_EQ(Text(strCaption), "Quellen");
    EXPECT_EQ(nWidth, 230);

    // The user's new width is what is kept, also while the bar floats.
    Bar().SetVertDockWidth(180);
    m_pMain->FloatControlBar(&Bar(), CPoint(60, 80));
    ASSERT_TRUE(Bar().IsFloating());
    // A floating bar sits in a mini frame of its own, so its parent frame is no longer the main
    // frame.
    CFrameWnd* pMini = Bar().GetParentFrame();
    ASSERT_TRUE(pMini && pMini != m_pMain);
    // Reads the Close item from the mini frame's own system menu. The buffer starts empty, so a
    // missing item would compare as "" and fail.
    char szClose[64] = "";
    ::GetMenuStringA(::GetSystemMenu(pMini->m_hWnd, FALSE), SC_CLOSE, szClose, (int)sizeof(szClose), MF_BYCOMMAND);
    EXPECT_EQ(std::string(szClose), "&Tuck Away") << "the Hide text of the language in use";
    ASSERT_TRUE(m_pMain->GetSideBarState(strCaption, nWidth));
    EXPECT_EQ(Text(strCaption), "Quellen");
    EXPECT_EQ(nWidth, 180);

    // Its Close hides it: nothing is shown at the next start.
    pMini->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    // The bar may be hidden only after further messages, so they are pumped until that happens or
    // the limit of 2000 is reached. The check after it reports a bar that is still visible.
    HtmlViewTestHost::PumpUntil([&] { return !Bar().IsVisible(); }, 2000);
    EXPECT_FALSE(Bar().IsVisible());
    ASSERT_TRUE(m_pMain->GetSideBarState(strCaption, nWidth));
    EXPECT_EQ(Text(strCaption), "");
    EXPECT_EQ(nWidth, 180);
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_TRUE(Bar().IsVisible());
    // The command showed the bar where it was, still floating, so it is docked before its width in
    // the frame is measured.
    m_pMain->DockControlBar(&Bar(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(ClientOf(Bar().m_hWnd).Width(), 180);
}

// -40 and 3 are both raised to 32, 99999 is cut to the width of the frame's client area, and 150
// is kept as it is.
TEST_F(SideBarTest, ASavedWidthIsHeldBetweenTheMinimumAndTheFrame)
{
    CRect rcFrame;
    m_pMain->GetClientRect(&rcFrame);
    struct Case {
        int nSaved;
        int nWidth;
    };
    for (const Case& c : {Case{-40, 32}, Case{3, 32}, Case{99999, rcFrame.Width()}, Case{150, 150}}) {
        m_pMain->m_nExpWidth = c.nSaved;
        Command(ID_VIEW_SIDEBAR_FAVORITES);
        ASSERT_TRUE(Shown());
        CString strCaption;
        int nWidth = 0;
        ASSERT_TRUE(m_pMain->GetSideBarState(strCaption, nWidth));
        EXPECT_EQ(nWidth, c.nWidth) << c.nSaved;
        m_pMain->DestroySidePanel();
        // A saved width counts only when the bar is made, so each case needs a new bar window. The
        // page is destroyed first, as its window is a child of the bar.
        Bar().DestroyWindow();
    }
}

// The match is exact and minds case: "Resource" opens its page, while "resource", an empty caption
// and an unknown one open nothing.
TEST_F(SideBarTest, ASavedCaptionReopensItsPageOnlyWhenATitleMatches)
{
    struct Case {
        const char* caption;
        const char* calls;   // the first call the posted command makes, "" for none
    } cases[] = {
        {"Resource", "R Create"}, {"Favorites", "F Create"}, {"resource", ""},
        {"", ""},                 {"Bookmarks", ""},
        {"History", "H Create"},
        {"Folder", "O Create"},
    };
    for (const Case& c : cases) {
        // Starts the numbers at 1 for every case, which keeps them to a single digit for the erase
        // below.
        g_nMade = 0;
        m_pMain->OpenSideBarPane(c.caption);
        // The command is posted: it is in the queue now or never.
        MSG msg;
        // Takes just the WM_COMMAND messages of the frame from the queue, so other waiting
        // messages do not run in between. The loop ends once none are left.
        while (::PeekMessageA(&msg, m_pMain->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            ::DispatchMessageA(&msg);
        std::vector<std::string> calls = TakeCalls();
        std::string first = calls.empty() ? "" : calls[0];
        // Removes the one digit at index 1, so "R1 Create" becomes "R Create" and can be compared
        // with the table.
        if (!first.empty())
            first.erase(1, 1);   // the running number
        EXPECT_EQ(first, c.calls) << c.caption;
        // A caption without a match must not even make an empty bar window.
        if (!*c.calls) {
            EXPECT_EQ(Bar().m_hWnd, nullptr) << c.caption;
        }
        m_pMain->DestroySidePanel();
        if (Bar().m_hWnd)
            Bar().DestroyWindow();
        // Destroying the page has just recorded "Clear" and "deleted", which would otherwise be
        // read as the first calls of the next case.
        TakeCalls();
    }
}

// An item is checked when its page is the current one and the bar is shown; either condition alone
// gives 0.
TEST_F(SideBarTest, TheMenuChecksThePageShownAndLeavesEveryPageEnabled)
{
    // Without a bar window the items keep what they have.
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_RESOURCE).m_nChecked, -1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FAVORITES).m_nChecked, -1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_HISTORY).m_nChecked, -1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FOLDER).m_nChecked, -1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FOLDER).m_nEnabled, -1);
    // Asking for the menu state must have no side effect: neither a page nor the bar window may
    // come into being.
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Bar().m_hWnd, nullptr);

    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_RESOURCE).m_nChecked, 1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FAVORITES).m_nChecked, 0);
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_RESOURCE).m_nChecked, 0) << "hidden";
    Command(ID_VIEW_SIDEBAR_FAVORITES);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_RESOURCE).m_nChecked, 0);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FAVORITES).m_nChecked, 1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_HISTORY).m_nChecked, 0);
    Command(ID_VIEW_SIDEBAR_HISTORY);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_HISTORY).m_nChecked, 1);
    Command(ID_VIEW_SIDEBAR_FOLDER);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FOLDER).m_nChecked, 1);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_HISTORY).m_nChecked, 0);
    EXPECT_EQ(Update(ID_VIEW_SIDEBAR_FAVORITES).m_nChecked, 0);

    // The View menu holds the four items under Side Bar, and Text Size and
    // Undo Close keep their places.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
    // GetSubMenu takes a position counted from 0 and returns null for an item that opens no popup,
    // so inserting or moving an entry breaks the lookups below.
    CMenu* pView = menu.GetSubMenu(2);
    ASSERT_NE(pView, nullptr);
    CMenu* pSide = pView->GetSubMenu(1);
    ASSERT_NE(pSide, nullptr);
    std::vector<UINT> ids;
    for (int i = 0; i < (int)pSide->GetMenuItemCount(); i++)
        ids.push_back(pSide->GetMenuItemID(i));
    EXPECT_EQ(ids, (std::vector<UINT>{ID_VIEW_SIDEBAR_HISTORY, ID_VIEW_SIDEBAR_FAVORITES, ID_VIEW_SIDEBAR_FOLDER,
                                      ID_VIEW_SIDEBAR_RESOURCE}));
    ASSERT_NE(pView->GetSubMenu(4), nullptr);
    // A popup has no id of its own, so it is recognised by the id of its first item.
    EXPECT_EQ(pView->GetSubMenu(4)->GetMenuItemID(0), (UINT)ID_VIEW_TEXTSIZE_LARGEST);
    ASSERT_NE(pView->GetSubMenu(9), nullptr);
    EXPECT_EQ(pView->GetSubMenu(9)->GetMenuItemID(0), (UINT)ID_VIEW_UNDO_CLOSE_SET);
}

// Checks docked, floating and hidden in turn, each time starting from button states that are known
// to be wrong.
TEST_F(SideBarTest, TheUiTimerUpdatesThePagesOwnButtonsWhileTheBarShows)
{
    g_bToolBarPage = TRUE;
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    // The cast holds because g_bToolBarPage was set before the page was made, so GetWindow returns
    // the toolbar.
    CToolBarCtrl& tb = static_cast<CToolBar*>(m_pMain->m_pSideBarPanel->GetWindow())->GetToolBarCtrl();
    // Sets both buttons to the opposite of what the frame should give them while Resource is
    // shown, so a corrected state proves that the update ran.
    auto reset = [&] {
        tb.CheckButton(ID_VIEW_SIDEBAR_HISTORY, TRUE);
        tb.CheckButton(ID_VIEW_SIDEBAR_RESOURCE, FALSE);
    };
    reset();
    m_pMain->OnUiTimer();
    EXPECT_FALSE(tb.IsButtonChecked(ID_VIEW_SIDEBAR_HISTORY));
    EXPECT_TRUE(tb.IsButtonChecked(ID_VIEW_SIDEBAR_RESOURCE));

    // Floating, the bar is no child of the frame, and still updated.
    m_pMain->FloatControlBar(&Bar(), CPoint(40, 40));
    ASSERT_TRUE(Bar().IsFloating());
    reset();
    m_pMain->OnUiTimer();
    EXPECT_FALSE(tb.IsButtonChecked(ID_VIEW_SIDEBAR_HISTORY));
    EXPECT_TRUE(tb.IsButtonChecked(ID_VIEW_SIDEBAR_RESOURCE));

    // Hidden, it is left alone.
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_FALSE(Shown());
    reset();
    m_pMain->OnUiTimer();
    // The wrong state set by reset is still there, which shows that the timer passed over the
    // hidden bar.
    EXPECT_TRUE(tb.IsButtonChecked(ID_VIEW_SIDEBAR_HISTORY));
    m_pMain->DockControlBar(&Bar(), AFX_IDW_DOCKBAR_LEFT);
}

// ---- the Resource page, the program's own, on the built-in engine

class ResourcePageTest : public SideBarTest {
protected:
    void SetUp() override
    {
        SideBarTest::SetUp();
        // Must follow the base SetUp, which installs the fake factory.
        CMainFrame::s_pfnNewSidePanel = nullptr;
        // Makes the temporary folder the program folder, so each test decides whether there is a
        // Resource\resource.htm to show.
        theApp.m_strAppDir = (m_folder + "\\").c_str();
    }
    // Valid only while the current page is the program's own Resource page. It tests neither the
    // pointer nor the type, so a test must open that page first.
    CPaneBrowser& Browser() { return static_cast<CResourcePanel*>(m_pMain->m_pSideBarPanel)->Browser(); }
    std::string Location() { return Text(Browser().GetEngine()->GetLocationURL()); }
    int TabCount() { return m_pMain->m_wndTabBar.GetItemCount(); }
};

TEST_F(ResourcePageTest, WithoutResourceHtmTheBarShowsABlankPage)
{
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    ASSERT_NE(m_pMain->m_pSideBarPanel, nullptr);
    EXPECT_EQ(WindowText(Bar()), "Resource");
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return Location() == "about:blank"; })) << Location();
    EXPECT_EQ(::GetParent(m_pMain->m_pSideBarPanel->GetWindow()->m_hWnd), Bar().m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(m_pMain->m_pSideBarPanel->GetWindow()->m_hWnd), IDC_RESOURCE_BROWSER);

    theApp.m_strAppDir.Empty();
    EXPECT_FALSE(m_pMain->m_pSideBarPanel->Fill()) << "no program folder";
}

TEST_F(ResourcePageTest, TheShippedPageLoadsAndItsLinksOpenAsTabs)
{
    ::CreateDirectoryA((m_folder + "\\Resource").c_str(), nullptr);
    // The macro is a string literal, joined with the rest of the path by the compiler. It leads
    // from the test data to the page that ships with the program.
    ASSERT_TRUE(::CopyFileA(KORVALO_TEST_DATA "/../../data/Resource/resource.htm",
                            (m_folder + "\\Resource\\resource.htm").c_str(), FALSE));
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    PagePtr<IPageDocument> pDoc;
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        // Fetched again on every pass, because the document can be replaced while the page loads.
        // pDoc lives outside the lambda, so the document that matched is still at hand afterwards.
        pDoc = Browser().GetEngine()->GetDocument();
        return pDoc && Text(pDoc->GetTitle()) == "Korvalo Resources";
    })) << Location();
    PagePtr<IPageElementCollection> pLinks = pDoc->GetLinks();
    ASSERT_TRUE(pLinks);
    // Without this check a page with no links would pass the loop without testing anything.
    ASSERT_GT(pLinks->GetLength(), 0);
    // The bar is narrow: what its links open goes to a tab of its own.
    for (long i = 0; i < pLinks->GetLength(); i++) {
        PagePtr<IPageElement> pLink = pLinks->Item(i);
        ASSERT_TRUE(pLink);
        EXPECT_EQ(Text(pLink->GetAttribute("target")), "_blank") << Text(pLink->GetHref());
    }
}

TEST_F(ResourcePageTest, ItShowsResourceHtmAndALinkForANewWindowOpensATab)
{
    ::CreateDirectoryA((m_folder + "\\Resource").c_str(), nullptr);
    ASSERT_TRUE(WriteFile(m_folder + "\\Resource\\resource.htm",
                          "<html><head><title>Links</title></head><body>"
                          "<a href=\"second.htm\" target=\"_blank\">Second</a></body></html>"));
    ASSERT_TRUE(WriteFile(m_folder + "\\Resource\\second.htm",
                          "<html><head><title>Second</title></head><body>two</body></html>"));
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        PagePtr<IPageDocument> pDoc = Browser().GetEngine()->GetDocument();
        return pDoc && Text(pDoc->GetTitle()) == "Links";
    })) << Location();
    EXPECT_NE(Location().find("resource.htm"), std::string::npos) << Location();

    // Toggling keeps the page as it was loaded.
    IPageBrowser* pEngine = Browser().GetEngine();
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    Command(ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_TRUE(Shown());
    // The same engine pointer after hiding and showing means that the browser was not made anew.
    EXPECT_EQ(Browser().GetEngine(), pEngine);

    // A click on the link goes to a new tab of the main window.
    int nTabs = TabCount();
    PagePtr<IPageDocument> pDoc = Browser().GetEngine()->GetDocument();
    HWND hWnd = Browser().GetWindow()->m_hWnd;
    CRect rc;
    ::GetClientRect(hWnd, &rc);
    POINT pt = {-1, -1};
    // Looks for the link in steps of 2 pixels, as its place depends on fonts and on the bar's
    // width. The break leaves only the inner loop; pt.x, no longer negative, ends the outer one.
    for (int y = 0; y < rc.bottom && pt.x < 0; y += 2) {
        for (int x = 0; x < rc.right; x += 2) {
            PagePtr<IPageElement> p = pDoc->ElementFromPoint(x, y);
            if (p && Text(p->GetTagName()) == "A") {
                pt = {x, y};
                break;
            }
        }
    }
    ASSERT_GE(pt.x, 0) << "the link is laid out in the bar";
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    CPellbrookView* pView = nullptr;
    // All three conditions must hold in the same pass: one more tab, an active view, and
    // second.htm as its address. A tab that is open but has not reached its page yet keeps the
    // wait going.
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        pView = m_pMain->GetActivePageView();
        CString strUrl;
        if (pView)
            pView->GetLocationURL(strUrl);
        return TabCount() == nTabs + 1 && pView && Text(strUrl).find("second.htm") != std::string::npos;
    })) << TabCount();
    EXPECT_NE(Location().find("resource.htm"), std::string::npos) << "the bar keeps its page";
}

} // namespace
