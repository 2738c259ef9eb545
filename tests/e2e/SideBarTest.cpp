// The side bar of the running program: the page saved at the last close
// reopens at start, its command hides it, and a close with the bar hidden
// leaves nothing to reopen.
#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int kSideBarId = 127;
const int kResourceBrowserId = 782;
const UINT kViewSideBarResource = 32969;

// The side bar below the main window at any depth; NULL while there is none.
HWND FindSideBar(HWND hParent)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(h) == kSideBarId)
            return h;
        if (HWND hFound = FindSideBar(h))
            return hFound;
    }
    return nullptr;
}

bool Shown(HWND hWnd)
{
    return hWnd && ::IsWindowVisible(hWnd);
}

class SideBarTest : public ::testing::Test {
protected:
    using Process = ProgramFolder::Process;

    Process StartAndWait()
    {
        Process process = m_folder.Start("");
        EXPECT_NE(process.dwProcessId, 0u) << "the program did not start";
        m_hWnd = ProgramFolder::WaitForMainWindow(process);
        EXPECT_NE(m_hWnd, nullptr) << "no main window";
        EXPECT_TRUE(m_folder.WaitForStartUpEnd(m_hWnd)) << "start-up did not end";
        return process;
    }
    void CloseAndWait(const Process& process)
    {
        ASSERT_TRUE(::PostMessageA(m_hWnd, WM_CLOSE, 0, 0));
        DWORD dwExitCode = 0;
        ASSERT_TRUE(ProgramFolder::WaitForExit(process, 30000, &dwExitCode)) << "WM_CLOSE did not end the program";
        EXPECT_EQ(dwExitCode, 0u) << "the bar and its page go with the frame";
    }

    ProgramFolder m_folder;
    HWND m_hWnd = nullptr;
};

TEST_F(SideBarTest, TheSavedPageReopensAndABarHiddenAtCloseStaysClosed)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "ExpBar=Resource\r\nExpWidth=240\r\n");
    Process process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    HWND hBar = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return Shown(hBar = FindSideBar(m_hWnd)); }))
        << "no side bar at start";
    EXPECT_EQ(WindowText(hBar), "Resource");
    HWND hPage = ::GetDlgItem(hBar, kResourceBrowserId);
    EXPECT_TRUE(Shown(hPage)) << "the Resource page's browser";
    RECT rc = {};
    ::GetWindowRect(hBar, &rc);
    EXPECT_EQ(rc.right - rc.left, 240) << "the saved width";
    RECT rcMain = {};
    ::GetWindowRect(m_hWnd, &rcMain);
    EXPECT_LT(rc.left - rcMain.left, 20) << "docked at the left";

    // View / Side Bar / Resource hides it.
    ASSERT_TRUE(::PostMessageA(m_hWnd, WM_COMMAND, kViewSideBarResource, 0));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !Shown(hBar); })) << "still shown";
    CloseAndWait(process);
    std::string settings = m_folder.ReadFile("User\\Korvalo.ini");
    EXPECT_NE(settings.find("\nExpBar=\r\n"), std::string::npos) << settings;
    EXPECT_EQ(m_folder.ReadSetting("Settings", "ExpWidth"), 240);

    process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    EXPECT_EQ(FindSideBar(m_hWnd), nullptr) << "no side bar was made";
    // A command posted now runs after anything the start-up posted: had the
    // start shown the Resource page, this would hide it.
    ASSERT_TRUE(::PostMessageA(m_hWnd, WM_COMMAND, kViewSideBarResource, 0));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Shown(hBar = FindSideBar(m_hWnd)); }));

    // Floated by a double click on its gripper, it goes with the program.
    ASSERT_NE(hBar, nullptr);
    ::GetWindowRect(hBar, &rc);
    ::SendMessageA(hBar, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(rc.left + 40, rc.top + 5));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsChild(m_hWnd, hBar) && Shown(hBar); })) << "not floating";
    CloseAndWait(process);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "ExpWidth"), 240);
    settings = m_folder.ReadFile("User\\Korvalo.ini");
    EXPECT_NE(settings.find("\nExpBar=Resource\r\n"), std::string::npos) << "shown at close: " << settings;
}

} // namespace
