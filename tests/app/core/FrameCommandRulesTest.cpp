/*
 * Pins the small rules behind frame commands: stepping and zooming the text size, wording a
 * confirmation question, and the form of two built-in addresses. Each rule is called directly with
 * plain values, so no window is needed.
 */
#include "app/core/FrameCommandRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FrameCommandRulesTest, TextSizeStepsStopAtLargestAndSmallest)
{
    // Sizes run from 0, the largest, to 4, the smallest, so "larger" subtracts one. A result of -1
    // means that there is no size to change to.
    const struct {
        int nSize;
        bool bLarger;
        int expected;
    } cases[] = {
        {0, true, -1},  // Largest: Increase does nothing
        {1, true, 0},   {2, true, 1},  {4, true, 3},
        {2, false, 3},  // Medium gives Small
        {3, false, 4},
        {4, false, -1}, // Smallest: Decrease does nothing
        {0, false, 1},
        // A size out of the range (a hand-edited "DefFontSize") is left alone.
        {5, true, -1},  {-1, false, -1}, {7, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepTextSize(c.nSize, c.bLarger), c.expected) << c.nSize << (c.bLarger ? " larger" : " smaller");
}

TEST(FrameCommandRulesTest, ZoomRunsOppositeToTheMenuOrder)
{
    // The zoom is 4 minus the size index, so only the middle size, 2, keeps its number.
    EXPECT_EQ(TextSizeZoom(0), 4);
    EXPECT_EQ(TextSizeZoom(2), 2);
    EXPECT_EQ(TextSizeZoom(4), 0);
}

TEST(FrameCommandRulesTest, QuestionNamesTheCommandBeforeItsParenthesis)
{
    const struct {
        const char* pszName;
        const char* pszExpected;
    } cases[] = {
        {"Reset Favorites Order", "Do you want to Reset Favorites Order ?"},
        {"Close All (Keep Current)", "Do you want to Close All  ?"},
        {"Open(&O)", "Do you want to Open ?"},
        // A name that starts with "(" is asked whole.
        {"(Untitled) Page", "Do you want to (Untitled) Page ?"},
        {"", "Do you want to  ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ConfirmCommandQuestion("Do you want to ", c.pszName)), c.pszExpected) << c.pszName;
}

TEST(FrameCommandRulesTest, ForumAndHomePageStayUnderTheReservedDomain)
{
    for (const char* pszUrl : {kForumUrl, kHomePageUrl}) {
        std::string url = pszUrl;
        EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
        std::string host = url.substr(7, url.find('/', 7) - 7);
        // Without this stop, a host shorter than 8 characters would make size() - 8 wrap around.
        ASSERT_GE(host.size(), 8u) << url;
        EXPECT_EQ(host.substr(host.size() - 8), ".example") << url;
    }
}

} // namespace
