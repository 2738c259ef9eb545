// A new user's first start of Korvalo.exe: the program folder as it ships,
// no settings of its own, in a Wine prefix as a plain wineboot leaves it
// (the HTML library on, its renderer not installed, none of Internet
// Explorer's display switches stored). A page must show, pictures and all.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Requested(const CTestHttpServer& server, const std::string& path)
{
    for (const CTestHttpRequest& request : server.Requests()) {
        if (request.path == path)
            return true;
    }
    return false;
}

TEST(FirstStartTest, APageShowsItsTitleInItsTabAndFetchesItsPicture)
{
    // This runs in the plain prefix, not in the test prefix that turns the
    // HTML library off.
    char szSystem[MAX_PATH] = "";
    ASSERT_GT(::GetSystemDirectoryA(szSystem, MAX_PATH), 0u);
    HMODULE hHtml = ::LoadLibraryExA((std::string(szSystem) + "\\mshtml.dll").c_str(), nullptr, 0);
    ASSERT_NE(hHtml, nullptr) << "the HTML library is turned off in this prefix";
    ::FreeLibrary(hHtml);

    CTestHttpServer server{KORVALO_TEST_DATA "/e2e"};
    ASSERT_TRUE(server.Start());
    ProgramFolder folder;
    ASSERT_FALSE(folder.Exists("User"));
    ProgramFolder::Process process = folder.Start("\"" + server.Url("/picture.html") + "\"");
    ASSERT_NE(process.dwProcessId, 0u);
    ASSERT_TRUE(AnswerLanguageDialog(process, 60000)) << "no language dialog";
    HWND hMain = ProgramFolder::WaitForMainWindow(process, 60000);
    ASSERT_NE(hMain, nullptr);

    // The window is found as it is created: its tab bar comes after.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return FindChildOfClass(hMain, WC_TABCONTROLA) != nullptr; }, 60000))
        << "no tab bar";
    RemoteTabs tabs(process.dwProcessId, hMain);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Texts() == std::vector<std::string>{"1-Picture Page"}; },
                                         60000))
        << "tabs: " << tabs.Texts().size() << (tabs.Texts().empty() ? "" : ", first: " + tabs.Texts()[0]);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested(server, "/other.gif"); }, 60000))
        << "the page's picture was never asked for";

    // The defaults ask before the program closes.
    ASSERT_TRUE(folder.WaitForStartUpEnd(hMain, 60000));
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    HWND hQuestion = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hQuestion = ProgramFolder::FindDialog(process.dwProcessId, nullptr);
        return hQuestion != nullptr;
    }, 60000)) << "no exit question";
    ::PostMessageA(hQuestion, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(ProgramFolder::WaitForExit(process, 60000));
}

} // namespace
