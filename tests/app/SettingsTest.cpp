// The settings table bound to the main frame and the globals: the load
// phases and the save through the INI engine, on a frame without a window.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "base/IniProfile.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads settings from small INI files into a CMainFrame on the stack, then checks its fields, the
// globals and the text a save writes. LoadAllSteps does the reading, TakeSettingRows or the
// application takes a snapshot, WriteSettings stores it, and RawValue looks at the result as plain
// text. These steps share the application's profile name, g_pMainFrame and the settings globals,
// so the fixture saves them before a test and restores them afterwards. The fixture file itself is
// only copied or read; saves go to the temporary folder.
const std::string kFixture = KORVALO_TEST_DATA "/app/settings/Korvalo.ini";

// The load steps in the order start-up runs them.
void LoadAllSteps(CMainFrame* pFrame)
{
    // The steps are not in numeric order: 41 and 42 run between 4 and 5.
    for (int nStep : {1, 2, 3, 4, 41, 42, 5, 6, 7, 8, 9, 10})
        LoadSettingRows(pFrame, ReadAtLoad, nStep);
    // Step numbers are per phase. 1 to 10 occur in both loops, and only the ReadAtLoad or
    // ReadAtFinish argument tells them apart.
    for (int nStep = 1; nStep <= 23; nStep++)
        LoadSettingRows(pFrame, ReadAtFinish, nStep);
}

// Reads a row's key as text from a named file, past the row's type and default, so that a missing
// key shows as false instead of as a default value.
bool RawValue(const SettingRow& row, const std::string& file, std::string& value)
{
    return IniReadString(row.section, row.key, value, file.c_str());
}

class SettingsTest : public ::testing::Test {
protected:
    // The application object's profile functions need the running application.
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(MakeTempFolder("kvsettings", m_folder));
        // The pointer itself is kept, not a copy: UseProfile compares against it to tell the
        // application's own string from the ones made here.
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_pOldFrame = g_pMainFrame;
        // The globals go back to what they were: written out here, read back in TearDown.
        UseProfile("before.ini");
        // The frame only serves the row table. The mask ~0u takes rows the normal save leaves out
        // as well, because loading can change those globals too.
        CMainFrame frame;
        ASSERT_TRUE(CPellbrookApp::WriteSettings(TakeSettingRows(&frame, ~0u)));
    }
    void TearDown() override
    {
        // The reload has to come before the old profile name is put back: LoadAllSteps is given no
        // path and reads from the application's current profile.
        UseProfile("before.ini");
        CMainFrame frame;
        LoadAllSteps(&frame);
        g_pMainFrame = m_pOldFrame;
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        IniFlush(nullptr);
        ::DeleteFileA((m_folder + "\\Korvalo.ini").c_str());
        ::DeleteFileA((m_folder + "\\before.ini").c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // Points the application at a file in the temporary folder and returns its path. The name set
    // before is freed only if it came from _strdup here; the first call of a test finds the
    // original pointer and leaves it alone. The file is not created, and the name may hold a
    // folder that does not exist.
    std::string UseProfile(const char* name)
    {
        std::string path = m_folder + "\\" + name;
        if (AfxGetApp()->m_pszProfileName != m_pszOldProfile)
            free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = _strdup(path.c_str());
        return path;
    }
    std::string UseFixture()
    {
        std::string path = UseProfile("Korvalo.ini");
        // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. FALSE
        // lets the copy replace an existing file.
        EXPECT_TRUE(::CopyFileA(kFixture.c_str(), path.c_str(), FALSE)) << kFixture;
        return path;
    }

    std::string m_folder;
    LPCTSTR m_pszOldProfile = nullptr;
    CMainFrame* m_pOldFrame = nullptr;
};

TEST_F(SettingsTest, LoadStepsReadOddValuesAsTheyStandAndMissingKeysAsDefaults)
{
    UseFixture();
    CMainFrame frame;
    LoadAllSteps(&frame);
    EXPECT_EQ(g_bKillPop, 5) << "any nonzero value is set, and kept as it was";
    EXPECT_DOUBLE_EQ(frame.m_dPopupBound, 1.5);
    EXPECT_DOUBLE_EQ(g_fSpeedSeed, 1.0) << "0 behaves as 100";
    EXPECT_EQ(frame.m_nTabSize, 20) << "text without digits reads as the default";
    // A negative number wraps in the unsigned field: -3 is held as 4294967293.
    EXPECT_EQ(frame.m_dwEnableFilter, (DWORD)-3);
    EXPECT_EQ(frame.m_strProxyByPass, CString("")) << "an empty value is not a missing one";
    EXPECT_EQ(frame.m_strCurrentProxy, CString("127.0.0.1:8080"));
    EXPECT_EQ(frame.m_strStartGroup, CString("Morning news"));
    EXPECT_EQ(frame.m_strExpBar, CString("History"));
    EXPECT_EQ(frame.m_nImgUp, 12);
    EXPECT_EQ(frame.m_bRMouseGesture, 0);
    EXPECT_EQ(frame.m_strCE2, CString(".org"));
    EXPECT_TRUE(frame.m_bSearchMatchCase);
    // Keys the file lacks.
    EXPECT_EQ(frame.m_strBlankContent, CString("<AD>"));
    EXPECT_EQ(frame.m_strSE2, CString(".net"));
    EXPECT_EQ(frame.m_nLinkUp, 9);
    EXPECT_EQ(g_bKillAutoWin, TRUE);
}

TEST_F(SettingsTest, EveryHeldRowReadsItsDefaultFromAnEmptyFile)
{
    // A file of no bytes and one with a section but no keys must both lead to the defaults.
    for (const char* content : {"", "[Settings]\r\n"}) {
        std::string path = UseProfile("Korvalo.ini");
        IniFlush(nullptr);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fputs(content, f);
        fclose(f);
        // The file was just written with fopen, behind the INI engine. In the Win32 function of
        // this form, three nulls and a path drop the cached copy of that file.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
        CMainFrame frame;
        // Values no default would give, so that a row the loader skips shows.
        frame.m_nTabSize = frame.m_nAllowMC = frame.m_nImgDown = -77;
        frame.m_strBGColor = frame.m_strCSE2 = "stale";
        g_bKillPop = g_bConfirmCloseAll = 77;
        LoadAllSteps(&frame);
        SettingsSnapshot held = TakeSettingRows(&frame, ~0u);
        for (const SettingValue& value : held.values) {
            const SettingRow& row = *value.pRow;
            // LoadAllSteps starts at step 1 in both phases, so a row with step 0 or without a read
            // phase still holds whatever it held before.
            if (!(row.nRead & (ReadAtLoad | ReadAtFinish)) || row.nStep == 0)
                continue;
            if (row.type == SettingType::String)
                EXPECT_EQ(value.strValue, row.lpszDefault) << row.key;
            else
                EXPECT_EQ(value.nValue, row.nDefault) << row.section << "/" << row.key;
        }
    }
}

TEST_F(SettingsTest, SaveWritesBackWhatWasReadAndLeavesTheSideBarWidthAlone)
{
    std::string path = UseFixture();
    CMainFrame frame;
    LoadAllSteps(&frame);
    // TakeSettingsSnapshot has no frame parameter; the frame to save is handed over through this
    // global.
    g_pMainFrame = &frame;
    ASSERT_TRUE(CPellbrookApp::WriteSettings(theApp.TakeSettingsSnapshot()));
    IniFlush(nullptr);

    size_t nCount = 0;
    const SettingRow* const* rows = SettingRows(nCount);
    int nCompared = 0;
    for (size_t i = 0; i < nCount; i++) {
        const SettingRow& row = *rows[i];
        std::string before, after;
        // Read from the original fixture, because the copy at path has been overwritten by the
        // save.
        bool bBefore = RawValue(row, kFixture, before);
        bool bAfter = RawValue(row, path, after);
        // Rows are compared by address, which works because the table holds pointers to the
        // Settings objects. TabSize is left out since its text has no digits: it loads as 20 and
        // is saved as 20, as checked below.
        if (!bBefore || &row == &Settings::TabSize)
            continue;
        nCompared++;
        EXPECT_TRUE(bAfter) << row.key;
        EXPECT_EQ(after, before) << row.section << "/" << row.key;
    }
    // Keeps the loop from passing without comparing anything. A further key in the fixture that a
    // row names and the save keeps raises this number.
    EXPECT_EQ(nCompared, 16);
    std::string value;
    ASSERT_TRUE(RawValue(Settings::TabSize, path, value));
    EXPECT_EQ(value, "20");
    ASSERT_TRUE(RawValue(Settings::LockToolbar, path, value)) << "a saved key the file lacked";
    EXPECT_EQ(value, "0");
    EXPECT_FALSE(RawValue(Settings::ShowTrayIcon, path, value)) << "not a key the save writes";
}

TEST_F(SettingsTest, ASaveThatCannotWriteTheFileSaysSo)
{
    UseProfile("no such folder\\Korvalo.ini");
    CMainFrame frame;
    EXPECT_FALSE(CPellbrookApp::WriteSettings(TakeSettingRows(&frame, WrittenBySave)));
    IniFlush(nullptr);
}

TEST_F(SettingsTest, AFailedSaveOnEitherThreadIsToldInTheStatusBar)
{
    // The host's frame is used here because it records status texts in m_pageCalls, which a plain
    // CMainFrame does not offer.
    CTestMainFrame* pFrame = HtmlViewTestHost::MainFrame();
    g_pMainFrame = pFrame;
    CString strMessage;
    ASSERT_TRUE(strMessage.LoadString(IDS_SETTINGS_SAVE_FAILED));
    const std::vector<std::string> told = {"Status " + std::string(strMessage)};
    // The failing profile must give exactly one message per save, and the writable one none.
    // ResetHooks comes before both saves so that their calls are not added up.
    for (const char* pszProfile : {"no such folder\\Korvalo.ini", "Korvalo.ini"}) {
        bool bFails = std::strchr(pszProfile, '\\') != nullptr;
        UseProfile(pszProfile);
        pFrame->ResetHooks();
        theApp.SaveSettings();
        EXPECT_EQ(pFrame->m_pageCalls, bFails ? told : std::vector<std::string>()) << pszProfile;

        pFrame->ResetHooks();
        theApp.StartSettingsSave();
        theApp.WaitForSettingsSave();
        EXPECT_EQ(pFrame->m_pageCalls, bFails ? told : std::vector<std::string>()) << pszProfile << " in the background";
    }
    IniFlush(nullptr);
}

TEST_F(SettingsTest, TheBackgroundSaveWritesItsCopyWhileTheFrameChanges)
{
    std::string path = UseFixture();
    CMainFrame frame;
    LoadAllSteps(&frame);
    frame.m_nTabSize = 33;
    frame.m_strBGColor = "#AABBCC";
    g_pMainFrame = &frame;
    theApp.StartSettingsSave();
    // The frame changes while the save runs, up to 20000 times. A save reading the live frame
    // could store a passing value such as 5 and "#000005"; the expected 33 and "#AABBCC" were set
    // before the start.
    for (int i = 0; i < 20000 && theApp.IsSettingsSaveRunning(); i++) {
        frame.m_nTabSize = i;
        frame.m_strBGColor.Format("#%06d", i);
    }
    theApp.WaitForSettingsSave();
    EXPECT_FALSE(theApp.IsSettingsSaveRunning());
    IniFlush(nullptr);
    std::string value;
    ASSERT_TRUE(RawValue(Settings::TabSize, path, value));
    EXPECT_EQ(value, "33");
    ASSERT_TRUE(RawValue(Settings::BGColor, path, value));
    EXPECT_EQ(value, "#AABBCC");
}

} // namespace
