// CTabCtrl: the tab control. With TCS_OWNERDRAWFIXED the control asks its
// parent to draw each tab (WM_DRAWITEM); the parent reflects that to this
// object, which calls DrawItem.
#pragma once

#include "win/Controls.h"

class CImageList;

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // ---- items; each insert returns the new tab's index, or -1
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem)
    {
        return (LONG)SendMessage(TCM_INSERTITEM, (WPARAM)nItem, (LPARAM)pTabCtrlItem);
    }
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    // nMask: TCIF_TEXT, TCIF_IMAGE, TCIF_PARAM as the other arguments count.
    LONG InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, int nImage, LPARAM lParam);
    // pTabCtrlItem->mask says what to fill; TCIF_TEXT needs pszText and cchTextMax.
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const
    {
        return (BOOL)SendMessage(TCM_GETITEM, (WPARAM)nItem, (LPARAM)pTabCtrlItem);
    }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem)
    {
        return (BOOL)SendMessage(TCM_SETITEM, (WPARAM)nItem, (LPARAM)pTabCtrlItem);
    }
    BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }

    // ---- selection and layout
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    int SetCurSel(int nItem) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)nItem); }   // the previous tab
    int GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
    BOOL GetItemRect(int nItem, LPRECT lpRect) const
    {
        return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
    }
    // For TCS_FIXEDWIDTH and owner-drawn tabs; returns the previous size.
    CSize SetItemSize(CSize size);
    int HitTest(TCHITTESTINFO* pHitTestInfo) const { return (int)SendMessage(TCM_HITTEST, 0, (LPARAM)pHitTestInfo); }
    // bLarger: the window rectangle for a display area of lpRect, else the
    // display area of a window at lpRect.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, (WPARAM)bLarger, (LPARAM)lpRect); }
    int SetMinTabWidth(int cx) { return (int)SendMessage(TCM_SETMINTABWIDTH, 0, (LPARAM)cx); }   // the previous width
    void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
    DWORD SetExtendedStyle(DWORD dwNewStyle, DWORD dwExMask = 0)   // mask 0: all; returns the previous styles
    {
        return (DWORD)SendMessage(TCM_SETEXTENDEDSTYLE, (WPARAM)dwExMask, (LPARAM)dwNewStyle);
    }

    // ---- attached objects
    CImageList* SetImageList(CImageList* pImageList);   // the previous list
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* pWndTip) { SendMessage(TCM_SETTOOLTIPS, (WPARAM)AfxGetSafeHwnd(pWndTip)); }

    // Draws tab lpDrawItemStruct->itemID of a TCS_OWNERDRAWFIXED control
    // into lpDrawItemStruct->hDC. The base draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
