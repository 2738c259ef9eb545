/*
 * Switches between full screen and auto hide by hiding bars through the host and remembering in
 * one mask which of them were shown. Both modes share that mask, and HideModeBars rebuilds it from
 * what is visible at that moment. So one mode has to be left, with its bars restored, before the
 * other is entered; the toggles do this through EndAutoHide and EndFullScreen.
 */
#include "app/core/DisplayModes.h"

const UINT g_aFullScreenBarIds[10] = {59392, 32959, 32781, 32958, 32953, 32866, 32792, 32870, 32869, 59393};

void HideModeBars(CDisplayModeHost& host, DWORD& dwHiddenBarsMask, DWORD dwKeepMask)
{
    // Starts from zero, so a second hide with no restore between finds the bars hidden and loses
    // the list. With bars 0, 1 and 4 shown and a keep mask of 0x1 the result is 0x12.
    dwHiddenBarsMask = 0;
    for (int i = 0; i < kFullScreenBarCount; i++) {
        DWORD dwBit = (DWORD)1 << i;
        if (dwKeepMask & dwBit)
            continue;
        if (host.IsBarShown(i))
            dwHiddenBarsMask |= dwBit;
        host.ShowBar(i, FALSE);
    }
}

// The mask is read but not cleared, so restoring again when the bars are already back asks for the
// same ones.
void RestoreModeBars(CDisplayModeHost& host, DWORD dwHiddenBarsMask, DWORD dwKeepMask)
{
    for (int i = 0; i < kFullScreenBarCount; i++) {
        DWORD dwBit = (DWORD)1 << i;
        if ((dwHiddenBarsMask & dwBit) && !(dwKeepMask & dwBit))
            host.ShowBar(i, TRUE);
    }
}

void EnterFullScreenMode(CDisplayModeHost& host, DisplayModeState& state, BOOL bBarsOnly)
{
    if (!bBarsOnly)
        host.EnterFullScreenWindow();
    HideModeBars(host, state.dwHiddenBarsMask, state.dwFullScreenShow);
    host.RecalcBarLayout();
    state.bFullScreenBarsHidden = TRUE;
}

void LeaveFullScreenMode(CDisplayModeHost& host, DisplayModeState& state, BOOL bBarsOnly)
{
    if (!bBarsOnly)
        host.LeaveFullScreenWindow();
    RestoreModeBars(host, state.dwHiddenBarsMask, state.dwFullScreenShow);
    host.RecalcBarLayout();
    state.bFullScreenBarsHidden = FALSE;
}

void AutoHideModeBars(CDisplayModeHost& host, DisplayModeState& state)
{
    HideModeBars(host, state.dwHiddenBarsMask, state.dwAutoHideShow);
    host.RecalcBarLayout();
    state.bAutoHideBarsHidden = TRUE;
}

void AutoShowModeBars(CDisplayModeHost& host, DisplayModeState& state)
{
    RestoreModeBars(host, state.dwHiddenBarsMask, state.dwAutoHideShow);
    host.RecalcBarLayout();
    state.bAutoHideBarsHidden = FALSE;
}

namespace {

void EndAutoHide(CDisplayModeHost& host, DisplayModeState& state)
{
    if (!state.bAutoHide)
        return;
    // Cleared first, so that host calls made by the leave step already find the mode off.
    state.bAutoHide = FALSE;
    AutoShowModeBars(host, state);
}

void EndFullScreen(CDisplayModeHost& host, DisplayModeState& state)
{
    if (!state.bFullScreen)
        return;
    state.bFullScreen = FALSE;
    LeaveFullScreenMode(host, state, FALSE);
}

} // namespace

void ToggleFullScreen(CDisplayModeHost& host, DisplayModeState& state)
{
    if (!host.BringBackWindow())
        return;
    // Runs before the flag flips: the bars must be visible again when HideModeBars records them.
    EndAutoHide(host, state);
    state.bFullScreen = !state.bFullScreen;
    if (state.bFullScreen)
        EnterFullScreenMode(host, state, FALSE);
    else
        LeaveFullScreenMode(host, state, FALSE);
}

void ToggleAutoHide(CDisplayModeHost& host, DisplayModeState& state)
{
    if (!host.BringBackWindow())
        return;
    EndFullScreen(host, state);
    state.bAutoHide = !state.bAutoHide;
    if (state.bAutoHide)
        AutoHideModeBars(host, state);
    else
        AutoShowModeBars(host, state);
}

void RestoreStoredMode(CDisplayModeHost& host, DisplayModeState& state)
{
    // The flags are already set from storage, so the enter steps run directly; a toggle would
    // switch the mode off.
    if (state.bFullScreen) {
        state.bAutoHide = FALSE;
        EnterFullScreenMode(host, state, FALSE);
    } else if (state.bAutoHide) {
        AutoHideModeBars(host, state);
    }
}

void LeaveDisplayModes(CDisplayModeHost& host, DisplayModeState& state)
{
    EndAutoHide(host, state);
    EndFullScreen(host, state);
}
