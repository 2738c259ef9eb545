/*
 * Runs the registry, clipboard, folder picker, URL encoding, FTP and form-data list helpers
 * against the real Windows services instead of fakes. Registry tests share a key named after the
 * process id, which is deleted after each test, and clipboard tests need a real main window. Calls
 * that block in a dialog are answered from outside: a second thread closes the picker, a script
 * closes the error box. The FTP launcher test starts this same executable, whose static
 * initializer reports its folder and arguments to a file; the test then polls for that file.
 */
#include "app/Utility.h"

#include "win/ListCtrl.h"
#include "win/WinApp.h"

#include "pages/ModalScript.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- A copy of this program started by the FTP launcher test only writes
// its arguments and working folder to the file this variable names, then ends.

const char kEchoVariable[] = "KORVALO_UTILITY_ECHO";

// Runs during static initialization, before main, so the child ends without running any test. In
// an ordinary run the variable is unset, the length is 0 and start-up goes on.
const bool g_bEchoChild = [] {
    char out[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(kEchoVariable, out, sizeof out);
    // A length at or above the buffer size means the value did not fit and out holds no usable
    // path.
    if (n == 0 || n >= sizeof out)
        return false;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string text = std::string(folder) + "\n";
    // Argument 0 is the program itself and is left out. The rest go one to a line, so an address
    // split in two would show as an extra line.
    for (int i = 1; i < argc; ++i) {
        char arg[4096];
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg, sizeof arg, NULL, NULL);
        text += std::string(arg) + "\n";
    }
    // The text is written under another name and then moved, because the parent takes the file as
    // soon as it can open it and must not read half of it.
    std::string tmp = std::string(out) + ".tmp";
    if (FILE* f = fopen(tmp.c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        MoveFileA(tmp.c_str(), out);
    }
    ExitProcess(0);
}();

std::string ThisProgram()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    return path;
}

// GetTempPath ends its result with a backslash, so the name follows directly. The process id comes
// last, even after an extension, and keeps simultaneous runs apart.
std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

// ---- Registry, under a key of the test prefix's own

class UtilityRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { m_key = "Software\\KorvaloTest\\Utility" + std::to_string(GetCurrentProcessId()); }
    // Also runs when a test made no key; the result is ignored, so that is no failure.
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str()); }
    // Takes the path from HKEY_CURRENT_USER down, not one relative to m_key. Any failure to open
    // counts as absent.
    bool KeyExists(const std::string& subKey) const
    {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }
    // Stores exactly the type and byte count given, for values that RegSetString would not
    // produce. The assertion in it leaves only this helper, not the test that called it.
    void RawSet(const char* value, DWORD type, const void* data, DWORD cb) const
    {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL),
                  ERROR_SUCCESS);
        RegSetValueExA(h, value, 0, type, (const BYTE*)data, cb);
        RegCloseKey(h);
    }
    std::string m_key;
};

TEST_F(UtilityRegistryTest, DwordsRoundTripAndMissingKeysOrValuesReadAsZero)
{
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, m_key.c_str(), "Flag"), 0u) << "no key yet";
    EXPECT_TRUE(RegSetDword(HKEY_CURRENT_USER, (m_key + "\\Sub").c_str(), "Flag", 0xDEADBEEF))
        << "the key is created";
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, (m_key + "\\Sub").c_str(), "Flag"), 0xDEADBEEFu);
    // Here the key exists and only the value is missing, unlike the first read, where there was no
    // key at all.
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, (m_key + "\\Sub").c_str(), "Other"), 0u);
    EXPECT_TRUE(RegSetDword(HKEY_CURRENT_USER, (m_key + "\\Sub").c_str(), "Flag", 7));
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, (m_key + "\\Sub").c_str(), "Flag"), 7u);
    EXPECT_FALSE(RegSetDword((HKEY)INVALID_HANDLE_VALUE, "x", "Flag", 1)) << "no key to be had";
}

TEST_F(UtilityRegistryTest, StringsAreStoredWithTheirNulAndReadWhateverTheirLength)
{
    // 5000 characters are far beyond MAX_PATH (260), so a read through a path-sized buffer could
    // not return them whole.
    const std::string longText(5000, 'p');
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", "http://home/"},
        {"empty", ""},
        {"system code page bytes", "caf\xE9 \xA7"},
        {"longer than a path", longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_key.c_str(), "Text", c.text.c_str()));
        HKEY h;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
        DWORD type = 0, cb = 0;
        // Without a data buffer the query gives only type and size. The size counts the NUL: 1 for
        // the empty text, 5001 for the long one.
        RegQueryValueExA(h, "Text", NULL, &type, NULL, &cb);
        RegCloseKey(h);
        EXPECT_EQ(type, (DWORD)REG_SZ);
        EXPECT_EQ(cb, c.text.size() + 1) << "the terminating NUL is stored";
        EXPECT_EQ(std::string(RegGetString(HKEY_CURRENT_USER, m_key.c_str(), "Text")), c.text);
    }
    EXPECT_FALSE(RegSetString((HKEY)INVALID_HANDLE_VALUE, "x", "Text", "a"));
    // The key opens but the value cannot be written: a name beyond the
    // registry's limit.
    const std::string tooLong(20000, 'n');
    EXPECT_FALSE(RegSetString(HKEY_CURRENT_USER, m_key.c_str(), tooLong.c_str(), "a"));
    // The refused name must not spoil the key for an ordinary write afterwards.
    EXPECT_TRUE(RegSetString(HKEY_CURRENT_USER, m_key.c_str(), "Text", "a"));
}

TEST_F(UtilityRegistryTest, StringReadsGiveEmptyForMissingAndNonTextValues)
{
    // In memory these bytes are "DCBA", so a read that ignored the value's type would return
    // letters instead of an empty string.
    DWORD dw = 0x41424344;
    RawSet("Dword", REG_DWORD, &dw, sizeof dw);
    // Three bytes and no NUL: the reader has to end the string itself, since the registry returns
    // just what was stored.
    RawSet("NoNul", REG_SZ, "abc", 3);
    // Eight characters and the NUL make the 9 bytes.
    RawSet("Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9);
    EXPECT_STREQ(RegGetString(HKEY_CURRENT_USER, m_key.c_str(), "Dword"), "");
    EXPECT_STREQ(RegGetString(HKEY_CURRENT_USER, m_key.c_str(), "Missing"), "");
    EXPECT_STREQ(RegGetString(HKEY_CURRENT_USER, (m_key + "\\NoKey").c_str(), "Dword"), "");
    EXPECT_STREQ(RegGetString(HKEY_CURRENT_USER, m_key.c_str(), "NoNul"), "abc");
    EXPECT_STREQ(RegGetString(HKEY_CURRENT_USER, m_key.c_str(), "Expand"), "%TEMP%\\x") << "not expanded";
}

TEST_F(UtilityRegistryTest, DeleteKeyTreeRemovesTheKeyWithEverySubKeyAndNothingElse)
{
    // Creating a key creates its parents too, so this gives a tree three levels deep that branches
    // both at Tree and at A, with Sibling outside it.
    for (const char* sub : {"\\Tree\\A\\B\\C", "\\Tree\\A\\D", "\\Tree\\E", "\\Sibling"})
        ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, (m_key + sub).c_str(), "v", 1));

    RegDeleteKeyTree(HKEY_CURRENT_USER, (m_key + "\\Tree\\").c_str());
    EXPECT_FALSE(KeyExists(m_key + "\\Tree")) << "given with a trailing backslash, as the favorites order is";
    EXPECT_TRUE(KeyExists(m_key + "\\Sibling"));
    EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, (m_key + "\\Sibling").c_str(), "v"), 1u);

    // A key that is not there must not lead to its parent or neighbours being deleted.
    RegDeleteKeyTree(HKEY_CURRENT_USER, (m_key + "\\Missing").c_str());
    EXPECT_TRUE(KeyExists(m_key + "\\Sibling"));
}

TEST_F(UtilityRegistryTest, DeleteKeyTreeRefusesToEmptyTheRoot)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, (m_key + "\\Child").c_str(), "v", 1));
    HKEY h;
    // The test's own key plays the root here, so a refusal that did not work would empty this key
    // and not HKEY_CURRENT_USER.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegDeleteKeyTree(h, "");
    // With a trailing backslash ignored, as in the test above, this names the root just as the
    // empty string does.
    RegDeleteKeyTree(h, "\\");
    RegCloseKey(h);
    EXPECT_TRUE(KeyExists(m_key + "\\Child"));
}

// ---- Clipboard

class UtilityClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
        // The clipboard is expected to be owned by the application's main window, so this must be
        // set before any copy.
        app.m_pMainWnd = &main;
    }
    void TearDown() override
    {
        // Cleared first, so the application does not point to a window that is already destroyed.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    // Declared before main, so it is constructed first and destroyed last.
    CWinApp app{"KorvaloUtilityTest"};
    CWnd main;
};

TEST_F(UtilityClipboardTest, TextRoundTripsWithTheMainWindowAsOwner)
{
    // The empty text comes last: a copy that did nothing would leave the previous text to be read.
    for (const char* text : {"http://example.com/a b", "caf\xE9\r\nline 2", ""}) {
        SCOPED_TRACE(text);
        CopyTextToClipboard(text);
        EXPECT_EQ(GetClipboardOwner(), main.m_hWnd);
        EXPECT_STREQ(GetClipboardText(), text);
    }
}

TEST_F(UtilityClipboardTest, NoTextOnTheClipboardReadsAsEmpty)
{
    CopyTextToClipboard("old");
    ASSERT_TRUE(OpenClipboard(main.m_hWnd));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    // On success the system owns the memory, so it is not freed here. A private format leaves the
    // clipboard filled but without text, which differs from an empty one.
    SetClipboardData(RegisterClipboardFormatA("KorvaloUtilityTest"), h);
    CloseClipboard();
    EXPECT_STREQ(GetClipboardText(), "");
}

TEST_F(UtilityClipboardTest, AnOpenClipboardLeavesTheCallsWithoutEffect)
{
    CopyTextToClipboard("before");
    // Held by another thread, as another program would.
    HANDLE hOpened = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE hRelease = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::thread holder([&] {
        OpenClipboard(NULL);
        SetEvent(hOpened);
        // The time limit keeps the clipboard from staying locked if the release never comes.
        WaitForSingleObject(hRelease, 10000);
        CloseClipboard();
    });
    // Without this wait the copy below could run before the other thread has the clipboard open,
    // and would succeed.
    WaitForSingleObject(hOpened, 10000);
    CopyTextToClipboard("while held");
    EXPECT_STREQ(GetClipboardText(), "");
    SetEvent(hRelease);
    // The event only asks for the release; after the join the clipboard has really been closed, so
    // the next read can open it.
    holder.join();
    EXPECT_STREQ(GetClipboardText(), "before");
    CloseHandle(hOpened);
    CloseHandle(hRelease);
}

// ---- Folder picker

// Answers the picker from another thread once it is up: selects path (when
// given) and presses OK, or cancels.
class PickerDriver {
public:
    // A null path means cancel. m_bSelect keeps that choice, since m_path is empty in that case.
    PickerDriver(const char* path) : m_path(path ? path : ""), m_bSelect(path != nullptr)
    {
        // The thread id is taken in the capture, which runs on the constructing thread. Taken
        // inside Run it would name the new thread, which has no picker.
        m_thread = std::thread([this, threadId = GetCurrentThreadId()] { Run(threadId); });
    }
    // The join is required: destroying a std::thread that is still joinable ends the program.
    ~PickerDriver() { m_thread.join(); }
    // Meant to be read after the picker has returned, since Run stores the owner before it sends
    // the answer.
    HWND Owner() const { return m_hWndOwner; }

private:
    static BOOL CALLBACK FindDialog(HWND h, LPARAM l)
    {
        char cls[16] = "";
        GetClassNameA(h, cls, sizeof cls);
        // "#32770" is the system's window class for dialog boxes. Until the picker is visible it
        // is passed over and the next round looks again.
        if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(h))
            return TRUE;
        *(HWND*)l = h;
        return FALSE;
    }
    void Run(DWORD threadId)
    {
        // 400 rounds of 50 ms allow about 20 seconds for the picker to appear.
        for (int i = 0; i < 400; ++i) {
            HWND hDlg = NULL;
            EnumThreadWindows(threadId, FindDialog, (LPARAM)&hDlg);
            if (hDlg) {
                m_hWndOwner = GetWindow(hDlg, GW_OWNER);
                if (m_bSelect) {
                    // Sent, not posted, so the selection is made before OK arrives; TRUE says that
                    // the parameter is a path and not an item list. The button press can be
                    // posted, as nothing here waits for it.
                    SendMessageA(hDlg, BFFM_SETSELECTIONA, TRUE, (LPARAM)m_path.c_str());
                    PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
                } else {
                    PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string m_path;
    bool m_bSelect;
    HWND m_hWndOwner = NULL;
    // Started in the constructor's body, when the members Run uses have been initialized.
    std::thread m_thread;
};

TEST(BrowseForFolder, GivesTheChosenFolderOrLeavesItAlone)
{
    CoInitialize(NULL);
    CWinApp app{"KorvaloUtilityPicker"};
    app.InitApplicationState(nullptr, nullptr, SW_HIDE);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    CString chosen(temp);
    // GetTempPath gives a trailing backslash, while the picker is expected to return the folder
    // without one.
    chosen.TrimRight('\\');

    CString folder = "unchanged";
    {
        // Must exist before the call, which blocks until the dialog is answered. The end of the
        // block joins its thread before the next driver looks for a picker.
        PickerDriver driver(nullptr);
        EXPECT_FALSE(BrowseForFolder(&owner, folder));
    }
    EXPECT_STREQ(folder, "unchanged");
    {
        PickerDriver driver(chosen);
        EXPECT_TRUE(BrowseForFolder(&owner, folder));
        EXPECT_EQ(driver.Owner(), owner.m_hWnd);
    }
    EXPECT_EQ(folder.CompareNoCase(chosen), 0) << folder.GetString();
    owner.DestroyWindow();
    CoUninitialize();
}

// ---- UTF-8 query encoding

TEST(UrlEncodeUtf8, ConvertsFromTheSystemCodePageThenPercentEncodes)
{
    struct Case {
        const wchar_t* wide;
        const char* expected;
    } cases[] = {
        {L"a b&c", "a%20b%26c"},
        {L"caf\u00E9", "caf%C3%A9"},
        {L"\u20AC5", "%E2%82%AC5"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        // The input as the system code page spells it; a character it
        // cannot spell leaves nothing to test.
        char ansi[64];
        BOOL bDefault = FALSE;
        // bDefault becomes TRUE when a character had to be replaced by the default one.
        WideCharToMultiByte(CP_ACP, 0, c.wide, -1, ansi, sizeof ansi, NULL, &bDefault);
        if (bDefault)
            continue;
        // On code page 1252 the euro sign and the 5 arrive as bytes 80 35. In UTF-8 they are E2 82
        // AC 35, and only the first three need escapes, hence "%E2%82%AC5".
        CString text(ansi);
        UrlEncodeUtf8(text);
        EXPECT_STREQ(text, c.expected);
    }
}

// ---- FTP hand-off

TEST(FtpParameters, TheSystemsParserReadsOneArgumentHoldingTheAddress)
{
    // A raw quote would end the argument, so it has to arrive as %22. A backslash just before a
    // closing quote would escape that quote, so addresses ending in one and in two backslashes are
    // both tried.
    struct Case {
        const char* url;
        const wchar_t* expected;
    } cases[] = {
        {"ftp://host/my files/a b.txt", L"ftp://host/my files/a b.txt"},
        {"http://ftp.host.com/x\" \"y", L"ftp://ftp.host.com/x%22 %22y"},
        {"ftp://host/dir\\", L"ftp://host/dir\\"},
        {"ftp://host/dir\\\\", L"ftp://host/dir\\\\"},
        {"ftp.host.com/a\\\"b", L"ftp://ftp.host.com/a\\%22b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The parser takes the first word as the program, so the parameters need one in front to
        // be read as arguments.
        CString line = "prog.exe " + FtpProgramParameters(c.url);
        CWideString wide = MultiByteToWideString(line);
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW((LPCWSTR)wide.c_str(), &argc);
        // The program and one address make 2; an address split at its blank would give more.
        ASSERT_EQ(argc, 2);
        EXPECT_STREQ(argv[1], c.expected);
        LocalFree(argv);
    }
}

TEST(OpenFtpUrlWith, StartsNothingWhenTheAddressStaysInAPage)
{
    // The values 0 and 3 start nothing even with a valid program. A copy started here would run
    // the tests itself, as the echo variable is not set.
    EXPECT_FALSE(OpenFtpUrlWith("ftp://host/", 0, ThisProgram().c_str()));
    EXPECT_FALSE(OpenFtpUrlWith("ftp://host/", 2, "")) << "no program set";
    EXPECT_FALSE(OpenFtpUrlWith("ftp://host/", 3, ThisProgram().c_str()));
}

// A dialog box of this thread, shown; NULL when there is none.
BOOL CALLBACK FindShownBox(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    if (lstrcmpA(szClass, "#32770") == 0 && ::IsWindowVisible(hWnd)) {
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Looks only at windows of the calling thread, so the script's steps must run on the thread that
// shows the box.
HWND FindThreadBox()
{
    HWND hFound = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindShownBox, (LPARAM)&hFound);
    return hFound;
}

TEST(OpenFtpUrlWith, AProgramThatDoesNotStartIsToldAndIsAFailure)
{
    // The error box is the user's to close.
    CModalScript script;
    // The first function says when the step is due, the second performs it. The script is started
    // before the call below, which blocks while the box is open.
    script.Then([] { return FindThreadBox() != nullptr; }, [] { CModalScript::Click(FindThreadBox(), IDOK); });
    script.Start(10000);
    EXPECT_FALSE(OpenFtpUrlWith("ftp://host/", 2, TempPath("kvftp-missing\\no-such-program.exe").c_str()));
    script.Stop();
    EXPECT_TRUE(script.Finished()) << "no error box";
    EXPECT_FALSE(script.TimedOut());
}

TEST(OpenFtpUrlWith, StartsTheProgramInItsFolderWithTheAddressAsOneArgument)
{
    const std::string echo = TempPath("kvftp");
    DeleteFileA(echo.c_str());
    // Started from elsewhere, so that the child's folder shows where it was put.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    SetCurrentDirectoryA(temp);
    // The child inherits the environment, so the variable has to be set before the start.
    SetEnvironmentVariableA(kEchoVariable, echo.c_str());
    BOOL bStarted = OpenFtpUrlWith("http://ftp.host.com/a b\"&c\\", 2, ThisProgram().c_str());
    // The child already has its own copy. The variable and the folder are put back before the
    // assertion, which would otherwise leave both changed for later tests.
    SetEnvironmentVariableA(kEchoVariable, NULL);
    SetCurrentDirectoryA(cwd);
    ASSERT_TRUE(bStarted);

    std::string text;
    // Polls for up to 30 seconds, as the launcher does not wait for the child. A file that opens
    // is complete, because it gets this name only after it was written.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < until;) {
        std::ifstream in(echo, std::ios::binary);
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    DeleteFileA(echo.c_str());
    std::string program = ThisProgram();
    std::string folder = program.substr(0, program.rfind('\\'));
    // One folder line and one argument line: the scheme became ftp, the quote %22, and the blank,
    // the ampersand and the last backslash came through unchanged.
    EXPECT_EQ(text, folder + "\nftp://ftp.host.com/a b%22&c\\\n");
}

// ---- FormData.ini sections into a list

TEST(ListFormDataSections, OneRowPerSectionInFileOrder)
{
    CWinApp app{"KorvaloUtilityList"};
    app.InitApplicationState(nullptr, nullptr, SW_HIDE);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 280, 180), &parent, 1048));
    list.InsertColumn(0, "URL");

    ListFormDataSectionsOf(&list, KORVALO_TEST_DATA "/app/utility/FormData.ini");
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_STREQ(list.GetItemText(0, 0), "http://x.y.com/login.htm");
    // Every section gets a row, whether or not its name is an address.
    EXPECT_STREQ(list.GetItemText(1, 0), "General");
    EXPECT_STREQ(list.GetItemText(2, 0), "https://mail.site.org/a/b.cgi");

    ListFormDataSectionsOf(&list, KORVALO_TEST_DATA "/app/utility/Missing.ini");
    EXPECT_EQ(list.GetItemCount(), 3) << "a missing file adds nothing";
    // Destroys the child list window too, while both objects still exist.
    parent.DestroyWindow();
}

} // namespace
