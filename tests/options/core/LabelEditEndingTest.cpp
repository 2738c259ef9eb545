// The end of a list item's label edit: Esc keeps the old text, Enter and
// focus loss commit, whatever text the list hands over.
#include "options/core/LabelEditEnding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const unsigned kTab = 0x09;
const unsigned kLetterA = 0x41;

TEST(LabelEditEnding, TheKeysBeforeTheEndDecideWhetherTheTextIsKept)
{
    const struct {
        const char* name;
        std::vector<unsigned> keys;
        bool bCommit;
    } cases[] = {
        {"focus loss, no key", {}, true},
        {"typing then focus loss", {kLetterA, kLetterA}, true},
        {"Enter", {kLetterA, kLabelEditKeyReturn}, true},
        {"Esc", {kLetterA, kLabelEditKeyEscape}, false},
        {"Tab away", {kTab}, true},
        // A key that reaches the edit after Esc (its auto-repeat) does not undo the cancel.
        {"Esc then a letter", {kLabelEditKeyEscape, kLetterA}, false},
    };
    for (const auto& c : cases) {
        CLabelEditEnding ending;
        ending.Begin();
        for (unsigned vk : c.keys)
            ending.OnKeyDown(vk);
        EXPECT_EQ(ending.End(), c.bCommit) << c.name;
        EXPECT_FALSE(ending.IsEditing()) << c.name;
    }
}

TEST(LabelEditEnding, AnEscOfOneEditDoesNotReachTheNext)
{
    CLabelEditEnding ending;
    ending.Begin();
    ending.OnKeyDown(kLabelEditKeyEscape);
    EXPECT_FALSE(ending.End());
    // Keys outside an edit are the dialog's and note nothing.
    ending.OnKeyDown(kLabelEditKeyEscape);
    ending.Begin();
    EXPECT_TRUE(ending.End());
    // An end without a begin seen (a second end notification) commits the text it carries.
    EXPECT_TRUE(ending.End());
}

TEST(LabelEditEnding, OnlyAnActiveEditTakesEscAndEnterFromTheDialog)
{
    CLabelEditEnding ending;
    EXPECT_FALSE(ending.TakesKey(kLabelEditKeyEscape));
    EXPECT_FALSE(ending.TakesKey(kLabelEditKeyReturn));
    ending.Begin();
    EXPECT_TRUE(ending.TakesKey(kLabelEditKeyEscape));
    EXPECT_TRUE(ending.TakesKey(kLabelEditKeyReturn));
    EXPECT_FALSE(ending.TakesKey(kTab));
    EXPECT_FALSE(ending.TakesKey(kLetterA));
    ending.End();
    EXPECT_FALSE(ending.TakesKey(kLabelEditKeyEscape));
}

} // namespace
