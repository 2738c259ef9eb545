/*
 * Turns stored window and toolbar settings into box states and back, carrying over what a box
 * cannot show.
 */
#include "options/core/WindowPageRules.h"

#include <cstring>

const char* const kSequenceEntries[kSequenceEntryCount] = {"Tail", "Next", "Previous"};

const char kNewWindowSeparator[] = "-----";

const char* const kNewWindowEntries[kNewWindowEntryCount] = {
    "Blank Page",    kNewWindowSeparator, "Home Page",       "From Clipboard",   kNewWindowSeparator, "Selected Text",
    "Selected Links", kNewWindowSeparator, "Current Page",   "Current Up Page",  "Current Root Page",
};

bool IsNewWindowSeparator(int nPosition)
{
    // The range test must come first, since it guards the array index.
    return nPosition >= 0 && nPosition < kNewWindowEntryCount &&
           std::strcmp(kNewWindowEntries[nPosition], kNewWindowSeparator) == 0;
}

bool IsClipBoxChecked(int nValue)
{
    return nValue != 0;
}

int ClipValueFromBox(int nValue, bool bChecked)
{
    if (!bChecked)
        return 0;
    // Checked, 2 stays 2 and 0 becomes 1.
    return nValue != 0 ? nValue : 1;
}

bool IsBarMaskBoxChecked(DWORD dwMask, int nBox)
{
    // The range test also keeps the shift count valid.
    return nBox >= 0 && nBox < kBarMaskBoxCount && (dwMask & (1u << nBox)) != 0;
}

DWORD BarMaskFromBoxes(DWORD dwOldMask, DWORD dwBoxes)
{
    // Old mask 0xC01 with boxes 0x006 gives 0xC06.
    return (dwOldMask & ~kBarMaskBoxBits) | (dwBoxes & kBarMaskBoxBits);
}
