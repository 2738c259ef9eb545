// CString: the program's byte string in the system code page.
//
// The object is one pointer to NUL-terminated characters, with the length
// and capacity kept in a header in front of them, so `(LPCTSTR)s` costs
// nothing. Copies are deep: a worker thread handed a copy shares nothing with
// the main thread. Searching, trimming and case mapping step over two-byte
// characters of the ANSI code page (CharModel.h) so a trail byte is never
// taken for a character of its own.
//
// Format takes CString arguments as well as plain values: they are passed to
// the printf engine as LPCTSTR, so "%s" with a CString works as the program
// expects.
#pragma once

#include "base/CharModel.h"

#include <cstdarg>
#include <type_traits>
#include <utility>

class CString {
public:
    CString();
    CString(const CString& src);
    CString(CString&& src) noexcept;
    CString(LPCTSTR psz);                 // NULL gives an empty string
    CString(LPCTSTR pch, int nLength);    // exactly nLength bytes
    CString(TCHAR ch, int nRepeat = 1);
    CString(LPCWSTR pwsz);                // from UTF-16 through the code-page hook
    ~CString();

    CString& operator=(const CString& src);
    CString& operator=(CString&& src) noexcept;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator=(LPCWSTR pwsz);

    operator LPCTSTR() const { return m_pszData; }
    LPCTSTR GetString() const { return m_pszData; }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);

    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty();
    // nIndex in [0, length); outside it GetAt gives '\0' and SetAt does nothing.
    TCHAR GetAt(int nIndex) const;
    void SetAt(int nIndex, TCHAR ch);
    // Any integer type: with an int parameter only, an INT_PTR or long index
    // would be ambiguous with the built-in subscript of LPCTSTR on 64 bits.
    template <typename TIndex, typename std::enable_if<std::is_integral<TIndex>::value, int>::type = 0>
    TCHAR operator[](TIndex nIndex) const
    {
        long long n = static_cast<long long>(nIndex);
        return (n < 0 || n >= GetLength()) ? '\0' : m_pszData[n];
    }

    // Byte-wise comparisons; NoCase folds single-byte characters through the
    // code-page hook. Results are <0, 0, >0.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;

    // Out-of-range counts are clamped as the platform string does: a negative
    // start is 0, a start past the end gives "", a count past the end stops there.
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Byte index of the match or -1.
    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR pszSub, int nStart = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    // Return the number of replacements or removals made.
    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(TCHAR ch);

    // Without an argument they trim white space (space, tab, CR, LF, VT, FF).
    CString& Trim();
    CString& Trim(TCHAR chTarget);
    CString& Trim(LPCTSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(TCHAR chTarget);
    CString& TrimRight(LPCTSTR pszTargets);

    CString& MakeLower();
    CString& MakeUpper();

    template <typename... Args>
    void Format(LPCTSTR pszFormat, const Args&... args)
    {
        FormatRaw(pszFormat, FormatArg(args)...);
    }
    template <typename... Args>
    void Format(UINT nFormatID, const Args&... args)
    {
        CString strFormat;
        strFormat.LoadString(nFormatID);
        FormatRaw(strFormat, FormatArg(args)...);
    }
    void FormatV(LPCTSTR pszFormat, va_list args);

    // A writable buffer of at least nMinBufLength characters plus the
    // terminator, holding the current text. ReleaseBuffer(-1) takes the length
    // up to the first NUL; a given length is clamped to the buffer.
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

    // Through the resource hook (SetStringResourceHook). FALSE, and the string
    // empty, when no hook is set or the id is unknown.
    BOOL LoadString(UINT nID);

    // A BSTR in UTF-16 through the BSTR hook (SetSysStringHook); NULL when no
    // COM layer set one. The caller frees it as a BSTR.
    BSTR AllocSysString() const;

private:
    static LPCTSTR FormatArg(const CString& s) { return s.m_pszData; }
    template <typename T>
    static const T& FormatArg(const T& v)
    {
        // Anything else would reach the printf engine as raw object bytes.
        static_assert(std::is_scalar<T>::value || std::is_array<T>::value,
                      "Format takes numbers, characters, pointers and CString");
        return v;
    }
    void FormatRaw(LPCTSTR pszFormat, ...);

    void AssignCopy(LPCTSTR pch, int nLength);
    void Append(LPCTSTR pch, int nLength);
    void SetLength(int nLength);
    int Capacity() const;
    void Reserve(int nCapacity);

    LPTSTR m_pszData;
};

static_assert(sizeof(CString) == sizeof(char*), "CString is one pointer");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

// Case-sensitive byte comparisons.
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator<(LPCTSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCTSTR b);
bool operator>(LPCTSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

// Resource and COM hooks, set by the window framework and the COM layer.
typedef BOOL (*StringResourceHook)(UINT nID, CString& strOut);
void SetStringResourceHook(StringResourceHook hook);
typedef BSTR (*SysStringHook)(const WCHAR* pwch, UINT cch);
void SetSysStringHook(SysStringHook hook);
