/*
 * Finds and runs the handlers that command targets declare in static tables, sets the state of
 * menu items and controls, and answers COM interface queries. Message and interface tables are
 * walked alike: a zero entry ends a table, and the base pointer leads on until it is null, so
 * derived entries are met first. In an update, CCmdUI::DoUpdate passes itself to OnCmdMsg, the
 * handler calls back into it, and the flags left on it decide what follows.
 */
#include "win/CmdTarget.h"

#include "win/Menu.h"
#include "win/Wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMsg) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nKind; e++) {
            // A registered message's number is read through the pointer at lookup time. While it
            // is still 0 the entry is skipped, or it would match message 0.
            if ((e->nKind == AfxEntryMessage && e->nMessage == nMsg) ||
                (e->nKind == AfxEntryRegistered && *e->pRegistered != 0 && *e->pRegistered == nMsg))
                return e;
        }
    }
    return nullptr;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindCommandEntry(UINT nKind, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nKind; e++) {
            // Both ends of the range count: an entry for 100 to 109 takes 109 but not 110. Where
            // ranges overlap in one table, the earlier entry wins.
            if (e->nKind == nKind && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nKind;
    UINT nEntryCode;
    // This test must come before the HIWORD one, because the update code is -1, not a packed
    // value.
    if (nCode == (int)CN_UPDATE_COMMAND_UI) {
        nKind = AfxEntryUpdateUI;
        nEntryCode = CN_UPDATE_COMMAND_UI;
    } else if (HIWORD((UINT)nCode) == WM_NOTIFY) {
        nKind = AfxEntryNotify;
        // Notification codes are negative ints; the entry keeps them as UINT.
        nEntryCode = (UINT)(int)(short)LOWORD((UINT)nCode);
    } else {
        nKind = AfxEntryCommand;
        nEntryCode = (UINT)(WORD)nCode;
    }

    // Notifications need their own walk because FindCommandEntry stops at the first match, while a
    // handler here may return FALSE and leave the call to a later entry or a base class.
    if (nKind == AfxEntryNotify) {
        for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
             pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
            for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->nKind; p++) {
                if (p->nKind == AfxEntryNotify && (UINT)(int)(short)LOWORD(p->nCode) == nEntryCode &&
                    nID >= p->nID && nID <= p->nLastID) {
                    // A query stops at the first match without running it, so TRUE does not
                    // promise that the handler would accept the notification.
                    if (pHandlerInfo) {
                        pHandlerInfo->pTarget = this;
                        return TRUE;
                    }
                    AFX_MSGCALL call = {WM_NOTIFY, 0, 0, 0, nID, (int)nEntryCode, pExtra};
                    if (p->pfn(this, call))
                        return TRUE;
                    // An _EX handler that declined: look further for another entry.
                }
            }
        }
        return FALSE;
    }

    const AFX_MSGMAP_ENTRY* e = FindCommandEntry(nKind, nEntryCode, nID);
    if (!e)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    AFX_MSGCALL call = {WM_COMMAND, 0, 0, 0, nID, (int)nEntryCode, pExtra};
    if (nKind == AfxEntryUpdateUI) {
        CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call so that a TRUE left by an earlier target on the route cannot
        // make this handler seem to decline.
        pCmdUI->m_bContinueRouting = FALSE;
        e->pfn(this, call);
        // A handler that calls ContinueRouting passes the item on along the route.
        return !pCmdUI->m_bContinueRouting;
    }
    return e->pfn(this, call);
}

// ---- CCmdUI ----------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // A control that loses the focus when disabled hands it to the next one.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            HWND hParent = ::GetParent(m_pOther->m_hWnd);
            if (hParent)
                ::SendMessage(hParent, WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(bOn);
    }
    // Set even when nothing was changed, as for an item with a submenu: it tells DoUpdate that the
    // handler has decided. An override that leaves it unset lets DoUpdate overrule the handler.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    // A menu item has no third state, so 2 shows as checked.
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // The control is asked whether it is a button, since BM_SETCHECK has meaning only for
        // buttons.
        if (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            m_pOther->SendMessage(BM_SETCHECK, (WPARAM)nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu && !m_pSubMenu) {
        // A radio item shows the bullet mark where the check would be.
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        // Type and state are read first and written back with only the radio and check bits
        // altered, so the item's other flags survive.
        mii.fMask = MIIM_FTYPE | MIIM_STATE;
        if (::GetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii)) {
            mii.fType |= MFT_RADIOCHECK;
            mii.fState = bOn ? (mii.fState | MFS_CHECKED) : (mii.fState & ~MFS_CHECKED);
            ::SetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &mii);
        }
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (!lpszText)
        lpszText = "";
    if (m_pMenu) {
        if (m_pSubMenu)
            return;
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        if (nState == (UINT)-1 || (nState & MF_OWNERDRAW))
            return;
        // ModifyMenu replaces the item's flags, so the old state is passed back without its type
        // bits. A checked, grayed item (0x0009) keeps both marks.
        nState &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    } else if (m_pOther) {
        CString strOld;
        m_pOther->GetWindowText(strOld);
        if (strOld != lpszText)
            m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || m_nID >= 0xF000)
        return TRUE;  // separators and system commands are left alone

    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that only calls SetCheck has not decided about enabling, so the item still follows
    // whether a command handler exists. The second OnCmdMsg carries info and therefore runs
    // nothing.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info = {nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

// ---- interface maps ------------------------------------------------------------

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap()
{
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
    return &map;
}

LPUNKNOWN CCmdTarget::GetInterface(const void* iid)
{
    const IID& riid = *static_cast<const IID*>(iid);
    if (IsEqualIID(riid, IID_IUnknown)) {
        // One answer whichever part is asked: the most basic map's first part
        // stays the same for every class derived from it.
        const AFX_INTERFACEMAP_ENTRY* pIdentity = nullptr;
        // The loop has no early exit: each map with entries overwrites the last, which leaves the
        // one nearest the root. COM clients compare IUnknown pointers to tell objects apart, so
        // the answer must not vary.
        for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap;
             pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
            if (pMap->pEntries->piid)
                pIdentity = pMap->pEntries;
        }
        return pIdentity ? pIdentity->pfnGetPart(this) : nullptr;
    }
    // Most derived first, so a derived class may answer an interface of its base.
    for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_INTERFACEMAP_ENTRY* e = pMap->pEntries; e->piid; e++) {
            if (IsEqualIID(riid, *e->piid))
                return e->pfnGetPart(this);
        }
    }
    return nullptr;
}

HRESULT CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    if (!ppvObj)
        return E_POINTER;
    // A null iid ends as E_NOINTERFACE. The output is written before the test, so a failed query
    // leaves the caller a null pointer.
    LPUNKNOWN pUnk = iid ? GetInterface(iid) : nullptr;
    *ppvObj = pUnk;
    if (!pUnk)
        return E_NOINTERFACE;
    ExternalAddRef();
    return S_OK;
}

HRESULT CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    return InternalQueryInterface(iid, ppvObj);
}

DWORD CCmdTarget::ExternalAddRef()
{
    return ++m_dwRef;
}

DWORD CCmdTarget::ExternalRelease()
{
    if (m_dwRef == 0)
        return 0;  // one Release too many: the object is not released twice
    // The count is kept in a local because OnFinalRelease may delete the object, after which
    // m_dwRef can no longer be read.
    DWORD dwRef = --m_dwRef;
    if (dwRef == 0)
        OnFinalRelease();
    return dwRef;
}

void CCmdTarget::OnFinalRelease()
{
    delete this;
}
