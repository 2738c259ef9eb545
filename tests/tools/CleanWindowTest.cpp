// Tools / Clean System on the test host's frame: the system's URL cache
// seeded with a page, a cookie and a history entry; the typed addresses,
// the default-browser keys and the program files folder under a scratch
// key; the URL history and the side bar's History page as fakes; the Clean
// All box and the questions driven by their controls. Clean Cache empties
// the test prefix's cache of every page entry.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/BarsPageSuite.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "chrome/SideBarPanel.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wininet.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Stands in for the registry roots during a test: HKCR, HKCU and HKLM appear as subkeys of it. It
// is deleted before and after each test.
const char kScratch[] = "Software\\KorvaloTests\\Clean";
const int kMessageBoxText = 0xFFFF;

// Nothing has to listen at this address, since the tests put the entry into the cache directly and
// do not fetch it.
const char kPageUrl[] = "http://127.0.0.1:1/korvalo-clean/page.html";
// The "Cookie:" and "Visited:" prefixes are WinINet's own naming for cookie and history entries,
// kept apart from ordinary pages.
const char kCookieUrl[] = "Cookie:tester@korvalo-clean.test/";
const char kVisitedUrl[] = "Visited: tester@http://korvalo-clean.test/";

// An entry with a one-byte file, as a download or a cookie store leaves it.
bool Seed(const char* pszUrl, DWORD dwType)
{
    char szFile[MAX_PATH] = "";
    // This call merely reserves a file name; the entry exists once the file has been written and
    // committed below.
    if (!::CreateUrlCacheEntryA(pszUrl, 0, "txt", szFile, 0))
        return false;
    HANDLE hFile = ::CreateFileA(szFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    ::WriteFile(hFile, "x", 1, &dwWritten, nullptr);
    ::CloseHandle(hFile);
    // Zero times mean that neither an expiry nor a last-modified date is given for the entry.
    FILETIME ft = {};
    return ::CommitUrlCacheEntryA(pszUrl, szFile, ft, ft, dwType, nullptr, 0, nullptr, nullptr) != FALSE;
}

bool Cached(const char* pszUrl)
{
    std::vector<char> buffer(8192);
    DWORD cb = (DWORD)buffer.size();
    // A too small buffer is also a hit: WinINet can report the size it needs only for an entry it
    // has found.
    return ::GetUrlCacheEntryInfoA(pszUrl, (INTERNET_CACHE_ENTRY_INFOA*)buffer.data(), &cb) != FALSE ||
           ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

std::string ReadFile(const std::string& path)
{
    // A missing file reads as an empty string, so a check that some text is gone also holds when
    // the file itself was removed.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WindowText(HWND hWnd)
{
    char sz[1024] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

std::string Lng(UINT nID)
{
    // Expected messages are loaded by resource ID, so the tests do not depend on the wording or
    // the language in use.
    CString str;
    LoadLngString(str, nID);
    return Text(str);
}

void FillCombo(CComboBoxEx* pCombo, const std::vector<std::string>& texts)
{
    // Deleting index 0 until the count is 0 empties the list first, so an empty texts argument
    // simply clears the combo, as TearDown does.
    while (pCombo->GetCount() > 0)
        pCombo->DeleteItem(0);
    for (const std::string& text : texts) {
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT;
        // Index -1 appends, which keeps the items in the order of texts.
        item.iItem = -1;
        item.pszText = const_cast<LPSTR>(text.c_str());
        pCombo->InsertItem(&item);
    }
}

// The whole tree below a key: "path|name" -> value ("path|" with no value for an empty key).
void ReadTree(HKEY hRoot, const std::string& key, const std::string& path, std::map<std::string, std::string>& tree)
{
    HKEY hKey = nullptr;
    // A key that cannot be opened adds nothing, so a missing key differs from an empty one, which
    // leaves its "path|" entry.
    if (::RegOpenKeyExA(hRoot, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    // Indexing the map creates the entry even if the key has no values. The default value has an
    // empty name and so lands in this same entry: the default of http\shell below the start key is
    // "\http\shell|".
    tree[path + "|"];
    for (DWORD i = 0;; i++) {
        char szName[256];
        // The call replaces this with the length of the name it found, so it must be reset on each
        // turn or a longer name would not fit next time.
        DWORD cchName = sizeof(szName);
        std::vector<char> data(2048, '\0');
        // One zeroed byte is held back because registry strings may be stored without a
        // terminator, and the data is read as a C string below.
        DWORD cb = (DWORD)data.size() - 1;
        if (::RegEnumValueA(hKey, i, szName, &cchName, nullptr, nullptr, (BYTE*)data.data(), &cb) != ERROR_SUCCESS)
            break;
        tree[path + "|" + szName] = data.data();
    }
    for (DWORD i = 0;; i++) {
        char szName[256];
        DWORD cchName = sizeof(szName);
        if (::RegEnumKeyExA(hKey, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The subkey is opened relative to its parent's handle, while path carries the full route
        // from the start key for use in the map.
        ReadTree(hKey, szName, path + "\\" + szName, tree);
    }
    ::RegCloseKey(hKey);
}

bool SetValue(const std::string& key, const char* pszName, const std::string& value)
{
    return RegSetString(HKEY_CURRENT_USER, key.c_str(), pszName, value.c_str()) != FALSE;
}

// A visible message box of the thread (the static 0xFFFF holds its text).
BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    // The Clean All box is a dialog too, so the class alone is not enough; the text control with
    // this ID marks a message box. TRUE goes on to the next window, FALSE ends the search with the
    // handle stored.
    if (lstrcmpA(szClass, "#32770") != 0 || !::IsWindowVisible(hWnd) || !::GetDlgItem(hWnd, kMessageBoxText))
        return TRUE;
    *(HWND*)lParam = hWnd;
    return FALSE;
}
HWND MessageBoxShown()
{
    // Stays null when nothing matches. Looking at the current thread is enough because the box and
    // the code that looks for it run on the same thread.
    HWND hBox = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMessageBox, (LPARAM)&hBox);
    return hBox;
}

// The Clean All box: a visible dialog of the thread with its Select All button.
BOOL CALLBACK FindCleanAll(HWND hWnd, LPARAM lParam)
{
    // No class check is needed here: the Select All button's ID is what identifies the box.
    if (!::IsWindowVisible(hWnd) || !::GetDlgItem(hWnd, IDC_CLEAN_ALL_SELECT_ALL))
        return TRUE;
    *(HWND*)lParam = hWnd;
    return FALSE;
}
HWND CleanAllShown()
{
    HWND hBox = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindCleanAll, (LPARAM)&hBox);
    return hBox;
}

// The order fixes each box's bit: cookies 1, history 2, cache 4, form data 8, typed addresses 16,
// typed searches 32, undo list 64. All seven ticked give 127. Changing the order here breaks the
// mode values expected below.
const int kBoxes[] = {IDC_CLEAN_ALL_COOKIES,       IDC_CLEAN_ALL_HISTORY,      IDC_CLEAN_ALL_CACHE,
                      IDC_CLEAN_ALL_FORM_DATA,     IDC_CLEAN_ALL_TYPED_ADDRESS, IDC_CLEAN_ALL_TYPED_SEARCH,
                      IDC_CLEAN_ALL_UNDO_CLOSE};

// The boxes as bits, in the order of "CleanAllMode".
DWORD BoxBits(HWND hBox)
{
    DWORD dw = 0;
    for (int i = 0; i < 7; i++) {
        if (::IsDlgButtonChecked(hBox, kBoxes[i]) == BST_CHECKED)
            dw |= 1u << i;
    }
    return dw;
}

int g_nHistoryClears = 0;
// The fake clearing returns this; false plays the case where the history object could not be made.
bool g_bHistoryMade = true;
bool FakeClearHistory()
{
    g_nHistoryClears++;
    return g_bHistoryMade;
}

int g_nFills = 0;
// Replaces a side bar page with a plain static window and counts the calls to Fill. The title is
// the one part that differs between pages, and both pages made below share the one counter.
class CHistoryPageFake : public CSideBarPanel {
public:
    explicit CHistoryPageFake(UINT nTitleID) { LoadLngString(m_strTitle, nTitleID); }
    ~CHistoryPageFake() override
    {
        // Create may not have run, or the window may already be gone, so the handle is checked
        // before it is destroyed.
        if (m_wnd.m_hWnd)
            m_wnd.DestroyWindow();
    }
    BOOL Refresh(BOOL) override { return TRUE; }
    void Clear() override {}
    BOOL Fill() override
    {
        g_nFills++;
        return TRUE;
    }
    BOOL Create(CWnd* pParent) override
    {
        return m_wnd.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pParent->m_hWnd, (HMENU)100);
    }
    CWnd* GetWindow() override { return &m_wnd; }
    CString GetTitle() override { return m_strTitle; }

private:
    CString m_strTitle;
    CWnd m_wnd;
};
CSideBarPanel* MakePage(UINT nCommand)
{
    switch (nCommand) {
    case ID_VIEW_SIDEBAR_HISTORY: return new CHistoryPageFake(IDS_SIDEBAR_HISTORY);
    // The second page is there so that a test can show something other than History while the
    // history is cleared.
    case ID_VIEW_SIDEBAR_RESOURCE: return new CHistoryPageFake(IDS_SIDEBAR_RESOURCE);
    default: return nullptr;
    }
}

LONG FailingDelete(HKEY, LPCTSTR)
{
    // Takes the place of the registry delete: it removes nothing and reports a refusal, so the
    // failure message can be tested without changing access rights.
    return ERROR_ACCESS_DENIED;
}

class CleanWindowTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kv-clean", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        m_strOldFormData = theApp.m_strFormDataFile;
        // The closing backslash belongs to the value: LastClose.ini later turns up directly inside
        // the folder.
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        theApp.m_strFormDataFile = (m_folder + "\\FormData.ini").c_str();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // The name is a heap copy because TearDown releases it with free. The old pointer is kept
        // aside untouched and goes back afterwards.
        AfxGetApp()->m_pszProfileName = _strdup((m_folder + "\\Korvalo.ini").c_str());
        m_nOldMode = m_pMain->m_nCleanAllMode;
        m_bOldKeywordsLoaded = m_pMain->m_bSearchKeywordsLoaded;
        // A run that was broken off may have left keys behind, and the tree comparisons would then
        // see them.
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        RegistryPlaces::s_pszScratchBase = kScratch;
        CMainFrame::s_pfnClearUrlHistory = FakeClearHistory;
        CMainFrame::s_pfnNewSidePanel = MakePage;
        g_nHistoryClears = g_nFills = 0;
        g_bHistoryMade = true;
        m_strExe = ExePath();
    }
    void TearDown() override
    {
        // Stopped first, so that no waiting step acts on windows that are being taken down.
        m_script.Stop();
        CMainFrame::s_pfnNewSidePanel = nullptr;
        m_pMain->DestroySidePanel();
        if (m_pMain->m_wndSideBar.m_hWnd)
            m_pMain->m_wndSideBar.DestroyWindow();
        CMainFrame::s_pfnClearUrlHistory = m_pfnOldClear;
        CMainFrame::s_pfnDeleteTypedUrl = m_pfnOldDelete;
        RegistryPlaces::s_pszScratchBase = nullptr;
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        // These entries live in the system's URL cache, outside the temp folder and the scratch
        // key, so they need their own removal.
        for (const char* url : {kPageUrl, kCookieUrl, kVisitedUrl})
            ::DeleteUrlCacheEntryA(url);
        FillCombo(m_pMain->m_pAddressCombo, {});
        FillCombo(m_pMain->m_pSearchCombo, {});
        m_pMain->m_listSearchKey.RemoveAll();
        m_pMain->m_nCleanAllMode = m_nOldMode;
        m_pMain->m_bSearchKeywordsLoaded = m_bOldKeywordsLoaded;
        for (int i = 0; i < UNDO_CLOSE_SLOTS; i++) {
            m_pMain->m_strUndoCloseUrl[i].Empty();
            m_pMain->m_strUndoCloseTitle[i].Empty();
        }
        m_pMain->m_nUndoCloseFirst = m_pMain->m_nUndoCloseEnd = 0;
        // Flushed while the profile name still leads to the temp folder; only then is the name
        // freed and the old one restored.
        IniFlush(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        theApp.m_strUserDir = m_strOldUserDir;
        theApp.m_strFormDataFile = m_strOldFormData;
        RemoveTree(m_folder);
        BarsPageSuite::TearDown();
    }

    static std::string ExePath()
    {
        char sz[MAX_PATH] = "";
        ::GetModuleFileNameA(nullptr, sz, MAX_PATH);
        return sz;
    }
    static void RemoveTree(const std::string& folder)
    {
        // Works on one level: files are deleted, directories (with them "." and "..") are skipped,
        // and the folder itself goes only if it is then empty.
        WIN32_FIND_DATAA fd;
        HANDLE hFind = ::FindFirstFileA((folder + "\\*").c_str(), &fd);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileA((folder + "\\" + fd.cFileName).c_str());
            } while (::FindNextFileA(hFind, &fd));
            ::FindClose(hFind);
        }
        ::RemoveDirectoryA(folder.c_str());
    }

    // SendMessage returns after the command has been handled, including any modal box it opened,
    // so results can be checked on the next line. A command that opens a box therefore needs its
    // answer arranged beforehand.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    std::string Profile()
    {
        // Settings may still be held in memory, so they are flushed before the file is read from
        // disk.
        IniFlush(nullptr);
        return ReadFile(m_folder + "\\Korvalo.ini");
    }
    std::string Classes() const { return std::string(kScratch) + "\\HKCR"; }
    std::string TypedUrlsKey() const
    {
        return std::string(kScratch) + "\\HKCU\\Software\\Microsoft\\Internet Explorer\\TypedUrls";
    }
    std::map<std::string, std::string> ClassesTree() const
    {
        std::map<std::string, std::string> tree;
        ReadTree(HKEY_CURRENT_USER, Classes(), "", tree);
        return tree;
    }

    void SeedUndoClose()
    {
        m_pMain->AddUndoCloseEntry("http://127.0.0.1:1/closed-one.html", "Closed One");
        m_pMain->AddUndoCloseEntry("http://127.0.0.1:1/closed-two.html", "Closed Two");
        // Saving and then finding the entry on disk proves there was something to remove, so its
        // later absence means something.
        ASSERT_TRUE(m_pMain->SaveUndoCloseList());
        ASSERT_NE(ReadFile(m_folder + "\\LastClose.ini").find("closed-two.html"), std::string::npos);
    }

    // Runs run() while the message boxes it shows are answered in turn
    // from answers (the last one repeats); the boxes' texts in order.
    static std::vector<std::string> Answering(const std::function<void()>& run, std::vector<int> answers)
    {
        s_texts.clear();
        s_answers = std::move(answers);
        // A timer without a window still fires while run is blocked in a message box, because the
        // box's own message loop dispatches it on this thread.
        UINT_PTR nTimer = ::SetTimer(nullptr, 0, 20, AnswerBox);
        run();
        ::KillTimer(nullptr, nTimer);
        return s_texts;
    }
    static void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND hBox = MessageBoxShown();
        // The answer is posted, so the same box can still be up at the next tick. The property
        // marks it as done; without it one box would be recorded twice and use up two answers.
        if (!hBox || ::GetPropA(hBox, "kv-answered") || s_answers.empty())
            return;
        ::SetPropA(hBox, "kv-answered", (HANDLE)1);
        // The number of texts so far is the index of the next answer, held at the last one. With
        // {IDNO, IDOK} the first box gets IDNO, the second IDOK, and a third would get IDOK again.
        size_t n = s_texts.size() < s_answers.size() ? s_texts.size() : s_answers.size() - 1;
        s_texts.push_back(WindowText(::GetDlgItem(hBox, kMessageBoxText)));
        ::PostMessageA(hBox, WM_COMMAND, (WPARAM)s_answers[n], 0);
    }
    std::vector<std::string> CommandAnswering(UINT nID, int nAnswer)
    {
        return Answering([&] { Command(nID); }, {nAnswer});
    }
    std::vector<std::string> SetDefaultBrowserAnswering(std::vector<int> answers)
    {
        return Answering([&] { m_pMain->SetDefaultBrowser(); }, std::move(answers));
    }
    // Static because a timer callback has no parameter through which to receive the fixture.
    static inline std::vector<std::string> s_texts;
    static inline std::vector<int> s_answers;

    // Sets up the classes as if another browser were the default: .html already leads to htmlfile,
    // .htm and .shtml to foreign classes, and each open command runs the foreign program.
    void SeedClasses()
    {
        const std::string c = Classes();
        ASSERT_TRUE(SetValue(c + "\\.htm", nullptr, "OtherHTML"));
        ASSERT_TRUE(SetValue(c + "\\.html", nullptr, "htmlfile"));
        ASSERT_TRUE(SetValue(c + "\\.shtml", nullptr, "OtherSHTML"));
        for (const char* cls : {"htmlfile", "http", "https"}) {
            ASSERT_TRUE(SetValue(c + "\\" + cls + "\\shell", nullptr, "open"));
            ASSERT_TRUE(SetValue(c + "\\" + cls + "\\shell\\open\\command", nullptr, kForeign));
        }
        ASSERT_TRUE(SetValue(std::string(kScratch) + "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                             "ProgramFilesDir", "C:\\Program Files"));
    }

    static constexpr const char* kForeign = "\"C:\\Other\\browser.exe\" \"%1\"";

    std::string m_folder;
    CString m_strOldUserDir;
    CString m_strOldFormData;
    LPCTSTR m_pszOldProfile = nullptr;
    int m_nOldMode = 127;
    BOOL m_bOldKeywordsLoaded = FALSE;
    std::string m_strExe;
    CModalScript m_script;
    // These initialisers run when the fixture is constructed, before SetUp puts in the fakes, so
    // they hold the real functions for TearDown.
    bool (*m_pfnOldClear)() = CMainFrame::s_pfnClearUrlHistory;
    LONG (*m_pfnOldDelete)(HKEY, LPCTSTR) = CMainFrame::s_pfnDeleteTypedUrl;
};

} // namespace

TEST_F(CleanWindowTest, CookiesTakeTheCookieAndCacheThePageAndNeitherTheHistoryEntry)
{
    ASSERT_TRUE(Seed(kPageUrl, NORMAL_CACHE_ENTRY));
    ASSERT_TRUE(Seed(kCookieUrl, COOKIE_CACHE_ENTRY));
    ASSERT_TRUE(Seed(kVisitedUrl, URLHISTORY_CACHE_ENTRY));
    ASSERT_TRUE(Cached(kPageUrl) && Cached(kCookieUrl) && Cached(kVisitedUrl));

    Command(ID_TOOLS_CLEAN_COOKIES);
    EXPECT_FALSE(Cached(kCookieUrl));
    EXPECT_TRUE(Cached(kPageUrl));
    EXPECT_TRUE(Cached(kVisitedUrl));

    // The cookie went with the first command, so it is seeded again; otherwise the cache command
    // would have no cookie to spare.
    ASSERT_TRUE(Seed(kCookieUrl, COOKIE_CACHE_ENTRY));
    Command(ID_TOOLS_CLEAN_CACHE);
    EXPECT_FALSE(Cached(kPageUrl));
    EXPECT_TRUE(Cached(kCookieUrl));
    EXPECT_TRUE(Cached(kVisitedUrl));
    EXPECT_EQ(m_pMain->CleanUrlCache(COOKIE_CACHE_ENTRY, FALSE), 1) << "the walks end normally";
}

TEST_F(CleanWindowTest, TypedAddressesGoWithTheirGapsAndOtherValuesStay)
{
    const std::string key = TypedUrlsKey();
    // url3 is missing and one name is upper case: the cleaning must neither stop at a gap nor miss
    // a name by its case. "urlx" has no number and must stay.
    for (const char* name : {"url1", "url2", "url4", "URL7"})
        ASSERT_TRUE(SetValue(key, name, std::string("http://typed.example/") + name));
    ASSERT_TRUE(SetValue(key, "urlx", "kept"));
    ASSERT_TRUE(SetValue(key, nullptr, "kept default"));
    FillCombo(m_pMain->m_pAddressCombo, {"http://one.example/", "http://two.example/"});

    // No message is expected here, but the answer keeps an unexpected box from blocking the test;
    // its text would then fail the check.
    EXPECT_TRUE(CommandAnswering(ID_TOOLS_CLEAN_TYPED_ADDRESS, IDOK).empty());
    EXPECT_EQ(m_pMain->m_pAddressCombo->GetCount(), 0);
    std::map<std::string, std::string> left;
    ReadTree(HKEY_CURRENT_USER, key, "", left);
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"|", "kept default"}, {"|urlx", "kept"}}));

    // A value that cannot be deleted is said once.
    ASSERT_TRUE(SetValue(key, "url1", "http://typed.example/again"));
    // Two values now fail to delete while one message is expected, so the report is per command
    // and not per value.
    ASSERT_TRUE(SetValue(key, "url3", "http://typed.example/again"));
    CMainFrame::s_pfnDeleteTypedUrl = FailingDelete;
    EXPECT_EQ(CommandAnswering(ID_TOOLS_CLEAN_TYPED_ADDRESS, IDOK),
              std::vector<std::string>{Lng(IDS_TYPED_ADDRESS_CLEAN_FAILED)});

    // No key: nothing to do, nothing said.
    RegDeleteKeyTree(HKEY_CURRENT_USER, key.c_str());
    EXPECT_TRUE(CommandAnswering(ID_TOOLS_CLEAN_TYPED_ADDRESS, IDOK).empty());
}

TEST_F(CleanWindowTest, SearchKeywordsAndTheUndoListAreEmptiedAndWritten)
{
    FillCombo(m_pMain->m_pSearchCombo, {"alpha", "beta"});
    // Text typed into the edit part is not a list item, so emptying the list alone would leave it
    // standing.
    m_pMain->m_pSearchCombo->SetWindowText("typing");
    m_pMain->m_listSearchKey.RemoveAll();
    m_pMain->m_listSearchKey.AddTail("alpha");
    m_pMain->m_listSearchKey.AddTail("beta");
    m_pMain->m_bSearchKeywordsLoaded = TRUE;
    m_pMain->SaveSearchKeywords();
    // Keys count from 0, so the second keyword is key1. Finding it first shows that the list
    // really was written.
    ASSERT_NE(Profile().find("key1=beta"), std::string::npos);

    Command(ID_TOOLS_CLEAN_TYPED_SEARCH);
    EXPECT_EQ(m_pMain->m_listSearchKey.GetCount(), 0);
    EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 0);
    CString strEdit;
    m_pMain->m_pSearchCombo->GetWindowText(strEdit);
    EXPECT_EQ(Text(strEdit), "");
    EXPECT_EQ(Profile().find("key0="), std::string::npos) << Profile();

    SeedUndoClose();
    Command(ID_TOOLS_CLEAN_UNDO_CLOSE);
    EXPECT_EQ(m_pMain->m_nUndoCloseFirst, 0);
    EXPECT_EQ(m_pMain->m_nUndoCloseEnd, 0);
    std::string lastClose = ReadFile(m_folder + "\\LastClose.ini");
    EXPECT_EQ(lastClose.find("closed-"), std::string::npos) << lastClose;
    // Nothing of the ring comes back.
    m_pMain->AddUndoCloseEntry("http://127.0.0.1:1/new.html", "New");
    // The difference between the two indices is the number of entries held, so the new entry must
    // be the only one.
    EXPECT_EQ(m_pMain->m_nUndoCloseEnd - m_pMain->m_nUndoCloseFirst, 1);
    for (int i = 0; i < UNDO_CLOSE_SLOTS; i++)
        EXPECT_EQ(Text(m_pMain->m_strUndoCloseUrl[i]).find("closed-"), std::string::npos) << i;
}

TEST_F(CleanWindowTest, HistoryIsClearedAndTheHistoryPageFilledAgainOnlyWhenShown)
{
    Command(ID_TOOLS_CLEAN_HISTORY);
    EXPECT_EQ(g_nHistoryClears, 1);
    EXPECT_EQ(g_nFills, 0) << "no side bar";

    m_pMain->ShowSidePanel(ID_VIEW_SIDEBAR_HISTORY);
    ASSERT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_HISTORY));
    // Showing the page may fill it already, so the count is taken afterwards and just the
    // command's own fill is measured.
    int nFills = g_nFills;
    Command(ID_TOOLS_CLEAN_HISTORY);
    EXPECT_EQ(g_nFills, nFills + 1);

    // Without the history object the page is left as it is.
    g_bHistoryMade = false;
    Command(ID_TOOLS_CLEAN_HISTORY);
    EXPECT_EQ(g_nFills, nFills + 1);

    g_bHistoryMade = true;
    m_pMain->ShowSidePanel(ID_VIEW_SIDEBAR_RESOURCE);
    // The other page is the same fake and adds to the same counter when shown, so a new starting
    // count is needed.
    nFills = g_nFills;
    Command(ID_TOOLS_CLEAN_HISTORY);
    EXPECT_EQ(g_nFills, nFills) << "another page is shown";
}

TEST_F(CleanWindowTest, CleanAllShowsTheModeRunsTheTickedItemsAndWritesAChangedModeOnly)
{
    ASSERT_TRUE(Seed(kPageUrl, NORMAL_CACHE_ENTRY));
    ASSERT_TRUE(Seed(kCookieUrl, COOKIE_CACHE_ENTRY));
    SeedUndoClose();
    m_pMain->m_nCleanAllMode = 127;
    // The history fake returns the order: it runs after the cookies went.
    bool bCookieGoneAtHistory = false;
    // The hook is a plain function pointer, so its lambda cannot capture the local flag. It
    // reaches the flag through this static pointer, set anew on each run.
    static bool* s_pbGone;
    s_pbGone = &bCookieGoneAtHistory;
    CMainFrame::s_pfnClearUrlHistory = [] {
        g_nHistoryClears++;
        *s_pbGone = !Cached(kCookieUrl);
        return true;
    };

    // The starting values are ones the checks below reject, so a script step that did not run
    // cannot pass unnoticed.
    DWORD dwShown = 0, dwAfterNone = 1, dwAfterAll = 0;
    // The box is modal and Command does not return until it closes. The step is therefore set up
    // beforehand and runs from within the box; its OK is posted, so the step finishes before the
    // box goes away.
    m_script.Then([] { return CleanAllShown() != nullptr; }, [&] {
        HWND hBox = CleanAllShown();
        dwShown = BoxBits(hBox);
        ::SendMessageA(::GetDlgItem(hBox, IDC_CLEAN_ALL_SELECT_NONE), BM_CLICK, 0, 0);
        dwAfterNone = BoxBits(hBox);
        ::SendMessageA(::GetDlgItem(hBox, IDC_CLEAN_ALL_SELECT_ALL), BM_CLICK, 0, 0);
        dwAfterAll = BoxBits(hBox);
        // The cache stays.
        ::SendMessageA(::GetDlgItem(hBox, IDC_CLEAN_ALL_CACHE), BM_CLICK, 0, 0);
        ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    });
    m_script.Start(10000);
    Command(ID_TOOLS_CLEAN_ALL);
    ASSERT_TRUE(m_script.Finished()) << m_script.StepsRun();
    m_script.Reset();
    EXPECT_EQ(dwShown, 127u);
    EXPECT_EQ(dwAfterNone, 0u);
    EXPECT_EQ(dwAfterAll, 127u);
    // All seven boxes make 127; taking off the cache's 4 leaves 123.
    EXPECT_EQ(m_pMain->m_nCleanAllMode, 123);
    EXPECT_NE(Profile().find("CleanAllMode=123"), std::string::npos) << Profile();
    EXPECT_TRUE(Cached(kPageUrl)) << "the cache was not ticked";
    EXPECT_FALSE(Cached(kCookieUrl));
    EXPECT_EQ(g_nHistoryClears, 1);
    EXPECT_TRUE(bCookieGoneAtHistory);
    EXPECT_EQ(ReadFile(m_folder + "\\LastClose.ini").find("closed-"), std::string::npos);

    // The same boxes again write nothing; Cancel runs nothing.
    ASSERT_TRUE(WriteSetting(Settings::CleanAllMode, 5));
    ASSERT_TRUE(Seed(kCookieUrl, COOKIE_CACHE_ENTRY));
    DWORD dwAgain = 0;
    m_script.Then([] { return CleanAllShown() != nullptr; }, [&] {
        dwAgain = BoxBits(CleanAllShown());
        ::PostMessageA(CleanAllShown(), WM_COMMAND, IDOK, 0);
    });
    m_script.Start(10000);
    Command(ID_TOOLS_CLEAN_ALL);
    EXPECT_TRUE(m_script.Finished());
    m_script.Reset();
    // The box shows the mode held by the frame, not the 5 just put into the settings.
    EXPECT_EQ(dwAgain, 123u);
    // The 5 serves as a marker: had the unchanged mode been written again, 123 would have replaced
    // it.
    EXPECT_NE(Profile().find("CleanAllMode=5"), std::string::npos) << Profile();
    EXPECT_FALSE(Cached(kCookieUrl));

    ASSERT_TRUE(Seed(kCookieUrl, COOKIE_CACHE_ENTRY));
    m_script.Then([] { return CleanAllShown() != nullptr; }, [&] {
        ::PostMessageA(CleanAllShown(), WM_COMMAND, IDCANCEL, 0);
    });
    m_script.Start(10000);
    Command(ID_TOOLS_CLEAN_ALL);
    EXPECT_TRUE(m_script.Finished());
    m_script.Reset();
    EXPECT_TRUE(Cached(kCookieUrl));
    // The two confirmed runs cleared the history once each; the cancelled one added nothing.
    EXPECT_EQ(g_nHistoryClears, 2);
}

TEST_F(CleanWindowTest, DefaultBrowserAsksAndCancelChangesNothing)
{
    SeedClasses();
    const std::map<std::string, std::string> before = ClassesTree();
    EXPECT_EQ(SetDefaultBrowserAnswering({IDCANCEL}), std::vector<std::string>{Lng(IDS_SET_DEFAULT_BROWSER)});
    // Comparing the whole tree also catches added keys, which checks on single values would miss.
    EXPECT_EQ(ClassesTree(), before);
}

TEST_F(CleanWindowTest, DefaultBrowserYesTakesTheClassesAndNoPutsThemBack)
{
    SeedClasses();
    const std::map<std::string, std::string> before = ClassesTree();
    const std::string c = Classes();
    const std::string ours = "\"" + m_strExe + "\" \"%1\"";

    // One text means that the question alone was shown; a failed write would have added a second.
    EXPECT_EQ(SetDefaultBrowserAnswering({IDYES}).size(), 1u) << "no failure said";
    EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, (c + "\\.htm").c_str(), nullptr)), "htmlfile");
    EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, (c + "\\.shtml").c_str(), "Content Type")), "text/html");
    for (const char* cls : {"htmlfile", "http", "https"}) {
        std::string shell = c + "\\" + cls + "\\shell";
        // The shell key's default names the verb to run, so it changes from "open" to the
        // program's own verb. The open command is redirected as well, and both must hold the
        // quoted path of this executable.
        EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, shell.c_str(), nullptr)), "Pellbrook") << cls;
        EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, (shell + "\\open\\command").c_str(), nullptr)), ours) << cls;
        EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, (shell + "\\Pellbrook\\command").c_str(), nullptr)), ours);
    }
    // The classes root itself was never written.
    HKEY hKey = nullptr;
    // This looks at the real classes root, not the scratch copy, to show that the redirection
    // held.
    LONG rcOpen = ::RegOpenKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\Pellbrook", 0, KEY_READ, &hKey);
    EXPECT_NE(rcOpen, ERROR_SUCCESS);
    if (rcOpen == ERROR_SUCCESS)
        ::RegCloseKey(hKey);

    EXPECT_EQ(SetDefaultBrowserAnswering({IDNO}).size(), 1u);
    // What Yes wrote where nothing stood stays.
    std::map<std::string, std::string> expected = before;
    // The seed had no content type for .shtml. With no earlier value to put back, the one written
    // by Yes remains and is the single difference from the starting tree.
    expected["\\.shtml|Content Type"] = "text/html";
    EXPECT_EQ(ClassesTree(), expected);
}

TEST_F(CleanWindowTest, DefaultBrowserSaysAFailedWriteOnceAndLeavesForeignKeys)
{
    SeedClasses();
    const std::string verb = Classes() + "\\http\\shell\\Pellbrook";
    // Under http the verb holds the program's own command next to a ddeexec key it did not write;
    // under https there is just the ddeexec key. No should remove the command and leave both
    // ddeexec keys.
    ASSERT_TRUE(SetValue(verb + "\\command", nullptr, "\"" + m_strExe + "\" \"%1\""));
    ASSERT_TRUE(SetValue(verb + "\\ddeexec", nullptr, "[open(\"%1\")]"));
    ASSERT_TRUE(SetValue(Classes() + "\\https\\shell\\Pellbrook\\ddeexec", nullptr, "[open]"));
    // The first answer is for the question, the second closes the failure message. Exactly two
    // texts show that the failure is said once, though two classes are affected.
    EXPECT_EQ(SetDefaultBrowserAnswering({IDNO, IDOK}),
              (std::vector<std::string>{Lng(IDS_SET_DEFAULT_BROWSER), Lng(IDS_DEFAULT_BROWSER_WRITE_FAILED)}));
    std::map<std::string, std::string> tree = ClassesTree();
    // ReadTree gives each existing key an entry ending in "|", so a count of 1 or 0 tells whether
    // the key itself is there, whatever its values.
    EXPECT_EQ(tree.count("\\http\\shell\\Pellbrook\\ddeexec|"), 1u);
    EXPECT_EQ(tree.count("\\http\\shell\\Pellbrook\\command|"), 0u);
    EXPECT_EQ(tree.count("\\https\\shell\\Pellbrook\\ddeexec|"), 1u);
}
