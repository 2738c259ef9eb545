// Later copies of Korvalo.exe seen from outside: an address or an Internet
// Shortcut on a later copy's command line opens in a new active tab of the
// first copy, and the later copy ends without a window (which window Wine
// puts in front here, with no window manager, is not reliable enough to test); copies started at
// once or right after the first; a block a stranger wrote; New Instance with
// "ForbidMult".
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const UINT kOpenSharedUrl = 0x1400;
const UINT kNewInstance = 32891;

class HandOffTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    // The first copy, without pages, its start-up ended.
    HWND StartFirst()
    {
        m_process = m_folder.Start("");
        EXPECT_NE(m_process.dwProcessId, 0u);
        HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
        if (hMain && !m_folder.WaitForStartUpEnd(hMain))
            return nullptr;
        return hMain;
    }

    // A later copy ended by itself, with no window of its own.
    static void ExpectEndedWithoutWindow(const ProgramFolder::Process& later)
    {
        DWORD dwExitCode = 1;
        bool bSawWindow = true;
        ASSERT_TRUE(ProgramFolder::WaitForExit(later, 30000, &dwExitCode, &bSawWindow)) << "the later copy runs on";
        EXPECT_FALSE(bSawWindow) << "the later copy showed a window";
    }

    // The active page shows this title, in a tab of its own.
    static bool WaitForActiveTitle(HWND hMain, const std::string& title)
    {
        return ProgramFolder::WaitUntil([&] {
            HWND hActive = ActivePage(hMain);
            return hActive && WindowText(hActive) == title;
        });
    }

    static std::set<std::string> PageTitles(HWND hMain)
    {
        std::set<std::string> titles;
        for (HWND h : PageWindows(hMain))
            titles.insert(WindowText(h));
        return titles;
    }
};

TEST_F(HandOffTest, AnAddressAndAShortcutOfLaterCopiesOpenInTheFirstCopy)
{
    HWND hMain = StartFirst();
    ASSERT_NE(hMain, nullptr);

    ProgramFolder::Process later = m_folder.Start("\"" + m_server.Url("/second.html") + "\"");
    ExpectEndedWithoutWindow(later);
    EXPECT_TRUE(WaitForActiveTitle(hMain, "Second Page")) << WindowText(ActivePage(hMain));
    EXPECT_EQ(PageWindows(hMain).size(), 1u);

    m_folder.WriteFile("Third Page.url", "[InternetShortcut]\r\nURL=" + m_server.Url("/third.html") + "\r\n");
    later = m_folder.Start("\"" + m_folder.Path("Third Page.url") + "\"");
    ExpectEndedWithoutWindow(later);
    EXPECT_TRUE(WaitForActiveTitle(hMain, "Third Page")) << WindowText(ActivePage(hMain));
    EXPECT_EQ(PageWindows(hMain).size(), 2u);
    Close(hMain);
}

TEST_F(HandOffTest, TwoLaterCopiesAtOnceBothOpen)
{
    HWND hMain = StartFirst();
    ASSERT_NE(hMain, nullptr);
    ProgramFolder::Process one = m_folder.Start("\"" + m_server.Url("/second.html") + "\"");
    ProgramFolder::Process two = m_folder.Start("\"" + m_server.Url("/third.html") + "\"");
    ExpectEndedWithoutWindow(one);
    ExpectEndedWithoutWindow(two);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return PageTitles(hMain) == std::set<std::string>{"Second Page", "Third Page"};
    })) << PageWindows(hMain).size() << " pages";
    Close(hMain);
}

TEST_F(HandOffTest, ACopyStartedRightAfterTheFirstWaitsForItsWindow)
{
    m_process = m_folder.Start("");
    ASSERT_NE(m_process.dwProcessId, 0u);
    // The first copy is the one that made the instance semaphore; its window comes later.
    ASSERT_TRUE(ProgramFolder::WaitUntil([] {
        HANDLE h = ::OpenSemaphoreA(SYNCHRONIZE, FALSE, "Korvalo");
        if (h)
            ::CloseHandle(h);
        return h != nullptr;
    }));
    ProgramFolder::Process later = m_folder.Start("\"" + m_server.Url("/second.html") + "\"");
    ExpectEndedWithoutWindow(later);
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PageTitles(hMain).count("Second Page") == 1; }))
        << "the address of a copy started during the first copy's start-up was lost";
    Close(hMain);
}

TEST_F(HandOffTest, ABlockWithoutItsNulOpensNothing)
{
    HWND hMain = StartFirst();
    ASSERT_NE(hMain, nullptr);
    HANDLE hMap = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2560, "TQ5XESHARE");
    ASSERT_NE(hMap, nullptr);
    char* p = static_cast<char*>(::MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, 2560));
    ASSERT_NE(p, nullptr);
    std::string url = m_server.Url("/second.html");
    // An address, then no NUL up to the block's end.
    std::memset(p, '/', 2560);
    std::memcpy(p, url.data(), url.size());
    DWORD_PTR dwResult = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(hMain, kOpenSharedUrl, 0, 0, SMTO_NORMAL, 10000, &dwResult));
    ::UnmapViewOfFile(p);
    ::CloseHandle(hMap);
    // The program's answer to a message sent after the hand-off shows it has handled it.
    ASSERT_TRUE(::SendMessageTimeoutA(hMain, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &dwResult));
    EXPECT_TRUE(PageWindows(hMain).empty());
    EXPECT_TRUE(m_server.Requests().empty()) << "the program asked for " << m_server.Requests()[0].path;
    Close(hMain);
}

// The copies of Korvalo.exe that run now, but for the first one.
std::vector<DWORD> OtherCopies(DWORD dwFirst)
{
    std::vector<DWORD> copies;
    HANDLE hSnap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return copies;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL b = ::Process32First(hSnap, &entry); b; b = ::Process32Next(hSnap, &entry)) {
        if (lstrcmpiA(entry.szExeFile, "Korvalo.exe") == 0 && entry.th32ProcessID != dwFirst)
            copies.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(hSnap);
    return copies;
}

TEST_F(HandOffTest, NewInstanceWithForbidMultLeavesOneWindow)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "ForbidMult=1\r\n");
    HWND hMain = StartFirst();
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(OtherCopies(m_process.dwProcessId).empty()) << "another copy runs already";
    ::PostMessageA(hMain, WM_COMMAND, kNewInstance, 0);
    // The new copy, held open by a handle as soon as it shows.
    ProgramFolder::Process copy{};
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        for (DWORD dwId : OtherCopies(m_process.dwProcessId)) {
            if (HANDLE h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, dwId)) {
                copy = {h, dwId};
                return true;
            }
        }
        return false;
    }, 30000)) << "New Instance started no copy";
    ExpectEndedWithoutWindow(copy);
    // Not the folder's own copy: one that runs on goes here.
    if (::WaitForSingleObject(copy.hProcess, 0) != WAIT_OBJECT_0)
        ProgramFolder::Kill(copy);
    ::CloseHandle(copy.hProcess);
    EXPECT_TRUE(::IsWindow(hMain));
    Close(hMain);
}

} // namespace
