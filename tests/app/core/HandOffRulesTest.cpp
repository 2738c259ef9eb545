/*
 * Covers how a later copy of the program passes its argument to the first one. ChooseHandOff picks
 * the action from a set of flags, ChooseBringForward picks how the first copy's window is shown,
 * and WriteSharedArgument and ReadSharedArgument carry the text through a fixed-size block. The
 * rules take plain flags and memory, so the tests need neither a second process nor a real window.
 */
#include "app/core/HandOffRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A later copy that opens an address, with a shown first copy.
HandOffContext LaterOpen()
{
    // The empty braces clear every flag, so first copy, ForbidMult, modal, too long and waited all
    // start false. Unchanged, this context gives HandOff.
    HandOffContext c{};
    c.bHasArgument = true;
    c.bOpenCommand = true;
    c.bTargetFound = true;
    c.bTargetShown = true;
    return c;
}

TEST(HandOffRulesTest, DecisionsOfALaterCopy)
{
    struct Case {
        const char* pszWhat;
        HandOffContext context;
        HandOffAction expected;
    };
    std::vector<Case> cases;
    // Every case starts from a fresh LaterOpen() and changes only the flags that matter to it, so
    // the lambda shows exactly what moves the decision away from HandOff.
    auto add = [&](const char* pszWhat, HandOffAction expected, auto change) {
        HandOffContext c = LaterOpen();
        change(c);
        cases.push_back({pszWhat, c, expected});
    };
    // Being the first copy outranks everything else: it starts up even though the base context
    // says that a target was found.
    add("first copy with an address", HandOffAction::StartUp, [](HandOffContext& c) { c.bFirstInstance = true; });
    add("first copy, no address, ForbidMult", HandOffAction::StartUp, [](HandOffContext& c) {
        c.bFirstInstance = true;
        c.bHasArgument = false;
        c.bForbidMult = true;
    });
    add("address handed over", HandOffAction::HandOff, [](HandOffContext&) {});
    add("hidden first copy still takes it", HandOffAction::HandOff, [](HandOffContext& c) { c.bTargetShown = false; });
    add("modal box in the first copy", HandOffAction::BringForward, [](HandOffContext& c) { c.bTargetModal = true; });
    add("print, not open", HandOffAction::BringForward, [](HandOffContext& c) { c.bOpenCommand = false; });
    add("too long", HandOffAction::RefuseTooLong, [](HandOffContext& c) { c.bArgumentTooLong = true; });
    // The modal state is decided before the length. Such a target takes no address, so its window
    // comes forward and no refusal is given.
    add("too long, modal box: nothing to refuse", HandOffAction::BringForward, [](HandOffContext& c) {
        c.bArgumentTooLong = true;
        c.bTargetModal = true;
    });
    add("no target yet: wait for a starting first copy", HandOffAction::WaitForTarget,
        [](HandOffContext& c) { c.bTargetFound = false; });
    // bWaitedForTarget is what ends the waiting: the same context without it gives WaitForTarget
    // again, so a caller that loops must set it after its wait.
    add("no target after the wait: end", HandOffAction::End, [](HandOffContext& c) {
        c.bTargetFound = false;
        c.bWaitedForTarget = true;
    });
    add("late target found within the wait", HandOffAction::HandOff,
        [](HandOffContext& c) { c.bWaitedForTarget = true; });
    add("no address, ForbidMult off: a copy of its own", HandOffAction::StartUp,
        [](HandOffContext& c) { c.bHasArgument = false; });
    add("no address, ForbidMult: bring forward", HandOffAction::BringForward, [](HandOffContext& c) {
        c.bHasArgument = false;
        c.bForbidMult = true;
    });
    add("no address, ForbidMult, hidden: bring forward", HandOffAction::BringForward, [](HandOffContext& c) {
        c.bHasArgument = false;
        c.bForbidMult = true;
        c.bTargetShown = false;
    });
    // Waiting is only for a copy with an address to deliver. Without one, a missing target means
    // that this copy can simply start.
    add("no address, ForbidMult, no target: a copy of its own, no wait", HandOffAction::StartUp,
        [](HandOffContext& c) {
            c.bHasArgument = false;
            c.bForbidMult = true;
            c.bTargetFound = false;
        });
    for (const Case& c : cases)
        EXPECT_EQ(ChooseHandOff(c.context), c.expected) << c.pszWhat;
}

TEST(HandOffRulesTest, HiddenOrMinimizedShowsAsTheHotKeyDoes)
{
    // Visible and not minimized needs only the foreground call. Hidden or minimized goes the way
    // of the hot key, unless a modal box is open; then a minimized window is restored directly.
    const struct {
        bool bVisible, bMinimized, bModal;
        BringForwardWay expected;
    } cases[] = {
        {true, false, false, BringForwardWay::Foreground},
        {false, false, false, BringForwardWay::HotKey},
        {true, true, false, BringForwardWay::HotKey},
        {false, true, false, BringForwardWay::HotKey},
        // The hot key would not reach a window whose modal box has the input.
        {true, false, true, BringForwardWay::Foreground},
        {true, true, true, BringForwardWay::RestoreAndForeground},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseBringForward(c.bVisible, c.bMinimized, c.bModal), c.expected)
            << c.bVisible << c.bMinimized << c.bModal;
}

TEST(HandOffRulesTest, BlockTakesArgumentsUpTo2559BytesWhole)
{
    // 2559 bytes and their closing NUL take 2560 bytes, so 2558 and 2559 test the upper edge, and
    // 0 shows that an empty argument is a valid one, not a failure.
    for (int nLength : {0, 1, 2558, 2559}) {
        // The 'x' filling makes a forgotten NUL visible: the reader would run on into it and the
        // length would not match.
        std::vector<char> block(kSharedBlockSize, 'x');
        CString strArgument(std::string((size_t)nLength, 'a').c_str());
        ASSERT_TRUE(WriteSharedArgument(block.data(), block.size(), strArgument)) << nLength;
        CString strRead;
        ASSERT_TRUE(ReadSharedArgument(block.data(), block.size(), strRead)) << nLength;
        EXPECT_EQ(strRead.GetLength(), nLength);
        EXPECT_TRUE(strRead == strArgument) << nLength;
    }
}

TEST(HandOffRulesTest, BlockRefusesLongerArgumentsUntouched)
{
    // The block is shared by both lengths and must still be all 'x' after each, so the length has
    // to be checked before the first byte is copied.
    std::vector<char> block(kSharedBlockSize, 'x');
    for (int nLength : {2560, 4000}) {
        CString strArgument(std::string((size_t)nLength, 'a').c_str());
        EXPECT_FALSE(WriteSharedArgument(block.data(), block.size(), strArgument)) << nLength;
        EXPECT_EQ(std::string(block.begin(), block.end()), std::string(kSharedBlockSize, 'x'));
    }
}

TEST(HandOffRulesTest, BlockWithoutNulGivesNothing)
{
    // Exactly the block's size, as a mapping of it is: a reader must not go past it.
    auto* pBlock = new char[kSharedBlockSize];
    std::memset(pBlock, 'h', kSharedBlockSize);
    // Starts with text so that the test can tell a cleared result from one that the failed read
    // left alone.
    CString strRead = "left over";
    EXPECT_FALSE(ReadSharedArgument(pBlock, kSharedBlockSize, strRead));
    EXPECT_TRUE(strRead.IsEmpty());
    // A NUL in the last byte still ends a whole argument.
    pBlock[kSharedBlockSize - 1] = '\0';
    EXPECT_TRUE(ReadSharedArgument(pBlock, kSharedBlockSize, strRead));
    // Ties the two constants together: the longest argument is the block size less one byte for
    // the NUL.
    EXPECT_EQ(strRead.GetLength(), kMaxHandOffBytes);
    // What follows the first NUL is not the argument.
    std::memcpy(pBlock, "http://a/\0junk", 14);
    // The 14 bytes are 9 of address, the NUL and 4 of "junk". The rest of the block keeps its old
    // 'h' bytes, which must not be read either.
    EXPECT_TRUE(ReadSharedArgument(pBlock, kSharedBlockSize, strRead));
    EXPECT_EQ(std::string(strRead), "http://a/");
    delete[] pBlock;
}

} // namespace
