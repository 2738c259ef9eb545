// The main frame's small commands by id on loopback pages, and the first
// copy's side of the hand-off: text size, complete refresh, the scroll keys,
// Encode, Help, resetting the favorites order, the command question, and
// WM_OPEN_SHARED_URL with a block written as a later copy writes it.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "app/core/HandOffRules.h"
#include "engine/PageEngine.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The message text of a message box (the system's static for it).
const int kMessageBoxText = 0xFFFF;

// Reads the zoom back from the engine through ExecWB's out argument, so a test can hold it against
// the view's own m_nTextSize. A failed call and an answer that is not VT_I4 both give -1, which no
// expected zoom (0 to 4) equals.
int EngineZoom(CPellbrookView* pView)
{
    VARIANT vaZoom;
    ::VariantInit(&vaZoom);
    if (FAILED(pView->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &vaZoom)))
        return -1;
    return vaZoom.vt == VT_I4 ? (int)vaZoom.lVal : -1;
}

// Only the high bit tells that the key is down now; the mask drops the low bit, which can be set
// by an earlier press.
bool KeyDown(int vk)
{
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

// What the first copy did when it let its sender go.
struct ReplySeen {
    int nCalls = 0;
    // -1 is no possible tab count, so it shows that the reply never ran, while 0 means it ran with
    // no page open.
    int nTabsAtReply = -1;
};
ReplySeen g_reply;
// RecordReply is called through a plain function pointer and can capture nothing, so SendBlock
// leaves the frame and the block here before it sends.
CMainFrame* g_pReplyFrame = nullptr;
// The block as the first copy's reply finds it; written over there, to show
// that the text was taken before.
HANDLE g_hBlock = nullptr;

// Runs in place of ::ReplyMessage while the sender is still held. It counts the tabs first, then
// overwrites the block, and only then lets the sender go. A frame that read the block after
// replying would get the address written here and open the wrong page.
BOOL WINAPI RecordReply(LRESULT lResult)
{
    g_reply.nCalls++;
    g_reply.nTabsAtReply = g_pReplyFrame->m_wndTabBar.GetItemCount();
    if (char* p = static_cast<char*>(::MapViewOfFile(g_hBlock, FILE_MAP_WRITE, 0, 0, kSharedBlockSize))) {
        std::strcpy(p, "http://127.0.0.1:1/written-after-the-copy.html");
        ::UnmapViewOfFile(p);
    }
    return ::ReplyMessage(lResult);
}

// The tests change state that outlives a single test: the default text size, the frame's encoding
// and the reply hook. SetUp saves the text size, and TearDown puts all three back.
class FrameCommandsTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        g_stubCalls.clear();
        m_nDefFontSize = g_nDefFontSize;
    }
    void TearDown() override
    {
        PageTestSuite::TearDown();
        g_nDefFontSize = m_nDefFontSize;
        m_pMain->m_nDefaultCharSet = 0;
        CMainFrame::s_pfnReplyMessage = ::ReplyMessage;
        if (g_hBlock)
            ::CloseHandle(g_hBlock);
        g_hBlock = nullptr;
    }

    // Returns only after the page has loaded, so a test starts from a settled page. Null means
    // either that no frame was made or that the load did not finish; the tests assert on it before
    // using the view.
    CPellbrookView* Open(const std::string& url, BOOL bFront = TRUE)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame || !WaitLoaded(pFrame->m_pView, url))
            return nullptr;
        return pFrame->m_pView;
    }
    // SendMessage returns after the frame has handled the command, so the frame's own fields can
    // be checked at once. What the engine does later, such as loading or scrolling, still has to
    // be waited for with PumpUntil.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    // WM_OPEN_SHARED_URL sent from another thread, as from another process,
    // after the block got these bytes; the frame's thread pumps meanwhile.
    void SendBlock(const std::string& bytes)
    {
        g_hBlock = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)kSharedBlockSize,
                                        kSharedBlockName);
        ASSERT_NE(g_hBlock, nullptr);
        char* p = static_cast<char*>(::MapViewOfFile(g_hBlock, FILE_MAP_WRITE, 0, 0, kSharedBlockSize));
        ASSERT_NE(p, nullptr);
        // No NUL is added: a caller that wants a terminated text passes the NUL itself, and
        // kSharedBlockSize bytes of 'h' leave the block with none. Longer input is cut to the
        // block.
        std::memcpy(p, bytes.data(), std::min(bytes.size(), kSharedBlockSize));
        ::UnmapViewOfFile(p);
        g_reply = ReplySeen();
        g_pReplyFrame = m_pMain;
        CMainFrame::s_pfnReplyMessage = RecordReply;
        HWND hMain = m_pMain->m_hWnd;
        bool bReturned = false;
        // A message sent from the frame's own thread would call the window procedure directly, and
        // ReplyMessage would have no waiting sender to release. Hence the second thread, which
        // stays blocked in SendMessageA until the reply.
        std::thread sender([&] {
            ::SendMessageA(hMain, WM_OPEN_SHARED_URL, 0, 0);
            bReturned = true;
        });
        // The frame receives a message from another thread only while its own thread pumps, so
        // waiting on the thread without pumping would never end.
        bool bDone = PumpUntil([&] { return bReturned; });
        // The join comes before the assertion because ASSERT_TRUE leaves the function, and
        // destroying a std::thread that is still joinable ends the process.
        sender.join();
        ASSERT_TRUE(bDone);
    }

    int m_nDefFontSize = 2;
};

TEST_F(FrameCommandsTest, TextSizeStepsTheActivePageAndTheDefaultUntilAnEnd)
{
    CPellbrookView* pView = Open(Url("/start.html"));
    ASSERT_NE(pView, nullptr);
    // Text sizes count from 0 (largest) to 4 (smallest), the reverse of the engine's zoom, so zoom
    // is 4 minus size. Decreasing from 2 gives size 3 and zoom 1.
    struct {
        int nStart;
        UINT nCommand;
        int nExpected;
    } const cases[] = {
        {2, ID_VIEW_TEXTSIZE_DECREASE, 3},  // Medium gives Small
        {3, ID_VIEW_TEXTSIZE_INCREASE, 2},
        {0, ID_VIEW_TEXTSIZE_INCREASE, 0},  // Largest stays
        {4, ID_VIEW_TEXTSIZE_DECREASE, 4},  // Smallest stays
    };
    for (const auto& c : cases) {
        pView->m_nTextSize = c.nStart;
        g_nDefFontSize = c.nStart;
        // The engine is set to the start size too; otherwise it would still hold the previous
        // case's zoom. A start of 3 sets zoom 1, and the increase must bring it to 2.
        VARIANT vaZoom;
        vaZoom.vt = VT_I4;
        vaZoom.lVal = 4 - c.nStart;
        ASSERT_TRUE(SUCCEEDED(pView->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &vaZoom, nullptr)));
        Command(c.nCommand);
        EXPECT_EQ(pView->m_nTextSize, c.nExpected) << c.nStart << " " << c.nCommand;
        EXPECT_EQ(g_nDefFontSize, c.nExpected) << "new pages and \"DefFontSize\" follow";
        EXPECT_EQ(EngineZoom(pView), 4 - c.nExpected) << c.nStart << " " << c.nCommand;
    }
    // Without a page nothing changes.
    CloseAllPages();
    // 2 lies between the ends, so a step in either direction would show; at 0 an increase would
    // change nothing in any case.
    g_nDefFontSize = 2;
    Command(ID_VIEW_TEXTSIZE_INCREASE);
    EXPECT_EQ(g_nDefFontSize, 2);
}

TEST_F(FrameCommandsTest, CompleteRefreshLiftsTheBanAndReachesTheServer)
{
    CTestHttpResponse response;
    response.body = "<html><head><title>Kept</title></head><body>kept a day</body></html>";
    response.headers = {{"Cache-Control", "max-age=86400"}};
    s_server->SetResponse("/kept.html", response);
    CPellbrookView* pView = Open(Url("/kept.html"));
    ASSERT_NE(pView, nullptr);
    pView->m_bForbidNavigate = TRUE;
    // Drops the request made by the first load, which would otherwise satisfy the search below
    // without any refresh.
    s_server->ClearRequests();
    Command(ID_VIEW_REFRESH_COMPLETELY);
    EXPECT_FALSE(pView->m_bForbidNavigate);
    EXPECT_TRUE(PumpUntil([&] {
        for (const CTestHttpRequest& request : s_server->Requests()) {
            if (request.path == "/kept.html")
                return true;
        }
        return false;
    })) << "a page kept for a day is fetched again";
}

TEST_F(FrameCommandsTest, ScrollKeysReachThePageAndAreLetGo)
{
    CPellbrookView* pView = Open(Url("/long.html"));
    ASSERT_NE(pView, nullptr);
    m_pMain->ShowWindow(SW_MAXIMIZE);
    // Key input goes to the focused window of the foreground thread, so the frame is brought to
    // the front and the engine's window gets the focus before any command is sent.
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    HWND hEngine = ::GetDlgItem(pView->m_hWnd, 100);
    ASSERT_NE(hEngine, nullptr);
    ::SetFocus(hEngine);
    auto scrollTop = [&] {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_POS;
        ::GetScrollInfo(hEngine, SB_VERT, &si);
        return si.nPos;
    };
    ASSERT_EQ(scrollTop(), 0);
    // The order matters, as each command must move the page from where the last one left it: down
    // from 0, on to the bottom, up from the bottom, back to 0. Top as the first entry would have
    // nothing to move, and its wait would fail.
    const struct {
        UINT nCommand;
        int vk;
    } keys[] = {{ID_VIEW_SCROLL_PAGE_DOWN, VK_NEXT},
                {ID_VIEW_SCROLL_PAGE_BOTTOM, VK_END},
                {ID_VIEW_SCROLL_PAGE_UP, VK_PRIOR},
                {ID_VIEW_SCROLL_PAGE_TOP, VK_HOME}};
    int nLast = scrollTop();
    for (const auto& key : keys) {
        Command(key.nCommand);
        EXPECT_TRUE(PumpUntil([&] { return scrollTop() != nLast; }, 3000)) << key.nCommand << " did not scroll";
        nLast = scrollTop();
        // A key left down would count as held for whatever input follows, in this test and after
        // it.
        EXPECT_FALSE(KeyDown(key.vk)) << key.nCommand << " left its key down";
    }
    EXPECT_EQ(scrollTop(), 0) << "Top ends at the top";
}

TEST_F(FrameCommandsTest, EncodeRunsTheLastEncodingAgainOnlyWhenThereIsOne)
{
    CPellbrookView* pView = Open(Url("/start.html"));
    ASSERT_NE(pView, nullptr);
    // Fetches the document anew on each call, because a reload may replace it.
    auto charset = [&] {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetCharset()) : std::string("(no document)");
    };
    std::string strBefore = charset();
    // If the page already had this charset, the wait at the end would succeed without Encode doing
    // anything.
    ASSERT_NE(strBefore, "windows-1251");
    Command(ID_VIEW_ENCODE);
    EXPECT_EQ(m_pMain->m_nDefaultCharSet, 0);
    EXPECT_FALSE(pView->GetBusy()) << "no encoding chosen yet: no reload";
    EXPECT_EQ(charset(), strBefore);
    m_pMain->m_nDefaultCharSet = 33082;  // Cyrillic Alphabet (Windows)
    Command(ID_VIEW_ENCODE);
    EXPECT_TRUE(PumpUntil([&] { return charset() == "windows-1251" && !pView->GetBusy(); })) << charset();
    m_pMain->GetMainMenu()->CheckMenuItem(33082, MF_BYCOMMAND | MF_UNCHECKED);
}

TEST_F(FrameCommandsTest, HelpOpensTheProgramFoldersHelpBehindTheActivePage)
{
    CPellbrookView* pFront = Open(Url("/start.html"));
    ASSERT_NE(pFront, nullptr);
    Command(ID_HELP_CONTENTS);
    ASSERT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 2);
    EXPECT_EQ(m_pMain->GetActiveChildFrame()->m_pView, pFront) << "help opens in the background";
    // Tab 0 is the start page, so the help page is expected as tab 1.
    CPellbrookView* pHelp = m_pMain->GetTabFrame(1)->m_pView;
    std::string url = Text(pHelp->m_strUrl);
    EXPECT_NE(url.find("KorvaloHelp.htm"), std::string::npos) << url;
}

TEST_F(FrameCommandsTest, ResetOrderDeletesTheOrderTreeOnlyAfterYes)
{
    const char kScratch[] = "Software\\KorvaloTest\\ResetOrder\\Favorites\\";
    const char* pszKey = CMainFrame::s_pszFavoritesOrderKey;
    // Points the command at a scratch key, so the test does not delete the user's real favorites
    // order.
    CMainFrame::s_pszFavoritesOrderKey = kScratch;
    HKEY hKey = nullptr;
    // The scratch key gets a subkey with a value because RegDeleteKey refuses a key that has
    // subkeys; only a delete of the whole tree makes exists() false.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KorvaloTest\\ResetOrder\\Favorites\\Links", 0, nullptr,
                                0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, (const BYTE*)"\x08\0\0\0", 4);
    ::RegCloseKey(hKey);
    auto exists = [&] {
        HKEY h = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KorvaloTest\\ResetOrder\\Favorites", 0, KEY_READ, &h))
            return false;
        ::RegCloseKey(h);
        return true;
    };
    m_pMain->m_nFavoritesChanged = 0;
    // No comes first: after a yes the tree is gone, and there would be nothing left to show that a
    // no keeps it.
    for (BOOL bYes : {FALSE, TRUE}) {
        m_pMain->ResetHooks();
        m_pMain->m_bConfirmCommand = bYes;
        Command(ID_FAVORITES_RESET_ORDER);
        const std::string id = std::to_string(ID_FAVORITES_RESET_ORDER);
        EXPECT_EQ(m_pMain->m_pageCalls, (std::vector<std::string>{"Command " + id, "Confirm " + id}));
        EXPECT_EQ(exists(), !bYes);
        EXPECT_EQ(m_pMain->m_nFavoritesChanged, bYes ? 1 : 0);
    }
    m_pMain->m_nFavoritesChanged = 0;
    // kScratch is a local array, so the static must not point to it once the test has returned.
    CMainFrame::s_pszFavoritesOrderKey = pszKey;
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\KorvaloTest\\ResetOrder");
}

TEST_F(FrameCommandsTest, TheCommandQuestionNamesTheMenuItemAndIsYesOnlyForYes)
{
    // Command names come from the frame's menu.
    HMENU hMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    HMENU hOldMenu = m_pMain->m_hMenuDefault;
    m_pMain->m_hMenuDefault = hMenu;
    for (int nAnswer : {IDYES, IDNO}) {
        std::string strText;
        CModalScript script;
        HWND hMain = m_pMain->m_hWnd;
        HWND hBox = nullptr;
        // The message box runs its own loop inside ConfirmCommand, so the answer has to be
        // prepared before the call. The condition stores the box it finds in hBox, and the action
        // then reads its text and clicks.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        strText = CModalScript::ItemText(hBox, kMessageBoxText);
                        CModalScript::Click(hBox, nAnswer);
                    });
        script.Start();
        // The qualified name skips virtual dispatch, so the frame's real question runs and not an
        // override in the test's frame class.
        BOOL bResult = m_pMain->CMainFrame::ConfirmCommand(ID_FAVORITES_RESET_ORDER);
        EXPECT_TRUE(script.Finished()) << "no question was asked";
        EXPECT_EQ(strText, "Do you want to Reset Favorites Order ?");
        EXPECT_EQ(bResult, nAnswer == IDYES);
    }
    // The old menu goes back before the loaded one is destroyed, so the frame is not left with a
    // dead handle.
    m_pMain->m_hMenuDefault = hOldMenu;
    ::DestroyMenu(hMenu);
}

TEST_F(FrameCommandsTest, SharedAddressIsTakenBeforeTheSenderGoesAndOpensAfter)
{
    std::string url = Url("/second.html");
    // The NUL is built by count, since appending the literal "\0" would add nothing.
    SendBlock(url + std::string(1, '\0'));
    EXPECT_EQ(g_reply.nCalls, 1);
    EXPECT_EQ(g_reply.nTabsAtReply, 0) << "the page opened inside the sender's call";
    ASSERT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 1);
    CPellbrookView* pView = m_pMain->GetActiveChildFrame()->m_pView;
    EXPECT_TRUE(WaitLoaded(pView, url)) << "the text was read after the sender could change it";
}

TEST_F(FrameCommandsTest, SharedShortcutOpensItsAddressAndABlockWithoutNulNothing)
{
    std::string strFolder;
    ASSERT_TRUE(MakeTempFolder("kvhandoff", strFolder));
    std::string shortcut = strFolder + "\\Third Page.URL";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the frame is told of it.
    std::ofstream(shortcut) << "[InternetShortcut]\r\nURL=" << Url("/third.html") << "\r\n";
    SendBlock(shortcut + std::string(1, '\0'));
    ASSERT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 1);
    EXPECT_TRUE(WaitLoaded(m_pMain->GetActiveChildFrame()->m_pView, Url("/third.html")));
    ::DeleteFileA(shortcut.c_str());
    ::RemoveDirectoryA(strFolder.c_str());

    CloseAllPages();
    SendBlock(std::string(kSharedBlockSize, 'h'));
    EXPECT_EQ(g_reply.nCalls, 1);
    // The condition is never true, so this pumps for the full 300 ms and gives a page that opens
    // late the time to show up in the count.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
}

TEST_F(FrameCommandsTest, AHiddenWindowComesBackWithTheNewPageAndAsksOnlyWhenNothingOpened)
{
    ASSERT_NE(Open(Url("/start.html")), nullptr);
    CChildFrame* pProtected = m_pMain->GetActiveChildFrame();
    pProtected->m_bProtected = TRUE;
    pProtected->m_strPassword = "Secret";
    int nAsked = 0;
    auto askPassword = CChildFrame::s_askPassword;
    // Stands in for the password prompt: it counts the questions and gives the right password, so
    // the window can still be shown.
    CChildFrame::s_askPassword = [&](CString& strPassword) {
        nAsked++;
        strPassword = "Secret";
        return IDOK;
    };
    auto shown = [&] { return m_pMain->IsWindowVisible() && !m_pMain->IsIconic(); };

    // Hidden to the tray: the address opens in front, then the window shows, unasked.
    m_pMain->ShowWindow(SW_HIDE);
    SendBlock(Url("/second.html") + std::string(1, '\0'));
    EXPECT_TRUE(PumpUntil(shown, 3000));
    EXPECT_EQ(nAsked, 0) << "the protected page was not the one shown";
    EXPECT_NE(m_pMain->GetActiveChildFrame(), pProtected);

    // Nothing to open: the window shows as its hot key shows it, asking.
    pProtected->m_bProtected = FALSE;
    // Protection is off while the tab is brought to the front and comes back on only afterwards;
    // with the count set to 0 again, the one question expected below belongs to showing the
    // window.
    m_pMain->MDIActivate(pProtected);
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pProtected);
    pProtected->m_bProtected = TRUE;
    nAsked = 0;
    m_pMain->ShowWindow(SW_HIDE);
    SendBlock(std::string(kSharedBlockSize, 'h'));
    EXPECT_TRUE(PumpUntil(shown, 3000));
    EXPECT_EQ(nAsked, 1);

    // The replacement holds references to this test's locals, so it must be gone before the test
    // returns.
    CChildFrame::s_askPassword = askPassword;
    pProtected->m_bProtected = FALSE;
    m_pMain->ShowWindow(SW_SHOW);
}

} // namespace
