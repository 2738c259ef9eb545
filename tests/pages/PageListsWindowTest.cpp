// The undo-close ring, its menu and commands, the open-page files and the
// page manager, with real pages from the loopback server.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/core/SettingsKeys.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "chrome/MenuBar.h"
#include "pages/core/PageLists.h"
#include "pages/ModalScript.h"
#include "pages/PageManagerDlg.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Points the program's user folder at a fresh temp folder for each test, so the ini files that the
// frame reads and writes stay apart from real ones. The frame's ring, sequence and flags are reset
// by hand in SetUp, so a test can count ring slots from 0.
class PageListsWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvpagelists", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        // The trailing backslash is required: file names are appended to this folder directly, as
        // in m_strUserDir + "LastVisit.ini".
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        // Equal first and end indexes mean an empty ring, so the first entry a test adds takes
        // slot 0.
        m_pMain->m_nUndoCloseFirst = m_pMain->m_nUndoCloseEnd = 0;
        m_pMain->m_nNewSequence = 1;
        m_pMain->m_bKeepOnePage = FALSE;
        // These two flags are globals that outlive the fixture, so TearDown sets both back to
        // TRUE.
        g_bConfirmCloseLock = FALSE;
        g_bKillDupWin = FALSE;
        // The program's main menu, as the real frame makes it: the menu bar's, owner-drawn.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        // Titles are cut at the menu size the program reads at start; the test frame reads no settings.
        m_pMain->m_nMenuSize = Settings::MenuSize.nDefault;
        // Built last, once the ring is empty and the menu size is set, because the item titles are
        // cut at that size.
        m_pMain->BuildUndoCloseMenu();
    }
    void TearDown() override
    {
        // The base class finishes first, while the user folder is still the temp one; the folder
        // is switched back and emptied after that.
        PageTestSuite::TearDown();
        g_bConfirmCloseLock = TRUE;
        g_bKillDupWin = TRUE;
        theApp.m_strUserDir = m_strOldUserDir;
        // RemoveDirectoryA succeeds only on an empty folder, so a test that creates files other
        // than these three must delete them itself.
        for (const char* name : {"LastVisit.ini", "Visiting.ini", "LastClose.ini"})
            ::DeleteFileA((m_folder + "\\" + name).c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // Returns the whole file, or "<missing>" if it cannot be opened, so an absent file and an
    // empty one give different results.
    std::string Read(const char* name)
    {
        // Binary mode keeps each \r\n as it is on disk, so expected texts are compared byte for
        // byte.
        std::ifstream in(m_folder + "\\" + name, std::ios::binary);
        if (!in)
            return "<missing>";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const char* name, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next call reads it. Earlier content is replaced.
        std::ofstream(m_folder + "\\" + name, std::ios::binary) << text;
    }

    // Gives the view once its page has loaded, or null if no frame was made or the load did not
    // finish; callers assert on the result before using it.
    CPellbrookView* OpenAndWait(const std::string& url)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        return WaitLoaded(pView, url) ? pView : nullptr;
    }
    // SendMessage returns after the frame has handled the close, so calls in a row put their pages
    // into the ring in call order. The view must not be used afterwards.
    void Close(CPellbrookView* pView) { pView->GetChildFrame()->SendMessage(WM_CLOSE); }
    // The page addresses of the tabs, in tab-bar order.
    std::vector<std::string> TabUrls()
    {
        std::vector<std::string> urls;
        for (int i = 0; i < m_pMain->m_wndTabBar.GetItemCount(); i++) {
            CChildFrame* pFrame = m_pMain->GetTabFrame(i);
            // A tab without a frame or view becomes "?", which matches no expected address, so the
            // comparison fails instead of following a null pointer.
            urls.push_back(pFrame && pFrame->m_pView ? Text(pFrame->m_pView->m_strUrl) : "?");
        }
        return urls;
    }
    // Waits for exactly these addresses in this order, and also for each tab's view to reach
    // m_nProgress -10. The address test comes first; a missing frame or view counts as not yet
    // ready and is looked at again on the next turn.
    bool WaitTabUrls(const std::vector<std::string>& expected)
    {
        return PumpUntil([&] {
            if (TabUrls() != expected)
                return false;
            for (int i = 0; i < m_pMain->m_nTabCount; i++) {
                CChildFrame* pFrame = m_pMain->GetTabFrame(i);
                if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_nProgress != -10)
                    return false;
            }
            return true;
        });
    }
    // The closed-page items of View/Undo Close, top first.
    std::vector<std::string> UndoMenuItems()
    {
        // Each item is written as title, "#" and its command id less ID_UNDO_CLOSE_FIRST. That
        // number is the entry's place counted from the oldest, so with three entries the top item
        // ends in #2 and the bottom one in #0.
        std::vector<std::string> items;
        CMenu* pMenu = m_pMain->GetUndoCloseMenu();
        if (!pMenu)
            return {"<no menu>"};
        // The first three menu items are not closed pages. If the fixed head of this menu changes
        // length, this start index has to change with it.
        for (int i = 3; i < (int)pMenu->GetMenuItemCount(); i++) {
            CString str = GetMenuItemText(pMenu->GetSafeHmenu(), i);
            items.push_back(Text(str) + "#" + std::to_string(pMenu->GetMenuItemID(i) - ID_UNDO_CLOSE_FIRST));
        }
        return items;
    }
    // The command handler has run when this returns, but a page it opens is still loading, so
    // tests follow it with WaitTabUrls.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    // Held without a trailing backslash; the code that builds a path from it adds one.
    std::string m_folder;
    CString m_strOldUserDir;
};

} // namespace

// ---- the undo-close ring ------------------------------------------------------------------

TEST_F(PageListsWindowTest, UndoReopensTheNewestAndTheMenuFollowsTheRing)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"));
    CPellbrookView* pB = OpenAndWait(Url("/second.html"));
    CPellbrookView* pC = OpenAndWait(Url("/third.html"));
    ASSERT_TRUE(pA && pB && pC);
    Close(pA);
    Close(pB);
    Close(pC);
    // Closing A, B and C fills places 0, 1 and 2, and the menu shows the newest at the top.
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Third Page#2", "Second Page#1", "Start Page#0"}));

    Command(ID_VIEW_UNDO_CLOSE);
    EXPECT_TRUE(WaitTabUrls({Url("/third.html")}));
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Second Page#1", "Start Page#0"}));

    // The oldest from its menu item: the newer one stays, one slot down.
    Command(ID_UNDO_CLOSE_FIRST + 0);
    EXPECT_TRUE(WaitTabUrls({Url("/third.html"), Url("/start.html")}));
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Second Page#0"}));

    // Ids naming no entry do nothing.
    Command(ID_UNDO_CLOSE_FIRST + 5);
    Command(ID_UNDO_CLOSE_LAST);
    // The condition is never true, so this pumps messages for the full 200 ms. There is no event
    // to wait for when nothing should happen, and a tab opened by mistake gets time to appear.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 2);
    EXPECT_EQ(UndoCloseCount(m_pMain->m_nUndoCloseFirst, m_pMain->m_nUndoCloseEnd), 1);
}

TEST_F(PageListsWindowTest, AnEntryWithoutAddressIsDroppedByUndoAndOpensNothing)
{
    m_pMain->AddUndoCloseEntry(U("/second.html"), "Second Page");
    // Added last, so it is the newest entry and the first one that undo takes.
    m_pMain->AddUndoCloseEntry("", "No address");
    Command(ID_VIEW_UNDO_CLOSE);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
    // The count falls from 2 to 1 although no tab opened: the entry was used up, which is what
    // lets the next undo reach the one below it.
    EXPECT_EQ(UndoCloseCount(m_pMain->m_nUndoCloseFirst, m_pMain->m_nUndoCloseEnd), 1);
    // The older entry is reachable again.
    Command(ID_VIEW_UNDO_CLOSE);
    EXPECT_TRUE(WaitTabUrls({Url("/second.html")}));
    // An empty ring: nothing, and the command is disabled.
    Command(ID_VIEW_UNDO_CLOSE);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 1);
}

TEST_F(PageListsWindowTest, TheUndoListLoadsAfterTheRingAndSavesOldestFirst)
{
    // Index 0 is complete, index 1 has a name but no url, and the bare "x" is a line without a
    // key. Index 2 is complete but lies beyond the incomplete one, so "Older" must not show up in
    // the ring.
    Write("LastClose.ini", "[LastClose]\r\nname0=Old\r\nurl0=http://old/\r\nname1=Title\r\nx\r\nname2=Older\r\n"
                           "url2=http://older/\r\n");
    m_pMain->AddUndoCloseEntry("http://kept/", "Kept");
    // A title with a line break cannot add keys to the file.
    m_pMain->AddUndoCloseEntry("http://evil/", "Evil\r\nurl9=http://injected/");
    // Loaded entries go behind those already there: Kept and Evil hold 0 and 1, so Old gets 2 and
    // Title gets 3 and ends up at the top of the menu.
    m_pMain->LoadUndoCloseList();
    // Index 1 has no url: it is the last entry read, with no address.
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Title#3", "Old#2", "Evil  url9=http://injected/#1", "Kept#0"}));

    m_pMain->SaveUndoCloseList();
    // The file index rises from the oldest entry to the newest. The \r and the \n in the title
    // each became a space, so "url9=" stays inside the value of name1, and the entry without an
    // address is written as an empty url3.
    EXPECT_EQ(Read("LastClose.ini"), "[LastClose]\r\nname0=Kept\r\nurl0=http://kept/\r\n"
                                     "name1=Evil  url9=http://injected/\r\nurl1=http://evil/\r\n"
                                     "name2=Old\r\nurl2=http://old/\r\nname3=Title\r\nurl3=\r\n");
}

// ---- the open-page files ------------------------------------------------------------------

TEST_F(PageListsWindowTest, OpenPagesSkipBlankAndProtectedTabsAndKeepTheLock)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"));
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, FALSE);
    ASSERT_TRUE(pBlank && WaitLoaded(pBlank->m_pView, "about:blank"));
    CPellbrookView* pB = OpenAndWait(Url("/second.html"));
    CPellbrookView* pC = OpenAndWait(Url("/third.html"));
    ASSERT_TRUE(pA && pB && pC);
    // A locked background tab whose image shows it unread is still locked.
    pB->GetChildFrame()->m_bLocked = TRUE;
    // The lock flag and the tab image now disagree on purpose: the state saved for this tab must
    // come from m_bLocked, not from the image shown.
    m_pMain->SetTabImage(TAB_IMAGE_UNREAD, m_pMain->FindTab(pB->GetChildFrame()));
    // A fixed title takes the place of the page's own title in the file, and its line break must
    // be flattened there as in the undo list.
    pB->GetChildFrame()->m_strFixedTitle = "Fixed\r\nname7=x";
    pC->GetChildFrame()->m_bProtected = TRUE;

    Write("Visiting.ini", "[LastVisit]\r\nurl0=http://stale/\r\n");
    BOOL bFirstInstance = theApp.m_bFirstInstance;
    // Forced to TRUE for this save and then put back, since theApp is shared with the other tests.
    theApp.m_bFirstInstance = TRUE;
    // FALSE is the save at close: it writes LastVisit.ini and removes Visiting.ini. TRUE, used
    // further down, writes Visiting.ini.
    m_pMain->SaveOpenPages(FALSE);
    theApp.m_bFirstInstance = bFirstInstance;
    std::vector<OpenPage> pages = ReadOpenPages(theApp.m_strUserDir + "LastVisit.ini");
    // Four tabs are open; the blank one and the protected one are left out, which leaves Start and
    // Second. Asserted because both elements are read next.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Text(pages[0].strUrl), Url("/start.html"));
    EXPECT_EQ(Text(pages[0].strTitle), "Start Page");
    EXPECT_EQ(Text(pages[1].strUrl), Url("/second.html"));
    EXPECT_EQ(pages[1].nState, TAB_IMAGE_LOCKED);
    EXPECT_EQ(Text(pages[1].strTitle), "Fixed  name7=x");
    EXPECT_EQ(Read("Visiting.ini"), "<missing>") << "a clean close leaves no stale Visiting.ini";
    // The flag was set directly on the frame, so it is cleared the same way and the frame's
    // counter is set to 0 by hand.
    pC->GetChildFrame()->m_bProtected = FALSE;
    m_pMain->m_nProtectedTabs = 0;

    m_pMain->SaveOpenPages(TRUE);
    // With the protection gone the third page counts again: 3 of the 4 tabs, the blank one still
    // being skipped.
    EXPECT_EQ(ReadOpenPages(theApp.m_strUserDir + "Visiting.ini").size(), 3u);
}

TEST_F(PageListsWindowTest, VisitingGoesOnlyOnceLastVisitIsOnDisk)
{
    ASSERT_TRUE(OpenAndWait(Url("/start.html")));
    m_pMain->AddUndoCloseEntry("http://closed/", "Closed");
    const std::string strVisiting = "[LastVisit]\r\nurl0=http://crash/\r\n";
    BOOL bFirstInstance = theApp.m_bFirstInstance;
    theApp.m_bFirstInstance = TRUE;

    // The settings save of the worker thread holds its batch open meanwhile.
    std::promise<void> opened, release;
    std::shared_future<void> released = release.get_future().share();
    std::string strSettings = m_folder + "\\Korvalo.ini";
    std::thread saver([&] {
        CIniWriteBatch batch;
        IniWritePrivateProfileString("Settings", "Running", "0", strSettings.c_str());
        opened.set_value();
        released.wait();
    });
    // Without this wait the saves below could run before the batch is open, and the test would
    // pass without testing the overlap.
    opened.get_future().wait();
    Write("Visiting.ini", strVisiting);
    // The worker is released further down by this same thread, so a save that waited for the batch
    // to end would never return. The file must also be readable right away, not when the batch
    // closes.
    EXPECT_TRUE(m_pMain->SaveOpenPages(FALSE));
    std::vector<OpenPage> pages = ReadOpenPages(theApp.m_strUserDir + "LastVisit.ini");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Text(pages[0].strUrl), Url("/start.html"));
    EXPECT_EQ(Read("Visiting.ini"), "<missing>");
    EXPECT_TRUE(m_pMain->SaveUndoCloseList());
    EXPECT_EQ(Read("LastClose.ini"), "[LastClose]\r\nname0=Closed\r\nurl0=http://closed/\r\n");
    release.set_value();
    // Joined before the settings file is deleted, so the worker has left its batch and no longer
    // writes to it.
    saver.join();

    // Folders where the files should be: neither can be written, and
    // Visiting.ini stays for the next start to recover from.
    for (const char* name : {"LastVisit.ini", "LastClose.ini"}) {
        // The saves above created real files under these names; they must go first, because a
        // directory cannot be created where a file exists.
        std::string path = m_folder + "\\" + name;
        ::DeleteFileA(path.c_str());
        EXPECT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << name;
    }
    // The successful save removed this file, so it is written again for the failing one.
    Write("Visiting.ini", strVisiting);
    EXPECT_FALSE(m_pMain->SaveOpenPages(FALSE));
    // Visiting.ini is removed only after LastVisit.ini was written, so a failed save leaves its
    // content untouched.
    EXPECT_EQ(Read("Visiting.ini"), strVisiting);
    EXPECT_FALSE(m_pMain->SaveUndoCloseList());
    // TearDown uses DeleteFileA, which does not delete directories, so these are removed here,
    // together with the settings file it does not list.
    for (const char* name : {"LastVisit.ini", "LastClose.ini"})
        ::RemoveDirectoryA((m_folder + "\\" + name).c_str());
    ::DeleteFileA(strSettings.c_str());
    theApp.m_bFirstInstance = bFirstInstance;
}

TEST_F(PageListsWindowTest, TheUiTimerWritesVisitingOnlyOnItsFortyFirstTickWhileActive)
{
    ASSERT_TRUE(OpenAndWait(Url("/start.html")));
    struct {
        // The tick count before the call: 39 makes the call the fortieth tick, which is one too
        // early, and 40 makes it the forty-first.
        int ticks;
        BOOL active;
        BOOL changed;
        bool written;
    } const cases[] = {
        {39, TRUE, TRUE, false},
        {40, FALSE, TRUE, false},
        {40, TRUE, FALSE, false},
        {40, TRUE, TRUE, true},
    };
    for (const auto& c : cases) {
        ::DeleteFileA((m_folder + "\\Visiting.ini").c_str());
        m_pMain->m_nUiTicks = c.ticks;
        m_pMain->m_bFrameActive = c.active;
        g_bOpenPagesChanged = c.changed;
        // Called directly, so each case is exactly one tick and does not depend on real time.
        m_pMain->OnUiTimer();
        EXPECT_EQ(Read("Visiting.ini") != "<missing>", c.written) << c.ticks << c.active << c.changed;
        // Writing clears the flag. When the due tick passes with the frame inactive, the flag
        // stays TRUE although the counter wraps, so the change is still pending for the next
        // round.
        EXPECT_EQ(g_bOpenPagesChanged, c.written ? FALSE : c.changed);
        // 41 ticks a round: 40 wraps to 0.
        EXPECT_EQ(m_pMain->m_nUiTicks, (c.ticks + 1) % 41);
    }
}

// ---- the page manager ---------------------------------------------------------------------

namespace {

// The page manager's list as the user sees it.
struct ManagerList {
    // Null until the first step of a script stores the dialog's window here; the methods below
    // need it set and the dialog still open.
    HWND hBox;
    HWND List() const { return ::GetDlgItem(hBox, IDC_PM_LIST); }
    int Count() const { return (int)::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0); }
    // The row goes in wParam and the column in iSubItem. The text is cut at 1023 characters, and a
    // cell that cannot be read gives an empty string.
    std::string Cell(int nRow, int nColumn) const
    {
        char text[1024] = "";
        LVITEMA item = {};
        item.iSubItem = nColumn;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(List(), LVM_GETITEMTEXTA, (WPARAM)nRow, (LPARAM)&item);
        return text;
    }
    bool Checked(int nRow) const
    {
        UINT state = (UINT)::SendMessageA(List(), LVM_GETITEMSTATE, (WPARAM)nRow, LVIS_STATEIMAGEMASK);
        // The state image index sits in bits 12 to 15; a list with check boxes uses 1 for clear
        // and 2 for ticked, so 0x2000 >> 12 gives 2.
        return (state >> 12) == 2;
    }
    void Select(int nRow) const
    {
        LVITEMA item = {};
        // The mask limits the change to these two bits, so selecting a row does not tick it. The
        // row must exist: LVM_SETITEMSTATE takes -1, which Row returns for an unknown title, as
        // all rows.
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(List(), LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&item);
    }
    // A click on a column header.
    void SortBy(int nColumn) const
    {
        // Builds the notification that a list view sends to its parent for a header click and
        // hands it to the dialog directly, so no mouse input is needed. The item is -1 because a
        // column click concerns no row.
        NMLISTVIEW info = {};
        info.hdr.hwndFrom = List();
        info.hdr.idFrom = IDC_PM_LIST;
        info.hdr.code = LVN_COLUMNCLICK;
        info.iItem = -1;
        info.iSubItem = nColumn;
        ::SendMessageA(hBox, WM_NOTIFY, IDC_PM_LIST, (LPARAM)&info);
    }
    // Finds the first row whose title is exactly this one. Rows move when the list is sorted or
    // shortened, so the index is looked up just before each use.
    int Row(const std::string& title) const
    {
        for (int i = 0; i < Count(); i++) {
            if (Cell(i, 0) == title)
                return i;
        }
        return -1;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (int i = 0; i < Count(); i++)
            titles.push_back(Cell(i, 0));
        return titles;
    }
};

} // namespace

TEST_F(PageListsWindowTest, TheLastVisitIsOfferedTickedAndOkReopensItInOrderWithTheLock)
{
    // The middle entry has state 4 and the others 9; the checks at the end expect the middle tab
    // alone to come back locked.
    Write("LastVisit.ini", "[LastVisit]\r\nstate0=9\r\nname0=Start Page\r\nurl0=" + Url("/start.html") +
                               "\r\nstate1=4\r\nname1=Second Page\r\nurl1=" + Url("/second.html") +
                               "\r\nstate2=9\r\nname2=Third Page\r\nurl2=" + Url("/third.html") + "\r\n");
    HWND hMain = m_pMain->m_hWnd;
    ManagerList list = {};
    std::vector<std::string> titles;
    std::vector<bool> checked;
    CModalScript script;
    // The condition also stores the window it finds, so the action and later steps can use it. The
    // titles and ticks are copied before OK is clicked, because the list is gone once the dialog
    // closes.
    script.Then([&] { return (list.hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] {
                    titles = list.Titles();
                    for (int i = 0; i < list.Count(); i++)
                        checked.push_back(list.Checked(i));
                    CModalScript::Click(list.hBox, IDOK);
                });
    // RunPageManager does not return until the dialog closes, so the steps must be queued and
    // started before it is called.
    script.Start();
    m_pMain->RunPageManager(PAGEMANAGER_LAST_VISITING);
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(titles, (std::vector<std::string>{"Start Page", "Second Page", "Third Page"}));
    EXPECT_EQ(checked, (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(WaitTabUrls({Url("/start.html"), Url("/second.html"), Url("/third.html")}));
    EXPECT_FALSE(m_pMain->GetTabFrame(0)->m_bLocked);
    EXPECT_TRUE(m_pMain->GetTabFrame(1)->m_bLocked);
    EXPECT_FALSE(m_pMain->GetTabFrame(2)->m_bLocked);
}

TEST_F(PageListsWindowTest, CurrentPagesRowsKeepTheirTabAfterSortingAndDeleting)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"));
    CPellbrookView* pB = OpenAndWait(Url("/second.html"));
    CPellbrookView* pC = OpenAndWait(Url("/third.html"));
    ASSERT_TRUE(pA && pB && pC);
    CChildFrame* pFrameA = pA->GetChildFrame();
    // Kept as a window handle because the script closes this tab while its row is still listed.
    HWND hFrameC = pC->GetChildFrame()->m_hWnd;
    HWND hMain = m_pMain->m_hWnd;
    ManagerList list = {};
    std::vector<std::string> sorted, afterDelete;
    CModalScript script;
    script.Then([&] { return (list.hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] {
                    // Tab order is Start, Second, Third, but sorted by title Second comes first.
                    // Its row is then 0 while its tab is 1, so a delete that took the row number
                    // for the tab number would close Start.
                    list.SortBy(0);
                    sorted = list.Titles();
                    list.Select(list.Row("Second Page"));
                    CModalScript::Click(list.hBox, IDC_PM_DELETE_CURRENT);
                });
    // Another tab closes while the dialog is open; its row does nothing.
    script.Then([&] { return m_pMain->m_nTabCount == 2; },
                [&] {
                    afterDelete = list.Titles();
                    ::PostMessageA(hFrameC, WM_CLOSE, 0, 0);
                });
    // The tab of the third page is gone, but its row is still there. Opening it must change
    // nothing, and deleting it must remove just the row, which the next step waits for.
    script.Then([&] { return m_pMain->m_nTabCount == 1; },
                [&] {
                    list.Select(list.Row("Third Page"));
                    CModalScript::Click(list.hBox, IDC_PM_OPEN_CURRENT);
                    CModalScript::Click(list.hBox, IDC_PM_DELETE_CURRENT);
                });
    script.Then([&] { return list.Count() == 1; },
                [&] {
                    list.Select(0);
                    // The last row must still lead to the first page's frame, which is checked
                    // after the dialog ends.
                    CModalScript::Click(list.hBox, IDC_PM_OPEN_CURRENT);
                    CModalScript::Click(list.hBox, IDCANCEL);
                });
    script.Start();
    m_pMain->RunPageManager(PAGEMANAGER_CURRENT_VISITING);
    ASSERT_TRUE(script.Finished()) << script.StepsRun();
    EXPECT_EQ(sorted, (std::vector<std::string>{"Second Page", "Start Page", "Third Page"}));
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"Start Page", "Third Page"}));
    EXPECT_EQ(TabUrls(), (std::vector<std::string>{Url("/start.html")}));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pFrameA);
}

TEST_F(PageListsWindowTest, UndoCloseRowsDeletedThenOkShortenTheRingButOpenSelectedKeepsIt)
{
    m_pMain->AddUndoCloseEntry(U("/start.html"), "Start Page");
    m_pMain->AddUndoCloseEntry(U("/second.html"), "Second Page");
    m_pMain->AddUndoCloseEntry(U("/third.html"), "Third Page");
    m_pMain->BuildUndoCloseMenu();
    HWND hMain = m_pMain->m_hWnd;
    ManagerList list = {};
    std::vector<std::string> titles;
    // Deletes the newest row, then ends with the given button.
    auto run = [&](int nEndButton) {
        CModalScript script;
        script.Then([&] { return (list.hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        titles = list.Titles();
                        list.Select(0);
                        CModalScript::Click(list.hBox, IDC_PM_DELETE_CURRENT);
                    });
        // Waits until the deleted row has left the list; the end button is not clicked before
        // that.
        script.Then([&] { return list.Count() == (int)titles.size() - 1; },
                    [&] { CModalScript::Click(list.hBox, nEndButton); });
        script.Start();
        m_pMain->RunPageManager(PAGEMANAGER_CURRENT_CLOSED);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    };

    // Ending this way discards the deletion: the row left the dialog's list, but the ring still
    // holds all three entries.
    run(IDC_PM_OPEN_SELECTED);
    EXPECT_EQ(titles, (std::vector<std::string>{"Third Page", "Second Page", "Start Page"})) << "newest first";
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Third Page#2", "Second Page#1", "Start Page#0"}));

    // OK carries the deletion over to the ring: Third Page at place 2 goes, so the next undo must
    // open Second Page.
    run(IDOK);
    EXPECT_EQ(UndoMenuItems(), (std::vector<std::string>{"Second Page#1", "Start Page#0"}));
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_UNDO_CLOSE);
    EXPECT_TRUE(WaitTabUrls({Url("/second.html")})) << "no row was ticked, so OK opened nothing";
}
