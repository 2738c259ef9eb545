#include "pages/PellbrookView.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "engine/core/Url.h"
#include "res/resource.h"

#include <mmsystem.h>

#include <cstring>

namespace {

LARGE_INTEGER QueryNow()
{
    LARGE_INTEGER li;
    if (!::QueryPerformanceCounter(&li))
        li.QuadPart = 0;
    return li;
}

LARGE_INTEGER QueryFrequency()
{
    LARGE_INTEGER li;
    if (!::QueryPerformanceFrequency(&li))
        li.QuadPart = 0;
    return li;
}

void PlaySoundFile(LPCTSTR lpszFile)
{
    ::PlaySoundA(lpszFile, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}


// The frame's own visibility: a page of a hidden main window is not hidden.
BOOL IsFrameShown(CWnd* pFrame)
{
    return pFrame && (pFrame->GetStyle() & WS_VISIBLE);
}

} // namespace

LARGE_INTEGER (*CPellbrookView::s_pfnNow)() = QueryNow;
LARGE_INTEGER (*CPellbrookView::s_pfnFrequency)() = QueryFrequency;
void (*CPellbrookView::s_pfnPlaySound)(LPCTSTR) = PlaySoundFile;
void (*CPellbrookView::s_pfnPageComplete)(CPellbrookView*) = nullptr;

IMPLEMENT_DYNCREATE(CPellbrookView, CFixedHtmlView)

BEGIN_MESSAGE_MAP(CPellbrookView, CFixedHtmlView)
    ON_WM_PARENTNOTIFY()
    ON_COMMAND(ID_VIEW_GO_BACK, OnViewGoBack)
    ON_COMMAND(ID_VIEW_GO_FORWARD, OnViewGoForward)
    ON_UPDATE_COMMAND_UI(ID_VIEW_GO_BACK, OnUpdateViewGoBack)
    ON_UPDATE_COMMAND_UI(ID_VIEW_GO_FORWARD, OnUpdateViewGoForward)
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_WM_LBUTTONUP()
    ON_COMMAND(ID_TOOLS_AUTOREFRESH_ENABLE, OnToolsAutoRefreshEnable)
    ON_COMMAND(ID_TOOLS_AUTOREFRESH_SET, OnToolsAutoRefreshSet)
    // ---- page commands, auto scroll and auto refresh
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_COMMAND(ID_EDIT_FIND, OnEditFind)
    ON_COMMAND(ID_FILE_SAVE_PAGE_AS, OnFileSavePageAs)
    ON_COMMAND(ID_FILE_SAVE_HTML, OnFileSaveHtml)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_COMMAND(ID_FILE_PROPERTY, OnFileProperty)
    ON_COMMAND(ID_FILE_IMPORT_EXPORT, OnFileImportExport)
    ON_COMMAND_RANGE(ID_TOOLS_DLCTL_IMAGES, ID_TOOLS_DLCTL_SOUNDS, OnDownloadToggle)
    ON_COMMAND_RANGE(ID_TOOLS_DLCTL_SCRIPTS, ID_TOOLS_DLCTL_SCRIPTS, OnDownloadToggle)
    ON_COMMAND_RANGE(ID_TOOLS_DLCTL_JAVA, ID_TOOLS_DLCTL_ACTIVEX, OnDownloadToggle)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_DLCTL_IMAGES, ID_TOOLS_DLCTL_SOUNDS, OnUpdateDownloadToggle)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_DLCTL_SCRIPTS, ID_TOOLS_DLCTL_SCRIPTS, OnUpdateDownloadToggle)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_DLCTL_JAVA, ID_TOOLS_DLCTL_ACTIVEX, OnUpdateDownloadToggle)
    ON_COMMAND(ID_TOOLS_PROXY_ENABLE_WEB, OnToolsProxyEnableWeb)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_PROXY_ENABLE_WEB, OnUpdateToolsProxyEnableWeb)
    ON_COMMAND(ID_TOOLS_AUTOSCROLL_AFTER_DOWNLOAD, OnToolsAutoScrollAfterDownload)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_AUTOSCROLL_AFTER_DOWNLOAD, OnUpdateToolsAutoScrollAfterDownload)
    ON_COMMAND(ID_TOOLS_AUTOSCROLL_CURRENT, OnToolsAutoScrollCurrent)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_AUTOSCROLL_CURRENT, OnUpdateToolsAutoScrollCurrent)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_AUTOSCROLL_SLOW, ID_TOOLS_AUTOSCROLL_FAST, OnUpdateToolsAutoScrollSpeed)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLS_AUTOSCROLL_ONE_LINE, ID_TOOLS_AUTOSCROLL_ONE_PAGE,
                               OnUpdateToolsAutoScrollPage)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TEXTSIZE_LARGEST, ID_VIEW_TEXTSIZE_SMALLEST, OnUpdateViewTextSize)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_AUTOREFRESH_ENABLE, OnUpdateToolsAutoRefreshEnable)
    ON_COMMAND_RANGE(ID_VIEW_ZOOM_50, ID_VIEW_ZOOM_LESS, OnViewZoom)
    ON_COMMAND(ID_FILE_AUTO_SAVE, OnFileAutoSave)
    ON_COMMAND(ID_FILE_AUTO_SAVE_SORT, OnFileAutoSaveSort)
    ON_WM_TIMER()
    ON_WM_SIZE()

END_MESSAGE_MAP()

CPellbrookView::CPellbrookView()
{
    m_nTextSize = g_nDefFontSize;
    CMainFrame* pMain = g_pMainFrame;
    m_nRefreshSeconds = pMain ? pMain->m_nAutoRefresh : 60;
    m_dwDownloadFlags = pMain ? pMain->m_dwDefaultProperty : 0;
    m_dwAppliedDownloadFlags = m_dwDownloadFlags;
    ClearGestureRing();
}

CPellbrookView::~CPellbrookView()
{
    if (m_hWnd) {
        if (m_nScrollTimer)
            ::KillTimer(m_hWnd, m_nScrollTimer);
        if (m_nRefreshTimer)
            ::KillTimer(m_hWnd, m_nRefreshTimer);
    }
}

// ---- helpers -------------------------------------------------------------------------------

CChildFrame* CPellbrookView::GetChildFrame() const
{
    CFrameWnd* pFrame = m_hWnd ? GetParentFrame() : nullptr;
    return pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame)) ? static_cast<CChildFrame*>(pFrame) : nullptr;
}

BOOL CPellbrookView::IsLocked() const
{
    CChildFrame* pFrame = GetChildFrame();
    return pFrame && pFrame->m_bLocked;
}

BOOL CPellbrookView::IsProtected() const
{
    CChildFrame* pFrame = GetChildFrame();
    return pFrame && pFrame->m_bProtected;
}

int CPellbrookView::GetTabIndex() const
{
    CChildFrame* pFrame = GetChildFrame();
    if (!pFrame || !g_pMainFrame)
        return -2;
    // Asked at every step of a load, and each question to the tab bar costs:
    // the tab found last is tried first, the others only when it moved.
    if (m_nLastTab >= 0 && g_pMainFrame->GetTabFrame(m_nLastTab) == pFrame)
        return m_nLastTab;
    m_nLastTab = g_pMainFrame->FindTab(pFrame);
    return m_nLastTab;
}

void CPellbrookView::SetPageTabImage(int nImage)
{
    int nTab = GetTabIndex();
    if (nTab < 0)
        return;
    // The image the tab shows already is not set again: setting it redraws the tab bar.
    int nShown = nImage == TAB_IMAGE_READ && !g_bShowRead ? TAB_IMAGE_NONE : nImage;
    if (g_pMainFrame->GetTabImage(nTab) == nShown) {
        m_nTabImage = nShown;
        return;
    }
    m_nTabImage = g_pMainFrame->SetTabImage(nImage, nTab);
}

double CPellbrookView::SecondsSinceLastClick() const
{
    return SecondsSinceClick(s_pfnNow().QuadPart, m_liLastClick.QuadPart, s_pfnFrequency().QuadPart);
}

void CPellbrookView::CloseBlocked()
{
    m_bClosing = TRUE;
    if (CChildFrame* pFrame = GetChildFrame())
        pFrame->PostMessage(WM_CLOSE);
}

void CPellbrookView::MarkLoading(const CString& strUrl)
{
    if (m_bForeground && (StartsWith(strUrl, "http:") || StartsWith(strUrl, "file:") || IsDrivePath(strUrl))) {
        g_nForegroundProgress = 0;
        SetPageTabImage(LoadingTabImage(m_nProgress));
    }
}

void CPellbrookView::PassOpenFlags(CChildFrame* pNewFrame, CPellbrookView* pNewView)
{
    pNewFrame->m_nOpenFlags = m_nOpenFlags;
    pNewFrame->m_bActivate = (m_nOpenFlags & OPENFLAG_FOREGROUND) != 0;
    pNewView->m_bForeground = !(m_nOpenFlags & OPENFLAG_BACKGROUND) &&
                              ((g_pMainFrame && g_pMainFrame->m_bActiveNew) || (m_nOpenFlags & OPENFLAG_FOREGROUND));
}

// The gestures' ring of strokes comes with the mouse gestures.

void CPellbrookView::RestoreDownloadFlags()
{
    m_dwDownloadFlags = m_dwAppliedDownloadFlags;
}

void CPellbrookView::SetDownloadFlags(DWORD dwFlags)
{
    m_bExplicitDownloadFlags = TRUE;
    m_dwDownloadFlags = dwFlags;
    m_dwAppliedDownloadFlags = dwFlags;
}

void CPellbrookView::SetZoneDownloadFlags()
{
    m_dwDownloadFlags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
}

void CPellbrookView::ApplyDownloadFlags()
{
    m_dwAppliedDownloadFlags = m_dwDownloadFlags;
    // The page reads its flags again through the download-control ambient property.
    if (PagePtr<IPageDocument> pDoc = GetHtmlDocument())
        pDoc->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
}


BOOL CPellbrookView::GetDownloadControl(DWORD* pdwFlags)
{
    *pdwFlags = m_dwDownloadFlags;
    if (g_pMainFrame && g_pMainFrame->m_bDisDownActivex)
        *pdwFlags |= DLCTL_NO_DLACTIVEXCTLS;
    return TRUE;
}

// ---- opening and navigating ----------------------------------------------------------------

void CPellbrookView::OpenFirstPage(int nKind, LPCTSTR lpszUrl)
{
    m_bProgramNavigate = TRUE;
    OnInitialUpdate();
    m_bUserNavigate = TRUE;
    if (nKind == PAGE_KIND_HOME) {
        GoHome();
    } else if (nKind == PAGE_KIND_URL && lpszUrl && *lpszUrl) {
        CString strUrl = lpszUrl;
        Navigate2(strUrl);
        m_strUrl = strUrl;
    } else {
        m_strUrl = "about:blank";
        Navigate2("about:blank");
    }
    // The template copied from the source page stays only for pages the caller navigates.
    if (g_pMainFrame)
        m_strWebProxy = g_pMainFrame->m_strDefaultWebProxy;
}

void CPellbrookView::Navigate(LPCTSTR lpszUrl, DWORD dwFlags, LPCTSTR lpszTargetFrame, LPCTSTR lpszHeaders,
                              LPVOID lpvPostData, DWORD dwPostDataLen, BOOL bOnlyIfProxied)
{
    NavigateInternal(lpszUrl, dwFlags, lpszTargetFrame, lpszHeaders, lpvPostData, dwPostDataLen, bOnlyIfProxied, TRUE);
}

void CPellbrookView::NavigateInternal(LPCTSTR lpszUrl, DWORD dwFlags, LPCTSTR lpszTargetFrame, LPCTSTR lpszHeaders,
                                      LPVOID lpvPostData, DWORD dwPostDataLen, BOOL bOnlyIfProxied, BOOL bUser)
{
    CString strUrl = lpszUrl ? lpszUrl : "";
    m_strUrl = strUrl;
    m_bProgramNavigate = TRUE;
    bool bRewritten = false;
    if (m_bWebProxy) {
        if (m_strWebProxy.IsEmpty() && g_pMainFrame)
            m_strWebProxy = g_pMainFrame->m_strDefaultWebProxy;
        strUrl = ApplyWebProxy(strUrl, m_strWebProxy, &bRewritten);
    }
    if (bRewritten || !bOnlyIfProxied) {
        m_bUserNavigate = bUser;
        Navigate2(strUrl, dwFlags, lpszTargetFrame, lpszHeaders, lpvPostData, dwPostDataLen);
    }
    m_nProgress = -1;
}

void CPellbrookView::GetLinkAtPoint(CString& strResult, CPoint pt)
{
    strResult.Empty();
    PagePtr<IPageDocument> pDoc = GetHtmlDocument();
    if (!pDoc)
        return;
    // The point is the view's; the document counts from the engine's window.
    if (m_wndBrowser.m_hWnd)
        ::MapWindowPoints(m_hWnd, m_wndBrowser.m_hWnd, &pt, 1);
    PagePtr<IPageElement> pElement = pDoc->ElementFromPoint(pt.x, pt.y);
    // A page nests anchors only so deep; the walk stops at the document.
    for (int nDepth = 0; pElement && nDepth < 1000; nDepth++) {
        if (pElement->GetTagName() == "A") {
            strResult = pElement->GetHref();
            return;
        }
        pElement = pElement->GetParentElement();
    }
}

void CPellbrookView::ShowBodyScrollBars()
{
    PagePtr<IPageDocument> pDoc = GetHtmlDocument();
    PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
    if (pBody)
        pBody->SetScroll("yes");
}

void CPellbrookView::Refresh()
{
    if (m_strUrl == "about:blank")
        return;
    CMainFrame* pMain = g_pMainFrame;
    if (pMain && m_nTabImage == TAB_IMAGE_NONE && pMain->m_nTabStyle == 2)
        pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
    SetPageTabImage(TAB_IMAGE_LOADING1);
    if (!StartsWith(m_strUrl, "res://")) {
        m_bForbidNavigate = FALSE;
        Refresh2(0);
        return;
    }
    // An error page stands for the address after its '#'.
    CString strUrl = m_strUrl;
    int nHash = strUrl.Find('#', 1);
    if (nHash > 0)
        strUrl = strUrl.Mid(nHash + 1);
    if (StartsWith(strUrl, "file:")) {
        strUrl.Replace('\\', '/');
        if (strUrl.Find("file:///") < 0)
            strUrl.Replace("file://", "file:///");
    }
    if (pMain && m_bForeground)
        pMain->SetAddressText(strUrl);
    Navigate2(strUrl);
}

// ---- the navigation policy -----------------------------------------------------------------

BOOL CPellbrookView::IsShownLocal() const
{
    return m_strShownUrl.IsEmpty() ? m_bFromLocalPage : IsLocalPageAddress(m_strShownUrl);
}

BOOL CPellbrookView::OpenElsewhere(LPCTSTR lpszURL, BOOL bUser, BOOL* pbCancel)
{
    CMainFrame* pMain = g_pMainFrame;
    CString strUrl = lpszURL;

    if (m_bForbidNavigate) {
        *pbCancel = TRUE;
        return TRUE;
    }
    if (pMain->m_nManagerIndex && pMain->IsDownloadManagerType(strUrl)) {
        *pbCancel = TRUE;
        pMain->SendToDownloadManager(strUrl, GetChildFrame());
        return TRUE;
    }
    if (pMain->m_nFtpOpenType && ::GetKeyState(VK_CONTROL) >= 0 &&
        (StartsWith(strUrl, "ftp://") || StartsWith(strUrl, "ftp."))) {
        OpenFtpUrl(strUrl);
        *pbCancel = TRUE;
        return TRUE;
    }
    // Local folders go to the shell, but only for the user's own navigations
    // and local pages: a web page neither opens nor shows the user's folders
    // and shares. It is the engines' zone rule; they keep it for every other
    // local address, knowing a page's own navigation from a travel in history.
    if (pMain->m_bOpenFolderOut && IsOutsideFolderAddress(strUrl)) {
        if (kvengine::MayReach(bUser || IsShownLocal(), (LPCTSTR)strUrl))
            CMainFrame::ShellOpen(strUrl);
        *pbCancel = TRUE;
        return TRUE;
    }
    return FALSE;
}

void CPellbrookView::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, BOOL bPostData, LPCTSTR, BOOL* pbCancel)
{
    *pbCancel = FALSE;
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    CString strUrl = lpszURL;
    CChildFrame* pFrame = GetChildFrame();
    BOOL bUser = m_bUserNavigate;
    m_bUserNavigate = FALSE;

    if (OpenElsewhere(strUrl, bUser, pbCancel))
        return;

    m_bAutoRunDone = FALSE;
    m_strFindKeyword.Empty();
    // The next page shows no colours: its first Highlight colours, not uncolours.
    m_bHighlighted = FALSE;
    pMain->m_strNavigateUrl = strUrl;
    CString n = pMain->PathToFileUrl(strUrl);

    if (pMain->m_nDownAll && !m_bExplicitDownloadFlags) {
        int nOld = pMain->ClassifyUrl(m_strUrl);
        int nNew = pMain->ClassifyUrl(strUrl);
        switch (DecideZoneDownload(pMain->m_nDownAll, nOld, nNew, IsSamePageAddress(n, m_strUrl))) {
        case ZoneDownload::Restore:
            RestoreDownloadFlags();
            break;
        case ZoneDownload::SetZoneFlags:
            SetZoneDownloadFlags();
            break;
        case ZoneDownload::Nothing:
            break;
        }
    }

    // The page just sent this address to a new page: no second load here.
    double t = SecondsSinceLastClick();
    if (strUrl == m_strLastNewWindowUrl && t > 0 && t < pMain->m_dPopupBound) {
        m_strLastNewWindowUrl.Empty();
        *pbCancel = TRUE;
        return;
    }
    m_strLastNewWindowUrl.Empty();

    if (g_bLinkInNewWindow || IsLocked() || m_nOpenFlags) {
        BOOL bToNewPage = FALSE;
        LARGE_INTEGER liFrequency = s_pfnFrequency();
        if (m_liLastClick.LowPart != 0 && !bPostData && liFrequency.QuadPart != 0) {
            if (t > 0 && t < pMain->m_dPopupBound) {
                int nTab = g_bKillPop && g_bKillDupWin ? pMain->FindTabByUrl(strUrl, pFrame) : -1;
                CChildFrame* pOther = nTab >= 0 ? pMain->GetTabFrame(nTab) : nullptr;
                if (pOther) {
                    *pbCancel = TRUE;
                    if (pOther != pFrame)
                        pMain->MDIActivate(pOther);
                } else {
                    bToNewPage = TRUE;
                }
            } else {
                m_liLastClick.QuadPart = 0;
            }
        }
        if (bToNewPage && !m_bProgramNavigate) {
            if (IsScriptAddress(strUrl)) {
                // Scripts run in the page that holds them.
            } else if (IsMailAddress(strUrl) || IsInPageAnchor(strUrl, m_strUrl)) {
                m_nOpenFlags = 0;
            } else if (CChildFrame* pNewFrame = pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_BLANK, nullptr, this,
                                                               FALSE)) {
                CPellbrookView* pNewView = pNewFrame->m_pView;
                pNewView->m_dwDownloadFlags = m_dwDownloadFlags;
                pNewView->m_bNewWindow = FALSE;
                pNewView->m_bProgramNavigate = TRUE;
                pNewView->m_nProgress = 0;
                PassOpenFlags(pNewFrame, pNewView);
                m_nOpenFlags = 0;
                // The page's link, not the user's address: it opens no folder
                // unless this page is a local one.
                pNewView->m_bFromLocalPage = IsShownLocal();
                // Set before the new page navigates: its navigation can run
                // dialogs, and this page may be gone when it returns.
                *pbCancel = TRUE;
                m_strLastNewWindowUrl = strUrl;
                pNewView->NavigateInternal(strUrl, 0, nullptr, nullptr, nullptr, 0, FALSE, FALSE);
                return;
            }
        }
    }

    m_bProgramNavigate = FALSE;

    BOOL bListBlocked = FALSE;
    if (g_bKillPop && g_bKillListWin && strUrl != "about:blank" && n != m_strUrl) {
        if (pMain->IsPopupFiltered(n) && pMain->ConfirmPopupBlock(n, FALSE)) {
            *pbCancel = TRUE;
            m_bPopupBlocked = TRUE;
            m_strBlockedUrl = n;
            m_nProgress = -1;
            pMain->LogFilteredItem(n, 2);
            bListBlocked = TRUE;
        } else {
            m_nProgress = 0;
            MarkLoading(strUrl);
        }
    }

    if (g_bKillPop && g_bKillDupWin && m_nDupChecks && !m_bPopupBlocked && m_bNewWindow &&
        strUrl != "about:blank") {
        m_nDupChecks--;
        int nTab = pMain->FindTabByUrl(n, pFrame);
        if (nTab >= 0) {
            *pbCancel = TRUE;
            m_bPopupBlocked = TRUE;
            m_strBlockedUrl = n;
            m_nDupChecks = 0;
            m_nProgress = -1;
            CChildFrame* pOther = pMain->GetTabFrame(nTab);
            if (pOther && pOther != pFrame)
                pMain->MDIActivate(pOther);
        } else {
            m_nProgress = 0;
            MarkLoading(strUrl);
        }
    }

    if (*pbCancel) {
        m_bFromPopup = FALSE;
        if (bListBlocked)
            CloseBlocked();
    }

    if (m_bFromPopup) {
        m_bFromPopup = FALSE;
        if (pMain->IsNotPopupException(n) && pMain->ConfirmPopupBlock(n, TRUE)) {
            *pbCancel = TRUE;
            m_bPopupBlocked = TRUE;
            m_strBlockedUrl = n;
            m_nProgress = -1;
            CloseBlocked();
            pMain->LogFilteredItem(n, 0);
            return;
        }
    }

    if (!StartsWith(strUrl, "https"))
        m_bSecure = FALSE;
    if (m_bForeground)
        pMain->SetSecureFlag(m_bSecure);

    if (!m_bPopupBlocked && m_bActivateOnNavigate && pFrame && !(pFrame->m_nOpenFlags & OPENFLAG_BACKGROUND) &&
        (pMain->m_bActiveNew || pFrame->m_bActivate)) {
        pMain->MDIActivate(pFrame);
        pMain->SelectTab(pMain->FindTab(pFrame));
        pFrame->m_bActivate = FALSE;
    }
    m_bActivateOnNavigate = FALSE;

    if (!m_bPopupBlocked && m_bFirstNavigate && pFrame) {
        pFrame->ShowPageFrame();
        m_bFirstNavigate = FALSE;
        pMain->InsertTab(pFrame, -1, nullptr);
        if (!(pFrame->m_nOpenFlags & OPENFLAG_BACKGROUND) && (pMain->m_bActiveNew || pFrame->m_bActivate)) {
            pMain->MDIActivate(pFrame);
            pMain->SelectTab(pMain->FindTab(pFrame));
            pFrame->m_bActivate = FALSE;
        }
        pFrame->m_nOpenFlags = 0;
        SetPageTabImage(TAB_IMAGE_START);
        if (pMain->m_nTabStyle == 2)
            pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
        pMain->PostUpdateTabTips();
    }
}

void CPellbrookView::OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel)
{
    *ppDisp = nullptr;
    *pbCancel = TRUE;
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;

    if (g_bKillPop && g_bKillAutoWin) {
        if (m_bClosing)
            return;
        if (s_pfnFrequency().QuadPart != 0) {
            NewWindowFacts facts;
            facts.t = SecondsSinceLastClick();
            facts.bound = pMain->m_dPopupBound;
            if (NeedsLinkAtClick(facts.t, facts.bound, m_bClickPending != 0, m_nProgress)) {
                if (m_nProgress >= 0)
                    GetLinkAtPoint(facts.link, m_ptClick);
                else if (GetBusy())
                    m_nProgress = 0;
            }
            facts.clickPending = m_bClickPending != 0;
            facts.progress = m_nProgress;
            facts.lastButton = m_nLastButton;
            facts.filterRefresh = pMain->m_bFilterRefresh != 0;
            if (facts.filterRefresh && facts.lastButton != 0 && facts.lastButton != 2)
                GetLinkAtPoint(facts.lastClickLink, pMain->m_ptLastClick);
            NewWindowDecision decision = DecideNewWindow(facts);
            if (decision.resetLastButton)
                m_nLastButton = 0;
            if (decision.verdict == NewWindowVerdict::Block) {
                if (pMain->m_bOutputSaveFilter) {
                    // It opens after all, marked, so that its address is tested and logged.
                    pMain->m_bCheckNextPopup = TRUE;
                } else {
                    pMain->m_nFilteredCount++;
                    if (pMain->m_bPlayPopupFilterSound)
                        s_pfnPlaySound(theApp.m_strAppDir + "Resource\\PopFilter.wav");
                    return;
                }
            }
        }
    }

    m_bClickPending = FALSE;
    CChildFrame* pNewFrame = pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_BLANK, nullptr, this, FALSE);
    if (!pNewFrame || !pNewFrame->m_pView) {
        // The mark is for the window that opens; none did.
        pMain->m_bCheckNextPopup = FALSE;
        return;
    }
    CPellbrookView* pNewView = pNewFrame->m_pView;
    pNewView->m_bFromLocalPage = IsShownLocal();
    if (pMain->m_bCheckNextPopup) {
        pNewView->m_bFromPopup = TRUE;
        pMain->m_bCheckNextPopup = FALSE;
    }
    if (m_nOpenFlags) {
        PassOpenFlags(pNewFrame, pNewView);
        m_nOpenFlags = 0;
    }
    if (CChildFrame* pFrame = GetChildFrame()) {
        if (pFrame->m_pPopupFrame != pNewFrame) {
            pFrame->m_pPopupFrame = pNewFrame;
            pFrame->m_liPopupTime = s_pfnNow();
        } else {
            pFrame->m_pPopupFrame = nullptr;
        }
    }
    pNewView->m_dwDownloadFlags = m_dwDownloadFlags;
    pNewView->m_bNewWindow = TRUE;
    pNewView->m_bPopupBlocked = FALSE;
    pNewView->m_bClosing = FALSE;
    pNewView->m_nDupChecks = 1;
    pNewView->m_nProgress = 0;
    *ppDisp = pNewView->GetApplication();
    if (*ppDisp)
        *pbCancel = FALSE;
}

void CPellbrookView::OnParentNotify(UINT message, LPARAM lParam)
{
    CFixedHtmlView::OnParentNotify(message, lParam);
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && message != WM_MBUTTONDOWN)
        return;
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
    pMain->m_ptLastClick = pt;
    m_liLastMouseDown = s_pfnNow();
    if (message == WM_MBUTTONDOWN)
        return;

    UINT nCommand = message == WM_LBUTTONDOWN ? (UINT)pMain->m_nLButtonDown : (UINT)pMain->m_nRButtonDown;
    if (nCommand && RunMouseCommand(nCommand)) {
        if (nCommand == ID_TOOLS_OPEN_LINK || nCommand == ID_TOOLS_OPEN_LINK_FOREGROUND ||
            nCommand == ID_TOOLS_OPEN_LINK_BACKGROUND) {
            m_liLastClick = s_pfnNow();
            m_bClickPending = TRUE;
        }
        if (message == WM_RBUTTONDOWN) {
            SetCapture();
            m_bMouseCaptured = TRUE;
            pMain->m_bReplayRightClick = FALSE;
        }
        return;
    }

    if (g_bLinkInNewWindow || IsLocked() || g_bKillAutoWin) {
        if (message == WM_LBUTTONDOWN) {
            m_liLastClick = s_pfnNow();
            m_nLastButton = 0;
            m_bClickPending = TRUE;
            m_ptClick = pt;
            return;
        }
        m_liLastRightClick = s_pfnNow();
        m_nLastButton = 1;
        m_bClickPending = FALSE;
    }

    if (message == WM_RBUTTONDOWN && (pMain->m_bRMouseDrag || pMain->m_bRMouseGesture)) {
        SetCapture();
        m_ptGesture = pt;
        m_ptDragStart = pt;
        m_bMouseCaptured = TRUE;
        ClearGestureRing();
        pMain->m_bReplayRightClick = TRUE;
    }
}

// ---- what the page reports -----------------------------------------------------------------

void CPellbrookView::OnNavigateComplete2(LPCTSTR)
{
    CMainFrame* pMain = g_pMainFrame;
    CString u;
    GetLocationURL(u);
    CChildFrame* pFrame = GetChildFrame();
    if (!m_bClosing && ((m_bPopupBlocked && m_bNewWindow) || !IsFrameShown(pFrame)) && !u.IsEmpty()) {
        BOOL bClose = !IsFrameShown(pFrame) || (pMain && !IsFrameShown(pMain)) || u == "about:NavigationCanceled" ||
                      u == m_strBlockedUrl;
        CString strCancelled = "navcancl.htm#" + m_strBlockedUrl;
        if (u.GetLength() >= strCancelled.GetLength() && u.Right(strCancelled.GetLength()) == strCancelled)
            bClose = TRUE;
        if (bClose) {
            if (pFrame)
                pFrame->PostMessage(WM_CLOSE);
            m_bClosing = TRUE;
            m_bPopupBlocked = FALSE;
        }
    }
    if (m_bClosing)
        return;
    if (!u.IsEmpty())
        m_strShownUrl = u;
    g_bOpenPagesChanged = TRUE;
    if (StartsWith(u, "https")) {
        PagePtr<IPageDocument> pDoc = GetHtmlDocument();
        m_bSecure = pDoc && IsSecureProtocolText(pDoc->GetProtocol());
        if (m_bForeground && pMain)
            pMain->SetSecureFlag(m_bSecure);
    }
}

void CPellbrookView::OnDocumentComplete(LPCTSTR lpszURL)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    CChildFrame* pFrame = GetChildFrame();
    CString u;
    GetLocationURL(u);
    if (u.IsEmpty())
        u = lpszURL;
    if (!u.IsEmpty())
        m_strUrl = u;
    CString n = pMain->PathToFileUrl(u);

    if (g_bKillPop && g_bKillListWin && !m_bClosing && !m_bPopupBlocked && !u.IsEmpty() && n == m_strUrl) {
        if (pMain->IsPopupFiltered(n) && pMain->ConfirmPopupBlock(n, FALSE)) {
            m_bPopupBlocked = TRUE;
            m_strBlockedUrl = n;
            m_nProgress = -10;
            CloseBlocked();
            pMain->LogFilteredItem(n, 2);
            return;
        }
    }

    if (!m_pTopDispatch) {
        m_nProgress = -10;
        if (m_bForeground && !u.IsEmpty()) {
            CString strShown = u;
            if (pMain->m_nBlankMonitorClip && u == "about:blank") {
                CString strClip = GetClipboardText();
                if (!strClip.IsEmpty() && (pMain->m_nBlankMonitorClip == 2 || IsUrlLikeLink(strClip)))
                    strShown = strClip;
            }
            pMain->SetAddressText(strShown);
            g_nForegroundProgress = -1;
        }
        if (m_bForeground) {
            int nTab = GetTabIndex();
            int nImage = nTab >= 0 ? pMain->GetTabImage(nTab) : TAB_IMAGE_NONE;
            SetPageTabImage(FinishedForegroundTabImage(nImage, IsLocked() != 0, IsProtected() != 0));
            BOOL bAutoScroll = m_bAutoScroll || pMain->m_bAutoScrollAll;
            BOOL bComplete = m_nProgress == 100 || m_nProgress < 0;
            if (!m_nScrollTimer && bAutoScroll && m_nScrollSpeed && (bComplete || !m_bAutoScrollAfterDL))
                StartAutoScrollTimer();
        } else if (m_strUrl != "about:blank") {
            SetPageTabImage(TAB_IMAGE_UNREAD);
        }
        if (pMain->m_nTabStyle == 2)
            pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
        // A locked start page is put back whatever it became, about:blank too.
        if (g_bLockHomepage) {
            CString strStart;
            pMain->GetIEStartPage(strStart);
            if (strStart != pMain->m_strHomePage)
                pMain->SetIEStartPage(pMain->m_strHomePage);
        }
        if (s_pfnPageComplete)
            s_pfnPageComplete(this);
    }

    if (m_bNewWindow && (m_nProgress == 100 || m_nProgress < 0))
        ShowBodyScrollBars();
    if (g_bAutoSetBG)
        pMain->SetPageBackground(pFrame);
    if (pMain->m_bAutoRunExternal && !m_bAutoRunDone) {
        pMain->RunSelectedTools(pFrame, TRUE);
        m_bAutoRunDone = TRUE;
    }
    if (m_strUrl != "about:blank" && pMain->m_bReloadUnShownImage)
        pMain->RunReloadImagesScript(pFrame);
}

void CPellbrookView::OnTitleChange(LPCTSTR lpszText)
{
    CMainFrame* pMain = g_pMainFrame;
    CChildFrame* pFrame = GetChildFrame();
    CString strTitle = lpszText;
    if (pFrame) {
        if (!pMain || !pMain->m_bForbidMainTitle)
            pFrame->SetFrameText(pFrame->m_strFixedTitle.IsEmpty() ? strTitle : pFrame->m_strFixedTitle);
        pFrame->m_strTitle = strTitle;
    }

    CString u;
    GetLocationURL(u);
    BOOL bChanged = !u.IsEmpty() && u != m_strUrl;
    if (bChanged)
        m_strUrl = u;
    if (!m_pTravelLog) {
        if (!u.IsEmpty())
            TrackHistory(u);
        if (!strTitle.IsEmpty() && m_nHistoryPos >= 0 && m_nHistoryPos < m_arrHistoryTitles.GetSize())
            m_arrHistoryTitles[m_nHistoryPos] = strTitle;
    }
    if (!pMain)
        return;

    if (pFrame && pFrame->m_strFixedTitle.IsEmpty()) {
        int nTab = GetTabIndex();
        if (nTab >= 0) {
            CString strCaption;
            if (g_bShowIndex)
                strCaption.Format("%d-%s", nTab + 1, (LPCTSTR)strTitle);
            else
                strCaption = strTitle;
            pMain->SetTabText(strCaption, nTab);
        }
    }
    if (bChanged && m_bForeground)
        pMain->SetAddressText(u);
    if (!pMain->m_bAutoTab)
        pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
}

void CPellbrookView::OnProgressChange(long nProgress, long nProgressMax)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    int nOld = m_nProgress;
    m_nProgress = ProgressPercent(nProgress, nProgressMax);

    if (m_bForeground) {
        g_nForegroundProgress = m_nProgress;
        if (m_bAutoScroll || pMain->m_bAutoScrollAll) {
            BOOL bComplete = m_nProgress == 100 || m_nProgress < 0;
            if (!m_nScrollTimer) {
                if (m_nScrollSpeed && (bComplete || !m_bAutoScrollAfterDL))
                    StartAutoScrollTimer();
            } else if (m_nProgress > 0 && m_nProgress < 20) {
                StopAutoScroll();
            }
        }
    }

    int nOldImage = m_nTabImage;
    int nImage = m_nProgress >= 0 ? LoadingTabImage(m_nProgress) : TAB_IMAGE_NONE;
    if (!(m_nProgress >= 0 && nImage == m_nTabImage)) {
        if (m_nProgress >= 0) {
            SetPageTabImage(nImage);
        } else if (!m_bForeground) {
            if (nProgress == 0 && nProgressMax == 0 && m_strUrl != "about:blank")
                SetPageTabImage(TAB_IMAGE_UNREAD);
        } else {
            SetPageTabImage(FinishedForegroundTabImage(m_nTabImage, IsLocked() != 0, IsProtected() != 0));
        }
    }
    if ((long long)nOld * m_nProgress <= 0 && m_nTabImage != nOldImage && (long long)m_nTabImage * nOldImage <= 0 &&
        pMain->m_nTabStyle == 2)
        pMain->PostMessage(WM_RECALC_TAB_BAR, 0);

    if (nProgress == 0 && nProgressMax == 0) {
        CChildFrame* pActive = pMain->GetActiveChildFrame();
        if (pMain->m_bFrameActive && pActive) {
            if (pActive == GetChildFrame() && m_strUrl == "about:blank")
                pMain->FocusAddressBox();
            else if (!pMain->IsAddressOrSearchFocused() && IsWindowVisible())
                pActive->FocusPage();
        }
        if (m_strUrl != "about:blank") {
            if (pMain->m_bUseFlyingFilter)
                pMain->RunFlyingFilter(GetChildFrame());
            if (pMain->m_bKillBlank && pMain->m_bUseUrlFilter)
                pMain->RunAdContentScript(GetChildFrame());
        }
    }
}

void CPellbrookView::OnStatusTextChange(LPCTSTR lpszText)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!m_bForeground || !pMain)
        return;
    CString strText = lpszText ? lpszText : "";
    if (g_bDisScrollText && !strText.IsEmpty() && !IsShownStatusText(strText))
        return;
    if (!(strText.IsEmpty() && pMain->m_bStatusTextEmpty))
        pMain->SetStatusText(strText);
    pMain->m_bStatusTextEmpty = strText.IsEmpty();
}

void CPellbrookView::OnCommandStateChange(long nCommand, BOOL bEnable)
{
    if (nCommand == CSC_NAVIGATEBACK)
        m_bCanGoBack = bEnable;
    else if (nCommand == CSC_NAVIGATEFORWARD)
        m_bCanGoForward = bEnable;
}

// ---- back and forward ----------------------------------------------------------------------

void CPellbrookView::OnViewGoBack()
{
    if (m_bCanGoBack)
        GoBack(1);
}

void CPellbrookView::OnViewGoForward()
{
    if (m_bCanGoForward)
        GoForward(1);
}

void CPellbrookView::OnUpdateViewGoBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bCanGoBack);
}

void CPellbrookView::OnUpdateViewGoForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bCanGoForward);
}
