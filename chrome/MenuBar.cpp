/*
 * Shows a main menu as a row of toolbar buttons and opens its popups by mouse and keyboard.
 * SetMenu makes one button for each top-level item, with its position as command id, so index, id
 * and menu position are one number throughout. TrackPopup opens a popup and repeats while
 * m_nNextPopup names another. Meanwhile a message hook hands the input of the system's menu loop
 * to OnMenuInput, and it finds the bar through s_pTrackingBar, so one bar tracks at a time.
 * Right-button releases over a popup go on to its owner window, also for popups opened outside the
 * bar.
 */
#include "chrome/MenuBar.h"

#include "chrome/ChevBar.h"
#include "win/Gdi.h"
#include "win/WinApp.h"

#include <cstring>
#include <vector>

// Set only while TrackPopup has a popup open, since the hook is a plain function and needs a way
// to its object.
CMenuBar* CMenuBar::s_pTrackingBar = nullptr;
HHOOK CMenuBar::s_hMsgHook = nullptr;

namespace {

// Shared by every menu bar; destroyed with the program.
CFont g_menuBarFont;

#ifndef MN_GETHMENU
// Asks a menu window for the menu it shows. Defined here for headers that do not have it.
#define MN_GETHMENU 0x01E1
#endif

} // namespace

CString GetMenuItemText(HMENU hMenu, int nPosition)
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    // An owner-drawn item has no string the system could return: its text is in the record behind
    // its item data. Such items must therefore carry a COwnerDrawItem or null.
    if (::GetMenuItemInfo(hMenu, (UINT)nPosition, TRUE, &mii) && (mii.fType & MFT_OWNERDRAW)) {
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        return pItem && pItem->m_pszText ? CString(pItem->m_pszText) : CString();
    }
    CString str;
    CMenu::FromHandle(hMenu)->GetMenuString((UINT)nPosition, str, MF_BYPOSITION);
    return str;
}

IMPLEMENT_DYNAMIC(CMenuBar, CToolBar)

BEGIN_MESSAGE_MAP(CMenuBar, CToolBar)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_NCHITTEST()
    ON_UPDATE_COMMAND_UI_RANGE(0, 256, OnUpdateButton)
END_MESSAGE_MAP()

CMenuBar::CMenuBar()
{
    s_nMouseIgnore = 10;
}

CMenuBar::~CMenuBar()
{
    // The records go before the menu, because they can be reached only through its items. IsMenu
    // guards against a handle that was destroyed elsewhere.
    if (m_hMenu && ::IsMenu(m_hMenu))
        FreeOwnerDrawData(m_hMenu, 0);
    m_arrButtonTexts.RemoveAll();
    // The menu is destroyed by one side only: by m_menuMain if that holds one, otherwise through
    // the plain handle.
    if (m_menuMain.m_hMenu)
        m_menuMain.DestroyMenu();
    else if (m_hMenu && ::IsMenu(m_hMenu))
        ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    // The popup object holds a menu only while one is tracked.
    m_popup.Detach();
}

BOOL CMenuBar::Create(CWnd* pParentWnd, UINT nID)
{
    return CreateEx(pParentWnd, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_LIST,
                    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), nID);
}

int CMenuBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CToolBar::OnCreate(lpcs) == -1)
        return -1;
    CreateMenuFont();
    return 0;
}

void CMenuBar::CreateMenuFont()
{
    NONCLIENTMETRICS ncm;
    // If the metrics cannot be read, the font in use stays as it is.
    if (!AfxGetNonClientMetrics(ncm))
        return;
    g_menuBarFont.DeleteObject();
    if (!g_menuBarFont.CreateFontIndirect(&ncm.lfMenuFont))
        return;
    if (m_hWnd)
        SendMessage(WM_SETFONT, (WPARAM)g_menuBarFont.GetSafeHandle(), TRUE);
}

// Makes the buttons anew for hMenu and returns the menu shown before without destroying it, so the
// caller has to deal with that one. Null leaves an empty bar.
HMENU CMenuBar::SetMenu(HMENU hMenu)
{
    HMENU hOld = m_hMenu;
    m_hMenu = hMenu;
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    SendMessage(TB_SETIMAGELIST, 0, 0);

    DWORD dwStyle = (DWORD)GetStyle();
    // These styles are switched on for the time of the build only if they were missing, and the
    // old style is put back at the end.
    DWORD dwBuild = dwStyle | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
    if (dwBuild != dwStyle)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)dwBuild);

    // Stays 0 until all buttons are in, so code that checks a position against it accepts none
    // during the build.
    m_nButtonCount = 0;
    int nCount = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    MenuTextLookup lookup = ActiveLanguageLookup();
    for (int i = 0; i < nCount; i++) {
        CString strText = MenuBarButtonText(lookup, i, GetMenuItemText(hMenu, i));
        int nString = -1;
        // The control's string pool only grows. A text added earlier is used again by its index,
        // so setting the menu repeatedly does not add the same texts each time.
        for (int k = 0; k < m_arrButtonTexts.GetSize(); k++) {
            if (m_arrButtonTexts[k] == strText) {
                nString = k;
                break;
            }
        }
        if (nString < 0) {
            // The pool takes strings ended by a second NUL.
            std::vector<char> pool((size_t)strText.GetLength() + 2, '\0');
            memcpy(pool.data(), (LPCTSTR)strText, (size_t)strText.GetLength());
            nString = (int)SendMessage(TB_ADDSTRINGA, 0, (LPARAM)pool.data());
            // Keeps the array in step with the pool: element k is the text the control knows as
            // string k.
            if (nString >= 0)
                m_arrButtonTexts.SetAtGrow(nString, strText);
        }
        TBBUTTON tb = {};
        tb.iBitmap = I_IMAGENONE;
        tb.idCommand = i;
        tb.fsState = TBSTATE_ENABLED;
        tb.fsStyle = TBSTYLE_AUTOSIZE;
        tb.iString = nString;
        SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&tb);
    }
    if (hMenu) {
        SendMessage(TB_AUTOSIZE);
        m_nButtonCount = nCount;
    }
    if (dwBuild != dwStyle)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)dwStyle);
    return hOld;
}

HMENU CMenuBar::LoadMenu(LPCTSTR lpszResource)
{
    return SetMenu(::LoadMenuA(AfxGetResourceHandle(), lpszResource));
}

CWnd* CMenuBar::GetMainWindow() const
{
    // The bar may sit inside a rebar, so the window that gets menu commands is looked up from the
    // top; the program's main window is the fallback.
    CWnd* pTop = GetTopLevelParent();
    return pTop ? pTop : AfxGetMainWnd();
}

CPoint CMenuBar::ComputeTrackPoint(int nButton)
{
    CRect rc;
    SendMessage(TB_GETITEMRECT, (WPARAM)nButton, (LPARAM)&rc);
    CPoint pt(rc.left, rc.bottom);
    ClientToScreen(&pt);
    return pt;
}

// Returns only when the last popup has closed. Moving to a neighbouring button does not nest: the
// open popup ends, m_nNextPopup holds the new position and the loop goes round again.
void CMenuBar::TrackPopup(int nButton)
{
    g_nTabCommandTarget = 0;
    CWnd* pMain = GetMainWindow();
    while (nButton >= 0 && nButton < m_nButtonCount && m_hMenu) {
        // Reset before each popup, so that the loop ends unless input during this one asks for
        // another.
        m_nNextPopup = -1;
        SendMessage(TB_PRESSBUTTON, (WPARAM)nButton, MAKELPARAM(TRUE, 0));
        UpdateWindow();
        // The popup opens with its first item selected.
        if (pMain) {
            // Posted before the popup opens because TrackPopupMenu does not return until it
            // closes; the menu's own loop then picks the key up.
            pMain->PostMessage(WM_KEYDOWN, VK_DOWN, 1);
            pMain->PostMessage(WM_KEYUP, VK_DOWN, (LPARAM)0xC0000001);
        }
        // State 2 means that a popup is open. Afterwards it becomes 1 if m_bEscape is set, where a
        // button stays hot without a popup, and otherwise 0.
        SetTrackingState(2, nButton);

        s_pTrackingBar = this;
        s_hMsgHook = ::SetWindowsHookExA(WH_MSGFILTER, MenuInputFilter, nullptr, ::GetCurrentThreadId());
        // A second try. Without the hook the popup still opens, but the input filter does not see
        // its messages.
        if (!s_hMsgHook)
            s_hMsgHook = ::SetWindowsHookExA(WH_MSGFILTER, MenuInputFilter, nullptr, ::GetCurrentThreadId());

        // Where the pointer rests now is no move: a popup that opens under a
        // resting pointer must not switch to the button beneath it.
        CPoint ptCursor;
        ::GetCursorPos(&ptCursor);
        ScreenToClient(&ptCursor);
        m_xLast = ptCursor.x;
        m_yLast = ptCursor.y;

        CPoint pt = ComputeTrackPoint(nButton);
        // A top-level item without a popup shows nothing; m_nNextPopup is still -1 then and the
        // loop ends.
        HMENU hPopup = ::GetSubMenu(m_hMenu, nButton);
        if (hPopup && m_popup.Attach(hPopup)) {
            m_popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_VERTICAL, pt.x, pt.y, pMain);
            // The main menu owns the popup: the object lets go of it, so that
            // the next popup attaches and nothing destroys this one twice.
            m_popup.Detach();
        }

        if (s_hMsgHook)
            ::UnhookWindowsHookEx(s_hMsgHook);
        s_hMsgHook = nullptr;
        s_pTrackingBar = nullptr;
        SendMessage(TB_PRESSBUTTON, (WPARAM)nButton, MAKELPARAM(FALSE, 0));
        UpdateWindow();
        SetTrackingState(m_bEscape ? 1 : 0, nButton);
        // With popup 1 just closed and m_nNextPopup at 2, the next round opens popup 2; -1 ends
        // the loop.
        nButton = m_nNextPopup;
    }
}

// Returning TRUE takes the message away from the menu loop. Exceptions are stopped here since they
// must not pass through the system code that calls the hook; the message then goes on as usual.
LRESULT CALLBACK CMenuBar::MenuInputFilter(int nCode, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    if (nCode == MSGF_MENU && pMsg) {
        try {
            if (s_pTrackingBar && s_pTrackingBar->OnMenuInput(pMsg))
                return TRUE;
        } catch (...) {
        }
    }
    return ::CallNextHookEx(s_hMsgHook, nCode, wParam, lParam);
}

// Above 0 while OnMenuRButtonUp is at work, whose own popups must handle right releases
// themselves.
int CMenuBar::s_nNestedPopups = 0;

namespace {

HHOOK s_hOwnPopupHook = nullptr;
HWND s_hOwnPopupOwner = nullptr;

LRESULT CALLBACK OwnPopupInputFilter(int nCode, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    if (nCode == MSGF_MENU && pMsg) {
        try {
            if (CMenuBar::ForwardMenuRButtonUp(pMsg, s_hOwnPopupOwner))
                return TRUE;
        } catch (...) {
        }
    }
    return ::CallNextHookEx(s_hOwnPopupHook, nCode, wParam, lParam);
}

} // namespace

BOOL CMenuBar::TrackPopupWithRightClick(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pOwner)
{
    // Wine never sends WM_MENURBUTTONUP: the release is seen in the menu
    // loop and forwarded, as for the menu bar's own popups.
    HHOOK hOuter = s_hOwnPopupHook;
    HWND hOuterOwner = s_hOwnPopupOwner;
    // The outer hook and owner were saved above and are put back at the end, so one popup can be
    // tracked from within another and each forwards to its own owner.
    s_hOwnPopupOwner = pOwner ? pOwner->m_hWnd : nullptr;
    s_hOwnPopupHook = ::SetWindowsHookExA(WH_MSGFILTER, OwnPopupInputFilter, nullptr, ::GetCurrentThreadId());
    BOOL bResult = pMenu->TrackPopupMenu(nFlags, x, y, pOwner);
    if (s_hOwnPopupHook)
        ::UnhookWindowsHookEx(s_hOwnPopupHook);
    s_hOwnPopupHook = hOuter;
    s_hOwnPopupOwner = hOuterOwner;
    return bResult;
}

// Sends WM_MENURBUTTONUP with the item's position and its menu, as the system would. TRUE means it
// was sent, and the hooks then swallow the release; each failed test gives FALSE and lets it pass.
BOOL CMenuBar::ForwardMenuRButtonUp(const MSG* pMsg, HWND hWndOwner)
{
    if (pMsg->message != WM_RBUTTONUP || !hWndOwner || s_nNestedPopups > 0)
        return FALSE;
    HWND hPopup = ::WindowFromPoint(pMsg->pt);
    char szClass[16] = "";
    // "#32768" is the window class of system menus. A release over any other window is not meant
    // for a menu item.
    if (!hPopup || !::GetClassNameA(hPopup, szClass, sizeof(szClass)) || lstrcmpA(szClass, "#32768") != 0)
        return FALSE;
    HMENU hMenu = (HMENU)::SendMessage(hPopup, MN_GETHMENU, 0, 0);
    if (!hMenu)
        return FALSE;
    // Negative when the point is on no item, for example on the menu's border.
    int nItem = ::MenuItemFromPoint(nullptr, hMenu, pMsg->pt);
    if (nItem < 0)
        return FALSE;
    ::SendMessage(hWndOwner, WM_MENURBUTTONUP, (WPARAM)nItem, (LPARAM)hMenu);
    return TRUE;
}

BOOL CMenuBar::OnMenuInput(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_KEYDOWN:
        return OnPopupInput(kMenuKeyDown, (unsigned)pMsg->wParam, 0, 0, -1);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        POINT ptScreen = pMsg->pt;
        CPoint pt = ptScreen;
        ScreenToClient(&pt);
        // An open popup may cover part of the bar. Only when the bar itself is the window under
        // the pointer does the point count as one of its buttons.
        int nButton = ::WindowFromPoint(ptScreen) == m_hWnd ? HitTestButton(pt) : -1;
        return OnPopupInput(pMsg->message == WM_MOUSEMOVE ? kMenuMouseMove : kMenuLButtonDown, 0, pt.x, pt.y,
                            nButton);
    }
    case WM_RBUTTONUP: {
        CWnd* pMain = GetMainWindow();
        return ForwardMenuRButtonUp(pMsg, pMain ? pMain->m_hWnd : nullptr);
    }
    default:
        return FALSE;
    }
}

void CMenuBar::OnMenuSelect(HMENU hMenu, UINT nIndex)
{
    if (m_nTrackingState != 2 || !hMenu)
        return;
    // An index of -1 means that nothing is selected. The second flag tells the popup hanging
    // directly from the bar from the menus deeper inside it.
    BOOL bHasSubmenu = nIndex != (UINT)-1 && ::GetSubMenu(hMenu, (int)nIndex) != nullptr;
    BOOL bTopLevel = m_hMenu && m_nPopup >= 0 && hMenu == ::GetSubMenu(m_hMenu, m_nPopup);
    OnPopupSelect(bHasSubmenu, bTopLevel);
}

BOOL CMenuBar::TranslateFrameMessage(MSG* pMsg)
{
    UINT message = pMsg->message;
    // The range covers presses, releases and double clicks of the left, right and middle buttons,
    // but not mouse moves.
    if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK)
        return OnFrameInput(pMsg->hwnd == m_hWnd ? kMouseOnBar : kMouseOtherWindow, 0, FALSE);
    FrameInput nKind;
    switch (message) {
    case WM_KEYDOWN:
        nKind = kKeyDown;
        break;
    case WM_SYSKEYDOWN:
        nKind = kSysKeyDown;
        break;
    case WM_KEYUP:
        nKind = kKeyUp;
        break;
    case WM_SYSKEYUP:
        nKind = kSysKeyUp;
        break;
    default:
        return FALSE;
    }
    // Bit 29 of a key message is set while Alt is down; the key state covers messages that come
    // without that bit.
    BOOL bAlt = (pMsg->lParam & (1 << 29)) != 0 || ::GetKeyState(VK_MENU) < 0;
    return OnFrameInput(nKind, (unsigned)pMsg->wParam, bAlt);
}

void CMenuBar::ShowHotButton(int nButton)
{
    if (m_hWnd)
        SendMessage(TB_SETHOTITEM, (WPARAM)nButton);
}

void CMenuBar::OpenPopup(int nButton)
{
    TrackPopup(nButton);
}

void CMenuBar::PostCancelMenu()
{
    // Posted, so the popup closes once the input now being handled is done.
    if (CWnd* pMain = GetMainWindow())
        pMain->PostMessage(WM_CANCELMODE);
}

BOOL CMenuBar::MapAccelerator(char chAccel, UINT* pIDButton)
{
    return (BOOL)SendMessage(TB_MAPACCELERATOR, (WPARAM)(BYTE)chAccel, (LPARAM)pIDButton);
}

int CMenuBar::MapMnemonic(unsigned nVirtKey)
{
    UINT nID = 0;
    if (!MapAccelerator((char)nVirtKey, &nID))
        return -1;
    // The id is the button's position because SetMenu numbers the buttons that way; -1 means that
    // no button has this letter.
    return (int)nID;
}

BOOL CMenuBar::AddChevronItem(CMenu* pPopup, int nButton)
{
    HMENU hSub = m_hMenu ? ::GetSubMenu(m_hMenu, nButton) : nullptr;
    if (!pPopup || !pPopup->m_hMenu || !hSub)
        return FALSE;
    // The chevron's popup gets a copy, since a sub-menu is destroyed with the menu it hangs in and
    // the original must stay with the main menu.
    HMENU hCopy = CChevBar::CopyPopupMenu(hSub);
    if (!hCopy)
        return FALSE;
    auto* pItem = new COwnerDrawItem;
    pItem->m_pImageList = &m_imgMenuIcons;
    SetOwnerDrawItemText(GetMenuItemText(m_hMenu, nButton).Left(256), pItem);
    if (!pPopup->AppendMenu(MF_POPUP | MF_OWNERDRAW, (UINT_PTR)hCopy, reinterpret_cast<LPCTSTR>(pItem))) {
        // Nothing was appended, so everything made here has to go: the new record, the records
        // inside the copy and the copy itself.
        delete pItem;
        FreeOwnerDrawData(hCopy, 0);
        ::DestroyMenu(hCopy);
        return FALSE;
    }
    return TRUE;
}

int CMenuBar::HitTestButton(CPoint pt)
{
    int nHit = (int)SendMessage(TB_HITTEST, 0, (LPARAM)&pt);
    CRect rc;
    GetClientRect(&rc);
    // The control may name a button for a point outside the visible bar; that does not count. Any
    // negative result means no button.
    if (nHit >= 0 && !rc.PtInRect(pt))
        return -1;
    return nHit;
}

void CMenuBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    int nButton = HitTestButton(point);
    // The base class is not called for a button: the popup opens on the press, and the control
    // must not start a click of its own.
    if (nButton >= 0 && nButton < m_nButtonCount) {
        TrackPopup(nButton);
        return;
    }
    CToolBar::OnLButtonDown(nFlags, point);
}

void CMenuBar::OnMouseMove(UINT nFlags, CPoint point)
{
    // A move message where the pointer already rested (the system sends one
    // when a popup closes) is no move: the control's own hot tracking would
    // take the keyboard's hot button to the button under the pointer.
    if (m_nTrackingState == 1 && point.x == m_xLast && point.y == m_yLast)
        return;
    // In keyboard mode the pointer moves the hot button through m_nHotButton, so that the arrow
    // keys go on from there. The base class is left out to keep its hot tracking from interfering.
    if (m_nTrackingState == 1) {
        int nButton = HitTestButton(point);
        if (nButton >= 0 && nButton < m_nButtonCount) {
            m_xLast = point.x;
            m_yLast = point.y;
            m_nHotButton = nButton;
            ShowHotButton(nButton);
            return;
        }
    }
    m_xLast = point.x;
    m_yLast = point.y;
    CToolBar::OnMouseMove(nFlags, point);
}

LRESULT CMenuBar::OnNcHitTest(CPoint point)
{
    // While a popup is open, hit tests on the bar also report the pointer, in addition to the
    // moves OnMenuInput sees.
    if (m_nTrackingState == 2) {
        CPoint pt = point;
        ScreenToClient(&pt);
        OnPopupHover(pt.x, pt.y, HitTestButton(pt));
    }
    return CToolBar::OnNcHitTest(point);
}

void CMenuBar::OnUpdateButton(CCmdUI* pCmdUI)
{
    // The ids are positions with no command handler, so MFC would grey the buttons. Ids past the
    // last button are left alone.
    if ((int)pCmdUI->m_nID < m_nButtonCount)
        pCmdUI->Enable(TRUE);
}
