// The main frame's menu bar, its main menu and the owner-drawn menu helpers
// every menu builder of the program uses.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "chrome/core/MenuTextRules.h"
#include "favorites/core/OpenFavoriteRules.h"
#include "res/resource.h"

namespace {

// The parts of the menu icon list and where each begins, so that a missing
// bitmap leaves its own images empty and the later ones in their places.
const struct {
    const char* pszFile;
    // With these ends the first part has images 0 to 39, the second 40 to 45, and the last starts
    // at 46.
    int nEnd;   // the first index after this part; 0: the rest
} kMenuIconParts[] = {
    {"MainTool16.bmp", 40},
    {"SystemBar.bmp", 46},
    {"MainMenu.bmp", 0},
};

const COLORREF kMaskColor = RGB(0xFF, 0x00, 0xFF);

// Takes over hBitmap: the image list copies the pixels, so the bitmap is deleted here. Pixels of
// kMaskColor become transparent. A NULL bitmap adds nothing and leaves the gap to PadImages.
void AddSkinImages(CImageList& list, HBITMAP hBitmap)
{
    if (!hBitmap)
        return;
    ::ImageList_AddMasked(list.GetSafeHandle(), hBitmap, kMaskColor);
    ::DeleteObject(hBitmap);
}

// Fully transparent images up to nCount.
void PadImages(CImageList& list, int nCount)
{
    int nMissing = nCount - list.GetImageCount();
    if (nMissing <= 0)
        return;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    // One strip holds all the missing images, and the list cuts it into 16-pixel pieces: with 40
    // missing it is 640 x 16. It is made compatible with the screen because a new memory DC holds
    // only a monochrome bitmap.
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, 16 * nMissing, 16);
    ::ReleaseDC(nullptr, hScreen);
    if (hMem && hBitmap) {
        // The bitmap is selected out again before ImageList_AddMasked, which must not be given a
        // bitmap still selected into a DC.
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        HBRUSH hBrush = ::CreateSolidBrush(kMaskColor);
        RECT rc = {0, 0, 16 * nMissing, 16};
        ::FillRect(hMem, &rc, hBrush);
        ::DeleteObject(hBrush);
        ::SelectObject(hMem, hOld);
        ::ImageList_AddMasked(list.GetSafeHandle(), hBitmap, kMaskColor);
    }
    if (hBitmap)
        ::DeleteObject(hBitmap);
    if (hMem)
        ::DeleteDC(hMem);
}

} // namespace

// The order matters: the menu and its icons are loaded first, then the owner-drawn items are built
// from both, and only then does the bar join the rebar. FALSE as soon as a step that is checked
// fails.
BOOL CMainFrame::CreateMenuBar()
{
    if (!m_wndMenuBar.Create(&m_wndReBar))
        return FALSE;
    m_wndMenuBar.LoadMenu(MAKEINTRESOURCEA(IDR_MAINFRAME));
    LoadMenuImages();
    // The frame still holds its own copy here; command names are read from it.
    if (!m_hMenuDefault)
        m_hMenuDefault = ::GetMenu(m_hWnd);
    TranslateDefaultMenu();
    BuildOwnerDrawMenu(GetMainMenu(), "MenuMain", &m_wndMenuBar.m_imgMenuIcons);
    if (!m_wndReBar.AddBar(&m_wndMenuBar))
        return FALSE;
    // The band layout finds the bar by its band id.
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID;
    rbbi.wID = ID_VIEW_MENU_BAR;
    // AddBar puts the new band last, so its index is the count less one.
    return rebar.SetBandInfo(rebar.GetBandCount() - 1, &rbbi);
}

// Attaches the menu bar's handle to m_menuMain on first use. From then on m_menuMain owns the
// handle, and it must be destroyed through that object, as ApplyLanguage does. The result is never
// NULL, but its m_hMenu is when no menu is loaded.
CMenu* CMainFrame::GetMainMenu()
{
    if (!m_wndMenuBar.m_menuMain.m_hMenu && m_wndMenuBar.m_hMenu)
        m_wndMenuBar.m_menuMain.Attach(m_wndMenuBar.m_hMenu);
    return &m_wndMenuBar.m_menuMain;
}

void CMainFrame::LoadMenuImages()
{
    CImageList& icons = m_wndMenuBar.m_imgMenuIcons;
    // The old list goes first, so that this can run again for a list that already exists.
    icons.DeleteImageList();
    if (icons.Create(16, 16, ILC_COLORDDB | ILC_MASK, 80, 1)) {
        for (const auto& part : kMenuIconParts) {
            AddSkinImages(icons, LoadSkinBitmap(part.pszFile));
            // Padding only fills up to the end index. A bitmap with more images than its range
            // would push the later parts out of their places.
            if (part.nEnd)
                PadImages(icons, part.nEnd);
        }
    }
    CImageList& favorites = m_wndMenuBar.m_imgFavIcons;
    favorites.DeleteImageList();
    if (favorites.Create(16, 16, ILC_COLORDDB | ILC_MASK, 2, 1))
        AddSkinImages(favorites, LoadSkinBitmap("FavBar.bmp"));
}

void CMainFrame::BuildTrayMenu()
{
    // The tray menu must be loaded before this: its items are in the first submenu of the
    // resource.
    BuildOwnerDrawMenu(m_menuTray.GetSubMenu(0), "MenuTray", &m_wndMenuBar.m_imgMenuIcons);
}

namespace {

// Takes ownership of pItem. With MF_OWNERDRAW Windows keeps the pointer as the item's data instead
// of a text, so the record must live as long as the item; ApplyLanguage calls FreeOwnerDrawData
// before it destroys a menu. If the item can't be added, also for a missing menu, the record is
// deleted here and the caller must not touch it.
BOOL AddItem(CMenu* pMenu, BOOL bInsert, int nPosition, UINT nFlags, UINT_PTR nID, COwnerDrawItem* pItem)
{
    BOOL bOk = pMenu && pMenu->m_hMenu &&
               (bInsert ? pMenu->InsertMenu((UINT)nPosition, nFlags | MF_BYPOSITION | MF_OWNERDRAW, nID,
                                            reinterpret_cast<LPCTSTR>(pItem))
                        : pMenu->AppendMenu(nFlags | MF_OWNERDRAW, nID, reinterpret_cast<LPCTSTR>(pItem)));
    if (!bOk)
        delete pItem;
    return bOk;
}

} // namespace

BOOL CMainFrame::InsertOwnerDrawItem(CMenu* pMenu, int nPosition, UINT, UINT_PTR nID, LPCTSTR lpszText, int nImage)
{
    return AddItem(pMenu, TRUE, nPosition, 0, nID, NewOwnerDrawItem(&m_wndMenuBar.m_imgMenuIcons, nImage, lpszText, nullptr));
}

BOOL CMainFrame::AppendOwnerDrawItem(CMenu* pMenu, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText)
{
    return AddItem(pMenu, FALSE, 0, nFlags, nID, NewOwnerDrawItem(&m_wndMenuBar.m_imgMenuIcons, -1, lpszText, nullptr));
}

BOOL CMainFrame::AppendOwnerDrawItem2(CMenu* pMenu, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText, LPCTSTR lpszText2)
{
    return AddItem(pMenu, FALSE, 0, nFlags, nID, NewOwnerDrawItem(&m_wndMenuBar.m_imgMenuIcons, -1, lpszText, lpszText2));
}

BOOL CMainFrame::AppendOwnerDrawSeparator(CMenu* pMenu)
{
    // A separator gets a record too, since AddItem makes every item owner-drawn.
    return AddItem(pMenu, FALSE, 0, MF_SEPARATOR, 0, NewOwnerDrawItem(nullptr, -1, nullptr, nullptr));
}

BOOL CMainFrame::InsertOwnerDrawSeparator(CMenu* pMenu, int nPosition)
{
    return AddItem(pMenu, TRUE, nPosition, MF_SEPARATOR, 0, NewOwnerDrawItem(nullptr, -1, nullptr, nullptr));
}

namespace {

// Gives IsDBCSLeadByte the form of a callback for TrimMenuTextBytes. It goes by the system's ANSI
// code page, in which a lead byte and the byte after it form one character.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

} // namespace

void CMainFrame::TrimMenuText(CString& strText)
{
    TrimMenuTextBytes(strText, m_nMenuSize, IsSystemLeadByte);
}

void CMainFrame::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS)
{
    if (lpMIS->CtlType == ODT_MENU) {
        // This temporary object has no menu attached, so the structure from Windows is all it has
        // to work on. Anything but a menu goes to the base class.
        COwnerDrawMenu menu;
        menu.MeasureItem(lpMIS);
        return;
    }
    CMDIFrameWnd::OnMeasureItem(nIDCtl, lpMIS);
}

void CMainFrame::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS)
{
    if (lpDIS->CtlType == ODT_MENU) {
        COwnerDrawMenu menu;
        menu.DrawItem(lpDIS);
        return;
    }
    CMDIFrameWnd::OnDrawItem(nIDCtl, lpDIS);
}

void CMainFrame::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // The base class goes first, so the address set at the end replaces its prompt.
    CMDIFrameWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
    // Flags of 0xFFFF tell that the menu was closed. For a popup item nItemID is its position in
    // the menu, not a command, so only then is it passed on; a command goes as -1.
    if (hSysMenu && nFlags != 0xFFFF)
        m_wndMenuBar.OnMenuSelect(hSysMenu, (nFlags & MF_POPUP) ? nItemID : (UINT)-1);
    // Items that stand for an address show it instead of a prompt.
    MenuStatusChoice choice = ChooseMenuStatus(nItemID, hSysMenu != nullptr, m_nFavMenuItems,
                                               g_nGroupMemberItemCount, UNDO_CLOSE_SLOTS);
    CString strText;
    switch (choice.source) {
    // Returning keeps the prompt from the base class, while Empty goes on to SetStatusText with an
    // empty text and clears it.
    case MenuStatusSource::LeaveAlone:
        return;
    case MenuStatusSource::Empty:
        break;
    case MenuStatusSource::FavoriteUrl:
        GetMenuItemUrl(strText, nItemID, hSysMenu, TRUE);
        g_strSelectedMenuPath = strText;
        break;
    case MenuStatusSource::ItemUrl:
        GetMenuItemUrl(strText, nItemID, hSysMenu, FALSE);
        break;
    case MenuStatusSource::UndoCloseUrl:
        strText = m_strUndoCloseUrl[choice.nSlot];
        break;
    }
    SetStatusText(strText);
}

LRESULT CMainFrame::OnMenuRButtonUpMsg(WPARAM wParam, LPARAM lParam)
{
    // FromHandle may give a temporary CMenu, so the pointer is good for this call only and must
    // not be stored.
    return OnMenuRButtonUp((UINT)wParam, CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
}
