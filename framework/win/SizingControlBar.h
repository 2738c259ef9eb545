// The resizable docking bar: a control bar that keeps a size of its own for
// each place it can be (docked at a side, docked at the top or bottom,
// floating), and that the user resizes by dragging its inner edge while it
// is docked, or by the floating frame's border while it floats.
//
// CSizingControlBar     the bar itself: a sizing edge on the side that faces
//                       the frame's inside, nothing else around its client area
// CSizingControlBarG    with a gripper on the leading edge while docked; a
//                       double click on it floats the bar
// CSizingControlBarCF   a gripper that shows the bar's window text
// CSCBMiniDockFrameWnd  the resizable frame the bar floats in; its system
//                       menu's Close item may read as "Hide" (closing hides)
//
// The width docked at a side is SetVertDockWidth's; it is the width of the
// bar's window, which is what a program reads back to keep it.
#pragma once

#include "win/DockBar.h"

// The bar sizes its one child window to its client area.
#define SCBS_SIZECHILD 0x00000001L

class CSizingControlBar : public CControlBar {
    DECLARE_DYNAMIC(CSizingControlBar)
public:
    CSizingControlBar();

    // dwStyle: window style and CBRS_* bits. The bar starts aligned as dwStyle says.
    virtual BOOL Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);

    DWORD GetSCBStyle() const { return m_dwSCBStyle; }
    void SetSCBStyle(DWORD dwSCBStyle) { m_dwSCBStyle = dwSCBStyle; }

    // The width of the bar's window when it is docked at the left or right.
    void SetVertDockWidth(int cx);
    int GetVertDockWidth() const { return m_szVert.cx; }

    BOOL IsHorzDocked() const { return !IsFloating() && (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }
    BOOL IsVertDocked() const { return !IsFloating() && (m_dwStyle & CBRS_ORIENT_VERT) != 0; }
    BOOL IsTracking() const { return m_bTracking; }

    CSize m_szHorz{200, 120};   // docked at the top or bottom: the height counts
    CSize m_szVert{200, 200};   // docked at a side: the width counts
    CSize m_szFloat{200, 300};  // floating
    CSize m_szMin{32, 32};

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    const CRuntimeClass* GetFloatingFrameClass() const override;

protected:
    enum { kEdgeSize = 5 };

    // The depth of the gripper strip while docked; 0: no gripper.
    virtual int GripperSize() const { return 0; }
    // Paints the gripper strip (window coordinates).
    virtual void NcPaintGripper(CDC*, const CRect&) {}
    // HTLEFT/HTTOP/HTRIGHT/HTBOTTOM for the edge the user may drag, HTNOWHERE when there is none.
    UINT SizingEdge() const;
    // The parts of the non-client area in window coordinates.
    void GetNcRects(const CRect& rcWindow, CRect& rcEdge, CRect& rcGripper, CRect& rcClient) const;

    void StartTracking(UINT nHitTest, CPoint ptScreen);
    void StopTracking(BOOL bAccept);
    void TrackTo(CPoint ptScreen);
    void DrawTracker();

    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg LRESULT OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCaptureChangedMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    DWORD m_dwSCBStyle = 0;
    BOOL m_bTracking = FALSE;
    UINT m_htEdge = HTNOWHERE;
    CPoint m_ptTrackStart;
    int m_nTrackStart = 0;   // the size when the drag began
    int m_nTrackSize = 0;    // the size the drag is at
    int m_nTrackMin = 0;
    int m_nTrackMax = 0;
    BOOL m_bTrackerShown = FALSE;
    CRect m_rcTracker;       // in the dock site's window coordinates

    DECLARE_MESSAGE_MAP()
};

class CSizingControlBarG : public CSizingControlBar {
    DECLARE_DYNAMIC(CSizingControlBarG)
public:
    CSizingControlBarG() = default;

protected:
    int GripperSize() const override { return 10; }
    void NcPaintGripper(CDC* pDC, const CRect& rcGrip) override;
};

class CSizingControlBarCF : public CSizingControlBarG {
    DECLARE_DYNAMIC(CSizingControlBarCF)
public:
    CSizingControlBarCF() = default;

protected:
    int GripperSize() const override;
    void NcPaintGripper(CDC* pDC, const CRect& rcGrip) override;
};

class CSCBMiniDockFrameWnd : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(CSCBMiniDockFrameWnd)
public:
    CSCBMiniDockFrameWnd() = default;

    // The text of the system menu's Close item, asked for when a frame is
    // made (a program sets it to read "Hide" in its language); NULL, or an
    // empty text, leaves the item as it is.
    static CString (*s_pfnGetHideText)();

protected:
    DWORD FrameStyle() const override { return CMiniDockFrameWnd::FrameStyle() | WS_THICKFRAME; }

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);

    DECLARE_MESSAGE_MAP()
};
