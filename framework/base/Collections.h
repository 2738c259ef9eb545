// The collections of the program: arrays, lists and hash maps with the
// platform class library's member names and semantics.
//
// Arrays keep their elements in one contiguous block (std::vector), so a
// reference from GetAt/ElementAt/operator[] is good until the array grows or
// shrinks. Lists and maps are node-based and a POSITION is the node's
// address: it stays valid until that element is removed, whatever else is
// added or removed, which is what makes `pos2 = pos; GetNext(pos);
// RemoveAt(pos2);` safe while iterating. A NULL POSITION ends iteration.
//
// An index out of range, a NULL position handed to GetAt/GetNext/RemoveAt,
// or GetHead/RemoveHead on an empty list is a programming error: it asserts
// in a debug build and throws CException otherwise; nothing ever grows by
// accident. The collections cannot be copied; Copy() and Append() copy arrays.
//
// Pointer collections (CPtrArray, CPtrList, CMapPtrToPtr and the typed
// wrappers) never delete what they point to: the caller owns the objects.
#pragma once

#include "base/CString.h"
#include "base/CharModel.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

struct __POSITION {};
typedef __POSITION* POSITION;

// What GetStartPosition of a non-empty map returns: "before the first entry".
#define BEFORE_START_POSITION ((POSITION)(INT_PTR)-1)

namespace kvcoll {

// Reports a misuse (asserts in debug, then throws CException).
[[noreturn]] void Misuse(const char* what);

inline void Check(bool ok, const char* what)
{
    if (!ok)
        Misuse(what);
}

}  // namespace kvcoll

// ---------------------------------------------------------------------------
// Arrays

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return (INT_PTR)m_data.size() - 1; }

    // New elements are value-initialised: empty strings, zero numbers and
    // NULL pointers. The growth step is the vector's own; nGrowBy is accepted
    // for the callers that pass one.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        kvcoll::Check(nNewSize >= 0, "CArray::SetSize: negative size");
        m_data.resize((size_t)nNewSize);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[CheckedIndex(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[CheckedIndex(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[CheckedIndex(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[CheckedIndex(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[CheckedIndex(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[CheckedIndex(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[CheckedIndex(nIndex)]; }

    // Grows the array to nIndex + 1 elements when needed.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        kvcoll::Check(nIndex >= 0, "CArray::SetAtGrow: negative index");
        TYPE value(newElement);  // newElement may live in this array
        if ((size_t)nIndex >= m_data.size())
            m_data.resize((size_t)nIndex + 1);
        m_data[(size_t)nIndex] = std::move(value);
    }

    // Returns the new element's index.
    INT_PTR Add(ARG_TYPE newElement)
    {
        TYPE value(newElement);
        m_data.push_back(std::move(value));
        return (INT_PTR)m_data.size() - 1;
    }

    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = GetSize();
        if (&src == this) {
            m_data.reserve(m_data.size() * 2);
            for (INT_PTR i = 0; i < nOldSize; i++)
                m_data.push_back(m_data[(size_t)i]);
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return nOldSize;
    }

    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    // Inserts nCount copies before nIndex; an index at or past the end first
    // grows the array to nIndex elements, so the copies land at nIndex.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        kvcoll::Check(nIndex >= 0 && nCount > 0, "CArray::InsertAt: bad index or count");
        TYPE value(newElement);
        if ((size_t)nIndex >= m_data.size())
            m_data.resize((size_t)nIndex);
        m_data.insert(m_data.begin() + nIndex, (size_t)nCount, value);
    }

    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        kvcoll::Check(nIndex >= 0 && nCount >= 0 && nCount <= GetSize() - nIndex,
                      "CArray::RemoveAt: range outside the array");
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    size_t CheckedIndex(INT_PTR nIndex) const
    {
        kvcoll::Check(nIndex >= 0 && nIndex < GetSize(), "CArray: index out of range");
        return (size_t)nIndex;
    }

    std::vector<TYPE> m_data;
};

class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CPtrArray : public CArray<void*, void*> {};

// An array of T* spelled as the program spells it. The pointers are kept
// typed rather than as void* behind casts; the base-class argument only
// names the collection it stands for.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public CArray<TYPE, TYPE> {
    static_assert(std::is_same<BASE_CLASS, CPtrArray>::value, "CTypedPtrArray stands for a CPtrArray");
    static_assert(std::is_pointer<TYPE>::value, "CTypedPtrArray holds pointers");
};

// ---------------------------------------------------------------------------
// Lists

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    // Nodes are allocated one at a time; the block size is accepted for the
    // callers that pass one.
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data; }

    TYPE RemoveHead()
    {
        CNode* pNode = NonEmpty(m_pHead);
        TYPE value(std::move(pNode->data));
        FreeNode(pNode);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* pNode = NonEmpty(m_pTail);
        TYPE value(std::move(pNode->data));
        FreeNode(pNode);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Link(new CNode{nullptr, nullptr, newElement}, nullptr, m_pHead); }
    POSITION AddTail(ARG_TYPE newElement) { return Link(new CNode{nullptr, nullptr, newElement}, m_pTail, nullptr); }

    void RemoveAll()
    {
        CNode* pNode = m_pHead;
        while (pNode) {
            CNode* pNext = pNode->pNext;
            delete pNode;
            pNode = pNext;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pTail); }

    // Return the element at rPosition and move rPosition to its neighbour
    // (NULL past the end).
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* pNode = AtPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = AtPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* pNode = AtPosition(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* pNode = AtPosition(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return AtPosition(position)->data; }
    const TYPE& GetAt(POSITION position) const { return AtPosition(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { AtPosition(position)->data = newElement; }

    // Invalidates this position only.
    void RemoveAt(POSITION position) { FreeNode(AtPosition(position)); }

    // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddHead(newElement);
        CNode* pNext = AtPosition(position);
        return Link(new CNode{nullptr, nullptr, newElement}, pNext->pPrev, pNext);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddTail(newElement);
        CNode* pPrev = AtPosition(position);
        return Link(new CNode{nullptr, nullptr, newElement}, pPrev, pPrev->pNext);
    }

    // The first element equal to searchValue after startAfter (from the head
    // when NULL), or NULL.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const
    {
        CNode* pNode = startAfter ? AtPosition(startAfter)->pNext : m_pHead;
        for (; pNode; pNode = pNode->pNext) {
            if (pNode->data == searchValue)
                return ToPosition(pNode);
        }
        return NULL;
    }

    // The position of the nIndex-th element (0 is the head), or NULL when
    // nIndex is outside the list.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return NULL;
        CNode* pNode = m_pHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

private:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

    static POSITION ToPosition(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* AtPosition(POSITION position)
    {
        kvcoll::Check(position != NULL, "CList: NULL position");
        return reinterpret_cast<CNode*>(position);
    }
    static CNode* NonEmpty(CNode* pNode)
    {
        kvcoll::Check(pNode != nullptr, "CList: the list is empty");
        return pNode;
    }

    POSITION Link(CNode* pNode, CNode* pPrev, CNode* pNext)
    {
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        (pPrev ? pPrev->pNext : m_pHead) = pNode;
        (pNext ? pNext->pPrev : m_pTail) = pNode;
        m_nCount++;
        return ToPosition(pNode);
    }
    void FreeNode(CNode* pNode)
    {
        (pNode->pPrev ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
        (pNode->pNext ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
        m_nCount--;
        delete pNode;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}

    // Exact, case-sensitive match.
    POSITION Find(LPCTSTR searchValue, POSITION startAfter = NULL) const;
};

class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// A list of T*, spelled as the program spells it; see CTypedPtrArray.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public CList<TYPE, TYPE> {
    static_assert(std::is_same<BASE_CLASS, CPtrList>::value, "CTypedPtrList stands for a CPtrList");
    static_assert(std::is_pointer<TYPE>::value, "CTypedPtrList holds pointers");

public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : CList<TYPE, TYPE>(nBlockSize) {}
};

// ---------------------------------------------------------------------------
// Maps

namespace kvcoll {

// A chained hash table whose POSITION is an entry's address. Entries are
// visited bucket by bucket, in no promised order. The table grows when
// the chains get long, so a map filled with thousands of filter patterns
// stays fast. A key added while iterating may grow the table, and then the
// walk can miss or repeat entries: add new keys after it. Giving a present
// key a new value and removing the entry just returned by GetNextAssoc are
// safe.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE, class TRAITS>
class HashMap {
public:
    explicit HashMap(INT_PTR nBlockSize) { (void)nBlockSize; }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;
    ~HashMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // Sets the number of buckets (a prime such as 17 or 257 spreads best).
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        Rehash(nHashSize ? nHashSize : 1);
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* pAssoc = Find(key, TRAITS::Hash(key));
        if (!pAssoc)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // The value for key, entered with a value-initialised VALUE when absent.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash = TRAITS::Hash(key);
        if (CAssoc* pAssoc = Find(key, nHash))
            return pAssoc->value;
        if (m_buckets.empty())
            Rehash(m_nHashTableSize);
        else if ((UINT)m_nCount >= m_nHashTableSize * 4 && m_nHashTableSize < 0x40000000u)
            Rehash(m_nHashTableSize * 2 + 1);
        CAssoc*& rHead = m_buckets[nHash % m_nHashTableSize];
        CAssoc* pAssoc = new CAssoc{rHead, nHash, KEY(key), VALUE()};
        rHead = pAssoc;
        m_nCount++;
        return pAssoc->value;
    }

    // Replaces the value of an existing key.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT nHash = TRAITS::Hash(key);
        for (CAssoc** ppAssoc = &m_buckets[nHash % m_nHashTableSize]; *ppAssoc; ppAssoc = &(*ppAssoc)->pNext) {
            CAssoc* pAssoc = *ppAssoc;
            if (pAssoc->nHashValue == nHash && TRAITS::Equal(pAssoc->key, key)) {
                *ppAssoc = pAssoc->pNext;
                delete pAssoc;
                m_nCount--;
                return TRUE;
            }
        }
        return FALSE;
    }

    // Keeps the number of buckets.
    void RemoveAll()
    {
        for (CAssoc*& rHead : m_buckets) {
            while (CAssoc* pAssoc = rHead) {
                rHead = pAssoc->pNext;
                delete pAssoc;
            }
        }
        m_buckets.clear();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : NULL; }

    // Returns the entry at rNextPosition and moves rNextPosition to the next
    // one (NULL after the last).
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        Check(rNextPosition != NULL, "map: NULL position");
        const CAssoc* pAssoc = rNextPosition == BEFORE_START_POSITION ? FirstFrom(0)
                                                                       : reinterpret_cast<const CAssoc*>(rNextPosition);
        Check(pAssoc != nullptr, "map: iterating an empty map");
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        const CAssoc* pNext = pAssoc->pNext ? pAssoc->pNext : FirstFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<CAssoc*>(pNext));
    }

private:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

    CAssoc* Find(ARG_KEY key, UINT nHash) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (CAssoc* pAssoc = m_buckets[nHash % m_nHashTableSize]; pAssoc; pAssoc = pAssoc->pNext) {
            if (pAssoc->nHashValue == nHash && TRAITS::Equal(pAssoc->key, key))
                return pAssoc;
        }
        return nullptr;
    }

    const CAssoc* FirstFrom(size_t nBucket) const
    {
        for (; nBucket < m_buckets.size(); nBucket++) {
            if (m_buckets[nBucket])
                return m_buckets[nBucket];
        }
        return nullptr;
    }

    void Rehash(UINT nNewSize)
    {
        std::vector<CAssoc*> buckets(nNewSize, nullptr);
        for (CAssoc* pHead : m_buckets) {
            while (CAssoc* pAssoc = pHead) {
                pHead = pAssoc->pNext;
                CAssoc*& rHead = buckets[pAssoc->nHashValue % nNewSize];
                pAssoc->pNext = rHead;
                rHead = pAssoc;
            }
        }
        m_buckets.swap(buckets);
        m_nHashTableSize = nNewSize;
    }

    std::vector<CAssoc*> m_buckets;  // empty until the first entry
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

struct StringKeyTraits {
    static UINT Hash(LPCTSTR key);
    static bool Equal(const CString& stored, LPCTSTR key) { return strcmp(stored, key ? key : "") == 0; }
};

struct PtrKeyTraits {
    static UINT Hash(void* key)
    {
        UINT_PTR n = (UINT_PTR)key;
        if (sizeof(n) > 4)
            n ^= n >> 16 >> 16;
        return (UINT)(n >> 4);  // heap blocks are aligned; the low bits say little
    }
    static bool Equal(void* stored, void* key) { return stored == key; }
};

}  // namespace kvcoll

// Keys are case-sensitive; a NULL key is the empty string.
class CMapStringToString : public kvcoll::HashMap<CString, LPCTSTR, CString, LPCTSTR, kvcoll::StringKeyTraits> {
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : HashMap(nBlockSize) {}
};

class CMapPtrToPtr : public kvcoll::HashMap<void*, void*, void*, void*, kvcoll::PtrKeyTraits> {
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : HashMap(nBlockSize) {}
};
