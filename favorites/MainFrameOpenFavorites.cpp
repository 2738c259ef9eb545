// Opening favorites from the menus and bars: one item (a favorite or a group
// member), every link of a folder through the open queue, and the address a
// highlighted item shows in the status bar.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "chrome/OwnerDrawMenu.h"
#include "favorites/core/OpenFavoriteRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

// OnFavItem falls back on this path when the chosen command has no owner-drawn record in the main
// menu, or a record without text.
CString g_strSelectedMenuPath;

namespace {

// The record of the owner-drawn item with this command anywhere in the menu tree.
COwnerDrawItem* FindOwnerDrawRecord(HMENU hMenu, UINT nID)
{
    // Depth first, and the first match wins. A failed count of -1 skips the loop, so a bad menu
    // handle ends in nullptr.
    if (!hMenu)
        return nullptr;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_FTYPE;
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii))
            continue;
        // An entry that opens a submenu is searched but its own ID is never compared. Only an
        // owner-drawn entry is accepted, because the cast below is valid for its item data alone.
        if (mii.hSubMenu) {
            if (COwnerDrawItem* pFound = FindOwnerDrawRecord(mii.hSubMenu, nID))
                return pFound;
        } else if (mii.wID == nID && (mii.fType & MFT_OWNERDRAW) && mii.dwItemData) {
            return reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        }
    }
    return nullptr;
}

CString ReadShortcutUrl(const CString& strFile)
{
    // Room for kMaxFavoriteUrl bytes and the terminator. A missing URL key gives "", which the
    // callers that open pages take as nothing to open.
    std::vector<char> buffer(kMaxFavoriteUrl + 1, '\0');
    IniGetPrivateProfileString("InternetShortcut", "URL", "", buffer.data(), (DWORD)buffer.size(), strFile);
    return CString(buffer.data());
}

int ReadShortcutProperty(const CString& strFile)
{
    std::string value;
    if (!IniReadString("InternetShortcut", "Property", value, strFile))
        return DOWNLOAD_FLAGS_NONE;
    return ParseDownloadProperty(value.c_str());
}

// Like CMainFrame::ResolveShortcut, but tells a link to a shell item (no
// file behind it) from one that cannot be followed.
LinkResolution ResolveFavoriteLink(const CString& strLink, CString& strTarget)
{
    strTarget.Empty();
    IShellLinkA* pLink = nullptr;
    // COM must already be initialized on the calling thread; otherwise creation fails and the link
    // counts as Failed.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&pLink)))
        return LinkResolution::Failed;
    LinkResolution resolution = LinkResolution::Failed;
    IPersistFile* pFile = nullptr;
    if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void**)&pFile))) {
        // The length -1 makes the count include the terminator, so the wide string needs no
        // further ending. IPersistFile takes wide paths only.
        int cch = ::MultiByteToWideChar(CP_ACP, 0, strLink, -1, nullptr, 0);
        std::vector<WCHAR> wide(cch > 0 ? (size_t)cch : 1, L'\0');
        if (cch > 0)
            ::MultiByteToWideChar(CP_ACP, 0, strLink, -1, wide.data(), cch);
        // No window: a link whose target is gone fails instead of asking the user.
        if (cch > 0 && SUCCEEDED(pFile->Load(wide.data(), STGM_READ)) &&
            SUCCEEDED(pLink->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH))) {
            char szTarget[MAX_PATH] = "";
            WIN32_FIND_DATAA fd;
            HRESULT hr = pLink->GetPath(szTarget, MAX_PATH, &fd, 0);
            // GetPath answers S_FALSE, which still passes SUCCEEDED, when the link has no file
            // path. Hence the exact test for S_OK here and the looser one in the branch below.
            if (hr == S_OK && szTarget[0]) {
                // The system's resolver may report success for a target that is gone.
                if (::GetFileAttributesA(szTarget) != INVALID_FILE_ATTRIBUTES) {
                    strTarget = szTarget;
                    resolution = LinkResolution::Path;
                }
            } else if (SUCCEEDED(hr)) {
                // An item list without a path marks a shell item such as a virtual folder. The
                // list belongs to the caller and is needed only as proof, so it is freed at once.
                LPITEMIDLIST pidl = nullptr;
                if (SUCCEEDED(pLink->GetIDList(&pidl)) && pidl) {
                    resolution = LinkResolution::NoPath;
                    ::CoTaskMemFree(pidl);
                }
            }
        }
        pFile->Release();
    }
    pLink->Release();
    return resolution;
}

} // namespace

void CMainFrame::OnFavItem(UINT nID)
{
    CMenu* pMainMenu = GetMainMenu();
    COwnerDrawItem* pItem = pMainMenu ? FindOwnerDrawRecord(pMainMenu->m_hMenu, nID) : nullptr;
    CString strPath = pItem && pItem->m_pszText2 && *pItem->m_pszText2 ? CString(pItem->m_pszText2)
                                                                      : g_strSelectedMenuPath;
    if (strPath.IsEmpty())
        return;
    // Favorites are told from group members by the command range alone.
    BOOL bFavorite = nID >= ID_FAV_ITEM_FIRST && nID <= ID_FAV_ITEM_LAST;
    BOOL bUrlFile = IsUrlFileName(strPath);
    if (bUrlFile) {
        // Read at each use: the file may have changed since the menu was built.
        if (pItem)
            pItem->m_nDownloadFlags = ReadShortcutProperty(strPath);
        strPath = ReadShortcutUrl(strPath);
        if (strPath.IsEmpty())
            return;
    }
    // Flags come from the record, just refreshed for a .url file. A favorite of another kind, such
    // as a .lnk, has no Property to read and gets none, while a group member holding a plain
    // address keeps the flags stored in its record.
    int nFlags = !pItem || (bFavorite && !bUrlFile) ? DOWNLOAD_FLAGS_NONE : pItem->m_nDownloadFlags;
    OpenFavorite(nID, strPath, nFlags);
}

void CMainFrame::OpenFavorite(UINT, CString strTarget, int nDownloadFlags)
{
    if (strTarget.IsEmpty())
        return;
    CString strResolved;
    // Stays Failed for a target that is not a link; ChooseFavoriteTarget receives the original
    // name beside it.
    LinkResolution resolution = LinkResolution::Failed;
    if (IsFavoriteLinkName(strTarget))
        resolution = ResolveFavoriteLink(strTarget, strResolved);
    FavoriteTarget target = ChooseFavoriteTarget(strTarget, resolution, strResolved, m_bOpenFolderOut != FALSE);
    // Order matters from here: the shell first, then TryOpenOutside, and only what both leave over
    // reaches a page.
    if (target.bShell) {
        ShellOpen(target.strTarget);
        return;
    }
    if (TryOpenOutside(target.strTarget))
        return;
    CChildFrame* pActive = GetActiveChildFrame();
    // The high bit of GetKeyState makes the value negative while Ctrl is held down. The view is
    // tested first, so a frame without one counts as no current page.
    if (FavoriteUsesCurrentPage(pActive && pActive->m_pView, g_bFavInNewWindow != FALSE,
                                ::GetKeyState(VK_CONTROL) < 0)) {
        pActive->m_pView->Navigate(target.strTarget);
        return;
    }
    // The window is opened without an address so that the download flags can be set before the
    // navigation starts; flags set afterwards would come too late for the first load.
    CChildFrame* pFrame = OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, nullptr, nullptr, FALSE);
    if (!pFrame || !pFrame->m_pView)
        return;
    NewFavoritePage page = ChooseNewFavoritePage(nDownloadFlags, m_bActiveNew != FALSE, m_nTabCount);
    if (page.bApplyFlags)
        pFrame->m_pView->SetDownloadFlags((DWORD)nDownloadFlags);
    pFrame->m_pView->Navigate(target.strTarget);
    if (page.bFillAddressBox)
        SetAddressText(target.strTarget);
}

void CMainFrame::OnFavOpenAll(UINT nID)
{
    // The command's offset is the index in m_listFavFolders: ID_FAV_OPEN_ALL_FIRST + 2 opens the
    // third folder. An index without a folder does nothing.
    int nIndex = (int)(nID - ID_FAV_OPEN_ALL_FIRST);
    POSITION pos = m_listFavFolders.FindIndex(nIndex);
    if (!pos)
        return;
    OpenAllFavorites(WithTrailingBackslash(m_listFavFolders.GetAt(pos)));
}

BOOL CMainFrame::OpenAllFavorites(CString strFolder)
{
    // The pattern is made from the folder as passed in, and an empty one is the only case that
    // returns FALSE. A folder with nothing to open still returns TRUE.
    CString strPattern = OpenAllPattern(strFolder);
    if (strPattern.IsEmpty())
        return FALSE;
    // "StartFolder" and the folder list may lack the backslash.
    strFolder = WithTrailingBackslash(strFolder);
    // Addresses are collected first and opened after the search handle is closed, so no page opens
    // while the folder is being listed.
    CStringList listAddresses;
    int nTaken = 0;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(strPattern, &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop, continue jumps to the condition, so a skipped file still
            // advances the search. It does not raise nTaken either: shortcuts without an address
            // use up none of the g_nMaxWins limit.
            if (!IsOpenAllCandidate(fd.dwFileAttributes))
                continue;
            CString strFile = strFolder + fd.cFileName;
            CString strUrl;
            if (IsUrlFileName(strFile)) {
                strUrl = ReadShortcutUrl(strFile);
            } else {
                // Everything not named as a .url file is tried as a link, and one that cannot be
                // resolved is passed over.
                char szTarget[MAX_PATH] = "";
                if (!ResolveShortcut(strFile, szTarget))
                    continue;
                strUrl = szTarget;
            }
            // A shortcut without an address opens nothing.
            if (strUrl.IsEmpty())
                continue;
            listAddresses.AddTail(strUrl);
            nTaken++;
        } while (OpenAllTakesMore(nTaken, g_nMaxWins) && ::FindNextFileA(hFind, &fd));
        ::FindClose(hFind);
    }
    // The queue puts NewSequence aside while it runs and back when it ends.
    OpenAddressesQueued(listAddresses);
    return TRUE;
}

CString& CMainFrame::GetMenuItemUrl(CString& strResult, UINT nID, HMENU hMenu, BOOL bResolveUrl)
{
    strResult.Empty();
    COwnerDrawItem* pItem = FindOwnerDrawRecord(hMenu, nID);
    // A record missing from the given menu, or one without text, is looked up again in the main
    // menu, unless that is the menu just searched. The second result replaces the first even when
    // it is null.
    if (!pItem || !pItem->m_pszText2 || !*pItem->m_pszText2) {
        CMenu* pMainMenu = GetMainMenu();
        if (pMainMenu && pMainMenu->m_hMenu != hMenu)
            pItem = FindOwnerDrawRecord(pMainMenu->m_hMenu, nID);
    }
    if (pItem && pItem->m_pszText2)
        strResult = pItem->m_pszText2;
    // Without bResolveUrl the caller gets the shortcut file's path. With it the file is read now,
    // and the result is empty if it holds no address.
    if (bResolveUrl && IsUrlFileName(strResult))
        strResult = ReadShortcutUrl(strResult);
    return strResult;
}
