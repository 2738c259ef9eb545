// The built-in engine's source window: a page's source as it came, read-only.
//
// Each window runs on a thread of its own, with its own message loop. On the
// program's thread its keys would first pass the main window's accelerators
// (Ctrl+C would copy from the page); and no thread waits for it, so an open
// source window never keeps the program from closing.

#include "engine/BuiltinDocument.h"

#include "engine/core/Charset.h"

#include <new>

using namespace kvengine;

namespace {

const char kSourceClass[] = "KorvaloPageSource";
const int kEditId = 1;

struct CSourceWindowData {
    HFONT hFont = nullptr;
};

std::wstring EditText(std::string_view utf8)
{
    // The edit control breaks lines only at CR LF.
    std::wstring w;
    w.reserve(utf8.size() + utf8.size() / 16);
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp == '\r' || cp == '\n') {
            if (cp == '\r' && i < utf8.size() && utf8[i] == '\n')
                ++i;
            w += L"\r\n";
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            w += (wchar_t)(0xD800 + (cp >> 10));
            w += (wchar_t)(0xDC00 + (cp & 0x3FF));
        } else {
            w += (wchar_t)(cp ? cp : 0xFFFD);  // a NUL would end the text
        }
    }
    return w;
}

LRESULT CALLBACK SourceWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* pData = (CSourceWindowData*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    switch (msg) {
    case WM_CREATE: {
        auto* pText = (const std::wstring*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        pData = new (std::nothrow) CSourceWindowData;
        if (!pData)
            return -1;
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)pData);
        HWND hEdit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                           ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                                       0, 0, 0, 0, hWnd, (HMENU)(INT_PTR)kEditId, ::GetModuleHandleA(nullptr),
                                       nullptr);
        if (!hEdit)
            return -1;
        pData->hFont = ::CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     FIXED_PITCH | FF_MODERN, "Courier New");
        if (pData->hFont)
            ::SendMessageW(hEdit, WM_SETFONT, (WPARAM)pData->hFont, FALSE);
        ::SendMessageW(hEdit, EM_SETLIMITTEXT, 0, 0);
        if (!::SetWindowTextW(hEdit, pText->c_str()))
            return -1;
        return 0;
    }
    case WM_SIZE:
        if (HWND hEdit = ::GetDlgItem(hWnd, kEditId))
            ::MoveWindow(hEdit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (HWND hEdit = ::GetDlgItem(hWnd, kEditId))
            ::SetFocus(hEdit);
        return 0;
    case WM_CTLCOLORSTATIC:
        // Read-only, but it is a text to read: the window colour, not the grey of a disabled field.
        ::SetBkColor((HDC)wParam, ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor((HDC)wParam, ::GetSysColor(COLOR_WINDOWTEXT));
        return (LRESULT)::GetSysColorBrush(COLOR_WINDOW);
    case WM_NCDESTROY:
        if (pData) {
            ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
            if (pData->hFont)
                ::DeleteObject(pData->hFont);
            delete pData;
        }
        ::PostQuitMessage(0);
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}

bool RegisterSourceClass()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SourceWndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kSourceClass;
    return ::RegisterClassExA(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct CSourceStart {
    CString strTitle;
    std::wstring text;
    HANDLE hReady = nullptr;
    HWND hWnd = nullptr;  // set before hReady: NULL when the window could not be made
};

DWORD WINAPI SourceThread(LPVOID pParam)
{
    auto* pStart = (CSourceStart*)pParam;
    HWND hWnd = ::CreateWindowExA(0, kSourceClass, pStart->strTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 720, 540, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                                  &pStart->text);
    pStart->hWnd = hWnd;
    ::SetEvent(pStart->hReady);  // the caller's data goes from here on
    if (!hWnd)
        return 1;
    ::ShowWindow(hWnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(hWnd);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}

}  // namespace

HRESULT OpenSourceWindow(const CString& strTitle, std::string_view utf8Source)
{
    try {
        if (!RegisterSourceClass())
            return HRESULT_FROM_WIN32(::GetLastError());
        CSourceStart start;
        start.strTitle = strTitle;
        start.text = EditText(utf8Source);
        start.hReady = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!start.hReady)
            return HRESULT_FROM_WIN32(::GetLastError());
        DWORD idThread = 0;
        HANDLE hThread = ::CreateThread(nullptr, 0, SourceThread, &start, 0, &idThread);
        if (!hThread) {
            DWORD err = ::GetLastError();
            ::CloseHandle(start.hReady);
            return HRESULT_FROM_WIN32(err);
        }
        ::CloseHandle(hThread);
        // What the new window sends to this thread's windows meanwhile is answered.
        // The thread holds `start` until it has set the event: no way out before.
        for (;;) {
            DWORD r = ::MsgWaitForMultipleObjects(1, &start.hReady, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r == WAIT_OBJECT_0 + 1) {
                MSG msg;
                ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                continue;
            }
            if (r != WAIT_OBJECT_0)
                ::WaitForSingleObject(start.hReady, INFINITE);
            break;
        }
        ::CloseHandle(start.hReady);
        return start.hWnd ? S_OK : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
