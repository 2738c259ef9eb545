#include "base/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

const LPCTSTR kNull = nullptr;

// Storage --------------------------------------------------------------------

TEST(CString, DefaultStringsShareOneEmptyTextAndCopiesAreDeep)
{
    CString a, b;
    EXPECT_EQ(a.GetString(), b.GetString()) << "a default CString allocates nothing";
    EXPECT_STREQ(a, "");

    CString original("worker");
    CString copy(original);
    EXPECT_NE(copy.GetString(), original.GetString());
    copy.SetAt(0, 'W');
    CString assigned;
    assigned = original;
    EXPECT_NE(assigned.GetString(), original.GetString());
    EXPECT_STREQ(original, "worker");
    EXPECT_STREQ(copy, "Worker");

    original.Empty();
    EXPECT_EQ(original.GetString(), a.GetString()) << "Empty gives the shared text back";
}

TEST(CString, ConstructorsTakeNullRepeatsAndExactLengths)
{
    const WCHAR* nullWide = nullptr;
    struct Case {
        const char* what;
        CString value;
        std::string expected;
    } cases[] = {
        {"NULL LPCTSTR", CString(kNull), ""},
        {"NULL LPCWSTR", CString(nullWide), ""},
        {"pointer and length", CString("abcdef", 3), "abc"},
        {"length keeps embedded NUL", CString("ab\0cd", 5), std::string("ab\0cd", 5)},
        {"NULL with a length", CString(kNull, 4), ""},
        {"negative length", CString("abc", -1), ""},
        {"repeated character", CString('x', 3), "xxx"},
        {"one character", CString('y'), "y"},
        {"zero repeats", CString('x', 0), ""},
        {"negative repeats", CString('x', -2), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.value.GetString(), (size_t)c.value.GetLength()), c.expected) << c.what;
        EXPECT_EQ(c.value.GetString()[c.value.GetLength()], '\0') << c.what;
    }
}

TEST(CString, AssignmentAndAppendSurviveAliasingTheirOwnText)
{
    struct Case {
        const char* what;
        CString (*run)();
        const char* expected;
    } cases[] = {
        {"s += s", [] { CString s("ab"); s += s; s += s; return s; }, "abababab"},
        {"s += own pointer", [] { CString s("xyz"); s += s.GetString() + 1; return s; }, "xyzyz"},
        {"s = s.Mid(1)", [] { CString s("abc"); s = s.Mid(1); return s; }, "bc"},
        {"s = own interior pointer", [] { CString s("abcdef"); s = s.GetString() + 2; return s; }, "cdef"},
        {"s = s", [] { CString s("same"); CString& alias = s; s = alias; return s; }, "same"},
        {"s = s + s", [] { CString s("q"); s = s + s + s; return s; }, "qqq"},
        {"s = NULL", [] { CString s("gone"); s = kNull; return s; }, ""},
        {"s = ch", [] { CString s("many"); s = 'c'; return s; }, "c"},
        {"s += NULL", [] { CString s("kept"); s += kNull; return s; }, "kept"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.run(), c.expected) << c.what;
}

TEST(CString, MoveLeavesAnEmptyUsableSource)
{
    CString a("moved");
    LPCTSTR text = a.GetString();
    CString b(std::move(a));
    EXPECT_EQ(b.GetString(), text);
    EXPECT_TRUE(a.IsEmpty());
    a = "again";
    CString c;
    c = std::move(a);
    EXPECT_STREQ(c, "again");
    EXPECT_TRUE(a.IsEmpty());
    a += "usable";
    EXPECT_STREQ(a, "usable");
}

TEST(CString, AppendingOneCharacterAtATimeKeepsEveryCharacter)
{
    CString s;
    std::string expected;
    for (int i = 0; i < 5000; i++) {
        char ch = (char)('a' + i % 26);
        s += ch;
        expected += ch;
    }
    ASSERT_EQ(s.GetLength(), 5000);
    EXPECT_EQ(std::string(s.GetString()), expected);
}

TEST(CString, GetAtAndSetAtStayInsideTheText)
{
    CString s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s.GetAt(2), 'c');
    EXPECT_EQ(s.GetAt(3), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    s.SetAt(1, 'X');
    s.SetAt(3, 'Y');
    s.SetAt(-1, 'Z');
    EXPECT_STREQ(s, "aXc");
    EXPECT_EQ(s.GetLength(), 3);
    CString empty;
    empty.SetAt(0, 'x');
    EXPECT_STREQ(CString(), "") << "the shared empty text is never written";

    // The index types of the collections and the C library, on 64 bits too.
    EXPECT_EQ(s[(INT_PTR)2], 'c');
    EXPECT_EQ(s[(size_t)1], 'X');
    EXPECT_EQ(s[(long)0], 'a');
    EXPECT_EQ(s[(UINT)3], '\0');
    EXPECT_EQ(s[(size_t)-1], '\0');
    EXPECT_EQ(s[1LL << 32], '\0') << "not cut to an int";
}

// Comparison -------------------------------------------------------------------

TEST(CString, CompareIsBytewiseUnsignedAndNoCaseFoldsLetters)
{
    struct Case {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"Path\\File", "path\\file", -1, 0},
        {"a", "b", -1, -1},
        {"B", "a", -1, 1},
        {"abc", "abcd", -1, -1},
        {"\xE9", "z", 1, 1},  // high bytes sort after ASCII
        {"", nullptr, 0, 0},
        {"x", nullptr, 1, 1},
        {"[", "a", -1, -1},   // '[' lies between 'Z' and 'a': folding goes to lower case
    };
    for (const Case& c : cases) {
        CString a(c.a);
        EXPECT_EQ(Sign(a.Compare(c.b)), c.compare) << c.a << " vs " << (c.b ? c.b : "NULL");
        EXPECT_EQ(Sign(a.CompareNoCase(c.b)), c.noCase) << c.a << " vs " << (c.b ? c.b : "NULL");
    }
}

TEST(CString, OperatorsCompareCaseSensitively)
{
    CString abc("abc"), ABC("ABC"), abd("abd");
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_FALSE(abc == ABC);
    EXPECT_FALSE(abc == "ABC");
    EXPECT_TRUE(abc != ABC);
    EXPECT_TRUE("ABC" != abc);
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abc < "abd");
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE(abd > abc);
    EXPECT_TRUE(abd > "abc");
    EXPECT_TRUE("abe" > abd);
    EXPECT_TRUE(abc <= abc);
    EXPECT_TRUE(abd >= abc);
    EXPECT_FALSE(abd <= abc);
    EXPECT_TRUE(CString() == kNull);
    EXPECT_FALSE(CString("ab\0c", 4) == CString("ab\0d", 4)) << "lengths and all bytes count";
}

TEST(CString, ConcatenationOperators)
{
    CString a("a"), b("b");
    EXPECT_STREQ(a + b, "ab");
    EXPECT_STREQ(a + "c", "ac");
    EXPECT_STREQ("c" + a, "ca");
    EXPECT_STREQ(a + 'x', "ax");
    EXPECT_STREQ('x' + a, "xa");
    EXPECT_STREQ(a + kNull, "a");
    EXPECT_STREQ(a, "a") << "operands unchanged";
}

// Extraction and search: where CString differs from std::string ----------------

TEST(CString, LeftMidRightClampInsteadOfThrowing)
{
    const CString s("abcdef");
    struct Case {
        const char* what;
        CString value;
        const char* expected;
    } cases[] = {
        {"Left(2)", s.Left(2), "ab"},
        {"Left past end", s.Left(100), "abcdef"},
        {"Left(0)", s.Left(0), ""},
        {"Left negative", s.Left(-1), ""},
        {"Mid(2)", s.Mid(2), "cdef"},
        {"Mid at end", s.Mid(6), ""},
        {"Mid past end", s.Mid(7), ""},
        {"Mid negative start", s.Mid(-3), "abcdef"},
        {"Mid(1, 3)", s.Mid(1, 3), "bcd"},
        {"Mid count past end", s.Mid(4, 100), "ef"},
        {"Mid huge count", s.Mid(4, 0x7FFFFFFF), "ef"},
        {"Mid start past end with count", s.Mid(9, 2), ""},
        {"Mid negative start with count", s.Mid(-2, 3), "abc"},
        {"Mid negative count", s.Mid(1, -1), ""},
        {"Right(2)", s.Right(2), "ef"},
        {"Right past end", s.Right(100), "abcdef"},
        {"Right negative", s.Right(-5), ""},
        {"Left of empty", CString().Left(3), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.value, c.expected) << c.what;
}

TEST(CString, FindReturnsMinusOneWhenAbsentOrStartPastEnd)
{
    const CString s("a\\b\\c");  // a \ b \ c
    struct Case {
        const char* what;
        int found;
        int expected;
    } cases[] = {
        {"char", s.Find('\\'), 1},
        {"char from start", s.Find('\\', 2), 3},
        {"char at start index", s.Find('\\', 3), 3},
        {"char absent", s.Find('x'), -1},
        {"char start past end", s.Find('a', 10), -1},
        {"char negative start", s.Find('a', -4), 0},
        {"substring", s.Find("b\\"), 2},
        {"substring from start", s.Find("\\", 2), 3},
        {"substring absent", s.Find("\\\\"), -1},
        {"substring longer than text", s.Find("a\\b\\c\\"), -1},
        {"substring start past end", s.Find("c", 6), -1},
        {"substring negative start", s.Find("a", -1), 0},
        {"empty substring", s.Find(""), 0},
        {"empty substring from start", s.Find("", 3), 3},
        {"empty substring at end", s.Find("", 5), 5},
        {"empty substring past end", s.Find("", 6), -1},
        {"NULL substring", s.Find(kNull, 2), 2},
        {"ReverseFind", s.ReverseFind('\\'), 3},
        {"ReverseFind absent", s.ReverseFind('x'), -1},
        {"FindOneOf", s.FindOneOf("cb"), 2},
        {"FindOneOf absent", s.FindOneOf("xyz"), -1},
        {"FindOneOf empty set", s.FindOneOf(""), -1},
        {"FindOneOf NULL set", s.FindOneOf(kNull), -1},
        {"Find in empty", CString().Find('a'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

// Changing ---------------------------------------------------------------------

TEST(CString, ReplaceAndRemoveReturnTheirCounts)
{
    struct Case {
        const char* what;
        const char* text;
        int (*run)(CString&);
        int count;
        const char* expected;
    } cases[] = {
        {"char", "a.b.c", [](CString& s) { return s.Replace('.', '/'); }, 2, "a/b/c"},
        {"char absent", "abc", [](CString& s) { return s.Replace('x', 'y'); }, 0, "abc"},
        {"char onto itself", "aaa", [](CString& s) { return s.Replace('a', 'a'); }, 0, "aaa"},
        {"string grows", "a&b&c", [](CString& s) { return s.Replace("&", "&amp;"); }, 2, "a&amp;b&amp;c"},
        {"replacement is not scanned again", "aaa", [](CString& s) { return s.Replace("a", "aa"); }, 3, "aaaaaa"},
        {"matches do not overlap", "aaaa", [](CString& s) { return s.Replace("aa", "b"); }, 2, "bb"},
        {"odd tail stays", "aaa", [](CString& s) { return s.Replace("aa", "b"); }, 1, "ba"},
        {"string shrinks to empty", "xyxy", [](CString& s) { return s.Replace("xy", ""); }, 2, ""},
        {"NULL new removes", "a--b", [](CString& s) { return s.Replace("-", kNull); }, 2, "ab"},
        {"empty old does nothing", "abc", [](CString& s) { return s.Replace("", "x"); }, 0, "abc"},
        {"NULL old does nothing", "abc", [](CString& s) { return s.Replace(kNull, "x"); }, 0, "abc"},
        {"whole text as old", "abc", [](CString& s) { return s.Replace(CString(s), "z"); }, 1, "z"},
        {"own text as old", "abc", [](CString& s) { return s.Replace(s, "z"); }, 1, "z"},
        {"own text as new", "ab", [](CString& s) { return s.Replace("b", s); }, 1, "aab"},
        {"in empty", "", [](CString& s) { return s.Replace("a", "b"); }, 0, ""},
        {"Remove", "a b  c ", [](CString& s) { return s.Remove(' '); }, 4, "abc"},
        {"Remove absent", "abc", [](CString& s) { return s.Remove('x'); }, 0, "abc"},
        {"Remove everything", "xxx", [](CString& s) { return s.Remove('x'); }, 3, ""},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.run(s), c.count) << c.what;
        EXPECT_STREQ(s, c.expected) << c.what;
        EXPECT_EQ(s.GetLength(), (int)strlen(c.expected)) << c.what;
    }
}

TEST(CString, TrimTakesWhiteSpaceOneCharacterOrASet)
{
    struct Case {
        const char* what;
        const char* text;
        CString& (*run)(CString&);
        const char* expected;
    } cases[] = {
        {"TrimLeft white space", " \t\r\n\v\fa b ", [](CString& s) -> CString& { return s.TrimLeft(); }, "a b "},
        {"TrimRight white space", " a b \t\r\n", [](CString& s) -> CString& { return s.TrimRight(); }, " a b"},
        {"Trim white space", "\t a b \n", [](CString& s) -> CString& { return s.Trim(); }, "a b"},
        {"Trim all white", " \t ", [](CString& s) -> CString& { return s.Trim(); }, ""},
        {"TrimLeft char", "//a/", [](CString& s) -> CString& { return s.TrimLeft('/'); }, "a/"},
        {"TrimRight char", "/a//", [](CString& s) -> CString& { return s.TrimRight('/'); }, "/a"},
        {"Trim char keeps spaces", " /a/ ", [](CString& s) -> CString& { return s.Trim('/'); }, " /a/ "},
        {"TrimLeft set", "\"'x'\"", [](CString& s) -> CString& { return s.TrimLeft("'\""); }, "x'\""},
        {"TrimRight set", "1.50000", [](CString& s) -> CString& { return s.TrimRight("0."); }, "1.5"},
        {"Trim set", "<<a>b>>", [](CString& s) -> CString& { return s.Trim("<>"); }, "a>b"},
        {"Trim empty set", " a ", [](CString& s) -> CString& { return s.Trim(""); }, " a "},
        {"Trim NULL set", " a ", [](CString& s) -> CString& { return s.Trim(kNull); }, " a "},
        {"Trim of empty", "", [](CString& s) -> CString& { return s.Trim(); }, ""},
        {"chained", "  x;; ", [](CString& s) -> CString& { return s.Trim().TrimRight(';'); }, "x"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        CString& result = c.run(s);
        EXPECT_EQ(&result, &s) << c.what;
        EXPECT_STREQ(s, c.expected) << c.what;
        EXPECT_EQ(s.GetLength(), (int)strlen(c.expected)) << c.what;
    }
}

TEST(CString, CaseMappingGoesThroughTheCodePageHooks)
{
    CString s("Mixed Case 123 \xC0");
    EXPECT_STREQ(s.MakeLower(), "mixed case 123 \xC0") << "the default hooks map ASCII only";
    EXPECT_STREQ(s.MakeUpper(), "MIXED CASE 123 \xC0");

    CCodePageHooks hooks = {};
    hooks.ToLower = [](unsigned char c) { return c == 0xC0 ? (unsigned char)0xE0 : c; };
    SetCodePageHooks(hooks);
    EXPECT_STREQ(CString("\xC0").MakeLower(), "\xE0");
    EXPECT_EQ(CString("\xC0").CompareNoCase("\xE0"), 0);
    ResetCodePageHooks();
}

// Two-byte characters --------------------------------------------------------------

// Shift-JIS lead bytes; the trail byte 0x5C of "\x95\x5C" is '\\' and the fake
// hook takes any byte after a lead as a trail, so ' ', '|' and letters can be
// trail bytes too.
class CStringMultiByte : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
        SetCodePageHooks(hooks);
    }
    void TearDown() override { ResetCodePageHooks(); }
};

TEST_F(CStringMultiByte, SearchesNeverMatchATrailByte)
{
    const CString path("C:\\\x95\x5C\\x");  // C : \ [95 5C] \ x
    const CString pair("\x95\x5C\x95\x5C");
    struct Case {
        const char* what;
        int found;
        int expected;
    } cases[] = {
        {"Find char", path.Find('\\'), 2},
        {"Find char after a two-byte character", path.Find('\\', 3), 5},
        {"Find char from a trail byte", path.Find('\\', 4), 5},
        {"ReverseFind", CString("a\\\x95\x5C").ReverseFind('\\'), 1},
        {"ReverseFind only a trail", CString("\x95\x5C").ReverseFind('\\'), -1},
        {"Find substring", path.Find("\\x"), 5},
        {"Find substring from a trail byte", path.Find("\\", 4), 5},
        {"Find substring starting on a trail", pair.Find("\x5C\x95"), -1},
        {"Find substring ending on a lead", CString("a\x95\x5C").Find("a\x95"), -1},
        {"Find two-byte character", path.Find("\x95\x5C"), 3},
        {"FindOneOf", CString("\x95\x5C|\\").FindOneOf("\\|"), 2},
        {"FindOneOf two-byte member", CString("ab\x95\x5C").FindOneOf("\x95\x5C"), 2},
        {"FindOneOf only a trail", CString("\x95\x5C").FindOneOf("\\"), -1},
        {"Find space trail", CString("\x81 x ").Find(' '), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(CStringMultiByte, ChangesSkipTrailBytes)
{
    struct Case {
        const char* what;
        const char* text;
        int (*run)(CString&);
        int count;
        const char* expected;
    } cases[] = {
        {"Replace char", "C:\\\x95\x5C\\", [](CString& s) { return s.Replace('\\', '/'); }, 2, "C:/\x95\x5C/"},
        {"Replace string", "\x95\x5C\\", [](CString& s) { return s.Replace("\\", "/"); }, 1, "\x95\x5C/"},
        {"Replace string across characters", "\x95\x5C\x95\x5C", [](CString& s) { return s.Replace("\x5C\x95", "-"); }, 0, "\x95\x5C\x95\x5C"},
        {"Remove", "\x83|a|", [](CString& s) { return s.Remove('|'); }, 1, "\x83|a"},
        {"Remove space", "\x81 \x81  ", [](CString& s) { return s.Remove(' '); }, 1, "\x81 \x81 "},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(c.run(s), c.count) << c.what;
        EXPECT_STREQ(s, c.expected) << c.what;
    }
}

TEST_F(CStringMultiByte, TrimAndCaseMappingKeepTwoByteCharactersWhole)
{
    struct Case {
        const char* what;
        const char* text;
        CString& (*run)(CString&);
        const char* expected;
    } cases[] = {
        {"TrimRight char", "\x95\x5C\\\\", [](CString& s) -> CString& { return s.TrimRight('\\'); }, "\x95\x5C"},
        {"TrimRight char only a trail", "\x95\x5C", [](CString& s) -> CString& { return s.TrimRight('\\'); }, "\x95\x5C"},
        {"TrimRight white space trail", "a\x81 ", [](CString& s) -> CString& { return s.TrimRight(); }, "a\x81 "},
        {"TrimRight white space after trail", "a\x81  \t", [](CString& s) -> CString& { return s.TrimRight(); }, "a\x81 "},
        {"TrimRight set", "x\x95\x5C\\", [](CString& s) -> CString& { return s.TrimRight("\\|"); }, "x\x95\x5C"},
        {"TrimLeft two-byte member", "\x95\x5C\x95\x5Cx", [](CString& s) -> CString& { return s.TrimLeft("\x95\x5C"); }, "x"},
        {"TrimLeft trail-only set", "\x95\x5Cx", [](CString& s) -> CString& { return s.TrimLeft("\x5C"); }, "\x95\x5Cx"},
        {"MakeLower", "A\x82\x41", [](CString& s) -> CString& { return s.MakeLower(); }, "a\x82\x41"},
        {"MakeUpper", "a\x82\x61", [](CString& s) -> CString& { return s.MakeUpper(); }, "A\x82\x61"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_STREQ(c.run(s), c.expected) << c.what;
    }
}

TEST_F(CStringMultiByte, CompareNoCaseComparesTwoByteCharactersExactly)
{
    EXPECT_EQ(CString("A\x82\x41").CompareNoCase("a\x82\x41"), 0);
    EXPECT_NE(CString("\x82\x41").CompareNoCase("\x82\x61"), 0) << "a trail byte is not a letter";
    EXPECT_NE(CString("x\x82\x41").CompareNoCase("X\x82\x61"), 0);
    EXPECT_EQ(CString("\x82").CompareNoCase("\x82"), 0) << "a lone lead byte before the end";
}

// Formatting -------------------------------------------------------------------------

CString FormatVia(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    CString s;
    s.FormatV(pszFormat, args);
    va_end(args);
    return s;
}

TEST(CString, FormatIsPrintfAndTakesCStringArguments)
{
    struct Case {
        const char* what;
        CString (*run)();
        const char* expected;
    } cases[] = {
        {"%d-%s", [] { CString s; s.Format("%d-%s", 12, "ab"); return s; }, "12-ab"},
        {"%u", [] { CString s; s.Format("%u", 4000000000u); return s; }, "4000000000"},
        {"%02d %04d", [] { CString s; s.Format("%02d:%04d", 7, 42); return s; }, "07:0042"},
        {"%x", [] { CString s; s.Format("%x", 0xBEEF); return s; }, "beef"},
        {"%c", [] { CString s; s.Format("[%c]", 'q'); return s; }, "[q]"},
        {"%%", [] { CString s; s.Format("100%%"); return s; }, "100%"},
        {"negative %d", [] { CString s; s.Format("%d", -5); return s; }, "-5"},
        {"CString argument", [] { CString s; CString arg("tab"); s.Format("<%s>", arg); return s; }, "<tab>"},
        {"own text as argument", [] { CString s("me"); s.Format("%s and %s", s, s); return s; }, "me and me"},
        {"own text as format", [] { CString s("x%dy"); s.Format(s, 5); return s; }, "x5y"},
        {"empty result", [] { CString s("old"); s.Format("%s", ""); return s; }, ""},
        {"NULL format", [] { CString s("old"); s.Format(kNull); return s; }, ""},
        {"FormatV", [] { return FormatVia("%s=%d", "n", 3); }, "n=3"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.run(), c.expected) << c.what;
}

TEST(CString, FormatNeverTruncates)
{
    std::string longText(70000, 'z');
    CString s;
    s.Format("[%s|%d]", longText.c_str(), 12345);
    EXPECT_EQ(s.GetLength(), 70000 + 8);
    EXPECT_EQ(std::string(s.GetString()), "[" + longText + "|12345]");
}

// Buffers -------------------------------------------------------------------------------

TEST(CString, GetBufferHoldsTheTextAndReleaseBufferSetsTheLength)
{
    CString s("abc");
    LPTSTR p = s.GetBuffer(260);
    EXPECT_STREQ(p, "abc");
    memset(p, 'w', 260);  // the whole buffer is writable
    p[260] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 260);

    p = s.GetBuffer(1024);
    strcpy(p, "C:\\Program Files");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "C:\\Program Files");
    EXPECT_EQ(s.GetLength(), 16);

    p = s.GetBuffer(0);
    EXPECT_STREQ(p, "C:\\Program Files") << "a small request keeps the longer text";
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "C:");
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, ReleaseBufferClampsAGivenLengthToTheBuffer)
{
    CString s;
    LPTSTR p = s.GetBuffer(10);
    memset(p, 'x', 10);
    s.ReleaseBuffer(2048);
    EXPECT_STREQ(s, "xxxxxxxxxx");
    EXPECT_EQ(s.GetLength(), 10);

    p = s.GetBuffer(10);
    memset(p, 'y', 11);  // the terminator too: ReleaseBuffer(-1) must stop at the buffer's end
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 10);
    EXPECT_EQ(s.GetString()[10], '\0');
}

TEST(CString, GetBufferOnAnEmptyStringNeverWritesTheSharedText)
{
    CString s;
    LPTSTR p = s.GetBuffer(0);
    p[0] = '\0';
    s.ReleaseBuffer();
    EXPECT_TRUE(s.IsEmpty());
    p = s.GetBuffer(4);
    strcpy(p, "abc");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "abc");
    EXPECT_STREQ(CString(), "");
    CString untouched;
    untouched.ReleaseBuffer(5);
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST(CString, GetBufferSetLengthFixesTheLength)
{
    CString s("abcdef");
    LPTSTR p = s.GetBufferSetLength(3);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(s.GetLength(), 3);
    p = s.GetBufferSetLength(5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(p[5], '\0');
    memcpy(p + 3, "de", 2);
    EXPECT_STREQ(s, "abcde");
    s.GetBufferSetLength(-1);
    EXPECT_TRUE(s.IsEmpty());
}

// Hooks and conversions --------------------------------------------------------------------

class CStringHooks : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetStringResourceHook(nullptr);
        SetSysStringHook(nullptr);
        ResetCodePageHooks();
    }

    static BOOL Resources(UINT nID, CString& strOut)
    {
        switch (nID) {
        case 100:
            strOut = "Page %d of %s";
            return TRUE;
        case 101:
            strOut = "";
            return TRUE;
        default:
            strOut = "must not show";
            return FALSE;
        }
    }

    static CWideString s_sysText;
    static BSTR SysString(const WCHAR* pwch, UINT cch)
    {
        s_sysText.assign(pwch, cch);
        return &s_sysText[0];
    }
};

CWideString CStringHooks::s_sysText;

TEST_F(CStringHooks, LoadStringFailsAndEmptiesWithoutAHookOrAnId)
{
    CString s("before");
    EXPECT_FALSE(s.LoadString(100));
    EXPECT_TRUE(s.IsEmpty());

    SetStringResourceHook(Resources);
    EXPECT_TRUE(s.LoadString(100));
    EXPECT_STREQ(s, "Page %d of %s");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_TRUE(s.IsEmpty());
    s = "before";
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_TRUE(s.IsEmpty()) << "what a failing hook wrote is not kept";
}

TEST_F(CStringHooks, FormatFromAResourceId)
{
    SetStringResourceHook(Resources);
    CString s;
    s.Format(100u, 2, CString("five"));
    EXPECT_STREQ(s, "Page 2 of five");
}

TEST_F(CStringHooks, AllocSysStringHandsUtf16ToTheHook)
{
    CString text("caf\xE9");
    EXPECT_EQ(text.AllocSysString(), nullptr) << "no COM layer, no BSTR";

    SetSysStringHook(SysString);
    BSTR b = text.AllocSysString();
    const WCHAR expected[] = {'c', 'a', 'f', 0xE9};
    EXPECT_EQ(s_sysText, CWideString(expected, 4));
    EXPECT_EQ(b, &s_sysText[0]);
    CString().AllocSysString();
    EXPECT_TRUE(s_sysText.empty());
}

TEST_F(CStringHooks, WideTextConvertsThroughTheCodePageHook)
{
    const WCHAR latin[] = {'c', 'a', 'f', 0xE9, 0x20AC, 0};
    EXPECT_STREQ(CString(latin), "caf\xE9?") << "the default ANSI code page is Latin-1";
    CString assigned("old");
    assigned = latin;
    EXPECT_STREQ(assigned, "caf\xE9?");
    const WCHAR* nullWide = nullptr;
    assigned = nullWide;
    EXPECT_TRUE(assigned.IsEmpty());

    // A code page where U+8868 is the two bytes 95 5C.
    CCodePageHooks hooks = {};
    hooks.WideToMultiByte = [](UINT, const WCHAR* src, int cch, char* dst, int cb) {
        int out = 0;
        for (int i = 0; i < cch; i++) {
            const char* bytes = src[i] == 0x8868 ? "\x95\x5C" : "?";
            for (const char* q = bytes; *q; q++, out++) {
                if (cb > 0 && out < cb)
                    dst[out] = *q;
            }
        }
        return out;
    };
    hooks.MultiByteToWide = [](UINT, const char*, int cb, WCHAR* dst, int cch) {
        for (int i = 0; i < cch && i < cb; i++)
            dst[i] = 0x8868;
        return cb;
    };
    SetCodePageHooks(hooks);
    const WCHAR kanji[] = {0x8868, 0x8868, 0};
    EXPECT_STREQ(CString(kanji), "\x95\x5C\x95\x5C");
    SetSysStringHook(SysString);
    CString("ab").AllocSysString();
    EXPECT_EQ(s_sysText, CWideString(kanji, 2));
}

} // namespace
