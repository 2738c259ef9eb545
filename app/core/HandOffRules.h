// The rules of handing a command-line argument to the copy of the program
// that runs first: what a later copy does, and the shared block's contents.
#pragma once

#include "base/CString.h"

#include <cstddef>

// The named objects every copy agrees on.
extern const char kHandOffMutexName[];
extern const char kSharedBlockName[];
// The block holds the argument and its NUL.
constexpr size_t kSharedBlockSize = 2560;
constexpr int kMaxHandOffBytes = (int)kSharedBlockSize - 1;
// A later copy waits this long for a first copy still starting to show its
// window, for the hand-off mutex, and for the first copy to take the text.
constexpr unsigned kTargetWaitMs = 10000;
constexpr unsigned kMutexWaitMs = 10000;
constexpr unsigned kSendWaitMs = 10000;

struct HandOffContext {
    bool bFirstInstance;
    bool bHasArgument;     // the command line names a file or address
    bool bOpenCommand;     // ... to open (not to print or the like)
    bool bForbidMult;      // "ForbidMult"
    bool bTargetFound;     // a window carries the program's property
    bool bWaitedForTarget; // the wait for a starting first copy is over
    bool bTargetShown;     // visible and not minimized
    bool bTargetModal;     // its last active popup is another window
    bool bArgumentTooLong; // over kMaxHandOffBytes
};

enum class HandOffAction {
    StartUp,         // go on as a copy of its own
    WaitForTarget,   // the first copy may still be starting: wait for its window
    End,             // nothing to hand to: end, the argument is dropped
    HandOff,         // write the block and send it; the first copy opens and shows it
    RefuseTooLong,   // tell the user, bring the first copy forward, end
    BringForward,    // bring the first copy forward, end
};
HandOffAction ChooseHandOff(const HandOffContext& c);

// How a later copy brings the first copy forward: a hidden or minimized
// window shows itself as its hot key shows it (asking a protected page's
// password); a shown one, or one with a modal box, only comes to the front.
enum class BringForwardWay { HotKey, Foreground, RestoreAndForeground };
BringForwardWay ChooseBringForward(bool bVisible, bool bMinimized, bool bModal);

// Writes the argument and its NUL at the start of a block of nSize bytes;
// false, with the block untouched, when they do not fit.
bool WriteSharedArgument(char* pBlock, size_t nSize, const CString& strArgument);
// The argument of a block any process may have written: at most nSize - 1
// bytes up to the first NUL; false (and "") when the block has no NUL there.
bool ReadSharedArgument(const char* pBlock, size_t nSize, CString& strArgument);
