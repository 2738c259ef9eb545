// CReBar: a control bar that is the system rebar control, holding bars (or
// any child windows) in bands.
//
// AddBar makes the window a band of its own and tells the band what the
// window needs: a control bar's own size as the band's minimum child size
// and its ideal width (the rebar shows a chevron when the band gets less),
// any other window its current size. When the bands change height or are
// dragged, the frame lays out again. A derived rebar may answer more of the
// control's notifications in its own message map.
#pragma once

#include "win/ControlBar.h"
#include "win/Frame.h"
#include "win/ToolBarCtrl.h"

class CBitmap;

class CReBar : public CControlBar {
    DECLARE_DYNCREATE(CReBar)
public:
    CReBar();
    ~CReBar() override;

    // dwCtrlStyle: RBS_* of the control; dwStyle: window style and CBRS_* bits.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                        UINT nID = AFX_IDW_REBAR);

    // Appends a band holding pBar, with an optional title and background.
    BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, CBitmap* pbmp = nullptr,
                DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);

    // The control of this same window.
    CReBarCtrl& GetReBarCtrl() const { return m_wndCtrl; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // The bars in the bands are the frame's descendants: they get their own update.
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnHeightChange(NMHDR* pNMHDR, LRESULT* pResult);

    mutable CReBarCtrl m_wndCtrl;   // a second, unmapped view of m_hWnd

    DECLARE_MESSAGE_MAP()
};
