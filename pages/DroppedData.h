// What a drop carries, read the same way by every drop target: its text and
// the name of a dragged link.
#pragma once

#include "win/Ole.h"

// The CF_TEXT of the data, never read past its block; FALSE when it has none.
BOOL ReadDroppedText(COleDataObject& data, CString& text);
// The first name of a dragged link's file group descriptor without its last
// four characters (the shortcut's ".url"); FALSE when the data has none.
BOOL ReadDroppedLinkTitle(COleDataObject& data, CString& title);
