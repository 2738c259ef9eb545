// The monitor window of Korvalo.exe seen from outside: the Monitor command
// shows it, the real mouse drags it elsewhere, a slow page shows its
// percentage on it and the window stays after the page has loaded; the
// command hides it and shows it again, and the next start opens it where it
// was left.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT kMonitorCommand = 33106;
const int kPercentStatic = 1253;

struct MonitorSearch {
    HWND hMain;
    HWND hFound;
};

BOOL CALLBACK FindMonitorWindow(HWND hWnd, LPARAM lParam)
{
    MonitorSearch* pSearch = (MonitorSearch*)lParam;
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (::GetWindow(hWnd, GW_OWNER) == pSearch->hMain && lstrcmpA(szClass, "#32770") == 0 &&
        ::GetDlgItem(hWnd, kPercentStatic)) {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The program's monitor window, shown or not; NULL while it was never made.
HWND FindMonitor(HWND hMain)
{
    MonitorSearch search = {hMain, nullptr};
    ::EnumWindows(FindMonitorWindow, (LPARAM)&search);
    return search.hFound;
}

RECT WindowRectOf(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

// The real mouse pressed at from, moved to to and let go, all queued at once.
void Drag(POINT from, POINT to)
{
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    auto event = [&](POINT pt, DWORD dwButtons) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dx = (pt.x * 65535 + cx / 2) / (cx - 1);
        in.mi.dy = (pt.y * 65535 + cy / 2) / (cy - 1);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwButtons;
        return in;
    };
    POINT mid = {(from.x + to.x) / 2, (from.y + to.y) / 2};
    INPUT in[] = {event(from, 0), event(from, MOUSEEVENTF_LEFTDOWN), event(mid, 0), event(to, 0),
                  event(to, MOUSEEVENTF_LEFTUP)};
    ::SendInput(5, in, sizeof(INPUT));
}

// A 1 x 1 GIF in slow pieces: the page keeps loading for a while.
CTestHttpResponse SlowImage()
{
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                         0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00,
                                         0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                         0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    CTestHttpResponse response;
    response.contentType = "image/gif";
    response.body.assign((const char*)kGif, sizeof(kGif));
    response.pieces = 4;
    response.pieceDelayMs = 400;
    return response;
}

class MonitorTest : public ProgramTest {};

TEST_F(MonitorTest, ItStaysShownUntilChosenAgainAndReopensInPlaceAtTheNextStart)
{
    CTestHttpResponse page;
    page.body = "<html><head><title>Slow</title></head><body><img src=\"/slow.gif\" width=20 height=20></body></html>";
    m_server.SetResponse("/slow.html", page);
    m_server.SetResponse("/slow.gif", SlowImage());
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    EXPECT_EQ(FindMonitor(hMain), nullptr) << "not asked for";

    ::PostMessageA(hMain, WM_COMMAND, kMonitorCommand, 0);
    HWND hMonitor = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil(
        [&] { return (hMonitor = FindMonitor(hMain)) != nullptr && ::IsWindowVisible(hMonitor); }, 10000));
    RECT rc = WindowRectOf(hMonitor);
    EXPECT_EQ(rc.left, 653);
    EXPECT_EQ(rc.top, 180);
    EXPECT_EQ(rc.right - rc.left, 32);
    EXPECT_TRUE(::GetWindowLongA(hMonitor, GWL_EXSTYLE) & WS_EX_TOPMOST);

    Drag(POINT{rc.left + 16, rc.top + 16}, POINT{rc.left + 16 - 200, rc.top + 16 + 100});
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return WindowRectOf(hMonitor).left == 453; }, 10000))
        << WindowRectOf(hMonitor).left << "," << WindowRectOf(hMonitor).top;
    EXPECT_EQ(WindowRectOf(hMonitor).top, 280);

    // A slow page: its percentage shows on the window, and goes when it has
    // loaded; the window stays.
    HWND hPercent = ::GetDlgItem(hMonitor, kPercentStatic);
    // Handed to this copy by a later one, as a user's second start does.
    ProgramFolder::Process later = m_folder.Start("\"" + m_server.Url("/slow.html") + "\"");
    EXPECT_TRUE(ProgramFolder::WaitForExit(later, 30000));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return ::IsWindowVisible(hPercent) != FALSE; }, 15000))
        << "no percentage while the page loads";
    EXPECT_NE(WindowText(hPercent).find('%'), std::string::npos) << WindowText(hPercent);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindowVisible(hPercent); }, 15000));
    EXPECT_TRUE(::IsWindowVisible(hMonitor)) << "the window stays when loading ends";

    // Chosen again it hides, and the next choice shows the same window.
    ::PostMessageA(hMain, WM_COMMAND, kMonitorCommand, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindowVisible(hMonitor); }, 10000));
    ::PostMessageA(hMain, WM_COMMAND, kMonitorCommand, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ::IsWindowVisible(hMonitor) != FALSE; }, 10000));
    EXPECT_EQ(FindMonitor(hMain), hMonitor) << "the same window";

    Close(hMain);
    EXPECT_EQ(m_folder.ReadSetting("Monitor", "ShowMonitor"), 1);
    EXPECT_EQ(m_folder.ReadSetting("Monitor", "left"), 453);
    EXPECT_EQ(m_folder.ReadSetting("Monitor", "top"), 280);

    // The next start opens it where it was.
    hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    ASSERT_TRUE(ProgramFolder::WaitUntil(
        [&] { return (hMonitor = FindMonitor(hMain)) != nullptr && ::IsWindowVisible(hMonitor); }, 10000));
    rc = WindowRectOf(hMonitor);
    EXPECT_EQ(rc.left, 453);
    EXPECT_EQ(rc.top, 280);
    ::PostMessageA(hMain, WM_COMMAND, kMonitorCommand, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindowVisible(hMonitor); }, 10000));
    Close(hMain);
    EXPECT_EQ(m_folder.ReadSetting("Monitor", "ShowMonitor"), 0);
}

} // namespace
