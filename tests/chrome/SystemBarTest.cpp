// The System Bar and the drop-down menus on the test frame under Wine: the
// buttons and the band per switch set, the menus the arrows open, the back
// list and the mail and editor lists from registry keys.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/core/BandLayout.h"
#include "chrome/core/SystemBarRules.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "tools/MailHandOff.h"
#include "tools/UrlCache.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a drop-down menu held at the moment it would have been shown. The texts and ids are copied,
// since the menu need not outlive the call that tracks it.
struct Track {
    std::vector<std::string> texts;
    std::vector<UINT> ids;
    UINT nFlags = 0;
    CPoint pt;
};
std::vector<Track> g_tracks;
// The id the next tracked menu answers with; 0 stands for a menu closed without a choice.
UINT g_nAnswer = 0;

// Takes the place of the real tracking through s_pfnTrackDropDownMenu, so no menu opens and the
// test does not wait for a user. It notes each menu in g_tracks and answers at once.
UINT RecordTrack(CMenu* pMenu, UINT nFlags, CPoint pt, CWnd*)
{
    Track t;
    t.nFlags = nFlags;
    t.pt = pt;
    for (int i = 0; i < (int)pMenu->GetMenuItemCount(); i++) {
        t.texts.push_back((LPCTSTR)GetMenuItemText(pMenu->m_hMenu, i));
        t.ids.push_back(pMenu->GetMenuItemID(i));
    }
    g_tracks.push_back(t);
    // A caller that passes TPM_RETURNCMD acts on the id itself. Without the flag a real menu would
    // send the choice as a command, so there is none to hand back.
    return (nFlags & TPM_RETURNCMD) ? g_nAnswer : 0;
}

class CFrameAccess : public CMainFrame {
public:
    BOOL MakeToolBar() { return CreateMainToolBar(); }
    BOOL MakeMenuBar() { return CreateMenuBar(); }
};

class SystemBarTest : public ::testing::Test {
protected:
    // One host and one main frame serve the whole suite, so what a test changes in the frame is
    // still there for the next unless it is put back.
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }
    void SetUp() override
    {
        static int counter;
        m_folder = fs::temp_directory_path() /
                   ("kvsysbar-" + std::to_string(::GetTickCount()) + "-" + std::to_string(++counter));
        fs::create_directories(m_folder);
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_strProfile = (m_folder / "Korvalo.ini").string();
        // Names an ini file in the scratch folder as the application's profile. The name comes
        // from _strdup because TearDown releases it with free; the old pointer is kept to be put
        // back.
        AfxGetApp()->m_pszProfileName = _strdup(m_strProfile.c_str());
        m_pFrame = HtmlViewTestHost::MainFrame();
        ASSERT_NE(m_pFrame, nullptr);
        auto* pAccess = static_cast<CFrameAccess*>(static_cast<CMainFrame*>(m_pFrame));
        if (!m_pFrame->m_wndSystemBar.m_hWnd) {
            ASSERT_TRUE(m_pFrame->CreateSystemBar());
        }
        if (!m_pFrame->m_wndToolBar.m_hWnd) {
            ASSERT_TRUE(pAccess->MakeToolBar());
        }
        if (!m_pFrame->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(pAccess->MakeMenuBar());
        }
        g_tracks.clear();
        g_nAnswer = 0;
        g_stubCalls.clear();
        CMainFrame::s_pfnTrackDropDownMenu = RecordTrack;
    }
    void TearDown() override
    {
        CMainFrame::s_pfnTrackDropDownMenu = nullptr;
        // m_pView is set just by tests that open a page. Its frame is closed while the scratch
        // profile is still in place, so that profile settings written on closing do not go to the
        // old one.
        if (m_pView)
            m_pView->GetParentFrame()->SendMessage(WM_CLOSE);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    REBARBANDINFO Band(UINT nBandId)
    {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_STYLE;
        int n = m_pFrame->m_wndReBar.GetReBarCtrl().IDToIndex(nBandId);
        // fMask 0 marks a band that was not found or not read; the caller checks it before using
        // the sizes.
        if (n < 0 || !m_pFrame->m_wndReBar.GetReBarCtrl().GetBandInfo((UINT)n, &rbbi))
            rbbi.fMask = 0;
        return rbbi;
    }
    // The arrow of button nButton pressed on bar, as the bar tells its frame.
    void PressArrow(CWnd& bar, UINT nButton)
    {
        // TBN_DROPDOWN is what a toolbar sends its parent when an arrow is pressed. SendMessage
        // returns after the frame has handled it, so a test can look at g_tracks right away.
        NMTOOLBARA nm = {};
        nm.hdr.hwndFrom = bar.m_hWnd;
        nm.hdr.idFrom = (UINT_PTR)bar.GetDlgCtrlID();
        nm.hdr.code = TBN_DROPDOWN;
        nm.iItem = (int)nButton;
        m_pFrame->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
    }
    // A scratch toolbar child of the frame holding one button with a drop-down arrow.
    void MakeScratchBar(UINT nButton)
    {
        m_scratch.DestroyWindow();
        ASSERT_TRUE(m_scratch.CreateEx(m_pFrame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                                       CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR));
        TBBUTTON tbb = {};
        tbb.idCommand = (int)nButton;
        tbb.fsState = TBSTATE_ENABLED;
        tbb.fsStyle = TBSTYLE_DROPDOWN;
        tbb.iString = -1;
        m_scratch.GetToolBarCtrl().AddButtons(1, &tbb);
    }
    CPoint ButtonCorner(CToolBar& bar, UINT nButton)
    {
        CRect rc;
        // TB_GETRECT takes the command id, unlike TB_GETITEMRECT, which takes an index. The menus
        // are expected one pixel below the button's lower left corner, in screen coordinates.
        bar.GetToolBarCtrl().SendMessage(TB_GETRECT, nButton, (LPARAM)&rc);
        bar.ClientToScreen(&rc);
        return CPoint(rc.left, rc.bottom + 1);
    }

    CTestMainFrame* m_pFrame = nullptr;
    CTestHtmlView* m_pView = nullptr;
    CToolBar m_scratch;
    fs::path m_folder;
    std::string m_strProfile;
    LPCTSTR m_pszOldProfile = nullptr;
};

TEST_F(SystemBarTest, ButtonsAndBandFollowTheSwitchesAndAreWritten)
{
    // A 0 among the ids is a separator. The cases run on one frame, so each rebuild must also
    // clear away the buttons of the case before.
    struct Case {
        BOOL w[kWinButtonCount];
        std::vector<UINT> ids;
    } const cases[] = {
        {{1, 1, 1, 1, 1, 1}, {32934, 32935, 0, 32775, 0, 32884, 32882, 32776}},
        {{0, 0, 1, 0, 0, 0}, {32775}},
        {{0, 0, 0, 0, 0, 0}, {}},
    };
    CToolBarCtrl& tb = m_pFrame->m_wndSystemBar.GetToolBarCtrl();
    for (const Case& c : cases) {
        for (int j = 0; j < kWinButtonCount; j++)
            m_pFrame->m_bWinButtons[j] = c.w[j];
        m_pFrame->RebuildSystemBar();
        std::vector<UINT> ids;
        for (int i = 0; i < tb.GetButtonCount(); i++) {
            TBBUTTON b = {};
            tb.GetButton(i, &b);
            ids.push_back((UINT)b.idCommand);
        }
        EXPECT_EQ(c.ids, ids);
        REBARBANDINFO rbbi = Band(BAND_SYSTEM_BAR);
        ASSERT_NE(rbbi.fMask, 0u);
        if (c.ids.empty()) {
            // Nothing to measure: no width, a row's height.
            EXPECT_EQ(rbbi.cxMinChild, 0u);
            EXPECT_EQ(rbbi.cyMinChild, 22u);
        } else {
            CRect rcLast;
            // The band must reach 2 pixels past the right edge of the last button, so the expected
            // width follows the buttons and needs no fixed number here.
            tb.GetItemRect(tb.GetButtonCount() - 1, &rcLast);
            EXPECT_EQ(rbbi.cxMinChild, (UINT)rcLast.right + 2);
            EXPECT_EQ(rbbi.cxIdeal, (UINT)rcLast.right + 2);
        }
        // The default of -1 tells a value that was not written from a stored 0.
        for (int j = 0; j < kWinButtonCount; j++)
            EXPECT_EQ((int)AfxGetApp()->GetProfileInt("WinButtons", ("W" + std::to_string(j)).c_str(), -1),
                      c.w[j] ? 1 : 0);
    }

    // A toggle flips its switch and writes it at once.
    m_pFrame->SendMessage(WM_COMMAND, 33033);
    // The last case left the switches all off, so this toggle turns on number 2 alone and the bar
    // holds a single button.
    EXPECT_TRUE(m_pFrame->m_bWinButtons[2]);
    EXPECT_EQ((int)AfxGetApp()->GetProfileInt("WinButtons", "W2", -1), 1);
    EXPECT_EQ(tb.GetButtonCount(), 1);
}

TEST_F(SystemBarTest, ArrowsOpenTheirMenusAndPositionsHoldingAnotherMenuOpenNothing)
{
    // View / Undo Close from the main toolbar's arrow, under the button.
    MakeScratchBar(32975);
    PressArrow(m_scratch, 32975);
    ASSERT_EQ(g_tracks.size(), 1u);
    EXPECT_EQ(g_tracks[0].ids.at(0), (UINT)ID_VIEW_UNDO_CLOSE_SET);
    EXPECT_EQ(g_tracks[0].pt, ButtonCorner(m_scratch, 32975));
    EXPECT_EQ(g_tracks[0].nFlags & TPM_RETURNCMD, 0u);

    // Auto Scroll, Auto Fill Form, Background Color, Clean System and
    // External Toolbar open from their places of Tools, and Encode from View.
    struct {
        UINT nButton;
        UINT nFirst;
    } const opening[] = {{32974u, (UINT)ID_TOOLS_AUTOSCROLL_CURRENT}, {33015u, (UINT)ID_TOOLS_FORM_FILL},
                         {32991u, (UINT)ID_TOOLS_BKCOLOR_SET},        {32827u, (UINT)ID_TOOLS_CLEAN_COOKIES},
                         {33156u, (UINT)ID_TOOLS_EXTERNAL_SET},       {32799u, (UINT)ID_VIEW_ENCODE_AUTO_SELECT}};
    for (const auto& c : opening) {
        size_t nTracks = g_tracks.size();
        MakeScratchBar(c.nButton);
        PressArrow(m_scratch, c.nButton);
        ASSERT_EQ(g_tracks.size(), nTracks + 1) << c.nButton;
        EXPECT_EQ(g_tracks.back().ids.at(0), c.nFirst) << c.nButton;
    }
    // Leaves just the first entry, so the checks below can count on from 1.
    g_tracks.erase(g_tracks.begin() + 1, g_tracks.end());
    // A place holding another menu opens nothing: Background Color's without
    // its current-page item.
    CMenu* pTools = m_pFrame->GetMainMenu()->GetSubMenu(5);
    ASSERT_NE(pTools, nullptr);
    CMenu* pColor = pTools->GetSubMenu(3);
    ASSERT_NE(pColor, nullptr);
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID;
    // Replacing one item's id makes the submenu at this place look like another menu; the arrow
    // must then track nothing.
    mii.wID = 1;
    ASSERT_TRUE(::SetMenuItemInfoA(pColor->m_hMenu, ID_TOOLS_BKCOLOR_CURRENT, FALSE, &mii));
    MakeScratchBar(32991u);
    PressArrow(m_scratch, 32991u);
    EXPECT_EQ(g_tracks.size(), 1u);
    // The main menu is shared with the other tests, so the id goes back. The item is looked up by
    // its temporary id 1.
    mii.wID = ID_TOOLS_BKCOLOR_CURRENT;
    ASSERT_TRUE(::SetMenuItemInfoA(pColor->m_hMenu, 1, FALSE, &mii));

    // The search bar's arrow and Go (without the web-proxy menu) open Tools / Search.
    MakeScratchBar(ID_SEARCHBAR_SEARCH);
    PressArrow(m_scratch, ID_SEARCHBAR_SEARCH);
    ASSERT_EQ(g_tracks.size(), 2u);
    EXPECT_EQ(g_tracks[1].ids.at(0), (UINT)ID_TOOLS_SEARCH_SET_ENGINE);
    EXPECT_EQ(g_nSearchKeywordSource, 1);
    // The old value goes back right after the press, before an ASSERT can leave the test and pass
    // the change on to the next.
    BOOL bOldGoProxy = m_pFrame->m_bGoProxyMenu;
    m_pFrame->m_bGoProxyMenu = FALSE;
    MakeScratchBar(IDOK);
    PressArrow(m_scratch, IDOK);
    m_pFrame->m_bGoProxyMenu = bOldGoProxy;
    ASSERT_EQ(g_tracks.size(), 3u);
    EXPECT_EQ(g_nSearchKeywordSource, 2);
    g_nSearchKeywordSource = 1;

    // The Group button opens the Groups menu under itself, or, taken off the
    // toolbar, at the cursor.
    MakeScratchBar(ID_GROUPS);
    CToolBarCtrl& tb = m_pFrame->m_wndToolBar.GetToolBarCtrl();
    // With the main toolbar empty there is no Groups button to place the menu under, so the cursor
    // is the expected place.
    while (tb.GetButtonCount() > 0)
        tb.DeleteButton(0);
    m_pFrame->SendMessage(WM_COMMAND, ID_GROUPS);
    ASSERT_EQ(g_tracks.size(), 4u);
    EXPECT_EQ(g_tracks[3].ids.at(0), (UINT)ID_GROUPS_SET);
    CPoint ptCursor;
    ::GetCursorPos(&ptCursor);
    EXPECT_EQ(g_tracks[3].pt, ptCursor);
    m_pFrame->RebuildToolbar(FALSE);
}

TEST_F(SystemBarTest, BackListOfTwelvePagesGoesBackThreeForItsThirdEntry)
{
    m_pView = HtmlViewTestHost::OpenPage();
    ASSERT_NE(m_pView, nullptr);
    // The page's own history, as without a travel log.
    m_pView->m_pTravelLog.reset();
    // With no log and the check marked as done, the view has the two arrays below as its history.
    m_pView->m_bTravelLogChecked = TRUE;
    m_pView->m_arrHistoryUrls.RemoveAll();
    m_pView->m_arrHistoryTitles.RemoveAll();
    // Thirteen entries, 0 to 12, with the page now shown at 12, so twelve lie behind it. The menu
    // lists nine of them, Page 11 down to Page 3.
    for (int i = 0; i <= 12; i++) {
        CString strUrl;
        strUrl.Format("http://127.0.0.1/%d.html", i);
        m_pView->m_arrHistoryUrls.Add(strUrl);
        m_pView->m_arrHistoryTitles.Add(i == 10 ? CString() : CString(("Page " + std::to_string(i)).c_str()));
    }
    m_pView->m_nHistoryPos = 12;
    m_pView->m_nPendingSteps = 0;

    MakeScratchBar(ID_VIEW_GO_BACK);
    // The third entry stands for Page 9: the list starts one back at Page 11, so offset 2 means 3
    // steps.
    g_nAnswer = kTravelFirstId + 2;
    PressArrow(m_scratch, ID_VIEW_GO_BACK);
    ASSERT_EQ(g_tracks.size(), 1u);
    EXPECT_NE(g_tracks[0].nFlags & TPM_RETURNCMD, 0u);
    ASSERT_EQ(g_tracks[0].ids.size(), 9u);
    EXPECT_EQ(g_tracks[0].texts[0], "Page 11");
    // A page without a title shows its address.
    EXPECT_EQ(g_tracks[0].texts[1], "http://127.0.0.1/10.html");
    EXPECT_EQ(g_tracks[0].ids[8], kTravelFirstId + 8);
    EXPECT_EQ(m_pView->m_nPendingSteps, 3);

    // Nothing ahead: an empty forward list goes nowhere.
    MakeScratchBar(ID_VIEW_GO_FORWARD);
    g_nAnswer = 0;
    m_pView->m_nPendingSteps = 0;
    PressArrow(m_scratch, ID_VIEW_GO_FORWARD);
    ASSERT_EQ(g_tracks.size(), 2u);
    EXPECT_TRUE(g_tracks[1].ids.empty());
    EXPECT_EQ(m_pView->m_nPendingSteps, 0);
}

// The same list on screen, answered by keys from another thread as a user
// would: three times down, then Enter.
TEST_F(SystemBarTest, TheTrackedBackMenuAnswersItsThirdEntry)
{
    m_pView = HtmlViewTestHost::OpenPage();
    ASSERT_NE(m_pView, nullptr);
    m_pView->m_pTravelLog.reset();
    m_pView->m_bTravelLogChecked = TRUE;
    m_pView->m_arrHistoryUrls.RemoveAll();
    m_pView->m_arrHistoryTitles.RemoveAll();
    for (int i = 0; i <= 12; i++) {
        m_pView->m_arrHistoryUrls.Add(CString(("http://127.0.0.1/" + std::to_string(i) + ".html").c_str()));
        m_pView->m_arrHistoryTitles.Add(CString(("Page " + std::to_string(i)).c_str()));
    }
    m_pView->m_nHistoryPos = 12;
    m_pView->m_nPendingSteps = 0;
    MakeScratchBar(ID_VIEW_GO_BACK);
    // SetUp put the recorder here; null lets the frame open a real menu, and PressArrow then
    // blocks until the menu closes. That is why the keys come from a second thread.
    CMainFrame::s_pfnTrackDropDownMenu = nullptr;
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());

    std::atomic<int> nItems{-1};
    HWND hFrame = m_pFrame->m_hWnd;
    DWORD dwProcess = ::GetCurrentProcessId();
    auto findPopup = [dwProcess]() -> HWND {
        // #32768 is the window class of menus. Menus of other processes are passed over, and
        // hidden ones too.
        for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
             h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
            DWORD dwOwner = 0;
            ::GetWindowThreadProcessId(h, &dwOwner);
            if (dwOwner == dwProcess && ::IsWindowVisible(h))
                return h;
        }
        return nullptr;
    };
    std::thread answer([&] {
        HWND hPopup = nullptr;
        // Waits up to about 100 * 50 ms, 5 seconds, for the menu. If none comes the thread ends
        // and the count stays -1.
        for (int i = 0; i < 100 && !hPopup; i++) {
            ::Sleep(50);
            hPopup = findPopup();
        }
        if (!hPopup)
            return;
        nItems = ::GetMenuItemCount((HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0));
        // The first Down selects the first item, so the third lands on the third; Enter then picks
        // it. The keys are posted to the menu window, and the menu's modal loop on the test's
        // thread reads them.
        for (WPARAM vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
            ::PostMessageA(hPopup, WM_KEYDOWN, vk, 0);
            ::PostMessageA(hPopup, WM_KEYUP, vk, 0xC0000000);
            ::Sleep(30);
        }
        // A menu the keys did not end must not hold the test.
        for (int i = 0; i < 60 && findPopup(); i++)
            ::Sleep(50);
        // After about 3 seconds WM_CANCELMODE closes a menu that is still open; otherwise
        // PressArrow would not return and the join would not be reached.
        if (findPopup())
            ::PostMessageA(hFrame, WM_CANCELMODE, 0, 0);
    });
    PressArrow(m_scratch, ID_VIEW_GO_BACK);
    answer.join();
    EXPECT_EQ(nItems.load(), 9);
    EXPECT_EQ(m_pView->m_nPendingSteps, 3);
}

// Registry keys made for a test and deleted after it.
class ScratchKeys {
public:
    ~ScratchKeys()
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            ::RegDeleteTreeA(it->first, it->second.c_str());
    }
    void Make(HKEY hRoot, const std::string& key, const char* pszValue = nullptr, const char* pszData = nullptr)
    {
        HKEY h = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(hRoot, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // pszData null makes a key without a value; pszValue null with data sets the key's default
        // value. The size counts the closing NUL, as REG_SZ needs.
        if (pszData)
            ::RegSetValueExA(h, pszValue, 0, REG_SZ, (const BYTE*)pszData, (DWORD)strlen(pszData) + 1);
        ::RegCloseKey(h);
        m_made.push_back({hRoot, key});
    }

private:
    std::vector<std::pair<HKEY, std::string>> m_made;
};

// The shell's starts and the messages of the mail and editor hand-off.
std::vector<std::string> g_starts;
BOOL RecordStart(LPCTSTR lpszProgram, LPCTSTR lpszArguments, LPCTSTR lpszDirectory)
{
    g_starts.push_back(std::string(lpszProgram) + "|" + lpszArguments + "|" +
                       (lpszDirectory ? lpszDirectory : "(none)"));
    return TRUE;
}
void RecordSay(LPCTSTR lpszText)
{
    g_starts.push_back(std::string("say ") + lpszText);
}
// Reports no cached copy, so an editor is handed the page's address and not a file path.
BOOL NoCacheFile(const CString&, CString&)
{
    return FALSE;
}

// Registry reads stay real; starts and messages are recorded.
struct RecordedHandOff {
    // The member initialisers copy the real hooks before the constructor body replaces them; the
    // destructor puts them back, also when an ASSERT ends the test early.
    MailSystem old = g_mailSystem;
    BOOL (*oldCache)(const CString&, CString&) = g_pfnFindUrlCacheFile;
    RecordedHandOff()
    {
        g_starts.clear();
        g_mailSystem.pfnShellStart = RecordStart;
        g_mailSystem.pfnSay = RecordSay;
        g_pfnFindUrlCacheFile = NoCacheFile;
    }
    ~RecordedHandOff()
    {
        g_mailSystem = old;
        g_pfnFindUrlCacheFile = oldCache;
    }
};

TEST_F(SystemBarTest, MailClientsAndEditorsComeFromTheRegistryAndStartTheChosenOne)
{
    RecordedHandOff handOff;
    // With no mail clients the menu is empty and nothing runs.
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail");
    MakeScratchBar(32821);
    // The answer is 1 although the menu is empty: an id that matches no client must start nothing.
    g_nAnswer = 1;
    PressArrow(m_scratch, 32821);
    ASSERT_EQ(g_tracks.size(), 1u);
    EXPECT_TRUE(g_tracks[0].ids.empty());
    EXPECT_TRUE(g_starts.empty());

    ScratchKeys keys;
    keys.Make(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Alpha Mail");
    keys.Make(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Beta Mail");
    keys.Make(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Beta Mail\\Shell\\open\\command", nullptr,
              "\"C:\\Beta Mail\\beta.exe\" /compose");
    // Ids count from 1, so 2 is Beta Mail. Its command is split after the quoted path: the program
    // loses its quotes, the rest keeps its leading space, and the directory is ".".
    g_nAnswer = 2;
    PressArrow(m_scratch, 32821);
    ASSERT_EQ(g_tracks.size(), 2u);
    EXPECT_EQ(g_tracks[1].texts, (std::vector<std::string>{"Alpha Mail", "Beta Mail"}));
    EXPECT_EQ(g_starts, (std::vector<std::string>{"C:\\Beta Mail\\beta.exe| /compose|."}));

    // Editors: one under Applications with a friendly name, one only in the
    // list's own key, one with neither key (skipped).
    keys.Make(HKEY_CLASSES_ROOT, ".htm\\OpenWithList\\kvedit.exe");
    keys.Make(HKEY_CLASSES_ROOT, "Applications\\kvedit.exe\\shell", "FriendlyCache", "Korvalo Test Editor");
    keys.Make(HKEY_CLASSES_ROOT, "Applications\\kvedit.exe\\shell\\edit\\command", nullptr, "kvedit.exe \"%1\"");
    keys.Make(HKEY_CLASSES_ROOT, ".htm\\OpenWithList\\kvplain.exe\\shell");
    keys.Make(HKEY_CLASSES_ROOT, ".htm\\OpenWithList\\kvnone.exe");
    m_pView = HtmlViewTestHost::OpenPage();
    ASSERT_NE(m_pView, nullptr);
    m_pView->m_strUrl = "http://127.0.0.1/edit.html";
    g_starts.clear();
    MakeScratchBar(32960);
    g_tracks.clear();
    // The first press makes no choice; it just shows which id the editor got.
    g_nAnswer = 0;
    PressArrow(m_scratch, 32960);
    ASSERT_EQ(g_tracks.size(), 1u);
    std::vector<std::string> ours;
    UINT nEditor = 0;
    for (size_t i = 0; i < g_tracks[0].texts.size(); i++) {
        const std::string& s = g_tracks[0].texts[i];
        // Other editors registered on the machine may be in the menu, so just the test's own
        // entries are compared, by their prefixes.
        if (s.compare(0, 2, "kv") == 0 || s.compare(0, 7, "Korvalo") == 0)
            ours.push_back(s);
        if (s == "Korvalo Test Editor")
            nEditor = g_tracks[0].ids[i];
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Korvalo Test Editor", "kvplain.exe"}));
    ASSERT_NE(nEditor, 0u);
    g_nAnswer = nEditor;
    PressArrow(m_scratch, 32960);
    // The address takes the place of %1 inside the quotes of the command, and no directory is
    // passed.
    EXPECT_EQ(g_starts, (std::vector<std::string>{"kvedit.exe|\"http://127.0.0.1/edit.html\"|(none)"}));
}

} // namespace
