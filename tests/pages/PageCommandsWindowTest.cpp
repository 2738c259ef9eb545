// The page commands on real pages of the built-in engine from the loopback
// server: edit, the document's commands, download toggles, the web proxy,
// auto scroll with its bursts and the mouse as its speed, auto refresh,
// zoom, and the sizing of the engine's window.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "engine/BuiltinEngine.h"
#include "pages/HeldKey.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageCommandRules.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The message text of a message box (the system's static for it).
const int kMessageBoxText = 0xFFFF;

// What an update handler made of a command's item.
struct ItemState : CCmdUI {
    // Both fields start at -1, a value the overrides don't store for an on or off item, so a
    // command without an update handler can be told apart from one switched off (0).
    int nCheck = -1;
    int nEnable = -1;
    void SetCheck(int n) override { nCheck = n; }
    // Nothing is passed on to the base class, because the item has no menu or control behind it; a
    // nonzero BOOL is stored as 1 so that tests can compare with it.
    void Enable(BOOL b) override { nEnable = b ? 1 : 0; }
};

// Counts the commands that reach a window of the control's document class.
int g_nDocViewCommand = 0;
// Stores the ID of the latest WM_COMMAND in the global and leaves the rest to the default
// procedure, so a test can send a command and read afterwards which ID came through.
LRESULT CALLBACK DocViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam is the command's ID; the high word carries a notification code and is
    // dropped.
    if (msg == WM_COMMAND)
        g_nDocViewCommand = (int)LOWORD(wParam);
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}

// The fixture sets the main window's scroll, refresh and proxy settings to a known state around
// each test. Its helpers open pages, send commands, ask update handlers for an item's state, count
// the server's requests and read the engine window's scroll bar.
class PageCommandsWindowTest : public PageTestSuite {
protected:
    // The base runs first, as the lines after it already use m_pMain. The two globals g_fSpeedSeed
    // and g_nPageMax outlive a test, so a value left by an earlier one would change the scroll
    // periods or sizing seen here.
    void SetUp() override
    {
        PageTestSuite::SetUp();
        m_pMain->m_bAutoScrollAll = FALSE;
        m_pMain->m_bMouseCtrlSpeed = FALSE;
        m_pMain->m_nAutoScrollPage = 0;
        m_pMain->m_bAutoRefreshActive = TRUE;
        m_pMain->m_strDefaultWebProxy.Empty();
        m_pMain->m_bReportScriptError = TRUE;
        g_fSpeedSeed = 1.0;
        g_nPageMax = 0;
        // Brings the main window back from a minimized or maximized state, so the tests that
        // measure page sizes start from a normal one.
        m_pMain->ShowWindow(SW_RESTORE);
    }
    // The settings are cleared before the base takes down its part, while m_pMain can still be
    // used.
    void TearDown() override
    {
        m_pMain->m_bAutoScrollAll = FALSE;
        m_pMain->m_bMouseCtrlSpeed = FALSE;
        m_pMain->m_nAutoScrollPage = 0;
        m_pMain->m_strDefaultWebProxy.Empty();
        PageTestSuite::TearDown();
    }

    // A loaded page with its tab; in front when bFront.
    CPellbrookView* Open(const char* path, BOOL bFront = TRUE)
    {
        // Kept in a local because the call below borrows its buffer and the wait compares against
        // it.
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // A page counts as loaded only when four things hold together: the view shows the address
        // asked for, its progress is -10, it isn't busy, and its frame has a tab. Checking the
        // address keeps an earlier state of the view from passing. If the wait runs out the result
        // is null, so callers assert on it before using the view.
        bool bLoaded = PumpUntil([&] {
            return Text(pView->m_strUrl) == url && pView->m_nProgress == -10 && !pView->GetBusy() &&
                   m_pMain->FindTab(pFrame) >= 0;
        });
        return bLoaded ? pView : nullptr;
    }

    // SendMessage returns after the handler has run, so a test can check fields on the next line
    // without pumping. This one goes to the main window and so concerns the active page;
    // ViewCommand goes straight to a given view, which a background page needs.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    static void ViewCommand(CPellbrookView* pView, UINT nID) { pView->SendMessage(WM_COMMAND, nID); }

    static ItemState Update(CPellbrookView* pView, UINT nID)
    {
        ItemState state;
        state.m_nID = nID;
        // Runs the command's update handler by hand, the way MFC does for a menu or toolbar item,
        // but with the recording item in its place.
        pView->OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state;
    }

    // Compares the whole path with its query, so "/second.html" doesn't count a request for
    // "/second.html?u=...".
    size_t RequestsFor(const char* path) const
    {
        size_t n = 0;
        for (const auto& r : s_server->Requests())
            n += r.path == path;
        return n;
    }

    // The engine's window is the view's child with control ID 100. It is looked up anew at each
    // call, so no handle is kept across a reload.
    static HWND Engine(CPellbrookView* pView) { return ::GetDlgItem(pView->m_hWnd, 100); }
    static SCROLLINFO VertScroll(CPellbrookView* pView)
    {
        SCROLLINFO si = {};
        // GetScrollInfo needs the size and the mask filled in beforehand. The structure starts
        // zeroed, so a failed call reads as position 0 and range 0.
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        ::GetScrollInfo(Engine(pView), SB_VERT, &si);
        return si;
    }
    static int ScrollTop(CPellbrookView* pView) { return VertScroll(pView).nPos; }

};

} // namespace

// ---- edit and the document -------------------------------------------------------------------

TEST_F(PageCommandsWindowTest, SelectAllAndCopyPutThePageTextOnTheClipboard)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    // A known text goes on the clipboard first, so a copy that does nothing can't pass on what was
    // there before.
    CopyTextToClipboard("nothing yet");
    Command(ID_EDIT_SELECT_ALL);
    Command(ID_EDIT_COPY);
    CString strClip = GetClipboardText();
    // One line from the start and one from far down are looked for, so a copy of only the visible
    // part fails.
    EXPECT_NE(Text(strClip).find("line 0 of a page"), std::string::npos) << Text(strClip);
    EXPECT_NE(Text(strClip).find("line 199 of a page"), std::string::npos);
}

TEST_F(PageCommandsWindowTest, SaveAsAndSaveHtmlWriteThePageWhereTheUserSays)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    char szTemp[MAX_PATH] = "";
    ::GetTempPathA(sizeof szTemp, szTemp);
    // Both commands are answered through the same kind of file dialog. The ID becomes part of the
    // file name, so each one writes its own file.
    for (UINT nID : {(UINT)ID_FILE_SAVE_PAGE_AS, (UINT)ID_FILE_SAVE_HTML}) {
        // GetTempPathA ends its path with a backslash, so the name is simply appended. The file is
        // deleted before the command runs, so what is read back later was written by this command.
        std::string path = std::string(szTemp) + "KorvaloSaved" + std::to_string(nID) + ".htm";
        ::DeleteFileA(path.c_str());
        // The command doesn't return until its dialog is closed, so the answer is handed over
        // beforehand and runs while the dialog is up.
        WithBoxes([&] { Command(nID); },
                  {[&](HWND h) {
                      ::SetWindowTextA(CModalScript::FileNameField(h), path.c_str());
                      CModalScript::Click(h, IDOK);
                  }});
        std::stringstream ss;
        // The temporary stream lives to the end of this statement, long enough for the copy. If no
        // file was written the text stays empty and the check below fails with an empty excerpt.
        ss << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_NE(ss.str().find("Start Page"), std::string::npos) << nID << ": " << ss.str().substr(0, 80);
        ::DeleteFileA(path.c_str());
    }
}

TEST_F(PageCommandsWindowTest, PrintSetupAndPropertiesReachTheDocument)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    // Page setup's dialog is answered with Cancel; properties need the system control.
    static int s_nDialogs;
    // The counter is static because a member function of a local class can't use the automatic
    // variables around it. It is zeroed here since a static is initialized only once, even if the
    // test is repeated.
    s_nDialogs = 0;
    struct CancelledSetup {
        static BOOL WINAPI Dialog(LPPAGESETUPDLGA)
        {
            s_nDialogs++;
            // FALSE is what PageSetupDlg returns when the user cancels, which the document has to
            // report as OLECMDERR_E_CANCELED.
            return FALSE;
        }
    };
    // The whole set of print calls is copied and put back after the loop. The loop uses EXPECT and
    // not ASSERT, so a failed check still reaches the line that restores it.
    const CBuiltinEngine::PrintCalls oldCalls = CBuiltinEngine::s_print;
    CBuiltinEngine::s_print.pfnPageSetupDlg = CancelledSetup::Dialog;
    for (UINT nID : {(UINT)ID_FILE_PRINT_SETUP, (UINT)ID_FILE_PROPERTY}) {
        pView->m_nLastDocCommand = 0;
        // Neither expected answer is E_PENDING, so a command that never reaches the document can't
        // pass with the result of the previous round.
        pView->m_hrLastDocCommand = E_PENDING;
        Command(nID);
        EXPECT_EQ(pView->m_nLastDocCommand, nID == ID_FILE_PRINT_SETUP ? 8u : 10u) << nID;
        EXPECT_EQ(pView->m_hrLastDocCommand, nID == ID_FILE_PRINT_SETUP ? OLECMDERR_E_CANCELED : OLECMDERR_E_NOTSUPPORTED)
            << "the document's answer to " << nID;
    }
    CBuiltinEngine::s_print = oldCalls;
    // Exactly one dialog: the properties command must not open page setup as well.
    EXPECT_EQ(s_nDialogs, 1);
}

TEST_F(PageCommandsWindowTest, ImportExportGoesToTheControlsDocumentWindow)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    // Without one nothing happens.
    Command(ID_FILE_IMPORT_EXPORT);

    WNDCLASSA wc = {};
    // Registering the class again in the same process fails, but the first registration still
    // stands, so the window can be created either way. The class name is what makes this window
    // look like the system control's.
    wc.lpfnWndProc = DocViewProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "Shell DocObject View";
    ::RegisterClassA(&wc);
    // Deep in the control's windows, as the system control has it.
    HWND hDocView = ::CreateWindowA("Shell DocObject View", "", WS_CHILD, 0, 0, 10, 10, Engine(pView), nullptr,
                                    wc.hInstance, nullptr);
    ASSERT_NE(hDocView, nullptr);
    // Cleared after the window exists, so only the next command can set it.
    g_nDocViewCommand = 0;
    Command(ID_FILE_IMPORT_EXPORT);
    // The value is read right after the command without pumping, so a message merely posted to the
    // window could be missed; it has to be sent.
    EXPECT_EQ(g_nDocViewCommand, 374);
    ::DestroyWindow(hDocView);
}

// ---- download control and the web proxy ------------------------------------------------------

TEST_F(PageCommandsWindowTest, DownloadTogglesReloadThePageUnlessCtrlIsHeld)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    // The two toggles work on bits of opposite sense. Scripts are on while 0x80 is clear: 0x70
    // becomes 0xF0 and the check goes from 1 to 0. Images are on while 0x10 is set: 0xF0 becomes
    // 0xE0 and the check goes to 0 as well.
    pView->m_dwDownloadFlags = 0x70;
    pView->m_dwAppliedDownloadFlags = 0x70;
    EXPECT_EQ(Update(pView, ID_TOOLS_DLCTL_SCRIPTS).nCheck, 1) << "scripts run";
    EXPECT_EQ(Update(pView, ID_TOOLS_DLCTL_IMAGES).nCheck, 1) << "images load";

    s_server->ClearRequests();
    Command(ID_TOOLS_DLCTL_SCRIPTS);
    EXPECT_EQ(pView->m_dwDownloadFlags, 0xF0u);
    EXPECT_EQ(pView->m_dwAppliedDownloadFlags, 0xF0u);
    EXPECT_EQ(Update(pView, ID_TOOLS_DLCTL_SCRIPTS).nCheck, 0);
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor("/start.html") >= 1; })) << "the page loads again";
    // The reload has to be finished before the requests are cleared again; a late request of its
    // own would otherwise look like a reload in the Ctrl part.
    ASSERT_TRUE(WaitLoaded(pView, Url("/start.html")));

    s_server->ClearRequests();
    {
        // The block keeps Ctrl down for just this one command, which is enough since the command
        // is handled before SendMessage returns.
        HeldKey ctrl(VK_CONTROL);
        Command(ID_TOOLS_DLCTL_IMAGES);
    }
    EXPECT_EQ(pView->m_dwDownloadFlags, 0xE0u);
    EXPECT_EQ(Update(pView, ID_TOOLS_DLCTL_IMAGES).nCheck, 0);
    // Here the wait is meant to run out: 800 ms pass without a request for the page.
    EXPECT_FALSE(PumpUntil([&] { return RequestsFor("/start.html") > 0; }, 800)) << "Ctrl keeps the page";
}

TEST_F(PageCommandsWindowTest, TheWebProxyNeedsATemplateAndThenReloadsThroughIt)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    // SetUp has emptied the default template too, so neither the page nor the main window has one
    // to offer and the command must ask for it.
    pView->m_strWebProxy.Empty();
    CString strExpected;
    ASSERT_TRUE(strExpected.LoadString(IDS_SELECT_PROXY_FIRST));
    std::string shown;
    WithBoxes([&] { Command(ID_TOOLS_PROXY_ENABLE_WEB); },
              {[&](HWND h) {
                  // The text is read before the click, because the box is gone afterwards.
                  shown = CModalScript::ItemText(h, kMessageBoxText);
                  CModalScript::Click(h, IDOK);
              }});
    // The text is checked against the literal and the string resource, so neither a changed
    // resource nor a wrong resource ID goes unnoticed.
    EXPECT_EQ(shown, "Please select a proxy before enable !");
    EXPECT_EQ(Text(strExpected), shown);
    // The refused command must leave the proxy off; otherwise the next toggle would switch it off
    // instead of on.
    EXPECT_FALSE(pView->m_bWebProxy);
    EXPECT_EQ(Update(pView, ID_TOOLS_PROXY_ENABLE_WEB).nCheck, 0);

    // The default template: the page loads again through it.
    m_pMain->m_strDefaultWebProxy = U("/second.html?u=");
    s_server->ClearRequests();
    Command(ID_TOOLS_PROXY_ENABLE_WEB);
    EXPECT_TRUE(pView->m_bWebProxy);
    EXPECT_EQ(Update(pView, ID_TOOLS_PROXY_ENABLE_WEB).nCheck, 1);
    // Looks for the template at the start of the path and only the page's name after it, so the
    // test doesn't depend on how the address is escaped in the query.
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& r : s_server->Requests()) {
            if (r.path.rfind("/second.html?u=", 0) == 0 && r.path.find("start.html") != std::string::npos)
                return true;
        }
        return false;
    })) << "the page through the proxy";

    Command(ID_TOOLS_PROXY_ENABLE_WEB);
    EXPECT_FALSE(pView->m_bWebProxy);
}

// ---- auto scroll -----------------------------------------------------------------------------

TEST_F(PageCommandsWindowTest, AutoScrollCurrentScrollsTheActivePageUntilTurnedOff)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    // The command below is a toggle, so the flag must be off for the first use to turn scrolling
    // on.
    pView->m_bAutoScroll = FALSE;
    Command(ID_TOOLS_AUTOSCROLL_FAST);
    // The speed goes both to the page and to the main window's own setting.
    EXPECT_EQ(pView->m_nScrollSpeed, 3);
    EXPECT_EQ(m_pMain->m_nSrSpeed, 3);
    EXPECT_EQ(pView->m_nScrollTimer, 0u) << "no timer while scrolling is off";
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_FAST).nCheck, 1);
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_SLOW).nCheck, 0);

    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
    EXPECT_TRUE(pView->m_bAutoScroll);
    EXPECT_TRUE(m_pMain->m_bUseAutoScroll);
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_CURRENT).nCheck, 1);
    // Speed 3 gives a period of 11; the tests below get 25 for speed 2 and 100 for speed 1, so a
    // higher speed means a shorter period.
    EXPECT_EQ(pView->m_nScrollPeriod, 11);
    int nStart = ScrollTop(pView);
    EXPECT_TRUE(PumpUntil([&] { return ScrollTop(pView) >= nStart + 20; })) << "a pixel a tick";

    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
    EXPECT_FALSE(pView->m_bAutoScroll);
    EXPECT_EQ(pView->m_nScrollTimer, 0u);
    int nStopped = ScrollTop(pView);
    // A condition that never holds turns PumpUntil into a pause that still handles messages, so a
    // timer left running would fire and move the page.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ScrollTop(pView), nStopped);
}

TEST_F(PageCommandsWindowTest, NoTimerStartsForSpeedZeroOrAPageStillLoadingWithAfterDownloading)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    // The flag is set directly instead of by the command, so no timer is running when the checks
    // begin.
    pView->m_bAutoScroll = TRUE;
    pView->m_nScrollSpeed = 0;
    // The 2 passed in doesn't replace the page's speed of zero: no timer starts and 0 comes back.
    // The timer's own starter is then tried alone and has to refuse as well.
    EXPECT_EQ(pView->StartAutoScroll(2), 0);
    pView->StartAutoScrollTimer();
    EXPECT_EQ(pView->m_nScrollTimer, 0u);
    // Scrolling every page starts the page at its own speed: none.
    Command(ID_TOOLS_AUTOSCROLL_ALL);
    EXPECT_TRUE(m_pMain->m_bAutoScrollAll);
    EXPECT_EQ(pView->m_nScrollTimer, 0u);
    Command(ID_TOOLS_AUTOSCROLL_ALL);
    EXPECT_FALSE(m_pMain->m_bAutoScrollAll);

    // "After downloading": a page still loading waits; a complete one starts.
    pView->m_nScrollSpeed = 2;
    // Cleared first because the command flips it.
    pView->m_bAutoScrollAfterDL = FALSE;
    Command(ID_TOOLS_AUTOSCROLL_AFTER_DOWNLOAD);
    EXPECT_TRUE(pView->m_bAutoScrollAfterDL);
    EXPECT_TRUE(m_pMain->m_bAutoScrollAfterDL) << "the default of new pages follows";
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_AFTER_DOWNLOAD).nCheck, 1);
    // The progress is set by hand: 50 counts as still loading and -10, the value Open waits for,
    // as complete. Only this field changes between the refused start and the one that works.
    pView->m_nProgress = 50;
    EXPECT_EQ(pView->StartAutoScroll(2), 0);
    EXPECT_EQ(pView->m_nScrollTimer, 0u);
    pView->m_nProgress = -10;
    EXPECT_NE(pView->StartAutoScroll(2), 0);
    EXPECT_EQ(pView->m_nScrollPeriod, 25) << "the page's speed, not the period given";
    // Off for the page and for all pages: StartAutoScroll only stops it.
    pView->m_bAutoScroll = FALSE;
    // The timer from the start above is still running here, so this call shows that it gets
    // stopped, not merely that none is started.
    EXPECT_EQ(pView->StartAutoScroll(2), 0);
    EXPECT_EQ(pView->m_nScrollTimer, 0u);
    // Flips the main window's default back, which the fixture's SetUp and TearDown above don't
    // set.
    Command(ID_TOOLS_AUTOSCROLL_AFTER_DOWNLOAD);
    EXPECT_FALSE(m_pMain->m_bAutoScrollAfterDL);
}

TEST_F(PageCommandsWindowTest, APagedScrollMovesInBurstsAndTheWindowAnswersMeanwhile)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    Command(ID_TOOLS_AUTOSCROLL_QUARTER_PAGE);
    EXPECT_EQ(m_pMain->m_nAutoScrollPage, 4);
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_QUARTER_PAGE).nCheck, 1);
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_ONE_LINE).nCheck, 0);
    CRect rc;
    pView->GetClientRect(&rc);
    // A quarter of the view's height, rounded down to an even number: a height of 606 gives 606 /
    // 4 = 151, then 151 / 2 = 75, and so 150 pixels.
    const int nBurst = 2 * ((rc.Height() / 4) / 2);
    // A fatal check belongs before the thread starts: leaving the function with a joinable
    // std::thread ends the process. It also keeps the burst well above the tolerance of 4 pixels
    // used below.
    ASSERT_GT(nBurst, 20);

    // A thread that asks the view a question every few ms, noting when each
    // question went and how long its answer took.
    std::atomic<bool> bStop{false}, bAskerDone{false};
    // Guards the list while the asker appends to it; after the join only this thread reads it and
    // no lock is needed.
    std::mutex mutex;
    std::vector<std::pair<DWORD, DWORD>> asked;  // sent at, waited
    // The asker gets the bare handle and stays away from the view object, which belongs to this
    // thread.
    HWND hView = pView->m_hWnd;
    std::thread asker([&] {
        while (!bStop) {
            // WM_NULL asks for nothing, but the reply comes only when the view's thread turns to
            // its messages, so the time waited shows how long that thread was busy. The 3000 ms
            // limit keeps the asker from hanging, and a question that runs into it is still
            // recorded as a long wait.
            DWORD dwStart = ::GetTickCount();
            DWORD_PTR result = 0;
            ::SendMessageTimeoutA(hView, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &result);
            DWORD dwWaited = ::GetTickCount() - dwStart;
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked.emplace_back(dwStart, dwWaited);
            }
            ::Sleep(2);
        }
        bAskerDone = true;
    });

    // The fast speed keeps the wait for the first burst short: with a tick of 11 ms and a burst of
    // 150 pixels it comes after about 1.7 seconds, well within the 15 allowed.
    pView->m_nScrollSpeed = 3;
    int nStart = ScrollTop(pView);
    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
    EXPECT_TRUE(pView->m_bAutoScroll);  // not ASSERT: the asker is ended below
    // Nothing moves until a quarter page of ticks has passed; then the burst comes.
    bool bBurstSeen = PumpUntil([&] { return pView->m_nBurstSteps > 0; }, 15000);
    DWORD dwBurstStart = ::GetTickCount();
    int nAtBurst = ScrollTop(pView);
    EXPECT_TRUE(bBurstSeen);
    // The pump may notice the burst only after its first tick has moved the page, so one tick's
    // worth of steps is allowed for.
    EXPECT_LE(nAtBurst - nStart, kBurstStepPixels * kBurstStepsPerTick) << "no pixel steps between bursts";
    // Both must hold: no steps left and the burst's timer gone. Only then is the position the end
    // of the burst.
    EXPECT_TRUE(PumpUntil([&] { return pView->m_nBurstSteps == 0 && pView->m_nBurstTimer == 0; }));
    DWORD dwBurstEnd = ::GetTickCount();
    int nAfter = ScrollTop(pView);
    EXPECT_GE(nAfter - nStart, nBurst - 4) << "a quarter page at once";
    EXPECT_LE(nAfter - nStart, nBurst + 4);

    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
    bStop = true;
    // The asker's last question may still be on its way: this thread answers
    // it while the asker ends (joined unpumped, it would wait out its timeout).
    EXPECT_TRUE(PumpUntil([&] { return bAskerDone.load(); }, 5000));
    asker.join();
    // Every question asked while the burst ran is answered within 50 ms.
    size_t nAsked = 0;
    // Collects all slow answers in one text, so a single failure shows how many there were and
    // when.
    std::ostringstream slow;
    for (const auto& a : asked) {
        // Questions are chosen by when they were sent; one sent before the burst is left out even
        // if its answer came during it.
        if (a.first < dwBurstStart || a.first > dwBurstEnd)
            continue;
        nAsked++;
        if (a.second >= 50)
            slow << " " << a.second << " ms at " << a.first - dwBurstStart << " ms;";
    }
    // Without a minimum of questions the next check would pass simply because nothing was asked.
    ASSERT_GE(nAsked, 5u) << "questions during the burst, " << dwBurstEnd - dwBurstStart << " ms";
    EXPECT_EQ(slow.str(), "") << "answers that waited, of " << nAsked << " asked during the burst";
    Command(ID_TOOLS_AUTOSCROLL_ONE_LINE);
}

TEST_F(PageCommandsWindowTest, TheMouseOnTheScrollBarSetsTheSpeed)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    Command(ID_TOOLS_AUTOSCROLL_MOUSE_SPEED);
    ASSERT_TRUE(m_pMain->m_bMouseCtrlSpeed);
    EXPECT_EQ(Update(pView, ID_TOOLS_AUTOSCROLL_SLOW).nEnable, 0) << "the speed is the mouse's";
    CRect rc;
    pView->GetClientRect(&rc);
    // The height over which the mouse sets the speed: the view without the horizontal scroll bar's
    // height.
    const int nBar = rc.Height() - m_pMain->m_nHScrollHeight;
    // Takes a point in the view's coordinates and moves the real mouse pointer there, as
    // SetCursorPos expects screen coordinates.
    auto cursorAt = [&](int x, int y) {
        POINT pt = {x, y};
        pView->ClientToScreen(&pt);
        ::SetCursorPos(pt.x, pt.y);
    };

    // The pointer is parked in the middle of the page first, so scrolling starts with the mouse
    // off the bar.
    cursorAt(rc.Width() / 2, rc.Height() / 2);
    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
    ASSERT_TRUE(pView->m_bAutoScroll);
    EXPECT_EQ(pView->m_nScrollPeriod, kMouseScrollPeriod) << "starts waiting for the mouse";

    // The expected periods follow 101 - 100 * y / nBar in whole numbers. With a bar of 500, y = 2
    // gives 101 - 0 = 101 and y = 500 gives 101 - 100 = 1, so further down is faster.
    struct {
        const char* name;
        int y;
        int period;
    } const cases[] = {
        {"the bar's top scrolls slowly", 2, 101 - 200 / nBar},
        {"its bottom fast", nBar, 1},
    };
    for (const auto& c : cases) {
        cursorAt(rc.Width() - m_pMain->m_nVScrollWidth / 2, c.y);
        EXPECT_TRUE(PumpUntil([&] { return pView->m_nScrollPeriod == c.period; }, 5000))
            << c.name << ": " << pView->m_nScrollPeriod;
    }
    int nTop = ScrollTop(pView);
    EXPECT_TRUE(PumpUntil([&] { return ScrollTop(pView) > nTop + 10; })) << "scrolling fast";

    // Away from the bar: it stops.
    cursorAt(rc.Width() / 2, rc.Height() / 2);
    EXPECT_TRUE(PumpUntil([&] { return pView->m_nScrollPeriod == kMouseScrollPeriod; }));
    int nStopped = ScrollTop(pView);
    // Two seconds of pumping give the waiting period time to elapse, so a page that still moved
    // would be noticed.
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(ScrollTop(pView), nStopped);

    // The mouse gives the speed back: the page's own speed runs again.
    pView->m_nScrollSpeed = 1;
    Command(ID_TOOLS_AUTOSCROLL_MOUSE_SPEED);
    EXPECT_FALSE(m_pMain->m_bMouseCtrlSpeed);
    // Speed 1 has the period 100, and the timer must still be running: turning off the mouse's
    // control changes the speed without ending the scroll.
    EXPECT_EQ(pView->m_nScrollPeriod, 100);
    EXPECT_NE(pView->m_nScrollTimer, 0u);
    Command(ID_TOOLS_AUTOSCROLL_CURRENT);
}

// ---- auto refresh ----------------------------------------------------------------------------

TEST_F(PageCommandsWindowTest, AutoRefreshReloadsBackgroundPagesAndTheActiveOneOnlyWhenAsked)
{
    // The background page is opened first and the other in front of it. The two checks on
    // m_bForeground make sure the test has one of each.
    CPellbrookView* pBack = Open("/second.html", FALSE);
    CPellbrookView* pFront = Open("/third.html", TRUE);
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pFront, nullptr);
    ASSERT_FALSE(pBack->m_bForeground);
    ASSERT_TRUE(pFront->m_bForeground);
    m_pMain->m_bAutoRefreshActive = FALSE;
    for (CPellbrookView* pView : {pBack, pFront}) {
        // The interval is set before the command, which starts the timer with it.
        pView->m_nRefreshSeconds = 1;
        ViewCommand(pView, ID_TOOLS_AUTOREFRESH_ENABLE);
        EXPECT_TRUE(pView->m_bAutoRefresh);
        EXPECT_GE(pView->m_nRefreshTimer, (UINT_PTR)TIMER_AUTO_REFRESH);
        EXPECT_EQ(Update(pView, ID_TOOLS_AUTOREFRESH_ENABLE).nCheck, 1);
    }
    s_server->ClearRequests();
    // Two requests show that the timer repeats. By then the active page has had time for its own
    // refresh too, so the zero checked next means something.
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor("/second.html") >= 2; }, 8000)) << "the background page";
    EXPECT_EQ(RequestsFor("/third.html"), 0u) << "the active page stays without AutoRefreshActive";

    // Only the setting changes while the timers keep running, so the active page must look at it
    // when its timer fires, not just when refresh is enabled.
    m_pMain->m_bAutoRefreshActive = TRUE;
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor("/third.html") >= 1; }, 8000)) << "and with it";

    for (CPellbrookView* pView : {pBack, pFront}) {
        ViewCommand(pView, ID_TOOLS_AUTOREFRESH_ENABLE);
        EXPECT_FALSE(pView->m_bAutoRefresh);
        EXPECT_EQ(pView->m_nRefreshTimer, 0u);
    }
    // A reload begun just before the timers stopped can still send its request during this pause,
    // and it is then cleared with the rest.
    PumpUntil([] { return false; }, 300);
    s_server->ClearRequests();
    // 2500 ms cover two intervals of one second; a request for any path counts as a failure.
    EXPECT_FALSE(PumpUntil([&] { return !s_server->Requests().empty(); }, 2500)) << "off again";
}

TEST_F(PageCommandsWindowTest, TheRefreshIntervalIsSetInItsDialog)
{
    CPellbrookView* pView = Open("/second.html");
    ASSERT_NE(pView, nullptr);
    // More than the box takes, as a hand-edited profile may give.
    pView->m_nRefreshSeconds = 10000000;
    std::string offered;
    WithBoxes([&] { ViewCommand(pView, ID_TOOLS_AUTOREFRESH_SET); },
              {[&](HWND h) {
                  offered = CModalScript::ItemText(h, IDC_REFRESH_SECONDS);
                  CModalScript::Click(h, IDCANCEL);
              }});
    EXPECT_EQ(offered, "10000") << "the box offers what it can take";
    // The box showed 10000, but the limit applies to the display only: closing it with Cancel must
    // not write the smaller value back.
    EXPECT_EQ(pView->m_nRefreshSeconds, 10000000) << "Cancel keeps the page's own";

    ViewCommand(pView, ID_TOOLS_AUTOREFRESH_ENABLE);
    ASSERT_TRUE(pView->m_bAutoRefresh);
    // 10,000,000 seconds are 10,000,000,000 ms, more than a 32-bit UINT holds (4,294,967,295), so
    // the time must be capped before it reaches SetTimer.
    EXPECT_NE(pView->m_nRefreshTimer, 0u) << "the longest wait a timer has";
    WithBoxes([&] { ViewCommand(pView, ID_TOOLS_AUTOREFRESH_SET); },
              {[&](HWND h) {
                  ::SetDlgItemTextA(h, IDC_REFRESH_SECONDS, "1");
                  CModalScript::Click(h, IDOK);
              }});
    EXPECT_EQ(pView->m_nRefreshSeconds, 1);
    EXPECT_EQ(m_pMain->m_nAutoRefresh, 1) << "the default of new pages";
    // Refresh was already on when the dialog was confirmed, so the running timer has to be set
    // again; otherwise the new second would wait for the old, very long interval.
    EXPECT_EQ(pView->m_nRefreshTimer, (UINT_PTR)TIMER_AUTO_REFRESH);
    s_server->ClearRequests();
    EXPECT_TRUE(PumpUntil([&] { return RequestsFor("/second.html") >= 1; }, 5000)) << "every second now";
    ViewCommand(pView, ID_TOOLS_AUTOREFRESH_ENABLE);
    // The dialog has changed the main window's default as well, so it is set by hand for later
    // tests.
    m_pMain->m_nAutoRefresh = 60;
}

// ---- zoom ------------------------------------------------------------------------------------

TEST_F(PageCommandsWindowTest, ZoomChangesThePageAndItsScrollRange)
{
    CPellbrookView* pView = Open("/long.html");
    ASSERT_NE(pView, nullptr);
    // Fetches the document and body anew each time and reads the zoom from the body's style
    // attribute. A missing document or body gives a text that shows up in the failure message
    // instead of a null pointer being used.
    auto bodyZoom = [&] {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
        return pBody ? Text(StyleZoomText(pBody->GetAttribute("style"))) : std::string("<no body>");
    };
    auto range = [&] { return VertScroll(pView).nMax; };
    const int nNormal = range();
    // The range must be large enough for the percentages below to be told apart.
    ASSERT_GT(nNormal, 1000);

    Command(ID_VIEW_ZOOM_150);
    EXPECT_EQ(bodyZoom(), "150%");
    // The style changes with the command, but the scroll range may follow later, hence the wait.
    // It needn't grow by exactly half: with a normal range of 4000, anything above 5200 and below
    // 6800 passes.
    EXPECT_TRUE(PumpUntil([&] { return range() > nNormal * 13 / 10; })) << range() << " from " << nNormal;
    EXPECT_LT(range(), nNormal * 17 / 10);
    EXPECT_TRUE(m_pMain->m_bReportScriptError) << "errors are reported again after the command";

    Command(ID_VIEW_ZOOM_100);
    EXPECT_EQ(bodyZoom(), "100%");
    EXPECT_TRUE(PumpUntil([&] { return range() == nNormal; })) << range() << " from " << nNormal;

    // At 100 and 50 a step is ten points. The small values fit a factor instead: 19 * 3 / 2 = 28
    // and 12 * 2 / 3 = 8 in whole numbers.
    struct {
        const char* from;
        UINT command;
        const char* to;
    } const steps[] = {
        {"100%", ID_VIEW_ZOOM_MORE, "110%"},
        {"19%", ID_VIEW_ZOOM_MORE, "28%"},
        {"12%", ID_VIEW_ZOOM_LESS, "8%"},
        {"50%", ID_VIEW_ZOOM_LESS, "40%"},
    };
    for (const auto& s : steps) {
        CString strScript;
        strScript.Format("<script language=\"javascript\">document.body.style.zoom = \"%s\";</script>", s.from);
        // A script sets the starting zoom, since values such as 19% aren't reached by the fixed
        // zoom commands used here. The check after it makes sure the script took effect before the
        // step is tried.
        m_pMain->RunScript(strScript);
        ASSERT_EQ(bodyZoom(), s.from);
        Command(s.command);
        EXPECT_EQ(bodyZoom(), s.to) << s.from;
    }
    Command(ID_VIEW_ZOOM_50);
    EXPECT_EQ(bodyZoom(), "50%");
    EXPECT_TRUE(PumpUntil([&] { return range() < nNormal * 7 / 10; })) << range();
}

TEST_F(PageCommandsWindowTest, TextSizeItemsShowThePagesSize)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    pView->m_nTextSize = 1;
    // Relies on the text size IDs being consecutive, from the largest to the smallest. Size 1 is
    // the second of them, so only that item may be checked and the others must be explicitly
    // unchecked.
    for (UINT nID = ID_VIEW_TEXTSIZE_LARGEST; nID <= ID_VIEW_TEXTSIZE_SMALLEST; nID++)
        EXPECT_EQ(Update(pView, nID).nCheck, nID == ID_VIEW_TEXTSIZE_LARGER ? 1 : 0) << nID;
}

// ---- sizing ----------------------------------------------------------------------------------

TEST_F(PageCommandsWindowTest, TheEngineWindowSitsTwoPixelsBeyondTheViewAndOthersFollowARestore)
{
    CPellbrookView* pA = Open("/start.html");
    CPellbrookView* pB = Open("/second.html");
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    // Maps the engine window's rectangle from the screen to the view's client area, passing the
    // rectangle's two corners as two points.
    auto engineRect = [](CPellbrookView* pView) {
        CRect rc;
        ::GetWindowRect(Engine(pView), &rc);
        ::MapWindowPoints(nullptr, pView->m_hWnd, (LPPOINT)&rc, 2);
        return rc;
    };
    auto fits = [&](CPellbrookView* pView) {
        CRect rcView, rc = engineRect(pView);
        pView->GetClientRect(&rcView);
        // Two pixels beyond on each side: a view of 800 by 600 needs an engine window of 804 by
        // 604 at -2, -2.
        return rc.left == -2 && rc.top == -2 && rc.Width() == rcView.Width() + 4 && rc.Height() == rcView.Height() + 4;
    };
    EXPECT_TRUE(fits(pA));
    EXPECT_TRUE(fits(pB));

    // Out of place, it moves back with the next size.
    ::MoveWindow(Engine(pB), 5, 5, 50, 50, TRUE);
    CRect rcB;
    pB->GetClientRect(&rcB);
    // The message carries the size the view already has, so the window itself doesn't change and
    // only the handler's placing of the engine window is tested.
    pB->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcB.Width(), rcB.Height()));
    EXPECT_TRUE(fits(pB));
    EXPECT_EQ(g_nPageMax, 0);

    // After a restore from a page window's own menu every other page fits again.
    ::MoveWindow(Engine(pA), 5, 5, 50, 50, TRUE);
    // With this counter above zero, a restore reported to B must reset it and also size the other
    // pages, so A moves back although it gets no message from the test.
    g_nPageMax = 3;
    pB->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcB.Width(), rcB.Height()));
    EXPECT_EQ(g_nPageMax, 0);
    EXPECT_TRUE(fits(pA)) << engineRect(pA).left << "," << engineRect(pA).top << " " << engineRect(pA).Width();

    // A maximized page window marks the pages maximized.
    pB->GetParentFrame()->ShowWindow(SW_MAXIMIZE);
    // The result of the wait isn't used; the check after it reports the value actually reached.
    PumpUntil([&] { return g_nPageMax == 1; }, 2000);
    EXPECT_EQ(g_nPageMax, 1);
    EXPECT_TRUE(PumpUntil([&] { return fits(pB); }, 2000));
    pB->GetParentFrame()->ShowWindow(SW_RESTORE);
    // The counter is global, so it is cleared here whatever the restore above made of it.
    g_nPageMax = 0;
}
