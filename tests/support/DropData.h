// A drag's data as the system's drags hand it over, for drop tests: text, a
// file list, a link's shortcut name, each in global memory, a fresh copy for
// every GetData. It lives on the test's stack.
#pragma once

#include "win/Ole.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Copies n bytes into a new movable block, the kind of memory that OLE transfers pass by handle.
// The caller owns the handle, which is null when the allocation fails.
inline HGLOBAL GlobalFromBytes(const void* p, size_t n)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
    if (h) {
        std::memcpy(::GlobalLock(h), p, n);
        ::GlobalUnlock(h);
    }
    return h;
}

// Keeps one global block for each format, made in the constructor and freed in the destructor. The
// reference count is not kept and Release deletes nothing, so the object must outlive every
// pointer handed to a drop target.
class CDropData : public IDataObject {
public:
    CDropData(const std::string& text, const std::string& file = "", const std::string& shortcut = "")
    {
        // The extra byte is the closing NUL that CF_TEXT requires. An empty argument leaves its
        // format out, so a test chooses which formats the drag offers.
        if (!text.empty())
            Add(CF_TEXT, GlobalFromBytes(text.c_str(), text.size() + 1));
        if (!file.empty()) {
            // The two zero bytes after the name end the name and then the list: C:\a.txt, 8
            // characters, takes 20 + 8 + 2 = 30 bytes. fWide stays 0, so the name is read as ANSI.
            std::vector<BYTE> bytes(sizeof(DROPFILES) + file.size() + 2, 0);
            auto* pDrop = reinterpret_cast<DROPFILES*>(bytes.data());
            pDrop->pFiles = sizeof(DROPFILES);
            std::memcpy(bytes.data() + sizeof(DROPFILES), file.c_str(), file.size());
            Add(CF_HDROP, GlobalFromBytes(bytes.data(), bytes.size()));
        }
        if (!shortcut.empty()) {
            FILEGROUPDESCRIPTORA fgd = {};
            fgd.cItems = 1;
            // A longer name is cut to MAX_PATH - 1 characters and still gets its NUL.
            lstrcpynA(fgd.fgd[0].cFileName, shortcut.c_str(), MAX_PATH);
            Add(AfxGetClipFormatFileGroupDescriptor(), GlobalFromBytes(&fgd, sizeof(fgd)));
        }
    }
    virtual ~CDropData()
    {
        for (auto& f : m_formats)
            ::GlobalFree(f.second);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *ppv = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }  // on the test's stack
    STDMETHODIMP GetData(FORMATETC* pFormatEtc, STGMEDIUM* pMedium) override
    {
        HGLOBAL h = Find(pFormatEtc);
        if (!h)
            return DV_E_FORMATETC;
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = GlobalFromBytes(::GlobalLock(h), ::GlobalSize(h));
        ::GlobalUnlock(h);
        // Without a release object the receiver frees the block itself through ReleaseStgMedium,
        // so it must not get the stored handle, which the destructor frees.
        pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* pFormatEtc) override { return Find(pFormatEtc) ? S_OK : DV_E_FORMATETC; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override
    {
        pOut->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum) override
    {
        if (dwDirection != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> list;
        for (auto& f : m_formats)
            list.push_back({f.first, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        return ::SHCreateStdEnumFmtEtc((UINT)list.size(), list.data(), ppEnum);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    void Add(CLIPFORMAT cf, HGLOBAL h) { m_formats.push_back({cf, h}); }
    HGLOBAL Find(const FORMATETC* p) const
    {
        // tymed is a bit mask: a request that takes a stream or global memory matches too. Aspect
        // and index are not compared.
        if (!p || !(p->tymed & TYMED_HGLOBAL))
            return nullptr;
        for (auto& f : m_formats)
            if (f.first == p->cfFormat)
                return f.second;
        return nullptr;
    }
    std::vector<std::pair<CLIPFORMAT, HGLOBAL>> m_formats;
};
