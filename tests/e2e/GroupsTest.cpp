// Groups in Korvalo.exe seen from outside: a group file in the program's
// groups folder, chosen from the Groups menu by keys, opens its selected
// members as tabs, and the start-up group opens at start.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Time for the menu to follow each key.
const DWORD kKeyPauseMs = 200;

class GroupsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    std::string Url(const char* path) { return m_server.Url(path); }

    // Four pages, the second not opened with the group.
    std::string ReadingGroup()
    {
        return "[Group]\r\nname0=Start\r\nurl0=" + Url("/start.html") + "\r\nname1=Back\r\nurl1=" + Url("/back.html") +
               "\r\nstate1=0\r\nname2=Second\r\nurl2=" + Url("/second.html") + "\r\nname3=Third\r\nurl3=" +
               Url("/third.html") + "\r\n";
    }

    // Group n is the n-th file of the folder's scan, whatever the names' order.
    int GroupNumber(const std::string& file)
    {
        WIN32_FIND_DATAA fd;
        HANDLE hFind = ::FindFirstFileA(m_folder.Path("groups\\*.cgp").c_str(), &fd);
        int n = 0, nFound = -1;
        for (BOOL b = hFind != INVALID_HANDLE_VALUE; b; b = ::FindNextFileA(hFind, &fd), n++) {
            if (file == fd.cFileName)
                nFound = n;
        }
        if (hFind != INVALID_HANDLE_VALUE)
            ::FindClose(hFind);
        return nFound;
    }

    std::vector<std::string> TabTexts(HWND hMain) { return RemoteTabs(m_process.dwProcessId, hMain).Texts(); }

    std::vector<std::string> RequestedPaths()
    {
        std::vector<std::string> paths;
        for (const CTestHttpRequest& r : m_server.Requests()) {
            if (r.path.find(".html") != std::string::npos)
                paths.push_back(r.path);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    CTestHttpServer m_server{KORVALO_TEST_DATA "/e2e"};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

const std::vector<std::string> kThreeTabs = {"1-Start Page", "2-Second Page", "3-Third Page"};

} // namespace

TEST_F(GroupsTest, AGroupChosenFromTheGroupsMenuOpensItsSelectedMembers)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "StartupMode=6\r\n");
    m_folder.WriteFile("groups\\Morning.cgp", "[Group]\r\nname0=Banner\r\nurl0=" + Url("/banner.html") + "\r\n");
    m_folder.WriteFile("groups\\Reading.cgp", ReadingGroup());
    m_folder.WriteFile("groups\\Evening.cgp", "[Group]\r\nname0=Back\r\nurl0=" + Url("/back.html") + "\r\n");
    int nReading = GroupNumber("Reading.cgp");
    ASSERT_GE(nReading, 0);

    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    // The Groups menu is built in the second half of the start-up, which
    // runs before the keys below.
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    EXPECT_TRUE(TabTexts(hMain).empty());

    // Alt+G opens Groups on "Set Groups..."; past "Save Windows As Group...",
    // "Add To Group" and the separator come the groups; each group's pop-up
    // starts with "Add URL to this Group...", then "Open All Selected Group Member".
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(BringToForeground(hMain));
    ParkPointer();
    PressAltWith('G');
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 5000)) << "no Groups menu";
    ::Sleep(200);
    for (int i = 0; i < 3 + nReading; i++)
        PressKey(VK_DOWN, kKeyPauseMs);
    PressKey(VK_RIGHT, kKeyPauseMs);
    PressKey(VK_DOWN, kKeyPauseMs);
    PressKey(VK_RETURN, kKeyPauseMs);

    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain) == kThreeTabs; }, 20000))
        << TabTexts(hMain).size();
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/second.html", "/start.html", "/third.html"}))
        << "the member not selected is not fetched";

    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
}

TEST_F(GroupsTest, TheStartUpGroupOpensAtStart)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "StartupMode=5\r\nStartGroup=Reading\r\n");
    m_folder.WriteFile("groups\\Reading.cgp", ReadingGroup());
    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return TabTexts(hMain) == kThreeTabs; }, 20000))
        << TabTexts(hMain).size();
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
}
