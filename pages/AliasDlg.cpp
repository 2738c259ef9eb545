/*
 * Edits a map of aliases through a working copy. CAliasDlg loads the map into m_rows and the list
 * when it opens, and the insert, edit and delete buttons change those two together, taking new
 * texts from a nested CInputAliasDlg. The caller's map is rewritten only on OK, so Cancel leaves
 * it as it was. List row n must stay m_rows[n], because the selected list index is used directly
 * on the vector.
 */
#include "pages/AliasDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

// ---- CInputAliasDlg --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CInputAliasDlg, CDialog)

CInputAliasDlg::CInputAliasDlg(CWnd* pParent) : CDialog(IDD_INPUT_ALIAS, pParent) {}

void CInputAliasDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INPUT_ALIAS_URL, m_edtUrl);
    DDX_Text(pDX, IDC_INPUT_ALIAS_ALIAS, m_strAlias);
    DDX_Text(pDX, IDC_INPUT_ALIAS_URL, m_strUrl);
}

BOOL CInputAliasDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogInputAlias");
    CDialog::OnInitDialog();
    // Must follow the base call, whose data exchange attaches m_edtUrl; before that its window
    // handle is null.
    EnableUrlAutoComplete(m_edtUrl.m_hWnd);
    return TRUE;
}

BOOL CInputAliasDlg::GetEntry(CString& strAlias, CString& strUrl) const
{
    // Trailing blanks of an alias would keep the typed word from matching it.
    strAlias = m_strAlias;
    strAlias.Trim();
    strUrl = m_strUrl;
    // An address of blanks alone ends up empty and is refused below; trailing blanks after a real
    // address are kept.
    strUrl.TrimLeft();
    return !strAlias.IsEmpty() && !strUrl.IsEmpty();
}

// ---- CAliasDlg -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAliasDlg, CDialog)

BEGIN_MESSAGE_MAP(CAliasDlg, CDialog)
    ON_BN_CLICKED(IDC_ALIAS_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_ALIAS_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_ALIAS_DELETE, OnDelete)
END_MESSAGE_MAP()

namespace {

enum { kColAlias, kColUrl };

} // namespace

// The map is not owned and must outlive the dialog, since OnOK writes to it. Null is allowed: the
// list starts empty and OK stores nothing.
CAliasDlg::CAliasDlg(CMapStringToString* pMap, CWnd* pParent) : CDialog(IDD_ALIAS, pParent), m_pMap(pMap) {}

void CAliasDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ALIAS_LIST, m_wndList);
}

BOOL CAliasDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAlias");
    CDialog::OnInitDialog();

    // The list control is usable only after the base call above has attached it.
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CString strAlias, strUrl;
    LoadLngString(strAlias, IDS_COLUMN_ALIAS);
    LoadLngString(strUrl, IDS_COLUMN_URL);
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    m_wndList.InsertColumn(kColAlias, strAlias, LVCFMT_LEFT, 60);
    // The two columns together leave 18 pixels of the list's width free: a width of 400 gives 60
    // and 322.
    m_wndList.InsertColumn(kColUrl, strUrl, LVCFMT_LEFT, rc.Width() - 78);
    m_rows.clear();
    if (m_pMap) {
        CString alias, url;
        // The map has no defined order, so neither have the rows.
        for (POSITION pos = m_pMap->GetStartPosition(); pos;) {
            m_pMap->GetNextAssoc(pos, alias, url);
            AddRow(alias, url);
        }
    }
    return TRUE;
}

int CAliasDlg::GetSelectedRow() const
{
    // Starting from -1 searches from the first row; the result is -1 when nothing is selected,
    // which callers must check.
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

void CAliasDlg::AddRow(const CString& strAlias, const CString& strUrl)
{
    // Appending at the end, and giving up before m_rows is touched if the list refuses the row,
    // keeps both at the same length and order.
    int nRow = m_wndList.InsertItem(m_wndList.GetItemCount(), strAlias);
    if (nRow < 0)
        return;
    m_wndList.SetItemText(nRow, kColUrl, strUrl);
    m_rows.emplace_back(strAlias, strUrl);
}

void CAliasDlg::SelectRow(int nRow)
{
    if (nRow < 0 || nRow >= m_wndList.GetItemCount())
        return;
    m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.EnsureVisible(nRow, FALSE);
    m_wndList.SetFocus();
}

void CAliasDlg::OnInsert()
{
    CInputAliasDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    CString strAlias, strUrl;
    if (dlg.GetEntry(strAlias, strUrl))
        AddRow(strAlias, strUrl);
}

void CAliasDlg::OnEdit()
{
    int nRow = GetSelectedRow();
    if (nRow < 0 || nRow >= (int)m_rows.size())
        return;
    CInputAliasDlg dlg(this);
    // The texts come from m_rows and not from the list, which may show a long address cut.
    dlg.m_strAlias = m_rows[(size_t)nRow].first;
    dlg.m_strUrl = m_rows[(size_t)nRow].second;
    if (dlg.DoModal() != IDOK)
        return;
    CString strAlias, strUrl;
    if (!dlg.GetEntry(strAlias, strUrl))
        return;
    m_rows[(size_t)nRow] = {strAlias, strUrl};
    m_wndList.SetItemText(nRow, kColAlias, strAlias);
    m_wndList.SetItemText(nRow, kColUrl, strUrl);
}

void CAliasDlg::OnDelete()
{
    int nRow = GetSelectedRow();
    if (nRow < 0 || nRow >= (int)m_rows.size())
        return;
    m_wndList.DeleteItem(nRow);
    m_rows.erase(m_rows.begin() + nRow);
    // The row that moved up takes the selection, so Delete can be repeated. After deleting the
    // last row the index is out of range and SelectRow does nothing.
    SelectRow(nRow);
}

void CAliasDlg::OnOK()
{
    if (m_pMap) {
        // Emptying the map first is what makes deleted and renamed aliases disappear from it.
        m_pMap->RemoveAll();
        for (const auto& row : m_rows) {
            CString alias = row.first;
            // Rows loaded from the map never went through GetEntry, so they are trimmed here. If
            // two rows then share an alias, the lower one wins, as SetAt replaces the earlier
            // address.
            alias.Trim();
            if (!alias.IsEmpty())
                m_pMap->SetAt(alias, row.second);
        }
    }
    CDialog::OnOK();
}
