// The favorites of Korvalo.exe seen from outside: a Favorites folder of its
// own (FavPath in the program folder) with an order value in the registry,
// shown on the favorites bar and the links bar in the stored order, and the
// two bands kept in the band layout; a favorite chosen opening a page with
// its own download control, Open All URL opening a folder's links, and a
// page added through Add URL Here with its own download control.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Starts the program on a favorites folder made for the test and checks what its bars, menu
// commands and dialog do with it. Toolbar texts and command ids are read out of the program's own
// process; the ids are then posted to the main window, as a menu choice would send them. What a
// command did is judged by the page windows and by the test server's request log, and what was
// saved by the ini and .url files. The request log runs on through a whole test, across restarts,
// so the expected counts include earlier loads.
const char kPages[] = KORVALO_TEST_DATA "/e2e";
const char kOrderKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites";
// The two band numbers serve twice: as control ids of the bars inside the rebar, and as the values
// looked for in the saved band layout.
const UINT kLinksBand = 32866;
const UINT kFavoritesBand = 32953;
// Open All URL of the first folder listed: the Favorites folder itself when
// it has no sub-folders.
const UINT kOpenAllFirst = 4096;

// Lowest byte first: 38 becomes 26 00 00 00 in hex.
std::vector<BYTE> Dword(DWORD dw)
{
    return {(BYTE)dw, (BYTE)(dw >> 8), (BYTE)(dw >> 16), (BYTE)(dw >> 24)};
}

// An order value as the shell stores it: the names at their positions.
std::vector<BYTE> OrderValue(const std::vector<std::pair<std::string, bool>>& items)
{
    // Collected ahead of the header, which has to state their total size.
    std::vector<BYTE> entries;
    int nPosition = 0;
    for (const auto& item : items) {
        const std::string& name = item.first;
        // 30 is the sum of the fixed fields, 4 + 4 + 2 + 2 + 8 + 2 + 8. "Beta.url" adds 8
        // characters, which makes an entry of 38 bytes.
        std::vector<BYTE> e = Dword((DWORD)(30 + name.size()));
        for (BYTE b : Dword((DWORD)nPosition++))
            e.push_back(b);
        // Counted from this field on: 14 bytes up to the name, the name, and two of the zero bytes
        // after it. "Beta.url" gives 24.
        WORD wSize = (WORD)(16 + name.size());
        // The bool of the pair is true for a folder. It picks this byte and, eight zero bytes
        // later, the one before the name, so both have to agree.
        e.insert(e.end(), {(BYTE)wSize, (BYTE)(wSize >> 8), (BYTE)(item.second ? 0x31 : 0x32), 0});
        e.insert(e.end(), 8, 0);
        e.insert(e.end(), {(BYTE)(item.second ? 0x10 : 0x20), 0});
        e.insert(e.end(), name.begin(), name.end());
        e.insert(e.end(), 8, 0);
        entries.insert(entries.end(), e.begin(), e.end());
    }
    std::vector<BYTE> v;
    // The third number covers itself, the two after it and the entries. With "Beta.url" alone that
    // is 12 + 38 = 50, and the whole value takes 58 bytes.
    for (DWORD dw : {(DWORD)8, (DWORD)2, (DWORD)(12 + entries.size()), (DWORD)1, (DWORD)items.size()}) {
        auto b = Dword(dw);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.insert(v.end(), entries.begin(), entries.end());
    return v;
}

// Compares without regard to case. A window that no longer exists has no class name to give and
// counts as no match.
bool IsClass(HWND hWnd, const char* pszClass)
{
    char sz[64] = "";
    return ::GetClassNameA(hWnd, sz, sizeof(sz)) && lstrcmpiA(sz, pszClass) == 0;
}

// Looks among the direct children of the main window for a rebar that holds a control with this
// id. Until the bar has been created the result is null, so callers poll.
HWND BandChild(HWND hMain, UINT nBandId)
{
    for (HWND h = ::GetWindow(hMain, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (IsClass(h, REBARCLASSNAMEA) && ::GetDlgItem(h, (int)nBandId))
            return ::GetDlgItem(h, (int)nBandId);
    }
    return nullptr;
}

// The button texts of another process's toolbar, by index.
std::vector<std::string> RemoteButtonTexts(DWORD dwProcessId, HWND hToolBar)
{
    // An empty list can mean a toolbar without buttons, a missing one, or a process whose memory
    // can't be reached. Callers therefore wait for the list they expect rather than for a
    // successful call.
    std::vector<std::string> texts;
    HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (!hProcess || !hToolBar)
        return texts;
    // The toolbar can follow only pointers valid in its own process. The request goes to the start
    // of this block and the text comes back 1024 bytes into it.
    char* pRemote = (char*)::VirtualAllocEx(hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    int n = (int)::SendMessageA(hToolBar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < n && pRemote; i++) {
        TBBUTTONINFOA tbi = {};
        tbi.cbSize = sizeof(tbi);
        // With TBIF_BYINDEX the message's first parameter is a position; without it, it would be
        // taken as a command id.
        tbi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
        tbi.pszText = pRemote + 1024;
        tbi.cchText = 512;
        ::WriteProcessMemory(hProcess, pRemote, &tbi, sizeof(tbi), nullptr);
        char sz[512] = "";
        // The answer is the button's index, or -1 on failure, so 0 is a success for the first
        // button.
        if (::SendMessageA(hToolBar, TB_GETBUTTONINFOA, (WPARAM)i, (LPARAM)pRemote) >= 0)
            ::ReadProcessMemory(hProcess, pRemote + 1024, sz, sizeof(sz) - 1, nullptr);
        // Added even when the text could not be read, as an empty string, so that positions in the
        // list stay those of the toolbar. RemoteButtonCommands relies on that to pair texts with
        // ids.
        texts.push_back(sz);
    }
    if (pRemote)
        ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    ::CloseHandle(hProcess);
    return texts;
}

// The command of each button of another process's toolbar, by its text.
std::vector<std::pair<std::string, int>> RemoteButtonCommands(DWORD dwProcessId, HWND hToolBar)
{
    std::vector<std::pair<std::string, int>> buttons;
    std::vector<std::string> texts = RemoteButtonTexts(dwProcessId, hToolBar);
    HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (!hProcess)
        return buttons;
    void* pRemote = ::VirtualAllocEx(hProcess, nullptr, sizeof(TBBUTTON), MEM_COMMIT, PAGE_READWRITE);
    for (size_t i = 0; i < texts.size() && pRemote; i++) {
        // Zeroed for each button, so one that can't be read gets the command 0 instead of the id
        // of the button before it.
        TBBUTTON tbb = {};
        if (::SendMessageA(hToolBar, TB_GETBUTTON, (WPARAM)i, (LPARAM)pRemote))
            ::ReadProcessMemory(hProcess, pRemote, &tbb, sizeof(tbb), nullptr);
        buttons.push_back({texts[i], tbb.idCommand});
    }
    if (pRemote)
        ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    ::CloseHandle(hProcess);
    return buttons;
}

// Carries the search into the window callback and its result back out; EnumWindows passes on only
// one value.
struct FindDialogData {
    DWORD dwProcessId;
    const char* pszCaption;
    HWND hFound;
};

BOOL CALLBACK FindDialogProc(HWND hWnd, LPARAM lParam)
{
    FindDialogData* p = (FindDialogData*)lParam;
    DWORD dwOwner = 0;
    ::GetWindowThreadProcessId(hWnd, &dwOwner);
    // EnumWindows goes through the top-level windows of all processes, so the owner is compared
    // first. "#32770" is the window class of standard dialog boxes.
    if (dwOwner == p->dwProcessId && IsClass(hWnd, "#32770") && ::IsWindowVisible(hWnd) &&
        WindowText(hWnd) == p->pszCaption) {
        p->hFound = hWnd;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// The process's visible dialog box with this caption.
HWND FindDialog(DWORD dwProcessId, const char* pszCaption)
{
    FindDialogData find = {dwProcessId, pszCaption, nullptr};
    ::EnumWindows(FindDialogProc, (LPARAM)&find);
    // Null when there is no such dialog, which lets a test wait for one to open and, just as well,
    // for it to close.
    return find.hFound;
}

// A box in the third, undetermined state counts as not checked.
bool Checked(HWND hDlg, int nID)
{
    return ::SendDlgItemMessageA(hDlg, nID, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class FavoritesTest : public ::testing::Test {
protected:
    // The order value is kept under the user's registry key and outlives the program folder, so
    // what an earlier run left is removed before the program can read it.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kOrderKey);
    }
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kOrderKey); }

    void WriteOrder(const std::string& relative, const std::vector<BYTE>& value)
    {
        std::string key = std::string(kOrderKey) + (relative.empty() ? "" : "\\" + relative);
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &hKey, nullptr));
        ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size());
        ::RegCloseKey(hKey);
    }
    // The extra text follows the URL in the same ini section, so it must consist of whole lines,
    // such as "Property=0\r\n".
    void Shortcut(const std::string& relative, const std::string& url, const std::string& extra = "")
    {
        m_folder.WriteFile("Fav\\" + relative, "[InternetShortcut]\r\nURL=" + url + "\r\n" + extra);
    }
    int Requests(const std::string& path)
    {
        int n = 0;
        // The comparison adds 1 or 0. The path is compared whole, query included, so "?bare" and
        // "?full" tell apart two requests for the same page.
        for (const CTestHttpRequest& r : m_server.Requests())
            n += r.path == path;
        return n;
    }
    // Started on a page of its own with the favorites folder Fav; the main
    // window once the start-up has ended and the first page shows.
    HWND StartOnFavorites(const std::string& settings)
    {
        // The settings given are appended to the same ini text, so they too have to be whole lines
        // with their "\r\n".
        m_folder.WriteFile("User\\Korvalo.ini",
                           std::string(kQuietSettings) + "UseDefaultFavPath=0\r\nFavPath=.\\Fav\r\n" + settings);
        m_process = m_folder.Start("\"" + m_server.Url("/second.html") + "\"");
        HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
        if (!hMain || !m_folder.WaitForStartUpEnd(hMain))
            return nullptr;
        // Exactly one request since the test began: nothing here clears the log, so a second call
        // within the same test would count two and give null. A test that starts the program twice
        // has to use another page for its other start.
        if (!ProgramFolder::WaitUntil([&] { return PageWindows(hMain).size() == 1 && Requests("/second.html") == 1; }))
            return nullptr;
        return hMain;
    }
    // A failed post ends only this helper; the test goes on after it.
    void Close(HWND hMain)
    {
        ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
        EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    }

    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

TEST_F(FavoritesTest, TheBarsShowTheFavoritesInTheStoredOrderAndKeepTheirBands)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    for (const char* pszFolder : {"Fav\\Music", "Fav\\Links", "Fav\\Work"})
        ASSERT_TRUE(::CreateDirectoryA(m_folder.Path(pszFolder).c_str(), nullptr));
    Shortcut("Apple.url", m_server.Url("/apple"));
    Shortcut("Mango.url", m_server.Url("/mango"));
    Shortcut("Zebra.url", m_server.Url("/zebra"));
    Shortcut("Music\\Song.url", m_server.Url("/song"));
    Shortcut("Links\\Beta.url", m_server.Url("/beta"));
    Shortcut("Links\\Alpha.url", m_server.Url("/alpha"));
    // Name order would be Links, Music, Work, Apple, Mango, Zebra.
    WriteOrder("", OrderValue({{"Zebra.url", false}, {"Work", true}, {"Apple.url", false}, {"Music", true}}));
    // Alpha is left out here, and by name it would come first.
    WriteOrder("Links", OrderValue({{"Beta.url", false}}));
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "UseDefaultFavPath=0\r\nFavPath=.\\Fav\r\n");

    m_process = m_folder.Start("\"" + m_server.Url("/second.html") + "\"");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    // The window is found as it is created: its rebar and bars come after.
    HWND hFavBar = nullptr;
    HWND hLinksBar = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hFavBar = BandChild(hMain, kFavoritesBand);
        hLinksBar = BandChild(hMain, kLinksBand);
        return hFavBar && hLinksBar;
    })) << "favorites bar " << hFavBar << ", links bar " << hLinksBar;
    // The four listed names keep their positions; the two unlisted follow, the folder before the
    // link.
    const std::vector<std::string> kStored = {"Zebra", "Work", "Apple", "Music", "Links", "Mango"};
    EXPECT_TRUE(ProgramFolder::WaitUntil(
        [&] { return RemoteButtonTexts(m_process.dwProcessId, hFavBar) == kStored; }))
        << RemoteButtonTexts(m_process.dwProcessId, hFavBar).size();
    const std::vector<std::string> kLinks = {"Beta", "Alpha"};
    EXPECT_TRUE(ProgramFolder::WaitUntil(
        [&] { return RemoteButtonTexts(m_process.dwProcessId, hLinksBar) == kLinks; }))
        << RemoteButtonTexts(m_process.dwProcessId, hLinksBar).size();
    // Closed once the start-up has ended, as a user would.
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));

    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    // Both bands are in the layout written back at the close.
    std::vector<int> bands;
    // Read after the process has ended. A missing entry reads as 0, which is neither of the two
    // band numbers.
    for (int i = 0; i < 12; i++)
        bands.push_back(m_folder.ReadSetting("BandBar", ("band" + std::to_string(i)).c_str(), 0));
    EXPECT_NE(std::find(bands.begin(), bands.end(), (int)kLinksBand), bands.end());
    EXPECT_NE(std::find(bands.begin(), bands.end(), (int)kFavoritesBand), bands.end());
}

TEST_F(FavoritesTest, AFavoriteWithPropertyZeroOpensAPageThatFetchesNoPicture)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    // Property 0: no download bits at all; the other keeps the pages' default, pictures on.
    Shortcut("Bare.url", m_server.Url("/picture.html?bare"), "Property=0\r\n");
    // Both links lead to the same page, and only the query shows which of them made a request.
    Shortcut("Full.url", m_server.Url("/picture.html?full"));
    HWND hMain = StartOnFavorites("DefaultProperty=112\r\nFavInNewWindow=1\r\n");
    ASSERT_NE(hMain, nullptr);
    HWND hFavBar = nullptr;
    std::vector<std::pair<std::string, int>> buttons;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hFavBar = BandChild(hMain, kFavoritesBand);
        // Until the bar exists the list stays as it was, so the wait goes on until two buttons
        // have been read.
        buttons = hFavBar ? RemoteButtonCommands(m_process.dwProcessId, hFavBar) : buttons;
        return buttons.size() == 2;
    }));
    int nBare = 0, nFull = 0;
    // Whatever is not "Bare" is taken for Full, which is right only because the wait above made
    // sure of exactly two buttons.
    for (const auto& button : buttons)
        (button.first == "Bare" ? nBare : nFull) = button.second;
    // Zero means that the name was not found or the button could not be read; posting it would
    // choose nothing.
    ASSERT_NE(0, nBare);
    ASSERT_NE(0, nFull);

    // Chosen as the menu item's command arrives.
    ASSERT_TRUE(::PostMessageA(hMain, WM_COMMAND, (WPARAM)nBare, 0));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain);
        return pages.size() == 2 && std::any_of(pages.begin(), pages.end(), [](HWND h) {
                   return WindowText(h).find("Picture Page") != std::string::npos;
               });
    })) << PageWindows(hMain).size();
    EXPECT_EQ(1, Requests("/picture.html?bare"));
    // Checked before Full is chosen: the picture's path is the same for both pages, so afterwards
    // the log could not tell which of them asked for it.
    EXPECT_EQ(0, Requests("/other.gif"));

    // The same page without the value asks for its picture.
    ASSERT_TRUE(::PostMessageA(hMain, WM_COMMAND, (WPARAM)nFull, 0));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requests("/other.gif") == 1; }));
    EXPECT_EQ(1, Requests("/picture.html?full"));
    // The start page, Bare and Full.
    EXPECT_EQ(3u, PageWindows(hMain).size());
    Close(hMain);
}

TEST_F(FavoritesTest, OpenAllUrlOpensEveryLinkOfTheFolderInATabOfItsOwn)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    // The queries keep these requests apart from others for the same pages.
    const std::vector<std::string> kPaths = {"/start.html?one", "/third.html?two", "/done.html?three"};
    Shortcut("One.url", m_server.Url(kPaths[0]));
    Shortcut("Two.url", m_server.Url(kPaths[1]));
    Shortcut("Three.url", m_server.Url(kPaths[2]));
    HWND hMain = StartOnFavorites("");
    ASSERT_NE(hMain, nullptr);
    // The menu is built with the bars.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        HWND hFavBar = BandChild(hMain, kFavoritesBand);
        return hFavBar && RemoteButtonTexts(m_process.dwProcessId, hFavBar).size() == 3;
    }));

    ASSERT_TRUE(::PostMessageA(hMain, WM_COMMAND, kOpenAllFirst, 0));
    // The page of the start and the three links.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain).size() == 4; }))
        << PageWindows(hMain).size();
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return std::all_of(kPaths.begin(), kPaths.end(), [&](const std::string& p) { return Requests(p) == 1; });
    }));
    // Nothing opened twice, nothing else opened.
    EXPECT_EQ(4u, PageWindows(hMain).size());
    Close(hMain);
}

TEST_F(FavoritesTest, StartingOnTheStartFolderOpensItsLinksEvenWithoutItsBackslash)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav\\Morning").c_str(), nullptr));
    Shortcut("Morning\\News.url", m_server.Url("/start.html?news"));
    Shortcut("Morning\\Mail.url", m_server.Url("/third.html?mail"));
    // Start-up mode 4: the links of "StartFolder".
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "StartupMode=4\r\nStartFolder=" +
                                                m_folder.Path("Fav\\Morning") + "\r\n");
    // No URL on the command line: the two windows expected below are the two links, with no page
    // beside them.
    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    EXPECT_TRUE(ProgramFolder::WaitUntil(
        [&] { return Requests("/start.html?news") == 1 && Requests("/third.html?mail") == 1; }));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain).size() == 2; })) << PageWindows(hMain).size();
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    Close(hMain);
}

TEST_F(FavoritesTest, AddUrlHereKeepsThePageWithItsOwnDownloadControlForTheNextStart)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    const std::string settings = std::string(kQuietSettings) +
                                 "UseDefaultFavPath=0\r\nFavPath=.\\Fav\r\nDefaultProperty=112\r\nFavInNewWindow=1\r\n";
    m_folder.WriteFile("User\\Korvalo.ini", settings);
    // Started by hand instead of through StartOnFavorites, because the page to be added is the one
    // shown, and because that helper accepts only one load of its page per test.
    m_process = m_folder.Start("\"" + m_server.Url("/fixture.html") + "\"");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    // The picture has to be loaded once here, with the default control. That single request is the
    // base for the count at the end.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain);
        return pages.size() == 1 && WindowText(pages[0]).find("Fixture") != std::string::npos &&
               Requests("/other.gif") == 1;
    }));

    // Favorites / Add URL Here..., the first item after the fixed ones: the
    // Favorites folder has no sub-folder, so it is the first folder listed.
    ASSERT_TRUE(::PostMessageA(hMain, WM_COMMAND, 25344, 0));
    HWND hDlg = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hDlg = FindDialog(m_process.dwProcessId, "Add to Favorite")); }));
    char szName[260] = "";
    ::GetDlgItemTextA(hDlg, 1016, szName, sizeof szName);
    EXPECT_STREQ(szName, "Fixture");
    // The page has the default control: the box is off and the six show it.
    EXPECT_FALSE(Checked(hDlg, 1203));
    EXPECT_TRUE(Checked(hDlg, 1057));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hDlg, 1057)));
    ::SendMessageA(::GetDlgItem(hDlg, 1203), BM_CLICK, 0, 0);
    // 1057 is clicked only once it is enabled, as a disabled button does not take the click.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return ::IsWindowEnabled(::GetDlgItem(hDlg, 1057)) != FALSE; }));
    ::SendMessageA(::GetDlgItem(hDlg, 1057), BM_CLICK, 0, 0);
    EXPECT_FALSE(Checked(hDlg, 1057));
    // Posted, not sent, so the test does not wait inside the dialog's handling of OK. The button's
    // handle goes along as in a real click.
    ASSERT_TRUE(::PostMessageA(hDlg, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(hDlg, IDOK)));
    const std::string file = m_folder.Path("Fav\\Fixture.url");
    // Until the file is there and complete the call returns the empty default, which does not
    // match the address, so this waits for the write as well.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        char szUrl[512] = "";
        ::GetPrivateProfileStringA("InternetShortcut", "URL", "", szUrl, sizeof szUrl, file.c_str());
        return m_server.Url("/fixture.html") == szUrl;
    }));
    // Sounds and videos, scripts, Java and ActiveX: all but the pictures.
    EXPECT_EQ(::GetPrivateProfileIntA("InternetShortcut", "Property", -1, file.c_str()), 0x60);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !FindDialog(m_process.dwProcessId, "Add to Favorite"); }));
    Close(hMain);

    // The next start lists it; chosen, it opens a page without its picture.
    hMain = StartOnFavorites("DefaultProperty=112\r\nFavInNewWindow=1\r\n");
    ASSERT_NE(hMain, nullptr);
    int nFixture = 0;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        HWND hFavBar = BandChild(hMain, kFavoritesBand);
        for (const auto& button : hFavBar ? RemoteButtonCommands(m_process.dwProcessId, hFavBar)
                                          : std::vector<std::pair<std::string, int>>()) {
            if (button.first == "Fixture")
                nFixture = button.second;
        }
        // Stays 0 until a button named Fixture with a readable command turns up, which also covers
        // the time before the bar exists.
        return nFixture != 0;
    }));
    ASSERT_TRUE(::PostMessageA(hMain, WM_COMMAND, (WPARAM)nFixture, 0));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        std::vector<HWND> pages = PageWindows(hMain);
        return pages.size() == 2 && std::any_of(pages.begin(), pages.end(), [](HWND h) {
                   return WindowText(h).find("Fixture") != std::string::npos;
               });
    })) << PageWindows(hMain).size();
    // One load at the first start and one from the favorite; the second start itself opened
    // another page.
    EXPECT_EQ(2, Requests("/fixture.html"));
    // Still the one request of the first run: the page opened from the favorite did not ask for
    // its picture.
    EXPECT_EQ(1, Requests("/other.gif"));
    Close(hMain);
}

} // namespace
