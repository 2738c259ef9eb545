// Holds one key down for the thread's key state while it lives: what a
// command reads with GetKeyState (Ctrl, Shift) without a real key press.
#pragma once

#include <windows.h>

class HeldKey {
public:
    explicit HeldKey(int nKey) : m_nKey(nKey) { Set(0x80); }
    ~HeldKey() { Set(0); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    void Set(BYTE state)
    {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[m_nKey] = state;
        ::SetKeyboardState(keys);
    }
    int m_nKey;
};
