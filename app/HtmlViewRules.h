// The decisions of the HTML view base, apart from its window: the spoofing
// warning, the reuse of a page opened for a named target, and what the
// view's pre-translation does with a message. CFixedHtmlView carries them out.
#pragma once

#include "win/WinTypes.h"

// ---- spoofing warning

enum class SpoofCheck {
    ClearStoredUrl,  // an ordinary address: the view asks the engine for its URL again
    Ask,             // a hiding address and the warning is on: ask the user first
    UseStoredUrl,    // a hiding address, the warning is off: take it as if accepted
};

// An address that holds a character 0x01 and a '@' can show the user a host
// other than the one it goes to.
SpoofCheck DecideSpoofCheck(LPCTSTR url, BOOL bConfirmUnsafePage);

// ---- named targets

enum class NamedTarget {
    Keep,    // no name: the page keeps the one it has
    Record,  // the page carries this name from now on
    Reuse,   // the page found for the name loads the address; this one closes
};

// Whether a navigation's target name is one to look for among the open pages.
BOOL IsTargetNameToLookUp(BOOL bUseTargetFrameName, LPCTSTR targetFrame);

// bFoundWithView: another page carries the name and has a view.
// nOpenFlags: this page's frame's open flags. pageUrl: the address this page
// has loaded so far (empty for a page just made for the named window).
NamedTarget DecideNamedTarget(BOOL bUseTargetFrameName, LPCTSTR targetFrame, BOOL bFoundWithView, int nOpenFlags,
                              LPCTSTR pageUrl);

// ---- pre-translation of the page's messages

// Shared by all views: the last key message of the Enter key and whether
// Ctrl was held at its last key-down.
struct EnterKeyState {
    UINT nLastMessage = 0;  // WM_KEYDOWN, WM_CHAR or WM_KEYUP; 0 before the first
    BOOL bCtrlAtKeyDown = FALSE;
};

// The main frame's mouse settings, as command ids (0 = none).
struct PageMouseSettings {
    int nRightLeft = 0;
    int nLeftRight = 0;
    int nMButtonDown = 0;
    int nLDbClick = 0;
    BOOL bWheelTab = FALSE;
    BOOL bSwallowRButtonUp = FALSE;
};

struct PreTranslateInput {
    UINT message = 0;
    WPARAM wParam = 0;
    BOOL bCtrl = FALSE;   // Ctrl is down now
    int nFocusType = 0;   // CFixedHtmlView::GetFocusType; read only for IsTabSwitchKey messages
    PageMouseSettings mouse;
    EnterKeyState enter;
};

struct PreTranslateAction {
    EnterKeyState enter;                   // the shared state after this message
    BOOL bEnterClick = FALSE;              // Enter key-down: a user click (time, button 0, click pending)
    BOOL bKeyUpToChar = FALSE;             // the Enter key-up becomes WM_CHAR
    BOOL bLeftClick = FALSE;               // time, click pending, repeat-guard URL emptied
    BOOL bCancelLeftClickTime = FALSE;     // low 32 bits of the last click time cleared
    BOOL bCancelRightClickTime = FALSE;    // low 32 bits of the last right-click time cleared
    UINT nPostCommand = 0;                 // WM_COMMAND posted to the main frame
    UINT nRunCommand = 0;                  // run through RunMouseCommand
    BOOL bPassOnWhenNotRun = FALSE;        // RunMouseCommand FALSE: the page gets the message
    BOOL bClickWhenRun = FALSE;            // RunMouseCommand TRUE: a user click (time, click pending)
    BOOL bClearSwallowRButtonUp = FALSE;
    BOOL bCaptureStep = FALSE;             // end the capture, swallow the coming right-button-up
    BOOL bHandled = FALSE;                 // else the default pre-translation follows
};

// Ctrl+Left or Ctrl+Right: switches pages unless a text field has the focus.
BOOL IsTabSwitchKey(UINT message, WPARAM wParam, BOOL bCtrl);

PreTranslateAction DecidePreTranslate(const PreTranslateInput& in);
