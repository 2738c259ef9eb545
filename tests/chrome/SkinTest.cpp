// Skins on the test frame: bitmaps of the skin with the default skin
// behind it, by pixel; the Skin menu; the animated icon's frames.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/AnimatedIcon.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the frame at skin folders of generated bitmaps and uses colour as proof of origin: files
// under "default" get one colour and files of the skin under test the other, so a single pixel
// tells which folder a bitmap came from. SkinTest makes the folders, WriteBitmap fills them, the
// frame loads by its m_strSkinName, and BitmapPixel or ImagePixel reads the result. The menu test
// needs only the folders, and the animated icon is tested without a skin.
const COLORREF kDefaultColour = RGB(10, 200, 30);
const COLORREF kSkinColour = RGB(200, 20, 40);
const COLORREF kMagenta = RGB(255, 0, 255);

// A 24-bit bitmap file of cells cx x cy; cell i is colour(i), its last column magenta.
void WriteBitmap(const fs::path& path, int nCells, int cx, int cy, const std::function<COLORREF(int)>& colour)
{
    int width = nCells * cx;
    // Rows in a BMP file are padded to a multiple of 4 bytes. Eleven cells of 11 pixels take 363
    // bytes, padded to 364; one cell of 16 takes 48 and needs no padding.
    int rowSize = (width * 3 + 3) / 4 * 4;
    std::string data((size_t)(rowSize * cy), '\0');
    // A positive height means that the file's rows run from the bottom up. All rows here are
    // alike, so the order does not show.
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < width; x++) {
            COLORREF cr = (x % cx == cx - 1) ? kMagenta : colour(x / cx);
            size_t at = (size_t)(y * rowSize + x * 3);
            // The bytes of a 24-bit pixel are stored in the order blue, green, red.
            data[at] = (char)GetBValue(cr);
            data[at + 1] = (char)GetGValue(cr);
            data[at + 2] = (char)GetRValue(cr);
        }
    }
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + (DWORD)data.size();
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = cy;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)&file, sizeof(file));
    out.write((const char*)&info, sizeof(info));
    out.write(data.data(), (std::streamsize)data.size());
}

// Puts the bitmap into a temporary device context and takes it out again before that is deleted.
// The caller still owns the bitmap.
COLORREF BitmapPixel(HBITMAP hBitmap, int x, int y)
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hdc, hBitmap);
    COLORREF cr = ::GetPixel(hdc, x, y);
    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
    return cr;
}

// Image nImage of a list drawn on white; the pixel at (x, y).
COLORREF ImagePixel(HIMAGELIST hList, int nImage, int x, int y)
{
    HDC hScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hScreen);
    // Made to match the screen, since a bitmap compatible with a fresh memory context would be
    // monochrome and lose the colours.
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, 32, 32);
    HGDIOBJ hOld = ::SelectObject(hdc, hBitmap);
    RECT rc = {0, 0, 32, 32};
    ::FillRect(hdc, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::ImageList_Draw(hList, nImage, hdc, 0, 0, ILD_NORMAL);
    COLORREF cr = ::GetPixel(hdc, x, y);
    ::SelectObject(hdc, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hdc);
    ::ReleaseDC(nullptr, hScreen);
    return cr;
}

// The whole suite shares one frame, so the skin name and path are saved and put back around each
// test, and each test gets a root folder of its own.
class SkinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }
    void SetUp() override
    {
        static int counter;
        // The counter keeps apart two tests that start within the same clock tick.
        m_root = fs::temp_directory_path() / ("kvskins-" + std::to_string(::GetTickCount()) + "-" +
                                               std::to_string(++counter));
        fs::create_directories(m_root / "default");
        m_pFrame = HtmlViewTestHost::MainFrame();
        m_strOldPath = theApp.m_strSkinPath;
        m_strOldName = m_pFrame->m_strSkinName;
        theApp.m_strSkinPath = (m_root.string() + "\\").c_str();
    }
    void TearDown() override
    {
        theApp.m_strSkinPath = m_strOldPath;
        m_pFrame->m_strSkinName = m_strOldName;
        std::error_code ec;
        // The overload with an error code does not throw when a file cannot be removed, so
        // cleaning up cannot fail a test.
        fs::remove_all(m_root, ec);
    }
    fs::path m_root;
    CMainFrame* m_pFrame = nullptr;
    CString m_strOldPath;
    CString m_strOldName;
};

TEST_F(SkinTest, ASkinWithOnlyGoTakesEveryOtherBitmapFromTheDefaultSkin)
{
    WriteBitmap(m_root / "default" / "Go.bmp", 1, 16, 16, [](int) { return kDefaultColour; });
    // The 40 cells become the 40 images counted below.
    WriteBitmap(m_root / "default" / "MainTool24.bmp", 40, 24, 24, [](int) { return kDefaultColour; });
    fs::create_directories(m_root / "only");
    WriteBitmap(m_root / "only" / "Go.bmp", 1, 16, 16, [](int) { return kSkinColour; });
    m_pFrame->m_strSkinName = "only";

    HBITMAP hGo = m_pFrame->LoadSkinBitmap("Go.bmp");
    ASSERT_NE(hGo, nullptr);
    EXPECT_EQ(BitmapPixel(hGo, 3, 3), kSkinColour);
    ::DeleteObject(hGo);
    HBITMAP hTool = m_pFrame->LoadSkinBitmap("MainTool24.bmp");
    ASSERT_NE(hTool, nullptr);
    EXPECT_EQ(BitmapPixel(hTool, 3, 3), kDefaultColour);
    ::DeleteObject(hTool);
    // The file is in neither the skin nor the default folder, so there is nothing to fall back on
    // and the result is null.
    EXPECT_EQ(m_pFrame->LoadSkinBitmap("StatusTool.bmp"), nullptr);

    // The toolbar's lists: colour images from the default skin, magenta clear;
    // the grey bitmaps are in neither skin: empty lists, a usable toolbar.
    struct CFrameAccess : CMainFrame {
        // CreateMainToolBar is called from inside a derived class here, as the test does not call
        // it on the frame directly. The struct adds no data of its own.
        BOOL MakeToolBar() { return CreateMainToolBar(); }
    };
    // The frame outlives the single test, so another test may have made the toolbar already.
    if (!m_pFrame->m_wndToolBar.m_hWnd) {
        ASSERT_TRUE(static_cast<CFrameAccess*>(m_pFrame)->MakeToolBar());
    }
    m_pFrame->m_bColorIcon = TRUE;
    m_pFrame->m_bSmallToolbar = FALSE;
    m_pFrame->LoadToolbarImages(TRUE);
    ASSERT_EQ(ImageList_GetImageCount(m_pFrame->m_imgToolNormal), 40);
    EXPECT_EQ(ImagePixel(m_pFrame->m_imgToolNormal, 5, 3, 3), kDefaultColour);
    // x = 23 is the last column of a 24-pixel cell, which WriteBitmap paints magenta. It reads
    // back white because the image is transparent there and the white ground shows through.
    EXPECT_EQ(ImagePixel(m_pFrame->m_imgToolNormal, 5, 23, 3), RGB(255, 255, 255));
    EXPECT_EQ(ImageList_GetImageCount(m_pFrame->m_imgToolDisabled), 0);
    m_pFrame->m_bColorIcon = FALSE;
    m_pFrame->LoadToolbarImages(TRUE);
    EXPECT_EQ(ImageList_GetImageCount(m_pFrame->m_imgToolNormal), 0);
    m_pFrame->RebuildToolbar(FALSE);
    EXPECT_GT(m_pFrame->m_wndToolBar.GetToolBarCtrl().GetButtonCount(), 0);
    // TearDown does not restore this flag, so the test sets it back itself.
    m_pFrame->m_bColorIcon = TRUE;
}

TEST_F(SkinTest, ASkinWhoseFolderIsMissingLoadsTheDefaultBitmapsAndKeepsItsName)
{
    WriteBitmap(m_root / "default" / "Go.bmp", 1, 16, 16, [](int) { return kDefaultColour; });
    m_pFrame->m_strSkinName = "OnTheStick";
    m_pFrame->ReloadSkin();
    HBITMAP hGo = m_pFrame->LoadSkinBitmap("Go.bmp");
    ASSERT_NE(hGo, nullptr);
    EXPECT_EQ(BitmapPixel(hGo, 3, 3), kDefaultColour);
    ::DeleteObject(hGo);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_strSkinName), "OnTheStick");
}

TEST_F(SkinTest, TabImagesAreElevenPixelsWide)
{
    // Every cell has a red value of its own, 0 for the first, 60 for cell 3 and 200 for cell 10,
    // so a strip cut at the wrong width shows up as a wrong colour.
    WriteBitmap(m_root / "default" / "TaskBar.bmp", 11, 11, 16, [](int i) { return RGB(20 * i, 40, 90); });
    m_pFrame->m_strSkinName = "default";
    m_pFrame->ReloadSkin();
    ASSERT_EQ(ImageList_GetImageCount(m_pFrame->m_imgTabs), 11);
    // An error in the width adds up along the strip, so the last image is the most sensitive one:
    // cell 10 starts at pixel 110.
    for (int i : {0, 3, 10})
        EXPECT_EQ(ImagePixel(m_pFrame->m_imgTabs, i, 4, 8), RGB(20 * i, 40, 90)) << i;
}

TEST_F(SkinTest, BandsTakeTheSkinsOwnBackgroundOnly)
{
    struct CFrameAccess : CMainFrame {
        BOOL MakeToolBar() { return CreateMainToolBar(); }
    };
    if (!m_pFrame->m_wndToolBar.m_hWnd) {
        ASSERT_TRUE(static_cast<CFrameAccess*>(m_pFrame)->MakeToolBar());
    }
    m_pFrame->LoadBandLayout();
    CReBarCtrl& rebar = m_pFrame->m_wndReBar.GetReBarCtrl();
    // IDToIndex gives -1 when no band has the id, which the next line rules out.
    int nBand = rebar.IDToIndex(0xE800);
    ASSERT_GE(nBand, 0);
    // Reads the bitmap the band currently holds, null for none. The style is checked on every
    // call, so the band must keep RBBS_FIXEDBMP even without a background.
    auto Background = [&] {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_BACKGROUND | RBBIM_STYLE;
        rebar.GetBandInfo((UINT)nBand, &rbbi);
        EXPECT_TRUE(rbbi.fStyle & RBBS_FIXEDBMP);
        return rbbi.hbmBack;
    };
    // The default skin does have a background, so the null expected for "plain" at the end shows
    // that it was not borrowed.
    WriteBitmap(m_root / "default" / "BackGround.bmp", 1, 8, 8, [](int) { return kDefaultColour; });
    fs::create_directories(m_root / "plain");
    fs::create_directories(m_root / "shaded");
    WriteBitmap(m_root / "shaded" / "BackGround.bmp", 1, 8, 8, [](int) { return kSkinColour; });

    m_pFrame->m_strSkinName = "shaded";
    m_pFrame->ApplyBandBackground(FALSE);
    HBITMAP hBack = Background();
    ASSERT_NE(hBack, nullptr);
    EXPECT_EQ(BitmapPixel(hBack, 2, 2), kSkinColour);
    // TRUE takes the background away although the skin "shaded" has one.
    m_pFrame->ApplyBandBackground(TRUE);
    EXPECT_EQ(Background(), nullptr);
    // No fall-back to the default skin's background.
    m_pFrame->m_strSkinName = "plain";
    m_pFrame->ApplyBandBackground(FALSE);
    EXPECT_EQ(Background(), nullptr);
}

// The menu is built by the update handler of the Use Default Skin item: one DoUpdate removes old
// skin items, lists the folders and sets the checks.
TEST_F(SkinTest, SkinMenuListsFoldersButDefaultAndChecksTheCurrentSkin)
{
    for (const char* name : {"Blue", "green"})
        fs::create_directories(m_root / name);
    // Differs from the folder "Blue" in case only. The update turns the name into "blue" and still
    // checks the right item, so the two are matched without regard to case.
    m_pFrame->m_strSkinName = "BLUE";
    COwnerDrawMenu menu;  // frees the items' records
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_TOOLS_SKIN_DISABLE_BACKGROUND, "Disable Background");
    menu.AppendMenu(MF_STRING, ID_TOOLS_SKIN_DEFAULT, "Use Default Skin");
    menu.AppendMenu(MF_SEPARATOR);
    // Left over from an earlier listing. It must be gone after the update, or the count of 2 below
    // would be 3.
    menu.AppendMenu(MF_STRING, ID_TOOLS_SKIN_FIRST + 7, "9. stale");

    struct CMenuCmdUI : CCmdUI {
        int nCheck = -1;
        void SetCheck(int n) override { nCheck = n; }
    } ui;
    ui.m_nID = ID_TOOLS_SKIN_DEFAULT;
    ui.m_pMenu = &menu;
    ui.DoUpdate(m_pFrame, FALSE);

    EXPECT_EQ(ui.nCheck, 0);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_strSkinName), "blue");
    std::vector<std::string> texts;
    // Positions 0 to 2 hold the two fixed commands and the separator, so the skins start at 3.
    for (UINT i = 3; i < menu.GetMenuItemCount(); i++)
        texts.push_back((LPCTSTR)GetMenuItemText(menu.m_hMenu, (int)i));
    // The file system lists the folders in its own order.
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return a.substr(3) < b.substr(3); });
    ASSERT_EQ(texts.size(), 2u);
    // Drops the three characters of a prefix such as "1. ", whose number depends on the order of
    // listing.
    EXPECT_EQ(texts[0].substr(3), "Blue");
    EXPECT_EQ(texts[1].substr(3), "green");
    UINT nBlue = 0, nGreen = 0;
    // The conditional picks the variable that receives the id, so both ids are found whatever
    // order the folders were listed in.
    for (UINT i = 3; i < menu.GetMenuItemCount(); i++)
        (GetMenuItemText(menu.m_hMenu, (int)i).Find("Blue") >= 0 ? nBlue : nGreen) = menu.GetMenuItemID((int)i);
    EXPECT_TRUE(menu.GetMenuState(nBlue, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(nGreen, MF_BYCOMMAND) & MF_CHECKED);

    m_pFrame->SendMessage(WM_COMMAND, nGreen);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_strSkinName), "green");
    m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_SKIN_DEFAULT);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_strSkinName), "default");
    ui.nCheck = -1;
    ui.DoUpdate(m_pFrame, FALSE);
    // The same item is now checked, since the current skin is the default one.
    EXPECT_EQ(ui.nCheck, 1);
    // An id past the listed skins changes nothing.
    m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_SKIN_FIRST + 100);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_strSkinName), "default");
}

// Each step must release the icon of the step before; otherwise an animation that keeps running
// would use up icon handles.
TEST_F(SkinTest, AnimatedIconCyclesItsFramesAndFreesTheIconItReplaces)
{
    CAnimatedIcon icon;
    EXPECT_FALSE(icon.NextFrame());
    EXPECT_FALSE(icon.LoadFrames(nullptr, 0, kMagenta));
    WriteBitmap(m_root / "anim.bmp", 8, 16, 16, [](int i) { return RGB(20 * i, 100, 50); });
    // LR_CREATEDIBSECTION keeps the file's 24-bit pixels instead of converting them to the
    // display's format.
    HBITMAP hBitmap = (HBITMAP)::LoadImageA(nullptr, (m_root / "anim.bmp").string().c_str(), IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(hBitmap, nullptr);
    ASSERT_TRUE(icon.LoadFrames(hBitmap, 8, kMagenta));
    EXPECT_EQ(icon.GetFrameCount(), 8);

    std::vector<int> frames;
    HICON hPrevious = nullptr;
    // Nine steps over eight frames: the first gives frame 0, the eighth frame 7, and the ninth
    // wraps round to 0.
    for (int i = 0; i < 9; i++) {
        ASSERT_TRUE(icon.NextFrame());
        frames.push_back(icon.GetFrame());
        ICONINFO info = {};
        // GetIconInfo makes copies of both bitmaps, which the caller has to delete.
        ASSERT_TRUE(::GetIconInfo(icon.GetIcon(), &info));
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        if (hPrevious) {
            // GetIconInfo fails for a handle that has been destroyed, so FALSE here means that the
            // previous icon was freed.
            EXPECT_FALSE(::GetIconInfo(hPrevious, &info)) << "frame " << i << " left the icon before alive";
        }
        hPrevious = icon.GetIcon();
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    ASSERT_TRUE(icon.Reset());
    EXPECT_EQ(icon.GetFrame(), 0);
}

} // namespace
