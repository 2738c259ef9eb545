/*
 * Edits the search engines in a list control whose rows are the working copy; the caller's list is
 * read once at the start and rebuilt only on OK. Selecting a row copies its texts into the three
 * edits, and Insert and Update check those edits against the rows' names before writing them to a
 * row. OK applies the edits to the selected row first, by the same path as Update. m_bUpdating
 * marks the time when the dialog itself writes a row, so that the notice this causes does not
 * refill the edits halfway.
 */
#include "pages/SearchDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "pages/core/SearchRules.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"
#include "win/DataExchange.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CSearchDlg, CDialog)

BEGIN_MESSAGE_MAP(CSearchDlg, CDialog)
    ON_BN_CLICKED(IDC_SEARCH_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_SEARCH_UPDATE, OnUpdateRow)
    ON_BN_CLICKED(IDC_SEARCH_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SEARCH_CLEAN, OnClean)
    ON_BN_CLICKED(IDC_SEARCH_ICON_BROWSE, OnBrowseIcon)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_SEARCH_LIST, OnItemChanged)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SEARCH_MOVE, OnMove)
END_MESSAGE_MAP()

namespace {

// These serve both as column positions and as subitem numbers. kColName must stay 0, because
// InsertItem puts the name into the row's first column.
enum { kColName, kColUrl, kColIcon };

CString EditText(const CEdit& edit)
{
    CString text;
    edit.GetWindowText(text);
    return text;
}

} // namespace

CSearchDlg::CSearchDlg(CSearchEngineList* pList, CWnd* pParent) : CDialog(IDD_SEARCH, pParent), m_pList(pList) {}

void CSearchDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEARCH_ICON, m_edtIcon);
    DDX_Control(pDX, IDC_SEARCH_URL, m_edtUrl);
    DDX_Control(pDX, IDC_SEARCH_NAME, m_edtName);
    DDX_Control(pDX, IDC_SEARCH_LIST, m_wndList);
}

BOOL CSearchDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogSearch");
    // The base call has to come before the list is touched, since its data exchange attaches
    // m_wndList to the control.
    CDialog::OnInitDialog();

    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_bUpdating = FALSE;
    CString strName, strEngine, strIcon;
    LoadLngString(strName, IDS_SEARCH_COLUMN_NAME);
    LoadLngString(strEngine, IDS_SEARCH_COLUMN_ENGINE);
    LoadLngString(strIcon, IDS_SEARCH_COLUMN_ICON);
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    m_wndList.InsertColumn(kColName, strName, LVCFMT_LEFT, 120);
    // The address column takes what the others leave: in a list 500 wide it gets 300, and with 120
    // and 50 beside it 30 remain free.
    m_wndList.InsertColumn(kColUrl, strEngine, LVCFMT_LEFT, rc.Width() - 200);
    m_wndList.InsertColumn(kColIcon, strIcon, LVCFMT_LEFT, 50);
    // Without a list the dialog simply starts empty.
    for (INT_PTR i = 0; m_pList && i < m_pList->GetCount(); i++) {
        const SearchEngineEntry* p = m_pList->GetAt(i);
        InsertRow((int)i, p->strName, p->strUrl, p->strIcon, p->bChecked != 0);
    }
    return TRUE;
}

// Gives the first selected row, or -1 if there is none.
int CSearchDlg::GetSelectedRow() const
{
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

// A name's position equals its row number, so the row passed to CheckSearchUpdate can be matched
// with its own name.
std::vector<CString> CSearchDlg::RowNames() const
{
    std::vector<CString> names;
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        names.push_back(m_wndList.GetItemText(i, kColName));
    return names;
}

void CSearchDlg::SetRow(int nRow, const CString& strName, const CString& strUrl, const CString& strIcon)
{
    m_wndList.SetItemText(nRow, kColName, strName);
    m_wndList.SetItemText(nRow, kColUrl, strUrl);
    m_wndList.SetItemText(nRow, kColIcon, strIcon);
}

// Returns the row where the item really landed, or -1 on failure; use that result rather than the
// requested number.
int CSearchDlg::InsertRow(int nRow, const CString& strName, const CString& strUrl, const CString& strIcon,
                          BOOL bChecked)
{
    nRow = m_wndList.InsertItem(nRow, strName);
    if (nRow < 0)
        return -1;
    m_wndList.SetItemText(nRow, kColUrl, strUrl);
    m_wndList.SetItemText(nRow, kColIcon, strIcon);
    m_wndList.SetCheck(nRow, bChecked);
    return nRow;
}

void CSearchDlg::SelectRow(int nRow)
{
    // Callers rely on this check: InsertRow may hand over -1, and OnDelete a number just past the
    // last row.
    if (nRow < 0 || nRow >= m_wndList.GetItemCount())
        return;
    m_wndList.EnsureVisible(nRow, FALSE);
    // Item -1 means all rows, so the old selection is cleared before the new one is set. The
    // changes send notices, through which OnItemChanged fills the edits.
    m_wndList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.SetFocus();
}

void CSearchDlg::ClearEdits()
{
    m_edtName.SetWindowText("");
    m_edtUrl.SetWindowText("");
    m_edtIcon.SetWindowText("");
}

void CSearchDlg::ShowMessage(UINT nID)
{
    CString text;
    LoadLngString(text, nID);
    MessageBox(text, nullptr, MB_OK | MB_ICONWARNING);
}

void CSearchDlg::OnInsert()
{
    CString strName = EditText(m_edtName), strUrl = EditText(m_edtUrl), strIcon = EditText(m_edtIcon);
    switch (CheckSearchInsert(strName, strUrl, RowNames())) {
    case SearchEditResult::NeedsKeyword:
        ShowMessage(IDS_SEARCH_NEEDS_KEYWORD);
        return;
    case SearchEditResult::NameExists:
        ShowMessage(IDS_NAME_EXISTS);
        return;
    case SearchEditResult::Ignore:
        return;
    case SearchEditResult::Accept:
        break;
    }
    int nSelected = GetSelectedRow();
    // A new row goes below the selected one: with row 2 selected it becomes row 3. With no
    // selection in a list of five it becomes row 5, at the end.
    int nRow = nSelected >= 0 ? nSelected + 1 : m_wndList.GetItemCount();
    nRow = InsertRow(nRow, strName, strUrl, strIcon, FALSE);
    SelectRow(nRow);
    // This must follow SelectRow, whose notice has just copied the new row into the edits.
    ClearEdits();
}

// FALSE means that a message was shown and the row is unchanged. Ignore counts as success, so OnOK
// can go on when there is nothing to apply.
BOOL CSearchDlg::UpdateSelectedRow()
{
    int nRow = GetSelectedRow();
    CString strName = EditText(m_edtName), strUrl = EditText(m_edtUrl), strIcon = EditText(m_edtIcon);
    switch (CheckSearchUpdate(strName, strUrl, RowNames(), nRow)) {
    case SearchEditResult::NeedsKeyword:
        ShowMessage(IDS_SEARCH_NEEDS_KEYWORD);
        return FALSE;
    case SearchEditResult::NameExists:
        ShowMessage(IDS_NAME_EXISTS);
        return FALSE;
    case SearchEditResult::Ignore:
        return TRUE;
    case SearchEditResult::Accept:
        break;
    }
    // Writing the name sends a change notice while the address and icon are still the old ones.
    // The flag makes OnItemChanged drop the first notice; later ones change only text and fail its
    // selection test.
    m_bUpdating = TRUE;
    SetRow(nRow, strName, strUrl, strIcon);
    // A text change that sent no notice leaves nothing to swallow.
    m_bUpdating = FALSE;
    return TRUE;
}

void CSearchDlg::OnUpdateRow()
{
    UpdateSelectedRow();
}

void CSearchDlg::OnDelete()
{
    int nRow = GetSelectedRow();
    if (nRow < 0)
        return;
    m_wndList.DeleteItem(nRow);
    // The row below moves up to the same number and is selected next. After deleting row 4 of
    // five, number 4 is out of range and nothing is selected.
    SelectRow(nRow);
}

void CSearchDlg::OnClean()
{
    ClearEdits();
}

void CSearchDlg::OnBrowseIcon()
{
    CString strFilter;
    LoadLngString(strFilter, IDS_ICON_FILES_FILTER);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, strFilter, this);
    // Only the edit changes here; the row gets the path with Update or OK.
    if (dlg.DoModal() == IDOK)
        m_edtIcon.SetWindowText(dlg.GetPathName());
}

void CSearchDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pInfo = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (m_bUpdating) {
        m_bUpdating = FALSE;
        return;
    }
    // Only a change of the row's selection says what the edits show; a
    // check box that is ticked leaves them alone.
    if (!(pInfo->uChanged & LVIF_STATE) || !((pInfo->uNewState ^ pInfo->uOldState) & LVIS_SELECTED))
        return;
    // Moving the selection sends notices for the row that loses it and the row that gains it. The
    // first clears the edits, the second fills them.
    if (pInfo->iItem >= 0 && pInfo->iItem == GetSelectedRow()) {
        m_edtName.SetWindowText(m_wndList.GetItemText(pInfo->iItem, kColName));
        m_edtUrl.SetWindowText(m_wndList.GetItemText(pInfo->iItem, kColUrl));
        m_edtIcon.SetWindowText(m_wndList.GetItemText(pInfo->iItem, kColIcon));
    } else {
        ClearEdits();
    }
}

void CSearchDlg::OnMove(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pInfo = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    int nRow = GetSelectedRow();
    if (nRow < 0 || pInfo->iDelta == 0)
        return;
    // The up arrow gives a negative delta and moves the row towards the top. A row already at
    // either end stays put.
    int nTarget = pInfo->iDelta < 0 ? nRow - 1 : nRow + 1;
    if (nTarget < 0 || nTarget >= m_wndList.GetItemCount())
        return;
    CString strName = m_wndList.GetItemText(nRow, kColName);
    CString strUrl = m_wndList.GetItemText(nRow, kColUrl);
    CString strIcon = m_wndList.GetItemText(nRow, kColIcon);
    BOOL bChecked = m_wndList.GetCheck(nRow) == 1;
    // All values, the check included, are read before the row is deleted. The target number still
    // fits afterwards: moving row 2 down deletes it, old row 3 becomes 2, and the insertion at 3
    // lands behind it.
    m_wndList.DeleteItem(nRow);
    SelectRow(InsertRow(nTarget, strName, strUrl, strIcon, bChecked));
}

void CSearchDlg::OnOK()
{
    // A pending edit of the selected row goes in first; one the rules
    // refuse keeps the dialog open, so that nothing typed is lost.
    if (!UpdateSelectedRow())
        return;
    if (m_pList) {
        m_pList->RemoveAll();
        for (int i = 0; i < m_wndList.GetItemCount(); i++) {
            auto* p = new SearchEngineEntry;
            p->bChecked = m_wndList.GetCheck(i) == 1 ? 1 : 0;
            p->strName = m_wndList.GetItemText(i, kColName);
            p->strUrl = m_wndList.GetItemText(i, kColUrl);
            p->strIcon = m_wndList.GetItemText(i, kColIcon);
            // Nothing here deletes the new entries, so from this call on they belong to the list.
            m_pList->Add(p);
        }
    }
    CDialog::OnOK();
}
