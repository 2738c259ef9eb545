// Wine's stand-in for the task bar's notification area: a top-level window
// "Wine System Tray" with one child window per icon; a click on a child
// reaches that icon's callback message.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

inline std::vector<HWND> WineTrayIcons()
{
    std::vector<HWND> icons;
    HWND hTray = ::FindWindowA(nullptr, "Wine System Tray");
    for (HWND h = hTray ? ::GetWindow(hTray, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT))
        icons.push_back(h);
    return icons;
}

// The icon that is there now and was not among before; NULL when none.
inline HWND NewWineTrayIcon(const std::vector<HWND>& before)
{
    for (HWND h : WineTrayIcons())
        if (std::find(before.begin(), before.end(), h) == before.end())
            return h;
    return nullptr;
}

inline bool HasWineTrayIcon(HWND hIcon)
{
    std::vector<HWND> icons = WineTrayIcons();
    return std::find(icons.begin(), icons.end(), hIcon) != icons.end();
}

// A left click as the tray window receives it.
inline void ClickWineTrayIcon(HWND hIcon)
{
    ::PostMessageA(hIcon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::PostMessageA(hIcon, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}
