// The group file's read rules: what the menus list and what opening a group
// opens from the same keys, the folder scan, and which members are programs
// that need the user's consent.
#include "favorites/core/GroupFile.h"

#include "app/core/UtilityTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The base class supplies the folder and the helpers Write, S and Sys; nothing is added here.
class GroupFileTest : public UtilityTestFolder {};

// Puts a member list on one line, so that order, count and fields are checked by one comparison.
// An empty list gives an empty string, and a member without a name starts with a comma.
std::string Describe(const std::vector<GroupEntry>& members)
{
    std::string s;
    for (const GroupEntry& m : members) {
        if (!s.empty())
            s += " | ";
        s += std::string((LPCTSTR)m.strName) + "," + (LPCTSTR)m.strUrl + "," + (m.bSelected ? "on" : "off") + "," +
             std::to_string(m.nDownload);
    }
    return s;
}

TEST_F(GroupFileTest, MenusAndOpeningWalkTheMembersByTheirOwnStops)
{
    // The menu ends at the first member that lacks a name or an address, selected or not. Opening
    // looks at the state first: a member with state 0 is passed over, and the walk ends at the
    // first selected one without an address. With url1 missing and state1=0 the menu therefore
    // shows A alone, while opening goes on from A to C. A missing state key means selected, a
    // missing download key -1. Stored download values are unsigned but land in a signed field, so
    // 4294967294 reads as -2.
    struct Case {
        const char* name;
        const char* text;
        const char* menu;   // name,url,selected,download per member
        const char* open;   // names are not read when opening
    } cases[] = {
        {"member 1 not selected: listed, not opened",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=B\r\nurl1=http://b/\r\nstate1=0\r\nname2=C\r\nurl2=http://c/\r\n",
         "A,http://a/,on,-1 | B,http://b/,off,-1 | C,http://c/,on,-1", ",http://a/,on,-1 | ,http://c/,on,-1"},
        {"no url2: both stop after member 1",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=B\r\nurl1=http://b/\r\nname2=C\r\nname3=D\r\nurl3=http://d/\r\n",
         "A,http://a/,on,-1 | B,http://b/,on,-1", ",http://a/,on,-1 | ,http://b/,on,-1"},
        {"a member not selected is passed over without its address",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=B\r\nstate1=0\r\nname2=C\r\nurl2=http://c/\r\n",
         "A,http://a/,on,-1", ",http://a/,on,-1 | ,http://c/,on,-1"},
        {"a member without a name ends the menu, not the opening",
         "[Group]\r\nurl0=http://a/\r\nname1=B\r\nurl1=http://b/\r\n", "",
         ",http://a/,on,-1 | ,http://b/,on,-1"},
        {"download values, unsigned as stored",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\ndownload0=144\r\nname1=B\r\nurl1=http://b/\r\n"
         "download1=4294967295\r\nname2=C\r\nurl2=http://c/\r\ndownload2=4294967294\r\n",
         "A,http://a/,on,144 | B,http://b/,on,-1 | C,http://c/,on,-2",
         ",http://a/,on,144 | ,http://b/,on,-1 | ,http://c/,on,-2"},
        {"names of section and keys without regard to case, quotes removed",
         "[group]\r\nNAME0=\"Quoted\"\r\nUrl0=http://a/\r\nSTATE0=0\r\n", "Quoted,http://a/,off,-1", ""},
        {"other sections are not members", "[Other]\r\nname0=A\r\nurl0=http://a/\r\n", "", ""},
        {"an empty file", "", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case, g1.cgp, g2.cgp and on, so no case can read another's
        // text.
        std::string file = "g" + std::to_string(++n) + ".cgp";
        Write(file, c.text);
        EXPECT_EQ(Describe(ReadGroupMenuMembers(S(file).c_str())), c.menu);
        EXPECT_EQ(Describe(ReadGroupOpenMembers(S(file).c_str())), c.open);
    }
}

TEST_F(GroupFileTest, AnUnreadableFileHasNoMembers)
{
    EXPECT_TRUE(ReadGroupMenuMembers(S("missing.cgp").c_str()).empty());
    EXPECT_TRUE(ReadGroupOpenMembers(S("missing.cgp").c_str()).empty());
    // A folder in the file's place.
    std::filesystem::create_directory(Sys("folder.cgp"));
    EXPECT_TRUE(ReadGroupOpenMembers(S("folder.cgp").c_str()).empty());
}

TEST_F(GroupFileTest, TheDialogListsMembersUpToTheFirstWithoutAName)
{
    // A missing address does not end this list, unlike the menu's, so member 1 is shown with an
    // empty one. Member 2 has an address but no name; the walk stops there and member 3 is not
    // reached.
    Write("d.cgp", "[Group]\r\nname0=A\r\nurl0=http://a/\r\n"
                   "name1=No address\r\nstate1=0\r\ndownload1=144\r\n"
                   "url2=http://nameless/\r\nname3=Never\r\nurl3=http://never/\r\n");
    EXPECT_EQ(Describe(ReadGroupDialogMembers(S("d.cgp").c_str())), "A,http://a/,on,-1 | No address,,off,144");
    EXPECT_TRUE(ReadGroupDialogMembers(S("missing.cgp").c_str()).empty());
}

TEST_F(GroupFileTest, AMemberIsHeldOnlyWithTheSameNameAddressAndDownloadValue)
{
    const std::string longUrl = "http://host/?q=" + std::string(3000, 'a');
    Write("g.cgp", "[Group]\r\nname0=A\r\nurl0=http://a/\r\n"
                   "name1=B\r\nurl1=http://b/\r\ndownload1=16\r\nstate1=0\r\n"
                   "name2=Long\r\nurl2=" + longUrl + "\r\n"
                   "name3=No address\r\n"
                   "name4=After\r\nurl4=http://after/\r\n");
    // Name and address compare with case. A has no download key, so it is held with -1 and not
    // with 16. B is held although state1=0, so the selection plays no part. The long address must
    // be given whole: its first 2048 characters do not match. After is not found because member 3
    // has no address and the walk ends there.
    struct Case {
        const char* name;
        std::string url;
        int download;
        BOOL held;
    } cases[] = {
        {"A", "http://a/", -1, TRUE},
        {"a", "http://a/", -1, FALSE},
        {"A", "http://A/", -1, FALSE},
        {"A", "http://a/", 16, FALSE},
        {"B", "http://b/", 16, TRUE},
        {"B", "http://b/", -1, FALSE},
        {"Long", longUrl, -1, TRUE},
        {"Long", longUrl.substr(0, 2048), -1, FALSE},
        {"After", "http://after/", -1, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupFileHasMember(S("g.cgp").c_str(), c.name, c.url.c_str(), c.download), c.held)
            << c.name << " " << c.url.size() << " " << c.download;
    EXPECT_FALSE(GroupFileHasMember(S("missing.cgp").c_str(), "A", "http://a/", -1));
}

TEST_F(GroupFileTest, AddressesAreCutAt2048Characters)
{
    const std::string longUrl = "http://host/?q=" + std::string(3000, 'a');
    Write("long.cgp", "[Group]\r\nname0=Long\r\nurl0=" + longUrl + "\r\n");
    std::vector<GroupEntry> menu = ReadGroupMenuMembers(S("long.cgp").c_str());
    std::vector<GroupEntry> open = ReadGroupOpenMembers(S("long.cgp").c_str());
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(std::string((LPCTSTR)menu[0].strUrl), longUrl.substr(0, 2048));
    EXPECT_EQ(std::string((LPCTSTR)open[0].strUrl), longUrl.substr(0, 2048));
}

TEST_F(GroupFileTest, TheScanListsGroupFilesOnlyAndAtMost255)
{
    Write("Work.cgp", "");
    Write("News.CGP", "");
    Write("notes.txt", "");
    Write("Work.cgp.bak", "");
    std::filesystem::create_directory(Sys("Folder.cgp"));
    // The extension counts without regard to case. A folder named like a group file is left out.
    std::vector<CString> names = ListGroupFiles(m_folder.string().c_str());
    std::vector<std::string> sorted;
    for (const CString& s : names)
        sorted.push_back((LPCTSTR)s);
    // The scan's order is not part of the rule, so the names are sorted before the comparison.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"News.CGP", "Work.cgp"}));
    // With or without the trailing backslash.
    EXPECT_EQ(ListGroupFiles((m_folder.string() + "/").c_str()).size(), 2u);

    // With the two files from above, 262 group files are there, seven more than the list may hold.
    for (int i = 0; i < 260; i++)
        Write("g" + std::to_string(i) + ".cgp", "");
    EXPECT_EQ(ListGroupFiles(m_folder.string().c_str()).size(), 255u);
    EXPECT_TRUE(ListGroupFiles(S("no such folder").c_str()).empty());
    EXPECT_TRUE(ListGroupFiles("").empty());
}

TEST(GroupRules, MenuTexts)
{
    // The number is the index plus one, and just the last extension is dropped: a.b.cgp at index
    // 254 gives 255. a.b, the highest number a scan of 255 files can reach.
    struct Case {
        int group;
        const char* file;
        const char* text;
    } cases[] = {
        {0, "Work.cgp", "1. Work"},
        {9, "News.CGP", "10. News"},
        {254, "a.b.cgp", "255. a.b"},
        {1, ".cgp", "2. "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string((LPCTSTR)GroupMenuText(c.group, c.file)), c.text) << c.file;
}

// Drive Z: is a network share mapped to a letter, the others are local.
BOOL ZIsMapped(char chDrive)
{
    // Passed to IsRemoteProgram as its drive question, so the answers do not depend on the drives
    // of the machine that runs the test. Addresses contain the letter in both cases.
    return chDrive == 'Z' || chDrive == 'z';
}

TEST(GroupRules, ProgramsAndWhereTheyLie)
{
    struct Case {
        const char* address;
        BOOL program;
        BOOL remote;
    } cases[] = {
        {"C:\\Tools\\run.exe", TRUE, FALSE},
        {"C:/Tools/RUN.EXE", TRUE, FALSE},
        {"D:\\Tools\\run.Exe", TRUE, FALSE},
        {"D:\\Tools\\run.eXE", TRUE, FALSE},
        {"D:\\Tools\\run.exe.txt", FALSE, FALSE},
        {"D:\\Tools\\runexe", FALSE, FALSE},
        {"tools\\run.exe", TRUE, FALSE},
        {".\\run.exe", TRUE, FALSE},
        {"%WINDIR%\\notepad.exe", TRUE, FALSE},
        {"file:///C:/Tools/run.exe", TRUE, FALSE},
        {"file://localhost/C:/Tools/run.exe", TRUE, FALSE},
        {"file:C:\\Tools\\run.exe", TRUE, FALSE},
        {"Z:\\x.exe", TRUE, TRUE},
        {"z:/x.EXE", TRUE, TRUE},
        {"Z:x.exe", TRUE, TRUE},
        {"file:///Z:/x.exe", TRUE, TRUE},
        {"file://localhost/Z:/x.exe", TRUE, TRUE},
        {"file:Z:\\x.exe", TRUE, TRUE},
        {"Y:\\x.exe", TRUE, FALSE},
        {"\\\\server\\share\\run.exe", TRUE, TRUE},
        {"//server/share/run.exe", TRUE, TRUE},
        {"file://server/share/run.exe", TRUE, TRUE},
        {"FILE://server/share/run.exe", TRUE, TRUE},
        {"file:////server/share/run.exe", TRUE, TRUE},
        {"file:\\\\server\\share\\run.exe", TRUE, TRUE},
        {"http://example.test/setup.exe", TRUE, TRUE},
        {"ftp://example.test/setup.EXE", TRUE, TRUE},
        {"http://example.test/page.html", FALSE, TRUE},
        {"exe", FALSE, FALSE},
        {".exe", TRUE, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsGroupProgram(c.address), c.program) << c.address;
        EXPECT_EQ(IsRemoteProgram(c.address, ZIsMapped), c.remote) << c.address;
    }
}

} // namespace
