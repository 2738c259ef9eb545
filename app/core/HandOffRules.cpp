/*
 * Decides what a newly started copy does with its command line, and moves the argument through a
 * fixed-size memory block. The choosers work from the flags passed in, earlier tests taking
 * precedence over later ones. WriteSharedArgument and ReadSharedArgument agree on one format: the
 * bytes followed by a NUL within the block.
 */
#include "app/core/HandOffRules.h"

#include <cstring>

const char kHandOffMutexName[] = "KorvaloMutex";
const char kSharedBlockName[] = "TQ5XESHARE";

HandOffAction ChooseHandOff(const HandOffContext& c)
{
    if (c.bFirstInstance)
        return HandOffAction::StartUp;
    if (!c.bHasArgument) {
        if (!c.bForbidMult || !c.bTargetFound)
            return HandOffAction::StartUp;
        return HandOffAction::BringForward;
    }
    // The first pass asks for a wait; asked again with bWaitedForTarget set, a target still
    // missing ends the copy.
    if (!c.bTargetFound)
        return c.bWaitedForTarget ? HandOffAction::End : HandOffAction::WaitForTarget;
    // Printing and the like, or a first copy busy with a modal box: the
    // argument is not handed over.
    if (!c.bOpenCommand || c.bTargetModal)
        return HandOffAction::BringForward;
    if (c.bArgumentTooLong)
        return HandOffAction::RefuseTooLong;
    return HandOffAction::HandOff;
}

BringForwardWay ChooseBringForward(bool bVisible, bool bMinimized, bool bModal)
{
    if (bModal)
        return bMinimized ? BringForwardWay::RestoreAndForeground : BringForwardWay::Foreground;
    if (!bVisible || bMinimized)
        return BringForwardWay::HotKey;
    return BringForwardWay::Foreground;
}

bool WriteSharedArgument(char* pBlock, size_t nSize, const CString& strArgument)
{
    size_t nLength = (size_t)strArgument.GetLength();
    // Zero is tested first because nSize - 1 would wrap. A block of 2560 bytes takes up to 2559
    // plus the NUL.
    if (nSize == 0 || nLength > nSize - 1)
        return false;
    std::memcpy(pBlock, (const char*)strArgument, nLength);
    pBlock[nLength] = '\0';
    return true;
}

bool ReadSharedArgument(const char* pBlock, size_t nSize, CString& strArgument)
{
    strArgument.Empty();
    // The search is bounded by nSize, so a block without a NUL is not read past its end.
    const void* pEnd = nSize ? std::memchr(pBlock, '\0', nSize) : nullptr;
    if (!pEnd)
        return false;
    strArgument = CString(pBlock, (int)((const char*)pEnd - pBlock));
    return true;
}
