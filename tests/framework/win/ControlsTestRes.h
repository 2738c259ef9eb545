// Resource ids of the control wrapper tests (ControlsTest.rc).
#pragma once

// A 48x16 strip of three 16x16 images on magenta: red, green, blue squares.
#define IDB_TEST_STRIP 8800

#define IDS_TEST_TIP 8816
#define IDS_TEST_TIP_UPDATED 8817
