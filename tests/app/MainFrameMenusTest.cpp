// The main frame's menu helpers on the test host's frame: the menu icons
// from the skin (a missing bitmap leaves its images empty and the later ones
// in place), the owner-drawn items the builders add, and cutting titles.
#include "app/HtmlViewTestHost.h"

#include "app/HostFrameTest.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "support/TempFolder.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 24-bit bitmap file of nWidth x 16 in one colour.
bool WriteBitmapFile(const std::string& path, int nWidth, COLORREF cr)
{
    // Rows in a bitmap file are padded to a multiple of 4 bytes. A width of 5 would need 15 bytes
    // and get 16; the 96 pixels used below need 288, which already fits.
    int nStride = (nWidth * 3 + 3) & ~3;
    std::vector<unsigned char> pixels((size_t)(nStride * 16));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < nWidth; x++) {
            unsigned char* p = &pixels[(size_t)(y * nStride + x * 3)];
            // A 24-bit pixel is stored as blue, green, red.
            p[0] = GetBValue(cr);
            p[1] = GetGValue(cr);
            p[2] = GetRValue(cr);
        }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = nWidth;
    // A positive height means that the rows run from the bottom up, which makes no difference with
    // a single colour.
    bih.biHeight = 16;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 0x4D42;
    // The pixels follow the two headers directly: 14 + 40 = 54 bytes. With 96 x 16 pixels the file
    // has 54 + 288 * 16 = 4662 bytes.
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + (DWORD)pixels.size();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(&bfh, sizeof(bfh), 1, f);
    fwrite(&bih, sizeof(bih), 1, f);
    fwrite(pixels.data(), 1, pixels.size(), f);
    // Closing writes out what is still buffered, so a failure at that point is reported too.
    return fclose(f) == 0;
}

// The colour image n of the list leaves on white.
COLORREF DrawnColour(CImageList& list, int n)
{
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bm;
    // Made to match the screen and not the memory DC, which starts out with a monochrome bitmap
    // and would give a bitmap without colours.
    bm.CreateCompatibleBitmap(&screen, 16, 16);
    CBitmap* pOld = dc.SelectObject(&bm);
    // A transparent image leaves this white as it is, so white stands for an empty image.
    dc.FillSolidRect(0, 0, 16, 16, RGB(255, 255, 255));
    ::ImageList_Draw(list.GetSafeHandle(), n, dc.GetSafeHdc(), 0, 0, ILD_TRANSPARENT);
    COLORREF cr = dc.GetPixel(8, 8);
    // The bitmap is destroyed before the DC, and GDI won't delete one that is still selected.
    dc.SelectObject(pOld);
    return cr;
}

// Points the frame at a temporary skin folder that starts out empty, so that each test decides
// which bitmaps the skin has.
class MainFrameMenusTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvskins", m_strSkins));
        // The skin name is appended straight to this path, so it must end in a backslash.
        m_strSkins += "\\";
        ASSERT_TRUE(::CreateDirectoryA((m_strSkins + "test").c_str(), nullptr));
        m_strOldSkinPath = theApp.m_strSkinPath;
        m_strOldSkinName = m_pMain->m_strSkinName;
        theApp.m_strSkinPath = m_strSkins.c_str();
        m_pMain->m_strSkinName = "test";
    }
    void TearDown() override
    {
        // The paths go back first. Then the file, the skin's folder and the outer folder are
        // removed in that order, as RemoveDirectory takes only an empty folder.
        theApp.m_strSkinPath = m_strOldSkinPath;
        m_pMain->m_strSkinName = m_strOldSkinName;
        ::DeleteFileA((m_strSkins + "test\\SystemBar.bmp").c_str());
        ::RemoveDirectoryA((m_strSkins + "test").c_str());
        ::RemoveDirectoryA(m_strSkins.c_str());
    }

    std::string m_strSkins;
    CString m_strOldSkinPath;
    CString m_strOldSkinName;
};

TEST_F(MainFrameMenusTest, AMissingSkinBitmapLeavesItsImagesEmptyAndTheNextOnesInPlace)
{
    // No skin has any bitmap: the first two parts are empty images.
    m_pMain->LoadMenuImages();
    CImageList& icons = m_pMain->m_wndMenuBar.m_imgMenuIcons;
    // All 46 places, 0 to 45, exist even with no bitmap at all, so an image number in a menu item
    // means the same whichever files a skin has.
    EXPECT_EQ(icons.GetImageCount(), 46);
    EXPECT_EQ(DrawnColour(icons, 0), RGB(255, 255, 255));
    EXPECT_EQ(m_pMain->m_wndMenuBar.m_imgFavIcons.GetImageCount(), 0);

    // Only "SystemBar.bmp": its six images are 40 to 45, whatever comes before.
    ASSERT_TRUE(WriteBitmapFile(m_strSkins + "test\\SystemBar.bmp", 6 * 16, RGB(200, 0, 0)));
    // Loading again replaces the images and does not add to them: the count stays 46. Image 39 is
    // the last place before this bitmap's six, and 40 and 45 are its first and last, so a shift by
    // even one would show.
    m_pMain->LoadMenuImages();
    EXPECT_EQ(icons.GetImageCount(), 46);
    EXPECT_EQ(DrawnColour(icons, 39), RGB(255, 255, 255));
    EXPECT_EQ(DrawnColour(icons, 40), RGB(200, 0, 0));
    EXPECT_EQ(DrawnColour(icons, 45), RGB(200, 0, 0));
}

TEST_F(MainFrameMenusTest, BuildersAddOwnerDrawnItemsWithTheMenuIcons)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_TRUE(m_pMain->AppendOwnerDrawItem(&menu, 0, 500, "First"));
    EXPECT_TRUE(m_pMain->AppendOwnerDrawSeparator(&menu));
    EXPECT_TRUE(m_pMain->AppendOwnerDrawItem2(&menu, 0, 501, "Link", "http://a/"));
    // The three appended items are 500, separator, 501. Inserting 502 at the front and a separator
    // at position 1 gives 502, separator, 500, separator, 501, the order of the table below.
    EXPECT_TRUE(m_pMain->InsertOwnerDrawItem(&menu, 0, 0, 502, "Inserted", 7));
    EXPECT_TRUE(m_pMain->InsertOwnerDrawSeparator(&menu, 1));
    EXPECT_FALSE(m_pMain->AppendOwnerDrawItem(nullptr, 0, 503, "none"));

    // An nImage of -1 means no image. bList tells whether the item refers to the menu bar's icon
    // list: the text items do even without an image, the separators don't.
    struct Case {
        UINT nID;
        const char* text;
        const char* text2;
        int nImage;
        bool bList;
    } cases[] = {
        {502, "Inserted", nullptr, 7, true}, {0, nullptr, nullptr, -1, false}, {500, "First", nullptr, -1, true},
        {0, nullptr, nullptr, -1, false},    {501, "Link", "http://a/", -1, true},
    };
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    for (int i = 0; i < 5; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
        ASSERT_TRUE(menu.GetMenuItemInfo((UINT)i, &mii, TRUE));
        EXPECT_TRUE(mii.fType & MFT_OWNERDRAW) << i;
        EXPECT_EQ(mii.wID, cases[i].nID) << i;
        // The item data of an owner-drawn item is a pointer to its COwnerDrawItem, which holds the
        // texts and the image.
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        ASSERT_NE(pItem, nullptr) << i;
        // A std::string can't be made from a null pointer, so null is compared as "-", a text that
        // no item here has.
        EXPECT_EQ(std::string(pItem->m_pszText ? pItem->m_pszText : "-"), cases[i].text ? cases[i].text : "-");
        EXPECT_EQ(std::string(pItem->m_pszText2 ? pItem->m_pszText2 : "-"), cases[i].text2 ? cases[i].text2 : "-");
        EXPECT_EQ(pItem->m_nImage, cases[i].nImage) << i;
        EXPECT_EQ(pItem->m_pImageList == &m_pMain->m_wndMenuBar.m_imgMenuIcons, cases[i].bList) << i;
    }
    // Destroying a menu does not free what its item data points to, so this has to happen while
    // the items can still be read.
    FreeOwnerDrawData(menu, 0);
}

TEST_F(MainFrameMenusTest, TitlesAreCutToTheMenuSize)
{
    int nOld = m_pMain->m_nMenuSize;
    // The limit counts the title's own characters and not the dots: "Hello World!" has 12, so the
    // first 10 stay and "..." makes it 13. "Short" is within the limit and gets no dots.
    m_pMain->m_nMenuSize = 10;
    CString strTitle = "Hello World!";
    m_pMain->TrimMenuText(strTitle);
    EXPECT_EQ(std::string(strTitle), "Hello Worl...");
    CString strShort = "Short";
    m_pMain->TrimMenuText(strShort);
    EXPECT_EQ(std::string(strShort), "Short");
    m_pMain->m_nMenuSize = nOld;
}

} // namespace
