/*
 * Keeps byte text in heap blocks reached through a single pointer to the characters, and compares,
 * searches, edits, trims, formats and converts that text. AssignCopy replaces a string's text and
 * Append extends it; both reuse the block when it has room and otherwise copy into a new one
 * before freeing the old. SetLength comes after the bytes are written and records the length and
 * the terminator together. Walks over the text start at the front and step by CharLen, since the
 * code page decides which bytes pair up. LoadString and AllocSysString work only once their
 * process-wide hooks have been set.
 */
#include "base/CString.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The header in front of every string's characters. An allocated block holds
// the header, nAllocLength characters and the terminator.
struct CStringData {
    // Counts bytes without the terminator. Text may contain NUL bytes, so this can exceed strlen:
    // three bytes 'a', NUL, 'b' have length 3 but strlen 1.
    int nDataLength;
    int nAllocLength;
};

// The one empty string every default CString points at. It is never written:
// every writer first gives the string a block of its own.
const struct EmptyBlock {
    CStringData header;
    // Zero-filled, so text[0] serves as the terminator of the empty string.
    char text[sizeof(CStringData)];
} g_emptyBlock = {{0, 0}, {}};
// HeaderOf steps back exactly sizeof(CStringData) from the characters, so padding between the two
// members would make it read the wrong bytes for the shared block.
static_assert(offsetof(EmptyBlock, text) == sizeof(CStringData), "text follows the header");

// The address doubles as a marker: a string whose pointer equals it owns no block, and code that
// writes or frees compares against it first.
LPTSTR EmptyData()
{
    return const_cast<LPTSTR>(g_emptyBlock.text);
}

CStringData* HeaderOf(LPCTSTR pszData)
{
    // Works only for a pointer to the first character of a block; one into the middle of a text
    // would give a bogus header.
    return reinterpret_cast<CStringData*>(const_cast<LPTSTR>(pszData) - sizeof(CStringData));
}

LPTSTR AllocData(int nCapacity)
{
    // Keeps header, text and terminator together within INT_MAX bytes. With an 8-byte header the
    // largest capacity accepted is INT_MAX - 9. The negative test must come first, because the
    // cast to size_t would turn a negative value into a huge one.
    if (nCapacity < 0 || (size_t)nCapacity > (size_t)INT_MAX - sizeof(CStringData) - 1)
        throw std::bad_alloc();
    char* block = static_cast<char*>(::operator new(sizeof(CStringData) + (size_t)nCapacity + 1));
    CStringData* header = reinterpret_cast<CStringData*>(block);
    header->nDataLength = 0;
    header->nAllocLength = nCapacity;
    LPTSTR pszData = block + sizeof(CStringData);
    pszData[0] = '\0';
    return pszData;
}

void FreeData(LPTSTR pszData)
{
    // The shared empty block is static and was not allocated, so it must not reach operator
    // delete. This test lets callers free whatever pointer they hold without checking.
    if (pszData != EmptyData())
        ::operator delete(pszData - sizeof(CStringData));
}

int SafeLength(LPCTSTR psz)
{
    return psz ? (int)strlen(psz) : 0;
}

bool IsWhiteSpace(unsigned char ch)
{
    // The range '\t' to '\r' covers tab, LF, VT, FF and CR, which are consecutive codes.
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Byte length of the character at p, bounded by the end of the text: a lead
// byte in the last position stands alone.
int CharLen(LPCTSTR p, LPCTSTR pEnd)
{
    // The bound makes p += CharLen(p, pEnd) land on pEnd at the latest, which the p < pEnd loops
    // rely on. The same lead byte therefore has length 2 when a byte follows it and 1 at the very
    // end.
    return (p + 1 < pEnd && IsLeadByteChar((unsigned char)p[0])) ? 2 : 1;
}

// Whether the character [pch, pch + nLen) occurs as a whole character of the
// NUL-terminated set.
bool CharInSet(LPCTSTR pch, int nLen, LPCTSTR pszSet)
{
    // A NULL set has no members, so trimming with one removes nothing and FindOneOf returns -1.
    if (!pszSet)
        return false;
    LPCTSTR pSetEnd = pszSet + strlen(pszSet);
    for (LPCTSTR q = pszSet; q < pSetEnd; q += CharLen(q, pSetEnd)) {
        // Lengths are compared before bytes so that a single byte equal to the first half of a
        // two-byte member does not count as a match.
        if (CharLen(q, pSetEnd) == nLen && memcmp(q, pch, (size_t)nLen) == 0)
            return true;
    }
    return false;
}

// The first match of [pszSub, pszSub + nSub) in [p, pEnd) that begins and
// ends on a character boundary; p is one.
LPCTSTR FindFrom(LPCTSTR p, LPCTSTR pEnd, LPCTSTR pszSub, int nSub)
{
    for (; pEnd - p >= nSub; p += CharLen(p, pEnd)) {
        if (memcmp(p, pszSub, (size_t)nSub) != 0)
            continue;
        LPCTSTR q = p;
        // Equal bytes are not enough: the match must also end between characters. If pszSub is a
        // lone lead byte and the text has that byte followed by its trail byte, q jumps two bytes,
        // passes p + nSub, and the candidate is rejected.
        while (q < p + nSub)
            q += CharLen(q, pEnd);
        if (q == p + nSub)
            return p;
    }
    return nullptr;
}

StringResourceHook g_stringResourceHook = nullptr;
SysStringHook g_sysStringHook = nullptr;

} // namespace

// Construction and assignment ------------------------------------------------

CString::CString() : m_pszData(EmptyData())
{
}

CString::CString(const CString& src) : m_pszData(EmptyData())
{
    // The copy gets a block sized to the text, whatever spare capacity src had. An empty src
    // leaves the new string on the shared block with no allocation.
    AssignCopy(src.m_pszData, src.GetLength());
}

CString::CString(CString&& src) noexcept : m_pszData(src.m_pszData)
{
    // The source goes back to the shared empty block, so its destructor frees nothing and it can
    // still be used as an empty string.
    src.m_pszData = EmptyData();
}

CString::CString(LPCTSTR psz) : m_pszData(EmptyData())
{
    AssignCopy(psz, SafeLength(psz));
}

CString::CString(LPCTSTR pch, int nLength) : m_pszData(EmptyData())
{
    if (pch && nLength > 0)
        AssignCopy(pch, nLength);
}

CString::CString(TCHAR ch, int nRepeat) : m_pszData(EmptyData())
{
    if (nRepeat > 0) {
        // Reserve must come before the memset, as the string still points at the shared empty
        // block, which may not be written.
        Reserve(nRepeat);
        memset(m_pszData, (unsigned char)ch, (size_t)nRepeat);
        SetLength(nRepeat);
    }
}

CString::CString(LPCWSTR pwsz) : m_pszData(EmptyData())
{
    *this = pwsz;
}

CString::~CString()
{
    FreeData(m_pszData);
}

CString& CString::operator=(const CString& src)
{
    AssignCopy(src.m_pszData, src.GetLength());
    return *this;
}

CString& CString::operator=(CString&& src) noexcept
{
    // Without this test, moving a string onto itself would free its block and then replace the
    // pointer with the empty one, losing the text.
    if (this != &src) {
        FreeData(m_pszData);
        m_pszData = src.m_pszData;
        src.m_pszData = EmptyData();
    }
    return *this;
}

CString& CString::operator=(LPCTSTR psz)
{
    AssignCopy(psz, SafeLength(psz));
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    // A NUL character gives the empty string here, whereas += appends it as a byte and lengthens
    // the text by one.
    AssignCopy(&ch, ch ? 1 : 0);
    return *this;
}

CString& CString::operator=(LPCWSTR pwsz)
{
    std::string narrow = WideToMultiByteString(pwsz, -1, KV_CP_ACP);
    AssignCopy(narrow.data(), (int)narrow.size());
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    Append(s.m_pszData, s.GetLength());
    return *this;
}

CString& CString::operator+=(LPCTSTR psz)
{
    Append(psz, SafeLength(psz));
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    Append(&ch, 1);
    return *this;
}

// Storage --------------------------------------------------------------------

int CString::GetLength() const
{
    return HeaderOf(m_pszData)->nDataLength;
}

int CString::Capacity() const
{
    return HeaderOf(m_pszData)->nAllocLength;
}

void CString::Empty()
{
    // The block is given back, not kept for reuse, so the next assignment of text allocates again.
    FreeData(m_pszData);
    m_pszData = EmptyData();
}

void CString::SetLength(int nLength)
{
    // Only ever called on a block of the string's own.
    HeaderOf(m_pszData)->nDataLength = nLength;
    m_pszData[nLength] = '\0';
}

// Gives the string a block of its own with room for nCapacity characters,
// keeping the text.
void CString::Reserve(int nCapacity)
{
    // A string on the shared block always falls through, even for nCapacity 0. That is why
    // GetBuffer(0) on an empty string still returns memory the caller may write.
    if (m_pszData != EmptyData() && Capacity() >= nCapacity)
        return;
    int nLength = GetLength();
    LPTSTR pszNew = AllocData(nCapacity < nLength ? nLength : nCapacity);
    // The extra byte carries the terminator across; for the shared block it is the only byte
    // copied.
    memcpy(pszNew, m_pszData, (size_t)nLength + 1);
    HeaderOf(pszNew)->nDataLength = nLength;
    FreeData(m_pszData);
    m_pszData = pszNew;
}

// pch may point into this string's own text (s = s.GetString() + 1).
void CString::AssignCopy(LPCTSTR pch, int nLength)
{
    if (nLength <= 0) {
        // pch is not read on this path, so NULL with length 0 is a valid way to clear the string.
        Empty();
        return;
    }
    if (m_pszData != EmptyData() && Capacity() >= nLength) {
        // memmove, because source and target overlap when the text is a tail of itself: dropping
        // the first 2 bytes of "  ab" shifts "ab" down inside the same block.
        memmove(m_pszData, pch, (size_t)nLength);
        SetLength(nLength);
        return;
    }
    // Allocation happens before the old block is freed, so if it throws the string keeps its
    // previous text.
    LPTSTR pszNew = AllocData(nLength);
    memcpy(pszNew, pch, (size_t)nLength);
    FreeData(m_pszData);
    m_pszData = pszNew;
    SetLength(nLength);
}

// pch may point into this string's own text (s += s); the old block is freed
// only after the copy.
void CString::Append(LPCTSTR pch, int nLength)
{
    if (!pch || nLength <= 0)
        return;
    int nOld = GetLength();
    // Written as a subtraction because nOld + nLength could overflow int before being tested.
    if (nLength > INT_MAX - nOld)
        throw std::bad_alloc();
    int nNew = nOld + nLength;
    if (m_pszData != EmptyData() && Capacity() >= nNew) {
        memmove(m_pszData + nOld, pch, (size_t)nLength);
        SetLength(nNew);
        return;
    }
    // Grow by half again so that appending one character at a time stays linear.
    int nCapacity = nNew;
    // With 100 bytes held, appending 1 needs 101 but reserves 150; with 10 held, appending 20
    // reserves exactly 30, since 15 is less. The INT_MAX / 3 limit keeps nOld + nOld / 2 from
    // overflowing. A first append to an empty string gets an exact fit.
    if (nOld > 0 && nOld <= INT_MAX / 3 && nOld + nOld / 2 > nCapacity)
        nCapacity = nOld + nOld / 2;
    LPTSTR pszNew = AllocData(nCapacity);
    memcpy(pszNew, m_pszData, (size_t)nOld);
    memcpy(pszNew + nOld, pch, (size_t)nLength);
    FreeData(m_pszData);
    m_pszData = pszNew;
    SetLength(nNew);
}

TCHAR CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        return '\0';
    return m_pszData[nIndex];
}

void CString::SetAt(int nIndex, TCHAR ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    // An index that passes the range test implies a non-empty text, so this never writes to the
    // shared block.
    m_pszData[nIndex] = ch;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    Reserve(nMinBufLength);
    return m_pszData;
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = 0;
    Reserve(nNewLength);
    // The length is set before the caller has filled the buffer. Bytes beyond the previous text
    // hold whatever was in the block until the caller writes them.
    SetLength(nNewLength);
    return m_pszData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A string still on the shared block has no buffer to release, and SetLength would write to
    // that block.
    if (m_pszData == EmptyData())
        return;
    int nCapacity = Capacity();
    if (nNewLength < 0) {
        // The scan stops at the capacity, so it stays inside the block even if the caller
        // overwrote the terminator. With capacity 10 and "abc" plus a NUL written, the length
        // becomes 3; with no NUL found it becomes 10.
        const void* pNul = memchr(m_pszData, '\0', (size_t)nCapacity);
        nNewLength = pNul ? (int)(static_cast<const char*>(pNul) - m_pszData) : nCapacity;
    } else if (nNewLength > nCapacity) {
        nNewLength = nCapacity;
    }
    SetLength(nNewLength);
}

// Comparison -----------------------------------------------------------------

int CString::Compare(LPCTSTR psz) const
{
    // NULL compares like "". The comparison ends at the first NUL, so text after an embedded one
    // is ignored.
    return strcmp(m_pszData, psz ? psz : "");
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    if (!psz)
        psz = "";
    const CCodePageHooks& hooks = GetCodePageHooks();
    const unsigned char* a = (const unsigned char*)m_pszData;
    const unsigned char* b = (const unsigned char*)psz;
    // Each side is folded by its own character boundaries; a two-byte
    // character compares by its bytes as they are.
    bool aInChar = false, bInChar = false;
    for (;; a++, b++) {
        unsigned char ca = *a, cb = *b;
        // True for either byte of a two-byte character. A lead byte directly before the terminator
        // counts as a single character, which the a[1] test ensures, so the walk cannot step over
        // the end.
        bool aDouble = aInChar || (ca && a[1] && hooks.IsLeadByte(ca));
        bool bDouble = bInChar || (cb && b[1] && hooks.IsLeadByte(cb));
        if (!aDouble)
            ca = hooks.ToLower(ca);
        if (!bDouble)
            cb = hooks.ToLower(cb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == '\0')
            return 0;
        // After a lead byte the next byte is a trail byte; after a trail byte a new character
        // starts. Without the second condition, one two-byte character would make all the bytes
        // after it count as double.
        aInChar = aDouble && !aInChar;
        bInChar = bDouble && !bInChar;
    }
}

bool operator==(const CString& a, const CString& b)
{
    // Compares the stored lengths and all bytes, embedded NULs included. The overloads taking
    // LPCTSTR go through Compare and stop at the first NUL, so the two kinds can disagree on such
    // texts.
    return a.GetLength() == b.GetLength() && memcmp(a.GetString(), b.GetString(), (size_t)a.GetLength()) == 0;
}

bool operator==(const CString& a, LPCTSTR b)
{
    return a.Compare(b) == 0;
}

bool operator==(LPCTSTR a, const CString& b)
{
    return b.Compare(a) == 0;
}

bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}

bool operator!=(const CString& a, LPCTSTR b)
{
    return !(a == b);
}

bool operator!=(LPCTSTR a, const CString& b)
{
    return !(a == b);
}

bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}

bool operator<(const CString& a, LPCTSTR b)
{
    return a.Compare(b) < 0;
}

bool operator<(LPCTSTR a, const CString& b)
{
    // The operands are swapped because Compare is a member of the CString side: a < b holds
    // exactly when b compares greater than a.
    return b.Compare(a) > 0;
}

bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}

bool operator>(const CString& a, LPCTSTR b)
{
    return a.Compare(b) > 0;
}

bool operator>(LPCTSTR a, const CString& b)
{
    return b.Compare(a) < 0;
}

bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}

bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}

// Concatenation ----------------------------------------------------------------

CString operator+(const CString& a, const CString& b)
{
    // The result starts as a separate copy, so neither operand changes and a and b may be the same
    // string.
    CString s(a);
    s += b;
    return s;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(const CString& a, TCHAR b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(TCHAR a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

// Extraction -------------------------------------------------------------------

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    if (nCount >= GetLength())
        return *this;
    // Counts are bytes, not characters, so a count that falls inside a two-byte character splits
    // it.
    return CString(m_pszData, nCount);
}

CString CString::Mid(int nFirst) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst >= GetLength())
        return CString();
    return CString(m_pszData + nFirst, GetLength() - nFirst);
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    int nLength = GetLength();
    if (nCount <= 0 || nFirst >= nLength)
        return CString();
    // Comparing against what remains avoids computing nFirst + nCount, which could overflow. On
    // "hello", Mid(2, INT_MAX) reduces nCount to 3 and gives "llo".
    if (nCount > nLength - nFirst)
        nCount = nLength - nFirst;
    return CString(m_pszData + nFirst, nCount);
}

CString CString::Right(int nCount) const
{
    if (nCount <= 0)
        return CString();
    int nLength = GetLength();
    if (nCount >= nLength)
        return *this;
    return CString(m_pszData + nLength - nCount, nCount);
}

// Searching ----------------------------------------------------------------------
//
// Every search walks the text from its start by characters, so that a match
// begins (and ends) on a character boundary even when nStart does not.

int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    LPCTSTR pEnd = m_pszData + GetLength();
    for (LPCTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        // nStart only filters the results; the walk itself begins at 0. The length test rejects a
        // lead byte that happens to equal ch.
        if (p - m_pszData >= nStart && *p == ch && CharLen(p, pEnd) == 1)
            return (int)(p - m_pszData);
    }
    return -1;
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    int nLength = GetLength();
    if (nStart > nLength)
        return -1;
    int nSub = SafeLength(pszSub);
    // An empty or NULL pszSub is found at nStart itself, including at the end of the text: on
    // "abc" a start of 3 returns 3, while 4 has already returned -1.
    if (nSub == 0)
        return nStart;
    LPCTSTR pEnd = m_pszData + nLength;
    LPCTSTR p = m_pszData;
    // A start inside a two-byte character moves on to the next character, giving FindFrom the
    // boundary it requires. As nStart is at most nLength, p cannot pass pEnd.
    while (p - m_pszData < nStart)
        p += CharLen(p, pEnd);
    LPCTSTR pFound = FindFrom(p, pEnd, pszSub, nSub);
    return pFound ? (int)(pFound - m_pszData) : -1;
}

int CString::ReverseFind(TCHAR ch) const
{
    int nFound = -1;
    LPCTSTR pEnd = m_pszData + GetLength();
    for (LPCTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        // Keeps overwriting the result so that the last hit remains. Going backwards would not
        // show whether a byte is a trail byte.
        if (*p == ch && CharLen(p, pEnd) == 1)
            nFound = (int)(p - m_pszData);
    }
    return nFound;
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    LPCTSTR pEnd = m_pszData + GetLength();
    for (LPCTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        if (CharInSet(p, CharLen(p, pEnd), pszCharSet))
            return (int)(p - m_pszData);
    }
    return -1;
}

// Changing -------------------------------------------------------------------------

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    if (chOld == chNew)
        return 0;
    int nCount = 0;
    LPTSTR pEnd = m_pszData + GetLength();
    for (LPTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        if (*p == chOld && CharLen(p, pEnd) == 1) {
            // The empty string has no occurrences, so the block is our own.
            *p = chNew;
            nCount++;
        }
    }
    return nCount;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    int nOld = SafeLength(pszOld);
    if (nOld == 0)
        return 0;
    int nNew = SafeLength(pszNew);
    // Built in a new string: pszOld and pszNew may point into this one.
    CString strResult;
    int nCount = 0;
    LPCTSTR pDone = m_pszData;
    LPCTSTR pEnd = m_pszData + GetLength();
    // The search resumes after each match in the old text, so inserted text is never searched
    // again: replacing "aa" with "a" in "aaaa" gives "aa" and returns 2. A NULL pszNew deletes the
    // matches.
    for (LPCTSTR pAt = FindFrom(pDone, pEnd, pszOld, nOld); pAt; pAt = FindFrom(pDone, pEnd, pszOld, nOld)) {
        strResult.Append(pDone, (int)(pAt - pDone));
        strResult.Append(pszNew, nNew);
        pDone = pAt + nOld;
        nCount++;
    }
    // With no match the string keeps its block and pointer; otherwise the text after the last
    // match still has to be added before the result is moved in.
    if (nCount > 0) {
        strResult.Append(pDone, (int)(pEnd - pDone));
        *this = std::move(strResult);
    }
    return nCount;
}

int CString::Remove(TCHAR ch)
{
    int nLength = GetLength();
    LPTSTR pEnd = m_pszData + nLength;
    LPTSTR pOut = m_pszData;
    for (LPTSTR p = m_pszData; p < pEnd;) {
        int nLen = CharLen(p, pEnd);
        if (nLen == 1 && *p == ch) {
            p++;
            continue;
        }
        // Compacts in place. pOut never gets ahead of p, so bytes not yet examined are intact, but
        // the ranges can overlap when a two-byte character moves by one. Removing '-' from "a-b-c"
        // leaves "abc" and returns 2.
        memmove(pOut, p, (size_t)nLen);
        pOut += nLen;
        p += nLen;
    }
    int nRemoved = nLength - (int)(pOut - m_pszData);
    // Skipped when nothing was removed, which also keeps SetLength away from the shared empty
    // block.
    if (nRemoved > 0)
        SetLength(nLength - nRemoved);
    return nRemoved;
}

CString& CString::MakeLower()
{
    const CCodePageHooks& hooks = GetCodePageHooks();
    LPTSTR pEnd = m_pszData + GetLength();
    for (LPTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        // Two-byte characters are left alone, since mapping one of their bytes would turn them
        // into another character. Each mapping replaces one byte with one byte, so the length
        // stays valid.
        if (CharLen(p, pEnd) == 1)
            *p = (TCHAR)hooks.ToLower((unsigned char)*p);
    }
    return *this;
}

CString& CString::MakeUpper()
{
    const CCodePageHooks& hooks = GetCodePageHooks();
    LPTSTR pEnd = m_pszData + GetLength();
    for (LPTSTR p = m_pszData; p < pEnd; p += CharLen(p, pEnd)) {
        if (CharLen(p, pEnd) == 1)
            *p = (TCHAR)hooks.ToUpper((unsigned char)*p);
    }
    return *this;
}

// Trimming -------------------------------------------------------------------------

namespace {

// What a trim call removes: white space, one character or a set of them.
struct TrimTarget {
    enum Kind { WhiteSpace, OneChar, CharSet } kind;
    TCHAR ch;
    // Borrowed from the caller, not copied, and read only when kind is CharSet.
    LPCTSTR pszSet;

    bool Matches(LPCTSTR p, int nLen) const
    {
        switch (kind) {
        case WhiteSpace:
            return nLen == 1 && IsWhiteSpace((unsigned char)*p);
        case OneChar:
            return nLen == 1 && *p == ch;
        case CharSet:
            return CharInSet(p, nLen, pszSet);
        }
        return false;
    }
};

// Byte counts to drop at the front and at the back of [pStart, pEnd).
int LeadingRun(LPCTSTR pStart, LPCTSTR pEnd, const TrimTarget& target)
{
    LPCTSTR p = pStart;
    while (p < pEnd && target.Matches(p, CharLen(p, pEnd)))
        p += CharLen(p, pEnd);
    return (int)(p - pStart);
}

int TrailingRun(LPCTSTR pStart, LPCTSTR pEnd, const TrimTarget& target)
{
    // Forwards, because a trail byte can only be told from the front.
    LPCTSTR pRun = nullptr;
    for (LPCTSTR p = pStart; p < pEnd; p += CharLen(p, pEnd)) {
        if (target.Matches(p, CharLen(p, pEnd))) {
            // Remembers where the current run of matches began; a non-matching character cancels
            // it. For "a b  " the run at the first space is dropped at 'b', a new one starts at
            // index 3, and the result is 2.
            if (!pRun)
                pRun = p;
        } else {
            pRun = nullptr;
        }
    }
    return pRun ? (int)(pEnd - pRun) : 0;
}

const TrimTarget kWhiteSpace = {TrimTarget::WhiteSpace, '\0', nullptr};

TrimTarget OneCharTarget(TCHAR ch)
{
    return TrimTarget{TrimTarget::OneChar, ch, nullptr};
}

TrimTarget CharSetTarget(LPCTSTR pszSet)
{
    return TrimTarget{TrimTarget::CharSet, '\0', pszSet};
}

} // namespace

CString& CString::TrimLeft()
{
    int n = LeadingRun(m_pszData, m_pszData + GetLength(), kWhiteSpace);
    // The source lies in this string's own block, which has enough capacity, so AssignCopy shifts
    // the text down in place. If everything was trimmed the length is 0 and the block is released.
    if (n > 0)
        AssignCopy(m_pszData + n, GetLength() - n);
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget)
{
    int n = LeadingRun(m_pszData, m_pszData + GetLength(), OneCharTarget(chTarget));
    if (n > 0)
        AssignCopy(m_pszData + n, GetLength() - n);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    int n = LeadingRun(m_pszData, m_pszData + GetLength(), CharSetTarget(pszTargets));
    if (n > 0)
        AssignCopy(m_pszData + n, GetLength() - n);
    return *this;
}

CString& CString::TrimRight()
{
    int n = TrailingRun(m_pszData, m_pszData + GetLength(), kWhiteSpace);
    // A positive count implies a non-empty text, so the block is the string's own and shortening
    // it needs no copy.
    if (n > 0)
        SetLength(GetLength() - n);
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget)
{
    int n = TrailingRun(m_pszData, m_pszData + GetLength(), OneCharTarget(chTarget));
    if (n > 0)
        SetLength(GetLength() - n);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    int n = TrailingRun(m_pszData, m_pszData + GetLength(), CharSetTarget(pszTargets));
    if (n > 0)
        SetLength(GetLength() - n);
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right end first only shortens the length, which leaves fewer bytes for TrimLeft
    // to shift.
    TrimRight();
    return TrimLeft();
}

CString& CString::Trim(TCHAR chTarget)
{
    TrimRight(chTarget);
    return TrimLeft(chTarget);
}

CString& CString::Trim(LPCTSTR pszTargets)
{
    TrimRight(pszTargets);
    return TrimLeft(pszTargets);
}

// Formatting -------------------------------------------------------------------------

void CString::FormatRaw(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args)
{
    if (!pszFormat) {
        Empty();
        return;
    }
    // Built in a new string: an argument may be this string's own text.
    CString strResult;
    va_list argsCopy;
    va_copy(argsCopy, args);
    // The first pass only measures. It uses a copy because vsnprintf consumes its va_list and the
    // arguments are needed again for the second pass.
    int nLength = vsnprintf(nullptr, 0, pszFormat, argsCopy);
    va_end(argsCopy);
    // Both the C library's and mingw's engines return the length needed; a
    // negative result is a bad format or argument, which gives "".
    if (nLength > 0) {
        LPTSTR pszBuffer = strResult.GetBuffer(nLength);
        va_copy(argsCopy, args);
        // GetBuffer guarantees room for nLength characters plus the terminator, hence the + 1: the
        // number 42 under "%d" measures 2 and is written with a size of 3.
        vsnprintf(pszBuffer, (size_t)nLength + 1, pszFormat, argsCopy);
        va_end(argsCopy);
        // The length is passed explicitly so that a NUL produced by "%c" does not cut the text
        // short.
        strResult.ReleaseBuffer(nLength);
    }
    *this = std::move(strResult);
}

// Resources and COM -------------------------------------------------------------------

void SetStringResourceHook(StringResourceHook hook)
{
    g_stringResourceHook = hook;
}

void SetSysStringHook(SysStringHook hook)
{
    g_sysStringHook = hook;
}

BOOL CString::LoadString(UINT nID)
{
    CString strLoaded;
    // The hook fills a local string, so anything it wrote before reporting failure is discarded
    // and the caller sees an empty string.
    if (!g_stringResourceHook || !g_stringResourceHook(nID, strLoaded)) {
        Empty();
        return FALSE;
    }
    *this = std::move(strLoaded);
    return TRUE;
}

BSTR CString::AllocSysString() const
{
    if (!g_sysStringHook)
        return nullptr;
    // The length is passed along with the pointer at both steps, so neither has to look for a
    // terminator to find the end of the text.
    CWideString wide = MultiByteToWideString(m_pszData, GetLength(), KV_CP_ACP);
    return g_sysStringHook(wide.c_str(), (UINT)wide.size());
}
