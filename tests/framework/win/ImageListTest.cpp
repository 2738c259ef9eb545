// CImageList: building lists from bitmaps, resources and icons, drawing
// them back through their masks, ownership, temporaries and the drag calls.
#include "win/ImageList.h"

#include "framework/win/ControlTestSupport.h"
#include "framework/win/ControlsTestRes.h"

#include <gtest/gtest.h>

using controltest::CMemoryCanvas;
using controltest::ControlTest;
using controltest::kMagenta;
using controltest::kWhite;

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// The strip's images, as ImageStrip.bmp draws them: a square in the middle
// of each 16x16 cell, magenta around it.
const COLORREF kStripColours[] = {kRed, kGreen, kBlue};

// Draws image nImage at the origin of a white canvas and reads the middle
// and a corner.
struct DrawnImage {
    COLORREF middle;
    COLORREF corner;
};

// Starts from a fresh white canvas on each call, so no earlier image can show through.
// ILD_TRANSPARENT applies the mask: (8, 8) lies in the middle square, and (1, 1) in the margin,
// where the white must remain.
DrawnImage DrawOnWhite(CImageList& list, int nImage)
{
    CMemoryCanvas canvas(16, 16);
    EXPECT_TRUE(list.Draw(&canvas.DC(), nImage, CPoint(0, 0), ILD_TRANSPARENT));
    return {canvas.Pixel(8, 8), canvas.Pixel(1, 1)};
}

void ExpectStripImages(CImageList& list, int nFirst, const char* what)
{
    for (int i = 0; i < 3; i++) {
        DrawnImage drawn = DrawOnWhite(list, nFirst + i);
        EXPECT_EQ(drawn.middle, kStripColours[i]) << what << " image " << nFirst + i;
        EXPECT_EQ(drawn.corner, kWhite) << what << " image " << nFirst + i << ": magenta is transparent";
    }
}

class ImageListTest : public ::testing::Test {
protected:
    // The map of temporaries outlives a test body. Without this, a wrapper made by FromHandle in
    // one test could still be found for a reused handle value in the next.
    void TearDown() override { CImageList::DeleteTempMap(); }
};

typedef ControlTest<> ImageListDragTest;

} // namespace

TEST_F(ImageListTest, MaskedStripFromABitmapOrAResource)
{
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_TEST_STRIP));
    CImageList fromBitmap;
    ASSERT_TRUE(fromBitmap.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4));
    EXPECT_FALSE(fromBitmap.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4)) << "one list per object";
    // The strip is three cells wide, so one Add yields images 0 to 2. The list began with no
    // images and a growth step of 4.
    EXPECT_EQ(fromBitmap.Add(&strip, kMagenta), 0);
    EXPECT_EQ(fromBitmap.GetImageCount(), 3);
    // The strip is loaded anew because a masked add may recolour the mask-coloured pixels in the
    // bitmap it is given, and a second pass would then find no magenta.
    CBitmap again;
    ASSERT_TRUE(again.LoadBitmap(IDB_TEST_STRIP));
    EXPECT_EQ(fromBitmap.Add(&again, kMagenta), 3) << "the index of the first image added";
    EXPECT_EQ(fromBitmap.GetImageCount(), 6);
    ExpectStripImages(fromBitmap, 0, "Add");
    ExpectStripImages(fromBitmap, 3, "second Add");

    CImageList fromResource;
    ASSERT_TRUE(fromResource.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    EXPECT_EQ(fromResource.GetImageCount(), 3);
    ExpectStripImages(fromResource, 0, "Create from the resource");

    CImageList missing;
    EXPECT_FALSE(missing.Create(IDB_TEST_STRIP + 1, 16, 1, kMagenta));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
}

TEST_F(ImageListTest, IconsReplaceRemoveAndBackground)
{
    CImageList list;
    ASSERT_TRUE(list.Create(IDB_TEST_STRIP, 16, 2, kMagenta));

    HICON hBlue = list.ExtractIcon(2);
    ASSERT_NE(hBlue, nullptr);
    // The strip's images hold indexes 0 to 2, so the icon is appended as 3. The icon is an object
    // of its own that the caller must destroy, which happens once Replace has used it too.
    EXPECT_EQ(list.Add(hBlue), 3);
    EXPECT_EQ(list.GetImageCount(), 4);
    EXPECT_EQ(DrawOnWhite(list, 3).middle, kBlue) << "an icon of an image is that image";
    EXPECT_EQ(DrawOnWhite(list, 3).corner, kWhite);

    EXPECT_EQ(list.Replace(0, hBlue), 0);
    EXPECT_EQ(DrawOnWhite(list, 0).middle, kBlue);
    ::DestroyIcon(hBlue);

    // A bitmap and a mask of nothing but opaque pixels fill the whole cell.
    CBitmap solid;
    ASSERT_TRUE(solid.Attach(controltest::NewDib(16, 16)));
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* pOld = dc.SelectObject(&solid);
        dc.FillSolidRect(0, 0, 16, 16, kGreen);
        // A bitmap can be selected into one DC at a time, so solid is taken out again before
        // Replace has to read it.
        dc.SelectObject(pOld);
    }
    // In an image list mask a 0 bit is opaque and a 1 bit transparent, so zeroed words cover the
    // whole cell. One WORD is one 16-pixel row at 1 bit a pixel.
    static const WORD kOpaque[16] = {};
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(16, 16, 1, 1, kOpaque));
    EXPECT_TRUE(list.Replace(1, &solid, &mask));
    EXPECT_EQ(DrawOnWhite(list, 1).middle, kGreen);
    EXPECT_EQ(DrawOnWhite(list, 1).corner, kGreen);

    // Before this the list is blue, solid green, blue, blue. Image 1 is the one with a green
    // corner, so finding that corner at index 0 proves the shift.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(DrawOnWhite(list, 0).corner, kGreen) << "the images after it move up";
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);

    // SetBkColor returns the colour it replaces; CLR_NONE here shows that the list had no
    // background until now.
    EXPECT_EQ(list.SetBkColor(RGB(1, 2, 3)), CLR_NONE);
    EXPECT_EQ(::ImageList_GetBkColor(list), RGB(1, 2, 3));
    EXPECT_EQ(list.SetBkColor(CLR_NONE), RGB(1, 2, 3));
}

TEST_F(ImageListTest, OwnersTemporariesAndTheListThatIsNotOurs)
{
    // A list kept by someone else, as the shell keeps its icon list.
    HIMAGELIST hForeign = ::ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ASSERT_NE(hForeign, nullptr);
    EXPECT_EQ(CImageList::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CImageList::FromHandlePermanent(hForeign), nullptr);
    CImageList* pTemp = CImageList::FromHandle(hForeign);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hImageList, hForeign);
    EXPECT_EQ(CImageList::FromHandle(hForeign), pTemp) << "one temporary per list until idle";

    {
        // Detach hands the handle back before this object's destructor runs, so the list survives
        // the scope and can still be counted below.
        CImageList attached;
        ASSERT_TRUE(attached.Attach(hForeign));
        EXPECT_EQ(CImageList::FromHandle(hForeign), &attached) << "the owner replaces the temporary";
        EXPECT_EQ(CImageList::FromHandlePermanent(hForeign), &attached);
        // pTemp may still be read here, as a displaced temporary stays allocated until
        // DeleteTempMap. After that call the pointer is dead.
        EXPECT_EQ(pTemp->m_hImageList, nullptr) << "the displaced temporary lets go of the list";
        EXPECT_FALSE(attached.Attach(hForeign));
        EXPECT_EQ((HIMAGELIST)attached, hForeign);
        EXPECT_EQ(attached.Detach(), hForeign);
        EXPECT_EQ(attached.GetSafeHandle(), nullptr);
        EXPECT_EQ(CImageList::FromHandlePermanent(hForeign), nullptr);
    }
    CImageList::DeleteTempMap();
    EXPECT_EQ(::ImageList_GetImageCount(hForeign), 0) << "detached and temporaries freed: the list lives";
    EXPECT_TRUE(::ImageList_Destroy(hForeign));

    CImageList owned;
    ASSERT_TRUE(owned.Create(16, 16, ILC_COLOR32, 1, 1));
    // The handle is saved first because DeleteImageList clears the member. Afterwards it serves as
    // a lookup key and is not passed to the image list API.
    HIMAGELIST hOwned = owned.m_hImageList;
    EXPECT_EQ(CImageList::FromHandlePermanent(hOwned), &owned);
    EXPECT_TRUE(owned.DeleteImageList());
    EXPECT_EQ(owned.m_hImageList, nullptr);
    EXPECT_EQ(CImageList::FromHandlePermanent(hOwned), nullptr);
    EXPECT_FALSE(owned.DeleteImageList()) << "nothing left to delete";
}

TEST_F(ImageListDragTest, DragImageFollowsBeginEnterMoveLeaveEnd)
{
    CImageList list;
    ASSERT_TRUE(list.Create(IDB_TEST_STRIP, 16, 1, kMagenta));
    EXPECT_EQ(::ImageList_GetDragImage(nullptr, nullptr), nullptr);

    ASSERT_TRUE(list.BeginDrag(1, CPoint(8, 8)));
    POINT ptHotSpot = {};
    HIMAGELIST hDrag = ::ImageList_GetDragImage(nullptr, &ptHotSpot);
    ASSERT_NE(hDrag, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(hDrag), 1) << "the dragged image alone";
    EXPECT_EQ(ptHotSpot.x, 8);
    EXPECT_EQ(ptHotSpot.y, 8);

    EXPECT_TRUE(CImageList::DragEnter(&m_parent, CPoint(10, 10)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(30, 20)));
    POINT ptDrag = {};
    ::ImageList_GetDragImage(&ptDrag, nullptr);
    EXPECT_EQ(ptDrag.x, 30);
    EXPECT_EQ(ptDrag.y, 20);
    EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
    EXPECT_TRUE(CImageList::DragShowNolock(TRUE));
    // DragLeave releases the window that DragEnter locked; EndDrag then discards the drag image,
    // which is why the next query finds none.
    EXPECT_TRUE(CImageList::DragLeave(&m_parent));
    CImageList::EndDrag();
    EXPECT_EQ(::ImageList_GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_EQ(list.GetImageCount(), 3) << "the source list is untouched";
}
