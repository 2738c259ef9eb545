// CMenuBar: the main menu shown as a flat toolbar, one text button per
// top-level item, living as a band of the main rebar. It opens the popups
// itself, follows the mouse and the arrow keys from one popup to the next,
// and has the keyboard mode of a classic menu bar (Alt, arrows, Space,
// mnemonics). It owns the main menu object and the menus' two image lists.
#pragma once

#include "chrome/OwnerDrawMenu.h"
#include "chrome/core/MenuBarLogic.h"
#include "win/ToolBar.h"

// Which tab a shared tab command acts on: 0 the active tab, 1 the tab
// right-clicked in the tab bar, 2 the group context.
extern int g_nTabCommandTarget;

// The band and window id of the menu bar.
#define ID_VIEW_MENU_BAR 32869

class CMenuBar : public CToolBar, public CMenuBarLogic {
    DECLARE_DYNAMIC(CMenuBar)
public:
    CMenuBar();
    ~CMenuBar() override;

    // A flat text toolbar in pParentWnd (the rebar).
    BOOL Create(CWnd* pParentWnd, UINT nID = ID_VIEW_MENU_BAR);

    // Shows hMenu; returns the menu shown before, which the caller owns.
    HMENU SetMenu(HMENU hMenu);
    HMENU LoadMenu(LPCTSTR lpszResource);
    // Opens the popup of nButton, then each popup asked for while it was open.
    void TrackPopup(int nButton);

    // Every message of the frame's pre-translation; TRUE for one the bar
    // acted on (the frame goes on with it whatever the answer).
    virtual BOOL TranslateFrameMessage(MSG* pMsg);
    // The message filter's call for every menu-loop message; TRUE swallows it.
    virtual BOOL OnMenuInput(MSG* pMsg);
    // WM_MENUSELECT of the frame while a menu is open: nIndex is the
    // position of a popup item, (UINT)-1 for a command.
    void OnMenuSelect(HMENU hMenu, UINT nIndex);

    // The chevron's item for a button hidden behind it: a popup item with
    // the button's text (from its record) and a copy of its popup; nothing,
    // and FALSE, for an item without a popup.
    BOOL AddChevronItem(CMenu* pPopup, int nButton);

    int HitTestButton(CPoint pt);
    CPoint ComputeTrackPoint(int nButton);
    BOOL MapAccelerator(char chAccel, UINT* pIDButton);
    void CreateMenuFont();

    // The menu whose top-level items are the buttons.
    HMENU m_hMenu = nullptr;
    // The main menu; CMainFrame::GetMainMenu attaches it to m_hMenu.
    CMenu m_menuMain;
    // The popup object a top-level popup is tracked through.
    COwnerDrawMenu m_popup;
    // Entry k is the text of toolbar string k.
    CStringArray m_arrButtonTexts;
    // The owner-drawn menus' image lists: favorites icons and menu icons.
    CImageList m_imgFavIcons;
    CImageList m_imgMenuIcons;

    // The bar whose popup is being tracked and the message filter, while one is.
    static CMenuBar* s_pTrackingBar;
    static HHOOK s_hMsgHook;
    static LRESULT CALLBACK MenuInputFilter(int nCode, WPARAM wParam, LPARAM lParam);

    // WM_MENURBUTTONUP for a right-button release over an item of an open
    // popup, sent to hWndOwner; the release itself is then swallowed. The
    // system never sends that message under some platforms.
    static BOOL ForwardMenuRButtonUp(const MSG* pMsg, HWND hWndOwner);
    // Popups opened by a right click inside an open menu: their own right
    // releases are theirs, not forwarded.
    static int s_nNestedPopups;
    // Tracks a popup the program opens itself with the right-release
    // fallback of the menu bar's popups; the chosen command or 0 as
    // TrackPopupMenu answers.
    static BOOL TrackPopupWithRightClick(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pOwner);

protected:
    void ShowHotButton(int nButton) override;
    void OpenPopup(int nButton) override;
    void PostCancelMenu() override;
    int MapMnemonic(unsigned nVirtKey) override;

    // The window that owns the popups and gets their commands.
    CWnd* GetMainWindow() const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnUpdateButton(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};

// The release of Alt that the bar took for its keyboard mode: a frame
// consumes it, else the system puts the window's own menu into menu mode and
// the keys that follow never reach the bar.
inline BOOL IsAltRelease(const MSG* pMsg)
{
    return (pMsg->message == WM_SYSKEYUP || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_MENU;
}

// The text of an item: its record's for an owner-drawn item, else the menu's.
CString GetMenuItemText(HMENU hMenu, int nPosition);
