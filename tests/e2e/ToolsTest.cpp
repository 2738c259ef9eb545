// The tools of Korvalo.exe seen from outside: the download-manager hand-off
// of a clicked link, by real mouse input, with and without Ctrl; the
// selected external tools run by Ctrl+R, a program and a script plug-in;
// a content-filter hit in the collector's output, on screen and on disk.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// The top-level window of the first ToolProbe that shows, NULL when none.
HWND FindProbeWindow()
{
    return ::FindWindowA("KorvaloToolProbe", nullptr);
}

// Asks a running ToolProbe to close and waits for its end.
bool CloseProbe(HWND hProbe)
{
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hProbe, &dwProcessId);
    HANDLE hProcess = ::OpenProcess(SYNCHRONIZE, FALSE, dwProcessId);
    ::PostMessageA(hProbe, WM_CLOSE, 0, 0);
    bool bEnded = hProcess && ::WaitForSingleObject(hProcess, 15000) == WAIT_OBJECT_0;
    if (hProcess)
        ::CloseHandle(hProcess);
    return bEnded;
}

class ToolsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    // Starts the program on a page of the test server and waits until the
    // page shows with this title and the start-up's second half, which
    // reads the tools' files, has run. The page's own window, NULL when not.
    HWND StartOnPage(const char* path, const std::string& title)
    {
        m_hMain = StartWith(m_server.Url(path));
        if (!m_hMain || !m_folder.WaitForStartUpEnd(m_hMain))
            return nullptr;
        if (!ProgramFolder::WaitUntil([&] {
                std::vector<HWND> pages = PageWindows(m_hMain, true);
                return pages.size() == 1 && WindowText(pages[0]) == title;
            }))
            return nullptr;
        HWND hView = ::GetWindow(ActivePage(m_hMain), GW_CHILD);
        return hView ? ::GetDlgItem(hView, 100) : nullptr;
    }

    bool Requested(const std::string& path) const
    {
        for (const CTestHttpRequest& request : m_server.Requests()) {
            if (request.path == path)
                return true;
        }
        return false;
    }

    HWND m_hMain = nullptr;
};

TEST_F(ToolsTest, AClickedWatchedLinkRunsTheManagersScriptAndCtrlLoadsItInstead)
{
    // The manager's script shows what it was handed in the page's title.
    m_folder.WriteFile("User\\DownManager.ini",
                       "[DownManager]\r\n"
                       "N1=Title\r\n"
                       "S1=<script language=\"javascript\">document.title = \"%download_info|%download_url\";</script>\r\n"
                       "ManagerIndex=1\r\n"
                       "MonitorFileType=.ZIP;.RAR\r\n");
    HWND hPage = StartOnPage("/download.html", "Download Page");
    ASSERT_NE(hPage, nullptr);
    const std::string handedOver =
        "The archive: a long link text so that a click near the top left lands on it|" + m_server.Url("/file.zip");

    ASSERT_TRUE(ClickAt(m_hMain, hPage, POINT{40, 10}));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(m_hMain)) == handedOver; }, 15000))
        << WindowText(ActivePage(m_hMain));
    EXPECT_FALSE(Requested("/file.zip")) << "the browser fetched what the manager takes";
    EXPECT_EQ(PageWindows(m_hMain, false).size(), 1u);

    // A Ctrl pressed as input while the window's focus settles can be taken
    // back by the display's own key state, which never had it down: the
    // click is made again, further along the link (so that no two clicks
    // make a double click), until the browser fetches the file.
    bool bClicked = true, bFetched = false;
    for (LONG x = 120; x <= 360 && bClicked && !bFetched; x += 120) {
        ASSERT_TRUE(BringToForeground(m_hMain));
        SendKeyEvent(VK_CONTROL, false);
        ProgramFolder::WaitUntil([] { return ::GetAsyncKeyState(VK_CONTROL) < 0; }, 2000);
        bClicked = ClickAt(m_hMain, hPage, POINT{x, 10});
        bFetched = ProgramFolder::WaitUntil([&] { return Requested("/file.zip"); }, 5000);
        SendKeyEvent(VK_CONTROL, true);
    }
    ASSERT_TRUE(bClicked);
    EXPECT_TRUE(bFetched) << "with Ctrl held the browser loads the link itself; title "
                          << WindowText(ActivePage(m_hMain)) << ", pages " << PageWindows(m_hMain, false).size()
                          << ", requests " << m_server.Requests().size();
    Close(m_hMain);
}

TEST_F(ToolsTest, CtrlRRunsTheSelectedProgramWithThePageAddressAndTheSelectedScriptPlugIn)
{
    // The program in a folder with a blank, beside a program named as the
    // folder's first word; the plug-in retitles the page it runs in.
    std::ifstream probe(WindowsPath(KORVALO_TOOL_PROBE), std::ios::binary);
    std::stringstream bytes;
    bytes << probe.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    m_folder.WriteFile("My Tools\\ToolProbe.exe", bytes.str());
    m_folder.WriteFile("My.exe", bytes.str());
    m_folder.WriteFile("Plugins\\Retitle\\plugin.ini",
                       "[General]\r\nType=BUTTON\r\nModuleType=SCRIPT\r\nName=Retitle\r\nFileName=retitle.js\r\n");
    m_folder.WriteFile("Plugins\\Retitle\\retitle.js",
                       "<script language=\"javascript\">document.title = 'Retitled ' + document.title;</script>");
    m_folder.WriteFile("User\\Korvalo.ini",
                       std::string(kQuietSettings) + "[ExUtils]\r\n"
                       "name1=Probe\r\ncmds1=\"" + m_folder.Path("My Tools\\ToolProbe.exe") + "\"\r\n"
                       "para1=$current_url\r\nrun1=1\r\n"
                       "name2=Retitle\r\ncmds2=\"" + m_folder.Path("Plugins\\Retitle\\plugin.ini") + "\"\r\nrun2=1\r\n");
    // An address with a query, handed over as the page has it.
    const std::string url = m_server.Url("/download.html?a=1&b=2");
    m_hMain = StartWith(url);
    ASSERT_NE(m_hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hMain));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(m_hMain, true);
        return pages.size() == 1 && WindowText(pages[0]) == "Download Page";
    }));
    EXPECT_EQ(FindProbeWindow(), nullptr) << "a tool ran unasked";

    ASSERT_TRUE(BringToForeground(m_hMain));
    SendKeyEvent(VK_CONTROL, false);
    PressKey('R');
    SendKeyEvent(VK_CONTROL, true);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(m_hMain)) == "Retitled Download Page"; },
                                         15000))
        << WindowText(ActivePage(m_hMain));
    HWND hProbe = nullptr;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return (hProbe = FindProbeWindow()) != nullptr; }, 15000));
    std::string log;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        log = m_folder.ReadFile("My Tools\\ToolProbe.log");
        return log.find("cwd ") != std::string::npos;
    }, 15000)) << log;
    // The address is one argument, as it stands, whatever it holds.
    EXPECT_NE(log.find("arg1 " + url + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("arg2 "), std::string::npos) << log;
    EXPECT_FALSE(m_folder.Exists("My.log")) << "the program beside the folder ran";
    if (hProbe) {
        EXPECT_TRUE(CloseProbe(hProbe));
    }
    Close(m_hMain);
}

TEST_F(ToolsTest, AFilteredBannerIsLoggedStampedInTheCollectorsOutputAndItsFile)
{
    m_folder.WriteFile("User\\Filter.ini", "[UrlFilter]\r\nurl1=*/banner.gif\r\n");
    // Pages load their pictures (DLCTL_DLIMAGES); filter hits are logged.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                 "DefaultProperty=16\r\n[Collector]\r\nOutputSaveUrlFilter=1\r\n");
    ASSERT_NE(StartOnPage("/banner.html", "Banner Page"), nullptr);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested("/other.gif"); }));
    EXPECT_FALSE(Requested("/banner.gif"));

    ASSERT_TRUE(BringToForeground(m_hMain));
    SendKeyEvent(VK_CONTROL, false);
    PressKey('G');
    SendKeyEvent(VK_CONTROL, true);
    HWND hCollector = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hCollector = ProgramFolder::FindDialog(m_process.dwProcessId, "Collector of Text, Output, Script")) !=
               nullptr;
    }, 15000)) << "Ctrl+G showed no collector";
    // Its second button shows the output pane.
    HWND hBar = ::GetDlgItem(hCollector, 0xE800);
    ASSERT_NE(hBar, nullptr);
    RECT rcButton = {};
    {
        RemoteBuffer buffer(m_process.dwProcessId);
        ::SendMessageA(hBar, TB_GETITEMRECT, 1, buffer.Address());
        rcButton = buffer.Read<RECT>();
    }
    ASSERT_TRUE(ClickAt(hCollector, hBar, POINT{(rcButton.left + rcButton.right) / 2, (rcButton.top + rcButton.bottom) / 2}));
    HWND hOutput = ::GetDlgItem(hCollector, 1136);
    const std::regex line("\\[\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\] Content Filter => " +
                          std::regex_replace(m_server.Url("/banner.gif"), std::regex("[.]"), "[.]") + "\r\n");
    std::string shown;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        shown = WindowText(hOutput);
        return ::IsWindowVisible(hOutput) && std::regex_search(shown, line);
    }, 10000)) << shown;
    ::SetWindowPos(hCollector, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Close(m_hMain);
    std::string file = m_folder.ReadFile("User\\CollectorOutput.txt");
    EXPECT_TRUE(std::regex_search(file, line)) << file;
}

} // namespace
