/*
 * Verifies the arithmetic and the text copying behind a percentage progress bar, apart from any
 * drawing. One table feeds the same position and range to the width and the text functions, so bar
 * and label are held to the same fraction. The other copies texts into a guarded buffer at several
 * sizes.
 */
#include "chrome/core/PercentProgress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PercentProgress, BarWidthAndText)
{
    struct Case {
        int nPos, nMin, nMax, nWidth;
        int nBar;
        const char* text;
    } cases[] = {
        {37, 0, 100, 200, 74, "37%"},
        {0, 0, 100, 200, 0, "0%"},
        {100, 0, 100, 80, 80, "100%"},
        {50, 0, 100, 75, 37, "50%"},           // 37.5 truncated
        {15, 10, 20, 100, 50, "50%"},
        {1, 0, 3, 100, 33, "33%"},
        {5, 7, 7, 100, 0, "0%"},               // maximum = minimum: no bar, no division
        {5, 9, 3, 100, 0, "0%"},               // maximum below minimum
    };
    for (const Case& c : cases) {
        // The position counts from the minimum: 15 in 10..20 is 5 of 10, which gives 50 of 100
        // pixels and "50%".
        EXPECT_EQ(ProgressBarWidth(c.nPos, c.nMin, c.nMax, c.nWidth), c.nBar) << c.nPos << " of " << c.nMin << ".." << c.nMax;
        EXPECT_EQ(std::string(ProgressBarText("", c.nPos, c.nMin, c.nMax)), c.text);
    }
    // A text supplied by the caller replaces the percentage.
    EXPECT_EQ(std::string(ProgressBarText("Loading", 37, 0, 100)), "Loading");
}

TEST(PercentProgress, GetTextFillsAtMostTheBufferWithItsTerminator)
{
    struct Case {
        const char* text;
        size_t cch;
        size_t nCopied;
        const char* expected;
    } cases[] = {
        {"37%", 10, 3, "37%"},
        {"37%", 4, 3, "37%"},    // exactly room for the text and its NUL
        {"37%", 3, 2, "37"},     // a full buffer still ends with a NUL
        {"37%", 1, 0, ""},
        {"", 5, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The filler makes an overrun visible: the byte at index cch must still be 'X' after the
        // copy.
        std::memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(CopyProgressText(c.text, buffer, c.cch), c.nCopied) << c.text << " into " << c.cch;
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.cch], 'X') << "wrote past the buffer";
    }
    char untouched = 'X';
    // With a size of 0 there is no room even for the NUL, so nothing may be written.
    EXPECT_EQ(CopyProgressText("37%", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'X');
}

} // namespace
