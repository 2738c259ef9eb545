/*
 * Runs four option pages: folders and general switches, confirmations, start and close choices,
 * and clean-up of the address and keyword histories. On the first three, DoDataExchange carries
 * values between controls and members. The history page works on copies instead: OnInitDialog
 * reads the main frame's two combo boxes into CDeleteList rows, the buttons change those rows and
 * redraw the matching list, and OnOK puts changed rows back into the boxes and has the main frame
 * save them.
 */
#include "options/GeneralPages.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "chrome/AddressBar.h"
#include "options/core/OptionsRules.h"
#include "pages/InputDlg.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// The longest folder text the General page takes.
const int kMaxPathChars = 255;
// The picture the address history's and the keyword history's items show.
const int kHistoryImage = 1;

// A folder edit limited to kMaxPathChars. A longer folder as it was read
// passes unchanged: only a text the user changed must fit.
void DDX_PathText(CDataExchange* pDX, int nIDC, CString& value)
{
    CString strText = value;
    DDX_Text(pDX, nIDC, strText);
    // On load the call is made as well, which in MFC sets the edit's typing limit. On save, a
    // stored folder of 300 characters passes if the edit still holds the same text, while a
    // different text of 300 characters is checked against 255.
    if (!pDX->m_bSaveAndValidate || strText != value)
        DDV_MaxChars(pDX, strText, kMaxPathChars);
    // Stored only after the check, so a check that ends the exchange with an exception, as MFC's
    // does, leaves the old folder in place.
    value = strText;
}

void EnableItems(CWnd* pPage, std::initializer_list<int> ids, BOOL bEnable)
{
    for (int nID : ids) {
        // An id the page has no control for is skipped, and the rest of the group is still
        // switched.
        if (HWND hWnd = ::GetDlgItem(pPage->m_hWnd, nID))
            ::EnableWindow(hWnd, bEnable);
    }
}

void EmptyCombo(CComboBoxEx* pCombo)
{
    while (pCombo->GetCount() > 0) {
        // A failed delete leaves the count as it was, so without this exit the loop would never
        // end.
        if (pCombo->DeleteItem(0) == CB_ERR)
            break;
    }
}

void AppendComboItem(CComboBoxEx* pCombo, const CString& strText)
{
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    // For a ComboBoxEx, index -1 means the end of the list, so repeated calls keep the caller's
    // order.
    item.iItem = -1;
    // The structure's text pointer is not const because it also serves for reading items; an
    // insert only reads the text, so the cast does not expose strText to writing.
    item.pszText = const_cast<LPSTR>((LPCTSTR)strText);
    item.iImage = item.iSelectedImage = kHistoryImage;
    pCombo->InsertItem(&item);
}

// The pointer alone is not enough: the object can exist while its window does not, and reading or
// filling the box needs the window.
bool HasWindow(CComboBoxEx* pCombo)
{
    return pCombo && pCombo->m_hWnd;
}

} // namespace

// ---- General -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGeneralProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_GENERAL_USE_IE_FAV, OnUseIEFavPath)
    ON_BN_CLICKED(IDC_GENERAL_USE_DEFAULT_LINK, OnUseDefaultLinkPath)
    ON_BN_CLICKED(IDC_GENERAL_SKIN_BROWSE, OnBrowseSkinPath)
    ON_BN_CLICKED(IDC_GENERAL_GROUP_BROWSE, OnBrowseGroupPath)
    ON_BN_CLICKED(IDC_GENERAL_FAV_BROWSE, OnBrowseFavPath)
    ON_BN_CLICKED(IDC_GENERAL_LINK_BROWSE, OnBrowseLinkPath)
END_MESSAGE_MAP()

CGeneralProp::CGeneralProp() : CSAPrefsSubDlg(IDD_GENERAL_PROP) {}

void CGeneralProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_GENERAL_SILENT, m_bSilent);
    DDX_CheckSetting(pDX, IDC_GENERAL_ANIMATE_ICON, m_bAnimateIcon);
    DDX_CheckSetting(pDX, IDC_GENERAL_LOCK_HOMEPAGE, m_bLockHomepage);
    DDX_CheckSetting(pDX, IDC_GENERAL_FORBID_MULT, m_bForbidMult);
    DDX_CheckSetting(pDX, IDC_GENERAL_FORBID_MAIN_TITLE, m_bForbidMainTitle);
    DDX_PathText(pDX, IDC_GENERAL_SKIN_PATH, m_strSkinPath);
    DDX_PathText(pDX, IDC_GENERAL_GROUP_PATH, m_strGroupPath);
    DDX_CheckSetting(pDX, IDC_GENERAL_USE_IE_FAV, m_bUseDefaultFavPath);
    DDX_PathText(pDX, IDC_GENERAL_FAV_PATH, m_strFavPath);
    DDX_CheckSetting(pDX, IDC_GENERAL_USE_DEFAULT_LINK, m_bUseDefaultLinkPath);
    DDX_PathText(pDX, IDC_GENERAL_LINK_PATH, m_strLinkPath);
    DDX_CheckSetting(pDX, IDC_GENERAL_AUTO_RUN, m_bAutoRun);
}

BOOL CGeneralProp::OnInitDialog()
{
    TranslatePage(this, "DialogGeneralProp");
    CSAPrefsSubDlg::OnInitDialog();
    // The members decide the first state of both groups; after that the click handlers decide it
    // from the boxes themselves. A ticked default box disables the label, edit and browse button
    // of its own path.
    EnableFavPath(!m_bUseDefaultFavPath);
    EnableLinkPath(!m_bUseDefaultLinkPath);
    return TRUE;
}

// Tests the members, not the edits, so the controls must have been read into them before this
// runs. The first unacceptable folder in table order ends the check, and later ones are not
// reported until it is corrected.
BOOL CGeneralProp::ValidatePage()
{
    // A path behind a checked "use the default" box is not used: not checked.
    const struct {
        int nIDC;
        // A reference, so the table copies no folder text; it is valid here because the table
        // lives no longer than this call.
        const CString& strPath;
        bool bUsed;
    } fields[] = {
        {IDC_GENERAL_SKIN_PATH, m_strSkinPath, true},
        {IDC_GENERAL_GROUP_PATH, m_strGroupPath, true},
        {IDC_GENERAL_FAV_PATH, m_strFavPath, !m_bUseDefaultFavPath},
        {IDC_GENERAL_LINK_PATH, m_strLinkPath, !m_bUseDefaultLinkPath},
    };
    for (const auto& field : fields) {
        if (field.bUsed && !IsAcceptableFolderText(field.strPath)) {
            CString strWhy;
            LoadLngString(strWhy, IDS_GENERAL_BAD_FOLDER);
            return RefuseField(field.nIDC, strWhy);
        }
    }
    return TRUE;
}

void CGeneralProp::EnableFavPath(BOOL bEnable)
{
    EnableItems(this, {IDC_GENERAL_FAV_LABEL, IDC_GENERAL_FAV_PATH, IDC_GENERAL_FAV_BROWSE}, bEnable);
}

void CGeneralProp::EnableLinkPath(BOOL bEnable)
{
    EnableItems(this, {IDC_GENERAL_LINK_LABEL, IDC_GENERAL_LINK_PATH, IDC_GENERAL_LINK_BROWSE}, bEnable);
}

void CGeneralProp::OnUseIEFavPath()
{
    // Asks the box and not m_bUseDefaultFavPath, since a click does not change the member; that
    // happens at the next data exchange.
    EnableFavPath(IsDlgButtonChecked(IDC_GENERAL_USE_IE_FAV) == BST_UNCHECKED);
}

void CGeneralProp::OnUseDefaultLinkPath()
{
    EnableLinkPath(IsDlgButtonChecked(IDC_GENERAL_USE_DEFAULT_LINK) == BST_UNCHECKED);
}

void CGeneralProp::BrowseInto(int nIDEdit, CString& strPath)
{
    // The folder dialog works on a copy, so a cancelled choice leaves the member as it was.
    CString strFolder = strPath;
    if (!BrowseForFolder(this, strFolder))
        return;
    // Member and edit are set together, which keeps them equal without a data exchange over the
    // whole page.
    strPath = strFolder;
    SetDlgItemText(nIDEdit, strPath);
}

void CGeneralProp::OnBrowseSkinPath()
{
    BrowseInto(IDC_GENERAL_SKIN_PATH, m_strSkinPath);
}

void CGeneralProp::OnBrowseGroupPath()
{
    BrowseInto(IDC_GENERAL_GROUP_PATH, m_strGroupPath);
}

void CGeneralProp::OnBrowseFavPath()
{
    BrowseInto(IDC_GENERAL_FAV_PATH, m_strFavPath);
}

void CGeneralProp::OnBrowseLinkPath()
{
    BrowseInto(IDC_GENERAL_LINK_PATH, m_strLinkPath);
}

// ---- Confirm -------------------------------------------------------------------------------

CConfirmProp::CConfirmProp() : CSAPrefsSubDlg(IDD_CONFIRM_PROP) {}

// The six boxes do not depend on each other, so the page needs no click handlers.
void CConfirmProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_CONFIRM_EXIT, m_bConfirmExit);
    DDX_CheckSetting(pDX, IDC_CONFIRM_EXIT_DOWNING, m_bConfirmExitDowning);
    DDX_CheckSetting(pDX, IDC_CONFIRM_CLOSE_ALL, m_bConfirmCloseAll);
    DDX_CheckSetting(pDX, IDC_CONFIRM_CLOSE_ALL_KEEP_CUR, m_bConfirmCloseAllKeepCur);
    DDX_CheckSetting(pDX, IDC_CONFIRM_CLOSE_LOCK, m_bConfirmCloseLock);
    DDX_CheckSetting(pDX, IDC_CONFIRM_UNSAFE_PAGE, m_bConfirmUnsafePage);
}

BOOL CConfirmProp::OnInitDialog()
{
    TranslatePage(this, "DialogConfirmProp");
    return CSAPrefsSubDlg::OnInitDialog();
}

// ---- Start/Close ---------------------------------------------------------------------------

CStartProp::CStartProp() : CSAPrefsSubDlg(IDD_START_PROP) {}

void CStartProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    // A stored mode no button stands for shows no button checked and stays
    // as it was read until the user picks one.
    int nMode = m_nStartupMode;
    // Takes the first button of the group and counts from 0 in group order, so the order of the
    // buttons is the meaning of the stored number. With no button checked, a save gives -1: a
    // stored 99 that matches no button comes back as -1, fails the test below and stays 99.
    DDX_Radio(pDX, IDC_START_BLANK, nMode);
    if (pDX->m_bSaveAndValidate && nMode >= 0)
        m_nStartupMode = nMode;
    DDX_CheckSetting(pDX, IDC_START_MENU_LOAD_LAST_CLOSE, m_bMenuLoadLastClose);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_COOKIES, m_bCloseCleanCookies);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_HISTORY, m_bCloseCleanHistory);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_CACHE, m_bCloseCleanCache);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_FORM_DATA, m_bCloseCleanFormData);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_TYPED_ADDRESS, m_bCloseCleanTypedAddress);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_TYPED_SEARCH, m_bCloseCleanTypedSearch);
    DDX_CheckSetting(pDX, IDC_START_CLEAN_UNDO_CLOSE, m_bCloseCleanUndoClose);
}

BOOL CStartProp::OnInitDialog()
{
    TranslatePage(this, "DialogStartProp");
    return CSAPrefsSubDlg::OnInitDialog();
}

// ---- Delete --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDeleteProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_DELETE_SELECTED_ADDRESS, OnDeleteSelectedAddress)
    ON_BN_CLICKED(IDC_DELETE_CURRENT_ADDRESS, OnDeleteCurrentAddress)
    ON_BN_CLICKED(IDC_DELETE_ALL_ADDRESS, OnDeleteAllAddress)
    ON_BN_CLICKED(IDC_DELETE_EDIT_ADDRESS, OnEditAddress)
    ON_NOTIFY(NM_DBLCLK, IDC_DELETE_ADDRESS_LIST, OnDblClkAddress)
    ON_BN_CLICKED(IDC_DELETE_SELECTED_KEYWORD, OnDeleteSelectedKeyword)
    ON_BN_CLICKED(IDC_DELETE_CURRENT_KEYWORD, OnDeleteCurrentKeyword)
    ON_BN_CLICKED(IDC_DELETE_ALL_KEYWORD, OnDeleteAllKeyword)
    ON_BN_CLICKED(IDC_DELETE_EDIT_KEYWORD, OnEditKeyword)
    ON_NOTIFY(NM_DBLCLK, IDC_DELETE_KEYWORD_LIST, OnDblClkKeyword)
END_MESSAGE_MAP()

CDeleteProp::CDeleteProp() : CSAPrefsSubDlg(IDD_DELETE_PROP) {}

void CDeleteProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    // Attaches the list objects to their controls. Until the base OnInitDialog has run this
    // exchange they have no window, which is why the other methods test m_hWnd. The rows
    // themselves are not exchanged here.
    DDX_Control(pDX, IDC_DELETE_ADDRESS_LIST, m_wndAddressList);
    DDX_Control(pDX, IDC_DELETE_KEYWORD_LIST, m_wndKeywordList);
}

BOOL CDeleteProp::OnInitDialog()
{
    TranslatePage(this, "DialogDeleteProp");
    CSAPrefsSubDlg::OnInitDialog();

    // The rows are read from the boxes whole, however long an address is.
    m_rowsAddress = CDeleteList();
    // New objects, so that opening the page again does not add to the rows of the last time.
    m_rowsKeyword = CDeleteList();
    CMainFrame* pMain = g_pMainFrame;
    // A box without a window leaves its list empty, and OnOK makes the same test before it writes.
    if (pMain && HasWindow(pMain->m_pAddressCombo)) {
        for (int i = 0; i < pMain->m_pAddressCombo->GetCount(); i++)
            m_rowsAddress.Add(GetComboItemText(pMain->m_pAddressCombo, i));
    }
    if (pMain && HasWindow(pMain->m_pSearchCombo)) {
        for (int i = 0; i < pMain->m_pSearchCombo->GetCount(); i++)
            m_rowsKeyword.Add(GetComboItemText(pMain->m_pSearchCombo, i));
    }
    for (CListCtrl* pList : {&m_wndAddressList, &m_wndKeywordList}) {
        if (!pList->m_hWnd)
            continue;
        CRect rc;
        pList->GetWindowRect(&rc);
        // The column is 25 pixels narrower than the list: a list 300 wide gets a column of 275.
        pList->InsertColumn(0, "", LVCFMT_LEFT, rc.Width() - 25);
        // The check box style must be on before ShowRows runs, because turning it on resets the
        // items' check marks.
        pList->SetExtendedStyle(pList->GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    }
    ShowRows(m_wndAddressList, m_rowsAddress);
    ShowRows(m_wndKeywordList, m_rowsKeyword);
    return TRUE;
}

// Rebuilds the control from the rows, so ticks or a selection not yet taken over by ReadRows are
// lost. Item i always shows row i, and ReadRows relies on that match.
void CDeleteProp::ShowRows(CListCtrl& list, const CDeleteList& rows)
{
    if (!list.m_hWnd)
        return;
    // Drawing is off while the items are replaced, to avoid flicker; no return may come between
    // this and the line that turns it on again.
    list.SendMessage(WM_SETREDRAW, FALSE);
    list.DeleteAllItems();
    for (int i = 0; i < rows.GetCount(); i++) {
        list.InsertItem(i, rows.Row(i).strText);
        list.SetCheck(i, rows.Row(i).bChecked);
    }
    int nSelected = rows.GetSelected();
    // A negative index means no current row, and then nothing is selected or scrolled to.
    if (nSelected >= 0) {
        list.SetItemState(nSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(nSelected, FALSE);
    }
    list.SendMessage(WM_SETREDRAW, TRUE);
    list.Invalidate();
}

// Takes the user's ticks and selection from the control into the rows. It has to run before an
// operation that depends on them, since the rows are not told of each click.
void CDeleteProp::ReadRows(const CListCtrl& list, CDeleteList& rows)
{
    if (!list.m_hWnd)
        return;
    for (int i = 0; i < rows.GetCount() && i < list.GetItemCount(); i++)
        rows.SetChecked(i, list.GetCheck(i) == 1);
    // The search from -1 gives the first selected item, or -1 if there is none, which the rows
    // then hold as no selection.
    rows.Select(list.GetNextItem(-1, LVNI_SELECTED));
}

void CDeleteProp::DeleteSelected(CListCtrl& list, CDeleteList& rows)
{
    ReadRows(list, rows);
    rows.DeleteChecked();
    ShowRows(list, rows);
}

void CDeleteProp::DeleteCurrent(CListCtrl& list, CDeleteList& rows)
{
    ReadRows(list, rows);
    // With nothing deleted, the list is not rebuilt and the focus stays on the button.
    if (!rows.DeleteCurrent())
        return;
    ShowRows(list, rows);
    list.SetFocus();
}

void CDeleteProp::DeleteAll(CListCtrl& list, CDeleteList& rows)
{
    // No ReadRows first: ticks and selection make no difference when all rows go.
    rows.DeleteAll();
    ShowRows(list, rows);
}

// Edits the selected row in a modal input dialog, with nPrompt as the string id of its prompt.
// Without a selection no dialog opens, and a cancelled dialog leaves the rows as they were.
void CDeleteProp::EditRow(CListCtrl& list, CDeleteList& rows, UINT nPrompt)
{
    ReadRows(list, rows);
    int nSelected = rows.GetSelected();
    if (nSelected < 0)
        return;
    CInputDlg dlg(this);
    LoadLngString(dlg.m_strPrompt, nPrompt);
    dlg.m_strText = rows.Row(nSelected).strText;
    if (dlg.DoModal() != IDOK)
        return;
    // The current row is still the one ReadRows selected, as the modal dialog keeps the user from
    // selecting another meanwhile.
    rows.EditCurrent(dlg.m_strText);
    ShowRows(list, rows);
}

void CDeleteProp::OnDeleteSelectedAddress()
{
    // List and rows must be passed as a matching pair, because they are matched by index alone.
    DeleteSelected(m_wndAddressList, m_rowsAddress);
}

void CDeleteProp::OnDeleteCurrentAddress()
{
    DeleteCurrent(m_wndAddressList, m_rowsAddress);
}

void CDeleteProp::OnDeleteAllAddress()
{
    DeleteAll(m_wndAddressList, m_rowsAddress);
}

void CDeleteProp::OnEditAddress()
{
    EditRow(m_wndAddressList, m_rowsAddress, IDS_INPUT_URL);
}

void CDeleteProp::OnDblClkAddress(NMHDR*, LRESULT* pResult)
{
    OnEditAddress();
    *pResult = 0;
}

void CDeleteProp::OnDeleteSelectedKeyword()
{
    DeleteSelected(m_wndKeywordList, m_rowsKeyword);
}

void CDeleteProp::OnDeleteCurrentKeyword()
{
    DeleteCurrent(m_wndKeywordList, m_rowsKeyword);
}

void CDeleteProp::OnDeleteAllKeyword()
{
    DeleteAll(m_wndKeywordList, m_rowsKeyword);
}

void CDeleteProp::OnEditKeyword()
{
    EditRow(m_wndKeywordList, m_rowsKeyword, IDS_INPUT_KEYWORD);
}

void CDeleteProp::OnDblClkKeyword(NMHDR*, LRESULT* pResult)
{
    OnEditKeyword();
    *pResult = 0;
}

void CDeleteProp::OnOK()
{
    // Only here do the boxes change, and only a list the user changed is
    // refilled and stored: Cancel, or OK after no change, writes nothing.
    CMainFrame* pMain = g_pMainFrame;
    // The rows are filled in OnInitDialog, so a page without a window has nothing to write back.
    if (pMain && m_hWnd) {
        if (m_rowsAddress.IsChanged() && HasWindow(pMain->m_pAddressCombo)) {
            EmptyCombo(pMain->m_pAddressCombo);
            for (const CString& strUrl : m_rowsAddress.TextsToKeep())
                AppendComboItem(pMain->m_pAddressCombo, strUrl);
            // Saved after the refill, when the box already holds the new list.
            pMain->SaveTypedUrls();
        }
        if (m_rowsKeyword.IsChanged() && HasWindow(pMain->m_pSearchCombo)) {
            EmptyCombo(pMain->m_pSearchCombo);
            // The main frame keeps the keywords in this list besides the box. Both are emptied and
            // refilled in the same loop, so they hold the same texts in the same order.
            pMain->m_listSearchKey.RemoveAll();
            for (const CString& strKeyword : m_rowsKeyword.TextsToKeep()) {
                AppendComboItem(pMain->m_pSearchCombo, strKeyword);
                pMain->m_listSearchKey.AddTail(strKeyword);
            }
            pMain->SaveSearchKeywords();
        }
    }
    // Runs in every case, also when there is no main frame or nothing was changed.
    CSAPrefsSubDlg::OnOK();
}
