/*
 * Turns ordinary menus into owner-drawn ones and paints them. BuildOwnerDrawMenu walks a menu tree
 * and hangs a heap-allocated COwnerDrawItem on the items as their item data; MeasureItem and
 * DrawItem get that record back from the system's structures. Windows does not free item data, so
 * the records must be released through the free and remove functions at the end, or through
 * COwnerDrawMenu::DestroyMenu, while the items still exist. DrawItem picks one of two looks by
 * GetMenuStyle, and both start from the same LayOut.
 */
#include "chrome/OwnerDrawMenu.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/core/MenuTextRules.h"
#include "win/Gdi.h"
#include "win/WinApp.h"

#include <cstring>
#include <new>

namespace {

// The caller owns the copy and frees it with delete[]. Null comes back for null input and also
// when memory runs out.
char* CopyText(LPCTSTR lpszText)
{
    if (!lpszText)
        return nullptr;
    size_t n = std::strlen(lpszText);
    char* p = new (std::nothrow) char[n + 1];
    if (p)
        std::memcpy(p, lpszText, n + 1);
    return p;
}

// Null or empty text is refused, so a field can be replaced but not cleared through here. The copy
// is made before the old text is deleted: a failed allocation leaves the field intact, and
// lpszText may even point into the field itself.
BOOL ReplaceText(char*& pszField, LPCTSTR lpszText, COwnerDrawItem* pItem)
{
    if (!pItem || !lpszText || !*lpszText)
        return FALSE;
    char* p = CopyText(lpszText);
    if (!p)
        return FALSE;
    delete[] pszField;
    pszField = p;
    return TRUE;
}

// The system's menu font, made once.
HFONT MenuFont()
{
    static CFont s_font;
    // As long as creation fails, the stock font answers and the next call tries again. The handle
    // belongs to this function; callers must not delete it.
    if (!s_font.GetSafeHandle() && !s_font.CreateMenuFont())
        return (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    return (HFONT)s_font.GetSafeHandle();
}

// The menu font in bold, for a menu's default item.
HFONT MenuBoldFont()
{
    static HFONT s_hBold = nullptr;
    if (!s_hBold) {
        LOGFONTA lf = {};
        if (::GetObjectA(MenuFont(), sizeof(lf), &lf)) {
            lf.lfWeight = FW_BOLD;
            s_hBold = ::CreateFontIndirectA(&lf);
        }
    }
    // Without a bold font the default item is drawn in the regular one.
    return s_hBold ? s_hBold : MenuFont();
}

HFONT ItemFont(LPDRAWITEMSTRUCT lpDIS)
{
    return (lpDIS->itemState & ODS_DEFAULT) ? MenuBoldFont() : MenuFont();
}

// DrawItemFlat compares this colour with COLOR_MENU to choose its palette, so the answer decides
// more than the background.
COLORREF FaceColor()
{
    return ::GetSysColor(IsNewShell() ? COLOR_3DFACE : COLOR_MENU);
}

// The icon size of an item: its list's, where a list 11 pixels wide (the tab
// images) counts as 16 x 16; 16 x 16 without a list.
void ItemIconSize(const COwnerDrawItem* pItem, int& cx, int& cy)
{
    cx = cy = 16;
    if (pItem && pItem->m_pImageList && pItem->m_pImageList->GetIconSize(cx, cy)) {
        if (cx == 11)
            cx = cy = 16;
        return;
    }
    // Set again in case a failed GetIconSize has already changed them.
    cx = cy = 16;
}

// nID is a command id, not a position. A failed lookup counts as an ordinary check mark.
BOOL IsRadioItem(HMENU hMenu, UINT nID)
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE;
    return ::GetMenuItemInfo(hMenu, nID, FALSE, &mii) && (mii.fType & MFT_RADIOCHECK);
}

void FillRect(CDC* pDC, const RECT& rc, COLORREF cr)
{
    pDC->FillSolidRect(&rc, cr);
}

void FrameRect(CDC* pDC, const RECT& rc, COLORREF cr)
{
    CBrush brush(cr);
    pDC->FrameRect(&rc, &brush);
}

// The image rendered on the menu colour, then engraved: every pixel that is
// neither face nor highlight shows in the highlight colour one pixel right
// and down, then in the shadow colour in place.
void DrawDisabledBitmap(CDC* pDC, int x, int y, CImageList* pList, int nImage, int cx, int cy, COLORREF crBack)
{
    FillRect(pDC, CRect(x, y, x + cx, y + cy), crBack);
    if (!pList || !pList->GetSafeHandle())
        return;
    CDC dcMem;
    if (!dcMem.CreateCompatibleDC(pDC))
        return;
    CBitmap bm;
    if (!bm.CreateCompatibleBitmap(pDC, cx, cy))
        return;
    CBitmap* pOld = dcMem.SelectObject(&bm);
    dcMem.FillSolidRect(0, 0, cx, cy, ::GetSysColor(COLOR_MENU));
    ::ImageList_Draw(pList->GetSafeHandle(), nImage, dcMem.GetSafeHdc(), 0, 0, ILD_TRANSPARENT);
    COLORREF crFace = ::GetSysColor(COLOR_BTNFACE);
    COLORREF crHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF crShadow = ::GetSysColor(COLOR_BTNSHADOW);
    // The mask is complete before the first pixel is set, so both passes work from the same
    // picture. With cx 16, pixel (3, 2) is entry 2 * 16 + 3 = 35.
    std::vector<bool> mask((size_t)(cx * cy));
    for (int j = 0; j < cy; j++) {
        for (int i = 0; i < cx; i++) {
            COLORREF cr = dcMem.GetPixel(i, j);
            mask[(size_t)(j * cx + i)] = cr != crFace && cr != crHighlight;
        }
    }
    // Locals die in reverse order, so bm goes before dcMem, and a bitmap still selected into a DC
    // cannot be deleted.
    dcMem.SelectObject(pOld);
    // The order matters: the shadow pass has to cover the highlight where the two overlap. Mask
    // pixel (3, 2) is set first at (x + 4, y + 3), then at (x + 3, y + 2).
    for (int pass = 0; pass < 2; pass++) {
        for (int j = 0; j < cy; j++) {
            for (int i = 0; i < cx; i++) {
                if (mask[(size_t)(j * cx + i)])
                    pDC->SetPixel(x + i + (pass == 0), y + j + (pass == 0), pass == 0 ? crHighlight : crShadow);
            }
        }
    }
}

void DrawCheckGlyph(CDC* pDC, BOOL bRadio, int x, int y, COLORREF cr)
{
    if (bRadio)
        DrawRadioDot(pDC, x, y, cr);
    else
        DrawCheckMark(pDC, x, y, cr);
}

// The left part (up to the first tab) at x, the right part (after the last
// tab) right-aligned before rcRight's end.
void DrawItemText(CDC* pDC, LPCTSTR lpszText, const CRect& rcItem, int xText, int cxIcon, COLORREF cr, int nOffset)
{
    if (!lpszText)
        return;
    CString strText(lpszText);
    CString strLeft = strText;
    CString strRight;
    // For "Open", a tab and "Ctrl+O", the first tab is at 4, which gives "Open" on the left and
    // "Ctrl+O" on the right. With two tabs, the text between them is not drawn. Without a tab the
    // right part stays empty.
    int nFirstTab = strText.Find('\t');
    if (nFirstTab >= 0) {
        strLeft = strText.Left(nFirstTab);
        strRight = strText.Mid(strText.ReverseFind('\t') + 1);
    }
    pDC->SetTextColor(cr);
    // nOffset moves the whole rectangle, which lets DrawItemClassic draw a second copy one pixel
    // right and down. A strip as wide as the icon stays free at the right end.
    CRect rc(xText + nOffset, rcItem.top + nOffset, rcItem.right - cxIcon + nOffset, rcItem.bottom + nOffset);
    pDC->DrawText(strLeft, &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    if (!strRight.IsEmpty())
        pDC->DrawText(strRight, &rc, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
}

} // namespace

// ---- the record ----------------------------------------------------------------------

COwnerDrawItem::COwnerDrawItem(const COwnerDrawItem& other)
    : m_nKind(other.m_nKind),
      m_pImageList(other.m_pImageList),
      m_nImage(other.m_nImage),
      m_pszText(CopyText(other.m_pszText)),
      m_pszText2(CopyText(other.m_pszText2)),
      m_nDownloadFlags(other.m_nDownloadFlags)
{
}

// Frees just the two texts, which the copy constructor duplicates so that no two records share
// them. The image list is borrowed and shared between records, so it is left alone.
COwnerDrawItem::~COwnerDrawItem()
{
    delete[] m_pszText;
    delete[] m_pszText2;
}

BOOL SetOwnerDrawItemText(LPCTSTR lpszText, COwnerDrawItem* pItem)
{
    return pItem ? ReplaceText(pItem->m_pszText, lpszText, pItem) : FALSE;
}

BOOL SetOwnerDrawItemText2(LPCTSTR lpszText, COwnerDrawItem* pItem)
{
    return pItem ? ReplaceText(pItem->m_pszText2, lpszText, pItem) : FALSE;
}

// The caller owns the record until it becomes the item data of a menu item. A null or empty text
// leaves its field as the record's constructor set it.
COwnerDrawItem* NewOwnerDrawItem(CImageList* pImages, int nImage, LPCTSTR lpszText, LPCTSTR lpszText2)
{
    auto* pItem = new COwnerDrawItem;
    pItem->m_pImageList = pImages;
    pItem->m_nImage = nImage;
    SetOwnerDrawItemText(lpszText, pItem);
    SetOwnerDrawItemText2(lpszText2, pItem);
    return pItem;
}

// ---- shell type and style -------------------------------------------------------------

int GetShellType()
{
    // Worked out on the first call and kept. 0 is Win32s, 1 the Windows 95 line, 2 NT before
    // version 4 and 3 NT from version 4 on; NT 3.51 has major version 3 and gives 2. A failed
    // query also counts as 3.
    static int s_nType = [] {
        OSVERSIONINFOA vi = {};
        vi.dwOSVersionInfoSize = sizeof(vi);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!::GetVersionExA(&vi))
            return 3;
#pragma GCC diagnostic pop
        if (vi.dwPlatformId == VER_PLATFORM_WIN32s)
            return 0;
        if (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
            return 1;
        return vi.dwMajorVersion < 4 ? 2 : 3;
    }();
    return s_nType;
}

BOOL IsNewShell()
{
    int nType = GetShellType();
    return nType == 1 || nType == 3;
}

// Without a main frame the answer is 1, which DrawItem takes as the flat look.
int GetMenuStyle()
{
    return g_pMainFrame ? g_pMainFrame->m_nMenuStyle : 1;
}

// ---- the menu --------------------------------------------------------------------------

int COwnerDrawMenu::s_cxIcon = 16;
// LayOut overwrites this pair for each item it lays out, so between paints they hold the size of
// the item drawn last; 16 is just the starting value.
int COwnerDrawMenu::s_cyIcon = 16;

// Once a base class destructor runs, virtual calls no longer reach this class, so the records have
// to be freed from here.
COwnerDrawMenu::~COwnerDrawMenu()
{
    DestroyMenu();
}

BOOL COwnerDrawMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Must come before the base call: the records can be found only through the items, and those
    // vanish with the menu. Popups are covered too, since the walk goes down into them.
    FreeOwnerDrawData(m_hMenu, 0);
    return CMenu::DestroyMenu();
}

namespace {

// Separators have id 0 and no text; an item with id 0 and a text (a greyed
// "Empty") is drawn as the text it is.
bool IsSeparatorItem(UINT nID, const COwnerDrawItem* pItem)
{
    return nID == 0 && !(pItem && pItem->m_pszText && *pItem->m_pszText);
}

} // namespace

void COwnerDrawMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    // An item without a record keeps the size the system passed in.
    auto* pItem = reinterpret_cast<COwnerDrawItem*>(lpMIS->itemData);
    if (!pItem)
        return;
    int cx, cy;
    ItemIconSize(pItem, cx, cy);
    if (IsSeparatorItem(lpMIS->itemID, pItem)) {
        lpMIS->itemWidth = (UINT)(2 * cx + 1);
        lpMIS->itemHeight = 5;
        return;
    }
    CWnd* pMain = AfxGetMainWnd();
    HWND hWnd = pMain ? pMain->m_hWnd : nullptr;
    HDC hDC = ::GetDC(hWnd);
    HGDIOBJ hOld = ::SelectObject(hDC, MenuFont());
    SIZE size = {0, 0};
    // Label, tab and shortcut are measured as one run, so the width has room for both parts that
    // DrawItemText places.
    const char* pszText = pItem->m_pszText ? pItem->m_pszText : "";
    ::GetTextExtentPoint32A(hDC, pszText, (int)std::strlen(pszText), &size);
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(hDC, &tm);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hWnd, hDC);
    int cyText = size.cy ? size.cy : tm.tmHeight;
    // A text of 100 x 13 with a 16 pixel icon gives a width of 100 + 32 + 1 = 133 and a height of
    // 20, as 16 + 4 exceeds 13 + 4.
    lpMIS->itemWidth = (UINT)(size.cx + 2 * cx + 1);
    lpMIS->itemHeight = (UINT)(cy + 4 > cyText + 4 ? cy + 4 : cyText + 4);
}

void COwnerDrawMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    // Both looks use the record without checking it, so an item that has none must stop here.
    if (lpDIS->CtlType != ODT_MENU || !lpDIS->itemData)
        return;
    if (GetMenuStyle())
        DrawItemFlat(lpDIS);
    else
        DrawItemClassic(lpDIS);
}

namespace {

// What both looks work out before drawing.
struct ItemLayout {
    COwnerDrawItem* pItem;
    CRect rc;
    // t is the gap above the icon cell that centres it in the row.
    int cx, cy, t;
    CRect rcCell;
    // bHasImage and bCheckBox exclude each other, as one needs an image index of 0 or more and the
    // other a negative one. A checked item with an image therefore shows its state around the
    // image, not as a glyph.
    BOOL bSelected, bGrayed, bChecked, bHasImage, bCheckBox, bRadio, bSeparator;
};

ItemLayout LayOut(LPDRAWITEMSTRUCT lpDIS)
{
    ItemLayout l;
    l.pItem = reinterpret_cast<COwnerDrawItem*>(lpDIS->itemData);
    l.rc = lpDIS->rcItem;
    l.bSeparator = IsSeparatorItem(lpDIS->itemID, l.pItem);
    if (l.bSeparator)
        l.cx = l.cy = 16;
    else
        ItemIconSize(l.pItem, l.cx, l.cy);
    COwnerDrawMenu::s_cxIcon = l.cx;
    COwnerDrawMenu::s_cyIcon = l.cy;
    // A row 22 high with a 16 pixel icon gives (22 - 16 - 4) / 2 = 1, so the 20 pixel cell spans 1
    // to 21. A separator row of 5 would give -7, which is raised to 0 to keep the cell from
    // starting above the row.
    l.t = (l.rc.Height() - l.cy - 4) / 2;
    if (l.t < 0)
        l.t = 0;
    l.rcCell = CRect(l.rc.left, l.rc.top + l.t, l.rc.left + l.cx + 4, l.rc.top + l.t + l.cy + 4);
    l.bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    l.bGrayed = (lpDIS->itemState & ODS_GRAYED) != 0;
    l.bChecked = (lpDIS->itemState & ODS_CHECKED) != 0;
    l.bHasImage = l.pItem->m_nImage >= 0 && l.pItem->m_pImageList && l.pItem->m_pImageList->GetSafeHandle();
    l.bCheckBox = l.pItem->m_nImage < 0 && l.bChecked;
    // For a menu item, hwndItem carries the handle of the menu, not of a window.
    l.bRadio = l.bCheckBox && IsRadioItem((HMENU)lpDIS->hwndItem, lpDIS->itemID);
    return l;
}

// Call this and ImageWidth only when bHasImage is set: neither checks the list.
void DrawImage(CDC* pDC, const ItemLayout& l, int x, int y)
{
    ::ImageList_Draw(l.pItem->m_pImageList->GetSafeHandle(), l.pItem->m_nImage, pDC->GetSafeHdc(), x, y,
                     ILD_TRANSPARENT);
}

// The list's real width, which can differ from l.cx: a list 11 wide is laid out as 16, and
// DrawItemClassic centres its image with (16 - 11) / 2 = 2.
int ImageWidth(const ItemLayout& l)
{
    int cx = 0, cy = 0;
    l.pItem->m_pImageList->GetIconSize(cx, cy);
    return cx;
}

} // namespace

void COwnerDrawMenu::DrawItemClassic(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    ItemLayout l = LayOut(lpDIS);
    COLORREF crFace = FaceColor();
    // Font, text colour and background mode change below. The matching RestoreDC has to run on
    // each way out, so that the next item gets the DC as it was.
    int nSaved = pDC->SaveDC();
    if (l.bSeparator) {
        FillRect(pDC, l.rc, crFace);
        CRect rcLine(l.rc.left, l.rc.top + l.rc.Height() / 2, l.rc.right, l.rc.bottom);
        pDC->DrawEdge(&rcLine, EDGE_ETCHED, BF_TOP);
        pDC->RestoreDC(nSaved);
        return;
    }
    if (l.bSelected) {
        CRect rcBar = l.rc;
        // The bar starts right of the icon or check, which keeps the menu face behind it: 21
        // pixels in for a 16 pixel icon. Otherwise it covers the whole row.
        if (l.bHasImage || l.bCheckBox)
            rcBar.left += l.cx + 5;
        FillRect(pDC, l.rc, crFace);
        FillRect(pDC, rcBar, ::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        FillRect(pDC, l.rc, crFace);
        FrameRect(pDC, l.rc, crFace);
    }

    if (l.pItem->m_nImage != -1 && l.bHasImage) {
        if (l.bGrayed) {
            DrawDisabledBitmap(pDC, l.rc.left + 2, l.rc.top + l.t + 2, l.pItem->m_pImageList, l.pItem->m_nImage, l.cx,
                               l.cy, crFace);
        } else {
            if (l.bSelected) {
                if (IsNewShell()) {
                    // Draw3dRect takes the top-left colour first, so shadow before highlight looks
                    // pressed in for a checked item, and the reverse looks raised.
                    if (l.bChecked)
                        pDC->Draw3dRect(&l.rcCell, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
                    else
                        pDC->Draw3dRect(&l.rcCell, ::GetSysColor(COLOR_3DHILIGHT), ::GetSysColor(COLOR_3DSHADOW));
                }
            } else if (l.bChecked) {
                FillRect(pDC, l.rcCell, RGB(0xE9, 0xE9, 0xE9));
                if (IsNewShell())
                    pDC->Draw3dRect(&l.rcCell, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
            } else {
                FillRect(pDC, l.rcCell, crFace);
            }
            DrawImage(pDC, l, l.rc.left + (l.cx - ImageWidth(l)) / 2 + 2, l.rc.top + l.t + 2);
        }
    } else if (l.bCheckBox) {
        // This box is 20 x 20 whatever the icon size. The check mark is 7 wide, so starting at 7
        // leaves 7 pixels on its left and 6 on its right.
        CRect rcBox(l.rc.left, l.rc.top, l.rc.left + 20, l.rc.top + 20);
        FillRect(pDC, rcBox, (l.bSelected || !IsNewShell()) ? ::GetSysColor(COLOR_MENU) : RGB(0xE9, 0xE9, 0xE9));
        if (IsNewShell())
            pDC->DrawEdge(&rcBox, BDR_SUNKENOUTER, BF_RECT);
        DrawCheckGlyph(pDC, l.bRadio, rcBox.left + 7, rcBox.top + 7, ::GetSysColor(COLOR_MENUTEXT));
    }

    pDC->SelectObject(CFont::FromHandle(ItemFont(lpDIS)));
    pDC->SetBkMode(TRANSPARENT);
    int xText = l.rc.left + l.cx + 9;
    // Greyed text is engraved by a highlight copy one pixel off, with the grey text over it. On
    // the selection bar a single pass in the face colour replaces that.
    if (l.bGrayed && !l.bSelected) {
        DrawItemText(pDC, l.pItem->m_pszText, l.rc, xText, l.cx, ::GetSysColor(COLOR_BTNHIGHLIGHT), 1);
        DrawItemText(pDC, l.pItem->m_pszText, l.rc, xText, l.cx, ::GetSysColor(COLOR_GRAYTEXT), 0);
    } else {
        COLORREF cr = !l.bSelected ? ::GetSysColor(COLOR_MENUTEXT)
                      : l.bGrayed  ? crFace
                                   : ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        DrawItemText(pDC, l.pItem->m_pszText, l.rc, xText, l.cx, cr, 0);
    }
    pDC->RestoreDC(nSaved);
}

void COwnerDrawMenu::DrawItemFlat(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    ItemLayout l = LayOut(lpDIS);
    COLORREF crFace = FaceColor();
    COLORREF crMenu = ::GetSysColor(COLOR_MENU);
    COLORREF crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // Where face and menu share one colour, the icon column would not stand out, so the background
    // turns white and the column a lighter face colour. Otherwise the two system colours already
    // differ and are used as they are.
    BOOL bFaceIsMenu = crFace == crMenu;
    COLORREF crBack = bFaceIsMenu ? RGB(0xFF, 0xFF, 0xFF) : crMenu;
    COLORREF crColumn = bFaceIsMenu ? LightenColor(crFace, 0.35) : crFace;
    COLORREF crSelect = LightenColor(crHighlight, bFaceIsMenu ? 0.85 : 0.7);
    CRect rcColumn(l.rc.left, l.rc.top, l.rc.left + l.cx + 5, l.rc.bottom);
    int nSaved = pDC->SaveDC();

    if (l.bSeparator) {
        FillRect(pDC, l.rc, crBack);
        CRect rcLine(rcColumn.right + 4, l.rc.top + l.rc.Height() / 2, l.rc.right, l.rc.bottom);
        pDC->DrawEdge(&rcLine, EDGE_ETCHED, BF_TOP);
        FillRect(pDC, rcColumn, crColumn);
        FrameRect(pDC, rcColumn, crColumn);
        pDC->RestoreDC(nSaved);
        return;
    }
    if (l.bSelected) {
        FillRect(pDC, l.rc, crSelect);
        FrameRect(pDC, l.rc, crHighlight);
    } else {
        FillRect(pDC, l.rc, crBack);
        FillRect(pDC, rcColumn, crColumn);
        FrameRect(pDC, rcColumn, crColumn);
    }

    if (l.pItem->m_nImage != -1 && l.bHasImage) {
        if (l.bGrayed) {
            // The last argument is the colour already behind the icon, because DrawDisabledBitmap
            // first fills the icon's square with it.
            DrawDisabledBitmap(pDC, l.rc.left + 2, l.rc.top + l.t + 2, l.pItem->m_pImageList, l.pItem->m_nImage, l.cx,
                               l.cy, l.bSelected ? crSelect : crColumn);
            if (l.bSelected)
                FrameRect(pDC, l.rc, crHighlight);
        } else {
            // Checked and not selected, the image gets a tinted box. When selected, the row is
            // tinted already and a frame alone marks the check.
            if (l.bChecked && !l.bSelected) {
                CRect rcBox(l.rc.left + 1, l.rc.top, l.rc.left + l.cx + 4, l.rc.bottom - (bFaceIsMenu ? 0 : 1));
                FillRect(pDC, rcBox, LightenColor(crHighlight, 0.85));
                FrameRect(pDC, rcBox, crHighlight);
            } else if (l.bChecked && l.bSelected && IsNewShell()) {
                FrameRect(pDC, CRect(l.rc.left, l.rc.top, l.rc.left + l.cx + 4, l.rc.bottom), crHighlight);
            }
            DrawImage(pDC, l, l.rc.left + 3, l.rc.top + l.t + 2);
        }
    } else if (l.bCheckBox) {
        CRect rcBox(l.rc.left + 2, l.rc.top + l.t + 2, l.rc.left + 2 + l.cx,
                    l.rc.top + l.t + l.cy + 2 + (bFaceIsMenu ? 0 : 1));
        FillRect(pDC, rcBox, LightenColor(crHighlight, 0.85));
        FrameRect(pDC, rcBox, crHighlight);
        // With a 16 pixel icon, the 7 pixel check mark starting at 5 leaves 5 pixels on its left
        // and 4 on its right.
        DrawCheckGlyph(pDC, l.bRadio, rcBox.left + 5, rcBox.top + 4, ::GetSysColor(COLOR_MENUTEXT));
    }

    pDC->SelectObject(CFont::FromHandle(ItemFont(lpDIS)));
    pDC->SetBkMode(TRANSPARENT);
    COLORREF crText = ::GetSysColor(COLOR_MENUTEXT);
    // No engraving here: greyed text is drawn once, in the same colour whether selected or not,
    // since the selection is a light tint rather than a dark bar.
    if (l.bGrayed)
        crText = bFaceIsMenu ? LightenColor(::GetSysColor(COLOR_GRAYTEXT), 0.55) : ::GetSysColor(COLOR_GRAYTEXT);
    DrawItemText(pDC, l.pItem->m_pszText, l.rc, l.rc.left + l.cx + 9, l.cx, crText, 0);
    pDC->RestoreDC(nSaved);
}

// Seven vertical strokes side by side, with (x, y) as the upper left corner. LineTo leaves out its
// end point, so a stroke is 3 pixels high: column 0 covers rows 2 to 4 and column 2 rows 4 to 6,
// which makes the mark 7 x 7.
void DrawCheckMark(CDC* pDC, int x, int y, COLORREF cr)
{
    static const int kStart[7] = {2, 3, 4, 3, 2, 1, 0};
    CPen pen(PS_SOLID, 1, cr);
    CPen* pOld = pDC->SelectObject(&pen);
    for (int k = 0; k < 7; k++) {
        pDC->MoveTo(x + k, y + kStart[k]);
        pDC->LineTo(x + k, y + kStart[k] + 3);
    }
    pDC->SelectObject(pOld);
}

void DrawRadioDot(CDC* pDC, int x, int y, COLORREF cr)
{
    CPen pen(PS_SOLID, 1, cr);
    CBrush brush(cr);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->Ellipse(x, y, x + 6, y + 6);
    // The old objects go back in before the local pen and brush are destroyed, as GDI objects
    // should not be deleted while selected.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

// ---- helpers ---------------------------------------------------------------------------

namespace {

bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// Popups nested deeper than this are not entered. BuildLevel and FreeOwnerDrawDataAt share the
// limit, so a walk from the same root reaches each record that was built.
const int kMaxMenuDepth = 16;

// nFirst holds for this level alone; popups below are walked from their first item. A negative
// start counts as 0.
BOOL FreeOwnerDrawDataAt(HMENU hMenu, int nFirst, int nDepth)
{
    if (!hMenu || !::IsMenu(hMenu))
        return FALSE;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = nFirst < 0 ? 0 : nFirst; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
        if (!::GetMenuItemInfo(hMenu, (UINT)i, TRUE, &mii))
            continue;
        if ((mii.fType & MFT_OWNERDRAW) && mii.dwItemData) {
            delete reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
            // The pointer is cleared because the item may live on: a second walk then skips it,
            // and MeasureItem and DrawItem return on null data instead of using a freed record.
            MENUITEMINFO clear = {};
            clear.cbSize = sizeof(clear);
            clear.fMask = MIIM_DATA;
            ::SetMenuItemInfo(hMenu, (UINT)i, TRUE, &clear);
        }
        if (mii.hSubMenu && nDepth < kMaxMenuDepth)
            FreeOwnerDrawDataAt(mii.hSubMenu, 0, nDepth + 1);
    }
    return TRUE;
}

BOOL FindAndRemoveSubMenu(HMENU hMenu, HMENU hSubMenu, int nDepth)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
        if (!::GetMenuItemInfo(hMenu, (UINT)i, TRUE, &mii) || !mii.hSubMenu)
            continue;
        if (mii.hSubMenu == hSubMenu && (mii.fType & MFT_OWNERDRAW)) {
            // Records go before items, since DeleteMenu does not know about them. The contents are
            // then removed from position 0 each time, because the rest move up after a deletion.
            FreeOwnerDrawDataAt(hSubMenu, 0, 0);
            while (::GetMenuItemCount(hSubMenu) > 0)
                ::DeleteMenu(hSubMenu, 0, MF_BYPOSITION);
            // Deleting the item also destroys its popup, so hSubMenu is dead afterwards. Positions
            // have shifted too, which is why the search ends at once, and TRUE stops the outer
            // levels as well.
            delete reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
            ::DeleteMenu(hMenu, (UINT)i, MF_BYPOSITION);
            return TRUE;
        }
        if (nDepth < kMaxMenuDepth && FindAndRemoveSubMenu(mii.hSubMenu, hSubMenu, nDepth + 1))
            return TRUE;
    }
    return FALSE;
}

// path holds the positions that lead from the root to hMenu; a popup's text key and image index
// are derived from it. Each push has its pop, so the caller gets path back unchanged.
void BuildLevel(HMENU hMenu, std::vector<int>& path, const CString& strSection, CImageList* pImages,
                const MenuTextLookup& lookup)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        if (!::GetMenuItemInfo(hMenu, (UINT)i, TRUE, &mii))
            continue;
        // An item made owner-drawn before keeps its record.
        if (mii.fType & MFT_OWNERDRAW) {
            if (mii.hSubMenu && (int)path.size() < kMaxMenuDepth) {
                path.push_back(i);
                BuildLevel(mii.hSubMenu, path, strSection, pImages, lookup);
                path.pop_back();
            }
            continue;
        }
        auto* pItem = new COwnerDrawItem;
        pItem->m_pImageList = pImages;
        // The other type bits survive, among them MFT_RADIOCHECK, which IsRadioItem asks for when
        // the item is drawn.
        UINT fType = mii.fType & ~(MFT_STRING | MFT_BITMAP);
        if (mii.fType & MFT_SEPARATOR) {
            pItem->m_pImageList = nullptr;
            pItem->m_nImage = -1;
            fType |= MFT_SEPARATOR | MFT_OWNERDRAW;
        } else {
            CString strOwn;
            // The text has to be read now, while the item is still a string item; once it is
            // owner-drawn, the record is what holds the text.
            CMenu::FromHandle(hMenu)->GetMenuString((UINT)i, strOwn, MF_BYPOSITION);
            CString strText;
            if (mii.hSubMenu) {
                // The popup's own position joins the path just for the two lookups: position 2
                // inside the popup at 0 is looked up as 0, 2.
                path.push_back(i);
                strText = TranslateMenuItemText(lookup, strSection, MenuPopupKey(path), strOwn, IsSystemLeadByte);
                pItem->m_nImage = GetPopupImageIndex(path);
                path.pop_back();
            } else {
                strText = TranslateMenuItemText(lookup, strSection, MenuCommandKey(mii.wID), strOwn, IsSystemLeadByte);
                pItem->m_nImage = GetCommandImageIndex(mii.wID);
            }
            SetOwnerDrawItemText(strText, pItem);
            fType |= MFT_OWNERDRAW;
        }
        MENUITEMINFO set = {};
        set.cbSize = sizeof(set);
        set.fMask = MIIM_FTYPE | MIIM_DATA;
        set.fType = fType;
        set.dwItemData = (ULONG_PTR)pItem;
        // The menu takes over the record only if this succeeds. Otherwise the record is deleted
        // here, the item stays as it was and its popup is not entered.
        if (!::SetMenuItemInfo(hMenu, (UINT)i, TRUE, &set)) {
            delete pItem;
            continue;
        }
        if (mii.hSubMenu && (int)path.size() < kMaxMenuDepth) {
            path.push_back(i);
            BuildLevel(mii.hSubMenu, path, strSection, pImages, lookup);
            path.pop_back();
        }
    }
}

} // namespace

// With nFirst 3, items 0 to 2 keep their records, as do the popups below them.
BOOL FreeOwnerDrawData(HMENU hMenu, int nFirst)
{
    return FreeOwnerDrawDataAt(hMenu, nFirst, 0);
}

// Frees the record of this one item; the item itself stays in the menu, and records in a popup
// below it are not touched. TRUE means that hMenu is a menu, not that a record was found.
BOOL RemoveOwnerDrawItem(HMENU hMenu, UINT nItem, BOOL bByPosition)
{
    if (!hMenu || !::IsMenu(hMenu))
        return FALSE;
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    if (::GetMenuItemInfo(hMenu, nItem, bByPosition, &mii) && (mii.fType & MFT_OWNERDRAW) && mii.dwItemData) {
        delete reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        MENUITEMINFO clear = {};
        clear.cbSize = sizeof(clear);
        clear.fMask = MIIM_DATA;
        ::SetMenuItemInfo(hMenu, nItem, bByPosition, &clear);
    }
    return TRUE;
}

// Also answers TRUE when hSubMenu is not found, or belongs to an item that is not owner-drawn.
BOOL RemoveOwnerDrawSubMenu(HMENU hMenu, HMENU hSubMenu)
{
    if (!hMenu || !::IsMenu(hMenu))
        return FALSE;
    FindAndRemoveSubMenu(hMenu, hSubMenu, 0);
    return TRUE;
}

// An empty function object stands for no language file.
MenuTextLookup ActiveLanguageLookup()
{
    if (!theApp.m_bUseLngFile)
        return MenuTextLookup();
    return [](LPCTSTR lpszSection, LPCTSTR lpszKey, int nMax, CString& value) {
        // One byte more than nMax, for the terminating zero.
        std::vector<char> buffer((size_t)nMax + 1);
        DWORD n = GetLngProfileString(lpszSection, lpszKey, "", buffer.data(), (DWORD)buffer.size(), nullptr);
        value = CString(buffer.data()).Left((int)n);
        // A missing key yields the empty default, so an empty value is reported as not found.
        return !value.IsEmpty();
    };
}

// May run again on a menu that has gained items: those already owner-drawn keep their records. The
// records store pImages as a plain pointer, so the list must outlive their use.
void BuildOwnerDrawMenu(CMenu* pMenu, CString strSection, CImageList* pImages)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    std::vector<int> path;
    BuildLevel(pMenu->m_hMenu, path, strSection, pImages, ActiveLanguageLookup());
}
