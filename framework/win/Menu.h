// CMenu: a C++ object attached to a menu handle.
//
// A CMenu that creates, loads or attaches a menu owns it: it is entered in
// this thread's permanent map and destroys the menu with itself (Detach
// first to keep a menu that a window or another menu now holds). FromHandle
// on a menu nobody owns gives a temporary wrapper that the application frees
// at idle; the menu itself is never destroyed with a temporary. The maps are
// per thread: an owner is destroyed or detached on the thread that made it.
//
// Owner-drawn items reach the menu object that owns them: the window
// framework sends WM_DRAWITEM to FromHandlePermanent of the item's popup and
// WM_MEASUREITEM to FindPermanentMenuOfItem of the item's id.
#pragma once

#include "base/Object.h"
#include "win/WinTypes.h"

class CWnd;

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // ---- handles
    static CMenu* FromHandle(HMENU hMenu);           // the owner, or a temporary wrapper
    static CMenu* FromHandlePermanent(HMENU hMenu);  // NULL when no CMenu owns it
    static void DeleteTempMap();
    // The permanent menu nearest to the item with command id nItemID: the
    // popup that holds it when that popup is permanent, else the closest
    // permanent menu above it. NULL when no permanent menu holds the id.
    static CMenu* FindPermanentMenuOfItem(UINT nItemID);
    BOOL Attach(HMENU hMenu);   // FALSE when hMenu is NULL or this already owns one
    HMENU Detach();

    // ---- creation
    BOOL LoadMenu(UINT nIDResource);   // from the resources of AfxGetResourceHandle()
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    // ---- items; nFlags holds MF_BYCOMMAND or MF_BYPOSITION where it says which
    CMenu* GetSubMenu(int nPos) const;   // a temporary unless the popup is owned
    UINT GetMenuItemCount() const;       // 0 for an invalid menu
    UINT GetMenuItemID(int nPos) const;  // (UINT)-1 for a popup, 0 for a separator
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;   // any length
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE) const
    {
        return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
    }
    BOOL SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE)
    {
        return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
    }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }

    // With MF_POPUP nIDNewItem is the popup's HMENU; with MF_OWNERDRAW
    // lpszNewItem is the item data the owner receives, not a text.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // DeleteMenu destroys an item's popup with it; RemoveMenu leaves the popup alive.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

    // Shows the menu as a popup owned by pWnd and returns what the system
    // returns: with TPM_RETURNCMD the chosen command, 0 when dismissed.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // ---- owner draw: nothing in the base
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
};
