// The rules of the main frame's small commands that need no window: the
// text-size steps, the question before a command, and the program's own
// web addresses.
#pragma once

#include "base/CString.h"

// The Help menu's forum and home page.
extern const char kForumUrl[];
extern const char kHomePageUrl[];

// Text sizes count from 0 (Largest) to 4 (Smallest), as View / Text Size lists them.
constexpr int kTextSizeLargest = 0;
constexpr int kTextSizeSmallest = 4;

// The size one step larger (bLarger) or smaller; -1 at that end, or for a
// size outside the range.
int StepTextSize(int nSize, bool bLarger);
// The browser control's zoom level of a text size.
int TextSizeZoom(int nSize);

// "Do you want to " + the command's name + " ?": the name ends before its
// first "(" unless that is its first character.
CString ConfirmCommandQuestion(const CString& strPrefix, const CString& strCommandName);
