/*
 * Checks how AfxFormatStrings fills numbered placeholders from an argument array, and how
 * AfxFormatString1 and AfxFormatString2 do so with a pattern looked up by id. The tests install
 * their own lead-byte and string-lookup hooks and take them out again, so that one test's hook
 * does not reach the next. Results are compared as whole strings.
 */
#include "base/FormatText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FormatText, PlaceholdersAreFilledOnce)
{
    struct Case {
        const char* what;
        const char* format;
        std::vector<LPCTSTR> args;
        const char* expected;
    } cases[] = {
        {"two in order", "Enter an integer between %1 and %2.", {"1", "99"}, "Enter an integer between 1 and 99."},
        {"reversed", "%2, %1", {"first", "second"}, "second, first"},
        {"repeated", "%1%1", {"ab"}, "abab"},
        {"ninth", "%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
        {"value holding a placeholder", "%1 and %2", {"%2", "b"}, "%2 and b"},
        {"value holding a lone percent", "%1%2", {"50%", "1"}, "50%1"},
        {"missing argument is left out", "a%3b", {"x"}, "ab"},
        {"NULL argument", "<%1>", {nullptr}, "<>"},
        {"%0 is text", "%0%1", {"x"}, "%0x"},
        {"percent at the end", "100%", {"x"}, "100%"},
        {"double percent", "%%1", {"x"}, "%x"},
        {"no placeholders", "plain", {}, "plain"},
        {"empty format", "", {"x"}, ""},
        {"NULL format", nullptr, {"x"}, ""},
    };
    for (const Case& c : cases) {
        // The old text must be gone afterwards, also for a NULL or empty format, where the result
        // is empty.
        CString s("stale");
        AfxFormatStrings(s, c.format, c.args.data(), (int)c.args.size());
        EXPECT_STREQ(s, c.expected) << c.what;
    }
}

TEST(FormatText, ResultMayBeTheFormatOrAnArgument)
{
    CString s("[%1]");
    // The argument points into the text of s itself, so format, argument and result share one
    // string. The call has to finish reading before it replaces s: "[" + "[%1]" + "]" gives
    // "[[%1]]".
    LPCTSTR args[] = {s};
    AfxFormatStrings(s, s, args, 1);
    EXPECT_STREQ(s, "[[%1]]");
}

TEST(FormatText, APercentTrailByteStartsNoPlaceholder)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    SetCodePageHooks(hooks);
    LPCTSTR args[] = {"X"};
    CString s;
    // With 0x81 as a lead byte the first '%' is its trail byte, so the "1" after it stays text;
    // only the second %1 becomes X.
    AfxFormatStrings(s, "\x81%1 %1", args, 1);
    ResetCodePageHooks();
    EXPECT_STREQ(s, "\x81%1 X");
}

class FormatTextResources : public ::testing::Test {
protected:
    void TearDown() override { SetStringResourceHook(nullptr); }

    static BOOL Resources(UINT nID, CString& strOut)
    {
        if (nID == 61700) {
            strOut = "Enter no more than %1 characters.";
            return TRUE;
        }
        if (nID == 61701) {
            strOut = "Enter a number between %1 and %2.";
            return TRUE;
        }
        return FALSE;
    }
};

TEST_F(FormatTextResources, FormatStringLoadsThePattern)
{
    SetStringResourceHook(Resources);
    CString s;
    AfxFormatString1(s, 61700, "255");
    EXPECT_STREQ(s, "Enter no more than 255 characters.");
    // The second value is itself "%1" and is not filled again.
    AfxFormatString2(s, 61701, "-5", "%1");
    EXPECT_STREQ(s, "Enter a number between -5 and %1.");
    AfxFormatString1(s, 1, "x");
    EXPECT_STREQ(s, "") << "an unknown id gives no text";
}

TEST_F(FormatTextResources, WithoutAResourceHookTheResultIsEmpty)
{
    CString s("stale");
    AfxFormatString2(s, 61701, "1", "2");
    EXPECT_STREQ(s, "");
}

} // namespace
