// CMonitorDlg: the tiny floating window that stays on top of the desktop
// while the main window may be hidden. It shows the program's icon and,
// while pages load, their percentage; it takes dropped files, drags by a
// left press, gives the tray menu on a right click and shows or hides the
// main window on a double click.
#pragma once

#include "win/Controls.h"
#include "win/Dialog.h"

class CMonitorDlg : public CDialog {
    DECLARE_DYNAMIC(CMonitorDlg)
public:
    CMonitorDlg();

    // The options' new opacity, at once (only while the window exists).
    void SetAlpha(int nAlpha);
    // Flips the layered style and sets the layered opacity.
    void ToggleLayered(int nAlpha);
    // The load percentage over the icon; a negative value hides it.
    void ShowPercent(int nPercent);

    CStatic m_wndPercent;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Closing only hides the window; the next Monitor command shows it.
    void OnCancel() override;

    afx_msg void OnClose();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnDropFiles(HDROP hDropInfo);

    DECLARE_MESSAGE_MAP()
};
