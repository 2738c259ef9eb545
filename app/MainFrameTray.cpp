// The tray icon, hiding to it on minimize and close, and the show/hide hot
// key. A hidden window needs a way back: the registered hot key or an icon
// that is really in the tray.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/core/MainFrameRules.h"
#include "res/resource.h"
#include "win/Dialog.h"

#include <shellapi.h>

namespace {

// The icon id is offset by the start's random number: copies running at
// once keep their own icons.
const UINT TRAY_ICON_ID_BASE = 128;
// While a hot key is held its release is looked for this often.
const UINT kHotKeyReleasePollMs = 50;
// Some systems refuse the no-repeat flag of RegisterHotKey (winuser.h).
const UINT kModNoRepeat = 0x4000;

BOOL WINAPI ShellNotifyIcon(DWORD dwMessage, NOTIFYICONDATAA* pData)
{
    return ::Shell_NotifyIconA(dwMessage, pData);
}

} // namespace

BOOL(WINAPI* CMainFrame::s_pfnShellNotifyIcon)(DWORD dwMessage, NOTIFYICONDATAA* pData) = ShellNotifyIcon;
const UINT CMainFrame::s_uTaskbarCreated = ::RegisterWindowMessageA("TaskbarCreated");

BOOL CMainFrame::AddTrayIcon()
{
    if (m_bTrayIconAdded)
        return TRUE;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = m_hWnd;
    data.uID = TRAY_ICON_ID_BASE + (UINT)g_nStartupRandom;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_TRAY), IMAGE_ICON, 16, 16, 0);
    lstrcpynA(data.szTip, "Korvalo", sizeof(data.szTip));
    m_bTrayIconAdded = s_pfnShellNotifyIcon(NIM_ADD, &data) != FALSE;
    // The shell keeps its own copy of the picture.
    if (data.hIcon)
        ::DestroyIcon(data.hIcon);
    return m_bTrayIconAdded;
}

BOOL CMainFrame::DeleteTrayIcon()
{
    if (!m_bTrayIconAdded)
        return TRUE;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = m_hWnd;
    data.uID = TRAY_ICON_ID_BASE + (UINT)g_nStartupRandom;
    BOOL bDeleted = s_pfnShellNotifyIcon(NIM_DELETE, &data);
    m_bTrayIconAdded = FALSE;
    return bDeleted;
}

BOOL CMainFrame::HasWayBack()
{
    return g_bHotKeyRegistered || m_bTrayIconAdded;
}

LRESULT CMainFrame::OnTaskbarCreated(WPARAM, LPARAM)
{
    // A restarted shell has lost every icon.
    m_bTrayIconAdded = FALSE;
    if (m_bShowTrayIcon)
        AddTrayIcon();
    return 0;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    switch ((UINT)lParam) {
    case WM_LBUTTONDOWN:
        OnHotKey(0, 0);
        break;
    case WM_RBUTTONDOWN: {
        CMenu* pMenu = m_menuTray.m_hMenu ? m_menuTray.GetSubMenu(0) : nullptr;
        if (!pMenu)
            break;
        SetForegroundWindow();
        CPoint pt;
        ::GetCursorPos(&pt);
        pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
        // Without a message after the tracking a click elsewhere would not close the menu.
        PostMessage(WM_NULL);
        break;
    }
    }
    return 0;
}

BOOL CMainFrame::AskActivePagePassword(CChildFrame* pFrame)
{
    CString strPassword;
    int nResult = CChildFrame::s_askPassword ? CChildFrame::s_askPassword(strPassword) : IDCANCEL;
    // The dialog ran a message loop: the page may have gone meanwhile.
    if (GetActiveChildFrame() != pFrame)
        return FALSE;
    if (nResult != IDOK)
        return FALSE;
    if (strPassword == pFrame->m_strPassword)
        return TRUE;
    LngMessageBox(IDS_PASSWORD_INCORRECT, MB_OK | MB_ICONWARNING);
    return FALSE;
}

BOOL CMainFrame::IsMonitorVisible()
{
    return m_pMonitorDlg && m_pMonitorDlg->m_hWnd && m_pMonitorDlg->IsWindowVisible();
}

BOOL CMainFrame::IsActivePageProtected()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    return pFrame && pFrame->m_bProtected;
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    SysCommandContext context{HasWayBack() != FALSE,     m_bMinimizeToTray != FALSE, m_bCloseToTray != FALSE,
                              m_bCloseAllWhenCloseToTray != FALSE, IsIconic() != FALSE, IsActivePageProtected() != FALSE};
    switch (ChooseSysCommandAction(nID, context)) {
    case SysCommandAction::CloseAllAndHide:
        SendMessage(WM_COMMAND, ID_FILE_CLOSE_ALL);
        [[fallthrough]];
    case SysCommandAction::HideToTray:
        PostMessage(WM_COMMAND, ID_FILE_HIDE_SHOW);
        return;
    case SysCommandAction::AskPassword:
        // Wrong or no password: the window stays minimized.
        if (AskActivePagePassword(GetActiveChildFrame()))
            CMDIFrameWnd::OnSysCommand(nID, lParam);
        return;
    case SysCommandAction::Default:
        break;
    }
    BOOL bMonitorVisible = IsMonitorVisible();
    CMDIFrameWnd::OnSysCommand(nID, lParam);
    if ((nID & 0xFFF0) == SC_MINIMIZE && bMonitorVisible && m_pMonitorDlg && m_pMonitorDlg->m_hWnd) {
        m_pMonitorDlg->ShowWindow(SW_SHOW);
        SetForegroundWindow();
    }
}

BOOL CMainFrame::RegisterShowHideHotKey(UINT nModifiers, UINT nKey)
{
    ::UnregisterHotKey(m_hWnd, HOTKEY_ID_SHOW_HIDE);
    g_bHotKeyRegistered = FALSE;
    if (!nKey)
        return FALSE;
    // No repeats where the system knows the flag; it is never stored.
    g_bHotKeyRegistered = ::RegisterHotKey(m_hWnd, HOTKEY_ID_SHOW_HIDE, nModifiers | kModNoRepeat, nKey);
    if (!g_bHotKeyRegistered)
        g_bHotKeyRegistered = ::RegisterHotKey(m_hWnd, HOTKEY_ID_SHOW_HIDE, nModifiers, nKey);
    return g_bHotKeyRegistered;
}

void CMainFrame::PollHotKeyRelease()
{
    m_hotKeyRepeat.Poll((::GetAsyncKeyState((int)m_nHotKeyHeldKey) & 0x8000) != 0);
    if (!m_hotKeyRepeat.IsHeld())
        KillTimer(TIMER_HOT_KEY_RELEASE);
}

LRESULT CMainFrame::OnHotKey(WPARAM wParam, LPARAM lParam)
{
    // A press of the key itself carries its key code; a later copy's
    // hand-off and the program's own calls carry none.
    UINT nKey = HIWORD(lParam);
    if (nKey && !m_hotKeyRepeat.Press((::GetAsyncKeyState((int)nKey) & 0x8000) != 0))
        return 0;
    ShowOrHideMainWindow(wParam != 0);
    if (nKey) {
        // Showing or hiding took a while: a key let go meanwhile needs no watching.
        m_nHotKeyHeldKey = nKey;
        PollHotKeyRelease();
        if (m_hotKeyRepeat.IsHeld())
            SetTimer(TIMER_HOT_KEY_RELEASE, kHotKeyReleasePollMs, nullptr);
    }
    return 0;
}

void CMainFrame::ShowOrHideMainWindow(BOOL bNoPassword)
{
    BOOL bMonitorVisible = IsMonitorVisible();
    HotKeyContext context{IsWindowVisible() && !IsIconic(), IsActivePageProtected() != FALSE, bNoPassword != FALSE,
                          HasWayBack() != FALSE, bMonitorVisible != FALSE};
    HotKeyAction action = ChooseHotKeyAction(context);
    if (action == HotKeyAction::Restore || action == HotKeyAction::AskPassword) {
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        if (action == HotKeyAction::Restore || AskActivePagePassword(GetActiveChildFrame())) {
            ShowWindow(SW_RESTORE);
            return;
        }
        // Refused: back to the tray, when there is a way back from it.
        if (!CanHideMainWindow(HasWayBack() != FALSE, bMonitorVisible != FALSE))
            return;
        action = HotKeyAction::Hide;
    }
    if (action != HotKeyAction::Hide)
        return;
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_HIDE);
    if (bMonitorVisible && m_pMonitorDlg && m_pMonitorDlg->m_hWnd)
        m_pMonitorDlg->ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

void CMainFrame::OnFileHideShow()
{
    OnHotKey(0, 0);
}
