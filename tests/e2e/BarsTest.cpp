// The bars of the running program, read from outside: the rebar's bands,
// the toolbar's Back button, and the band layout kept over a restart.
#include "support/TestHttpServer.h"

#include "support/KeyInput.h"
#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

const UINT kToolBarBand = 0xE800;
const UINT kTabBand = 32792;
const UINT kMenuBand = 32869;
const UINT kAddressBand = 32781;
const UINT kSearchBand = 32958;
const UINT kLinksBand = 32866;
const UINT kFavoritesBand = 32953;
const UINT kSystemBand = 32870;
const UINT kToolsBand = 32959;
// Every band id of the main rebar.
const UINT kAllBands[] = {kMenuBand, 32870, kToolBarBand, kAddressBand, kLinksBand, kFavoritesBand, kToolsBand, kSearchBand, kTabBand};

bool IsClass(HWND hWnd, const char* pszClass)
{
    char sz[64] = "";
    return ::GetClassNameA(hWnd, sz, sizeof(sz)) && lstrcmpiA(sz, pszClass) == 0;
}

// The frame's rebars: the one at the top holds the toolbar's band.
HWND FindReBar(HWND hMain, bool bTop)
{
    HWND hFound = nullptr;
    int nBest = 0;
    for (HWND h = ::GetWindow(hMain, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!IsClass(h, REBARCLASSNAMEA))
            continue;
        RECT rc;
        ::GetWindowRect(h, &rc);
        if (!hFound || (bTop ? rc.top < nBest : rc.top > nBest)) {
            hFound = h;
            nBest = rc.top;
        }
    }
    return hFound;
}

// The ids of a rebar's bands in band order.
std::vector<UINT> BandOrder(HWND hReBar)
{
    int nBands = (int)::SendMessageA(hReBar, RB_GETBANDCOUNT, 0, 0);
    std::vector<UINT> order((size_t)(nBands > 0 ? nBands : 0), 0);
    for (UINT nId : kAllBands) {
        int n = (int)::SendMessageA(hReBar, RB_IDTOINDEX, nId, 0);
        if (n >= 0 && n < nBands)
            order[(size_t)n] = nId;
    }
    return order;
}

bool Visible(HWND hWnd)
{
    return hWnd && (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_VISIBLE);
}

class BarsTest : public ProgramTest {
protected:
    bool WaitForTitle(HWND hMain, const std::string& title)
    {
        return ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(hMain)) == title; }, 15000);
    }

};

TEST_F(BarsTest, ToolbarAboveTabsBelowAndBackShowsTheFirstPageAgain)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/back.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(WaitForTitle(hMain, "Back Page"));

    HWND hTop = FindReBar(hMain, true);
    HWND hBottom = FindReBar(hMain, false);
    ASSERT_NE(hTop, nullptr);
    ASSERT_NE(hTop, hBottom);
    EXPECT_GE(::SendMessageA(hTop, RB_IDTOINDEX, kToolBarBand, 0), 0);
    EXPECT_EQ(::SendMessageA(hTop, RB_IDTOINDEX, kTabBand, 0), -1);
    HWND hToolBar = ::FindWindowExA(hTop, nullptr, TOOLBARCLASSNAMEA, nullptr);
    ASSERT_TRUE(Visible(hToolBar));
    // The tab bar's band is below the pages.
    HWND hTabs = ::FindWindowExA(hBottom, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_TRUE(Visible(hTabs));
    RECT rcClient, rcTabs;
    ::GetWindowRect(::FindWindowExA(hMain, nullptr, "MDIClient", nullptr), &rcClient);
    ::GetWindowRect(hTabs, &rcTabs);
    EXPECT_GE(rcTabs.top, rcClient.bottom);

    // A link in the same page, then Back.
    HWND hView = ::GetWindow(ActivePage(hMain), GW_CHILD);
    HWND hPage = hView ? ::GetDlgItem(hView, 100) : nullptr;
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(ClickAt(hMain, hPage, POINT{40, 16}));
    ASSERT_TRUE(WaitForTitle(hMain, "Second Page")) << WindowText(ActivePage(hMain));
    int nBack = (int)::SendMessageA(hToolBar, TB_COMMANDTOINDEX, 32787, 0);
    ASSERT_GE(nBack, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ::SendMessageA(hToolBar, TB_ISBUTTONENABLED, 32787, 0) != 0; }))
        << "Back stays disabled";
    RECT rcBack = RemoteButtonRect(m_process.dwProcessId, hToolBar, nBack);
    ASSERT_TRUE(ClickAt(hMain, hToolBar, POINT{(rcBack.left + rcBack.right) / 2 - 4, (rcBack.top + rcBack.bottom) / 2}));
    EXPECT_TRUE(WaitForTitle(hMain, "Back Page")) << WindowText(ActivePage(hMain));
    Close(hMain);
}

TEST_F(BarsTest, AMovedBandAndAHiddenBarStaySoAfterARestart)
{
    // Tabs at the top: the tab bar has a band beside the other bars.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "[TabStyle]\r\nTabPos=1\r\n");
    HWND hMain = StartWith(m_server.Url("/second.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(WaitForTitle(hMain, "Second Page"));
    HWND hTop = FindReBar(hMain, true);
    // The bars that exist, in the band table's order.
    const std::vector<UINT> kDefaultOrder = {kMenuBand,  kSystemBand,    kToolBarBand, kAddressBand,
                                             kLinksBand, kFavoritesBand, kToolsBand,   kSearchBand, kTabBand};
    ASSERT_EQ(BandOrder(hTop), kDefaultOrder);
    // The user drags the tab bar to the top and hides the toolbar.
    ::SendMessageA(hTop, RB_MOVEBAND, 8, 0);
    const std::vector<UINT> kMoved = {kTabBand,     kMenuBand,  kSystemBand,    kToolBarBand, kAddressBand,
                                      kLinksBand,   kFavoritesBand, kToolsBand, kSearchBand};
    ASSERT_EQ(BandOrder(hTop), kMoved);
    ::SendMessageA(hMain, WM_COMMAND, kToolBarBand, 0);
    HWND hToolBar = ::GetDlgItem(hTop, kToolBarBand);
    ASSERT_NE(hToolBar, nullptr);
    EXPECT_FALSE(Visible(hToolBar));
    Close(hMain);

    // The bands in their new order; the bars without a band keep a place of
    // their own in the list, so that all nine are there once.
    std::vector<UINT> saved;
    std::vector<UINT> savedOfTheseBands;
    for (int i = 0; i < 20; i++) {
        std::string n = std::to_string(i);
        int nBand = m_folder.ReadSetting("BandBar", ("band" + n).c_str());
        if (nBand <= 0)
            break;
        saved.push_back((UINT)nBand);
        if (std::find(kMoved.begin(), kMoved.end(), (UINT)nBand) == kMoved.end())
            continue;
        savedOfTheseBands.push_back((UINT)nBand);
        EXPECT_EQ((m_folder.ReadSetting("BandBar", ("style" + n).c_str()) & RBBS_HIDDEN) != 0, (UINT)nBand == kToolBarBand) << i;
    }
    EXPECT_EQ(savedOfTheseBands, kMoved);
    EXPECT_EQ(saved.size(), 9u);
    EXPECT_EQ(std::set<UINT>(saved.begin(), saved.end()).size(), saved.size());

    hMain = StartWith(m_server.Url("/second.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(WaitForTitle(hMain, "Second Page"));
    hTop = FindReBar(hMain, true);
    EXPECT_EQ(BandOrder(hTop), kMoved);
    EXPECT_FALSE(Visible(::GetDlgItem(hTop, kToolBarBand)));
    EXPECT_TRUE(Visible(::FindWindowExA(hTop, nullptr, WC_TABCONTROLA, nullptr)));
    EXPECT_TRUE(Visible(::GetDlgItem(hTop, kMenuBand)));
    Close(hMain);
}

// F11 pressed as a user presses it: no caption, the window over the whole
// screen with its borders just off it, the toolbar, menu bar and System Bar
// hidden and the address, search, tab and status bars kept; F11 again gives
// the window, its rectangle and its bars back.
TEST_F(BarsTest, FullScreenByF11AndBack)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/back.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(WaitForTitle(hMain, "Back Page"));
    HWND hTop = FindReBar(hMain, true);
    HWND hBottom = FindReBar(hMain, false);
    HWND hToolBar = ::GetDlgItem(hTop, kToolBarBand);
    HWND hMenuBar = ::GetDlgItem(hTop, kMenuBand);
    HWND hSystemBar = ::GetDlgItem(hTop, kSystemBand);
    HWND hAddress = ::GetDlgItem(hTop, kAddressBand);
    HWND hSearch = ::GetDlgItem(hTop, kSearchBand);
    HWND hTabs = ::FindWindowExA(hBottom, nullptr, WC_TABCONTROLA, nullptr);
    HWND hStatus = ::FindWindowExA(hMain, nullptr, STATUSCLASSNAMEA, nullptr);
    for (HWND h : {hToolBar, hMenuBar, hSystemBar, hAddress, hSearch, hTabs, hStatus})
        ASSERT_TRUE(Visible(h));
    // The window stops moving once it has shown.
    RECT rcBefore = {};
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        RECT rc;
        ::GetWindowRect(hMain, &rc);
        bool bSteady = ::EqualRect(&rc, &rcBefore) != FALSE;
        rcBefore = rc;
        return bSteady;
    }, 5000));
    ASSERT_TRUE(::GetWindowLongPtrA(hMain, GWL_STYLE) & WS_CAPTION);

    auto pressF11 = [&] {
        ASSERT_TRUE(BringToForeground(hMain));
        PressKey(VK_F11);
    };
    pressF11();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !(::GetWindowLongPtrA(hMain, GWL_STYLE) & WS_CAPTION); }, 10000));
    RECT rcFull = {};
    const RECT rcExpected = {-4, -3, ::GetSystemMetrics(SM_CXSCREEN) + 4, ::GetSystemMetrics(SM_CYSCREEN) + 3};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        ::GetWindowRect(hMain, &rcFull);
        return ::EqualRect(&rcFull, &rcExpected) != FALSE;
    }, 5000)) << rcFull.left << "," << rcFull.top << " " << rcFull.right << "," << rcFull.bottom;
    // The bars follow the window in the same command.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return !Visible(hToolBar) && !Visible(hMenuBar) && !Visible(hSystemBar);
    }, 5000));
    for (HWND h : {hAddress, hSearch, hTabs, hStatus})
        EXPECT_TRUE(Visible(h));

    // The pointer at the top edge brings the bars back in full screen, and
    // off the bars (in the page) hides them again.
    auto moveTo = [](int x, int y) {
        ::SetCursorPos(x, y);
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = MOUSEEVENTF_MOVE;
        ::SendInput(1, &in, sizeof(in));
    };
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        moveTo(cx / 2, 0);
        return Visible(hToolBar) && Visible(hMenuBar);
    }, 5000)) << Visible(hToolBar) << Visible(hMenuBar);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        moveTo(cx / 2, cy / 2);
        return !Visible(hToolBar);
    }, 5000));
    EXPECT_FALSE(::GetWindowLongPtrA(hMain, GWL_STYLE) & WS_CAPTION);

    pressF11();
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (::GetWindowLongPtrA(hMain, GWL_STYLE) & WS_CAPTION) != 0; }, 10000));
    RECT rcAfter = {};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        ::GetWindowRect(hMain, &rcAfter);
        return ::EqualRect(&rcAfter, &rcBefore) != FALSE;
    }, 5000));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        for (HWND h : {hToolBar, hMenuBar, hSystemBar, hAddress, hSearch, hTabs, hStatus})
            if (!Visible(h))
                return false;
        return true;
    }, 5000));
    Close(hMain);
}

// F12: the window keeps its caption and rectangle and only the bars go; a
// non-client move over the caption brings them back, a move in the page
// hides them again, and F12 once more ends it.
TEST_F(BarsTest, AutoHideByF12AndTheCaption)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/back.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(WaitForTitle(hMain, "Back Page"));
    HWND hTop = FindReBar(hMain, true);
    HWND hToolBar = ::GetDlgItem(hTop, kToolBarBand);
    HWND hAddress = ::GetDlgItem(hTop, kAddressBand);
    ASSERT_TRUE(Visible(hToolBar));
    RECT rcBefore;
    ::GetWindowRect(hMain, &rcBefore);

    ASSERT_TRUE(BringToForeground(hMain));
    PressKey(VK_F12);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !Visible(hToolBar); }, 10000));
    EXPECT_TRUE(Visible(hAddress));
    EXPECT_TRUE(::GetWindowLongPtrA(hMain, GWL_STYLE) & WS_CAPTION);

    // Over the caption, as the system reports a move outside the client area.
    RECT rcWindow;
    ::GetWindowRect(hMain, &rcWindow);
    POINT ptCaption = {(rcWindow.left + rcWindow.right) / 2, rcWindow.top + 4};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        ::SetCursorPos(ptCaption.x, ptCaption.y);
        ::PostMessageA(hMain, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(ptCaption.x, ptCaption.y));
        return Visible(hToolBar);
    }, 5000));
    RECT rcMdi;
    ::GetWindowRect(::FindWindowExA(hMain, nullptr, "MDIClient", nullptr), &rcMdi);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        ::SetCursorPos((rcMdi.left + rcMdi.right) / 2, (rcMdi.top + rcMdi.bottom) / 2);
        INPUT move = {};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        ::SendInput(1, &move, sizeof(move));
        return !Visible(hToolBar);
    }, 5000));

    ASSERT_TRUE(BringToForeground(hMain));
    PressKey(VK_F12);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Visible(hToolBar); }, 10000));
    RECT rcAfter;
    ::GetWindowRect(hMain, &rcAfter);
    EXPECT_TRUE(::EqualRect(&rcAfter, &rcBefore));
    Close(hMain);
}

} // namespace
