// The page commands of Korvalo.exe seen from outside: auto refresh of the
// active page from the Tools menu's command, and the View menu's zoom as
// the screen shows it.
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

// The distance from one line of text to the next in a window, read from
// the screen: the tops of its first two runs of rows with dark pixels
// (the scroll bar's column left out). 0 when it shows fewer than two lines.
int LinePitch(HWND hWnd)
{
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 40 || cy <= 0)
        return 0;
    HDC hdcScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hdcScreen);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    std::vector<int> tops;
    HBITMAP hBitmap = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hBitmap) {
        HGDIOBJ hOld = ::SelectObject(hdc, hBitmap);
        ::BitBlt(hdc, 0, 0, cx, cy, hdcScreen, rc.left, rc.top, SRCCOPY);
        ::GdiFlush();
        const DWORD* pPixels = static_cast<const DWORD*>(pBits);
        bool bInLine = false;
        for (int y = 0; y < cy && tops.size() < 2; y++) {
            bool bDark = false;
            for (int x = 4; x < cx - 30 && !bDark; x++) {
                DWORD p = pPixels[y * cx + x];
                bDark = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 100;
            }
            if (bDark && !bInLine)
                tops.push_back(y);
            bInLine = bDark;
        }
        ::SelectObject(hdc, hOld);
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hdc);
    ::ReleaseDC(nullptr, hdcScreen);
    return tops.size() == 2 ? tops[1] - tops[0] : 0;
}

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
        // The window shows before its bars are made: the page comes after them.
        if (!ProgramFolder::WaitUntil([&] {
                std::vector<HWND> pages = PageWindows(hMain, true);
                return pages.size() == 1 && WindowText(pages[0]) == title;
            }))
            return nullptr;
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        // Loaded and laid out: the tab shows no loading image any more.
        bool bLoaded = ProgramFolder::WaitUntil([&] { return tabs.Ready() && tabs.Count() == 1 && tabs.Image(0) == -1; });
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
    // In front of everything, so that the screen shows the page.
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hMain);
    // The window maximizes after it shows: the same pitch twice in a row.
    int nNormal = 0;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        int n = LinePitch(hPage);
        bool bSteady = n > 0 && n == nNormal;
        nNormal = n;
        ::Sleep(100);
        return bSteady;
    }, 10000)) << "lines of text on the screen: pitch " << nNormal;
    ASSERT_GE(nNormal, 10) << "a line of text is more than a few pixels high";

    ::SendMessageA(hMain, WM_COMMAND, kZoom150, 0);
    int nZoomed = 0;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        nZoomed = LinePitch(hPage);
        return nZoomed * 10 >= nNormal * 13 && nZoomed * 10 <= nNormal * 17;
    }, 10000)) << nZoomed << " from " << nNormal;

    ::SendMessageA(hMain, WM_COMMAND, kZoom100, 0);
    int nBack = 0;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return (nBack = LinePitch(hPage)) == nNormal; }, 10000))
        << nBack << " from " << nNormal;
    Close(hMain);
}

} // namespace
