/*
 * Decides whether a popup or an address is filtered: the filter list must hit and the exception
 * list must not. Popup lists are walked entry by entry, while address lists are compiled into a
 * CUrlFilterSet, with exact entries in a map and wildcards in a CUrlWildcardIndex that proposes
 * candidates for MatchUrlPattern to confirm. The current set is shared through an atomically
 * swapped pointer. The rest turns the four filter switches on and off and carries the lists to and
 * from numbered ini keys.
 */
#include "pages/core/FilterLists.h"

#include "app/core/StartupRules.h"
#include "base/IniProfile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The position of needle in hay at or after pos, npos when none.
size_t FindPiece(std::string_view hay, size_t pos, std::string_view needle)
{
    return pos > hay.size() ? std::string_view::npos : hay.find(needle, pos);
}

} // namespace

// ---- matchers

bool MatchPopupPattern(LPCTSTR pattern, LPCTSTR url)
{
    // Only the first piece is anchored, to the start of the address; what follows the last star
    // may stand anywhere later, so "ad*.com" matches "ad1.com/x". A pattern without a star, or a
    // lone "*", matches nothing here.
    if (!pattern || !url)
        return false;
    std::string_view p(pattern), u(url);
    size_t star = p.find('*');
    if (star == std::string_view::npos || p == "*")
        return false;
    size_t pos = 0;
    if (star > 0) {
        if (u.size() < star || u.compare(0, star, p, 0, star) != 0)
            return false;
        pos = star;
    }
    // Each piece is taken at its earliest place after the previous one, which leaves the most room
    // for the rest, so no backtracking is needed.
    for (size_t b = star + 1; b <= p.size();) {
        size_t e = p.find('*', b);
        if (e == std::string_view::npos)
            e = p.size();
        if (e > b) {
            size_t at = FindPiece(u, pos, p.substr(b, e - b));
            if (at == std::string_view::npos)
                return false;
            pos = at + (e - b);
        }
        b = e + 1;
    }
    return true;
}

// Entries without a star never hit here, so the popup tests below also look for an exact entry
// with Find.
BOOL MatchPopupWildcard(const CStringList& list, LPCTSTR url)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (MatchPopupPattern(list.GetNext(pos), url))
            return TRUE;
    }
    return FALSE;
}

// Unlike MatchPopupPattern, both ends are anchored and a pattern without a star must equal the
// address: "a*c" matches "abc" but not "abcd". A lone "*" matches every address.
bool MatchUrlPattern(const char* pattern, size_t nPattern, const char* url, size_t nUrl)
{
    std::string_view p(pattern, nPattern), u(url, nUrl);
    size_t first = p.find('*');
    if (first == std::string_view::npos)
        return p == u;
    size_t last = p.rfind('*');
    size_t pos = 0;
    if (first > 0) {
        if (u.size() < first || u.compare(0, first, p, 0, first) != 0)
            return false;
        pos = first;
    }
    for (size_t b = first + 1; b < last;) {
        size_t e = p.find('*', b);
        if (e > b) {
            size_t at = FindPiece(u, pos, p.substr(b, e - b));
            if (at == std::string_view::npos)
                return false;
            pos = at + (e - b);
        }
        b = e + 1;
    }
    // With "a*bc*c" against "abc", the piece "bc" ends at pos 3 and one more byte is needed; 3 < 3
    // + 1, so there is no match.
    size_t nLast = p.size() - last - 1;
    if (nLast > 0) {
        // The last piece ends the address and must not reach back over the
        // pieces already found.
        if (u.size() < pos + nLast || u.compare(u.size() - nLast, nLast, p, last + 1, nLast) != 0)
            return false;
    }
    return true;
}

bool MatchUrlPattern(LPCTSTR pattern, LPCTSTR url)
{
    if (!pattern || !url)
        return false;
    return MatchUrlPattern(pattern, strlen(pattern), url, strlen(url));
}

BOOL MatchUrlWildcard(const CStringArray& patterns, LPCTSTR url)
{
    if (!url)
        return FALSE;
    size_t nUrl = strlen(url);
    for (INT_PTR i = 0; i < patterns.GetSize(); i++) {
        const CString& p = patterns[i];
        if (MatchUrlPattern(p, (size_t)p.GetLength(), url, nUrl))
            return TRUE;
    }
    return FALSE;
}

// ---- popup tests

BOOL IsNotPopupExceptionIn(const CStringList& listPopUnFilter, LPCTSTR url)
{
    if (listPopUnFilter.Find(url ? url : ""))
        return FALSE;
    return !MatchPopupWildcard(listPopUnFilter, url);
}

BOOL IsPopupFilteredIn(const CStringList& listPopFilter, const CStringList& listPopUnFilter, LPCTSTR url)
{
    if (!listPopFilter.Find(url ? url : "") && !MatchPopupWildcard(listPopFilter, url))
        return FALSE;
    return IsNotPopupExceptionIn(listPopUnFilter, url);
}

// ---- the wildcard index

namespace {

const uint64_t kFnvOffset = 0xcbf29ce484222325ull;
const uint64_t kFnvPrime = 0x100000001b3ull;

// One FNV-1a step. The hash of n + 1 bytes comes from that of n, which lets Match test every
// prefix or suffix length in a single walk.
inline uint64_t Step(uint64_t h, unsigned char c)
{
    return (h ^ c) * kFnvPrime;
}

// The key of a piece hash: kind and length folded in, spread, never 0.
inline uint64_t KeyOf(uint64_t h, unsigned kind, size_t n)
{
    uint64_t k = (h ^ ((uint64_t)kind << 56) ^ n) * 0x9e3779b97f4a7c15ull;
    // Key 0 marks an empty slot in the hash table, so a stored key must not have that value.
    return k ? k : 1;
}

// The key of a gram of n <= 4 bytes: the bytes themselves with their length,
// spread by an odd multiplier (one to one, so grams never share a key).
inline uint64_t GramKey(uint32_t packed, size_t n)
{
    return ((uint64_t)packed | ((uint64_t)n << 32) | (3ull << 40)) * 0x9e3779b97f4a7c15ull;
}

// The first byte goes to the lowest bits, so "ab" gives 0x6261 and LowBytes can cut a window down
// to its first n bytes.
inline uint32_t Packed(const unsigned char* p, size_t n)
{
    uint32_t v = 0;
    for (size_t k = 0; k < n; k++)
        v |= (uint32_t)p[k] << (8 * k);
    return v;
}

const unsigned kGramStartBits = 15;

// Indexes m_gramStarts by a gram's first one to three bytes, with their count above them. Two
// starts may share an index, which costs a needless lookup but loses no match.
inline size_t GramStartOf(uint32_t packed, size_t n)
{
    return (size_t)((((uint64_t)packed | ((uint64_t)n << 24)) * 0x9e3779b97f4a7c15ull) >> (64 - kGramStartBits));
}

inline uint32_t LowBytes(uint32_t v, size_t n)
{
    return n >= 4 ? v : v & ((1u << (8 * n)) - 1);
}

inline size_t SlotOf(uint64_t key, size_t mask)
{
    return (size_t)(key >> 24) & mask;
}

} // namespace

// Files a pattern under its whole first or last piece. The length is marked so that Match looks up
// only lengths in use; the candidate's zero piece length tells Check there is no gram to verify.
void CUrlWildcardIndex::Add(Kind kind, const char* piece, size_t n, uint32_t nPattern,
                            std::vector<std::pair<uint64_t, Candidate>>& entries)
{
    // A last piece is hashed from its end, as the address is walked from its end.
    std::vector<unsigned char>& lengths = kind == KindSuffix ? m_suffixLengths : m_prefixLengths;
    uint64_t h = kFnvOffset;
    for (size_t i = 0; i < n; i++)
        h = Step(h, (unsigned char)piece[kind == KindSuffix ? n - 1 - i : i]);
    if (lengths.size() <= n)
        lengths.resize(n + 1);
    lengths[n] = 1;
    entries.emplace_back(KeyOf(h, kind, n), Candidate{nPattern, 0, 0, 0});
}

// Rebuilds the index from nothing. Each pattern is filed under one key, for a piece or gram that
// every address it matches must contain, so Match misses none; patterns made of stars alone set
// m_bMatchAll instead.
void CUrlWildcardIndex::Build(const CStringArray& patterns)
{
    *this = CUrlWildcardIndex();
    std::vector<std::pair<uint64_t, Candidate>> entries;
    entries.reserve((size_t)patterns.GetSize());
    // Patterns filed under a gram, with the grams each could take.
    struct Gram {
        uint64_t key;
        size_t n;
        Candidate where;
    };
    struct GramChoice {
        uint32_t nPattern;
        std::vector<Gram> grams;
    };
    std::vector<GramChoice> gramPatterns;
    for (INT_PTR i = 0; i < patterns.GetSize(); i++) {
        const CString& s = patterns[i];
        std::string_view p(s, (size_t)s.GetLength());
        uint32_t nPattern = (uint32_t)m_patterns.size();
        m_patterns.emplace_back(p);
        size_t first = p.find('*');
        if (first == std::string_view::npos) {
            // Only itself: its whole text is its first piece.
            Add(KindPrefix, p.data(), p.size(), nPattern, entries);
            continue;
        }
        size_t last = p.rfind('*');
        size_t nFirst = first, nLast = p.size() - last - 1;
        size_t nMid = 0;
        for (size_t b = first + 1; b < last;) {
            size_t e = p.find('*', b);
            nMid = std::max(nMid, e - b);
            b = e + 1;
        }
        // The longer end piece serves as the key unless a middle piece offers a longer gram:
        // "ab*c*" has ends of 2 and 0 bytes and a middle of 1, so it goes under the prefix "ab".
        size_t nEnd = std::max(nFirst, nLast);
        if (nEnd == 0 && nMid == 0) {
            m_bMatchAll = true;
        } else if (nEnd >= std::min(nMid, kGram)) {
            if (nFirst >= nLast)
                Add(KindPrefix, p.data(), nFirst, nPattern, entries);
            else
                Add(KindSuffix, p.data() + last + 1, nLast, nPattern, entries);
        } else {
            // Every gram of the middle pieces is in each address the pattern
            // matches: kGram bytes at each place of the pieces that long, or
            // whole pieces when none is.
            GramChoice choice{nPattern, {}};
            // For "*ads*go*" the longest middle piece has 3 bytes, so n is 3 and only "ads" gives
            // a gram. With n at 4, "banner" gives "bann", "anne" and "nner".
            size_t n = std::min(nMid, kGram);
            for (size_t b = first + 1; b < last;) {
                size_t e = p.find('*', b);
                if (e - b >= n) {
                    for (size_t at = b; at + n <= e && (n == kGram || at == b); at++) {
                        uint64_t key = GramKey(Packed((const unsigned char*)p.data() + at, n), n);
                        choice.grams.push_back(
                            Gram{key, n, Candidate{nPattern, (uint32_t)b, (uint32_t)(e - b), (uint32_t)(at - b)}});
                    }
                }
                b = e + 1;
            }
            auto byKey = [](const Gram& a, const Gram& b) { return a.key < b.key; };
            auto sameKey = [](const Gram& a, const Gram& b) { return a.key == b.key; };
            // A gram occurring twice in one pattern must count once below, since shared counts
            // patterns, not places. The stable sort makes unique keep the earliest place.
            std::stable_sort(choice.grams.begin(), choice.grams.end(), byKey);
            choice.grams.erase(std::unique(choice.grams.begin(), choice.grams.end(), sameKey), choice.grams.end());
            gramPatterns.push_back(std::move(choice));
        }
    }

    // Each pattern takes the gram that the fewest patterns share, so that a
    // common one ("/ad", ".com") does not gather long lists of candidates.
    std::unordered_map<uint64_t, uint32_t> shared;
    for (const GramChoice& c : gramPatterns) {
        for (const Gram& g : c.grams)
            shared[g.key]++;
    }
    for (const GramChoice& c : gramPatterns) {
        // There is at least one gram, because the longest middle piece has n bytes or more. A tie
        // keeps the smaller key.
        const Gram* best = &c.grams.front();
        for (const Gram& g : c.grams) {
            if (shared[g.key] < shared[best->key])
                best = &g;
        }
        m_gramLengths[best->n] = true;
        if (m_gramStarts.empty())
            m_gramStarts.assign((size_t)1 << kGramStartBits, 0);
        const unsigned char* g = (const unsigned char*)m_patterns[c.nPattern].data() + best->where.nPieceAt +
                                 best->where.nGramAt;
        size_t nStart = std::min<size_t>(best->n, 3);
        // Bit n - 1 says that a gram of n bytes begins this way. A 4-byte gram is entered under
        // its first 3 bytes with value 8, so Match tests lengths 3 and 4 with one read.
        m_gramStarts[GramStartOf(Packed(g, nStart), nStart)] |= (unsigned char)(1u << (best->n - 1));
        entries.emplace_back(best->key, best->where);
    }

    std::sort(entries.begin(), entries.end(),
              [](const std::pair<uint64_t, Candidate>& a, const std::pair<uint64_t, Candidate>& b) {
                  return a.first < b.first;
              });
    size_t nKeys = 0;
    for (size_t i = 0; i < entries.size(); i++)
        nKeys += (i == 0 || entries[i].first != entries[i - 1].first);
    // A power of two, for the mask, and at least twice the number of keys: 10 keys get 32 slots. A
    // probe for an absent key therefore always reaches an empty slot.
    size_t nSlots = 16;
    while (nSlots < nKeys * 2)
        nSlots <<= 1;
    m_slots.assign(nSlots, Slot{0, 0, 0});
    // About 16 bits per key keeps false hits of the filter near 1 in 20.
    size_t nWords = 1;
    while (nWords * 64 < nKeys * 16)
        nWords <<= 1;
    m_bloom.assign(nWords, 0);
    m_bloomMask = nWords - 1;
    m_candidates.reserve(entries.size());
    for (size_t i = 0; i < entries.size();) {
        uint64_t key = entries[i].first;
        // A slot covers a run of m_candidates: all patterns with this key, even if different
        // pieces happened to hash alike.
        Slot slot{key, (uint32_t)m_candidates.size(), 0};
        for (; i < entries.size() && entries[i].first == key; i++) {
            m_candidates.push_back(entries[i].second);
            slot.count++;
        }
        size_t at = SlotOf(key, nSlots - 1);
        // A taken slot sends the key on to the next one, wrapping at the end; Find must step the
        // same way.
        while (m_slots[at].key)
            at = (at + 1) & (nSlots - 1);
        m_slots[at] = slot;
        m_bloom[(key >> 32) & m_bloomMask] |= 1ull << (key >> 58);
    }
}

const CUrlWildcardIndex::Slot* CUrlWildcardIndex::Find(uint64_t key) const
{
    // An index that was never built has no slots, and the mask below would be meaningless for it.
    if (m_slots.empty() || !MayHold(key))
        return nullptr;
    size_t mask = m_slots.size() - 1;
    for (size_t at = SlotOf(key, mask); m_slots[at].key; at = (at + 1) & mask) {
        if (m_slots[at].key == key)
            return &m_slots[at];
    }
    return nullptr;
}

// A key hit only proposes patterns; MatchUrlPattern decides, so a hash collision cannot give a
// false match. If "nner", at offset 2 of "banner", is found at 10, the piece must start at 8. The
// test at < c.nGramAt comes first because the subtraction is unsigned.
bool CUrlWildcardIndex::Check(const Slot* slot, const char* url, size_t nUrl, size_t at) const
{
    if (!slot)
        return false;
    for (uint32_t i = 0; i < slot->count; i++) {
        const Candidate& c = m_candidates[slot->first + i];
        const std::string& p = m_patterns[c.nPattern];
        // A gram is a hint: its whole piece must stand here before the
        // pattern is tried. Where the pattern matches, its piece stands
        // somewhere, and the gram is found there too.
        if (c.nPieceLen && (at < c.nGramAt || at - c.nGramAt + c.nPieceLen > nUrl ||
                            memcmp(url + at - c.nGramAt, p.data() + c.nPieceAt, c.nPieceLen) != 0))
            continue;
        if (MatchUrlPattern(p.data(), p.size(), url, nUrl))
            return true;
    }
    return false;
}

bool CUrlWildcardIndex::Match(const char* url, size_t nUrl) const
{
    if (m_bMatchAll)
        return true;
    if (m_candidates.empty())
        return false;
    const unsigned char* u = (const unsigned char*)url;
    uint64_t h = kFnvOffset;
    // An empty pattern is filed as a prefix of length 0, hence the start at 0. A filed suffix has
    // at least one byte, so the loop after this starts at 1 and takes bytes from the end, as Add
    // did.
    for (size_t n = 0; n < m_prefixLengths.size() && n <= nUrl; n++) {
        if (n > 0)
            h = Step(h, u[n - 1]);
        if (m_prefixLengths[n] && Check(Find(KeyOf(h, KindPrefix, n)), url, nUrl))
            return true;
    }
    h = kFnvOffset;
    for (size_t n = 1; n < m_suffixLengths.size() && n <= nUrl; n++) {
        h = Step(h, u[nUrl - n]);
        if (m_suffixLengths[n] && Check(Find(KeyOf(h, KindSuffix, n)), url, nUrl))
            return true;
    }
    if (m_gramStarts.empty())
        return false;
    // Grams of 1 or 2 bytes come only from patterns with no longer middle piece; without such
    // patterns the extra lookups at each place are skipped.
    bool bShort = m_gramLengths[1] || m_gramLengths[2];
    // The window holds the kGram bytes from the place on (zeros past the
    // end) and moves one byte a place.
    uint32_t window = Packed(u, std::min(nUrl, kGram));
    for (size_t at = 0; at < nUrl; at++) {
        // For "abcde" the window goes from "abcd" to "bcde": the low byte drops out and the new
        // one enters at the top.
        if (at > 0)
            window = (window >> 8) | (at + kGram - 1 < nUrl ? (uint32_t)u[at + kGram - 1] << 24 : 0);
        // Checking lengths against left keeps the zeros past the end from being taken for bytes of
        // the address.
        size_t left = nUrl - at;
        if (bShort) {
            for (size_t n = 1; n <= 2 && n <= left; n++) {
                uint32_t v = LowBytes(window, n);
                if ((m_gramStarts[GramStartOf(v, n)] >> (n - 1)) & 1) {
                    if (Check(Find(GramKey(v, n)), url, nUrl, at))
                        return true;
                }
            }
        }
        if (left < 3)
            continue;
        unsigned bits = m_gramStarts[GramStartOf(LowBytes(window, 3), 3)];
        if ((bits & 4) && Check(Find(GramKey(LowBytes(window, 3), 3)), url, nUrl, at))
            return true;
        if ((bits & 8) && left >= 4 && Check(Find(GramKey(window, 4)), url, nUrl, at))
            return true;
    }
    return false;
}

// ---- the compiled tables

namespace {

// Splits the entries into exact keys and wildcard patterns, both trimmed and in lower case.
// Addresses are later compared as they come, so a capital A to Z in one meets no letter of an
// entry.
void CompileList(const CStringArray& entries, CMapStringToString& map, CStringArray& wild)
{
    if (entries.GetSize() > 0)
        map.InitHashTable((UINT)std::min<INT_PTR>(entries.GetSize() * 2 + 17, 0x7fffffff));
    for (INT_PTR i = 0; i < entries.GetSize(); i++) {
        CString s = entries[i];
        s.MakeLower();
        s.Trim();
        if (s.Find('*') < 0)
            map.SetAt(s, "");
        else
            wild.Add(s);
    }
}

bool IsKey(const CMapStringToString& map, LPCTSTR url)
{
    CString value;
    return map.Lookup(url, value) != FALSE;
}

} // namespace

CUrlFilterSet::CUrlFilterSet(const CStringArray& arrUrlFilter, const CStringArray& arrUrlUnFilter)
{
    CompileList(arrUrlFilter, mapUrlFilter, arrUrlFilterWild);
    CompileList(arrUrlUnFilter, mapUrlUnFilter, arrUrlUnFilterWild);
    m_indexFilter.Build(arrUrlFilterWild);
    m_indexUnFilter.Build(arrUrlUnFilterWild);
}

BOOL CUrlFilterSet::IsNotUrlException(LPCTSTR url) const
{
    if (!url)
        url = "";
    return !IsKey(mapUrlUnFilter, url) && !m_indexUnFilter.Match(url, strlen(url));
}

BOOL CUrlFilterSet::IsUrlFiltered(LPCTSTR url) const
{
    if (!url)
        url = "";
    if (!IsKey(mapUrlFilter, url) && !m_indexFilter.Match(url, strlen(url)))
        return FALSE;
    return IsNotUrlException(url);
}

// The two ByScan tests try the patterns one by one instead of using the indexes. To keep both ways
// in agreement, a change to MatchUrlPattern's rules needs a matching change in how Build files
// patterns.
BOOL CUrlFilterSet::IsNotUrlExceptionByScan(LPCTSTR url) const
{
    if (!url)
        url = "";
    return !IsKey(mapUrlUnFilter, url) && !MatchUrlWildcard(arrUrlUnFilterWild, url);
}

BOOL CUrlFilterSet::IsUrlFilteredByScan(LPCTSTR url) const
{
    if (!url)
        url = "";
    if (!IsKey(mapUrlFilter, url) && !MatchUrlWildcard(arrUrlFilterWild, url))
        return FALSE;
    return IsNotUrlExceptionByScan(url);
}

namespace {

// Starts with an empty set, so the pointer is never null. Use it only through atomic_load and
// atomic_store; a plain access beside a store would be a data race.
std::shared_ptr<const CUrlFilterSet>& TheUrlFilters()
{
    static std::shared_ptr<const CUrlFilterSet> s_pFilters = std::make_shared<const CUrlFilterSet>();
    return s_pFilters;
}

} // namespace

// The returned pointer keeps its set alive, so a caller can finish with the old lists after
// SetUrlFilters has put in new ones.
std::shared_ptr<const CUrlFilterSet> GetUrlFilters()
{
    return std::atomic_load(&TheUrlFilters());
}

void SetUrlFilters(std::shared_ptr<const CUrlFilterSet> pFilters)
{
    // An empty set replaces a null pointer, which spares readers a null check.
    if (!pFilters)
        pFilters = std::make_shared<const CUrlFilterSet>();
    std::atomic_store(&TheUrlFilters(), std::move(pFilters));
}

// ---- switches

bool AnyFilterOn(const FilterSwitches& s)
{
    return s.bKillPop || s.bUseUrlFilter || s.bUseDialogFilter || s.bUseFlyingFilter;
}

// Turning off clears all four switches whatever the mask says; turning on sets those in the mask
// and leaves the others as they are.
void SetFilterSwitches(FilterSwitches& s, DWORD dwEnableFilter, bool bOn)
{
    if (!bOn) {
        s.bKillPop = s.bUseUrlFilter = s.bUseDialogFilter = s.bUseFlyingFilter = 0;
        return;
    }
    if (dwEnableFilter & FILTER_POPUP)
        s.bKillPop = 1;
    if (dwEnableFilter & FILTER_CONTENT)
        s.bUseUrlFilter = 1;
    if (dwEnableFilter & FILTER_DIALOG)
        s.bUseDialogFilter = 1;
    if (dwEnableFilter & FILTER_FLYING)
        s.bUseFlyingFilter = 1;
}

// With any filter on, all go off, and the returned mask is what the caller must keep to bring them
// back. The switches are read before they are cleared. With none on, the mask decides which come
// on.
DWORD ToggleFilterSwitches(FilterSwitches& s, DWORD dwEnableFilter)
{
    if (AnyFilterOn(s)) {
        dwEnableFilter = FiltersToRemember(s.bKillPop != 0, s.bUseUrlFilter != 0, s.bUseDialogFilter != 0,
                                           s.bUseFlyingFilter != 0, dwEnableFilter);
        SetFilterSwitches(s, dwEnableFilter, false);
    } else {
        SetFilterSwitches(s, dwEnableFilter, true);
    }
    return dwEnableFilter;
}

// ---- Filter.ini

namespace {

// A section's name and the stem of its numbered keys. A filter list and its exceptions share the
// stem, so "pop1" can stand in both sections.
struct FilterSection {
    LPCTSTR section;
    LPCTSTR stem;
};
const FilterSection kPopFilter{"PopFilter", "pop"};
const FilterSection kPopUnFilter{"PopUnFilter", "pop"};
const FilterSection kUrlFilter{"UrlFilter", "url"};
const FilterSection kUrlUnFilter{"UrlUnFilter", "url"};

// The profile functions' blanks.
bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A;
}

std::string SectionText(LPCTSTR stem, const std::vector<CString>& entries)
{
    std::string text;
    int n = 0;
    for (const CString& entry : entries) {
        // Skipped entries take no number, because ReadFilterSection stops at the first gap: "a",
        // "" and "b" become pop1=a and pop2=b.
        if (!FilterEntryReadsBack(entry))
            continue;
        text += stem;
        text += std::to_string(++n);
        text += '=';
        text += (LPCTSTR)entry;
        text += '\0';
    }
    // The block ends with an extra zero after the last entry's own, the form profile section
    // functions take.
    text += '\0';
    return text;
}

} // namespace

// Reads the keys stem1, stem2 and so on until one is missing or has an empty value; both give
// length 0, so an empty entry would hide those after it.
std::vector<CString> ReadFilterSection(LPCTSTR lpszFile, LPCTSTR lpszSection, LPCTSTR lpszStem)
{
    std::vector<CString> entries;
    char value[1024];
    for (int n = 1;; n++) {
        std::string key = std::string(lpszStem) + std::to_string(n);
        if (IniGetPrivateProfileString(lpszSection, key.c_str(), "", value, sizeof(value), lpszFile) == 0)
            break;
        entries.push_back(CString(value));
    }
    return entries;
}

// Works out what reading would leave of the entry: outer blanks go, the text ends at a line break,
// and one pair of quotes is stripped.
bool FilterEntryReadsBack(const CString& entry)
{
    std::string_view s(entry, (size_t)entry.GetLength());
    size_t b = 0;
    while (b < s.size() && IsBlank((unsigned char)s[b]))
        b++;
    size_t e = s.find_first_of("\r\n", b);
    if (e == std::string_view::npos)
        e = s.size();
    while (e > b && IsBlank((unsigned char)s[e - 1]))
        e--;
    // Two quotes with nothing between them read as empty, while quotes around a single blank leave
    // that blank and count as an entry.
    if (e - b >= 2 && (s[b] == '"' || s[b] == '\'') && s[e - 1] == s[b])
        return e - b > 2;
    return e > b;
}

bool WriteFilterSections(LPCTSTR lpszFile, int nWhich, const std::vector<CString>& filter,
                         const std::vector<CString>& unfilter)
{
    // Any nWhich other than FILTERS_POPUP selects the address lists.
    const FilterSection& a = nWhich == FILTERS_POPUP ? kPopFilter : kUrlFilter;
    const FilterSection& b = nWhich == FILTERS_POPUP ? kPopUnFilter : kUrlUnFilter;
    std::string textA = SectionText(a.stem, filter), textB = SectionText(b.stem, unfilter);
    // Both sections reach the file in one replacement: never one without the other.
    bool ok;
    {
        CIniWriteBatch batch;
        ok = IniWritePrivateProfileSection(a.section, textA.c_str(), lpszFile) &&
             IniWritePrivateProfileSection(b.section, textB.c_str(), lpszFile);
        // IniFlush stands left of && so that it runs even after a failed write; the result is true
        // only when both writes and the flush succeed.
        ok = IniFlush(lpszFile) && ok;
    }
    return ok;
}

// Keeps the list's order, which becomes the key numbering once WriteFilterSections writes the
// copy.
std::vector<CString> FilterListCopy(const CStringList& list)
{
    std::vector<CString> copy;
    copy.reserve((size_t)list.GetCount());
    for (POSITION pos = list.GetHeadPosition(); pos;)
        copy.push_back(list.GetNext(pos));
    return copy;
}

std::vector<CString> FilterListCopy(const CStringArray& arr)
{
    std::vector<CString> copy;
    copy.reserve((size_t)arr.GetSize());
    for (INT_PTR i = 0; i < arr.GetSize(); i++)
        copy.push_back(arr[i]);
    return copy;
}

// The old contents go first, so the list ends up with exactly these entries, in order and with any
// duplicates.
void FillFilterList(CStringList& list, const std::vector<CString>& entries)
{
    list.RemoveAll();
    for (const CString& e : entries)
        list.AddTail(e);
}

void FillFilterList(CStringArray& arr, const std::vector<CString>& entries)
{
    arr.RemoveAll();
    for (const CString& e : entries)
        arr.Add(e);
}
