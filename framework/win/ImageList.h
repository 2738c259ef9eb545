// CImageList: a C++ object attached to an image list handle.
//
// A CImageList that creates or attaches a list owns it: it is entered in
// this thread's permanent map and destroys the list with itself. A list the
// system keeps (the shell's icon list) is attached for the wrappers' sake and
// detached before the object goes. FromHandle on a list nobody owns gives a
// temporary wrapper from this thread's temporary map; DeleteTempMap frees the
// wrappers but never the lists.
#pragma once

#include "base/Object.h"
#include "win/Geometry.h"

class CBitmap;
class CDC;
class CWnd;

class CImageList : public CObject {
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;   // destroys an owned list
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;

    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    // ---- handles
    static CImageList* FromHandle(HIMAGELIST hImageList);           // the owner, or a temporary
    static CImageList* FromHandlePermanent(HIMAGELIST hImageList);  // NULL when no object owns it
    static void DeleteTempMap();
    BOOL Attach(HIMAGELIST hImageList);   // FALSE when hImageList is NULL or this already owns one
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    // ---- creation; FALSE when this already owns a list
    // nFlags: ILC_COLOR* and ILC_MASK.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A strip of images cx wide from bitmap resource nBitmapID of
    // AfxGetResourceHandle(); crMask is the transparent colour (CLR_NONE: none).
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);

    // ---- images
    int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
    // The size of one image; FALSE (and 0 x 0) without a list.
    BOOL GetIconSize(int& cx, int& cy) const
    {
        cx = cy = 0;
        return m_hImageList && ::ImageList_GetIconSize(m_hImageList, &cx, &cy);
    }
    // Each adds the images of a strip and returns the first one's index, or -1.
    // The masked form turns crMask transparent; the system blackens those
    // pixels in pbmImage itself.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(CBitmap* pbmImage, COLORREF crMask);
    int Add(HICON hIcon) { return ::ImageList_AddIcon(m_hImageList, hIcon); }
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    int Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    BOOL Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }   // -1: all
    // A new icon the caller destroys, or NULL.
    HICON ExtractIcon(int nImage) { return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    COLORREF SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }

    // ---- dragging: one drag image per process, started from a list
    BOOL BeginDrag(int nImage, CPoint ptHotSpot)
    {
        return ::ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
    }
    // point is relative to pWndLock's window rectangle; NULL locks the desktop.
    static BOOL DragEnter(CWnd* pWndLock, CPoint point);
    static BOOL DragMove(CPoint pt) { return ::ImageList_DragMove(pt.x, pt.y); }
    static BOOL DragShowNolock(BOOL bShow) { return ::ImageList_DragShowNolock(bShow); }
    static BOOL DragLeave(CWnd* pWndLock);
    static void EndDrag() { ::ImageList_EndDrag(); }
};
