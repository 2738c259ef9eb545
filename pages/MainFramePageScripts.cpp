// Running script text in pages: one script block cut into language and
// body, run in the active page, in every page, or in one page.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageScriptRules.h"
#include "res/resource.h"

BOOL CMainFrame::ParseScriptBlock(CString& strScript, CString& strLanguage)
{
    if (ParseScriptBlockText(strScript, strLanguage) == ScriptBlockResult::Parsed)
        return TRUE;
    LngMessageBox(IDS_SCRIPT_CONTENT_ERROR, MB_OK);
    return FALSE;
}

void CMainFrame::RunScript(CString strScript)
{
    CChildFrame* pActive = GetActiveChildFrame();
    if (!pActive || !pActive->m_pView)
        return;
    CString strLanguage;
    if (!ParseScriptBlock(strScript, strLanguage))
        return;
    if (::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) < 0) {
        // From the last tab: a script that closes its page moves only the tabs after it.
        for (int i = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() - 1 : -1; i >= 0; i--) {
            if (CChildFrame* pFrame = GetTabFrame(i))
                ExecScript(strScript, strLanguage, pFrame);
        }
    } else {
        ExecScript(strScript, strLanguage, pActive);
    }
}

void CMainFrame::RunScriptInFrame(CString strScript, CChildFrame* pFrame)
{
    CString strLanguage;
    if (ParseScriptBlock(strScript, strLanguage))
        ExecScript(strScript, strLanguage, pFrame);
}

void CMainFrame::ExecScript(CString strCode, CString strLanguage, CChildFrame* pFrame)
{
    try {
        CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
        HWND hWndView = pView ? pView->m_hWnd : nullptr;
        if (!hWndView || !::IsWindow(hWndView))
            return;
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : nullptr;
        if (!pWindow)
            return;
        // Windows the script opens are nobody's click.
        pView->m_nLastButton = 2;
        HRESULT hr = E_FAIL;
        bool bThrown = false;
        try {
            hr = pWindow->ExecScript(strCode, strLanguage);
        } catch (...) {
            bThrown = true;
        }
        // The script may have closed its own page.
        if (CWnd::FromHandlePermanent(hWndView) == pView)
            pView->m_nLastButton = 0;
        if (!bThrown && FAILED(hr) && m_bReportScriptError) {
            CString strText;
            LoadLngString(strText, IDS_RUN_SCRIPT_ERROR);
            SetStatusText(strText);
        }
    } catch (...) {
    }
}
