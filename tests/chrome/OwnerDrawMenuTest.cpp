// Owner-drawn menus: items drawn into a memory bitmap, a few pixels per style
// and state, and the helpers on real menus, whose records are read back.
#include "chrome/OwnerDrawMenu.h"

#include "app/MainFrm.h"
#include "chrome/core/MenuTextRules.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Null comes back both when the query fails and when the item carries no data, so a test that
// expects null is satisfied by either.
COwnerDrawItem* Record(HMENU hMenu, int nPos)
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!::GetMenuItemInfo(hMenu, (UINT)nPos, TRUE, &mii))
        return nullptr;
    return reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
}

// The record is a heap object handed to a menu as item data. Windows does not free item data when
// a menu is destroyed, so the tests call FreeOwnerDrawData before DestroyMenu.
COwnerDrawItem* NewRecord(const char* text, int nImage = -1, CImageList* pList = nullptr)
{
    auto* p = new COwnerDrawItem;
    SetOwnerDrawItemText(text, p);
    p->m_nImage = nImage;
    p->m_pImageList = pList;
    return p;
}

// A popup of n owner-drawn commands (ids 100 + i), optionally with a popup
// at position nPopupAt holding two owner-drawn commands of its own.
HMENU OwnerDrawnPopup(int n, int nPopupAt = -1, HMENU* phSub = nullptr)
{
    HMENU hMenu = ::CreatePopupMenu();
    for (int i = 0; i < n; i++) {
        // The popup takes the place of a command, and that command's id is skipped: n = 3 with
        // nPopupAt = 1 gives id 100, the popup, then id 102.
        if (i == nPopupAt) {
            HMENU hSub = ::CreatePopupMenu();
            ::AppendMenuA(hSub, MF_OWNERDRAW, 200, (LPCSTR)NewRecord("sub a"));
            ::AppendMenuA(hSub, MF_OWNERDRAW, 201, (LPCSTR)NewRecord("sub b"));
            ::AppendMenuA(hMenu, MF_OWNERDRAW | MF_POPUP, (UINT_PTR)hSub, (LPCSTR)NewRecord("popup"));
            if (phSub)
                *phSub = hSub;
        } else {
            ::AppendMenuA(hMenu, MF_OWNERDRAW, 100 + (UINT)i, (LPCSTR)NewRecord("item"));
        }
    }
    return hMenu;
}

TEST(OwnerDrawHelpers, FreeFromNineFreesOnlyThoseAndTheirSubMenus)
{
    HMENU hSubEarly = nullptr, hSubLate = nullptr;
    // Positions 0 to 11 with the popup at 10; the insertion at position 2 below pushes it to 11.
    HMENU hMenu = OwnerDrawnPopup(12, 10, &hSubLate);
    // A popup before position 9 too.
    hSubEarly = ::CreatePopupMenu();
    ::AppendMenuA(hSubEarly, MF_OWNERDRAW, 300, (LPCSTR)NewRecord("early"));
    ::InsertMenuA(hMenu, 2, MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, (UINT_PTR)hSubEarly, (LPCSTR)NewRecord("p"));
    // Now 13 items; the late popup is at 11.
    ASSERT_TRUE(FreeOwnerDrawData(hMenu, 9));
    // Positions 0 to 8 must keep their records and 9 to 12 must have lost theirs, including the
    // popup item at 11 itself.
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(Record(hMenu, i) != nullptr, i < 9) << "position " << i;
    // This sub-menu hangs from position 2, below the start position, so its contents must survive
    // the first call. The late one hangs from 11 and is emptied.
    EXPECT_NE(Record(hSubEarly, 0), nullptr);
    EXPECT_EQ(Record(hSubLate, 0), nullptr);
    EXPECT_EQ(Record(hSubLate, 1), nullptr);
    // The second pass starts at 0 and runs over items whose records the first pass already
    // cleared, so an item with null data has to be accepted.
    ASSERT_TRUE(FreeOwnerDrawData(hMenu, 0));
    EXPECT_EQ(Record(hSubEarly, 0), nullptr);
    EXPECT_EQ(Record(hMenu, 0), nullptr);
    ::DestroyMenu(hMenu);
}

TEST(OwnerDrawHelpers, BadMenusGiveFalse)
{
    // A destroyed menu leaves a handle that is not null but no longer valid, which is a different
    // case from nullptr.
    HMENU hGone = ::CreatePopupMenu();
    ::DestroyMenu(hGone);
    EXPECT_FALSE(FreeOwnerDrawData(nullptr, 0));
    EXPECT_FALSE(FreeOwnerDrawData(hGone, 0));
    EXPECT_FALSE(RemoveOwnerDrawItem(hGone, 0, TRUE));
    EXPECT_FALSE(RemoveOwnerDrawSubMenu(hGone, nullptr));
    // A good menu without the item or sub-menu is no failure.
    HMENU hMenu = OwnerDrawnPopup(2);
    EXPECT_TRUE(RemoveOwnerDrawItem(hMenu, 999, FALSE));
    EXPECT_TRUE(RemoveOwnerDrawSubMenu(hMenu, hGone));
    EXPECT_EQ(::GetMenuItemCount(hMenu), 2);
    // The records are reached through the menu, so they have to be freed while the handle is still
    // valid.
    FreeOwnerDrawData(hMenu, 0);
    ::DestroyMenu(hMenu);
}

TEST(OwnerDrawHelpers, RemovingAnItemAndANestedSubMenu)
{
    HMENU hInner = nullptr;
    // hMid holds command 100, the popup hInner and command 102. It is itself the item at position
    // 1 of hMenu, which puts hInner two levels down.
    HMENU hMid = OwnerDrawnPopup(3, 1, &hInner);
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuA(hMenu, MF_OWNERDRAW, 1, (LPCSTR)NewRecord("one"));
    ::AppendMenuA(hMenu, MF_OWNERDRAW | MF_POPUP, (UINT_PTR)hMid, (LPCSTR)NewRecord("mid"));

    EXPECT_TRUE(RemoveOwnerDrawItem(hMenu, 1, FALSE));   // by command id
    // Id 1 sits at position 0 while position 1 is the popup, so a cleared record here shows that
    // FALSE made the number count as an id and not as a position.
    EXPECT_EQ(Record(hMenu, 0), nullptr);
    EXPECT_EQ(::GetMenuItemCount(hMenu), 2);   // the item itself stays

    // The popup two levels down is found, emptied and deleted.
    EXPECT_TRUE(RemoveOwnerDrawSubMenu(hMenu, hInner));
    // Removing the sub-menu also takes its item out of the parent, so three items become two. The
    // neighbours 100 and 102 keep their records.
    EXPECT_EQ(::GetMenuItemCount(hMid), 2);
    EXPECT_FALSE(::IsMenu(hInner));
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(std::string(Record(hMid, i)->m_pszText), "item");
    FreeOwnerDrawData(hMenu, 0);
    ::DestroyMenu(hMenu);
}

TEST(OwnerDrawHelpers, RecordTextsAndCopies)
{
    COwnerDrawItem item;
    EXPECT_EQ(item.m_nKind, 1);
    EXPECT_EQ(item.m_nImage, -1);
    EXPECT_FALSE(SetOwnerDrawItemText(nullptr, &item));
    EXPECT_FALSE(SetOwnerDrawItemText("", &item));
    EXPECT_FALSE(SetOwnerDrawItemText2("x", nullptr));
    EXPECT_EQ(item.m_pszText, nullptr);
    ASSERT_TRUE(SetOwnerDrawItemText("first", &item));
    ASSERT_TRUE(SetOwnerDrawItemText2("http://a/", &item));
    // A refused text must leave the earlier one in place, which is why "first" is still expected
    // after this call.
    EXPECT_FALSE(SetOwnerDrawItemText("", &item));
    EXPECT_STREQ(item.m_pszText, "first");
    // The copy is taken before the original changes. It must own its strings: it still reads
    // "first" afterwards, and its second text is equal in content but lies at another address.
    COwnerDrawItem copy(item);
    ASSERT_TRUE(SetOwnerDrawItemText("second", &item));
    EXPECT_STREQ(copy.m_pszText, "first");
    EXPECT_STREQ(copy.m_pszText2, "http://a/");
    EXPECT_NE(copy.m_pszText2, item.m_pszText2);
}

TEST(OwnerDrawHelpers, BuildingTheMainMenuGivesEveryItemARecordWithItsImage)
{
    // File(New(...), Blank), Edit, View(.., .., .., .., Text Size(Larger(deeper)))
    HMENU hMenu = ::CreateMenu();
    // The positions matter to the table below: in hFile, New is 0, the separator 1 and Close 2. In
    // hView four plain commands come first, so Text Size lands at 4.
    HMENU hFile = ::CreatePopupMenu();
    HMENU hNew = ::CreatePopupMenu();
    ::AppendMenuA(hNew, MF_STRING, 32772, "&Blank Page");
    ::AppendMenuA(hFile, MF_POPUP, (UINT_PTR)hNew, "&New");
    ::AppendMenuA(hFile, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(hFile, MF_STRING, 57602, "&Close\tF4");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)hFile, "&File");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)::CreatePopupMenu(), "&Edit");
    HMENU hView = ::CreatePopupMenu();
    for (int i = 0; i < 4; i++)
        ::AppendMenuA(hView, MF_STRING, 40000 + (UINT)i, "x");
    HMENU hSize = ::CreatePopupMenu();
    HMENU hDeeper = ::CreatePopupMenu();
    ::AppendMenuA(hDeeper, MF_STRING, 40100, "deep");
    ::AppendMenuA(hSize, MF_POPUP, (UINT_PTR)hDeeper, "&Larger");
    ::AppendMenuA(hView, MF_POPUP, (UINT_PTR)hSize, "Text &Size");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)hView, "&View");

    CMenu menu;
    ASSERT_TRUE(menu.Attach(hMenu));
    CImageList images;
    // No picture is ever added to this list, because only the index and the list pointer in each
    // record are compared. The records point at it, so they are freed before it goes out of scope.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLORDDB | ILC_MASK, 4, 1));
    BuildOwnerDrawMenu(&menu, "MenuMain", &images);

    struct Case {
        HMENU hMenu;
        int nPos;
        const char* text;
        // An index of -1 means no image, yet such an item still gets the list pointer; only the
        // separator has neither. Image 8 passes from Text Size to its child Larger but not on to
        // "deep".
        int nImage;
        bool bList;
    } cases[] = {
        {hMenu, 0, "&File", -1, true},
        {hFile, 0, "&New", 9, true},           // File / New
        {hNew, 0, "&Blank Page", 9, true},     // command 32772
        {hFile, 1, nullptr, -1, false},        // separator
        {hFile, 2, "&Close\tF4", -1, true},
        {hView, 4, "Text &Size", 8, true},     // View / Text Size
        {hSize, 0, "&Larger", 8, true},        // inherits its ancestor's image
        {hDeeper, 0, "deep", -1, true},
    };
    for (const Case& c : cases) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA;
        // Items are looked up by position because popups and separators have no command id of
        // their own to search by.
        ASSERT_TRUE(::GetMenuItemInfo(c.hMenu, (UINT)c.nPos, TRUE, &mii));
        EXPECT_TRUE(mii.fType & MFT_OWNERDRAW) << c.nPos;
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        ASSERT_NE(pItem, nullptr);
        // A std::string may not be built from a null pointer, so a missing text is replaced by the
        // same placeholder on both sides.
        EXPECT_EQ(std::string(pItem->m_pszText ? pItem->m_pszText : "(none)"), std::string(c.text ? c.text : "(none)"));
        EXPECT_EQ(pItem->m_nImage, c.nImage) << (c.text ? c.text : "separator");
        EXPECT_EQ(pItem->m_pImageList == &images, c.bList);
        // The separator has to keep its own type bit next to MFT_OWNERDRAW instead of having it
        // replaced.
        if (!c.text) {
            EXPECT_TRUE(mii.fType & MFT_SEPARATOR);
        }
    }
    // A second build keeps the records (and their texts) it finds.
    COwnerDrawItem* pFirst = Record(hFile, 2);
    BuildOwnerDrawMenu(&menu, "MenuMain", &images);
    EXPECT_EQ(Record(hFile, 2), pFirst);
    FreeOwnerDrawData(hMenu, 0);
}

// ---- drawing ---------------------------------------------------------------------------

// Draws one item into a 200 x 24 bitmap and reads pixels back.
class ItemCanvas {
public:
    // The probe coordinates in the tests rest on these sizes: row 12 is the middle, and 200 - 16 =
    // 184 is where right-aligned text must end.
    static const int kWidth = 200;
    static const int kHeight = 24;

    // The bitmap is made compatible with a screen DC, since a new memory DC holds a monochrome
    // bitmap and would yield a monochrome one. The fill gives pixels the drawing never touches a
    // known colour.
    ItemCanvas()
    {
        m_dc.CreateCompatibleDC(nullptr);
        CClientDC screen(nullptr);
        m_bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        m_pOld = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(1, 2, 3));
        m_hMenu = ::CreatePopupMenu();
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    // The records passed to Draw hang on m_hMenu and are freed here, so a caller must not delete
    // them or pass one on the stack.
    ~ItemCanvas()
    {
        m_dc.SelectObject(m_pOld);
        FreeOwnerDrawData(m_hMenu, 0);
        ::DestroyMenu(m_hMenu);
    }

    // nStyle: 1 flat, 0 classic.
    void Draw(COwnerDrawItem* pItem, UINT nID, UINT nState, int nStyle, UINT fTypeExtra = 0)
    {
        ::AppendMenuA(m_hMenu, MF_OWNERDRAW, nID, (LPCSTR)pItem);
        if (fTypeExtra) {
            // The current type is read first so that OR-ing in a bit such as MFT_RADIOCHECK keeps
            // MFT_OWNERDRAW.
            MENUITEMINFO mii = {};
            mii.cbSize = sizeof(mii);
            mii.fMask = MIIM_FTYPE;
            ::GetMenuItemInfo(m_hMenu, nID, FALSE, &mii);
            mii.fType |= fTypeExtra;
            ::SetMenuItemInfo(m_hMenu, nID, FALSE, &mii);
        }
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_MENU;
        dis.itemID = nID;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = nState;
        // For menus this field carries the menu handle. DRAWITEMSTRUCT has no field for the item
        // type, so the radio bit can be found only by asking this menu about nID.
        dis.hwndItem = (HWND)m_hMenu;
        dis.hDC = m_dc.GetSafeHdc();
        // The item fills the whole bitmap from the origin, so item coordinates and bitmap
        // coordinates are the same.
        dis.rcItem = CRect(0, 0, kWidth, kHeight);
        dis.itemData = (ULONG_PTR)pItem;
        COwnerDrawMenu menu;
        if (nStyle)
            menu.DrawItemFlat(&dis);
        else
            menu.DrawItemClassic(&dis);
    }
    COLORREF At(int x, int y) const { return m_dc.GetPixel(x, y); }
    // How many pixels of colour cr lie in the columns x0 <= x < x1.
    int Count(COLORREF cr, int x0 = 0, int x1 = kWidth) const
    {
        // The comparison adds 1 for a match and 0 otherwise, over the full height of each column.
        int n = 0;
        for (int x = x0; x < x1; x++)
            for (int y = 0; y < kHeight; y++)
                n += At(x, y) == cr;
        return n;
    }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOld = nullptr;
    HMENU m_hMenu;
};

COLORREF Sys(int n)
{
    return ::GetSysColor(n);
}

TEST(OwnerDrawPainting, TickForACheckedCommandAndDotForARadioOne)
{
    // Item height 24, icon 16: t = 2. Flat: box at (2, 4), mark at +5, +4.
    // Classic: box at (0, 0), mark at +7, +7.
    struct Case {
        int nStyle;
        UINT fType;
        int x, y;   // the mark's origin
        bool bDot;
    } cases[] = {
        {1, 0, 7, 8, false},
        {1, MFT_RADIOCHECK, 7, 8, true},
        {0, 0, 7, 7, false},
        {0, MFT_RADIOCHECK, 7, 7, true},
    };
    for (const Case& c : cases) {
        // A new canvas for each case keeps an earlier mark out of the picture and lets id 500 be
        // used again, since each canvas has its own menu.
        ItemCanvas canvas;
        canvas.Draw(NewRecord("Checked"), 500, ODS_CHECKED, c.nStyle, c.fType);
        // Two probes tell the shapes apart. In the flat style they are (13, 8), which only the
        // tick colours, and (9, 9), which only the dot colours.
        COLORREF crMark = Sys(COLOR_MENUTEXT);
        // The tick's last column starts at its top row; the dot has no pixel there.
        EXPECT_EQ(canvas.At(c.x + 6, c.y) == crMark, !c.bDot) << "style " << c.nStyle << " radio " << c.bDot;
        // The dot fills (2, 1); the tick's third column starts lower.
        EXPECT_EQ(canvas.At(c.x + 2, c.y + 1) == crMark, c.bDot) << "style " << c.nStyle << " radio " << c.bDot;
    }
    // Unchecked: no mark at all.
    ItemCanvas plain;
    plain.Draw(NewRecord("Plain"), 501, 0, 1);
    EXPECT_NE(plain.At(7 + 6, 8), Sys(COLOR_MENUTEXT));
    EXPECT_NE(plain.At(7, 10), Sys(COLOR_MENUTEXT));
}

TEST(OwnerDrawPainting, SelectionFillsWithTheTintInFlatAndTheHighlightInClassic)
{
    COLORREF crFace = Sys(COLOR_3DFACE);
    // The flat style picks other shades when the button face and the menu share a colour, so the
    // expected values depend on the running theme: the selection tint is 0.85 instead of 0.7, and
    // the idle background white instead of COLOR_MENU.
    bool bFaceIsMenu = crFace == Sys(COLOR_MENU);
    ItemCanvas flat;
    flat.Draw(NewRecord("Sel"), 502, ODS_SELECTED, 1);
    EXPECT_EQ(flat.At(0, 0), Sys(COLOR_HIGHLIGHT));   // the border
    // Column 150 lies well to the right of the short text, so the probe meets background and not a
    // letter.
    EXPECT_EQ(flat.At(150, 12), (COLORREF)LightenColor(Sys(COLOR_HIGHLIGHT), bFaceIsMenu ? 0.85 : 0.7));

    ItemCanvas flatIdle;
    flatIdle.Draw(NewRecord("Idle"), 503, 0, 1);
    EXPECT_EQ(flatIdle.At(150, 12), bFaceIsMenu ? RGB(255, 255, 255) : Sys(COLOR_MENU));
    EXPECT_EQ(flatIdle.At(10, 12), bFaceIsMenu ? (COLORREF)LightenColor(crFace, 0.35) : crFace);   // icon column

    // Classic, checked (a check box): the bar begins after the icon cell.
    ItemCanvas classic;
    classic.Draw(NewRecord("Sel"), 504, ODS_SELECTED | ODS_CHECKED, 0);
    EXPECT_EQ(classic.At(150, 12), Sys(COLOR_HIGHLIGHT));
    // With a 16 pixel icon the bar starts at column 21, and column 20 must still be free of it.
    // Row 22 is close to the bottom edge.
    EXPECT_EQ(classic.At(16 + 5, 22), Sys(COLOR_HIGHLIGHT));
    EXPECT_NE(classic.At(16 + 4, 22), Sys(COLOR_HIGHLIGHT));
    ItemCanvas classicPlain;
    classicPlain.Draw(NewRecord("Sel"), 505, ODS_SELECTED, 0);
    EXPECT_EQ(classicPlain.At(1, 12), Sys(COLOR_HIGHLIGHT));   // no cell: the whole item
}

TEST(OwnerDrawPainting, DisabledTextIsEngravedInClassicAndLightInFlat)
{
    COLORREF crFace = Sys(COLOR_3DFACE);
    bool bFaceIsMenu = crFace == Sys(COLOR_MENU);
    ItemCanvas classic;
    classic.Draw(NewRecord("Disabled"), 506, ODS_GRAYED, 0);
    // Engraved text is drawn in two colours, so both must appear. The counts are lower bounds
    // because the glyphs depend on the system font, and starting at column 25 leaves the icon area
    // out.
    EXPECT_GT(classic.Count(Sys(COLOR_GRAYTEXT), 25, 120), 10);
    EXPECT_GT(classic.Count(Sys(COLOR_BTNHIGHLIGHT), 25, 120), 10);
    EXPECT_EQ(classic.Count(Sys(COLOR_MENUTEXT), 25, 120), 0);

    ItemCanvas flat;
    flat.Draw(NewRecord("Disabled"), 507, ODS_GRAYED, 1);
    COLORREF crGray = bFaceIsMenu ? (COLORREF)LightenColor(Sys(COLOR_GRAYTEXT), 0.55) : Sys(COLOR_GRAYTEXT);
    EXPECT_GT(flat.Count(crGray, 25, 120), 10);
    EXPECT_EQ(flat.Count(Sys(COLOR_MENUTEXT), 25, 120), 0);
}

TEST(OwnerDrawPainting, TheTextAfterTheTabIsRightAligned)
{
    ItemCanvas canvas;
    // The tab splits the label into two parts. The empty columns 90 to 149 show that "F4" does not
    // simply follow "Close", and the empty last 16 columns show the margin on the right.
    canvas.Draw(NewRecord("Close\tF4"), 508, 0, 1);
    COLORREF crText = Sys(COLOR_MENUTEXT);
    // "Close" from x = 25 on, "F4" ending before 200 - 16.
    EXPECT_GT(canvas.Count(crText, 25, 70), 10);
    EXPECT_GT(canvas.Count(crText, 184 - 20, 184), 5);
    EXPECT_EQ(canvas.Count(crText, 90, 150), 0);
    EXPECT_EQ(canvas.Count(crText, 184, 200), 0);
    // Without a tab nothing is drawn at the right.
    ItemCanvas plain;
    plain.Draw(NewRecord("Close"), 509, 0, 1);
    EXPECT_EQ(plain.Count(crText, 150, 200), 0);
}

TEST(OwnerDrawPainting, SeparatorsAreEtchedAcrossTheItem)
{
    ItemCanvas canvas;
    // A record without text, drawn with id 0, is treated as a separator.
    auto* pItem = new COwnerDrawItem;
    canvas.Draw(pItem, 0, 0, 0);
    // The line runs through the middle of the item, 24 / 2 = 12, while row 4 shows plain
    // background.
    EXPECT_EQ(canvas.At(100, 12), Sys(COLOR_3DSHADOW));   // the etched line's dark half
    EXPECT_EQ(canvas.At(100, 4), Sys(COLOR_3DFACE));
}

TEST(OwnerDrawMeasure, WidthIsTextAndTwoIconsAndSeparatorsAreFiveHigh)
{
    COwnerDrawMenu menu;
    COwnerDrawItem item;
    SetOwnerDrawItemText("Some item", &item);
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_MENU;
    mis.itemID = 700;
    // MEASUREITEMSTRUCT carries no menu handle, so the record reaches the measuring code through
    // itemData and can live on the stack here.
    mis.itemData = (ULONG_PTR)&item;
    menu.MeasureItem(&mis);

    CFont font;
    ASSERT_TRUE(font.CreateMenuFont());
    CClientDC dc(nullptr);
    CFont* pOld = dc.SelectObject(&font);
    // The expected size is measured with the menu font at run time, so the test holds whatever
    // font the system uses.
    CSize size = dc.GetTextExtent("Some item");
    dc.SelectObject(pOld);
    // A text 60 pixels wide gives 60 + 32 + 1 = 93. For the height, a text 13 high needs only 17
    // and the icon's 20 wins, while one 18 high gives 22.
    EXPECT_EQ((int)mis.itemWidth, size.cx + 2 * 16 + 1);
    EXPECT_EQ((int)mis.itemHeight, std::max(16 + 4, (int)size.cy + 4));

    // The tab images count as 16 x 16.
    CImageList tabs;
    // The images are 11 wide, so using the list's real width would make the item 10 pixels
    // narrower than expected.
    ASSERT_TRUE(tabs.Create(11, 16, ILC_COLORDDB | ILC_MASK, 1, 1));
    item.m_pImageList = &tabs;
    menu.MeasureItem(&mis);
    EXPECT_EQ((int)mis.itemWidth, size.cx + 2 * 16 + 1);

    // A separator: id 0 and a record without text. With a text, id 0 is a
    // greyed text item ("Empty"), measured as text.
    COwnerDrawItem separator;
    mis.itemID = 0;
    mis.itemData = (ULONG_PTR)&separator;
    menu.MeasureItem(&mis);
    EXPECT_EQ(mis.itemHeight, 5u);
    // The id stays 0 and only the record changes, so the missing text, and not the id alone, is
    // what makes a separator.
    mis.itemData = (ULONG_PTR)&item;
    menu.MeasureItem(&mis);
    EXPECT_EQ((int)mis.itemHeight, std::max(16 + 4, (int)size.cy + 4));

    // No record: left alone.
    MEASUREITEMSTRUCT none = {};
    none.CtlType = ODT_MENU;
    none.itemID = 701;
    // A preset width that must come back unchanged, as itemData is null here.
    none.itemWidth = 77;
    menu.MeasureItem(&none);
    EXPECT_EQ(none.itemWidth, 77u);
}

} // namespace
