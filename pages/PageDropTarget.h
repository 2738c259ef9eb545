// CPageDropTarget: the drop target every page gets in place of its own. It
// keeps right-button scrolling and gestures going while the page runs a
// drag, and turns short drags of links, text and images inside a page into
// the configured drag actions, by kind and direction.
//
// One instance for the program, owned by the application object: Release
// never deletes it. Points are screen points, as the system gives them.
#pragma once

#include "win/Ole.h"

// The first file of a dropped file list (an image the page dragged).
extern char g_szDropFileName[1025];

class CPellbrookView;

class CPageDropTarget : public IDropTarget {
public:
    CPageDropTarget() = default;
    virtual ~CPageDropTarget() = default;
    CPageDropTarget(const CPageDropTarget&) = delete;
    CPageDropTarget& operator=(const CPageDropTarget&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    STDMETHOD(DragLeave)() override;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    LONG m_nRef = 0;
    DWORD m_dwKeyState = 0;  // MK_ flags of the last DragEnter or DragOver
    BOOL m_bNoText = FALSE;  // the right-button drag under way carries no CF_TEXT

    // Drags longer than this, from the press in the page, are opened as text.
    static constexpr double kLongDragSeconds = 3.0;

private:
    // TRUE when the drag is the user's right-button scroll or gesture.
    BOOL IsRightButtonGesture(DWORD grfKeyState) const;
    HRESULT DropData(IDataObject* pDataObj, POINTL pt, DWORD dwEffect);
};

// The view of the active page; NULL when no page is open.
CPellbrookView* GetActivePageView();
