// A suite of window tests on the test host's main frame: the host starts
// once for the suite, and every test has the frame in m_pMain.
#pragma once

#include "app/HtmlViewTestHost.h"

#include <gtest/gtest.h>

class HostFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }
    void SetUp() override
    {
        m_pMain = HtmlViewTestHost::MainFrame();
        ASSERT_NE(m_pMain, nullptr);
    }

    CTestMainFrame* m_pMain = nullptr;
};
