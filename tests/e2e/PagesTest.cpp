// Pages of Korvalo.exe seen from outside: a page given on the command line,
// a link that asks for a new window, and a banner on the content filter.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

class PagesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }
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
    // The frame's title follows the page's.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find("Second Page") != std::string::npos; }))
        << WindowText(hMain);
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
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(tabs.Ready());
    // Loaded and laid out: the tab shows no loading image any more.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Image(0) == -1; }));
    HWND hFirst = PageWindows(hMain, true)[0];
    // The page's own window: the view's child.
    HWND hView = ::GetWindow(hFirst, GW_CHILD);
    HWND hPage = hView ? ::GetDlgItem(hView, 100) : nullptr;
    ASSERT_NE(hPage, nullptr);

    ASSERT_TRUE(ClickAt(hMain, hPage, POINT{40, 16}));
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

TEST_F(PagesTest, TwoLinksGiveThreeTabsThatShowTheirPagesAndClose)
{
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    // The window shows before its bars are made: the first page comes after them.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain, true).size() == 1; }));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    ASSERT_TRUE(tabs.Ready());
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return tabs.Count() == 1 && tabs.Text(0) == "1-Start Page" && tabs.Image(0) == -1;
    })) << tabs.Text(0);
    HWND hFirst = ActivePage(hMain);
    HWND hPage = ::GetDlgItem(::GetWindow(hFirst, GW_CHILD), 100);
    ASSERT_NE(hPage, nullptr);

    // One link after the other: the second click once the first one's tab is there.
    for (int y : {16, 66}) {
        int nBefore = tabs.Count();
        ASSERT_TRUE(ClickAt(hMain, hPage, POINT{40, y}));
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Count() == nBefore + 1; }, 15000)) << tabs.Count();
    }
    ASSERT_EQ(tabs.Count(), 3);
    // Each new tab goes right after the active one: the later link's page comes first.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return tabs.Text(0) == "1-Start Page" && tabs.Text(1) == "2-Third Page" && tabs.Text(2) == "3-Second Page";
    })) << tabs.Text(0) << " | " << tabs.Text(1) << " | " << tabs.Text(2);
    EXPECT_EQ(ActivePage(hMain), hFirst);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain) == "Korvalo - [Start Page]"; }))
        << WindowText(hMain);

    // A click on a tab brings its page forward, and the window title follows.
    ASSERT_TRUE(ClickAt(hMain, tabs.Window(), tabs.Centre(2)));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(hMain)) == "Second Page"; }))
        << WindowText(ActivePage(hMain)) << ", selected " << tabs.Selected();
    EXPECT_EQ(tabs.Selected(), 2);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain) == "Korvalo - [Second Page]"; }))
        << WindowText(hMain);

    // A double click on a tab closes its page; the click before is past the
    // double-click time, so that the two do not pair.
    ::Sleep(::GetDoubleClickTime() + 100);
    ASSERT_TRUE(ClickAt(hMain, tabs.Window(), tabs.Centre(1), true));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Count() == 2 && PageWindows(hMain, false).size() == 2; }))
        << tabs.Count();
    EXPECT_EQ(tabs.Text(1), "2-Second Page");
    Close(hMain);
}

bool Requested(const CTestHttpServer& server, const std::string& path)
{
    for (const CTestHttpRequest& request : server.Requests()) {
        if (request.path == path)
            return true;
    }
    return false;
}

TEST_F(PagesTest, ABannerOnTheContentFilterIsNotFetchedUntilTheFilterIsSwitchedOff)
{
    m_folder.WriteFile("User\\Filter.ini", "[UrlFilter]\r\nurl1=*/banner.gif\r\n");
    // Pages load their pictures (DLCTL_DLIMAGES).
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "DefaultProperty=16\r\n");
    HWND hMain = StartWith(m_server.Url("/banner.html"));
    ASSERT_NE(hMain, nullptr);
    // The window shows before its bars are made: the page comes after them.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain, true).size() == 1; }));
    {
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
            return tabs.Ready() && tabs.Count() == 1 && tabs.Text(0) == "1-Banner Page" && tabs.Image(0) == -1;
        })) << tabs.Text(0);
        // The page is complete once its pictures have come or failed: the
        // banner had its chance by then.
        EXPECT_TRUE(Requested(m_server, "/other.gif"));
        EXPECT_FALSE(Requested(m_server, "/banner.gif"));
    }
    // The content filter's command turns it off, and the setting stays off.
    ::SendMessageA(hMain, WM_COMMAND, 33038, 0);
    Close(hMain);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "UseUrlFilter"), 0);

    m_server.ClearRequests();
    hMain = StartWith(m_server.Url("/banner.html"));
    ASSERT_NE(hMain, nullptr);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested(m_server, "/banner.gif"); }, 15000));
    Close(hMain);
}

} // namespace
