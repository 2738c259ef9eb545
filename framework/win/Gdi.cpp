/*
 * Wraps GDI handles and device contexts in C++ objects and keeps, per thread, maps from handle to
 * wrapper. Create functions pass a new handle to Attach, which makes the wrapper its owner; Detach
 * gives the handle up, and destroying an owner deletes it. FromHandle goes the other way: it
 * answers with the owner if the thread has one, else with a temporary wrapper that DeleteTempMap
 * later frees without touching the handle. The drawing calls forward to the DC, and SelectObject
 * returns the previous object through the same lookup. The window DCs detach in their own
 * destructors, because their handles must be released rather than deleted.
 */
#include "win/Gdi.h"

#include "win/WinApp.h"

#include <cstddef>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// What a thread keeps of GDI wrappers: the objects that own handles, and the
// temporary wrappers FromHandle made for handles nobody owns.
struct GdiThreadState {
    // Entered by Attach and removed by Detach. The map does not own these wrappers, so clearing
    // the state never deletes them.
    std::unordered_map<HGDIOBJ, CGdiObject*> permanentObjects;
    // These wrappers belong to the map: made by FromHandle, deleted by FreeTemporaryObjects.
    std::unordered_map<HGDIOBJ, CGdiObject*> temporaryObjects;
    // Temporaries replaced in the map by a wrapper of another class for the
    // same handle; a caller may still hold them, so they go at idle too.
    std::vector<CGdiObject*> displacedObjects;
    std::unordered_map<HDC, CDC*> permanentDCs;
    std::unordered_map<HDC, CDC*> temporaryDCs;

    void FreeTemporaryObjects()
    {
        // The maps are emptied by swap before the first delete, so nothing reached from a
        // destructor can find a wrapper that is about to go.
        std::unordered_map<HGDIOBJ, CGdiObject*> temps;
        temps.swap(temporaryObjects);
        std::vector<CGdiObject*> displaced;
        displaced.swap(displacedObjects);
        for (auto& entry : temps)
            displaced.push_back(entry.second);
        for (CGdiObject* pObject : displaced) {
            pObject->m_hObject = nullptr;   // a wrapper never deletes the handle
            delete pObject;
        }
    }

    void FreeTemporaryDCs()
    {
        std::unordered_map<HDC, CDC*> temps;
        temps.swap(temporaryDCs);
        for (auto& entry : temps) {
            // ~CDC would call DeleteDC on a handle still set here, and a temporary only borrows
            // its DC.
            entry.second->m_hDC = nullptr;
            delete entry.second;
        }
    }
};

// The state lives on the heap behind a plain pointer: a GDI object of static
// storage is destroyed after the thread's thread_local objects, and must
// then find no state rather than a destroyed one.
thread_local GdiThreadState* t_pGdiState = nullptr;

// Holds no data; its destructor is the thread-exit hook that frees the state.
struct GdiThreadStateOwner {
    ~GdiThreadStateOwner()
    {
        GdiThreadState* pState = t_pGdiState;
        // Cleared before the cleanup, so that a Detach from here on sees no state and skips the
        // maps.
        t_pGdiState = nullptr;
        if (pState) {
            pState->FreeTemporaryObjects();
            pState->FreeTemporaryDCs();
            delete pState;
        }
    }
};

// For Detach and DeleteTempMap, which have nothing to do when no state exists and must not create
// one. May return null.
GdiThreadState* PeekState()
{
    return t_pGdiState;
}

GdiThreadState& State()
{
    // The first call on a thread constructs the owner, and that is what registers the cleanup at
    // thread exit.
    static thread_local GdiThreadStateOwner owner;
    if (!t_pGdiState)
        t_pGdiState = new GdiThreadState;
    return *t_pGdiState;
}

// A null wrapper counts as a null handle, so callers may pass a null object pointer straight on to
// GDI.
HGDIOBJ SafeHandle(const CGdiObject* pObject)
{
    return pObject ? pObject->m_hObject : nullptr;
}

HDC SafeHdc(const CDC* pDC)
{
    return pDC ? pDC->m_hDC : nullptr;
}

// A wrapper of the class that matches the handle's kind, so that a caller
// that casts the CGdiObject* it got to the kind it selected gets that class.
CGdiObject* NewWrapperFor(HGDIOBJ hObject)
{
    switch (::GetObjectType(hObject)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return new CPen;
    case OBJ_BRUSH:
        return new CBrush;
    case OBJ_FONT:
        return new CFont;
    case OBJ_BITMAP:
        return new CBitmap;
    case OBJ_REGION:
        return new CRgn;
    // Other kinds, such as a palette, and handles the system does not recognise get the plain base
    // class.
    default:
        return new CGdiObject;
    }
}

} // namespace

// ---- CGdiObject --------------------------------------------------------------

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// Looks for an owner first, then for an existing temporary, and only then makes one, so repeated
// calls give the same pointer until the temporaries are freed. Callers must not keep the result
// beyond that.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    // HGDI_ERROR is what a failed region selection returns; it must not enter the map as if it
    // were an object.
    if (!hObject || hObject == HGDI_ERROR)
        return nullptr;
    GdiThreadState& st = State();
    auto perm = st.permanentObjects.find(hObject);
    if (perm != st.permanentObjects.end())
        return perm->second;
    auto temp = st.temporaryObjects.find(hObject);
    if (temp != st.temporaryObjects.end())
        return temp->second;
    CGdiObject* pTemp = NewWrapperFor(hObject);
    pTemp->m_hObject = hObject;
    st.temporaryObjects[hObject] = pTemp;
    return pTemp;
}

// Like FromHandle, but the wrapper found must really be a T. Handle values get reused: if a pen
// was wrapped, then deleted, and its value now names a font, CFont::FromHandle finds a CPen, the
// cast fails, and a new CFont takes its place in the map.
template <class T>
T* CGdiObject::FromHandleAs(HGDIOBJ hObject)
{
    if (!hObject || hObject == HGDI_ERROR)
        return nullptr;
    GdiThreadState& st = State();
    auto perm = st.permanentObjects.find(hObject);
    if (perm != st.permanentObjects.end()) {
        // An owner of another class keeps its entry; the caller gets a temporary T beside it.
        if (T* pOwner = dynamic_cast<T*>(perm->second))
            return pOwner;
    }
    auto temp = st.temporaryObjects.find(hObject);
    if (temp != st.temporaryObjects.end()) {
        if (T* pTemp = dynamic_cast<T*>(temp->second))
            return pTemp;
        // Saved before the erase, which invalidates the iterator.
        st.displacedObjects.push_back(temp->second);
        st.temporaryObjects.erase(temp);
    }
    T* pTemp = new T;
    pTemp->m_hObject = hObject;
    st.temporaryObjects[hObject] = pTemp;
    return pTemp;
}

// Frees the wrappers only; the handles live on. Pointers obtained earlier from FromHandle for
// unowned handles dangle after this.
void CGdiObject::DeleteTempMap()
{
    if (GdiThreadState* pState = PeekState())
        pState->FreeTemporaryObjects();
}

// Refuses a null handle, so a failed GDI create call turns into FALSE in the Create functions. It
// also refuses when a handle is already held: call DeleteObject or Detach before reusing a
// wrapper.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    // If another wrapper already holds this handle, the newer one takes over the map entry.
    State().permanentObjects[hObject] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    if (!hObject)
        return nullptr;
    m_hObject = nullptr;
    if (GdiThreadState* pState = PeekState()) {
        auto it = pState->permanentObjects.find(hObject);
        // The entry may belong to a later wrapper. Two CBrush objects made for the same system
        // colour hold one handle; the second owns the entry, and detaching the first must leave it
        // there.
        if (it != pState->permanentObjects.end() && it->second == this)
            pState->permanentObjects.erase(it);
    }
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the map has forgotten the handle before the system can give its value
    // to a new object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return m_hObject ? ::GetObject(m_hObject, nCount, lpObject) : 0;
}

// ---- pens, brushes, fonts, bitmaps, regions ---------------------------------

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CPen* CPen::FromHandle(HPEN hPen)
{
    return FromHandleAs<CPen>(hPen);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Attach(::CreateSolidBrush(crColor));
}

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    // The system owns this brush and hands out the same handle for the same index, so several
    // wrappers may hold it at once.
    return Attach(::GetSysColorBrush(nIndex));
}

CBrush* CBrush::FromHandle(HBRUSH hBrush)
{
    return FromHandleAs<CBrush>(hBrush);
}

// Returns FALSE if the system refuses the query; ncm then holds nothing usable.
BOOL AfxGetNonClientMetrics(NONCLIENTMETRICS& ncm)
{
    ZeroMemory(&ncm, sizeof(ncm));
    ncm.cbSize = sizeof(ncm);
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0))
        return TRUE;
#if WINVER >= 0x0600
    ZeroMemory(&ncm, sizeof(ncm));
    // The structure grew by this last member in Windows Vista, and older systems reject the larger
    // size. The retry passes the size up to that member, which stays zero from the ZeroMemory.
    ncm.cbSize = offsetof(NONCLIENTMETRICS, iPaddedBorderWidth);
    return ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0);
#else
    return FALSE;
#endif
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    return Attach(::CreateFontIndirect(lpLogFont));
}

// nPointSize is in tenths of a point: 90 means 9 points, and at 96 dots per inch 96 * 90 / 720
// gives 12 pixels, so lfHeight is -12 when a logical unit is one pixel. Without pDC the screen's
// resolution is used.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and always terminates; longer names are cut.
    if (lpszFaceName)
        lstrcpyn(lf.lfFaceName, lpszFaceName, LF_FACESIZE);

    HDC hDC = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // Tenths of a point to device pixels, then to the DC's logical units; a
    // negative height asks for the character height, not the cell.
    POINT pt = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), nPointSize, 720)};
    // DPtoLP also applies the window origin. Converting device point 0 too and subtracting leaves
    // the length alone: with an origin of 100, 12 becomes 112 and 0 becomes 100, and the
    // difference is 12 again.
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &pt, 1);
    ::DPtoLP(hDC, &ptOrg, 1);
    lf.lfHeight = -std::abs(pt.y - ptOrg.y);
    // Only the screen DC fetched above is released; the caller's DC stays the caller's.
    if (!pDC)
        ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateMenuFont()
{
    NONCLIENTMETRICS ncm;
    return AfxGetNonClientMetrics(ncm) && CreateFontIndirect(&ncm.lfMenuFont);
}

BOOL CFont::CreateMessageFont()
{
    NONCLIENTMETRICS ncm;
    return AfxGetNonClientMetrics(ncm) && CreateFontIndirect(&ncm.lfMessageFont);
}

CFont* CFont::FromHandle(HFONT hFont)
{
    return FromHandleAs<CFont>(hFont);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)));
}

// The bitmap takes the colour format of what pDC draws on. A fresh memory DC holds a monochrome
// bitmap, so pass the window's DC to get colour.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    if (!pDC)
        return FALSE;
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap)
{
    return FromHandleAs<CBitmap>(hBitmap);
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect)
{
    return Attach(::CreateRectRgnIndirect(lpRect));
}

// The result replaces the contents of this region, which must already have been created. pRgn2 may
// be null for RGN_COPY, which uses one source.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    return ::CombineRgn((HRGN)m_hObject, (HRGN)SafeHandle(pRgn1), (HRGN)SafeHandle(pRgn2), nCombineMode);
}

CRgn* CRgn::FromHandle(HRGN hRgn)
{
    return FromHandleAs<CRgn>(hRgn);
}

// ---- CDC ---------------------------------------------------------------------

CDC::~CDC()
{
    // Reached with a handle only for DCs this object should delete. The window DC classes have
    // detached by now, since a derived destructor runs before this one.
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    GdiThreadState& st = State();
    auto perm = st.permanentDCs.find(hDC);
    if (perm != st.permanentDCs.end())
        return perm->second;
    auto temp = st.temporaryDCs.find(hDC);
    if (temp != st.temporaryDCs.end())
        return temp->second;
    CDC* pTemp = new CDC;
    pTemp->m_hDC = hDC;
    st.temporaryDCs[hDC] = pTemp;
    return pTemp;
}

void CDC::DeleteTempMap()
{
    if (GdiThreadState* pState = PeekState())
        pState->FreeTemporaryDCs();
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = hDC;
    State().permanentDCs[hDC] = this;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hDC = m_hDC;
    if (!hDC)
        return nullptr;
    m_hDC = nullptr;
    if (GdiThreadState* pState = PeekState()) {
        auto it = pState->permanentDCs.find(hDC);
        // As in CGdiObject::Detach, an entry taken over by another wrapper is left alone.
        if (it != pState->permanentDCs.end() && it->second == this)
            pState->permanentDCs.erase(it);
    }
    return hDC;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // A null pDC gives a memory DC compatible with the screen.
    return Attach(::CreateCompatibleDC(SafeHdc(pDC)));
}

int CDC::SaveDC()
{
    return ::SaveDC(m_hDC);
}

BOOL CDC::RestoreDC(int nSavedDC)
{
    return ::RestoreDC(m_hDC, nSavedDC);
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    return ::SetTextColor(m_hDC, crColor);
}

COLORREF CDC::SetBkColor(COLORREF crColor)
{
    return ::SetBkColor(m_hDC, crColor);
}

int CDC::SetBkMode(int nBkMode)
{
    return ::SetBkMode(m_hDC, nBkMode);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    // Stays (0, 0) if the call fails, so the result is defined in either case.
    POINT old = {0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

// Returns the pen that was selected before, to be selected back when drawing is done. If nobody on
// this thread owns it the result is a temporary wrapper, so put it back before the temporaries are
// freed. Null means the selection failed. The brush, font and bitmap versions work the same way.
CPen* CDC::SelectObject(CPen* pPen)
{
    return CPen::FromHandle((HPEN)::SelectObject(m_hDC, SafeHandle(pPen)));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, SafeHandle(pBrush)));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return CFont::FromHandle((HFONT)::SelectObject(m_hDC, SafeHandle(pFont)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, SafeHandle(pBitmap)));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    HGDIOBJ hObject = SafeHandle(pObject);
    HGDIOBJ hOld = ::SelectObject(m_hDC, hObject);
    // For a region the system answers with the region type, not an object.
    if (::GetObjectType(hObject) == OBJ_REGION)
        return nullptr;
    // The class is unknown here, so the untyped lookup picks it from the handle's kind.
    return CGdiObject::FromHandle(hOld);
}

int CDC::SelectObject(CRgn* pRgn)
{
    // The returned value is a region type such as SIMPLEREGION, not a handle, hence the cast to a
    // number.
    return (int)(INT_PTR)::SelectObject(m_hDC, SafeHandle(pRgn));
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

int CDC::GetClipBox(LPRECT lpRect) const
{
    return ::GetClipBox(m_hDC, lpRect);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}

// A null pRgn removes the clip region, so drawing is no longer clipped by it.
int CDC::SelectClipRgn(CRgn* pRgn)
{
    return ::SelectClipRgn(m_hDC, (HRGN)SafeHandle(pRgn));
}

int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    return ::ExtSelectClipRgn(m_hDC, (HRGN)SafeHandle(pRgn), nMode);
}

// Fills by drawing no text with an opaque background, which needs no brush. The DC's background
// colour is borrowed for that and put back afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    CRect rc(lpRect);
    // Swaps the edges of a rectangle given right to left or bottom to top.
    rc.NormalizeRect();
    COLORREF clrOld = ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    // CLR_INVALID means setting the colour failed, so there is no old colour to restore.
    if (clrOld != CLR_INVALID)
        ::SetBkColor(m_hDC, clrOld);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    CRect rc(x, y, x + cx, y + cy);
    FillSolidRect(&rc, clr);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FillRect(m_hDC, lpRect, (HBRUSH)SafeHandle(pBrush));
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FrameRect(m_hDC, lpRect, (HBRUSH)SafeHandle(pBrush));
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// Draws four one-pixel strips inside the rectangle. For 10 by 5 at (0, 0), the top strip covers x
// 0 to 8 and the left one y 0 to 3, while the right and bottom strips run full length. The corners
// (9, 0) and (0, 4) therefore take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size = {0, 0};
    ::GetTextExtentPoint32(m_hDC, lpszString, nCount, &size);
    return size;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, SafeHdc(pSrcDC), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, SafeHdc(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}

// ---- window DCs ----------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd))
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint releases the DC itself. Detaching first drops the map entry and leaves ~CDC nothing
    // to delete.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd))
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // Null when GetDC failed, and then there is nothing to release. Detaching also keeps ~CDC from
    // calling DeleteDC on a DC that must go back through ReleaseDC.
    if (HDC hDC = Detach())
        ::ReleaseDC(m_hWnd, hDC);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (HDC hDC = Detach())
        ::ReleaseDC(m_hWnd, hDC);
}

// ---- cursor and icons ------------------------------------------------------------

CWaitCursor::CWaitCursor() : m_hCursorPrev(::SetCursor(::LoadCursor(nullptr, IDC_WAIT)))
{
}

// Puts back the cursor the constructor replaced, so nested objects unwind in the right order.
CWaitCursor::~CWaitCursor()
{
    ::SetCursor(m_hCursorPrev);
}

// Asks for 16 by 16 explicitly, where LoadIcon would give the system's standard icon size. The
// icon is not loaded as shared, so the caller owns it and ends it with DestroyIcon. Null if
// loading fails.
HICON AfxLoadIcon16(UINT nIDResource)
{
    return (HICON)::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource), IMAGE_ICON, 16, 16,
                              LR_DEFAULTCOLOR);
}
