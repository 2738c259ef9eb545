// The Link List command: the links of the active page into the main
// frame's list, shown in the link list window.
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/SettingsAccess.h"
#include "pages/LinkListDlg.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

// Gathers the active page's anchors into m_listLinks, then shows them in a modeless window that is
// kept and used again. The command always collects first and fills the window last, so a window
// already open shows the new page's links. Without a view or a document the list is simply left
// empty.
void CMainFrame::CollectLinks(CPellbrookView* pView)
{
    m_listLinks.RemoveAll();
    m_listLinks.m_strPageUrl.Empty();
    if (!pView)
        return;
    m_listLinks.m_strPageUrl = pView->m_strUrl;
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    if (!pDoc)
        return;
    // What the document says it is, over the address the tab was given.
    CString strDocUrl = pDoc->GetURL();
    if (!strDocUrl.IsEmpty())
        m_listLinks.m_strPageUrl = strDocUrl;
    PagePtr<IPageElementCollection> pLinks = pDoc->GetLinks();
    if (!pLinks)
        return;
    long nLinks = pLinks->GetLength();
    for (long i = 0; i < nLinks; i++) {
        PagePtr<IPageElement> pLink = pLinks->Item(i);
        // The links collection can also hold image map areas; only A elements are listed.
        if (!pLink || pLink->GetTagName().CompareNoCase("A") != 0)
            continue;
        m_listLinks.Add(LinkListShownName(pLink->GetInnerText()), pLink->GetHref());
    }
}

void CMainFrame::OnToolsLinkList()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    CollectLinks(pFrame->m_pView);
    CLinkListDlg* pDlg = static_cast<CLinkListDlg*>(m_pLinkListDlg);
    // The dialog object can outlive its window; the old object is then deleted and a new one made.
    if (!pDlg || !pDlg->m_hWnd) {
        delete pDlg;
        m_pLinkListDlg = nullptr;
        pDlg = new CLinkListDlg;
        if (!pDlg->Create(IDD_LINK_LIST, this)) {
            delete pDlg;
            return;
        }
        m_pLinkListDlg = pDlg;
        int nWidth = ReadSetting(Settings::LinkListWidth);
        // A stored width of -1 stands for a maximized window, so no position is read.
        if (nWidth == -1) {
            pDlg->ShowWindow(SW_SHOWMAXIMIZED);
        } else {
            int nHeight = ReadSetting(Settings::LinkListHeight);
            pDlg->SendMessage(WM_SIZE, 0, MAKELPARAM(nWidth, nHeight));
            pDlg->MoveWindow(ReadSetting(Settings::LinkListLeft), ReadSetting(Settings::LinkListTop), nWidth, nHeight);
        }
    }
    // A minimized window has to be restored, as SW_SHOW would leave it minimized.
    pDlg->ShowWindow(pDlg->IsIconic() ? SW_RESTORE : SW_SHOW);
    pDlg->FillList();
}
