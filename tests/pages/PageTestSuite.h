// A suite of tests with real pages: the test host's main frame and a
// loopback server over tests/data/pages, made once per suite. Every test
// starts without pages, with the test frame's hooks reset and the program
// in front (a page comes forward only while the program is the foreground
// window).
#pragma once

// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/HtmlViewTestHost.h"
#include "pages/ModalScript.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PageTestSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(HtmlViewTestHost::Start());
        s_server = new CTestHttpServer(KORVALO_TEST_DATA "/pages");
        ASSERT_TRUE(s_server->Start());
    }
    static void TearDownTestSuite()
    {
        CloseAllPages();
        delete s_server;
        s_server = nullptr;
        HtmlViewTestHost::Stop();
    }
    void SetUp() override
    {
        m_pMain = HtmlViewTestHost::MainFrame();
        ASSERT_NE(m_pMain, nullptr);
        CloseAllPages();
        m_pMain->ResetHooks();
        ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    }
    void TearDown() override { CloseAllPages(); }

    // Every page frame goes, hidden ones too.
    static void CloseAllPages() { HtmlViewTestHost::CloseAllPages(); }

    // The view shows this address, loaded to the end and no longer busy.
    static bool WaitLoaded(CPellbrookView* pView, const std::string& url)
    {
        return HtmlViewTestHost::PumpUntil(
            [&] { return Text(pView->m_strUrl) == url && pView->m_nProgress == -10 && !pView->GetBusy(); });
    }

    // Runs run() while each step answers the next box the main window owns.
    void WithBoxes(const std::function<void()>& run, const std::vector<std::function<void(HWND)>>& steps)
    {
        HWND hMain = m_pMain->m_hWnd;
        auto hLast = std::make_shared<HWND>(nullptr);
        auto hBox = std::make_shared<HWND>(nullptr);
        CModalScript script;
        for (const auto& step : steps) {
            script.Then(
                [=] {
                    HWND h = CModalScript::FindOwnedBox(hMain);
                    if (!h || (h == *hLast && ::IsWindow(*hLast)))
                        return false;
                    *hBox = h;
                    return true;
                },
                [=] {
                    *hLast = *hBox;
                    step(*hBox);
                });
        }
        script.Start();
        run();
        HtmlViewTestHost::PumpUntil([&] { return script.Finished(); }, 3000);
        EXPECT_TRUE(script.Finished()) << "boxes answered: " << script.StepsRun() << " of " << steps.size();
    }

    static std::string Url(const char* path) { return s_server->Url(path); }
    static CString U(const char* path) { return CString(s_server->Url(path).c_str()); }

    static inline CTestHttpServer* s_server = nullptr;
    CTestMainFrame* m_pMain = nullptr;
};
