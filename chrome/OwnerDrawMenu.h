// Owner-drawn menus: the record every item of the program's menus carries,
// the menu class that measures and draws such items in the classic or the
// flat look, and the helpers that add, free and remove them.
#pragma once

#include "chrome/core/MenuTextRules.h"
#include "win/ImageList.h"
#include "win/Menu.h"

#include <vector>

class CDC;

// The item data of an owner-drawn item; made with new, freed with the item
// by the helpers below.
class COwnerDrawItem {
public:
    COwnerDrawItem() = default;
    COwnerDrawItem(const COwnerDrawItem& other);
    COwnerDrawItem& operator=(const COwnerDrawItem&) = delete;
    ~COwnerDrawItem();

    int m_nKind = 1;
    CImageList* m_pImageList = nullptr;   // the list holding the image, NULL for none
    int m_nImage = -1;                    // -1: no image
    char* m_pszText = nullptr;            // a tab separates the right-aligned part
    char* m_pszText2 = nullptr;           // a second right-aligned text, or another Part's data
    int m_nDownloadFlags = 0;             // set and read by the favorites and group menus
};

// Replace the text or the second text with a copy; FALSE (nothing changed)
// for a NULL or empty text, a NULL item, or no memory.
BOOL SetOwnerDrawItemText(LPCTSTR lpszText, COwnerDrawItem* pItem);
BOOL SetOwnerDrawItemText2(LPCTSTR lpszText, COwnerDrawItem* pItem);
// A new record with an image of pImages (-1: none) and its two texts (NULL
// or empty: none); the menu item it goes to owns it.
COwnerDrawItem* NewOwnerDrawItem(CImageList* pImages, int nImage, LPCTSTR lpszText, LPCTSTR lpszText2 = nullptr);

class COwnerDrawMenu : public CMenu {
public:
    COwnerDrawMenu() = default;
    // Frees the records of the whole menu before it is destroyed.
    ~COwnerDrawMenu() override;
    BOOL DestroyMenu();

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
    void DrawItemFlat(LPDRAWITEMSTRUCT lpDIS);
    void DrawItemClassic(LPDRAWITEMSTRUCT lpDIS);

    // The icon size of the item being drawn (16 x 16 at start).
    static int s_cxIcon;
    static int s_cyIcon;
};

// 0 Win32s, 1 Windows 95/98, 2 NT 3.x, 3 NT 4 or later; computed once.
int GetShellType();
BOOL IsNewShell();

// The look of the menus: nonzero flat, 0 classic ("MenuStyle").
int GetMenuStyle();

// For every owner-drawn item from position nFirst on: its record freed and
// its data cleared, its sub-menu's from position 0. FALSE for a bad menu.
BOOL FreeOwnerDrawData(HMENU hMenu, int nFirst);
// One item's record freed and its data cleared; FALSE only for a bad menu.
BOOL RemoveOwnerDrawItem(HMENU hMenu, UINT nItem, BOOL bByPosition);
// The owner-drawn popup item of hSubMenu somewhere below hMenu: its items
// freed and deleted, then the popup item itself. FALSE only for a bad menu.
BOOL RemoveOwnerDrawSubMenu(HMENU hMenu, HMENU hSubMenu);
// Makes every item of the menu tree owner-drawn, translated from section
// strSection of the language file while one is active, with images of pImages.
void BuildOwnerDrawMenu(CMenu* pMenu, CString strSection, CImageList* pImages);

// The language file's texts while one is active; an empty lookup otherwise.
MenuTextLookup ActiveLanguageLookup();

// Drawing parts, shared with the tests' expectations.
void DrawCheckMark(CDC* pDC, int x, int y, COLORREF cr);
void DrawRadioDot(CDC* pDC, int x, int y, COLORREF cr);
