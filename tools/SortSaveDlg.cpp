// Stand-in until the dialog is built: answers Cancel, so that nothing is saved.
#include "tools/SortSaveDlg.h"

IMPLEMENT_DYNAMIC(CSortSaveDlg, CDialog)

INT_PTR (*CSortSaveDlg::s_pfnAnswer)(CSortSaveDlg& dlg) = nullptr;

CSortSaveDlg::CSortSaveDlg(CWnd* pParent) : CDialog(317, pParent) {}

INT_PTR CSortSaveDlg::DoModal()
{
    if (s_pfnAnswer)
        return s_pfnAnswer(*this);
    return IDCANCEL;
}

BOOL CSortSaveDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CSortSaveDlg::OnOK() { CDialog::OnOK(); }
