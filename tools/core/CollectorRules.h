// What the collector window decides from text and files alone: how an entry
// is composed and where it goes, which text of a line is opened, how a pane
// file that does not fit is loaded, where a dropped picture is stored.
#pragma once

#include "base/CString.h"

// The most characters a pane holds.
const int kCollectorPaneLimit = 1048576;

// The three panes, in toolbar order.
enum CollectorPane { kPaneText = 0, kPaneOutput = 1, kPaneScript = 2, kPaneNone = -1 };

// The switches of the output kinds (11 to 15).
struct CollectorGates {
    BOOL bFilter = TRUE;     // 11 filtered popups and dialogs
    BOOL bPage = TRUE;       // 12 saved pages
    BOOL bImage = TRUE;      // 13 saved pictures
    BOOL bText = TRUE;       // 14 saved text
    BOOL bUrlFilter = FALSE; // 15 filtered content
};

// "[MM/DD-hh:mm:ss] ".
CString CollectorStamp(int nMonth, int nDay, int nHour, int nMinute, int nSecond);

struct CollectorEntry {
    int nPane = kPaneNone;  // the pane it goes to, kPaneNone when it is dropped
    BOOL bStatus = FALSE;   // an output entry shows strStatus in the status bar
    CString strStatus;
    CString strText;        // what is inserted, ending with CR LF
};

// An entry of nKind (0 text, 11 to 15 output) with the stamp ("" for none).
// An output kind whose gate is off is shown in the status bar and goes to
// no pane; any other kind is dropped.
CollectorEntry ComposeCollectorEntry(const CString& text, int nKind, const CString& strStamp,
                                     const CollectorGates& gates);

// The two open commands accept the address forms of the link commands.
BOOL IsCollectorUrl(const CString& text);

// The text of a pane line the open command takes, trimmed: after " <= " when
// the caret (a column in the line) lies after its start and " => " comes
// before it, between " => " and " <= " otherwise, after a lone " => ", or the
// whole line. A trailing CR is no part of the line.
CString CursorLineText(const CString& line, int nCaret);

// A pane file longer than the pane holds: the part shown and the part held
// back, to be written with the pane again. The cut falls after a line break
// when there is one in reach, never inside a character. With bKeepEnd the
// pane shows the file's end (new lines are added at the bottom) and the held
// part comes before it; otherwise it shows the beginning.
void SplitPaneFile(const CString& content, int nLimit, BOOL bKeepEnd, CString& strShown, CString& strHeld);

// A dropped file's name split into stem and extension: a cache name
// "photo[2].jpg" gives "photo" and ".jpg"; a name without brackets is cut
// at its last '.' ("photo.jpg": "photo" and ".jpg"; "README": "README", "").
void SplitDropFileName(const CString& name, CString& stem, CString& ext);

enum class DropPlace {
    Unreadable,  // the dropped file is empty or cannot be read
    Existed,     // the same bytes are there already, under strPath
    Free,        // strPath is a free name to copy to
};
// Where a dropped file goes in folder (ending with a separator): folder +
// stem + ext, then stem + "[1]" + ext, ... The first of them that holds the
// same bytes means the picture is there already; else the first free name.
DropPlace PlaceDroppedFile(const CString& source, const CString& folder, const CString& stem,
                           const CString& ext, CString& strPath);

// The collector's saved position: a left or top above 10000 is taken as 100.
int CollectorWindowCoordinate(int nSaved);
