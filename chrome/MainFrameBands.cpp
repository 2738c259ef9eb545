// The main frame's rebar bands: their saved layout ("BandBar"), the tab
// rebar's visibility ("Bands"), titles, locking, ideal sizes, the
// View/Toolbars commands and the right-click menus of the bars.
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "chrome/core/BandLayout.h"
#include "res/resource.h"

#include <commctrl.h>

namespace {

// The reader and SaveBandLayout share this section name, so a layout written on exit is found
// again by the next load.
const char kBandBarSection[] = "BandBar";

// The returned reader gives nDefault for a key that was not saved. GetProfileInt hands back an
// unsigned value, and the cast restores a negative number that was written as an int.
CProfileIntReader BandBarReader()
{
    return [](const CString& key, int nDefault) {
        return (int)AfxGetApp()->GetProfileInt(kBandBarSection, key, nDefault);
    };
}

// Tells a toolbar by its window class, because GetBandBar may return a plain CWnd made from a
// handle, whose C++ type says nothing. The TB_ messages lie in the WM_USER range and would mean
// something else to another class. A class name cut off at 31 characters cannot match the shorter
// toolbar name.
BOOL IsToolBarWindow(HWND hWnd)
{
    char szClass[32] = "";
    return hWnd && ::GetClassNameA(hWnd, szClass, sizeof(szClass)) && lstrcmpiA(szClass, TOOLBARCLASSNAMEA) == 0;
}

// Reads the parts of a band named by fMask. On failure fMask comes back as 0 and the fields stay
// zero, so a caller that skips the mask sees a style of 0, which reads as a band that is not
// hidden.
REBARBANDINFO BandInfo(CReBarCtrl& rebar, UINT uBand, UINT fMask)
{
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = fMask;
    if (!rebar.GetBandInfo(uBand, &rbbi))
        rbbi.fMask = 0;
    return rbbi;
}

} // namespace

// The toolbar and the tab bar are members, so their pointer is valid even before their windows
// exist, and callers must still test m_hWnd. The other known bars are found through the child
// window of their band, and an ID outside the list gives null. A pointer from FromHandle may be a
// temporary MFC object, so use it at once and do not store it.
CWnd* CMainFrame::GetBandBar(UINT nBandId)
{
    switch (nBandId) {
    case BAND_TOOLBAR:
        return &m_wndToolBar;
    case BAND_TAB_BAR:
        return &m_wndTabBar;
    case BAND_MENU_BAR:
    case BAND_SYSTEM_BAR:
    case BAND_ADDRESS_BAR:
    case BAND_LINKS_BAR:
    case BAND_FAVORITES_BAR:
    case BAND_TOOLS_BAR:
    case BAND_SEARCH_BAR:
    case AFX_IDW_STATUS_BAR:
        break;
    default:
        return nullptr;
    }
    // A bar that appends its own band when its window is made: the band's child.
    if (!m_wndReBar.m_hWnd)
        return nullptr;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    int nBand = rebar.IDToIndex(nBandId);
    if (nBand < 0)
        return nullptr;
    REBARBANDINFO rbbi = BandInfo(rebar, (UINT)nBand, RBBIM_CHILD);
    return rbbi.hwndChild ? CWnd::FromHandle(rbbi.hwndChild) : nullptr;
}

// Returns an empty string when labels are switched off or the band has no label. LoadBandLayout
// then leaves the text out, while UpdateBandTitles writes the empty text to clear an old label.
CString CMainFrame::GetBandTitle(UINT nBandId)
{
    CString strTitle;
    if (!m_bShowToolbarLabel)
        return strTitle;
    UINT nString = 0;
    switch (nBandId) {
    case BAND_ADDRESS_BAR: nString = IDS_BAND_ADDRESS; break;
    case BAND_SEARCH_BAR: nString = IDS_BAND_SEARCH; break;
    case BAND_FAVORITES_BAR: nString = IDS_BAND_FAVORITES; break;
    case BAND_LINKS_BAR: nString = IDS_BAND_LINKS; break;
    case BAND_TOOLS_BAR: nString = IDS_BAND_TOOLS; break;
    default: return strTitle;
    }
    LoadLngString(strTitle, nString);
    return strTitle;
}

void CMainFrame::UpdateBandTitles()
{
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    // These are the same five bands that have a case in GetBandTitle. A band added to one list
    // needs adding to the other, or its label will not follow the setting.
    for (UINT nBandId : {BAND_ADDRESS_BAR, BAND_SEARCH_BAR, BAND_FAVORITES_BAR, BAND_LINKS_BAR, BAND_TOOLS_BAR}) {
        int nBand = rebar.IDToIndex(nBandId);
        if (nBand < 0)
            continue;
        // The string must live until SetBandInfo returns, since lpText points into its buffer.
        CString strTitle = GetBandTitle(nBandId);
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_TEXT | RBBIM_ID;
        rbbi.lpText = const_cast<LPTSTR>((LPCTSTR)strTitle);
        rbbi.wID = nBandId;
        rebar.SetBandInfo((UINT)nBand, &rbbi);
    }
}

// Rebuilds the order of the main rebar from the saved values. It can run on bands that already
// exist: those are moved and updated, and missing ones are added first. nPlace counts the bars
// placed so far, so a bar that is skipped leaves no gap.
void CMainFrame::LoadBandLayout()
{
    ApplySavedBandLayout(ReadBandBar(BandBarReader()));
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    UINT nPlace = 0;
    // The flag is true when the tab bar belongs to the second rebar, m_wndTabReBar, which is how
    // IsBandShown and OnViewTabBar read m_nTabPos 0.
    for (const BandLayoutEntry& entry : BandsToInsert(m_nTabPos == 0)) {
        // A bar not made yet gets its band once it exists.
        CWnd* pBar = GetBandBar(entry.nBandId);
        if (!pBar || !pBar->m_hWnd)
            continue;
        CString strTitle = GetBandTitle(entry.nBandId);
        HWND hWndBar = pBar->m_hWnd;

        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE;
        if (!strTitle.IsEmpty()) {
            rbbi.fMask |= RBBIM_TEXT;
            rbbi.lpText = const_cast<LPTSTR>((LPCTSTR)strTitle);
        }
        rbbi.fStyle = entry.fStyle;
        rbbi.hwndChild = hWndBar;
        rbbi.wID = entry.nBandId;
        // A window that is no toolbar and a toolbar without buttons both count as 0, and are then
        // measured by their window rectangle.
        int nButtons = IsToolBarWindow(hWndBar) ? (int)::SendMessage(hWndBar, TB_BUTTONCOUNT, 0, 0) : 0;
        int nRight = 0;
        if (nButtons > 0) {
            RECT rc = {};
            ::SendMessage(hWndBar, TB_GETITEMRECT, (WPARAM)(nButtons - 1), (LPARAM)&rc);
            nRight = rc.right;
            // A saved width wins, and 0 means none was saved. If the last button ends at 230, a
            // saved 180 gives cx 180, and a saved 0 gives cx 230. The ideal width is 230 in both
            // cases.
            rbbi.cx = (UINT)(entry.cx ? entry.cx : rc.right);
            int cy = rc.bottom - rc.top;
            // A button height under 15 is not taken as real and becomes 22: 14 turns into 22,
            // while 15 stays 15.
            rbbi.cyMinChild = (UINT)(cy < 15 ? 22 : cy);
        } else {
            CRect rc;
            ::GetWindowRect(hWndBar, &rc);
            nRight = rc.Width();
            rbbi.cx = (UINT)(entry.cx ? entry.cx : rc.Width());
            rbbi.cyMinChild = (UINT)(rc.Height() <= 22 ? 22 : rc.Height());
        }
        // The ideal width comes from the bar's content and not from the saved width, so a band
        // saved narrow still knows how much room it wants.
        rbbi.cxIdeal = (UINT)nRight;
        rbbi.cxMinChild = 0;
        // A minimum of 0 lets a band shrink to its grip. The 100 and 150 here repeat the minimums
        // that CreateAddressBar and CreateSearchBar give their bands.
        if (entry.nBandId == BAND_ADDRESS_BAR)
            rbbi.cxMinChild = 100;
        else if (entry.nBandId == BAND_SEARCH_BAR)
            rbbi.cxMinChild = 150;
        else if (entry.nBandId == BAND_SYSTEM_BAR) {
            // With every button switched off there is nothing to make room for.
            rbbi.cxMinChild = nButtons > 0 ? (UINT)nRight : 0;
            rbbi.cyMinChild = 22;
        } else if (entry.nBandId == BAND_TOOLS_BAR)
            rbbi.cyMinChild = 22;

        // The index is looked up again for each bar, because adding and moving bands shifts the
        // indexes of the others.
        int nBand = rebar.IDToIndex(entry.nBandId);
        if (nBand < 0) {
            // AddBar appends, so the new band is the last one. If it fails, the loop goes on
            // without using up the place.
            if (!m_wndReBar.AddBar(pBar, strTitle.IsEmpty() ? nullptr : (LPCTSTR)strTitle, nullptr, entry.fStyle))
                continue;
            nBand = (int)rebar.GetBandCount() - 1;
        }
        // Places below nPlace are already final, and a band is moved down to nPlace from behind
        // them. With C, A, B on screen and A, B, C wanted, A moves from 1 to 0, giving A, C, B. B
        // then moves from 2 to 1, and C is already at 2.
        if ((UINT)nBand != nPlace)
            rebar.SendMessage(RB_MOVEBAND, (WPARAM)nBand, (LPARAM)nPlace);
        // A band saved hidden hides its bar too, or the layout would show it again.
        if (entry.fStyle & RBBS_HIDDEN)
            pBar->ShowWindow(SW_HIDE);
        else if (!pBar->IsWindowVisible())
            pBar->ShowWindow(SW_SHOWNOACTIVATE);
        // This must follow the move, since only then is the band at nPlace the one that rbbi
        // describes.
        rebar.SetBandInfo(nPlace, &rbbi);
        nPlace++;
    }
    RecalcLayout();
}

void CMainFrame::SaveBandLayout()
{
    // Without a rebar nothing is written, so the layout saved earlier stays as it is.
    if (!m_wndReBar.m_hWnd)
        return;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    std::vector<SavedBand> bands;
    UINT n = rebar.GetBandCount();
    // The bands are collected by index, so the vector carries their current order along with
    // widths and styles.
    for (UINT i = 0; i < n; i++) {
        REBARBANDINFO rbbi = BandInfo(rebar, i, RBBIM_ID | RBBIM_SIZE | RBBIM_STYLE);
        bands.push_back({rbbi.wID, (int)rbbi.cx, rbbi.fStyle});
    }
    WriteBandBar(BandsToSave(bands), [](const CString& key, int nValue) {
        AfxGetApp()->WriteProfileInt(kBandBarSection, key, nValue);
    });
}

void CMainFrame::SaveTabBandVisibility()
{
    if (!m_wndTabReBar.m_hWnd)
        return;
    CReBarCtrl& rebar = m_wndTabReBar.GetReBarCtrl();
    UINT n = rebar.GetBandCount();
    for (UINT i = 0; i < n; i++) {
        REBARBANDINFO rbbi = BandInfo(rebar, i, RBBIM_STYLE);
        int nShown = (rbbi.fStyle & RBBS_HIDDEN) ? 0 : 1;
        // Band 0 holds the tab bar and has a named setting. The bands after it are stored by index
        // as "bandb1", "bandb2" and so on.
        if (i == 0) {
            WriteSetting(Settings::TabBandShown, nShown);
        } else {
            CString strKey;
            strKey.Format("bandb%u", i);
            AfxGetApp()->WriteProfileInt("Bands", strKey, nShown);
        }
    }
}

// Brings the bands in line with m_bLockToolbar, so the flag must be set before the call.
void CMainFrame::ApplyToolbarLock()
{
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    UINT n = rebar.GetBandCount();
    for (UINT i = 0; i < n; i++) {
        REBARBANDINFO rbbi = BandInfo(rebar, i, RBBIM_STYLE);
        // A band that could not be read has no style to start from.
        if (!rbbi.fMask)
            continue;
        rbbi.fStyle = LockedBandStyle(rbbi.fStyle, m_bLockToolbar);
        // The mask still names just the style, so the band's size, text and child are left alone.
        // The style is replaced as a whole, which is why it was read first.
        rebar.SetBandInfo(i, &rbbi);
    }
}

void CMainFrame::OnViewLockToolbars()
{
    m_bLockToolbar = !m_bLockToolbar;
    ApplyToolbarLock();
}

void CMainFrame::OnUpdateViewLockToolbars(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bLockToolbar ? 1 : 0);
}

// Call this after the buttons of a bar change. It sets the ideal width to the right edge of the
// last button and leaves the current width alone.
void CMainFrame::SetBandIdealSize(CToolBar* pBar, UINT nBandId)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    int nBand = rebar.IDToIndex(nBandId);
    if (nBand < 0)
        return;
    int nButtons = pBar->GetToolBarCtrl().GetButtonCount();
    // A bar without buttons keeps this rectangle and so gets an ideal width of 2.
    CRect rc(0, 0, 2, 0);
    if (nButtons > 0)
        pBar->GetToolBarCtrl().GetItemRect(nButtons - 1, &rc);
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_IDEALSIZE;
    rbbi.cxIdeal = (UINT)rc.right;
    rebar.SetBandInfo((UINT)nBand, &rbbi);
}

// ---- View / Toolbars

BOOL CMainFrame::IsBandShown(UINT nBandId)
{
    // At position 0 the tab bar is band 0 of the second rebar, so its ID must not be looked up in
    // the main one.
    if (nBandId == BAND_TAB_BAR && m_nTabPos == 0) {
        CReBarCtrl& below = m_wndTabReBar.GetReBarCtrl();
        return below.GetBandCount() > 0 && !(BandInfo(below, 0, RBBIM_STYLE).fStyle & RBBS_HIDDEN);
    }
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    int nBand = rebar.IDToIndex(nBandId);
    // A missing band has index -1 and counts as not shown.
    return nBand >= 0 && !(BandInfo(rebar, (UINT)nBand, RBBIM_STYLE).fStyle & RBBS_HIDDEN);
}

// Shows a hidden band or hides a shown one, keeping the bar's window in step. A negative nBand is
// ignored, so callers pass the result of IDToIndex straight in. A null pBar switches the band
// alone.
void CMainFrame::ToggleBand(CChevBar& rebar, int nBand, CWnd* pBar, BOOL bWindowCounts)
{
    if (nBand < 0 || !rebar.m_hWnd)
        return;
    CReBarCtrl& ctrl = rebar.GetReBarCtrl();
    BOOL bHidden = (BandInfo(ctrl, (UINT)nBand, RBBIM_STYLE).fStyle & RBBS_HIDDEN) != 0;
    // With bWindowCounts, a visible band whose window is hidden counts as hidden, so the first
    // click brings the bar back. Without it the same click would hide the band.
    if (bWindowCounts && pBar && pBar->m_hWnd && !pBar->IsWindowVisible())
        bHidden = TRUE;
    if (bHidden) {
        if (pBar && pBar->m_hWnd)
            pBar->ShowWindow(SW_SHOWNOACTIVATE);
        ctrl.ShowBand((UINT)nBand, TRUE);
    } else {
        ctrl.ShowBand((UINT)nBand, FALSE);
        if (pBar && pBar->m_hWnd)
            pBar->ShowWindow(SW_HIDE);
    }
    // Showing or hiding a band can change the height of the rebar, and the frame must then place
    // its other windows anew.
    RecalcLayout();
}

void CMainFrame::OnViewToolbar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_TOOLBAR), &m_wndToolBar, FALSE);
}

void CMainFrame::OnUpdateViewToolbar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(IsBandShown(BAND_TOOLBAR) ? 1 : 0);
}

void CMainFrame::OnViewAddressBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_ADDRESS_BAR), GetBandBar(BAND_ADDRESS_BAR), TRUE);
}

void CMainFrame::OnViewSearchBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_SEARCH_BAR), GetBandBar(BAND_SEARCH_BAR), TRUE);
}

void CMainFrame::OnViewFavoritesBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_FAVORITES_BAR), GetBandBar(BAND_FAVORITES_BAR),
               TRUE);
}

void CMainFrame::OnViewLinksBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_LINKS_BAR), GetBandBar(BAND_LINKS_BAR), TRUE);
}

void CMainFrame::OnViewSystemBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_SYSTEM_BAR), GetBandBar(BAND_SYSTEM_BAR), FALSE);
}

void CMainFrame::OnViewMenuBar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_MENU_BAR), GetBandBar(BAND_MENU_BAR), FALSE);
}

void CMainFrame::OnViewTabBar()
{
    // The test must agree with IsBandShown, or the check mark would follow one rebar and the
    // command another.
    if (m_nTabPos)
        ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_TAB_BAR), &m_wndTabBar, FALSE);
    else if (m_wndTabReBar.GetReBarCtrl().GetBandCount() > 0)
        ToggleBand(m_wndTabReBar, 0, &m_wndTabBar, FALSE);
}

// The items of the bars: checked while their band shows; a bar that does
// not exist yet has nothing to show.
void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI)
{
    // The command ID is used directly as the band ID, so these menu items must keep the same
    // numbers as the bands they switch.
    UINT nBandId = pCmdUI->m_nID;
    BOOL bExists = nBandId == BAND_TAB_BAR || GetBandBar(nBandId) != nullptr;
    pCmdUI->Enable(bExists);
    pCmdUI->SetCheck(bExists && IsBandShown(nBandId) ? 1 : 0);
}

// ---- right clicks

BOOL CMainFrame::IsOverBarlessWindow()
{
    // Tells whether the cursor, at the time of the call, is over a window for which the frame
    // shows no bar menu. Both right-click handlers ask this first.
    CPoint pt;
    ::GetCursorPos(&pt);
    HWND hWnd = ::WindowFromPoint(pt);
    if (!hWnd)
        return FALSE;
    if (m_wndTabBar.m_hWnd && (hWnd == m_wndTabBar.m_hWnd || ::IsChild(m_wndTabBar.m_hWnd, hWnd)))
        return TRUE;
    CWnd* pAddress = GetBandBar(BAND_ADDRESS_BAR);
    // IsChild is false for the address bar itself, so its bare background still gets a menu while
    // the controls inside it do not. For the tab bar, the bar and its children both count.
    return pAddress && pAddress->m_hWnd && ::IsChild(pAddress->m_hWnd, hWnd);
}

void CMainFrame::OnToolbarRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (IsOverBarlessWindow())
        return;
    // The links and favorites bars show a favorite's shell menu here once they exist.
    CMenu* pMain = GetMainMenu();
    // The popup is found by position: the first submenu of the third main menu. Reordering those
    // menus would bring up another popup here, or none.
    CMenu* pView = pMain ? pMain->GetSubMenu(2) : nullptr;
    CMenu* pToolbars = pView ? pView->GetSubMenu(0) : nullptr;
    if (!pToolbars)
        return;
    // TrackPopupMenu takes screen coordinates, which is what GetCursorPos gives.
    CPoint pt;
    ::GetCursorPos(&pt);
    pToolbars->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

void CMainFrame::OnRebarRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (IsOverBarlessWindow())
        return;
    CMenu* pTray = m_menuTray.m_hMenu ? m_menuTray.GetSubMenu(0) : nullptr;
    if (!pTray)
        return;
    CPoint pt;
    ::GetCursorPos(&pt);
    // The commands chosen here go to the application's main window, while OnToolbarRClick sends
    // its own to this frame.
    pTray->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, AfxGetMainWnd());
}
