/*
 * Edits a list of external tools through a list control and a set of edits and check boxes below
 * one shared selection. Row i of m_wndList and entry i of m_listTools describe the same tool, so
 * each insert, delete and move is made in both. Selecting a row sends OnListItemChanged, which
 * loads the edits; OnInsert and OnUpdate carry the edits back. m_bFilling is set while the code
 * itself changes rows, so that the notices this causes don't reload or clear the edits. The work
 * is done on a copy taken in OnInitDialog, and the main frame's list changes only in OnOK.
 */
#include "tools/ExternalDlg.h"

#include "app/AppMessages.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "app/core/FileUtil.h"
#include "app/core/UrlUtil.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"

#include <commctrl.h>

namespace {

const int kColName = 0;
const int kColCommand = 1;

CString LoadText(UINT nID)
{
    CString strText;
    LoadLngString(strText, nID);
    return strText;
}

// Leaves strPath as it was when the user cancels.
BOOL SystemBrowseFile(CWnd* pOwner, LPCTSTR lpszFilter, CString& strPath)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, lpszFilter, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return TRUE;
}

BOOL SystemBrowseFolder(CWnd* pOwner, CString& strFolder)
{
    return BrowseForFolder(pOwner, strFolder);
}

// "C:\Tools" becomes "C:\Tools\", while "C:\" stays as it is. An empty folder would become "\", so
// the callers rule that out first.
CString WithBackslash(CString strFolder)
{
    if (strFolder.Right(1) != "\\")
        strFolder += "\\";
    return strFolder;
}

} // namespace

BOOL (*CExternalDlg::s_pfnBrowseFile)(CWnd* pOwner, LPCTSTR lpszFilter, CString& strPath) = SystemBrowseFile;
BOOL (*CExternalDlg::s_pfnBrowseFolder)(CWnd* pOwner, CString& strFolder) = SystemBrowseFolder;

IMPLEMENT_DYNAMIC(CExternalDlg, CDialog)

BEGIN_MESSAGE_MAP(CExternalDlg, CDialog)
    ON_BN_CLICKED(IDC_EXTERNAL_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_EXTERNAL_UPDATE, OnUpdate)
    ON_BN_CLICKED(IDC_EXTERNAL_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_EXTERNAL_CLEAN, OnClean)
    ON_BN_CLICKED(IDC_EXTERNAL_AUTO_RUN, OnAutoRun)
    ON_BN_CLICKED(IDC_EXTERNAL_BROWSE_COMMAND, OnBrowseCommand)
    ON_BN_CLICKED(IDC_EXTERNAL_BROWSE_PATH, OnBrowsePath)
    ON_BN_CLICKED(IDC_EXTERNAL_IMPORT, OnImportPlugin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_EXTERNAL_MOVE, OnMoveItem)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_EXTERNAL_LIST, OnEndLabelEdit)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXTERNAL_LIST, OnListItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_EXTERNAL_LIST, OnDblClkList)
END_MESSAGE_MAP()

CExternalDlg::CExternalDlg(CWnd* pParent) : CDialog(IDD_EXTERNAL, pParent) {}

BOOL CExternalDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogExternal");
    CDialog::OnInitDialog();
    m_wndList.SubclassDlgItem(IDC_EXTERNAL_LIST, this);
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    // The two columns together are 30 less than the control's width: at 480 they take 150 and 300.
    m_wndList.InsertColumn(kColName, LoadText(IDS_SEARCH_COLUMN_NAME), LVCFMT_LEFT, 150);
    m_wndList.InsertColumn(kColCommand, LoadText(IDS_COLUMN_COMMAND), LVCFMT_LEFT, rc.Width() - 180);
    if (g_pMainFrame)
        m_listTools.Copy(g_pMainFrame->m_listExUtils);
    // Each SetCheck in InsertRow sends an item-changed notice, which is of no use while the rows
    // are still being built.
    m_bFilling = TRUE;
    for (int i = 0; i < m_listTools.GetSize(); i++) {
        const ExternalToolEntry* pEntry = m_listTools.GetAt(i);
        InsertRow(i, pEntry->m_strName, pEntry->m_strCommand, pEntry->m_bAutoRun);
    }
    m_bFilling = FALSE;
    return TRUE;
}

// Returns the row the control really used, or -1 when it made none. Callers set m_bFilling around
// it, as setting the text and the check sends notices.
int CExternalDlg::InsertRow(int nRow, const CString& strName, const CString& strCommand, BOOL bCheck)
{
    nRow = m_wndList.InsertItem(nRow, strName);
    if (nRow < 0)
        return -1;
    m_wndList.SetItemText(nRow, kColCommand, strCommand);
    m_wndList.SetCheck(nRow, bCheck);
    return nRow;
}

int CExternalDlg::SelectedRow() const
{
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

// Selecting the row is also what loads the edits, through OnListItemChanged, unless m_bFilling is
// set. A row out of range is ignored, which OnDelete relies on after removing the last row.
void CExternalDlg::ShowRow(int nRow)
{
    if (nRow < 0 || nRow >= m_wndList.GetItemCount())
        return;
    m_wndList.EnsureVisible(nRow, FALSE);
    m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.SetFocus();
}

CString CExternalDlg::EditText(int nId) const
{
    CString strText;
    GetDlgItemText(nId, strText);
    return strText;
}

BOOL CExternalDlg::IsChecked(int nId) const
{
    return IsDlgButtonChecked(nId) == BST_CHECKED;
}

void CExternalDlg::OnOK()
{
    // Takes over edits the user typed for the selected row without pressing Update. It must come
    // before the copy to the main frame, or they would be lost.
    OnUpdate();
    // A check box clicked in the list, or flipped by OnAutoRun, changes only the row. The entries
    // get the final state here, before the list is handed back.
    for (int i = 0; i < m_wndList.GetItemCount() && i < m_listTools.GetSize(); i++)
        m_listTools.GetAt(i)->m_bAutoRun = m_wndList.GetCheck(i) == 1;
    if (g_pMainFrame)
        g_pMainFrame->m_listExUtils.Copy(m_listTools);
    CDialog::OnOK();
}

void CExternalDlg::OnInsert()
{
    CString strName = EditText(IDC_EXTERNAL_NAME);
    CString strCommand = EditText(IDC_EXTERNAL_COMMAND);
    if (!ToolEditsValid(strName, strCommand))
        return;
    strName = ToolNameForEdits(strName, strCommand);
    BOOL bRun = IsChecked(IDC_EXTERNAL_AUTO_RUN);
    m_bFilling = TRUE;
    // The row goes to the end, as m_listTools.Add appends too, which keeps the indexes equal. The
    // entry is made only after the row exists, so a failed insert leaves both lists alone.
    int nRow = InsertRow(m_wndList.GetItemCount(), strName, strCommand, bRun);
    m_bFilling = FALSE;
    if (nRow < 0)
        return;
    auto* pEntry = new ExternalToolEntry;
    pEntry->m_strName = strName;
    pEntry->m_strCommand = strCommand;
    pEntry->m_strParameter = EditText(IDC_EXTERNAL_PARAMETER);
    pEntry->m_strPath = EditText(IDC_EXTERNAL_PATH);
    pEntry->m_bAutoStart = IsChecked(IDC_EXTERNAL_AUTO_START);
    pEntry->m_bAutoClose = IsChecked(IDC_EXTERNAL_AUTO_CLOSE);
    pEntry->m_bAutoRun = bRun;
    m_listTools.Add(pEntry);
    // The new row is selected without loading its values, since OnClean is about to empty the
    // edits for the next tool.
    m_bFilling = TRUE;
    ShowRow(nRow);
    m_bFilling = FALSE;
    OnClean();
}

void CExternalDlg::OnUpdate()
{
    int nRow = SelectedRow();
    // No test of nRow comes first: with nothing selected it is -1, and the method counts on GetAt
    // answering null for it.
    ExternalToolEntry* pEntry = m_listTools.GetAt(nRow);
    if (!pEntry)
        return;
    CString strName = EditText(IDC_EXTERNAL_NAME);
    CString strCommand = EditText(IDC_EXTERNAL_COMMAND);
    if (!ToolEditsValid(strName, strCommand))
        return;
    strName = ToolNameForEdits(strName, strCommand);
    BOOL bRun = IsChecked(IDC_EXTERNAL_AUTO_RUN);
    // Without the flag, the notices from these calls would reload the edits from the old entry,
    // and the parameter, path and start options read further down would be the old ones.
    m_bFilling = TRUE;
    m_wndList.SetItemText(nRow, kColName, strName);
    m_wndList.SetItemText(nRow, kColCommand, strCommand);
    m_wndList.SetCheck(nRow, bRun);
    m_bFilling = FALSE;
    pEntry->m_strName = strName;
    pEntry->m_strCommand = strCommand;
    pEntry->m_strParameter = EditText(IDC_EXTERNAL_PARAMETER);
    pEntry->m_strPath = EditText(IDC_EXTERNAL_PATH);
    pEntry->m_bAutoStart = IsChecked(IDC_EXTERNAL_AUTO_START);
    pEntry->m_bAutoClose = IsChecked(IDC_EXTERNAL_AUTO_CLOSE);
    pEntry->m_bAutoRun = bRun;
}

void CExternalDlg::OnDelete()
{
    int nRow = SelectedRow();
    if (nRow < 0)
        return;
    // Both lists drop the same index, so the later rows and entries move up together.
    m_wndList.DeleteItem(nRow);
    m_listTools.RemoveAt(nRow);
    // Of three rows, deleting row 2 leaves nothing at index 2: the edits are emptied and ShowRow
    // does nothing. Deleting row 0 selects the tool that moved up to row 0 and loads it.
    if (nRow >= m_wndList.GetItemCount())
        OnClean();
    ShowRow(nRow);
}

void CExternalDlg::OnClean()
{
    for (int nId : {IDC_EXTERNAL_NAME, IDC_EXTERNAL_COMMAND, IDC_EXTERNAL_PARAMETER, IDC_EXTERNAL_PATH})
        SetDlgItemText(nId, "");
    for (int nId : {IDC_EXTERNAL_AUTO_RUN, IDC_EXTERNAL_AUTO_START, IDC_EXTERNAL_AUTO_CLOSE})
        CheckDlgButton(nId, BST_UNCHECKED);
}

void CExternalDlg::OnAutoRun()
{
    // With no row selected the button only keeps its own state, for a later Insert.
    int nRow = SelectedRow();
    if (nRow < 0)
        return;
    // Keeps the notice from reloading the edits, which would drop text not yet taken over by
    // Update.
    m_bFilling = TRUE;
    m_wndList.SetCheck(nRow, m_wndList.GetCheck(nRow) != 1);
    m_bFilling = FALSE;
}

void CExternalDlg::OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    int nRow = SelectedRow();
    if (nRow < 0)
        return;
    // A negative delta moves the tool up, a positive one down. Row 2 with -1 goes to row 1; row 0
    // with -1 gives -1 and is refused.
    int nDelta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
    int nTo = nDelta < 0 ? nRow - 1 : nDelta > 0 ? nRow + 1 : nRow;
    if (nTo == nRow || nTo < 0 || nTo >= m_wndList.GetItemCount() || nTo >= m_listTools.GetSize())
        return;
    // The row is deleted and made anew, so its texts and check have to be read before that. They
    // come from the row, as a check changed in the list may not be in the entry yet.
    CString strName = m_wndList.GetItemText(nRow, kColName);
    CString strCommand = m_wndList.GetItemText(nRow, kColCommand);
    BOOL bCheck = m_wndList.GetCheck(nRow) == 1;
    m_bFilling = TRUE;
    m_wndList.DeleteItem(nRow);
    nTo = InsertRow(nTo, strName, strCommand, bCheck);
    m_bFilling = FALSE;
    // Must come before ShowRow: the notice sent by the selection reads the parameter and path from
    // the entry at the new index.
    m_listTools.Swap(nRow, nTo);
    ShowRow(nTo);
}

void CExternalDlg::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    // A null text means the user cancelled the label edit.
    if (!pInfo->item.pszText)
        return;
    CString strName = pInfo->item.pszText;
    strName.Trim();
    int nRow = pInfo->item.iItem;
    ExternalToolEntry* pEntry = m_listTools.GetAt(nRow);
    if (!pEntry)
        return;
    // The result stays 0, so the control does not take the typed label itself; the trimmed name is
    // set here instead. The notice this sends refreshes the Name edit when the row is the selected
    // one.
    m_wndList.SetItemText(nRow, kColName, strName);
    pEntry->m_strName = strName;
}

void CExternalDlg::OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bFilling)
        return;
    int nRow = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem;
    ExternalToolEntry* pEntry = m_listTools.GetAt(nRow);
    // Moving the selection from row 1 to row 2 sends a notice for row 1 losing it, which empties
    // the edits, then one for row 2, which fills them. A change to a row that is not selected
    // empties them as well.
    if (nRow < 0 || nRow != SelectedRow() || !pEntry) {
        OnClean();
        return;
    }
    // Name, command and check come from the row, the rest from the entry, as the list has no
    // columns for it.
    SetDlgItemText(IDC_EXTERNAL_NAME, m_wndList.GetItemText(nRow, kColName));
    SetDlgItemText(IDC_EXTERNAL_COMMAND, m_wndList.GetItemText(nRow, kColCommand));
    SetDlgItemText(IDC_EXTERNAL_PARAMETER, pEntry->m_strParameter);
    SetDlgItemText(IDC_EXTERNAL_PATH, pEntry->m_strPath);
    CheckDlgButton(IDC_EXTERNAL_AUTO_START, pEntry->m_bAutoStart ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EXTERNAL_AUTO_CLOSE, pEntry->m_bAutoClose ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EXTERNAL_AUTO_RUN, m_wndList.GetCheck(nRow) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CExternalDlg::OnDblClkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    int nRow = SelectedRow();
    if (nRow < 0 || !g_pMainFrame)
        return;
    CString strCommand = m_wndList.GetItemText(nRow, kColCommand);
    // SetCommandPath puts quotes around the path, and they have no place in an address.
    strCommand.Remove('"');
    g_pMainFrame->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, GetUpLevelUrl(strCommand), nullptr, FALSE);
}

// The name edit keeps its text when no name can be had from the path. The quotes hold a path with
// spaces together as one program name.
void CExternalDlg::SetCommandPath(const CString& strPath)
{
    CString strName;
    if (ToolNameFromPath(strPath, strName))
        SetDlgItemText(IDC_EXTERNAL_NAME, strName);
    SetDlgItemText(IDC_EXTERNAL_COMMAND, "\"" + strPath + "\"");
}

void CExternalDlg::OnBrowseCommand()
{
    CString strPath;
    if (s_pfnBrowseFile(this, LoadText(IDS_EXTERNAL_FILE_FILTER), strPath) && !strPath.IsEmpty())
        SetCommandPath(strPath);
}

void CExternalDlg::OnBrowsePath()
{
    CString strFolder;
    if (s_pfnBrowseFolder(this, strFolder) && !strFolder.IsEmpty())
        SetDlgItemText(IDC_EXTERNAL_PATH, WithBackslash(strFolder));
}

void CExternalDlg::OnImportPlugin()
{
    CString strFolder;
    if (!s_pfnBrowseFolder(this, strFolder) || strFolder.IsEmpty())
        return;
    strFolder = WithBackslash(strFolder);
    // Entering the folder serves as the test of whether it exists. The current directory belongs
    // to the whole process, so it is put back at once; a folder that can't be entered is created.
    char szCurrent[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(MAX_PATH, szCurrent);
    if (::SetCurrentDirectoryA(strFolder))
        ::SetCurrentDirectoryA(szCurrent);
    else
        CreateDirectoryPath(strFolder);
    for (const CString& strIni : FindPluginInis(strFolder, 250)) {
        // Each file takes the same way as one browsed for and inserted by hand, with the same
        // check of the edits. OnInsert empties them after a successful insert, ready for the next
        // file.
        SetCommandPath(strIni);
        OnInsert();
    }
}
