// OLE on the user-interface thread: start-up, data objects and drop targets.
#pragma once

#include "win/Geometry.h"
#include "win/Wnd.h"

#include <ole2.h>

// What a drop does, as IDropTarget answers it (the DROPEFFECT_ values of <oleidl.h>).
typedef DWORD DROPEFFECT;

// OleInitialize for the calling thread, once: later calls on the thread
// answer what the first one did. The first thread that succeeds is taken as
// the user-interface thread; its OleUninitialize runs from an atexit handler:
// after WinMain and ExitInstance have returned, and before the destructors
// of the static objects made before the call (the application's among them),
// so the OLE clipboard is flushed while the process is still whole. Another
// thread that calls it keeps OLE until it ends. Drop targets need it:
// Windows refuses RegisterDragDrop (E_OUTOFMEMORY) on a thread that only
// called CoInitialize, though Wine lets it pass.
BOOL AfxOleInit();

// Clipboard formats the drop handlers read besides CF_TEXT and CF_HDROP,
// registered on first use; 0 when the system refuses.
CLIPFORMAT AfxGetClipFormatUrl();                  // "UniformResourceLocator": the address of a dragged link
CLIPFORMAT AfxGetClipFormatFileGroupDescriptor();  // "FileGroupDescriptor": names of virtual files (link shortcuts)

// A view of an IDataObject: from a drop, or a snapshot of the clipboard.
// Without an object every query answers FALSE or NULL.
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Takes lpDataObject; with bAutoRelease the reference passes to this
    // object (Release or the destructor releases it), without it the
    // caller keeps it. An object already attached is released first.
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    // Hands the object back without releasing it: a reference this object
    // held (bAutoRelease) passes to the caller.
    LPDATAOBJECT Detach();
    void Release();
    // What is on the clipboard now (OleGetClipboard).
    BOOL AttachClipboard();

    // The formats the object offers, one per GetNextFormat. A target device
    // does not matter to a drop: a ptd the source gives is freed and set to NULL.
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

    // lpFormatEtc, when given, is what is asked for (aspect, index, media),
    // with its cfFormat taken from cfFormat. Without it: the content, any
    // medium (IsDataAvailable, GetData) or global memory (GetGlobalData).
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // The data in a medium the caller frees with ReleaseStgMedium.
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    // The data in global memory of the caller's own, to GlobalFree; NULL
    // when the format is not there as global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

private:
    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = FALSE;
    LPENUMFORMATETC m_lpEnumerator = nullptr;
};

// A window's drop target. Register hands the object to RegisterDragDrop;
// the system then calls its IDropTarget, which the object implements as a
// part of its interface map, so it has one identity and one count like any
// framework COM object. Derived classes answer the virtual functions below;
// their points are in the registered window's client coordinates.
//
// The order of calls, which drop handlers rely on: on DragEnter and on each
// DragOver the scroll test (OnDragScroll) comes first, and only when it does
// not answer DROPEFFECT_SCROLL are OnDragEnter or OnDragOver asked.
// DragLeave calls OnDragLeave. Drop asks OnDragOver once more for the effect
// at the drop point, then OnDropEx, then (when that declines with -1 and the
// effect is not DROPEFFECT_NONE) OnDrop; a drop with no effect is a leave.
// Each answer is fitted to the effects the source allows: the allowed ones
// among its effects; when none is allowed, copy falls back to move and move
// to copy, either of them then to link, and anything else to DROPEFFECT_NONE.
// DROPEFFECT_SCROLL is kept as answered.
//
// The creator owns the object: Release never deletes it. Revoke before the
// window is destroyed (the destructor revokes too), since the system keeps
// the registration, and a pointer to the object, until then.
class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget() = default;
    ~COleDropTarget() override;

    // FALSE when this object already has a window, pWnd has none, or
    // RegisterDragDrop fails (OLE not initialized, the window has a target).
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    // The effect the drop would have here. The base OnDragEnter answers
    // what OnDragOver does, and OnDragOver DROPEFFECT_NONE.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // TRUE when the data was taken.
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // dropDefault is the effect OnDrop would get, dropList what the source
    // allows; the answer is the effect done, or (DROPEFFECT)-1 (the base) to
    // leave the drop to OnDrop.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    // DROPEFFECT_SCROLL, with the effect to show, when the point lies where
    // the window scrolls during a drag; the base never scrolls (DROPEFFECT_NONE).
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    HWND m_hWnd = nullptr;  // the registered window

protected:
    void OnFinalRelease() override {}

private:
    // The answers of the virtual functions, fitted to what the source allows.
    DROPEFFECT DragEnterOrOver(BOOL bEnter, DWORD dwKeyState, POINTL pt, DROPEFFECT dropAllowed);
    DROPEFFECT DropAt(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt, DROPEFFECT dropAllowed);
    void EndDrag();
    CPoint ClientPoint(POINTL pt) const;

    // The data of the drag under way: DragOver is not given it again.
    LPDATAOBJECT m_lpDataObject = nullptr;

    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
        STDMETHOD(DragEnter)(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt, LPDWORD pdwEffect);
        STDMETHOD(DragOver)(DWORD dwKeyState, POINTL pt, LPDWORD pdwEffect);
        STDMETHOD(DragLeave)();
        STDMETHOD(Drop)(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt, LPDWORD pdwEffect);
    END_INTERFACE_PART(DropTarget)
};
