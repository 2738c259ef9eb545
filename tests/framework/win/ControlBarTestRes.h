// Resource ids of the control bar and docking tests (ControlBarTest.rc).
#pragma once

// Commands of the test toolbars: "prompt\ntip" strings.
#define ID_BAR_ENABLED 7301
#define ID_BAR_DISABLED 7302
#define ID_BAR_CHECKED 7303
#define ID_BAR_ORPHAN 7304
#define ID_BAR_PLAIN 7305
#define ID_BAR_OWN 7306
#define ID_BAR_TIPONLY 7307

// Status bar indicators; each string is the pane's initial text.
#define ID_INDICATOR_WIDE 7320
#define ID_INDICATOR_NARROW 7321
#define ID_INDICATOR_CLOCK 7322

// A 48x16 strip of three 16x16 images.
#define IDB_BAR_STRIP 7350
