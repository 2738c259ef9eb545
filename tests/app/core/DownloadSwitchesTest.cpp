/*
 * Passes stored texts to DownloadSwitchOn and expects off only for "no", in small or capital
 * letters; missing, empty, longer or unknown texts leave the switch on.
 */
#include "app/core/DownloadSwitches.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadSwitchesTest, OnlyAStoredNoTurnsASwitchOff)
{
    const struct {
        const char* pszStored;  // nullptr: the value is missing
        bool bOn;
    } cases[] = {
        {nullptr, true},  // a fresh profile
        {"yes", true},
        {"no", false},
        {"NO", false},
        {"No", false},
        {"maybe", true},
        {"", true},
        {"n", true},
        {"none", true},
        {"no ", true},
        {"yes\0no", true},
    };
    // As a C string, "yes\0no" ends after "yes".
    for (const auto& c : cases)
        EXPECT_EQ(c.bOn, DownloadSwitchOn(c.pszStored)) << (c.pszStored ? c.pszStored : "<missing>");
}

} // namespace
