/*
 * Shows settings in the controls of five option pages and takes the edited values back into public
 * members. Each DoDataExchange lists its controls once for both directions, with
 * m_bSaveAndValidate telling saving from loading. OnInitDialog prepares lists, spin ranges and
 * texts around the base class call, during which the stored values reach the controls. The two
 * toolbar masks stay outside the exchange: they are shown after that call and read back in OnOK.
 * The members must therefore be filled before a page opens, and they hold the user's input only
 * after a saving exchange.
 */
#include "options/WindowPages.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "options/core/WindowPageRules.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

// ---- Window

CWindowProp::CWindowProp() : CSAPrefsSubDlg(IDD_WINDOW_PROP) {}

void CWindowProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_ListPosition(pDX, IDC_WINDOW_NEW_SEQUENCE, m_nNewSequence);
    DDX_ListPosition(pDX, IDC_WINDOW_CLOSE_SEQUENCE, m_nCloseSequence);
    DDX_ListPosition(pDX, IDC_WINDOW_NEW_WINDOW, m_nNewWindow);
    DDX_Text(pDX, IDC_WINDOW_INTERVAL, m_nInterval);
    DDX_Text(pDX, IDC_WINDOW_MAX_WINS, m_nMaxWins);
    DDX_Text(pDX, IDC_WINDOW_COLLECTOR_TRANS, m_nCollectorTrans);
    // The range check takes no control id. As in MFC, it belongs to the control exchanged just
    // before it, so it must stay directly below that DDX_Text line.
    DDV_MinMaxInt(pDX, m_nCollectorTrans, 5, 255);
    DDX_Text(pDX, IDC_WINDOW_MONITOR_TRANS, m_nMonitorTrans);
    DDV_MinMaxInt(pDX, m_nMonitorTrans, 5, 255);
    DDX_CheckSetting(pDX, IDC_WINDOW_ADDRESS_IN_NEW, m_bAddressInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_HIS_IN_NEW, m_bHisInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_FILE_IN_NEW, m_bFileInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_LINK_IN_NEW, m_bLinkInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_FAV_IN_NEW, m_bFavInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_HOME_IN_NEW, m_bHomeInNewWindow);
    DDX_CheckSetting(pDX, IDC_WINDOW_ACTIVE_NEW, m_bActiveNew);
    DDX_CheckSetting(pDX, IDC_WINDOW_ACTIVE_FILE_NEW, m_bActiveFileNew);
    DDX_CheckSetting(pDX, IDC_WINDOW_ACTIVE_NEW_ADDRESS, m_bActiveNewAddress);
    DDX_CheckSetting(pDX, IDC_WINDOW_OPEN_FOLDER_OUT, m_bOpenFolderOut);
    DDX_CheckSetting(pDX, IDC_WINDOW_RELOAD_UNSHOWN_IMAGE, m_bReloadUnShownImage);
    DDX_CheckSetting(pDX, IDC_WINDOW_AUTO_REFRESH_ACTIVE, m_bAutoRefreshActive);
    DDX_CheckSetting(pDX, IDC_WINDOW_KEEP_ONE_PAGE, m_bKeepOnePage);
    // Two states for three values: 2 ("any text") stays while the box stays checked.
    int nClipBox = IsClipBoxChecked(m_nBlankMonitorClip) ? BST_CHECKED : BST_UNCHECKED;
    // The stored value is not handed to the box directly, because a button reads 2 as
    // BST_INDETERMINATE. The local holds the state to show when loading and is overwritten with
    // the user's state when saving.
    DDX_Check(pDX, IDC_WINDOW_BLANK_MONITOR_CLIP, nClipBox);
    // Only saving may write the member; the old value goes in as well, since a checked box alone
    // cannot tell 1 from 2.
    if (pDX->m_bSaveAndValidate)
        m_nBlankMonitorClip = ClipValueFromBox(m_nBlankMonitorClip, nClipBox == BST_CHECKED);
    DDX_CheckSetting(pDX, IDC_WINDOW_USE_TARGET_FRAME_NAME, m_bUseTargetFrameName);
}

BOOL CWindowProp::OnInitDialog()
{
    // The lists get their entries before the exchange selects one; the
    // translation comes last and keeps the selection.
    FillList(this, IDC_WINDOW_NEW_SEQUENCE, kSequenceEntries, kSequenceEntryCount);
    FillList(this, IDC_WINDOW_CLOSE_SEQUENCE, kSequenceEntries, kSequenceEntryCount);
    FillList(this, IDC_WINDOW_NEW_WINDOW, kNewWindowEntries, kNewWindowEntryCount);
    SetSpinRange(this, IDC_WINDOW_INTERVAL_SPIN, 0, 3600);
    SetSpinRange(this, IDC_WINDOW_MAX_WINS_SPIN, 0, 9999);
    // Both transparency ranges repeat the 5..255 that DoDataExchange enforces, so the arrows
    // cannot reach a value that OK would refuse. Change the two places together.
    SetSpinRange(this, IDC_WINDOW_COLLECTOR_TRANS_SPIN, 5, 255);
    SetSpinRange(this, IDC_WINDOW_MONITOR_TRANS_SPIN, 5, 255);
    // The result is kept until after the translation because it answers WM_INITDIALOG: it tells
    // the dialog manager whether to set the default focus.
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    TranslatePage(this, "DialogWindowProp");
    return bResult;
}

// Tests the member and not the list itself, so it relies on a saving exchange having run first.
// The check is needed because list positions count the separators, which lets the user pick one
// like any other entry.
BOOL CWindowProp::ValidatePage()
{
    if (IsNewWindowSeparator(m_nNewWindow)) {
        CString strWhy;
        LoadLngString(strWhy, IDS_WINDOW_NEW_WINDOW_SEPARATOR);
        return RefuseField(IDC_WINDOW_NEW_WINDOW, strWhy);
    }
    return TRUE;
}

// ---- Menu

CMenuProp::CMenuProp() : CSAPrefsSubDlg(IDD_MENU_PROP) {}

void CMenuProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_MENU_SINGLE_MENU, m_bSingleMenu);
    DDX_CheckSetting(pDX, IDC_MENU_COMPACT_FAV_BAR, m_bCompactFavBar);
    DDX_CheckSetting(pDX, IDC_MENU_FAV_SHOW_URL, m_bFavShowUrl);
    DDX_CheckSetting(pDX, IDC_MENU_DISPLAY_ADD_FAV, m_bDisplayAddFav);
    DDX_CheckSetting(pDX, IDC_MENU_DISPLAY_OPEN_ALL, m_bDisplayOpenAll);
    DDX_CheckSetting(pDX, IDC_MENU_SHOW_HIDDEN_FAV, m_bShowHiddenFav);
    DDX_Text(pDX, IDC_MENU_SIZE, m_nMenuSize);
}

BOOL CMenuProp::OnInitDialog()
{
    // This page fills no list, so there is no selection to preserve and the translation can come
    // before the exchange.
    TranslatePage(this, "DialogMenuProp");
    SetSpinRange(this, IDC_MENU_SIZE_SPIN, 1, 999);
    return CSAPrefsSubDlg::OnInitDialog();
}

// ---- Toolbars

namespace {

// Box i is the control with id nFirstBox + i. The ids of each group must therefore be consecutive
// in the resource and in bit order; an id inserted between them would tie boxes to the wrong bars.
void ShowMaskBoxes(CWnd* pPage, int nFirstBox, DWORD dwMask)
{
    for (int i = 0; i < kBarMaskBoxCount; i++)
        ::CheckDlgButton(pPage->m_hWnd, nFirstBox + i, IsBarMaskBoxChecked(dwMask, i) ? BST_CHECKED : BST_UNCHECKED);
}

// Gives the box states with box i in bit i: with only boxes 0 and 3 checked the result is 1 + 8 =
// 9. It knows nothing of the higher mask bits, so the caller has to merge it with the old mask.
DWORD ReadMaskBoxes(CWnd* pPage, int nFirstBox)
{
    DWORD dwBoxes = 0;
    for (int i = 0; i < kBarMaskBoxCount; i++) {
        if (::IsDlgButtonChecked(pPage->m_hWnd, nFirstBox + i) == BST_CHECKED)
            dwBoxes |= 1u << i;
    }
    return dwBoxes;
}

} // namespace

CToolbarProp::CToolbarProp() : CSAPrefsSubDlg(IDD_TOOLBAR_PROP) {}

// Covers the single settings only; OnInitDialog and OnOK handle the two masks, which have many
// boxes for one member.
void CToolbarProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_TOOLBAR_SHOW_LABEL, m_bShowToolbarLabel);
    DDX_CheckSetting(pDX, IDC_TOOLBAR_ADDRESS_BUTTON, m_bShowAddressBarButton);
    DDX_CheckSetting(pDX, IDC_TOOLBAR_SEARCH_BUTTON, m_bShowSearchBarButton);
    DDX_CheckSetting(pDX, IDC_TOOLBAR_COMBO_ICON, m_bComboShowIcon);
    DDX_CheckSetting(pDX, IDC_TOOLBAR_GO_PROXY_MENU, m_bGoProxyMenu);
}

BOOL CToolbarProp::OnInitDialog()
{
    TranslatePage(this, "DialogToolbarProp");
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    ShowMaskBoxes(this, IDC_TOOLBAR_FULL_SCREEN_TOOLBAR, m_dwFullScreenShow);
    ShowMaskBoxes(this, IDC_TOOLBAR_AUTO_HIDE_TOOLBAR, m_dwAutoHideShow);
    return bResult;
}

// Merges the boxes into the old masks. For example, 0x0405 with only box 0 checked becomes 0x0401:
// bit 2 is cleared and bit 10, which has no box, survives.
void CToolbarProp::OnOK()
{
    // Without a window there are no boxes to read. They would all count as unchecked and wipe bits
    // 0..9 of both masks.
    if (m_hWnd) {
        m_dwFullScreenShow = BarMaskFromBoxes(m_dwFullScreenShow, ReadMaskBoxes(this, IDC_TOOLBAR_FULL_SCREEN_TOOLBAR));
        m_dwAutoHideShow = BarMaskFromBoxes(m_dwAutoHideShow, ReadMaskBoxes(this, IDC_TOOLBAR_AUTO_HIDE_TOOLBAR));
    }
    // Comes last, because the boxes must be read while their controls still exist.
    CSAPrefsSubDlg::OnOK();
}

// ---- Status Bar

CStatusBarProp::CStatusBarProp() : CSAPrefsSubDlg(IDD_STATUSBAR_PROP) {}

void CStatusBarProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUSBAR_FORMAT, m_strStatusDispFormat);
}

BOOL CStatusBarProp::OnInitDialog()
{
    TranslatePage(this, "DialogStatusBarProp");
    return CSAPrefsSubDlg::OnInitDialog();
}

// ---- Collector

CCollectorProp::CCollectorProp() : CSAPrefsSubDlg(IDD_COLLECTOR_PROP) {}

void CCollectorProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_TIME, m_bOutputSaveTime);
    // Names only the first button of the group; the member is the position counted from it.
    DDX_RadioPosition(pDX, IDC_COLLECTOR_PROP_ADD_TO_TOP, m_nCollectorAddtoBottom);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_FILTER, m_bOutputSaveFilter);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_URL_FILTER, m_bOutputSaveUrlFilter);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_PAGE, m_bOutputSavePage);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_IMG, m_bOutputSaveImg);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_SAVE_TEXT, m_bOutputSaveText);
    DDX_CheckSetting(pDX, IDC_COLLECTOR_PROP_AUTO_CLEAN, m_bOutputAutoClean);
}

BOOL CCollectorProp::OnInitDialog()
{
    TranslatePage(this, "DialogCollectorProp");
    return CSAPrefsSubDlg::OnInitDialog();
}
