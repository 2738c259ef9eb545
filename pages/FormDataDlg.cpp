/*
 * Lets the user look through the saved forms and change them: one list has a row for each form,
 * named by its section in the form data file, and the other shows the entries of the selected
 * form. Selecting a form leads through OnFormItemChanged to ShowFormItems, which reads the file
 * again. Edits, the fill password and the auto-submit mark go to the file at once through
 * WriteValue, without waiting for the dialog to close. The main password is kept in the program's
 * settings and the main frame instead, and deleting all forms is handed to the main window as a
 * command.
 */
#include "pages/FormDataDlg.h"

#include "app/AppMessages.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "pages/FormSecrets.h"
#include "pages/InputDlg.h"
#include "pages/PasswordDlg.h"
#include "pages/core/FormFillRules.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CFormDataDlg, CDialog)

BEGIN_MESSAGE_MAP(CFormDataDlg, CDialog)
    ON_BN_CLICKED(IDC_FORM_EDIT_DATA, OnEditData)
    ON_BN_CLICKED(IDC_FORM_DELETE, OnDeleteForm)
    ON_BN_CLICKED(IDC_FORM_DELETE_ALL, OnDeleteAllForm)
    ON_BN_CLICKED(IDC_FORM_MAIN_PASSWORD, OnMainPassword)
    ON_BN_CLICKED(IDC_FORM_FILL_PASSWORD, OnFillPassword)
    ON_BN_CLICKED(IDC_FORM_AUTO_SUBMIT, OnAutoSubmit)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FORM_URL_LIST, OnFormItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_FORM_URL_LIST, OnFormDblClk)
    ON_NOTIFY(NM_DBLCLK, IDC_FORM_ITEM_LIST, OnItemDblClk)
END_MESSAGE_MAP()

namespace {

CString FormFile()
{
    return theApp.m_strFormDataFile;
}

CString Text(UINT nID)
{
    CString s;
    LoadLngString(s, nID);
    return s;
}

// The typed password is dropped as soon as its verifier is made.
BOOL AskNewPassword(CWnd* pParent, CString& strStored, BOOL& bFailed)
{
    // FALSE from this function has two meanings, and bFailed tells them apart: it stays FALSE when
    // the user cancels, which callers pass over in silence, and is TRUE when no verifier could be
    // made.
    bFailed = FALSE;
    CPasswordDlg dlg(pParent);
    dlg.m_bRemember = 0;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    bFailed = !MakeFormPasswordVerifier(GetFormSecrets(), dlg.m_strPassword, strStored);
    // Overwritten before Empty, which would only let go of the buffer with the typed characters
    // still in it.
    SecureZeroMemory(dlg.m_strPassword.GetBuffer(0), dlg.m_strPassword.GetLength());
    dlg.m_strPassword.Empty();
    return !bFailed;
}

} // namespace

CFormDataDlg::CFormDataDlg(CWnd* pParent) : CDialog(IDD_FORM_DATA, pParent) {}

void CFormDataDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FORM_URL_LIST, m_wndFormList);
    DDX_Control(pDX, IDC_FORM_ITEM_LIST, m_wndItemList);
    DDX_Control(pDX, IDC_FORM_AUTO_SUBMIT, m_btnAutoSubmit);
    DDX_Check(pDX, IDC_FORM_ENCRYPT, m_bEncrypt);
}

BOOL CFormDataDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogFormData");
    // The base call runs DoDataExchange, which attaches the list controls to their members; before
    // it, the column and style calls below would have no window to work on.
    CDialog::OnInitDialog();

    CRect rc;
    m_wndItemList.SetExtendedStyle(m_wndItemList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_wndItemList.GetWindowRect(&rc);
    m_wndItemList.InsertColumn(0, Text(IDS_SEARCH_COLUMN_NAME), LVCFMT_LEFT, 100);
    // The two columns together stay 30 pixels short of the list's width: a list 400 wide gets
    // columns of 100 and 270.
    m_wndItemList.InsertColumn(1, Text(IDS_COLUMN_DATA), LVCFMT_LEFT, rc.Width() - 130);

    m_wndFormList.SetExtendedStyle(m_wndFormList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_wndFormList.GetWindowRect(&rc);
    m_wndFormList.InsertColumn(0, Text(IDS_COLUMN_URL), LVCFMT_LEFT, rc.Width() - 25);
    m_wndFormList.InsertColumn(1, "", LVCFMT_LEFT, 0);
    ListFormDataSectionsOf(&m_wndFormList, FormFile());
    m_wndFormList.RenumberItemData();
    return TRUE;
}

BOOL CFormDataDlg::MarkedSection(CString& strSection) const
{
    // Takes the first selected row. With none selected the result is FALSE and strSection is left
    // as it was, so callers stop before asking the user anything.
    int nRow = m_wndFormList.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return FALSE;
    strSection = m_wndFormList.GetItemText(nRow, 0);
    return TRUE;
}

BOOL CFormDataDlg::WriteValue(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue)
{
    // A null key with a null value removes the whole section, which is how OnDeleteForm uses it. A
    // failed write is reported here, so callers only have to skip their own follow-up.
    if (IniWritePrivateProfileString(lpszSection, lpszKey, lpszValue, FormFile()))
        return TRUE;
    ShowFailure();
    return FALSE;
}

void CFormDataDlg::ShowFailure()
{
    LngMessageBox(IDS_FORM_SAVE_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CFormDataDlg::ShowFormItems(int nRow)
{
    // Emptied before the row is checked, so that a row out of range leaves no entries of an
    // earlier form on show.
    m_wndItemList.DeleteAllItems();
    if (nRow < 0 || nRow >= m_wndFormList.GetItemCount())
        return;
    CString strSection = m_wndFormList.GetItemText(nRow, 0);
    CString strFile = FormFile();
    int i = 0;
    for (const FormEntry& e : FormDialogRows(strFile, strSection)) {
        int nItem = m_wndItemList.InsertItem(i++, e.strName);
        if (nItem >= 0)
            m_wndItemList.SetItemText(nItem, 1, e.strValue);
    }
    const std::vector<FormEntry> section = ReadFormSection(strFile, strSection);
    const FormEntry* pSubmit = FindFormEntry(section, "FormAutoSubmit");
    // Only a value beginning with "1" checks the box. A missing entry and an empty value both
    // leave it unchecked.
    m_btnAutoSubmit.SetCheck(pSubmit && pSubmit->strValue[0] == '1' ? BST_CHECKED : BST_UNCHECKED);
    m_wndItemList.RenumberItemData();
}

void CFormDataDlg::OnFormItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pItem = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // The list notifies for the row losing the selection as well as for the one gaining it. Going
    // from row 2 to row 5, the notice for row 2 no longer matches the selected row and is dropped;
    // the one for row 5 fills the entries.
    if ((pItem->uChanged & LVIF_STATE) && pItem->iItem == m_wndFormList.GetNextItem(-1, LVNI_SELECTED))
        ShowFormItems(pItem->iItem);
    *pResult = 0;
}

void CFormDataDlg::OnEditData()
{
    CString strSection;
    int nItem = m_wndItemList.GetNextItem(-1, LVNI_SELECTED);
    if (nItem < 0 || !MarkedSection(strSection))
        return;
    CString strName = m_wndItemList.GetItemText(nItem, 0);
    CString strOld = m_wndItemList.GetItemText(nItem, 1);
    CInputDlg dlg(this);
    dlg.m_strPrompt = Text(IDS_INPUT_FORM_ITEM_DATA);
    dlg.m_strText = strOld;
    // An unchanged text ends here. The list holds values as stored, so going on would store an
    // already protected value as if it had just been typed.
    if (dlg.DoModal() != IDOK || dlg.m_strText == strOld)
        return;
    CMainFrame* pMain = g_pMainFrame;
    // A value that was protected stays so even with the frame's option off; a plain one becomes
    // protected once the option is on.
    BOOL bProtect = IsProtectedFormValue(strOld) || (pMain && pMain->m_bEncryptStringItem);
    CString strStored;
    if (!StoreFormText(GetFormSecrets(), dlg.m_strText, bProtect != FALSE, strStored)) {
        ShowFailure();
        return;
    }
    if (WriteValue(strSection, strName, strStored))
        m_wndItemList.SetItemText(nItem, 1, strStored);
}

void CFormDataDlg::OnItemDblClk(NMHDR*, LRESULT* pResult)
{
    OnEditData();
    *pResult = 0;
}

void CFormDataDlg::OnDeleteForm()
{
    int nRow = m_wndFormList.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    CString strSection = m_wndFormList.GetItemText(nRow, 0);
    if (!WriteValue(strSection, nullptr, nullptr))
        return;
    m_wndFormList.DeleteItem(nRow);
    m_wndItemList.DeleteAllItems();
    m_btnAutoSubmit.SetCheck(BST_UNCHECKED);
    int nCount = m_wndFormList.GetItemCount();
    if (nCount == 0)
        return;
    // After the last row is deleted the selection moves up: with row 3 gone and three rows left,
    // row 2 is taken. Otherwise the row that moved into the gap is selected.
    if (nRow >= nCount)
        nRow = nCount - 1;
    m_wndFormList.EnsureVisible(nRow, FALSE);
    // This change of state also sends LVN_ITEMCHANGED, and OnFormItemChanged then fills the entry
    // list and the auto-submit box for the new row.
    m_wndFormList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndFormList.SetFocus();
}

void CFormDataDlg::OnDeleteAllForm()
{
    if (LngMessageBox(IDS_CONFIRM_DELETE_ALL_FORMS, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_COMMAND, ID_TOOLS_CLEAN_FORM_DATA, 0);
    m_wndFormList.DeleteAllItems();
    m_wndItemList.DeleteAllItems();
    m_btnAutoSubmit.SetCheck(BST_UNCHECKED);
}

void CFormDataDlg::OnFillPassword()
{
    CString strSection, strStored;
    BOOL bFailed = FALSE;
    if (!MarkedSection(strSection))
        return;
    if (!AskNewPassword(this, strStored, bFailed)) {
        if (bFailed)
            ShowFailure();
        return;
    }
    WriteValue(strSection, "FormFillPwd", strStored);
}

void CFormDataDlg::OnMainPassword()
{
    CMainFrame* pMain = g_pMainFrame;
    CString strStored;
    BOOL bFailed = FALSE;
    if (!pMain)
        return;
    if (!AskNewPassword(this, strStored, bFailed)) {
        if (bFailed)
            ShowFailure();
        return;
    }
    // Verifiers are salted, so only an empty one can equal the old.
    if (strStored == pMain->m_strFormMainPwd)
        return;
    // Stored first: should that fail, the frame keeps the old verifier and still agrees with the
    // settings.
    if (!WriteSetting(Settings::FormMainPwd, strStored)) {
        ShowFailure();
        return;
    }
    pMain->m_strFormMainPwd = strStored;
}

void CFormDataDlg::OnAutoSubmit()
{
    CString strSection;
    if (!MarkedSection(strSection))
        return;
    WriteValue(strSection, "FormAutoSubmit", m_btnAutoSubmit.GetCheck() == BST_CHECKED ? "1" : "0");
}

void CFormDataDlg::OnFormDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CString strSection;
    if (!MarkedSection(strSection))
        return;
    CInputDlg dlg(this);
    dlg.m_strPrompt = Text(IDS_COLUMN_URL);
    // The section name serves as the address to open. The user may alter it first, which changes
    // only where the page goes and not the saved form.
    dlg.m_strText = strSection;
    if (dlg.DoModal() != IDOK)
        return;
    if (CMainFrame* pMain = g_pMainFrame)
        pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, dlg.m_strText, nullptr, FALSE);
}
