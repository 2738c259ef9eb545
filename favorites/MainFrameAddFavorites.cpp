// Adding and organising favorites: the Add command (menu, Ctrl+D, the side
// bar's button, the tab menu) through the shell's dialog or its UI helper,
// "Add URL Here..." of a folder menu through the program's own dialog, the
// shell's organize dialog, and Import and Export through the page control's
// import/export wizard.
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "base/IniProfile.h"
#include "chrome/SideBarPanel.h"
#include "favorites/AddToFavDlg.h"
#include "favorites/core/AddFavoriteRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <exdisp.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <vector>

namespace {

const GUID kClsidShellUIHelper = {0x64ab4bb7, 0x111e, 0x11d1, {0x8f, 0x79, 0x00, 0xc0, 0x4f, 0xc2, 0xfb, 0xe1}};
const GUID kIidShellUIHelper = {0x729fe2f8, 0x1ea8, 0x11d1, {0x8f, 0x85, 0x00, 0xc0, 0x4f, 0xc2, 0xfb, 0xe1}};

// The first call only measures, terminator included: "abc" needs 4 characters. If the conversion
// fails the one zero in the buffer gives an empty string. The caller owns the result.
BSTR AllocBstr(LPCTSTR lpsz)
{
    int cch = ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, nullptr, 0);
    std::vector<WCHAR> wide(cch > 0 ? (size_t)cch : 1, 0);
    if (cch > 0)
        ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, wide.data(), cch);
    return ::SysAllocString(wide.data());
}

// The function is looked up at run time, so the program starts without it. FALSE means a missing
// library, a missing function or a dialog that was not confirmed. The item list stays the
// caller's.
BOOL SystemAddToFavDlg(HWND hWnd, LPSTR pszPath, UINT cchPath, LPSTR pszName, UINT cchName, const void* pidlFolder)
{
    typedef BOOL(WINAPI * PFN)(HWND, LPSTR, UINT, LPSTR, UINT, LPCITEMIDLIST);
    HMODULE hShell = ::LoadLibraryA("shdocvw.dll");
    if (!hShell)
        return FALSE;
    BOOL bOk = FALSE;
    if (PFN pfn = (PFN)(void*)::GetProcAddress(hShell, "DoAddToFavDlg"))
        bOk = pfn(hWnd, pszPath, cchPath, pszName, cchName, (LPCITEMIDLIST)pidlFolder);
    ::FreeLibrary(hShell);
    return bOk;
}

// The result tells whether the dialog could be called, not whether the user changed anything in
// it.
BOOL SystemOrganizeFavDlg(HWND hWnd, LPCSTR pszFolder)
{
    typedef BOOL(WINAPI * PFN)(HWND, LPSTR);
    HMODULE hShell = ::LoadLibraryA("shdocvw.dll");
    if (!hShell)
        return FALSE;
    BOOL bFound = FALSE;
    if (PFN pfn = (PFN)(void*)::GetProcAddress(hShell, "DoOrganizeFavDlg")) {
        // The function takes a writable buffer, so it gets a copy, cut to 259 characters and the
        // terminator.
        char szFolder[MAX_PATH] = "";
        lstrcpynA(szFolder, pszFolder, MAX_PATH);
        pfn(hWnd, szFolder);
        bFound = TRUE;
    }
    ::FreeLibrary(hShell);
    return bFound;
}

// COM must be initialised on the calling thread. TRUE means that the helper was reached; the
// result of its AddFavorite call is not passed on.
BOOL SystemAddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    IShellUIHelper* pHelper = nullptr;
    if (FAILED(::CoCreateInstance(kClsidShellUIHelper, nullptr, CLSCTX_INPROC_SERVER, kIidShellUIHelper,
                                  (void**)&pHelper)) ||
        !pHelper)
        return FALSE;
    BSTR bstrUrl = AllocBstr(lpszUrl);
    VARIANT varTitle;
    ::VariantInit(&varTitle);
    varTitle.vt = VT_BSTR;
    // From here the variant owns the title, and VariantClear frees it; the address has to be freed
    // separately.
    varTitle.bstrVal = AllocBstr(lpszTitle);
    pHelper->AddFavorite(bstrUrl, &varTitle);
    ::VariantClear(&varTitle);
    ::SysFreeString(bstrUrl);
    pHelper->Release();
    return TRUE;
}

// The shell item list of a folder; the caller frees it with CoTaskMemFree.
HRESULT GetFolderIdList(LPCSTR pszPath, LPITEMIDLIST* ppidl)
{
    *ppidl = nullptr;
    WCHAR szWide[MAX_PATH] = L"";
    ::MultiByteToWideChar(CP_ACP, 0, pszPath, -1, szWide, MAX_PATH);
    // A path too long for the buffer may be left without a terminator, so the last place is set to
    // zero in any case.
    szWide[MAX_PATH - 1] = 0;
    IShellFolder* pDesktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&pDesktop);
    if (FAILED(hr))
        return hr;
    hr = pDesktop->ParseDisplayName(nullptr, nullptr, szWide, nullptr, ppidl, nullptr);
    pDesktop->Release();
    return hr;
}

// A title fixed for the tab goes before the title of the page.
CString PageTitle(CChildFrame* pFrame)
{
    return pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
}

BOOL FileExists(const CString& strFile)
{
    DWORD dwAttributes = ::GetFileAttributesA(strFile);
    // A folder with this name does not count, so it raises no question about replacing.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

const CMainFrame::ShellFavoriteCalls CMainFrame::kSystemShellFavorites = {SystemAddToFavDlg, SystemOrganizeFavDlg,
                                                                          SystemAddFavorite};
// The calls below go through this table, which can be changed; the constant one above keeps the
// system's functions for putting them back.
CMainFrame::ShellFavoriteCalls CMainFrame::s_shellFavorites = {SystemAddToFavDlg, SystemOrganizeFavDlg,
                                                               SystemAddFavorite};

// ---- through the shell

void CMainFrame::ShellAddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    if (!s_shellFavorites.pfnAddFavorite(lpszUrl, lpszTitle))
        return;
    m_nFavoritesChanged = 1;
    // An open favorites panel is refreshed at once; otherwise only the change mark is set.
    if (IsSidePanelShown(IDS_BAND_FAVORITES))
        m_pSideBarPanel->Refresh(FALSE);
}

void CMainFrame::AddToFavorites(CChildFrame* pFrame)
{
    if (!pFrame || !pFrame->m_pView)
        return;
    CString strTitle = PageTitle(pFrame);
    CString strUrl;
    pFrame->m_pView->GetLocationURL(strUrl);
    if (strTitle.IsEmpty() || strUrl.IsEmpty())
        return;
    // With the default folder the shell's helper does the whole job. For a folder of the program's
    // own the dialog is started with that folder's item list.
    if (m_bUseDefaultFavPath) {
        ShellAddFavorite(strUrl, strTitle);
        return;
    }
    CString strFavorites;
    GetFavoritesPath(strFavorites);
    char szPath[MAX_PATH] = "";
    char szName[MAX_PATH] = "";
    // The dialog writes the chosen file's path back into the buffer, so both texts are copied into
    // arrays of the size it is told.
    lstrcpynA(szPath, strFavorites, MAX_PATH);
    lstrcpynA(szName, strTitle, MAX_PATH);
    LPITEMIDLIST pidl = nullptr;
    // The result is not needed: on failure pidl stays null, and the dialog is called without a
    // folder.
    GetFolderIdList(strFavorites, &pidl);
    // Only OK names a file; after Cancel the buffer holds no answer.
    BOOL bOk = s_shellFavorites.pfnAddToFavDlg(m_hWnd, szPath, MAX_PATH, szName, MAX_PATH, pidl);
    if (pidl)
        ::CoTaskMemFree(pidl);
    if (!bOk || !szPath[0])
        return;
    // The dialog only yields a path; the shortcut's address is written here.
    IniWritePrivateProfileString("InternetShortcut", "URL", strUrl, szPath);
    m_nFavoritesChanged = 1;
}

void CMainFrame::OnFavoritesAdd()
{
    AddToFavorites(GetActiveChildFrame());
}

void CMainFrame::OnTabSendFavorite()
{
    // The tab menu may belong to a tab that is not active, so the clicked one is used.
    AddToFavorites(GetTabFrame(m_nClickedTab));
}

void CMainFrame::OnFavoritesOrganize()
{
    CString strFavorites;
    GetFavoritesPath(strFavorites);
    // What was done in the dialog is not reported, so showing it already counts as a change.
    if (s_shellFavorites.pfnOrganizeFavDlg(m_hWnd, strFavorites))
        m_nFavoritesChanged = 1;
}

// The page control's import/export wizard moves favorites both ways; the
// built-in engine has none, and then nothing happens.
void CMainFrame::OnFavoritesImport()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    pFrame->m_pView->SendMessage(WM_COMMAND, ID_FILE_IMPORT_EXPORT);
    // SendMessage returns only after the command was handled, so the mark is set after the wizard.
    // Export sends the same command but sets no mark.
    m_nFavoritesChanged = 1;
}

void CMainFrame::OnFavoritesExport()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView)
        pFrame->m_pView->SendMessage(WM_COMMAND, ID_FILE_IMPORT_EXPORT);
}

// ---- into a folder of the Favorites menu

void CMainFrame::OnFavAddHere(UINT nID)
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    // The command number is an offset into the folder list: ID_FAV_ADD_HERE_FIRST + 2 means its
    // third folder. The list must keep the order the menu was built in. A number past the end
    // gives no position.
    POSITION pos = m_listFavFolders.FindIndex((int)(nID - ID_FAV_ADD_HERE_FIRST));
    if (!pos)
        return;
    CString strFolder = m_listFavFolders.GetAt(pos);
    if (strFolder.Right(1) != "\\")
        strFolder += "\\";
    CString strFavorites;
    GetFavoritesPath(strFavorites);

    CAddToFavDlg dlg(this);
    pFrame->m_pView->GetLocationURL(dlg.m_strUrl);
    dlg.m_strFolder = strFolder.Left(strFavorites.GetLength()).CompareNoCase(strFavorites) == 0
                          ? strFolder.Mid(strFavorites.GetLength())
                          : strFolder;
    dlg.m_strName = ProposeFavoriteName(PageTitle(pFrame));
    // The cast turns a value with all bits set into -1, the form in which the dialogs here say
    // that there is no special download control.
    dlg.m_nDownloadValue = (int)pFrame->m_pView->m_dwDownloadFlags;
    dlg.m_dwDefaultValue = m_dwDefaultProperty;
    if (dlg.DoModal() != IDOK)
        return;
    // Built from the full folder, not from the shortened text shown in the dialog. An empty path
    // means that no file can be made, and nothing is written.
    CString strFile = FavoriteFilePath(strFolder, dlg.m_strName);
    if (strFile.IsEmpty())
        return;
    if (FileExists(strFile)) {
        CString strFormat, strQuestion;
        if (!LoadLngString(strFormat, IDS_FAV_REPLACE))
            strFormat = "%s ?";
        // The question's text has to hold one %s for the file name, as the built-in fallback does.
        strQuestion.Format(strFormat, (LPCTSTR)MakeFavoriteFileName(dlg.m_strName));
        if (MessageBoxText(strQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Marked as changed only when the file was really written.
    if (WriteFavoriteFile(strFile, dlg.m_strUrl, dlg.m_nDownloadValue))
        m_nFavoritesChanged = 1;
}
