/*
 * A rebar whose bands follow the visibility of their child bars and whose chevron opens a menu of
 * the buttons that do not fit. CalcFixedLayout carries a child's visibility over to its band, and
 * OnShowBand does the reverse. A pushed chevron runs through OnChevronPushed, which collects the
 * buttons and lets AppendChevronButton add an entry for each chosen one according to the band's
 * id. Sub-menus taken from elsewhere are copied first, since the popup destroys whatever hangs in
 * it.
 */
#include "chrome/ChevBar.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "chrome/OwnerDrawMenu.h"
#include "chrome/core/BandLayout.h"
#include "chrome/core/ToolbarButtons.h"
#include "res/resource.h"
#include "win/Menu.h"

#include <commctrl.h>

#include <vector>

namespace {

BOOL TrackMenu(HMENU hMenu, UINT nFlags, int x, int y, HWND hWndOwner)
{
    return ::TrackPopupMenu(hMenu, nFlags, x, y, 0, hWndOwner, nullptr);
}

// The band's child and id.
BOOL GetBandChild(CReBarCtrl& ctrl, UINT uBand, HWND& hWndChild, UINT& nId)
{
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILD | RBBIM_ID | RBBIM_STYLE;
    if (!ctrl.GetBandInfo(uBand, &rbbi))
        return FALSE;
    hWndChild = rbbi.hwndChild;
    nId = rbbi.wID;
    return TRUE;
}

// A child control bar's own visibility counts, else the window's.
BOOL IsChildShown(HWND hWnd)
{
    // The window's own style bit is read because IsWindowVisible also fails when a parent is
    // hidden; bands would then be hidden along with the frame.
    return hWnd && (::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A copy of a main-menu sub-menu; NULL when the main menu does not have it,
// or holds another menu in its place.
HMENU CopyMainSubMenu(int nTop, int nSub)
{
    // The popup destroys its sub-menus, so it gets a copy and the main menu keeps its own.
    CMenu* pMenu = g_pMainFrame ? g_pMainFrame->GetMainSubMenu(nTop, nSub) : nullptr;
    return pMenu && pMenu->m_hMenu ? CChevBar::CopyPopupMenu(pMenu->m_hMenu) : nullptr;
}

// Whether the menu holds anything but separators.
BOOL HasCommandItems(HMENU hMenu)
{
    // An invalid menu counts as -1 items, so the loop does not run and the answer is FALSE.
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; i++) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE;
        if (::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii) && !(mii.fType & MFT_SEPARATOR))
            return TRUE;
    }
    return FALSE;
}

} // namespace

// The chevron popup is shown through this pointer, which all bars share; TrackMenu is the default.
BOOL (*CChevBar::s_pfnTrackChevronMenu)(HMENU, UINT, int, int, HWND) = TrackMenu;

IMPLEMENT_DYNCREATE(CChevBar, CReBar)

BEGIN_MESSAGE_MAP(CChevBar, CReBar)
    ON_WM_NCCREATE()
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_NOTIFY_REFLECT(RBN_CHEVRONPUSHED, OnChevronPushed)
    ON_MESSAGE(RB_SHOWBAND, OnShowBand)
END_MESSAGE_MAP()

CChevBar::CChevBar() = default;

BOOL CChevBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (!AfxInitCommonControls(ICC_COOL_CLASSES))
        return FALSE;
    // The CBRS_ bits are kept in m_dwStyle for the layout code and masked out of the window style
    // below, where the same bits would mean something else.
    m_dwStyle = dwStyle & CBRS_ALL;
    if (nID == AFX_IDW_REBAR)
        m_dwStyle |= CBRS_HIDE_INPLACE;
    // The frame lays the bar out: the control neither moves nor sizes itself.
    DWORD dwWndStyle = dwCtrlStyle | (dwStyle & ~CBRS_ALL) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                       CCS_NORESIZE | RBS_VARHEIGHT;
    return CWnd::CreateEx(0, REBARCLASSNAME, nullptr, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CChevBar::OnNcCreate(LPCREATESTRUCT lpcs)
{
    if (!CWnd::OnNcCreate(lpcs))
        return FALSE;
    // Notifications go to the owner when the bar has one.
    if (m_hWndOwner)
        SendMessage(RB_SETPARENT, (WPARAM)m_hWndOwner);
    return TRUE;
}

void CChevBar::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    CControlBar::OnNcCalcSize(bCalcValidRects, lpncsp);
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        // The two pixels on each side become non-client area. A window 3 wide would end with its
        // right edge at 1 and its left at 2, so the right edge is moved back and the width is 0.
        lpncsp->rgrc[0].left += 2;
        lpncsp->rgrc[0].right -= 2;
        if (lpncsp->rgrc[0].right < lpncsp->rgrc[0].left)
            lpncsp->rgrc[0].right = lpncsp->rgrc[0].left;
    }
}

void CChevBar::OnNcPaint()
{
    // Erased first, so that what the control draws by default stays on top.
    EraseNonClient();
    Default();
}

LRESULT CChevBar::OnShowBand(WPARAM wParam, LPARAM lParam)
{
    // The control changes the band first; the child is then brought in line with it.
    LRESULT lResult = Default();
    HWND hWndChild = nullptr;
    UINT nId = 0;
    if (!GetBandChild(m_wndCtrl, (UINT)wParam, hWndChild, nId) || !hWndChild)
        return lResult;
    // Reduced to 0 or 1, as IsChildShown returns, because the two are compared directly. When
    // CalcFixedLayout caused the message, the child already matches and nothing more happens.
    BOOL bShow = lParam != 0;
    // The child follows the band.
    if (IsChildShown(hWndChild) != bShow)
        ::ShowWindow(hWndChild, bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    return lResult;
}

LRESULT CChevBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame's status line answers prompts from the bars in the bands.
    if (message == WM_SETMESSAGESTRING || message == WM_POPMESSAGESTRING) {
        // With no owner window the message falls through to the base class.
        CWnd* pOwner = GetOwner();
        if (pOwner && pOwner->m_hWnd)
            return pOwner->SendMessage(message, wParam, lParam);
    }
    return CReBar::WindowProc(message, wParam, lParam);
}

BOOL CChevBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap* pbmp, DWORD dwStyle)
{
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_STYLE;
    rbbi.fStyle = dwStyle;
    if (pszText) {
        rbbi.fMask |= RBBIM_TEXT;
        rbbi.lpText = const_cast<LPTSTR>(pszText);
    }
    if (pbmp) {
        rbbi.fMask |= RBBIM_BACKGROUND;
        rbbi.hbmBack = (HBITMAP)pbmp->GetSafeHandle();
    }
    return InsertBand(pBar, &rbbi);
}

// Appends a band for pBar and writes the child and its minimum size into the caller's pInfo. The
// band id that the chevron menu goes by is not set here: it has to come in with pInfo or be given
// to the band later.
BOOL CChevBar::InsertBand(CWnd* pBar, REBARBANDINFO* pInfo)
{
    if (!pBar || !pBar->m_hWnd || !pInfo)
        return FALSE;
    pInfo->fMask |= RBBIM_CHILD | RBBIM_CHILDSIZE;
    pInfo->hwndChild = pBar->m_hWnd;
    CSize size;
    // A control bar is asked for the size it needs, as its present window may not be laid out yet;
    // for other windows the present size becomes the minimum.
    if (pBar->IsKindOf(RUNTIME_CLASS(CControlBar))) {
        BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        size = static_cast<CControlBar*>(pBar)->CalcFixedLayout(FALSE, bHorz);
    } else {
        CRect rc;
        pBar->GetWindowRect(&rc);
        size = rc.Size();
    }
    pInfo->cxMinChild = (UINT)size.cx;
    pInfo->cyMinChild = (UINT)size.cy;
    if (!m_wndCtrl.InsertBand((UINT)-1, pInfo))
        return FALSE;
    // The rebar may have grown by a row, so the frame shares out its space again.
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
    return TRUE;
}

CSize CChevBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Bands follow their bars: a bar hidden or shown by its own code hides or shows its band.
    UINT nBands = m_wndCtrl.GetBandCount();
    // This runs before the base class measures, so that a band hidden here no longer takes up room
    // in the result.
    for (UINT i = 0; i < nBands; i++) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILD;
        if (!m_wndCtrl.GetBandInfo(i, &rbbi) || !rbbi.hwndChild)
            continue;
        BOOL bBandShown = !(rbbi.fStyle & RBBS_HIDDEN);
        BOOL bChildShown = IsChildShown(rbbi.hwndChild);
        if (bBandShown != bChildShown)
            m_wndCtrl.ShowBand(i, bChildShown);
    }
    CSize size = CReBar::CalcFixedLayout(bStretch, bHorz);
    // A bar at the top keeps a two-pixel edge below its last row.
    if ((m_dwStyle & CBRS_ALIGN_TOP) && !(bStretch && !bHorz))
        size.cy += 2;
    return size;
}

// ---- the chevron popup

namespace {

// Limits the recursion: the top menu is level 0 and sub-menus are copied down to level 16. An item
// that would lead deeper is kept without its sub-menu.
const int kMaxCopyDepth = 16;

// Copies one menu level and calls itself for each sub-menu. The result belongs to the caller; NULL
// means that no menu could be created, while an item that cannot be read is left out.
HMENU CopyLevel(HMENU hMenu, int nDepth)
{
    HMENU hCopy = ::CreatePopupMenu();
    if (!hCopy)
        return nullptr;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii))
            continue;
        MENUITEMINFOA add = mii;
        // The handle copied from the source is dropped at once: if both menus held it, destroying
        // one would destroy the other's sub-menu.
        add.hSubMenu = nullptr;
        if (mii.hSubMenu && nDepth < kMaxCopyDepth)
            add.hSubMenu = CopyLevel(mii.hSubMenu, nDepth + 1);
        // Declared outside the branches because add points into its buffer until the item is
        // inserted.
        CString strText;
        if (mii.fType & MFT_OWNERDRAW) {
            // The copy owns a record of its own: freeing one menu leaves the other whole.
            auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
            add.dwItemData = pItem ? (ULONG_PTR) new COwnerDrawItem(*pItem) : 0;
        } else if (!(mii.fType & (MFT_SEPARATOR | MFT_BITMAP))) {
            CMenu::FromHandle(hMenu)->GetMenuString((UINT)i, strText, MF_BYPOSITION);
            strText = strText.Left(200);
            add.fMask |= MIIM_STRING;
            add.dwTypeData = const_cast<LPSTR>((LPCTSTR)strText);
        }
        // An item that was not inserted has no menu to own its record and sub-menu, so both are
        // freed here. The records go before the menu, since they are reached through its items.
        if (!::InsertMenuItemA(hCopy, (UINT)i, TRUE, &add)) {
            if (mii.fType & MFT_OWNERDRAW)
                delete reinterpret_cast<COwnerDrawItem*>(add.dwItemData);
            if (add.hSubMenu) {
                FreeOwnerDrawData(add.hSubMenu, 0);
                ::DestroyMenu(add.hSubMenu);
            }
        }
    }
    return hCopy;
}

} // namespace

HMENU CChevBar::CopyPopupMenu(HMENU hMenu)
{
    if (!hMenu || !::IsMenu(hMenu))
        return nullptr;
    return CopyLevel(hMenu, 0);
}

// Adds one toolbar button to the popup, as a command or with a sub-menu, depending on the band.
// FALSE means that the button gets no entry; the caller shows the popup if at least one call
// returned TRUE.
BOOL CChevBar::AppendChevronButton(CMenu* pPopup, UINT nBandId, CToolBarCtrl& toolBar, int nButton, UINT nFlags)
{
    TBBUTTON button = {};
    if (!toolBar.GetButton(nButton, &button))
        return FALSE;
    CMainFrame* pFrame = g_pMainFrame;
    if (!pFrame)
        return FALSE;
    switch (nBandId) {
    case BAND_TOOLBAR: {
        // The tooltip part of the button's string.
        CString strText;
        LoadLngString(strText, (UINT)button.idCommand);
        m_strButtonText = ToolbarButtonText(strText);
        ChevronMenuSource source =
            MainToolbarChevronMenu((UINT)button.idCommand, (button.fsStyle & BTNS_DROPDOWN) != 0);
        HMENU hSub = nullptr;
        CMenu popup;
        switch (source.kind) {
        case ChevronMenu::MainMenu:
            if (button.idCommand == 33024)
                g_nTabCommandTarget = 0;
            hSub = CopyMainSubMenu(source.nTop, source.nSub);
            break;
        case ChevronMenu::ProxyMenu:
        case ChevronMenu::WebProxyMenu:
        case ChevronMenu::UpMenu:
            // The local CMenu would destroy the menu when it goes out of scope, so Detach hands
            // the handle over to hSub.
            if (popup.CreatePopupMenu()) {
                if (source.kind == ChevronMenu::ProxyMenu) {
                    pFrame->BuildProxyMenu(&popup);
                } else if (source.kind == ChevronMenu::WebProxyMenu) {
                    // A choice reloads the page as from the button's own drop-down.
                    pFrame->m_nWebProxyMenuButton = (UINT)button.idCommand;
                    pFrame->BuildWebProxyMenu(&popup, 2);
                } else {
                    pFrame->FillUpMenu(&popup);
                }
                hSub = popup.Detach();
            }
            break;
        case ChevronMenu::None:
            break;
        }
        // A menu whose feature is not built yet, or that came out empty,
        // leaves the button as a plain command.
        if (hSub && !HasCommandItems(hSub)) {
            // The records are freed while the items that point to them still exist, then the menu
            // itself.
            FreeOwnerDrawData(hSub, 0);
            ::DestroyMenu(hSub);
            hSub = nullptr;
        }
        // With MF_POPUP the sub-menu becomes part of pPopup and is destroyed with it; otherwise
        // the entry sends the button's own command.
        if (hSub) {
            pFrame->AppendOwnerDrawItem(pPopup, nFlags | MF_POPUP, (UINT_PTR)hSub, m_strButtonText);
        } else {
            pFrame->AppendOwnerDrawItem(pPopup, nFlags, (UINT_PTR)button.idCommand, m_strButtonText);
        }
        return TRUE;
    }
    case BAND_MENU_BAR:
        return pFrame->m_wndMenuBar.AddChevronItem(pPopup, nButton);
    case BAND_LINKS_BAR:
    case BAND_FAVORITES_BAR: {
        // The names the bars were built with, one per button.
        BOOL bLinks = nBandId == BAND_LINKS_BAR;
        CStringArray& names = bLinks ? g_arrLinksBarFolders : g_arrFavBarFolders;
        // The names are matched to buttons by position, so the array must have the same order as
        // the bar; a button beyond its end is left out.
        if (nButton < 0 || nButton >= names.GetSize())
            return FALSE;
        if (button.idCommand == (bLinks ? ID_LINKSBAR_FOLDER : ID_FAVBAR_FOLDER)) {
            // A folder button carries its menu handle as its data. The value is checked with
            // IsMenu and then copied, so the bar's own menu outlives the popup.
            HMENU hFolder = (HMENU)button.dwData;
            HMENU hSub = ::IsMenu(hFolder) ? CopyPopupMenu(hFolder) : nullptr;
            if (!hSub)
                return FALSE;
            return pFrame->AppendOwnerDrawItem(pPopup, nFlags | MF_POPUP, (UINT_PTR)hSub, names[nButton]);
        }
        // On the favorites bar, buttons that are not folders appear here only while m_bFavShowUrl
        // is set.
        if (!bLinks && !pFrame->m_bFavShowUrl)
            return FALSE;
        return pFrame->AppendOwnerDrawItem(pPopup, nFlags, (UINT_PTR)button.idCommand, names[nButton]);
    }
    default:
        // The external tools bar lists its buttons once it exists.
        return FALSE;
    }
}

void CChevBar::OnChevronPushed(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    NMREBARCHEVRON* pChevron = reinterpret_cast<NMREBARCHEVRON*>(pNMHDR);
    HWND hWndChild = nullptr;
    UINT nBandId = 0;
    if (!GetBandChild(m_wndCtrl, pChevron->uBand, hWndChild, nBandId) || !hWndChild)
        return;
    CToolBarCtrl toolBar;
    // The wrapper just borrows the child's handle. Each way out from here on sets it back to null,
    // so that toolBar's destructor finds no window to act on.
    toolBar.m_hWnd = hWndChild;

    // The menu opens at the chevron's lower left corner, which arrives in the rebar's coordinates
    // and is needed in screen coordinates.
    CPoint ptAnchor(pChevron->rc.left, pChevron->rc.bottom);
    ClientToScreen(&ptAnchor);
    CRect rcVisible;
    ::GetWindowRect(hWndChild, &rcVisible);

    // One entry is stored per button, even if reading it failed, so a position in this list is
    // also the button's index in the toolbar. The child's window width is the visible part: at
    // 300, a button whose right edge is at 320 is cut off.
    std::vector<ChevronButton> buttons;
    int nButtons = toolBar.GetButtonCount();
    for (int i = 0; i < nButtons; i++) {
        TBBUTTON button = {};
        toolBar.GetButton(i, &button);
        CRect rc;
        toolBar.GetItemRect(i, &rc);
        ChevronButton chevron = {};
        chevron.nRight = rc.right;
        chevron.bSeparator = (button.fsStyle & BTNS_SEP) != 0;
        chevron.bDropDown = (button.fsStyle & BTNS_DROPDOWN) != 0;
        chevron.nCommand = (UINT)button.idCommand;
        chevron.bEnabled = toolBar.IsButtonEnabled(button.idCommand);
        chevron.bChecked = toolBar.IsButtonPressed(button.idCommand) || toolBar.IsButtonChecked(button.idCommand);
        buttons.push_back(chevron);
    }

    // Destroyed with its sub-menus and every record in them.
    COwnerDrawMenu popup;
    if (!popup.CreatePopupMenu()) {
        toolBar.m_hWnd = nullptr;
        return;
    }
    // Saved now and put back at the end, so that any change to the count while the popup is built
    // does not outlast it.
    int nFavMenuItems = g_pMainFrame ? g_pMainFrame->m_nFavMenuItems : 0;
    BOOL bAny = FALSE;
    for (const ChevronEntry& entry : ChooseChevronEntries(buttons, rcVisible.Width())) {
        if (entry.kind == ChevronEntryKind::Separator) {
            if (g_pMainFrame)
                g_pMainFrame->AppendOwnerDrawSeparator(&popup);
            continue;
        }
        // The same index serves both the list and the toolbar.
        const ChevronButton& button = buttons[(size_t)entry.nButton];
        UINT nFlags = (button.bEnabled ? 0 : MF_DISABLED) | (button.bChecked ? MF_CHECKED : 0);
        // Separators do not count towards bAny, so a popup holding nothing else is not shown.
        if (AppendChevronButton(&popup, nBandId, toolBar, entry.nButton, nFlags))
            bAny = TRUE;
    }
    toolBar.m_hWnd = nullptr;
    // The main frame owns the menu and therefore receives the chosen command.
    if (bAny && g_pMainFrame)
        s_pfnTrackChevronMenu(popup.m_hMenu, TPM_LEFTBUTTON | TPM_LEFTALIGN, ptAnchor.x, ptAnchor.y,
                              g_pMainFrame->m_hWnd);
    if (g_pMainFrame)
        g_pMainFrame->m_nFavMenuItems = nFavMenuItems;
}
