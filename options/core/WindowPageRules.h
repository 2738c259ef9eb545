// Rules of the Window and Toolbars option pages that need no window: the
// entries of the Window page's lists, the clipboard box, the bar-mask boxes.
#pragma once

#include "base/CharModel.h"

// "New Window To:" and "Close Window To:": Tail 0, Next 1, Previous 2.
constexpr int kSequenceEntryCount = 3;
extern const char* const kSequenceEntries[kSequenceEntryCount];

// "Ctrl+N, New Button": the items of File / New by position, separators
// counted, so that one number picks both the command and the bold item.
constexpr int kNewWindowEntryCount = 11;
extern const char* const kNewWindowEntries[kNewWindowEntryCount];
extern const char kNewWindowSeparator[];

// A separator entry: New Window would open nothing with it.
bool IsNewWindowSeparator(int nPosition);

// "BlankMonitorClip" is 0 (off), 1 (address-like text) or 2 (any text), shown
// in a two-state box: checked for any non-zero value. Saving keeps the value
// while the box still agrees with it, so 2 survives an untouched OK.
bool IsClipBoxChecked(int nValue);
int ClipValueFromBox(int nValue, bool bChecked);

// The Toolbars page has one box for each of bits 0..9 of a bar mask; the
// bits above them have no box and keep what the mask held.
constexpr int kBarMaskBoxCount = 10;
constexpr DWORD kBarMaskBoxBits = (1u << kBarMaskBoxCount) - 1;
bool IsBarMaskBoxChecked(DWORD dwMask, int nBox);
DWORD BarMaskFromBoxes(DWORD dwOldMask, DWORD dwBoxes);
