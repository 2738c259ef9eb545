// The page tree of the options dialog. Page numbers are the registration
// order; they are kept in g_nOptionsStartPage and used by other commands,
// so the order and the parents are fixed.
#pragma once

#include "base/CharModel.h"

enum OptionsPage : int {
    kPageGeneral = 0,
    kPageConfirm = 1,
    kPageStart = 2,
    kPageDelete = 3,
    kPageWindow = 4,
    kPageMenu = 5,
    kPageToolbars = 6,
    kPageStatusBar = 7,
    kPageCollector = 8,
    kPageTab = 9,
    kPageTabStyle = 10,
    kPageSave = 11,
    kPageDownload = 12,
    kPageFtp = 13,
    kPageMouse = 14,
    kPageMouseDrag = 15,
    kPagePopupFilter = 16,
    kPageContentFilter = 17,
    kPageElse = 18,
    kOptionsPageCount = 19,
};

struct OptionsPageInfo {
    int nPage;
    LPCTSTR pszClass;      // the page's class
    unsigned nCaptionID;   // string id of the caption
    int nParent;           // -1: top level
    unsigned nIDTemplate;  // dialog template
    LPCTSTR pszSection;    // language section the page translates itself from
};

// kOptionsPageCount rows, by page number.
const OptionsPageInfo* OptionsPageTable();

// "Set Ad Filter...": the page to open on, given the page the dialog was
// last closed on (the two filter pages keep theirs).
int AdFilterStartPage(int nLastPage);
