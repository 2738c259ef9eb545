/*
 * Runs a modal dialog that picks a subfolder of the app's sort folder, and a file name, for a page
 * about to be saved. The caller fills the fields before DoModal and reads them back after IDOK.
 * Opening the dialog lists the root's folders as rows, and from then on the rows stand for the
 * folders: adding or renaming touches the disk first and the list only once that worked. The ways
 * to finish with IDOK meet in EndWithCategory, which copies the controls back into the fields.
 */
#include "tools/SortSaveDlg.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "pages/InputDlg.h"
#include "res/resource.h"
#include "tools/core/SortSaveRules.h"

#include <commctrl.h>

namespace {

CString LoadText(UINT nID)
{
    CString strText;
    LoadLngString(strText, nID);
    return strText;
}

bool IsFolder(const CString& strPath)
{
    // A missing path gives INVALID_FILE_ATTRIBUTES, which has all bits set, so the directory bit
    // alone would pass it as a folder.
    DWORD dwAttributes = ::GetFileAttributesA(strPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

void TellFailure(UINT nFormat, const CString& strFolder)
{
    CString strText;
    strText.Format(LoadText(nFormat), strFolder);
    MessageBoxText(strText, MB_OK | MB_ICONWARNING);
}

} // namespace

IMPLEMENT_DYNAMIC(CSortSaveDlg, CDialog)

INT_PTR (*CSortSaveDlg::s_pfnAnswer)(CSortSaveDlg& dlg) = nullptr;

BEGIN_MESSAGE_MAP(CSortSaveDlg, CDialog)
    ON_BN_CLICKED(IDC_SORTSAVE_AUTO_SAVE, OnAutoSave)
    ON_BN_CLICKED(IDC_SORTSAVE_NEW, OnNew)
    ON_BN_CLICKED(IDC_SORTSAVE_RENAME, OnRename)
    ON_BN_CLICKED(IDC_SORTSAVE_OPEN, OnOpen)
    ON_BN_CLICKED(IDC_SORTSAVE_SORT_BY_DATE, OnSortByDate)
    ON_BN_CLICKED(IDC_SORTSAVE_NAME_BY_TITLE, OnNameByTitle)
    ON_BN_CLICKED(IDC_SORTSAVE_SHOW_DIALOG, OnShowDialog)
    ON_NOTIFY(NM_RCLICK, IDC_SORTSAVE_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_SORTSAVE_LIST, OnListClick)
END_MESSAGE_MAP()

CSortSaveDlg::CSortSaveDlg(CWnd* pParent) : CDialog(IDD_SORT_SAVE, pParent) {}

INT_PTR CSortSaveDlg::DoModal()
{
    // With an answer function set no window is made and OnInitDialog does not run, so the fields
    // hold just what the caller and that function put there.
    if (s_pfnAnswer)
        return s_pfnAnswer(*this);
    return CDialog::DoModal();
}

// Callers append a folder name or "*" straight to this path, so the setting has to end in a
// backslash.
CString CSortSaveDlg::Root() const
{
    return theApp.m_strDefaultDirSort;
}

BOOL CSortSaveDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogSortSave");
    CDialog::OnInitDialog();

    m_wndList.SubclassDlgItem(IDC_SORTSAVE_LIST, this);
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect rc;
    m_wndList.GetClientRect(&rc);
    m_wndList.InsertColumn(0, "", LVCFMT_LEFT, rc.Width() - 5);

    // Without a root the listing would be of whatever folder is current.
    CString strRoot = Root();
    if (!strRoot.IsEmpty()) {
        if (!IsFolder(strRoot))
            CreateDirectoryPath(strRoot);
        // Every entry goes in with its folder flag, plain files and the "." and ".." entries
        // included; SortSaveRows decides what becomes a row.
        std::vector<SortSaveEntry> listing;
        WIN32_FIND_DATAA find = {};
        HANDLE hFind = ::FindFirstFileA(strRoot + "*", &find);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                listing.push_back({find.cFileName, (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
            } while (::FindNextFileA(hFind, &find));
            ::FindClose(hFind);
        }
        std::vector<CString> rows = SortSaveRows(listing);
        // One paint for the whole list rather than one per row.
        ::SendMessageA(m_wndList.m_hWnd, WM_SETREDRAW, FALSE, 0);
        for (size_t i = 0; i < rows.size(); i++)
            m_wndList.InsertItem((int)i, rows[i]);
        ::SendMessageA(m_wndList.m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_wndList.m_hWnd, nullptr, TRUE);
        // Preselects the row for the category the caller passed in; a negative answer leaves the
        // list without a selection.
        SelectRow(SortSaveRowToSelect(rows, m_strCategory));
    }

    CheckDlgButton(IDC_SORTSAVE_SHOW_DIALOG, g_pMainFrame && g_pMainFrame->m_bShowSortSaveDlg ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SORTSAVE_NAME_BY_TITLE, m_bNameByTitle ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
    return TRUE;
}

// Element i is the text of row i, so an index found in this vector can be used directly as a list
// row.
std::vector<CString> CSortSaveDlg::RowTexts() const
{
    std::vector<CString> rows;
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        rows.push_back(m_wndList.GetItemText(i, 0));
    return rows;
}

int CSortSaveDlg::SelectedRow() const
{
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

void CSortSaveDlg::SelectRow(int nRow)
{
    if (nRow < 0)
        return;
    m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.EnsureVisible(nRow, FALSE);
}

// The controls must be read before EndDialog, since the caller looks only at the fields. An empty
// strCategory is what the auto save button passes.
void CSortSaveDlg::EndWithCategory(const CString& strCategory)
{
    GetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
    m_bNameByTitle = IsDlgButtonChecked(IDC_SORTSAVE_NAME_BY_TITLE) == BST_CHECKED;
    m_strCategory = strCategory;
    EndDialog(IDOK);
}

void CSortSaveDlg::OnOK()
{
    // Without a selected row the dialog stays open; only OnAutoSave finishes without a category.
    int nRow = SelectedRow();
    if (nRow < 0)
        return;
    EndWithCategory(m_wndList.GetItemText(nRow, 0));
}

// Serves both the right click and the double click. It goes by the selection, not by the row in
// the notification.
void CSortSaveDlg::OnListClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (SelectedRow() >= 0)
        OnOK();
}

void CSortSaveDlg::OnAutoSave()
{
    EndWithCategory(CString());
}

// Selects the row for strName, creating folder and row only if no row matches, so asking twice for
// the same name adds nothing. FALSE means the folder could not be made and the list is unchanged.
BOOL CSortSaveDlg::AddFolder(CString strName)
{
    int nRow = MatchFolderRow(RowTexts(), strName);
    if (nRow < 0) {
        CString strFolder = Root() + strName;
        CreateDirectoryPath(strFolder);
        // A row without its folder would send the save somewhere that is not there.
        if (!IsFolder(strFolder)) {
            TellFailure(IDS_SORTSAVE_CREATE_FAILED, strFolder);
            return FALSE;
        }
        nRow = m_wndList.InsertItem(m_wndList.GetItemCount(), strName);
    }
    // Index -1 addresses all rows. The old selection has to go first because SelectedRow returns
    // the first selected row, and a following OnOK would otherwise take an earlier one.
    m_wndList.SetItemState(-1, 0, LVIS_SELECTED);
    SelectRow(nRow);
    return TRUE;
}

BOOL CSortSaveDlg::AskFolderName(const CString& strPreset, CString& strName)
{
    CInputDlg dlg(this);
    dlg.m_strPrompt = LoadText(IDS_SORTSAVE_NEW_DIRECTORY);
    dlg.m_strText = strPreset;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // The one name rule: a category never names the parent, a device or a
    // folder the file system would shorten into another one.
    strName = SortSaveFolderName(dlg.m_strText, Root().GetLength());
    // A name the rule reduces to nothing counts as a cancel: the callers do nothing and no message
    // appears.
    return !strName.IsEmpty();
}

void CSortSaveDlg::OnNew()
{
    CString strName;
    if (AskFolderName(CString(), strName))
        AddFolder(strName);
}

void CSortSaveDlg::OnRename()
{
    int nRow = SelectedRow();
    if (nRow < 0)
        return;
    CString strOld = m_wndList.GetItemText(nRow, 0);
    CString strNew;
    if (!AskFolderName(strOld, strNew) || strNew == strOld)
        return;
    // MoveFileA does not replace an existing folder, so a name already in use ends in the failure
    // message with the row still showing the old name.
    if (!::MoveFileA(Root() + strOld, Root() + strNew)) {
        TellFailure(IDS_SORTSAVE_RENAME_FAILED, Root() + strOld);
        return;
    }
    m_wndList.SetItemText(nRow, 0, strNew);
}

void CSortSaveDlg::OnOpen()
{
    // With no row selected the root itself is opened.
    CString strFolder = Root();
    int nRow = SelectedRow();
    if (nRow >= 0)
        strFolder += m_wndList.GetItemText(nRow, 0);
    CMainFrame::s_pfnShellExecute("open", strFolder, nullptr);
}

void CSortSaveDlg::OnSortByDate()
{
    SYSTEMTIME st = {};
    ::GetLocalTime(&st);
    CString strName;
    // Zero padding keeps the names in date order when sorted as text: 7 March 2024 gives
    // "2024_03_07".
    strName.Format("%04d_%02d_%02d", (int)st.wYear, (int)st.wMonth, (int)st.wDay);
    // Goes straight on to finish the dialog with today's folder, which AddFolder has just
    // selected; after a failure the dialog stays open.
    if (AddFolder(strName))
        OnOK();
}

void CSortSaveDlg::OnNameByTitle()
{
    // The field still holds the state before this click. If it was set, the click cleared the box
    // and the name goes back to the one from the URL.
    BOOL bWasSet = m_bNameByTitle;
    m_bNameByTitle = IsDlgButtonChecked(IDC_SORTSAVE_NAME_BY_TITLE) == BST_CHECKED;
    if (bWasSet)
        NameFromUrl();
    else
        NameFromTitle();
}

// Replaces the stem and keeps the extension now in the edit box: "Home.htm" with the URL stem
// "index" becomes "index.htm". A stem typed by the user is lost.
void CSortSaveDlg::NameFromUrl()
{
    GetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
    CString strStem, strExt;
    SplitFileExtension(m_strFileName, strStem, strExt);
    // The stem is worked out from m_strUrl on first need and kept; once the flag is set,
    // m_strUrlStem is used as it stands.
    if (!m_bUrlIsStem) {
        m_strUrlStem = UrlFileStem(m_strUrl);
        m_bUrlIsStem = TRUE;
    }
    m_strFileName = m_strUrlStem + strExt;
    SetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
}

void CSortSaveDlg::NameFromTitle()
{
    GetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
    CString strStem, strExt;
    SplitFileExtension(m_strFileName, strStem, strExt);
    m_strFileName = TitleFileName(m_strTitle, strExt);
    SetDlgItemText(IDC_SORTSAVE_FILE_NAME, m_strFileName);
}

void CSortSaveDlg::OnShowDialog()
{
    if (!g_pMainFrame)
        return;
    // Changes the main frame's setting at once, so cancelling the dialog does not undo it. The box
    // is then set from that flag, which keeps the two in step.
    g_pMainFrame->m_bShowSortSaveDlg = !g_pMainFrame->m_bShowSortSaveDlg;
    CheckDlgButton(IDC_SORTSAVE_SHOW_DIALOG, g_pMainFrame->m_bShowSortSaveDlg ? BST_CHECKED : BST_UNCHECKED);
}
