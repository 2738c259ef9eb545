// Hiding to the tray and coming back, as a user does it: a click on the
// program's icon in Wine's tray window, and the show/hide hot key.
#include "e2e/ProgramTest.h"

#include "e2e/ProgramWindows.h"
#include "support/WineTray.h"

#include <string>
#include <vector>

namespace {

// Ctrl+Shift+F11: a hot key no other test registers.
const char kTraySettings[] = "ShowTrayIcon=1\r\nMinimizeToTray=1\r\nShowHideModifiers=6\r\nShowHideKey=122\r\n";
const WORD kHotKey = VK_F11;

// The whole chord in one call: nothing comes between its key going down and up.
void PressHotKey()
{
    const WORD keys[] = {VK_CONTROL, VK_SHIFT, kHotKey, kHotKey, VK_SHIFT, VK_CONTROL};
    INPUT in[6] = {};
    for (int i = 0; i < 6; i++) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = i >= 3 ? KEYEVENTF_KEYUP : 0;
    }
    ::SendInput(6, in, sizeof(INPUT));
}

class TrayTest : public ProgramTest {};

TEST_F(TrayTest, TrayClicksAndTheHotKeyHideAndShowTheWindow)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + kTraySettings);
    std::vector<HWND> before = WineTrayIcons();
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    HWND hIcon = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hIcon = NewWineTrayIcon(before)) != nullptr; }, 10000));
    auto shown = [&] { return ::IsWindowVisible(hMain) && !::IsIconic(hMain); };

    for (bool bHides : {true, false}) {
        ClickWineTrayIcon(hIcon);
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return bHides ? !::IsWindowVisible(hMain) : shown(); }, 10000))
            << "click, hides " << bHides;
    }
    for (bool bHides : {true, false}) {
        PressHotKey();
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return bHides ? !::IsWindowVisible(hMain) : shown(); }, 10000))
            << "hot key, hides " << bHides;
    }
    // Minimize goes to the tray, and the icon brings the window back.
    ::PostMessageA(hMain, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindowVisible(hMain); }, 10000));
    ClickWineTrayIcon(hIcon);
    EXPECT_TRUE(ProgramFolder::WaitUntil(shown, 10000));

    Close(hMain);
    // The close path takes the icon away.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !HasWineTrayIcon(hIcon); }, 10000));
}

} // namespace
