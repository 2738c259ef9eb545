// The decisions of the tab commands that need no window: which tabs a close
// or mark command takes, which tab the previous and next commands go to, and
// what a lock, a mark or a stop does to a tab's image. The main frame
// describes its tabs and acts on the answer.
#pragma once

#include "base/CString.h"

#include <vector>

// What the commands need to know of one tab, in tab order.
struct TabDescription {
    bool bPage = true;       // the tab has a page frame with its view
    bool bLocked = false;
    bool bClosing = false;   // a close was already asked for
    int nImage = -1;         // the image the tab shows now
    CString strUrl;
    CString strTitle;
};

enum class TabPick {
    CloseAll,                // every unlocked tab
    CloseAllKeepCurrent,     // every unlocked tab but the target
    CloseLeft,               // unlocked tabs left of the target
    CloseRight,              // unlocked tabs right of the target
    CloseAlikeUrl,           // unlocked tabs whose address contains the text
    CloseAlikeTitle,         // unlocked tabs whose title contains the text
    CloseUnmarked,           // unlocked tabs that do not show the marked image
    MarkAlikeUrl,            // tabs whose address contains the text, locked or not
};

// The tabs a command acts on, from the last to the first. Closes pass over
// tabs without a page and pages already closing. The target is the tab the
// command was chosen for; a pick that needs it takes nothing when it is no
// tab. An empty text matches no tab: it would otherwise match every one.
std::vector<int> PickTabs(TabPick pick, const std::vector<TabDescription>& tabs, int nTarget,
                          const CString& strText = CString());

// The tab the previous (bNext false) or next command activates, wrapping
// around at either end; -1 without tabs.
int NeighbourTab(int nSelected, int nCount, bool bNext);

// The image of a tab whose lock was just set (bLocked) or lifted, from the
// image it shows; nSaved keeps the image to go back to.
int LockedTabImage(bool bLocked, int nCurrent, int& nSaved);
// The same for a mark. A tab that counts as marked although its image shows
// another state counts as unmarked first: bMarked is the state after the flip.
int MarkedTabImage(bool bMarked, int nCurrent, int& nSaved);
// The same for a password protection set or lifted.
int ProtectedTabImage(bool bProtected, int nCurrent, int& nSaved);

// The image after a stop: a loading image becomes read (foreground) or
// unread (background); any other stays. bChanged tells which.
int StoppedTabImage(int nCurrent, bool bForeground, bool* pbChanged);
