// Docking: the dock bars along the frame's sides, and the small frame a bar
// floats in.
//
// CFrameWnd::EnableDocking makes one CDockBar per side asked for; each is a
// child of the frame, laid out with the other bars, and holds its docked
// bars in rows from the frame's edge inwards, one bar per row. A dock bar
// with no visible bar takes no room. A floating bar sits in the dock bar of
// a CMiniDockFrameWnd, a tool window owned by the frame; the bar stays on the
// frame's list, its commands and update-UI still go through the frame's
// route, and a double click on the floating frame's caption docks it back
// where it was. Closing the floating frame hides its bar.
#pragma once

#include "win/ControlBar.h"
#include "win/Frame.h"

#include <vector>

class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    ~CDockBar() override;

    // dwStyle: WS_CHILD | WS_VISIBLE with the CBRS_ALIGN_* side it docks on.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

    // Takes pBar (already out of any other dock bar); lpRect (screen) picks
    // its row: the bar goes before the first bar whose row lies further in.
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
    // Lets go of pBar; FALSE when it was not here.
    BOOL RemoveControlBar(CControlBar* pBar);
    int GetDockedCount() const { return (int)m_arrBars.size(); }
    CControlBar* GetDockedBar(int nIndex) const { return m_arrBars[(size_t)nIndex]; }
    BOOL HasVisibleBars() const;
    // Shows the dock bar while it holds a visible bar, hides it otherwise.
    void ShowIfInUse();

    BOOL m_bFloating;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
    // Places the docked bars in a dock bar of size sizeBar.
    void LayoutBars(CSize sizeBar);
    // One bar's size for a dock bar whose length along its side is nLength.
    CSize BarSize(CControlBar* pBar, int nLength) const;
    BOOL IsVertical() const { return (m_dwStyle & CBRS_ORIENT_VERT) != 0; }

    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    std::vector<CControlBar*> m_arrBars;  // from the frame's edge inwards

    DECLARE_MESSAGE_MAP()
};

// The frame of a floating bar: a tool window owned by the dock site, its
// client area one floating dock bar.
class CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();

    // A hidden frame owned by pDockSite; dwBarStyle CBRS_ALIGN_TOP lays its bar out as a row.
    virtual BOOL Create(CFrameWnd* pDockSite, DWORD dwBarStyle);

    CFrameWnd* m_pDockSite = nullptr;
    CDockBar m_wndDockBar{TRUE};

    CControlBar* GetBar() const { return m_wndDockBar.GetDockedCount() ? m_wndDockBar.GetDockedBar(0) : nullptr; }
    BOOL HasVisibleBars() const { return m_wndDockBar.HasVisibleBars(); }
    // Sizes the frame around its bar's floating size.
    void FitToBar();
    void RecalcLayout(BOOL bNotify = TRUE) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The floating frame pBar is in, or NULL.
    static CMiniDockFrameWnd* FrameOf(const CControlBar* pBar);
    // pFrame, or the frame it floats bars for.
    static CFrameWnd* DockSiteOf(CFrameWnd* pFrame);

protected:
    // The window style; a resizable floating frame adds WS_THICKFRAME.
    virtual DWORD FrameStyle() const { return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN; }

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg LRESULT OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
