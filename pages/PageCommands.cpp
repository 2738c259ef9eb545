// The commands of the active page: edit and save through the engine, the
// document's own commands, the download-control toggles, the web proxy
// switch, auto scroll and auto refresh with their timers, page zoom, and
// the sizing that keeps the engine's window 2 pixels beyond the view.
#include "pages/PellbrookView.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/RefreshDlg.h"
#include "pages/core/PageCommandRules.h"
#include "res/resource.h"

#include <cstdlib>
#include <cstring>

namespace {

// The burst of a paged auto scroll runs on its own quick timer.
const UINT_PTR kBurstTimerId = 2133;

// The high bit of the key state is the "down" bit and makes the SHORT negative; the low bit is
// only the toggle state and must not count.
BOOL IsCtrlDown()
{
    return ::GetKeyState(VK_CONTROL) < 0;
}

// Scrolling is on through the page's own switch or the main frame's switch for all pages, so
// clearing one does not stop a page that the other still holds on.
BOOL IsScrollingOn(const CPellbrookView* pView)
{
    return pView->m_bAutoScroll || (g_pMainFrame && g_pMainFrame->m_bAutoScrollAll);
}

// True only for pages that are to wait for their download, while progress is 0 to 99. A negative
// value means no load is running, and 100 means it is done.
BOOL IsLoadingAfterDownload(const CPellbrookView* pView)
{
    return pView->m_bAutoScrollAfterDL && pView->m_nProgress >= 0 && pView->m_nProgress <= 99;
}

// The control's document window, depth first among hWnd's children.
HWND FindChildOfClass(HWND hWnd, const char* pszClass)
{
    // Each child's subtree is searched before its next sibling. Class names are compared exactly,
    // and names of 64 characters or more are cut by the buffer, so they cannot be found.
    for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        char szClass[64] = "";
        ::GetClassNameA(hChild, szClass, sizeof szClass);
        if (std::strcmp(szClass, pszClass) == 0)
            return hChild;
        if (HWND hFound = FindChildOfClass(hChild, pszClass))
            return hFound;
    }
    return nullptr;
}

} // namespace

// ---- edit, save and the document's commands ------------------------------------------------

void CPellbrookView::ExecEdit(OLECMDID nCmd, OLECMDEXECOPT nOption)
{
    ExecWB(nCmd, nOption, nullptr, nullptr);
}

void CPellbrookView::OnEditCopy() { ExecEdit(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER); }
void CPellbrookView::OnEditCut() { ExecEdit(OLECMDID_CUT, OLECMDEXECOPT_DONTPROMPTUSER); }
void CPellbrookView::OnEditPaste() { ExecEdit(OLECMDID_PASTE, OLECMDEXECOPT_DONTPROMPTUSER); }
void CPellbrookView::OnEditSelectAll() { ExecEdit(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER); }
// Both save commands send the same SAVEAS and differ only in the prompt option.
void CPellbrookView::OnFileSavePageAs() { ExecEdit(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT); }
void CPellbrookView::OnFileSaveHtml() { ExecEdit(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER); }

void CPellbrookView::OnEditFind()
{
    if (g_pMainFrame)
        g_pMainFrame->OnFindInPage();
}

void CPellbrookView::OnFilePrintSetup() { ExecDocCommand(IDM_PAGE_PAGESETUP); }
void CPellbrookView::OnFileProperty() { ExecDocCommand(IDM_PAGE_PROPERTIES); }

// Runs a command of the document itself and keeps its id and result in the view. Without a
// document nothing is run or recorded.
void CPellbrookView::ExecDocCommand(DWORD nCmdID)
{
    PagePtr<IPageDocument> pDoc = GetHtmlDocument();
    if (!pDoc)
        return;
    HRESULT hr = E_FAIL;
    // Print and page setup run their dialogs' loops: the page may close meanwhile.
    HWND hSelf = m_hWnd;
    try {
        // An exception out of the engine is turned into E_FAIL, so it is recorded like any other
        // failure.
        hr = pDoc->Exec(nullptr, nCmdID, 0, nullptr, nullptr);
    } catch (...) {
        hr = E_FAIL;
    }
    // If the page was closed inside Exec, this object may be gone. The check compares the pointer
    // without reading a member, and it must come before the two writes below.
    if (CWnd::FromHandlePermanent(hSelf) != this)
        return;
    m_nLastDocCommand = nCmdID;
    m_hrLastDocCommand = hr;
}

void CPellbrookView::OnFileImportExport()
{
    // Sent to the engine's inner window, which exists only while a document is shown; without it
    // the command does nothing.
    if (HWND hDocView = FindChildOfClass(m_hWnd, "Shell DocObject View"))
        ::SendMessageA(hDocView, WM_COMMAND, 374, 0);
}

// ---- download control and the web proxy ---------------------------------------------------

void CPellbrookView::OnDownloadToggle(UINT nID)
{
    // The new flags are stored and applied before the refresh, so that the reload already runs
    // under them. Ctrl is read here and passed on to the rule that decides about the flags and the
    // reload.
    DownloadToggle t = ToggleDownloadFlag(nID, m_dwDownloadFlags, IsCtrlDown() != 0);
    m_dwDownloadFlags = t.dwFlags;
    ApplyDownloadFlags();
    if (t.bReload)
        Refresh();
}

void CPellbrookView::OnUpdateDownloadToggle(CCmdUI* pCmdUI)
{
    int nCheck = IsDownloadToggleChecked(pCmdUI->m_nID, m_dwDownloadFlags) ? 1 : 0;
    if (pCmdUI->m_nID == ID_TOOLS_DLCTL_IMAGES && g_pMainFrame)
        g_pMainFrame->SetCmdUICheck(pCmdUI, nCheck);
    else
        pCmdUI->SetCheck(nCheck);
}

// Switching off takes effect without a reload. Switching on needs an address: the page's own or
// else the main frame's default, which the page then keeps.
void CPellbrookView::OnToolsProxyEnableWeb()
{
    if (m_bWebProxy) {
        m_bWebProxy = FALSE;
        return;
    }
    m_bWebProxy = TRUE;
    if (m_strWebProxy.IsEmpty() && g_pMainFrame)
        m_strWebProxy = g_pMainFrame->m_strDefaultWebProxy;
    // With no proxy to use, the switch goes back off before the message appears, so the menu never
    // shows it as on meanwhile.
    if (m_strWebProxy.IsEmpty()) {
        m_bWebProxy = FALSE;
        LngMessageBox(IDS_SELECT_PROXY_FIRST, MB_OK);
        return;
    }
    if (!m_strUrl.IsEmpty() && m_strUrl != "about:blank") {
        // A copy is passed, so the call does not depend on m_strUrl staying unchanged while the
        // page navigates.
        CString strUrl = m_strUrl;
        Navigate(strUrl, 0, nullptr, nullptr, nullptr, 0, TRUE);
    }
}

void CPellbrookView::OnUpdateToolsProxyEnableWeb(CCmdUI* pCmdUI)
{
    if (g_pMainFrame)
        g_pMainFrame->SetCmdUICheck(pCmdUI, m_bWebProxy ? 1 : 0);
    else
        pCmdUI->SetCheck(m_bWebProxy ? 1 : 0);
}

// ---- auto scroll ---------------------------------------------------------------------------

void CPellbrookView::StartAutoScrollTimer()
{
    // Starts the timer from the page's own speed. It does not ask whether scrolling is on or the
    // page is loading; OnToolsAutoScrollCurrent does that first.
    BOOL bMouse = g_pMainFrame && g_pMainFrame->m_bMouseCtrlSpeed;
    int nPeriod = AutoScrollPeriod(g_fSpeedSeed, m_nScrollSpeed, bMouse != 0);
    if (nPeriod <= 0 || !m_hWnd)
        return;
    m_nScrollPeriod = nPeriod;
    m_nScrollTimer = SetTimer(TIMER_AUTO_SCROLL, (UINT)m_nScrollPeriod);
}

// Ends both timers and drops the rest of a burst. Without a window there is nothing to kill, but
// the ids are still cleared, since nonzero means "running" elsewhere.
void CPellbrookView::StopAutoScroll()
{
    if (m_nScrollTimer && m_hWnd)
        KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
    if (m_nBurstTimer && m_hWnd)
        KillTimer(m_nBurstTimer);
    m_nBurstTimer = 0;
    m_nBurstSteps = 0;
}

// Restarts scrolling from a clean state and returns the timer's id, or 0 if it did not start.
// nPeriod sets the pace only under mouse control; otherwise the page's speed does, and nPeriod
// matters only in that 0 prevents the start.
int CPellbrookView::StartAutoScroll(int nPeriod)
{
    StopAutoScroll();
    if (!IsScrollingOn(this))
        return 0;
    if (nPeriod == 0 || IsLoadingAfterDownload(this) || !m_hWnd)
        return 0;
    BOOL bMouse = g_pMainFrame && g_pMainFrame->m_bMouseCtrlSpeed;
    int nNew = bMouse ? nPeriod : AutoScrollPeriod(g_fSpeedSeed, m_nScrollSpeed, false);
    if (nNew <= 0)
        return 0;
    m_nScrollPeriod = nNew;
    m_nScrollTimer = SetTimer(TIMER_AUTO_SCROLL, (UINT)m_nScrollPeriod);
    return (int)m_nScrollTimer;
}

void CPellbrookView::OnToolsAutoScrollCurrent()
{
    m_bAutoScroll = !m_bAutoScroll;
    if (g_pMainFrame)
        g_pMainFrame->m_bUseAutoScroll = m_bAutoScroll;
    // A page still waiting for its download gets no timer here even though its switch is now on.
    // When switching off, the timer survives if the main frame's switch for all pages is on.
    if (!m_nScrollTimer && m_bAutoScroll && m_nScrollSpeed != 0) {
        if (!IsLoadingAfterDownload(this))
            StartAutoScrollTimer();
    } else if (!IsScrollingOn(this) && m_nScrollTimer) {
        StopAutoScroll();
    }
}

void CPellbrookView::OnUpdateToolsAutoScrollCurrent(CCmdUI* pCmdUI)
{
    if (g_pMainFrame)
        g_pMainFrame->SetCmdUICheck(pCmdUI, m_bAutoScroll ? 1 : 0);
    else
        pCmdUI->SetCheck(m_bAutoScroll ? 1 : 0);
}

void CPellbrookView::OnToolsAutoScrollAfterDownload()
{
    // The choice is copied to the main frame, where OpenUrl takes it as the default for pages
    // opened without a source page.
    m_bAutoScrollAfterDL = !m_bAutoScrollAfterDL;
    if (g_pMainFrame)
        g_pMainFrame->m_bAutoScrollAfterDL = m_bAutoScrollAfterDL;
}

void CPellbrookView::OnUpdateToolsAutoScrollAfterDownload(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoScrollAfterDL ? 1 : 0);
}

void CPellbrookView::OnUpdateToolsAutoScrollSpeed(CCmdUI* pCmdUI)
{
    // The fixed speeds have no effect while the mouse controls the speed, so they are greyed. Ids
    // and speeds run in step from 1: the SLOW item is speed 1, the next id speed 2.
    pCmdUI->Enable(!(g_pMainFrame && g_pMainFrame->m_bMouseCtrlSpeed));
    pCmdUI->SetCheck(m_nScrollSpeed == (int)(pCmdUI->m_nID - ID_TOOLS_AUTOSCROLL_SLOW) + 1 ? 1 : 0);
}

void CPellbrookView::OnUpdateToolsAutoScrollPage(CCmdUI* pCmdUI)
{
    static const int kPageOf[] = {0, 4, 2, 1};  // one line, quarter, half, one page
    int nPage = g_pMainFrame ? g_pMainFrame->m_nAutoScrollPage : 0;
    // The four menu ids must be consecutive, in the order of the table, as the difference is used
    // as an index without a check. The second item, for example, is checked when the divisor is 4,
    // a quarter page.
    pCmdUI->SetCheck(nPage == kPageOf[pCmdUI->m_nID - ID_TOOLS_AUTOSCROLL_ONE_LINE] ? 1 : 0);
}

void CPellbrookView::OnUpdateViewTextSize(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(pCmdUI->m_nID == (UINT)(ID_VIEW_TEXTSIZE_LARGEST + m_nTextSize) ? 1 : 0);
}

// One tick of the scroll timer. With divisor 0 it moves a single pixel; otherwise ticks are
// counted until a part of the page is due, which then goes out as a burst.
void CPellbrookView::AutoScrollStep()
{
    if (m_bClosing)
        return;
    int nDivisor = g_pMainFrame ? g_pMainFrame->m_nAutoScrollPage : 0;
    if (nDivisor == 0) {
        ScrollBy(0, 1);
        return;
    }
    // A burst still running counts no ticks: the next one waits for it.
    if (m_nBurstSteps > 0)
        return;
    CRect rc;
    GetClientRect(&rc);
    // The count lives in m_nScrollTicks between calls. A result of 0 means the part is not due
    // yet, so the page rests.
    int nSteps = CountPagedScrollTick(m_nScrollTicks, rc.Height(), nDivisor);
    if (nSteps <= 0)
        return;
    // The burst's steps go over quick ticks of their own, so that the window
    // answers in between.
    m_nBurstSteps = nSteps;
    // OnTimer works off m_nBurstSteps and kills this timer when none are left.
    if (!m_nBurstTimer)
        m_nBurstTimer = SetTimer(kBurstTimerId, kBurstTickMs);
}

// Derives the timer period from where the cursor stands in the view. The main frame must exist;
// OnTimer checks that before the call.
void CPellbrookView::FollowMouseSpeed()
{
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    CMainFrame* pMain = g_pMainFrame;
    int nNew = MouseScrollPeriod(pt.x, pt.y, rc.Width(), rc.Height(), pMain->m_nVScrollWidth, pMain->m_nHScrollHeight);
    if (nNew == m_nScrollPeriod)
        return;
    // Small differences are ignored, as restarting the timer for each of them would keep putting
    // off the next tick. A change to kMouseScrollPeriod goes through regardless, because from that
    // value on OnTimer stops scrolling.
    if (nNew != kMouseScrollPeriod && !MouseScrollPeriodChanged(m_nScrollPeriod, nNew))
        return;
    m_nScrollPeriod = nNew;
    // Setting a timer with an id already in use replaces it, so no second scroll timer appears.
    m_nScrollTimer = SetTimer(TIMER_AUTO_SCROLL, (UINT)m_nScrollPeriod);
}

// ---- auto refresh --------------------------------------------------------------------------

void CPellbrookView::StartRefreshTimer(UINT_PTR nID)
{
    // A period of 0 starts nothing and leaves m_nRefreshTimer as it was.
    unsigned nPeriod = AutoRefreshPeriod(m_nRefreshSeconds);
    if (!nPeriod)
        return;
    m_nRefreshTimer = SetTimer(nID, nPeriod);
}

void CPellbrookView::OnToolsAutoRefreshEnable()
{
    m_bAutoRefresh = !m_bAutoRefresh;
    if (m_bAutoRefresh) {
        // The id varies from one start to the next. With the Microsoft runtime, where rand() gives
        // at most 32767, the offset is 0 to 65, so the code must compare with m_nRefreshTimer and
        // not with the constant.
        if (!m_nRefreshTimer)
            StartRefreshTimer(TIMER_AUTO_REFRESH + std::rand() / 500);
    } else if (m_nRefreshTimer) {
        KillTimer(m_nRefreshTimer);
        m_nRefreshTimer = 0;
    }
}

void CPellbrookView::OnUpdateToolsAutoRefreshEnable(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoRefresh ? 1 : 0);
}

void CPellbrookView::OnToolsAutoRefreshSet()
{
    CRefreshDlg dlg(this);
    dlg.m_nSeconds = RefreshDialogSeconds(m_nRefreshSeconds);
    // Kept in a local, because after the modal loop the members can be read only once the view is
    // known to exist.
    HWND hSelf = m_hWnd;
    if (dlg.DoModal() != IDOK)
        return;
    // The box may outlast the page.
    if (CWnd::FromHandlePermanent(hSelf) != this)
        return;
    m_nRefreshSeconds = dlg.m_nSeconds;
    // The main frame remembers the interval too, not only this page.
    if (g_pMainFrame)
        g_pMainFrame->m_nAutoRefresh = dlg.m_nSeconds;
    if (m_bAutoRefresh) {
        // A running timer still has the old interval and possibly another id, so it is killed and
        // a new one started. With auto refresh off, only the number is stored.
        if (m_nRefreshTimer)
            KillTimer(m_nRefreshTimer);
        m_nRefreshTimer = 0;
        StartRefreshTimer(TIMER_AUTO_REFRESH);
    }
}

// ---- the timers ----------------------------------------------------------------------------

void CPellbrookView::OnTimer(UINT_PTR nIDEvent)
{
    // The ids are 0 while a timer is not running, hence the second test in each of these
    // conditions. Timers that match none of the three go to the base class.
    if (nIDEvent == m_nScrollTimer && m_nScrollTimer && IsScrollingOn(this)) {
        // At kMouseScrollPeriod or above, a tick scrolls nothing and serves only to look at the
        // mouse again, so that scrolling can resume when the cursor moves.
        if (m_nScrollPeriod < kMouseScrollPeriod)
            AutoScrollStep();
        if (g_pMainFrame && g_pMainFrame->m_bMouseCtrlSpeed)
            FollowMouseSpeed();
        return;
    }
    if (nIDEvent == m_nBurstTimer && m_nBurstTimer) {
        // Takes at most kBurstStepsPerTick steps: if that were 4, a burst of 10 would go out as 4,
        // 4 and 2. The closing flag is tested before each step, in case the page begins to close
        // in between.
        int nSteps = m_nBurstSteps < kBurstStepsPerTick ? m_nBurstSteps : kBurstStepsPerTick;
        m_nBurstSteps -= nSteps;
        for (int i = 0; i < nSteps && !m_bClosing; i++)
            ScrollBy(0, kBurstStepPixels);
        if (m_nBurstSteps <= 0) {
            KillTimer(m_nBurstTimer);
            m_nBurstTimer = 0;
            m_nBurstSteps = 0;
        }
        return;
    }
    if (nIDEvent == m_nRefreshTimer && m_nRefreshTimer && m_bAutoRefresh && !m_bClosing) {
        // A page in the foreground is reloaded only if the main frame's setting allows it.
        // Otherwise the tick is skipped but the timer runs on, so refreshing resumes once the page
        // is in the background.
        if (!m_bForeground || (g_pMainFrame && g_pMainFrame->m_bAutoRefreshActive))
            Refresh();
        return;
    }
    CFixedHtmlView::OnTimer(nIDEvent);
}

// ---- zoom ----------------------------------------------------------------------------------

void CPellbrookView::OnViewZoom(UINT nID)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    int nPercent = 100;
    switch (nID) {
    case ID_VIEW_ZOOM_50: nPercent = 50; break;
    case ID_VIEW_ZOOM_100: nPercent = 100; break;
    case ID_VIEW_ZOOM_150: nPercent = 150; break;
    default: {
        // The step goes from the body's own zoom, as its style says it.
        PagePtr<IPageDocument> pDoc = GetHtmlDocument();
        PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
        // Without a document or body the text is empty, and SteppedZoom gets that as its starting
        // point.
        CString strZoom = pBody ? StyleZoomText(pBody->GetAttribute("style")) : CString();
        nPercent = SteppedZoom(strZoom, nID == ID_VIEW_ZOOM_MORE);
        break;
    }
    }
    CString strScript;
    // The doubled signs leave one percent sign in the script: 150 gives zoom = "150%".
    strScript.Format("<script language=\"javascript\">document.body.style.zoom = \"%d%%\";</script>", nPercent);
    // Script errors are kept quiet only for this call. Reporting is set to TRUE afterwards,
    // whatever it was before.
    pMain->m_bReportScriptError = FALSE;
    pMain->RunScript(strScript);
    pMain->m_bReportScriptError = TRUE;
}

// ---- sizing --------------------------------------------------------------------------------

void CPellbrookView::FitBrowser(int cx, int cy, BOOL bMaximizedBranch)
{
    // Both must exist: the window for its position and the engine's object for the move. Size
    // messages can arrive before either does.
    if (!m_wndBrowser.m_hWnd || !m_pBrowserApp)
        return;
    CRect rc;
    ::GetWindowRect(m_wndBrowser.m_hWnd, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&rc, 2);
    // The rectangle is now in the view's coordinates, so -2, -2 means that the control already
    // sits in its place. FitControl then decides between a move and a change of width or height; a
    // negative size means leave it.
    ControlFit fit = FitControl(rc.left == -2 && rc.top == -2, GetWidth(), GetHeight(), cx, cy, bMaximizedBranch != 0);
    try {
        // For a view of 800 by 600 the rectangle runs from -2, -2 to 802, 602, so the control's
        // edges lie outside the visible area on all four sides.
        if (fit.bMove)
            m_pBrowserApp->MoveWindow(CRect(-2, -2, cx + 2, cy + 2));
        if (fit.nWidth >= 0)
            SetWidth(fit.nWidth);
        if (fit.nHeight >= 0)
            SetHeight(fit.nHeight);
    } catch (...) {
    }
}

void CPellbrookView::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    CChildFrame* pFrame = GetChildFrame();
    // Uses g_nPageMax as it was before this message; the new value is set only after this page has
    // been fitted.
    BOOL bMaximizedBranch = g_nPageMax == 1 && pFrame && pFrame->IsZoomed();
    FitBrowser(cx, cy, bMaximizedBranch);
    SizingAfter after =
        DecideSizingAfter(bMaximizedBranch != 0, pFrame && (pFrame->GetStyle() & WS_MAXIMIZE) != 0, g_nPageMax);
    g_nPageMax = after.nPageMax;
    if (!after.bResizeOthers || !g_pMainFrame || !g_pMainFrame->m_wndTabBar.m_hWnd)
        return;
    // A page window was minimized or restored on its own: the others follow.
    int nTabs = g_pMainFrame->m_wndTabBar.GetItemCount();
    // Here the new g_nPageMax applies. FitBrowser sizes the engine's window and not the views, so
    // this loop does not set off OnSize in the other pages. Tabs without a frame, view or window
    // are passed over.
    for (int i = 0; i < nTabs; i++) {
        CChildFrame* pOther = g_pMainFrame->GetTabFrame(i);
        if (!pOther || pOther == pFrame || !pOther->m_pView || !pOther->m_pView->m_hWnd)
            continue;
        CRect rcClient;
        pOther->GetClientRect(&rcClient);
        BOOL bOtherMax = g_nPageMax == 1 && pOther->IsZoomed();
        pOther->m_pView->FitBrowser(rcClient.Width(), rcClient.Height(), bOtherMax);
    }
}
