// The numbers behind the page commands that need no window: which
// download-control bit a toggle flips and when its item is checked, the
// periods of the auto-scroll and auto-refresh timers, the paged scroll's
// bursts, the zoom steps, and where the page's engine window goes when the
// view is sized. The view asks and acts on the answer.
#pragma once

#include "base/CString.h"

#include <cstdint>

// ---- download-control toggles

// The bit a download toggle flips (DLCTL_* of images .. ActiveX); 0 for any other command.
uint32_t DownloadToggleBit(unsigned nID);
// The item is checked: images, videos and sounds while their bit is set;
// scripts, Java and ActiveX (bits that forbid) while theirs is clear.
bool IsDownloadToggleChecked(unsigned nID, uint32_t dwFlags);

struct DownloadToggle {
    uint32_t dwFlags = 0;  // the flags in force after the toggle
    bool bReload = false;  // the page loads again to show the change
};
// The toggle of command nID on the flags in force; Ctrl held keeps the page as it is.
DownloadToggle ToggleDownloadFlag(unsigned nID, uint32_t dwFlags, bool bCtrl);

// ---- auto scroll

// The period of a page whose speed the mouse sets, and of a cursor away from
// the scroll bar: no scrolling at that period.
constexpr int kMouseScrollPeriod = 950;

// The auto-scroll period in ms: 950 with the mouse setting the speed, else
// seed x 100 / speed² (truncated). 0 when no timer is to run (speed 0).
int AutoScrollPeriod(double fSpeedSeed, int nSpeed, bool bMouseCtrlSpeed);

// The period the cursor asks for while the mouse sets the speed: over the
// view's vertical scroll bar 101 - y x 100 / (the bar's height), slow at the
// top, fast at the bottom; elsewhere kMouseScrollPeriod. pt is in the view's
// client coordinates, cx and cy its size.
int MouseScrollPeriod(int x, int y, int cx, int cy, int cxVScroll, int cyHScroll);
// The timer restarts for a new period only when it moves by more than 5 ms.
bool MouseScrollPeriodChanged(int nCurrent, int nNew);

// The 2-pixel steps of a paged scroll's burst, a few each tick of the
// burst's quick timer (a scroll paints only the strip it uncovers), so that a
// page's height takes about a second and the window answers in between.
constexpr int kBurstStepPixels = 2;
constexpr int kBurstTickMs = 10;
constexpr int kBurstStepsPerTick = 4;

// One tick of a paged auto scroll (nDivisor 1 one page, 2 half, 4 quarter):
// counts it in nTicks; when the count reaches the view's height / nDivisor,
// gives the 2-pixel steps of the burst (count / 2) and starts counting again.
// 0 while counting. nDivisor 0 (one line) never bursts.
int CountPagedScrollTick(int& nTicks, int cyView, int nDivisor);

// ---- auto refresh

// The refresh timer's period in ms for a page's seconds: 0 (no timer) for
// none, and never more than a timer can wait, however many seconds.
unsigned AutoRefreshPeriod(int nSeconds);
// The seconds the refresh dialog offers: within its 1 to 10000.
int RefreshDialogSeconds(int nSeconds);

// ---- zoom

// The integer the body's style zoom text gives, as a page script reads it
// (leading white space, a sign, digits); bNumber false when it gives none.
int ZoomInteger(const CString& strZoom, bool* pbNumber);
// The zoom in percent that More (bMore) or Less sets from the current zoom text:
// 10 points on from its integer (100 when none); More counts below 0 as 0 and
// 19 as 18, Less below 18 as 18, so that Less never goes under 8.
int SteppedZoom(const CString& strZoom, bool bMore);
// The zoom text of the body's style attribute; empty when it has none.
CString StyleZoomText(const CString& strStyle);

// ---- sizing the engine's window

// Where the engine's window goes for a view of cx x cy: at (-2, -2), 4 pixels
// larger each way. Already there, only its size is set, each side only when
// it differs (and, outside the maximized branch, only for a non-zero side).
struct ControlFit {
    bool bMove = false;     // move to (-2, -2, cx + 4, cy + 4)
    long nWidth = -1;       // set this width; -1 leaves it
    long nHeight = -1;      // set this height; -1 leaves it
};
ControlFit FitControl(bool bAtCorner, long nWidth, long nHeight, int cx, int cy, bool bMaximizedBranch);

// What follows a sizing: bMaximizedBranch for page windows maximized (1) and
// this one maximized; bHasMaximize for the frame's WS_MAXIMIZE.
struct SizingAfter {
    int nPageMax = 0;           // g_nPageMax after it
    bool bResizeOthers = false; // every other page fits its control to its frame
};
SizingAfter DecideSizingAfter(bool bMaximizedBranch, bool bHasMaximize, int nPageMax);
