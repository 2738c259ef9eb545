// Searching in Korvalo.exe seen from outside: a program folder whose
// SearchEngine.ini points at the loopback server, a keyword typed into the
// search box, an engine chosen from Tools/Search and the Search button; the
// server sees what each engine's template asks for.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kPages[] = KORVALO_TEST_DATA "/e2e";
const UINT kSearchCommand = 61212;
const UINT kFirstEngineCommand = 30208;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTestHttpResponse page;
        page.body = "<html><head><title>Results</title></head><body>results</body></html>";
        for (const char* path : {"/ansi", "/utf", "/off"})
            m_server.SetResponse(path, page);
        ASSERT_TRUE(m_server.Start());
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
        m_folder.WriteFile("User\\SearchEngine.ini",
                           "[SearchEngine]\r\nN0=Ansi\r\nS0=" + m_server.Url("/ansi?q=%s") + "\r\nC0=1\r\n"
                           "N1=Off\r\nS1=" + m_server.Url("/off?q=%s") + "\r\n"
                           "N2=Utf\r\nS2=" + m_server.Url("/utf?q=%u") + "\r\nC2=1\r\n");
    }

    // The paths asked for so far, sorted, once at least n came.
    std::vector<std::string> Requested(size_t n)
    {
        ProgramFolder::WaitUntil([&] { return m_server.Requests().size() >= n; });
        std::vector<std::string> paths;
        for (const CTestHttpRequest& r : m_server.Requests())
            paths.push_back(r.path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The pages that show the results, once each has loaded.
    static size_t LoadedResults(HWND hMain)
    {
        size_t n = 0;
        for (HWND h : PageWindows(hMain))
            n += WindowText(h) == "Results";
        return n;
    }
    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

} // namespace

TEST_F(SearchTest, TheSearchBoxAndTheEnginesSendTheKeywordAsEachTemplateAsks)
{
    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    HWND hEdit = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hEdit = SearchEdit(hMain)) != nullptr; }));
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));

    // Typed into the search box and entered: every checked engine, the
    // system code page (1252 here) for "%s", UTF-8 for "%u", nothing for Off.
    ASSERT_TRUE(ClickAt(hMain, hEdit, POINT{5, 5}));
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof(gui);
    DWORD dwThread = ::GetWindowThreadProcessId(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ::GetGUIThreadInfo(dwThread, &gui) && gui.hwndFocus == hEdit; }))
        << "the click did not reach the search box";
    ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM) "caf\xE9 cr\xE8me");
    ::PostMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageA(hEdit, WM_KEYUP, VK_RETURN, 0xC0000001);
    EXPECT_EQ(Requested(2), (std::vector<std::string>{"/ansi?q=caf%E9%20cr%E8me", "/utf?q=caf%C3%A9%20cr%C3%A8me"}));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return LoadedResults(hMain) == 2; })) << LoadedResults(hMain);

    // Tools/Search: the unchecked engine chosen opens its own page.
    m_server.ClearRequests();
    ::PostMessageA(hMain, WM_COMMAND, kFirstEngineCommand + 1, 0);
    EXPECT_EQ(Requested(1), (std::vector<std::string>{"/off?q=caf%E9%20cr%E8me"}));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return LoadedResults(hMain) == 3; })) << LoadedResults(hMain);

    // The Search button: each checked engine's page again, Off's not. The
    // command has opened its pages once it returns; when each of them shows
    // its results, each has asked the server.
    m_server.ClearRequests();
    const std::vector<HWND> before = PageWindows(hMain);
    DWORD_PTR dwResult = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(hMain, WM_COMMAND, kSearchCommand, 0, SMTO_NORMAL, 30000, &dwResult));
    std::vector<HWND> opened;
    for (HWND h : PageWindows(hMain)) {
        if (std::find(before.begin(), before.end(), h) == before.end())
            opened.push_back(h);
    }
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return std::all_of(opened.begin(), opened.end(), [](HWND h) { return WindowText(h) == "Results"; });
    }));
    EXPECT_EQ(Requested(2), (std::vector<std::string>{"/ansi?q=caf%E9%20cr%E8me", "/utf?q=caf%C3%A9%20cr%C3%A8me"}))
        << "nothing for the unchecked engine";

    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    // The keyword is kept for the next run.
    EXPECT_NE(m_folder.ReadFile("User\\Korvalo.ini").find("[SearchKey]\r\nkey0=caf\xE9 cr\xE8me"), std::string::npos)
        << m_folder.ReadFile("User\\Korvalo.ini");
}
