/*
 * Turns a navigation or a window message, together with the current settings, into a decision that
 * the caller carries out; nothing here touches a window or keeps state. The address and
 * target-name checks give an enum value. The message check fills an action record from a copy of
 * the input, so the Enter key state lasts between messages only if the caller stores the returned
 * one and passes it in again.
 */
#include "app/HtmlViewRules.h"

#include "res/resource.h"

#include <cstring>

namespace {

// Whole characters of the system code page: in a double-byte code page '@'
// (0x40) is also a valid trail byte, which must not count as one.
bool HasCharacter(LPCTSTR text, char ch)
{
    for (LPCTSTR p = text; *p; p = ::CharNextA(p)) {
        if (*p == ch)
            return true;
    }
    return false;
}

bool IsOpenLinkCommand(int nID)
{
    return nID == ID_TOOLS_OPEN_LINK || nID == ID_TOOLS_OPEN_LINK_FOREGROUND || nID == ID_TOOLS_OPEN_LINK_BACKGROUND;
}

} // namespace

SpoofCheck DecideSpoofCheck(LPCTSTR url, BOOL bConfirmUnsafePage)
{
    // Both characters are required: an address with '@' alone, such as a user name before a host,
    // counts as ordinary, and so does a null one.
    if (!url || !HasCharacter(url, '\x01') || !HasCharacter(url, '@'))
        return SpoofCheck::ClearStoredUrl;
    return bConfirmUnsafePage ? SpoofCheck::Ask : SpoofCheck::UseStoredUrl;
}

BOOL IsTargetNameToLookUp(BOOL bUseTargetFrameName, LPCTSTR targetFrame)
{
    // The null and empty tests must precede strstr, which needs a real string. It matches anywhere
    // in the name and minds case.
    return bUseTargetFrameName && targetFrame && *targetFrame && !strstr(targetFrame, "No__Name");
}

NamedTarget DecideNamedTarget(BOOL bUseTargetFrameName, LPCTSTR targetFrame, BOOL bFoundWithView, int nOpenFlags,
                              LPCTSTR pageUrl)
{
    if (!targetFrame || !*targetFrame)
        return NamedTarget::Keep;
    // Only a page made for the named window and not yet loaded gives way
    // to the page that already carries the name.
    if (IsTargetNameToLookUp(bUseTargetFrameName, targetFrame) && bFoundWithView && nOpenFlags == 0 &&
        (!pageUrl || !*pageUrl))
        return NamedTarget::Reuse;
    // Also reached when look-up is off or the name is excluded from it: the name is still
    // recorded.
    return NamedTarget::Record;
}

BOOL IsTabSwitchKey(UINT message, WPARAM wParam, BOOL bCtrl)
{
    return message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT) && bCtrl;
}

PreTranslateAction DecidePreTranslate(const PreTranslateInput& in)
{
    PreTranslateAction a;
    a.enter = in.enter;
    // A copy, because an Enter key-up may be turned into WM_CHAR before the switch below, which
    // then leaves it unhandled.
    UINT message = in.message;

    if (in.wParam == VK_RETURN) {
        if (message == WM_KEYDOWN) {
            a.enter.nLastMessage = WM_KEYDOWN;
            a.enter.bCtrlAtKeyDown = in.bCtrl;
            a.bEnterClick = TRUE;
        } else if (message == WM_CHAR) {
            a.enter.nLastMessage = WM_CHAR;
        } else if (message == WM_KEYUP) {
            // The key-down's character never came (the page's key handling
            // took it): the key-up brings it, unless Ctrl was held.
            if (in.enter.nLastMessage == WM_KEYDOWN && !in.enter.bCtrlAtKeyDown) {
                a.bKeyUpToChar = TRUE;
                message = WM_CHAR;
            }
            a.enter.nLastMessage = WM_KEYUP;
        }
    }

    const PageMouseSettings& m = in.mouse;
    switch (message) {
    case WM_KEYDOWN:
        if (IsTabSwitchKey(message, in.wParam, in.bCtrl) && in.nFocusType == 0) {
            a.nPostCommand = in.wParam == VK_LEFT ? ID_VIEW_GO_PREVIOUS_WINDOW : ID_VIEW_GO_NEXT_WINDOW;
            a.bHandled = TRUE;
        }
        break;
    case WM_LBUTTONUP:
        a.bLeftClick = TRUE;
        // An exact match: with Ctrl also down wParam is 0x0002 + 0x0008 = 0x000A and no command
        // runs.
        if (m.nRightLeft && in.wParam == MK_RBUTTON) {
            a.bCancelLeftClickTime = TRUE;
            a.nRunCommand = (UINT)m.nRightLeft;
            a.bCaptureStep = !m.bSwallowRButtonUp;
            a.bHandled = TRUE;
        }
        break;
    case WM_RBUTTONUP:
        // Tested first, so the button-up that ends a rocker or wheel gesture cannot start another
        // command.
        if (m.bSwallowRButtonUp) {
            a.bClearSwallowRButtonUp = TRUE;
            a.bHandled = TRUE;
        } else if (m.nLeftRight && in.wParam == MK_LBUTTON) {
            a.bCancelRightClickTime = TRUE;
            a.nRunCommand = (UINT)m.nLeftRight;
            a.bHandled = TRUE;
        }
        break;
    case WM_MBUTTONDOWN:
        if (m.nMButtonDown) {
            a.nRunCommand = (UINT)m.nMButtonDown;
            a.bPassOnWhenNotRun = TRUE;
            a.bClickWhenRun = IsOpenLinkCommand(m.nMButtonDown);
            a.bHandled = TRUE;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (m.nLDbClick) {
            a.nRunCommand = (UINT)m.nLDbClick;
            a.bHandled = TRUE;
        }
        break;
    case WM_MOUSEWHEEL:
        if (m.bWheelTab && GET_KEYSTATE_WPARAM(in.wParam) == MK_RBUTTON) {
            a.nRunCommand = GET_WHEEL_DELTA_WPARAM(in.wParam) > 0 ? ID_VIEW_GO_PREVIOUS_WINDOW : ID_VIEW_GO_NEXT_WINDOW;
            // Only the first notch while the right button is held asks for this; later ones find
            // the flag already set.
            a.bCaptureStep = !m.bSwallowRButtonUp;
            a.bHandled = TRUE;
        }
        break;
    default:
        break;
    }
    return a;
}
