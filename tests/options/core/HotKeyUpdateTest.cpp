/*
 * Plays an options page's hot key control through CHotKeyUpdate, with a fake registrar in place of
 * the system. Each update object starts from the key that was in force when the page opened.
 * Update and AnswerClear change the registration at once, Cancel brings the opening key back, and
 * KeyToStore tells whether OK has a new key to write. A combination without a key takes effect
 * only after AskClear and a Yes through AnswerClear.
 */
#include "options/core/HotKeyUpdate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Single bits, so one number holds a set of them: kCtrl | kAlt is 3.
const unsigned kAlt = 1, kCtrl = 2, kShift = 4;

// The system's registration as the window sees it: one show/hide key at a
// time, and keys other programs hold.
class CFakeRegistrar : public IShowHideRegistrar {
public:
    std::set<std::pair<unsigned, unsigned>> taken;
    bool bRegistered = false;
    // Keeps the last accepted key even after a later refusal, so it means something only while
    // bRegistered is true.
    ShowHideHotKey registered;
    int nCalls = 0;

    bool Register(const ShowHideHotKey& key) override
    {
        nCalls++;
        // The old key is dropped before the new one is judged, so a refused call leaves nothing
        // registered. After Register(kF9) fails, kOpened is in force again only if the code under
        // test registers it a second time.
        bRegistered = false;
        // A zero key is refused whatever its modifiers are, while a taken entry blocks just its
        // exact pair of modifiers and key.
        if (key.nKey == 0 || taken.count({key.nModifiers, key.nKey}))
            return false;
        registered = key;
        bRegistered = true;
        return true;
    }
};

const ShowHideHotKey kOpened{kCtrl, 0xC0};
const ShowHideHotKey kF8{kCtrl | kAlt, 0x77};
const ShowHideHotKey kF9{kShift, 0x78};
const ShowHideHotKey kNone{0, 0};

enum class Step { Update, AnswerYes, AnswerNo, Cancel };

// Only an Update step reads key and result; for the other steps {} and Ok merely fill the places.
struct Action {
    Step step;
    ShowHideHotKey key;             // Update: the control's combination
    HotKeyUpdateResult result;      // Update: what the user is told
};

std::string Name(const ShowHideHotKey& k)
{
    return std::to_string(k.nModifiers) + "+" + std::to_string(k.nKey);
}

// Each row lists the steps, then the registration and the value to store that they must leave.
// Rows that end on the opening key expect bStore to be false, since nothing differs from what is
// already saved.
TEST(HotKeyUpdate, UpdateRegistersOKStoresTheKeyInForceAndCancelRegistersTheOpeningOneAgain)
{
    const HotKeyUpdateResult Ok = HotKeyUpdateResult::Registered, Taken = HotKeyUpdateResult::Taken,
                             Ask = HotKeyUpdateResult::AskClear;
    const struct Case {
        const char* name;
        std::vector<Action> actions;
        bool bRegistered;           // at the end
        ShowHideHotKey registered;  // at the end, when registered
        bool bStore;                // OK writes the keys
        ShowHideHotKey stored;
    } cases[] = {
        {"free key", {{Step::Update, kF8, Ok}}, true, kF8, true, kF8},
        {"the key already in force", {{Step::Update, kOpened, Ok}}, true, kOpened, false, {}},
        {"taken key: the previous one again", {{Step::Update, kF9, Taken}}, true, kOpened, false, {}},
        {"taken after a free one", {{Step::Update, kF8, Ok}, {Step::Update, kF9, Taken}}, true, kF8, true, kF8},
        {"empty key, Yes", {{Step::Update, kNone, Ask}, {Step::AnswerYes, {}, Ok}}, false, {}, true, kNone},
        {"empty key with modifiers, Yes", {{Step::Update, {kCtrl, 0}, Ask}, {Step::AnswerYes, {}, Ok}}, false, {},
         true, kNone},
        {"empty key, No", {{Step::Update, kNone, Ask}, {Step::AnswerNo, {}, Ok}}, true, kOpened, false, {}},
        {"Cancel after a free one", {{Step::Update, kF8, Ok}, {Step::Cancel, {}, Ok}}, true, kOpened, false, {}},
        {"Cancel after Yes", {{Step::Update, kNone, Ask}, {Step::AnswerYes, {}, Ok}, {Step::Cancel, {}, Ok}},
         true, kOpened, false, {}},
        {"Cancel after a taken one", {{Step::Update, kF9, Taken}, {Step::Cancel, {}, Ok}}, true, kOpened, false, {}},
        {"no hot key, then a free one after Yes", {{Step::Update, kNone, Ask}, {Step::AnswerYes, {}, Ok},
                                                   {Step::Update, kF8, Ok}}, true, kF8, true, kF8},
        {"taken while none is in force", {{Step::Update, kNone, Ask}, {Step::AnswerYes, {}, Ok},
                                          {Step::Update, kF9, Taken}}, false, {}, true, kNone},
    };
    for (const Case& c : cases) {
        CFakeRegistrar reg;
        reg.taken.insert({kF9.nModifiers, kF9.nKey});
        ASSERT_TRUE(reg.Register(kOpened));  // as the main frame did at start
        CHotKeyUpdate update(kOpened);
        for (const Action& a : c.actions) {
            switch (a.step) {
            case Step::Update:
                EXPECT_EQ(update.Update(a.key, reg), a.result) << c.name << " " << Name(a.key);
                break;
            case Step::AnswerYes:
                EXPECT_EQ(update.AnswerClear(true, reg), kNone) << c.name << ": the control shows no key";
                break;
            case Step::AnswerNo:
                EXPECT_EQ(update.AnswerClear(false, reg), kOpened) << c.name << ": the remembered key comes back";
                break;
            case Step::Cancel:
                update.Cancel(reg);
                break;
            }
        }
        EXPECT_EQ(reg.bRegistered, c.bRegistered) << c.name;
        if (c.bRegistered) {
            EXPECT_EQ(reg.registered, c.registered) << c.name << ": " << Name(reg.registered);
        }
        // A combination no row expects, so a KeyToStore that returned true without filling its
        // argument would fail the comparison below.
        ShowHideHotKey stored{99, 99};
        EXPECT_EQ(update.KeyToStore(stored), c.bStore) << c.name;
        if (c.bStore) {
            EXPECT_EQ(stored, c.stored) << c.name << ": " << Name(stored);
        }
    }
}

TEST(HotKeyUpdate, AskingOrCancellingWithoutAChangeLeavesTheRegistrationAlone)
{
    // An open page that changed nothing must not drop and retake the key:
    // between the two another program could take it.
    for (bool bCancel : {false, true}) {
        // kOpened is not registered here, unlike in the test above, because that call would itself
        // raise nCalls above the expected 0.
        CFakeRegistrar reg;
        CHotKeyUpdate update(kOpened);
        EXPECT_EQ(update.Update(kNone, reg), HotKeyUpdateResult::AskClear);
        update.AnswerClear(false, reg);
        if (bCancel)
            update.Cancel(reg);
        EXPECT_EQ(reg.nCalls, 0) << bCancel;
    }
}

TEST(HotKeyUpdate, AStoredValueTheControlCannotShowStaysUnlessAnUpdateReplacesIt)
{
    // Win (8) has no place in the control; the value is kept as read.
    const ShowHideHotKey handEdited{kCtrl | 8, 0xC0};
    CFakeRegistrar reg;
    CHotKeyUpdate update(handEdited);
    ShowHideHotKey stored;
    // No update has happened yet, so there is nothing to write and the hand-edited modifiers, 2 |
    // 8 = 10, stay as they are.
    EXPECT_FALSE(update.KeyToStore(stored));
    EXPECT_EQ(update.Update({kCtrl, 0xC0}, reg), HotKeyUpdateResult::Registered);
    ASSERT_TRUE(update.KeyToStore(stored));
    EXPECT_EQ(stored, (ShowHideHotKey{kCtrl, 0xC0}));
    update.Cancel(reg);
    EXPECT_EQ(reg.registered, handEdited) << "Cancel registers what start-up registered";
}

// The four low bits of n set the four boxes, so 0 to 15 covers each combination.
TEST(HotKeyUpdate, ShowTrayIconGivesItsStateToMinimizeAndCloseToTrayOnly)
{
    for (int n = 0; n < 16; n++) {
        TrayBoxes boxes{(n & 1) != 0, (n & 2) != 0, (n & 4) != 0, (n & 8) != 0};
        TrayBoxes after = TrayBoxesAfterShowTrayIconClick(boxes);
        EXPECT_EQ(after.bShowTrayIcon, boxes.bShowTrayIcon) << n;
        EXPECT_EQ(after.bMinimizeToTray, boxes.bShowTrayIcon) << n;
        EXPECT_EQ(after.bCloseToTray, boxes.bShowTrayIcon) << n;
        EXPECT_EQ(after.bCloseAllWhenCloseToTray, boxes.bCloseAllWhenCloseToTray) << n;
    }
}

} // namespace
