// A key pressed and let go as real input, for tests that drive menus and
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
