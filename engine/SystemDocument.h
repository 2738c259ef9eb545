// The document model of the system's HTML control behind the page engine
// interface: IPageDocument and its family over IHTMLDocument2 and friends.
//
// Each wrapper holds one reference to its COM object and lets go of it when
// the last shared pointer goes. Every member answers a failed call with
// NULL, "", 0 or FALSE (or the HRESULT); none throws.
#pragma once

#include "engine/PageEngine.h"

#include <mshtml.h>

// A COM interface pointer that owns one reference.
template <class T>
class CComRef {
public:
    CComRef() = default;
    // Takes a reference of its own.
    explicit CComRef(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CComRef(const CComRef& other) : CComRef(other.m_p) {}
    CComRef(CComRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    CComRef& operator=(CComRef other) noexcept
    {
        T* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
        return *this;
    }
    ~CComRef() { Release(); }

    // Takes over a reference the caller already owns.
    static CComRef Adopt(T* p)
    {
        CComRef ref;
        ref.m_p = p;
        return ref;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For an out parameter: lets go of what is held and hands out the slot.
    T** Receive()
    {
        Release();
        return &m_p;
    }
    // Hands the reference to the caller.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Cleared before Release, so that code Release runs sees it gone.
    void Release()
    {
        if (T* p = m_p) {
            m_p = nullptr;
            p->Release();
        }
    }

    // The object's interface Q; empty when it has none.
    template <class Q>
    CComRef<Q> Query() const
    {
        CComRef<Q> q;
        if (m_p && FAILED(m_p->QueryInterface(__uuidof(Q), (void**)q.Receive())))
            q.Release();
        return q;
    }

private:
    T* m_p = nullptr;
};

// A VARIANT as text (by-reference variants followed): strings as they
// are, numbers and colours as the system writes them; "" for NULL, empty,
// null or what does not convert.
CString SystemVariantText(const VARIANT* pvar);

// The object's IUnknown: its COM identity. Empty for NULL.
CComRef<IUnknown> ComIdentity(IUnknown* p);

// The document object of the control's get_Document; NULL when it is none
// or not an HTML document.
PagePtr<IPageDocument> MakeSystemDocument(IDispatch* pDocument);
// The element object over an IHTMLElement; NULL for NULL.
PagePtr<IPageElement> MakeSystemElement(IHTMLElement* pElement);
