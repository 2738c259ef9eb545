// The proxy server of Korvalo.exe seen from outside: chosen from the Proxy
// Server button's drop-down by keys, it carries an address that resolves
// nowhere to the loopback server, which is proxy and origin at once;
// chosen again it is switched off; switched on, it outlives a restart.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

const UINT kProxyServerButton = 32828;
const char kFarUrl[] = "http://far.korvalo.test/a.htm";

// The toolbar below hParent that holds the command's button.
HWND FindToolBarWith(HWND hParent, UINT nCommand)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64];
        if (::GetClassNameA(h, szClass, sizeof(szClass)) && lstrcmpiA(szClass, TOOLBARCLASSNAMEA) == 0 &&
            ::SendMessageA(h, TB_COMMANDTOINDEX, nCommand, 0) >= 0)
            return h;
        if (HWND hFound = FindToolBarWith(h, nCommand))
            return hFound;
    }
    return nullptr;
}

class ProxyTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        CTestHttpResponse farPage;
        farPage.body = "<html><head><title>Far Page</title></head><body>Served for far.korvalo.test</body></html>";
        m_server.SetResponse("/a.htm", farPage);
        // The Proxy Server button alone on the toolbar, so that it shows
        // whatever the window's width; one proxy-server category.
        m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "[ToolBar]\r\nB0=24\r\nB1=-1\r\n");
        m_folder.WriteFile("User\\Proxy.ini", "[Proxy]\r\nproxy1=127.0.0.1:" + std::to_string(m_server.Port()) +
                                                  "\r\nspeed1=4\r\nalias1=Loop\r\nCategoryName=Loopback\r\n"
                                                  "ProxyByPass=<local>\r\nProxyType=0\r\nTranslation=0\r\n");
    }

    bool WaitForTitle(const std::string& title)
    {
        return ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(m_hMain)) == title; }, 20000);
    }

    // The request for the path, as its target was sent: the absolute form
    // through a proxy, the origin form direct; "" when none came.
    std::string TargetOf(const std::string& path) const
    {
        for (const CTestHttpRequest& request : m_server.Requests()) {
            if (request.path == path)
                return request.target;
        }
        return std::string();
    }

    // Opens the button's drop-down with a click on its arrow and chooses
    // the last item, the only proxy, by keys.
    void ChooseLoop()
    {
        HWND hBar = FindToolBarWith(m_hMain, kProxyServerButton);
        ASSERT_NE(hBar, nullptr);
        int nButton = (int)::SendMessageA(hBar, TB_COMMANDTOINDEX, kProxyServerButton, 0);
        RECT rc = RemoteButtonRect(m_process.dwProcessId, hBar, nButton);
        ASSERT_GT(rc.right, rc.left);
        ASSERT_TRUE(BringToForeground(m_hMain));
        ASSERT_TRUE(ClickAt(m_hMain, hBar, POINT{rc.right - 4, (rc.top + rc.bottom) / 2}));
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }))
            << "no drop-down";
        PressKey(VK_END);
        PressKey(VK_RETURN);
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !PopupOpen(m_process.dwProcessId); }));
    }

    // On: the button checked, or pressed as a skinned one shows it.
    bool ButtonChecked()
    {
        HWND hBar = FindToolBarWith(m_hMain, kProxyServerButton);
        return hBar && (::SendMessageA(hBar, TB_ISBUTTONCHECKED, kProxyServerButton, 0) != 0 ||
                        ::SendMessageA(hBar, TB_ISBUTTONPRESSED, kProxyServerButton, 0) != 0);
    }

    HWND m_hMain = nullptr;
};

TEST_F(ProxyTest, TheChosenProxyCarriesTypedAddressesUntilChosenAgainAndOutlivesARestart)
{
    m_hMain = StartWith(m_server.Url("/back.html"));
    ASSERT_NE(m_hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hMain));
    ASSERT_TRUE(WaitForTitle("Back Page"));
    EXPECT_EQ(TargetOf("/back.html"), "/back.html") << "the first page went through a proxy";

    ChooseLoop();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ButtonChecked(); })) << "the proxy did not come on";
    RemoteAddressBox box(m_process.dwProcessId, m_hMain);
    ASSERT_TRUE(box.Ready());
    box.Enter(kFarUrl);
    EXPECT_TRUE(WaitForTitle("Far Page")) << WindowText(ActivePage(m_hMain));
    std::string target = TargetOf("/a.htm");
    EXPECT_TRUE(target == kFarUrl || target == "http://far.korvalo.test:80/a.htm") << target;

    // The proxy in use chosen again: off, and a loopback page comes direct.
    ChooseLoop();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !ButtonChecked(); })) << "the proxy stayed on";
    m_server.ClearRequests();
    box.Enter(m_server.Url("/second.html"));
    EXPECT_TRUE(WaitForTitle("Second Page")) << WindowText(ActivePage(m_hMain));
    EXPECT_EQ(TargetOf("/second.html"), "/second.html");

    // On again, and kept over a restart.
    ChooseLoop();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ButtonChecked(); }));
    Close(m_hMain);
    m_server.ClearRequests();
    m_hMain = StartWith(kFarUrl);
    ASSERT_NE(m_hMain, nullptr);
    EXPECT_TRUE(WaitForTitle("Far Page")) << WindowText(ActivePage(m_hMain));
    target = TargetOf("/a.htm");
    EXPECT_TRUE(target == kFarUrl || target == "http://far.korvalo.test:80/a.htm") << target;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return ButtonChecked(); }));
    Close(m_hMain);
}

} // namespace
