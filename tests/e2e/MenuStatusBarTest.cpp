// The menu bar and the status bar of Korvalo.exe, seen and driven from
// outside: the menu band's buttons, popups opened by keys and the mouse, the
// status bar hidden and shown from the menu, and the progress display while
// a page's images come in slowly.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const UINT kMenuBand = 32869;
const int kProgressId = 17234;

void SendKey(WORD vk, bool bUp)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
    ::Sleep(30);
}

void PressKey(WORD vk)
{
    SendKey(vk, false);
    SendKey(vk, true);
}

void AltWith(WORD vk)
{
    SendKey(VK_MENU, false);
    PressKey(vk);
    SendKey(VK_MENU, true);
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

void Click(POINT pt)
{
    MoveTo(pt);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, in, sizeof(INPUT));
}

// The visible menu pop-ups of the process.
int PopupCount(DWORD dwProcessId)
{
    int n = 0;
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        DWORD dwOwner = 0;
        ::GetWindowThreadProcessId(h, &dwOwner);
        n += dwOwner == dwProcessId && ::IsWindowVisible(h);
    }
    return n;
}

// A 1 x 1 GIF, sent in pieces with pauses: the page's images come slowly.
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
    response.pieceDelayMs = 300;
    return response;
}

// Internet Explorer's "Display Inline Images", which new pages follow, on
// for the test and put back after it.
class InlineImagesOn {
public:
    InlineImagesOn()
    {
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &m_hKey, nullptr) != ERROR_SUCCESS)
            return;
        DWORD cb = sizeof(m_szOld) - 1;
        m_bHadValue = ::RegQueryValueExA(m_hKey, kValue, nullptr, nullptr, (BYTE*)m_szOld, &cb) == ERROR_SUCCESS;
        ::RegSetValueExA(m_hKey, kValue, 0, REG_SZ, (const BYTE*)"yes", 4);
    }
    ~InlineImagesOn()
    {
        if (!m_hKey)
            return;
        if (m_bHadValue)
            ::RegSetValueExA(m_hKey, kValue, 0, REG_SZ, (const BYTE*)m_szOld, (DWORD)strlen(m_szOld) + 1);
        else
            ::RegDeleteValueA(m_hKey, kValue);
        ::RegCloseKey(m_hKey);
    }

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Internet Explorer\\Main";
    static constexpr const char* kValue = "Display Inline Images";
    HKEY m_hKey = nullptr;
    bool m_bHadValue = false;
    char m_szOld[64] = "";
};

class MenuStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTestHttpResponse page;
        page.body = "<html><head><title>Slow Images</title></head><body><p>Slow</p>";
        for (int i = 1; i <= 4; i++) {
            std::string path = "/slow" + std::to_string(i) + ".gif";
            page.body += "<img src=\"" + path + "\" width=20 height=20>";
            m_server.SetResponse(path, SlowImage());
        }
        page.body += "</body></html>";
        m_server.SetResponse("/slow.html", page);
        ASSERT_TRUE(m_server.Start());
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    // The program in front, above the other tests' windows.
    void BringToFront()
    {
        ParkPointer();
        ::SetWindowPos(m_hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ProgramFolder::WaitUntil([&] {
            ::SetForegroundWindow(m_hMain);
            return ::GetForegroundWindow() == m_hMain;
        }, 5000);
    }

    HWND MenuBar() const
    {
        HWND hReBar = ::FindWindowExA(m_hMain, nullptr, REBARCLASSNAMEA, nullptr);
        for (; hReBar; hReBar = ::FindWindowExA(m_hMain, hReBar, REBARCLASSNAMEA, nullptr)) {
            if (HWND h = ::GetDlgItem(hReBar, kMenuBand))
                return h;
        }
        return nullptr;
    }
    POINT ButtonCenter(HWND hBar, int n)
    {
        RemoteBuffer buffer(m_process.dwProcessId);
        ::SendMessageA(hBar, TB_GETITEMRECT, (WPARAM)n, buffer.Address());
        RECT rc = buffer.Read<RECT>();
        POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(hBar, &pt);
        return pt;
    }
    bool Pressed(HWND hBar, int n) { return ::SendMessageA(hBar, TB_ISBUTTONPRESSED, (WPARAM)n, 0) != 0; }
    int Hot(HWND hBar) { return (int)::SendMessageA(hBar, TB_GETHOTITEM, 0, 0); }

    InlineImagesOn m_images;
    CTestHttpServer m_server{KORVALO_TEST_DATA "/e2e"};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
    HWND m_hMain = nullptr;
};

TEST_F(MenuStatusBarTest, ProgressWhileLoadingThenTheMenuBarByKeysAndMouseThenExit)
{
    m_process = m_folder.Start("\"" + m_server.Url("/slow.html") + "\"");
    ASSERT_NE(m_process.dwProcessId, 0u);
    m_hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(m_hMain, nullptr);
    // The window is found as it is created: the status bar comes after,
    // before the first page.
    HWND hStatus = nullptr;
    HWND hProgress = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hStatus = ::GetDlgItem(m_hMain, 0xE801);
        hProgress = hStatus ? ::GetDlgItem(hStatus, kProgressId) : nullptr;
        return hProgress != nullptr;
    }, 30000)) << "status bar " << hStatus << ", no progress control";

    // ---- the progress display, read every 50 ms while the images come in
    std::vector<int> positions;
    std::vector<std::string> titles;
    bool bShown = false;
    bool bHiddenAfter = ProgramFolder::WaitUntil([&] {
        bool bVisible = ::IsWindowVisible(hProgress) != FALSE;
        std::string title = WindowText(m_hMain);
        if (bVisible) {
            bShown = true;
            int nPos = (int)::SendMessageA(hProgress, PBM_GETPOS, 0, 0);
            if (positions.empty() || positions.back() != nPos)
                positions.push_back(nPos);
            if (titles.empty() || titles.back() != title)
                titles.push_back(title);
        }
        if (bShown && !bVisible && title.find('%') == std::string::npos)
            return true;
        ::Sleep(50);
        return false;
    }, 30000);
    ASSERT_TRUE(bShown) << "the progress control never showed";
    EXPECT_TRUE(bHiddenAfter) << "the progress stayed: " << WindowText(m_hMain);
    ASSERT_GE(positions.size(), 2u) << "one position only";
    for (size_t i = 1; i < positions.size(); i++)
        EXPECT_GT(positions[i], positions[i - 1]) << "the position fell at sample " << i;
    bool bPercentTitle = false;
    for (const std::string& title : titles) {
        if (title.find("%-Korvalo") != std::string::npos) {
            bPercentTitle = true;
            int nShown = atoi(title.c_str());
            EXPECT_GT(nShown, 0) << title;
            EXPECT_LE(nShown, 100) << title;
        }
    }
    EXPECT_TRUE(bPercentTitle) << "no \"NN%-Korvalo\" title; first: " << (titles.empty() ? "" : titles[0]);
    EXPECT_EQ(WindowText(m_hMain).find('%'), std::string::npos);

    // ---- the menu band: File to Help
    HWND hBar = MenuBar();
    ASSERT_NE(hBar, nullptr) << "no menu band";
    ASSERT_EQ(::SendMessageA(hBar, TB_BUTTONCOUNT, 0, 0), 7);
    const char* kTexts[] = {"&File", "&Edit", "&View", "F&avorites", "&Groups", "&Tools", "&Help"};
    for (int i = 0; i < 7; i++) {
        RemoteBuffer buffer(m_process.dwProcessId);
        ::SendMessageA(hBar, TB_GETBUTTONTEXTA, (WPARAM)i, buffer.Address());
        EXPECT_EQ(buffer.ReadText(), kTexts[i]);
    }

    BringToFront();
    // The pointer away from the bars: a button under it (left there by an
    // earlier test or run) would be the hot one.
    RECT rcClient = {};
    ::GetWindowRect(::FindWindowExA(m_hMain, nullptr, "MDIClient", nullptr), &rcClient);
    MoveTo(POINT{(rcClient.left + rcClient.right) / 2, (rcClient.top + rcClient.bottom) / 2});
    // Alt+V opens View; Esc closes it and leaves View hot; a second Esc leaves.
    AltWith('V');
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId) && Pressed(hBar, 2); }, 5000))
        << "View did not open";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !PopupOpen(m_process.dwProcessId); }, 5000));
    EXPECT_EQ(Hot(hBar), 2);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Hot(hBar) == -1; }, 5000)) << "keyboard mode stayed";

    // A click on File, then the pointer on Edit: Edit's popup in its place.
    Click(ButtonCenter(hBar, 0));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId) && Pressed(hBar, 0); }, 5000))
        << "File did not open";
    // A new menu bar lets its first ten mouse messages pass, so the pointer
    // moves on Edit until the popups switch. Watched closely: a popup that
    // maps under Xvfb may report the pointer where the display last had it
    // and switch back once.
    POINT ptEdit = ButtonCenter(hBar, 1);
    bool bSwitched = false;
    for (DWORD dwStart = ::GetTickCount(); !bSwitched && ::GetTickCount() - dwStart < 8000;) {
        MoveTo(ptEdit);
        for (DWORD dwPoll = ::GetTickCount(); !bSwitched && ::GetTickCount() - dwPoll < 150; ::Sleep(2))
            bSwitched = Pressed(hBar, 1) && !Pressed(hBar, 0);
    }
    EXPECT_TRUE(bSwitched) << "no switch to Edit";
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !PopupOpen(m_process.dwProcessId) && Hot(hBar) == -1; }, 5000));

    // View / Toolbars / Status Bar by keys hides the status bar, and again shows it.
    ASSERT_TRUE(::IsWindowVisible(hStatus));
    for (bool bVisibleAfter : {false, true}) {
        BringToFront();
        AltWith('V');
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupCount(m_process.dwProcessId) == 1; }, 10000))
            << "View did not open";
        PressKey(VK_RIGHT);   // Toolbars, selected first, opens
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupCount(m_process.dwProcessId) == 2; }, 10000))
            << "Toolbars did not open";
        PressKey(VK_RETURN);  // on its first item, Status Bar
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return (::IsWindowVisible(hStatus) != FALSE) == bVisibleAfter; },
                                             5000))
            << "the status bar is not " << (bVisibleAfter ? "shown" : "hidden");
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !PopupOpen(m_process.dwProcessId); }, 5000));
    }

    // File / Exit: Up from the first item wraps to Exit, the last. A loaded
    // machine may take keys before the menu's loop does; nothing tells from
    // outside which item is selected, so a try that ended nothing is closed
    // and made again. A lost Up leaves Return on New, which only opens its
    // sub-menu.
    DWORD dwExitCode = 1;
    bool bExited = false;
    for (int nTry = 0; nTry < 3 && !bExited; nTry++) {
        BringToFront();
        AltWith('F');
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000))
            << "File did not open";
        PressKey(VK_UP);
        PressKey(VK_RETURN);
        bExited = ProgramFolder::WaitForExit(m_process, 20000, &dwExitCode);
        for (int i = 0; !bExited && i < 3; i++)
            PressKey(VK_ESCAPE);
    }
    ASSERT_TRUE(bExited) << "File / Exit did not end it";
    EXPECT_EQ(dwExitCode, 0u);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 0);
}

} // namespace
