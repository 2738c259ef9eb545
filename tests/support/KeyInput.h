// Keys pressed and let go as real input, for tests that drive menus and
// windows by the keyboard.
#pragma once

#include <windows.h>

// Both events go in one SendInput call so that nothing comes between them;
// dwPauseMs gives the window time to follow before the next key.
inline void PressKey(WORD vk, DWORD dwPauseMs = 0)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
    if (dwPauseMs)
        ::Sleep(dwPauseMs);
}

// Alt held around a key, all four events in one call.
inline void PressAltWith(WORD vk)
{
    INPUT in[4] = {};
    for (INPUT& key : in)
        key.type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[3].ki.wVk = VK_MENU;
    in[1].ki.wVk = in[2].ki.wVk = vk;
    in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, in, sizeof(INPUT));
}

// One key going down or up, for keys held across other input.
inline void SendKeyEvent(WORD vk, bool bUp)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
}
