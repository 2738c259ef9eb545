// Pages of Korvalo.exe seen from outside: a page given on the command line,
// and a link that asks for a new window.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kPages[] = KORVALO_TEST_DATA "/e2e";
// No question at start or close: the exit questions are on by default.
const char kQuietSettings[] = "[Settings]\r\nUseLngFile=0\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\n";

std::string WindowText(HWND hWnd)
{
    char sz[512] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

// The page windows of a main window: the MDI client's children.
std::vector<HWND> PageWindows(HWND hMain, bool bVisibleOnly)
{
    std::vector<HWND> pages;
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    for (HWND h = hClient ? ::GetWindow(hClient, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!bVisibleOnly || (::GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE))
            pages.push_back(h);
    }
    return pages;
}

HWND ActivePage(HWND hMain)
{
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    return hClient ? (HWND)::SendMessageA(hClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    HWND StartWith(const std::string& url)
    {
        m_process = m_folder.Start("\"" + url + "\"");
        EXPECT_NE(m_process.dwProcessId, 0u);
        HWND hWnd = ProgramFolder::WaitForMainWindow(m_process);
        EXPECT_NE(hWnd, nullptr);
        return hWnd;
    }

    void Close(HWND hWnd)
    {
        ASSERT_TRUE(::PostMessageA(hWnd, WM_CLOSE, 0, 0));
        EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    }

    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

TEST_F(PagesTest, AnAddressOnTheCommandLineOpensOnePageWithItsTitle)
{
    HWND hMain = StartWith(m_server.Url("/second.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        return pages.size() == 1 && WindowText(pages[0]) == "Second Page";
    })) << "page windows: " << PageWindows(hMain, false).size();
    EXPECT_EQ(PageWindows(hMain, false).size(), 1u);
    EXPECT_EQ(ActivePage(hMain), PageWindows(hMain, true)[0]);
    EXPECT_NE(WindowText(hMain).find("Second Page"), std::string::npos) << WindowText(hMain);
    Close(hMain);
}

TEST_F(PagesTest, ALinkForANewWindowClickedOpensABackgroundPage)
{
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        return pages.size() == 1 && WindowText(pages[0]) == "Start Page";
    }));
    HWND hFirst = PageWindows(hMain, true)[0];
    // The page's own window: the view's child.
    HWND hView = ::GetWindow(hFirst, GW_CHILD);
    HWND hPage = hView ? ::GetDlgItem(hView, 100) : nullptr;
    ASSERT_NE(hPage, nullptr);

    // Other programs' windows may lie over it while tests run side by side:
    // the click must land on the page.
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hMain);
    POINT pt = {40, 14};
    ::ClientToScreen(hPage, &pt);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ::WindowFromPoint(pt) == hPage; }, 10000));
    ::SetCursorPos(pt.x, pt.y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));

    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        for (HWND h : pages) {
            if (WindowText(h) == "Second Page")
                return true;
        }
        return false;
    }, 15000)) << "the link opened no page";
    EXPECT_EQ(PageWindows(hMain, true).size(), 2u);
    EXPECT_EQ(ActivePage(hMain), hFirst) << "new pages open in the background by default";
    Close(hMain);
}

} // namespace
