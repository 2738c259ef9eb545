/*
 * Turns keyboard, mouse and menu-selection input into a menu bar's tracking state and calls
 * virtual functions for the visible effects. Switching popups takes two steps: the open menu is
 * asked to cancel, and the button to follow is left in m_nNextPopup. The arrow keys inside a popup
 * depend on the flags that OnPopupSelect last stored.
 */
#include "chrome/core/MenuBarLogic.h"

int CMenuBarLogic::s_nMouseIgnore = 10;

void CMenuBarLogic::SetHot(int nButton)
{
    m_nHotButton = nButton;
    ShowHotButton(nButton);
}

void CMenuBarLogic::SetTrackingState(int nState, int nButton)
{
    // A call with the current state changes nothing, not even the hot button; the arrow keys move
    // that through SetHot.
    if (nState == m_nTrackingState)
        return;
    m_nTrackingState = nState;
    if (nState == 2) {
        // Until a selection is reported, both flags let Left and Right switch to a neighbouring
        // popup.
        m_bEscape = FALSE;
        m_bFirstLevel = TRUE;
        m_bNoSubmenu = TRUE;
        m_nPopup = nButton;
    } else {
        m_nPopup = -1;
    }
    SetHot(nState == 0 ? -1 : nButton);
}

void CMenuBarLogic::ToggleTrackingState()
{
    if (m_nTrackingState == 0)
        SetTrackingState(1, 0);
    else if (m_nTrackingState == 1)
        SetTrackingState(0, -1);
}

int CMenuBarLogic::GetNextButton(int nIndex, BOOL bPrev) const
{
    // Wraps at both ends: with four buttons, 0 goes back to 3 and 3 goes on to 0.
    if (bPrev)
        return nIndex - 1 < 0 ? m_nButtonCount - 1 : nIndex - 1;
    return nIndex + 1 >= m_nButtonCount ? 0 : nIndex + 1;
}

void CMenuBarLogic::CancelMenuAndSwitch(int nButton)
{
    // The open popup is not cancelled in favour of itself, as would happen with the arrows on a
    // bar of one button.
    if (nButton == m_nPopup)
        return;
    PostCancelMenu();
    m_nNextPopup = nButton;
}

BOOL CMenuBarLogic::OnFrameInput(FrameInput nKind, unsigned nVirtKey, BOOL bAltHeld)
{
    switch (nKind) {
    case kMouseOtherWindow:
        SetTrackingState(0, -1);
        return FALSE;
    case kMouseOnBar:
    case kOtherMessage:
        return FALSE;
    default:
        break;
    }

    if (nVirtKey == kVkMenu) {
        // The mode flips on release, so the repeated key-downs of a held Alt do not toggle it.
        if (nKind == kSysKeyUp && m_nTrackingState != 2)
            ToggleTrackingState();
        return TRUE;
    }
    // Releases must leave before the reset at the end, or letting go of an arrow key would end
    // keyboard mode.
    if (nKind == kKeyUp || nKind == kSysKeyUp)
        return FALSE;

    BOOL bKeyboardMode = m_nTrackingState == 1;
    if (bKeyboardMode) {
        switch (nVirtKey) {
        case kVkEscape:
            SetTrackingState(0, -1);
            return TRUE;
        case kVkSpace:
        case kVkUp:
        case kVkDown:
            OpenPopup(m_nHotButton);
            return TRUE;
        case kVkLeft:
        case kVkRight:
            SetHot(GetNextButton(m_nHotButton, nVirtKey == kVkLeft));
            return TRUE;
        default:
            break;
        }
    }
    BOOL bLetterOrDigit = (nVirtKey >= '0' && nVirtKey <= '9') || (nVirtKey >= 'A' && nVirtKey <= 'Z');
    if (bLetterOrDigit && (bAltHeld || bKeyboardMode)) {
        int nButton = MapMnemonic(nVirtKey);
        if (nButton >= 0 && nButton < m_nButtonCount) {
            OpenPopup(nButton);
            return TRUE;
        }
        // In keyboard mode a plain letter without a button is swallowed and the mode stays; with
        // Alt held it falls through and ends the mode.
        if (bKeyboardMode && !bAltHeld)
            return TRUE;
    }
    SetTrackingState(0, -1);
    return FALSE;
}

BOOL CMenuBarLogic::OnPopupInput(MenuInput nKind, unsigned nVirtKey, int x, int y, int nButtonUnder)
{
    switch (nKind) {
    case kMenuKeyDown:
        // Left switches only from the top-level popup and Right only from an item without a
        // sub-menu; otherwise the key is left to the menu.
        if (nVirtKey == kVkLeft && m_bFirstLevel) {
            CancelMenuAndSwitch(GetNextButton(m_nPopup, TRUE));
            return TRUE;
        }
        if (nVirtKey == kVkRight && m_bNoSubmenu) {
            CancelMenuAndSwitch(GetNextButton(m_nPopup, FALSE));
            return TRUE;
        }
        if (nVirtKey == kVkEscape)
            m_bEscape = TRUE;
        return FALSE;
    case kMenuMouseMove:
    case kMenuLButtonDown:
        // Counting down from 10, ten messages are dropped and the eleventh brings the counter to
        // -1, where it stays.
        if (s_nMouseIgnore >= 0)
            s_nMouseIgnore--;
        if (s_nMouseIgnore >= 0)
            return FALSE;
        if (nKind == kMenuMouseMove) {
            BOOL bMoved = x != m_xLast || y != m_yLast;
            m_xLast = x;
            m_yLast = y;
            if (bMoved && nButtonUnder >= 0 && nButtonUnder < m_nButtonCount && nButtonUnder != m_nPopup) {
                CancelMenuAndSwitch(nButtonUnder);
                // Set after the call, since CancelMenuAndSwitch returns early when the button
                // equals m_nPopup.
                m_nPopup = nButtonUnder;
            }
            return FALSE;
        }
        if (nButtonUnder >= 0 && nButtonUnder == m_nPopup) {
            // The open button clicked again: close, and open nothing after it.
            PostCancelMenu();
            m_nNextPopup = -1;
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void CMenuBarLogic::OnPopupSelect(BOOL bHasSubmenu, BOOL bTopLevelPopup)
{
    if (m_nTrackingState != 2)
        return;
    m_bNoSubmenu = !bHasSubmenu;
    m_bFirstLevel = bTopLevelPopup;
}

void CMenuBarLogic::OnPopupHover(int x, int y, int nButtonUnder)
{
    // As for a mouse move: a pointer resting where it was switches nothing.
    if (m_nTrackingState != 2 || (x == m_xLast && y == m_yLast))
        return;
    // OnPopupInput shares this position, so a move already handled there does not switch again
    // here.
    m_xLast = x;
    m_yLast = y;
    if (nButtonUnder < 0 || nButtonUnder >= m_nButtonCount || nButtonUnder == m_nPopup)
        return;
    CancelMenuAndSwitch(nButtonUnder);
    m_nPopup = nButtonUnder;
}
