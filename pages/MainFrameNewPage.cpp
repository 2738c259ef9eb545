// The commands that open a new page from something at hand (the current
// address, the selection, the links in it, the site root, the level above,
// the home page, the Open dialog, dropped files), the Up commands that go a
// level up in place, and the switches of how new pages open.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/core/UrlUtil.h"
#include "pages/OpenFileDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/NewPageRules.h"
#include "res/resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace {

bool KeyHeld(int vk)
{
    return ::GetKeyState(vk) < 0;
}

} // namespace

// ---- helpers shared with other features ----------------------------------------------------

BOOL CMainFrame::ResolveShortcut(LPCTSTR lpszLinkFile, LPTSTR lpszPath)
{
    if (!lpszLinkFile || !lpszPath)
        return FALSE;
    lpszPath[0] = '\0';
    IShellLinkA* pLink = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&pLink)))
        return FALSE;
    BOOL bResolved = FALSE;
    IPersistFile* pFile = nullptr;
    if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void**)&pFile))) {
        int cch = ::MultiByteToWideChar(CP_ACP, 0, lpszLinkFile, -1, nullptr, 0);
        std::vector<WCHAR> wide(cch > 0 ? (size_t)cch : 1, L'\0');
        if (cch > 0)
            ::MultiByteToWideChar(CP_ACP, 0, lpszLinkFile, -1, wide.data(), cch);
        // No window: a link whose target cannot be found fails instead of asking the user.
        if (cch > 0 && SUCCEEDED(pFile->Load(wide.data(), STGM_READ)) &&
            SUCCEEDED(pLink->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH))) {
            char szTarget[MAX_PATH] = "";
            WIN32_FIND_DATAA fd;
            // The system's resolver may report success for a target that is gone.
            if (pLink->GetPath(szTarget, MAX_PATH, &fd, 0) == S_OK && szTarget[0] &&
                ::GetFileAttributesA(szTarget) != INVALID_FILE_ATTRIBUTES) {
                lstrcpynA(lpszPath, szTarget, MAX_PATH);
                bResolved = TRUE;
            }
        }
        pFile->Release();
    }
    pLink->Release();
    return bResolved;
}

BOOL CMainFrame::IsImageFile(LPCTSTR lpszPath)
{
    return IsImageFileName(lpszPath ? lpszPath : "");
}

CString CMainFrame::ActivePageUrl()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    return pFrame && pFrame->m_pView ? pFrame->m_pView->m_strUrl : CString();
}

// ---- new pages from the current page -------------------------------------------------------

void CMainFrame::OnFileNewCurrent()
{
    CString strUrl = ActivePageUrl();
    if (strUrl.IsEmpty())
        strUrl = "about:blank";
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, m_bActiveFileNew);
}

void CMainFrame::OnFileNewSelectedText()
{
    CString strText;
    GetSelectedText(strText);
    if (!strText.IsEmpty())
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strText, nullptr, m_bActiveFileNew);
}

void CMainFrame::OnFileNewSelectedLinks()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
    if (!pDoc)
        return;
    PagePtr<IPageSelection> pSelection = pDoc->GetSelection();
    PagePtr<IPageTextRange> pSelected = pSelection ? pSelection->CreateRange() : PagePtr<IPageTextRange>();
    PagePtr<IPageElement> pBody = pDoc->GetBody();
    PagePtr<IPageTextRange> pLinkRange = pBody ? pBody->CreateTextRange() : PagePtr<IPageTextRange>();
    PagePtr<IPageElementCollection> pLinks = pDoc->GetLinks();
    if (!pSelected || !pLinkRange || !pLinks)
        return;
    // Addresses first: opening a page may change what the active page is.
    std::vector<CString> urls;
    long nLinks = pLinks->GetLength();
    for (long i = 0; i < nLinks; i++) {
        PagePtr<IPageElement> pLink = pLinks->Item(i);
        if (!pLink || FAILED(pLinkRange->MoveToElementText(pLink.get())))
            continue;
        if (!pSelected->InRange(pLinkRange.get()))
            continue;
        CString strUrl = pLink->GetHref();
        strUrl.Trim();
        urls.push_back(strUrl);
    }
    for (const CString& strUrl : urls)
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, m_bActiveFileNew);
}

void CMainFrame::OnFileNewCurrentRoot()
{
    CString strRoot = GetSiteRootUrl(ActivePageUrl());
    if (!strRoot.IsEmpty())
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strRoot, nullptr, m_bActiveFileNew);
}

void CMainFrame::OnFileNewCurrentUp()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    CString strUrl = pFrame->m_pView->m_strUrl;
    CString strUp = GetUpLevelUrl(strUrl);
    if (strUp != strUrl)
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUp, nullptr, m_bActiveFileNew);
}

void CMainFrame::OnViewGoHome()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView && !g_bHomeInNewWindow)
        pFrame->m_pView->GoHome();
    else
        OnFileNewHome();
}

void CMainFrame::OnFileNewWindow()
{
    if (UINT nID = NewWindowCommand(m_nNewWindow))
        SendMessage(WM_COMMAND, nID);
}

// ---- Up in place ---------------------------------------------------------------------------

void CMainFrame::OpenUpAddress(const CString& strUp, BOOL bNewPage)
{
    if (UpOpenKind(strUp, m_bOpenFolderOut != FALSE) == UpOpen::Shell) {
        ShellOpen(strUp);
        return;
    }
    if (bNewPage) {
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUp, nullptr, FALSE);
        return;
    }
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView)
        pFrame->m_pView->Navigate(strUp);
}

void CMainFrame::OnViewGoUp()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    CString strUrl = pFrame->m_pView->m_strUrl;
    CString strUp = GetUpLevelUrl(strUrl);
    if (strUp == strUrl)
        return;
    OpenUpAddress(strUp, g_bLinkInNewWindow);
}

void CMainFrame::OnGoUp(UINT nID)
{
    // Keys, gestures and page scripts can send any id of the range; only the
    // entries of the last Up menu name an address.
    UINT nEntry = nID - ID_GO_UP_FIRST;
    if (nEntry >= sizeof(g_strUpUrls) / sizeof(g_strUpUrls[0]))
        return;
    CString strUp = g_strUpUrls[nEntry];
    CChildFrame* pFrame = GetActiveChildFrame();
    if (strUp.IsEmpty() || !pFrame || !pFrame->m_pView)
        return;
    OpenUpAddress(strUp, KeyHeld(VK_CONTROL));
}

// ---- the Open dialog -----------------------------------------------------------------------

void CMainFrame::OnFileOpenUrl()
{
    COpenFileDlg dlg(this);
    dlg.m_bOpenInNew = m_bOpenInNew;
    dlg.m_bDirectOpen = m_bDirectOpenFile;
    if (dlg.DoModal() != IDOK)
        return;
    m_bOpenInNew = dlg.m_bOpenInNew;
    m_bDirectOpenFile = dlg.m_bDirectOpen;
    CString strUrl = dlg.m_strUrl;
    if (strUrl.IsEmpty() || TryOpenOutside(strUrl))
        return;
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView || dlg.m_bOpenInNew)
        pFrame = OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, nullptr, nullptr, TRUE);
    if (!pFrame || !pFrame->m_pView)
        return;
    // Straight to the address: a file of the user's own is no page for the web proxy.
    pFrame->m_pView->m_strUrl = strUrl;
    pFrame->m_pView->Navigate2(strUrl);
}

// ---- dropped files -------------------------------------------------------------------------

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    BOOL bShift = KeyHeld(VK_SHIFT);
    ShortcutResolver resolve = [](const CString& strLink, CString& strTarget) {
        char szTarget[MAX_PATH];
        if (!ResolveShortcut(strLink, szTarget))
            return false;
        strTarget = szTarget;
        return true;
    };
    UINT nFiles = ::DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < nFiles; i++) {
        UINT cch = ::DragQueryFileA(hDropInfo, i, nullptr, 0);
        std::vector<char> name((size_t)cch + 1, '\0');
        ::DragQueryFileA(hDropInfo, i, name.data(), cch + 1);
        CString strUrl = DroppedFileAddress(name.data(), resolve);
        // A shortcut without an address opens nothing; a script address would
        // run in the site a page shows.
        if (strUrl.IsEmpty() || IsScriptOrMailAddress(strUrl))
            continue;
        CChildFrame* pFrame = bShift ? GetActiveChildFrame() : nullptr;
        if (pFrame && pFrame->m_pView) {
            pFrame->m_pView->Navigate2(strUrl);
            pFrame->m_pView->m_nProgress = 0;
        } else {
            OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, !bShift);
        }
    }
    ::DragFinish(hDropInfo);
}

// ---- how new pages open --------------------------------------------------------------------

void CMainFrame::OnOpenLinksInNewWindow()
{
    g_bLinkInNewWindow = !g_bLinkInNewWindow;
}

void CMainFrame::OnUpdateOpenLinksInNewWindow(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bLinkInNewWindow ? 1 : 0);
}

void CMainFrame::OnActivateNewWindow()
{
    m_bActiveNew = !m_bActiveNew;
}

void CMainFrame::OnUpdateActivateNewWindow(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bActiveNew ? 1 : 0);
}

void CMainFrame::OnNewToNext()
{
    m_nNewSequence = NextNewSequence(m_nNewSequence);
}

void CMainFrame::OnUpdateNewToNext(CCmdUI* pCmdUI)
{
    SetCmdUICheck(pCmdUI, m_nNewSequence == 1 ? 1 : 0);
}
