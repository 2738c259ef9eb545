/*
 * Runs the small topmost window as a thin front for the main frame. Mouse presses, double clicks
 * and dropped files are passed to g_pMainFrame, whose pointer and window handle are tested first
 * because this window can be there without them. Opacity and the percentage label are handled
 * here, and closing hides the window without destroying it.
 */
#include "app/MonitorDlg.h"

#include "app/AppMessages.h"
#include "app/MainFrm.h"
#include "res/resource.h"

#include <shellapi.h>

#include <cstdio>

IMPLEMENT_DYNAMIC(CMonitorDlg, CDialog)

BEGIN_MESSAGE_MAP(CMonitorDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

CMonitorDlg::CMonitorDlg() : CDialog(IDD_MONITOR) {}

BOOL CMonitorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Gives m_wndPercent its window handle; until then ShowPercent returns without doing anything.
    m_wndPercent.SubclassDlgItem(IDC_MONITOR_PERCENT, this);
    DragAcceptFiles(TRUE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without a main frame to supply the setting, 255 stands for fully opaque.
    ToggleLayered(g_pMainFrame ? g_pMainFrame->m_nMonitorTrans : 255);
    return TRUE;
}

void CMonitorDlg::ToggleLayered(int nAlpha)
{
    // Clamped before the cast to BYTE below, which would wrap: 300 would become 44, a nearly
    // transparent window.
    if (nAlpha < 0)
        nAlpha = 0;
    if (nAlpha > 255)
        nAlpha = 255;
    // Looked up at each call: a system without it keeps an opaque window
    // (a layered window whose attributes were never set shows nothing).
    typedef BOOL(WINAPI * PFNSETLAYERED)(HWND, COLORREF, BYTE, DWORD);
    HMODULE hUser = ::GetModuleHandleA("User32.DLL");
    auto pfnSet = hUser ? (PFNSETLAYERED)(void*)::GetProcAddress(hUser, "SetLayeredWindowAttributes") : nullptr;
    if (!pfnSet || !m_hWnd)
        return;
    if (GetExStyle() & WS_EX_LAYERED)
        ModifyStyleEx(WS_EX_LAYERED, 0);
    else
        ModifyStyleEx(0, WS_EX_LAYERED);
    pfnSet(m_hWnd, 0, (BYTE)nAlpha, LWA_ALPHA);
}

void CMonitorDlg::SetAlpha(int nAlpha)
{
    if (!m_hWnd)
        return;
    // Off and on again: the window ends layered, whatever it was before.
    ToggleLayered(255);
    ToggleLayered(nAlpha);
}

// Reads the label's text back and sets it just when it differs, so repeated calls with the same
// value cause no repaint. SW_SHOWNA shows the label without activating it.
void CMonitorDlg::ShowPercent(int nPercent)
{
    if (!m_wndPercent.m_hWnd)
        return;
    if (nPercent < 0) {
        if (m_wndPercent.IsWindowVisible())
            m_wndPercent.ShowWindow(SW_HIDE);
        return;
    }
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d%%", nPercent);
    CString strShown;
    m_wndPercent.GetWindowText(strShown);
    if (strShown != szText)
        m_wndPercent.SetWindowText(szText);
    if (!m_wndPercent.IsWindowVisible())
        m_wndPercent.ShowWindow(SW_SHOWNA);
}

void CMonitorDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

void CMonitorDlg::OnClose()
{
    OnCancel();
}

void CMonitorDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    // Dragged as by a caption it does not have; returns when the button is up.
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    // The position goes in screen coordinates, as non-client mouse messages expect, hence the
    // conversion above.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
    if (g_pMainFrame && g_pMainFrame->m_hWnd)
        g_pMainFrame->SetForegroundWindow();
}

void CMonitorDlg::OnRButtonDown(UINT, CPoint)
{
    // Sent in the form of a tray icon notification, with the mouse message in lParam, so the
    // frame's tray handler does the work.
    if (g_pMainFrame && g_pMainFrame->m_hWnd)
        g_pMainFrame->SendMessage(WM_TRAY_NOTIFY, 0, WM_RBUTTONDOWN);
}

void CMonitorDlg::OnLButtonDblClk(UINT, CPoint)
{
    // Takes the same path in the frame as a hot key with id 0.
    if (g_pMainFrame && g_pMainFrame->m_hWnd)
        g_pMainFrame->SendMessage(WM_HOTKEY, 0, 0);
}

void CMonitorDlg::OnDropFiles(HDROP hDropInfo)
{
    // The drop handle goes on to the frame and is not released here. With no frame to take it,
    // DragFinish frees its memory.
    if (g_pMainFrame && g_pMainFrame->m_hWnd)
        g_pMainFrame->OnMonitorDropFiles(hDropInfo);
    else
        ::DragFinish(hDropInfo);
}
