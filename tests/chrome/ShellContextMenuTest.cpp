// The shell's context menu of a temporary file in the prefix, dismissed and
// chosen from by real input from a helper thread. Delete is never chosen:
// the recycle bin is the host's.
#include "chrome/ShellContextMenu.h"

#include "support/KeyInput.h"
#include "support/MessagePump.h"
#include "win/Wnd.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

// "#32768" is the window class of Windows menus. The search covers the top-level windows of the
// whole desktop, so a menu of another program would count too; hidden ones are passed over.
HWND VisiblePopup()
{
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        if (::IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

// It sleeps without pumping messages, so it belongs on the helper thread. The unsigned subtraction
// survives a wrap of the tick counter: a start of 0xFFFFFFF0 and a reading of 0x10 give 32 ms.
bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs = 5000)
{
    DWORD dwStart = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(20);
    }
    return true;
}

void ClickAt(POINT pt)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT in[3] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    // A move of zero distance after the cursor is placed generates mouse input at the new spot,
    // and the pause gives the menu time to react before the press.
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in[0], sizeof(INPUT));
    ::Sleep(50);
    ::SendInput(2, &in[1], sizeof(INPUT));
}

class ShellContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char szTemp[MAX_PATH];
        ASSERT_GT(::GetTempPathA(MAX_PATH, szTemp), 0u);
        char szFile[MAX_PATH];
        // With 0 as the unique number the call also creates the file, so the shell finds a real
        // one.
        ASSERT_NE(::GetTempFileNameA(szTemp, "kvm", 0, szFile), 0u);
        m_strFile = szFile;
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, "shell menu", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                      nullptr));
        // Injected keys go to the foreground window, so the window has to be in front before a
        // test sends Esc.
        ASSERT_TRUE(PumpUntil([&] {
            ::SetForegroundWindow(m_window.m_hWnd);
            return ::GetForegroundWindow() == m_window.m_hWnd;
        }, 3000));
    }
    void TearDown() override
    {
        m_window.DestroyWindow();
        ::DeleteFileA(m_strFile.c_str());
    }

    // The menu runs on this thread; the helper answers it.
    int ShowWhile(const std::function<void()>& answer)
    {
        // The helper must start first, because the next call returns only once the menu is closed.
        // Joining before the return matters as well: the answers capture the caller's locals by
        // reference.
        std::thread helper(answer);
        int nResult = ShowShellContextMenu(m_window.m_hWnd, m_strFile.c_str(), 20, 20, FALSE);
        helper.join();
        return nResult;
    }

    std::string m_strFile;
    CWnd m_window;
};

TEST_F(ShellContextMenuTest, EscChoosesNothingAndCopyGivesItsId)
{
    std::atomic<bool> bSeen{false};
    int nEsc = ShowWhile([&] {
        bSeen = WaitFor([] { return VisiblePopup() != nullptr; });
        PressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(bSeen) << "no menu showed";
    EXPECT_EQ(nEsc, 0);

    std::atomic<int> nCopyId{-1};
    int nChosen = ShowWhile([&] {
        if (!WaitFor([] { return VisiblePopup() != nullptr; }))
            return;
        // The menu belongs to the other thread, whose menu loop answers this message while it
        // runs.
        HMENU hMenu = (HMENU)::SendMessageA(VisiblePopup(), 0x01E1 /* MN_GETHMENU */, 0, 0);
        for (int i = 0; i < ::GetMenuItemCount(hMenu); i++) {
            char sz[64] = "";
            ::GetMenuStringA(hMenu, (UINT)i, sz, sizeof(sz), MF_BYPOSITION);
            std::string text(sz);
            // Removing the mnemonic mark turns "&Copy" into "Copy". The whole text is then
            // compared, so a longer label that merely starts with the word does not match.
            text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
            if (text != "Copy")
                continue;
            nCopyId = (int)::GetMenuItemID(hMenu, i);
            // With no window given for a popup menu the rectangle is in screen coordinates, which
            // is what ClickAt needs.
            RECT rc;
            ::GetMenuItemRect(nullptr, hMenu, (UINT)i, &rc);
            ClickAt({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
            return;
        }
        // Without a Copy item the menu still has to be closed, or the call on the test thread
        // would not return. nCopyId then stays -1 and the assertion below reports it.
        PressKey(VK_ESCAPE);
    });
    ASSERT_GT(nCopyId, 0) << "the menu has no Copy";
    EXPECT_EQ(nChosen, nCopyId);
}

TEST_F(ShellContextMenuTest, TheDeleteCommandSitsAtOffsetSeventeen)
{
    // What callers compare with: 1 + the shell's delete offset.
    IShellFolder* pDesktop = nullptr;
    ASSERT_HRESULT_SUCCEEDED(::SHGetDesktopFolder(&pDesktop));
    WCHAR wsz[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, m_strFile.c_str(), -1, wsz, MAX_PATH);
    LPITEMIDLIST pidl = nullptr;
    ASSERT_HRESULT_SUCCEEDED(pDesktop->ParseDisplayName(nullptr, nullptr, wsz, nullptr, &pidl, nullptr));
    IShellFolder* pParent = nullptr;
    LPCITEMIDLIST pidlLast = nullptr;
    // pidlLast points into pidl and is not a separate allocation, so pidl is freed only at the
    // end.
    ASSERT_HRESULT_SUCCEEDED(::SHBindToParent(pidl, IID_IShellFolder, (void**)&pParent, &pidlLast));
    IContextMenu* pMenu = nullptr;
    ASSERT_HRESULT_SUCCEEDED(pParent->GetUIObjectOf(nullptr, 1, &pidlLast, IID_IContextMenu, nullptr, (void**)&pMenu));
    HMENU hMenu = ::CreatePopupMenu();
    // Ids start at 1, so an id is the offset plus 1: offset 17 appears in the menu as 18, and 0
    // stays free for "nothing chosen". GetCommandString below takes the offset.
    ASSERT_HRESULT_SUCCEEDED(pMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_EXPLORE));
    char szVerb[64] = "";
    EXPECT_HRESULT_SUCCEEDED(pMenu->GetCommandString(17, GCS_VERBA, nullptr, szVerb, sizeof(szVerb)));
    EXPECT_STREQ(szVerb, "delete");
    ::DestroyMenu(hMenu);
    pMenu->Release();
    pParent->Release();
    ::CoTaskMemFree(pidl);
    pDesktop->Release();
}

TEST_F(ShellContextMenuTest, AMissingFileOrAnOverlongPathGetsNoMenu)
{
    std::atomic<bool> bMenuShowed{false};
    // The wait is short because no menu is expected. If one shows anyway, Esc closes it so that
    // the test fails instead of hanging.
    auto watch = [&] {
        bMenuShowed = WaitFor([] { return VisiblePopup() != nullptr; }, 500);
        if (bMenuShowed)
            PressKey(VK_ESCAPE);
    };
    std::thread helper(watch);
    EXPECT_EQ(ShowShellContextMenu(m_window.m_hWnd, (m_strFile + ".missing").c_str(), 20, 20, FALSE), 0);
    helper.join();
    EXPECT_FALSE(bMenuShowed);

    // The path is 3 + 300 + 4 = 307 characters, more than MAX_PATH (260). No helper runs for these
    // last two calls, so a menu that did open would block the test.
    std::string strLong = "C:\\" + std::string(300, 'a') + ".txt";
    EXPECT_EQ(ShowShellContextMenu(m_window.m_hWnd, strLong.c_str(), 20, 20, FALSE), 0);
    EXPECT_EQ(ShowShellContextMenu(m_window.m_hWnd, nullptr, 20, 20, FALSE), 0);
}

} // namespace
