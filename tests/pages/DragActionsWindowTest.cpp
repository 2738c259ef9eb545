// The drag dispatchers and their commands: what each code of each kind
// runs, the three drag menus, and the commands that ask for a text.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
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

std::vector<std::string> g_programs;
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
UINT g_nMenuPick = 0;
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
int FakeTrackDragMenu(CMenu* pMenu, CPoint, CWnd*)
{
    g_menuItems = ItemsOf(pMenu);
    CMenu* pGroups = pMenu->GetSubMenu(11);
    g_groupItems = pGroups ? ItemsOf(pGroups) : std::vector<std::string>();
    return (int)g_nMenuPick;
}

SearchEngineEntry* UncheckedEngine()
{
    auto* p = new SearchEngineEntry;
    p->strName = "Engine";
    p->strUrl = "http://engine.example/?q=%s";
    return p;
}

class DragActionsWindowTest : public PageTestSuite {
protected:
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
        m_pMain->m_nNewSequence = 1;
        m_pMain->m_bActiveNew = FALSE;
        g_nTabCommandTarget = 0;
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_strOldUserDir = theApp.m_strUserDir;
        theApp.m_strUserDir = temp;
        m_pMain->m_arrUrlFilter.RemoveAll();
    }
    void TearDown() override
    {
        CMainFrame::s_pfnTrackDragMenu = nullptr;
        m_pMain->m_arrUrlFilter.RemoveAll();
        ::DeleteFileA(theApp.m_strUserDir + "Filter.ini");
        m_pMain->m_listSearchEngine.RemoveAll();
        m_pMain->m_bNotSaveKeyword = FALSE;
        theApp.m_strUserDir = m_strOldUserDir;
        PageTestSuite::TearDown();
    }

    bool OpenInFront(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        return pFrame && PumpUntil([&] {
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
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        offered = CModalScript::ItemText(hBox, IDC_INPUT_TEXT);
                        if (typed)
                            ::SetDlgItemTextA(hBox, IDC_INPUT_TEXT, typed);
                        CModalScript::Click(hBox, nButton);
                    });
        script.Start();
        run();
        EXPECT_TRUE(script.Finished()) << "no input box";
        return offered;
    }

    CString m_strOldUserDir;
};

} // namespace

TEST_F(DragActionsWindowTest, LinkCodesOpenEditAndAddByTheirCommands)
{
    struct {
        int code;
        const char* call;  // "" when nothing runs
    } const cases[] = {
        {3, "OpenDraggedLink(http://l.example/a, 1)"},
        {4, "OpenDraggedLink(http://l.example/a, 2)"},
        {13, "OpenDraggedLink(http://l.example/a, 4)"},
        {14, "OpenDraggedLink(http://l.example/a, 9)"},
        {6, "OpenJumpUrl(http://l.example/a)"},
        {0, ""},
        {1, ""},
        {17, ""},
    };
    for (const auto& c : cases) {
        g_stubCalls.clear();
        m_pMain->OnDragLink(c.code, "http://l.example/a", "Link text");
        EXPECT_EQ(g_stubCalls.empty() ? std::string() : g_stubCalls[0], c.call) << "code " << c.code;
        EXPECT_LE(g_stubCalls.size(), 1u);
    }
    EXPECT_EQ(g_nDragKind, DRAG_KIND_LINK);
    EXPECT_EQ(Text(g_strDragText), "Link text");

    // A link without text goes to the favorites under its address.
    g_stubCalls.clear();
    m_pMain->OnDragLink(12, "http://l.example/a?b", "");
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"ShellAddFavorite(http://l.example/a?b, http___l.example_a_b)"}));

    // Copy: the address and the text go to the clipboard.
    m_pMain->OnDragLink(10, "http://l.example/copied", "Copied text");
    EXPECT_EQ(Text(GetClipboardText()), "http://l.example/copied");
    m_pMain->OnDragLink(8, "http://l.example/copied", "Copied text");
    EXPECT_EQ(Text(GetClipboardText()), "Copied text");

    // Internet Explorer gets the address as one quoted argument.
    m_pMain->OnDragLink(5, "http://l.example/\" -new \"x", "");
    EXPECT_EQ(g_programs, (std::vector<std::string>{"IEXPLORE.EXE \"http://l.example/%22 -new %22x\""}));
}

TEST_F(DragActionsWindowTest, TextCodesOpenSearchAndSaveWithTheirSettingsHeldForTheCall)
{
    struct {
        int code;
        int newSequence;
        BOOL activeNew;
        const char* call;
    } const cases[] = {
        {3, 1, TRUE, "OpenDraggedText(some words, activate=0 sequence=1 activeNew=1)"},
        {4, 1, FALSE, "OpenDraggedText(some words, activate=1 sequence=1 activeNew=0)"},
        {15, 1, TRUE, "OpenDraggedText(some words, activate=0 sequence=1 activeNew=0)"},
        {16, 1, FALSE, "OpenDraggedText(some words, activate=0 sequence=2 activeNew=0)"},
        {16, 2, FALSE, "OpenDraggedText(some words, activate=0 sequence=1 activeNew=0)"},
        {16, 0, FALSE, "OpenDraggedText(some words, activate=0 sequence=1 activeNew=0)"},
        {6, 1, FALSE, "Search 1 some words"},
        {7, 1, FALSE, "Search 4 some words"},
        {8, 1, FALSE, "Search 2 some words"},
        {9, 1, FALSE, "SaveText(some words)"},
        {10, 1, FALSE, "AutoSaveText(some words)"},
        {0, 1, FALSE, ""},
        {99, 1, FALSE, ""},
    };
    for (const auto& c : cases) {
        g_stubCalls.clear();
        m_pMain->m_searches.clear();
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        m_pMain->m_nNewSequence = c.newSequence;
        m_pMain->m_bActiveNew = c.activeNew;
        m_pMain->OnDragText(c.code, "some words");
        // The search, highlight and find codes press the Search button with
        // their mode and the text in the search box.
        for (const std::string& search : m_pMain->m_searches)
            g_stubCalls.push_back("Search " + search);
        EXPECT_EQ(g_stubCalls.empty() ? std::string() : g_stubCalls[0], c.call) << "code " << c.code;
        EXPECT_EQ(m_pMain->m_nNewSequence, c.newSequence) << "restored after the call";
        EXPECT_EQ(m_pMain->m_bActiveNew, c.activeNew) << "restored after the call";
    }
    EXPECT_EQ(g_nDragKind, DRAG_KIND_TEXT);

    // An empty text searches for nothing.
    g_stubCalls.clear();
    m_pMain->m_searches.clear();
    m_pMain->OnDragText(7, "");
    m_pMain->OnDragText(6, "");
    EXPECT_TRUE(g_stubCalls.empty());
    EXPECT_TRUE(m_pMain->m_searches.empty());
}

TEST_F(DragActionsWindowTest, TheDragMenusAreFilledAndTheirPickRuns)
{
    g_nMenuPick = ID_DRAG_COPY_URL;
    // No groups: the pop-up holds the greyed "Empty" alone.
    CString strOldGroupPath = theApp.m_strGroupPath;
    theApp.m_strGroupPath.Empty();
    m_pMain->OnDragLink(2, "http://l.example/menu", "Menu link");
    theApp.m_strGroupPath = strOldGroupPath;
    ASSERT_GE(g_menuItems.size(), 12u);
    EXPECT_EQ(g_menuItems[11], "Add to &Group>");
    EXPECT_EQ(g_groupItems, (std::vector<std::string>{"Empty#0"}));
    EXPECT_EQ(g_nTabCommandTarget, 2) << "Add to Group adds the dragged link";
    EXPECT_TRUE(g_stubCalls.empty());
    EXPECT_EQ(Text(GetClipboardText()), "http://l.example/menu");

    g_stubCalls.clear();
    g_nMenuPick = ID_DRAG_TEXT_TO_COLLECTOR;
    m_pMain->OnDragText(2, "picked text");
    ASSERT_GE(g_menuItems.size(), 15u);
    EXPECT_EQ(g_menuItems[14], "All &Search>");
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"AddCollectorLine(picked text\r\n, 0)"}));

    g_stubCalls.clear();
    g_nMenuPick = 0;
    ASSERT_TRUE(OpenInFront("/picture.html"));
    m_pMain->m_ptLastClick = CPoint(12, 12);
    m_pMain->OnDragImage(3);
    EXPECT_EQ(g_menuItems.front(), "&Show URL#" + std::to_string(ID_DRAG_SHOW_URL));
    EXPECT_EQ(Text(g_strDragUrl), Url("/pic.gif"));
    EXPECT_TRUE(g_stubCalls.empty()) << "nothing picked, nothing run";
}

TEST_F(DragActionsWindowTest, ImageCodesTakeTheImageUnderTheDragStart)
{
    ASSERT_TRUE(OpenInFront("/picture.html"));
    m_pMain->m_ptLastClick = CPoint(12, 12);
    m_pMain->OnDragImage(7);
    EXPECT_EQ(Text(GetClipboardText()), Url("/pic.gif"));
    EXPECT_EQ(g_nDragKind, DRAG_KIND_IMAGE);

    m_pMain->OnDragImage(9);
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"OpenDraggedText(" + Url("/pic.gif") +
                                                     ", activate=0 sequence=1 activeNew=0)"}));
    // No image there: an empty address.
    m_pMain->m_ptLastClick = CPoint(300, 300);
    m_pMain->OnDragImage(1);
    EXPECT_TRUE(g_strDragUrl.IsEmpty());
}

TEST_F(DragActionsWindowTest, AddToFilterOffersTheImageInsideALinkAndIgnoresAnEmptyEntry)
{
    ASSERT_TRUE(OpenInFront("/linkpic.html"));
    m_pMain->m_ptLastClick = CPoint(20, 20);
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
    EXPECT_EQ(m_pMain->m_arrUrlFilter.GetSize(), 1);
    // The same entry again is not added twice.
    AnswerInput([&] { m_pMain->OnDragText(14, "*ads*"); }, nullptr);
    AnswerInput([&] { m_pMain->OnDragText(14, "*ads*"); }, nullptr);
    EXPECT_EQ(m_pMain->m_arrUrlFilter.GetSize(), 2);
}

TEST_F(DragActionsWindowTest, EditedTextOpensOnlyWhenNotEmpty)
{
    std::string offered = AnswerInput([&] { m_pMain->OnDragLink(9, "http://l.example/edit", "t"); }, "http://edited/");
    EXPECT_EQ(offered, "http://l.example/edit");
    EXPECT_EQ(Text(g_strDragText), "http://edited/");
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"OpenDraggedText(http://edited/, activate=0 sequence=1 activeNew=0)"}));

    g_stubCalls.clear();
    AnswerInput([&] { m_pMain->OnDragText(11, "words"); }, "");
    AnswerInput([&] { m_pMain->OnDragText(11, "words"); }, "other", IDCANCEL);
    EXPECT_TRUE(g_stubCalls.empty());
}

// ---- real drags from the built-in engine --------------------------------------------------

namespace {

// The drop side a page gets, reduced to what routes a drop: the kind by
// the data and the effects offered, the direction from the press point,
// and the main frame's code for it.
class CRoutingDropTarget : public COleDropTarget {
public:
    int m_nDrops = 0;
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY | DROPEFFECT_LINK; }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject* pData, DROPEFFECT, DROPEFFECT dropList, CPoint point) override
    {
        m_nDrops++;
        CMainFrame* pMain = g_pMainFrame;
        int dx = point.x - pMain->m_ptLastClick.x, dy = point.y - pMain->m_ptLastClick.y;
        int nDir = std::abs(dy) < dx ? 1 : std::abs(dy) < std::abs(dx) && dx < 0 ? 2 : std::abs(dx) < dy ? 3 : 4;
        CString strText = Global(pData, CF_TEXT);
        if (!strText.IsEmpty() && dropList == DROPEFFECT_LINK) {
            CString strTitle;
            if (HGLOBAL h = pData->GetGlobalData(AfxGetClipFormatFileGroupDescriptor())) {
                auto* pGroup = (FILEGROUPDESCRIPTORA*)::GlobalLock(h);
                strTitle = pGroup->fgd[0].cFileName;
                ::GlobalUnlock(h);
                ::GlobalFree(h);
                strTitle = strTitle.Left(strTitle.GetLength() - 4);
            }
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

class EngineDragTest : public DragActionsWindowTest {
protected:
    void SetUp() override
    {
        DragActionsWindowTest::SetUp();
        m_saved = {m_pMain->m_nLinkRight, m_pMain->m_nLinkLeft, m_pMain->m_nLinkDown, m_pMain->m_nLinkUp,
                   m_pMain->m_nImgRight, m_pMain->m_nTextRight};
        m_pMain->m_bRMouseGesture = FALSE;
    }
    void TearDown() override
    {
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
        PumpUntil([] { return false; }, 200);
        CPellbrookView* pView = m_pMain->GetActiveChildFrame()->m_pView;
        m_hEngine = ::GetDlgItem(pView->m_hWnd, 100);
        if (!m_hEngine || !m_target.Register(CWnd::FromHandle(m_hEngine)))
            return false;
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        for (int y = 2; pDoc && y < 120; y += 2) {
            for (int x = 2; x < 200; x += 4) {
                PagePtr<IPageElement> pElement = pDoc->ElementFromPoint(x, y);
                if (pElement && pElement->GetTagName() == tag) {
                    *pptClient = POINT{x + 6, y + 4};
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
        int nDrops = m_target.m_nDrops;
        std::thread mouse([pt, dx, dy] {
            auto send = [](int x, int y, DWORD flags) {
                ::SetCursorPos(x, y);
                INPUT input = {};
                input.type = INPUT_MOUSE;
                input.mi.dx = (x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
                input.mi.dy = (y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
                input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
                ::SendInput(1, &input, sizeof(INPUT));
                ::Sleep(60);
            };
            send(pt.x, pt.y, MOUSEEVENTF_LEFTDOWN);
            for (int i = 1; i <= 4; i++)
                send(pt.x + dx * i / 4, pt.y + dy * i / 4, 0);
            ::Sleep(200);
            send(pt.x + dx, pt.y + dy, MOUSEEVENTF_LEFTUP);
        });
        PumpUntil([&] { return m_target.m_nDrops > nDrops; }, bDrop ? 5000 : 800);
        mouse.join();
        PumpUntil([] { return false; }, 100);
    }

    CRoutingDropTarget m_target;
    HWND m_hEngine = nullptr;
    std::vector<int> m_saved;
};

} // namespace

TEST_F(EngineDragTest, ALinkDraggedInFourDirectionsReachesTheCodeOfEach)
{
    m_pMain->m_nLinkRight = 3;
    m_pMain->m_nLinkLeft = 13;
    m_pMain->m_nLinkDown = 6;
    m_pMain->m_nLinkUp = 12;
    POINT pt;
    ASSERT_TRUE(ShowPage("/start.html", "A", &pt));
    const std::string url = Url("/second.html");
    struct {
        int dx, dy;
        std::string call;
    } const cases[] = {
        {40, 0, "OpenDraggedLink(" + url + ", 1)"},
        {-40, 0, "OpenDraggedLink(" + url + ", 4)"},
        {0, 40, "OpenJumpUrl(" + url + ")"},
        {0, -(pt.y - 3), "ShellAddFavorite(" + url + ", second in a new page)"},  // to the window's top
    };
    for (const auto& c : cases) {
        g_stubCalls.clear();
        Drag(POINT{pt.x + 30, pt.y}, c.dx, c.dy);
        EXPECT_EQ(g_stubCalls, (std::vector<std::string>{c.call})) << c.dx << "," << c.dy << " from " << pt.y;
    }
    EXPECT_EQ(m_pMain->m_nTabCount, 1) << "a drag opened no page by a click";
}

TEST_F(EngineDragTest, AnImageDragCarriesNoTextAndASelectionDragCarriesItsText)
{
    m_pMain->m_nImgRight = 7;
    POINT pt;
    ASSERT_TRUE(ShowPage("/picture.html", "IMG", &pt));
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    Drag(POINT{pt.x - 4, pt.y - 2}, 40, 0);
    EXPECT_EQ(Text(GetClipboardText()), Url("/pic.gif"));

    // Select the paragraph's text by a drag across it, then drag the selection.
    m_target.Revoke();
    m_pMain->m_nTextRight = 3;
    ASSERT_TRUE(ShowPage("/third.html", "P", &pt));
    int nDrops = m_target.m_nDrops;
    Drag(POINT{2, pt.y}, 120, 0, false);  // a selection: no drop target is asked
    EXPECT_EQ(m_target.m_nDrops, nDrops);
    g_stubCalls.clear();
    Drag(POINT{12, pt.y}, 60, 0);
    ASSERT_EQ(g_stubCalls.size(), 1u);
    EXPECT_EQ(g_stubCalls[0].rfind("OpenDraggedText(third", 0), 0u) << g_stubCalls[0];
}

TEST_F(EngineDragTest, ShowImageOpensThePagesOwnMenuAndPicksItsPictureEntry)
{
    POINT pt;
    ASSERT_TRUE(ShowPage("/picture.html", "IMG", &pt));
    PumpUntil([] { return false; }, 300);
    s_server->ClearRequests();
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
