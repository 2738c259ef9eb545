// The program's private window messages, timers and hot key. The numbers
// are fixed: other copies of the program and the language files rely on them.
#pragma once

#include "win/WinTypes.h"

// ---- main frame
#define WM_OPEN_SHARED_URL 0x1400    // a later copy handed over an address
#define WM_FAVORITES_CHANGED 0x1401  // wParam: the pending change, 2 = side bar already current
#define WM_RECALC_TAB_BAR 0x1402     // wParam 2: always, else only when the row count changed
#define WM_UPDATE_TAB_TIPS 0x1403
#define WM_REBUILD_TOOLBAR 0x1404
#define WM_ACTIVATE_FRAME 0x1405     // lParam: the child frame to activate after a password check
#define WM_FINISH_INIT 0x1406        // the second half of the start-up
#define WM_SELECT_TAB 0x1407
#define WM_OPEN_GROUP_SLICE 0x1408  // the next pages of a group that is opening
#define WM_TRAY_NOTIFY 0x403         // the tray icon's callback
#define WM_ASK_DIALOG_REQUEST 0x1420  // the next script-dialog request waiting for the user's answer
#define WM_CHECK_DIALOG_FILTER 0x1421 // a dialog request was refused: is its window already shown?
#define WM_SAVE_WHOLE_CONTENT_FAILED 0x1440 // lParam: a heap CString naming the file a worker could not write

// ---- child frame (the same number as WM_OPEN_SHARED_URL, another window)
#define WM_FOCUS_PAGE 0x1400

// ---- options dialog
#define WM_OPTIONS_SHOW_PAGE (WM_APP + 100)

// ---- hot key and timers
#define HOTKEY_ID_SHOW_HIDE 0
#define TIMER_UI_UPDATE 1530       // main frame, every 750 ms
#define TIMER_UI_UPDATE_MS 750
#define TIMER_ANIMATE_ICON 99      // main frame, every 250 ms
#define TIMER_ANIMATE_ICON_MS 250
#define TIMER_OPEN_QUEUE 1000      // main frame, while the open queue holds addresses
#define TIMER_HOT_KEY_RELEASE 1001 // main frame, while the show/hide hot key is held
#define TIMER_AUTO_SCROLL 2132     // page view
#define TIMER_AUTO_REFRESH 3132    // page view

// ---- opening pages (CMainFrame::OpenUrl)
#define OPENURL_WINDOW_ONLY 0
#define OPENURL_NAVIGATE 1
#define OPENURL_NEW_ONLY 2
#define PAGE_KIND_BLANK 0
#define PAGE_KIND_HOME 1
#define PAGE_KIND_URL 2
