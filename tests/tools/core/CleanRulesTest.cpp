/*
 * Checks the rules that pick cache entries for deletion, tell typed-address values from others,
 * and order the items of a combined clean. Most tests walk a table of inputs and expected answers
 * and print the input with a failure. An entry is judged by its type bits and by its name
 * together, so several rows give the two in disagreement. The last two tests belong together: the
 * boxes must supply separate bits whose union is the mask that the ordering test passes as 127.
 */
#include "tools/core/CleanRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DWORD kNormal = 0x00000001;   // NORMAL_CACHE_ENTRY
const DWORD kSticky = 0x00000004;   // STICKY_CACHE_ENTRY

} // namespace

TEST(CleanRulesTest, CookiesTakeOnlyCookieEntriesAndCacheNeitherCookiesNorHistory)
{
    // Cookies and cache are opposite readings of one mask, so an ordinary entry has exactly one of
    // the two flags true. History entries and entries without a name have both false, since
    // inverting the mask must not let them into the cache clean.
    struct Case {
        DWORD dwType;
        const char* url;
        bool bCookies;  // Clean Cookies: the cookie bit, included
        bool bCache;    // Clean Cache: the cookie bit, excluded
    } cases[] = {
        {kNormal, "http://127.0.0.1/a.html", false, true},
        {kNormal | kSticky, "http://127.0.0.1/b.gif", false, true},
        {kCookieCacheEntry, "Cookie:user@example.test/", true, false},
        // A cookie is one by its name too, whatever type it was stored with.
        {kNormal, "Cookie:user@example.test/path", true, false},
        {kNormal, "cookie:user@example.test/", true, false},
        // History entries are neither's, by type or by name.
        {kUrlHistoryCacheEntry, "Visited: user@http://example.test/", false, false},
        {kNormal, "Visited: user@http://example.test/", false, false},
        {kNormal, ":2026121820261219: user@http://example.test/", false, false},
        {kUrlHistoryCacheEntry | kCookieCacheEntry, "Cookie:user@odd.test/", false, false},
        {kNormal, "", false, false},
        {kNormal, nullptr, false, false},
    };
    for (const Case& c : cases) {
        // Both calls pass the same mask and differ in the last argument alone: true takes entries
        // that have the bit, false those that lack it.
        EXPECT_EQ(CacheEntryToDelete(c.dwType, c.url, kCookieCacheEntry, true), c.bCookies) << (c.url ? c.url : "null");
        EXPECT_EQ(CacheEntryToDelete(c.dwType, c.url, kCookieCacheEntry, false), c.bCache) << (c.url ? c.url : "null");
    }
}

TEST(CleanRulesTest, AZeroMaskTakesEveryEntryButHistoryAndOtherMasksSelectByTheirBits)
{
    // With a mask of 0 there is no bit to test, so true and false both take the entry; history is
    // still refused.
    EXPECT_TRUE(CacheEntryToDelete(kNormal, "http://a/", 0, true));
    EXPECT_TRUE(CacheEntryToDelete(kCookieCacheEntry, "Cookie:u@a/", 0, false));
    EXPECT_FALSE(CacheEntryToDelete(kUrlHistoryCacheEntry, "Visited: u@http://a/", 0, true));
    // The type is 1 | 4 = 5, so the sticky bit is found and the entry is taken when included and
    // left when excluded. The plain type 1 lacks the bit and is taken by the excluding call.
    EXPECT_TRUE(CacheEntryToDelete(kNormal | kSticky, "http://a/", kSticky, true));
    EXPECT_FALSE(CacheEntryToDelete(kNormal | kSticky, "http://a/", kSticky, false));
    EXPECT_TRUE(CacheEntryToDelete(kNormal, "http://a/", kSticky, false));
}

TEST(CleanRulesTest, TypedAddressesAreUrlAndANumberWhateverTheGaps)
{
    // At least one digit must follow "url" and nothing may come after the digits. Case does not
    // matter, and 0 counts as a number.
    struct Case {
        const char* name;
        bool bTyped;
    } cases[] = {
        {"url1", true}, {"url2", true}, {"url4", true}, {"url25", true}, {"URL3", true}, {"Url10", true},
        {"url0", true}, {"url", false}, {"url1a", false}, {"url-1", false}, {"url 1", false}, {"xurl1", false},
        {"", false},    {"(Default)", false}, {"urls", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTypedUrlValueName(c.name), c.bTyped) << c.name;
    EXPECT_FALSE(IsTypedUrlValueName(nullptr));
}

TEST(CleanRulesTest, CleanAllRunsTheChosenItemsInItsOwnOrderWithFormDataThird)
{
    const std::vector<CleanItem> kAll = {CLEAN_CACHE,         CLEAN_COOKIES,      CLEAN_FORM_DATA, CLEAN_HISTORY,
                                         CLEAN_TYPED_ADDRESS, CLEAN_TYPED_SEARCH, CLEAN_UNDO_CLOSE};
    EXPECT_EQ(CleanAllOrder(kCleanAllItems), kAll);
    EXPECT_EQ(CleanAllOrder(127), kAll);
    // Without the cache (123) the cookies come first.
    EXPECT_EQ(CleanAllOrder(123), (std::vector<CleanItem>{CLEAN_COOKIES, CLEAN_FORM_DATA, CLEAN_HISTORY,
                                                          CLEAN_TYPED_ADDRESS, CLEAN_TYPED_SEARCH, CLEAN_UNDO_CLOSE}));
    // The order of the flags in the expression has no influence, because the mask holds only bits:
    // cookies still come before undo-close.
    EXPECT_EQ(CleanAllOrder(CLEAN_UNDO_CLOSE | CLEAN_COOKIES), (std::vector<CleanItem>{CLEAN_COOKIES, CLEAN_UNDO_CLOSE}));
    EXPECT_TRUE(CleanAllOrder(0).empty());
    // Bits beyond the seven name nothing.
    EXPECT_EQ(CleanAllOrder(0x80 | CLEAN_HISTORY), std::vector<CleanItem>{CLEAN_HISTORY});
}

TEST(CleanRulesTest, EveryBoxHasItsOwnBitAndTogetherTheyMakeTheDefaultMask)
{
    DWORD dwAll = 0;
    for (const CleanAllBox& box : kCleanAllBoxes) {
        // A bit already gathered from an earlier box would make this AND nonzero, so two boxes
        // sharing a bit fail here even if the final sum looked right.
        EXPECT_EQ(dwAll & box.dwBit, 0u) << box.nControl;
        dwAll |= box.dwBit;
    }
    EXPECT_EQ(dwAll, 127u);
}
