// Skins: every bar bitmap from the current skin folder, with the skin
// "default" behind it; the Skin menu, the band background and the
// animated window icon.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "chrome/core/SkinFiles.h"
#include "res/resource.h"

#include <commctrl.h>

#include <vector>

namespace {

// The Skin menu's fixed items: Disable Background, Use Default Skin, a separator.
const UINT kFixedSkinItems = 3;

// Lists the folders directly under the skin path, which must end with a backslash because the
// pattern is simply appended. The entries "." and ".." are folders too and are passed on to
// SkinMenuNames with the rest. A path that cannot be searched gives an empty list.
std::vector<CString> SkinFolders(const CString& strSkinPath)
{
    std::vector<CString> folders;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(strSkinPath + "*.*", &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return folders;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(fd.cFileName);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    return folders;
}

} // namespace

// Returns null when no file is found or the file cannot be loaded. The bitmap is a new handle for
// each call, so it is up to the receiver to free it. LR_CREATEDIBSECTION keeps the file's own
// colour format instead of converting it to that of the screen.
HBITMAP CMainFrame::LoadSkinBitmap(LPCTSTR lpszName)
{
    CString strPath = FindSkinBitmap(theApp.m_strSkinPath, m_strSkinName, lpszName,
                                     [](const CString& path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; });
    if (strPath.IsEmpty())
        return nullptr;
    return (HBITMAP)::LoadImageA(nullptr, strPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}

// Applies m_strSkinName, which must be set before the call. The background comes last and respects
// the user's choice to disable it.
void CMainFrame::ReloadSkin()
{
    LoadToolbarImages(TRUE);
    // The Go button, address and search combos, links and favorites bars
    // reload theirs with their bars.
    LoadTabImages();
    LoadSystemBarImages();
    if (m_wndReBar.m_hWnd)
        m_wndReBar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    LoadAnimIconImages();
    m_imgAnimIcon.Reset();
    ApplyBandBackground(m_bDisableBackground);
}

// Call this again whenever the skin or the setting changes. The frame owns the bitmap and the
// bands just refer to it, so it must stay alive while they show it.
void CMainFrame::ApplyBandBackground(BOOL bDisable)
{
    if (m_hBackgroundBitmap)
        ::DeleteObject(m_hBackgroundBitmap);
    m_hBackgroundBitmap = nullptr;
    // Only the skin's own background; the default skin lends none.
    CString strPath = theApp.m_strSkinPath + m_strSkinName + "\\BackGround.bmp";
    // When the background is disabled or the skin has none, the handle stays null, and writing
    // null to the bands below takes the old picture away.
    if (!bDisable && ::GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES)
        m_hBackgroundBitmap =
            (HBITMAP)::LoadImageA(nullptr, strPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!m_wndReBar.m_hWnd)
        return;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    UINT n = rebar.GetBandCount();
    for (UINT i = 0; i < n; i++) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILD;
        if (!rebar.GetBandInfo(i, &rbbi))
            continue;
        // The child was requested just for the repaint below. The mask now names what is written:
        // the style, built on the bits just read, and the background.
        rbbi.fMask = RBBIM_STYLE | RBBIM_BACKGROUND;
        rbbi.fStyle |= RBBS_FIXEDBMP;
        rbbi.hbmBack = m_hBackgroundBitmap;
        rebar.SetBandInfo(i, &rbbi);
        // The bars are transparent and show the band behind them, so they must be repainted along
        // with it.
        if (rbbi.hwndChild)
            ::InvalidateRect(rbbi.hwndChild, nullptr, TRUE);
    }
    m_wndReBar.Invalidate();
}

// Rebuilds the list of skins each time the menu is updated, so folders added or removed while the
// program runs are picked up. It also refills m_listSkins, from which OnToolsSkin takes the chosen
// name.
void CMainFrame::OnUpdateToolsSkinDefault(CCmdUI* pCmdUI)
{
    // The stored name itself is put in lower case, so that the comparisons here and in the loop
    // ignore case.
    m_strSkinName.MakeLower();
    pCmdUI->SetCheck(m_strSkinName == "default" ? 1 : 0);
    CMenu* pMenu = pCmdUI->m_pMenu;
    if (!pMenu || !pMenu->m_hMenu)
        return;
    m_listSkins.RemoveAll();
    // The data of the owner-drawn items must be freed while the items still exist, since
    // DeleteMenu takes away the way to reach it.
    FreeOwnerDrawData(pMenu->m_hMenu, (int)kFixedSkinItems);
    // Deleting at position 3 moves the next item up into its place. A menu with 8 items loses 5
    // this way and keeps the fixed 3.
    while (pMenu->GetMenuItemCount() > kFixedSkinItems)
        pMenu->DeleteMenu(kFixedSkinItems, MF_BYPOSITION);
    std::vector<CString> names = SkinMenuNames(SkinFolders(theApp.m_strSkinPath));
    for (size_t i = 0; i < names.size(); i++) {
        CString strText;
        strText.Format("%d. %s", (int)i + 1, (LPCTSTR)names[i]);
        // The ID is the first skin ID plus the index in m_listSkins. The third skin reads "3.
        // name" and has index 2.
        UINT nID = ID_TOOLS_SKIN_FIRST + (UINT)i;
        AppendOwnerDrawItem(pMenu, 0, nID, strText);
        m_listSkins.AddTail(names[i]);
        CString strLower = names[i];
        strLower.MakeLower();
        if (strLower == m_strSkinName)
            pMenu->CheckMenuItem(nID, MF_BYCOMMAND | MF_CHECKED);
    }
    SplitLongMenu(pMenu, 0);
}

void CMainFrame::OnToolsSkin(UINT nID)
{
    if (nID == ID_TOOLS_SKIN_DEFAULT) {
        m_strSkinName = "default";
    } else {
        // The subtraction undoes the numbering of the menu. An ID below the first one wraps to a
        // very large number and fails the range check, as does one past the end of the list.
        UINT nSkin = nID - ID_TOOLS_SKIN_FIRST;
        POSITION pos = nSkin < (UINT)m_listSkins.GetCount() ? m_listSkins.FindIndex((INT_PTR)nSkin) : nullptr;
        if (!pos)
            return;
        m_strSkinName = m_listSkins.GetAt(pos);
    }
    ReloadSkin();
    // The checks follow at the next update of the Skin menu, which compares the names.
}

void CMainFrame::OnToolsSkinDisableBackground()
{
    // The flag is flipped first and then applied to the bands. The other skin images stay loaded.
    m_bDisableBackground = !m_bDisableBackground;
    ApplyBandBackground(m_bDisableBackground);
}

void CMainFrame::OnUpdateToolsSkinDisableBackground(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bDisableBackground ? 1 : 0);
}

// ---- the animated icon

void CMainFrame::LoadAnimIconImages()
{
    // The old frames are dropped first, so those of the new skin do not mix with them.
    m_imgAnimIcon.Clear();
    HBITMAP hBitmap = LoadSkinBitmap("MainAnimIcon.bmp");
    m_imgAnimIcon.LoadFrames(hBitmap, 8, RGB(255, 0, 255));
}

// Loads the frames without resetting the animation, while ReloadSkin does both.
void CMainFrame::LoadAnimIcon()
{
    LoadAnimIconImages();
}

void CMainFrame::ResetAnimIcon()
{
    m_imgAnimIcon.Reset();
}
