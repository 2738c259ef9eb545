// The built-in engine's life (made, created, destroyed), its window
// procedure and what the browser interface answers about it. The rest of
// the engine lives by concern in the other Builtin*.cpp files.

#include "engine/BuiltinEngineInternal.h"

#include "engine/core/Charset.h"

#include <shlobj.h>

using namespace kvengine;
using namespace kvbuiltin;

namespace {

const char kWindowClass[] = "KorvaloBuiltinPage";

// The travel log over the engine's history; answers nothing once the engine is gone.
class CBuiltinTravelLog : public IPageTravelLog {
public:
    // The log shares a cell holding the engine's address rather than the engine itself. The
    // engine's destructor sets that cell to NULL, so a log the caller still keeps answers 0, FALSE
    // or E_FAIL and never touches freed memory.
    explicit CBuiltinTravelLog(std::shared_ptr<CBuiltinEngine*> pEngine) : m_pEngine(std::move(pEngine)) {}

    long GetCount(DWORD flags) override { return *m_pEngine ? (*m_pEngine)->GetTravelCount(flags) : 0; }
    BOOL GetEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) override
    {
        return *m_pEngine ? (*m_pEngine)->GetTravelEntry(flags, index, pTitle, pUrl) : FALSE;
    }
    HRESULT TravelTo(long nOffset) override { return *m_pEngine ? (*m_pEngine)->TravelTo(nOffset) : E_FAIL; }

private:
    std::shared_ptr<CBuiltinEngine*> m_pEngine;
};

}  // namespace

// ---- the engine ---------------------------------------------------------------------------

CBuiltinEngine::CBuiltinEngine() : m_pSelf(std::make_shared<CBuiltinEngine*>(this)) {}

// The order counts. The shared cell is cleared first, so travel logs already handed out stop
// reaching in while the rest is taken down. The window goes next, because its last messages still
// use the members.
CBuiltinEngine::~CBuiltinEngine()
{
    *m_pSelf = nullptr;
    // This runs WM_NCDESTROY, which clears m_hWnd, so the DetachPage below finds no window and
    // fires no "unload" from a dying engine.
    Destroy();
    CancelAll();
    DetachPage();
    VariantClear(&m_dialogArguments);
    if (m_pOpener)
        m_pOpener->Release();
}

// Cuts the page loose from this engine without releasing it: m_pPage keeps pointing at it, and
// document objects may hold it longer still.
void CBuiltinEngine::DetachPage()
{
    if (!m_pPage)
        return;
    // The local reference keeps the scripts alive while the unload handlers run, whatever those do
    // to the page. CloseAll comes after the event, as closed scripts could not handle it.
    if (std::shared_ptr<CPageScripts> pScripts = m_pPage->pScripts) {
        m_pParse.reset();
        if (m_hWnd)
            pScripts->FireWindowEvent(m_pPage->pDocument.get(), "unload");
        pScripts->CloseAll();
    }
    // Cleared only after the unload handlers, which may still need the window. From here on the
    // page's objects find no view.
    m_pPage->pView = nullptr;
    for (auto& p : m_pPage->frames)
        p->Detach();
    m_view.SetPage(nullptr);
}

// Needs an event sink and no window yet; pHost is not checked and may be NULL. After FALSE the
// engine has no new window, and Create can be called again once the cause is gone.
BOOL CBuiltinEngine::Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost)
{
    if (m_hWnd || !pEvents)
        return FALSE;
    HINSTANCE hInstance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // The window class is registered once per process, by the first engine that finds it missing.
    // Later ones skip this block.
    if (!::GetClassInfoExA(hInstance, kWindowClass, &wc)) {
        wc.cbSize = sizeof wc;
        // Without this style Windows sends no WM_LBUTTONDBLCLK, and m_bDoubleClick would stay
        // false.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &CBuiltinEngine::WndProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!::RegisterClassExA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return FALSE;
    }
    // Set before CreateWindowExA, which sends messages into WndProc before it returns; handlers
    // that run then already find both pointers.
    m_pEvents = pEvents;
    m_pHost = pHost;
    // A new window has no bars and no layout yet.
    for (ScrollBarState& bar : m_bars)
        bar = ScrollBarState();
    // No client area measures -1 by -1, so this size cannot be mistaken for that of a finished
    // layout.
    m_szLayout = SIZE{-1, -1};
    m_bLayoutDirty = false;
    m_bPaintPending = false;
    HWND hWnd = ::CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, hWndParent,
                                  (HMENU)(UINT_PTR)nID, hInstance, this);
    if (!hWnd) {
        m_pEvents = nullptr;
        m_pHost = nullptr;
        return FALSE;
    }
    ReadDownloadControl();
    return TRUE;
}

void CBuiltinEngine::Destroy()
{
    // m_hWnd is not cleared here but in WM_NCDESTROY, which DestroyWindow sends before it returns.
    // A second call therefore does nothing.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

void CBuiltinEngine::MoveWindow(const RECT& rect)
{
    if (m_hWnd)
        ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void CBuiltinEngine::Focus()
{
    if (m_hWnd)
        ::SetFocus(m_hWnd);
}

// TRUE means the message has already been translated and dispatched here, so the caller must not
// dispatch it again. Only key presses aimed at the engine's own window are considered.
BOOL CBuiltinEngine::TranslateAccelerator(MSG* pMsg)
{
    if (!m_hWnd || !pMsg || pMsg->hwnd != m_hWnd || pMsg->message != WM_KEYDOWN)
        return FALSE;
    bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    bool handled = false;
    switch (pMsg->wParam) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
    case VK_LEFT: case VK_RIGHT: case VK_SPACE: case VK_BACK: case VK_DELETE:
        // With Ctrl held these keys are left to the caller: Home is taken here, Ctrl+Home is not.
        handled = !ctrl;
        break;
    case 'A': case 'C': case 'X': case 'V':
        // The edit keys belong to a focused form box; otherwise they are the frame's commands.
        handled = ctrl && FocusedTextControl(nullptr, nullptr);
        break;
    default:
        break;
    }
    if (!handled)
        return FALSE;
    ::TranslateMessage(pMsg);
    ::DispatchMessageA(pMsg);
    return TRUE;
}

// ---- properties -----------------------------------------------------------------------------

CString CBuiltinEngine::GetLocationURL()
{
    if (!m_pPage)
        return CString();
    return CString(m_pPage->pDocument->Url().c_str());
}

CString CBuiltinEngine::GetLocationName()
{
    if (!m_pPage)
        return CString();
    // A page without a title is named by its address. An exception on the way, such as running out
    // of memory, gives an empty name instead of reaching the caller.
    try {
        std::string title = m_pPage->pDocument->Title();
        return title.empty() ? GetLocationURL() : PageText(title);
    } catch (...) {
        return CString();
    }
}

PagePtr<IPageDocument> CBuiltinEngine::GetDocument()
{
    return m_pPage ? MakeBuiltinDocument(m_pPage, m_pPage->pDocument.get()) : nullptr;
}

long CBuiltinEngine::GetWidth()
{
    RECT rc;
    return m_hWnd && ::GetWindowRect(m_hWnd, &rc) ? rc.right - rc.left : 0;
}

long CBuiltinEngine::GetHeight()
{
    RECT rc;
    return m_hWnd && ::GetWindowRect(m_hWnd, &rc) ? rc.bottom - rc.top : 0;
}

HRESULT CBuiltinEngine::SetWidth(long cx)
{
    // The other dimension is read back and passed on unchanged; the zero position is ignored
    // because of SWP_NOMOVE.
    if (!m_hWnd || cx < 0)
        return E_FAIL;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, (int)cx, (int)GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT CBuiltinEngine::SetHeight(long cy)
{
    if (!m_hWnd || cy < 0)
        return E_FAIL;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, (int)GetWidth(), (int)cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

PagePtr<IPageTravelLog> CBuiltinEngine::GetTravelLog()
{
    try {
        return std::make_shared<CBuiltinTravelLog>(m_pSelf);
    } catch (...) {
        return nullptr;
    }
}

// Counts the entries on one side of the current one, which itself is not counted. With 5 entries
// and index 1, back gives 1 and forward gives 5 - 1 - 1 = 3. Back wins when both flags are set;
// with neither flag the count is 0.
long CBuiltinEngine::GetTravelCount(DWORD flags) const
{
    if (m_nHistoryIndex < 0)
        return 0;
    if (flags & TLEF_RELATIVE_BACK)
        return m_nHistoryIndex;
    if (flags & TLEF_RELATIVE_FORE)
        return (long)m_history.size() - 1 - m_nHistoryIndex;
    return 0;
}

BOOL CBuiltinEngine::GetTravelEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) const
{
    if (index < 0 || index >= GetTravelCount(flags))
        return FALSE;
    // Index 0 is the nearest entry on either side. At history index 3 of 5 entries, back 0 is
    // entry 2, back 2 is entry 0 and forward 0 is entry 4. The check against the count above keeps
    // the result inside the history.
    long at = (flags & TLEF_RELATIVE_BACK) ? m_nHistoryIndex - 1 - index : m_nHistoryIndex + 1 + index;
    const HistoryEntry& e = m_history[(size_t)at];
    if (pTitle)
        *pTitle = e.title.IsEmpty() ? CString(e.url.c_str()) : e.title;
    if (pUrl)
        *pUrl = e.url.c_str();
    return TRUE;
}

// ---- the window ---------------------------------------------------------------------------------

LRESULT CALLBACK CBuiltinEngine::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CBuiltinEngine* pThis;
    if (msg == WM_NCCREATE) {
        pThis = (CBuiltinEngine*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)pThis);
        // Stored here because CreateWindowExA has not returned yet, and OnMessage hands m_hWnd,
        // not its own parameter, to the default procedure.
        pThis->m_hWnd = hWnd;
    } else {
        pThis = (CBuiltinEngine*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    }
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no engine to go to.
    if (!pThis)
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    // The last message of the window, however it was destroyed, by Destroy, by a script or along
    // with its parent. The engine object lives on without a window, so pending work is dropped
    // here.
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        pThis->m_hWnd = nullptr;
        pThis->FreeOffscreen();
        pThis->CancelAll();
        ++pThis->m_nGeneration;
        pThis->m_bBusy = false;
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    }
    // A C++ exception must not unwind through the system code that called this procedure; the
    // message then counts as answered with 0.
    try {
        return pThis->OnMessage(msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CBuiltinEngine::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        // PrintWindow and the like: the page drawn into their DC, whatever covers the window.
        PaintInto((HDC)wParam);
        return 0;
    // Claims the background is erased, so that Windows does not fill it before WM_PAINT draws the
    // page.
    case WM_ERASEBKGND:
        return 1;
    case WM_REDRAW_BARS:
        RedrawBars();
        return 0;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (lines == WHEEL_PAGESCROLL) {
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            // A page is the client height less one kLineStep, so a strip of the old view stays
            // visible. A positive delta scrolls up.
            ScrollBy(0, delta > 0 ? -(rc.bottom - kLineStep) : rc.bottom - kLineStep);
        } else {
            // Multiplying before dividing keeps the small steps of fine wheels. A full notch of
            // 120 with 3 lines scrolls 3 * (kLineStep / 2); a delta of 40 still scrolls kLineStep
            // / 2.
            ScrollBy(0, -delta * (int)lines * (kLineStep / 2) / WHEEL_DELTA);
        }
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown((UINT)wParam);
        return 0;
    case WM_KEYUP:
        FireKeyEvent("keyup", (UINT)wParam);
        return 0;
    case WM_CHAR:
        OnChar((UINT)wParam);
        return 0;
    case WM_GETDLGCODE:
        // Tab moves between the page's controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        m_bDoubleClick = msg == WM_LBUTTONDBLCLK;
        // The casts through short keep the sign: with the mouse captured, a point left of the
        // window comes as 65531 and must be read as -5.
        OnMouseDown((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam), wParam);
        return 0;
    case WM_MOUSELEAVE:
        m_bTrackingLeave = false;
        HoverElement(nullptr, kNoNode, -1, -1);
        return 0;
    case WM_LBUTTONUP:
        // The click is judged before the capture goes (losing it ends a selection drag).
        OnMouseUp((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        // The handlers of the click may have destroyed the window, so m_hWnd is checked again.
        if (m_hWnd && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        FireMouseEvent(msg == WM_RBUTTONDOWN ? "mousedown" : "mouseup", (int)(short)LOWORD(lParam),
                       (int)(short)HIWORD(lParam), 2);
        break;  // the default procedure makes the context menu message of the button's release
    case WM_CONTEXTMENU:
        // The default procedure makes this of a right-button release (and of
        // Shift+F10): the page's handlers first, then the engine's own menu.
        if (OnContextMenu(lParam)) {
            POINT pt = {(int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)};
            // The position -1, -1 means the menu was asked for by keyboard; it then opens at the
            // client area's corner. Other positions are screen coordinates and need converting.
            if (pt.x == -1 && pt.y == -1) {
                pt.x = pt.y = 0;
            } else {
                ::ScreenToClient(m_hWnd, &pt);
            }
            ShowContextMenu(pt.x, pt.y);
        }
        return 0;
    case WM_CAPTURECHANGED:
        m_bSelecting = false;
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursor(nullptr, m_hoverLink != kNoNode ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_SHOW_CANCELLED_PAGE:
        ShowCancelledPage();
        return 0;
    case WM_TIMER:
        if (m_pPage && m_pPage->pScripts) {
            // A timer's script can make the engine drop this page or close the window. The local
            // reference keeps the page alive through the call, and m_hWnd is tested after it.
            CBuiltinPagePtr pPage = m_pPage;
            if (!pPage->pScripts->OnTimer((UINT_PTR)wParam) && m_hWnd)
                ::KillTimer(m_hWnd, (UINT_PTR)wParam);  // a timer of a page that went
        } else {
            ::KillTimer(m_hWnd, (UINT_PTR)wParam);
        }
        return 0;
    case WM_SCRIPT_CLOSE:
        ::DestroyWindow(m_hWnd);
        return 0;
    case WM_SCRIPT_RELOAD:
        Refresh2(REFRESH_NORMAL);
        return 0;
    case WM_SCRIPT_TRAVEL:
        // The cast through LONG_PTR keeps a negative offset negative.
        TravelTo((long)(LONG_PTR)wParam);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}
