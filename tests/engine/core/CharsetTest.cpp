/*
 * Pins down how page bytes become UTF-8 and back: a charset label gives a code page number, a byte
 * order mark or the bytes themselves may settle it, and the decoder turns the bytes into valid
 * UTF-8. The seven-bit forms are tested twice, first alone with a callback that prints the
 * double-byte runs in hex, then through DecodeToUtf8 with real tables. Where the platform has no
 * table, decoding returns false and the text is read as windows-1252, so several tests expect
 * different results on Windows and elsewhere.
 */
#include "engine/core/Charset.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvengine;

namespace {

TEST(Charset, NamesToCodePagesAndBack)
{
    struct Case {
        const char* label;
        // 0 stands for a label that is not accepted, and goes with an empty canonical name:
        // "windows-" lacks its number and "cp99999999" names no code page.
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
        {"unicode", 1200, "utf-16le"},
        {"unicodeFEFF", 1201, "utf-16be"},
        {"utf-7", 65000, "utf-7"},
        {"ISO-2022-KR", 50225, "iso-2022-kr"},
        {"HZ-GB-2312", 52936, "hz-gb-2312"},
        {"x-user-defined", 50000, "x-user-defined"},
        {"_autodetect", 50932, "_autodetect"},
        {"_autodetect_kr", 50949, "_autodetect_kr"},
        {"_autodetect_all", 0, ""},
        {"bogus", 0, ""},
        {"", 0, ""},
        {"windows-", 0, ""},
        {"cp99999999", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.codePage, CodePageFromCharset(c.label)) << c.label;
        // The canonical name belongs to the code page and not to the label, so "gbk" comes back as
        // "gb2312" and "us-ascii" as "windows-1252".
        EXPECT_EQ(c.canonical, CanonicalCharset(c.label)) << c.label;
    }
    EXPECT_EQ("utf-8", CharsetFromCodePage(65001));
    EXPECT_EQ("", CharsetFromCodePage(12345));
}

TEST(Charset, ByteOrderMarks)
{
    // Starts at a value no mark can have, so a length left unwritten would show.
    size_t len = 99;
    EXPECT_EQ(kCodePageUtf8, DetectBom("\xEF\xBB\xBFx", &len));
    EXPECT_EQ(3u, len);
    EXPECT_EQ(kCodePageUtf16Le, DetectBom("\xFF\xFEx", &len));
    EXPECT_EQ(2u, len);
    EXPECT_EQ(kCodePageUtf16Be, DetectBom("\xFE\xFF", &len));
    // Two of the three bytes of a UTF-8 mark are no mark, and the length must then be set to 0,
    // not left at the 2 of the call before.
    EXPECT_EQ(0u, DetectBom("\xEF\xBB", &len));
    EXPECT_EQ(0u, len);
    EXPECT_EQ(0u, DetectBom("<html>"));
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string because UTF-16 input holds zero bytes; those rows pass the length, as a plain
    // literal would end at the first zero.
    std::string bytes;
    UINT codePage;
    const char* utf8;
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ToUtf8)
{
    // The decoder must replace what the string held, not append to it.
    std::string out = "stale";
    // True even for malformed input: the result tells whether the code page could be decoded,
    // while bad bytes show up in the text as U+FFFD.
    EXPECT_TRUE(DecodeToUtf8(GetParam().bytes, GetParam().codePage, out));
    EXPECT_EQ(GetParam().utf8, out);
    EXPECT_TRUE(IsValidUtf8(out));
}

// In Utf8Invalid each bad byte gives one U+FFFD: C0 AF two, the encoded surrogate ED A0 80 three,
// F5 80 two, and the cut E2 82 two. User-defined bytes from 80 up go to F700 plus the byte, so 80
// becomes U+F780 and FF becomes U+F7FF. In Utf16Le the units D83D DE00 join into U+1F600. Literals
// are split before letters such as "b", which a hex escape would otherwise swallow.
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
    {"UserDefinedHighBytesToPrivateUse", "a\x80\xFF", 50000, "a\xEF\x9E\x80\xEF\x9F\xBF"},
    // An auto-detecting charset decodes in what it finds.
    {"AutoJapaneseFindsUtf8", "caf\xC3\xA9", 50932, "caf\xC3\xA9"},
    {"AutoKoreanFindsBom", std::string("\xFE\xFF\0A", 4), 50949, "A"},
    {"AutoOfAsciiIsTheDefault", "a\x1B(Bb", 50932, "a\x1B(Bb"},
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
    // Code page 0 fails on every platform, yet the output is filled by the windows-1252 reading:
    // E9 becomes U+00E9.
    EXPECT_FALSE(DecodeToUtf8("x\xE9", 0, out));
    EXPECT_EQ("x\xC3\xA9", out);
}

TEST(Charset, DetectsByTheBytes)
{
    const UINT kJa = kCodePageAutoJapanese, kKo = kCodePageAutoKorean;
    // The fallback is one no bytes below would be detected as.
    const UINT kFallback = 1251;
    struct Case {
        const char* name;
        std::string bytes;
        // Limits which encodings may be found: the same ISO-2022-JP escape is 50220 for the
        // Japanese family and leaves the fallback for the Korean one.
        UINT family;
        UINT expected;
    } cases[] = {
        {"Utf8Bom", "\xEF\xBB\xBF\x82\xA0", kJa, 65001},
        {"Utf16BeBom", std::string("\xFE\xFF\0a", 4), kKo, 1201},
        {"Iso2022JpEscape", "a\x1B$B$\"\x1B(Bb", kJa, 50220},
        {"Iso2022JpOldEscape", "\x1B$@0!", kJa, 50220},
        {"Iso2022JpRoman", "\x1B(J\\", kJa, 50220},
        {"Iso2022JpNotKorean", "\x1B$B$\"", kKo, kFallback},
        {"Iso2022KrDesignator", "\x1B$)C\x0E\x30\x21\x0F", kKo, 50225},
        {"Iso2022KrNotJapanese", "\x1B$)C\x0E\x30\x21\x0F", kJa, kFallback},
        {"EscapeWithHighBytesIsNotSevenBit", "\x1B$B\x82\xA0", kJa, 932},
        {"Ascii", "<p>plain</p>", kJa, kFallback},
        {"AsciiDesignatorOnly", "\x1B(Babc", kJa, kFallback},
        {"Empty", "", kKo, kFallback},
        {"Utf8", "caf\xC3\xA9", kJa, 65001},
        {"Utf8Korean", "\xEA\xB0\x80", kKo, 65001},
        {"Utf8CutAtTheEnd", "\xE3\x81\x82\xE3\x81", kJa, 65001},
        {"Utf8InvalidInside", "\xE3\x81x\x82\xA0", kJa, 932},
        {"ShiftJisHiragana", "\x82\xA0\x82\xA2", kJa, 932},
        {"ShiftJisKanji", "\x8A\xBF\x8E\x9A", kJa, 932},
        {"ShiftJisCutAtTheEnd", "\x82\xA0\x82", kJa, 932},
        {"EucJpHiragana", "\xA4\xA2\xA4\xA4", kJa, 20932},
        {"EucJpKanjiAlsoValidShiftJis", "\xB4\xC1\xBB\xFA", kJa, 20932},
        {"EucJpCutAtTheEnd", "\xA4\xA2\xA4", kJa, 20932},
        {"EucJp0212", "\x8F\xB0\xA1\xA4\xA2", kJa, 20932},
        {"NeitherJapanese", "\x82\xA0\xFF", kJa, kFallback},
        {"EucKr", "\xB0\xA1\xB3\xAA", kKo, 949},
        {"EucKrExtendedPair", "\x81\x41", kKo, 949},
        {"EucKrCutAtTheEnd", "\xB0\xA1\xB3", kKo, 949},
        {"EucKrBadTrail", "\xB0\x28", kKo, kFallback},
        {"EucKrBadLead", "\xFF\xA1", kKo, kFallback},
    };
    // The rows fix the precedence. A mark wins over what follows it, and valid UTF-8 comes before
    // the double-byte sets, even when its last character is cut. An escape counts only without
    // high bytes, so ESC $ B followed by 82 A0 is Shift_JIS. B4 C1 BB FA goes to EUC-JP although
    // Shift_JIS is also possible, and plain ASCII or empty input gives the fallback.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DetectCodePage(c.bytes, c.family, kFallback)) << c.name;
    EXPECT_EQ(1253u, DetectCodePage("\x82\xA0", 1253, kFallback)) << "a plain code page is kept";
    EXPECT_TRUE(IsAutoDetectCodePage(CodePageFromCharset("_autodetect")));
    EXPECT_FALSE(IsAutoDetectCodePage(kCodePageShiftJis));
}

// Double-byte runs as the seven-bit decoders hand them on: "<hex bytes>".
bool HexRun(std::string_view run, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The brackets show where one call begins and ends: "<A4A2A4A4>" is a single run of two pairs.
    // Output is appended, since the decoder has already written the text before it.
    out += '<';
    for (char c : run) {
        // Without the cast, a byte from 80 up is negative where char is signed, and would index
        // before the table.
        out += kHex[(unsigned char)c >> 4];
        out += kHex[(unsigned char)c & 15];
    }
    out += '>';
    return true;
}

const char kBad[] = "\xEF\xBF\xBD";

TEST(Charset, SevenBitForms)
{
    typedef bool (*Decoder)(std::string_view, const EucDecoder&, std::string&);
    struct Case {
        const char* name;
        // Each decoder sets the high bit of both bytes before handing on a pair, so JIS 24 22
        // arrives as A4 A2 and HZ "<:" (3C 3A) as BC BA. JIS X 0212 pairs also get the prefix 8F.
        // Half-width katakana need no table: 31 becomes U+FF71 directly.
        Decoder decode;
        std::string bytes;
        // After an error the decoder resumes at the next byte, so an unknown escape costs only its
        // ESC and "(Zx" stays as text, and a line end after a lone lead byte is kept. A blank
        // passes through and splits the run in two.
        std::string expected;
    } cases[] = {
        {"JpSwitchesSets", DecodeIso2022Jp, "a\x1B$B$\"$$\x1B(Bb", "a<A4A2A4A4>b"},
        {"JpOldKanjiAndRoman", DecodeIso2022Jp, "\x1B$@0!\x1B(J\\~\x1B(B\\", "<B0A1>\xC2\xA5\xE2\x80\xBE\\"},
        {"JpHalfWidthKatakana", DecodeIso2022Jp, "\x1B(I1_\x1B(B", "\xEF\xBD\xB1\xEF\xBE\x9F"},
        {"JpKatakanaOutOfRange", DecodeIso2022Jp, "\x1B(I`", kBad},
        {"Jp0212", DecodeIso2022Jp, "\x1B$(D\"/\x1B(B", "<8FA2AF>"},
        {"JpBlanksPassInKanji", DecodeIso2022Jp, "\x1B$B$\" $$\n", "<A4A2> <A4A4>\n"},
        {"JpLeadWithoutTrail", DecodeIso2022Jp, "\x1B$B$\n", std::string(kBad) + "\n"},
        {"JpCutPair", DecodeIso2022Jp, "\x1B$B$\"$", std::string("<A4A2>") + kBad},
        {"JpUnknownEscape", DecodeIso2022Jp, "\x1B(Zx", std::string(kBad) + "(Zx"},
        {"JpCutEscape", DecodeIso2022Jp, "a\x1B$", std::string("a") + kBad + "$"},
        {"JpHighByte", DecodeIso2022Jp, "a\xA4\xA2", std::string("a") + kBad + kBad},
        {"KrShiftsAfterDesignator", DecodeIso2022Kr, "\x1B$)C\x0E\x30\x21\x30\x22\x0F" "a", "<B0A1B0A2>a"},
        {"KrLineEndReturnsToAscii", DecodeIso2022Kr, "\x0E\x30\x21\nab", "<B0A1>\nab"},
        {"KrBlankInsideShift", DecodeIso2022Kr, "\x0E\x30\x21 \x30\x21", "<B0A1> <B0A1>"},
        {"KrCutPair", DecodeIso2022Kr, "\x0E\x30", kBad},
        {"KrUnknownEscape", DecodeIso2022Kr, "\x1B$)Ax", std::string(kBad) + "$)Ax"},
        {"KrHighByte", DecodeIso2022Kr, "\xB0", kBad},
        {"HzGbRun", DecodeHzGb2312, "~{<:Ky2;S{#,~}Bye.", "<BCBACBF9B2BBD3FBA3AC>Bye."},
        {"HzTildeAndJoinedLines", DecodeHzGb2312, "a~~b~\nc~\r\nd", "a~bcd"},
        {"HzBlankInsideGb", DecodeHzGb2312, "~{<: <:~}", "<BCBA> <BCBA>"},
        {"HzUnknownTildeSequence", DecodeHzGb2312, "~x", std::string(kBad) + "x"},
        {"HzCutTilde", DecodeHzGb2312, "a~", std::string("a") + kBad},
        {"HzCutPair", DecodeHzGb2312, "~{<", kBad},
        {"HzLeadWithBadTrail", DecodeHzGb2312, "~{<\x7F~}", std::string(kBad) + "\x7F"},
        {"HzHighByte", DecodeHzGb2312, "\xBC\xBA", std::string(kBad) + kBad},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        // Malformed input still returns true, since the callback had an answer for each run it was
        // given.
        EXPECT_TRUE(c.decode(c.bytes, HexRun, out)) << c.name;
        EXPECT_EQ(c.expected, out) << c.name;
    }

    // Without a table for the pairs: reported, and each character is U+FFFD.
    std::string out;
    // Refuses each run, as a platform without the table would. The four bytes of two pairs then
    // become two U+FFFD, one for each character, and the ASCII around them survives.
    EucDecoder none = [](std::string_view, std::string&) { return false; };
    EXPECT_FALSE(DecodeIso2022Kr("a\x0E\x30\x21\x30\x21\x0F" "b", none, out));
    EXPECT_EQ(std::string("a") + kBad + kBad + "b", out);
    // A default-built EucDecoder counts as having no table, so the decoder has to handle an empty
    // one.
    EXPECT_FALSE(DecodeHzGb2312("~{<:~}", EucDecoder(), out));
    EXPECT_EQ(kBad, out);
}

TEST(Charset, SevenBitAndUtf7ThroughTheSystem)
{
    struct Case {
        const char* name;
        std::string bytes;
        UINT codePage;
        // The pair 30 21 becomes U+AC00 in Korean and U+554A in HZ, because both reach B0 A1 but
        // in different tables. In UTF-7, "+Jjo-" is base64 for 26 3A, so U+263A, and the dash
        // after it is text.
        const char* utf8;
    } cases[] = {
        {"Iso2022Jp", "a\x1B$B$\"\x1B(Bb", 50220, "a\xE3\x81\x82" "b"},
        {"Iso2022Kr", "\x1B$)C\x0E\x30\x21\x0F!", 50225, "\xEA\xB0\x80!"},
        {"HzGb2312", "~{0!~}!", 52936, "\xE5\x95\x8A!"},
        {"Utf7", "Hi Mom -+Jjo--!", 65000, "Hi Mom -\xE2\x98\xBA-!"},
        {"AutoJapaneseShiftJis", "\x82\xA0", 50932, "\xE3\x81\x82"},
        {"AutoKoreanEucKr", "\xB0\xA1", 50949, "\xEA\xB0\x80"},
    };
    for (const Case& c : cases) {
        std::string out;
        bool ok = DecodeToUtf8(c.bytes, c.codePage, out);
#ifdef _WIN32
        EXPECT_TRUE(ok) << c.name;
        EXPECT_TRUE(IsCodePageSupported(c.codePage)) << c.name;
        EXPECT_EQ(c.utf8, out) << c.name;
#else
        // No double-byte tables here: reported, and read as windows-1252.
        EXPECT_FALSE(ok) << c.name;
        std::string as1252;
        // The expected text comes from decoding the same raw bytes as windows-1252, so escapes and
        // shift bytes stay in it undecoded.
        DecodeToUtf8(c.bytes, kCodePageWindows1252, as1252);
        EXPECT_EQ(as1252, out) << c.name;
#endif
    }
}

TEST(Charset, EncodeForForms)
{
    EXPECT_EQ("caf\xE9 \x80", EncodeFromUtf8("caf\xC3\xA9 \xE2\x82\xAC", 1252));
    // A character the charset lacks becomes one decimal reference for its whole code point:
    // U+1F600 gives 128512, not two surrogate halves.
    EXPECT_EQ("&#945;&#128512;", EncodeFromUtf8("\xCE\xB1\xF0\x9F\x98\x80", 1252));
    // Bad input is repaired even when the target is UTF-8 itself: the stray FF comes out as
    // U+FFFD.
    EXPECT_EQ("\xC3\xA9\xEF\xBF\xBD", EncodeFromUtf8("\xC3\xA9\xFF", 65001));
#ifdef _WIN32
    EXPECT_EQ("\xCF&#233;", EncodeFromUtf8("\xD0\x9F\xC3\xA9", 1251));
#endif
}

TEST(Charset, Utf8Helpers)
{
    std::string s;
    // The last two are no characters, a surrogate and a value above 10FFFF, and are written as
    // U+FFFD so the string stays valid.
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u})
        AppendUtf8(s, cp);
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD", s);
    size_t i = 0;
    std::vector<uint32_t> cps;
    // NextCodePoint moves i past the sequence it reads, here by 1, 2, 3, 4, 3 and 3 bytes, which
    // is what ends the loop.
    while (i < s.size())
        cps.push_back(NextCodePoint(s, i));
    EXPECT_EQ((std::vector<uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600, 0xFFFD, 0xFFFD}), cps);
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    // An overlong form: three bytes for U+0000, which fits in one.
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
    // One question mark for the whole three-byte character, not one for each byte.
    EXPECT_EQ("x?y", Utf8ToSystem("x\xE4\xB8\xADy"));
    EXPECT_EQ("", Utf8ToSystem(""));
    EXPECT_EQ("", SystemToUtf8(""));
}

}  // namespace
