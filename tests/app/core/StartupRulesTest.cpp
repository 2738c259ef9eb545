/*
 * Checks the decisions made while the program starts: which pages to open first, how the start
 * argument and the folders are resolved, whether a registration switch was given, and which window
 * place and filters to restore. Most tests run a table of inputs through one function and print
 * the inputs when a case fails. The tests of shortcuts and saved pages read small files from the
 * test data folder. The recovery tests write their own files into a temporary folder, because the
 * function they call moves and replaces files there.
 */
#include "app/core/StartupRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const CString kData = KORVALO_TEST_DATA "/app/";

// The first four fields are the arguments of ChooseFirstPages in call order. The order of
// precedence is argument, then crash, then mode, and a crash counts only when bFirstInstance and
// bWasRunning are both set.
struct FirstPagesCase {
    bool bHasArgument;
    bool bFirstInstance;
    bool bWasRunning;
    int nStartupMode;
    FirstPages expected;
};

TEST(StartupRulesTest, FirstPagesFollowArgumentCrashThenMode)
{
    const FirstPagesCase cases[] = {
        // The start-up mode table.
        {false, true, false, 0, FirstPages::BlankPage},
        {false, true, false, 1, FirstPages::HomePage},
        {false, true, false, 2, FirstPages::PageManager},
        {false, true, false, 3, FirstPages::ReopenLastVisit},
        {false, true, false, 4, FirstPages::OpenFavorites},
        {false, true, false, 5, FirstPages::OpenGroup},
        {false, true, false, 6, FirstPages::Nothing},
        {false, true, false, 7, FirstPages::Nothing},
        {false, true, false, -1, FirstPages::Nothing},
        // A crash of the last run, seen by the first copy, replaces any mode.
        {false, true, true, 0, FirstPages::CrashRecovery},
        {false, true, true, 6, FirstPages::CrashRecovery},
        // A later copy finds "Running" set by the copy that runs: no recovery.
        {false, false, true, 3, FirstPages::ReopenLastVisit},
        {false, false, true, 6, FirstPages::Nothing},
        // An argument wins over both.
        {true, true, true, 3, FirstPages::Argument},
        {true, false, false, 1, FirstPages::Argument},
    };
    for (const FirstPagesCase& c : cases) {
        EXPECT_EQ(ChooseFirstPages(c.bHasArgument, c.bFirstInstance, c.bWasRunning, c.nStartupMode), c.expected)
            << "argument " << c.bHasArgument << ", first " << c.bFirstInstance << ", running " << c.bWasRunning
            << ", mode " << c.nStartupMode;
    }
}

// Mode 0 opens a blank page already and mode 6 is meant to open nothing, so neither gets an extra
// one. An unknown mode such as 9 does get it, although ChooseFirstPages opens nothing for unknown
// modes.
TEST(StartupRulesTest, KeepOnePageAddsBlankExceptForBlankAndNothingModes)
{
    const struct {
        bool bKeepOnePage;
        int nMode;
        bool expected;
    } cases[] = {
        {true, 0, false}, {true, 1, true}, {true, 2, true}, {true, 3, true},
        {true, 5, true},  {true, 6, false}, {true, 9, true}, {false, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnePageOpensBlank(c.bKeepOnePage, c.nMode), c.expected) << c.bKeepOnePage << " " << c.nMode;
}

// Just the ending decides, and the file is not looked at. ".url" by itself is long enough, while
// "url" is shorter than four characters and must be refused without reading before its start.
TEST(StartupRulesTest, InternetShortcutIsTheLastFourCharactersInAnyCase)
{
    const struct {
        const char* path;
        bool expected;
    } cases[] = {
        {"C:\\Favorites\\Page.url", true},
        {"C:\\Favorites\\Page.URL", true},
        {"Page.Url", true},
        {".url", true},
        {"url", false},
        {"http://host/page.url.htm", false},
        {"C:\\Favorites\\Page.urlx", false},
        {"C:\\Favorites\\Page url", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInternetShortcutPath(c.path), c.expected) << c.path;
}

TEST(StartupRulesTest, StartArgumentOfAShortcutIsItsAddress)
{
    EXPECT_STREQ(ResolveStartArgument(kData + "Shortcut.URL"), "http://shortcut.example/page.htm");
    // A shortcut without an address, or one that is not there, gives nothing to open.
    EXPECT_STREQ(ResolveStartArgument(kData + "NoAddress.url"), "");
    // A missing shortcut gives an empty text, not its own path, so the caller does not try to open
    // the .url file as a page.
    EXPECT_STREQ(ResolveStartArgument(kData + "Missing.url"), "");
    // Anything else is opened as it is.
    EXPECT_STREQ(ResolveStartArgument("http://host/a.url.htm"), "http://host/a.url.htm");
    // This file exists in the test data, but its ending is not .url, so the path comes back
    // unread.
    EXPECT_STREQ(ResolveStartArgument(kData + "LastVisitGap.ini"), kData + "LastVisitGap.ini");
}

TEST(StartupRulesTest, FoldersResolveAgainstTheProgramFolder)
{
    // The closing backslash is kept, which is why the joins below add none.
    EXPECT_STREQ(ProgramFolderOf("C:\\Program Files\\Korvalo\\Korvalo.exe"), "C:\\Program Files\\Korvalo\\");
    EXPECT_STREQ(ProgramFolderOf("Korvalo.exe"), "");

    const CString strAppDir = "C:\\Korvalo\\";
    EXPECT_STREQ(ResolveProgramRelative(".\\groups\\", strAppDir), "C:\\Korvalo\\groups\\");
    EXPECT_STREQ(ResolveProgramRelative(".\\", strAppDir), "C:\\Korvalo\\");
    // Anything else, a full path on another drive among them, stays as it is.
    EXPECT_STREQ(ResolveProgramRelative("D:\\Groups\\", strAppDir), "D:\\Groups\\");
    // Only a dot followed directly by a backslash is replaced. Here the second character is
    // another dot, so the text stays.
    EXPECT_STREQ(ResolveProgramRelative("..\\groups\\", strAppDir), "..\\groups\\");
    EXPECT_STREQ(ResolveProgramRelative("./groups/", strAppDir), "./groups/");
    EXPECT_STREQ(ResolveProgramRelative(".", strAppDir), ".");
}

// A switch is one '/' or '-' followed by exactly the word, in any case. Other arguments,
// "-Embedding" among them, are passed over and the search goes on.
TEST(StartupRulesTest, OnlyWholeSwitchArgumentsRegister)
{
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        RegistrationSwitch expected;
    } cases[] = {
        {{"/RegServer"}, RegistrationSwitch::RegServer},
        {{"-regserver"}, RegistrationSwitch::RegServer},
        {{"/UNREGSERVER"}, RegistrationSwitch::UnregServer},
        {{"-UnregServer"}, RegistrationSwitch::UnregServer},
        {{"http://host/page.htm", "/RegServer"}, RegistrationSwitch::RegServer},
        // The first switch that names either wins.
        {{"/UnregServer", "/RegServer"}, RegistrationSwitch::UnregServer},
        {{"-Embedding", "/RegServer"}, RegistrationSwitch::RegServer},
        // Addresses and files that contain the words are opened, never obeyed.
        {{"http://host/UnregServer"}, RegistrationSwitch::None},
        {{"http://host/-/RegServer"}, RegistrationSwitch::None},
        {{"C:\\pages\\RegServer"}, RegistrationSwitch::None},
        {{"RegServer"}, RegistrationSwitch::None},
        {{"/RegServerX"}, RegistrationSwitch::None},
        {{"//RegServer"}, RegistrationSwitch::None},
        {{"/"}, RegistrationSwitch::None},
        {{}, RegistrationSwitch::None},
    };
    for (const auto& c : cases) {
        // Puts each argument in brackets for the failure message, so the borders between arguments
        // stay visible.
        std::string joined;
        for (const std::string& a : c.args)
            joined += "[" + a + "]";
        EXPECT_EQ(FindRegistrationSwitch(c.args), c.expected) << joined;
    }
}

TEST(StartupRulesTest, SavedPagesStopAtTheFirstGap)
{
    std::vector<SavedPage> pages = ReadSavedPages(kData + "LastVisitGap.ini");
    // Ends the test before pages[0] and pages[1] are read if the list is shorter.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_STREQ(pages[0].strUrl, "http://one.example/");
    EXPECT_FALSE(pages[0].bLocked);
    EXPECT_STREQ(pages[1].strUrl, "http://two.example/a?b=c");
    EXPECT_TRUE(pages[1].bLocked);
    EXPECT_TRUE(HasSavedPages(kData + "LastVisitGap.ini"));

    // An empty first address ends the list before it starts.
    EXPECT_TRUE(ReadSavedPages(kData + "LastVisitEmptyFirst.ini").empty());
    // HasSavedPages must agree with ReadSavedPages: a file that is there but yields no page counts
    // as having none.
    EXPECT_FALSE(HasSavedPages(kData + "LastVisitEmptyFirst.ini"));
    EXPECT_TRUE(ReadSavedPages(kData + "Missing.ini").empty());
    EXPECT_FALSE(HasSavedPages(kData + "Missing.ini"));
}

// Gives each test an empty folder of its own, named after the test, so tests of this fixture do
// not see each other's files.
class RecoverVisitingPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() / (std::string("kv-recover-") + info->name());
        // Clears what an interrupted earlier run may have left, since a stale Visiting.ini would
        // change the result.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The program's folders end in a separator.
        m_strUserDir = (m_dir.string() + (char)std::filesystem::path::preferred_separator).c_str();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the code under test runs.
    void Write(const char* name, const char* text) { std::ofstream(m_dir / name, std::ios::binary) << text; }
    // Returns a marker for an absent file, which keeps it apart from a file that exists but is
    // empty.
    std::string Read(const char* name)
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        if (!in)
            return "<missing>";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path m_dir;
    CString m_strUserDir;
};

// The old list is replaced, not merged, and Visiting.ini is gone afterwards, so the next start
// does not recover the same pages again.
TEST_F(RecoverVisitingPagesTest, VisitingPagesReplaceTheLastVisit)
{
    Write("LastVisit.ini", "[LastVisit]\r\nurl0=http://old.example/\r\n");
    Write("Visiting.ini", "[LastVisit]\r\nurl0=http://open.example/\r\n");
    RecoverVisitingPages(m_strUserDir);
    EXPECT_EQ(Read("LastVisit.ini"), "[LastVisit]\r\nurl0=http://open.example/\r\n");
    EXPECT_EQ(Read("Visiting.ini"), "<missing>");
    EXPECT_TRUE(HasSavedPages(m_strUserDir + "LastVisit.ini"));
}

TEST_F(RecoverVisitingPagesTest, WithoutVisitingPagesTheLastVisitIsKept)
{
    Write("LastVisit.ini", "[LastVisit]\r\nurl0=http://old.example/\r\n");
    RecoverVisitingPages(m_strUserDir);
    EXPECT_EQ(Read("LastVisit.ini"), "[LastVisit]\r\nurl0=http://old.example/\r\n");
}

TEST_F(RecoverVisitingPagesTest, VisitingPagesWithoutALastVisitAreMoved)
{
    Write("Visiting.ini", "[LastVisit]\r\nurl0=http://open.example/\r\n");
    RecoverVisitingPages(m_strUserDir);
    EXPECT_EQ(Read("LastVisit.ini"), "[LastVisit]\r\nurl0=http://open.example/\r\n");
    EXPECT_EQ(Read("Visiting.ini"), "<missing>");
}

// The top edge is accepted from -20 up to 1999, with -21 and 2000 just outside, and a width of 0
// is refused.
TEST(StartupRulesTest, SavedWindowRectNeedsWidthAndAScreenTop)
{
    const struct {
        int nTop;
        int nWidth;
        bool expected;
    } cases[] = {
        {50, 700, true}, {-20, 700, true}, {-21, 700, false}, {1999, 700, true},
        {2000, 700, false}, {3000, 700, false}, {50, 0, false}, {50, -5, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedWindowRectApplies(c.nTop, c.nWidth), c.expected) << c.nTop << " " << c.nWidth;
}

// The filters add up as bits: pop-up 1, address 2, dialog 4, flying 8. Address and flying give 2 +
// 8 = 10, and all four give 15. dwCurrent is returned only when all four are off; otherwise it has
// no influence, as the case with 15 stored and 1 expected shows.
TEST(StartupRulesTest, FiltersToRememberKeepTheLastSetThatWasOn)
{
    const struct {
        bool pop, url, dialog, flying;
        DWORD dwCurrent;
        DWORD expected;
    } cases[] = {
        {true, true, true, true, 0, 15},
        {true, false, false, false, 15, 1},
        {false, true, false, true, 0, 10},
        {false, false, true, false, 3, 4},
        // Everything off: the master switch turns the old set back on.
        {false, false, false, false, 6, 6},
        {false, false, false, false, 15, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FiltersToRemember(c.pop, c.url, c.dialog, c.flying, c.dwCurrent), c.expected)
            << c.pop << c.url << c.dialog << c.flying << " " << c.dwCurrent;
    }
}

} // namespace
