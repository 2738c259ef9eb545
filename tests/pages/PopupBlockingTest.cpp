// Popup and dialog blocking with real pages: the popup question and its
// dialog, adding a page to the popup list, tabs by address, and the
// closing of the empty window a refused script dialog leaves.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "win/ComModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Binary mode keeps line ends as they are on disk. A file that does not exist yet reads as an
// empty string, so a caller can poll this until the text it wants turns up.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the list from head to tail, so comparisons check the order of the entries as well as
// their text. GetNext returns the entry at pos and moves pos on, and pos becomes null after the
// tail. An empty list gives an empty vector.
std::vector<std::string> PopupList(CMainFrame* pMain)
{
    std::vector<std::string> entries;
    for (POSITION pos = pMain->m_listPopFilter.GetHeadPosition(); pos;)
        entries.push_back((LPCTSTR)pMain->m_listPopFilter.GetNext(pos));
    return entries;
}

// The paths handed to the sound hook, in call order. It is a global because s_pfnPlaySound is a
// plain function pointer, and a lambda can become one only if it captures nothing.
std::vector<std::string> g_sounds;

// Points the application's folders, profile and sound hook at a temporary folder and a recorder,
// so that a test can read back what was written or played. TearDown puts the saved values back,
// because theApp, the profile name and the hook outlive the fixture.
class PopupBlockingTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvpopup", m_folder));
        ASSERT_TRUE(::CreateDirectoryA((m_folder + "\\Resource").c_str(), nullptr));
        // Four bytes are enough: the recorder takes the path and never opens the file. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // test can ask for it or delete it.
        std::ofstream(m_folder + "\\Resource\\PopFilter.wav", std::ios::binary) << "RIFF";
        m_strOldAppDir = theApp.m_strAppDir;
        m_strOldUserDir = theApp.m_strUserDir;
        theApp.m_strAppDir = (m_folder + "\\").c_str();
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_profile = m_folder + "\\Korvalo.ini";
        // The profile name is a heap copy, which TearDown frees before it restores the old
        // pointer. MFC frees m_pszProfileName itself when the application object goes, so neither
        // a pointer into m_profile nor the freed copy may be left there.
        AfxGetApp()->m_pszProfileName = _strdup(m_profile.c_str());
        m_pfnOldSound = CPellbrookView::s_pfnPlaySound;
        CPellbrookView::s_pfnPlaySound = [](LPCTSTR lpszFile) { g_sounds.push_back(lpszFile); };
        g_sounds.clear();
        m_pMain->m_listPopFilter.RemoveAll();
        m_pMain->m_listPopUnFilter.RemoveAll();
        m_pMain->m_bPlayPopupFilterSound = TRUE;
        m_pMain->m_bNotConfirmPopupFilter = TRUE;
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_bUseDialogFilter = TRUE;
        g_bKillPop = TRUE;
        g_bKillDupWin = TRUE;
    }
    void TearDown() override
    {
        // Pages close first, while the folders, profile and sound hook still point at the test's
        // own. IniFlush also comes before the profile name changes back, so it runs with the
        // temporary file still in place.
        PageTestSuite::TearDown();
        CPellbrookView::s_pfnPlaySound = m_pfnOldSound;
        IniFlush(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        theApp.m_strAppDir = m_strOldAppDir;
        theApp.m_strUserDir = m_strOldUserDir;
        m_pMain->m_listPopFilter.RemoveAll();
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_bNotConfirmPopupFilter = TRUE;
        // Writers of Filter.ini finish before their folder goes.
        PumpUntil([] { return false; }, 200);
        // RemoveDirectory takes only an empty folder, so the files go first, then Resource, then
        // its parent. A test need not have made all three files; deleting a missing one just
        // fails, and the result is ignored.
        for (const char* name : {"\\Resource\\PopFilter.wav", "\\Filter.ini", "\\Korvalo.ini"})
            ::DeleteFileA((m_folder + name).c_str());
        ::RemoveDirectoryA((m_folder + "\\Resource").c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // Makes an empty frame and then navigates it, so that m_bForeground is set before the load
    // begins. It waits for the same idle state as WaitLoaded but does not compare the address.
    // Null means that no frame was made or that the load did not end in time.
    CChildFrame* Open(const char* path)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        pFrame->m_pView->m_bForeground = TRUE;
        pFrame->m_pView->Navigate(Url(path).c_str());
        if (!PumpUntil([&] { return pFrame->m_pView->m_nProgress == -10 && !pFrame->m_pView->GetBusy(); }))
            return nullptr;
        return pFrame;
    }

    // The dialog box the frame shows, once it is there.
    std::function<bool()> BoxShown(HWND* phBox)
    {
        // The lambda holds a copy of the window handle and the caller's pointer, so *phBox must
        // live as long as the script. A poll that finds nothing writes null there. A test that
        // expects no box can therefore check that its variable is still null.
        HWND hMain = m_pMain->m_hWnd;
        return [hMain, phBox] { return (*phBox = CModalScript::FindOwnedBox(hMain)) != nullptr; };
    }

    std::string ProfileValue(const char* key)
    {
        IniFlush(nullptr);
        char value[64] = "";
        ::GetPrivateProfileStringA("Settings", key, "<none>", value, sizeof(value), m_profile.c_str());
        return value;
    }

    std::string m_folder, m_profile;
    CString m_strOldAppDir, m_strOldUserDir;
    LPCTSTR m_pszOldProfile = nullptr;
    void (*m_pfnOldSound)(LPCTSTR) = nullptr;
};

TEST_F(PopupBlockingTest, AnswersWithoutTheDialogPlayTheSoundEachTime)
{
    m_pMain->m_listPopFilter.AddTail("http://listed/*");
    struct Case {
        const char* url;
        BOOL bConfirm, bNotConfirm;
    } const cases[] = {
        {"http://a/", FALSE, FALSE},         // no question asked for
        {"http://a/", TRUE, TRUE},           // questions off (the default)
        {"http://listed/x", TRUE, FALSE},    // on the list
        {"about:blank", TRUE, FALSE},
    };
    for (const Case& c : cases) {
        g_sounds.clear();
        m_pMain->m_bNotConfirmPopupFilter = c.bNotConfirm;
        HWND hBox = nullptr;
        CModalScript script;
        // This step is expected not to run. If a box did open, it would be cancelled instead of
        // blocking the test, and hBox would no longer be null.
        script.Then(BoxShown(&hBox), [&] { CModalScript::Click(hBox, IDCANCEL); });
        script.Start(300);
        EXPECT_TRUE(m_pMain->ConfirmPopupBlock(c.url, c.bConfirm)) << c.url;
        // The condition never holds, so this pumps messages for the full 100 ms and gives a late
        // box time to appear before hBox is checked.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(hBox, nullptr) << c.url << ": no dialog";
        ASSERT_EQ(g_sounds.size(), 1u) << c.url;
        EXPECT_EQ(g_sounds[0], m_folder + "\\Resource\\PopFilter.wav");
    }
    // Without the sound file nothing plays, and the answer stays.
    ::DeleteFileA((m_folder + "\\Resource\\PopFilter.wav").c_str());
    g_sounds.clear();
    EXPECT_TRUE(m_pMain->ConfirmPopupBlock("http://a/", FALSE));
    EXPECT_TRUE(g_sounds.empty());
}

TEST_F(PopupBlockingTest, TheDialogAddsTheEditedPatternAndRemembersItsCheckBox)
{
    m_pMain->m_bNotConfirmPopupFilter = FALSE;
    m_pMain->m_listPopFilter.AddTail("http://old/*");
    struct Case {
        const char* edited;  // NULL: the address as shown
        bool bAdd, bNotConfirm;
        int nButton;
        BOOL expected;
        std::vector<std::string> list;
        const char* stored;  // the profile's "NotConfirmPopupFilter"
    } const cases[] = {
        {nullptr, false, false, IDCANCEL, FALSE, {"http://old/*"}, "<none>"},
        {"http://ads/b*", true, true, IDCANCEL, FALSE, {"http://old/*"}, "<none>"},  // Cancel changes nothing
        {"http://ads/b*", true, false, IDOK, TRUE, {"http://old/*", "http://ads/b*"}, "<none>"},
        {"http://old/*", true, false, IDOK, TRUE, {"http://old/*", "http://ads/b*"}, "<none>"},  // already there
        {"", true, false, IDOK, TRUE, {"http://old/*", "http://ads/b*"}, "<none>"},  // an empty address adds nothing
        {nullptr, false, true, IDOK, TRUE, {"http://old/*", "http://ads/b*"}, "1"},
    };
    for (const Case& c : cases) {
        HWND hBox = nullptr;
        std::string shown, title;
        CModalScript script;
        script.Then(BoxShown(&hBox), [&] {
            shown = CModalScript::ItemText(hBox, IDC_POPUP_URL);
            char sz[128] = "";
            ::GetWindowTextA(hBox, sz, sizeof(sz));
            title = sz;
            // Null leaves the offered address in the box, while "" really empties it; the two are
            // different cases.
            if (c.edited)
                ::SetDlgItemTextA(hBox, IDC_POPUP_URL, c.edited);
            ::CheckDlgButton(hBox, IDC_POPUP_ADD_TO_LIST, c.bAdd ? BST_CHECKED : BST_UNCHECKED);
            ::CheckDlgButton(hBox, IDC_POPUP_NOT_CONFIRM, c.bNotConfirm ? BST_CHECKED : BST_UNCHECKED);
            CModalScript::Click(hBox, c.nButton);
        });
        // The script must be running before the call below, which does not return until the box is
        // answered. The step then runs inside that call and fills shown and title through
        // references.
        script.Start();
        EXPECT_EQ(m_pMain->ConfirmPopupBlock("http://ads/pop.html", TRUE), c.expected);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(shown, "http://ads/pop.html");
        EXPECT_EQ(title, "Confirm Filter Auto Popup Ad Window");
        EXPECT_EQ(PopupList(m_pMain), c.list) << (c.edited ? c.edited : "(shown)");
        EXPECT_EQ(ProfileValue("NotConfirmPopupFilter"), c.stored);
        EXPECT_EQ(m_pMain->m_bNotConfirmPopupFilter, c.nButton == IDOK && c.bNotConfirm ? TRUE : FALSE);
    }
    // An addition is in Filter.ini at once.
    EXPECT_TRUE(PumpUntil([&] {
        return ReadBytes(m_folder + "\\Filter.ini").find("pop2=http://ads/b*") != std::string::npos;
    }, 3000)) << ReadBytes(m_folder + "\\Filter.ini");
}

TEST_F(PopupBlockingTest, AddToPopupFilterOffersThePageAndClosesIt)
{
    CChildFrame* pFrame = Open("/second.html");
    ASSERT_NE(pFrame, nullptr);
    // The handle is kept because the frame object goes with its window once the page closes.
    // IsWindow can still be asked about the old handle, but pFrame may not be used after that.
    HWND hFrame = pFrame->m_hWnd;
    HWND hBox = nullptr;
    std::string shown;
    bool bClosePage = false;
    CModalScript script;
    script.Then(BoxShown(&hBox), [&] {
        shown = CModalScript::ItemText(hBox, IDC_POPUP_URL);
        bClosePage = ::IsDlgButtonChecked(hBox, IDC_POPUP_CLOSE_PAGE) == BST_CHECKED;
        ::SetDlgItemTextA(hBox, IDC_POPUP_URL, "http://127.0.0.1*/second.html");
        CModalScript::Click(hBox, IDOK);
    });
    script.Start();
    // SendMessage returns once the command has been handled, box included, so the script's result
    // can be checked straight away without pumping.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_ADFILTER_ADD_POPUP);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, Url("/second.html"));
    EXPECT_TRUE(bClosePage) << "closing the page is the default";
    EXPECT_EQ(PopupList(m_pMain), std::vector<std::string>{"http://127.0.0.1*/second.html"});
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hFrame); }));

    // From the tab menu, without closing; Cancel and an empty address add nothing.
    CChildFrame* pOther = Open("/third.html");
    ASSERT_NE(pOther, nullptr);
    // The tab menu command works on m_nClickedTab, not on the active page, so the test sets the
    // index that a right click would have left.
    m_pMain->m_nClickedTab = m_pMain->FindTab(pOther);
    struct Answer {
        int nButton;
        const char* text;  // NULL: as offered
    } const answers[] = {{IDCANCEL, nullptr}, {IDOK, ""}, {IDOK, nullptr}};
    for (const Answer& a : answers) {
        script.Reset();
        script.Then(BoxShown(&hBox), [&] {
            ::CheckDlgButton(hBox, IDC_POPUP_CLOSE_PAGE, BST_UNCHECKED);
            if (a.text)
                ::SetDlgItemTextA(hBox, IDC_POPUP_URL, a.text);
            CModalScript::Click(hBox, a.nButton);
        });
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, ID_TAB_SEND_POPUP_FILTER);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(PopupList(m_pMain), (std::vector<std::string>{"http://127.0.0.1*/second.html", Url("/third.html")}));
    EXPECT_TRUE(::IsWindow(pOther->m_hWnd));
}

TEST_F(PopupBlockingTest, AddToPopupFilterAsksNothingForABlankPageOrNoPage)
{
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pFrame->m_pView->m_strUrl == "about:blank" && !pFrame->m_pView->GetBusy(); }));
    HWND hBox = nullptr;
    CModalScript script;
    // OK is the telling answer here: a box that wrongly opened would set hBox and could also add
    // an entry, and both are checked below.
    script.Then(BoxShown(&hBox), [&] { CModalScript::Click(hBox, IDOK); });
    script.Start(500);
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_ADFILTER_ADD_POPUP);
    m_pMain->m_nClickedTab = 5;  // no such tab
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_SEND_POPUP_FILTER);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(hBox, nullptr);
    EXPECT_TRUE(PopupList(m_pMain).empty());
}

TEST_F(PopupBlockingTest, TabsByAddressIgnoreTheExcludedFrameAndFollowTheSwitches)
{
    CChildFrame* pFirst = Open("/second.html");
    CChildFrame* pSecond = Open("/third.html");
    ASSERT_TRUE(pFirst && pSecond);
    m_pMain->MDIActivate(pFirst);
    EXPECT_EQ(m_pMain->FindTabByUrl(U("/third.html"), nullptr), m_pMain->FindTab(pSecond));
    EXPECT_EQ(m_pMain->FindTabByUrl(U("/third.html"), pSecond), -1);
    EXPECT_EQ(m_pMain->FindTabByUrl(U("/none.html"), nullptr), -1);

    EXPECT_EQ(m_pMain->ActivateTabByUrl(U("/third.html")), pSecond);
    EXPECT_TRUE(PumpUntil([&] { return m_pMain->GetActiveChildFrame() == pSecond; }));

    // Either switch alone is enough to stop the search. The address asked for belongs to the first
    // tab while the second is active, so the last check of the active frame also shows that
    // neither refused call changed tabs.
    struct Switches {
        BOOL bKillPop, bKillDupWin;
    } const off[] = {{FALSE, TRUE}, {TRUE, FALSE}};
    for (const Switches& s : off) {
        g_bKillPop = s.bKillPop;
        g_bKillDupWin = s.bKillDupWin;
        EXPECT_EQ(m_pMain->ActivateTabByUrl(U("/second.html")), nullptr);
    }
    g_bKillDupWin = FALSE;
    EXPECT_EQ(m_pMain->FindTabByUrl(U("/third.html"), nullptr), -1);
    g_bKillPop = g_bKillDupWin = TRUE;
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pSecond);
}

// A window as a refused script dialog leaves it: owned by the main frame.
HWND MakeDialogFrame(HWND hOwner, const char* pszClass, const char* pszTitle)
{
    WNDCLASSA wc = {};
    // A class can be registered once per module, and the tests call this repeatedly with the same
    // names, so an existing registration is reused.
    if (!::GetClassInfoA(::GetModuleHandleA(nullptr), pszClass, &wc)) {
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = pszClass;
        ::RegisterClassA(&wc);
    }
    // With WS_POPUP the handle passed becomes the owner, not a parent. The window starts hidden;
    // the caller shows and activates it, and destroys it if it is still there at the end.
    return ::CreateWindowExA(0, pszClass, pszTitle, WS_POPUP | WS_CAPTION, 10, 10, 200, 100, hOwner, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}

TEST_F(PopupBlockingTest, TheEmptyDialogWindowClosesWhenItTakesTheFocusWhileAKillIsPending)
{
    const char kFrame[] = "Internet Explorer_TridentDlgFrame";
    // With the filter on, a focus change uses up one pending kill whether or not the window
    // matches. The single hyphen in the fourth title keeps the window open, yet the count goes
    // from 1 to 0; the other class takes it from 2 to 1. With the filter off the count stays at 1.
    struct Case {
        const char* cls;
        const char* title;
        int nPending;
        BOOL bFilter;
        bool closed;
        int nPendingAfter;
    } const cases[] = {
        {kFrame, "Ad -- Web Page Dialog", 1, TRUE, true, 0},
        {kFrame, "Ad -- Web Page Dialog", 0, TRUE, false, 0},   // none refused
        {kFrame, "Ad -- Web Page Dialog", 1, FALSE, false, 1},  // the filter is off
        {kFrame, "Ad - Web Page Dialog", 1, TRUE, false, 0},
        {"KvOtherDialog", "Ad -- Web Page Dialog", 2, TRUE, false, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(HtmlViewTestHost::BringToFront());
        m_pMain->m_nDialogKillsPending = c.nPending;
        m_pMain->m_bUseDialogFilter = c.bFilter;
        HWND hDialog = MakeDialogFrame(m_pMain->m_hWnd, c.cls, c.title);
        ASSERT_NE(hDialog, nullptr);
        ::ShowWindow(hDialog, SW_SHOW);
        ::SetActiveWindow(hDialog);
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(!::IsWindow(hDialog), c.closed) << c.cls << " " << c.title << " " << c.nPending;
        EXPECT_EQ(m_pMain->m_nDialogKillsPending, c.nPendingAfter) << c.cls << " " << c.title;
        if (::IsWindow(hDialog))
            ::DestroyWindow(hDialog);
    }
    m_pMain->m_bUseDialogFilter = TRUE;
}

TEST_F(PopupBlockingTest, AWindowThatTookTheFocusBeforeItsRequestWasRefusedIsClosedToo)
{
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    HWND hDialog = MakeDialogFrame(m_pMain->m_hWnd, "Internet Explorer_TridentDlgFrame", " -- Web Page Dialog");
    ASSERT_NE(hDialog, nullptr);
    ::ShowWindow(hDialog, SW_SHOW);
    ::SetActiveWindow(hDialog);
    // Nothing is pending yet, so the window must survive its own activation. Otherwise the later
    // closing would not prove that the posted message does the work without a second focus change.
    PumpUntil([] { return false; }, 50);
    ASSERT_TRUE(::IsWindow(hDialog));
    // As the handler does when it refuses the request.
    m_pMain->m_nDialogKillsPending++;
    m_pMain->PostMessage(WM_CHECK_DIALOG_FILTER);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hDialog); }, 2000));
    EXPECT_EQ(m_pMain->m_nDialogKillsPending, 0);
    if (::IsWindow(hDialog))
        ::DestroyWindow(hDialog);
}

} // namespace

namespace {

// Stops at the first visible match by returning FALSE. Without a match *lParam is left untouched,
// so callers set their handle to null beforehand.
BOOL CALLBACK FindDialogFrame(HWND hWnd, LPARAM lParam)
{
    char szClass[64] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (lstrcmpA(szClass, "Internet Explorer_TridentDlgFrame") == 0 && ::IsWindowVisible(hWnd)) {
        *(HWND*)lParam = hWnd;
        return FALSE;
    }
    return TRUE;
}

// A dialog frame left open would hold its modal loop, and the test, forever.
bool g_bWatchdogClosed = false;
// A timer without a window is dispatched by whichever message loop is running, including the
// dialog's own modal loop, so this still runs while the test is held up inside it. The flag keeps
// such a rescue from passing as a success.
void CALLBACK CloseDialogFrames(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hDialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialogFrame, (LPARAM)&hDialog);
    if (hDialog) {
        g_bWatchdogClosed = true;
        ::PostMessageA(hDialog, WM_CLOSE, 0, 0);
    }
}

TEST_F(PopupBlockingTest, APagesScriptDialogIsRefusedAndItsEmptyFrameClosed)
{
    g_bWatchdogClosed = false;
    // The watchdog's 8 seconds fall within the 15 allowed below. A stuck dialog is closed at 8,
    // the script can still reach its "After Dialog" title, and g_bWatchdogClosed then fails the
    // test. With no window given, the returned id is what KillTimer needs.
    UINT_PTR nWatchdog = ::SetTimer(nullptr, 0, 8000, CloseDialogFrames);
    ASSERT_TRUE(theApp.InitATL());
    m_pMain->m_bUseDialogFilter = TRUE;
    m_pMain->RegisterFilterNameSpace();
    ASSERT_NE(m_pMain->m_pInternetSession, nullptr);
    // Drops requests from earlier tests, since the server is shared by the suite and the loop at
    // the end looks through all it has recorded.
    s_server->ClearRequests();
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    pFrame->m_pView->m_bForeground = TRUE;
    pFrame->m_pView->Navigate(Url("/dialog-opener.html").c_str());
    // The script goes on once its dialog has gone.
    bool bAfter = PumpUntil([&] {
        CString strTitle;
        pFrame->GetWindowText(strTitle);
        return strTitle.Find("After Dialog") >= 0;
    }, 15000);
    HWND hDialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialogFrame, (LPARAM)&hDialog);
    ::KillTimer(nullptr, nWatchdog);
    EXPECT_TRUE(bAfter) << "the dialog frame " << (hDialog ? "stayed" : "went");
    EXPECT_FALSE(g_bWatchdogClosed) << "the dialog frame stayed open";
    EXPECT_EQ(hDialog, nullptr);
    EXPECT_EQ(m_pMain->m_nDialogKillsPending, 0);
    ASSERT_EQ(m_pMain->m_filtered.size(), 1u);
    EXPECT_EQ(m_pMain->m_filtered[0], std::make_pair(Url("/ad-dialog.html"), 3));
    // The dialog's address must not appear among the requests: it has to be refused before
    // anything is fetched, not merely hidden afterwards.
    for (const CTestHttpRequest& request : s_server->Requests())
        EXPECT_EQ(request.path.find("ad-dialog"), std::string::npos) << request.path;
    // Both filters go off before the name space call is repeated, so it runs with the switches
    // cleared. The class objects are revoked before the module is ended, undoing the InitATL made
    // at the start.
    m_pMain->m_bUseDialogFilter = FALSE;
    m_pMain->m_bUseUrlFilter = FALSE;
    m_pMain->RegisterFilterNameSpace();
    if (CComModule* pModule = GetComModule()) {
        pModule->RevokeClassObjects();
        pModule->Term();
    }
}

} // namespace
