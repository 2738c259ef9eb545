// Input in the built-in engine: keys and typing into form boxes, the mouse
// (presses, moves, clicks, hover and its events), links followed, the
// engine's context menu, and the focus among the page's controls.

#include "engine/BuiltinEngineInternal.h"

#include "engine/core/Charset.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using namespace kvengine;
using namespace kvbuiltin;

namespace {

// Finds the nearest form control at or above the node, so a click on the text inside a button
// gives the button.
NodeId ControlAt(const Document& doc, NodeId node)
{
    for (NodeId n = node; n != kNoNode; n = doc.Parent(n)) {
        if (!doc.IsElement(n))
            continue;
        if (doc.Is(n, Tag::Input) || doc.Is(n, Tag::Textarea) || doc.Is(n, Tag::Select) || doc.Is(n, Tag::Button))
            return n;
    }
    return kNoNode;
}

// Drops the last UTF-8 character.
void PopCharacter(std::string& s)
{
    // Bytes of the form 10xxxxxx continue a character, so they are removed up to and including the
    // byte that begins it. For 61 C3 A9 the loop takes A9, goes on, takes C3 and stops, which
    // leaves 61. An empty string stays empty.
    while (!s.empty()) {
        unsigned char c = (unsigned char)s.back();
        s.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

}  // namespace

// True lets the key's default action go on, also when there is no script or no target to ask.
// False means that a handler refused it or that the page changed meanwhile.
bool CBuiltinEngine::FireKeyEvent(const char* type, UINT code)
{
    if (!m_pPage || !m_pPage->pScripts)
        return true;
    // At the focused control, else at the body.
    Document* pDoc = m_pPage->pFocusDoc && m_pPage->Contains(m_pPage->pFocusDoc) ? m_pPage->pFocusDoc
                                                                                  : m_pPage->pDocument.get();
    // The focused node is used only with its own document, since a node id has a meaning only
    // there.
    NodeId target = pDoc == m_pPage->pFocusDoc && m_pPage->focus != kNoNode ? m_pPage->focus : pDoc->Body();
    if (target == kNoNode)
        return true;
    CPageEventInfo info;
    info.type = type;
    info.keyCode = (long)code;
    // The local pointer keeps the page and its scripts alive while the handler runs, even if the
    // handler makes the engine show another page.
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    bool bDefault = pPage->pScripts->FireEvent(pDoc, target, info);
    return bDefault && StillCurrent(nGeneration) && m_pPage == pPage;
}

// The page's handlers see the key first and can stop what follows. The focus is looked up only
// after them, because a handler may have moved it.
void CBuiltinEngine::OnKeyDown(UINT vk)
{
    if (!FireKeyEvent("keydown", vk))
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    bool bInBox = FocusedTextControl(&pDoc, &control);
    // With Ctrl held, no key reaches the second switch, so Ctrl+Tab does not move the focus and
    // Ctrl+Up does not scroll.
    if (ctrl) {
        switch (vk) {
        case 'A': SelectAll(); return;
        case 'C': CopySelection(false); return;
        case 'X': CopySelection(true); return;
        case 'V': Paste(); return;
        case VK_HOME: ScrollTo(m_xScroll, 0); return;
        // A position far beyond the end stands for the end of the page. Half of INT_MAX leaves
        // room for sums with it that do not overflow.
        case VK_END: ScrollTo(m_xScroll, INT_MAX / 2); return;
        default: return;
        }
    }
    switch (vk) {
    case VK_UP: ScrollBy(0, -kLineStep); break;
    case VK_DOWN: ScrollBy(0, kLineStep); break;
    // Left, Right, Home, End, Space and Backspace act on the page only outside a text box, while
    // Up, Down and the page keys scroll it in either case.
    case VK_LEFT: if (!bInBox) ScrollBy(-kLineStep, 0); break;
    case VK_RIGHT: if (!bInBox) ScrollBy(kLineStep, 0); break;
    // A page step is the window height less one line, so a line of the old view stays in sight,
    // and it is never less than one line. If the line step were 40, a window 400 high would move
    // by 360 and one 60 high by 40, not 20.
    case VK_PRIOR: ScrollBy(0, -std::max<int>(rc.bottom - kLineStep, kLineStep)); break;
    case VK_NEXT: ScrollBy(0, std::max<int>(rc.bottom - kLineStep, kLineStep)); break;
    case VK_SPACE:
        if (!bInBox)
            ScrollBy(0, (::GetKeyState(VK_SHIFT) < 0 ? -1 : 1) * std::max<int>(rc.bottom - kLineStep, kLineStep));
        break;
    case VK_HOME: if (!bInBox) ScrollTo(m_xScroll, 0); break;
    case VK_END: if (!bInBox) ScrollTo(m_xScroll, INT_MAX / 2); break;
    case VK_BACK:
        // Backspace outside a form box goes back, as in the system's browser.
        if (!bInBox)
            GoBack();
        break;
    case VK_TAB:
        TabFocus(::GetKeyState(VK_SHIFT) < 0);
        break;
    case VK_DELETE:
        // Editing here knows no caret: typing adds at the end, Backspace takes the last character,
        // and Delete empties the box.
        if (bInBox) {
            pDoc->SetControlValue(control, "");
            PageChanged(true);
        }
        break;
    default:
        break;
    }
}

// Characters arrive as bytes of the system's code page, so a double-byte character takes two
// calls. The first stores its lead byte in m_chLead, the second joins the two and converts them to
// UTF-8, the form in which the value is kept.
void CBuiltinEngine::OnChar(UINT ch)
{
    // The second byte of a double-byte character fires no event of its own; the keypress went out
    // with the first.
    if (!m_chLead && !FireKeyEvent("keypress", ch))
        return;
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    if (!FocusedTextControl(&pDoc, &control))
        return;
    std::string value = pDoc->ControlValue(control);
    unsigned char c = (unsigned char)ch;
    if (c == '\b') {
        PopCharacter(value);
    } else if (c == '\r') {
        if (!pDoc->Is(control, Tag::Textarea)) {
            // Enter in a text box sends its form.
            NodeId form = pDoc->FormOf(control);
            // The form may lead to another page, so nothing is written to the box after this.
            if (form != kNoNode)
                SubmitForm(pDoc, form, kNoNode);
            return;
        }
        value += '\n';
    } else if (c < 0x20) {
        // Tab among them: its key-down moved the focus, as in the system's browser.
        return;
    } else if (m_chLead) {
        // In the Japanese code page, for example, 82 is a lead byte and waits; when A0 follows,
        // the pair is converted as one character. Either byte converted alone would give a wrong
        // one.
        char both[2] = {(char)m_chLead, (char)c};
        m_chLead = 0;
        value += SystemToUtf8(std::string_view(both, 2));
    } else if (::IsDBCSLeadByte(c)) {
        m_chLead = c;
        return;
    } else {
        char one = (char)c;
        value += SystemToUtf8(std::string_view(&one, 1));
    }
    pDoc->SetControlValue(control, value);
    // In these functions true goes with a control that was used or edited, and false with a mere
    // change of selection or focus.
    PageChanged(true);
}

// Finds the nearest link at or above the node. An anchor without an href is passed over and the
// search goes on above it.
NodeId CBuiltinEngine::LinkAt(Document* pDoc, NodeId node) const
{
    if (!pDoc)
        return kNoNode;
    for (NodeId n = node; n != kNoNode; n = pDoc->Parent(n))
        if ((pDoc->Is(n, Tag::A) || pDoc->Is(n, Tag::Area)) && pDoc->HasAttribute(n, "href"))
            return n;
    return kNoNode;
}

void CBuiltinEngine::OnMouseDown(int x, int y)
{
    if (!m_pPage)
        return;
    // Hit tests read the layout, so it must match the page before the mouse position is looked up.
    if (m_bLayoutDirty)
        Relayout();
    m_ptDown = POINT{x, y};
    {
        CBuiltinPagePtr pPage = m_pPage;
        FireMouseEvent("mousedown", x, y, 1);
        // A mousedown handler can show another page or close the window. The press is then
        // dropped, so that its mouse up makes no click on the new page.
        if (m_pPage != pPage || !m_hWnd) {
            m_bSelecting = false;
            return;
        }
        if (m_bLayoutDirty)
            Relayout();
    }
    Document* pDoc = nullptr;
    DomPosition pos;
    // The mouse position is relative to the window and the layout to the page: at x 10 with the
    // page scrolled by 100, the point asked for is 110.
    m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, &pos);
    m_pDownDoc = pDoc;
    m_downPos = pos;
    // This flag also tells OnMouseUp that the press landed on content; without it no click
    // follows.
    m_bSelecting = pDoc != nullptr && pos.node != kNoNode;
    // The press only notes what could be dragged. OnMouseMove starts the drag once the mouse has
    // gone far enough.
    m_drag = DragCandidateAt(pDoc, m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, nullptr), pos);
    // A press inside the selection may drag it: the selection stays.
    if (m_drag.kind == DragKind::Text)
        return;
    if (m_pPage->pSelectionDoc) {
        m_pPage->pSelectionDoc = nullptr;
        m_pPage->selection = DomRange();
        PageChanged(false);
    }
}

// A possible drag comes first and holds back the rest. Then the scripts get their hover and move
// events, then a selection grows, and only a move that selects nothing updates the status text.
void CBuiltinEngine::OnMouseMove(int x, int y, WPARAM keys)
{
    if (!m_pPage)
        return;
    if (m_bLayoutDirty)
        Relayout();
    // Windows sends one leave message for each request, so the flag says whether a request is
    // still open and saves asking again at every move.
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bTrackingLeave = ::TrackMouseEvent(&tme) != FALSE;
    }
    if (m_drag.kind != DragKind::None) {
        // The button is up although a drag was possible, so its release was not seen here. The
        // candidate is dropped and the move is handled as a plain one.
        if (!(keys & MK_LBUTTON)) {
            m_drag = DragCandidate();
        } else if (std::abs(x - m_ptDown.x) > ::GetSystemMetrics(SM_CXDRAG) ||
                   std::abs(y - m_ptDown.y) > ::GetSystemMetrics(SM_CYDRAG)) {
            StartDrag();
            return;
        } else {
            return;
        }
    }
    Document* pDoc = nullptr;
    DomPosition pos;
    NodeId node = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, &pos,
                                 m_bSelecting && (keys & MK_LBUTTON) ? m_pDownDoc : nullptr);
    if (m_pPage->pScripts && pDoc && node != kNoNode) {
        CBuiltinPagePtr pPage = m_pPage;
        HoverElement(pDoc, node, x, y);
        // The hover handlers may have replaced the page or just the frame's document, so pDoc is
        // looked up in the page before it is used again.
        if (m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
        // The button is 1 for left, 2 for right and 0 for none; with both held, left wins.
        FireAt(pDoc, node, MouseInfo("mousemove", x, y, (keys & MK_LBUTTON) ? 1 : (keys & MK_RBUTTON) ? 2 : 0));
        if (m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
        if (m_bLayoutDirty) {
            // A handler changed the page: what lies under the mouse is asked again.
            Relayout();
            node = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, &pos,
                                  m_bSelecting && (keys & MK_LBUTTON) ? m_pDownDoc : nullptr);
        }
    }
    // A selection stays within the document where the press began, so over another document it
    // does not grow.
    if (m_bSelecting && (keys & MK_LBUTTON) && pDoc == m_pDownDoc && pos.node != kNoNode) {
        DomRange r;
        // The range runs forward whichever way the mouse went: a press at offset 9 dragged back to
        // 4 of the same text gives start 4 and end 9.
        if (pDoc->ComparePositions(m_downPos, pos) <= 0) {
            r.start = m_downPos;
            r.end = pos;
        } else {
            r.start = pos;
            r.end = m_downPos;
        }
        m_pPage->pSelectionDoc = pDoc;
        m_pPage->selection = r;
        PageChanged(false);
        return;
    }
    // Over a link the status bar shows its address, as in the system control.
    NodeId link = LinkAt(pDoc, node);
    // The event goes out only when the link changes. The document is compared too, since two
    // frames can use the same node id for different nodes.
    if (link == m_hoverLink && pDoc == m_pHoverDoc)
        return;
    m_hoverLink = link;
    m_pHoverDoc = pDoc;
    // Leaving a link sends an empty text, which clears the address shown. A link is found only
    // with a document, so pDoc is not null where it is used.
    m_pEvents->StatusTextChange(link != kNoNode ? PageText(pDoc->ResolvedUrlAttribute(link, "href")) : CString());
}

void CBuiltinEngine::ShowContextMenu(int x, int y)
{
    if (!m_pPage || !m_hWnd)
        return;
    if (m_bLayoutDirty)
        Relayout();
    Document* pDoc = nullptr;
    NodeId element = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, nullptr);
    // The hit may be a text node, while the picture test needs an element.
    while (pDoc && element != kNoNode && !pDoc->IsElement(element))
        element = pDoc->Parent(element);
    bool bImage = pDoc && element != kNoNode && pDoc->Is(element, Tag::Img);

    // The commands start at 1 because TrackPopupMenu returns 0 when the menu is closed without a
    // choice.
    enum { kShowPicture = 1, kBack, kForward, kRefresh };
    HMENU hMenu = ::CreatePopupMenu();
    if (!hMenu)
        return;
    if (bImage) {
        ::AppendMenuA(hMenu, MF_STRING, kShowPicture, "S&how Picture");
        ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
    }
    ::AppendMenuA(hMenu, MF_STRING | (m_bCanGoBack ? 0 : MF_GRAYED), kBack, "&Back");
    ::AppendMenuA(hMenu, MF_STRING | (m_bCanGoForward ? 0 : MF_GRAYED), kForward, "&Forward");
    ::AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(hMenu, MF_STRING, kRefresh, "&Refresh");
    POINT pt = {x, y};
    ::ClientToScreen(m_hWnd, &pt);
    CBuiltinPagePtr pPage = m_pPage;
    int nCommand = (int)::TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, 0, m_hWnd,
                                         nullptr);
    ::DestroyMenu(hMenu);
    // The menu's loop ran the page's messages: it may show another page now.
    if (!m_hWnd || m_pPage != pPage)
        return;
    switch (nCommand) {
    case kShowPicture:
        // The page may be the same and yet a frame in it may have loaded another document while
        // the menu was open, so the document is looked up before use.
        if (m_pPage->Contains(pDoc))
            ShowPicture(pDoc, element);
        break;
    case kBack:
        GoBack();
        break;
    case kForward:
        GoForward();
        break;
    case kRefresh:
        Refresh2(REFRESH_NORMAL);
        break;
    default:
        break;
    }
}

void CBuiltinEngine::ShowPicture(Document* pDoc, NodeId image)
{
    std::string url = ImageSourceOf(pDoc, image);
    if (!IsFetchable(url) || !MayLoadPartOf(pDoc, url))
        return;
    // A picture with this address already on its way, for whichever document of the page, is not
    // asked for twice.
    for (const SubLoad& s : m_subLoads)
        if (s.kind == SubKind::Image && s.url == url)
            return;
    SubLoad load;
    load.kind = SubKind::Image;
    load.pDoc = pDoc;
    load.url = url;
    load.bFrameNavigation = true;  // no document waits for it
    m_subLoads.push_back(std::move(load));
    ++m_nSubTotal;
    PumpSubLoads();
}

void CBuiltinEngine::OnMouseUp(int x, int y)
{
    // A press in the selection that never became a drag is a click: the selection goes.
    if (m_drag.kind == DragKind::Text && m_pPage && m_pPage->pSelectionDoc) {
        m_pPage->pSelectionDoc = nullptr;
        m_pPage->selection = DomRange();
        PageChanged(false);
    }
    m_drag = DragCandidate();
    // Both flags are taken and cleared before the handlers run, so an early return below leaves no
    // stale press or double click behind.
    bool bWasSelecting = m_bSelecting;
    bool bDouble = m_bDoubleClick;
    m_bSelecting = false;
    m_bDoubleClick = false;
    if (!m_pPage)
        return;
    CBuiltinPagePtr pPage = m_pPage;
    FireMouseEvent("mouseup", x, y, 1);
    // A press that did not land on content ends here with its mouseup event alone.
    if (m_pPage != pPage || !m_hWnd || !bWasSelecting)
        return;
    if (m_bLayoutDirty)
        Relayout();
    // Small shakes of the hand still click: pressed at 100, a release at 103 is a click and one at
    // 104 is not.
    if (std::abs(x - m_ptDown.x) > 3 || std::abs(y - m_ptDown.y) > 3)
        return;  // a drag selects, it does not click
    Document* pDoc = nullptr;
    NodeId node = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, nullptr);
    if (!pDoc || node == kNoNode)
        return;
    CPageEventInfo info;
    info.clientX = x;
    info.clientY = y;
    POINT pt = {x, y};
    ::ClientToScreen(m_hWnd, &pt);
    info.screenX = pt.x;
    info.screenY = pt.y;
    if (bDouble) {
        // The second press of a double click makes no second click, as in the system control.
        info = MouseInfo("dblclick", x, y, 0);
        FireAt(pDoc, node, info);
        return;
    }
    ClickNode(pDoc, node, info);
}

// Gathers what a script can ask about a mouse event. A negative GetKeyState means that the key is
// down. Without a window the screen position equals the client one.
CPageEventInfo CBuiltinEngine::MouseInfo(const char* type, int x, int y, long button) const
{
    CPageEventInfo info;
    info.type = type;
    info.clientX = x;
    info.clientY = y;
    POINT pt = {x, y};
    if (m_hWnd)
        ::ClientToScreen(m_hWnd, &pt);
    info.screenX = pt.x;
    info.screenY = pt.y;
    info.button = button;
    info.altKey = ::GetKeyState(VK_MENU) < 0;
    info.ctrlKey = ::GetKeyState(VK_CONTROL) < 0;
    info.shiftKey = ::GetKeyState(VK_SHIFT) < 0;
    return info;
}

// Returns whether the default action may go on, which is also the answer when there is nothing to
// fire at. Text nodes take no events themselves, so the nearest element above receives them.
bool CBuiltinEngine::FireAt(Document* pDoc, NodeId node, const CPageEventInfo& info)
{
    if (!m_pPage || !m_pPage->pScripts || !pDoc || !m_pPage->Contains(pDoc))
        return true;
    while (node != kNoNode && !pDoc->IsElement(node))
        node = pDoc->Parent(node);
    if (node == kNoNode)
        return true;
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    bool bDefault = pPage->pScripts->FireEvent(pDoc, node, info);
    // A handler that replaced the page has ended the default action too, since the node it was
    // meant for is no longer shown.
    return bDefault && StillCurrent(nGeneration) && m_pPage == pPage;
}

// Looks up what lies under the point itself, after bringing the layout up to date, so callers pass
// window coordinates and need no hit test. Where nothing is hit, the default goes on.
bool CBuiltinEngine::FireMouseEvent(const char* type, int x, int y, long button)
{
    if (!m_pPage || !m_pPage->pScripts)
        return true;
    if (m_bLayoutDirty)
        Relayout();
    Document* pDoc = nullptr;
    NodeId node = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, nullptr);
    if (!pDoc || node == kNoNode)
        return true;
    return FireAt(pDoc, node, MouseInfo(type, x, y, button));
}

void CBuiltinEngine::HoverElement(Document* pDoc, NodeId node, int x, int y)
{
    // mouseout at the element the mouse leaves, then mouseover at the one it enters.
    while (pDoc && node != kNoNode && !pDoc->IsElement(node))
        node = pDoc->Parent(node);
    if (!pDoc)
        node = kNoNode;
    if (node == m_hoverElement && pDoc == m_pHoverElementDoc)
        return;
    Document* pOldDoc = m_pHoverElementDoc;
    NodeId old = m_hoverElement;
    // The old document may be freed at any time, so a weak token tells whether pOldDoc can still
    // be used.
    std::weak_ptr<void> oldLife = m_hoverElementLife;
    // The mouseout goes to this very node: a script that takes it out of the
    // page must not free it, nor let its place go to another node meanwhile.
    if (pDoc && node != kNoNode && pDoc->IsValid(node)) {
        // Held while the mouse is over it; the release comes when this function runs for the next
        // element. The life token is kept along with it for that moment.
        pDoc->Hold(node);
        m_hoverElementLife = pDoc->LifeToken();
    } else {
        node = kNoNode;
        m_hoverElementLife.reset();
    }
    // The new element is stored before any event goes out, so a handler that causes another hover
    // starts from the new state.
    m_hoverElement = node;
    m_pHoverElementDoc = node != kNoNode ? pDoc : nullptr;
    // Gives back the hold taken when the mouse entered the old element. Each path below must call
    // it exactly once.
    auto releaseOld = [&] {
        if (old != kNoNode && !oldLife.expired())
            pOldDoc->Release(old);
    };
    if (!m_pPage || !m_pPage->pScripts) {
        releaseOld();
        return;
    }
    CBuiltinPagePtr pPage = m_pPage;
    if (pOldDoc && old != kNoNode && !oldLife.expired() && m_pPage->Contains(pOldDoc) && pOldDoc->IsValid(old)) {
        CPageEventInfo info = MouseInfo("mouseout", x, y, 0);
        // The two events name each other's element only within one document, because a node id
        // says nothing in another.
        if (pOldDoc == pDoc)
            info.toElement = node;
        info.fromElement = old;
        FireAt(pOldDoc, old, info);
        releaseOld();
        if (m_pPage != pPage || !m_hWnd)
            return;
    } else {
        releaseOld();
    }
    // The mouseout handler may have removed the document or the node, so both are tested again.
    if (pDoc && node != kNoNode && m_pPage->Contains(pDoc) && pDoc->IsValid(node)) {
        CPageEventInfo info = MouseInfo("mouseover", x, y, 0);
        if (pOldDoc == pDoc)
            info.fromElement = old;
        info.toElement = node;
        FireAt(pDoc, node, info);
    }
}

// The result says whether the default action may go on; a handler can refuse it.
bool CBuiltinEngine::OnContextMenu(LPARAM lParam)
{
    if (!m_pPage || !m_pPage->pScripts)
        return true;
    // The halves are signed: on a screen left of the main one, FFF6 means -10, not 65526. Windows
    // sends -1, -1 when the menu was asked for by the keyboard, and no hit test is made then.
    POINT pt = {(int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)};
    if (pt.x == -1 && pt.y == -1) {
        // From the keyboard: at the focused element, else at the body.
        Document* pDoc = m_pPage->pFocusDoc && m_pPage->Contains(m_pPage->pFocusDoc) ? m_pPage->pFocusDoc
                                                                                      : m_pPage->pDocument.get();
        NodeId target = pDoc == m_pPage->pFocusDoc && m_pPage->focus != kNoNode ? m_pPage->focus : pDoc->Body();
        return FireAt(pDoc, target, MouseInfo("contextmenu", 0, 0, 0));
    }
    ::ScreenToClient(m_hWnd, &pt);
    return FireMouseEvent("contextmenu", pt.x, pt.y, 2);
}

// Handlers come first, then a form control, then the loss of focus, then a link. A control inside
// a link takes the click, so the link is not followed.
void CBuiltinEngine::ClickNode(Document* pDoc, NodeId node, CPageEventInfo info)
{
    // The handlers first, from the element clicked up; false from one keeps the default.
    while (node != kNoNode && !pDoc->IsElement(node))
        node = pDoc->Parent(node);
    if (node == kNoNode)
        return;
    if (m_pPage->pScripts) {
        info.type = "click";
        CBuiltinPagePtr pPage = m_pPage;
        unsigned nGeneration = m_nGeneration;
        bool bDefault = pPage->pScripts->FireEvent(pDoc, node, info);
        // pDoc and node are used below, so a handler that replaced the page or this document ends
        // the click.
        if (!bDefault || !StillCurrent(nGeneration) || m_pPage != pPage || !m_pPage->Contains(pDoc))
            return;
    }
    NodeId control = ControlAt(*pDoc, node);
    if (control != kNoNode) {
        ActivateControl(pDoc, control);
        return;
    }
    if (m_pPage->pFocusDoc) {
        CBuiltinPagePtr pPage = m_pPage;
        // Losing the focus can run change and blur handlers, hence the new test before the link is
        // looked up.
        LeaveFocus();
        if (m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
        PageChanged(false);
    }
    NodeId link = LinkAt(pDoc, node);
    if (link != kNoNode)
        FollowLink(pDoc, link);
}

void CBuiltinEngine::FollowLink(Document* pDoc, NodeId anchor)
{
    std::string href = pDoc->ResolvedUrlAttribute(anchor, "href");
    if (href.empty())
        return;
    if (IsScriptAddress(href)) {
        // A script address runs in the document that holds the link and starts no navigation here.
        // The script gets the attribute as written, not the resolved address.
        RunScriptAddress(pDoc, std::string(pDoc->GetAttribute(anchor, "href")));
        return;
    }
    // The link's own target wins over the one set for the whole document.
    std::string target(pDoc->GetAttribute(anchor, "target"));
    if (target.empty())
        target = BaseTarget(*pDoc);
    NavigateTarget(href, 0, target, std::string(), std::string(), pDoc);
}

void CBuiltinEngine::LeaveFocus()
{
    // A text box whose value changed since it took the focus tells its change
    // as it loses it, then the element its blur.
    Document* pDoc = m_pPage ? m_pPage->pFocusDoc : nullptr;
    NodeId focus = m_pPage ? m_pPage->focus : kNoNode;
    if (!pDoc || focus == kNoNode || !m_pPage->Contains(pDoc) || !pDoc->IsValid(focus))
        return;
    CBuiltinPagePtr pPage = m_pPage;
    if (IsTextControl(*pDoc, focus)) {
        std::string value = pDoc->ControlValue(focus);
        if (value != m_strFocusValue && m_pPage->pScripts) {
            // Stored before the event, so that a handler which itself moves the focus does not
            // fire the same change again.
            m_strFocusValue = value;
            CPageEventInfo info;
            info.type = "change";
            pPage->pScripts->FireEvent(pDoc, focus, info);
            if (m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
                return;
        }
    }
    if (m_pPage->pFocusDoc != pDoc || m_pPage->focus != focus)
        return;  // the change handler moved the focus itself
    // The focus is cleared before the blur event. A handler that gives the focus to another
    // element then keeps its choice, as nothing below touches these fields.
    m_pPage->pFocusDoc = nullptr;
    m_pPage->focus = kNoNode;
    // The blur handler may free the document, so the node is released only if the token is still
    // alive. The release matches the hold that MoveFocus took.
    std::weak_ptr<void> docLife = pDoc->LifeToken();
    if (m_pPage->pScripts) {
        CPageEventInfo info;
        info.type = "blur";
        info.bBubbles = false;
        pPage->pScripts->FireEvent(pDoc, focus, info);
    }
    if (!docLife.expired())
        pDoc->Release(focus);
}

// Returns true only if the node has the focus at the end. The events on the way can run any
// script, so the page, the document and the node are tested anew after them.
bool CBuiltinEngine::MoveFocus(Document* pDoc, NodeId node)
{
    if (!m_pPage || !m_pPage->Contains(pDoc) || !pDoc->IsValid(node))
        return false;
    if (m_pPage->pFocusDoc == pDoc && m_pPage->focus == node)
        return true;
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    LeaveFocus();
    if (m_pPage != pPage || !StillCurrent(nGeneration) || !m_pPage->Contains(pDoc) || !pDoc->IsValid(node))
        return false;
    // LeaveFocus compares with this value to tell whether the user changed the box. Other elements
    // have none.
    m_strFocusValue = IsTextControl(*pDoc, node) ? pDoc->ControlValue(node) : std::string();
    m_pPage->pFocusDoc = pDoc;
    m_pPage->focus = node;
    // Typing goes to this node: a script that takes it out of the page must not free it meanwhile.
    pDoc->Hold(node);
    PageChanged(false);
    if (m_pPage->pScripts) {
        CPageEventInfo info;
        info.type = "focus";
        info.bBubbles = false;
        pPage->pScripts->FireEvent(pDoc, node, info);
        if (m_pPage != pPage || !StillCurrent(nGeneration) || !m_pPage->Contains(pDoc))
            return false;
    }
    // The focus handler may have passed the focus on, in which case the caller must not go on with
    // this node.
    return m_pPage->pFocusDoc == pDoc && m_pPage->focus == node;
}

void CBuiltinEngine::TabFocus(bool bBack)
{
    // The focusable elements of the focused document in their order; past
    // the last (or before the first) the page keeps no focus.
    Document* pDoc = m_pPage->pFocusDoc && m_pPage->Contains(m_pPage->pFocusDoc) ? m_pPage->pFocusDoc
                                                                                  : m_pPage->pDocument.get();
    if (!pDoc)
        return;
    std::vector<NodeId> order;
    // The order is that of the nodes in the document. Disabled elements, hidden inputs and anchors
    // without an href are left out.
    for (NodeId n = pDoc->Root(); n != kNoNode; n = pDoc->Next(n)) {
        if (!pDoc->IsElement(n) || pDoc->HasAttribute(n, "disabled"))
            continue;
        if ((pDoc->Is(n, Tag::Input) && pDoc->ControlType(n) != "hidden") || pDoc->Is(n, Tag::Textarea) ||
            pDoc->Is(n, Tag::Select) || pDoc->Is(n, Tag::Button) ||
            ((pDoc->Is(n, Tag::A) || pDoc->Is(n, Tag::Area)) && pDoc->HasAttribute(n, "href")))
            order.push_back(n);
    }
    NodeId current = pDoc == m_pPage->pFocusDoc ? m_pPage->focus : kNoNode;
    // Without a focus, or with one on an element that is not in the list, nothing is found: Tab
    // then begins at the first element and Shift+Tab at the last.
    auto it = std::find(order.begin(), order.end(), current);
    NodeId next = kNoNode;
    if (it == order.end()) {
        if (!order.empty())
            next = bBack ? order.back() : order.front();
    } else if (bBack) {
        next = it == order.begin() ? kNoNode : *(it - 1);
    } else {
        // With a, b and c in the list, Tab on c leaves no focus. LeaveFocus clears the focused
        // document too, so the next Tab starts in the top document.
        next = it + 1 == order.end() ? kNoNode : *(it + 1);
    }
    if (next != kNoNode)
        MoveFocus(pDoc, next);
    else
        LeaveFocus();
    PageChanged(false);
}

// Gives the control the focus, changes its state by its type, and tells the scripts last, so a
// change handler reads the new state.
void CBuiltinEngine::ActivateControl(Document* pDoc, NodeId control)
{
    std::string type = pDoc->ControlType(control);
    // A control that already has the focus gets no second focus event. Otherwise the handlers may
    // take the focus elsewhere, and the click then has no further effect.
    if (m_pPage->pFocusDoc != pDoc || m_pPage->focus != control) {
        CBuiltinPagePtr pPage = m_pPage;
        if (!MoveFocus(pDoc, control) || m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
    }
    if (type == "checkbox") {
        pDoc->SetControlChecked(control, !pDoc->ControlChecked(control));
    } else if (type == "radio") {
        // A click on a radio button sets it and never clears it.
        pDoc->SetControlChecked(control, true);
    } else if (type == "submit" || type == "image") {
        NodeId form = pDoc->FormOf(control);
        PageChanged(true);
        if (form != kNoNode)
            SubmitForm(pDoc, form, control);
        // Sending the form may replace the page, so neither the control nor the document is
        // touched afterwards.
        return;
    } else if (type == "reset") {
        NodeId form = pDoc->FormOf(control);
        if (form != kNoNode)
            pDoc->ResetForm(form);
    } else if (pDoc->Is(control, Tag::Select)) {
        // A simple box: each click moves to the next option.
        int n = (int)pDoc->SelectOptions(control).size();
        // The step wraps around: with 3 options and index 2 chosen, (2 + 1) % 3 gives 0. An empty
        // box is skipped, since the remainder by 0 is undefined.
        if (n > 0)
            pDoc->SetSelectedIndex(control, (pDoc->SelectedIndex(control) + 1) % n);
    }
    PageChanged(true);
    // Text boxes are not among these, as their change is told by LeaveFocus.
    if (m_pPage->pScripts && (type == "checkbox" || type == "radio" || pDoc->Is(control, Tag::Select))) {
        CPageEventInfo info;
        info.type = "change";
        m_pPage->pScripts->FireEvent(pDoc, control, info);
    }
}
