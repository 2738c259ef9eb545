// Full screen and auto hide without a window: which bars the two modes hide
// and bring back, and how the modes follow each other. The main frame
// carries the steps out on its bars and window; tests give a fake.
#pragma once

#include "base/CharModel.h"

// The bars the modes can hide, bit i of the masks standing for entry i: main
// toolbar, external toolbar, address, search, favorites, links, tab bar,
// System Bar, menu bar, status bar.
extern const UINT g_aFullScreenBarIds[10];
const int kFullScreenBarCount = 10;

// What the modes ask of the frame.
class CDisplayModeHost {
public:
    virtual ~CDisplayModeHost() = default;
    // FALSE for a bar that is hidden or not made yet.
    virtual BOOL IsBarShown(int nBit) = 0;
    // A bar not made yet is left alone.
    virtual void ShowBar(int nBit, BOOL bShow) = 0;
    virtual void RecalcBarLayout() = 0;
    // The window without its caption over the whole screen, its rectangle
    // kept; and back to that rectangle with the caption.
    virtual void EnterFullScreenWindow() = 0;
    virtual void LeaveFullScreenWindow() = 0;
    // A hidden or minimized window comes back as by the show/hide hot key;
    // FALSE when it is still not shown (a refused password).
    virtual BOOL BringBackWindow() = 0;
};

// The frame's members the modes work on.
struct DisplayModeState {
    BOOL& bFullScreen;
    BOOL& bFullScreenBarsHidden;
    BOOL& bAutoHide;
    BOOL& bAutoHideBarsHidden;
    DWORD& dwHiddenBarsMask;
    DWORD dwFullScreenShow;
    DWORD dwAutoHideShow;
};

// Hides every bar outside dwKeepMask; dwHiddenBarsMask becomes the bars among
// them that were shown, so that a bar the user had hidden stays hidden.
void HideModeBars(CDisplayModeHost& host, DWORD& dwHiddenBarsMask, DWORD dwKeepMask);
// Shows again the bars of dwHiddenBarsMask outside dwKeepMask.
void RestoreModeBars(CDisplayModeHost& host, DWORD dwHiddenBarsMask, DWORD dwKeepMask);

// bBarsOnly: only the bars, as the pointer at the top edge of the screen does.
void EnterFullScreenMode(CDisplayModeHost& host, DisplayModeState& state, BOOL bBarsOnly);
void LeaveFullScreenMode(CDisplayModeHost& host, DisplayModeState& state, BOOL bBarsOnly);
void AutoHideModeBars(CDisplayModeHost& host, DisplayModeState& state);
void AutoShowModeBars(CDisplayModeHost& host, DisplayModeState& state);

// The View commands. Each ends the other mode by that mode's own leave step,
// so that neither command calls the other.
void ToggleFullScreen(CDisplayModeHost& host, DisplayModeState& state);
void ToggleAutoHide(CDisplayModeHost& host, DisplayModeState& state);

// Start-up with the stored modes in the state: full screen wins when both
// were stored, since the two exclude each other.
void RestoreStoredMode(CDisplayModeHost& host, DisplayModeState& state);
// The close: whichever mode is on is left, so that the window's normal
// rectangle and bars are what gets saved.
void LeaveDisplayModes(CDisplayModeHost& host, DisplayModeState& state);
