// Start-up and close of Korvalo.exe, seen from outside: the files it leaves
// in User\, its main window, the registry, and how copies meet.
#include "app/AppGuids.h"
#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlwapi.h>

#include <memory>

namespace {

// Settings that keep a start free of questions: a language is chosen, and
// closing asks nothing.

std::string GuidText(const GUID& guid)
{
    WCHAR wsz[64];
    ::StringFromGUID2(guid, wsz, 64);
    char sz[64];
    ::WideCharToMultiByte(CP_ACP, 0, wsz, -1, sz, sizeof(sz), nullptr, nullptr);
    return sz;
}

class StartupTest : public ::testing::Test {
protected:
    using Process = ProgramFolder::Process;

    // Starts a copy and waits until its start-up has ended.
    Process StartAndWait(const std::string& arguments = "")
    {
        Process process = m_folder.Start(arguments);
        EXPECT_NE(process.dwProcessId, 0u) << "the program did not start";
        m_hWnd = ProgramFolder::WaitForMainWindow(process);
        EXPECT_NE(m_hWnd, nullptr) << "no main window";
        EXPECT_TRUE(m_folder.WaitForStartUpEnd(m_hWnd)) << "start-up did not end";
        return process;
    }

    void CloseAndWait(const Process& process, HWND hWnd)
    {
        ASSERT_TRUE(::PostMessageA(hWnd, WM_CLOSE, 0, 0));
        DWORD dwExitCode = 0;
        ASSERT_TRUE(ProgramFolder::WaitForExit(process, 30000, &dwExitCode)) << "WM_CLOSE did not end the program";
        EXPECT_EQ(dwExitCode, 0u);
    }

    // A run that ends as a crash does: "Running" stays 1.
    void CrashOnce()
    {
        Process process = StartAndWait();
        ProgramFolder::Kill(process);
        ASSERT_EQ(m_folder.ReadSetting("Settings", "Running"), 1);
    }

    ProgramFolder m_folder;
    HWND m_hWnd = nullptr;
};

TEST_F(StartupTest, FirstRunCreatesTheUserFolderAndCloseClearsRunning)
{
    ASSERT_FALSE(m_folder.Exists("User"));
    // The first run asks for the language before the main window shows.
    Process process = m_folder.Start("");
    ASSERT_NE(process.dwProcessId, 0u);
    ASSERT_TRUE(AnswerLanguageDialog(process)) << "no language dialog";
    m_hWnd = ProgramFolder::WaitForMainWindow(process);
    ASSERT_NE(m_hWnd, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hWnd));

    for (const char* name : {"SearchEngine.ini", "Filter.ini"})
        EXPECT_EQ(m_folder.ReadFile(std::string("User\\") + name),
                  m_folder.ReadFile(std::string("Resource\\") + name + ".default"))
            << name;
    EXPECT_TRUE(m_folder.Exists("User\\Korvalo.ini"));
    // The first run is recorded: the language question is not asked again.
    EXPECT_EQ(m_folder.ReadSetting("Settings", "UseLngFile"), 0);
    // The defaults show the frame maximized, without a menu of its own.
    EXPECT_TRUE(::IsWindowVisible(m_hWnd));
    EXPECT_TRUE(::IsZoomed(m_hWnd));
    EXPECT_EQ(::GetMenu(m_hWnd), nullptr);

    // The default settings ask before the program closes.
    ASSERT_TRUE(::PostMessageA(m_hWnd, WM_CLOSE, 0, 0));
    HWND hQuestion = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hQuestion = ProgramFolder::FindDialog(process.dwProcessId, nullptr);
        return hQuestion != nullptr;
    })) << "no exit question";
    ::PostMessageA(hQuestion, WM_COMMAND, IDYES, 0);
    DWORD dwExitCode = 0;
    ASSERT_TRUE(ProgramFolder::WaitForExit(process, 30000, &dwExitCode));
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 0);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Zoomed"), 1);
    // Maximized: the file keeps the last normal rectangle, here none.
    for (const char* key : {"top", "left", "width", "height"})
        EXPECT_EQ(m_folder.ReadSetting("Settings", key), -12345) << key;
}

TEST_F(StartupTest, UserFilesThatExistAreKept)
{
    const std::string engines = "[SearchEngine]\r\nN0=Mine\r\nS0=http://127.0.0.1/?q=%s\r\n";
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    m_folder.WriteFile("User\\SearchEngine.ini", engines);
    Process process = StartAndWait();
    EXPECT_EQ(m_folder.ReadFile("User\\SearchEngine.ini"), engines);
    // The missing one is still copied.
    EXPECT_EQ(m_folder.ReadFile("User\\Filter.ini"), m_folder.ReadFile("Resource\\Filter.ini.default"));
    CloseAndWait(process, m_hWnd);
}

TEST_F(StartupTest, WindowRectangleComesFromAndGoesToTheSettings)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                "Zoomed=0\r\ntop=40\r\nleft=30\r\nwidth=600\r\nheight=400\r\n");
    Process process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    EXPECT_FALSE(::IsZoomed(m_hWnd));
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 40);
    EXPECT_EQ(rc.right - rc.left, 600);
    EXPECT_EQ(rc.bottom - rc.top, 400);

    // The user moves it; the close path writes where it is now.
    ::SetWindowPos(m_hWnd, nullptr, 70, 80, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    ProgramFolder::WaitUntil([&] {
        ::GetWindowRect(m_hWnd, &rc);
        return rc.left == 70 && rc.top == 80;
    });
    CloseAndWait(process, m_hWnd);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Zoomed"), 0);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "left"), 70);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "top"), 80);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "width"), 500);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "height"), 300);
}

TEST_F(StartupTest, AMaximizedStartRestoresToTheSavedRectangle)
{
    // Made maximized before it shows: the saved rectangle is still the one it restores to.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                "Zoomed=1\r\ntop=40\r\nleft=30\r\nwidth=600\r\nheight=400\r\n");
    Process process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    EXPECT_TRUE(::IsZoomed(m_hWnd));
    ::PostMessageA(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    RECT rc = {};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        ::GetWindowRect(m_hWnd, &rc);
        return !::IsZoomed(m_hWnd) && rc.left == 30 && rc.top == 40 && rc.right == 630 && rc.bottom == 440;
    })) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    CloseAndWait(process, m_hWnd);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Zoomed"), 0);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "left"), 30);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "width"), 600);
}

TEST_F(StartupTest, SettingsOfFeaturesStillToComeSurviveARun)
{
    // Each is read and written back as it stands, never as a stand-in.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                "TabSize=7\r\nExpBar=Folder\r\nExpWidth=333\r\n"
                                                "[Bands]\r\nStatus=0\r\n");
    Process process = StartAndWait();
    CloseAndWait(process, m_hWnd);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "TabSize"), 7);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "ExpWidth"), 333);
    EXPECT_EQ(m_folder.ReadSetting("Bands", "Status"), 0);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "KillPop"), 1) << "a saved key the file lacked";
    EXPECT_NE(m_folder.ReadFile("User\\Korvalo.ini").find("ExpBar=Folder"), std::string::npos);
}

TEST_F(StartupTest, ASkinWhoseFolderIsMissingKeepsItsNameInTheSettings)
{
    // The skin lives on a drive that is not there this time.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "SkinName=OnTheStick\r\n");
    Process process = StartAndWait();
    CloseAndWait(process, m_hWnd);
    std::string settings = m_folder.ReadFile("User\\Korvalo.ini");
    EXPECT_NE(settings.find("\nSkinName=OnTheStick\r\n"), std::string::npos) << settings;
}

TEST_F(StartupTest, RectangleOffEveryScreenIsIgnored)
{
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) +
                                                "Zoomed=0\r\ntop=3000\r\nleft=30\r\nwidth=600\r\nheight=400\r\n");
    Process process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    // The frame keeps the rectangle of its creation: the whole primary screen.
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rc.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    CloseAndWait(process, m_hWnd);
}

TEST_F(StartupTest, SystemLibrariesComeOnlyFromTheSystemFolder)
{
    // The probe works: loaded by path, it leaves its mark.
    const std::string probe = m_folder.Path("Probe.dll");
    ASSERT_TRUE(::CopyFileA(WindowsPath(KORVALO_PROBE_DLL).c_str(), probe.c_str(), FALSE));
    HMODULE hProbe = ::LoadLibraryA(probe.c_str());
    ASSERT_NE(hProbe, nullptr);
    ::FreeLibrary(hProbe);
    ASSERT_TRUE(m_folder.Exists("Probe.dll.loaded"));

    // The same library as RSRC32.dll in the program folder and in the
    // folder the program starts in.
    const std::string inStartDir = m_folder.StartDir() + "\\RSRC32.dll";
    ASSERT_TRUE(::CopyFileA(probe.c_str(), m_folder.Path("RSRC32.dll").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(probe.c_str(), inStartDir.c_str(), FALSE));
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    Process process = StartAndWait();
    EXPECT_FALSE(m_folder.Exists("RSRC32.dll.loaded")) << "loaded from the program folder";
    EXPECT_EQ(::GetFileAttributesA((inStartDir + ".loaded").c_str()), INVALID_FILE_ATTRIBUTES)
        << "loaded from the current folder";
    CloseAndWait(process, m_hWnd);
}

TEST_F(StartupTest, SecondCopyFindsTheFirstAndLeavesItsPagesAlone)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    Process first = StartAndWait();
    HWND hFirst = m_hWnd;
    ASSERT_NE(hFirst, nullptr);

    // "Running" is 1 while the first copy runs; a second copy must not take
    // that for a crash and move the first copy's open pages.
    const std::string visiting = "[LastVisit]\r\nurl0=http://127.0.0.1/open.htm\r\n";
    m_folder.WriteFile("User\\Visiting.ini", visiting);
    Process second = m_folder.Start("");
    HWND hSecond = ProgramFolder::WaitForMainWindow(second);
    ASSERT_NE(hSecond, nullptr) << "without \"ForbidMult\" a second copy opens its own window";
    EXPECT_NE(hSecond, hFirst);
    // Its window shows before it looks at the lists: its whole start-up first.
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hSecond));
    EXPECT_TRUE(::IsWindowVisible(hSecond));
    EXPECT_EQ(m_folder.ReadFile("User\\Visiting.ini"), visiting);
    EXPECT_FALSE(m_folder.Exists("User\\LastVisit.ini"));

    CloseAndWait(second, hSecond);
    CloseAndWait(first, hFirst);
}

struct CrashCase {
    const char* name;
    bool bVisiting;
    bool bLastVisit;
    bool bArgument;           // started with an Internet Shortcut
    bool bPageManager;        // the page manager offers the last visit
    const char* lastVisitAfter;
    const char* visitingAfter;
};

const char kVisiting[] = "[LastVisit]\r\nurl0=http://127.0.0.1/open.htm\r\n";
const char kLastVisit[] = "[LastVisit]\r\nurl0=http://127.0.0.1/old.htm\r\n";

class CrashRecoveryTest : public StartupTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashRecoveryTest, StartAfterAKilledRun)
{
    const CrashCase& c = GetParam();
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    CrashOnce();
    if (c.bVisiting)
        m_folder.WriteFile("User\\Visiting.ini", kVisiting);
    if (c.bLastVisit)
        m_folder.WriteFile("User\\LastVisit.ini", kLastVisit);
    std::string arguments;
    if (c.bArgument) {
        m_folder.WriteFile("Page.URL", "[InternetShortcut]\r\nURL=http://127.0.0.1/shortcut.htm\r\n");
        arguments = "\"" + m_folder.Path("Page.URL") + "\"";
    }

    Process process = StartAndWait(arguments);
    // The lists are settled once the first pages are chosen: the page
    // manager shows after the recovery, the argument's page opens instead of it.
    HWND hPageManager = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hPageManager = ProgramFolder::FindDialog(process.dwProcessId, "Page Manager");
        return hPageManager != nullptr || (!c.bPageManager && !PageWindows(m_hWnd).empty());
    }, 30000)) << "neither the page manager nor the argument's page";
    EXPECT_EQ(hPageManager != nullptr, c.bPageManager);
    EXPECT_EQ(m_folder.ReadFile("User\\LastVisit.ini"), c.lastVisitAfter);
    EXPECT_EQ(m_folder.ReadFile("User\\Visiting.ini"), c.visitingAfter);
    if (hPageManager)
        ::PostMessageA(hPageManager, WM_COMMAND, IDCANCEL, 0);
    CloseAndWait(process, m_hWnd);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashRecoveryTest,
    ::testing::Values(
        // The pages open at the crash become the last visit.
        CrashCase{"VisitingReplacesLastVisit", true, true, false, true, kVisiting, "<missing>"},
        CrashCase{"VisitingWithoutLastVisit", true, false, false, true, kVisiting, "<missing>"},
        // Nothing recorded at the crash: the last visit is kept, not deleted.
        CrashCase{"NoVisitingKeepsLastVisit", false, true, false, true, kLastVisit, "<missing>"},
        // A start with an address opens it; both lists stay as they were.
        CrashCase{"ArgumentSkipsRecovery", true, true, true, false, kLastVisit, kVisiting}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AClosedWindowWhileThePageManagerAsksEndsTheStart)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    CrashOnce();
    m_folder.WriteFile("User\\Visiting.ini", kVisiting);
    Process process = StartAndWait();
    HWND hPageManager = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hPageManager = ProgramFolder::FindDialog(process.dwProcessId, "Page Manager")) != nullptr;
    }, 30000));
    CloseAndWait(process, m_hWnd);
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 0) << "the rest of the start-up ran after the close";
}

class RegistrationTest : public StartupTest {
protected:
    // The prefix outlives the run: whatever a failed case left registered
    // goes, so that the next run starts from a clean registry.
    void TearDown() override
    {
        for (const std::string& key : Keys())
            ::SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    }
    std::vector<std::string> Keys() const
    {
        const std::string clsid = GuidText(CLSID_KorvaloNSHandle);
        const std::string appid = GuidText(APPID_Korvalo);
        return {"CLSID\\" + clsid, "Korvalo.KorvaloNSHandle", "Korvalo.KorvaloNSHandle.1", "AppID\\" + appid,
                "AppID\\Korvalo.EXE"};
    }
    std::vector<bool> Snapshot() const
    {
        std::vector<bool> present;
        for (const std::string& key : Keys())
            present.push_back(RegistryKeyExists(HKEY_CLASSES_ROOT, key));
        return present;
    }
    // Runs a copy that must end by itself without ever showing a window.
    void RunWithoutWindow(const std::string& arguments)
    {
        Process process = m_folder.Start(arguments);
        ASSERT_NE(process.dwProcessId, 0u);
        bool bSawWindow = true;
        ASSERT_TRUE(ProgramFolder::WaitForExit(process, 30000, nullptr, &bSawWindow)) << arguments;
        EXPECT_FALSE(bSawWindow) << arguments;
    }
};

TEST_F(RegistrationTest, RegServerThenUnregServerLeaveTheRegistryAsBefore)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    const std::vector<bool> before = Snapshot();
    for (bool bPresent : before)
        ASSERT_FALSE(bPresent) << "a key of the program is registered already";

    RunWithoutWindow("/RegServer");
    const std::string clsid = GuidText(CLSID_KorvaloNSHandle);
    const std::string appid = GuidText(APPID_Korvalo);
    std::string value;
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", nullptr, value));
    EXPECT_EQ(value, "\"" + m_folder.ExePath() + "\"") << "a server path with a blank must be quoted";
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, "AppID", value));
    EXPECT_EQ(value, appid);
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\ProgID", nullptr, value));
    EXPECT_EQ(value, "Korvalo.KorvaloNSHandle.1");
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "Korvalo.KorvaloNSHandle\\CLSID", nullptr, value));
    EXPECT_EQ(value, clsid);
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "AppID\\" + appid, nullptr, value));
    EXPECT_EQ(value, "Korvalo");
    EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, "AppID\\Korvalo.EXE", "AppID", value));
    EXPECT_EQ(value, appid);

    // Switches are matched in any case, after '-' as after '/'.
    RunWithoutWindow("-unregserver");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "AppID"));
}

TEST_F(RegistrationTest, AnAddressThatNamesASwitchIsNotOne)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    const std::vector<bool> before = Snapshot();
    Process process = StartAndWait("http://127.0.0.1/RegServer");
    ASSERT_NE(m_hWnd, nullptr) << "the address must start the browser";
    EXPECT_EQ(Snapshot(), before);
    CloseAndWait(process, m_hWnd);
}

TEST_F(RegistrationTest, ComSwitchesEndStartUpAtOnce)
{
    for (const char* arguments : {"-Embedding", "/Automation"}) {
        RunWithoutWindow(arguments);
        EXPECT_FALSE(m_folder.Exists("User")) << arguments << ": no start-up step may run";
    }
}

TEST_F(StartupTest, EndSessionClosesOnlyWhenTheSessionEnds)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    Process process = StartAndWait();
    ASSERT_NE(m_hWnd, nullptr);
    DWORD_PTR dwResult = 0;

    // A log-off that was cancelled.
    ASSERT_TRUE(::SendMessageTimeoutA(m_hWnd, WM_ENDSESSION, FALSE, 0, SMTO_NORMAL, 10000, &dwResult));
    ASSERT_TRUE(::SendMessageTimeoutA(m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &dwResult));
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 500), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(::IsWindowVisible(m_hWnd));
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 1);

    // The session ends: everything is saved as on a close, without a question.
    ::SendMessageTimeoutA(m_hWnd, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &dwResult);
    ASSERT_TRUE(ProgramFolder::WaitForExit(process));
    EXPECT_EQ(m_folder.ReadSetting("Settings", "Running"), 0);
}

} // namespace
