// Form filling in Korvalo.exe seen from outside: a name and a password typed
// into a loopback login page with real keys and saved with Alt+1, then put
// back with Alt+Q on the next visit and after a restart; Enter in a field
// sends them, as the server's log shows. FormData.ini keeps the password
// sealed.
#include "e2e/ProgramTest.h"

#include "e2e/ProgramWindows.h"
#include "pages/core/FormFillRules.h"
#include "res/resource.h"
#include "support/KeyInput.h"

#include <string>
#include <vector>

namespace {

const DWORD kKeyPauseMs = 30;

class FormFillTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    // The login page shown and loaded to its end; its page window.
    HWND OpenLogin(HWND hMain)
    {
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        HWND hPage = nullptr;
        bool bShown = tabs.Ready() && ProgramFolder::WaitUntil([&] {
            if (tabs.Count() != 1 || tabs.Image(0) != -1)
                return false;
            HWND hFrame = ActivePage(hMain);
            if (!hFrame || WindowText(hFrame) != "Login")
                return false;
            hPage = ::GetDlgItem(::GetWindow(hFrame, GW_CHILD), 100);
            return hPage != nullptr;
        });
        EXPECT_TRUE(bShown) << "the login page did not show";
        return bShown ? hPage : nullptr;
    }
    // Focus on the page's first field, which starts at the body's margin.
    bool FocusFirstField(HWND hMain, HWND hPage)
    {
        return ClickAt(hMain, hPage, POINT{14, 16}) && BringToForeground(hMain);
    }
    static void Type(const char* text)
    {
        for (const char* p = text; *p; p++)
            PressKey((WORD)::VkKeyScanA(*p) & 0xFF, kKeyPauseMs);
    }
    // The done page asked for with these fields, once it came.
    bool Sent(const std::string& query)
    {
        return ProgramFolder::WaitUntil([&] {
            for (const CTestHttpRequest& r : m_server.Requests()) {
                if (r.path == "/done.html?" + query)
                    return true;
            }
            return false;
        }, 15000);
    }
    std::string Stored(const char* key) const
    {
        std::string text = m_folder.ReadFile("User\\FormData.ini"), line = std::string("\n") + key + "=";
        size_t at = text.find(line);
        if (at == std::string::npos)
            return "";
        size_t end = text.find_first_of("\r\n", at + line.size());
        return text.substr(at + line.size(), end - at - line.size());
    }
};

} // namespace

TEST_F(FormFillTest, ASavedLoginIsFilledAndSentOnTheNextVisitAndAfterARestart)
{
    const std::string login = m_server.Url("/login.html");
    HWND hMain = StartWith(login);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    HWND hPage = OpenLogin(hMain);
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(FocusFirstField(hMain, hPage));
    Type("bob");
    PressKey(VK_TAB, kKeyPauseMs);
    Type("pw1");
    PressAltWith('1');
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return Stored("user") == "bob"; })) << Stored("user");

    // The next visit: a fresh copy of the page, filled by Alt+Q.
    m_server.ClearRequests();
    ::PostMessageA(hMain, WM_COMMAND, ID_VIEW_REFRESH_ALL, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !m_server.Requests().empty(); }));
    hPage = OpenLogin(hMain);
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(BringToForeground(hMain));
    PressAltWith('Q');
    ASSERT_TRUE(FocusFirstField(hMain, hPage));
    PressKey(VK_RETURN, kKeyPauseMs);
    EXPECT_TRUE(Sent("user=bob&pass=pw1"));
    Close(hMain);

    std::string pass = Stored("pass");
    CString scrambled;
    ScrambleFormValue("pw1", scrambled);
    EXPECT_EQ(pass.compare(0, 3, "{P}"), 0) << pass;
    EXPECT_EQ(pass.find("pw1"), std::string::npos);
    EXPECT_EQ(pass.find(scrambled.GetString()), std::string::npos);

    // After a restart.
    m_server.ClearRequests();
    hMain = StartWith(login);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    hPage = OpenLogin(hMain);
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(BringToForeground(hMain));
    PressAltWith('Q');
    ASSERT_TRUE(FocusFirstField(hMain, hPage));
    PressKey(VK_RETURN, kKeyPauseMs);
    EXPECT_TRUE(Sent("user=bob&pass=pw1"));
    Close(hMain);
}
