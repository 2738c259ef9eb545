// The source side of OLE drag and drop: a data object of our own that holds
// formats as global memory (the shell's SHCreateDataObject is not there on
// every system), a drop source that follows the mouse button the drag began
// with, and DoDragDrop that runs the system's drag loop with both.
#pragma once

#include "win/Ole.h"

#include <vector>

// Ends the drag when the button that started it goes up, cancels it on Esc
// or when the other button is pressed as well.
class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource() = default;

    // The button that started the drag: MK_LBUTTON or MK_RBUTTON (set by
    // COleDataSource::DoDragDrop from the buttons held when it begins).
    DWORD m_dwButtonDrag = MK_LBUTTON;

    // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);

protected:
    void OnFinalRelease() override {}

    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(DropSource, IDropSource)
        STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState);
        STDMETHOD(GiveFeedback)(DWORD dwEffect);
    END_INTERFACE_PART(DropSource)
};

// A data object with global-memory formats. The maker owns it and keeps it
// while a drag or a client uses it; Release never deletes it.
class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource() = default;
    ~COleDataSource() override;

    // Takes hGlobal (the object frees it); a format cached again replaces
    // the earlier data.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    // Text as CF_TEXT, NUL-terminated.
    void CacheText(LPCTSTR lpszText);
    void Empty();

    // The object's IDataObject, with a reference the caller releases.
    LPDATAOBJECT GetDataObject();

    // Runs the drag loop; the effect the target chose, DROPEFFECT_NONE when
    // the drag was cancelled or nothing took it.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          COleDropSource* pDropSource = nullptr);

protected:
    void OnFinalRelease() override {}

private:
    struct Entry {
        CLIPFORMAT cfFormat;
        HGLOBAL hGlobal;
    };
    const Entry* Find(const FORMATETC* pFormat) const;
    std::vector<Entry> m_entries;

    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(DataObject, IDataObject)
        STDMETHOD(GetData)(LPFORMATETC pformatetcIn, LPSTGMEDIUM pmedium);
        STDMETHOD(GetDataHere)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium);
        STDMETHOD(QueryGetData)(LPFORMATETC pformatetc);
        STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC pformatectIn, LPFORMATETC pformatetcOut);
        STDMETHOD(SetData)(LPFORMATETC pformatetc, LPSTGMEDIUM pmedium, BOOL fRelease);
        STDMETHOD(EnumFormatEtc)(DWORD dwDirection, LPENUMFORMATETC* ppenumFormatEtc);
        STDMETHOD(DAdvise)(LPFORMATETC pformatetc, DWORD advf, LPADVISESINK pAdvSink, LPDWORD pdwConnection);
        STDMETHOD(DUnadvise)(DWORD dwConnection);
        STDMETHOD(EnumDAdvise)(LPENUMSTATDATA* ppenumAdvise);
    END_INTERFACE_PART(DataObject)
};
