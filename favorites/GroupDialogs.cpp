/*
 * Edits a single group member, manages the group files, and saves the open pages as a group. A
 * group is a .cgp file in the group folder whose Group section holds numbered keys (name0, url0
 * and so on). While a list dialog is open its rows hold the data: name and address in the columns,
 * the opening state in the check box, the download value in the item data. In the manager a switch
 * of groups writes the rows to the old group's file before it reads the new one, so the member
 * list and the current row number have to change together. Both list dialogs edit a row through
 * the member dialog, and nothing reaches a file until the rows are saved.
 */
#include "favorites/GroupDialogs.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/ListRowDrag.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "app/core/GroupFileAppend.h"
#include "base/IniProfile.h"
#include "favorites/DownloadBoxControls.h"
#include "favorites/core/DownloadControlBoxes.h"
#include "favorites/core/GroupFile.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/DataExchange.h"
#include "win/ImageList.h"

#include <commctrl.h>

namespace {

const char kGroup[] = "Group";
enum { kColName, kColUrl };

CString LoadText(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return str;
}

// The members of a group are numbered from 0, so stem "name" with n = 3 gives "name3".
CString Key(const char* pszStem, int n)
{
    CString key;
    key.Format("%s%d", pszStem, n);
    return key;
}

// Written as unsigned, so a value with the top bit set has no minus sign: 0x80000000 gives
// "2147483648". Callers keep -1 out, as it means that there is no value.
CString DecimalValue(int nValue)
{
    CString str;
    str.Format("%u", (unsigned)nValue);
    return str;
}

// A file name without its ".cgp".
CString GroupName(const CString& strFileName)
{
    int nLength = strFileName.GetLength();
    // The extension is cut in any case, so "Work.CGP" gives "Work"; the length test keeps shorter
    // names whole.
    if (nLength >= 4 && strFileName.Right(4).CompareNoCase(".cgp") == 0)
        return strFileName.Left(nLength - 4);
    return strFileName;
}

// Callers put the file name straight behind this text, so the folder has to end with its
// separator. Without a main frame it is empty.
CString GroupFolder()
{
    return g_pMainFrame ? g_pMainFrame->GetGroupFolder() : CString();
}

std::vector<CString> ColumnTexts(const CListCtrl& list)
{
    std::vector<CString> texts;
    for (int i = 0; i < list.GetItemCount(); i++)
        texts.push_back(list.GetItemText(i, kColName));
    return texts;
}

int RowDownload(const CListCtrl& list, int nRow)
{
    // The value was widened through LONG_PTR when stored, so -1 comes back as -1 in a 64-bit build
    // too.
    return (int)(LONG_PTR)list.GetItemData(nRow);
}

// A row outside the list is ignored. Callers rely on that after deleting the last row or after a
// failed insert, and then nothing new is selected. Rows selected before are not deselected here.
void SelectRow(CListCtrl& list, int nRow)
{
    if (nRow < 0 || nRow >= list.GetItemCount())
        return;
    list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(nRow, FALSE);
    list.SetFocus();
}

int InsertRow(CListCtrl& list, int nRow, const CString& strName, const CString& strUrl, BOOL bChecked,
              int nDownload)
{
    // The list returns the row it really used, and the calls below go by that number rather than
    // by the one asked for.
    nRow = list.InsertItem(nRow, strName);
    if (nRow < 0)
        return -1;
    list.SetItemText(nRow, kColUrl, strUrl);
    list.SetCheck(nRow, bChecked);
    list.SetItemData(nRow, (DWORD_PTR)(LONG_PTR)nDownload);
    return nRow;
}

// Edit and double-click in both list dialogs: the first selected row in the
// member dialog; an empty name becomes the dialog's next blank name.
template <class Dialog>
void EditFirstSelectedRow(Dialog* pDlg, CListCtrl& list)
{
    // A search from -1 starts at the top, so with several rows selected the topmost one is edited.
    int nRow = list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    // The name is not made compulsory here, so the dialog can come back with an empty one, which
    // is filled in below.
    CGroupUrlDlg dlg(pDlg);
    dlg.m_strName = list.GetItemText(nRow, kColName);
    dlg.m_strUrl = list.GetItemText(nRow, kColUrl);
    dlg.m_bSelected = list.GetCheck(nRow) == 1;
    dlg.m_nDownloadFlags = RowDownload(list, nRow);
    if (dlg.DoModal() != IDOK)
        return;
    CString strName = dlg.m_strName;
    strName.Trim();
    // The row still shows its old name at this point, and that name counts as taken: clearing the
    // name of a row called "blank1" gives "blank2" if no other row has it.
    if (strName.IsEmpty())
        pDlg->MakeBlankName(strName);
    CString strUrl = dlg.m_strUrl;
    // Only leading blanks are cut from the address; the name loses them at both ends.
    strUrl.TrimLeft();
    list.SetItemText(nRow, kColName, strName);
    list.SetItemText(nRow, kColUrl, strUrl);
    list.SetCheck(nRow, dlg.m_bSelected);
    list.SetItemData(nRow, (DWORD_PTR)(LONG_PTR)dlg.m_nDownloadFlags);
}

// The up-down control: the selected row one place up (delta < 0) or down.
void MoveSelectedRow(CListCtrl& list, NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    int nRow = list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    int nDelta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
    // With a delta of -1 row 3 goes to 2. Row 0 would go to -1 and the last row past the end; the
    // test below refuses both.
    int nTo = nDelta < 0 ? nRow - 1 : nDelta > 0 ? nRow + 1 : nRow;
    if (nTo == nRow || nTo < 0 || nTo >= list.GetItemCount())
        return;
    // The row is moved by a delete and an insert, so all it holds is read first: both texts, the
    // check and the download value. Anything new that is kept in a row must be carried over here
    // too.
    CString strName = list.GetItemText(nRow, kColName);
    CString strUrl = list.GetItemText(nRow, kColUrl);
    BOOL bChecked = list.GetCheck(nRow) == 1;
    int nDownload = RowDownload(list, nRow);
    list.DeleteItem(nRow);
    // The target index needs no correction after the delete, in either direction. With A B C,
    // moving A down leaves B C, and the insert at 1 gives B A C.
    nTo = InsertRow(list, nTo, strName, strUrl, bChecked, nDownload);
    SelectRow(list, nTo);
}

// The default clock of the save dialog. The year is not passed on, so names made from this clock
// cannot contain it.
GroupClock LocalClock()
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    GroupClock clock;
    clock.nMonth = st.wMonth;
    clock.nDay = st.wDay;
    clock.nHour = st.wHour;
    clock.nMinute = st.wMinute;
    clock.nSecond = st.wSecond;
    return clock;
}

} // namespace

// ---- CGroupUrlDlg ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGroupUrlDlg, CDialog)

BEGIN_MESSAGE_MAP(CGroupUrlDlg, CDialog)
    ON_EN_CHANGE(IDC_GROUP_URL_NAME, OnChangeName)
    ON_EN_CHANGE(IDC_GROUP_URL_URL, OnChangeUrl)
    ON_BN_CLICKED(IDC_GROUP_URL_SPECIAL, OnUseSpecialDownloadControl)
END_MESSAGE_MAP()

INT_PTR (*CGroupUrlDlg::s_pfnAnswer)(CGroupUrlDlg& dlg) = nullptr;

CGroupUrlDlg::CGroupUrlDlg(CWnd* pParent) : CDialog(IDD_GROUP_URL, pParent) {}

INT_PTR CGroupUrlDlg::DoModal()
{
    if (s_pfnAnswer)
        return s_pfnAnswer(*this);
    return CDialog::DoModal();
}

// Runs in both directions, from the fields to the controls at the start and back on OK. The
// download value is not part of it: OnInitDialog shows it and OnOK reads it.
void CGroupUrlDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_URL_SPECIAL, m_btnSpecial);
    DDX_Control(pDX, IDC_GROUP_URL_NAME, m_edtName);
    DDX_Control(pDX, IDC_GROUP_URL_URL, m_edtUrl);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Text(pDX, IDC_GROUP_URL_NAME, m_strName);
    DDX_Text(pDX, IDC_GROUP_URL_URL, m_strUrl);
    DDX_Check(pDX, IDC_GROUP_URL_SELECTED, m_bSelected);
}

BOOL CGroupUrlDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogGroupUrl");
    CDialog::OnInitDialog();
    // The edits have the caller's name and address only after the base call, so the button is
    // judged after it.
    UpdateOkButton();
    // Any value but -1 counts as special, 0 included. For -1 the boxes show the main frame's
    // default property instead, or 0 without a main frame.
    BOOL bSpecial = m_nDownloadFlags != -1;
    m_btnSpecial.SetCheck(bSpecial ? BST_CHECKED : BST_UNCHECKED);
    EnableDownloadBoxes(this, bSpecial);
    ShowDownloadBoxes(this,
                      bSpecial ? (unsigned)m_nDownloadFlags : (g_pMainFrame ? g_pMainFrame->m_dwDefaultProperty : 0));
    return TRUE;
}

void CGroupUrlDlg::UpdateOkButton()
{
    // Either edit can make OK possible or impossible: both are read each time.
    CString strName, strUrl;
    GetDlgItemText(IDC_GROUP_URL_NAME, strName);
    GetDlgItemText(IDC_GROUP_URL_URL, strUrl);
    // The rule gets the texts as they stand in the edits, since m_strName and m_strUrl are not
    // updated while the user types.
    if (HWND hOK = ::GetDlgItem(m_hWnd, IDOK))
        ::EnableWindow(hOK, GroupUrlOkEnabled(strName, strUrl, m_bNameRequired != FALSE));
}

void CGroupUrlDlg::OnChangeName()
{
    UpdateOkButton();
}

void CGroupUrlDlg::OnChangeUrl()
{
    UpdateOkButton();
}

// Switches the boxes only; m_nDownloadFlags keeps its old value until OK, so Cancel leaves the
// caller's value alone.
void CGroupUrlDlg::OnUseSpecialDownloadControl()
{
    EnableDownloadBoxes(this, m_btnSpecial.GetCheck() == BST_CHECKED);
}

void CGroupUrlDlg::OnOK()
{
    // The default button stays pressable by Enter while disabled: the rule again.
    CString strName, strUrl;
    GetDlgItemText(IDC_GROUP_URL_NAME, strName);
    GetDlgItemText(IDC_GROUP_URL_URL, strUrl);
    if (!GroupUrlOkEnabled(strName, strUrl, m_bNameRequired != FALSE))
        return;
    // Read while the controls still exist, because the base call ends the dialog. The texts arrive
    // in the fields untrimmed, and the callers in this file trim them.
    m_nDownloadFlags = DownloadValueFromBoxes(m_btnSpecial.GetCheck() == BST_CHECKED, ReadDownloadBoxes(this));
    CDialog::OnOK();
}

// ---- CGroupSelectDlg -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGroupSelectDlg, CDialog)

BEGIN_MESSAGE_MAP(CGroupSelectDlg, CDialog)
    ON_BN_CLICKED(IDC_GROUP_SELECT_TIME, OnGetTime)
    ON_BN_CLICKED(IDC_GROUP_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_GROUP_SELECT_NONE, OnSelectNone)
    ON_BN_CLICKED(IDC_GROUP_SELECT_EDIT, OnEdit)
    ON_NOTIFY(NM_DBLCLK, IDC_GROUP_SELECT_LIST, OnListDblClk)
    ON_NOTIFY(UDN_DELTAPOS, IDC_GROUP_SELECT_MOVE, OnMoveItem)
END_MESSAGE_MAP()

GroupClock (*CGroupSelectDlg::s_pfnClock)() = LocalClock;

CGroupSelectDlg::CGroupSelectDlg(CWnd* pParent) : CDialog(IDD_GROUP_SELECT, pParent) {}

void CGroupSelectDlg::MakeBlankName(CString& strName)
{
    // The :: is needed: the method hides the free function of the same name, which takes the list
    // of used names.
    strName = ::MakeBlankName(ColumnTexts(m_wndList));
}

BOOL CGroupSelectDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogGroupSelect");
    CDialog::OnInitDialog();
    // This dialog has no DoDataExchange, so both controls are attached here, before anything below
    // uses them.
    m_wndName.SubclassDlgItem(IDC_GROUP_SELECT_NAME, this);
    m_wndList.SubclassDlgItem(IDC_GROUP_SELECT_LIST, this);

    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                               LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    m_wndList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    // The address column gets what the name leaves, less 30 pixels: a list 480 wide is split into
    // 150 and 300.
    m_wndList.InsertColumn(kColName, LoadText(IDS_SEARCH_COLUMN_NAME), LVCFMT_LEFT, 150);
    m_wndList.InsertColumn(kColUrl, LoadText(IDS_COLUMN_URL), LVCFMT_LEFT, rc.Width() - 180);

    if (CMainFrame* pMain = g_pMainFrame) {
        // The main frame's own count is brought up to date from the tab bar first, and is 0 if the
        // bar has no window. The loop runs by it.
        pMain->m_nTabCount = pMain->m_wndTabBar.m_hWnd ? pMain->m_wndTabBar.GetItemCount() : 0;
        for (int i = 0; i < pMain->m_nTabCount; i++) {
            CChildFrame* pFrame = pMain->GetTabFrame(i);
            // Tabs without a page or an address, and pages already closing, have nothing to save
            // and get no row.
            if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_strUrl.IsEmpty() || pFrame->m_pView->m_bClosing)
                continue;
            InsertRow(m_wndList, m_wndList.GetItemCount(), pFrame->m_strTitle, pFrame->m_pView->m_strUrl, TRUE, -1);
        }
    }
    OnSelectAll();
    // The existing groups are offered too; choosing one makes OnOK append to it.
    for (const CString& strFile : ListGroupFiles(GroupFolder()))
        m_wndName.AddString(GroupName(strFile));
    // Proposes a name and puts the focus on it, so the combo box has to be attached by now.
    OnGetTime();
    return FALSE;   // the focus is on the name
}

// Replaces whatever name is there and selects all of it, so that the next key typed starts a new
// name.
void CGroupSelectDlg::OnGetTime()
{
    m_wndName.SetWindowText(GroupTimeName(s_pfnClock()));
    m_wndName.SetEditSel(0, -1);
    m_wndName.SetFocus();
}

void CGroupSelectDlg::OnSelectAll()
{
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        m_wndList.SetCheck(i, TRUE);
}

void CGroupSelectDlg::OnSelectNone()
{
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        m_wndList.SetCheck(i, FALSE);
}

void CGroupSelectDlg::OnEdit()
{
    EditFirstSelectedRow(this, m_wndList);
}

// Edits the selected row and not the one named in the notice, so without a selection nothing
// happens.
void CGroupSelectDlg::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    OnEdit();
    *pResult = 0;
}

void CGroupSelectDlg::OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    MoveSelectedRow(m_wndList, pNMHDR, pResult);
}

// Appends the checked rows behind the members that the file already has. A refused name or a
// failed write leaves the dialog open with its rows, so the user can try again.
void CGroupSelectDlg::OnOK()
{
    CString strName;
    m_wndName.GetWindowText(strName);
    switch (CheckGroupName(strName)) {
    case GROUP_NAME_BAD_CHARS:
        LngMessageBox(IDS_GROUP_BAD_NAME);
        m_wndName.SetFocus();
        return;
    case GROUP_NAME_EMPTY:
        // No file can be made of it: the user types a name or cancels.
        m_wndName.SetFocus();
        return;
    case GROUP_NAME_OK:
        break;
    }
    CString strFolder = GroupFolder();
    CString strFile = strFolder + strName + ".cgp";
    int n = 0;
    // Counts the members up to the first missing or empty name. With name0 and name1 present n
    // ends at 2, and the first page saved becomes name2.
    for (std::string value; IniReadString(kGroup, Key("name", n), value, strFile) && !value.empty(); n++) {
    }

    BOOL bOk = TRUE;
    {
        // One batch: the pages go into the file together, or the file stays as it was.
        CIniWriteBatch batch;
        // n is 0 for a new file and for one without a usable name0; the section is then set up
        // before the pages go in from index 0.
        if (n == 0)
            bOk = IniWritePrivateProfileSection(kGroup, "\0", strFile);
        // The first failed write ends the loop. Unchecked rows use up no number: with n = 2 and
        // rows 0 and 2 checked, the pages become members 2 and 3, without a gap that would end the
        // count next time.
        for (int i = 0; bOk && i < m_wndList.GetItemCount(); i++) {
            if (m_wndList.GetCheck(i) != 1)
                continue;
            int nDownload = RowDownload(m_wndList, i);
            bOk = IniWritePrivateProfileString(kGroup, Key("name", n), m_wndList.GetItemText(i, kColName), strFile) &&
                  IniWritePrivateProfileString(kGroup, Key("url", n), m_wndList.GetItemText(i, kColUrl), strFile) &&
                  // Keys an earlier member left at this index would give the page their values.
                  IniWritePrivateProfileString(kGroup, Key("state", n), nullptr, strFile) &&
                  IniWritePrivateProfileString(kGroup, Key("download", n),
                                               nDownload != -1 ? (LPCTSTR)DecimalValue(nDownload) : nullptr, strFile);
            n++;
        }
        // The flush stands first in the expression so that it runs after a failed write as well;
        // the other order would skip it.
        bOk = IniFlush(strFile) && bOk;
    }
    if (!bOk) {
        // The write does not tell why it failed. A missing folder gets its own message, and
        // otherwise the name is blamed.
        LngMessageBox(PathExists(strFolder) ? IDS_GROUP_BAD_NAME : IDS_GROUP_PATH_NOT_EXIST);
        return;
    }
    CDialog::OnOK();
}

// ---- CGroupDlg -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGroupDlg, CDialog)

BEGIN_MESSAGE_MAP(CGroupDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_GROUP_GROUPS, OnGroupItemChanged)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_GROUP_GROUPS, OnGroupEndLabelEdit)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_GROUP_MEMBERS, OnMemberBeginDrag)
    ON_NOTIFY(NM_DBLCLK, IDC_GROUP_MEMBERS, OnMemberDblClk)
    ON_NOTIFY(UDN_DELTAPOS, IDC_GROUP_MEMBER_MOVE, OnMoveItem)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_BN_CLICKED(IDC_GROUP_INSERT, OnNewGroup)
    ON_BN_CLICKED(IDC_GROUP_DELETE, OnDeleteGroup)
    ON_BN_CLICKED(IDC_GROUP_MEMBER_INSERT, OnMemberInsert)
    ON_BN_CLICKED(IDC_GROUP_MEMBER_DELETE, OnMemberDelete)
    ON_BN_CLICKED(IDC_GROUP_MEMBER_EDIT, OnMemberEdit)
END_MESSAGE_MAP()

CGroupDlg::CGroupDlg(CWnd* pParent) : CDialog(IDD_GROUP, pParent) {}

// The dialog owns the image of its last drag. Deleting null is harmless when there was no drag.
CGroupDlg::~CGroupDlg()
{
    delete m_pDragImage;
}

void CGroupDlg::DoDataExchange(CDataExchange* pDX)
{
    // Only attaches the controls. OnInitDialog and OnOK carry the settings and the start-up group
    // by hand.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_CLOSE_ALL, m_btnCloseAll);
    DDX_Control(pDX, IDC_GROUP_SHOW_MEMBER, m_btnShowMember);
    DDX_Control(pDX, IDC_GROUP_MEMBER_INSERT, m_btnMemberInsert);
    DDX_Control(pDX, IDC_GROUP_MEMBERS, m_wndMembers);
    DDX_Control(pDX, IDC_GROUP_GROUPS, m_wndGroups);
}

void CGroupDlg::MakeBlankName(CString& strName)
{
    strName = ::MakeBlankName(ColumnTexts(m_wndMembers));
}

// The path is made from the text in the row, so that text must match the file's name at all times.
// A rename therefore changes the row only after the file has moved.
CString CGroupDlg::GroupFile(int nRow) const
{
    return GroupFolder() + m_wndGroups.GetItemText(nRow, 0) + ".cgp";
}

BOOL CGroupDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogGroup");
    CDialog::OnInitDialog();
    // Filling the lists sends item-changed notices as well. The flag keeps them from being taken
    // for clicks that choose a start-up group or switch the members.
    m_bInInit = TRUE;
    // The check boxes must be switched on before the rows come, since SetCheck works on the state
    // images that this style brings.
    for (CListCtrl* pList : {&m_wndGroups, &m_wndMembers})
        pList->SetExtendedStyle(pList->GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect rc;
    m_wndGroups.GetWindowRect(&rc);
    m_wndGroups.InsertColumn(0, "", LVCFMT_LEFT, rc.Width() - 25);
    m_wndMembers.GetWindowRect(&rc);
    m_wndMembers.InsertColumn(kColName, LoadText(IDS_SEARCH_COLUMN_NAME), LVCFMT_LEFT, 100);
    m_wndMembers.InsertColumn(kColUrl, LoadText(IDS_COLUMN_URL), LVCFMT_LEFT, rc.Width() - 125);

    // A working copy that only OK hands back. Renames and deletions of groups reach the disk at
    // once and are not undone by Cancel.
    m_strStartGroup = g_pMainFrame ? g_pMainFrame->m_strStartGroup : CString();
    for (const CString& strFile : ListGroupFiles(GroupFolder())) {
        CString strName = GroupName(strFile);
        int nRow = m_wndGroups.InsertItem(m_wndGroups.GetItemCount(), strName);
        if (nRow >= 0)
            m_wndGroups.SetCheck(nRow, strName == m_strStartGroup);
    }
    m_wndGroups.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The notices are muted, so the first group is loaded by hand. Starting from -1 means that no
    // earlier group is saved and that row 0 is not taken as already shown.
    m_nCurrentGroup = -1;
    SelectGroup(m_wndGroups.GetItemCount() > 0 ? 0 : -1);
    if (m_wndGroups.GetItemCount() == 0)
        m_btnMemberInsert.EnableWindow(FALSE);
    m_bInInit = FALSE;
    if (g_pMainFrame) {
        m_btnShowMember.SetCheck(g_pMainFrame->m_bGroupMenuShowMember ? BST_CHECKED : BST_UNCHECKED);
        m_btnCloseAll.SetCheck(g_pMainFrame->m_bCloseAllBeforeNewGroup ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

void CGroupDlg::SelectGroup(int nRow)
{
    // Changes of a check or of the focus lead here too. Without this test each would save and
    // reload the group shown.
    if (nRow == m_nCurrentGroup)
        return;
    // Has to come before the row number changes and the list is emptied, or the old group would
    // lose its members or they would go into the wrong file.
    if (m_nCurrentGroup >= 0)
        SaveGroup(m_nCurrentGroup);
    m_nCurrentGroup = nRow;
    m_wndMembers.DeleteAllItems();
    if (nRow < 0)
        return;
    for (const GroupEntry& member : ReadGroupDialogMembers(GroupFile(nRow)))
        InsertRow(m_wndMembers, m_wndMembers.GetItemCount(), member.strName, member.strUrl, member.bSelected,
                  member.nDownload);
}

void CGroupDlg::SaveGroup(int nRow)
{
    // A row without a name would stand for a file called just ".cgp".
    if (nRow < 0 || nRow >= m_wndGroups.GetItemCount() || m_wndGroups.GetItemText(nRow, 0).IsEmpty())
        return;
    CString strFile = GroupFile(nRow);
    CIniWriteBatch batch;
    // The section is dropped and written anew from index 0. Otherwise a group cut from three
    // members to two would keep its old name2 and url2.
    IniWritePrivateProfileSection(kGroup, nullptr, strFile);
    for (int i = 0; i < m_wndMembers.GetItemCount(); i++) {
        // Only an unchecked member gets a state key, and only a special download value gets a
        // download key.
        if (m_wndMembers.GetCheck(i) != 1)
            IniWritePrivateProfileString(kGroup, Key("state", i), "0", strFile);
        IniWritePrivateProfileString(kGroup, Key("name", i), m_wndMembers.GetItemText(i, kColName), strFile);
        IniWritePrivateProfileString(kGroup, Key("url", i), m_wndMembers.GetItemText(i, kColUrl), strFile);
        int nDownload = RowDownload(m_wndMembers, i);
        if (nDownload != -1)
            IniWritePrivateProfileString(kGroup, Key("download", i), DecimalValue(nDownload), strFile);
    }
    IniFlush(strFile);
}

void CGroupDlg::OnGroupItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bInInit)
        return;
    const NMLISTVIEW* pInfo = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Picks out real changes of a check box. The state image goes from 1 (unchecked) to 2
    // (checked) or back. A new row gets its first image from 0, and the test of the old state
    // leaves that out.
    if (!m_bSyncingChecks && pInfo->iItem >= 0 && (pInfo->uChanged & LVIF_STATE) &&
        ((pInfo->uNewState ^ pInfo->uOldState) & LVIS_STATEIMAGEMASK) && (pInfo->uOldState & LVIS_STATEIMAGEMASK))
        OnStartUpCheckChanged(pInfo->iItem, (pInfo->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
    // The selection is asked for afresh instead of taken from the notice. When the old row loses
    // it and no other has it yet, SelectGroup(-1) saves and empties the list; the notice of the
    // newly selected row then loads its members.
    SelectGroup(m_wndGroups.GetNextItem(-1, LVNI_SELECTED));
    m_btnMemberInsert.EnableWindow(m_nCurrentGroup >= 0);
}

void CGroupDlg::OnStartUpCheckChanged(int nRow, BOOL bChecked)
{
    // Followed on the change itself, whether a click (before or after the
    // list's click notice) or the space bar made it.
    CString strName = m_wndGroups.GetItemText(nRow, 0);
    if (bChecked)
        m_strStartGroup = strName;
    else if (strName == m_strStartGroup)
        m_strStartGroup.Empty();
    // SetCheck sends item-changed notices of its own. Without the flag each would come back here
    // as if the user had clicked.
    m_bSyncingChecks = TRUE;
    // The boxes follow the name: if A was the start-up group and B is checked, the name is now B
    // and the loop takes the check off A.
    for (int i = 0; i < m_wndGroups.GetItemCount(); i++)
        m_wndGroups.SetCheck(i, !m_strStartGroup.IsEmpty() && m_wndGroups.GetItemText(i, 0) == m_strStartGroup);
    m_bSyncingChecks = FALSE;
}

void CGroupDlg::OnGroupEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The result stays 0, so the list does not take over the typed label itself. The row gets the
    // trimmed name below, once the file has its new name.
    const LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
    // No text: the edit was cancelled.
    if (!item.pszText || item.iItem < 0)
        return;
    CString strNew = item.pszText;
    strNew.Trim();
    if (CheckGroupName(strNew) != GROUP_NAME_OK)
        return;
    CString strOld = m_wndGroups.GetItemText(item.iItem, 0);
    if (strNew == strOld)
        return;
    CString strFolder = GroupFolder();
    // MoveFileA fails if the new name exists, so a rename cannot overwrite another group; the old
    // label then stays. Unsaved member edits are not lost, because the next save takes the path
    // from the new label.
    if (!::MoveFileA(strFolder + strOld + ".cgp", strFolder + strNew + ".cgp"))
        return;
    m_wndGroups.SetItemText(item.iItem, 0, strNew);
    if (strOld == m_strStartGroup)
        m_strStartGroup = strNew;
}

void CGroupDlg::OnNewGroup()
{
    CString strName = MakeNewGroupName(LoadText(IDS_GROUP_NEW_GROUP), ColumnTexts(m_wndGroups));
    CString strFile = GroupFolder() + strName + ".cgp";
    if (!PathExists(strFile)) {
        // The empty file is made at once because the label edit started below renames a file that
        // must exist. CREATE_NEW leaves a file alone that has appeared since the test.
        HANDLE hFile = ::CreateFileA(strFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
            ::CloseHandle(hFile);
    }
    int nRow = m_wndGroups.InsertItem(m_wndGroups.GetItemCount(), strName);
    if (nRow < 0)
        return;
    m_wndGroups.SetCheck(nRow, FALSE);
    // The list needs the focus before EditLabel can open the edit box.
    m_wndGroups.SetFocus();
    // The notice sent by this selection saves the group shown so far and switches to the new one.
    m_wndGroups.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndGroups.EnsureVisible(nRow, FALSE);
    m_wndGroups.EditLabel(nRow);
}

void CGroupDlg::OnDeleteGroup()
{
    int nRow = m_wndGroups.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    if (LngMessageBox(IDS_GROUP_DELETE_CONFIRM, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CString strName = m_wndGroups.GetItemText(nRow, 0);
    // The file goes first; if it cannot be deleted, the row and the members stay as they are.
    if (!::DeleteFileA(GroupFile(nRow)))
        return;
    // Gone with its file: nothing of it is saved again.
    m_nCurrentGroup = -1;
    m_wndGroups.DeleteItem(nRow);
    m_wndMembers.DeleteAllItems();
    if (strName == m_strStartGroup)
        m_strStartGroup.Empty();
    // The next group has moved up into this row and is selected, and the notice loads it. With
    // m_nCurrentGroup still at the old number it would pass for the group already shown. After the
    // last row nothing is selected.
    SelectRow(m_wndGroups, nRow);
}

void CGroupDlg::OnMemberInsert()
{
    if (m_nCurrentGroup < 0)
        return;
    CGroupUrlDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    CString strName = dlg.m_strName;
    strName.Trim();
    if (strName.IsEmpty())
        MakeBlankName(strName);
    CString strUrl = dlg.m_strUrl;
    strUrl.TrimLeft();
    int nSelected = m_wndMembers.GetNextItem(-1, LVNI_SELECTED);
    // The new member goes below the first selected one: with row 1 of 4 selected it becomes row 2.
    // Without a selection it goes to the end.
    int nAt = nSelected >= 0 ? nSelected + 1 : m_wndMembers.GetItemCount();
    int nRow = InsertRow(m_wndMembers, nAt, strName, strUrl, dlg.m_bSelected, dlg.m_nDownloadFlags);
    if (nRow < 0)
        return;
    // Row -1 stands for all rows. If the old selection stayed, Edit, Delete and Move would still
    // act on that row, as they take the first selected one.
    m_wndMembers.SetItemState(-1, 0, LVIS_SELECTED);
    SelectRow(m_wndMembers, nRow);
}

// Shared by the Delete button and a drag that moves a member. It changes the list only; the file
// follows when the group is next saved. The row that moves up is selected, so Delete can be
// pressed repeatedly.
void CGroupDlg::DeleteMemberRow(int nRow)
{
    if (nRow < 0 || nRow >= m_wndMembers.GetItemCount())
        return;
    m_wndMembers.DeleteItem(nRow);
    SelectRow(m_wndMembers, nRow);
}

void CGroupDlg::OnMemberDelete()
{
    DeleteMemberRow(m_wndMembers.GetNextItem(-1, LVNI_SELECTED));
}

void CGroupDlg::OnMemberEdit()
{
    EditFirstSelectedRow(this, m_wndMembers);
}

void CGroupDlg::OnMemberDblClk(NMHDR*, LRESULT* pResult)
{
    OnMemberEdit();
    *pResult = 0;
}

void CGroupDlg::OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    MoveSelectedRow(m_wndMembers, pNMHDR, pResult);
}

void CGroupDlg::OnMemberBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMLISTVIEW* pInfo = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (m_bDragging || pInfo->iItem < 0)
        return;
    // The image of a drag is kept after its end and is freed here at the next one, or in the
    // destructor.
    delete m_pDragImage;
    m_pDragImage = BeginListRowDrag(this, m_wndMembers, pInfo);
    // Without an image no drag has started, so the flag must stay off, or later mouse messages
    // would be taken for a drag.
    if (!m_pDragImage)
        return;
    m_bDragging = TRUE;
    m_nDragItem = pInfo->iItem;
    m_nDropTarget = -1;
    m_pDropWnd = &m_wndGroups;
}

void CGroupDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bDragging) {
        CDialog::OnMouseMove(nFlags, point);
        return;
    }
    // The point is relative to the dialog, while the target is a row of another window, so it is
    // passed on in screen coordinates. The previous target goes in and the new one comes out.
    CPoint pt = point;
    ClientToScreen(&pt);
    m_nDropTarget = TrackListRowDrop(m_wndGroups, pt, m_nDropTarget);
}

void CGroupDlg::EndDrag()
{
    // Cleared before the call, so that a capture change arriving meanwhile finds no drag to end a
    // second time. m_nDropTarget is left for the caller, which still needs it.
    m_bDragging = FALSE;
    EndListRowDrag(this, m_wndGroups, m_nDropTarget);
}

LRESULT CGroupDlg::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // Another window took the mouse: the drag ends where it is, dropping nothing.
    if (m_bDragging && (HWND)lParam != m_hWnd) {
        EndDrag();
        m_nDropTarget = -1;
    }
    return 0;
}

void CGroupDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_bDragging) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndDrag();
    CPoint pt = point;
    ClientToScreen(&pt);
    // Copied before the reset, as the member must be back at -1 on every way out of here.
    int nTarget = m_nDropTarget;
    m_nDropTarget = -1;
    int nRow = m_nDragItem;
    // A drop counts only when the button is released over the group list itself, on a row other
    // than the group shown, with the dragged member still in its list.
    if (::WindowFromPoint(pt) != m_wndGroups.m_hWnd || nTarget < 0 || nTarget == m_nCurrentGroup || nRow < 0 ||
        nRow >= m_wndMembers.GetItemCount())
        return;
    CString strName = m_wndMembers.GetItemText(nRow, kColName);
    CString strUrl = m_wndMembers.GetItemText(nRow, kColUrl);
    int nDownload = RowDownload(m_wndMembers, nRow);
    CString strFile = GroupFile(nTarget);
    // The target group is not on screen, so its file is written directly. A member that is already
    // there counts as held too, and a move may then take it from this group.
    BOOL bHeld = AddToGroupFile(strName, strUrl, m_wndMembers.GetCheck(nRow) == 1, nDownload, strFile) ||
                 GroupFileHasMember(strFile, strName, strUrl, nDownload);
    // Ctrl copies; a move takes the member away only once the other group has it.
    BOOL bCopy = (nFlags & MK_CONTROL) || ::GetKeyState(VK_CONTROL) < 0;
    if (bHeld && !bCopy)
        DeleteMemberRow(nRow);
}

void CGroupDlg::OnOK()
{
    // Groups left earlier were saved by SelectGroup; only the one still selected has rows to
    // write.
    int nRow = m_wndGroups.GetNextItem(-1, LVNI_SELECTED);
    if (nRow >= 0)
        SaveGroup(nRow);
    if (g_pMainFrame) {
        g_pMainFrame->m_strStartGroup = m_strStartGroup;
        g_pMainFrame->m_bGroupMenuShowMember = m_btnShowMember.GetCheck() == BST_CHECKED;
        g_pMainFrame->m_bCloseAllBeforeNewGroup = m_btnCloseAll.GetCheck() == BST_CHECKED;
    }
    CDialog::OnOK();
}
