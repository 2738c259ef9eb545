/*
 * Checks the mouse gesture code from a single movement to the status line. A pixel offset becomes
 * a direction letter, letters collect in a ring, and the ring's text is the key under which a
 * gesture list finds a command number. The list is read from a fixture file and written to a
 * scratch file in the temp directory.
 */
#include "pages/core/MouseGestures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const CString kData = KORVALO_TEST_DATA "/pages/lists/";

std::string S(const CString& s)
{
    // Copies up to the first null character, so text behind an embedded null would not show in a
    // comparison.
    return std::string((LPCTSTR)s);
}

} // namespace

TEST(GestureDirectionTest, StepsBeginOutsideTheEightPixelCircle)
{
    // Distance is measured as a circle, not per axis: (5,6) gives 25+36=61, within 64, so no step,
    // while (7,-6) gives 85 and steps along its longer side, right. (6,6) gives 72 and lies
    // outside, but equal sides name no direction.
    struct {
        int dx, dy;
        char dir;  // 0: no step
    } const cases[] = {
        {8, 0, 0},   {0, -8, 0},  {5, 6, 0},   {-6, -5, 0},  // at most 8 pixels
        {9, 0, 'R'}, {-9, 0, 'L'}, {0, 9, 'D'}, {0, -9, 'U'},
        {7, -6, 'R'}, {-7, 6, 'L'}, {6, 7, 'D'}, {-6, -7, 'U'},
        {6, 6, 0},   {-7, 7, 0},  {20, -20, 0},  // exact diagonals
    };
    for (const auto& c : cases) {
        char dir = 0;
        BOOL bStep = GetGestureStepDirection(c.dx, c.dy, &dir);
        EXPECT_EQ(bStep != 0, c.dir != 0) << c.dx << "," << c.dy;
        if (c.dir) {
            EXPECT_EQ(dir, c.dir) << c.dx << "," << c.dy;
        }
    }
}

TEST(GestureRingTest, RepeatsCollapseAndOnlyTheLastEightStay)
{
    CGestureRing ring;
    EXPECT_TRUE(ring.Add('R'));
    EXPECT_FALSE(ring.Add('R'));
    EXPECT_TRUE(ring.Add('D'));
    EXPECT_EQ(S(ring.Peek()), "RD");
    EXPECT_EQ(S(ring.Take()), "RD");
    EXPECT_EQ(S(ring.Peek()), "") << "taking empties the ring";

    ring.Reset();
    // Nine alternating letters overfill the ring by one, so the first R falls out; the U added
    // next pushes out the L now in front.
    for (char c : std::string("RLRLRLRLR"))
        ring.Add(c);
    EXPECT_EQ(S(ring.Peek()), "LRLRLRLR");
    ring.Add('U');
    EXPECT_EQ(S(ring.Take()), "RLRLRLRU");
}

TEST(MouseGestureListTest, LoadStopsAtTheFirstGapAndOddEntriesNeverMatch)
{
    CMouseGestureList list;
    list.Load(kData + "Gestures.ini");
    ASSERT_EQ(list.GetCount(), 5) << "N5 is missing: N6 is not read";
    EXPECT_EQ(list.FindCommand("RD"), 32772u) << "the first of two equal gestures";
    EXPECT_EQ(list.FindCommand("UD"), 32775u) << "the lower-case entry is not this one";
    EXPECT_EQ(list.FindCommand("ud"), 32773u);
    EXPECT_EQ(list.FindCommand("LR"), 0u) << "a command that is no number runs nothing";
    EXPECT_EQ(list.FindCommand("UL"), 0u);
    EXPECT_EQ(list.FindCommand(""), 0u);

    // Loading again replaces the list.
    list.Load(kData + "NoSuchFile.ini");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(MouseGestureListTest, SaveWritesTheListAndAnEmptyTerminator)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kv-gestures-save.ini";
    std::filesystem::remove(path);
    {
        // The unnamed stream closes at the semicolon, so the file is complete before Save reads or
        // replaces it. Its three entries outnumber the one saved below, so leftovers such as N2
        // would show.
        std::ofstream(path, std::ios::binary) << "[MouseGesture]\r\nN0=L\r\nC0=1\r\nN1=R\r\nC1=2\r\nN2=U\r\nC2=3\r\n"
                                              << "[Other]\r\nkey=kept\r\n";
    }
    CMouseGestureList list;
    list.Add("DR", 32776);
    EXPECT_TRUE(list.Save(path.string().c_str()));
    std::stringstream ss;
    {
        std::ifstream in(path, std::ios::binary);
        ss << in.rdbuf();
    }
    // The empty N1 is what ends the list for the next Load.
    EXPECT_EQ(ss.str(), "[Other]\r\nkey=kept\r\n[MouseGesture]\r\nN0=DR\r\nC0=32776\r\nN1=\r\n");

    CMouseGestureList read;
    read.Load(path.string().c_str());
    EXPECT_EQ(read.GetCount(), 1);
    std::filesystem::remove(path);

    // A folder where the file should be: the save says it did not write.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(list.Save(path.string().c_str()));
    std::filesystem::remove(path);
}

TEST(GestureStatusTextTest, OnlyTheLettersTakeTheLanguageWords)
{
    EXPECT_EQ(S(GestureStatusText("Gesture", "RD", "Close", nullptr)), "Gesture: RD => Close");
    // The words stand in the order U, D, L, R and carry their own trailing blank, which is why two
    // blanks precede the arrow below.
    const CString words[4] = {"Up ", "Down ", "Left ", "Right "};
    // The command's own U, D, L and R stay as they are.
    EXPECT_EQ(S(GestureStatusText("Gesture", "UR", "Run URL Dialog", words)), "Gesture: Up Right  => Run URL Dialog");
}
