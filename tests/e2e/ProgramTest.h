// A test of the built program seen from outside: a loopback server over
// tests/data/e2e, a program folder of its own, and the copy it started.
#pragma once

// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    // Starts the program on this address; its main window, NULL when none showed.
    HWND StartWith(const std::string& url)
    {
        m_process = m_folder.Start("\"" + url + "\"");
        EXPECT_NE(m_process.dwProcessId, 0u);
        HWND hWnd = ProgramFolder::WaitForMainWindow(m_process);
        EXPECT_NE(hWnd, nullptr);
        return hWnd;
    }
    // Closes the program as its window's close box does, and waits for its end.
    void Close(HWND hWnd)
    {
        ASSERT_TRUE(::PostMessageA(hWnd, WM_CLOSE, 0, 0));
        EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    }

    CTestHttpServer m_server{KORVALO_TEST_DATA "/e2e"};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};
