// COM values: VARIANT and BSTR with the program's narrow text.
//
// Narrow text crosses to UTF-16 through the code-page hooks of the portable
// core (base/CharModel.h), as every other conversion of the program does.
#pragma once

#include "base/CException.h"
#include "win/WinTypes.h"

#include <ole2.h>

typedef const VARIANT* LPCVARIANT;

// Throws COleException(sc).
[[noreturn]] void AfxThrowOleException(HRESULT sc);

// A BSTR of lpsz (NULL gives an empty one); NULL only when out of memory.
BSTR AfxAllocSysString(LPCTSTR lpsz);
// The text of a BSTR, all SysStringLen characters of it; NULL gives "".
CString AfxStringFromBstr(BSTR bstr);

// Releases the interface, if any, and leaves the pointer NULL. The pointer
// is cleared before Release, so that code which Release runs sees it gone.
template <class T>
void ReleaseInterface(T*& pInterface)
{
    if (T* p = pInterface) {
        pInterface = nullptr;
        p->Release();
    }
}

// A VARIANT that clears itself. Construction and ChangeType throw
// COleException when the system refuses (out of memory, no conversion).
// A plain int (a BOOL among them) must say what it is: (long)n for VT_I4,
// a bool or (short)n with VT_BOOL for VT_BOOL; it does not compile alone.
class COleVariant : public tagVARIANT {
public:
    COleVariant() { ::VariantInit(this); }
    COleVariant(const COleVariant& varSrc);
    COleVariant(const VARIANT& varSrc);
    COleVariant(LPCVARIANT pSrc);             // NULL gives VT_EMPTY
    COleVariant(LPCTSTR lpszSrc);             // VT_BSTR; NULL gives an empty string
    COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);   // VT_I4, VT_ERROR or VT_BOOL (non-zero is true)
    COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);  // VT_I2 or VT_BOOL
    COleVariant(bool bSrc);                   // VT_BOOL
    // A wide string or any other pointer would become VT_BOOL through bool.
    COleVariant(const void*) = delete;
    ~COleVariant() { ::VariantClear(this); }

    COleVariant& operator=(const COleVariant& varSrc);
    COleVariant& operator=(const VARIANT& varSrc);
    COleVariant& operator=(LPCTSTR lpszSrc);

    // Back to VT_EMPTY, freeing what the value held.
    void Clear() { ::VariantClear(this); }
    // Converts pSrc (NULL: this value itself) to vartype, into this value.
    void ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr);

    operator LPCVARIANT() const { return this; }
    operator LPVARIANT() { return this; }

private:
    void Copy(const VARIANT* pSrc);
    void SetString(LPCTSTR lpszSrc);
};

// A BSTR that frees itself; it moves and does not copy.
class CBstr {
public:
    CBstr() = default;
    explicit CBstr(LPCTSTR lpsz);  // throws COleException when out of memory
    CBstr(CBstr&& src) noexcept : m_bstr(src.Detach()) {}
    CBstr& operator=(CBstr&& src) noexcept;
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    ~CBstr() { Empty(); }

    operator BSTR() const { return m_bstr; }
    UINT Length() const { return ::SysStringLen(m_bstr); }
    CString ToString() const { return AfxStringFromBstr(m_bstr); }
    // For an out parameter: frees what is held and hands out the slot.
    BSTR* Receive();
    // Hands the string to the caller, who frees it.
    BSTR Detach();
    void Empty();

private:
    BSTR m_bstr = nullptr;
};
