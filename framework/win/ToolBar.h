// CToolBar: a control bar that is the system toolbar control.
//
// Buttons are named by index here (SetButtonInfo, GetItemRect...), and by
// command id in the control's own messages; GetToolBarCtrl gives those.
// Button styles are TBBS_* values: the control's button style in the low
// byte, its state bits in the third byte (TBBS_CHECKED...), TBBS_DISABLED
// set for a button that is not enabled.
//
// Update-UI sets each button's enabled and checked state from the update
// handlers: first the toolbar's own (a class derived from CToolBar may
// answer for its buttons), then the frame's route. A button with neither an
// update nor a command handler is disabled. The checked state is the
// control's TBSTATE_CHECKED; the pressed state is left to the program.
//
// With CBRS_FLYBY the frame's status line shows the prompt of the button
// under the mouse; with CBRS_TOOLTIPS (or TBSTYLE_TOOLTIPS) buttons have tips,
// which a frame answers, or the bar itself from the string resources when
// it sits in a dialog.
#pragma once

#include "win/ControlBar.h"
#include "win/Frame.h"
#include "win/ToolBarCtrl.h"

#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_NOPREFIX MAKELONG(TBSTYLE_NOPREFIX, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

class CToolBar : public CControlBar {
    DECLARE_DYNCREATE(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // dwCtrlStyle: TBSTYLE_* of the control; dwStyle: window style and CBRS_*
    // bits; rcBorders: the gaps around the buttons.
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                          UINT nID = AFX_IDW_TOOLBAR);

    // The images: a strip of images SetSizes' image size wide each. The bar
    // keeps the bitmap and frees it with itself or the next one.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL SetBitmap(HBITMAP hbmImageWell);
    // The image size first: the control refuses a button smaller than it.
    void SetSizes(SIZE sizeButton, SIZE sizeImage);

    // Replaces every button: one per id, ID_SEPARATOR for a separator, images
    // in order. lpIDArray NULL: nIDCount blank buttons for SetButtonInfo to fill.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // For a separator (TBBS_SEPARATOR) iImage is its width.
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    int CommandToIndex(UINT nIDFind) const;
    int GetCount() const;

    // The control of this same window.
    CToolBarCtrl& GetToolBarCtrl() const { return m_wndCtrl; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Fly-by help: the prompt of the button under the mouse to the owner.
    void UpdateFlyBy();
    BOOL GetButton(int nIndex, TBBUTTON* pButton) const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();

    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    HBITMAP m_hbmImageWell = nullptr;
    UINT m_nFlyByID = 0;                 // the prompt being shown, 0 for none
    mutable CToolBarCtrl m_wndCtrl;      // a second, unmapped view of m_hWnd

    DECLARE_MESSAGE_MAP()
};
