// The scripts the program runs in loaded pages: the floating-ad script of
// KillFlying.htm, the built-in ad-content and image-reload scripts, and the
// switch that keeps ActiveX controls from being downloaded.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "pages/core/PageScriptRules.h"
#include "res/resource.h"

#include <memory>

CString g_strFlyingScript;
CString g_strFlyingScriptLanguage;
CString g_strAdContentScript;

void CMainFrame::LoadFlyingFilterScript()
{
    CString strPath = theApp.m_strAppDir + "Resource\\KillFlying.htm";
    std::unique_ptr<char[]> pText(ReadWholeFile(strPath));
    CString strText = pText ? pText.get() : "";
    if (IsFlyingScriptLongEnough(strText)) {
        g_strFlyingScript = strText;
        if (ParseScriptBlock(g_strFlyingScript, g_strFlyingScriptLanguage))
            return;
        // The parser has said why; a half-cut block must not run.
    } else {
        CString strMessage;
        LoadLngString(strMessage, IDS_NOT_FIND);
        AfxMessageBox(strMessage + strPath, MB_OK);
    }
    g_strFlyingScript.Empty();
    g_strFlyingScriptLanguage.Empty();
    m_bUseFlyingFilter = FALSE;
}

void CMainFrame::BuildAdContentScript()
{
    if (m_bKillBlank)
        g_strAdContentScript = AdContentScriptText(m_strBlankContent);
    else
        g_strAdContentScript.Empty();
}

// Failures of these scripts are the page's business, never a status text.
void CMainFrame::RunBuiltinScript(const CString& strCode, const CString& strLanguage, CChildFrame* pFrame)
{
    if (strCode.IsEmpty())
        return;
    m_bReportScriptError = FALSE;
    ExecScript(strCode, strLanguage, pFrame);
    m_bReportScriptError = TRUE;
}

void CMainFrame::RunFlyingFilter(CChildFrame* pFrame)
{
    RunBuiltinScript(g_strFlyingScript, g_strFlyingScriptLanguage, pFrame);
}

void CMainFrame::RunAdContentScript(CChildFrame* pFrame)
{
    RunBuiltinScript(g_strAdContentScript, kBuiltinScriptLanguage, pFrame);
}

void CMainFrame::RunReloadImagesScript(CChildFrame* pFrame)
{
    RunBuiltinScript(ReloadImagesScriptText(), kBuiltinScriptLanguage, pFrame);
}

// Pages loaded from now on ask for their download flags again and see it.
void CMainFrame::OnToolsDlctlNoActivexDownload()
{
    m_bDisDownActivex = !m_bDisDownActivex;
}

void CMainFrame::OnUpdateToolsDlctlNoActivexDownload(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bDisDownActivex ? 1 : 0);
}
