/*
 * Fills the about box as it opens, translating it first when a language file is in use, and runs
 * it modally from the menu command.
 */
#include "app/AboutDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "res/resource.h"

#include <memory>

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAbout");
    BOOL bResult = CDialog::OnInitDialog();
    // A file that cannot be read leaves the box empty.
    std::unique_ptr<char[]> pThanks(ReadWholeFile(theApp.m_strAppDir + "thanks.txt"));
    // pThanks frees the buffer on return, after the control has taken its text.
    SetDlgItemText(IDC_ABOUT_THANKS, pThanks ? pThanks.get() : "");
    return bResult;
}

void CPellbrookApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
