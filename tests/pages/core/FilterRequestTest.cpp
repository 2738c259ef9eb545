/*
 * Checks the decisions taken on single requests: whether a popup is blocked without asking,
 * whether a request or window belongs to a web dialog, and how the blank GIF is handed out. Most
 * tests run a table of inputs through one function, with rows close to the border between yes and
 * no. The GIF tests check the bytes first and then the reading, where the caller keeps the
 * position between calls.
 */
#include "pages/core/FilterRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first three rows each change one flag from the combination that leads to a question, so each
// flag is shown to be enough for Block. The address "about:blank" must match whole; with "#x"
// added the user is asked.
TEST(PrejudgePopupBlock, BlocksWithoutAQuestionUnlessTheUserIsToBeAsked)
{
    struct Case {
        bool bConfirm, bOnList, bNotConfirm;
        const char* url;
        PopupAnswer expected;
    } const cases[] = {
        {false, false, false, "http://a/", PopupAnswer::Block},  // the caller asked for no question
        {true, true, false, "http://a/", PopupAnswer::Block},    // already on the list
        {true, false, true, "http://a/", PopupAnswer::Block},    // questions turned off (the default)
        {true, false, false, "about:blank", PopupAnswer::Block},
        {true, false, false, "about:blank#x", PopupAnswer::Ask},
        {true, false, false, "http://a/", PopupAnswer::Ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrejudgePopupBlock(c.bConfirm, c.bOnList, c.bNotConfirm, c.url), c.expected) << c.url;
}

// Flipping each of the 32 bits in turn removes one of the four set flags or adds one of the
// others, and either must spoil the match. The loop ends when the shift pushes the bit out and
// leaves 0.
TEST(DialogRequest, OnlyTheExactBindFlagsMakeADialogRequest)
{
    EXPECT_TRUE(IsDialogBindFlags(0x100083));
    for (uint32_t bit = 1; bit; bit <<= 1)
        EXPECT_FALSE(IsDialogBindFlags(0x100083 ^ bit)) << std::hex << bit;
}

// The address must end in ".xsl" or ".htc", dot included: ".xsl" alone is enough, "xsl" is not,
// and a query after the ending defeats it.
TEST(DialogRequest, StyleSheetsAndBehavioursAreSparedInLowerCaseOnly)
{
    struct Case {
        const char* url;
        bool spared;
    } const cases[] = {
        {"http://a/t.xsl", true}, {"http://a/b.htc", true}, {".xsl", true},  {"http://a/t.XSL", false},
        {"http://a/b.Htc", false}, {"http://a/t.xslt", false}, {"xsl", false}, {"", false},
        {"http://a/t.xsl?x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSparedDialogAddress(c.url), c.spared) << c.url;
}

TEST(DialogRequest, ARecentClickNeedsAClockAFrequencyAndATimeInsideTheBound)
{
    // At 1000 ticks a second, 1500 - 1000 is 0.5 seconds. In the wrapped row the low 32 bits of
    // now are 100 and the click is 256 ticks before the wrap, so 356 ticks have passed, 0.356
    // seconds.
    const int64_t f = 1000;
    struct Case {
        int64_t now, click, frequency;
        bool recent;
    } const cases[] = {
        {1500, 1000, f, true},                       // half a second
        {1000, 1000, f, false},                      // no time at all
        {3000, 1000, f, false},                      // two seconds: beyond 1.2
        {1500, 0, f, false},                         // no click recorded
        {1500, (int64_t)1 << 32, f, false},          // its low 32 bits are 0
        {1500, 1000, 0, false},                      // no frequency: no division
        {1500, 1000, (int64_t)1 << 32, false},       // the frequency's low bits are 0
        {((int64_t)1 << 32) + 100, 0xFFFFFF00LL, f, true},  // the low bits wrapped
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRecentClick(c.now, c.click, c.frequency, 1.2), c.recent) << c.now << " " << c.click;
}

// The class name must match exactly, case included, and the title must hold " -- "; one dash does
// not do. A null class name gives false.
TEST(DialogRequest, TheEmptyDialogFrameByClassAndTitle)
{
    EXPECT_TRUE(IsFilteredDialogFrame("Internet Explorer_TridentDlgFrame", "Ad -- Web Page Dialog"));
    EXPECT_TRUE(IsFilteredDialogFrame("Internet Explorer_TridentDlgFrame", " -- "));
    EXPECT_FALSE(IsFilteredDialogFrame("Internet Explorer_TridentDlgFrame", "Ad - Web Page Dialog"));
    EXPECT_FALSE(IsFilteredDialogFrame("internet explorer_tridentdlgframe", "Ad -- Web Page Dialog"));
    EXPECT_FALSE(IsFilteredDialogFrame("#32770", "Ad -- Web Page Dialog"));
    EXPECT_FALSE(IsFilteredDialogFrame(nullptr, " -- "));
}

TEST(BlankGif, IsAOneByOneGifWhosePixelIsTransparent)
{
    const unsigned char* p = g_abBlankGif;
    EXPECT_EQ(std::string((const char*)p, 6), "GIF89a");
    // GIF stores its 16-bit numbers low byte first; the shift binds tighter than the |.
    EXPECT_EQ(p[6] | p[7] << 8, 1);  // width
    EXPECT_EQ(p[8] | p[9] << 8, 1);  // height
    // Two colours take six bytes, 13 to 18, so the extension checked next begins at 19.
    EXPECT_EQ(p[10], 0x80);          // a global table of two colours
    // The graphic control extension gives a transparent colour: index 0.
    EXPECT_EQ(p[19], 0x21);
    EXPECT_EQ(p[20], 0xF9);
    EXPECT_EQ(p[22] & 1, 1);
    EXPECT_EQ(p[25], 0);
    EXPECT_EQ(p[27], 0x2C);  // the image
    // The trailer must be the very last byte, which ties BLANK_GIF_SIZE to the data.
    EXPECT_EQ(p[BLANK_GIF_SIZE - 1], 0x3B);
}

// A read returns true once the last byte has been handed out, and again on a further read that
// gives 0 bytes.
TEST(BlankGif, ReadsInPiecesFromWhereItStoppedAndEndsWithTheLastByte)
{
    struct Case {
        std::vector<size_t> buffers;
        std::vector<size_t> reads;
        std::vector<bool> last;
    } const cases[] = {
        {{42}, {42}, {true}},
        {{100, 100}, {42, 0}, {true, true}},  // a second Read repeats nothing
        {{41, 41}, {41, 1}, {false, true}},
        {{10, 10, 10, 10, 10}, {10, 10, 10, 10, 2}, {false, false, false, false, true}},
        {{0, 42}, {0, 42}, {false, true}},  // an empty buffer loses nothing
    };
    for (const Case& c : cases) {
        size_t nAt = 0;
        std::string got;
        for (size_t i = 0; i < c.buffers.size(); i++) {
            // The extra byte is a guard that must still be '#' after the read; it also gives the
            // zero-length case a real pointer.
            std::vector<char> buffer(c.buffers[i] + 1, '#');
            // Starts at a wrong value, so a call that failed to set the count would show.
            size_t nRead = 99;
            bool bLast = ReadBlankGif(&nAt, buffer.data(), c.buffers[i], &nRead);
            EXPECT_EQ(nRead, c.reads[i]) << c.buffers.size() << " " << i;
            EXPECT_EQ(bLast, c.last[i]) << c.buffers.size() << " " << i;
            EXPECT_EQ(buffer[c.buffers[i]], '#') << "nothing past the buffer";
            got.append(buffer.data(), nRead);
        }
        EXPECT_EQ(got, std::string((const char*)g_abBlankGif, BLANK_GIF_SIZE));
    }
    size_t nAt = 0, nRead = 7;
    // Without a buffer the read fails, sets the count to 0 and leaves the position where it was.
    EXPECT_FALSE(ReadBlankGif(&nAt, nullptr, 42, &nRead));
    EXPECT_EQ(nRead, 0u);
    EXPECT_EQ(nAt, 0u);
}

} // namespace
