// Tools / Clean System in Korvalo.exe seen from outside: after a page was
// closed, Undo Close chosen by keys empties LastClose.ini at once, and the
// close at exit writes it empty again.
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

class CleanTest : public ProgramTest {};

} // namespace

TEST_F(CleanTest, UndoCloseFromTheMenuEmptiesLastCloseIni)
{
    m_folder.WriteFile("User\\Korvalo.ini",
                       std::string(kQuietSettings) + "MenuLoadLastClose=1\r\n[Monitor]\r\nShowMonitor=0\r\n");
    m_folder.WriteFile("User\\LastClose.ini",
                       "[LastClose]\r\nname0=Earlier Page\r\nurl0=" + m_server.Url("/third.html") + "\r\n");
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        return pages.size() == 1 && WindowText(pages[0]) == "Start Page";
    }));

    // The page closed goes into the undo list.
    ::PostMessageA(PageWindows(hMain, true)[0], WM_CLOSE, 0, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        for (HWND h : PageWindows(hMain)) {
            if (WindowText(h) == "Start Page")
                return false;
        }
        return true;
    }));

    // Tools / Clean System (the eighth item) / Clean Undo Close (above the
    // separator and Clean System All Data, the last item). A loaded machine
    // may take keys before the menu's loop does: a try that changed nothing
    // is closed and made again.
    bool bCleaned = false;
    for (int nTry = 0; nTry < 3 && !bCleaned; nTry++) {
        ASSERT_TRUE(BringToForeground(hMain));
        ParkPointer();
        PressAltWith('T');
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000))
            << "Tools did not open";
        PressKey(VK_HOME, 100);
        for (int n = 0; n < 7; n++)
            PressKey(VK_DOWN, 100);
        PressKey(VK_RIGHT, 100);
        PressKey(VK_END, 100);
        PressKey(VK_UP, 100);
        PressKey(VK_RETURN, 100);
        bCleaned = ProgramFolder::WaitUntil(
            [&] {
                std::string list = m_folder.ReadFile("User\\LastClose.ini");
                return list != "<missing>" && list.find("url0=") == std::string::npos;
            },
            10000);
        for (int i = 0; !bCleaned && i < 3; i++)
            PressKey(VK_ESCAPE);
    }
    EXPECT_TRUE(bCleaned) << m_folder.ReadFile("User\\LastClose.ini");

    Close(hMain);
    std::string list = m_folder.ReadFile("User\\LastClose.ini");
    EXPECT_EQ(list.find("start.html"), std::string::npos) << list;
    EXPECT_EQ(list.find("third.html"), std::string::npos) << list;
}
