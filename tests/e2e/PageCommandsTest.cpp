// The page commands of Korvalo.exe seen from outside: auto refresh of the
// active page from the Tools menu's command, and the View menu's zoom.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const WPARAM kAutoRefreshEnable = 33004;
const WPARAM kZoom100 = 33152;
const WPARAM kZoom150 = 33153;

class PageCommandsTest : public ProgramTest {
protected:
    size_t RequestsFor(const std::string& path) const
    {
        size_t n = 0;
        for (const CTestHttpRequest& r : m_server.Requests())
            n += r.path == path;
        return n;
    }

    // The program's only page, loaded; its engine window.
    HWND LoadedPage(HWND hMain, const char* title)
    {
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        bool bLoaded = ProgramFolder::WaitUntil([&] {
            std::vector<HWND> pages = PageWindows(hMain, true);
            return pages.size() == 1 && WindowText(pages[0]) == title && tabs.Ready() && tabs.Count() == 1 &&
                   tabs.Image(0) == -1;
        });
        if (!bLoaded || !m_folder.WaitForStartUpEnd(hMain))
            return nullptr;
        HWND hView = ::GetWindow(ActivePage(hMain), GW_CHILD);
        return hView ? ::GetDlgItem(hView, 100) : nullptr;
    }
};

TEST_F(PageCommandsTest, AutoRefreshReloadsTheActivePageEverySecondUntilTurnedOff)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "AutoRefresh=1\r\n");
    HWND hMain = StartWith(m_server.Url("/second.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_NE(LoadedPage(hMain, "Second Page"), nullptr);
    m_server.ClearRequests();
    ::SendMessageA(hMain, WM_COMMAND, kAutoRefreshEnable, 0);

    // Each reload as it comes: about a second apart.
    std::vector<DWORD> times;
    DWORD dwStart = ::GetTickCount();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        while (times.size() < RequestsFor("/second.html"))
            times.push_back(::GetTickCount() - dwStart);
        return times.size() >= 3;
    }, 15000)) << "reloads seen: " << times.size();
    EXPECT_GE(times[2], 2000u) << "three reloads take three seconds, not less";
    EXPECT_LE(times[2], 9000u);

    ::SendMessageA(hMain, WM_COMMAND, kAutoRefreshEnable, 0);
    // A reload under way when it was turned off still finishes.
    ProgramFolder::WaitUntil([&] { return false; }, 500);
    m_server.ClearRequests();
    EXPECT_FALSE(ProgramFolder::WaitUntil([&] { return RequestsFor("/second.html") > 0; }, 3000))
        << "no reload once it is off";
    Close(hMain);
}

TEST_F(PageCommandsTest, ZoomOneHundredFiftyMakesThePageLargerAndOneHundredRestoresIt)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/zoom.html"));
    ASSERT_NE(hMain, nullptr);
    HWND hPage = LoadedPage(hMain, "Zoom Page");
    ASSERT_NE(hPage, nullptr);
    auto range = [&] {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE;
        ::GetScrollInfo(hPage, SB_VERT, &si);
        return si.nMax;
    };
    const int nNormal = range();
    ASSERT_GT(nNormal, 1000) << "a page long enough to measure";

    ::SendMessageA(hMain, WM_COMMAND, kZoom150, 0);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        int n = range();
        return n > nNormal * 14 / 10 && n < nNormal * 16 / 10;
    }, 10000)) << range() << " from " << nNormal;

    ::SendMessageA(hMain, WM_COMMAND, kZoom100, 0);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return range() == nNormal; }, 10000)) << range() << " from " << nNormal;
    Close(hMain);
}

} // namespace
