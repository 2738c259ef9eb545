#include "app/AboutDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"

#include <cstdio>
#include <string>

namespace {

// The whole file; "" when it cannot be read.
CString ReadWholeFile(const CString& strPath)
{
    std::string text;
    if (FILE* f = std::fopen(strPath, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return CString(text.data(), (int)text.size());
}

} // namespace

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAbout");
    BOOL bResult = CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_THANKS, ReadWholeFile(theApp.m_strAppDir + "thanks.txt"));
    return bResult;
}

void CPellbrookApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
