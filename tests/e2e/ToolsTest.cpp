// The tools of Korvalo.exe seen from outside: the download-manager hand-off
// of a clicked link, by real mouse input, with and without Ctrl.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

    ASSERT_TRUE(BringToForeground(m_hMain));
    SendKeyEvent(VK_CONTROL, false);
    ProgramFolder::WaitUntil([] { return ::GetAsyncKeyState(VK_CONTROL) < 0; }, 2000);
    // Further along the link: the two clicks make no double click.
    bool bClicked = ClickAt(m_hMain, hPage, POINT{120, 10});
    bool bFetched = ProgramFolder::WaitUntil([&] { return Requested("/file.zip"); }, 15000);
    SendKeyEvent(VK_CONTROL, true);
    ASSERT_TRUE(bClicked);
    EXPECT_TRUE(bFetched) << "with Ctrl held the browser loads the link itself";
    Close(m_hMain);
}

} // namespace
