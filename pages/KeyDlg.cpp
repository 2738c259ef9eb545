/*
 * Edits the quick key bindings on a working copy, m_strBindings, taken from the main frame at the
 * start. Selecting a list row loads its key into the combo and the edit; Update and Append change
 * the copy and its row through SetBinding. Only OnOK hands the copy back to the main frame and
 * saves it, so cancelling drops the edits. List row, combo index and array index are the same
 * number for a key, so the list must not be sorted or filtered.
 */
#include "pages/KeyDlg.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "pages/core/QuickKeyRules.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CKeyDlg, CDialog)

BEGIN_MESSAGE_MAP(CKeyDlg, CDialog)
    ON_BN_CLICKED(IDC_KEY_UPDATE, OnUpdateKey)
    ON_BN_CLICKED(IDC_KEY_APPEND, OnAppendKey)
    ON_CBN_SELCHANGE(IDC_KEY_COMBO, OnSelectKey)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_KEY_LIST, OnItemChanged)
END_MESSAGE_MAP()

namespace {

enum { kColKey, kColUrl };

} // namespace

CKeyDlg::CKeyDlg(CWnd* pParent) : CDialog(IDD_KEY, pParent) {}

void CKeyDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KEY_COMBO, m_wndKey);
    DDX_Control(pDX, IDC_KEY_URL, m_edtUrl);
    DDX_Control(pDX, IDC_KEY_LIST, m_wndList);
    DDX_Text(pDX, IDC_KEY_URL, m_strUrl);
    DDX_Check(pDX, IDC_KEY_USE_IE_KEY, m_bUseIeKey);
}

BOOL CKeyDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogKey");
    // Done before the base call, whose data exchange shows m_bUseIeKey in the check box.
    // QUICK_KEY_COUNT must not exceed the 12 elements of m_strBindings.
    if (g_pMainFrame) {
        m_bUseIeKey = g_pMainFrame->m_bUseIeKey;
        for (int i = 0; i < QUICK_KEY_COUNT; i++)
            m_strBindings[i] = g_pMainFrame->m_strShortcuts[i];
    }
    CDialog::OnInitDialog();

    // The key names are the same in every language.
    for (int i = 0; i < QUICK_KEY_COUNT; i++)
        m_wndKey.AddString(QuickKeyName(i));

    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CString strKey, strUrl;
    LoadLngString(strKey, IDS_COLUMN_KEY);
    LoadLngString(strUrl, IDS_COLUMN_URL);
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    m_wndList.InsertColumn(kColKey, strKey, LVCFMT_LEFT, 40);
    // For a list 300 wide the address column gets 242, which with the key's 40 leaves 18 pixels
    // free.
    m_wndList.InsertColumn(kColUrl, strUrl, LVCFMT_LEFT, rc.Width() - 58);
    for (int i = 0; i < QUICK_KEY_COUNT; i++) {
        int nRow = m_wndList.InsertItem(i, QuickKeyName(i));
        m_wndList.SetItemText(nRow, kColUrl, m_strBindings[i]);
    }
    EnableUrlAutoComplete(m_edtUrl.m_hWnd);
    return TRUE;
}

CString CKeyDlg::EditText() const
{
    CString text;
    m_edtUrl.GetWindowText(text);
    return text;
}

void CKeyDlg::SetBinding(int nKey, const CString& strBinding)
{
    // GetCurSel gives -1 when no key is chosen, so Update then changes nothing.
    if (nKey < 0 || nKey >= QUICK_KEY_COUNT)
        return;
    m_strBindings[nKey] = strBinding;
    m_wndList.SetItemText(nKey, kColUrl, strBinding);
}

void CKeyDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMLISTVIEW* pNM = (const NMLISTVIEW*)pNMHDR;
    // Only a change of selection; a row's new text (Update, Append) leaves
    // the key and the edit as they are.
    if (!(pNM->uChanged & LVIF_STATE) || !((pNM->uNewState ^ pNM->uOldState) & LVIS_SELECTED))
        return;
    int nRow = pNM->iItem;
    if (nRow >= 0 && nRow < QUICK_KEY_COUNT && (pNM->uNewState & LVIS_SELECTED)) {
        m_wndKey.SetCurSel(nRow);
        m_edtUrl.SetWindowText(m_strBindings[nRow]);
    } else {
        // Text typed but not yet stored by Update or Append is dropped here.
        m_wndKey.SetCurSel(-1);
        m_edtUrl.SetWindowText("");
    }
}

void CKeyDlg::OnSelectKey()
{
    int nKey = m_wndKey.GetCurSel();
    // Only an empty edit is filled, so an address typed or preset beforehand survives the choice
    // of its key.
    if (nKey >= 0 && nKey < QUICK_KEY_COUNT && EditText().IsEmpty())
        m_edtUrl.SetWindowText(m_strBindings[nKey]);
}

void CKeyDlg::OnUpdateKey()
{
    SetBinding(m_wndKey.GetCurSel(), EditText());
}

void CKeyDlg::OnAppendKey()
{
    int nKey = m_wndKey.GetCurSel();
    // Checked here as well, because the array is indexed before SetBinding can refuse -1.
    if (nKey >= 0 && nKey < QUICK_KEY_COUNT)
        SetBinding(nKey, AppendToQuickBinding(m_strBindings[nKey], EditText()));
}

void CKeyDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (g_pMainFrame) {
        for (int i = 0; i < QUICK_KEY_COUNT; i++)
            g_pMainFrame->m_strShortcuts[i] = m_strBindings[i];
        BOOL bSaved = SaveQuickKeyBindings(AfxGetApp()->m_pszProfileName, m_strBindings);
        // Both flags are reduced to TRUE or FALSE first, since two nonzero values such as 1 and 2
        // would compare as different.
        BOOL bUseIeKey = m_bUseIeKey ? TRUE : FALSE;
        if (bUseIeKey != (g_pMainFrame->m_bUseIeKey ? TRUE : FALSE)) {
            g_pMainFrame->m_bUseIeKey = bUseIeKey;
            // WriteSetting stands left of && so that it runs even when the bindings were not
            // saved; bSaved still ends up FALSE.
            bSaved = WriteSetting(Settings::UseIeKey, bUseIeKey) && bSaved;
        }
        if (!bSaved)
            CPellbrookApp::ReportSaveFailure(IDS_QUICKKEY_SAVE_FAILED);
    }
    EndDialog(IDOK);
}
