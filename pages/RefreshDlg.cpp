/*
 * Asks for a whole number of seconds and hands it back in m_nSeconds.
 */
#include "pages/RefreshDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CRefreshDlg, CDialog)

CRefreshDlg::CRefreshDlg(CWnd* pParent) : CDialog(IDD_REFRESH, pParent) {}

void CRefreshDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REFRESH_SECONDS, m_nSeconds);
    // On saving, this tests the number DDX_Text has just stored, so it must come second.
    DDV_MinMaxInt(pDX, m_nSeconds, 1, 10000);
}

BOOL CRefreshDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogRefresh");
    return CDialog::OnInitDialog();
}
