/*
 * Checks the rules behind the page display commands: which charset or text size a command id
 * stands for, how the background colour is written and read, and what a toggle stores for a given
 * registry value. The functions take plain values and return plain values, so the tables hold
 * inputs and results and no registry is touched. The toggles are also told whether the stored
 * value could be read, and a failed read overrides whatever value comes with it. Each toggle is
 * checked together with the tick shown for the same value.
 */
#include "app/core/PageDisplay.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Str(LPCTSTR p)
{
    // A std::string must not be built from a null pointer, so an id without a charset becomes a
    // text that can be compared and printed.
    return p ? p : "(none)";
}

TEST(PageDisplayTest, EncodingCommandsGiveTheirCharsets)
{
    const struct {
        UINT nID;
        const char* pszCharset;
    } cases[] = {
        // The three Western items all give Latin-1: none gives code page 1252.
        {32836, "iso-8859-1"},
        {33067, "iso-8859-1"},
        {33068, "iso-8859-1"},
        // Shift-JIS gives the ISO-2022 Japanese charset.
        {32839, "iso-2022-jp"},
        {32837, "gb2312"},
        {32838, "big5"},
        {33001, "euc-jp"},
        {33002, "_autodetect"},
        {33062, "_autodetect_kr"},
        {33064, "iso-2022-kr"},
        {33065, "ibm852"},
        {33077, "unicode"},
        {33078, "unicodeFEFF"},
        {33079, "utf-7"},
        {33080, "utf-8"},
        {33082, "windows-1251"},
        {33083, "windows-1253"},  // 1252 is skipped between 1251 and 1253
        {33089, "windows-874"},
        {33090, "x-user-defined"},
        {33091, "HZ-GB-2312"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsEncodingCommand(c.nID)) << c.nID;
        EXPECT_EQ(Str(EncodingCharset(c.nID)), c.pszCharset) << c.nID;
    }
}

TEST(PageDisplayTest, EveryEncodingCommandHasOneCharsetAndNoOtherIdHasOne)
{
    std::set<std::string> charsets;
    int nCommands = 0;
    // The sweep runs well past both ends of the encoding ids, so an id that has a charset but is
    // not accepted as a command, or the reverse, shows up.
    for (UINT nID = 32700; nID < 33200; nID++) {
        LPCTSTR psz = EncodingCharset(nID);
        EXPECT_EQ(psz != nullptr, IsEncodingCommand(nID)) << nID;
        if (psz) {
            nCommands++;
            charsets.insert(psz);
            EXPECT_NE(Str(psz), "windows-1252") << nID;
        }
    }
    // Ids 32836 to 32839, 33001 and 33002, and 33062 to 33091.
    EXPECT_EQ(nCommands, 4 + 2 + 30);
    // Three items share iso-8859-1, so 36 commands give 34 different charsets.
    EXPECT_EQ(charsets.size(), (size_t)(nCommands - 2)) << "only the Western items share one";
    // Next to the table: Auto Select and the Encode button are no encodings.
    for (UINT nID : {32835u, 32840u, 33000u, 33003u, 33021u, 33061u, 33092u, 32799u})
        EXPECT_FALSE(IsEncodingCommand(nID)) << nID;
}

TEST(PageDisplayTest, TextSizeCommandsCountFromLargest)
{
    // The size is the distance from 32782, valid from 0 to 4; the ids just outside give -1.
    EXPECT_EQ(TextSizeOfCommand(32782), 0);
    EXPECT_EQ(TextSizeOfCommand(32784), 2);
    EXPECT_EQ(TextSizeOfCommand(32786), 4);
    EXPECT_EQ(TextSizeOfCommand(32781), -1);
    EXPECT_EQ(TextSizeOfCommand(32787), -1);
}

TEST(PageDisplayTest, BackgroundColorIsStoredAsLowerCaseRedGreenBlue)
{
    // Red 255, green 128, blue 0 in the system's layout (red in the low byte).
    EXPECT_EQ(std::string(FormatBackgroundColor(0x0080FF)), "#ff8000");
    EXPECT_EQ(std::string(FormatBackgroundColor(0xFFFFFF)), "#ffffff");
    // Three different bytes show the order: the low byte 03 is red and is written first.
    EXPECT_EQ(std::string(FormatBackgroundColor(0x010203)), "#030201");
    EXPECT_EQ(std::string(FormatBackgroundColor(0)), "#000000");
}

TEST(PageDisplayTest, BackgroundColorParsesOnlyHashAndSixHexDigits)
{
    const struct {
        const char* pszText;
        bool bParses;
        DWORD cr;
    } cases[] = {
        {"#ff8000", true, 0x0080FF},
        {"#FFFFFF", true, 0xFFFFFF},  // the default as the settings table writes it
        {"#0a0B0c", true, 0x0C0B0A},
        {"#000000", true, 0},
        {"", false, 0},
        {"ff8000", false, 0},
        {"#ff800", false, 0},
        {"#ff80000", false, 0},
        {"#ff80g0", false, 0},
        {"#ff 800", false, 0},
        {"red", false, 0},
        {"#-10000", false, 0},
        {" #ff8000", false, 0},
    };
    for (const auto& c : cases) {
        // A start value that no row expects, so a failed parse that wrote anything would be
        // noticed.
        DWORD cr = 0x123456;
        EXPECT_EQ(ParseBackgroundColor(c.pszText, cr), c.bParses) << c.pszText;
        EXPECT_EQ(cr, c.bParses ? c.cr : 0x123456u) << c.pszText << ": a bad text leaves the colour";
        // Unlike the parser, this one has to return a colour, and falls back to white for a bad
        // text.
        EXPECT_EQ(BackgroundColorOf(c.pszText), c.bParses ? c.cr : 0xFFFFFFu) << c.pszText;
    }
    // What is written reads back.
    for (DWORD cr : {0x0080FFu, 0x00FF00u, 0xABCDEFu}) {
        DWORD back = 0;
        ASSERT_TRUE(ParseBackgroundColor(FormatBackgroundColor(cr), back));
        EXPECT_EQ(back, cr);
    }
}

TEST(PageDisplayTest, RegistryTogglesTurnTheStoredValueOver)
{
    EXPECT_EQ(ToggledAutoDetect(0), 1u);
    EXPECT_EQ(ToggledAutoDetect(1), 0u);
    // Any value other than 0 counts as on, so 7 turns to 0 and not to 6 or 1.
    EXPECT_EQ(ToggledAutoDetect(7), 0u);

    EXPECT_EQ(ToggledOffline(true, 0), 1u);
    EXPECT_EQ(ToggledOffline(true, 1), 0u);
    EXPECT_EQ(ToggledOffline(true, 5), 0u);
    // The 1 passed here is ignored because the read failed; the state counts as 0 and turns to 1.
    EXPECT_EQ(ToggledOffline(false, 1), 1u) << "missing is online";
    EXPECT_FALSE(OfflineTicked(false, 1));
    EXPECT_TRUE(OfflineTicked(true, 5));

    const struct {
        bool bRead;
        const char* pszValue;
        const char* pszWritten;
        bool bTicked;
    } animations[] = {
        {true, "yes", "no", true},
        {true, "no", "yes", false},
        {false, "", "yes", false},      // missing
        {false, "yes", "yes", false},   // unreadable: whatever the buffer held
        {true, "Yes", "yes", false},    // the comparison is exact
        {true, "yes ", "yes", false},
        {true, "", "yes", false},
    };
    // Only a successful read of exactly "yes" is ticked and turns to "no". Everything else counts
    // as off, so the toggle writes "yes".
    for (const auto& a : animations) {
        EXPECT_EQ(std::string(ToggledPlayAnimations(a.bRead, a.pszValue)), a.pszWritten) << a.pszValue;
        EXPECT_EQ(PlayAnimationsTicked(a.bRead, a.pszValue), a.bTicked) << a.pszValue;
    }
}

TEST(PageDisplayTest, FlashToggleChangesOnlyTheKillBit)
{
    const struct {
        bool bRead;
        DWORD dwValue;
        DWORD dwWritten;
        bool bTicked;
    } cases[] = {
        {true, 0, 1024, false},
        {true, 1024, 0, true},
        {false, 1024, 1024, false},  // missing: nothing stored
        {true, 1, 1025, false},      // other bits stay
        {true, 1025, 1, true},
        {true, 0x00800400, 0x00800000, true},
        {true, 0xFFFFFBFF, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        // The bit is 1024, or 0x400: 1025 turns to 1 and 1 to 1025. An unread value counts as 0,
        // so the toggle gives 1024 whatever was passed.
        EXPECT_EQ(ToggledFlashFlags(c.bRead, c.dwValue), c.dwWritten) << std::hex << c.dwValue;
        EXPECT_EQ(FlashBlocked(c.bRead, c.dwValue), c.bTicked) << std::hex << c.dwValue;
    }
    // This sets the bit to a wanted state instead of turning it over: 0x1001 gains 0x400 and
    // 0x1401 loses it.
    EXPECT_EQ(FlashFlagsWith(true, 0x1001, true), 0x1401u);
    EXPECT_EQ(FlashFlagsWith(true, 0x1401, false), 0x1001u);
    // After a failed read the other bits are not carried over either, so the result is 0 and not
    // 0x1001.
    EXPECT_EQ(FlashFlagsWith(false, 0x1401, false), 0u);
}

} // namespace
