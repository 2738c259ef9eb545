/*
 * Adds pages to group files with AddToGroupFile and checks both its result and the exact bytes
 * left in the file. A page already present is not added again, and a new one takes the first free
 * index. Most tests write a starting file into the test folder, make the call, then read the file
 * back raw, through ReadGroupMenuMembers or through IniReadString.
 */
#include "app/core/GroupFileAppend.h"

#include "UtilityTestFolder.h"

#include "base/IniProfile.h"
#include "favorites/core/GroupFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AddToGroupFileTest : public UtilityTestFolder {};

TEST_F(AddToGroupFileTest, AppendsANewMemberWritingStateAndDownloadOnlyWhenNotDefault)
{
    // The added lines below carry index 3, so this fixture must keep indexes 0 to 2 taken and 3
    // free.
    const std::string group = ReadUtilityFixture("Group.cgp");
    ASSERT_FALSE(group.empty());
    struct Case {
        const char* name;
        const char* member;
        const char* url;
        // TRUE is the default and leaves no line; FALSE is written as state3=0. The state plays no
        // part in finding a duplicate.
        BOOL state;
        // -1 stands for no download value and writes no line. Other values are written as
        // unsigned, so -2 becomes 4294967294, and 2415919104 is held here as the negative int with
        // the same 32 bits.
        int download;
        BOOL expected;
        std::string appended;   // the lines the file gains
    } cases[] = {
        {"same page, no download value", "Home", "http://home/", TRUE, -1, FALSE, ""},
        {"same page and download value", "News", "http://news/", TRUE, 4, FALSE, ""},
        {"a download value past INT_MAX reads back the same", "Big", "http://big/", TRUE, (int)2415919104u, FALSE,
         ""},
        {"duplicate whatever the state", "Home", "http://home/", FALSE, -1, FALSE, ""},
        {"same page, other download value", "News", "http://news/", TRUE, -1, TRUE,
         "name3=News\r\nurl3=http://news/\r\n"},
        {"same address, other name", "Start", "http://home/", TRUE, -1, TRUE,
         "name3=Start\r\nurl3=http://home/\r\n"},
        {"address differs in case", "Home", "http://HOME/", TRUE, -1, TRUE,
         "name3=Home\r\nurl3=http://HOME/\r\n"},
        {"not selected, with a download value", "New", "http://new/", FALSE, 16, TRUE,
         "name3=New\r\nurl3=http://new/\r\nstate3=0\r\ndownload3=16\r\n"},
        {"negative download value as unsigned", "Neg", "http://neg/", TRUE, -2, TRUE,
         "name3=Neg\r\nurl3=http://neg/\r\ndownload3=4294967294\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case keeps a member added by one case from turning the next
        // into a duplicate.
        std::string file = "group" + std::to_string(++n) + ".cgp";
        Write(file, group);
        EXPECT_EQ(AddToGroupFile(c.member, c.url, c.state, c.download, S(file).c_str()), c.expected);
        // Comparing the whole file shows that the old lines stay byte for byte, and that a refused
        // duplicate writes nothing.
        EXPECT_EQ(Read(file), group + c.appended);
    }
}

TEST_F(AddToGroupFileTest, TheNewMemberTakesTheFirstIndexWithoutNameOrAddress)
{
    Write("gap.cgp", ReadUtilityFixture("GroupGap.cgp"));
    EXPECT_TRUE(AddToGroupFile("Page", "http://page/", TRUE, -1, S("gap.cgp").c_str()));
    // Index 1 is free between members 0 and 2, so the page goes there and not to 3. The url1 line
    // lands at the end of the section, so keys need not stand in index order.
    EXPECT_EQ(Read("gap.cgp"),
              "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=Page\r\nname2=C\r\nurl2=http://c/\r\nurl1=http://page/\r\n");
}

TEST_F(AddToGroupFileTest, LeftoverStateAndDownloadKeysOfTheNewIndexDoNotStickToThePage)
{
    // A hand-edited file can hold keys of a member whose name and address are gone.
    struct Case {
        const char* name;
        const char* leftovers;
        BOOL state;
        int download;
    } cases[] = {
        {"a state of 0", "state1=0\r\n", TRUE, -1},
        {"a state that reads as 0", "state1=no\r\n", TRUE, -1},
        {"a download value", "download1=7\r\n", TRUE, -1},
        {"both, the page not selected", "state1=1\r\ndownload1=7\r\n", FALSE, -1},
        {"both, the page with its own download value", "state1=0\r\ndownload1=7\r\n", TRUE, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = "leftover" + std::to_string(++n) + ".cgp";
        Write(file, std::string("[Group]\r\nname0=A\r\nurl0=http://a/\r\n") + c.leftovers);
        ASSERT_TRUE(AddToGroupFile("Page", "http://page/", c.state, c.download, S(file).c_str()));
        // Reading the members back, instead of comparing bytes, leaves it open whether a stale key
        // is deleted or overwritten; what counts is the state and download value a reader gets.
        std::vector<GroupEntry> members = ReadGroupMenuMembers(S(file).c_str());
        // Must stop the case on failure, since members[1] is read next.
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members[1].strUrl, "http://page/");
        EXPECT_EQ(members[1].bSelected, c.state);
        EXPECT_EQ(members[1].nDownload, c.download);
    }
}

TEST_F(AddToGroupFileTest, ANewFileGetsTheGroupSection)
{
    EXPECT_TRUE(AddToGroupFile("One", "http://one/", TRUE, -1, S("new.cgp").c_str()));
    EXPECT_EQ(Read("new.cgp"), "[Group]\r\nname0=One\r\nurl0=http://one/\r\n");
}

TEST_F(AddToGroupFileTest, AddressesAreComparedWholeHoweverLong)
{
    // The address has 3015 characters, so a comparison of shortened copies would take it and the
    // one ending in "b" for the same page.
    const std::string longUrl = "http://host/?q=" + std::string(3000, 'a');
    Write("long.cgp", "[Group]\r\nname0=Long\r\nurl0=" + longUrl + "\r\n");
    EXPECT_FALSE(AddToGroupFile("Long", longUrl.c_str(), TRUE, -1, S("long.cgp").c_str()));
    EXPECT_TRUE(AddToGroupFile("Long", (longUrl + "b").c_str(), TRUE, -1, S("long.cgp").c_str()))
        << "differs only past 2047 characters";
    // A TRUE result alone would not show a cut on writing, so the stored address is read back and
    // compared in full.
    std::string url1;
    IniReadString("Group", "url1", url1, S("long.cgp").c_str());
    EXPECT_EQ(url1, longUrl + "b");
}

TEST_F(AddToGroupFileTest, AFileThatCannotBeWrittenIsAFailure)
{
    EXPECT_FALSE(AddToGroupFile("One", "http://one/", TRUE, -1, S("no such folder\\g.cgp").c_str()));
    // The failed call must not create the missing folder on its way.
    EXPECT_FALSE(Exists("no such folder"));
}

} // namespace
