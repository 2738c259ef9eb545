/*
 * Shows the shell's own context menu for a file and carries out the chosen command. The path form
 * resolves the file to a parent folder and a child id, then hands both to the item form, which
 * builds, tracks and invokes the menu. In each, a failed step breaks out of a one-pass loop to a
 * shared cleanup block, with the result still 0.
 */
#include "chrome/ShellContextMenu.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Ids start at 1 because TrackPopupMenuEx returns 0 when nothing is chosen.
const UINT kFirstCommand = 1;
const UINT kLastCommand = 0x7FFF;

template <class T>
void Release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

int ShowShellContextMenu(HWND hwnd, LPCTSTR pszFile, int x, int y, BOOL bRecurse)
{
    if (!pszFile)
        return 0;
    char szPath[MAX_PATH];
    DWORD nPath = ::GetFullPathNameA(pszFile, MAX_PATH, szPath, nullptr);
    // When the buffer is too small the call returns the size it needs, so a result of MAX_PATH or
    // more means szPath holds no path.
    if (nPath == 0 || nPath >= MAX_PATH)
        return 0;
    WCHAR wszPath[MAX_PATH];
    if (!::MultiByteToWideChar(CP_ACP, 0, szPath, -1, wszPath, MAX_PATH))
        return 0;

    int nResult = 0;
    IMalloc* pMalloc = nullptr;
    IShellFolder* pDesktop = nullptr;
    IShellFolder* pParent = nullptr;
    LPITEMIDLIST pidl = nullptr;
    do {
        if (FAILED(::SHGetMalloc(&pMalloc)) || FAILED(::SHGetDesktopFolder(&pDesktop)))
            break;
        if (FAILED(pDesktop->ParseDisplayName(hwnd, nullptr, wszPath, nullptr, &pidl, nullptr)) || !pidl)
            break;
        // Points into pidl and is not an allocation of its own, so pidl must outlive the menu call
        // and is the only list freed.
        LPCITEMIDLIST pidlLast = nullptr;
        if (FAILED(::SHBindToParent(pidl, IID_IShellFolder, (void**)&pParent, &pidlLast)) || !pParent)
            break;
        POINT pt = {x, y};
        ::ClientToScreen(hwnd, &pt);
        nResult = ShowShellItemContextMenu(hwnd, pParent, pidlLast, pt, bRecurse);
    } while (false);

    Release(pParent);
    Release(pDesktop);
    if (pidl && pMalloc)
        pMalloc->Free(pidl);
    Release(pMalloc);
    return nResult;
}

int ShowShellItemContextMenu(HWND hwnd, IShellFolder* pParent, LPCITEMIDLIST pidlChild, POINT ptScreen, BOOL bRecurse)
{
    if (!pParent || !pidlChild)
        return 0;
    int nResult = 0;
    IContextMenu* pContextMenu = nullptr;
    HMENU hMenu = nullptr;
    do {
        if (FAILED(pParent->GetUIObjectOf(hwnd, 1, &pidlChild, IID_IContextMenu, nullptr, (void**)&pContextMenu)) ||
            !pContextMenu)
            break;
        hMenu = ::CreatePopupMenu();
        if (!hMenu || FAILED(pContextMenu->QueryContextMenu(hMenu, 0, kFirstCommand, kLastCommand, CMF_EXPLORE)))
            break;
        UINT nFlags = TPM_RETURNCMD | TPM_RIGHTBUTTON | (bRecurse ? TPM_RECURSE : 0);
        int nCommand = (int)::TrackPopupMenuEx(hMenu, nFlags, ptScreen.x, ptScreen.y, hwnd, nullptr);
        if (nCommand <= 0)
            break;
        CMINVOKECOMMANDINFO ici = {};
        ici.cbSize = sizeof(ici);
        ici.hwnd = hwnd;
        // The shell counts its commands from 0, so menu id 18 is invoked as offset 17.
        ici.lpVerb = MAKEINTRESOURCEA(nCommand - (int)kFirstCommand);
        ici.nShow = SW_SHOWNORMAL;
        if (SUCCEEDED(pContextMenu->InvokeCommand(&ici)))
            nResult = nCommand;
    } while (false);

    if (hMenu)
        ::DestroyMenu(hMenu);
    Release(pContextMenu);
    return nResult;
}
