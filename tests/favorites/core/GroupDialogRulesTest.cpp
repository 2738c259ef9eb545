// The group dialogs' rules without windows: default member and group names,
// the time-stamp name, the member dialog's OK and the group-name check.
#include "favorites/core/GroupDialogRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets a case list its texts as plain literals; Texts({}) means that no name is taken yet.
std::vector<CString> Texts(std::initializer_list<const char*> texts)
{
    std::vector<CString> result;
    for (const char* t : texts)
        result.emplace_back(t);
    return result;
}

TEST(GroupDialogRules, DefaultNamesTakeTheFirstFreeNumber)
{
    // texts holds the names already taken, and both rules search the same list. Blank names count
    // from 1; group names try the bare text first and then (1), (2) and so on. A name is taken
    // when the whole text agrees without regard to case, so BLANK1 blocks blank1 but blank1x does
    // not. A gap is filled: with blank2 alone taken, the answer is blank1.
    struct Case {
        std::vector<CString> texts;
        const char* blank;
        const char* group;
    } cases[] = {
        {Texts({}), "blank1", "New Group"},
        {Texts({"blank1", "New Group"}), "blank2", "New Group (1)"},
        {Texts({"BLANK1", "new group"}), "blank2", "New Group (1)"},
        {Texts({"blank2", "New Group (1)"}), "blank1", "New Group"},
        {Texts({"blank1", "blank2", "blank3", "New Group", "New Group (1)", "new group (2)"}), "blank4",
         "New Group (3)"},
        {Texts({"blank 1", "blank1x", "New Group(1)", "New Group x"}), "blank1", "New Group"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string((LPCTSTR)MakeBlankName(c.texts)), c.blank);
        EXPECT_EQ(std::string((LPCTSTR)MakeNewGroupName("New Group", c.texts)), c.group);
    }
}

TEST(GroupDialogRules, TheTimeNameHasTwoDigitsEach)
{
    // The clock's fields run month, day, hour, minute, second, so {6, 15, 14, 3, 9} gives
    // 06_15-14.03.09. The same text passes the group-name check further down, which would refuse a
    // colon.
    struct Case {
        GroupClock clock;
        const char* name;
    } cases[] = {
        {{6, 15, 14, 3, 9}, "06_15-14.03.09"},
        {{12, 31, 23, 59, 59}, "12_31-23.59.59"},
        {{1, 1, 0, 0, 0}, "01_01-00.00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string((LPCTSTR)GroupTimeName(c.clock)), c.name);
}

TEST(GroupDialogRules, OkNeedsAnAddressAndARequiredName)
{
    // required concerns the name alone; the address is needed in either case. Spaces and tabs
    // count as nothing, so a name of blanks fails when one is required.
    struct Case {
        const char* name;
        const char* url;
        bool required;
        bool ok;
    } cases[] = {
        {"", "", false, false},
        {"", "http://a/", false, true},
        {"", "http://a/", true, false},
        {"  \t", "http://a/", true, false},
        {" Mail", "http://a/", true, true},
        {"Mail", "", true, false},
        {"Mail", "   ", true, false},
        {"Mail", "   ", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupUrlOkEnabled(c.name, c.url, c.required), c.ok)
            << "'" << c.name << "' '" << c.url << "' " << c.required;
}

TEST(GroupDialogRules, GroupNamesMustBeFileNames)
{
    // Blanks alone are an empty name, but blanks around a bad character still report the
    // character. Line breaks are refused as well.
    struct Case {
        const char* name;
        GroupNameCheck check;
    } cases[] = {
        {"Work", GROUP_NAME_OK},
        {"06_15-14.03.09", GROUP_NAME_OK},
        {"New Group (1)", GROUP_NAME_OK},
        {"", GROUP_NAME_EMPTY},
        {"  ", GROUP_NAME_EMPTY},
        {"a:b", GROUP_NAME_BAD_CHARS},
        {"a\\b", GROUP_NAME_BAD_CHARS},
        {"a/b", GROUP_NAME_BAD_CHARS},
        {"a*", GROUP_NAME_BAD_CHARS},
        {"a?", GROUP_NAME_BAD_CHARS},
        {"\"a\"", GROUP_NAME_BAD_CHARS},
        {"<a>", GROUP_NAME_BAD_CHARS},
        {"a|b", GROUP_NAME_BAD_CHARS},
        {"a\r\nb", GROUP_NAME_BAD_CHARS},
        {" : ", GROUP_NAME_BAD_CHARS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckGroupName(c.name), c.check) << c.name;
}

} // namespace
