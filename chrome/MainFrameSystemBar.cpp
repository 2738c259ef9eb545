// The System Bar's window buttons and the menus the drop-down arrows of the
// toolbars open (the rules are chrome/core/SystemBarRules), with the back,
// forward and Up lists.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/FixedHtmlView.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/UrlUtil.h"
#include "chrome/OwnerDrawMenu.h"
#include "chrome/core/BandLayout.h"
#include "chrome/core/SystemBarRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <commctrl.h>
#include <tlogstg.h>

#include <vector>

// FillUpMenu puts the address of menu item kUpFirstId + i into slot i. The right-click code of
// open menus counts the slots from 0 up to the first empty one, so the filled slots have to stay
// without a gap.
CString g_strUpUrls[kUpMax];

namespace {

const DWORD kSystemBarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | CBRS_ALIGN_TOP | CBRS_TOOLTIPS;
// CCS_NORESIZE and CCS_NOPARENTALIGN keep the control from sizing and placing itself against its
// parent; its rebar band decides both.
const DWORD kSystemBarCtrlStyle =
    TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
// RBBS_BREAK starts the band on a row of its own, and RBBS_GRIPPERALWAYS shows the gripper even
// when no other band is beside it.
const DWORD kSystemBandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP | RBBS_BREAK;
// A band without buttons keeps the height of a row of them.
const int kEmptyBandHeight = 22;
// Registry key names have at most 255 characters, so each of them fits. ReadRegString uses the
// same bound for values, and a longer value fails there and reads as missing.
const int kMaxKeyName = 260;

// The sub-key names of a registry key, in key order.
std::vector<CString> SubKeyNames(HKEY hRoot, LPCTSTR lpszKey)
{
    // A key that is missing or cannot be opened gives an empty list, so callers need no check of
    // their own.
    std::vector<CString> names;
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, lpszKey, 0, KEY_ENUMERATE_SUB_KEYS, &hKey) != ERROR_SUCCESS)
        return names;
    // The index counts up until the call fails, normally with ERROR_NO_MORE_ITEMS; another error
    // ends the list early with the names found so far.
    for (DWORD i = 0;; i++) {
        char szName[kMaxKeyName + 1] = "";
        // In and out parameter: the call overwrites it with the length of the name found, so it is
        // set back to the full size for each key.
        DWORD cch = kMaxKeyName;
        if (::RegEnumKeyExA(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(szName);
    }
    ::RegCloseKey(hKey);
    return names;
}

// A string value, FALSE when the key or the value is missing.
BOOL ReadRegString(HKEY hRoot, LPCTSTR lpszKey, LPCTSTR lpszValue, CString& strResult)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, lpszKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    char szValue[kMaxKeyName + 1] = "";
    DWORD cb = kMaxKeyName;
    DWORD dwType = 0;
    // Other types, such as REG_DWORD, count as missing. A REG_EXPAND_SZ comes back as stored, with
    // a part like %SystemRoot% not expanded.
    BOOL bRead = ::RegQueryValueExA(hKey, lpszValue, nullptr, &dwType, (BYTE*)szValue, &cb) == ERROR_SUCCESS &&
                 (dwType == REG_SZ || dwType == REG_EXPAND_SZ);
    ::RegCloseKey(hKey);
    if (bRead) {
        // The registry may hold a string without its final NUL. "abc" stored as three bytes gives
        // cb = 3, and the NUL goes to szValue[3]; the other branch keeps the index inside the
        // buffer.
        szValue[cb < sizeof(szValue) ? cb : sizeof(szValue) - 1] = 0;
        strResult = szValue;
    }
    return bRead;
}

// A key that exists but may not be opened for reading values counts as absent.
BOOL KeyExists(HKEY hRoot, const CString& strKey)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, strKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    ::RegCloseKey(hKey);
    return TRUE;
}

// The HTML editors of ".htm": display names and their "shell" keys.
void FindHtmlEditors(std::vector<CString>& names, std::vector<CString>& keys)
{
    for (const CString& strName : SubKeyNames(HKEY_CLASSES_ROOT, ".htm\\OpenWithList")) {
        // For an entry "Foo.exe" this tries Applications, Foo.exe, shell first and then the shell
        // key below the entry in OpenWithList itself. An editor with neither key is left out,
        // since there would be no command to run.
        CString strKey = "Applications\\" + strName + "\\shell";
        if (!KeyExists(HKEY_CLASSES_ROOT, strKey)) {
            strKey = ".htm\\OpenWithList\\" + strName + "\\shell";
            if (!KeyExists(HKEY_CLASSES_ROOT, strKey))
                continue;
        }
        CString strText;
        // The entry's own key name, such as "Foo.exe", stands in when the shell key has no display
        // name.
        if (!ReadRegString(HKEY_CLASSES_ROOT, strKey, "FriendlyCache", strText))
            strText = strName;
        // Both lists grow together, so one index serves for the name shown and for the key it was
        // read from.
        names.push_back(strText);
        keys.push_back(strKey);
    }
}

} // namespace

// While this is null, TrackDropDownMenu opens the menu on screen; a function set here is called in
// its place and its result is taken as the menu's.
UINT (*CMainFrame::s_pfnTrackDropDownMenu)(CMenu* pMenu, UINT nFlags, CPoint pt, CWnd* pOwner) = nullptr;

// ---- the System Bar

BOOL CMainFrame::CreateSystemBar()
{
    // The order matters: the toolbar window must exist before it can take sizes and images, and
    // before the rebar can take it as a band.
    if (!m_wndSystemBar.CreateEx(&m_wndReBar, kSystemBarCtrlStyle, kSystemBarStyle, CRect(0, 0, 0, 0),
                                 BAND_SYSTEM_BAR))
        return FALSE;
    // A toolbar button needs 7 pixels more width and 6 more height than its image: 16 + 7 = 23 and
    // 16 + 6 = 22.
    m_wndSystemBar.SetSizes(CSize(23, 22), CSize(16, 16));
    LoadSystemBarImages();
    if (!m_wndReBar.AddBar(&m_wndSystemBar, nullptr, nullptr, kSystemBandStyle))
        return FALSE;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    // AddBar appends the band, so it is the last one at this moment. It gets an id now because its
    // index may change later; RebuildSystemBar finds the band by this id.
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID;
    rbbi.wID = BAND_SYSTEM_BAR;
    return rebar.SetBandInfo(rebar.GetBandCount() - 1, &rbbi);
}

// Runs once while the bar is created and can run again to take the images from the current skin.
// Without a bitmap the list stays empty but valid.
void CMainFrame::LoadSystemBarImages()
{
    m_imgSystemBar.DeleteImageList();
    // The list starts with room for six images and grows by one at a time.
    m_imgSystemBar.Create(16, 16, ILC_COLORDDB | ILC_MASK, 6, 1);
    if (HBITMAP hBitmap = LoadSkinBitmap("SystemBar.bmp")) {
        ::ImageList_AddMasked(m_imgSystemBar, hBitmap, RGB(255, 0, 255));
        ::DeleteObject(hBitmap);
    }
    if (m_wndSystemBar.m_hWnd) {
        // DeleteImageList destroyed the handle the control had been using, so the new list has to
        // be handed over after each load.
        m_wndSystemBar.GetToolBarCtrl().SetImageList(&m_imgSystemBar);
        m_wndSystemBar.Invalidate();
    }
}

// Builds the buttons anew from m_bWinButtons, fits the band to them and stores the switches. It
// does nothing until the bar has a window; callers lay out the frame themselves afterwards.
void CMainFrame::RebuildSystemBar()
{
    if (!m_wndSystemBar.m_hWnd)
        return;
    CToolBarCtrl& buttons = m_wndSystemBar.GetToolBarCtrl();
    // The remaining buttons move down after each deletion, so index 0 is always the next one to
    // go.
    while (buttons.GetButtonCount() > 0)
        buttons.DeleteButton(0);
    m_wndSystemBar.ModifyStyle(0, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS);
    // Without this extended style a TBSTYLE_DROPDOWN button has no separate arrow part. The styles
    // already set are kept.
    buttons.SetExtendedStyle((DWORD)buttons.SendMessage(TB_GETEXTENDEDSTYLE) | TBSTYLE_EX_DRAWDDARROWS);
    m_wndSystemBar.SetBarStyle(m_wndSystemBar.GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_FIXED);

    for (const SystemBarButton& b : SystemBarButtons(m_bWinButtons)) {
        TBBUTTON tbb = {};
        tbb.idCommand = (int)b.nID;
        // An id of 0 marks a separator. There iBitmap means a width in pixels and not an image,
        // and 0 gives the default width.
        tbb.iBitmap = b.nID ? b.nImage : 0;
        tbb.fsState = TBSTATE_ENABLED;
        tbb.fsStyle = (BYTE)(b.nID == 0 ? TBSTYLE_SEP : b.bDropDown ? TBSTYLE_DROPDOWN : TBSTYLE_BUTTON);
        buttons.AddButtons(1, &tbb);
    }

    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    int nBand = rebar.IDToIndex(BAND_SYSTEM_BAR);
    if (nBand >= 0) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        // Style and size are read first because the same structure is written back below: the band
        // keeps the width it has now and its other style bits.
        rbbi.fMask = RBBIM_STYLE | RBBIM_SIZE;
        rebar.GetBandInfo((UINT)nBand, &rbbi);
        int nCount = buttons.GetButtonCount();
        // With no buttons there is no rectangle to measure, so the band gets the fixed height and
        // a width of 0.
        int nHeight = kEmptyBandHeight;
        int nWidth = 0;
        if (nCount > 0) {
            CRect rcFirst, rcLast;
            buttons.GetItemRect(0, &rcFirst);
            buttons.GetItemRect(nCount - 1, &rcLast);
            nHeight = rcFirst.Height();
            // Buttons stand in one row from the left edge, so the right edge of the last one is
            // the width of them all: 138 gives a band width of 140.
            nWidth = rcLast.right + 2;
        }
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE;
        // A band that was locked before still has this bit in the style just read, so it is
        // cleared here and set again below only while the toolbars are locked.
        rbbi.fStyle &= ~RBBS_NOGRIPPER;
        rbbi.cyMinChild = (UINT)nHeight;
        rbbi.cxMinChild = (UINT)nWidth;
        rbbi.cxIdeal = (UINT)nWidth;
        rbbi.wID = BAND_SYSTEM_BAR;
        rebar.SetBandInfo((UINT)nBand, &rbbi);
        if (m_bLockToolbar) {
            rbbi.fStyle |= RBBS_NOGRIPPER;
            rebar.SetBandInfo((UINT)nBand, &rbbi);
        }
    }

    // Stored on each rebuild, so OnViewSysbarEnable only has to flip its switch and rebuild.
    for (int j = 0; j < kWinButtonCount; j++)
        WriteSetting(Settings::WinButton, j, m_bWinButtons[j] ? 1 : 0);
}

// Posted, so the button states are refreshed after the running handler is done. The 1 tells MFC to
// disable buttons whose command has no handler.
void CMainFrame::UpdateSystemBar()
{
    if (m_wndSystemBar.m_hWnd)
        m_wndSystemBar.PostMessage(WM_IDLEUPDATECMDUI, 1);
}

void CMainFrame::OnViewSysbarEnable(UINT nID)
{
    // The command ids follow the order of m_bWinButtons. An id below the first one turns negative
    // through the cast and is rejected with those past the end.
    int j = (int)(nID - kSysbarEnableFirst);
    if (j < 0 || j >= kWinButtonCount)
        return;
    m_bWinButtons[j] = !m_bWinButtons[j];
    RebuildSystemBar();
    // The rebuild may have changed the size of the band, so the frame has to place its bars and
    // the client area again.
    RecalcLayout();
}

void CMainFrame::OnUpdateViewSysbarEnable(CCmdUI* pCmdUI)
{
    int j = (int)(pCmdUI->m_nID - kSysbarEnableFirst);
    pCmdUI->SetCheck(j >= 0 && j < kWinButtonCount && m_bWinButtons[j] ? 1 : 0);
}

// ---- main-menu sub-menus

CMenu* CMainFrame::GetMainSubMenu(int nTop, int nSub)
{
    // nTop and nSub are zero-based positions; a negative nSub asks for the top-level popup itself.
    // The menu returned still belongs to the main menu, so callers must not destroy it.
    CMenu* pMain = GetMainMenu();
    if (!pMain || !pMain->m_hMenu)
        return nullptr;
    CMenu* pMenu = pMain->GetSubMenu(nTop);
    if (pMenu && nSub >= 0)
        pMenu = pMenu->GetSubMenu(nSub);
    if (!pMenu)
        return nullptr;
    // Positions shift when the menu is edited. The command expected at this place proves that the
    // right popup was found, and without it the result is null, so no wrong menu opens. Only
    // direct items count; 0 means there is nothing to check.
    UINT nExpected = ExpectedSubMenuCommand(nTop, nSub);
    if (nExpected == 0)
        return pMenu;
    int n = (int)pMenu->GetMenuItemCount();
    for (int i = 0; i < n; i++)
        if (pMenu->GetMenuItemID(i) == nExpected)
            return pMenu;
    return nullptr;
}

// The drop-down and button menus all open through here. With TPM_RETURNCMD the result is the
// chosen id, or 0 when the menu was dismissed; without it the choice arrives as a WM_COMMAND and
// the result tells only success or failure.
UINT CMainFrame::TrackDropDownMenu(CMenu* pMenu, UINT nFlags, CPoint pt)
{
    if (s_pfnTrackDropDownMenu)
        return s_pfnTrackDropDownMenu(pMenu, nFlags, pt, this);
    return (UINT)pMenu->TrackPopupMenu(nFlags, pt.x, pt.y, this);
}

// ---- drop-down arrows

void CMainFrame::OnToolbarDropDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The external toolbar shares the main toolbar's id and has no drop-downs.
    if (pNMHDR->hwndFrom == m_wndToolsBar.m_hWnd)
        return;
    auto* pNMTB = reinterpret_cast<NMTOOLBARA*>(pNMHDR);
    UINT nButton = (UINT)pNMTB->iItem;
    CRect rc;
    // TB_GETRECT takes the command id that iItem carries, not an index, and fails when the bar has
    // no such button.
    if (!::SendMessage(pNMHDR->hwndFrom, TB_GETRECT, nButton, (LPARAM)&rc))
        return;
    ::MapWindowPoints(pNMHDR->hwndFrom, nullptr, (LPPOINT)&rc, 2);
    g_nTabCommandTarget = 0;
    ShowDropDownMenu(nButton, CPoint(rc.left, rc.bottom));
}

// ptAnchor is the lower left corner of the button in screen coordinates. DropDownMenuFor names the
// kind of menu, and each case builds or fetches it, tracks it and, where the id is returned, acts
// on it.
void CMainFrame::ShowDropDownMenu(UINT nButton, CPoint ptAnchor)
{
    const UINT kPlain = TPM_LEFTALIGN | TPM_LEFTBUTTON;
    // For menus whose ids mean something only here, such as a position in a list: the choice comes
    // back as a result and no WM_COMMAND is sent.
    const UINT kReturn = kPlain | TPM_RETURNCMD | TPM_NONOTIFY;
    CPoint pt(ptAnchor.x, ptAnchor.y + 1);
    DropDownMenu what = DropDownMenuFor(nButton, m_bGoProxyMenu);
    switch (what.kind) {
    case DropDownKind::None:
        return;
    case DropDownKind::ProxyMenu:
    case DropDownKind::WebProxyMenu:
    case DropDownKind::UpMenu: {
        // This menu lives only for the call. Its WM_COMMAND is posted and handled after
        // DestroyMenu, so the handler has only the id to go by.
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        if (what.kind == DropDownKind::ProxyMenu) {
            BuildProxyMenu(&menu);
        } else if (what.kind == DropDownKind::WebProxyMenu) {
            m_nWebProxyMenuButton = nButton;
            BuildWebProxyMenu(&menu, 2);
        } else {
            FillUpMenu(&menu);
        }
        TrackDropDownMenu(&menu, kPlain, pt);
        menu.DestroyMenu();
        return;
    }
    case DropDownKind::SearchMenu: {
        // The chosen command does not tell which button opened the menu, so that is noted before
        // it opens: 1 for the search bar's button, 2 for any other.
        g_nSearchKeywordSource = nButton == ID_SEARCHBAR_SEARCH ? 1 : 2;
        BuildSearchEngineMenu(TRUE);
        if (CMenu* pSearch = GetSearchMenu())
            TrackDropDownMenu(pSearch, kPlain, pt);
        return;
    }
    case DropDownKind::TravelMenu: {
        CChildFrame* pFrame = GetActiveChildFrame();
        CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
        if (!pView)
            return;
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        FillTravelMenu(&menu, nButton, pView);
        UINT nChosen = TrackDropDownMenu(&menu, kReturn, pt);
        menu.DestroyMenu();
        // A dismissed menu gives 0, which leads to no steps and ends the case below.
        int nSteps = TravelSteps(nChosen);
        // The page may have closed while the menu was open.
        if (nSteps <= 0 || GetActivePageView() != pView)
            return;
        if (nButton == ID_VIEW_GO_BACK)
            pView->GoBack(nSteps);
        else
            pView->GoForward(nSteps);
        return;
    }
    case DropDownKind::MailClients: {
        // Item ids are the list position plus 1, because 0 is the result of a dismissed menu. The
        // third client has id 3 and is clients[2].
        std::vector<CString> clients = SubKeyNames(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail");
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        for (size_t i = 0; i < clients.size(); i++)
            AppendOwnerDrawItem(&menu, MF_STRING, i + 1, clients[i]);
        UINT nChosen = TrackDropDownMenu(&menu, kReturn, pt);
        menu.DestroyMenu();
        if (nChosen >= 1 && nChosen <= clients.size())
            RunMailClient(clients[nChosen - 1]);
        return;
    }
    case DropDownKind::HtmlEditors: {
        std::vector<CString> names, keys;
        FindHtmlEditors(names, keys);
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        for (size_t i = 0; i < names.size(); i++)
            AppendOwnerDrawItem(&menu, MF_STRING, i + 1, names[i]);
        UINT nChosen = TrackDropDownMenu(&menu, kReturn, pt);
        menu.DestroyMenu();
        if (nChosen < 1 || nChosen > keys.size())
            return;
        CString strCommand;
        // Fetched only after the menu has closed, so the editor gets the address of the page that
        // is active then.
        CPellbrookView* pView = GetActivePageView();
        // The stored key ends in "shell", and the command line of its edit verb is the unnamed
        // default value, which a null value name reads.
        if (pView && ReadRegString(HKEY_CLASSES_ROOT, keys[nChosen - 1] + "\\edit\\command", nullptr, strCommand))
            RunHtmlEditor(strCommand, pView->m_strUrl);
        return;
    }
    case DropDownKind::MainSubMenu: {
        CMenu* pMenu = GetMainSubMenu(what.nTop, what.nSub);
        if (!pMenu)
            return;
        // TPM_BOTTOMALIGN puts the lower edge of the menu at the point, so it opens upwards: with
        // the button's bottom at 600 the menu ends at 581.
        if (what.bAbove)
            TrackDropDownMenu(pMenu, kPlain | TPM_BOTTOMALIGN, CPoint(ptAnchor.x, ptAnchor.y - 19));
        else
            TrackDropDownMenu(pMenu, kPlain, pt);
        return;
    }
    }
}

// ---- the Group and Text Size buttons

void CMainFrame::OpenButtonMenu(UINT nButton, CMenu* pMenu)
{
    if (!pMenu)
        return;
    // Customize may have taken the button away while its keys still send
    // the command: then the menu opens at the cursor.
    CPoint pt;
    CToolBarCtrl& tb = m_wndToolBar.GetToolBarCtrl();
    CRect rc;
    // The window is tested first since the messages need it. CommandToIndex is negative for a
    // button that is not on the bar, and each failed test leads to the cursor position.
    if (m_wndToolBar.m_hWnd && m_wndToolBar.IsWindowVisible() && tb.CommandToIndex(nButton) >= 0 &&
        tb.SendMessage(TB_GETRECT, nButton, (LPARAM)&rc)) {
        m_wndToolBar.ClientToScreen(&rc);
        pt = CPoint(rc.left, rc.bottom + 1);
    } else {
        ::GetCursorPos(&pt);
    }
    TrackDropDownMenu(pMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt);
}

void CMainFrame::OnGroups()
{
    g_nTabCommandTarget = 0;
    // The fifth top-level popup as a whole; the next function takes the fifth item of the third
    // one. GetMainSubMenu checks both places.
    OpenButtonMenu(ID_GROUPS, GetMainSubMenu(4, -1));
}

void CMainFrame::OnViewTextsize()
{
    OpenButtonMenu(ID_VIEW_TEXTSIZE, GetMainSubMenu(2, 4));
}

// ---- back, forward and Up lists

void CMainFrame::FillTravelMenu(CMenu* pMenu, UINT nButton, CFixedHtmlView* pView)
{
    if (!pMenu || !pView)
        return;
    BOOL bBack = nButton == ID_VIEW_GO_BACK;
    // The browser's travel log is used whenever there is one, even if it has no entries in this
    // direction; the view's own history arrays serve only without it.
    if (pView->m_pTravelLog) {
        DWORD dwFlags = bBack ? TLEF_RELATIVE_BACK : TLEF_RELATIVE_FORE;
        int n = TravelMenuCount((int)pView->m_pTravelLog->GetCount(dwFlags), TRUE);
        for (int k = 0; k < n; k++) {
            CString strTitle, strUrl;
            if (!pView->m_pTravelLog->GetEntry(dwFlags, k, &strTitle, &strUrl))
                break;
            // The id carries the distance: k = 0 is the page nearest to the current one, in both
            // directions and for both sources.
            AppendOwnerDrawItem2(pMenu, MF_STRING, kTravelFirstId + k, strTitle, strUrl);
        }
        return;
    }
    int nPos = pView->m_nHistoryPos;
    int nLength = (int)pView->m_arrHistoryUrls.GetSize();
    // At position 2 of 5 pages there are 2 entries behind and 5 - 1 - 2 = 2 ahead.
    int nEntries = bBack ? nPos : nLength - 1 - nPos;
    int n = TravelMenuCount(nEntries, FALSE);
    for (int k = 0; k < n; k++) {
        // Nearest page first: from position 2 the back list takes 1, 0 and the forward list takes
        // 3, 4.
        int i = bBack ? nPos - 1 - k : nPos + 1 + k;
        if (i < 0 || i >= nLength)
            break;
        // The titles may be fewer than the addresses, or empty; the address is shown then.
        CString strText = i < pView->m_arrHistoryTitles.GetSize() ? pView->m_arrHistoryTitles[i] : CString();
        if (strText.IsEmpty())
            strText = pView->m_arrHistoryUrls[i];
        AppendOwnerDrawItem(pMenu, MF_STRING, kTravelFirstId + k, strText);
    }
}

void CMainFrame::FillUpMenu(CMenu* pMenu)
{
    if (!pMenu)
        return;
    CPellbrookView* pView = GetActivePageView();
    if (!pView)
        return;
    // Without an active page the menu stays empty and the stored addresses stay as they were.
    // GetUpLevelUrl is handed in as the rule for finding a higher level.
    std::vector<CString> list = UpLevelList(pView->m_strUrl, [](const CString& s) { return GetUpLevelUrl(s); });
    for (size_t i = 0; i < list.size(); i++) {
        g_strUpUrls[i] = list[i];
        // Shown, not chosen, until opening an Up address is in.
        AppendOwnerDrawItem(pMenu, MF_STRING | MF_GRAYED, kUpFirstId + i, list[i]);
    }
}
