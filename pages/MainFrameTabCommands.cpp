// The main frame's commands on tabs: closing in its variants, lock, mark and
// password protection, fixed titles, activating neighbouring and numbered
// tabs, stop, refresh and print, the arrangement of the page windows
// (refused while a tab is protected), and the tab menu. Which tabs a command
// takes is decided in pages/core/TabCommandRules; this file acts on it.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/InputDlg.h"
#include "pages/PasswordDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/TabCommandRules.h"
#include "res/resource.h"

#include <vector>

namespace {

// Where the tab menu's "Add to Group" pop-up stands: below the pages, and
// with the tabs at the top, where the close items lead.
const int kAddToGroupBelow = 2;
// LoadTabMenu takes three items off the end and puts four in front when m_nTabPos is not 0, so the
// pop-up moves from position 2 to 2 + 4 = 6. Both constants must follow a change of the menu
// resource or of that rearrangement.
const int kAddToGroupAtTop = 6;
// The close item's menu image when it leads the menu.
const int kCloseImage = 42;

CString LoadText(UINT nID)
{
    CString text;
    LoadLngString(text, nID);
    return text;
}

// TPM_RETURNCMD makes the call return the id of the picked item instead of sending a command to
// the owner. It returns 0 when the menu is dismissed; ShowTabMenu relies on that and posts the
// command itself.
UINT TrackOnScreen(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner)
{
    return (UINT)pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, ptScreen.x, ptScreen.y,
                                       pOwner);
}

// A modal dialog or question runs a message loop: the page may close meanwhile.
BOOL FrameAlive(HWND hWnd, CChildFrame* pFrame)
{
    // The order matters: pFrame is dereferenced only after the permanent handle map has shown that
    // the handle still belongs to that very object. The caller has to take the handle before it
    // opens the dialog.
    return ::IsWindow(hWnd) && CWnd::FromHandlePermanent(hWnd) == pFrame && pFrame->m_pView;
}

} // namespace

// ShowTabMenu tracks the menu through this pointer, so another function can answer in place of a
// real pop-up. A null pointer counts as nothing picked.
UINT (*CMainFrame::s_pfnTrackTabMenu)(CMenu*, CPoint, CWnd*) = TrackOnScreen;

// ---- which tab ------------------------------------------------------------------------------

namespace {

// Gives -1 both when no page is active and when the active frame has no tab, so callers have a
// single value to test.
int ActiveTab(CMainFrame* pMain)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    int nTab = pFrame ? pMain->FindTab(pFrame) : -1;
    return nTab >= 0 ? nTab : -1;
}

// The tab a shared tab command acts on.
int TargetTab(CMainFrame* pMain)
{
    // ShowTabMenu sets the target to 1, and it stays so after the menu has closed. The menu-bar
    // variants therefore set it to 0 before they call the shared handler.
    return g_nTabCommandTarget == 1 ? pMain->m_nClickedTab : ActiveTab(pMain);
}

CPellbrookView* TabView(CMainFrame* pMain, int nTab)
{
    CChildFrame* pFrame = pMain->GetTabFrame(nTab);
    return pFrame ? pFrame->m_pView : nullptr;
}

// Takes a snapshot for PickTabs with one entry for each tab, in the order of the bar, so a picked
// position is also a tab index. A tab without a view keeps its entry, with bPage false, because
// leaving it out would shift the later indexes.
std::vector<TabDescription> DescribeTabs(CMainFrame* pMain)
{
    // Without a tab bar window the count is 0 and the snapshot is empty.
    int n = pMain->m_wndTabBar.m_hWnd ? pMain->m_wndTabBar.GetItemCount() : 0;
    std::vector<TabDescription> tabs((size_t)n);
    for (int i = 0; i < n; i++) {
        TabDescription& tab = tabs[(size_t)i];
        CChildFrame* pFrame = pMain->GetTabFrame(i);
        CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
        tab.bPage = pView != nullptr;
        if (!pView)
            continue;
        tab.bLocked = pFrame->m_bLocked != FALSE;
        tab.bClosing = pView->m_bClosing != FALSE;
        tab.nImage = pMain->GetTabImage(i);
        tab.strUrl = pView->m_strUrl;
        tab.strTitle = pFrame->m_strTitle;
    }
    return tabs;
}

// Asks the frame to close, once: the frame's own close handler asks about a
// locked page and clears the flag again when the close is refused.
void PostCloseFrame(CChildFrame* pFrame)
{
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView || pView->m_bClosing || !pFrame->m_hWnd)
        return;
    // Set before posting: a second request that comes before WM_CLOSE is handled finds the flag
    // and posts nothing.
    pView->m_bClosing = TRUE;
    pFrame->PostMessage(WM_CLOSE);
}

void ClosePicked(CMainFrame* pMain, TabPick pick, int nTarget, const CString& strText = CString())
{
    // A group still opening opens whole first: the close takes its pages as it would once they are open.
    pMain->FinishPendingGroup();
    // The frames first: posting changes no index, but a view may go while we look.
    std::vector<CChildFrame*> frames;
    // The descriptions are taken after the pending group is finished, so its pages are among the
    // tabs to pick from.
    for (int nTab : PickTabs(pick, DescribeTabs(pMain), nTarget, strText))
        frames.push_back(pMain->GetTabFrame(nTab));
    for (CChildFrame* pFrame : frames)
        PostCloseFrame(pFrame);
}

BOOL AskCloseAll()
{
    return LngMessageBox(IDS_CONFIRM_CLOSE_ALL, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The input dialog for the alike commands; FALSE when cancelled.
BOOL AskText(CWnd* pParent, UINT nPrompt, const CString& strPreset, CString& strResult)
{
    // An OK with an empty text still returns TRUE, so callers must cope with an empty result.
    // After a cancel strResult keeps what it held.
    CInputDlg dlg(pParent);
    dlg.m_strPrompt = LoadText(nPrompt);
    dlg.m_strText = strPreset;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strResult = dlg.m_strText;
    return TRUE;
}

} // namespace

// ---- closing --------------------------------------------------------------------------------

void CMainFrame::OnFileCloseWindow()
{
    PostCloseFrame(GetTabFrame(ActiveTab(this)));
}

void CMainFrame::OnTabClose()
{
    PostCloseFrame(GetTabFrame(m_nClickedTab));
}

void CMainFrame::OnFileCloseAll()
{
    if (g_bConfirmCloseAll && !AskCloseAll())
        return;
    ClosePicked(this, TabPick::CloseAll, -1);
}

void CMainFrame::OnFileCloseAllKeepCurrent()
{
    // Without this the shared handler could act on the tab whose menu was opened last, since the
    // target may still be 1.
    g_nTabCommandTarget = 0;
    OnTabCloseAllKeepCurrent();
}

void CMainFrame::OnTabCloseAllKeepCurrent()
{
    // Tested before the question, so the user is not asked to confirm a close that has no tab to
    // keep.
    if (TargetTab(this) < 0)
        return;
    if (g_bConfirmCloseAllKeepCur && !AskCloseAll())
        return;
    // The question ran a message loop: the target is looked for again.
    ClosePicked(this, TabPick::CloseAllKeepCurrent, TargetTab(this));
}

void CMainFrame::OnFileCloseAlikeUrl()
{
    CPellbrookView* pView = TabView(this, TargetTab(this));
    CString strText;
    // The target's address is just the preset. The pick goes by the text the user confirms, so no
    // target is passed and the view is not used after the dialog.
    if (!pView || !AskText(this, IDS_INPUT_URL, pView->m_strUrl, strText))
        return;
    ClosePicked(this, TabPick::CloseAlikeUrl, -1, strText);
}

void CMainFrame::OnFileCloseAlikeTitle()
{
    CChildFrame* pFrame = GetTabFrame(TargetTab(this));
    CString strText;
    if (!pFrame || !pFrame->m_pView || !AskText(this, IDS_INPUT_TITLE, pFrame->m_strTitle, strText))
        return;
    ClosePicked(this, TabPick::CloseAlikeTitle, -1, strText);
}

void CMainFrame::OnFileCloseLeft()
{
    // The resolved index is stored, so later commands on the clicked tab mean this one. With the
    // target at 0 and tab 4 active, m_nClickedTab becomes 4 and the pick is made relative to 4.
    m_nClickedTab = TargetTab(this);
    ClosePicked(this, TabPick::CloseLeft, m_nClickedTab);
}

void CMainFrame::OnFileCloseRight()
{
    m_nClickedTab = TargetTab(this);
    ClosePicked(this, TabPick::CloseRight, m_nClickedTab);
}

void CMainFrame::OnFileCloseUnmarked()
{
    // DescribeTabs passes on the tab's image but not m_bMarked, so the pick can judge a mark by
    // the image alone.
    ClosePicked(this, TabPick::CloseUnmarked, -1);
}

// Uses the same pick as OnFileCloseAll but asks no question of its own, and sends WM_CLOSE instead
// of posting it. The close handlers have therefore run by the time this returns.
void CMainFrame::CloseUnlockedTabs()
{
    FinishPendingGroup();
    // Windows, not indexes: each close removes a tab, and the last one may
    // bring a new blank page.
    std::vector<HWND> windows;
    for (int nTab : PickTabs(TabPick::CloseAll, DescribeTabs(this), -1))
        windows.push_back(GetTabFrame(nTab)->m_hWnd);
    for (HWND hWnd : windows) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        // An earlier close may have destroyed this window too, and its handle may since belong to
        // another one. The class is checked before the cast for that reason.
        if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CChildFrame)))
            continue;
        CChildFrame* pFrame = static_cast<CChildFrame*>(pWnd);
        // A page whose close is already under way is not asked a second time.
        if (!pFrame->m_pView || pFrame->m_pView->m_bClosing)
            continue;
        pFrame->m_pView->m_bClosing = TRUE;
        pFrame->SendMessage(WM_CLOSE);
    }
}

// ---- lock and mark ------------------------------------------------------------------------

void CMainFrame::ToggleTabLock(CChildFrame* pFrame)
{
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView || pFrame->m_bProtected)
        return;
    // The flag flips even when the image is left alone below, so the lock holds for a loading page
    // and for a frame without a tab.
    pFrame->m_bLocked = !pFrame->m_bLocked;
    // A loading page's image follows the load.
    if (pView->m_nProgress >= 0)
        return;
    int nTab = FindTab(pFrame);
    if (nTab < 0)
        return;
    int nImage = LockedTabImage(pFrame->m_bLocked != FALSE, GetTabImage(nTab), pView->m_nSavedTabImage);
    pView->m_nTabImage = SetTabImage(nImage, nTab);
    // Posted, not sent, so the bar is recalculated after this command has returned.
    if (m_nTabStyle == 2)
        PostMessage(WM_RECALC_TAB_BAR, 0);
}

void CMainFrame::ToggleTabMark(CChildFrame* pFrame)
{
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;
    int nTab = FindTab(pFrame);
    // A frame without a tab can still be marked: its image is then read from the view and written
    // back there.
    int nCurrent = nTab >= 0 ? GetTabImage(nTab) : pView->m_nTabImage;
    // Another state took the mark's image: the tab counts as unmarked.
    if (pFrame->m_bMarked && nCurrent != TAB_IMAGE_MARKED)
        pFrame->m_bMarked = FALSE;
    // Suppose m_bMarked is TRUE but a different image has replaced the mark. The test above makes
    // it FALSE and this line makes it TRUE again, so one command restores the mark instead of
    // clearing a flag nobody sees.
    pFrame->m_bMarked = !pFrame->m_bMarked;
    int nImage = MarkedTabImage(pFrame->m_bMarked != FALSE, nCurrent, pView->m_nSavedTabImage);
    pView->m_nTabImage = nTab >= 0 ? SetTabImage(nImage, nTab) : nImage;
}

void CMainFrame::OnViewLockTab()
{
    g_nTabCommandTarget = 0;
    OnTabLock();
}

void CMainFrame::OnTabLock()
{
    ToggleTabLock(GetTabFrame(TargetTab(this)));
}

void CMainFrame::OnViewMarkTab()
{
    g_nTabCommandTarget = 0;
    OnTabMark();
}

void CMainFrame::OnTabMark()
{
    ToggleTabMark(GetTabFrame(TargetTab(this)));
}

void CMainFrame::OnViewMarkAlikeUrl()
{
    CPellbrookView* pView = TabView(this, TargetTab(this));
    CString strText;
    if (!pView || !AskText(this, IDS_INPUT_URL, pView->m_strUrl, strText))
        return;
    // ToggleTabMark flips the state rather than setting it, so whether a picked tab ends up marked
    // depends on which tabs the MarkAlikeUrl rule lets through.
    std::vector<CChildFrame*> frames;
    for (int nTab : PickTabs(TabPick::MarkAlikeUrl, DescribeTabs(this), -1, strText))
        frames.push_back(GetTabFrame(nTab));
    for (CChildFrame* pFrame : frames)
        ToggleTabMark(pFrame);
}

// ---- password protection ------------------------------------------------------------------

void CMainFrame::OnViewProtectTab()
{
    g_nTabCommandTarget = 0;
    OnTabProtect();
}

void CMainFrame::OnTabProtect()
{
    if (g_nTabCommandTarget != 1)
        m_nClickedTab = ActiveTab(this);
    CChildFrame* pFrame = GetTabFrame(m_nClickedTab);
    if (!pFrame || !pFrame->m_pView)
        return;
    // Kept for FrameAlive, because pFrame itself may be gone once the dialog returns.
    HWND hFrame = pFrame->m_hWnd;

    CPasswordDlg dlg(this);
    if (!pFrame->m_bProtected) {
        dlg.m_strPassword = m_strTabPassword;
        dlg.m_bRemember = m_bRememberTabPassword;
        // An empty password is treated like a cancel: the page stays unprotected and the
        // remembered password is not changed.
        if (dlg.DoModal() != IDOK || dlg.m_strPassword.IsEmpty() || !FrameAlive(hFrame, pFrame))
            return;
        // The frame keeps its own password, so remembering another one later does not change what
        // opens this page.
        pFrame->m_strPassword = dlg.m_strPassword;
        pFrame->m_bProtected = TRUE;
        // The count has to move together with m_bProtected, since RefuseWhileProtected blocks the
        // window arrangement for as long as it is above zero.
        m_nProtectedTabs++;
        m_bRememberTabPassword = dlg.m_bRemember;
        // Unticking the box forgets the password remembered before.
        if (dlg.m_bRemember)
            m_strTabPassword = dlg.m_strPassword;
        else
            m_strTabPassword.Empty();
    } else {
        // The password field is not preset here, unlike when protecting: the remembered password
        // must be typed to lift the protection.
        dlg.m_bRemember = FALSE;
        if (dlg.DoModal() != IDOK || !FrameAlive(hFrame, pFrame))
            return;
        // The comparison is case-sensitive. A wrong password leaves the flag and the count as they
        // were, and the command has to be started again for another try.
        if (dlg.m_strPassword != pFrame->m_strPassword) {
            LngMessageBox(IDS_PASSWORD_INCORRECT, MB_OK);
            return;
        }
        pFrame->m_bProtected = FALSE;
        m_nProtectedTabs--;
    }

    CPellbrookView* pView = pFrame->m_pView;
    int nTab = FindTab(pFrame);
    // The protection itself is already switched at this point; just the image is left alone, for a
    // loading page or a frame without a tab.
    if (pView->m_nProgress >= 0 || nTab < 0)
        return;
    int nImage = ProtectedTabImage(pFrame->m_bProtected != FALSE, GetTabImage(nTab), pView->m_nSavedTabImage);
    pView->m_nTabImage = SetTabImage(nImage, nTab);
    if (m_nTabStyle == 2)
        PostMessage(WM_RECALC_TAB_BAR, 0);
}

// ---- fixed titles -------------------------------------------------------------------------

void CMainFrame::OnTabAssignFixedTitle()
{
    CChildFrame* pFrame = GetTabFrame(m_nClickedTab);
    if (!pFrame || !pFrame->m_pView)
        return;
    CString strTitle;
    if (!AskText(this, IDS_INPUT_TITLE, pFrame->m_strTitle, strTitle))
        return;
    // Read after the dialog has closed, so what counts is Shift being held while the title is
    // confirmed, not when the command was chosen.
    BOOL bEveryTab = ::GetKeyState(VK_SHIFT) < 0;
    std::vector<CChildFrame*> frames;
    if (bEveryTab) {
        int n = m_wndTabBar.GetItemCount();
        for (int i = 0; i < n; i++)
            frames.push_back(GetTabFrame(i));
    } else if (FindTab(pFrame) >= 0) {
        frames.push_back(pFrame);
    }
    for (CChildFrame* pTabFrame : frames) {
        int nTab = FindTab(pTabFrame);
        if (!pTabFrame || nTab < 0)
            continue;
        pTabFrame->m_strFixedTitle = strTitle;
        // An empty input removes the fixed title, and the tab and the window show the page's own
        // title again.
        const CString& strShown = strTitle.IsEmpty() ? pTabFrame->m_strTitle : strTitle;
        SetTabText(strShown, nTab);
        pTabFrame->SetWindowText(strShown);
    }
}

// ---- activation ---------------------------------------------------------------------------

namespace {

void ActivateTab(CMainFrame* pMain, int nTab)
{
    CChildFrame* pFrame = pMain->GetTabFrame(nTab);
    if (!pFrame || !pFrame->m_hWnd)
        return;
    // Activation can run a password dialog, and the frame may be gone afterwards. The saved handle
    // is tested before the frame is compared.
    HWND hFrame = pFrame->m_hWnd;
    ::SendMessage(pMain->m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)hFrame, 0);
    // A protected page whose password was refused left another page in
    // front: the tab bar goes on showing that one.
    if (!::IsWindow(hFrame) || pMain->MDIGetActive() != pFrame)
        return;
    // The index is looked up again instead of reusing nTab, as tabs may have come or gone during
    // the activation.
    pMain->SelectTab(pMain->FindTab(pFrame));
}

} // namespace

void CMainFrame::OnViewGoPreviousWindow()
{
    ActivateTab(this, NeighbourTab(GetSelectedTab(), m_wndTabBar.GetItemCount(), false));
}

void CMainFrame::OnViewGoNextWindow()
{
    ActivateTab(this, NeighbourTab(GetSelectedTab(), m_wndTabBar.GetItemCount(), true));
}

void CMainFrame::OnTabSelect(UINT nID)
{
    // The ids run in tab order from 0: ID_TAB_SELECT_1 + 2 gives index 2, the third tab.
    // ActivateTab does nothing when the index yields no frame.
    ActivateTab(this, (int)(nID - ID_TAB_SELECT_1));
}

void CMainFrame::OnWindowTab(UINT nID)
{
    ActivateTab(this, (int)(nID - ID_WINDOW_TAB_FIRST));
}

// ---- stop, refresh, print -----------------------------------------------------------------

void CMainFrame::StopTab(int nIndex)
{
    CPellbrookView* pView = TabView(this, nIndex);
    if (!pView)
        return;
    pView->Stop();
    // A negative progress means the page is not loading, so the lock and protect commands may
    // change its image again.
    pView->m_nProgress = -10;
    // The global value belongs to the foreground page; stopping a background tab must not touch
    // it.
    if (pView->m_bForeground)
        g_nForegroundProgress = -1;
    bool bChanged = false;
    int nImage = StoppedTabImage(GetTabImage(nIndex), pView->m_bForeground != FALSE, &bChanged);
    if (!bChanged)
        return;
    pView->m_nTabImage = SetTabImage(nImage, nIndex);
    if (m_nTabStyle == 2)
        PostMessage(WM_RECALC_TAB_BAR, 0);
}

void CMainFrame::OnViewStop()
{
    StopTab(ActiveTab(this));
}

void CMainFrame::OnTabStop()
{
    StopTab(m_nClickedTab);
}

void CMainFrame::OnViewStopAll()
{
    int n = m_wndTabBar.GetItemCount();
    for (int i = 0; i < n; i++)
        StopTab(i);
}

void CMainFrame::OnViewRefresh()
{
    if (CPellbrookView* pView = TabView(this, ActiveTab(this)))
        pView->Refresh();
}

void CMainFrame::OnTabRefresh()
{
    if (CPellbrookView* pView = TabView(this, m_nClickedTab))
        pView->Refresh();
}

void CMainFrame::OnViewRefreshAll()
{
    int n = m_wndTabBar.GetItemCount();
    for (int i = 0; i < n; i++) {
        if (CPellbrookView* pView = TabView(this, i))
            pView->Refresh();
    }
}

void CMainFrame::OnFilePreview()
{
    if (CPellbrookView* pView = TabView(this, ActiveTab(this)))
        pView->ExecDocCommand(7);
}

void CMainFrame::OnFilePrint()
{
    if (CPellbrookView* pView = TabView(this, ActiveTab(this)))
        pView->ExecDocCommand(6);
}

// ---- the right-clicked tab's page ---------------------------------------------------------

void CMainFrame::OnTabSendNewWindow()
{
    CPellbrookView* pView = TabView(this, m_nClickedTab);
    if (!pView || pView->m_strUrl.IsEmpty())
        return;
    // A copy, so the address does not hang on the view while OpenUrl runs.
    CString strUrl = pView->m_strUrl;
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
}

void CMainFrame::OnTabAutoRefreshEnable()
{
    // Sent straight to the clicked tab's view, because the usual command routing would reach the
    // active page instead.
    if (CPellbrookView* pView = TabView(this, m_nClickedTab))
        pView->SendMessage(WM_COMMAND, ID_TOOLS_AUTOREFRESH_ENABLE);
}

void CMainFrame::OnUpdateTabAutoRefreshEnable(CCmdUI* pCmdUI)
{
    CPellbrookView* pView = TabView(this, m_nClickedTab);
    pCmdUI->SetCheck(pView && pView->m_bAutoRefresh ? 1 : 0);
}

void CMainFrame::OnTabAutoRefreshSet()
{
    if (CPellbrookView* pView = TabView(this, m_nClickedTab))
        pView->SendMessage(WM_COMMAND, ID_TOOLS_AUTOREFRESH_SET);
}

void CMainFrame::OnViewForbidAutoNavigate()
{
    g_nTabCommandTarget = 0;
    OnTabForbidAutoNavigate();
}

void CMainFrame::OnTabForbidAutoNavigate()
{
    // Here a target other than 0 means the clicked tab, while TargetTab asks for exactly 1. For
    // the values set in this file, 0 and 1, the two agree.
    CPellbrookView* pView = TabView(this, g_nTabCommandTarget != 0 ? m_nClickedTab : ActiveTab(this));
    if (pView)
        pView->m_bForbidNavigate = !pView->m_bForbidNavigate;
}

// ---- arranging the page windows -----------------------------------------------------------

namespace {

// A protected page must not show behind the others' arrangement.
BOOL RefuseWhileProtected(CMainFrame* pMain)
{
    if (pMain->m_nProtectedTabs <= 0)
        return FALSE;
    LngMessageBox(IDS_WINDOWS_PROTECTED, MB_OK);
    return TRUE;
}

} // namespace

void CMainFrame::OnWindowArrange(UINT nID)
{
    // The refusal comes before g_nPageMax changes, so a refused command leaves no trace.
    if (RefuseWhileProtected(this))
        return;
    g_nPageMax = 2;
    if (nID == ID_WINDOW_CASCADE)
        MDICascade();
    else
        MDITile(nID == ID_WINDOW_TILE_VERT ? MDITILE_VERTICAL : MDITILE_HORIZONTAL);
}

void CMainFrame::OnWindowRestore()
{
    if (RefuseWhileProtected(this))
        return;
    g_nPageMax = 3;
    if (CMDIChildWnd* pActive = MDIGetActive())
        MDIRestore(pActive);
}

void CMainFrame::OnWindowMinimize()
{
    if (RefuseWhileProtected(this))
        return;
    g_nPageMax = 3;
    if (CMDIChildWnd* pActive = MDIGetActive())
        pActive->ShowWindow(SW_MINIMIZE);
}

// ---- the tab menu -------------------------------------------------------------------------

void CMainFrame::LoadTabMenu()
{
    if (m_menuTab.m_hMenu) {
        // The owner-draw data goes first, while the menu handle through which it is reached is
        // still valid.
        FreeOwnerDrawData(m_menuTab.m_hMenu, 0);
        m_menuTab.DestroyMenu();
    }
    if (!m_menuTab.LoadMenu(IDR_MENU_TAB))
        return;
    CMenu* pMenu = m_menuTab.GetSubMenu(0);
    if (!pMenu)
        return;
    BuildOwnerDrawMenu(pMenu, "MenuTab", &m_wndMenuBar.m_imgMenuIcons);
    if (m_nTabPos == 0)
        return;

    // With the tabs at the top the menu opens downwards from them: the close
    // items, last in the resource, come first.
    int n = (int)pMenu->GetMenuItemCount();
    if (n < 3)
        return;
    // Texts and ids are read before the items are deleted. The item between the two, at n - 2, is
    // not kept; new separators are inserted instead.
    CString strClose = GetMenuItemText(pMenu->m_hMenu, n - 1);
    CString strKeepCurrent = GetMenuItemText(pMenu->m_hMenu, n - 3);
    UINT nCloseId = pMenu->GetMenuItemID(n - 1);
    UINT nKeepCurrentId = pMenu->GetMenuItemID(n - 3);
    // From the end backwards, so a deletion does not shift the positions still to come: with 12
    // items, 11, 10 and 9 go. The owner-draw data of an item is removed before the item itself.
    for (int i = n - 1; i >= n - 3; i--) {
        RemoveOwnerDrawItem(pMenu->m_hMenu, (UINT)i, TRUE);
        pMenu->DeleteMenu((UINT)i, MF_BYPOSITION);
    }
    InsertOwnerDrawItem(pMenu, 0, 0, nCloseId, strClose, kCloseImage);
    InsertOwnerDrawSeparator(pMenu, 1);
    InsertOwnerDrawItem(pMenu, 2, 0, nKeepCurrentId, strKeepCurrent, -1);
    InsertOwnerDrawSeparator(pMenu, 3);
}

void CMainFrame::ShowTabMenu(int nTab, CPoint ptScreen)
{
    // Ctrl with the right button is a click action of the tab bar.
    if (::GetKeyState(VK_CONTROL) < 0)
        return;
    m_nClickedTab = nTab;
    CChildFrame* pFrame = GetTabFrame(nTab);
    if (nTab < 0 || !pFrame)
        return;
    // A protected tab gets its menu only while its page is in front; from there the protection can
    // be lifted with the password.
    if (pFrame->m_bProtected && nTab != ActiveTab(this)) {
        LngMessageBox(IDS_PAGE_PROTECTED, MB_OK);
        return;
    }
    CMenu* pMenu = m_menuTab.GetSubMenu(0);
    if (!pMenu)
        return;
    CPellbrookView* pView = pFrame->m_pView;
    // The menu is loaded once and shown for different tabs, so each tick is set or cleared
    // explicitly; otherwise the last tab's ticks would remain.
    auto tick = [pMenu](UINT nID, BOOL bOn) { pMenu->CheckMenuItem(nID, MF_BYCOMMAND | (bOn ? MF_CHECKED : MF_UNCHECKED)); };
    tick(ID_TAB_LOCK, pFrame->m_bLocked);
    tick(ID_TAB_PROTECT, pFrame->m_bProtected);
    tick(ID_TAB_MARK, pFrame->m_bMarked);
    tick(ID_TAB_FORBID_AUTO_NAVIGATE, pView && pView->m_bForbidNavigate);
    // The position must match the layout LoadTabMenu built, so the menu has to be loaded again
    // when m_nTabPos changes between 0 and another value.
    CMenu* pGroups = pMenu->GetSubMenu(m_nTabPos ? kAddToGroupAtTop : kAddToGroupBelow);
    if (pGroups)
        FillAddToGroupMenu(pGroups, TRUE);
    // Set before tracking and left at 1, because the picked command is handled later from the
    // message queue and must still find the clicked tab as its target.
    g_nTabCommandTarget = 1;
    UINT nCommand = s_pfnTrackTabMenu ? s_pfnTrackTabMenu(pMenu, ptScreen, this) : 0;
    // The command comes as the menu's own would, after the tracking.
    if (nCommand)
        PostMessage(WM_COMMAND, nCommand);
}
