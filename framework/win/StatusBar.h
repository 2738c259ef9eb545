// CStatusBar: a control bar that is the system status bar control, in
// panes; and CStatusBarCtrl, the control's own messages.
//
// Each pane has an id (an indicator: the update-UI of that id sets its text),
// a style (SBPS_*) and a width in pixels for its text; the part the control
// draws is 6 pixels wider (its edges and the gap to the next pane). A pane
// with SBPS_STRETCH takes what the others leave. Pane 0 is the message pane:
// the window text of the bar (what the frame's status messages set) is its
// text. Update handlers are asked for every pane; a pane without one keeps
// its text, and no pane is disabled for lack of a handler.
#pragma once

#include "win/ControlBar.h"
#include "win/Frame.h"

#include <vector>

#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000   // the text is not shown
#define SBPS_STRETCH 0x08000000    // the pane takes the width the others leave

class CStatusBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    // nType: 0, SBT_NOBORDERS, SBT_POPOUT, SBT_OWNERDRAW.
    BOOL SetText(LPCTSTR lpszText, int nPane, int nType)
    {
        return (BOOL)SendMessage(SB_SETTEXT, (WPARAM)(nPane | nType), (LPARAM)lpszText);
    }
    CString GetText(int nPane, int* pType = nullptr) const;
    BOOL SetParts(int nParts, int* pWidths) { return (BOOL)SendMessage(SB_SETPARTS, (WPARAM)nParts, (LPARAM)pWidths); }
    int GetParts(int nParts, int* pParts) const
    {
        return (int)SendMessage(SB_GETPARTS, (WPARAM)nParts, (LPARAM)pParts);
    }
    // pBorders: horizontal, vertical, between parts.
    BOOL GetBorders(int* pBorders) const { return (BOOL)SendMessage(SB_GETBORDERS, 0, (LPARAM)pBorders); }
    void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, (WPARAM)nMin); }
    BOOL GetRect(int nPane, LPRECT lpRect) const
    {
        return (BOOL)SendMessage(SB_GETRECT, (WPARAM)nPane, (LPARAM)lpRect);
    }
    BOOL SetIcon(int nPane, HICON hIcon) { return (BOOL)SendMessage(SB_SETICON, (WPARAM)nPane, (LPARAM)hIcon); }
    HICON GetIcon(int nPane) const { return (HICON)SendMessage(SB_GETICON, (WPARAM)nPane); }
};

class CStatusBar : public CControlBar {
    DECLARE_DYNCREATE(CStatusBar)
public:
    CStatusBar() = default;
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    // dwCtrlStyle: SBARS_* of the control.
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);

    // One pane per id; a pane's text starts as the string of its id and its
    // width fits that text; ID_SEPARATOR gives an empty stretching pane.
    // FALSE when an id has no string (its pane is made, empty).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetCount() const { return (int)m_panes.size(); }

    // The control of this same window.
    CStatusBarCtrl& GetStatusBarCtrl() const { return m_wndCtrl; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    struct Pane {
        UINT nID;
        UINT nStyle;
        int cxText;
        CString strText;
    };
    // Gives the control the parts' right edges from the widths and the bar's width.
    void UpdateParts();
    // A part's width beyond its pane's text width.
    int PartExtra() const;
    void ShowPaneText(int nIndex);
    // The height the control gives itself for its font and minimum height.
    int MeasureHeight() const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);

    std::vector<Pane> m_panes;
    int m_nMinHeight = 0;
    mutable int m_cyHeight = 0;          // measured once per font and minimum height
    mutable CStatusBarCtrl m_wndCtrl;    // a second, unmapped view of m_hWnd

    DECLARE_MESSAGE_MAP()
};
