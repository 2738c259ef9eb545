// The status bar's texts and the Window menu's page list of Korvalo.exe,
// read from outside: pane 0 over a link and off it, the information pane,
// and a page chosen from Tools / Window by keys.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "support/KeyInput.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// The menu follows the keys at its own pace: a pause after each.
const DWORD kKeyPauseMs = 30;

void Key(WORD vk, bool bUp)
{
    SendKeyEvent(vk, bUp);
    ::Sleep(kKeyPauseMs);
}

void Press(WORD vk)
{
    PressKey(vk, kKeyPauseMs);
}

void MoveTo(POINT pt)
{
    for (int i = 3; i >= 0; i--) {
        ::SetCursorPos(pt.x + i, pt.y);
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = MOUSEEVENTF_MOVE;
        ::SendInput(1, &in, sizeof(in));
        ::Sleep(30);
    }
}

// "digits" "M_" "digits" "_" "hh:mm:ss": the default template's free
// memory, blocked popups and clock.
bool LooksLikeDefaultInfo(const std::string& s)
{
    size_t i = 0;
    auto digits = [&] {
        size_t n = 0;
        while (i < s.size() && std::isdigit((unsigned char)s[i]))
            i++, n++;
        return n;
    };
    if (digits() == 0 || s.compare(i, 2, "M_") != 0)
        return false;
    i += 2;
    if (digits() == 0 || i >= s.size() || s[i++] != '_')
        return false;
    for (int part = 0; part < 3; part++) {
        if (digits() != 2)
            return false;
        if (part < 2 && (i >= s.size() || s[i++] != ':'))
            return false;
    }
    return i == s.size();
}

class StatusInfoTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }
    std::string PaneText(HWND hStatus, int nPane)
    {
        RemoteBuffer buffer(m_process.dwProcessId);
        ::SendMessageA(hStatus, SB_GETTEXTA, (WPARAM)nPane, buffer.Address());
        return buffer.ReadText();
    }
};

TEST_F(StatusInfoTest, PaneZeroFollowsTheLinkAndPaneThreeShowsTheTemplate)
{
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    // The window shows before its bars are made: the first page comes after them.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain, true).size() == 1; }));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Ready() && tabs.Count() == 1 && tabs.Image(0) == -1; }));
    HWND hStatus = ::GetDlgItem(hMain, 0xE801);
    ASSERT_NE(hStatus, nullptr);
    std::string info;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return LooksLikeDefaultInfo(info = PaneText(hStatus, 3)); }, 15000))
        << "pane 3: " << info;

    HWND hPage = ::GetDlgItem(::GetWindow(ActivePage(hMain), GW_CHILD), 100);
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(BringToForeground(hMain));
    POINT ptLink = {40, 16};
    ::ClientToScreen(hPage, &ptLink);
    std::string status;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        MoveTo(ptLink);
        return (status = PaneText(hStatus, 0)) == m_server.Url("/second.html");
    }, 15000)) << "over the link: " << status;
    RECT rcPage = {};
    ::GetClientRect(hPage, &rcPage);
    POINT ptEmpty = {rcPage.right / 2, rcPage.bottom - 20};
    ::ClientToScreen(hPage, &ptEmpty);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        MoveTo(ptEmpty);
        return (status = PaneText(hStatus, 0)).empty();
    }, 15000)) << "off the link: " << status;
    Close(hMain);
}

TEST_F(StatusInfoTest, ToolsWindowByKeysListsThePagesAndChoosesOne)
{
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    // The window shows before its bars are made: the first page comes after them.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain, true).size() == 1; }));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Ready() && tabs.Count() == 1 && tabs.Image(0) == -1; }));
    HWND hPage = ::GetDlgItem(::GetWindow(ActivePage(hMain), GW_CHILD), 100);
    ASSERT_NE(hPage, nullptr);
    for (int y : {16, 66}) {
        int nBefore = tabs.Count();
        ASSERT_TRUE(ClickAt(hMain, hPage, POINT{40, y}));
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Count() == nBefore + 1; }, 15000));
    }
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Text(1) == "2-Third Page"; })) << tabs.Text(1);
    ASSERT_EQ(tabs.Selected(), 0);

    // Alt+T opens Tools on its first item; Up wraps to Korvalo Options, the
    // last, past its separator to Collector, past the next to the three link
    // switches, and Window stands above them and their separator. Right opens it on Cascade, and Up twice from
    // there wraps to the second page.
    ASSERT_TRUE(BringToForeground(hMain));
    Key(VK_MENU, false);
    Press('T');
    Key(VK_MENU, true);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000)) << "no Tools";
    ::Sleep(200);
    for (int i = 0; i < 6; i++)
        Press(VK_UP);
    Press(VK_RIGHT);
    ::Sleep(300);
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Selected() == 1; }, 10000)) << tabs.Selected();
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain) == "Korvalo - [Third Page]"; }))
        << WindowText(hMain);
    EXPECT_FALSE(PopupOpen(m_process.dwProcessId));
    Close(hMain);
}

} // namespace
