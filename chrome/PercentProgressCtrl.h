// CPercentProgressCtrl: a progress bar that paints itself, with its
// percentage (or a text of its own) centred over the bar, inverted where
// the bar lies under it. It answers the progress messages itself.
#pragma once

#include "win/Controls.h"

// The text colour (lParam; the previous one comes back) and the show-text flag (wParam).
#define PPM_SETTEXTCOLOR (WM_USER + 100)
#define PPM_SHOWTEXT (WM_USER + 101)

// The window id of the status bar's progress control.
#define ID_PERCENT_PROGRESS 17234

class CPercentProgressCtrl : public CProgressCtrl {
    DECLARE_DYNAMIC(CPercentProgressCtrl)
public:
    CPercentProgressCtrl();

    int m_nPos = 0;
    int m_nStep = 1;
    int m_nMax = 100;
    int m_nMin = 0;
    CString m_strText;
    BOOL m_bShowText = TRUE;
    int m_nBarWidth = -1;                 // the bar in pixels; -1 until measured
    COLORREF m_crBar = CLR_DEFAULT;
    COLORREF m_crBack;
    COLORREF m_crText = CLR_DEFAULT;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT OnSetPos(int nPos);
    void OnPaint();
    COLORREF SetColor(COLORREF& crField, COLORREF crNew);
};
