// The drag dispatchers and their commands: what each code of each kind
// runs, the three drag menus, and the commands that ask for a text.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/FakeShellFavorites.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "chrome/AddressBar.h"
#include "pages/core/DragActionCodes.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "win/Ole.h"

#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Programs the code under test wanted to run, as file and parameters joined by a space. Nothing is
// started.
std::vector<std::string> g_programs;
// Reports success, so the caller goes on as though the program had been launched.
BOOL FakeRunProgram(LPCTSTR lpszFile, LPCTSTR lpszParameters)
{
    g_programs.push_back(std::string(lpszFile) + " " + lpszParameters);
    return TRUE;
}

// The tracked drag menu: its items as "text#id" (popups "text>"), and the
// command the user picks.
std::vector<std::string> g_menuItems;
// The items of the link menu's "Add to &Group" pop-up, the same way.
std::vector<std::string> g_groupItems;
// Returned by the fake as the menu's result; 0 means the user closed the menu without a choice.
UINT g_nMenuPick = 0;
// Lists a menu by position. GetMenuItemID gives -1 for a pop-up, which becomes ">" in place of a
// number; a greyed entry without a command appears with its id, as in "Empty#0".
std::vector<std::string> ItemsOf(CMenu* pMenu)
{
    std::vector<std::string> items;
    for (int i = 0; i < (int)pMenu->GetMenuItemCount(); i++) {
        CString str;
        pMenu->GetMenuString((UINT)i, str, MF_BYPOSITION);
        UINT nID = pMenu->GetMenuItemID(i);
        items.push_back(Text(str) + (nID == (UINT)-1 ? std::string(">") : "#" + std::to_string(nID)));
    }
    return items;
}
// Returns at once without showing the menu. The items must be copied here, while the menu exists.
// Position 11 is the group pop-up of the link menu; where there is no pop-up at that place the
// list becomes empty.
int FakeTrackDragMenu(CMenu* pMenu, CPoint, CWnd*)
{
    g_menuItems = ItemsOf(pMenu);
    CMenu* pGroups = pMenu->GetSubMenu(11);
    g_groupItems = pGroups ? ItemsOf(pGroups) : std::vector<std::string>();
    return (int)g_nMenuPick;
}

// The save-file box: the names it was offered, and the path the user picks
// (none: Cancel).
std::vector<std::string> g_asked;
// The path handed back by the fake box; leaving it empty plays the user's Cancel.
CString g_strAnswerPath;
// Records the proposed name even when the answer is Cancel, so a test can check a proposal without
// a file being written.
BOOL FakeAskSaveTextPath(CWnd*, const CString& strProposed, CString& strPath)
{
    g_asked.push_back(Text(strProposed));
    strPath = g_strAnswerPath;
    return !g_strAnswerPath.IsEmpty();
}

// The marker for a missing file keeps it apart from an empty one. Sharing is granted for reading
// and writing, so the file can be read while another handle to it is still open for writing.
std::string FileText(const CString& path)
{
    std::string text;
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD n = 0;
    // ReadFile succeeds with zero bytes at the end of the file, so the count is what ends the
    // loop.
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n)
        text.append(buffer, n);
    ::CloseHandle(h);
    return text;
}

// The result ends with a backslash, ready for a file name to be added. A folder left by an earlier
// run is used again, as the outcome of CreateDirectory is not looked at.
CString TempFolder(const char* name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    CString folder = CString(temp) + name + "\\";
    ::CreateDirectoryA(folder, nullptr);
    return folder;
}

SearchEngineEntry* UncheckedEngine()
{
    auto* p = new SearchEngineEntry;
    p->strName = "Engine";
    p->strUrl = "http://engine.example/?q=%s";
    return p;
}

// Tests call the main frame's OnDragLink, OnDragText and OnDragImage directly. Running a program,
// tracking the menu and asking for a file name are replaced by recorders; input and message boxes
// are real and are answered by a script.
class DragActionsWindowTest : public PageTestSuite {
protected:
    // The search box has to exist, because searches put their words into it.
    static void SetUpTestSuite()
    {
        PageTestSuite::SetUpTestSuite();
        ASSERT_TRUE(BarMaker::MakeSearch(HtmlViewTestHost::MainFrame()));
    }
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // One engine, unchecked: a search runs but opens nothing.
        m_pMain->m_listSearchEngine.RemoveAll();
        m_pMain->m_listSearchEngine.Add(UncheckedEngine());
        m_pMain->m_bNotSaveKeyword = TRUE;
        // The program's dispatchers, not only the test frame's record of the call.
        m_pMain->m_bRunDragActions = TRUE;
        g_stubCalls.clear();
        g_programs.clear();
        g_menuItems.clear();
        g_nMenuPick = 0;
        CMainFrame::s_pfnRunProgram = FakeRunProgram;
        CMainFrame::s_pfnTrackDragMenu = FakeTrackDragMenu;
        // Known starting values for where and how new pages open; the tests that depend on them
        // set their own.
        m_pMain->m_nNewSequence = 1;
        m_pMain->m_bActiveNew = FALSE;
        g_nTabCommandTarget = 0;
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_strOldUserDir = theApp.m_strUserDir;
        // Filter.ini and the collector files are written below this folder, so the tests point it
        // at the temporary folder and keep out of the user's own files.
        theApp.m_strUserDir = temp;
        m_pMain->m_arrUrlFilter.RemoveAll();
        m_bOldSimuDragLink = m_pMain->m_bSimuDragLink;
        m_bOldKillPop = g_bKillPop;
        m_bOldKillDupWin = g_bKillDupWin;
        // With simulated clicks off, a dragged link is opened by the program itself and not by a
        // click sent to the page.
        m_pMain->m_bSimuDragLink = FALSE;
        // The duplicate check is off too, as several tests open an address that is already open
        // and expect another page.
        g_bKillPop = g_bKillDupWin = FALSE;
        g_asked.clear();
        g_strAnswerPath.Empty();
        CMainFrame::s_pfnAskSaveTextPath = FakeAskSaveTextPath;
    }
    void TearDown() override
    {
        // The save box goes back to the function that was in place when this fixture object was
        // made.
        CMainFrame::s_pfnAskSaveTextPath = m_pfnOldAskSaveTextPath;
        m_pMain->m_bSimuDragLink = m_bOldSimuDragLink;
        g_bKillPop = m_bOldKillPop;
        g_bKillDupWin = m_bOldKillDupWin;
        CMainFrame::s_pfnTrackDragMenu = nullptr;
        m_pMain->m_arrUrlFilter.RemoveAll();
        ::DeleteFileA(theApp.m_strUserDir + "Filter.ini");
        m_pMain->m_listSearchEngine.RemoveAll();
        m_pMain->m_bNotSaveKeyword = FALSE;
        // Restored after Filter.ini has been deleted, because that path is built from the
        // temporary value.
        theApp.m_strUserDir = m_strOldUserDir;
        PageTestSuite::TearDown();
    }

    // True once the page shows this address and has finished loading; false if no frame was made
    // or the wait ran out.
    bool OpenInFront(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        return pFrame && PumpUntil([&] {
                   // The address is compared as well as the progress, so the state of a page that
                   // has not yet begun this navigation is not taken for its end.
                   return Text(pFrame->m_pView->m_strUrl) == url && pFrame->m_pView->m_nProgress == -10;
               });
    }

    // Runs a modal input box with the steps' answer: the text it offered.
    std::string AnswerInput(const std::function<void()>& run, const char* typed, int nButton = IDOK)
    {
        std::string offered;
        HWND hMain = m_pMain->m_hWnd;
        HWND hBox = nullptr;
        CModalScript script;
        // The step keeps the box's handle for the action that follows. What the box offers is read
        // first, since typing replaces it; null leaves the offer as it is, while an empty string
        // clears it.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        offered = CModalScript::ItemText(hBox, IDC_INPUT_TEXT);
                        if (typed)
                            ::SetDlgItemTextA(hBox, IDC_INPUT_TEXT, typed);
                        CModalScript::Click(hBox, nButton);
                    });
        // Started before the command, which does not return until its modal box has been closed.
        script.Start();
        run();
        EXPECT_TRUE(script.Finished()) << "no input box";
        return offered;
    }

    // The frames the MDI client holds, hidden ones too: OpenUrl makes its
    // frame before it returns.
    int PageWindowCount()
    {
        int n = 0;
        // Walks the MDI client's children one by one. FromHandlePermanent finds just the windows
        // that have a lasting MFC object, so other children are skipped without a temporary
        // wrapper being made.
        for (HWND h = ::GetWindow(m_pMain->m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CWnd* pWnd = CWnd::FromHandlePermanent(h);
            if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CChildFrame)))
                n++;
        }
        return n;
    }

    // The tab, among those not active before, that shows this address once loaded.
    CChildFrame* WaitForTab(const std::string& url)
    {
        // Goes through the tabs from the first and takes the first match. Null means that no tab
        // showed the address, fully loaded, before the wait ran out.
        CChildFrame* pFound = nullptr;
        PumpUntil([&] {
            for (int i = 0; i < m_pMain->m_nTabCount; i++) {
                CChildFrame* pFrame = m_pMain->GetTabFrame(i);
                if (pFrame && pFrame->m_pView && Text(pFrame->m_pView->m_strUrl) == url &&
                    pFrame->m_pView->m_nProgress == -10) {
                    pFound = pFrame;
                    return true;
                }
            }
            return false;
        });
        return pFound;
    }

    // Runs a command that shows one message box; the box's text, answered with OK.
    std::string AnswerMessage(const std::function<void()>& run)
    {
        std::string message;
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        script.Then([&] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                    [&] {
                        HWND hBox = CModalScript::FindOwnedBox(hMain);
                        // 0xFFFF is the id of a message box's text line. It is read before OK
                        // closes the box.
                        message = CModalScript::ItemText(hBox, 0xFFFF);
                        CModalScript::Click(hBox, IDOK);
                    });
        script.Start();
        run();
        EXPECT_TRUE(script.Finished()) << "no message box";
        return message;
    }

    CString m_strOldUserDir;
    // The values here only fill the time until SetUp stores the real ones.
    BOOL m_bOldSimuDragLink = TRUE;
    BOOL m_bOldKillPop = TRUE;
    BOOL m_bOldKillDupWin = TRUE;
    // Set when the fixture object is constructed, which is before SetUp installs the fake, so it
    // holds the earlier function.
    BOOL (*m_pfnOldAskSaveTextPath)(CWnd*, const CString&, CString&) = CMainFrame::s_pfnAskSaveTextPath;
};

} // namespace

// Runs link codes against real pages and counts windows, then checks the codes that add a
// favorite, copy, or start another browser.
TEST_F(DragActionsWindowTest, LinkCodesOpenEditAndAddByTheirCommands)
{
    // Links open as pages here, not by a click in a page.
    const std::string second = Url("/second.html");
    // The wanted address stands inside the query of another one. Code 6 must open the inner
    // address, so this row waits for the same page as the others.
    const std::string jump = Url("/start.html?to=") + second;
    struct {
        int code;
        std::string link;
        bool opens;
    } const cases[] = {
        {3, second, true},
        {4, second, true},
        {13, second, true},
        {14, second, true},
        {6, jump, true},  // the address inside the jump link
        {0, second, false},
        {1, second, false},
        {17, second, false},
    };
    for (const auto& c : cases) {
        // The windows are counted from zero for each row.
        CloseAllPages();
        g_stubCalls.clear();
        m_pMain->OnDragLink(c.code, c.link.c_str(), "Link text");
        // The frame exists as soon as the call returns, so the count needs no wait; the rows that
        // open nothing can be checked at once.
        EXPECT_EQ(PageWindowCount(), c.opens ? 1 : 0) << "code " << c.code;
        if (c.opens) {
            EXPECT_NE(WaitForTab(second), nullptr) << "code " << c.code;
        }
        EXPECT_TRUE(g_stubCalls.empty()) << "code " << c.code;
    }
    // The dispatcher leaves the kind and text of the last drag in globals, here those of the last
    // row.
    EXPECT_EQ(g_nDragKind, DRAG_KIND_LINK);
    EXPECT_EQ(Text(g_strDragText), "Link text");

    // A link without text goes to the favorites under its address.
    FakeShellFavorites::Reset();
    m_pMain->m_nFavoritesChanged = 0;
    m_pMain->OnDragLink(12, "http://l.example/a?b", "");
    // The title is made from the address, with the characters a file name cannot hold turned into
    // underscores: "://" becomes "___" and "?" becomes "_".
    EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{"AddFavorite http://l.example/a?b|http___l.example_a_b"}));
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);
    m_pMain->m_nFavoritesChanged = 0;

    // Copy: the address and the text go to the clipboard.
    m_pMain->OnDragLink(10, "http://l.example/copied", "Copied text");
    // Code 10 copies the address. The call after it, with the same link and code 8, replaces it
    // with the link's text.
    EXPECT_EQ(Text(GetClipboardText()), "http://l.example/copied");
    m_pMain->OnDragLink(8, "http://l.example/copied", "Copied text");
    EXPECT_EQ(Text(GetClipboardText()), "Copied text");

    // Internet Explorer gets the address as one quoted argument.
    m_pMain->OnDragLink(5, "http://l.example/\" -new \"x", "");
    // The quotes inside the address become %22. Left as they were, they would close the argument
    // early and "-new" would reach the browser as a switch.
    EXPECT_EQ(g_programs, (std::vector<std::string>{"IEXPLORE.EXE \"http://l.example/%22 -new %22x\""}));
}

// Drops the same two words with different codes. The words are no address, so the opening codes
// end in a search; the other codes search in their own mode, save, or do nothing.
TEST_F(DragActionsWindowTest, TextCodesOpenSearchAndSaveWithTheirSettingsHeldForTheCall)
{
    CString folder = TempFolder("kv-drag-text-codes");
    g_strAnswerPath = folder + "saved.txt";
    ::DeleteFileA(g_strAnswerPath);
    // newSequence and activeNew are what the main frame holds before the call. Some codes change
    // them for its duration, so the loop checks that both are back afterwards.
    struct {
        int code;
        int newSequence;
        BOOL activeNew;
        const char* effect;
    } const cases[] = {
        // Words are searched whichever way they are opened.
        {3, 1, TRUE, "Search 1 some words"},
        {4, 1, FALSE, "Search 1 some words"},
        {15, 1, TRUE, "Search 1 some words"},
        {16, 1, FALSE, "Search 1 some words"},
        {6, 1, FALSE, "Search 1 some words"},
        {7, 1, FALSE, "Search 4 some words"},
        {8, 1, FALSE, "Search 2 some words"},
        {9, 1, FALSE, "Saved some words"},
        {10, 1, FALSE, ""},  // no page to name the file after
        {0, 1, FALSE, ""},
        {99, 1, FALSE, ""},
    };
    for (const auto& c : cases) {
        g_stubCalls.clear();
        m_pMain->m_searches.clear();
        ::DeleteFileA(g_strAnswerPath);
        // Emptied per row, so the words found in a recorded search must have been put there by
        // this call.
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        m_pMain->m_nNewSequence = c.newSequence;
        m_pMain->m_bActiveNew = c.activeNew;
        m_pMain->OnDragText(c.code, "some words");
        // The search, highlight and find codes press the Search button with
        // their mode and the text in the search box.
        std::vector<std::string> effects;
        // Searches and a saved file are gathered in one list. Comparing the first entry and
        // allowing at most one catches a code that does two things.
        for (const std::string& search : m_pMain->m_searches)
            effects.push_back("Search " + search);
        // The file was deleted before the call, so if it is there now this code wrote it.
        if (FileText(g_strAnswerPath) != "<missing>")
            effects.push_back("Saved " + FileText(g_strAnswerPath));
        EXPECT_EQ(effects.empty() ? std::string() : effects[0], c.effect) << "code " << c.code;
        EXPECT_LE(effects.size(), 1u) << "code " << c.code;
        EXPECT_EQ(PageWindowCount(), 0) << "code " << c.code;
        EXPECT_EQ(m_pMain->m_nNewSequence, c.newSequence) << "restored after the call";
        EXPECT_EQ(m_pMain->m_bActiveNew, c.activeNew) << "restored after the call";
    }
    EXPECT_EQ(g_nDragKind, DRAG_KIND_TEXT);
    ::DeleteFileA(g_strAnswerPath);
    ::RemoveDirectoryA(folder);

    // An empty text searches for nothing and saves nothing.
    g_stubCalls.clear();
    // The proposals from the rows above are dropped, so an empty list below means the save box was
    // never opened.
    g_asked.clear();
    m_pMain->m_searches.clear();
    m_pMain->OnDragText(7, "");
    m_pMain->OnDragText(6, "");
    m_pMain->OnDragText(9, "");
    EXPECT_TRUE(g_stubCalls.empty());
    EXPECT_TRUE(m_pMain->m_searches.empty());
    EXPECT_TRUE(g_asked.empty());
}

// Starts each row with a single page in front and checks whether the new page comes forward and on
// which side its tab is put.
TEST_F(DragActionsWindowTest, AnAddressTextOpensByTheCodesSettings)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    CChildFrame* pStart = m_pMain->GetActiveChildFrame();
    const std::string second = Url("/second.html");
    // Code 3 follows activeNew, so its two rows differ. Code 4 comes to the front with the setting
    // off, code 15 stays behind with it on, and code 16 puts the new tab at 0, moving the start
    // page to 1.
    struct {
        int code;
        BOOL activeNew;
        bool active;  // the new page comes to the front
        int tab;      // where its tab stands, the start page's being 0
    } const cases[] = {
        {3, FALSE, false, 1},
        {3, TRUE, true, 1},
        {4, FALSE, true, 1},
        {15, TRUE, false, 1},  // in the background whatever the setting
        {16, FALSE, false, 0},  // the other side of the current tab
    };
    for (const auto& c : cases) {
        // The row before may have left another page active, and the position of a new tab is
        // judged from the current one.
        m_pMain->MDIActivate(pStart);
        m_pMain->m_bActiveNew = c.activeNew;
        m_pMain->OnDragText(c.code, second.c_str());
        CChildFrame* pNew = WaitForTab(second);
        ASSERT_NE(pNew, nullptr) << "code " << c.code;
        EXPECT_EQ(m_pMain->GetActiveChildFrame() == pNew, c.active) << "code " << c.code;
        EXPECT_EQ(m_pMain->FindTab(pNew), c.tab) << "code " << c.code;
        pNew->SendMessage(WM_CLOSE);
        // Waits until the tab is really gone; a leftover one would be found by the next WaitForTab
        // and would shift the positions.
        PumpUntil([&] { return m_pMain->m_nTabCount == 1; });
    }
}

// Checks the two ways in which a dropped text opens no new page: its scheme is refused with a
// message, or its address is already open in a tab.
TEST_F(DragActionsWindowTest, OpeningTextRefusesScriptsAndFindsTheOpenTab)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    ASSERT_TRUE(OpenInFront("/second.html"));
    CChildFrame* pSecond = m_pMain->GetActiveChildFrame();
    // There are two tabs, so the start page is at whichever index the second page does not have.
    CChildFrame* pStart = m_pMain->GetTabFrame(m_pMain->FindTab(pSecond) == 0 ? 1 : 0);
    // Mixed and upper case are included because schemes do not depend on case.
    for (const char* script : {"javascript:alert(1)", "JavaScript:alert(1)", "VBSCRIPT:x", "mailto:a@b.example"}) {
        EXPECT_EQ(AnswerMessage([&] { m_pMain->OnDragText(3, script); }), "Invalid URL !") << script;
        EXPECT_EQ(PageWindowCount(), 2) << script;
        EXPECT_TRUE(m_pMain->m_searches.empty()) << script;
    }
    // Text naming an open page brings that page forward, with the duplicate
    // check on; with it off the page opens once more.
    g_bKillPop = g_bKillDupWin = TRUE;
    m_pMain->OnDragText(3, U("/start.html"));
    EXPECT_EQ(PageWindowCount(), 2);
    // The window count alone would also fit a drop that did nothing; the change of the active page
    // shows that the open tab was used.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pStart);
    g_bKillDupWin = FALSE;
    m_pMain->OnDragText(3, U("/start.html"));
    // Same address with the duplicate check off: a third window is made.
    EXPECT_EQ(PageWindowCount(), 3);
}

// Takes the link, text and image menus in turn. The fake records the items and returns the pick,
// and the effect of that pick shows that the command was run.
TEST_F(DragActionsWindowTest, TheDragMenusAreFilledAndTheirPickRuns)
{
    g_nMenuPick = ID_DRAG_COPY_URL;
    // No groups: the pop-up holds the greyed "Empty" alone.
    CString strOldGroupPath = theApp.m_strGroupPath;
    // Emptied for one call and put back before the first assertion, so a failed check cannot leave
    // it changed for later tests.
    theApp.m_strGroupPath.Empty();
    m_pMain->OnDragLink(2, "http://l.example/menu", "Menu link");
    theApp.m_strGroupPath = strOldGroupPath;
    // Stops the test before an index beyond the list would be used.
    ASSERT_GE(g_menuItems.size(), 12u);
    EXPECT_EQ(g_menuItems[11], "Add to &Group>");
    EXPECT_EQ(g_groupItems, (std::vector<std::string>{"Empty#0"}));
    EXPECT_EQ(g_nTabCommandTarget, 2) << "Add to Group adds the dragged link";
    EXPECT_TRUE(g_stubCalls.empty());
    // The picked command copied the address of the link that was dragged to open the menu.
    EXPECT_EQ(Text(GetClipboardText()), "http://l.example/menu");

    g_stubCalls.clear();
    g_nMenuPick = ID_DRAG_TEXT_TO_COLLECTOR;
    CString collected = theApp.m_strUserDir + "CollectorText.txt";
    ::DeleteFileA(collected);
    BOOL bOldStamp = m_pMain->m_bOutputSaveTime;
    // No time stamp, so the file's content can be compared as a whole.
    m_pMain->m_bOutputSaveTime = FALSE;
    m_pMain->OnDragText(2, "picked text");
    m_pMain->m_bOutputSaveTime = bOldStamp;
    ASSERT_GE(g_menuItems.size(), 15u);
    EXPECT_EQ(g_menuItems[14], "All &Search>");
    EXPECT_TRUE(g_stubCalls.empty());
    // The text is followed by two line ends, which leaves a blank line before whatever is added
    // next.
    EXPECT_EQ(FileText(collected), "picked text\r\n\r\n") << "the text pane's file, no collector window";
    ::DeleteFileA(collected);

    g_stubCalls.clear();
    g_nMenuPick = 0;
    ASSERT_TRUE(OpenInFront("/picture.html"));
    // The image menu gets its picture from the point of the last click, so the point has to lie on
    // the picture before the call.
    m_pMain->m_ptLastClick = CPoint(12, 12);
    m_pMain->OnDragImage(3);
    EXPECT_EQ(g_menuItems.front(), "&Show URL#" + std::to_string(ID_DRAG_SHOW_URL));
    // The picture's address is taken when the menu opens, even though nothing is picked from it.
    EXPECT_EQ(Text(g_strDragUrl), Url("/pic.gif"));
    EXPECT_TRUE(g_stubCalls.empty()) << "nothing picked, nothing run";
}

// An image drag brings no address of its own: the picture is looked up in the page at the point
// where the drag began.
TEST_F(DragActionsWindowTest, ImageCodesTakeTheImageUnderTheDragStart)
{
    ASSERT_TRUE(OpenInFront("/picture.html"));
    m_pMain->m_ptLastClick = CPoint(12, 12);
    m_pMain->OnDragImage(7);
    // Code 7 copies the picture's address to the clipboard.
    EXPECT_EQ(Text(GetClipboardText()), Url("/pic.gif"));
    EXPECT_EQ(g_nDragKind, DRAG_KIND_IMAGE);

    m_pMain->OnDragImage(9);
    EXPECT_EQ(PageWindowCount(), 2);
    EXPECT_NE(WaitForTab(Url("/pic.gif")), nullptr) << "the image opens in a page of its own";
    // No image there: an empty address.
    m_pMain->m_ptLastClick = CPoint(300, 300);
    // The call before left the picture's address behind, so the empty string shows that it was
    // cleared and not kept.
    m_pMain->OnDragImage(1);
    EXPECT_TRUE(g_strDragUrl.IsEmpty());
}

// Uses a page whose link contains a picture, and adds entries through the real input box.
TEST_F(DragActionsWindowTest, AddToFilterOffersTheImageInsideALinkAndIgnoresAnEmptyEntry)
{
    ASSERT_TRUE(OpenInFront("/linkpic.html"));
    m_pMain->m_ptLastClick = CPoint(20, 20);
    // The link's own address is passed in, yet the box must offer the picture's. Null accepts that
    // offer unchanged.
    std::string offered = AnswerInput([&] { m_pMain->OnDragLink(11, U("/second.html"), "picture link"); }, nullptr);
    EXPECT_EQ(offered, Url("/pic.gif"));
    ASSERT_EQ(m_pMain->m_arrUrlFilter.GetSize(), 1);
    EXPECT_EQ(Text(m_pMain->m_arrUrlFilter[0]), Url("/pic.gif"));
    // The list is written by the background writer.
    EXPECT_TRUE(PumpUntil([] { return ::GetFileAttributesA(theApp.m_strUserDir + "Filter.ini") != INVALID_FILE_ATTRIBUTES; },
                          5000))
        << "not saved";

    // Emptied by the user: nothing is added.
    AnswerInput([&] { m_pMain->OnDragText(14, "*ads*"); }, "");
    // The first entry stands alone, so confirming an empty box added nothing.
    EXPECT_EQ(m_pMain->m_arrUrlFilter.GetSize(), 1);
    // The same entry again is not added twice.
    AnswerInput([&] { m_pMain->OnDragText(14, "*ads*"); }, nullptr);
    AnswerInput([&] { m_pMain->OnDragText(14, "*ads*"); }, nullptr);
    // One entry is the picture's address and the other is "*ads*", which was confirmed twice but
    // stored once.
    EXPECT_EQ(m_pMain->m_arrUrlFilter.GetSize(), 2);
}

// Follows the codes that let the user edit before opening: 9 for a link and 11 for a text.
TEST_F(DragActionsWindowTest, EditedTextOpensOnlyWhenNotEmpty)
{
    // The address offered is replaced by another, and it is the typed one that must open.
    std::string offered = AnswerInput([&] { m_pMain->OnDragLink(9, "http://l.example/edit", "t"); }, Url("/second.html").c_str());
    EXPECT_EQ(offered, "http://l.example/edit");
    EXPECT_EQ(Text(g_strDragText), Url("/second.html"));
    EXPECT_EQ(PageWindowCount(), 1);
    EXPECT_NE(WaitForTab(Url("/second.html")), nullptr);

    CloseAllPages();
    AnswerInput([&] { m_pMain->OnDragText(11, "words"); }, "");
    // Something is typed here as well, so that Cancel alone is what stops it from being used.
    AnswerInput([&] { m_pMain->OnDragText(11, "words"); }, "other", IDCANCEL);
    EXPECT_EQ(PageWindowCount(), 0);
    EXPECT_TRUE(m_pMain->m_searches.empty());

    // A script link is the page's to run when dragged, but edited into text it is refused.
    std::string message;
    HWND hMain = m_pMain->m_hWnd;
    CModalScript script;
    // Two boxes follow each other under the same owner. The first one's handle is kept so that the
    // second step does not act on it again.
    HWND hInput = nullptr;
    script.Then([&] { return (hInput = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] { CModalScript::Click(hInput, IDOK); });
    script.Then([&] {
        HWND hBox = CModalScript::FindOwnedBox(hMain);
        // The message box is recognised by being another window than the input box and by having
        // the text line.
        return hBox && hBox != hInput && ::GetDlgItem(hBox, 0xFFFF);
    },
                [&] {
                    HWND hBox = CModalScript::FindOwnedBox(hMain);
                    message = CModalScript::ItemText(hBox, 0xFFFF);
                    CModalScript::Click(hBox, IDOK);
                });
    script.Start();
    m_pMain->OnDragLink(9, "javascript:go()", "t");
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(message, "Invalid URL !");
    EXPECT_EQ(PageWindowCount(), 0);
}

// Finds out which of three things a dragged link does: a click sent to the page, a search, or a
// page opened by the program. Every row uses the same code, so the link's form and the simulate
// setting alone decide.
TEST_F(DragActionsWindowTest, ADraggedLinkIsClickedSearchedFoundOrOpenedInThatOrder)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    CPellbrookView* pView = m_pMain->GetActiveChildFrame()->m_pView;
    // The click lands on the page's empty part.
    m_pMain->m_ptLastClick = CPoint(400, 300);
    const std::string second = Url("/second.html");
    // Script and mail links are clicked even with simulation off, and plain words or a name with
    // "@" are searched even with it on. An ordinary address opens a page with simulation off, but
    // an ending "#" or the setting turns it into a click.
    struct {
        std::string link;
        BOOL simulate;
        const char* effect;
    } const cases[] = {
        {"javascript:go()", FALSE, "click"},
        {"MailTo:a@b.example", FALSE, "click"},
        {"some words", FALSE, "search"},
        {"name@host.example", TRUE, "search"},
        {second, FALSE, "page"},
        {second + "#", FALSE, "click"},
        {second, TRUE, "click"},
    };
    for (const auto& c : cases) {
        // The three traces are cleared by hand, as the click is only noted in the view and would
        // otherwise still be there for the next row.
        pView->m_bClickPending = FALSE;
        pView->m_nOpenFlags = 0;
        m_pMain->m_searches.clear();
        m_pMain->m_bSimuDragLink = c.simulate;
        m_pMain->OnDragLink(13, c.link.c_str(), "");
        // A click counts when it is pending and marked to open in the background. The window count
        // is tried last, where 2 means one page beside the start page.
        std::string effect = pView->m_bClickPending && pView->m_nOpenFlags == OPENFLAG_BACKGROUND ? "click"
                             : !m_pMain->m_searches.empty() ? "search"
                             : PageWindowCount() == 2       ? "page"
                                                            : "";
        EXPECT_EQ(effect, c.effect) << c.link << " simulate " << c.simulate;
        if (effect == "page") {
            CChildFrame* pNew = WaitForTab(second);
            ASSERT_NE(pNew, nullptr);
            EXPECT_NE(m_pMain->GetActiveChildFrame(), pNew) << "a dragged link opens behind";
            // The new page is closed and waited for, because the next row again counts from one
            // window.
            pNew->SendMessage(WM_CLOSE);
            PumpUntil([&] { return PageWindowCount() == 1; });
        }
    }
    // The words of the last search row are still in the box, since the rows after it searched for
    // nothing.
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "name@host.example");

    // A link an open tab shows brings that tab forward instead.
    g_bKillPop = g_bKillDupWin = TRUE;
    pView->m_bClickPending = FALSE;
    // Simulation is on, which alone would mean a click. That no click is pending shows the search
    // for an open tab comes first.
    m_pMain->m_bSimuDragLink = TRUE;
    m_pMain->OnDragLink(13, U("/start.html"), "");
    EXPECT_FALSE(pView->m_bClickPending);
    EXPECT_EQ(PageWindowCount(), 1);
}

// Covers the proposed file name, the bytes written, overwriting, Cancel and a path that cannot be
// created.
TEST_F(DragActionsWindowTest, SaveTextWritesTheTextWhereTheUserChose)
{
    CString folder = TempFolder("kv-drag-save-text");
    g_strAnswerPath = folder + "chosen.txt";
    ::DeleteFileA(g_strAnswerPath);
    // Holds a slash, a line end and a byte beyond ASCII. The first matters for the proposed name,
    // the others for the claim that the text is written unchanged.
    const char* text = "left/right\r\nsecond line \xB0";
    m_pMain->OnDragText(9, text);
    // The proposal ends at the first slash, so "left/right" gives "left".
    EXPECT_EQ(g_asked, (std::vector<std::string>{"left"}));
    EXPECT_EQ(FileText(g_strAnswerPath), text) << "the bytes as they are";

    // A file that exists is written over, not added to.
    m_pMain->OnDragText(9, "short");
    // The first text was longer, so any rest of it behind "short" would show here.
    EXPECT_EQ(FileText(g_strAnswerPath), "short");

    // Cancel writes nothing; a text starting with a slash proposes itself with its slashes as "_".
    ::DeleteFileA(g_strAnswerPath);
    g_strAnswerPath.Empty();
    g_asked.clear();
    m_pMain->OnDragText(9, "/a/b");
    // Cutting at a leading slash would leave no name at all, which is why the slashes are replaced
    // here: "/a/b" becomes "_a_b".
    EXPECT_EQ(g_asked, (std::vector<std::string>{"_a_b"}));
    m_pMain->OnDragText(9, "nul");
    EXPECT_EQ(g_asked.back(), "_nul") << "a device name is no file";

    // A file that cannot be made says so and leaves nothing behind.
    g_strAnswerPath = folder + "missing\\chosen.txt";
    // The folder "missing" is not created, so opening the file fails. The message begins with the
    // full path, then a blank line, then the reason.
    EXPECT_EQ(AnswerMessage([&] { m_pMain->OnDragText(9, "lost"); }),
              Text(g_strAnswerPath) + "\r\n\r\nThe text could not be written to this file; nothing was saved.");
    EXPECT_EQ(::GetFileAttributesA(g_strAnswerPath), INVALID_FILE_ATTRIBUTES);
    ::RemoveDirectoryA(folder);
}

// Code 10 saves without asking. The test follows the folder, the file name, the number added for a
// second file, and the line written to the output log.
TEST_F(DragActionsWindowTest, AutoSaveTextNamesTheFileAfterThePageAndLogsIt)
{
    CString oldDefaultDir = theApp.m_strDefaultDir;
    BOOL bOldCate = m_pMain->m_bCateWithSite;
    CString root = TempFolder("kv-drag-auto-save");
    theApp.m_strDefaultDir = root;
    m_pMain->m_bCateWithSite = TRUE;

    ASSERT_TRUE(OpenInFront("/start.html"));
    CString site = U("/start.html");
    // Takes the page's address and puts the name of its site folder in the same string, so the
    // expected path comes from the program's own rule.
    m_pMain->UrlToSiteFolder(site);
    CString folder = root + site + "\\";
    ::DeleteFileA(folder + "Start Page.txt");
    ::DeleteFileA(folder + "Start Page[1].txt");

    CString output = theApp.m_strUserDir + "CollectorOutput.txt";
    ::DeleteFileA(output);
    BOOL bOldStamp = m_pMain->m_bOutputSaveTime;
    // Without a time stamp the two log lines are the same on every run.
    m_pMain->m_bOutputSaveTime = FALSE;
    m_pMain->OnDragText(10, "first text");
    m_pMain->OnDragText(10, "second text");
    EXPECT_EQ(FileText(folder + "Start Page.txt"), "first text");
    // The page title is the same for both texts, so the second file gets [1] and the first keeps
    // its content.
    EXPECT_EQ(FileText(folder + "Start Page[1].txt"), "second text");
    EXPECT_EQ(FileText(output), "Text Saved => " + Text(folder) + "Start Page.txt <= " + Url("/start.html") + "\r\n" +
                                    "Text Saved => " + Text(folder) + "Start Page[1].txt <= " + Url("/start.html") +
                                    "\r\n")
        << "the output pane's file, no collector window";

    // Without the site folder; a folder that cannot be made: no file, no line, a message.
    m_pMain->m_bCateWithSite = FALSE;
    ::DeleteFileA(root + "Start Page.txt");
    m_pMain->OnDragText(10, "flat");
    EXPECT_EQ(FileText(root + "Start Page.txt"), "flat");
    g_stubCalls.clear();
    // An ordinary file is made under this name. A folder of the same name can then not exist, so
    // saving below it must fail.
    CString blocker = root + "blocker";
    {
        HANDLE h = ::CreateFileA(blocker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(h);
    }
    theApp.m_strDefaultDir = blocker + "\\";
    std::string message = AnswerMessage([&] { m_pMain->OnDragText(10, "lost"); });
    EXPECT_NE(message.find("The text could not be written to this file"), std::string::npos) << message;
    // The log is written after the file, so a failed save must leave no trace of its text there.
    EXPECT_EQ(FileText(output).find("lost"), std::string::npos) << "no line for a file not written";
    m_pMain->m_bOutputSaveTime = bOldStamp;
    ::DeleteFileA(output);

    // These settings belong to the running program and are put back by hand, as the fixture's
    // TearDown does not cover them.
    theApp.m_strDefaultDir = oldDefaultDir;
    m_pMain->m_bCateWithSite = bOldCate;
    ::DeleteFileA(blocker);
    ::DeleteFileA(root + "Start Page.txt");
    ::DeleteFileA(folder + "Start Page.txt");
    ::DeleteFileA(folder + "Start Page[1].txt");
    ::RemoveDirectoryA(folder);
    ::RemoveDirectoryA(root);
}

// Sends the menu command itself, with a different clipboard each time. SendMessage returns when
// the command is finished, so the results can be checked straight away.
TEST_F(DragActionsWindowTest, FromClipboardOpensAddressesSearchesWordsAndRefusesScripts)
{
    CopyTextToClipboard("mailto:someone@example.com");
    EXPECT_EQ(AnswerMessage([&] { m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD); }), "Invalid URL !");
    EXPECT_EQ(PageWindowCount(), 0);
    EXPECT_TRUE(m_pMain->m_searches.empty());

    // An empty clipboard does nothing.
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD);
    // No message box is answered here, so an empty clipboard must also be passed over without one.
    EXPECT_EQ(PageWindowCount(), 0);

    // An address opens in front (ActiveFileNew).
    m_pMain->m_bActiveFileNew = TRUE;
    CopyTextToClipboard(U("/second.html"));
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD);
    CChildFrame* pNew = WaitForTab(Url("/second.html"));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pNew);

    // Words go to the search box and the search runs.
    CopyTextToClipboard("clipboard words");
    // Set to a value other than the expected 1, so the check below proves that the command changed
    // it.
    g_nSearchKeywordSource = 3;
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD);
    EXPECT_EQ(m_pMain->m_searches, (std::vector<std::string>{"1 clipboard words"}));
    EXPECT_EQ(g_nSearchKeywordSource, 1);
    // The page from the step before is still open; the search added none.
    EXPECT_EQ(PageWindowCount(), 1);
}

// Puts a megabyte and more on the clipboard in four shapes and checks that each is still sorted
// correctly: searched, refused or opened.
TEST_F(DragActionsWindowTest, AHugeClipboardTextOpensNothingWrongAndReturnsPromptly)
{
    // 1 << 20 is 1048576 characters. The third row has the script scheme at the very end, so the
    // text has to be looked through to its last words.
    struct {
        std::string text;
        int pages;
        int searches;
    } const cases[] = {
        {std::string(1 << 20, 'w'), 0, 1},
        {"mailto:" + std::string(1 << 20, 'm'), 0, 0},
        {std::string(1 << 20, 'w') + " javascript:x", 0, 0},
        // An address is opened as it is; that page cannot be reached.
        {"http://127.0.0.1:1/" + std::string(1 << 20, 'a'), 1, 0},
    };
    for (const auto& c : cases) {
        CloseAllPages();
        m_pMain->m_searches.clear();
        CopyTextToClipboard(c.text.c_str());
        DWORD dwStart = ::GetTickCount();
        // A row with neither page nor search is a refusal. Its message box has to be answered by a
        // script, or the SendMessage would not return.
        if (c.searches || c.pages)
            m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD);
        else
            AnswerMessage([&] { m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_CLIPBOARD); });
        // Most of it is the search box taking the megabyte (some seconds under Wine).
        EXPECT_LT(::GetTickCount() - dwStart, 15000u) << c.text.substr(0, 12);
        EXPECT_EQ(PageWindowCount(), c.pages) << c.text.substr(0, 12);
        EXPECT_EQ(m_pMain->m_searches.size(), (size_t)c.searches) << c.text.substr(0, 12);
    }
}

// ---- real drags from the built-in engine --------------------------------------------------

namespace {

// The drop side a page gets, reduced to what routes a drop: the kind by
// the data and the effects offered, the direction from the press point,
// and the main frame's code for it.
class CRoutingDropTarget : public COleDropTarget {
public:
    // Counted up at the start of each drop. Drag compares it with the earlier value to learn that
    // the drop has arrived.
    int m_nDrops = 0;
    // Accepts at every point; a target that answered with no effect would not be given the drop.
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY | DROPEFFECT_LINK; }
    // Reads the kind of drop from its data, the direction from the press point, and calls the
    // dispatcher the main frame has for that kind with the code set for that direction.
    DROPEFFECT OnDropEx(CWnd*, COleDataObject* pData, DROPEFFECT, DROPEFFECT dropList, CPoint point) override
    {
        m_nDrops++;
        CMainFrame* pMain = g_pMainFrame;
        int dx = point.x - pMain->m_ptLastClick.x, dy = point.y - pMain->m_ptLastClick.y;
        // 1 is right, 2 left, 3 down and 4 up: (40, 0) gives 1, (-40, 0) gives 2, (0, 40) gives 3.
        // Up is what remains, so an exact diagonal such as (40, 40) also ends as 4.
        int nDir = std::abs(dy) < dx ? 1 : std::abs(dy) < std::abs(dx) && dx < 0 ? 2 : std::abs(dx) < dy ? 3 : 4;
        CString strText = Global(pData, CF_TEXT);
        // Text offered with the link effect alone is a link; text with other effects is a
        // selection; no text means an image.
        if (!strText.IsEmpty() && dropList == DROPEFFECT_LINK) {
            CString strTitle;
            // The link's title travels as the name of a shortcut file. The handle returned belongs
            // to the caller, so it is unlocked and freed once the name has been copied.
            if (HGLOBAL h = pData->GetGlobalData(AfxGetClipFormatFileGroupDescriptor())) {
                auto* pGroup = (FILEGROUPDESCRIPTORA*)::GlobalLock(h);
                strTitle = pGroup->fgd[0].cFileName;
                ::GlobalUnlock(h);
                ::GlobalFree(h);
                // Takes off the four characters of the file extension, which leaves the link's
                // text.
                strTitle = strTitle.Left(strTitle.GetLength() - 4);
            }
            // Directions start at 1, so the first place is a filler that is never picked. The
            // order must stay that of nDir: right, left, down, up.
            const int codes[] = {0, pMain->m_nLinkRight, pMain->m_nLinkLeft, pMain->m_nLinkDown, pMain->m_nLinkUp};
            pMain->OnDragLink(codes[nDir], strText, strTitle);
        } else if (!strText.IsEmpty()) {
            const int codes[] = {0, pMain->m_nTextRight, pMain->m_nTextLeft, pMain->m_nTextDown, pMain->m_nTextUp};
            pMain->OnDragText(codes[nDir], strText);
        } else {
            const int codes[] = {0, pMain->m_nImgRight, pMain->m_nImgLeft, pMain->m_nImgDown, pMain->m_nImgUp};
            pMain->OnDragImage(codes[nDir]);
        }
        return DROPEFFECT_LINK;
    }

private:
    // Copies the text before the handle is freed. A format that is not offered gives an empty
    // string, which the caller takes as the sign of an image.
    static CString Global(COleDataObject* pData, CLIPFORMAT cf)
    {
        CString str;
        if (HGLOBAL h = pData->GetGlobalData(cf)) {
            str = (const char*)::GlobalLock(h);
            ::GlobalUnlock(h);
            ::GlobalFree(h);
        }
        return str;
    }
};

// Adds real mouse drags to the fixture: input is sent from a second thread, the engine starts the
// drag, and the routing target above receives the drop.
class EngineDragTest : public DragActionsWindowTest {
protected:
    void SetUp() override
    {
        DragActionsWindowTest::SetUp();
        // TearDown reads these back by index, so the order here and there must agree.
        m_saved = {m_pMain->m_nLinkRight, m_pMain->m_nLinkLeft, m_pMain->m_nLinkDown, m_pMain->m_nLinkUp,
                   m_pMain->m_nImgRight, m_pMain->m_nTextRight};
        m_pMain->m_bRMouseGesture = FALSE;
    }
    void TearDown() override
    {
        // The target is taken off its window before the base class closes the pages.
        m_target.Revoke();
        m_pMain->m_nLinkRight = m_saved[0];
        m_pMain->m_nLinkLeft = m_saved[1];
        m_pMain->m_nLinkDown = m_saved[2];
        m_pMain->m_nLinkUp = m_saved[3];
        m_pMain->m_nImgRight = m_saved[4];
        m_pMain->m_nTextRight = m_saved[5];
        m_pMain->m_bRMouseGesture = TRUE;
        DragActionsWindowTest::TearDown();
    }

    // The page in front with the routing target on its window; the client
    // point of the first element with this tag, found by asking the page.
    bool ShowPage(const char* path, const char* tag, POINT* pptClient)
    {
        if (!OpenInFront(path))
            return false;
        m_pMain->ShowWindow(SW_MAXIMIZE);
        HtmlViewTestHost::BringToFront();
        // The condition is never true, so this simply handles messages for 200 milliseconds while
        // the window settles.
        PumpUntil([] { return false; }, 200);
        CPellbrookView* pView = m_pMain->GetActiveChildFrame()->m_pView;
        // The engine's window is the view's child with id 100; the drop target and the mouse
        // coordinates both refer to it.
        m_hEngine = ::GetDlgItem(pView->m_hWnd, 100);
        if (!m_hEngine || !m_target.Register(CWnd::FromHandle(m_hEngine)))
            return false;
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        // Tries points on a grid, row by row from the top, 4 apart across and 2 down. The first
        // hit is near the element's upper left edge.
        for (int y = 2; pDoc && y < 120; y += 2) {
            for (int x = 2; x < 200; x += 4) {
                PagePtr<IPageElement> pElement = pDoc->ElementFromPoint(x, y);
                if (pElement && pElement->GetTagName() == tag) {
                    *pptClient = POINT{x + 6, y + 4};
                    // The point returned is 6 to the right and 4 below the hit, which moves it
                    // from the edge into the element. Callers that need to be nearer the edge
                    // subtract from it.
                    return true;
                }
            }
        }
        return false;
    }

    // A left drag by (dx, dy) in steps, released from another thread: the
    // system's drag loop runs on this one.
    void Drag(POINT ptClient, int dx, int dy, bool bDrop = true)
    {
        POINT pt = ptClient;
        ::ClientToScreen(m_hEngine, &pt);
        // Taken before the mouse moves, so a quick drop is not missed.
        int nDrops = m_target.m_nDrops;
        // The thread gets copies of its values and touches no window objects. It has to be a
        // second thread, as this one is held in the drag loop until the button is released.
        std::thread mouse([pt, dx, dy] {
            auto send = [](int x, int y, DWORD flags) {
                ::SetCursorPos(x, y);
                INPUT input = {};
                input.type = INPUT_MOUSE;
                // Absolute mouse input runs from 0 to 65535 across the screen, and half the width
                // is added for rounding. On a screen 1024 wide, x = 512 gives (512 * 65535 + 512)
                // / 1023 = 32800.
                input.mi.dx = (x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
                input.mi.dy = (y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
                input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
                ::SendInput(1, &input, sizeof(INPUT));
                ::Sleep(60);
            };
            send(pt.x, pt.y, MOUSEEVENTF_LEFTDOWN);
            // Four steps, so a drag of 40 passes 10, 20 and 30. The pause in each gives the engine
            // time to see the movement and begin the drag.
            for (int i = 1; i <= 4; i++)
                send(pt.x + dx * i / 4, pt.y + dy * i / 4, 0);
            ::Sleep(200);
            send(pt.x + dx, pt.y + dy, MOUSEEVENTF_LEFTUP);
        });
        // Where no drop is expected the wait always runs to its end, so it is kept shorter.
        PumpUntil([&] { return m_target.m_nDrops > nDrops; }, bDrop ? 5000 : 800);
        // The thread must have finished before its object is destroyed, and by then the button is
        // up.
        mouse.join();
        PumpUntil([] { return false; }, 100);
    }

    CRoutingDropTarget m_target;
    HWND m_hEngine = nullptr;
    std::vector<int> m_saved;
};

} // namespace

// Gives each direction a different code and drags the same link four ways. Right is done twice,
// with the link clicked by simulation and opened by the program.
TEST_F(EngineDragTest, ALinkDraggedInFourDirectionsReachesTheCodeOfEach)
{
    m_pMain->m_nLinkRight = 3;
    m_pMain->m_nLinkLeft = 13;
    m_pMain->m_nLinkDown = 6;
    // Up adds a favorite, which makes it the one direction that opens no page.
    m_pMain->m_nLinkUp = 12;
    POINT pt;
    ASSERT_TRUE(ShowPage("/start.html", "A", &pt));
    CChildFrame* pStart = m_pMain->GetActiveChildFrame();
    const std::string url = Url("/second.html");
    struct {
        int dx, dy;
        BOOL simulate;  // the link is clicked where the drag began
        std::string favorite;  // "": the drag opens the link in a page
    } const cases[] = {
        {40, 0, TRUE, ""},
        {40, 0, FALSE, ""},
        {-40, 0, FALSE, ""},
        {0, 40, FALSE, ""},
        {0, -(pt.y - 3), FALSE, "AddFavorite " + url + "|second in a new page"},  // to the window's top
    };
    for (const auto& c : cases) {
        FakeShellFavorites::Reset();
        m_pMain->m_bSimuDragLink = c.simulate;
        // Starts 30 further right, so the press lands on the link's words and not at their
        // beginning.
        Drag(POINT{pt.x + 30, pt.y}, c.dx, c.dy);
        if (!c.favorite.empty()) {
            EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{c.favorite}));
            EXPECT_EQ(m_pMain->m_nTabCount, 1) << "a drag opened no page by a click";
            continue;
        }
        CChildFrame* pNew = WaitForTab(url);
        ASSERT_NE(pNew, nullptr) << c.dx << "," << c.dy << " simulate " << c.simulate;
        // One new window beside the start page: the drag opened the link once, and releasing the
        // button did not open it again.
        EXPECT_EQ(PageWindowCount(), 2) << c.dx << "," << c.dy << " simulate " << c.simulate;
        pNew->SendMessage(WM_CLOSE);
        PumpUntil([&] { return PageWindowCount() == 1; });
        // The start page holds the link and the drop target, so it has to be in front for the next
        // drag.
        m_pMain->MDIActivate(pStart);
    }
}

// Shows both routes of the target that are not links: a picture arrives without text, and a
// selection arrives with its words.
TEST_F(EngineDragTest, AnImageDragCarriesNoTextAndASelectionDragCarriesItsText)
{
    m_pMain->m_nImgRight = 7;
    POINT pt;
    ASSERT_TRUE(ShowPage("/picture.html", "IMG", &pt));
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    // Taking 4 and 2 off leaves a point 2 inside the spot where the picture was found, which suits
    // a small picture.
    Drag(POINT{pt.x - 4, pt.y - 2}, 40, 0);
    EXPECT_EQ(Text(GetClipboardText()), Url("/pic.gif"));

    // Select the paragraph's text by a drag across it, then drag the selection.
    m_target.Revoke();
    // The target was taken off the first page just before, because ShowPage registers it again on
    // the window of the next one.
    m_pMain->m_nTextRight = 3;
    ASSERT_TRUE(ShowPage("/third.html", "P", &pt));
    int nDrops = m_target.m_nDrops;
    Drag(POINT{2, pt.y}, 120, 0, false);  // a selection: no drop target is asked
    // A drag over text that is not selected selects it. The unchanged count shows that it was not
    // taken for a drag of data.
    EXPECT_EQ(m_target.m_nDrops, nDrops);
    m_pMain->m_searches.clear();
    // Starts at 12, inside the stretch from 2 to 122 just selected, so this time the selection
    // itself is picked up.
    Drag(POINT{12, pt.y}, 60, 0);
    // Words dragged to be opened are searched.
    ASSERT_EQ(m_pMain->m_searches.size(), 1u);
    // rfind with position 0 tests how the entry begins: mode 1, then the first word of the
    // paragraph. How far the selection reached depends on the font, so the rest is left open.
    EXPECT_EQ(m_pMain->m_searches[0].rfind("1 third", 0), 0u) << m_pMain->m_searches[0];
}

// The effect is visible only at the server, as a second request for the picture that the page
// already shows.
TEST_F(EngineDragTest, ShowImageOpensThePagesOwnMenuAndPicksItsPictureEntry)
{
    POINT pt;
    ASSERT_TRUE(ShowPage("/picture.html", "IMG", &pt));
    PumpUntil([] { return false; }, 300);
    // The request from the page's first load is removed, so one found later comes from the
    // command.
    s_server->ClearRequests();
    // Code 8 works on the picture at the last click, so the point is set on it in place of a real
    // press.
    m_pMain->m_ptLastClick = CPoint(pt.x - 4, pt.y - 2);
    m_pMain->OnDragImage(8);
    EXPECT_TRUE(PumpUntil([] {
        for (const CTestHttpRequest& r : s_server->Requests())
            if (r.path == "/pic.gif")
                return true;
        return false;
    }, 5000)) << "Show Picture did not load the image again";
    EXPECT_EQ(Text(g_strDragUrl), Url("/pic.gif"));
}
