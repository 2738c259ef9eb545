// The scripts Korvalo.exe runs in loaded pages, seen from outside: the
// ad-content script and the floating-ad script of Resource\KillFlying.htm,
// which Alt+Y reads again when it switches the filter back on.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AdScriptsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                    "UseUrlFilter=1\r\nUseFlyingFilter=1\r\n"
                                                    "[Filter]\r\nKillBlank=1\r\n");
        m_folder.WriteFile("User\\Filter.ini", "[UrlFilter]\r\nurl1=*/ads/*\r\n");
    }
};

TEST_F(AdScriptsTest, ListedImagesAndFloatingLayersGoAndAltYRunsTheNewFloatingAdScript)
{
    HWND hMain = StartWith(m_server.Url("/adscripts.html"));
    ASSERT_NE(hMain, nullptr);
    // The page's own timer tells what is left: the listed banner and the
    // floating layer are gone, the other image stays.
    std::string text;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        return pages.size() == 1 && (text = WindowText(pages[0])) == "left other.gif 0";
    })) << text;
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(tabs.Ready());
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Text(0) == "1-left other.gif 0"; })) << tabs.Text(0);

    // A script of the user's own, in VBScript; the filter off and on again reads it.
    m_folder.WriteFile("Resource\\KillFlying.htm",
                       "<script language=\"VBScript\">\r\ndocument.title = \"vb \" & document.images.length\r\n"
                       "</script>\r\n");
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(BringToForeground(hMain));
    PressAltWith('Y');
    PressAltWith('Y');
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Text(0) == "1-vb 1"; })) << tabs.Text(0);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find("vb 1") != std::string::npos; }))
        << WindowText(hMain);
    EXPECT_EQ(ProgramFolder::FindDialog(m_process.dwProcessId, "Korvalo"), nullptr) << "no message came";
    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Close(hMain);
}

} // namespace
