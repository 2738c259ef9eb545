// What the openers of dragged links and text and the two text savers decide
// from their text alone: search words or an address, what becomes of a
// dragged link, where a jump link really points, and the names the saved
// text files get. Every walk goes by characters of the code page.
#pragma once

#include "base/CString.h"
#include "tools/core/SaveNames.h"

#include <functional>

// Search words rather than an address: (1) the first '.' and the first '/'
// are missing or stand first, there is no '\' and it is no drive path; or
// (2) an '@' after the first character, none of the address prefixes, not
// "about:blank" and no drive path.
bool IsSearchText(const CString& text);

// What a dragged link leads to, in the order it is decided.
enum class DraggedLinkAction {
    ClickScript,  // a script or mail link: the page follows it itself
    Search,       // search words
    Open,         // opened in a new page (unless a tab shows it already)
    Click,        // clicked in the page (unless a tab shows it already)
};
DraggedLinkAction ChooseDraggedLinkAction(const CString& url, bool bSimuDragLink);

// The address a redirection link carries inside it: from the earliest
// "http://", "https://", "ftp://" or "file://" at or after position 6, when
// "://" stands there at all; the link itself otherwise.
CString JumpTarget(const CString& url);

// The name Save Text proposes for the text (see ProposeTextFileName), made
// safe and short enough that it and ".txt" fit a path.
CString ProposedSaveTextName(const CString& text);

// The name Auto Save Text takes from a page's title: a title that is an
// address or a drive path (a page without a real title) is cut to what
// follows its last '/', or its last '\' when no '/' follows the first
// character; a title ending with that separator stays whole. Then every bad
// character becomes '_' and the name is made safe.
CString AutoSaveTextName(const CString& title);

// The first free file of folder + name + ".txt", then name + "[1].txt",
// "[2].txt" and so on; the name is cut (on a character boundary) so that the
// whole path stays below MAX_PATH. Empty when the folder leaves no room or
// no free name is found.
CString FreeTextFilePath(const CString& folder, const CString& name, const std::function<bool(const CString&)>& exists);
