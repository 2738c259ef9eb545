/*
 * Edits one favorite's texts and its download value. The texts pass through DoDataExchange, but
 * the value does not: OnInitDialog turns it into check marks, and OnOK turns the marks back into a
 * value.
 */
#include "favorites/AddToFavDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "favorites/DownloadBoxControls.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CAddToFavDlg, CDialog)

BEGIN_MESSAGE_MAP(CAddToFavDlg, CDialog)
    ON_BN_CLICKED(IDC_ADDFAV_SPECIAL, OnSpecialClicked)
END_MESSAGE_MAP()

CAddToFavDlg::CAddToFavDlg(CWnd* pParent) : CDialog(IDD_ADD_TO_FAV, pParent) {}

void CAddToFavDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ADDFAV_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_ADDFAV_NAME, m_strName);
    DDX_Text(pDX, IDC_ADDFAV_URL, m_strUrl);
    DDX_Control(pDX, IDC_ADDFAV_SPECIAL, m_chkSpecial);
}

BOOL CAddToFavDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAddToFav");
    // The base call comes before any use of m_chkSpecial, because it runs the data exchange that
    // attaches the member to its control.
    CDialog::OnInitDialog();
    BOOL bSpecial = (DWORD)m_nDownloadValue != m_dwDefaultValue;
    m_chkSpecial.SetCheck(bSpecial ? BST_CHECKED : BST_UNCHECKED);
    EnableDownloadBoxes(this, bSpecial);
    // Unchecked, the boxes show what the page would do anyway.
    ShowDownloadBoxes(this, bSpecial ? (unsigned)m_nDownloadValue : (unsigned)m_dwDefaultValue);
    // The name is what the user came to type.
    if (CWnd* pName = GetDlgItem(IDC_ADDFAV_NAME)) {
        GotoDlgCtrl(pName);
        // FALSE tells the dialog manager that focus is already placed; TRUE would move it to the
        // first tab stop.
        return FALSE;
    }
    return TRUE;
}

void CAddToFavDlg::OnSpecialClicked()
{
    EnableDownloadBoxes(this, m_chkSpecial.GetCheck() == BST_CHECKED);
}

void CAddToFavDlg::OnOK()
{
    // Read while the controls still exist, since the base OnOK ends the dialog.
    m_nDownloadValue = DownloadValueFromBoxes(m_chkSpecial.GetCheck() == BST_CHECKED, ReadDownloadBoxes(this));
    CDialog::OnOK();
}
