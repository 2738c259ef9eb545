/*
 * Serves cached global-memory blocks to drag-and-drop and other data clients, and decides when a
 * drag ends. Data comes in through CacheGlobalData or CacheText and is kept as one entry per
 * format; GetData, QueryGetData and EnumFormatEtc all read that list, and GetData hands out
 * copies, so the cached blocks stay with the object. DoDragDrop notes the mouse button held, then
 * the system's loop calls back into the drop source while the target queries the data object. Fill
 * the cache before starting the drag.
 */
#include "win/OleDataSource.h"

#include <cstring>

IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

// ---- the drop source ----------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleDropSource, CCmdTarget)
    INTERFACE_PART(COleDropSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    // The cancel test comes before the drop test, so a pressed second button cancels even if the
    // first has just gone up. For a left drag: MK_LBUTTON alone goes on, MK_LBUTTON | MK_RBUTTON
    // cancels, no button drops.
    DWORD dwOther = m_dwButtonDrag == MK_LBUTTON ? MK_RBUTTON : MK_LBUTTON;
    if (bEscapePressed || (dwKeyState & dwOther))
        return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & m_dwButtonDrag))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::AddRef()
{
    // The interface part keeps no count of its own: pThis is the enclosing object, and its count
    // serves this interface too.
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::Release()
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    // Calls the virtual method, so a derived source can override the rule. An exception must not
    // unwind into the system's drag loop, so it ends the drag as a cancel.
    METHOD_PROLOGUE(COleDropSource, DropSource)
    try {
        return pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
    } catch (...) {
        return DRAGDROP_S_CANCEL;
    }
}

STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect)
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    try {
        return pThis->GiveFeedback(dwEffect);
    } catch (...) {
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
}

// ---- the format enumerator ----------------------------------------------------------------

namespace {

// The formats of a data object at the time EnumFormatEtc was asked.
class CFormatEnumerator final : public IEnumFORMATETC {
public:
    // The list is taken by value: formats cached or emptied later do not disturb an enumeration
    // under way.
    explicit CFormatEnumerator(std::vector<FORMATETC> formats, size_t nNext = 0)
        : m_formats(std::move(formats)), m_nNext(nNext)
    {
    }

    STDMETHODIMP QueryInterface(REFIID iid, LPVOID* ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
            *ppv = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRef; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --m_nRef;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override
    {
        // Without pceltFetched a caller asking for several could not tell how many it got; only a
        // request for at most one may omit it.
        if (!rgelt || (celt > 1 && !pceltFetched))
            return E_INVALIDARG;
        ULONG n = 0;
        // With three formats and m_nNext at 2, a request for two copies one, reports 1 and returns
        // S_FALSE.
        while (n < celt && m_nNext < m_formats.size())
            rgelt[n++] = m_formats[m_nNext++];
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override
    {
        m_nNext += celt;
        // With three formats and m_nNext at 2, skipping one ends at 3 with S_OK; skipping two is
        // cut back to 3 with S_FALSE.
        if (m_nNext > m_formats.size()) {
            m_nNext = m_formats.size();
            return S_FALSE;
        }
        return S_OK;
    }
    STDMETHODIMP Reset() override
    {
        m_nNext = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFORMATETC** ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        *ppenum = new CFormatEnumerator(m_formats, m_nNext);
        return S_OK;
    }

private:
    // Private, so the object can live only on the heap and goes through Release.
    ~CFormatEnumerator() = default;
    std::vector<FORMATETC> m_formats;
    size_t m_nNext;
    // Starts at 1: this is the reference handed to the caller of EnumFormatEtc or Clone, so
    // neither calls AddRef.
    ULONG m_nRef = 1;
};

// Returns a new block the caller owns, or NULL with nothing left allocated.
HGLOBAL CopyGlobal(HGLOBAL hSource)
{
    SIZE_T cb = ::GlobalSize(hSource);
    // A movable block of zero bytes is created discarded and cannot be locked, so an empty source
    // still gets one byte.
    HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE, cb ? cb : 1);
    if (!hCopy)
        return nullptr;
    const void* pSource = ::GlobalLock(hSource);
    void* pCopy = ::GlobalLock(hCopy);
    if (pSource && pCopy)
        std::memcpy(pCopy, pSource, cb);
    ::GlobalUnlock(hCopy);
    ::GlobalUnlock(hSource);
    if (!pSource || !pCopy) {
        ::GlobalFree(hCopy);
        return nullptr;
    }
    return hCopy;
}

} // namespace

// ---- the data source ----------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
    INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
END_INTERFACE_MAP()

COleDataSource::~COleDataSource()
{
    Empty();
}

void COleDataSource::Empty()
{
    for (Entry& entry : m_entries)
        ::GlobalFree(entry.hGlobal);
    m_entries.clear();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    if (!hGlobal)
        return;
    // Replacing in place keeps one entry per format and its position in the enumeration order.
    for (Entry& entry : m_entries) {
        if (entry.cfFormat == cfFormat) {
            ::GlobalFree(entry.hGlobal);
            entry.hGlobal = hGlobal;
            return;
        }
    }
    m_entries.push_back(Entry{cfFormat, hGlobal});
}

void COleDataSource::CacheText(LPCTSTR lpszText)
{
    // The terminator is part of the data: "abc" takes 4 bytes. lpszText must not be NULL.
    size_t cb = std::strlen(lpszText) + 1;
    HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    if (!hGlobal)
        return;
    if (void* p = ::GlobalLock(hGlobal)) {
        std::memcpy(p, lpszText, cb);
        ::GlobalUnlock(hGlobal);
        // Ownership passes to the cache here, so only the failed-lock branch frees the block.
        CacheGlobalData(CF_TEXT, hGlobal);
    } else {
        ::GlobalFree(hGlobal);
    }
}

const COleDataSource::Entry* COleDataSource::Find(const FORMATETC* pFormat) const
{
    // tymed is a mask of the media the client accepts, so TYMED_HGLOBAL | TYMED_ISTREAM matches
    // too. The target device and lindex are not compared.
    if (!pFormat || pFormat->dwAspect != DVASPECT_CONTENT || !(pFormat->tymed & TYMED_HGLOBAL))
        return nullptr;
    // The returned pointer goes into m_entries and holds only until the list next changes.
    for (const Entry& entry : m_entries) {
        if (entry.cfFormat == pFormat->cfFormat)
            return &entry;
    }
    return nullptr;
}

LPDATAOBJECT COleDataSource::GetDataObject()
{
    ExternalAddRef();
    return &m_xDataObject;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, COleDropSource* pDropSource)
{
    // May live on the stack because its OnFinalRelease does nothing: the last Release deletes no
    // object.
    COleDropSource defaultSource;
    COleDropSource* pSource = pDropSource ? pDropSource : &defaultSource;
    // A negative GetKeyState means the button is down. Right is chosen only when it alone is held;
    // both or neither count as left. This overwrites the value in a caller's own source as well.
    pSource->m_dwButtonDrag = ::GetKeyState(VK_RBUTTON) < 0 && ::GetKeyState(VK_LBUTTON) >= 0 ? MK_RBUTTON : MK_LBUTTON;
    LPDROPSOURCE lpDropSource = (LPDROPSOURCE)pSource->GetInterface(&IID_IDropSource);
    DWORD dwEffect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(&m_xDataObject, lpDropSource, dwEffects, &dwEffect);
    // A cancelled drag and a failed call both give DROPEFFECT_NONE. After DROPEFFECT_MOVE,
    // removing the original is left to the caller.
    return hr == DRAGDROP_S_DROP ? dwEffect : DROPEFFECT_NONE;
}

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::AddRef()
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::Release()
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDataSource::XDataObject::GetData(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pmedium)
        return E_INVALIDARG;
    const Entry* pEntry = pThis->Find(pformatetcIn);
    if (!pEntry)
        return DV_E_FORMATETC;
    HGLOBAL hCopy = CopyGlobal(pEntry->hGlobal);
    if (!hCopy)
        return E_OUTOFMEMORY;
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = hCopy;
    // With no release object, the receiver's ReleaseStgMedium frees the block itself, which is why
    // it must get a copy and not the cached handle.
    pmedium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(LPFORMATETC, LPSTGMEDIUM)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(LPFORMATETC pformatetc)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->Find(pformatetc) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(LPFORMATETC, LPFORMATETC pformatetcOut)
{
    // DATA_S_SAMEFORMATETC tells the client that the output format adds nothing new; ptd must then
    // be NULL so that it frees no stray pointer.
    if (pformatetcOut)
        pformatetcOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(LPFORMATETC, LPSTGMEDIUM, BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection, LPENUMFORMATETC* ppenumFormatEtc)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!ppenumFormatEtc)
        return E_POINTER;
    *ppenumFormatEtc = nullptr;
    // Only formats that can be read are listed; SetData accepts none.
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // Formats appear in the order they were first cached. lindex -1 means the whole content, and
    // the NULL target device leaves the enumerator no memory to duplicate per format.
    for (const Entry& entry : pThis->m_entries)
        formats.push_back(FORMATETC{entry.cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *ppenumFormatEtc = new CFormatEnumerator(std::move(formats));
    return S_OK;
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(LPENUMSTATDATA*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}
