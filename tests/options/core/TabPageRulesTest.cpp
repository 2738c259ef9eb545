#include "options/core/TabPageRules.h"

#include <gtest/gtest.h>

namespace {

// A command list as the main menu fills it: "None" (0) first; one command
// is listed twice, as it is under two menus.
const std::vector<UINT> kMenuCommands = {0, 32772, 32773, 33100, 32772, 57600};

TEST(TabPageRules, BlankAreaListShowsTheStoredCommandAndOkKeepsWhatNoEntryHolds)
{
    const struct {
        const char* what;
        int nStored;
        int nPicked;      // -1: the user leaves the list alone
        int nShown;       // the entry the page opens on
        int nSaved;
    } cases[] = {
        {"stored command in the menu", 32773, -1, 2, 32773},
        {"listed twice: its first entry", 32772, -1, 1, 32772},
        {"None", 0, -1, 0, 0},
        {"command no menu holds any more", 41000, -1, -1, 41000},
        {"a -1 left by an older run", -1, -1, -1, -1},
        {"user picks an entry", 32773, 3, 2, 33100},
        {"user picks an entry over a lost command", 41000, 5, -1, 57600},
        {"user picks None", 41000, 0, -1, 0},
    };
    for (const auto& c : cases) {
        int nShown = FindCommandEntry(kMenuCommands, c.nStored);
        EXPECT_EQ(nShown, c.nShown) << c.what;
        int nSelected = c.nPicked >= 0 ? c.nPicked : nShown;
        EXPECT_EQ(CommandFromEntry(kMenuCommands, nSelected, c.nStored), c.nSaved) << c.what;
    }
}

TEST(TabPageRules, AnEmptyOrOddSelectionKeepsTheStoredCommand)
{
    // No menu at all (no entries), or a selection the list does not have.
    EXPECT_EQ(FindCommandEntry({}, 32772), -1);
    EXPECT_EQ(CommandFromEntry({}, -1, 32772), 32772);
    EXPECT_EQ(CommandFromEntry(kMenuCommands, (int)kMenuCommands.size(), 32772), 32772);
}

} // namespace
