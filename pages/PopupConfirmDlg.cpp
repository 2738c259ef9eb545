/*
 * Asks the question with an editable address. The caller sets m_strUrl beforehand and reads it
 * back with both check box states after IDOK.
 */
#include "pages/PopupConfirmDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CPopupConfirmDlg, CDialog)

CPopupConfirmDlg::CPopupConfirmDlg(CWnd* pParent) : CDialog(IDD_POPUP_CONFIRM, pParent) {}

void CPopupConfirmDlg::DoDataExchange(CDataExchange* pDX)
{
    // The base exchange goes first, then the three members.
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POPUP_URL, m_strUrl);
    DDX_Check(pDX, IDC_POPUP_NOT_CONFIRM, m_bNotConfirm);
    DDX_Check(pDX, IDC_POPUP_ADD_TO_LIST, m_bAddToList);
}

BOOL CPopupConfirmDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogPopupConfirm");
    return CDialog::OnInitDialog();
}
