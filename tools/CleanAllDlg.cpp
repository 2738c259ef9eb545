/*
 * Spreads a bit mask over seven check boxes and gathers it again. OnInitDialog turns m_dwMode into
 * the BOOL members, DoDataExchange moves those to and from the controls, and OnOK rebuilds the
 * mask. The loops pair Boxes(i) with kCleanAllBoxes[i], so both orders must match.
 */
#include "tools/CleanAllDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "tools/core/CleanRules.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CCleanAllDlg, CDialog)

BEGIN_MESSAGE_MAP(CCleanAllDlg, CDialog)
    ON_BN_CLICKED(IDC_CLEAN_ALL_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_CLEAN_ALL_SELECT_NONE, OnSelectNone)
END_MESSAGE_MAP()

CCleanAllDlg::CCleanAllDlg(CWnd* pParent) : CDialog(IDD_CLEAN_ALL, pParent) {}

BOOL* CCleanAllDlg::Boxes(int nIndex)
{
    BOOL* boxes[] = {&m_bCookies, &m_bHistory, &m_bCache, &m_bFormData, &m_bTypedAddress, &m_bTypedSearch, &m_bUndoClose};
    return boxes[nIndex];
}

void CCleanAllDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 7; i++)
        DDX_Check(pDX, kCleanAllBoxes[i].nControl, *Boxes(i));
}

BOOL CCleanAllDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogCleanAll");
    for (int i = 0; i < 7; i++)
        *Boxes(i) = (m_dwMode & kCleanAllBoxes[i].dwBit) ? TRUE : FALSE;
    // The base class puts the members on screen, so they must be set before this call.
    return CDialog::OnInitDialog();
}

void CCleanAllDlg::SetAll(BOOL bChecked)
{
    for (int i = 0; i < 7; i++)
        *Boxes(i) = bChecked;
    UpdateData(FALSE);
}

void CCleanAllDlg::OnSelectAll()
{
    SetAll(TRUE);
}

void CCleanAllDlg::OnSelectNone()
{
    SetAll(FALSE);
}

void CCleanAllDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Built from zero, so a bit that no box stands for does not survive OK.
    m_dwMode = 0;
    for (int i = 0; i < 7; i++) {
        if (*Boxes(i))
            m_dwMode |= kCleanAllBoxes[i].dwBit;
    }
    EndDialog(IDOK);
}
