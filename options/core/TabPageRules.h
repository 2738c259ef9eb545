// Rules of the Tab option page that need no window: the entries of the tab
// click lists and the choice a blank-area command list leaves.
#pragma once

#include "base/CharModel.h"

#include <vector>

// "Left Double Click:", "Middle Click:", "Right Click + Ctrl:": the tab
// actions by their stored number, "None" 0 to "Auto Sort Save" 7.
constexpr int kTabActionEntryCount = 8;
extern const char* const kTabActionEntries[kTabActionEntryCount];

// The entry of a command list that shows the stored command: the first whose
// command it is, -1 when none holds it (a command no menu has any more).
int FindCommandEntry(const std::vector<UINT>& entryCommands, int nStored);

// The command OK stores: the selected entry's command; with no entry selected
// the stored command stays as it was, so a command no menu holds is not
// turned into -1 (which would be sent as command 0xFFFF).
int CommandFromEntry(const std::vector<UINT>& entryCommands, int nSelected, int nStored);
