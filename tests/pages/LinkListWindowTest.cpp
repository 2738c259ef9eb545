// The link list window over real pages of the loopback server: the command
// fills it from the active page, the filters and tick patterns act on its
// rows, Open fetches the ticked links and a web page's local links never
// reach the programs outside.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Utility.h"
#include "pages/HeldKey.h"
#include "pages/LinkListDlg.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class LinkListWindowTest : public PageTestSuite {
protected:
    void TearDown() override
    {
        if (CLinkListDlg* pDlg = Dlg())
            pDlg->ShowWindow(SW_HIDE);
        PageTestSuite::TearDown();
    }

    CPellbrookView* OpenAndWait(const std::string& url)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        return WaitLoaded(pView, url) ? pView : nullptr;
    }
    CLinkListDlg* Dlg() { return static_cast<CLinkListDlg*>(m_pMain->m_pLinkListDlg); }
    std::string Title()
    {
        CString s;
        Dlg()->GetWindowText(s);
        return Text(s);
    }
    std::string Cell(int nRow, int nColumn) { return Text(Dlg()->m_wndList.GetItemText(nRow, nColumn)); }
    void Button(UINT nID) { Dlg()->SendMessage(WM_COMMAND, nID); }
    // Enter in the window while the control has the keyboard.
    void EnterIn(HWND hWnd)
    {
        ::SetFocus(hWnd);
        Dlg()->SendMessage(WM_COMMAND, IDOK);
    }
    HWND ComboEdit() { return ::GetWindow(Dlg()->m_comboUrl.m_hWnd, GW_CHILD); }
    std::vector<int> Ticked()
    {
        std::vector<int> rows;
        for (int i = 0; i < Dlg()->m_wndList.GetItemCount(); i++)
            if (Dlg()->m_wndList.GetCheck(i) == 1)
                rows.push_back(i);
        return rows;
    }
    std::set<std::string> RequestedPaths()
    {
        std::set<std::string> paths;
        for (const CTestHttpRequest& r : s_server->Requests())
            paths.insert(r.path);
        return paths;
    }
    // Opens the page and runs Link List on it.
    void ShowLinksOf(const char* path)
    {
        ASSERT_NE(OpenAndWait(Url(path)), nullptr);
        m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_LINK_LIST);
        ASSERT_NE(Dlg(), nullptr);
        ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return Dlg()->IsWindowVisible() != FALSE; }));
    }
};

TEST_F(LinkListWindowTest, ListsThePageLinksAndOpensOnlyTheTickedFilteredOnes)
{
    ShowLinksOf("/linklist.html");
    EXPECT_EQ(Title(), "Link List - Current/Total: 5/5");
    EXPECT_EQ(Cell(0, 0), "Second page");
    EXPECT_EQ(Cell(0, 1), Url("/second.html"));
    EXPECT_EQ(Cell(1, 0), "Picture \\\"one\\\"");
    EXPECT_EQ(Cell(2, 0), "Two\\r\\nlines");
    EXPECT_EQ(Cell(3, 0), "It\\'s two");

    // ".jpg" typed in the address filter, then Enter: the window stays.
    ::SetWindowTextA(Dlg()->m_comboUrl.m_hWnd, ".jpg");
    EnterIn(ComboEdit());
    EXPECT_EQ(Title(), "Link List - Current/Total: 2/5");
    EXPECT_TRUE(Dlg()->IsWindowVisible());
    ASSERT_EQ(Dlg()->m_wndList.GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 1), Url("/pics/one.jpg"));
    EXPECT_EQ(Cell(1, 1), Url("/pics/two.jpg"));

    s_server->ClearRequests();
    Button(ID_LINKLIST_ALL);
    Button(ID_LINKLIST_OPEN);
    std::set<std::string> expected = {"/pics/one.jpg", "/pics/two.jpg"};
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return RequestedPaths().size() >= 2; }));
    // A moment for a stray third request to show.
    HtmlViewTestHost::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(RequestedPaths(), expected);

    // The name filter: case by case; an empty one gives every link back.
    ::SetWindowTextA(Dlg()->m_editName.m_hWnd, "two");
    EnterIn(Dlg()->m_editName.m_hWnd);
    EXPECT_EQ(Title(), "Link List - Current/Total: 1/5");
    ::SetWindowTextA(Dlg()->m_editName.m_hWnd, "");
    EnterIn(Dlg()->m_editName.m_hWnd);
    EXPECT_EQ(Title(), "Link List - Current/Total: 5/5");

    // Choosing the empty address item shows all again, ".jpg" the two.
    Dlg()->m_comboUrl.SetFocus();
    Dlg()->m_comboUrl.SetCurSel(15);
    Dlg()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINKLIST_URL, CBN_SELCHANGE), (LPARAM)Dlg()->m_comboUrl.m_hWnd);
    EXPECT_EQ(Title(), "Link List - Current/Total: 2/5");
    Dlg()->m_comboUrl.SetCurSel(0);
    Dlg()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINKLIST_URL, CBN_SELCHANGE), (LPARAM)Dlg()->m_comboUrl.m_hWnd);
    EXPECT_EQ(Title(), "Link List - Current/Total: 5/5");
}

// The filters stay inside the window at the stored default width and in a
// narrow one; the list starts below whatever stands above it.
TEST_F(LinkListWindowTest, TheFiltersStayInsideTheWindow)
{
    ShowLinksOf("/linklist.html");
    for (int nWidth : {628, 480, 900}) {
        SCOPED_TRACE(nWidth);
        Dlg()->SetWindowPos(nullptr, 0, 0, nWidth, 380, SWP_NOMOVE | SWP_NOZORDER);
        CRect rcClient;
        Dlg()->GetClientRect(&rcClient);
        int nBottom = 0;
        for (HWND hWnd : {Dlg()->m_editName.m_hWnd, Dlg()->m_comboUrl.m_hWnd, Dlg()->m_wndToolBar.m_hWnd}) {
            CRect rc;
            ::GetWindowRect(hWnd, &rc);
            Dlg()->ScreenToClient(&rc);
            EXPECT_LE(rc.right, rcClient.right);
            EXPECT_GE(rc.left, 0);
            nBottom = std::max(nBottom, (int)(hWnd == Dlg()->m_comboUrl.m_hWnd ? rc.top + 20 : rc.bottom));
        }
        CRect rcList;
        ::GetWindowRect(Dlg()->m_wndList.m_hWnd, &rcList);
        Dlg()->ScreenToClient(&rcList);
        EXPECT_GE(rcList.top, nBottom);
    }
}

TEST_F(LinkListWindowTest, TickPatternsCutAndCopy)
{
    ShowLinksOf("/linklist.html");
    CSortableListCtrl& list = Dlg()->m_wndList;
    Button(ID_LINKLIST_ODD);
    EXPECT_EQ(Ticked(), (std::vector<int>{0, 2, 4}));
    Button(ID_LINKLIST_EVEN);
    EXPECT_EQ(Ticked(), (std::vector<int>{1, 3}));
    Button(ID_LINKLIST_NONE);
    Button(ID_LINKLIST_NEXT);
    EXPECT_EQ(Ticked(), (std::vector<int>{0, 1, 2, 3, 4})) << "no selection: every row";
    Button(ID_LINKLIST_NONE);
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Button(ID_LINKLIST_PREVIOUS);
    EXPECT_EQ(Ticked(), (std::vector<int>{0, 1, 2}));

    // Two ticked rows with Ctrl held: name, ten blanks, address, CR LF each.
    Button(ID_LINKLIST_NONE);
    list.SetCheck(0, TRUE);
    list.SetCheck(4, TRUE);
    {
        HeldKey ctrl(VK_CONTROL);
        Button(ID_LINKLIST_COPY_URL);
    }
    EXPECT_EQ(Text(GetClipboardText()),
              "Second page          " + Url("/second.html") + "\r\nStart          " + Url("/start.html") + "\r\n");
    Button(ID_LINKLIST_NONE);
    Button(ID_LINKLIST_COPY_URL);
    EXPECT_EQ(Text(GetClipboardText()), Url("/third.html")) << "the selected row, without a line end";

    // Cutting changes the shown count, not the total.
    list.SetCheck(0, TRUE);
    list.SetCheck(1, TRUE);
    Button(ID_LINKLIST_CUT);
    EXPECT_EQ(Title(), "Link List - Current/Total: 3/5");
    EXPECT_EQ(Cell(0, 0), "Two\\r\\nlines");
    Button(ID_LINKLIST_CUT);
    EXPECT_EQ(Title(), "Link List - Current/Total: 2/5") << "nothing ticked: the selected row goes";

    // Refresh collects the page again.
    Button(ID_LINKLIST_REFRESH);
    EXPECT_EQ(Title(), "Link List - Current/Total: 5/5");
    // Enter on the list empties the links and hides the window.
    EnterIn(list.m_hWnd);
    EXPECT_FALSE(Dlg()->IsWindowVisible());
    EXPECT_EQ(m_pMain->m_listLinks.GetSize(), 0);
}

TEST_F(LinkListWindowTest, AWebPagesLocalLinksNeverReachTheOutside)
{
    ShowLinksOf("/linklist-local.html");
    std::vector<std::string> outside;
    m_pMain->m_tryOpenOutside = [&](const CString& url) {
        outside.push_back(Text(url));
        return TRUE;
    };
    ASSERT_EQ(Title(), "Link List - Current/Total: 5/5");
    EXPECT_EQ(Cell(0, 1), "file:///C:/windows");
    Button(ID_LINKLIST_ALL);
    Button(ID_LINKLIST_OPEN);
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return !outside.empty(); }));
    for (const std::string& url : outside)
        EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
    EXPECT_NE(std::find(outside.begin(), outside.end(), Url("/second.html")), outside.end());
}

} // namespace
