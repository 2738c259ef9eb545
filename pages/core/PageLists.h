// The undo-close ring's moves and the three page-list files: LastClose.ini
// (the ring, oldest first) and LastVisit.ini / Visiting.ini (the open tabs in
// tab-bar order). The main frame and the page manager call these; the files'
// readers stop at the first missing or empty value, so a cut or hand-edited
// file gives a shorter list, never a wrong one.
#pragma once

#include "base/CString.h"

#include <vector>

// The command ids of the ring's menu items: one per slot, 25088 + slot.
#define ID_UNDO_CLOSE_FIRST 25088
#define ID_UNDO_CLOSE_LAST 25112

// ---- the ring (slots modulo UNDO_CLOSE_SLOTS; first == end is empty) ---------------------

int UndoCloseCount(int nFirst, int nEnd);
// The slot of the newest entry; -1 when the ring is empty.
int UndoCloseNewestSlot(int nFirst, int nEnd);
// The slot a menu id names, when it holds an entry of the ring; -1 otherwise.
int UndoCloseSlotOfId(unsigned nId, int nFirst, int nEnd);
// The slots from the oldest entry to the newest.
std::vector<int> UndoCloseSlots(int nFirst, int nEnd);
// Takes the entry of nSlot out: every newer entry moves one slot towards the
// older side and end steps back by one.
void RemoveUndoCloseSlot(CString* pUrls, CString* pTitles, int nSlot, int nFirst, int& nEnd);

// ---- the files --------------------------------------------------------------------------

struct ClosedPage {
    CString strTitle;
    CString strUrl;
};

// A page of LastVisit.ini or Visiting.ini.
struct OpenPage {
    int nState;  // the tab image; TAB_IMAGE_LOCKED marks a locked tab
    CString strTitle;
    CString strUrl;
};

// A title or address as the files and menus take it: CR and LF become
// spaces, so that a page cannot add lines or keys.
CString PageListText(const CString& str);

// Section "LastClose" of LastClose.ini: "name" + i then "url" + i. Reading
// stops at the first missing or empty name; an entry whose url is missing
// or empty is the last one read, with an empty address.
std::vector<ClosedPage> ReadClosedPages(const CString& strFile);
// The writers replace the section in one rewrite of the file; true when the
// new list is on disk.
bool WriteClosedPages(const CString& strFile, const std::vector<ClosedPage>& pages);

// Section "LastVisit": "state" + i, "name" + i, "url" + i; reading stops at
// the first missing or empty url.
std::vector<OpenPage> ReadOpenPages(const CString& strFile);
bool WriteOpenPages(const CString& strFile, const std::vector<OpenPage>& pages);
