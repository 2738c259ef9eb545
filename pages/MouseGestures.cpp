// Inside a page the right button draws a gesture, drags the page like a
// hand tool, or opens the page's context menu, as the main frame's settings
// choose; RunMouseCommand is the one place where every configured mouse
// command runs. The presses are recorded in CPellbrookView::OnParentNotify.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "pages/core/MouseGestures.h"
#include "res/resource.h"

namespace {

// One gesture is drawn at a time: one ring for all pages.
CGestureRing g_gestureRing;

} // namespace

// ---- the view -----------------------------------------------------------------------------

void CPellbrookView::ClearGestureRing()
{
    // Whatever has been drawn so far is dropped without being looked up, so no command runs for
    // it.
    g_gestureRing.Reset();
}

// Reads the letters with Peek, as the status text does while drawing; the release in OnRButtonUp
// uses Take instead.
CString CPellbrookView::GetGestureLetters()
{
    return g_gestureRing.Peek();
}

// The distance is measured from m_ptGesture, the last point that gave a step, not from the
// previous mouse message. OnMouseMove moves that point only on success, so slow motion adds up:
// from x 100, a move to 103 that is refused leaves 100 in place, and a later move to 120 counts as
// 20.
BOOL CPellbrookView::GetGestureDirection(CPoint pt, char* pDir)
{
    return GetGestureStepDirection(pt.x - m_ptGesture.x, pt.y - m_ptGesture.y, pDir);
}

// Records the step first and reports it second, so gestures work the same with the status text
// switched off.
void CPellbrookView::AddGestureStep(char chDir)
{
    if (!g_gestureRing.Add(chDir))
        return;
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain || !pMain->m_bShowGesture)
        return;
    CString strLetters = g_gestureRing.Peek();
    if (strLetters.IsEmpty())
        return;
    CString strWord, strCommand;
    LoadLngString(strWord, IDS_GESTURE);
    // The lookup uses the letters drawn so far, so the command named in the status bar can change
    // with every further stroke. Nothing runs here; that waits for the release of the button.
    UINT nCommand = pMain->m_listMouseGesture.FindCommand(strLetters);
    GetCommandName(strCommand, nCommand);
    CString dirTexts[4];
    if (theApp.m_bUseLngFile) {
        // The order up, down, left, right is the order in which GestureStatusText receives the
        // texts. Without a language file it gets nullptr in place of the array.
        const UINT kIds[] = {IDS_GESTURE_UP, IDS_GESTURE_DOWN, IDS_GESTURE_LEFT, IDS_GESTURE_RIGHT};
        for (int i = 0; i < 4; i++)
            LoadLngString(dirTexts[i], kIds[i]);
    }
    pMain->SetStatusText(GestureStatusText(strWord, strLetters, strCommand, theApp.m_bUseLngFile ? dirTexts : nullptr));
}

// FALSE comes back only from the three link commands, when there is no link to open under the
// cursor. An id of 0 means no command is configured and counts as handled.
BOOL CPellbrookView::RunMouseCommand(UINT nID)
{
    if (nID == 0)
        return TRUE;
    // Cleared before any command is dispatched, so that a target left from an earlier tab command
    // does not carry over into this one.
    g_nTabCommandTarget = 0;
    switch (nID) {
    case ID_TOOLS_OPEN_LINK:
        return OpenLinkUnderCursor(OPENFLAG_NEWWINDOW);
    case ID_TOOLS_OPEN_LINK_FOREGROUND:
        return OpenLinkUnderCursor(OPENFLAG_FOREGROUND);
    case ID_TOOLS_OPEN_LINK_BACKGROUND:
        return OpenLinkUnderCursor(OPENFLAG_BACKGROUND);
    default:
        // Posted, not sent: the command runs after the mouse handler has returned. A command that
        // destroys this view would otherwise pull it away under OnRButtonUp, which still calls
        // Default.
        if (g_pMainFrame)
            g_pMainFrame->PostMessage(WM_COMMAND, nID);
        return TRUE;
    }
}

// Takes the cursor's position at the time of the call, not that of the press, and opens the link
// only if its address has one of the known forms.
BOOL CPellbrookView::OpenLinkUnderCursor(int nOpenFlags)
{
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CString strLink;
    GetLinkAtPoint(strLink, pt);
    static const char* const kPrefixes[] = {"http://", "file://", "https://", "www.",      "ftp://",
                                            "ftp.",    "res://",  "javascript:", "vbscript:", "mailto:"};
    // The tests only ever add to bOpen. "C:" and "C:\a" pass the drive test below, "C:a" does not,
    // and an empty link passes none.
    BOOL bOpen = strLink == "about:blank";
    for (const char* pszPrefix : kPrefixes)
        bOpen = bOpen || StartsWith(strLink, pszPrefix);
    // A drive path: "X:" alone or followed by a slash.
    if (strLink.GetLength() >= 2 && strLink[1] == ':' &&
        (strLink.GetLength() == 2 || strLink[2] == '/' || strLink[2] == '\\'))
        bOpen = TRUE;
    if (!bOpen || !g_pMainFrame)
        return FALSE;
    // The point must be stored before the call, which gets only the flags. It is in this view's
    // client coordinates.
    g_pMainFrame->m_ptLastClick = pt;
    g_pMainFrame->ClickAtDragPoint(nOpenFlags);
    return TRUE;
}

// Positive values move the view right and down over the page. A closing page, or one without a
// document or window, is left alone.
void CPellbrookView::ScrollBy(int dx, int dy)
{
    if (m_bClosing)
        return;
    PagePtr<IPageDocument> pDoc = GetHtmlDocument();
    PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : PagePtr<IPageWindow>();
    if (pWindow)
        pWindow->ScrollBy(dx, dy);
}

void CPellbrookView::ScrollPageHorz(BOOL bLeft)
{
    CRect rc;
    GetClientRect(&rc);
    // Keeps a strip of the old view visible: at a width of 1000 the step is 870 pixels and 130
    // remain.
    int dx = (int)(0.87 * rc.Width());
    ScrollBy(bLeft ? -dx : dx, 0);
}

void CPellbrookView::OnMouseMove(UINT nFlags, CPoint point)
{
    CMainFrame* pMain = g_pMainFrame;
    if (m_bMouseCaptured && pMain && pMain->m_nRButtonDown == 0) {
        if (pMain->m_bRMouseDrag) {
            if (point.x != m_ptDragStart.x || point.y != m_ptDragStart.y) {
                // Old point minus new point makes the page follow the hand: from x 200 to 190
                // gives dx = 10, which shifts the content 10 pixels left. The start point then
                // moves along, so each message scrolls only its own distance.
                ScrollBy(m_ptDragStart.x - point.x, m_ptDragStart.y - point.y);
                m_ptDragStart = point;
                // Once the page has been dragged, the release must not be replayed as a click, or
                // the context menu would open at the end of the drag.
                pMain->m_bReplayRightClick = FALSE;
                return;
            }
        } else if (pMain->m_bRMouseGesture && nFlags == MK_RBUTTON) {
            // The flags are compared for equality, so a step counts only with the right button
            // alone: holding Ctrl, Shift or another button pauses the drawing.
            char chDir;
            if (GetGestureDirection(point, &chDir)) {
                AddGestureStep(chDir);
                m_ptGesture = point;
            }
        }
    }
    Default();
}

// Ends the capture and then picks one of three outcomes: a drawn gesture runs its command, a still
// click is passed on to the page, and anything else gets default handling only.
void CPellbrookView::OnRButtonUp(UINT nFlags, CPoint point)
{
    CMainFrame* pMain = g_pMainFrame;
    if (m_bMouseCaptured && pMain) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and
        // any handler should find the flag already down.
        m_bMouseCaptured = FALSE;
        ::ReleaseCapture();
        if (pMain->m_nRButtonDown == 0 && !pMain->m_bRMouseDrag) {
            CString strLetters = g_gestureRing.Take();
            // Any drawn letters use up the click, even if no command belongs to them, so an
            // unknown gesture does not open the context menu.
            if (!strLetters.IsEmpty()) {
                UINT nCommand = pMain->m_listMouseGesture.FindCommand(strLetters);
                if (nCommand)
                    RunMouseCommand(nCommand);
                Default();
                return;
            }
        }
        if (pMain->m_bReplayRightClick) {
            // A still click: the page gets its release and opens its context menu.
            CPoint ptScreen = point;
            ClientToScreen(&ptScreen);
            HWND hUnder = ::WindowFromPoint(ptScreen);
            // With the view itself under the cursor nothing is posted: the message would come
            // straight back to this handler. Otherwise the point is converted to the client
            // coordinates of the window that gets it.
            if (hUnder && hUnder != m_hWnd) {
                CPoint ptTarget = ptScreen;
                ::ScreenToClient(hUnder, &ptTarget);
                ::PostMessageA(hUnder, WM_RBUTTONUP, nFlags, MAKELPARAM(ptTarget.x, ptTarget.y));
            }
        }
    }
    Default();
}

void CPellbrookView::OnLButtonUp(UINT, CPoint)
{
    // A left release also ends a capture that the right button's handling still holds.
    if (m_bMouseCaptured) {
        m_bMouseCaptured = FALSE;
        ::ReleaseCapture();
    }
    Default();
}

// ---- the main frame -----------------------------------------------------------------------

void CMainFrame::LoadMouseGestures()
{
    m_listMouseGesture.Load(theApp.m_pszProfileName);
}

// A failed save is reported to the user here, so the caller needs the result only to decide how to
// go on.
BOOL CMainFrame::SaveMouseGestures()
{
    if (m_listMouseGesture.Save(theApp.m_pszProfileName))
        return TRUE;
    CPellbrookApp::ReportSaveFailure(IDS_GESTURE_SAVE_FAILED);
    return FALSE;
}

void CMainFrame::OnToolsMouseDragPage()
{
    // Dragging and gestures both use the right button's movement. Each of the two toggles switches
    // the other off when it goes on, though both may be off.
    m_bRMouseDrag = !m_bRMouseDrag;
    if (m_bRMouseDrag)
        m_bRMouseGesture = FALSE;
}

void CMainFrame::OnToolsMouseGesture()
{
    m_bRMouseGesture = !m_bRMouseGesture;
    if (m_bRMouseGesture)
        m_bRMouseDrag = FALSE;
}

void CMainFrame::OnUpdateToolsMouseDragPage(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bRMouseDrag ? 1 : 0);
}

void CMainFrame::OnUpdateToolsMouseGesture(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bRMouseGesture ? 1 : 0);
}
