// Quick keys and URL aliases of Korvalo.exe seen from outside: a function
// key bound in Korvalo.ini opens its page in a new tab, and an alias typed
// into the address box loads its address.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"
#include "support/WineTray.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

HWND FindAddressEdit(HWND hParent)
{
    HWND hCombo = FindAddressCombo(hParent);
    return hCombo ? (HWND)::SendMessageA(hCombo, CBEM_GETEDITCONTROL, 0, 0) : nullptr;
}

std::vector<std::string> PageTitles(HWND hMain)
{
    std::vector<std::string> titles;
    for (HWND h : PageWindows(hMain))
        titles.push_back(WindowText(h));
    std::sort(titles.begin(), titles.end());
    return titles;
}

bool Requested(const CTestHttpServer& server, const std::string& path)
{
    for (const CTestHttpRequest& r : server.Requests())
        if (r.path == path)
            return true;
    return false;
}

class QuickKeysTest : public ProgramTest {};

TEST_F(QuickKeysTest, ABoundKeyOpensItsPageInANewTabAndATypedAliasLoadsItsAddress)
{
    const std::string second = m_server.Url("/second.html");
    const std::string third = m_server.Url("/third.html");
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "UseSC=1\r\nShowTrayIcon=1\r\n" +
                                                "[Shortcuts]\r\nF2=" + second + "\r\n" +
                                                "[Alias]\r\nA0=kv\r\nU0=" + third + "\r\nA1=\r\nU1=\r\n");
    std::vector<HWND> trayBefore = WineTrayIcons();
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PageTitles(hMain) == std::vector<std::string>{"Start Page"}; }));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(tabs.Ready());
    ASSERT_EQ(tabs.Count(), 1);
    // The icon comes in the second half of the start-up, in the same step
    // as the quick keys and aliases: input after it finds them read.
    HWND hIcon = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hIcon = NewWineTrayIcon(trayBefore)) != nullptr; }, 15000));

    m_server.ClearRequests();
    ASSERT_TRUE(BringToForeground(hMain));
    PressKey(VK_F2);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested(m_server, "/second.html"); }, 15000));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Count() == 2; })) << tabs.Count() << " tabs";
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return PageTitles(hMain) == std::vector<std::string>{"Second Page", "Start Page"};
    }));

    HWND hEdit = FindAddressEdit(hMain);
    ASSERT_NE(hEdit, nullptr);
    ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)"kv");
    ::PostMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageA(hEdit, WM_KEYUP, VK_RETURN, 0xC0000001);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested(m_server, "/third.html"); }, 15000));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hEdit) == third; })) << WindowText(hEdit);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<std::string> titles = PageTitles(hMain);
        return std::find(titles.begin(), titles.end(), "Third Page") != titles.end();
    }));
    Close(hMain);
}

} // namespace
