// The popup and content filter lists: the two wildcard matchers, the tests
// the view, the content-filter handler and the page's external object ask,
// the compiled content tables, the master switch's rules and Filter.ini.
//
// Every comparison is byte-wise and case-sensitive. Content entries are
// compiled in lower case and the handler lowers the address before it asks;
// popup entries and the addresses compared with them are used as they are.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- matchers
//
// A pattern is cut at every '*' into pieces; empty pieces (a leading or
// trailing star, two stars in a row) are skipped.

// Popup meaning: the first piece begins the address, every further piece is
// found after the one before it; the last one is not tied to the end. A
// pattern without a star, or a single star, matches nothing.
bool MatchPopupPattern(LPCTSTR pattern, LPCTSTR url);
// The first entry of the list that matches; entries without a star are
// exact entries and left to the caller.
BOOL MatchPopupWildcard(const CStringList& list, LPCTSTR url);

// Content meaning: the first piece begins the address, the middle pieces are
// found in order, the last piece ends the address and lies wholly after the
// pieces before it ("ab*ba" does not match "aba"). A pattern that is only
// stars matches every address; one without a star only itself.
bool MatchUrlPattern(const char* pattern, size_t nPattern, const char* url, size_t nUrl);
bool MatchUrlPattern(LPCTSTR pattern, LPCTSTR url);
// The plain scan over the patterns, in order.
BOOL MatchUrlWildcard(const CStringArray& patterns, LPCTSTR url);

// ---- popup tests over the two popup lists
// On the list (exact entry or wildcard) and not an exception.
BOOL IsPopupFilteredIn(const CStringList& listPopFilter, const CStringList& listPopUnFilter, LPCTSTR url);
// Neither an exact entry of the exception list nor matched by one of its patterns.
BOOL IsNotPopupExceptionIn(const CStringList& listPopUnFilter, LPCTSTR url);

// ---- compiled content filter

// An index over content patterns that gives, for an address, the few
// patterns that can match it; each is then checked with MatchUrlPattern, so
// the answer is always that of the plain scan. A pattern is filed under the
// longer of its first and last pieces, or, when both are short, under the
// four bytes of a middle piece that the fewest other patterns share.
class CUrlWildcardIndex {
public:
    void Build(const CStringArray& patterns);
    // Whether any of the patterns matches.
    bool Match(const char* url, size_t nUrl) const;

private:
    struct Slot {
        uint64_t key;      // 0: empty
        uint32_t first;    // into m_candidates
        uint32_t count;
    };
    // A pattern filed under a key; a gram's candidate also tells where its
    // middle piece lies, so that a hit is confirmed in place first.
    struct Candidate {
        uint32_t nPattern;
        uint32_t nPieceAt;    // in the pattern
        uint32_t nPieceLen;   // 0: no piece to confirm (first or last pieces)
        uint32_t nGramAt;     // of the gram in the piece
    };
    enum Kind { KindPrefix = 1, KindSuffix = 2, KindGram = 3 };
    static constexpr size_t kGram = 4;

    void Add(Kind kind, const char* piece, size_t n, uint32_t nPattern,
             std::vector<std::pair<uint64_t, Candidate>>& entries);
    const Slot* Find(uint64_t key) const;
    // at: where the gram was found in the address, for gram keys.
    bool Check(const Slot* slot, const char* url, size_t nUrl, size_t at = (size_t)-1) const;
    bool MayHold(uint64_t key) const { return (m_bloom[(key >> 32) & m_bloomMask] >> (key >> 58)) & 1; }

    std::vector<std::string> m_patterns;
    std::vector<Slot> m_slots;           // open addressing, size a power of two
    std::vector<Candidate> m_candidates; // grouped by key
    std::vector<uint64_t> m_bloom;       // one bit per key hash: most misses cost one read
    size_t m_bloomMask = 0;
    // Which lengths of first and last pieces and of grams occur.
    std::vector<unsigned char> m_prefixLengths, m_suffixLengths;
    bool m_gramLengths[kGram + 1] = {};
    // Per hash of a gram's first three bytes (or fewer, for shorter grams),
    // bit n-1 tells that a gram of n bytes may begin so: one read a place
    // for the grams of three and four bytes together.
    std::vector<unsigned char> m_gramStarts;
    bool m_bMatchAll = false;            // a pattern of stars only
};

// The compiled tables of the two content lists. Built whole and never
// changed afterwards, so readers on any thread share one through
// GetUrlFilters while CompileUrlFilters swaps in the next.
class CUrlFilterSet {
public:
    CUrlFilterSet() = default;
    // Entries lower-cased and trimmed; those without '*' become keys, those
    // with '*' patterns in list order.
    CUrlFilterSet(const CStringArray& arrUrlFilter, const CStringArray& arrUrlUnFilter);
    CUrlFilterSet(const CUrlFilterSet&) = delete;
    CUrlFilterSet& operator=(const CUrlFilterSet&) = delete;

    // A key or matched by a pattern, and not an exception.
    BOOL IsUrlFiltered(LPCTSTR url) const;
    // Neither a key of the exceptions nor matched by one of their patterns.
    BOOL IsNotUrlException(LPCTSTR url) const;
    // The same answers by the plain scan over the patterns, without the index.
    BOOL IsUrlFilteredByScan(LPCTSTR url) const;
    BOOL IsNotUrlExceptionByScan(LPCTSTR url) const;

    CMapStringToString mapUrlFilter;
    CStringArray arrUrlFilterWild;
    CMapStringToString mapUrlUnFilter;
    CStringArray arrUrlUnFilterWild;

private:
    CUrlWildcardIndex m_indexFilter;
    CUrlWildcardIndex m_indexUnFilter;
};

// The tables in use: never NULL (empty tables until the first compile).
std::shared_ptr<const CUrlFilterSet> GetUrlFilters();
void SetUrlFilters(std::shared_ptr<const CUrlFilterSet> pFilters);

// ---- filter switches and the master switch

inline constexpr DWORD FILTER_POPUP = 1;
inline constexpr DWORD FILTER_CONTENT = 2;
inline constexpr DWORD FILTER_DIALOG = 4;
inline constexpr DWORD FILTER_FLYING = 8;

struct FilterSwitches {
    BOOL bKillPop;
    BOOL bUseUrlFilter;
    BOOL bUseDialogFilter;
    BOOL bUseFlyingFilter;
};

bool AnyFilterOn(const FilterSwitches& s);
// On: each switch whose bit is set in dwEnableFilter goes on, the others
// stay; off: all four go off.
void SetFilterSwitches(FilterSwitches& s, DWORD dwEnableFilter, bool bOn);
// The master switch: with any filter on, remembers which are on and turns
// all off; with all off, turns the remembered ones on. Returns the new
// remembered set.
DWORD ToggleFilterSwitches(FilterSwitches& s, DWORD dwEnableFilter);

// ---- Filter.ini
//
// Four sections of numbered keys counting from 1: "PopFilter" and
// "PopUnFilter" with the stem "pop", "UrlFilter" and "UrlUnFilter" with "url".

enum { FILTERS_POPUP = 0, FILTERS_CONTENT = 1 };

// A section's entries in key order, each cut to 1023 bytes; reading stops at
// the first key that is missing or empty. Empty when the file is missing.
std::vector<CString> ReadFilterSection(LPCTSTR lpszFile, LPCTSTR lpszSection, LPCTSTR lpszStem);

// The two sections of nWhich (FILTERS_POPUP or FILTERS_CONTENT), cleared
// and written from the lists in one replacement of the file. Entries that
// would read back empty are left out: reading stops at the first empty
// value, so one would hide every entry after it. FALSE when the file could
// not be written; it then keeps its old bytes.
bool WriteFilterSections(LPCTSTR lpszFile, int nWhich, const std::vector<CString>& filter,
                         const std::vector<CString>& unfilter);

// Whether an entry written to the file reads back as a value (not empty).
bool FilterEntryReadsBack(const CString& entry);

std::vector<CString> FilterListCopy(const CStringList& list);
std::vector<CString> FilterListCopy(const CStringArray& arr);
void FillFilterList(CStringList& list, const std::vector<CString>& entries);
void FillFilterList(CStringArray& arr, const std::vector<CString>& entries);
