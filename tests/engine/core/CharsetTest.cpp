#include "engine/core/Charset.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvengine;

namespace {

TEST(Charset, NamesToCodePagesAndBack)
{
    struct Case {
        const char* label;
        UINT codePage;
        const char* canonical;
    } cases[] = {
        {"utf-8", 65001, "utf-8"},
        {" \"UTF8\" ", 65001, "utf-8"},
        {"ISO-8859-1", 28591, "iso-8859-1"},
        {"latin1", 28591, "iso-8859-1"},
        {"us-ascii", 1252, "windows-1252"},
        {"Windows-1251", 1251, "windows-1251"},
        {"cp1250", 1250, "windows-1250"},
        {"x-cp1253", 1253, "windows-1253"},
        {"koi8-r", 20866, "koi8-r"},
        {"x-sjis", 932, "shift_jis"},
        {"Shift_JIS", 932, "shift_jis"},
        {"GB2312", 936, "gb2312"},
        {"gbk", 936, "gb2312"},
        {"big5", 950, "big5"},
        {"ks_c_5601-1987", 949, "euc-kr"},
        {"euc-jp", 20932, "euc-jp"},
        {"iso-8859-15", 28605, "iso-8859-15"},
        {"utf-16", 1200, "utf-16le"},
        {"windows-874", 874, "windows-874"},
        {"ibm850", 850, "windows-850"},  // by number, no name in the table
        {"bogus", 0, ""},
        {"", 0, ""},
        {"windows-", 0, ""},
        {"cp99999999", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.codePage, CodePageFromCharset(c.label)) << c.label;
        EXPECT_EQ(c.canonical, CanonicalCharset(c.label)) << c.label;
    }
    EXPECT_EQ("utf-8", CharsetFromCodePage(65001));
    EXPECT_EQ("", CharsetFromCodePage(12345));
}

TEST(Charset, ByteOrderMarks)
{
    size_t len = 99;
    EXPECT_EQ(kCodePageUtf8, DetectBom("\xEF\xBB\xBFx", &len));
    EXPECT_EQ(3u, len);
    EXPECT_EQ(kCodePageUtf16Le, DetectBom("\xFF\xFEx", &len));
    EXPECT_EQ(2u, len);
    EXPECT_EQ(kCodePageUtf16Be, DetectBom("\xFE\xFF", &len));
    EXPECT_EQ(0u, DetectBom("\xEF\xBB", &len));
    EXPECT_EQ(0u, len);
    EXPECT_EQ(0u, DetectBom("<html>"));
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    UINT codePage;
    const char* utf8;
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ToUtf8)
{
    std::string out = "stale";
    EXPECT_TRUE(DecodeToUtf8(GetParam().bytes, GetParam().codePage, out));
    EXPECT_EQ(GetParam().utf8, out);
    EXPECT_TRUE(IsValidUtf8(out));
}

const DecodeCase kDecodeCases[] = {
    {"Windows1252", "a\x80\x93\xE9\xFF", 1252, "a\xE2\x82\xAC\xE2\x80\x9C\xC3\xA9\xC3\xBF"},
    {"Windows1252Holes", "\x81\x8D\x8F\x90\x9D", 1252, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    // Pages that say ISO-8859-1 mean windows-1252, as browsers read them.
    {"Latin1ReadAs1252", "\x93x\x94", 28591, "\xE2\x80\x9Cx\xE2\x80\x9D"},
    {"Utf8Valid", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 65001, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"Utf8BomDropped", "\xEF\xBB\xBFx", 65001, "x"},
    {"Utf8Invalid", "a\xC0\xAF" "b\xED\xA0\x80" "c\xF5\x80" "d\xE2\x82", 65001,
     "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD"
     "d\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Utf16Le", std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10), 1200, "A\xC3\xA9\xF0\x9F\x98\x80"},
    {"Utf16Be", std::string("\0A\x20\xAC", 4), 1201, "A\xE2\x82\xAC"},
    {"Utf16LoneSurrogateAndOddByte", std::string("\x00\xD8" "A\0" "B", 5), 1200,
     "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Charset, Decoding, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Charset, OtherCodePages)
{
    std::string out;
    bool ok = DecodeToUtf8("\xCF\xF0\xE8", 1251, out);
#ifdef _WIN32
    EXPECT_TRUE(ok);
    EXPECT_TRUE(IsCodePageSupported(1251));
    EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8", out);
    EXPECT_TRUE(DecodeToUtf8("\x82\xA0", 932, out));
    EXPECT_EQ("\xE3\x81\x82", out);
#else
    // Reported, and read as windows-1252 so the page still shows.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsCodePageSupported(1251));
    EXPECT_EQ("\xC3\x8F\xC3\xB0\xC3\xA8", out);
#endif
    EXPECT_FALSE(DecodeToUtf8("x\xE9", 0, out));
    EXPECT_EQ("x\xC3\xA9", out);
}

TEST(Charset, EncodeForForms)
{
    EXPECT_EQ("caf\xE9 \x80", EncodeFromUtf8("caf\xC3\xA9 \xE2\x82\xAC", 1252));
    EXPECT_EQ("&#945;&#128512;", EncodeFromUtf8("\xCE\xB1\xF0\x9F\x98\x80", 1252));
    EXPECT_EQ("\xC3\xA9\xEF\xBF\xBD", EncodeFromUtf8("\xC3\xA9\xFF", 65001));
#ifdef _WIN32
    EXPECT_EQ("\xCF&#233;", EncodeFromUtf8("\xD0\x9F\xC3\xA9", 1251));
#endif
}

TEST(Charset, Utf8Helpers)
{
    std::string s;
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u})
        AppendUtf8(s, cp);
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD", s);
    size_t i = 0;
    std::vector<uint32_t> cps;
    while (i < s.size())
        cps.push_back(NextCodePoint(s, i));
    EXPECT_EQ((std::vector<uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600, 0xFFFD, 0xFFFD}), cps);
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\x80"));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_EQ("ok\xEF\xBF\xBD", SanitizeUtf8("ok\x80"));
}

TEST(Charset, SystemCodePageRoundTrip)
{
    // The program's text is in the ANSI code page: windows-1252 on the test
    // machines under Wine, Latin-1 by the portable defaults.
    EXPECT_EQ("caf\xE9", Utf8ToSystem("caf\xC3\xA9"));
    EXPECT_EQ("caf\xC3\xA9", SystemToUtf8("caf\xE9"));
    EXPECT_EQ("x?y", Utf8ToSystem("x\xE4\xB8\xADy"));
    EXPECT_EQ("", Utf8ToSystem(""));
    EXPECT_EQ("", SystemToUtf8(""));
}

}  // namespace
