// The main frame's small commands: help, a new copy of the program, text
// size, complete refresh, scrolling, the link under the pointer, the Encode
// button, the Auto Hide check, resetting the favorites order, and the
// question some commands and page scripts must pass.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "app/core/FrameCommandRules.h"
#include "engine/PageEngine.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <shellapi.h>

const char* CMainFrame::s_pszFavoritesOrderKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites\\";

namespace {

BOOL StartProgramCopy(LPCTSTR lpszFile)
{
    return (INT_PTR)::ShellExecuteA(nullptr, "open", lpszFile, nullptr, ".", SW_SHOW) > 32;
}

CPellbrookView* ActivePage(CMainFrame* pMain)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    return pFrame ? pFrame->m_pView : nullptr;
}

// The key's press and its release: a key left down would repeat, and
// every later key would read as a chord with it.
void PressKey(BYTE vk)
{
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = (WORD)::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

} // namespace

BOOL (*CMainFrame::s_pfnStartProgramCopy)(LPCTSTR lpszFile) = StartProgramCopy;

BOOL CMainFrame::ConfirmCommand(UINT nID)
{
    CString strPrefix;
    LoadLngString(strPrefix, IDS_CONFIRM_COMMAND);
    CString strName;
    GetCommandName(strName, nID);
    return MessageBoxText(ConfirmCommandQuestion(strPrefix, strName), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMainFrame::OnHelpContents()
{
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, theApp.m_strAppDir + "KorvaloHelp.htm", nullptr, FALSE);
}

void CMainFrame::OnHelpForum()
{
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, kForumUrl, nullptr, FALSE);
}

void CMainFrame::OnHelpHomepage()
{
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, kHomePageUrl, nullptr, FALSE);
}

void CMainFrame::OnFileNewInstance()
{
    char szModule[MAX_PATH];
    DWORD nModule = ::GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    if (nModule == 0 || nModule >= MAX_PATH || !s_pfnStartProgramCopy(szModule))
        LngMessageBox(IDS_FAIL_RUN_UTILITY, MB_OK);
}

void CMainFrame::StepTextSizeOfActivePage(BOOL bLarger)
{
    CPellbrookView* pView = ActivePage(this);
    if (!pView)
        return;
    int nSize = StepTextSize(pView->m_nTextSize, bLarger != FALSE);
    if (nSize < 0)
        return;
    pView->m_nTextSize = nSize;
    // New pages take it, and "DefFontSize" keeps it.
    g_nDefFontSize = nSize;
    VARIANT vaZoom;
    ::VariantInit(&vaZoom);
    vaZoom.vt = VT_I4;
    vaZoom.lVal = TextSizeZoom(nSize);
    pView->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &vaZoom, nullptr);
}

void CMainFrame::OnViewTextsizeIncrease()
{
    StepTextSizeOfActivePage(TRUE);
}

void CMainFrame::OnViewTextsizeDecrease()
{
    StepTextSizeOfActivePage(FALSE);
}

void CMainFrame::OnViewRefreshCompletely()
{
    CPellbrookView* pView = ActivePage(this);
    if (!pView)
        return;
    pView->m_bForbidNavigate = FALSE;
    pView->Refresh2(REFRESH_COMPLETELY);
}

// The focused window, the page as a rule, takes the keys as the user's own.
void CMainFrame::OnViewScrollPageUp()
{
    PressKey(VK_PRIOR);
}

void CMainFrame::OnViewScrollPageDown()
{
    PressKey(VK_NEXT);
}

void CMainFrame::OnViewScrollPageTop()
{
    PressKey(VK_HOME);
}

void CMainFrame::OnViewScrollPageBottom()
{
    PressKey(VK_END);
}

void CMainFrame::OnViewScrollPageLeft()
{
    if (CPellbrookView* pView = ActivePage(this))
        pView->ScrollPageHorz(TRUE);
}

void CMainFrame::OnViewScrollPageRight()
{
    if (CPellbrookView* pView = ActivePage(this))
        pView->ScrollPageHorz(FALSE);
}

// The view knows how each of the three opens the link.
void CMainFrame::OnToolsOpenLink()
{
    if (CPellbrookView* pView = ActivePage(this))
        pView->RunMouseCommand(ID_TOOLS_OPEN_LINK);
}

void CMainFrame::OnToolsOpenLinkForeground()
{
    if (CPellbrookView* pView = ActivePage(this))
        pView->RunMouseCommand(ID_TOOLS_OPEN_LINK_FOREGROUND);
}

void CMainFrame::OnToolsOpenLinkBackground()
{
    if (CPellbrookView* pView = ActivePage(this))
        pView->RunMouseCommand(ID_TOOLS_OPEN_LINK_BACKGROUND);
}

void CMainFrame::OnViewEncode()
{
    if (m_nDefaultCharSet)
        OnEncoding((UINT)m_nDefaultCharSet);
}

void CMainFrame::OnUpdateViewAutoHide(CCmdUI* pCmdUI)
{
    SetCmdUICheck(pCmdUI, m_bAutoHide ? 1 : 0);
}

void CMainFrame::OnFavoritesResetOrder()
{
    if (!ConfirmCommand(ID_FAVORITES_RESET_ORDER))
        return;
    RegDeleteKeyTree(HKEY_CURRENT_USER, s_pszFavoritesOrderKey);
    m_nFavoritesChanged = 1;
}
