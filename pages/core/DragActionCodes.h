// What the drag codes of section "Mouse" run: per kind of dragged object
// (image, link, text) a code picks a drag command, the kind's menu or
// nothing. Codes 0 and 1 of every kind and code 2 of images are the drop
// target's own; they run nothing here.
#pragma once

#include "base/CString.h"

#define DRAG_KIND_IMAGE 1
#define DRAG_KIND_LINK 2
#define DRAG_KIND_TEXT 3

// The answer for the codes that show the kind's menu.
#define DRAG_CODE_MENU 1u

// The command id, DRAG_CODE_MENU, or 0 for nothing.
UINT DragImageCommand(int nAction);
UINT DragLinkCommand(int nAction);
UINT DragTextCommand(int nAction);

// The title a dragged link is added to the favorites under: its text, else
// its address, with the characters file names cannot hold turned into '_'.
CString DragFavoriteTitle(const CString& strText, const CString& strUrl);
