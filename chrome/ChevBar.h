// CChevBar: the rebar control bar that holds the main frame's bars, one
// band each, and lists the buttons a narrowed band hides in a popup menu
// when its chevron is pressed. It is the framework's rebar bar (so code
// that appends bands through AddBar builds against either) with its own
// layout, borders and band visibility rules.
#pragma once

#include "win/ReBar.h"

class CMenu;

class CChevBar : public CReBar {
    DECLARE_DYNCREATE(CChevBar)
public:
    CChevBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                UINT nID = AFX_IDW_REBAR) override;
    // A band holding pBar with style dwStyle, a title when pszText is given
    // and a background when pbmp is.
    BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, CBitmap* pbmp = nullptr,
                DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    // Sets the child and its minimum size from the bar, and appends the band.
    BOOL InsertBand(CWnd* pBar, REBARBANDINFO* pInfo);
    // A new popup that copies hMenu and its sub-menus, owner-drawn items
    // with copies of their records; the caller owns it. NULL for a bad menu.
    static HMENU CopyPopupMenu(HMENU hMenu);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

    // Shows the chevron popup (TrackPopupMenu's flags, place and owner);
    // tests look at the menu in its place.
    static BOOL (*s_pfnTrackChevronMenu)(HMENU hMenu, UINT nFlags, int x, int y, HWND hWndOwner);

    // Scratch text of the popup being built.
    CString m_strButtonText;

protected:
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg void OnChevronPushed(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnShowBand(WPARAM wParam, LPARAM lParam);

    // Appends the hidden toolbar button nButton of band nBandId to the popup; FALSE when nothing went in.
    BOOL AppendChevronButton(CMenu* pPopup, UINT nBandId, CToolBarCtrl& toolBar, int nButton, UINT nFlags);

    DECLARE_MESSAGE_MAP()
};
