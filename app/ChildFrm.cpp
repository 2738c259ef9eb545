/*
 * Runs the life of one page window inside the main window, from the creation of its view to the
 * removal of its tab. Activation passes through OnMDIActivate, which asks for a password where one
 * is due and then brings the address box, the tab selection and the tab image in line with the
 * page. OnClose settles the user's question, the tab count and the successor before the window
 * goes, while OnDestroy cleans up after a frame that skipped that path. The handlers share
 * g_pLastActiveFrame, g_nForegroundProgress and g_nPageMax, and must expect the frame to vanish
 * while a dialog runs.
 */
#include "app/ChildFrm.h"
#include "app/Language.h"

#include "app/AppMessages.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/PasswordDlg.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

CChildFrame* g_pLastActiveFrame = nullptr;
int g_nForegroundProgress = -1;

namespace {

// The text is handed back whichever button ended the dialog, so a caller has to look at the result
// before using it.
int AskPasswordInDialog(CString& strPassword)
{
    CPasswordDlg dlg(g_pMainFrame);
    int nResult = (int)dlg.DoModal();
    strPassword = dlg.m_strPassword;
    return nResult;
}

BOOL MainFrameExists()
{
    return g_pMainFrame && g_pMainFrame->m_hWnd;
}

} // namespace

std::function<int(CString&)> CChildFrame::s_askPassword = AskPasswordInDialog;

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_CLOSE()
    ON_WM_MDIACTIVATE()
    ON_WM_SYSCOMMAND()
    ON_WM_SIZE()
    ON_WM_NCACTIVATE()
    ON_WM_NCPAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_FOCUS_PAGE, OnFocusPage)
END_MESSAGE_MAP()

CChildFrame::CChildFrame()
    : m_bActivatedByTab(FALSE), m_bActivate(FALSE), m_bMarked(FALSE), m_bLocked(FALSE), m_bProtected(FALSE),
      m_nTabIndex(0), m_nOpenFlags(0), m_pPopupFrame(nullptr), m_pView(nullptr)
{
    m_liPopupTime.QuadPart = 0;
}

CChildFrame::~CChildFrame()
{
    // OnDestroy clears the pointer too; this covers a frame object deleted without having had a
    // window.
    if (g_pLastActiveFrame == this)
        g_pLastActiveFrame = nullptr;
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1),
                                       ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_TRAY)));
    // Of the caller's style only WS_VISIBLE survives, so a frame can be created hidden and brought
    // up later by ShowPageFrame.
    cs.style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | (cs.style & WS_VISIBLE);
    cs.cx = 520;
    cs.cy = 320;

    // New page windows follow the active one: maximized exactly when it is.
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pActive = MainFrameExists() ? g_pMainFrame->MDIGetActive(&bMaximized) : nullptr;
    BOOL bMaximize;
    if (pActive) {
        bMaximize = bMaximized;
    } else {
        // Without an active page the last recorded state decides, and only 1 means maximized. The
        // 3 that OnSysCommand stores therefore gives a restored window here, and g_nPageMax
        // becomes 0.
        bMaximize = g_nPageMax == 1;
        cs.style |= WS_VISIBLE;
    }
    if (bMaximize) {
        cs.style |= WS_MAXIMIZE;
        g_nPageMax = 1;
    } else {
        g_nPageMax = 0;
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Tests hand a view class of their own, derived from the page view.
    CCreateContext context;
    if (pContext && pContext->m_pNewViewClass && pContext->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CPellbrookView)))
        context.m_pNewViewClass = pContext->m_pNewViewClass;
    else
        context.m_pNewViewClass = RUNTIME_CLASS(CPellbrookView);

    CObject* pObject = context.m_pNewViewClass->CreateObject();
    CPellbrookView* pView = pObject && pObject->IsKindOf(RUNTIME_CLASS(CPellbrookView))
                                ? static_cast<CPellbrookView*>(pObject)
                                : nullptr;
    // An object of the wrong class is deleted here because no window exists yet that could do it.
    if (!pView) {
        delete pObject;
        return FALSE;
    }
    // A page starts in the foreground when there is no main window, when it is the first tab, when
    // new pages open active, or when this frame was told to activate. The flag is in place before
    // Create builds the engine and connects its events.
    pView->m_bForeground = !MainFrameExists() || g_pMainFrame->m_nTabCount == 0 || g_pMainFrame->m_bActiveNew ||
                           m_bActivate;
    context.m_pCurrentFrame = this;
    CRect rc;
    GetClientRect(&rc);
    // A page without its view is no page: the frame's creation fails with it.
    // (A view that fails to create has deleted itself.)
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, AFX_IDW_PANE_FIRST, &context))
        return FALSE;
    // Set only once the view's window exists. Handlers that run during creation find m_pView null,
    // which is why they test it.
    m_pView = pView;
    if (pContext)
        pContext->m_pLastView = pView;
    return TRUE;
}

BOOL CChildFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Commands go to the page's view only.
    CWnd* pChild = FromHandlePermanent(::GetWindow(m_hWnd, GW_CHILD));
    // The frame's own base handler is not called, so a command the view does not take stays
    // unhandled here.
    return pChild ? pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

void CChildFrame::SetFrameText(const CString& strText)
{
    // Setting a caption redraws it, whether or not its text changed.
    CString strOld;
    GetWindowText(strOld);
    if (strOld != strText)
        SetWindowText(strText);
}

void CChildFrame::FocusPage()
{
    // Posted rather than called, so that the focus moves after the activation under way has
    // finished. OnFocusPage tests the view again, since it may be gone by then.
    if (m_pView && m_pView->m_strUrl != "about:blank")
        PostMessage(WM_FOCUS_PAGE);
}

LRESULT CChildFrame::OnFocusPage(WPARAM, LPARAM)
{
    if (m_pView && m_pView->m_wndBrowser.m_hWnd)
        ::SetFocus(m_pView->m_wndBrowser.m_hWnd);
    return 0;
}

void CChildFrame::ShowPageFrame()
{
    // Shown behind the others, without activation: whether the page comes
    // forward is the caller's decision. A maximized page window passes its state on to the
    // one activated next, as MDI does.
    if (!(GetStyle() & WS_VISIBLE))
        ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CChildFrame::OnDestroy()
{
    // A page that opened this one must not keep pointing at it.
    if (MainFrameExists()) {
        // Every page frame, with a tab or not yet, is a child of the MDI client.
        HWND hClient = g_pMainFrame->m_hWndMDIClient;
        for (HWND hChild = hClient ? ::GetWindow(hClient, GW_CHILD) : nullptr; hChild;
             hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
            CWnd* pWnd = FromHandlePermanent(hChild);
            if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CChildFrame)) &&
                static_cast<CChildFrame*>(pWnd)->m_pPopupFrame == this)
                static_cast<CChildFrame*>(pWnd)->m_pPopupFrame = nullptr;
        }
    }
    if (g_pLastActiveFrame == this)
        g_pLastActiveFrame = nullptr;
    // A frame destroyed without its close path (the main window going) takes its tab along.
    if (MainFrameExists()) {
        // After a regular close FindTab finds nothing, because OnClose has already deleted the
        // tab, and the count is not lowered twice.
        int nTab = g_pMainFrame->FindTab(this);
        if (nTab >= 0) {
            g_pMainFrame->DeleteTab(nTab);
            g_pMainFrame->m_nTabCount--;
        }
    }
    CMDIChildWnd::OnDestroy();
}

// ---- closing -------------------------------------------------------------------------------

void CChildFrame::OnClose()
{
    CMainFrame* pMain = MainFrameExists() ? g_pMainFrame : nullptr;
    if (!pMain) {
        CMDIChildWnd::OnClose();
        return;
    }

    // A close that comes while the question is up (a page's script, a
    // filter) waits for its answer.
    if (m_bInClose)
        return;
    if (m_bLocked && g_bConfirmCloseLock) {
        HWND hWnd = m_hWnd;
        m_bInClose = TRUE;
        int nAnswer = LngMessageBox(IDS_CONFIRM_CLOSE_LOCKED, MB_YESNO | MB_ICONQUESTION);
        // The message box runs a message loop in which this frame can be destroyed. The saved
        // handle is looked up before any member is touched; a different result means the object
        // must be left alone.
        if (CWnd::FromHandlePermanent(hWnd) != this)
            return;
        m_bInClose = FALSE;
        if (nAnswer != IDYES) {
            // ClosePage set the flag before it posted WM_CLOSE. The page stays, so the flag is
            // taken back.
            if (m_pView)
                m_pView->m_bClosing = FALSE;
            return;
        }
    }

    int n = pMain->m_nTabCount;
    CString strUrl = m_pView ? m_pView->m_strUrl : CString();
    // The last blank page stays.
    if (pMain->m_bKeepOnePage && n == 1 && strUrl == "about:blank") {
        if (m_pView)
            m_pView->m_bClosing = FALSE;
        return;
    }

    int i = -1;
    BOOL bTabFound = FALSE;
    // A page whose tab was never inserted is hidden while the main window is not.
    if (!(!IsWindowVisible() && pMain->IsWindowVisible())) {
        i = pMain->FindTab(this);
        if (i >= 0 && i < n) {
            // The count follows the tabs: a frame without one takes none away.
            pMain->m_nTabCount = n - 1;
            bTabFound = TRUE;
            pMain->DeleteTab(i);
            if (g_bShowIndex)
                pMain->UpdateTabTitles(i);
            // A protected page is not offered again: reopening it would skip its password.
            if (strUrl != "about:blank" && !m_bProtected) {
                // One slot number serves both arrays, which keeps each address paired with its
                // title.
                int nSlot = PushUndoCloseSlot(pMain->m_nUndoCloseFirst, pMain->m_nUndoCloseEnd);
                pMain->m_strUndoCloseUrl[nSlot] = strUrl;
                pMain->m_strUndoCloseTitle[nSlot] = m_strTitle;
                pMain->BuildUndoCloseMenu();
            }
            pMain->PostMessage(WM_RECALC_TAB_BAR, pMain->m_bAutoTab ? 1 : 0);
            pMain->PostMessage(WM_UPDATE_TAB_TIPS);
            g_bOpenPagesChanged = TRUE;
        }
    }

    if (m_bProtected)
        pMain->m_nProtectedTabs--;

    if (n == 1 && bTabFound) {
        pMain->SetAddressText("");
        pMain->UpdateSystemBar();
    }

    // Closing a background page leaves the active one alone. For a foreground page the successor
    // is chosen from the reduced count: closing tab 2 of 5 passes index 2 and count 4, so
    // positions 0 to 3 remain. It is activated before this window goes, so that MDI does not pick
    // one by its own order.
    if (m_pView && bTabFound && m_pView->m_bForeground) {
        int nNext = ChooseTabAfterClose(pMain->m_nCloseSequence, i, pMain->m_nTabCount);
        CChildFrame* pNext = nNext >= 0 ? pMain->GetTabFrame(nNext) : nullptr;
        if (pNext) {
            pMain->MDIActivate(pNext);
            pMain->SelectTab(nNext);
        }
    }

    CMDIChildWnd::OnClose();  // the view goes with the frame

    // From here on only the local pMain is used, because the frame may have been deleted by the
    // close.
    if (pMain->m_nTabCount == 0) {
        pMain->SetStatusText("");
        if (pMain->m_bKeepOnePage)
            pMain->SendMessage(WM_COMMAND, ID_FILE_NEW_BLANK);
    }
}

// ---- activation ------------------------------------------------------------------------------

int CChildFrame::CheckPassword()
{
    // The dialogs run message loops: the page may close meanwhile.
    HWND hWnd = m_hWnd;
    // The order of the two tests matters: m_pView is read only after the handle has been found to
    // belong to this frame still.
    auto gone = [&] { return CWnd::FromHandlePermanent(hWnd) != this || !m_pView; };
    CPellbrookView* pView = m_pView;
    pView->ShowWindow(SW_HIDE);
    CString strPassword;
    int nResult = s_askPassword ? s_askPassword(strPassword) : IDCANCEL;
    if (gone())
        return PASSWORD_GONE;
    pView = m_pView;
    if (nResult == IDOK && strPassword == m_strPassword) {
        pView->ShowWindow(SW_SHOW);
        return PASSWORD_RIGHT;
    }
    if (nResult == IDOK) {
        LngMessageBox(IDS_PASSWORD_INCORRECT, MB_OK | MB_ICONWARNING);
        if (gone())
            return PASSWORD_GONE;
        pView = m_pView;
    }
    // Keeps OnMDIActivate from asking a second time if this frame is activated again before
    // another page has taken its place.
    g_pLastActiveFrame = this;
    CMainFrame* pMain = g_pMainFrame;
    // With only protected tabs, the next window would just ask for another password, so a blank
    // page is opened instead. With 3 tabs of which 2 are protected, WM_MDINEXT is used.
    // m_bActiveNew is forced on for the one call, because OnCreateClient reads it to decide
    // whether the new page is in the foreground, and is then restored.
    if (MainFrameExists() && pMain->m_nTabCount == pMain->m_nProtectedTabs) {
        BOOL bActiveNew = pMain->m_bActiveNew;
        pMain->m_bActiveNew = TRUE;
        pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
        pMain->m_bActiveNew = bActiveNew;
        pMain->FocusAddressBox();
    } else if (MainFrameExists()) {
        ::SendMessage(pMain->m_hWndMDIClient, WM_MDINEXT, 0, 0);
    }
    if (gone())
        return PASSWORD_GONE;
    m_pView->ShowWindow(SW_SHOW);
    return PASSWORD_WRONG;
}

void CChildFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CPellbrookView* pView = m_pView;
    if (!pView) {
        CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
        return;
    }
    if (pView->m_nProgress == -10)
        pView->m_nProgress = -1;

    // The question comes before the base class call, so a refused activation never gets the
    // default handling. A page already in the foreground, or the one active last, is not asked
    // about.
    if (m_bProtected && bActivate && !pView->m_bForeground && g_pLastActiveFrame != this) {
        int nCheck = CheckPassword();
        if (nCheck == PASSWORD_GONE)
            return;
        if (nCheck == PASSWORD_WRONG) {
            m_bActivatedByTab = FALSE;
            return;
        }
        pView = m_pView;
    }

    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    if (bActivate)
        FocusPage();

    // An unprotected page that comes back with no other page active in between only regains its
    // foreground mark; address box and tab are not refreshed. Its deactivation continues below.
    if (!m_bProtected && g_pLastActiveFrame == this) {
        if (bActivate) {
            pView->m_bForeground = TRUE;
            m_bActivatedByTab = FALSE;
            return;
        }
    } else if (bActivate) {
        g_pLastActiveFrame = this;
    }

    BOOL bWasForeground = pView->m_bForeground;
    int nOldForegroundProgress = g_nForegroundProgress;
    pView->m_bForeground = bActivate;
    g_nForegroundProgress = -1;
    // While another window is in front of the program, a switch between pages must not change
    // which page counts as foreground, so both values are put back.
    if (MainFrameExists() && ::GetForegroundWindow() != g_pMainFrame->m_hWnd) {
        pView->m_bForeground = bWasForeground;
        g_nForegroundProgress = nOldForegroundProgress;
    }

    if (MainFrameExists() && !g_pMainFrame->m_bForbidMainTitle)
        SetFrameText(m_strTitle);

    if (pView->m_bForeground && MainFrameExists()) {
        CMainFrame* pMain = g_pMainFrame;
        if (!pView->m_strUrl.IsEmpty())
            pMain->SetAddressText(pView->m_strUrl);
        pMain->SetSecureFlag(pView->m_bSecure);
        int nTab;
        // When the activation came from the tab bar, the stored index is used and the tab is not
        // selected again. Otherwise the tab is searched for and selected. The flag holds for one
        // activation and is cleared at the end.
        if (m_bActivatedByTab) {
            nTab = m_nTabIndex;
        } else {
            nTab = pMain->FindTab(this);
            if (nTab >= 0)
                pMain->SelectTab(nTab);
        }
        if (nTab >= 0) {
            int nOld = pMain->GetTabImage(nTab);
            bool bChange = false;
            int nNew = ActivationTabImage(nOld, pView->m_nProgress < 0, m_bLocked != 0, m_bProtected != 0,
                                          g_bShowRead != 0, &bChange);
            if (bChange) {
                pView->m_nTabImage = pMain->SetTabImage(nNew, nTab);
                // The product is zero or negative when one image is 0 or the signs differ. A
                // change from 3 to 0 gives 0 and posts a recalculation; 3 to 2 gives 6 and does
                // not.
                if (pView->m_nTabImage * nOld <= 0 && pMain->m_nTabStyle == 2)
                    pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
            }
        }
    }

    // Only a page that has just come forward publishes its own load state; the shared value was
    // reset to -1 above.
    if (pView->m_bForeground && !bWasForeground) {
        pView->OnStatusTextChange("");
        g_nForegroundProgress = pView->m_nProgress;
    }
    m_bActivatedByTab = FALSE;
}

// ---- size and system menu ------------------------------------------------------------------

void CChildFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF032, a
    // double click on the caption, becomes 0xF030, which is SC_MAXIMIZE.
    switch (nID & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_RESTORE:
        g_nPageMax = 3;
        break;
    case SC_MAXIMIZE:
        g_nPageMax = 1;
        break;
    }
    CMDIChildWnd::OnSysCommand(nID, lParam);
}

void CChildFrame::OnSize(UINT nType, int cx, int cy)
{
    CMDIChildWnd::OnSize(nType, cx, cy);
    if (g_nPageMax == 1 || !m_pView || !m_pView->m_hWnd)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // The view can miss a size while the page windows are restored.
    if (m_pView->GetWidth() != rcClient.Width() || m_pView->GetHeight() != rcClient.Height())
        m_pView->PostMessage(WM_SIZE, nType, MAKELPARAM(rcClient.Width(), rcClient.Height()));
}

BOOL CChildFrame::OnNcActivate(BOOL bActive)
{
    CPellbrookView* pView = m_pView;
    if (pView && pView->m_hWnd) {
        if (bActive) {
            BOOL bAutoScroll = pView->m_bAutoScroll || (MainFrameExists() && g_pMainFrame->m_bAutoScrollAll);
            // A load counts as finished at 100 or at any negative value. At 40, scrolling starts
            // only if the page is not set to wait for the download. The test of m_nScrollTimer
            // prevents a second start.
            BOOL bComplete = pView->m_nProgress == 100 || pView->m_nProgress < 0;
            if (!pView->m_nScrollTimer && bAutoScroll && pView->m_nScrollSpeed != 0 &&
                (bComplete || !pView->m_bAutoScrollAfterDL))
                pView->StartAutoScrollTimer();
        } else if (pView->m_nScrollTimer || pView->m_nBurstTimer) {
            // A burst under way ends with its page's turn in front.
            pView->StopAutoScroll();
        }
    }
    return CMDIChildWnd::OnNcActivate(bActive);
}

void CChildFrame::OnNcPaint()
{
    // The frame of a maximized page window lies out of sight, so its painting is skipped. This
    // relies on PreCreateWindow and OnSysCommand keeping g_nPageMax at 1 for that state.
    if (g_nPageMax == 1)
        return;
    CMDIChildWnd::OnNcPaint();
}
