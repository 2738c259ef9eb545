// The drag dispatchers and their commands: what each code of each kind
// runs, the three drag menus, and the commands that ask for a text.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "pages/core/DragActionCodes.h"
#include "res/resource.h"

#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

std::string Text(const CString& s)
{
    return std::string((LPCTSTR)s);
}

std::vector<std::string> g_programs;
BOOL FakeRunProgram(LPCTSTR lpszFile, LPCTSTR lpszParameters)
{
    g_programs.push_back(std::string(lpszFile) + " " + lpszParameters);
    return TRUE;
}

// The tracked drag menu: its items as "text#id" (popups "text>"), and the
// command the user picks.
std::vector<std::string> g_menuItems;
UINT g_nMenuPick = 0;
int FakeTrackDragMenu(CMenu* pMenu, CPoint, CWnd*)
{
    g_menuItems.clear();
    for (int i = 0; i < (int)pMenu->GetMenuItemCount(); i++) {
        CString str;
        pMenu->GetMenuString((UINT)i, str, MF_BYPOSITION);
        UINT nID = pMenu->GetMenuItemID(i);
        g_menuItems.push_back(Text(str) + (nID == (UINT)-1 ? std::string(">") : "#" + std::to_string(nID)));
    }
    return (int)g_nMenuPick;
}

class DragActionsWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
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
        {6, 1, FALSE, "SetSearchText(some words, 1)"},
        {7, 1, FALSE, "SetSearchText(some words, 4)"},
        {8, 1, FALSE, "SetSearchText(some words, 2)"},
        {9, 1, FALSE, "SaveText(some words)"},
        {10, 1, FALSE, "AutoSaveText(some words)"},
        {0, 1, FALSE, ""},
        {99, 1, FALSE, ""},
    };
    for (const auto& c : cases) {
        g_stubCalls.clear();
        m_pMain->m_nNewSequence = c.newSequence;
        m_pMain->m_bActiveNew = c.activeNew;
        m_pMain->OnDragText(c.code, "some words");
        EXPECT_EQ(g_stubCalls.empty() ? std::string() : g_stubCalls[0], c.call) << "code " << c.code;
        EXPECT_EQ(m_pMain->m_nNewSequence, c.newSequence) << "restored after the call";
        EXPECT_EQ(m_pMain->m_bActiveNew, c.activeNew) << "restored after the call";
    }
    EXPECT_EQ(g_nDragKind, DRAG_KIND_TEXT);

    // An empty text searches for nothing.
    g_stubCalls.clear();
    m_pMain->OnDragText(7, "");
    m_pMain->OnDragText(6, "");
    EXPECT_TRUE(g_stubCalls.empty());
}

TEST_F(DragActionsWindowTest, TheDragMenusAreFilledAndTheirPickRuns)
{
    g_nMenuPick = ID_DRAG_COPY_URL;
    m_pMain->OnDragLink(2, "http://l.example/menu", "Menu link");
    ASSERT_GE(g_menuItems.size(), 12u);
    EXPECT_EQ(g_menuItems[11], "Add to &Group>");
    EXPECT_EQ(g_nTabCommandTarget, 2) << "Add to Group adds the dragged link";
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"FillAddToGroupMenu()"}));
    EXPECT_EQ(Text(GetClipboardText()), "http://l.example/menu");

    g_stubCalls.clear();
    g_nMenuPick = ID_DRAG_TEXT_TO_COLLECTOR;
    m_pMain->OnDragText(2, "picked text");
    ASSERT_GE(g_menuItems.size(), 15u);
    EXPECT_EQ(g_menuItems[14], "All &Search>");
    EXPECT_EQ(g_stubCalls, (std::vector<std::string>{"BuildSearchAllMenu()", "AddCollectorLine(picked text\r\n, 0)"}));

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
