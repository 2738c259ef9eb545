// Keyboard and mouse before their windows see them: the keys of the address
// and search boxes, double clicks and the wheel on the tab bar, the bars of
// auto hide and full screen; the frame's wheel and application-command keys.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/core/MainFrameRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

BOOL g_bTaskbarRaised = FALSE;

namespace {

// The pointer this close to the screen's bottom raises the task bar; this
// close to its top shows the bars of full screen.
const int kEdgePixels = 4;
// A wheel step scrolls the page twice, by these amounts.
const int kWheelFirstStep = 20;
const int kWheelSecondStep = 30;

HWND ComboEdit(CComboBoxEx* pCombo)
{
    CEdit* pEdit = pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr;
    return pEdit ? pEdit->m_hWnd : nullptr;
}

bool IsDropped(CComboBoxEx* pCombo)
{
    return pCombo && pCombo->m_hWnd && pCombo->GetDroppedState();
}

// The combo's own windows: the extended combo, its inner combo and its edit.
bool IsInCombo(CComboBoxEx* pCombo, HWND hWnd)
{
    return hWnd && pCombo && pCombo->m_hWnd && (hWnd == pCombo->m_hWnd || ::IsChild(pCombo->m_hWnd, hWnd));
}

bool IsOverWindow(CWnd& wnd, POINT pt)
{
    if (!wnd.m_hWnd || !wnd.IsWindowVisible())
        return false;
    CRect rc;
    wnd.GetWindowRect(&rc);
    return rc.PtInRect(pt) != FALSE;
}

} // namespace

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    if (PreTranslateComboKey(pMsg))
        return TRUE;
    // The menu bar's answer does not consume the message, but for the Alt
    // release it took for its keyboard mode.
    if (m_wndMenuBar.m_hWnd && m_wndMenuBar.TranslateFrameMessage(pMsg) && IsAltRelease(pMsg))
        return TRUE;
    if (PreTranslateMouse(pMsg))
        return TRUE;
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}

CPellbrookView* CMainFrame::GetActivePageView()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    return pFrame && pFrame->m_pView && pFrame->m_pView->m_hWnd ? pFrame->m_pView : nullptr;
}

BOOL CMainFrame::FocusActivePage()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_strUrl.IsEmpty())
        return FALSE;
    pFrame->FocusPage();
    return TRUE;
}

BOOL CMainFrame::PreTranslateComboKey(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN || ::GetKeyState(VK_CONTROL) < 0)
        return FALSE;
    HWND hFocus = ::GetFocus();
    HWND hAddressEdit = ComboEdit(m_pAddressCombo);
    HWND hSearchEdit = ComboEdit(m_pSearchCombo);
    CChildFrame* pFrame = GetActiveChildFrame();
    CString strPageUrl = pFrame && pFrame->m_pView ? pFrame->m_pView->m_strUrl : CString();

    switch (pMsg->wParam) {
    case VK_TAB:
        if (IsInCombo(m_pSearchCombo, hFocus)) {
            FocusActivePage();
            return TRUE;
        }
        if (IsDropped(m_pAddressCombo)) {
            OnAddressGo();
            return TRUE;
        }
        if (hFocus && hFocus == hAddressEdit && !strPageUrl.IsEmpty() &&
            GetComboEditText(m_pAddressCombo) == strPageUrl) {
            pFrame->FocusPage();
            return TRUE;
        }
        return FALSE;

    case VK_ESCAPE:
        for (CComboBoxEx* pCombo : {m_pAddressCombo, m_pSearchCombo}) {
            if (IsDropped(pCombo)) {
                pCombo->ShowDropDown(FALSE);
                return TRUE;
            }
        }
        if (hFocus && hFocus == hAddressEdit && !strPageUrl.IsEmpty()) {
            if (GetComboEditText(m_pAddressCombo) != strPageUrl)
                SetAddressText(strPageUrl);
            else
                pFrame->FocusPage();
            return TRUE;
        }
        if (hFocus && hFocus == hSearchEdit) {
            FocusActivePage();
            return TRUE;
        }
        return FALSE;

    case VK_DELETE: {
        // Only a removed list item takes the key: edits and page fields keep it.
        BOOL bRemoved = FALSE;
        for (CComboBoxEx* pCombo : {m_pSearchCombo, m_pAddressCombo}) {
            if (!IsDropped(pCombo))
                continue;
            int nSel = pCombo->GetCurSel();
            if (nSel < 0)
                continue;
            if (pCombo == m_pSearchCombo) {
                CString strKeyword = GetComboItemText(pCombo, nSel);
                if (POSITION pos = m_listSearchKey.Find(strKeyword))
                    m_listSearchKey.RemoveAt(pos);
            }
            int nLeft = pCombo->DeleteItem(nSel);
            if (nLeft < 0)
                continue;
            int nNext = SelectionAfterDelete(nSel, nLeft);
            if (nNext >= 0)
                pCombo->SetCurSel(nNext);
            bRemoved = TRUE;
        }
        return bRemoved;
    }
    }
    return FALSE;
}

BOOL CMainFrame::PreTranslateMouse(MSG* pMsg)
{
    POINT pt = pMsg->pt;
    switch (pMsg->message) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // Off its tabs the tab control is transparent to the mouse: the
        // click comes to the rebar it lies in.
        if (IsOverWindow(m_wndTabBar, pt) &&
            (pMsg->hwnd == m_wndTabBar.m_hWnd || ::IsChild(pMsg->hwnd, m_wndTabBar.m_hWnd))) {
            CPoint ptClient = pt;
            m_wndTabBar.ScreenToClient(&ptClient);
            if (m_wndTabBar.HitTestTab(ptClient) < 0) {
                int nCommand = pMsg->message == WM_LBUTTONDBLCLK ? m_nLDbClickTabBlank : m_nRDbClickTabBlank;
                PostMessage(WM_COMMAND, (WPARAM)(UINT)nCommand);
                return TRUE;
            }
        }
        return FALSE;

    case WM_MOUSEWHEEL: {
        if (m_bWheelOnTab && IsOverWindow(m_wndTabBar, pt)) {
            short zDelta = (short)HIWORD(pMsg->wParam);
            PostMessage(WM_COMMAND, zDelta > 0 ? ID_VIEW_GO_PREVIOUS_WINDOW : ID_VIEW_GO_NEXT_WINDOW);
            return TRUE;
        }
        // The page scrolls rather than the box changing its selection.
        HWND hAddressEdit = ComboEdit(m_pAddressCombo);
        HWND hSearchEdit = ComboEdit(m_pSearchCombo);
        CRect rcSearch;
        if (hSearchEdit)
            ::GetWindowRect(hSearchEdit, &rcSearch);
        if ((hAddressEdit && pMsg->hwnd == hAddressEdit) ||
            (hSearchEdit && pMsg->hwnd == hSearchEdit && !rcSearch.PtInRect(pt))) {
            PostMessage(WM_MOUSEWHEEL, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
        return FALSE;
    }

    case WM_NCMOUSEMOVE:
        if (m_bAutoHide && m_bAutoHideBarsHidden) {
            CRect rcClient;
            GetClientRect(&rcClient);
            ClientToScreen(&rcClient);
            if (pt.y < rcClient.top)
                AutoShowBars();
        }
        return FALSE;

    case WM_MOUSEMOVE:
        if (m_bAutoHide && !m_bAutoHideBarsHidden && !IsOverWindow(m_wndReBar, pt))
            AutoHideBars();
        if (m_bFullScreen) {
            if (g_bTaskbarRaised) {
                ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                g_bTaskbarRaised = FALSE;
            } else if (pt.y > ::GetSystemMetrics(SM_CYSCREEN) - kEdgePixels) {
                if (HWND hTaskbar = ::FindWindowA("Shell_TrayWnd", nullptr))
                    ::SetWindowPos(hTaskbar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                g_bTaskbarRaised = TRUE;
            }
            if (!m_bFullScreenBarsHidden) {
                if (!IsOverWindow(m_wndReBar, pt))
                    EnterFullScreen(TRUE);
            } else if (pt.y < kEdgePixels) {
                LeaveFullScreen(TRUE);
            }
        }
        return FALSE;
    }
    return FALSE;
}

LRESULT CMainFrame::OnMouseWheelRoll(WPARAM wParam, LPARAM lParam)
{
    CPellbrookView* pView = GetActivePageView();
    return pView ? pView->SendMessage(g_uMshMouseWheel, wParam, lParam) : 0;
}

BOOL CMainFrame::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    CPellbrookView* pView = GetActivePageView();
    if (pView && pView->GetHtmlDocument()) {
        int nSign = zDelta <= 0 ? 1 : -1;
        pView->ScrollBy(0, nSign * kWheelFirstStep);
        pView->ScrollBy(0, nSign * kWheelSecondStep);
    }
    return CMDIFrameWnd::OnMouseWheel(nFlags, zDelta, pt);
}

LRESULT CMainFrame::OnAppCommand(WPARAM, LPARAM lParam)
{
    // GET_APPCOMMAND_LPARAM: the device bits are not part of the command.
    int nAppCommand = (int)(short)(HIWORD(lParam) & ~0xF000);
    AppCommandAction action = MapAppCommand(nAppCommand);
    CPellbrookView* pView = GetActivePageView();
    // Keys that are not ours (volume, media) go on to the system.
    if (action.kind == AppCommandKind::None || !pView)
        return Default();
    switch (action.kind) {
    case AppCommandKind::Back:
        pView->GoBack();
        break;
    case AppCommandKind::Forward:
        pView->GoForward();
        break;
    case AppCommandKind::Refresh:
        pView->Refresh();
        break;
    default:
        PostMessage(WM_COMMAND, action.nCommand);
        break;
    }
    return TRUE;
}
