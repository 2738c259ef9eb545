// Adding and organising favorites on the test host's frame with loopback
// pages: the Add to Favorite dialog by its controls, Add URL Here into a
// sub-folder (and the question before a favorite is replaced), the Add
// command through the shell's dialog or its UI helper (both faked), the
// tab menu's Send to / Favorite..., Organize, Import and Export.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/FakeShellFavorites.h"
#include "base/IniProfile.h"
#include "chrome/MenuBar.h"
#include "chrome/SideBarPanel.h"
#include "favorites/AddToFavDlg.h"
#include "favorites/FavoritesPanel.h"
#include "favorites/core/OpenFavoriteRules.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The order is that of the digits in BoxState, so "011111" means that only Show Images is off.
// Moving a box here changes what the expected strings of the dialog test mean.
const int kBoxes[] = {IDC_ADDFAV_IMAGES, IDC_ADDFAV_SOUNDS, IDC_ADDFAV_VIDEOS,
                      IDC_ADDFAV_SCRIPTS, IDC_ADDFAV_JAVA, IDC_ADDFAV_ACTIVEX};

bool Checked(HWND hBox, int nID)
{
    return ::SendDlgItemMessageA(hBox, nID, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// "1" or "0" for each of the six boxes, in the order above; "e" when enabled.
std::string BoxState(HWND hBox)
{
    std::string state;
    for (int nID : kBoxes)
        state += Checked(hBox, nID) ? '1' : '0';
    state += ::IsWindowEnabled(::GetDlgItem(hBox, IDC_ADDFAV_IMAGES)) ? " e" : " d";
    // The six go together.
    for (int nID : kBoxes) {
        // Images is the reference; each box whose state differs from it adds " mixed", which no
        // expected string has. The ! on both sides turns the BOOLs into plain truth values, as
        // IsWindowEnabled promises only nonzero for enabled.
        if (!::IsWindowEnabled(::GetDlgItem(hBox, nID)) != !::IsWindowEnabled(::GetDlgItem(hBox, IDC_ADDFAV_IMAGES)))
            state += " mixed";
    }
    return state;
}

// Sends the click to the box itself and returns when it has been handled. A disabled box takes it
// too: in the dialog test's Cancel case Images goes from 1 to 0 after Special has been switched
// off.
void ClickBox(HWND hBox, int nID)
{
    ::SendMessageA(::GetDlgItem(hBox, nID), BM_CLICK, 0, 0);
}

std::string ReadFile(const std::string& path)
{
    // Null section, key and value name no entry to write. In the Windows call of the like name
    // they flush the cached file, which has to happen before the raw bytes are read.
    IniWritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
    // Binary keeps the \r\n pairs that the expected texts spell out. A missing file reads as an
    // empty string, so the caller's comparison fails and not this helper.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The low word of the last WM_COMMAND that DocViewProc saw. The test sets it to 0 before each
// command, so 0 means that none arrived.
int g_nDocViewCommand = 0;
WNDPROC g_pfnOldDocView = nullptr;
// Looks at commands on their way and passes every message on, commands included, to the procedure
// it replaced. That one is kept in g_pfnOldDocView, from what SetWindowLongPtrA returns when the
// test puts this one in.
LRESULT CALLBACK DocViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        g_nDocViewCommand = (int)LOWORD(wParam);
    return ::CallWindowProcA(g_pfnOldDocView, hWnd, msg, wParam, lParam);
}

// Gives each test a favorites folder of its own in a temporary place, holding one sub-folder Sub,
// and points the frame at it. The shell's dialogs are played by FakeShellFavorites, whose answers
// and recorded calls are reset before and after each test.
class AddFavoritesWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvaddfav", m_fav));
        ASSERT_TRUE(::CreateDirectoryA((m_fav + "\\Sub").c_str(), nullptr));
        m_pMain->m_bUseDefaultFavPath = FALSE;
        m_pMain->m_strFavPath = m_fav.c_str();
        m_pMain->m_bDisplayAddFav = TRUE;
        // 112 is 0x70: pictures (0x10), videos (0x20) and sounds (0x40) on, with none of the bits
        // that forbid scripts, Java or ActiveX. A page with this value opens the dialog with
        // Special unchecked.
        m_pMain->m_dwDefaultProperty = 112;
        m_pMain->m_nFavoritesChanged = 0;
        FakeShellFavorites::Reset();
    }
    void TearDown() override
    {
        PageTestSuite::TearDown();
        FakeShellFavorites::Reset();
        m_pMain->m_nFavoritesChanged = 0;
        // One test turns this on to reach the shell's own folder; it must not stay on for the
        // next.
        m_pMain->m_bUseDefaultFavPath = FALSE;
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, nullptr);
        RemoveTree(m_fav);
    }

    CChildFrame* Open(const char* path, BOOL bFront = TRUE)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame)
            return nullptr;
        // Waits for more than the load: the tests compare against m_strTitle and look the frame up
        // among the tabs, so both must be there first. A timeout gives null, which the callers
        // assert on.
        bool bLoaded = PumpUntil([&] {
            return WaitLoaded(pFrame->m_pView, url) && !pFrame->m_strTitle.IsEmpty() && m_pMain->FindTab(pFrame) >= 0;
        });
        return bLoaded ? pFrame : nullptr;
    }

    // The dialog on its own: steps run on its window, then it ends.
    int RunDialog(CAddToFavDlg& dlg, const std::function<void(HWND)>& step)
    {
        // DoModal does not return until the dialog ends, so WithBoxes runs the step on its window
        // meanwhile. The step has to press OK or Cancel itself; the result is that button's ID.
        int nResult = 0;
        WithBoxes([&] { nResult = (int)dlg.DoModal(); }, {step});
        return nResult;
    }

    std::string m_fav;
};

TEST_F(AddFavoritesWindowTest, TheDialogsBoxesFollowUseSpecialAndOkGivesTheirValue)
{
    // The images, sounds and videos boxes set a bit, while the other three clear one that forbids.
    // So 144 (0x90, pictures plus no scripts) shows as 100011, 112 less the picture bit is 0x60,
    // and 0x380 with its three forbidding bits cleared comes down to 0.
    struct {
        int nValue;               // the page's value; the default is 112
        bool bSpecial;            // 1203 checked at the start
        const char* boxes;        // the six at the start
        std::vector<int> clicks;
        int nButton;
        const char* boxesAfter;   // the six before the button
        int nResult;
    } const kCases[] = {
        // The default: unchecked, the boxes show it, disabled; OK gives none.
        {112, false, "111111 d", {}, IDOK, "111111 d", DOWNLOAD_FLAGS_NONE},
        // Checked, the boxes come alive; Show Images off gives sounds and videos.
        {112, false, "111111 d", {IDC_ADDFAV_SPECIAL, IDC_ADDFAV_IMAGES}, IDOK, "011111 e", 0x60},
        // Another value: checked at once, shown, and given back unchanged.
        {144, true, "100011 e", {}, IDOK, "100011 e", 144},
        {144, true, "100011 e", {IDC_ADDFAV_SPECIAL}, IDOK, "100011 d", DOWNLOAD_FLAGS_NONE},
        {0x380, true, "000000 e", {IDC_ADDFAV_SCRIPTS, IDC_ADDFAV_JAVA, IDC_ADDFAV_ACTIVEX}, IDOK, "000111 e", 0},
        // Cancel keeps the value it came with.
        {144, true, "100011 e", {IDC_ADDFAV_SPECIAL, IDC_ADDFAV_IMAGES}, IDCANCEL, "000011 d", 144},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nValue);
        CAddToFavDlg dlg(m_pMain);
        dlg.m_nDownloadValue = c.nValue;
        dlg.m_dwDefaultValue = 112;
        dlg.m_strFolder = "\\Sub\\";
        dlg.m_strName = "Name";
        dlg.m_strUrl = "http://127.0.0.1/page";
        std::string before, after, texts;
        bool bSpecial = false, bReadOnly = false;
        int nResult = RunDialog(dlg, [&](HWND hBox) {
            bSpecial = Checked(hBox, IDC_ADDFAV_SPECIAL);
            before = BoxState(hBox);
            texts = CModalScript::ItemText(hBox, IDC_ADDFAV_FOLDER) + "|" + CModalScript::ItemText(hBox, IDC_ADDFAV_NAME) +
                    "|" + CModalScript::ItemText(hBox, IDC_ADDFAV_URL);
            bReadOnly = (::GetWindowLongA(::GetDlgItem(hBox, IDC_ADDFAV_FOLDER), GWL_STYLE) & ES_READONLY) != 0;
            for (int nID : c.clicks)
                ClickBox(hBox, nID);
            after = BoxState(hBox);
            CModalScript::Click(hBox, c.nButton);
        });
        EXPECT_EQ(nResult, c.nButton);
        EXPECT_EQ(bSpecial, c.bSpecial);
        EXPECT_EQ(before, c.boxes);
        EXPECT_EQ(after, c.boxesAfter);
        EXPECT_EQ(dlg.m_nDownloadValue, c.nResult);
        EXPECT_EQ(texts, "\\Sub\\|Name|http://127.0.0.1/page");
        EXPECT_TRUE(bReadOnly);
    }
}

TEST_F(AddFavoritesWindowTest, AddUrlHereWritesIntoItsFolderAndAsksBeforeReplacing)
{
    CChildFrame* pFrame = Open("/start.html");
    ASSERT_NE(pFrame, nullptr);
    // The fixed title is taken over the page's own title as the name to propose. Looking like an
    // address, it is cut to its last part, page.htm.
    pFrame->m_strFixedTitle = "http://example.com/dir/page.htm";
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    if (!m_pMain->m_wndLinksBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateLinksBar());
        ASSERT_TRUE(m_pMain->CreateFavBar());
    }
    m_pMain->m_bUseDefaultLinkPath = TRUE;
    m_pMain->BuildFavoritesMenu();
    // -1 means not found. n counts along with the list, so nSub is the position of Sub, which the
    // command ID is made from below.
    int nSub = -1, n = 0;
    std::string folders;
    for (POSITION pos = m_pMain->m_listFavFolders.GetHeadPosition(); pos; n++) {
        std::string folder = (LPCTSTR)m_pMain->m_listFavFolders.GetNext(pos);
        folders += folder + ";";
        if (folder == m_fav + "\\Sub")  // listed without its backslash
            nSub = n;
    }
    ASSERT_GE(nSub, 0) << folders;
    // The commands number the entries of m_listFavFolders in order, so position 1 answers to
    // ID_FAV_ADD_HERE_FIRST + 1. The menu has to be built before the ID is worked out.
    const UINT nID = ID_FAV_ADD_HERE_FIRST + (UINT)nSub;
    const std::string file = m_fav + "\\Sub\\page.htm.url";
    const std::string url = Url("/start.html");

    // The proposed name and the page's own value, taken as they are.
    std::string shown;
    WithBoxes([&] { m_pMain->SendMessage(WM_COMMAND, nID); },
              {[&](HWND hBox) {
                  shown = CModalScript::ItemText(hBox, IDC_ADDFAV_FOLDER) + "|" +
                          CModalScript::ItemText(hBox, IDC_ADDFAV_NAME) + "|" + CModalScript::ItemText(hBox, IDC_ADDFAV_URL);
                  // Special comes first, as the page starts with the default value and its boxes
                  // are disabled until then. Sounds off then takes 64 from 112, which leaves the
                  // Property=48 expected below.
                  ClickBox(hBox, IDC_ADDFAV_SPECIAL);
                  ClickBox(hBox, IDC_ADDFAV_SOUNDS);
                  CModalScript::Click(hBox, IDOK);
              }});
    EXPECT_EQ(shown, "\\Sub\\|page.htm|" + url);
    EXPECT_EQ(ReadFile(file), "[InternetShortcut]\r\nURL=" + url + "\r\nProperty=48\r\n");
    EXPECT_FALSE(Exists(m_fav + "\\page.htm.url"));
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);

    // The same name again: No keeps the old favorite, Yes replaces it.
    for (int nAnswer : {IDNO, IDYES}) {
        // No has to be tried first, since Yes overwrites the text that No is checked against. The
        // count starts at 0 for each answer.
        m_pMain->m_nFavoritesChanged = 0;
        std::string question;
        WithBoxes([&] { m_pMain->SendMessage(WM_COMMAND, nID); },
                  {[&](HWND hBox) {
                       ::SetDlgItemTextA(hBox, IDC_ADDFAV_URL, "http://127.0.0.1/other");
                       CModalScript::Click(hBox, IDOK);
                   },
                   [&](HWND hBox) {
                       // 0xFFFF is the ID a message box gives the static control with its text.
                       question = CModalScript::ItemText(hBox, 0xFFFF);
                       CModalScript::Click(hBox, nAnswer);
                   }});
        EXPECT_NE(question.find("\"page.htm\""), std::string::npos) << question;
        if (nAnswer == IDNO) {
            EXPECT_EQ(ReadFile(file), "[InternetShortcut]\r\nURL=" + url + "\r\nProperty=48\r\n");
            EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);
        } else {
            // The file is written anew rather than patched: Special was left off this time, so the
            // old Property line is gone with the old address.
            EXPECT_EQ(ReadFile(file), "[InternetShortcut]\r\nURL=http://127.0.0.1/other\r\n");
            EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);
        }
    }

    // Cancel, and a name of nothing, write no file; forbidden characters
    // still name one.
    m_pMain->m_nFavoritesChanged = 0;
    struct {
        const char* name;
        int nButton;
        const char* file;  // "": none
    } const kCases[] = {
        {"Cancelled", IDCANCEL, ""},
        {"", IDOK, ""},
        {"a:b?", IDOK, "a_b_.url"},
    };
    for (const auto& c : kCases) {
        WithBoxes([&] { m_pMain->SendMessage(WM_COMMAND, nID); },
                  {[&](HWND hBox) {
                      ::SetDlgItemTextA(hBox, IDC_ADDFAV_NAME, c.name);
                      CModalScript::Click(hBox, c.nButton);
                  }});
        // Only a name that should make a file is checked here; that the other two made none shows
        // in the listing below, which has to hold exactly two files.
        if (*c.file) {
            EXPECT_TRUE(Exists(m_fav + "\\Sub\\" + c.file)) << c.name;
        }
    }
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((m_fav + "\\Sub\\*").c_str(), &fd);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(fd.cFileName);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    // The order FindFirstFile gives depends on the file system, so the names are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a_b_.url", "page.htm.url"}));

    // Without a page there is nothing to add.
    CloseAllPages();
    m_pMain->SendMessage(WM_COMMAND, nID);
    EXPECT_EQ(CModalScript::FindOwnedBox(m_pMain->m_hWnd), nullptr);
}

TEST_F(AddFavoritesWindowTest, AddGoesThroughTheShellsDialogAndOnlyOkWritesTheFile)
{
    // Ctrl+D is the command's, and no other's.
    HACCEL hAccel = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hAccel, nullptr);
    std::vector<ACCEL> accels((size_t)::CopyAcceleratorTableA(hAccel, nullptr, 0));
    ::CopyAcceleratorTableA(hAccel, accels.data(), (int)accels.size());
    std::vector<WORD> ctrlD;
    for (const ACCEL& a : accels) {
        // The mask drops other flag bits such as FNOINVERT, but keeps Alt and Shift, so
        // Ctrl+Shift+D does not count as Ctrl+D.
        if (a.key == 'D' && (a.fVirt & (FVIRTKEY | FCONTROL | FALT | FSHIFT)) == (FVIRTKEY | FCONTROL))
            ctrlD.push_back(a.cmd);
    }
    EXPECT_EQ(ctrlD, (std::vector<WORD>{ID_FAVORITES_ADD}));

    CChildFrame* pFrame = Open("/start.html");
    ASSERT_NE(pFrame, nullptr);
    const std::string url = Url("/start.html");
    const std::string title = (LPCTSTR)pFrame->m_strTitle;
    // Cancel leaves whatever the buffer holds: nothing is written.
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ADD);
    EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{"AddToFavDlg " + m_fav + "|" + title + "|list"}));
    EXPECT_FALSE(Exists("C:\\left-over-by-cancel.url"));
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);

    // OK: the address goes into the file the dialog named.
    FakeShellFavorites::g_bAddOk = true;
    FakeShellFavorites::g_addFile = m_fav + "\\Sub\\Named.url";
    pFrame->m_strFixedTitle = "Fixed";
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ADD);
    EXPECT_EQ(FakeShellFavorites::g_calls.back(), "AddToFavDlg " + m_fav + "|Fixed|list");
    EXPECT_EQ(ReadFile(FakeShellFavorites::g_addFile), "[InternetShortcut]\r\nURL=" + url + "\r\n");
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);
}

TEST_F(AddFavoritesWindowTest, WithTheShellsFolderTheUiHelperAddsAndTheSideBarShowsIt)
{
    CChildFrame* pFrame = Open("/start.html");
    ASSERT_NE(pFrame, nullptr);
    const std::string url = Url("/start.html");
    // From here the frame uses the shell's favorites folder, not m_fav, so this test deletes its
    // own file there before and after; TearDown's RemoveTree does not reach it.
    m_pMain->m_bUseDefaultFavPath = TRUE;
    CString strShell;
    m_pMain->GetFavoritesPath(strShell);
    ASSERT_FALSE(strShell.IsEmpty());
    ::CreateDirectoryA(strShell, nullptr);
    const std::string added = std::string(strShell) + "\\Added By Shell.url";
    ::DeleteFileA(added.c_str());
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FAVORITES);
    ASSERT_TRUE(m_pMain->IsSidePanelShown(IDS_BAND_FAVORITES));
    // Looks at the top level only, where the new file belongs. The tree is fetched on each call
    // rather than kept; the cast holds because the favorites panel was just asserted to be the one
    // shown.
    auto TreeHas = [&](const std::string& text) {
        CFavoritesTreeCtrl& tree = static_cast<CFavoritesPanel*>(m_pMain->m_pSideBarPanel)->m_wndPanel.m_wndTree;
        for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
            if (std::string(tree.GetItemText(h).GetString()) == text)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(TreeHas("Added By Shell"));
    // The frame's own ShellAddFavorite runs after the host's record.
    m_pMain->m_bRunDragActions = TRUE;

    // No helper: nothing changes.
    FakeShellFavorites::g_bHelper = false;
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ADD);
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);

    // The helper's dialog adds a favorite (here: the file appears meanwhile).
    FakeShellFavorites::g_bHelper = true;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command runs.
    std::ofstream(added, std::ios::binary) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ADD);
    const std::string line = "AddFavorite " + url + "|" + (LPCTSTR)pFrame->m_strTitle;
    // Two equal lines, one for each command: the call is recorded even when there is no helper.
    // What tells the two apart is the count and the tree.
    EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{line, line}));
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);
    EXPECT_TRUE(TreeHas("Added By Shell"));
    ::DeleteFileA(added.c_str());
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FAVORITES);
}

TEST_F(AddFavoritesWindowTest, TheTabMenusFavoriteAddsTheClickedTabsPage)
{
    HMENU hTabMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MENU_TAB));
    ASSERT_NE(hTabMenu, nullptr);
    char szText[64] = "";
    EXPECT_GT(::GetMenuStringA(hTabMenu, ID_TAB_SEND_FAVORITE, szText, sizeof szText, MF_BYCOMMAND), 0);
    EXPECT_STREQ(szText, "&Favorite...");
    ::DestroyMenu(hTabMenu);

    CChildFrame* pFirst = Open("/start.html");
    ASSERT_NE(pFirst, nullptr);
    CChildFrame* pSecond = Open("/second.html");
    ASSERT_NE(pSecond, nullptr);
    // The second tab must be in front, so that a record with the first one's title proves the
    // command goes by m_nClickedTab and not by the active tab.
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pSecond);
    FakeShellFavorites::g_bAddOk = true;
    FakeShellFavorites::g_addFile = m_fav + "\\First.url";
    m_pMain->m_nClickedTab = m_pMain->FindTab(pFirst);
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_SEND_FAVORITE);
    EXPECT_EQ(FakeShellFavorites::g_calls,
              (std::vector<std::string>{"AddToFavDlg " + m_fav + "|" + (LPCTSTR)pFirst->m_strTitle + "|list"}));
    EXPECT_EQ(ReadFile(FakeShellFavorites::g_addFile), "[InternetShortcut]\r\nURL=" + Url("/start.html") + "\r\n");
    // No tab under the menu: nothing.
    m_pMain->m_nClickedTab = -1;
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_SEND_FAVORITE);
    EXPECT_EQ(FakeShellFavorites::g_calls.size(), 1u);
}

TEST_F(AddFavoritesWindowTest, OrganizeOpensTheShellsDialogOnTheFavoritesFolder)
{
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ORGANIZE);
    EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{"OrganizeFavDlg " + m_fav}));
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 1);
    // Without the dialog nothing changed.
    m_pMain->m_nFavoritesChanged = 0;
    FakeShellFavorites::g_bOrganize = false;
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_ORGANIZE);
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);
}

TEST_F(AddFavoritesWindowTest, ImportAndExportHandTheControlsWizardTheWork)
{
    // No page: nothing.
    m_pMain->SendMessage(WM_COMMAND, ID_FAVORITES_IMPORT);
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);

    CChildFrame* pFrame = Open("/start.html");
    ASSERT_NE(pFrame, nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "Shell DocObject View";
    ::RegisterClassA(&wc);  // another suite may have made the class already
    // Plays the window the browser control would hold: a child of the view's control 100, with the
    // class name registered above, made for the frame to find and send its command to.
    HWND hDocView = ::CreateWindowA("Shell DocObject View", "", WS_CHILD, 0, 0, 10, 10,
                                    ::GetDlgItem(pFrame->m_pView->m_hWnd, 100), nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hDocView, nullptr);
    // Replacing the procedure of this one window, rather than putting DocViewProc in the class,
    // works whichever suite registered the class, as the window's own old procedure is the one
    // kept.
    g_pfnOldDocView = (WNDPROC)::SetWindowLongPtrA(hDocView, GWLP_WNDPROC, (LONG_PTR)DocViewProc);
    for (UINT nID : {(UINT)ID_FAVORITES_EXPORT, (UINT)ID_FAVORITES_IMPORT}) {
        g_nDocViewCommand = 0;
        m_pMain->m_nFavoritesChanged = 0;
        m_pMain->SendMessage(WM_COMMAND, nID);
        EXPECT_EQ(g_nDocViewCommand, 374) << nID;
        // Only an import can have changed the favorites.
        EXPECT_EQ(m_pMain->m_nFavoritesChanged, nID == ID_FAVORITES_IMPORT ? 1 : 0) << nID;
    }
    ::DestroyWindow(hDocView);
}

} // namespace
