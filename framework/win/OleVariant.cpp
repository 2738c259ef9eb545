/*
 * Builds, copies and converts VARIANT and BSTR values, turning narrow text into UTF-16 on the way
 * in and back on the way out. The COleVariant constructors first make the object a valid empty
 * VARIANT and then fill it, because VariantCopy clears its destination and must not find garbage
 * there. Failures in Copy, SetString and ChangeType leave as COleException. CBstr owns one string,
 * and Receive, Detach and Empty govern who frees it.
 */
#include "win/OleVariant.h"

void AfxThrowOleException(HRESULT sc)
{
    throw COleException(sc);
}

BSTR AfxAllocSysString(LPCTSTR lpsz)
{
    CWideString wide = MultiByteToWideString(lpsz ? lpsz : "", -1, KV_CP_ACP);
    // Empty text still gives a real BSTR of length 0, so a NULL result means the allocation
    // failed; SetString and CBstr test for that.
    return ::SysAllocStringLen(wide.c_str(), (UINT)wide.size());
}

CString AfxStringFromBstr(BSTR bstr)
{
    UINT cch = ::SysStringLen(bstr);
    if (cch == 0)
        return CString();
    std::string narrow = WideToMultiByteString(bstr, (int)cch, KV_CP_ACP);
    return CString(narrow.data(), (int)narrow.size());
}

// ---- COleVariant ---------------------------------------------------------------

COleVariant::COleVariant(const COleVariant& varSrc)
{
    ::VariantInit(this);
    Copy(&varSrc);
}

COleVariant::COleVariant(const VARIANT& varSrc)
{
    ::VariantInit(this);
    Copy(&varSrc);
}

COleVariant::COleVariant(LPCVARIANT pSrc)
{
    ::VariantInit(this);
    if (pSrc)
        Copy(pSrc);
}

COleVariant::COleVariant(LPCTSTR lpszSrc)
{
    ::VariantInit(this);
    SetString(lpszSrc);
}

COleVariant::COleVariant(long lSrc, VARTYPE vtSrc)
{
    ::VariantInit(this);
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1: an lSrc of 5 is stored as -1.
        boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vtSrc == VT_ERROR) {
        vt = VT_ERROR;
        scode = lSrc;
    } else {
        vt = VT_I4;
        lVal = lSrc;
    }
}

COleVariant::COleVariant(short nSrc, VARTYPE vtSrc)
{
    ::VariantInit(this);
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        vt = VT_I2;
        iVal = nSrc;
    }
}

COleVariant::COleVariant(bool bSrc)
{
    ::VariantInit(this);
    vt = VT_BOOL;
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
}

COleVariant& COleVariant::operator=(const COleVariant& varSrc)
{
    Copy(&varSrc);
    return *this;
}

COleVariant& COleVariant::operator=(const VARIANT& varSrc)
{
    Copy(&varSrc);
    return *this;
}

COleVariant& COleVariant::operator=(LPCTSTR lpszSrc)
{
    ::VariantClear(this);
    // SetString overwrites the members without freeing them, so the old value must be cleared by
    // now.
    SetString(lpszSrc);
    return *this;
}

void COleVariant::Copy(const VARIANT* pSrc)
{
    if (pSrc == this)
        return;
    // VariantCopy clears the destination first.
    HRESULT hr = ::VariantCopy(this, const_cast<VARIANT*>(pSrc));
    if (FAILED(hr))
        AfxThrowOleException(hr);
}

void COleVariant::SetString(LPCTSTR lpszSrc)
{
    BSTR bstr = AfxAllocSysString(lpszSrc);
    if (!bstr)
        AfxThrowOleException(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = bstr;
}

void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc)
{
    if (!pSrc)
        pSrc = this;
    // Only the in-place case can stop here; another source of the same type still has to be copied
    // over.
    if (pSrc == this && vt == vartype)
        return;
    HRESULT hr = ::VariantChangeType(this, pSrc, 0, vartype);
    if (FAILED(hr))
        AfxThrowOleException(hr);
}

// ---- CBstr ---------------------------------------------------------------------

CBstr::CBstr(LPCTSTR lpsz) : m_bstr(AfxAllocSysString(lpsz))
{
    if (!m_bstr)
        AfxThrowOleException(E_OUTOFMEMORY);
}

CBstr& CBstr::operator=(CBstr&& src) noexcept
{
    if (this != &src) {
        Empty();
        m_bstr = src.Detach();
    }
    return *this;
}

BSTR* CBstr::Receive()
{
    Empty();
    return &m_bstr;
}

BSTR CBstr::Detach()
{
    BSTR bstr = m_bstr;
    m_bstr = nullptr;
    return bstr;
}

void CBstr::Empty()
{
    ::SysFreeString(m_bstr);
    // With the pointer NULL, a second Empty or the destructor frees nothing.
    m_bstr = nullptr;
}
