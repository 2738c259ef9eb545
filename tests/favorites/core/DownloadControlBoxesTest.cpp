/*
 * Checks the conversion between a download value and its six check boxes in both directions. A
 * table row is turned into boxes and compared field by field, then its expected boxes are turned
 * back into the value.
 */
#include "favorites/core/DownloadControlBoxes.h"

#include <gtest/gtest.h>

namespace {

struct BoxCase {
    // Bits 0x10, 0x20 and 0x40 tick images, videos and sounds, while 0x80, 0x100 and 0x200 untick
    // scripts, Java and ActiveX: 144 is 0x90, images without scripts.
    unsigned dwValue;
    DownloadBoxes boxes;
};

// Images, sounds, videos, scripts, Java, ActiveX.
const BoxCase kCases[] = {
    {0, {false, false, false, true, true, true}},
    {112, {true, true, true, true, true, true}},         // a normal page
    {144, {true, false, false, false, true, true}},      // images, no scripts
    {0x20 | 0x100, {false, false, true, true, false, true}},
    {0x380, {false, false, false, false, false, false}},  // nothing runs
};

TEST(DownloadControlBoxesTest, EachValueShowsItsBoxesAndTheBoxesGiveItBack)
{
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.dwValue);
        DownloadBoxes boxes = BoxesFromDownloadValue(c.dwValue);
        EXPECT_EQ(boxes.bImages, c.boxes.bImages);
        EXPECT_EQ(boxes.bSounds, c.boxes.bSounds);
        EXPECT_EQ(boxes.bVideos, c.boxes.bVideos);
        EXPECT_EQ(boxes.bScripts, c.boxes.bScripts);
        EXPECT_EQ(boxes.bJava, c.boxes.bJava);
        EXPECT_EQ(boxes.bActiveX, c.boxes.bActiveX);
        EXPECT_EQ(DownloadValueFromBoxes(true, c.boxes), (int)c.dwValue);
    }
}

TEST(DownloadControlBoxesTest, BitsBeyondTheSixBoxesAreNotKeptAndUncheckedMeansNone)
{
    // 0x1000 belongs to no box, so only 0x10 survives the round trip.
    EXPECT_EQ(DownloadValueFromBoxes(true, BoxesFromDownloadValue(0x10 | 0x1000)), 0x10);
    EXPECT_EQ(DownloadValueFromBoxes(false, BoxesFromDownloadValue(112)), DOWNLOAD_FLAGS_NONE);
    EXPECT_EQ(DownloadValueFromBoxes(false, DownloadBoxes()), DOWNLOAD_FLAGS_NONE);
}

} // namespace
