// Opening pages: CMainFrame::OpenUrl, the only way a page comes into being,
// the addresses that go to programs outside the browser, and the two
// commands that open a blank page and the home page.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <shellapi.h>

#include <cstring>

namespace {

// Runs one shell verb on a file; "find" and "properties" need their own settings. lpszVerb must
// not be null, since it is compared as a string.
BOOL ShellExecuteVerb(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory)
{
    SHELLEXECUTEINFOA sei = {};
    sei.cbSize = sizeof(sei);
    sei.lpVerb = lpszVerb;
    sei.lpFile = lpszFile;
    sei.lpDirectory = lpszDirectory;
    sei.nShow = SW_SHOWNORMAL;
    if (std::strcmp(lpszVerb, "find") == 0) {
        sei.nShow = SW_HIDE;
    } else if (std::strcmp(lpszVerb, "properties") == 0) {
        // The sheet comes from the item's own context menu; a failure is the
        // caller's to handle, not a box of the shell's.
        sei.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
        sei.nShow = SW_SHOWDEFAULT;
    }
    return ::ShellExecuteExA(&sei);
}


} // namespace

// Shell verbs can be redirected by setting this pointer, which starts out at the real call.
BOOL (*CMainFrame::s_pfnShellExecute)(LPCTSTR, LPCTSTR, LPCTSTR) = ShellExecuteVerb;

// TRUE means that the address has been handed to something outside and no page is to open. The
// download manager is asked first, so an ftp address of a type it takes goes there and not to the
// ftp handling.
BOOL CMainFrame::TryOpenOutside(CString strUrl)
{
    if (m_nManagerIndex && IsDownloadManagerType(strUrl)) {
        SendToDownloadManager(strUrl, nullptr);
        return TRUE;
    }
    if (m_nFtpOpenType && (StartsWith(strUrl, "ftp://") || StartsWith(strUrl, "ftp."))) {
        OpenFtpUrl(strUrl);
        return TRUE;
    }
    // strUrl is a copy: the expanded text serves the folder test and the shell call below, while
    // OpenUrl goes on with the address it had.
    if (StartsWith(strUrl, "%")) {
        char szExpanded[MAX_PATH];
        DWORD n = ::ExpandEnvironmentStringsA(strUrl, szExpanded, MAX_PATH);
        // The count includes the terminating null. 0 is a failure and more than MAX_PATH means the
        // buffer was too small; in both cases the text stays unexpanded.
        if (n > 0 && n <= MAX_PATH)
            strUrl = szExpanded;
    }
    // The directory is joined without a separator, so it must end in one: "C:\App\" and ".\docs"
    // give "C:\App\docs".
    if (StartsWith(strUrl, ".\\"))
        strUrl = theApp.m_strAppDir + strUrl.Mid(2);
    if (m_bOpenFolderOut && IsOutsideFolderAddress(strUrl)) {
        ShellOpen(strUrl);
        return TRUE;
    }
    return FALSE;
}

// Rules out addresses that are not for a page, then finds a blank page to reuse or makes a new
// frame, gives it its settings and starts the load. Callers must expect nullptr, which stands both
// for a failed window and for an address that was dealt with elsewhere.
CChildFrame* CMainFrame::OpenUrl(int nMode, int nKind, LPCTSTR lpszUrl, CPellbrookView* pSourceView, BOOL bActivate)
{
    CString strRaw = lpszUrl ? lpszUrl : "";
    CString strUrl = CleanOpenAddress(strRaw);

    if (!strUrl.IsEmpty()) {
        // This test sees the text as it was passed in, before cleaning.
        if (IsScriptOrMailAddress(strRaw))
            return nullptr;
        if (TryOpenOutside(strUrl))
            return nullptr;
        // Comes after the outside test, which must see the address without the added prefix.
        strUrl = AddWwwPrefix(strUrl);
    }

    CChildFrame* pFrame = nullptr;
    int nReusedTab = -1;
    if (nMode < OPENURL_NEW_ONLY) {
        CChildFrame* pSourceFrame = pSourceView ? pSourceView->GetChildFrame() : nullptr;
        // First choice for reuse is the popup frame that the source page has already opened,
        // provided it is still blank.
        if (pSourceFrame && g_bFilteBlank && pSourceFrame->m_pPopupFrame && pSourceFrame->m_pPopupFrame->m_pView) {
            CChildFrame* pPopup = pSourceFrame->m_pPopupFrame;
            CString strPopupUrl = pPopup->m_pView->m_strUrl;
            double dAge = SecondsSinceClick(CPellbrookView::s_pfnNow().QuadPart, pSourceFrame->m_liPopupTime.QuadPart,
                                            CPellbrookView::s_pfnFrequency().QuadPart);
            // An empty address alone could be a page about to load, so it counts as blank only
            // within a quarter of a second: 0.1 s qualifies, 0.3 s does not. "about:blank"
            // qualifies at any age.
            if (strPopupUrl == "about:blank" || (strPopupUrl.IsEmpty() && dAge < 0.25)) {
                pFrame = pPopup;
                pFrame->m_pView->m_nProgress = 0;
                nReusedTab = FindTab(pFrame);
            }
        }
        // Second choice is the first tab that shows a blank page and is not loading; a progress of
        // 0 or more means that it is. The loop is skipped when the popup was taken.
        for (int i = 0; !pFrame && i < m_nTabCount; i++) {
            CChildFrame* pTabFrame = GetTabFrame(i);
            CPellbrookView* pView = pTabFrame ? pTabFrame->m_pView : nullptr;
            if (!pView || pView->m_nProgress >= 0)
                continue;
            CString strPageUrl = pView->m_strUrl;
            // With no address recorded yet, the frame's window text stands in for it.
            if (strPageUrl.IsEmpty())
                pTabFrame->GetWindowText(strPageUrl);
            if (strPageUrl == "about:blank") {
                pFrame = pTabFrame;
                pView->m_nProgress = -1;
                pView->m_bActivateOnNavigate = TRUE;
                nReusedTab = i;
            }
        }
    }

    BOOL bReused = pFrame != nullptr;
    if (!pFrame) {
        pFrame = static_cast<CChildFrame*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
        // Must be set before Create, during which the frame and its view come into being.
        pFrame->m_bActivate = bActivate;
        // The frame deletes itself when its window cannot be made.
        if (!pFrame->Create(nullptr, "", WS_CHILD | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, this, nullptr))
            return nullptr;
        // A frame without a view is of no use to any caller, so it is taken down again. Destroying
        // the window is enough.
        if (!pFrame->m_pView) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        if (bActivate) {
            pFrame->ShowPageFrame();
            MDIActivate(pFrame);
            if (!strUrl.IsEmpty())
                SetAddressText(strUrl);
        }
    }

    CPellbrookView* pView = pFrame->m_pView;
    pView->m_bProgramNavigate = TRUE;
    pView->m_nProgress = -1;
    // A page opened from another inherits its proxy, download and scroll settings. Without a
    // source, the scroll defaults come from the main frame and auto scroll starts off.
    if (pSourceView) {
        pView->m_strWebProxy = pSourceView->m_strWebProxy;
        pView->m_bWebProxy = pSourceView->m_bWebProxy;
        pView->m_dwDownloadFlags = pSourceView->m_dwDownloadFlags;
        pView->m_nScrollSpeed = pSourceView->m_nScrollSpeed;
        pView->m_bAutoScrollAfterDL = pSourceView->m_bAutoScrollAfterDL;
        pView->m_bAutoScroll = pSourceView->m_bAutoScroll;
    } else {
        pView->m_nScrollSpeed = m_nSrSpeed;
        pView->m_bAutoScrollAfterDL = m_bAutoScrollAfterDL;
        pView->m_bAutoScroll = FALSE;
    }

    if (nMode != OPENURL_WINDOW_ONLY && nKind == PAGE_KIND_URL)
        pView->m_strUrl = strUrl;

    // A reused page comes to the front only on request or when there are no tabs at all; otherwise
    // it loads where it is. New frames were activated above.
    if (bReused && (m_nTabCount == 0 || bActivate)) {
        pView->m_bForeground = TRUE;
        MDIActivate(pFrame);
        if (nReusedTab >= 0)
            SelectTab(nReusedTab);
    }

    // Window-only mode stops short of loading: the caller gets the empty page and fills it.
    if (nMode != OPENURL_WINDOW_ONLY)
        pView->OpenFirstPage(nKind, strUrl);
    return pFrame;
}

void CMainFrame::OnFileNewBlank()
{
    // The mode skips the search for a blank page; otherwise this command could reuse a blank tab
    // instead of adding one.
    OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
}

void CMainFrame::OnFileNewHome()
{
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_HOME, nullptr, nullptr, m_bActiveFileNew);
}

// ---- the addresses of open pages ---------------------------------------------------------

CString CMainFrame::PathToFileUrl(CString str)
{
    return ::PathToFileUrl(str);
}

// Gives the index of the first tab that shows the address, or -1. With g_bKillDupWin off it
// reports no duplicates at all. The address is converted to its file form first, because it is
// compared exactly with the one stored in the view.
int CMainFrame::FindTabByUrl(CString strUrl, CChildFrame* pExclude)
{
    if (!g_bKillDupWin)
        return -1;
    CString strFileUrl = PathToFileUrl(strUrl);
    for (int i = 0; i < m_nTabCount; i++) {
        CChildFrame* pFrame = GetTabFrame(i);
        if (pFrame && pFrame != pExclude && pFrame->m_pView && pFrame->m_pView->m_strUrl == strFileUrl)
            return i;
    }
    return -1;
}

// One busy page is enough, and the search stops there.
BOOL CMainFrame::IsAnyPageBusy()
{
    for (int i = m_nTabCount - 1; i >= 0; i--) {
        CChildFrame* pFrame = GetTabFrame(i);
        if (pFrame && pFrame->m_pView && pFrame->m_pView->GetBusy())
            return TRUE;
    }
    return FALSE;
}
