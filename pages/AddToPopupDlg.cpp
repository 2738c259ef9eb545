/*
 * Shows an address and a close-page choice for editing; the caller sets the members before DoModal
 * and reads them back after OK.
 */
#include "pages/AddToPopupDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CAddToPopupDlg, CDialog)

CAddToPopupDlg::CAddToPopupDlg(CWnd* pParent) : CDialog(IDD_ADD_TO_POPUP, pParent) {}

void CAddToPopupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The same calls serve both directions, filling the controls and reading them back.
    DDX_Text(pDX, IDC_POPUP_URL, m_strUrl);
    DDX_Check(pDX, IDC_POPUP_CLOSE_PAGE, m_bClosePage);
}

BOOL CAddToPopupDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAddToPopup");
    return CDialog::OnInitDialog();
}
