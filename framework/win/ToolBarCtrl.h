// CToolBarCtrl and CReBarCtrl: the toolbar and rebar common controls.
//
// Toolbar buttons are named by their command id where the control's message
// takes one (state, info, text) and by their index where it takes that
// (GetButton, GetItemRect, DeleteButton); CommandToIndex goes from one to
// the other.
#pragma once

#include "win/Controls.h"

class CBitmap;
class CImageList;

class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // ---- buttons
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons)
    {
        return (BOOL)SendMessage(TB_ADDBUTTONS, (WPARAM)nNumButtons, (LPARAM)lpButtons);
    }
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton)
    {
        return (BOOL)SendMessage(TB_INSERTBUTTON, (WPARAM)nIndex, (LPARAM)lpButton);
    }
    BOOL DeleteButton(int nIndex) { return (BOOL)SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex); }
    int GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const
    {
        return (BOOL)SendMessage(TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)lpButton);
    }
    int CommandToIndex(UINT nID) const { return (int)SendMessage(TB_COMMANDTOINDEX, (WPARAM)nID); }
    // lpButtonInfo->cbSize is filled in here; dwMask says which fields count.
    BOOL SetButtonInfo(int nID, TBBUTTONINFO* lpButtonInfo);
    // The button's index, or -1.
    int GetButtonInfo(int nID, TBBUTTONINFO* lpButtonInfo) const;
    BOOL SetButtonText(int nID, LPCTSTR lpszText);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return (BOOL)SendMessage(TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
    }
    // The index of the button under ppt (client coordinates); negative on
    // a separator or off the buttons.
    int HitTest(LPPOINT ppt) const { return (int)SendMessage(TB_HITTEST, 0, (LPARAM)ppt); }

    // ---- button state, by command id
    BOOL CheckButton(int nID, BOOL bCheck = TRUE) { return (BOOL)SendMessage(TB_CHECKBUTTON, (WPARAM)nID, MAKELPARAM(bCheck, 0)); }
    BOOL EnableButton(int nID, BOOL bEnable = TRUE) { return (BOOL)SendMessage(TB_ENABLEBUTTON, (WPARAM)nID, MAKELPARAM(bEnable, 0)); }
    BOOL PressButton(int nID, BOOL bPress = TRUE) { return (BOOL)SendMessage(TB_PRESSBUTTON, (WPARAM)nID, MAKELPARAM(bPress, 0)); }
    BOOL HideButton(int nID, BOOL bHide = TRUE) { return (BOOL)SendMessage(TB_HIDEBUTTON, (WPARAM)nID, MAKELPARAM(bHide, 0)); }
    // TRUE or FALSE (the control answers with its state bits).
    BOOL IsButtonChecked(int nID) const { return SendMessage(TB_ISBUTTONCHECKED, (WPARAM)nID) != 0; }
    BOOL IsButtonEnabled(int nID) const { return SendMessage(TB_ISBUTTONENABLED, (WPARAM)nID) != 0; }
    BOOL IsButtonPressed(int nID) const { return SendMessage(TB_ISBUTTONPRESSED, (WPARAM)nID) != 0; }
    int SetHotItem(int nHot) { return (int)SendMessage(TB_SETHOTITEM, (WPARAM)nHot); }   // index; -1: none
    int GetHotItem() const { return (int)SendMessage(TB_GETHOTITEM); }

    // ---- images and strings
    CImageList* SetImageList(CImageList* pImageList);   // each returns the previous list
    CImageList* SetHotImageList(CImageList* pImageList);
    CImageList* SetDisabledImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    CImageList* GetHotImageList() const;
    CImageList* GetDisabledImageList() const;
    // nNumButtons images from bitmap resource nBitmapID of
    // AfxGetResourceHandle(), or from pBitmap; the first one's index, or -1.
    int AddBitmap(int nNumButtons, UINT nBitmapID);
    int AddBitmap(int nNumButtons, CBitmap* pBitmap);
    // Strings one after the other, each ended by a NUL, the list by a second
    // NUL; the first one's index, or -1.
    int AddStrings(LPCTSTR lpszStrings) { return (int)SendMessage(TB_ADDSTRING, 0, (LPARAM)lpszStrings); }

    // ---- sizes and styles
    // The image size first: the control refuses a button smaller than it.
    BOOL SetSizes(SIZE sizeButton, SIZE sizeImage);
    BOOL SetBitmapSize(CSize size) { return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
    BOOL SetButtonSize(CSize size) { return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
    BOOL SetButtonWidth(int cxMin, int cxMax)
    {
        return (BOOL)SendMessage(TB_SETBUTTONWIDTH, 0, MAKELPARAM(cxMin, cxMax));
    }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    BOOL GetMaxSize(LPSIZE pSize) const { return (BOOL)SendMessage(TB_GETMAXSIZE, 0, (LPARAM)pSize); }
    // The size the buttons need in one row (bVertical FALSE: pSize->cy is
    // kept) or one column.
    BOOL GetIdealSize(BOOL bVertical, LPSIZE pSize) const
    {
        return (BOOL)SendMessage(TB_GETIDEALSIZE, (WPARAM)bVertical, (LPARAM)pSize);
    }
    // TBSTYLE_EX_DRAWDDARROWS and the like; returns the previous styles.
    DWORD SetExtendedStyle(DWORD dwExStyle) { return (DWORD)SendMessage(TB_SETEXTENDEDSTYLE, 0, (LPARAM)dwExStyle); }
    // The button whose text has '&' chAccel.
    BOOL MapAccelerator(TCHAR chAccel, UINT* pIDBtn)
    {
        return (BOOL)SendMessage(TB_MAPACCELERATOR, (WPARAM)(BYTE)chAccel, (LPARAM)pIDBtn);
    }

    // ---- tooltips
    CToolTipCtrl* GetToolTips() const;
    void SetToolTips(CToolTipCtrl* pTip) { SendMessage(TB_SETTOOLTIPS, (WPARAM)AfxGetSafeHwnd(pTip)); }
};

// Bands are named by index; IDToIndex finds a band by its wID. The members
// that take a REBARBANDINFO ignore its cbSize and send the size this control
// accepts: the structure of these headers has fields that comctl32 before
// Vista's refuses, and the one before version 4.71 takes even less.
class CReBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CReBarCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // uIndex (UINT)-1: at the end.
    BOOL InsertBand(UINT uIndex, REBARBANDINFO* prbbi);
    BOOL DeleteBand(UINT uBand) { return (BOOL)SendMessage(RB_DELETEBAND, (WPARAM)uBand); }
    UINT GetBandCount() const { return (UINT)SendMessage(RB_GETBANDCOUNT); }
    // prbbi->fMask says what to fill; fields the control's size leaves out
    // are left as they were.
    BOOL GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const;
    BOOL SetBandInfo(UINT uBand, REBARBANDINFO* prbbi);
    int IDToIndex(UINT uBandID) const { return (int)SendMessage(RB_IDTOINDEX, (WPARAM)uBandID); }   // -1: none
    BOOL ShowBand(UINT uBand, BOOL fShow = TRUE) { return (BOOL)SendMessage(RB_SHOWBAND, (WPARAM)uBand, (LPARAM)fShow); }
    // bIdeal: to the band's ideal width, else as wide as the row allows.
    void MaximizeBand(UINT uBand, BOOL bIdeal = FALSE) { SendMessage(RB_MAXIMIZEBAND, (WPARAM)uBand, (LPARAM)bIdeal); }
    void MinimizeBand(UINT uBand) { SendMessage(RB_MINIMIZEBAND, (WPARAM)uBand); }
    BOOL GetRect(UINT uBand, LPRECT prc) const { return (BOOL)SendMessage(RB_GETRECT, (WPARAM)uBand, (LPARAM)prc); }
    UINT GetBarHeight() const { return (UINT)SendMessage(RB_GETBARHEIGHT); }
    UINT GetRowCount() const { return (UINT)SendMessage(RB_GETROWCOUNT); }
    UINT GetRowHeight(UINT uRow) const { return (UINT)SendMessage(RB_GETROWHEIGHT, (WPARAM)uRow); }
    // As a click on the band's chevron: the parent gets RBN_CHEVRONPUSHED with lAppValue.
    void PushChevron(UINT uBand, LPARAM lAppValue) { SendMessage(RB_PUSHCHEVRON, (WPARAM)uBand, lAppValue); }

private:
    // Sends a band message with the largest REBARBANDINFO size the control
    // takes, found on the first call that one succeeds with.
    BOOL SendBandInfo(UINT message, UINT uBand, REBARBANDINFO* prbbi) const;

    mutable UINT m_cbBandInfo = 0;
};
