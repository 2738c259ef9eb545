// Handing addresses to the chosen external download manager: its page
// script, filled with the address and the link text, runs in the page.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "pages/PellbrookView.h"
#include "pages/core/FilterRequest.h"
#include "tools/core/DownManagerRules.h"

BOOL CMainFrame::IsDownloadManagerType(CString strUrl)
{
    return IsWatchedFileType(strUrl, m_strMonitorFileType, ::GetKeyState(VK_CONTROL) < 0);
}

namespace {

// The navigation came from the user's click in this page a moment ago, so
// that the link under the pointer is the one that was followed.
bool ClickedJustNow(CPellbrookView* pView, double dBound)
{
    return IsRecentClick(CPellbrookView::s_pfnNow().QuadPart, pView->m_liLastClick.QuadPart,
                         CPellbrookView::s_pfnFrequency().QuadPart, dBound);
}

// The link under the mouse pointer: its address and text; false when the
// element there is no link or the document fails.
bool LinkUnderPointer(CPellbrookView* pView, IPageDocument* pDoc, CString& strHref, CString& strText)
{
    try {
        HWND hWnd = pView->m_wndBrowser.m_hWnd ? pView->m_wndBrowser.m_hWnd : pView->m_hWnd;
        POINT pt;
        if (!::GetCursorPos(&pt) || !::ScreenToClient(hWnd, &pt))
            return false;
        PagePtr<IPageElement> pElement = pDoc->ElementFromPoint(pt.x, pt.y);
        if (!pElement || pElement->GetTagName() != "A")
            return false;
        strHref = pElement->GetHref();
        strText = pElement->GetInnerText();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void CMainFrame::SendToDownloadManager(CString strUrl, CChildFrame* pFrame)
{
    // A page's navigation names its page; every other caller (typed
    // addresses, favorites, groups, dropped text) names none, and the
    // pointer then tells nothing about the address.
    const bool bFromPage = pFrame && pFrame->m_pView;
    CChildFrame* pPage = bFromPage ? pFrame : GetActiveChildFrame();
    if (!pPage || !pPage->m_pView)
        return;
    PagePtr<IPageDocument> pDoc = pPage->m_pView->GetHtmlDocument();
    if (!pDoc && bFromPage) {
        // A page opened only for this address: it goes, and the page that
        // holds the link takes the script.
        pFrame->PostMessage(WM_CLOSE);
        CChildFrame* pActive = GetActiveChildFrame();
        if (pActive && pActive->m_pView) {
            pPage = pActive;
            pDoc = pPage->m_pView->GetHtmlDocument();
        }
    }

    CString strDownloadUrl;
    CString strInfo;
    if (pDoc && bFromPage && ClickedJustNow(pPage->m_pView, m_dPopupBound))
        LinkUnderPointer(pPage->m_pView, pDoc.get(), strDownloadUrl, strInfo);
    if (strDownloadUrl.IsEmpty()) {
        strDownloadUrl = strUrl;
        strInfo.Empty();
    }
    if (strDownloadUrl.IsEmpty() || m_strDownManagerScript.IsEmpty())
        return;
    RunScriptInFrame(FillDownloadManagerScript(m_strDownManagerScript, strDownloadUrl, strInfo), pPage);
}
