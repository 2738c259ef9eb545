#include "options/OptionsDlg.h"

// ---- the page base (first form; the host's work fills it in)

IMPLEMENT_DYNCREATE(CSAPrefsSubDlg, CDialog)

BEGIN_MESSAGE_MAP(CSAPrefsSubDlg, CDialog)
END_MESSAGE_MAP()

CSAPrefsSubDlg::CSAPrefsSubDlg() = default;

CSAPrefsSubDlg::CSAPrefsSubDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

CSAPrefsSubDlg::~CSAPrefsSubDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSAPrefsSubDlg::PreTranslateMessage(MSG* pMsg)
{
    return CDialog::PreTranslateMessage(pMsg);
}

void CSAPrefsSubDlg::OnOK()
{
    EndDialog(IDOK);
}

void CSAPrefsSubDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CSAPrefsSubDlg::RefuseField(int nIDC, LPCTSTR lpszWhy)
{
    ::MessageBoxA(m_hWnd, lpszWhy, m_strPageCaption, MB_ICONEXCLAMATION);
    if (HWND hWnd = ::GetDlgItem(m_hWnd, nIDC))
        ::SetFocus(hWnd);
    return FALSE;
}
