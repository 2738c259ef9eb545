/*
 * Implements frame windows, their MDI variants and the views inside them. A frame creates its view
 * in WM_CREATE, records it as the active view and from then on offers it commands and the keyboard
 * focus first. Layout requests are either run at once by RecalcLayout or noted in m_nIdleFlags and
 * served by the next WM_IDLEUPDATECMDUI; RepositionBars does the placing. Frames and views delete
 * themselves in PostNcDestroy, so code that runs after a failed creation or a destruction must not
 * touch the object. The MDI classes replace the default window procedures and ask the MDI client
 * for creation, activation and destruction.
 */
#include "win/Frame.h"

#include "win/DockBar.h"
#include "win/Menu.h"
#include "win/WinApp.h"

// ---- bar layout ------------------------------------------------------------

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    // One structure travels through all the bars: each WM_SIZEPARENT receives the same layout, and
    // what remains in it afterwards decides the result. It starts zeroed, so sizeTotal counts from
    // nothing and hDWP is null.
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    // A query leaves hDWP null, so no window positions are collected. The 8 is just an initial
    // capacity; the deferred list grows when more windows are added.
    if (nFlag != reposQuery)
        layout.hDWP = ::BeginDeferWindowPos(8);

    // Siblings are visited in z-order from the top, so that order decides which bar takes its room
    // first. The leftover id is tested before the range, which lets RecalcLayout pass 0 to 0xFFFF
    // without its pane being treated as a bar.
    HWND hWndLeftOver = nullptr;
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT)) {
        UINT nID = (UINT)::GetDlgCtrlID(hChild);
        if (nID == nIDLeftOver)
            hWndLeftOver = hChild;
        // The bar's own style, not IsWindowVisible: a frame not yet shown is laid out too.
        else if (nID >= nIDFirst && nID <= nIDLast && (::GetWindowLongPtr(hChild, GWL_STYLE) & WS_VISIBLE))
            ::SendMessage(hChild, WM_SIZEPARENT, 0, (LPARAM)&layout);
    }

    // A query answers in one of two forms: with bStretch the rectangle still free after the bars,
    // otherwise a rectangle at the origin as large as sizeTotal.
    if (nFlag == reposQuery) {
        if (lpRectParam) {
            if (bStretch)
                *lpRectParam = layout.rect;
            else
                ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        }
        return;
    }
    // lpRectParam holds four insets here, not a rectangle. A free area of (0, 28, 400, 280) with
    // insets of 2 on each side becomes (2, 30, 398, 278).
    if (nFlag == reposExtra && lpRectParam) {
        layout.rect.left += lpRectParam->left;
        layout.rect.top += lpRectParam->top;
        layout.rect.right -= lpRectParam->right;
        layout.rect.bottom -= lpRectParam->bottom;
    }
    // Width and height are clamped at zero, because bars in a small window can use up more room
    // than there is and leave right below left or bottom below top.
    if (hWndLeftOver && layout.hDWP) {
        RECT& rc = layout.rect;
        layout.hDWP = ::DeferWindowPos(layout.hDWP, hWndLeftOver, nullptr, rc.left, rc.top,
                                       rc.right > rc.left ? rc.right - rc.left : 0,
                                       rc.bottom > rc.top ? rc.bottom - rc.top : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // DeferWindowPos returns null when it fails, and the whole batch is then lost;
    // EndDeferWindowPos must not be called with that null.
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
}

// ---- CFrameWnd ---------------------------------------------------------------

namespace {

// The text of string resource nID before its first '\n' (a frame's title,
// a command's status prompt).
CString FirstLineOfString(UINT nID)
{
    // Id 0 and a missing string both give an empty text. "Open a file\nOpen" gives "Open a file";
    // a string without a newline is returned whole.
    CString str;
    if (nID == 0 || !str.LoadString(nID))
        return CString();
    int nNewline = str.Find('\n');
    return nNewline >= 0 ? str.Left(nNewline) : str;
}

// The window class of frames and views: double clicks, arrow, window colour.
LPCTSTR FrameWindowClass(HICON hIcon = nullptr)
{
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1), hIcon);
}

// The class of a frame loaded from resource nID, with its icon.
LPCTSTR FrameWindowClassFor(UINT nIDResource)
{
    // A resource without an icon of this id leaves hIcon null, and the class is then registered
    // without one rather than failing.
    HICON hIcon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource), IMAGE_ICON, 0, 0,
                                      LR_DEFAULTSIZE);
    return FrameWindowClass(hIcon);
}

} // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_ENDSESSION()
    ON_WM_ACTIVATE()
    ON_WM_SETTINGCHANGE()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_RECALCPARENT, OnRecalcParent)
    ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

// OnDestroy has already emptied the bar list of a frame that had a window. The second call covers
// a frame destroyed without ever receiving WM_DESTROY.
CFrameWnd::~CFrameWnd()
{
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
    ForgetControlBars();
}

// The list holds plain pointers and does not own the bars. GetNext moves pos on before the bar is
// touched, and the list is emptied only after each back pointer is cut.
void CFrameWnd::ForgetControlBars()
{
    // Bars that outlive the frame (members of a derived frame) must not reach back.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;)
        static_cast<CControlBar*>(m_listControlBars.GetNext(pos))->m_pDockSite = nullptr;
    m_listControlBars.RemoveAll();
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A class chosen by the caller or by a derived override is kept. Returning FALSE when
    // registration gave no class stops the creation.
    if (!cs.lpszClass)
        cs.lpszClass = FrameWindowClass();
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    return cs.lpszClass != nullptr;
}

// Creates the frame window with an optional menu. The object belongs to its window, so a caller
// must not use or delete it after FALSE.
BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        hMenu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName);
        if (!hMenu) {
            // No window exists yet whose destruction could release the object, so the failure path
            // runs PostNcDestroy itself. That deletes the frame, and nothing after it may touch a
            // member.
            PostNcDestroy();
            return FALSE;
        }
    }
    m_strTitle = lpszWindowName;
    // Width and height come from subtracting the edges, and rectDefault survives this: 0 -
    // 0x80000000 is 0x80000000 again in 32 bits, which is CW_USEDEFAULT.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd), hMenu, (LPVOID)pContext)) {
        if (hMenu)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

// Takes title, icon, menu and accelerators from resources that share one id. Title and help id are
// set before Create because WM_CREATE handlers already run inside it.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    m_strTitle = FirstLineOfString(nIDResource);
    LPCTSTR lpszClass = FrameWindowClassFor(nIDResource);
    m_nIDHelp = nIDResource;
    // Create assigns m_strTitle from the pointer it receives and then passes that same pointer on
    // to CreateEx. The local copy keeps the text in place while the member is being assigned.
    CString strTitle = m_strTitle;
    if (!Create(lpszClass, strTitle, dwDefaultStyle, rectDefault, pParentWnd,
                ::FindResourceA(hInst, MAKEINTRESOURCEA(nIDResource), (LPCSTR)RT_MENU) ? MAKEINTRESOURCEA(nIDResource)
                                                                                       : nullptr,
                0, pContext))
        return FALSE;
    // Reached only after success, since a failed Create may have deleted the frame. The menu is
    // optional, so m_hMenuDefault can be null, and so can the accelerator table, which
    // PreTranslateMessage checks.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    m_hAccelTable = ::LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(nIDResource));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // Returning -1 from WM_CREATE makes Windows destroy the new window, so a failing client area
    // takes the frame down with it.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // Bars and views exist now; the first layout waits for the first idle pass.
    DelayRecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Without a context or a view class the frame simply has no view, which counts as success. A
    // view gets AFX_IDW_PANE_FIRST because RecalcLayout gives the space left by the bars to that
    // id.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

// Creates a view from the runtime class in pContext and returns null on failure. The caller must
// have checked m_pNewViewClass, which is used here without a test.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    CWnd* pView = pObject && pObject->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(pObject) : nullptr;
    // An object of a class not derived from CWnd has no window to end its life, so it is deleted
    // here; a null object passes through the same branch.
    if (!pView) {
        delete pObject;
        return nullptr;
    }
    // Set before Create because CView::OnCreate reads it, while the view's window is being made,
    // to find the frame that should adopt it.
    pContext->m_pCurrentFrame = this;
    // A view that fails to create has deleted itself in PostNcDestroy.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    if (pView->IsKindOf(RUNTIME_CLASS(CView)))
        pContext->m_pLastView = static_cast<CView*>(pView);
    return pView;
}

// Finishes a frame whose windows all exist: picks an active view if none was set, lets the views
// load their content, then optionally shows the frame, lays it out and gives the view the focus.
void CFrameWnd::InitialUpdateFrame(BOOL bMakeVisible)
{
    if (!m_pViewActive) {
        // The pane need not be a view, for instance an MDI client carries the same id. In that
        // case the frame stays without an active view.
        CWnd* pPane = GetDlgItem(AFX_IDW_PANE_FIRST);
        if (pPane && pPane->IsKindOf(RUNTIME_CLASS(CView)))
            SetActiveView(static_cast<CView*>(pPane), FALSE);
    }
    // The message reaches views at any depth, where OnInitialUpdateMsg turns it into
    // OnInitialUpdate. This happens before ShowWindow, so the first painting finds the views
    // already updated.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (bMakeVisible) {
        ShowWindow(SW_SHOW);
        RecalcLayout();
        if (m_pViewActive && m_pViewActive->m_hWnd)
            m_pViewActive->SetFocus();
    }
}

// Changes the view that receives commands and focus. A null pViewNew means no active view;
// CView::OnDestroy uses that so the frame does not keep a pointer to a deleted view.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // Stored before the notifications, so a handler that calls GetActiveView sees the new view,
    // and one that activates the same view again returns at the test above. The old view is told
    // first.
    m_pViewActive = pViewNew;
    if (bNotify && pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving windows sends WM_SIZE and may send WM_RECALCPARENT, both of which lead back here. The
    // flag turns those nested calls into no-ops.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    // The pending request is dropped before the work starts, since this layout fulfils it whether
    // it was called directly or from the idle pass.
    m_nIdleFlags &= ~idleLayout;
    // An empty dock bar, or one whose bars are all hidden, takes no room.
    for (UINT nID = AFX_IDW_DOCKBAR_TOP; nID <= AFX_IDW_DOCKBAR_BOTTOM; nID++) {
        // Dock bars are shown or hidden before RepositionBars, which decides by their WS_VISIBLE
        // style whether they take part in the layout.
        if (CDockBar* pDockBar = GetDockBar(nID))
            pDockBar->ShowIfInUse();
    }
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
    m_bInRecalcLayout = FALSE;
}

// ---- the frame's bars ------------------------------------------------------------

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // Adding a bar twice has no effect, so RemoveControlBar needs to take out just one entry.
    if (!m_listControlBars.Find(pBar))
        m_listControlBars.AddTail(pBar);
}

// Takes a bar off the list. The dock site is cleared only if it is this frame, so a bar that has
// already moved to another frame keeps its new one.
void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
    if (pBar->m_pDockSite == this)
        pBar->m_pDockSite = nullptr;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        // Bars without a window are skipped, as the id is read from the window. The first match in
        // the order of adding wins.
        if (pBar->m_hWnd && (UINT)pBar->GetDlgCtrlID() == nID)
            return pBar;
    }
    return nullptr;
}

// Shows or hides a bar without activating it, then updates the layout now or in the next idle
// pass. A null bar or one without a window is ignored.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    // This must precede the layout, which reads the WS_VISIBLE style this call changes.
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (pBar->IsFloating()) {
        // The floating frame shows while it holds a visible bar.
        if (CMiniDockFrameWnd* pMini = CMiniDockFrameWnd::FrameOf(pBar)) {
            // The floating frame is sized for its remaining bars before it is shown, and it hides
            // together with its last visible bar.
            pMini->RecalcLayout();
            pMini->ShowWindow(pMini->HasVisibleBars() ? SW_SHOWNA : SW_HIDE);
        }
    }
    if (bDelay)
        DelayRecalcLayout();
    else
        RecalcLayout();
}

namespace {

// The bar a View command names: the frame's own, else that of a frame around
// it (a child frame has no status bar; its MDI frame has).
CControlBar* BarOfCommand(CFrameWnd* pFrame, UINT nID)
{
    // Starts with the frame itself, so its own bar hides one of the same id in an outer frame.
    for (; pFrame; pFrame = pFrame->GetParentFrame()) {
        if (CControlBar* pBar = pFrame->GetControlBar(nID))
            return pBar;
    }
    return nullptr;
}

} // namespace

void CFrameWnd::OnBarCheck(UINT nID)
{
    if (CControlBar* pBar = BarOfCommand(this, nID)) {
        // The frame the bar is docked in does the layout; for a command handled in a child frame
        // that can be the outer frame. A bar without a docking frame is left alone.
        if (CFrameWnd* pSite = pBar->GetDockingFrame())
            pSite->ShowControlBar(pBar, !pBar->IsVisible(), FALSE);
    }
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    // Uses the same search as OnBarCheck, so the menu item is enabled exactly when the command can
    // find a bar.
    CControlBar* pBar = BarOfCommand(this, pCmdUI->m_nID);
    pCmdUI->Enable(pBar != nullptr);
    pCmdUI->SetCheck(pBar && pBar->IsVisible());
}

void CFrameWnd::UpdateControlBarsCmdUI(BOOL bDisableIfNoHndler)
{
    // A copy: an update handler may create or destroy bars.
    CPtrList bars;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;)
        bars.AddTail(m_listControlBars.GetNext(pos));
    for (POSITION pos = bars.GetHeadPosition(); pos;) {
        CControlBar* pBar = static_cast<CControlBar*>(bars.GetNext(pos));
        // Find compares the pointer alone and must come first: a bar destroyed by an earlier
        // handler is off the list, and its m_hWnd must not be read.
        if (m_listControlBars.Find(pBar) && pBar->m_hWnd)
            pBar->SendMessage(WM_IDLEUPDATECMDUI, (WPARAM)bDisableIfNoHndler);
    }
}

// Only marks the request, so several calls before the next idle pass cost one layout. A later call
// without bNotify does not withdraw an earlier idleNotify.
void CFrameWnd::DelayRecalcLayout(BOOL bNotify)
{
    m_nIdleFlags |= (idleLayout | (bNotify ? idleNotify : 0));
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view first, then the frame, then the application.
    CView* pView = GetActiveView();
    // The window test skips a view whose window is not there, and the command moves on to the
    // frame. The first TRUE ends the search, so a view's handler hides the frame's and the
    // application's.
    if (pView && pView->m_hWnd && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // A matching key becomes a WM_COMMAND sent to this frame, so it takes the same path as a menu
    // choice. Without a table the key is left to the caller.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg);
    return FALSE;
}

void CFrameWnd::PostNcDestroy()
{
    // Frames live on the heap and end with their window.
    delete this;
}

void CFrameWnd::OnDestroy()
{
    // Child windows are destroyed after their parent's WM_DESTROY. With the pointer cleared now,
    // CView::OnDestroy finds it is no longer the active view and leaves the frame alone.
    if (m_pViewActive)
        m_pViewActive = nullptr;
    // The bars' windows go after the frame's WM_DESTROY; the list is done now.
    ForgetControlBars();
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose()
{
    // The frame is deleted during this call through PostNcDestroy, so nothing may follow it.
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);  // MDI children need the default processing
    // A minimized frame has no useful client area; laying it out would squeeze the bars and the
    // view to nothing. Restoring it sends another WM_SIZE.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnEndSession(BOOL bEnding)
{
    // Windows may end the process once WM_ENDSESSION returns, so the message loop may never finish
    // and call ExitInstance. The check for the main window keeps further frames from running it
    // again.
    CWinApp* pApp = AfxGetApp();
    if (bEnding && pApp && pApp->m_pMainWnd == this)
        pApp->ExitInstance();
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    CFrameWnd* pActive = GetActiveFrame();
    // On activation the keyboard goes to the active frame's view, which for an MDI frame is the
    // view of its active child. If a control inside the view already has the focus, it keeps it.
    if (nState != WA_INACTIVE && !bMinimized && pActive) {
        CView* pView = pActive->GetActiveView();
        if (pView && pView->m_hWnd && !::IsChild(pView->m_hWnd, ::GetFocus()))
            pView->SetFocus();
    }
}

void CFrameWnd::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CWnd::OnSettingChange(uFlags, lpszSection);
    // System metrics such as menu and scroll bar sizes may have changed, so the bars are placed
    // again in the next idle pass.
    DelayRecalcLayout();
}

// Brings a popup's items up to date just before it appears, by running the update handlers for one
// item after the other. The system menu is left to Windows.
void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pMenu)
        return;

    CCmdUI state;
    state.m_pMenu = pMenu;
    // The count is kept in state because a handler can change the popup while the loop runs; it is
    // compared and refreshed after every update.
    state.m_nIndexMax = (UINT)pMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        UINT nID = pMenu->GetMenuItemID((int)state.m_nIndex);
        if (nID == 0)
            continue;  // separator
        state.m_pSubMenu = nullptr;
        if (nID == (UINT)-1) {
            // A popup: its first item stands for it, and the whole popup is
            // disabled only when that command is.
            CMenu* pSub = pMenu->GetSubMenu((int)state.m_nIndex);
            if (!pSub || (state.m_nID = pSub->GetMenuItemID(0)) == 0 || state.m_nID == (UINT)-1)
                continue;
            state.m_pSubMenu = pSub;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_nID = nID;
            // Items from 0xF000 up, the range of system commands, are passed FALSE here, whatever
            // m_bAutoMenuEnable says.
            state.DoUpdate(this, m_bAutoMenuEnable && nID < 0xF000);
        }

        // The handler may have deleted or inserted items of this popup: find
        // the item again by its id and go on after it.
        UINT nCount = (UINT)pMenu->GetMenuItemCount();
        // An unchanged count is taken to mean the index still fits. Otherwise the index is set so
        // that the loop's increment lands on the next item not yet visited.
        if (nCount != state.m_nIndexMax) {
            UINT nFound = state.m_nIndex;
            if (state.m_nIndex >= nCount || pMenu->GetMenuItemID((int)state.m_nIndex) != state.m_nID) {
                nFound = (UINT)-1;
                for (UINT i = 0; i < nCount; i++) {
                    if (pMenu->GetMenuItemID((int)i) == state.m_nID) {
                        nFound = i;
                        break;
                    }
                }
                // Suppose the item at index 2 of 5 is replaced by three others: the count is 7 and
                // the id is gone, so nFound becomes 1 and the increment continues at 2, the first
                // new item. At index 0 the subtraction wraps and the increment brings it back to
                // 0. Past the end, nCount - 1 ends the loop.
                if (nFound == (UINT)-1)
                    nFound = state.m_nIndex < nCount ? state.m_nIndex - 1 : nCount - 1;
            }
            state.m_nIndex = nFound;
            state.m_nIndexMax = nCount;
        }
    }
}

// Keeps m_nIDTracking equal to the id whose prompt belongs in the status bar and sends it on.
// OnPopMessageString later uses it to restore that prompt.
void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    if (nFlags == 0xFFFF && !hSysMenu) {
        // The menu closed.
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
        // For a popup nItemID is a position in the menu, not a command id, so looking it up would
        // show an unrelated string.
        m_nIDTracking = 0;
    } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
        m_nIDTracking = 0;  // system commands have no prompt here
    } else {
        m_nIDTracking = nItemID;
    }
    SendMessage(WM_SETMESSAGESTRING, (WPARAM)m_nIDTracking);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage = FirstLineOfString(nID);
}

// Puts a text or the prompt of a string id into the status bar and returns the id shown before. A
// text in lParam wins over an id; with neither, the bar is cleared.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT nIDLast = m_nIDLastMessage;
    CWnd* pMessageBar = GetDlgItem(AFX_IDW_STATUS_BAR);
    if (pMessageBar) {
        CString strMessage;
        if (lParam) {
            strMessage = (LPCTSTR)lParam;
        } else if (wParam) {
            GetMessageString((UINT)wParam, strMessage);
        }
        pMessageBar->SetWindowText(strMessage);
    }
    // Recorded even when the frame has no status bar. A literal text has no id, so it is
    // remembered as 0.
    m_nIDLastMessage = lParam ? 0 : (UINT)wParam;
    return nIDLast;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam)
{
    // With no message given, the prompt of the tracked menu item returns, or the idle message if
    // nothing is tracked.
    if (wParam == 0 && lParam == 0)
        wParam = m_nIDTracking ? m_nIDTracking : AFX_IDS_IDLEMESSAGE;
    return OnSetMessageString(wParam, lParam);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    // Sent as a message rather than called directly, so a handler in a derived frame's message map
    // also sees texts set this way.
    SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL)
{
    CString strText;
    GetWindowText(strText);
    // Setting a title repaints the caption, so an unchanged one is skipped.
    if (strText != m_strTitle)
        SetWindowText(m_strTitle);
}

// Does the work put off until the program is idle, in order: title, layout, then the command state
// of floating bars.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (m_nIdleFlags & idleTitle) {
        // Cleared before the call, so a title request made while the title is being updated stays
        // pending for the next pass.
        m_nIdleFlags &= ~idleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    if (m_nIdleFlags & idleLayout)
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    // RecalcLayout clears idleLayout alone and returns early without a window, so both bits are
    // cleared here.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // The idle pass reaches the frame's descendants; floating bars live in
    // frames of their own and get their update here (and pass it on to what
    // they hold).
    CPtrList floating;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        CControlBar* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (pBar->m_hWnd && pBar->IsFloating())
            floating.AddTail(pBar);
    }
    for (POSITION pos = floating.GetHeadPosition(); pos;) {
        CControlBar* pBar = static_cast<CControlBar*>(floating.GetNext(pos));
        // The bars were gathered first because handlers may change the list; membership is checked
        // before the pointer is followed.
        if (m_listControlBars.Find(pBar) && pBar->m_hWnd)
            pBar->SendMessage(WM_IDLEUPDATECMDUI, wParam);
    }
    return 0;
}

LRESULT CFrameWnd::OnRecalcParent(WPARAM, LPARAM)
{
    RecalcLayout();
    return 0;
}

LRESULT CFrameWnd::OnSetFocusMsg(WPARAM, LPARAM)
{
    // The frame hands the keyboard to its view.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        Default();
    return 0;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    UINT_PTR nID = pNMHDR->idFrom;
    // The two structures differ in the size of their text buffer, so uFlags lies at different
    // offsets and must be read through the type that matches the code.
    BOOL bIsHwnd = pNMHDR->code == TTN_NEEDTEXTA ? (((NMTTDISPINFOA*)pNMHDR)->uFlags & TTF_IDISHWND)
                                                  : (((NMTTDISPINFOW*)pNMHDR)->uFlags & TTF_IDISHWND);
    // With TTF_IDISHWND the tool is a window and idFrom holds its handle; the string is looked up
    // by that window's control id.
    if (bIsHwnd)
        nID = (UINT_PTR)::GetDlgCtrlID((HWND)nID);
    if (!AfxFillToolTipText((UINT)nID, pNMHDR))
        return FALSE;
    *pResult = 0;
    // Tooltips sit over other windows; keep them on top as the system does not.
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
    return TRUE;
}

void CFrameWnd::OnAppExit()
{
    // Posted, not sent: closing deletes the frame, and that must wait until the command handler
    // has returned. It also gives an OnClose override its say.
    PostMessage(WM_CLOSE);
}

// ---- CMDIFrameWnd --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnWindowCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateWindowCommand)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
    // The Window menu must be known before the client is created, because the client receives it
    // once, in CLIENTCREATESTRUCT. A frame without such a popup still gets a client.
    HMENU hWindowMenu = GetWindowMenuPopup(lpcs->hMenu);
    return CreateClient(lpcs, hWindowMenu ? CMenu::FromHandle(hWindowMenu) : nullptr);
}

// Recognizes the Window menu by its commands instead of its position or caption. The search runs
// from the right, and the first popup holding an id in the arrange-to-tile range is returned.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar)
{
    if (!hMenuBar)
        return nullptr;
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; i--) {
        HMENU hPopup = ::GetSubMenu(hMenuBar, i);
        if (!hPopup)
            continue;
        for (int j = ::GetMenuItemCount(hPopup) - 1; j >= 0; j--) {
            // A nested popup reports -1, which as a UINT lies far above the range and is passed
            // over.
            UINT nID = ::GetMenuItemID(hPopup, j);
            if (nID >= ID_WINDOW_ARRANGE && nID <= ID_WINDOW_TILE_VERT)
                return hPopup;
        }
    }
    return nullptr;
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu)
{
    CLIENTCREATESTRUCT ccs;
    // The client adds its list of child windows to this menu; null means no list.
    ccs.hWindowMenu = pWindowMenu ? pWindowMenu->m_hMenu : nullptr;
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // The client is made with no size. Its id, AFX_IDW_PANE_FIRST, makes RecalcLayout stretch it
    // over the area the bars leave free.
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL |
                                            WS_HSCROLL | MDIS_ALLCHILDSTYLES,
                                        0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                        AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

// DefFrameProc takes the place of the ordinary default procedure because it needs the client to
// handle MDI menu choices, focus and sizing.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        // The frame's accelerators, then the MDI keys (Ctrl+F4, Ctrl+F6).
        if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
        // Tried second, so an accelerator of the frame can take over a key that MDI would
        // otherwise use.
        if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
    }
    return FALSE;
}

// The active child is asked first. A child that uses CFrameWnd's route ends at the application, so
// an application handler is then reached before one of this frame.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (pActiveChild && pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* pActiveChild = MDIGetActive();
    // Without an active child the MDI frame stands for itself, so OnActivate and others can use
    // the result without treating that case apart.
    return pActiveChild ? static_cast<CFrameWnd*>(pActiveChild) : this;
}

// Asks the client for its active child and returns it only if the handle belongs to a CMDIChildWnd
// object. pbMaximized may be null; with no such child it receives FALSE.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    BOOL bMaximized = FALSE;
    HWND hWnd = m_hWndMDIClient
                    ? (HWND)::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMaximized)
                    : nullptr;
    CWnd* pWnd = FromHandlePermanent(hWnd);
    CMDIChildWnd* pChild = pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(pWnd)
                                                                               : nullptr;
    if (pbMaximized)
        *pbMaximized = pChild ? bMaximized : FALSE;
    return pChild;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)AfxGetSafeHwnd(pWndActivate), 0);
}

void CMDIFrameWnd::MDINext()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

// Uses the same message as MDINext; the nonzero last parameter reverses the direction.
void CMDIFrameWnd::MDIPrev()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)AfxGetSafeHwnd(pWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)AfxGetSafeHwnd(pWnd), 0);
}

void CMDIFrameWnd::MDICascade(int nType)
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, (WPARAM)nType, 0);
}

void CMDIFrameWnd::MDITile(int nType)
{
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, (WPARAM)nType, 0);
}

void CMDIFrameWnd::MDIIconArrange()
{
    ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

// Serves the four arrangement commands that the message map delivers as one range. Other ids in
// the range do nothing.
void CMDIFrameWnd::OnWindowCommand(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        break;
    case ID_WINDOW_CASCADE:
        MDICascade();
        break;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        break;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        break;
    default:
        break;
    }
}

void CMDIFrameWnd::OnUpdateWindowCommand(CCmdUI* pCmdUI)
{
    // With no child open there is nothing to arrange, so the whole group is disabled.
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// ---- CMDIChildWnd --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_MDIACTIVATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameWindowClass();
    // Forced here so that a caller's style for a top-level frame still yields a child of the MDI
    // client.
    cs.style |= WS_CHILD;
    return cs.lpszClass != nullptr;
}


// Creates the child through WM_MDICREATE, since the client must know its children to activate and
// list them. After FALSE the object is gone.
BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    if (!pParentWnd) {
        // Without a parent the application's main window is used, provided it is an MDI frame.
        CWnd* pMain = AfxGetMainWnd();
        if (pMain && pMain->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
            pParentWnd = static_cast<CMDIFrameWnd*>(pMain);
    }
    if (!pParentWnd || !pParentWnd->m_hWndMDIClient) {
        PostNcDestroy();
        return FALSE;
    }
    // PreCreateWindow expects a CREATESTRUCT, so one is filled and offered to it, and the results
    // are then copied to the MDI structure.
    CREATESTRUCT cs = {};
    cs.style = dwStyle;
    cs.dwExStyle = WS_EX_MDICHILD;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd->m_hWnd;
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    m_strTitle = lpszWindowName;

    MDICREATESTRUCTA mcs;
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = AfxGetInstanceHandle();
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // MDICREATESTRUCT has no extended style, so changes an override makes to dwExStyle do not
    // travel further. The two style bits are held back for the ShowWindow calls below.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = (LPARAM)cs.lpCreateParams;

    // The client creates the window, so the object cannot pass itself along; the hook ties it to
    // the window made during the SendMessage. It must be removed right after, before another
    // window is created.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    BOOL bHooked = AfxUnhookWindowCreate();
    if (!hWnd) {
        // If no window was attached, nothing has run PostNcDestroy yet, so it is done here.
        // Otherwise the window's destruction has already deleted the object, and a second call
        // would delete it twice.
        if (!bHooked)
            PostNcDestroy();
        return FALSE;
    }
    // Shown (and maximized when asked) only once it is whole, as the frame's
    // PreCreateWindow left the style.
    DWORD dwShow = cs.style;
    if (dwShow & WS_VISIBLE) {
        if (dwShow & WS_MAXIMIZE)
            ::ShowWindow(hWnd, SW_SHOWMAXIMIZED);
        else if (dwShow & WS_MINIMIZE)
            ::ShowWindow(hWnd, SW_SHOWMINIMIZED);
        else
            ::ShowWindow(hWnd, SW_SHOWNORMAL);
        ::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
    }
    return TRUE;
}

// Loads title and icon but neither menu nor accelerators, which stay with the MDI frame. A parent
// of another type is passed as null, so Create falls back to the main window.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CString strTitle = FirstLineOfString(nIDResource);
    LPCTSTR lpszClass = FrameWindowClassFor(nIDResource);
    m_nIDHelp = nIDResource;
    CMDIFrameWnd* pFrame = pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
                               ? static_cast<CMDIFrameWnd*>(pParentWnd)
                               : nullptr;
    return Create(lpszClass, strTitle, dwDefaultStyle, rectDefault, pFrame, pContext);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // The MDI client hands the creation context inside its own structure.
    MDICREATESTRUCTA* pMcs = (MDICREATESTRUCTA*)lpcs->lpCreateParams;
    CCreateContext* pContext = pMcs ? (CCreateContext*)pMcs->lParam : nullptr;
    // Calls CWnd's handler, not CFrameWnd's, which would read lpCreateParams as the context itself
    // and create the client area from the wrong structure.
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    DelayRecalcLayout();
    return 0;
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*)
{
    // Accelerators belong to the MDI frame, which has the menu.
    return FALSE;
}

// DefMDIChildProc handles what an MDI child needs beyond a normal window, such as maximizing
// inside the client and reporting activation.
LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // The direct parent is the MDI client and the frame is one level above it. A window that is
    // not a CMDIFrameWnd object gives null.
    HWND hClient = ::GetParent(m_hWnd);
    CWnd* pFrame = FromHandlePermanent(hClient ? ::GetParent(hClient) : nullptr);
    return pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(pFrame) : nullptr;
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // An MDI child is destroyed by its client, which then activates the next one.
    MDIDestroy();
    // The child can be deleted during MDIDestroy, so no member is read after it.
    return TRUE;
}

void CMDIChildWnd::MDIDestroy()
{
    HWND hClient = ::GetParent(m_hWnd);
    if (hClient)
        ::SendMessage(hClient, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
    else
        ::DestroyWindow(m_hWnd);
}

void CMDIChildWnd::MDIActivate()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIRestore()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*)
{
    // The default procedure runs first, so the child is properly active before the focus moves
    // into its view.
    Default();
    if (bActivate && m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
}

// ---- CView ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateMsg)
END_MESSAGE_MAP()

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameWindowClass();
    // A plain border is exchanged for the sunken client edge, so the view does not get both.
    if (cs.style & WS_BORDER) {
        cs.style &= ~WS_BORDER;
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
    }
    return cs.lpszClass != nullptr;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The first view of a frame becomes its active view.
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    // The context names the frame directly; GetParentFrame serves views created without one. No
    // notification is sent, as the view is still in the middle of its creation.
    CFrameWnd* pFrame = pContext && pContext->m_pCurrentFrame ? pContext->m_pCurrentFrame : GetParentFrame();
    if (pFrame && !pFrame->GetActiveView())
        pFrame->SetActiveView(this, FALSE);
    return 0;
}

void CView::OnDestroy()
{
    CFrameWnd* pFrame = GetParentFrame();
    // The view deletes itself soon after, so a frame still pointing at it must let go now. Another
    // active view is left in place.
    if (pFrame && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy()
{
    delete this;
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // Takes the focus only when it is outside the view; otherwise a control inside would lose it
    // whenever the view is activated.
    if (bActivate && pActivateView == this && m_hWnd && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
        SetFocus();
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

LRESULT CView::OnMouseActivateMsg(WPARAM, LPARAM)
{
    // The default handling asks the parent windows first. If the answer is not to activate, the
    // active view stays as it is.
    LRESULT lResult = Default();
    if (lResult == MA_NOACTIVATE || lResult == MA_NOACTIVATEANDEAT)
        return lResult;
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame)
        pFrame->SetActiveView(this);
    return lResult;
}

// ---- CFormView -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFormView, CView)

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (CView::PreTranslateMessage(pMsg))
        return TRUE;
    // The frames' accelerators come before the dialog keys, which would eat them.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame; pFrame = pFrame->GetParentFrame()) {
        // The walk goes outwards: an MDI child declines, and the MDI frame around it then tries
        // its accelerators and the MDI keys.
        if (pFrame->PreTranslateMessage(pMsg))
            return TRUE;
    }
    // Without child windows there is no control for the dialog keys to move to, so the message
    // goes on unchanged.
    if (!::GetWindow(m_hWnd, GW_CHILD))
        return FALSE;
    if ((pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
        (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST))
        return IsDialogMessage(pMsg);
    return FALSE;
}
