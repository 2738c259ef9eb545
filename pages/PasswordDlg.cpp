#include "pages/PasswordDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CPasswordDlg, CDialog)

CPasswordDlg::CPasswordDlg(CWnd* pParent) : CDialog(IDD_PASSWORD, pParent) {}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_Check(pDX, IDC_PASSWORD_REMEMBER, m_bRemember);
}

BOOL CPasswordDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogPassword");
    BOOL bShowRemember = m_bRemember;
    CDialog::OnInitDialog();
    if (!bShowRemember) {
        if (CWnd* pRemember = GetDlgItem(IDC_PASSWORD_REMEMBER))
            pRemember->ShowWindow(SW_HIDE);
    }
    return TRUE;
}
