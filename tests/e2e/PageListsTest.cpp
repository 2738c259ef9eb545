// The open-page lists of Korvalo.exe seen from outside: pages reopened at
// start, Visiting.ini written while the program runs, the page manager
// after a killed run, and Alt+Z after a page was closed.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kPages[] = KORVALO_TEST_DATA "/e2e";

bool HasPageTitled(HWND hMain, const std::string& title)
{
    for (HWND h : PageWindows(hMain)) {
        if (WindowText(h) == title)
            return true;
    }
    return false;
}

HWND WaitForPageManager(DWORD dwProcessId)
{
    HWND hBox = nullptr;
    ProgramFolder::WaitUntil([&] {
        hBox = ProgramFolder::FindDialog(dwProcessId, "Page Manager");
        if (!hBox)
            ::Sleep(100);
        return hBox != nullptr;
    }, 30000);
    return hBox;
}

// The state a page list gives the page of this title; -1 when it has none.
int StateOfTitle(const std::string& list, const std::string& title)
{
    size_t nName = list.find("=" + title + "\r\n");
    if (nName == std::string::npos)
        return -1;
    size_t nLineStart = list.rfind("\r\n", nName);
    size_t nStateLine = nLineStart == std::string::npos ? std::string::npos : list.rfind("\r\nstate", nLineStart - 1);
    if (nStateLine == std::string::npos)
        return -1;
    size_t nEquals = list.find('=', nStateLine);
    return std::atoi(list.c_str() + nEquals + 1);
}

class PageListsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    std::string Url(const char* path) { return m_server.Url(path); }

    std::string LastVisitOfThreePages()
    {
        return "[LastVisit]\r\nstate0=9\r\nname0=Start Page\r\nurl0=" + Url("/start.html") +
               "\r\nstate1=4\r\nname1=Second Page\r\nurl1=" + Url("/second.html") +
               "\r\nstate2=9\r\nname2=Third Page\r\nurl2=" + Url("/third.html") + "\r\n";
    }

    // The tab texts, read from the program's own tab bar through its memory.
    std::vector<std::string> TabTexts(HWND hMain) { return RemoteTabs(m_process.dwProcessId, hMain).Texts(); }

    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

} // namespace

TEST_F(PageListsTest, AKilledRunIsOfferedAgainAndAltZReopensAClosedPage)
{
    const std::vector<std::string> kThreeTabs = {"1-Start Page", "2-Second Page", "3-Third Page"};

    // Start-up mode 3 reopens the last visit directly.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "StartupMode=3\r\n");
    m_folder.WriteFile("User\\LastVisit.ini", LastVisitOfThreePages());
    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain) == kThreeTabs; })) << TabTexts(hMain).size();

    // Within 41 ticks of the UI timer the open pages are recorded.
    ::SetForegroundWindow(hMain);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        ::Sleep(250);
        return m_folder.ReadFile("User\\Visiting.ini").find("url2=" + Url("/third.html")) != std::string::npos;
    }, 35000)) << m_folder.ReadFile("User\\Visiting.ini");
    std::string visiting = m_folder.ReadFile("User\\Visiting.ini");
    EXPECT_EQ(StateOfTitle(visiting, "Second Page"), 4) << visiting;
    ProgramFolder::Kill(m_process);
    m_folder.WriteFile("User\\LastVisit.ini", "[LastVisit]\r\nurl0=http://127.0.0.1:1/stale.html\r\n");

    // The next start finds "Running" still set: the page manager offers
    // the pages of the killed run, every row ticked.
    m_process = m_folder.Start("");
    HWND hBox = WaitForPageManager(m_process.dwProcessId);
    ASSERT_NE(hBox, nullptr) << "no page manager";
    HWND hList = ::GetDlgItem(hBox, 1258);
    HWND hTab = ::GetDlgItem(hBox, 1236);
    EXPECT_EQ(::SendMessageA(hTab, TCM_GETCURSEL, 0, 0), 0) << "\"Last Visiting\"";
    ASSERT_EQ(::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(::SendMessageA(hList, LVM_GETITEMSTATE, (WPARAM)i, LVIS_STATEIMAGEMASK) >> 12, 2) << "row " << i;
    ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);

    hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain) == kThreeTabs; })) << TabTexts(hMain).size();

    // A closed page comes back with Alt+Z.
    HWND hThird = nullptr;
    for (HWND h : PageWindows(hMain)) {
        if (WindowText(h) == "Third Page")
            hThird = h;
    }
    ASSERT_NE(hThird, nullptr);
    ::PostMessageA(hThird, WM_CLOSE, 0, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain).size() == 2; }));
    ASSERT_TRUE(BringToForeground(hMain));
    PressAltWith('Z');
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain).size() == 3 && HasPageTitled(hMain, "Third Page"); },
                                         15000))
        << TabTexts(hMain).size();

    // A clean close writes the lock of the second page and leaves no Visiting.ini.
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    std::string lastVisit = m_folder.ReadFile("User\\LastVisit.ini");
    EXPECT_EQ(StateOfTitle(lastVisit, "Second Page"), 4) << lastVisit;
    EXPECT_NE(lastVisit.find("/third.html"), std::string::npos) << lastVisit;
    EXPECT_FALSE(m_folder.Exists("User\\Visiting.ini"));
}
