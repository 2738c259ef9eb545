#include "win/Menu.h"

#include "win/WinApp.h"

#include <unordered_map>

namespace {

struct MenuThreadState {
    std::unordered_map<HMENU, CMenu*> permanent;
    std::unordered_map<HMENU, CMenu*> temporary;

    void FreeTemporaries()
    {
        std::unordered_map<HMENU, CMenu*> temps;
        temps.swap(temporary);
        for (auto& entry : temps) {
            entry.second->m_hMenu = nullptr;   // a wrapper never destroys the menu
            delete entry.second;
        }
    }
};

// On the heap behind a plain pointer, so that a CMenu of static storage,
// destroyed after the thread's thread_local objects, finds no state rather
// than a destroyed one.
thread_local MenuThreadState* t_pMenuState = nullptr;

struct MenuThreadStateOwner {
    ~MenuThreadStateOwner()
    {
        MenuThreadState* pState = t_pMenuState;
        t_pMenuState = nullptr;
        if (pState) {
            pState->FreeTemporaries();
            delete pState;
        }
    }
};

MenuThreadState* PeekState()
{
    return t_pMenuState;
}

MenuThreadState& State()
{
    static thread_local MenuThreadStateOwner owner;
    if (!t_pMenuState)
        t_pMenuState = new MenuThreadState;
    return *t_pMenuState;
}

// Menus nest a few levels at most; the bound only guards against a menu
// that has been made its own descendant.
const int kMaxMenuDepth = 16;

// Looks for nItemID in hMenu and below; pOwner is the nearest permanent
// menu at or above hMenu.
CMenu* FindItemOwner(HMENU hMenu, UINT nItemID, CMenu* pOwner, int nDepth)
{
    if (CMenu* pHere = CMenu::FromHandlePermanent(hMenu))
        pOwner = pHere;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_SUBMENU;
        if (!::GetMenuItemInfo(hMenu, (UINT)i, TRUE, &mii))
            continue;
        if (mii.wID == nItemID)
            return pOwner;
        if (mii.hSubMenu && nDepth < kMaxMenuDepth) {
            if (CMenu* pFound = FindItemOwner(mii.hSubMenu, nItemID, pOwner, nDepth + 1))
                return pFound;
        }
    }
    return nullptr;
}

} // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    MenuThreadState* pState = PeekState();
    if (!pState)
        return nullptr;
    auto it = pState->permanent.find(hMenu);
    return it == pState->permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    if (CMenu* pMenu = FromHandlePermanent(hMenu))
        return pMenu;
    MenuThreadState& st = State();
    auto it = st.temporary.find(hMenu);
    if (it != st.temporary.end())
        return it->second;
    CMenu* pTemp = new CMenu;
    pTemp->m_hMenu = hMenu;
    st.temporary[hMenu] = pTemp;
    return pTemp;
}

void CMenu::DeleteTempMap()
{
    if (MenuThreadState* pState = PeekState())
        pState->FreeTemporaries();
}

CMenu* CMenu::FindPermanentMenuOfItem(UINT nItemID)
{
    MenuThreadState* pState = PeekState();
    if (!pState)
        return nullptr;
    for (auto& entry : pState->permanent) {
        if (CMenu* pFound = FindItemOwner(entry.first, nItemID, entry.second, 0))
            return pFound;
    }
    return nullptr;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    State().permanent[hMenu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    if (!hMenu)
        return nullptr;
    m_hMenu = nullptr;
    if (MenuThreadState* pState = PeekState()) {
        auto it = pState->permanent.find(hMenu);
        if (it != pState->permanent.end() && it->second == this)
            pState->permanent.erase(it);
    }
    return hMenu;
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return Attach(::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)));
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

UINT CMenu::GetMenuItemCount() const
{
    int nCount = ::GetMenuItemCount(m_hMenu);
    return nCount < 0 ? 0 : (UINT)nCount;
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    int nLen = ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
    // Some systems fill a short buffer to the last byte and leave out the
    // terminator; the caller always gets a terminated string.
    if (nLen < 0)
        nLen = 0;
    if (lpString && nMaxCount > 0) {
        if (nLen > nMaxCount - 1)
            nLen = nMaxCount - 1;
        lpString[nLen] = '\0';
    }
    return nLen;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_STRING;
    int nSize = 256;
    if (::GetMenuItemInfo(m_hMenu, nIDItem, (nFlags & MF_BYPOSITION) != 0, &mii) && (int)mii.cch >= nSize)
        nSize = (int)mii.cch + 1;
    // The system cuts the text to the buffer without saying so: a text that
    // fills the buffer may have been cut, so ask again with more room.
    for (;;) {
        int nLen = GetMenuString(nIDItem, rString.GetBuffer(nSize), nSize + 1, nFlags);
        rString.ReleaseBuffer(nLen);
        if (nLen < nSize || nSize >= (1 << 24))
            return nLen;
        nSize *= 2;
    }
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxGetSafeHwnd(pWnd), lpRect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT)
{
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT)
{
}
