/*
 * Turns a drag code into a command id by using it as an index into one table per kind of dragged
 * object, with Pick as the shared range check. An entry's position is its code, so inserting one
 * in the middle changes what all later codes run. The favorite title is built apart from the
 * tables.
 */
#include "pages/core/DragActionCodes.h"

#include "res/resource.h"

#include <cstring>

namespace {

// A code below 0 or past the table's end gives 0, the same answer as a code that runs nothing.
UINT Pick(const UINT* pTable, int nCount, int nAction)
{
    return nAction >= 0 && nAction < nCount ? pTable[nAction] : 0;
}

} // namespace

UINT DragImageCommand(int nAction)
{
    static const UINT kCommands[] = {
        0, 0, 0, DRAG_CODE_MENU, ID_DRAG_SHOW_URL, ID_DRAG_ADD_TO_FILTER, ID_DRAG_EDIT_URL, ID_DRAG_COPY_URL,
        ID_DRAG_SHOW_IMAGE, ID_DRAG_OPEN,
    };
    return Pick(kCommands, (int)(sizeof(kCommands) / sizeof(kCommands[0])), nAction);
}

UINT DragLinkCommand(int nAction)
{
    static const UINT kCommands[] = {
        0,
        0,
        DRAG_CODE_MENU,
        ID_DRAG_OPEN,
        ID_DRAG_OPEN_FOREGROUND,
        ID_DRAG_OPEN_IN_IE,
        ID_DRAG_OPEN_JUMP_URL,
        ID_DRAG_EDIT_TEXT,
        ID_DRAG_COPY_TEXT,
        ID_DRAG_EDIT_URL,
        ID_DRAG_COPY_URL,
        ID_DRAG_ADD_TO_FILTER,
        ID_DRAG_ADD_TO_FAVORITE,
        ID_DRAG_OPEN_BACKGROUND,
        ID_DRAG_OPEN_OTHER_SIDE,
        ID_DRAG_SHOW_IMAGE,
        ID_DRAG_EDIT_IMAGE_URL,
    };
    return Pick(kCommands, (int)(sizeof(kCommands) / sizeof(kCommands[0])), nAction);
}

UINT DragTextCommand(int nAction)
{
    static const UINT kCommands[] = {
        0,
        0,
        DRAG_CODE_MENU,
        ID_DRAG_OPEN,
        ID_DRAG_OPEN_FOREGROUND,
        ID_DRAG_OPEN_IN_IE,
        ID_DRAG_SEARCH,
        ID_DRAG_HIGHLIGHT,
        ID_DRAG_FIND_IN_PAGE,
        ID_DRAG_SAVE_TEXT,
        ID_DRAG_AUTO_SAVE_TEXT,
        ID_DRAG_EDIT_TEXT,
        ID_DRAG_COPY_TEXT,
        ID_DRAG_OPEN_SELECTED_LINKS,
        ID_DRAG_ADD_TO_FILTER,
        ID_DRAG_OPEN_BACKGROUND,
        ID_DRAG_OPEN_OTHER_SIDE,
    };
    return Pick(kCommands, (int)(sizeof(kCommands) / sizeof(kCommands[0])), nAction);
}

CString DragFavoriteTitle(const CString& strText, const CString& strUrl)
{
    CString strTitle = strText.IsEmpty() ? strUrl : strText;
    // Replacement is one for one: "a/b" becomes "a_b", and a CR LF pair becomes two underscores.
    for (const char* p = "\\/:*?\"<>|\r\n"; *p; p++)
        strTitle.Replace(*p, '_');
    return strTitle;
}
