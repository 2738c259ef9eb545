// The menu bar's keyboard mode and its popup-switching rules, apart from the
// toolbar that shows them: which input opens, switches or closes a popup,
// which button is hot, and which messages the bar answers. The window class
// derives from it and carries out the effects.
#pragma once

#include "base/CString.h"

class CMenuBarLogic {
public:
    virtual ~CMenuBarLogic() = default;

    // Virtual-key codes the rules look at.
    enum : unsigned {
        kVkSpace = 0x20, kVkEscape = 0x1B, kVkMenu = 0x12,
        kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
    };

    // What reaches the frame's pre-translation.
    enum FrameInput {
        kMouseOtherWindow,   // a mouse button message for a window other than the bar
        kMouseOnBar,         // one for the bar itself
        kKeyDown,            // WM_KEYDOWN
        kSysKeyDown,         // WM_SYSKEYDOWN
        kKeyUp,              // WM_KEYUP
        kSysKeyUp,           // WM_SYSKEYUP
        kOtherMessage,
    };
    // What the message filter sees while a popup is open.
    enum MenuInput { kMenuKeyDown, kMenuMouseMove, kMenuLButtonDown, kMenuOther };

    // 0 none, 1 keyboard mode (a hot button, no popup), 2 a popup is open.
    int m_nTrackingState = 0;
    int m_nButtonCount = 0;
    int m_nHotButton = -1;
    int m_nPopup = -1;        // the button whose popup is open
    int m_nNextPopup = -1;    // the popup to open when the current one closes
    BOOL m_bEscape = FALSE;       // Esc was pressed inside the popup
    BOOL m_bFirstLevel = FALSE;   // the selection is in the top-level popup itself
    BOOL m_bNoSubmenu = FALSE;    // the selected item has no sub-menu
    int m_xLast = -1;
    int m_yLast = -1;

    // Mouse messages a popup ignores after a menu bar is made (10), so that
    // a pointer resting over the bar at start switches nothing.
    static int s_nMouseIgnore;

    void SetTrackingState(int nState, int nButton);
    void ToggleTrackingState();
    int GetNextButton(int nIndex, BOOL bPrev) const;
    void CancelMenuAndSwitch(int nButton);

    // The frame's pre-translation: TRUE for a message the bar acted on.
    BOOL OnFrameInput(FrameInput nKind, unsigned nVirtKey, BOOL bAltHeld);
    // The popup's message filter: TRUE swallows the message. nButtonUnder is
    // the bar's button under the point when the bar is the window there, else -1.
    BOOL OnPopupInput(MenuInput nKind, unsigned nVirtKey, int x, int y, int nButtonUnder);
    // WM_MENUSELECT while a popup is open.
    void OnPopupSelect(BOOL bHasSubmenu, BOOL bTopLevelPopup);
    // The pointer over the bar while a popup is open (its hit test); a point
    // that has not moved switches nothing.
    void OnPopupHover(int x, int y, int nButtonUnder);

protected:
    // Effects the window carries out.
    virtual void ShowHotButton(int nButton) = 0;    // -1: none
    virtual void OpenPopup(int nButton) = 0;        // tracks it until no popup follows
    virtual void PostCancelMenu() = 0;              // ends the popup being tracked
    virtual int MapMnemonic(unsigned nVirtKey) = 0; // the button of that letter or digit, -1 none

private:
    void SetHot(int nButton);
};
