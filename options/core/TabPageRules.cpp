/*
 * Translates between a stored command number and its position in a list, in both directions,
 * without keeping state.
 */
#include "options/core/TabPageRules.h"

const char* const kTabActionEntries[kTabActionEntryCount] = {
    "None", "Close Window", "Save As", "Save HTML", "Auto Save", "Lock Window", "Refresh", "Auto Sort Save",
};

int FindCommandEntry(const std::vector<UINT>& entryCommands, int nStored)
{
    // Two entries with the same command resolve to the lower position.
    for (size_t i = 0; i < entryCommands.size(); i++) {
        if ((int)entryCommands[i] == nStored)
            return (int)i;
    }
    return -1;
}

int CommandFromEntry(const std::vector<UINT>& entryCommands, int nSelected, int nStored)
{
    // With two entries, -1 and 2 both return nStored.
    if (nSelected < 0 || nSelected >= (int)entryCommands.size())
        return nStored;
    return (int)entryCommands[(size_t)nSelected];
}
