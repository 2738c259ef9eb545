// The tab bar: one tab per page frame (the tab's item data), drawn by the
// program in two of its three styles, reordered by dragging, closed by a
// press on its icon, and running the configured actions on double, middle
// and Ctrl+right clicks.
//
//   CColorTabCtrl   colours, draw style, tab position, owner drawing hooks
//   CDrawTabCtrl    the drawing of tabs, borders and the strip, two fonts
//   CPageTabCtrl    the page tabs' mouse handling
#pragma once

#include "win/Gdi.h"
#include "win/TabCtrl.h"

class CChildFrame;

// Tab click actions (double click, middle click, Ctrl+right click).
#define TABCLICK_CLOSE 1
#define TABCLICK_SAVE_AS 2
#define TABCLICK_SAVE_HTML 3
#define TABCLICK_AUTO_SAVE 4
#define TABCLICK_LOCK 5
#define TABCLICK_REFRESH 6
#define TABCLICK_SORT_SAVE 7

class CColorTabCtrl : public CTabCtrl {
public:
    CColorTabCtrl();

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDIS);
    virtual void DrawMainBorder(LPDRAWITEMSTRUCT lpDIS);
    virtual void DrawItemBorder(LPDRAWITEMSTRUCT lpDIS);
    virtual COLORREF GetTabColor(BOOL bSelected);
    virtual COLORREF GetTabTextColor(BOOL bSelected);

    // (COLORREF)-1 is the system's colour.
    void SetUnselectedColor(COLORREF cr);
    void SetSelectedFontColor(COLORREF cr);
    void SetUnselectedFontColor(COLORREF cr);
    void SetSeparatorColor(COLORREF cr);
    COLORREF GetSeparatorColor() const { return m_crSeparator; }
    // 0 owner-drawn tabs, 1 owner-drawn flat tabs, 2 the system's flat buttons.
    void SetDrawStyle(int nStyle);
    int GetDrawStyle() const { return m_nDrawStyle; }
    void SetTabsAtTop(BOOL bTop);

    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    COLORREF m_crUnselected;
    COLORREF m_crUnselectedText;
    COLORREF m_crSelectedText;
    COLORREF m_crSeparator;
    int m_nDrawStyle = 1;
};

class CDrawTabCtrl : public CColorTabCtrl {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void DrawMainBorder(LPDRAWITEMSTRUCT lpDIS) override;
    void DrawItemBorder(LPDRAWITEMSTRUCT lpDIS) override;
    COLORREF GetTabColor(BOOL bSelected) override;
    COLORREF GetTabTextColor(BOOL bSelected) override;

    void SetTabFonts(int nThreshold, BYTE italic1, BYTE underline1, int nWeight, BYTE italic2, BYTE underline2);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    DECLARE_MESSAGE_MAP()

    CFont m_fontLayout;
    CFont m_fontCaption;

private:
    BOOL IsBottom() const { return (GetStyle() & TCS_BOTTOM) != 0; }
    // The strip the tabs stand on, reaching 2 pixels into the page area.
    CRect StripRect();
};

class CPageTabCtrl : public CDrawTabCtrl {
public:
    CPageTabCtrl();
    ~CPageTabCtrl() override;

    // A preview of the bar's look (the Tab Style option page): its tabs
    // stand for no page, so a click only selects one; drags, the close
    // press, click actions, tips and the tab menu are left out, and nothing
    // reaches the main window.
    void SetPreviewMode(BOOL bPreview) { m_bPreview = bPreview; }
    BOOL IsPreview() const { return m_bPreview; }

    // The tab under a client point, -1 for none.
    int HitTestTab(CPoint pt);
    // nButton: 0 double click, 1 middle, 2 Ctrl+right.
    void DoClickAction(CPoint pt, int nButton);
    BOOL BeginClosePress(CPoint pt);
    BOOL EndClosePress();
    // A pending drag ends without a move.
    void CancelDrag();
    BOOL IsDragging() const { return m_bDragging; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The close press, shared by the class.
    static int s_nPressedTab;
    static BOOL s_bClosePress;
    static BOOL s_bCloseGlyph;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    CChildFrame* GetFrameAt(int nTab);
    // The close glyph of the pressed tab follows the pointer.
    void TrackClosePress(CPoint pt);

    BOOL m_bDragging = FALSE;
    int m_nDragTab = -1;
    BOOL m_bDragSelected = FALSE;
    char m_szDragText[260] = "";
    TCITEM m_dragItem = {};
    HCURSOR m_hOldCursor = nullptr;
    HCURSOR m_hDragCursor = nullptr;
    // The close press was made with the right button.
    BOOL m_bRightPress = FALSE;
    BOOL m_bPreview = FALSE;
};
