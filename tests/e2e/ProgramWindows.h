// What the end-to-end tests read and do to the running program's windows
// from outside: its settings without questions, window texts, the page
// windows, and a click once a window holds still.
#pragma once

#include "e2e/ProgramFolder.h"

#include <windows.h>

#include <string>
#include <vector>

// No question at start or close: the exit questions are on by default.
inline constexpr char kQuietSettings[] = "[Settings]\r\nUseLngFile=0\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\n";

// Asked of the window itself, so that a control of the program gives its
// text too (GetWindowText gives only captions across processes).
inline std::string WindowText(HWND hWnd)
{
    char sz[1024] = "";
    ::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof(sz), (LPARAM)sz, SMTO_ABORTIFHUNG, 5000, nullptr);
    return sz;
}

// The page windows of a main window: the MDI client's children.
inline std::vector<HWND> PageWindows(HWND hMain, bool bVisibleOnly = false)
{
    std::vector<HWND> pages;
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    for (HWND h = hClient ? ::GetWindow(hClient, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!bVisibleOnly || (::GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE))
            pages.push_back(h);
    }
    return pages;
}

inline HWND ActivePage(HWND hMain)
{
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    return hClient ? (HWND)::SendMessageA(hClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

// A left click, or a double click, at a client point of a window of the
// program, once that window has stopped moving (the main window maximizes
// after it shows), with the program kept above other programs' windows.
// TRUE when the point showed the target window.
inline bool ClickAt(HWND hMain, HWND hTarget, POINT ptClient, bool bDouble = false)
{
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hMain);
    RECT rcLast = {};
    int nStable = 0;
    POINT pt = {};
    bool bOver = ProgramFolder::WaitUntil([&] {
        RECT rc;
        ::GetWindowRect(hTarget, &rc);
        nStable = ::EqualRect(&rc, &rcLast) ? nStable + 1 : 0;
        rcLast = rc;
        pt = ptClient;
        ::ClientToScreen(hTarget, &pt);
        if (nStable < 3 || ::WindowFromPoint(pt) != hTarget) {
            ::Sleep(100);
            return false;
        }
        return true;
    }, 10000);
    ::SetCursorPos(pt.x, pt.y);
    INPUT inputs[4] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = inputs[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(bDouble ? 4 : 2, inputs, sizeof(INPUT));
    return bOver;
}
