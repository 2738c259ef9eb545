// Page suites whose test frame has the address and search bars, made the way
// the program's own creation makes them.
#pragma once

#include "pages/PageTestSuite.h"

// The frame's own bar creation is protected: reached through a derived type.
struct BarMaker : CMainFrame {
    static bool MakeSearch(CMainFrame* pMain)
    {
        BOOL (CMainFrame::*pfn)() = &BarMaker::CreateSearchBar;
        return (pMain->*pfn)() != FALSE;
    }
    static bool Make(CMainFrame* pMain)
    {
        BOOL (CMainFrame::*pfnAddress)() = &BarMaker::CreateAddressBar;
        return (pMain->*pfnAddress)() && MakeSearch(pMain);
    }
    static void BuildSearch(CMainFrame* pMain)
    {
        void (CMainFrame::*pfn)() = &BarMaker::BuildSearchButtons;
        (pMain->*pfn)();
    }
};

// Both bars, made once per suite and laid out.
class BarsPageSuite : public PageTestSuite {
protected:
    static void SetUpTestSuite()
    {
        PageTestSuite::SetUpTestSuite();
        CMainFrame* pMain = HtmlViewTestHost::MainFrame();
        ASSERT_TRUE(BarMaker::Make(pMain));
        pMain->RecalcLayout();
    }
};
