/*
 * Checks popup and content filtering from single patterns up to compiled filter sets, the
 * process-wide swap of such a set, the master switch and the ini file that holds the lists.
 * Entries go from braces or a generator into CStringList or CStringArray, and from there to the
 * matchers or into a CUrlFilterSet. For content addresses the plain scan is the yardstick: the
 * index has to give the same answer on hand-written, generated and odd input. The swap test
 * changes the set that GetUrlFilters hands out, so it puts the empty state back at its end.
 */
#include "pages/core/FilterLists.h"

#include "app/core/UtilityTestFolder.h"
#include "base/IniProfile.h"
#include "pages/core/FilterListGen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Clears before adding, so one list can serve several steps of a test and an empty pair of braces
// leaves it empty.
void Fill(CStringList& list, std::initializer_list<const char*> entries)
{
    list.RemoveAll();
    for (const char* e : entries)
        list.AddTail(e);
}

// The container picks the overload: the popup lists here are CStringList, the content lists
// CStringArray.
void Fill(CStringArray& arr, std::initializer_list<const char*> entries)
{
    arr.RemoveAll();
    for (const char* e : entries)
        arr.Add(e);
}

// Plain std::string lets whole lists be compared with == and a failed check print their text.
std::vector<std::string> Strings(const std::vector<CString>& v)
{
    std::vector<std::string> out;
    for (const CString& s : v)
        out.push_back(s.GetString());
    return out;
}

// One row drives three checks: the popup matcher, the content matcher and an index built from the
// pattern alone.
struct MatchCase {
    const char* pattern;
    const char* url;
    bool popup;    // MatchPopupPattern
    bool content;  // MatchUrlPattern
};

// Where the two meanings part: a popup pattern's last piece may lie anywhere
// after the others, a content pattern's ends the address.
const MatchCase kMatchCases[] = {
    {"*ads*", "http://x.com/ads/top.gif", true, true},
    {"*ads", "http://x.com/ads/top.gif", true, false},
    {"*.gif", "http://x.com/ads/top.gif", true, true},
    {"http://x.com/*", "http://x.com/ads/top.gif", true, true},
    {"http://y.com/*", "http://x.com/ads/top.gif", false, false},
    {"abc*", "abcdef", true, true},
    {"abc*", "xabc", false, false},
    {"*abc", "xxabc", true, true},
    {"*abc", "abcx", true, false},
    {"a*b", "axxb", true, true},
    {"a*b", "axxbyy", true, false},
    {"a*b", "xab", false, false},
    {"a**b", "axxbyy", true, false},
    {"a**b", "axxb", true, true},
    {"a*b*c", "abc", true, true},
    {"a*b*c", "acb", false, false},
    {"a*b*c", "abcc", true, true},
    // The last piece lies after the pieces before it: no overlap.
    {"ab*ba", "aba", false, false},
    {"ab*ba", "abba", true, true},
    {"a*c*c", "ac", false, false},
    {"a*c*c", "acc", true, true},
    {"*ab*ab", "ab", false, false},
    {"*ab*ab", "abab", true, true},
    // Pieces are compared byte for byte, capitals included.
    {"*ADS*", "http://x.com/ads/", false, false},
    // Stars only: a single star never matches a popup, every content address.
    {"*", "http://x.com/", false, true},
    {"*", "", false, true},
    {"**", "http://x.com/", true, true},
    {"***", "", true, true},
    // Without a star: no popup pattern at all, a content pattern is itself.
    {"http://x.com/", "http://x.com/", false, true},
    {"http://x.com/", "http://x.com/a", false, false},
    {"a*", "", false, false},
    {"*a", "", false, false},
};

TEST(FilterMatchTest, PopupAndContentPatterns)
{
    for (const MatchCase& c : kMatchCases) {
        EXPECT_EQ(MatchPopupPattern(c.pattern, c.url), c.popup) << c.pattern << " / " << c.url;
        EXPECT_EQ(MatchUrlPattern(c.pattern, c.url), c.content) << c.pattern << " / " << c.url;
        CStringArray one;
        one.Add(c.pattern);
        CUrlWildcardIndex index;
        index.Build(one);
        // The index is held to the content column, not the popup one: "a*b" on "axxbyy" is true
        // for a popup, but must be false here because the address goes on after the b.
        EXPECT_EQ(index.Match(c.url, strlen(c.url)), c.content) << "index: " << c.pattern << " / " << c.url;
    }
}

// Whole lists are asked here: entries that do not match, or that are no popup patterns, must not
// stop the search before a later one that does.
TEST(FilterMatchTest, ListsAnswerForTheirFirstMatchingEntry)
{
    CStringList pop;
    Fill(pop, {"http://exact.com/", "*", "nomatch*", "*ads*"});
    // The exact entry and the lone star are no patterns; "*ads*" is.
    EXPECT_FALSE(MatchPopupWildcard(pop, "http://exact.com/"));
    // Were the lone star taken as a pattern, this address would match; "nomatch*" and "*ads*" do
    // not fit it either.
    EXPECT_FALSE(MatchPopupWildcard(pop, "http://x.com/"));
    EXPECT_TRUE(MatchPopupWildcard(pop, "http://x.com/ads/1"));

    CStringArray url;
    Fill(url, {"nomatch*", "*.gif"});
    EXPECT_TRUE(MatchUrlWildcard(url, "http://x.com/a.gif"));
    // The content pattern "*.gif" has to end the address, so the added query defeats it.
    EXPECT_FALSE(MatchUrlWildcard(url, "http://x.com/a.gif?x"));
    Fill(url, {});
    // A list without entries matches nothing, not even the empty address.
    EXPECT_FALSE(MatchUrlWildcard(url, ""));
}

// Exact and wildcard entries work together here, and an exception outweighs a filter entry of
// either kind.
TEST(FilterMatchTest, PopupTestsWithExceptions)
{
    CStringList filter, unfilter;
    Fill(filter, {"http://pop.com/win.htm", "http://ads.*"});
    Fill(unfilter, {"http://ads.good.com/", "*keep*"});
    struct {
        const char* url;
        BOOL filtered;
        BOOL notException;
    } cases[] = {
        {"http://pop.com/win.htm", TRUE, TRUE},
        {"http://pop.com/win.htm?x", FALSE, TRUE},
        {"HTTP://pop.com/win.htm", FALSE, TRUE},
        {"http://ads.bad.com/", TRUE, TRUE},
        {"http://ads.good.com/", FALSE, FALSE},   // exact exception
        {"http://ads.bad.com/keep", FALSE, FALSE}, // wildcard exception
        {"http://other.com/keep", FALSE, FALSE},
        {"", FALSE, TRUE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPopupFilteredIn(filter, unfilter, c.url), c.filtered) << c.url;
        EXPECT_EQ(IsNotPopupExceptionIn(unfilter, c.url), c.notException) << c.url;
    }
    CStringList none;
    // With no exceptions listed the answer is TRUE: nothing makes the address an exception.
    EXPECT_TRUE(IsNotPopupExceptionIn(none, "http://x.com/"));
    EXPECT_FALSE(IsPopupFilteredIn(none, none, "http://x.com/"));
}

// Entries are trimmed and lower-cased when the set is built; those without a star become map keys,
// those with one go into an array in list order.
TEST(UrlFilterSetTest, CompilesLowerCaseTrimmedKeysAndPatternsInOrder)
{
    CStringArray filter, unfilter;
    Fill(filter, {"  HTTP://Ads.Example.COM/Banner.GIF \t", "*/ADS/*", "http://x.com/*", "\t*.Swf  "});
    Fill(unfilter, {" HTTP://Good.com/ ", "*/ads/keep*"});
    CUrlFilterSet set(filter, unfilter);

    CString value;
    // Of the four filter entries just the banner address has no star, hence one key here and three
    // patterns below.
    EXPECT_EQ(set.mapUrlFilter.GetCount(), 1);
    EXPECT_TRUE(set.mapUrlFilter.Lookup("http://ads.example.com/banner.gif", value));
    // ASSERT ends the test on a wrong size, before the lines below index elements that might not
    // be there.
    ASSERT_EQ(set.arrUrlFilterWild.GetSize(), 3);
    EXPECT_STREQ(set.arrUrlFilterWild[0], "*/ads/*");
    EXPECT_STREQ(set.arrUrlFilterWild[1], "http://x.com/*");
    EXPECT_STREQ(set.arrUrlFilterWild[2], "*.swf");
    EXPECT_TRUE(set.mapUrlUnFilter.Lookup("http://good.com/", value));
    ASSERT_EQ(set.arrUrlUnFilterWild.GetSize(), 1);

    struct {
        const char* url;
        BOOL filtered;
        BOOL notException;
    } cases[] = {
        // The exact entry matches only its trimmed lower-case form.
        {"http://ads.example.com/banner.gif", TRUE, TRUE},
        {"HTTP://Ads.Example.COM/Banner.GIF", FALSE, TRUE},
        {" http://ads.example.com/banner.gif", FALSE, TRUE},
        {"http://ads.example.com/banner.gif?1", FALSE, TRUE},
        {"http://y.com/ads/1.htm", TRUE, TRUE},
        {"http://y.com/ads/keep.htm", FALSE, FALSE},
        {"http://good.com/", FALSE, FALSE},
        {"http://x.com/", TRUE, TRUE},
        {"http://z.com/a.swf", TRUE, TRUE},
        {"http://z.com/a.SWF", FALSE, TRUE},
        {"", FALSE, TRUE},
    };
    // Both questions are put to the index and to the scan, so a row fails if either path departs
    // from the table.
    for (const auto& c : cases) {
        EXPECT_EQ(set.IsUrlFiltered(c.url), c.filtered) << c.url;
        EXPECT_EQ(set.IsUrlFilteredByScan(c.url), c.filtered) << c.url;
        EXPECT_EQ(set.IsNotUrlException(c.url), c.notException) << c.url;
        EXPECT_EQ(set.IsNotUrlExceptionByScan(c.url), c.notException) << c.url;
    }
}

// In a content list the lone star is a real pattern, in contrast to the popup list, where it is
// passed over.
TEST(UrlFilterSetTest, ALoneStarFiltersEverythingButTheExceptions)
{
    CStringArray filter, unfilter;
    Fill(filter, {"*"});
    Fill(unfilter, {"http://good.com/*"});
    CUrlFilterSet set(filter, unfilter);
    EXPECT_TRUE(set.IsUrlFiltered("http://any.com/x"));
    EXPECT_TRUE(set.IsUrlFiltered(""));
    EXPECT_FALSE(set.IsUrlFiltered("http://good.com/x"));
    // A default-built set has empty tables: it filters nothing and excepts nothing.
    CUrlFilterSet empty;
    EXPECT_FALSE(empty.IsUrlFiltered("http://any.com/x"));
    EXPECT_TRUE(empty.IsNotUrlException("http://any.com/x"));
}

TEST(UrlFilterSetTest, TheSwappedInSetIsWhatReadersSee)
{
    // Before any compile the tables are empty, never missing.
    SetUrlFilters(nullptr);
    // Checked with ASSERT because the next line dereferences the pointer.
    ASSERT_TRUE(GetUrlFilters());
    EXPECT_FALSE(GetUrlFilters()->IsUrlFiltered("http://ads.com/"));

    CStringArray filter, unfilter;
    Fill(filter, {"http://ads.com/*"});
    SetUrlFilters(std::make_shared<const CUrlFilterSet>(filter, unfilter));
    // This shared pointer owns a share of the first set, which is why the set can still be asked
    // after the swap below.
    std::shared_ptr<const CUrlFilterSet> held = GetUrlFilters();
    EXPECT_TRUE(held->IsUrlFiltered("http://ads.com/"));
    // A reader that holds the old set keeps it whole while the next goes in.
    Fill(filter, {});
    // filter was emptied just before, so the new current set filters nothing while held still
    // refers to the old one.
    SetUrlFilters(std::make_shared<const CUrlFilterSet>(filter, unfilter));
    EXPECT_FALSE(GetUrlFilters()->IsUrlFiltered("http://ads.com/"));
    EXPECT_TRUE(held->IsUrlFiltered("http://ads.com/"));
    // Takes the test's set out of the shared state, so that a later test does not start with it.
    SetUrlFilters(nullptr);
}

// Random lists look for disagreements that the hand-written tables do not reach: many small dense
// lists first, then one large list of web-like entries.
TEST(UrlFilterSetTest, TheIndexAnswersAsTheScanOnGeneratedLists)
{
    for (unsigned seed = 1; seed <= 40; seed++) {
        // The lists grow with the seed: seed 1 gives 15 patterns and 15 / 8 = 1 exception, seed 40
        // gives 405 patterns and 50 exceptions.
        GeneratedFilters g = GenerateDenseFilters(seed, 5 + (int)seed * 10, 300);
        CStringArray filter, unfilter;
        ToArray(g.filters, filter);
        ToArray(g.unfilters, unfilter);
        CUrlFilterSet set(filter, unfilter);
        int filtered = 0;
        for (const std::string& url : g.urls) {
            BOOL byScan = set.IsUrlFilteredByScan(url.c_str());
            // The message carries seed and address, enough to draw the same lists again and repeat
            // the failing lookup.
            ASSERT_EQ(set.IsUrlFiltered(url.c_str()), byScan) << "seed " << seed << ": " << url;
            ASSERT_EQ(set.IsNotUrlException(url.c_str()), set.IsNotUrlExceptionByScan(url.c_str()))
                << "seed " << seed << ": " << url;
            filtered += byScan ? 1 : 0;
        }
        // The lists are meant to give both answers.
        EXPECT_GT(filtered, 0) << seed;
        EXPECT_LT(filtered, (int)g.urls.size()) << seed;
    }
    // Of the 3000 entries one in twenty becomes an exception, which leaves 2850 filters and 150
    // exceptions.
    GeneratedFilters g = GenerateWebFilters(7, 3000, 3000);
    CStringArray filter, unfilter;
    ToArray(g.filters, filter);
    ToArray(g.unfilters, unfilter);
    CUrlFilterSet set(filter, unfilter);
    int filtered = 0;
    for (const std::string& url : g.urls) {
        BOOL byScan = set.IsUrlFilteredByScan(url.c_str());
        ASSERT_EQ(set.IsUrlFiltered(url.c_str()), byScan) << url;
        filtered += byScan ? 1 : 0;
    }
    // Every second address, 1500 in total, is built from a filter by putting a name in place of
    // each star. It matches that filter, so just an exception can spare it; the bound of 1000
    // leaves room for those.
    EXPECT_GT(filtered, 1000);
    EXPECT_LT(filtered, 3000);
}

// Empty, blank, very long and binary entries meet addresses of up to 64 KB and more. Index and
// scan must agree, and the few fixed answers are checked by hand.
TEST(UrlFilterSetTest, OddEntriesAndHugeAddressesMatchWithoutHarm)
{
    // 1022 letters and the star added below make an entry of 1023 characters, the length at which
    // the file reader cuts its entries.
    std::string long1023(1022, 'a');
    long1023 = "*" + long1023;
    std::string stars(1023, '*');
    std::string bytes;
    // Byte 0 is left out because the strings are passed on as C strings and would end there. The
    // run includes '*', so as an entry it is a wildcard pattern, not an exact key.
    for (int c = 1; c < 256; c++)
        bytes += (char)c;
    CStringArray filter, unfilter;
    Fill(filter, {"", " ", "*", "**", long1023.c_str(), stars.c_str(), bytes.c_str(), "*\xff\xfe*"});
    Fill(unfilter, {stars.c_str(), "a*"});
    CUrlFilterSet set(filter, unfilter);
    std::string huge = "http://x.com/" + std::string(64 * 1024, 'a');
    // In the last address the stars are ordinary text; they are wildcards in patterns alone.
    for (const std::string& url : {huge, std::string(), std::string("a"), bytes, std::string(65536, '*')}) {
        EXPECT_EQ(set.IsUrlFiltered(url.c_str()), set.IsUrlFilteredByScan(url.c_str()));
        EXPECT_FALSE(set.IsUrlFiltered(url.c_str()));  // a pattern of stars only excepts all
    }
    // The star-only entries are gone from both lists, so the answers now depend on the other
    // patterns and can differ between addresses.
    Fill(filter, {"", " ", long1023.c_str(), bytes.c_str(), "*\xff\xfe*", "http://x.com/*a*a*a*a"});
    Fill(unfilter, {"a*", "*\x01*"});
    CUrlFilterSet odd(filter, unfilter);
    for (const std::string& url : {huge, std::string(), std::string("a"), bytes, std::string(65536, '*')})
        EXPECT_EQ(odd.IsUrlFiltered(url.c_str()), odd.IsUrlFilteredByScan(url.c_str())) << url.size();
    EXPECT_TRUE(odd.IsUrlFiltered(huge.c_str()));
    EXPECT_FALSE(odd.IsUrlFiltered(bytes.c_str()));  // an exception holds its first byte
    CStringList pop;
    Fill(pop, {"", "*", long1023.c_str(), stars.c_str(), "a*a*a*a*a*a*a*a*a*b"});
    EXPECT_TRUE(MatchPopupWildcard(pop, huge.c_str()));  // stars only, past the lone star
    Fill(pop, {"", "*", long1023.c_str(), "a*a*a*a*a*a*a*a*a*b"});
    EXPECT_TRUE(MatchPopupWildcard(pop, huge.c_str()));  // the long entry is inside it
    // The remaining pattern fails on two counts: the address does not begin with a, and it has no
    // b.
    Fill(pop, {"", "*", "a*a*a*a*a*a*a*a*a*b"});
    EXPECT_FALSE(MatchPopupWildcard(pop, huge.c_str()));
}

// The bits name the switches in the order of the braces, with the values 1, 2, 4 and 8. Thus 14
// stands for 2 + 4 + 8, the last three without the first.
struct SwitchCase {
    FilterSwitches before;
    DWORD bitsBefore;
    FilterSwitches after;
    DWORD bitsAfter;
};

// With a switch on, the toggle turns them off and returns the bits of those that were on, whatever
// was remembered before: the third switch alone with old bits 3 gives 4. With none on, it turns on
// those in the bits and returns the bits unchanged. Bits above 8 are carried along without effect,
// as 0xF8 shows.
TEST(FilterSwitchesTest, TheMasterSwitchRemembersWhatWasOn)
{
    const SwitchCase cases[] = {
        {{1, 1, 1, 1}, 15, {0, 0, 0, 0}, 15},
        {{0, 0, 0, 0}, 15, {1, 1, 1, 1}, 15},
        {{0, 1, 1, 1}, 15, {0, 0, 0, 0}, 14},  // the popup filter was turned off by itself
        {{0, 0, 0, 0}, 14, {0, 1, 1, 1}, 14},
        {{0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0},
        {{0, 0, 0, 0}, 5, {1, 0, 1, 0}, 5},
        {{0, 0, 1, 0}, 3, {0, 0, 0, 0}, 4},
        {{0, 0, 0, 0}, 0xF8, {0, 0, 0, 1}, 0xF8},
    };
    for (const SwitchCase& c : cases) {
        // The toggle changes the switches in place, so it works on a copy of the constant row.
        FilterSwitches s = c.before;
        DWORD bits = ToggleFilterSwitches(s, c.bitsBefore);
        EXPECT_EQ(bits, c.bitsAfter) << c.bitsBefore;
        EXPECT_EQ(s.bKillPop, c.after.bKillPop) << c.bitsBefore;
        EXPECT_EQ(s.bUseUrlFilter, c.after.bUseUrlFilter) << c.bitsBefore;
        EXPECT_EQ(s.bUseDialogFilter, c.after.bUseDialogFilter) << c.bitsBefore;
        EXPECT_EQ(s.bUseFlyingFilter, c.after.bUseFlyingFilter) << c.bitsBefore;
    }
    // Turning on leaves the switches whose bit is clear as they are.
    FilterSwitches s{1, 0, 0, 0};
    // bKillPop was on and its bit is not in the argument; it must still be on afterwards.
    SetFilterSwitches(s, FILTER_CONTENT, true);
    EXPECT_TRUE(s.bKillPop && s.bUseUrlFilter && !s.bUseDialogFilter && !s.bUseFlyingFilter);
}

class FilterFileTest : public UtilityTestFolder {
protected:
    // Returns a temporary string: File().c_str() holds until the end of the full expression, long
    // enough for one call, but the pointer must not be kept.
    std::string File() const { return S("Filter.ini"); }
};

// Entries are read by number from 1 until a key is absent or empty: without pop3, pop4 is not
// reached, and an empty pop1 hides pop2.
TEST_F(FilterFileTest, ReadingStopsAtAGapOrAnEmptyValueAndCutsLongEntries)
{
    std::string long2000(2000, 'x');
    // The names differ in case on purpose: URL1 and [urlunfilter] must be found as "url" and
    // "UrlUnFilter". The quotes around *b* and the blanks around *.gif are dropped in reading.
    Write("Filter.ini", "[PopFilter]\r\npop1=http://a.com/*\r\npop2=\"*b*\"\r\npop4=http://lost.com/\r\n"
                        "[PopUnFilter]\r\npop1=\r\npop2=http://hidden.com/\r\n"
                        "[UrlFilter]\r\nURL1=" + long2000 + "\r\nurl2=  *.gif  \r\n"
                        "[urlunfilter]\r\nurl1=*keep*\r\n");
    EXPECT_EQ(Strings(ReadFilterSection(File().c_str(), "PopFilter", "pop")),
              (std::vector<std::string>{"http://a.com/*", "*b*"}));
    EXPECT_TRUE(ReadFilterSection(File().c_str(), "PopUnFilter", "pop").empty());
    std::vector<CString> url = ReadFilterSection(File().c_str(), "UrlFilter", "url");
    ASSERT_EQ(url.size(), 2u);
    EXPECT_EQ(url[0].GetLength(), 1023);
    EXPECT_STREQ(url[1], "*.gif");
    EXPECT_EQ(Strings(ReadFilterSection(File().c_str(), "UrlUnFilter", "url")),
              (std::vector<std::string>{"*keep*"}));
    // A file that does not exist reads as an empty list.
    EXPECT_TRUE(ReadFilterSection(S("missing.ini").c_str(), "PopFilter", "pop").empty());
}

// A save rewrites the filter section and its exception section where they stand; text outside the
// two survives.
TEST_F(FilterFileTest, WritingReplacesBothSectionsAndLeavesTheOthers)
{
    Write("Filter.ini", "; kept\r\n[PopFilter]\r\npop1=old\r\npop2=gone\r\n[UrlFilter]\r\nurl1=u\r\n"
                        "[PopUnFilter]\r\n; note\r\npop1=x\r\n");
    // The three middle entries would read back empty and so end the list early. They are left out
    // and the numbers close up, which makes "*b*" pop2 although it is fifth here.
    std::vector<CString> pop = {"http://a.com/*", "", "  ", "\"\"", "*b*"};
    std::vector<CString> unpop = {};
    ASSERT_TRUE(WriteFilterSections(File().c_str(), FILTERS_POPUP, pop, unpop));
    // The comment inside [PopUnFilter] goes with the old contents, but the header stays even
    // though the new list is empty.
    EXPECT_EQ(Read("Filter.ini"), "; kept\r\n[PopFilter]\r\npop1=http://a.com/*\r\npop2=*b*\r\n[UrlFilter]\r\n"
                                  "url1=u\r\n[PopUnFilter]\r\n");
    EXPECT_EQ(Strings(ReadFilterSection(File().c_str(), "PopFilter", "pop")),
              (std::vector<std::string>{"http://a.com/*", "*b*"}));

    // Content lists into a missing file.
    std::vector<CString> url = {"*.gif", "http://x.com/\r\n[PopFilter]"}, unurl = {"*keep*"};
    ASSERT_TRUE(WriteFilterSections(S("new.ini").c_str(), FILTERS_CONTENT, url, unurl));
    // The second entry is cut at its line break; written whole, it would have put a [PopFilter]
    // header into the file.
    EXPECT_EQ(Strings(ReadFilterSection(S("new.ini").c_str(), "UrlFilter", "url")),
              (std::vector<std::string>{"*.gif", "http://x.com/"}));
    EXPECT_EQ(Strings(ReadFilterSection(S("new.ini").c_str(), "UrlUnFilter", "url")),
              (std::vector<std::string>{"*keep*"}));
    EXPECT_TRUE(ReadFilterSection(S("new.ini").c_str(), "PopFilter", "pop").empty());
}

// A writer has to drop entries that read back empty, so the prediction is compared with a real
// write and read of the same key.
TEST_F(FilterFileTest, EntriesThatWouldReadBackEmptyAreKnownBeforeWriting)
{
    // Checked against the profile engine itself, key by key.
    const char* entries[] = {"", " ", "\t\r\n", "\"\"", "''", "\"", "'x'", "\" \"", "a", " a ", "\nabc", "ab\ncd", "\x1a"};
    std::string file = S("probe.ini");
    for (const char* e : entries) {
        ASSERT_TRUE(IniWritePrivateProfileString("S", "k", e, file.c_str()));
        char buf[64];
        // The call returns the number of characters copied, and the default is empty, so 0 means
        // that the value came back empty.
        bool reads = IniGetPrivateProfileString("S", "k", "", buf, sizeof(buf), file.c_str()) > 0;
        EXPECT_EQ(FilterEntryReadsBack(e), reads) << "entry '" << e << "'";
    }
}

// Failure has to reach the caller as false, and it must leave the disk as it was.
TEST_F(FilterFileTest, AFailedWriteReportsFailure)
{
    std::vector<CString> pop = {"http://a.com/*"};
    // The file name is taken by a folder, or its folder is missing.
    std::filesystem::create_directory(Sys("Filter.ini"));
    EXPECT_FALSE(WriteFilterSections(File().c_str(), FILTERS_POPUP, pop, pop));
    // The folder in the way must not have been replaced by a file.
    EXPECT_TRUE(IsFolder("Filter.ini"));
    EXPECT_FALSE(WriteFilterSections(S("none\\Filter.ini").c_str(), FILTERS_POPUP, pop, pop));
    // The writer does not create the parent folder.
    EXPECT_FALSE(Exists("none"));
}

// Duplicates must survive too: "b" stands in the list twice and is expected twice.
TEST(FilterListCopyTest, CopiesKeepOrderAndFillReplaces)
{
    CStringList list;
    Fill(list, {"b", "a", "b"});
    std::vector<CString> copy = FilterListCopy(list);
    EXPECT_EQ(Strings(copy), (std::vector<std::string>{"b", "a", "b"}));
    CStringArray arr;
    Fill(arr, {"z"});
    // The "z" put in beforehand must vanish, which shows that filling replaces and does not
    // append.
    FillFilterList(arr, copy);
    EXPECT_EQ(Strings(FilterListCopy(arr)), (std::vector<std::string>{"b", "a", "b"}));
    FillFilterList(list, {});
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace
