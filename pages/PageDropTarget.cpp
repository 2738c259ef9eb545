/*
 * Handles OLE drag and drop over a page and turns drops into calls on the main frame. DragEnter
 * and DragOver remember the key state, and DragLeave, which is given neither keys nor a point,
 * works from what they stored. Drop hands the data to DropData, which settles the kind of drag,
 * its direction from the last press and its duration, then looks up the configured code and acts
 * on it. An effect of exactly copy, move and link together is not handled: DragEnter and DragOver
 * leave it as it is and Drop refuses it.
 */
#include "pages/PageDropTarget.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "pages/DroppedData.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

char g_szDropFileName[1025] = "";

namespace {

const DWORD kAllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

enum DragKind { kDragLink, kDragText, kDragImage };

// 1 right, 2 left, 3 down, 4 up; no movement and exact diagonals count as right.
int DragDirection(int dx, int dy)
{
    // The signed dx makes this test fail for leftward drags: (30, 12) gives 1 here, while (-30,
    // 12) falls through to the next test and gives 2.
    if (std::abs(dy) < dx)
        return 1;
    if (std::abs(dy) < std::abs(dx) && dx < 0)
        return 2;
    if (std::abs(dx) < dy)
        return 3;
    if (std::abs(dx) < std::abs(dy) && dy < 0)
        return 4;
    return 1;
}

int DragCode(const CMainFrame* pFrame, DragKind kind, int nDirection)
{
    switch (kind) {
    case kDragLink:
        return nDirection == 1 ? pFrame->m_nLinkRight : nDirection == 2 ? pFrame->m_nLinkLeft
                                : nDirection == 3 ? pFrame->m_nLinkDown : pFrame->m_nLinkUp;
    case kDragText:
        return nDirection == 1 ? pFrame->m_nTextRight : nDirection == 2 ? pFrame->m_nTextLeft
                                : nDirection == 3 ? pFrame->m_nTextDown : pFrame->m_nTextUp;
    case kDragImage:
        return nDirection == 1 ? pFrame->m_nImgRight : nDirection == 2 ? pFrame->m_nImgLeft
                                : nDirection == 3 ? pFrame->m_nImgDown : pFrame->m_nImgUp;
    }
    return 0;
}

bool HasText(IDataObject* pDataObj)
{
    FORMATETC fmt = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // QueryGetData asks whether the format is on offer without copying any text. Without a data
    // object the answer is false.
    return pDataObj && pDataObj->QueryGetData(&fmt) == S_OK;
}

BOOL ReadFirstDroppedFile(COleDataObject& data)
{
    HGLOBAL hGlobal = data.GetGlobalData(CF_HDROP);
    if (!hGlobal)
        return FALSE;
    // Emptied first, so that a list that yields no name leaves an empty string and not the name
    // from an earlier drop.
    g_szDropFileName[0] = '\0';
    ::DragQueryFileA(static_cast<HDROP>(hGlobal), 0, g_szDropFileName, sizeof(g_szDropFileName));
    g_szDropFileName[sizeof(g_szDropFileName) - 1] = '\0';
    ::GlobalFree(hGlobal);
    return TRUE;
}

CPoint ClientPointOf(CWnd* pWnd, POINT ptScreen)
{
    CPoint pt(ptScreen);
    if (pWnd && pWnd->m_hWnd)
        ::ScreenToClient(pWnd->m_hWnd, &pt);
    return pt;
}

} // namespace

CPellbrookView* GetActivePageView()
{
    CChildFrame* pChild = g_pMainFrame ? g_pMainFrame->GetActiveChildFrame() : nullptr;
    return pChild ? pChild->m_pView : nullptr;
}

STDMETHODIMP CPageDropTarget::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDropTarget)) {
        *ppvObject = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPageDropTarget::AddRef()
{
    return (ULONG)++m_nRef;
}

// The application owns the object; the count only serves the pages' calls.
STDMETHODIMP_(ULONG) CPageDropTarget::Release()
{
    return (ULONG)--m_nRef;
}

BOOL CPageDropTarget::IsRightButtonGesture(DWORD grfKeyState) const
{
    return (grfKeyState & MK_RBUTTON) && g_pMainFrame &&
           (g_pMainFrame->m_bRMouseDrag || g_pMainFrame->m_bRMouseGesture);
}

STDMETHODIMP CPageDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL, DWORD* pdwEffect)
{
    if (!pdwEffect)
        return E_INVALIDARG;
    // A C++ exception must not cross a COM call, so the four drag handlers swallow it and answer
    // S_OK.
    try {
        if (*pdwEffect == kAllEffects)
            return S_OK;
        m_dwKeyState = grfKeyState;
        if (!IsRightButtonGesture(grfKeyState))
            return S_OK;
        // Asked once here because DragOver gets no data object. With text the effect becomes NONE,
        // under which letting go of the button ends in DragLeave instead of Drop.
        m_bNoText = !HasText(pDataObj);
        *pdwEffect = m_bNoText ? DROPEFFECT_LINK : DROPEFFECT_NONE;
    } catch (...) {
    }
    return S_OK;
}

STDMETHODIMP CPageDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    if (!pdwEffect)
        return E_INVALIDARG;
    try {
        if (*pdwEffect == kAllEffects)
            return S_OK;
        m_dwKeyState = grfKeyState;
        if (!IsRightButtonGesture(grfKeyState))
            return S_OK;
        // The page's drag loop holds the mouse: the view hears the moves
        // itself, so that its scroll or gesture goes on.
        if (CPellbrookView* pView = GetActivePageView()) {
            CPoint ptClient = ClientPointOf(pView, POINT{pt.x, pt.y});
            pView->SendMessage(WM_MOUSEMOVE, (WPARAM)grfKeyState, MAKELPARAM(ptClient.x, ptClient.y));
        }
        *pdwEffect = m_bNoText ? DROPEFFECT_LINK : DROPEFFECT_NONE;
    } catch (...) {
    }
    return S_OK;
}

STDMETHODIMP CPageDropTarget::DragLeave()
{
    try {
        // The button-up is sent for gestures, not for m_bRMouseDrag alone. The page's drag loop
        // holds the mouse, so without this message the view would not learn that the gesture
        // ended.
        if ((m_dwKeyState & MK_RBUTTON) && g_pMainFrame && g_pMainFrame->m_bRMouseGesture) {
            if (CPellbrookView* pView = GetActivePageView()) {
                POINT ptCursor = {0, 0};
                ::GetCursorPos(&ptCursor);
                CPoint ptClient = ClientPointOf(pView, ptCursor);
                pView->SendMessage(WM_RBUTTONUP, (WPARAM)m_dwKeyState, MAKELPARAM(ptClient.x, ptClient.y));
            }
        }
    } catch (...) {
    }
    return S_OK;
}

STDMETHODIMP CPageDropTarget::Drop(IDataObject* pDataObj, DWORD, POINTL pt, DWORD* pdwEffect)
{
    if (!pdwEffect || !pDataObj)
        return E_INVALIDARG;
    if (*pdwEffect == kAllEffects)
        return E_INVALIDARG;
    try {
        return DropData(pDataObj, pt, *pdwEffect);
    } catch (...) {
    }
    return S_OK;
}

HRESULT CPageDropTarget::DropData(IDataObject* pDataObj, POINTL pt, DWORD dwEffect)
{
    CMainFrame* pFrame = g_pMainFrame;
    if (!pFrame)
        return S_OK;
    COleDataObject data;
    // FALSE leaves the reference with the caller: data must not release pDataObj when it is
    // destroyed.
    data.Attach(pDataObj, FALSE);

    DragKind kind = kDragImage;
    CString strText, strTitle;
    // Text is tried first, so a drag with both text and a file counts as text, or as a link if the
    // effect is exactly LINK. A drag without text is handled as an image, even when no file name
    // could be read.
    if (ReadDroppedText(data, strText)) {
        kind = kDragText;
        if (dwEffect == DROPEFFECT_LINK) {
            kind = kDragLink;
            ReadDroppedLinkTitle(data, strTitle);
        }
    } else if (!ReadFirstDroppedFile(data)) {
        CString strMessage;
        LoadLngString(strMessage, IDS_NOT_DROPPED_IMAGE);
        pFrame->SetStatusText(strMessage);
    }

    // The drag runs from the press in the page to where it is dropped.
    CPellbrookView* pView = GetActivePageView();
    CPoint ptDrop = ClientPointOf(pView, POINT{pt.x, pt.y});
    int nDirection = DragDirection(ptDrop.x - pFrame->m_ptLastClick.x, ptDrop.y - pFrame->m_ptLastClick.y);
    BOOL bLong = FALSE;
    if (pView) {
        LARGE_INTEGER liFrequency = CPellbrookView::s_pfnFrequency();
        // With a zero frequency ticks cannot be turned into seconds; the drop then counts as short
        // and its direction decides.
        bLong = liFrequency.QuadPart != 0 &&
                SecondsSinceClick(CPellbrookView::s_pfnNow().QuadPart, pView->m_liLastMouseDown.QuadPart,
                                  liFrequency.QuadPart) > kLongDragSeconds;
    }
    int nCode = DragCode(pFrame, kind, nDirection);

    switch (kind) {
    case kDragLink:
        // A long drag overrides the configured code with a fixed 3. Otherwise 1 goes to the
        // collector, 2 and up to the drag action, and 0 or less does nothing.
        if (bLong)
            pFrame->OnDragText(3, strText);
        else if (nCode == 1)
            pFrame->DropOnCollector(&data, DROPEFFECT_LINK);
        else if (nCode >= 2)
            pFrame->OnDragLink(nCode, strText, strTitle);
        break;
    case kDragText:
        if (bLong)
            pFrame->OnDragText(3, strText);
        else if (nCode == 1)
            pFrame->DropOnCollector(&data, dwEffect);
        else if (nCode >= 2)
            pFrame->OnDragText(nCode, strText);
        break;
    case kDragImage:
        // For images a long drag is treated like code 1. Code 2 refuses the drop, and higher codes
        // pass no file name along: it is left in g_szDropFileName.
        if (bLong || nCode == 1)
            pFrame->DropOnCollector(&data, dwEffect);
        else if (nCode == 2)
            return E_INVALIDARG;
        else if (nCode > 2)
            pFrame->OnDragImage(nCode);
        break;
    }
    return S_OK;
}
