// Find and highlight in a page of Korvalo.exe seen from outside: the menu
// commands posted to the main window, and what the page window shows.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kPages[] = KORVALO_TEST_DATA "/e2e";
const UINT kFindInPage = 33112;
const UINT kHighlight = 33113;

// Where a colour shows in a window, read from the screen: the number of
// pixels and the rows they span.
struct ColourSpan {
    int nPixels = 0;
    int nTop = -1;
    int nBottom = -1;
};

ColourSpan FindColour(HWND hWnd, COLORREF cr)
{
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    ColourSpan span;
    HDC hdcScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hdcScreen);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hBitmap) {
        HGDIOBJ hOld = ::SelectObject(hdc, hBitmap);
        ::BitBlt(hdc, 0, 0, cx, cy, hdcScreen, rc.left, rc.top, SRCCOPY);
        ::GdiFlush();
        const DWORD want = (DWORD)GetRValue(cr) << 16 | (DWORD)GetGValue(cr) << 8 | GetBValue(cr);
        const DWORD* p = (const DWORD*)pBits;
        for (int y = 0; y < cy; y++) {
            for (int x = 0; x < cx; x++) {
                if ((p[y * cx + x] & 0xFFFFFF) != want)
                    continue;
                span.nPixels++;
                if (span.nTop < 0)
                    span.nTop = y;
                span.nBottom = y;
            }
        }
        ::SelectObject(hdc, hOld);
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hdc);
    ::ReleaseDC(nullptr, hdcScreen);
    return span;
}

class FindInPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    }

    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

TEST_F(FindInPageTest, HighlightColoursTheThreeOccurrencesAndFindSelectsThemInTurn)
{
    m_process = m_folder.Start("\"" + m_server.Url("/find.html") + "\"");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain, true);
        return pages.size() == 1 && WindowText(pages[0]) == "Find Page";
    }));
    HWND hFrame = PageWindows(hMain, true)[0];
    HWND hView = ::GetWindow(hFrame, GW_CHILD);
    HWND hPage = hView ? ::GetDlgItem(hView, 100) : nullptr;
    ASSERT_NE(hPage, nullptr);
    HWND hEdit = SearchEdit(hMain);
    ASSERT_NE(hEdit, nullptr);
    ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)"kiwi");
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hMain);
    const COLORREF kYellow = RGB(255, 255, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return FindColour(hPage, RGB(0, 0, 0)).nPixels > 0; }))
        << "the page's text shows";
    EXPECT_EQ(FindColour(hPage, kYellow).nPixels, 0);

    // Highlight: yellow behind all three lines; again: none.
    ::PostMessageA(hMain, WM_COMMAND, kHighlight, 0);
    ColourSpan coloured;
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return (coloured = FindColour(hPage, kYellow)).nPixels > 0; }, 10000));
    ColourSpan red = FindColour(hPage, RGB(255, 0, 0));
    EXPECT_GT(red.nPixels, 0) << "the words in red";
    ::PostMessageA(hMain, WM_COMMAND, kHighlight, 0);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return FindColour(hPage, kYellow).nPixels == 0; }, 10000));

    // Find: the selection moves down the three lines, then back to the first.
    const COLORREF crSelection = ::GetSysColor(COLOR_HIGHLIGHT);
    std::vector<int> tops;
    for (int i = 0; i < 4; i++) {
        int nBefore = tops.empty() ? -2 : tops.back();
        ::PostMessageA(hMain, WM_COMMAND, kFindInPage, 0);
        ColourSpan sel;
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
            sel = FindColour(hPage, crSelection);
            return sel.nPixels > 0 && sel.nTop != nBefore;
        }, 10000)) << "step " << i + 1;
        tops.push_back(sel.nTop);
        // One word selected: the span is one line high.
        EXPECT_LT(sel.nBottom - sel.nTop, (coloured.nBottom - coloured.nTop) / 2) << "step " << i + 1;
    }
    ASSERT_EQ(tops.size(), 4u);
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
    EXPECT_EQ(tops[3], tops[0]) << "wrapped round to the first";
    // The three coloured lines spanned what the three selections walked.
    EXPECT_LE(coloured.nTop, tops[0]);
    EXPECT_GE(coloured.nBottom, tops[2]);

    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
}

} // namespace
