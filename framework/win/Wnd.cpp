/*
 * Binds C++ window objects to Win32 handles and routes messages between them. During creation a
 * CBT hook attaches the object and puts AfxWndProc in place; from then on AfxWndProc looks the
 * object up in the permanent map and CallWndProc records the message and calls WindowProc.
 * OnWndMsg tries command routing, notification reflection or the message map, and what remains
 * unhandled goes to the previous window procedure or the system default. The maps and the recorded
 * message belong to one thread, so a window has to be used on the thread that attached it.
 * WM_NCDESTROY separates object and handle again and ends in PostNcDestroy.
 */
#include "win/Wnd.h"

#include "win/Frame.h"
#include "win/Gdi.h"
#include "win/ImageList.h"
#include "win/Menu.h"
#include "win/OleControlSite.h"
#include "win/WinApp.h"

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace {

// What a thread of the framework keeps: its window map, the wrappers made
// for handles it does not own, the window being created, and the message
// being handled (for Default).
struct WndThreadState {
    // Does not own its objects: an entry appears in Attach and goes in Detach.
    std::unordered_map<HWND, CWnd*> permanent;
    // Owns its wrappers, which are deleted by DeleteTempMap or when Attach gives the handle a real
    // object.
    std::unordered_map<HWND, CWnd*> temporary;
    CWnd* pWndInit = nullptr;
    HHOOK hCbtHook = nullptr;
    MSG lastSentMsg = {};
};

WndThreadState& State()
{
    // One state for each thread, so no locking is needed, but a handle attached on one thread is
    // not found from another.
    thread_local WndThreadState state;
    return state;
}

// Attaches the window being created to its object at the first moment the
// system names the handle, so the object sees WM_NCCREATE and WM_CREATE too.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    WndThreadState& st = State();
    if (code == HCBT_CREATEWND && st.pWndInit) {
        HWND hWnd = (HWND)wParam;
        char cls[32] = "";
        ::GetClassNameA(hWnd, cls, sizeof(cls));
        // Input-method windows can be made in passing; they are not ours.
        if (lstrcmpiA(cls, "ime") != 0 && lstrcmpiA(cls, "MSCTFIME UI") != 0) {
            CWnd* pWnd = st.pWndInit;
            // Cleared before anything else can run, so windows created later are not bound to the
            // same object. The null also tells AfxUnhookWindowCreate that the attachment took
            // place.
            st.pWndInit = nullptr;
            pWnd->Attach(hWnd);
            pWnd->PreSubclassWindow();
            WNDPROC proc = (WNDPROC)::GetWindowLongPtr(hWnd, GWLP_WNDPROC);
            // Classes from AfxRegisterWndClass already use AfxWndProc. Storing it as m_pfnSuper
            // would make DefWindowProc call back into itself without end, so the field stays null
            // for them.
            if (proc != &CWnd::AfxWndProc) {
                pWnd->m_pfnSuper = proc;
                ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::AfxWndProc);
            }
        }
    }
    return ::CallNextHookEx(st.hCbtHook, code, wParam, lParam);
}

} // namespace

// Must be paired with AfxUnhookWindowCreate right after the window is created. The hook covers the
// current thread only and is reused if it is already set.
void AfxHookWindowCreate(CWnd* pWnd)
{
    WndThreadState& st = State();
    if (!st.hCbtHook)
        st.hCbtHook = ::SetWindowsHookEx(WH_CBT, CbtFilterHook, nullptr, ::GetCurrentThreadId());
    st.pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    WndThreadState& st = State();
    if (st.hCbtHook) {
        ::UnhookWindowsHookEx(st.hCbtHook);
        st.hCbtHook = nullptr;
    }
    // A pending object means the hook never attached it to a window, and CreateEx uses that to
    // decide who calls PostNcDestroy.
    if (st.pWndInit) {
        st.pWndInit = nullptr;
        return FALSE;
    }
    return TRUE;
}

namespace {

LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WndThreadState& st = State();
    // Handlers send further messages that come back through here. Without saving and restoring,
    // Default() after such a nested call would replay the inner message.
    MSG saved = st.lastSentMsg;
    st.lastSentMsg.hwnd = hWnd;
    st.lastSentMsg.message = message;
    st.lastSentMsg.wParam = wParam;
    st.lastSentMsg.lParam = lParam;

    LRESULT lResult = 0;
    if (message == WM_NCDESTROY) {
        // The last message: let the class clean up, then part object and
        // handle. PostNcDestroy may delete the object.
        try {
            lResult = pWnd->WindowProc(message, wParam, lParam);
        } catch (...) {
        }
        // Skipped if the handler has already parted the object from this handle.
        if (pWnd->m_hWnd == hWnd) {
            // The main window's end is the application's end.
            CWinApp* pApp = AfxGetApp();
            if (pApp && pApp->m_pMainWnd == pWnd) {
                pApp->m_pMainWnd = nullptr;
                ::PostQuitMessage(0);
            }
            // Detaching first leaves m_hWnd null when PostNcDestroy runs, so a "delete this" there
            // does not make the destructor destroy the window again. After that call only st is
            // used, as pWnd may be gone.
            pWnd->Detach();
            pWnd->m_pfnSuper = nullptr;
            try {
                pWnd->PostNcDestroy();
            } catch (...) {
            }
        }
        st.lastSentMsg = saved;
        return lResult;
    }
    try {
        lResult = pWnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        // No exception crosses into the system; the message counts as handled.
        lResult = 0;
    }
    // Hosted controls close after the host's own handler, while their windows still stand.
    if (message == WM_DESTROY && pWnd->m_pCtrlCont)
        pWnd->m_pCtrlCont->OnHostDestroy();
    st.lastSentMsg = saved;
    return lResult;
}

} // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Hosted controls are closed through their sites, not just lose their window.
    if (m_pCtrlSite)
        m_pCtrlSite->DestroyControl();
    if (m_pCtrlCont)
        m_pCtrlCont->OnHostDestroy();
    // Only the object registered for the handle destroys the window; temporary wrappers fail this
    // test.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // The object goes first: the window must not keep calling into it.
        HWND hWnd = m_hWnd;
        // The original procedure returns before DestroyWindow, so the closing messages bypass this
        // half-destroyed object. With no m_pfnSuper, AfxWndProc stays in place, finds no map entry
        // and uses the system default.
        if (m_pfnSuper)
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        Detach();
        ::DestroyWindow(hWnd);
    }
}

// ---- handles ---------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    // Null also when the window exists but has no object attached on this thread.
    if (!hWnd)
        return nullptr;
    WndThreadState& st = State();
    auto it = st.permanent.find(hWnd);
    return it == st.permanent.end() ? nullptr : it->second;
}

// For a non-null handle this gives the attached object or else a temporary wrapper. The wrapper
// can send calls to the window but does not receive its messages, and it lives only until the next
// DeleteTempMap or an Attach of the same handle.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    WndThreadState& st = State();
    auto it = st.temporary.find(hWnd);
    if (it != st.temporary.end())
        return it->second;
    CWnd* pTemp = new CWnd;
    pTemp->m_hWnd = hWnd;
    st.temporary[hWnd] = pTemp;
    return pTemp;
}

void CWnd::DeleteTempMap()
{
    WndThreadState& st = State();
    std::unordered_map<HWND, CWnd*> temps;
    // The map is emptied before the deletions, so nothing that runs during them can disturb the
    // loop.
    temps.swap(st.temporary);
    for (auto& entry : temps) {
        entry.second->m_hWnd = nullptr;  // a wrapper never destroys the window
        delete entry.second;
    }
}

// Call this only when no code on the thread still holds a temporary wrapper; CWinApp::OnIdle does
// so on its second idle pass.
void AfxDeleteTempMaps()
{
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CImageList::DeleteTempMap();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // An object holds one window at a time, so it must be detached before it can take another.
    if (!hWndNew || m_hWnd)
        return FALSE;
    WndThreadState& st = State();
    // A temporary wrapper for the same handle steps aside for the owner.
    auto it = st.temporary.find(hWndNew);
    if (it != st.temporary.end()) {
        // With a null handle the wrapper's destructor leaves the window alone.
        it->second->m_hWnd = nullptr;
        delete it->second;
        st.temporary.erase(it);
    }
    st.permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

// Gives up the handle without destroying the window or restoring its procedure; UnsubclassWindow
// does the latter.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd) {
        WndThreadState& st = State();
        auto it = st.permanent.find(hWnd);
        // The entry is removed only if it is this object's own, so a wrapper cannot unregister the
        // real owner.
        if (it != st.permanent.end() && it->second == this)
            st.permanent.erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attach comes before the procedure is swapped, so AfxWndProc can find the object from the
    // first message on.
    if (!::IsWindow(hWnd) || FromHandlePermanent(hWnd) || !Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::AfxWndProc);
    // A window already using AfxWndProc keeps m_pfnSuper null, as calling itself as the previous
    // procedure would never end.
    if (old != &CWnd::AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(AfxGetSafeHwnd(pParent), (int)nID);
    return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The procedure has to be restored before Detach clears m_hWnd.
    if (m_pfnSuper) {
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        m_pfnSuper = nullptr;
    }
    return Detach();
}

// ---- creation --------------------------------------------------------------

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex s_mutex;
    // Later insertions do not move the elements of a set, which is what lets c_str() pointers be
    // handed out.
    static std::set<std::string> s_names;  // the returned names stay valid
    char name[96];
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The name spells out the attributes, so equal arguments share one class. With 16-digit
    // pointers it needs 82 characters and a terminator, which fits in 96.
    wsprintfA(name, "KvWnd:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor, (void*)hbrBackground,
              (void*)hIcon);
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_names.find(name);
    if (it != s_names.end())
        return it->c_str();
    WNDCLASSA wc = {};
    wc.style = nClassStyle;
    wc.lpfnWndProc = &CWnd::AfxWndProc;
    wc.hInstance = hInst;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = name;
    // An existing class of this name was made from the same attributes, so it serves as well as a
    // new one.
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return s_names.insert(name).first->c_str();
}

// Derived classes can change cs here before the window is made; returning FALSE cancels the
// creation. A missing class name gets a default class with double clicks and the arrow cursor.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    return cs.lpszClass != nullptr;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns corners into a size: {10, 20, 110, 70} becomes position 10, 20 and size 100 by 50. For
    // a child window the menu argument carries the control ID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd),
                    (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // Leaves without PostNcDestroy, because the object is still in use by its present window.
    if (m_hWnd)
        return FALSE;
    CREATESTRUCT cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // Lets a class that deletes itself in PostNcDestroy do so on failure too. The caller must
        // then not touch such an object after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Taken before hWnd is tested, so the hook and the pending object are cleared on failure as
    // well.
    BOOL bHooked = AfxUnhookWindowCreate();
    if (!hWnd) {
        // A window refused in WM_NCCREATE/WM_CREATE was destroyed and has
        // already been through PostNcDestroy; one the hook never saw has not.
        if (!bHooked)
            PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // A hosted control is closed through its site, which takes over the whole job.
    if (m_pCtrlSite)
        return m_pCtrlSite->DestroyControl();
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---- messages --------------------------------------------------------------

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    // Reached by messages that come before the object is attached or after it is detached.
    if (!pWnd)
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    return CallWndProc(pWnd, hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// TRUE means handled, with the answer in *pResult; on FALSE WindowProc passes the message to
// DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT lResult = 0;
        if (lParam && OnNotify(wParam, lParam, &lResult)) {
            *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
    if (!e)
        return FALSE;
    // The handler leaves its answer in call.lResult, which is 0 until it does.
    AFX_MSGCALL call = {message, wParam, lParam, 0, 0, 0, nullptr};
    e->pfn(this, call);
    *pResult = call.lResult;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a subclassed control this is what keeps its built-in behaviour working.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Replays the message as it was recorded by CallWndProc, so a handler that alters its arguments
// does not change what the default procedure sees. It is meaningful only while a message is being
// handled.
LRESULT CWnd::Default()
{
    const MSG& m = State().lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() const
{
    return &State().lastSentMsg;
}

namespace {

// Enabled state of a command as its update handlers see it, without a menu.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
    // Starts TRUE, so a command that has no update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
};

} // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // Menus and accelerators: a command its update handler disabled is
        // dropped, as the user could not have chosen it.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the command as handled, which keeps it from going any further.
        if (!state.m_bEnabled)
            return TRUE;
        // The high word differs between menus (0) and accelerators (1); one common code lets the
        // same map entry serve both.
        nCode = CN_COMMAND;
    } else {
        // The control itself gets the first chance. ReflectChildNotify accepts only WM_NOTIFY, so
        // a class that wants its own WM_COMMAND must override OnChildNotify.
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR->hwndFrom && ReflectLastMsg(pNMHDR->hwndFrom, pResult))
        return TRUE;
    AFX_NOTIFY notify = {pResult, pNMHDR};
    // Packs the notification code into the low word and WM_NOTIFY into the high word, which keeps
    // it apart from command codes. NM_CLICK (-2) becomes 0x004EFFFE.
    return OnCmdMsg((UINT)pNMHDR->idFrom, MAKELONG((WORD)pNMHDR->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (!pWnd)
        return FALSE;
    // The message is taken from the recorded state and not from arguments, so this works only
    // while the parent is handling the message to be reflected.
    const MSG& m = State().lastSentMsg;
    LRESULT lResult = 0;
    BOOL bHandled = pWnd->OnChildNotify(m.message, m.wParam, m.lParam, pResult ? pResult : &lResult);
    return bHandled;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY || !lParam)
        return FALSE;
    NMHDR* pNMHDR = (NMHDR*)lParam;
    // Searches the most derived map first and then its bases; a zero nKind ends a list. The first
    // matching entry decides, and its return value says whether the parent still gets the
    // notification.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nKind; e++) {
            if (e->nKind == AfxEntryReflect && e->nMessage == WM_NOTIFY && e->nCode == pNMHDR->code) {
                AFX_NOTIFY notify = {pResult, pNMHDR};
                AFX_MSGCALL call = {WM_NOTIFY, 0, lParam, 0, (UINT)pNMHDR->idFrom, (int)pNMHDR->code, &notify};
                return e->pfn(this, call);
            }
        }
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Offers the message to its own window first, then upward to hWndStop inclusive; a null
    // hWndStop lets the walk go to the top. Windows without an attached object are passed over.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT)) {
        // With bOnlyPerm the objects are called directly, not through CallWndProc, so the recorded
        // message is not updated.
        if (bOnlyPerm) {
            if (CWnd* pWnd = FromHandlePermanent(hChild))
                pWnd->WindowProc(message, wParam, lParam);
        } else {
            ::SendMessage(hChild, message, wParam, lParam);
        }
        // Descends even where hChild has no object, since windows further down may have one.
        if (bDeep && ::GetTopWindow(hChild)) {
            // A stack object borrows the handle just for the recursion and never enters a map. The
            // handle is taken back before its destructor runs.
            CWnd wndChild;
            wndChild.m_hWnd = hChild;
            wndChild.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            wndChild.m_hWnd = nullptr;
        }
    }
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (!lpszCaption)
        lpszCaption = AfxGetApp() ? AfxGetApp()->m_pszAppName : "";
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- geometry, style, text ---------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (m_pCtrlSite)
        return m_pCtrlSite->SetWindowPos(pWndInsertAfter, x, y, cx, cy, nFlags);
    // The special positions (&wndTop, &wndTopMost...) are passed as their handle values.
    return ::SetWindowPos(m_hWnd, AfxGetSafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}

// Treats the rectangle as two points, top left and bottom right, and converts them in turn.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
    ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
    ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

namespace {

BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongPtr(hWnd, nIndex);
    // Removal comes first, so a bit named in both masks ends up set: 0x50000000 without 0x10000000
    // and with 0x00800000 gives 0x40800000.
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    // FALSE here means that nothing had to change.
    if (dwStyle == dwNew)
        return FALSE;
    ::SetWindowLongPtr(hWnd, nIndex, (LONG_PTR)dwNew);
    // The system caches frame data, so a change of border or caption shows only after a call with
    // SWP_FRAMECHANGED in nFlags. Size, position and order stay as they are.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString& rString) const
{
    int nLen = ::GetWindowTextLengthA(m_hWnd);
    LPTSTR p = rString.GetBuffer(nLen);
    // The size passed includes the terminator. The reported length can exceed the real one, so the
    // string is cut to what was actually copied.
    int nGot = ::GetWindowTextA(m_hWnd, p, nLen + 1);
    rString.ReleaseBuffer(nGot);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)(pFont ? pFont->GetSafeHandle() : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    HFONT hFont = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
    // A control that uses the system font answers null.
    return hFont ? CFont::FromHandle(hFont) : nullptr;
}

// ---- family ----------------------------------------------------------------

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, so a frame asking for its parent frame never gets itself.
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(pWnd);
    }
    return nullptr;
}

CWnd* CWnd::GetOwner() const
{
    // The owner is remembered as a handle, so the result may be a temporary wrapper. With no owner
    // set the parent stands in.
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    m_hWndOwner = AfxGetSafeHwnd(pOwnerWnd);
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND hWnd = m_hWnd;
    for (HWND h = hWnd; h; h = ::GetParent(h)) {
        hWnd = h;
        // GetParent would go on from a popup to its owner; stopping at the first window without
        // WS_CHILD keeps the result in the same window tree.
        if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FromHandle(hWnd);
}

// ---- painting, menus ---------------------------------------------------------

CDC* CWnd::GetDC()
{
    // Must be matched by ReleaseDC on the same window. Unless the DC has an attached object, the
    // returned wrapper is temporary.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return ::ReleaseDC(m_hWnd, pDC->m_hDC);
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu)
{
    return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hCenter = AfxGetSafeHwnd(pAlternateOwner);
    // Without an alternate, a child is centred on its parent and any other window on its owner.
    if (!hCenter)
        hCenter = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT rcArea;
    // A missing, hidden or minimised reference window has no useful rectangle, so the desktop's
    // work area is used.
    if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
        ::GetWindowRect(hCenter, &rcArea);
    else
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // Centre of the area less half the window: an area from 0 to 1000 and a width of 300 give 500
    // - 150 = 350.
    int x = (rcArea.left + rcArea.right) / 2 - (rc.right - rc.left) / 2;
    int y = (rcArea.top + rcArea.bottom) / 2 - (rc.bottom - rc.top) / 2;
    // A child is positioned in its parent's client coordinates, while the values so far are screen
    // coordinates.
    if (GetStyle() & WS_CHILD) {
        POINT pt = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- default handlers --------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// The base handlers in this block ignore their parameters and rely on Default(), which takes the
// original wParam and lParam from the recorded message.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return (BOOL)Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return (BOOL)Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
LRESULT CWnd::OnSetText(WPARAM, LPARAM) { return Default(); }
LRESULT CWnd::OnGetText(WPARAM, LPARAM) { return Default(); }

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDIS)
{
    if (lpDIS->CtlType == ODT_MENU) {
        // For menus, hwndItem carries the menu handle and not a window.
        if (CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)lpDIS->hwndItem)) {
            pMenu->DrawItem(lpDIS);
            return;
        }
    } else if (ReflectLastMsg(lpDIS->hwndItem)) {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMIS)
{
    if (lpMIS->CtlType == ODT_MENU) {
        // The structure names no menu, so the owner has to be found from the item ID.
        if (CMenu* pMenu = CMenu::FindPermanentMenuOfItem(lpMIS->itemID)) {
            pMenu->MeasureItem(lpMIS);
            return;
        }
    } else if (HWND hWndCtrl = ::GetDlgItem(m_hWnd, (int)lpMIS->CtlID)) {
        if (ReflectLastMsg(hWndCtrl))
            return;
    }
    Default();
}

// ---- message boxes -----------------------------------------------------------

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* pApp = AfxGetApp();
    // Goes through the virtual DoMessageBox, so an application class can change how boxes look or
    // read. The plain system box is used only when no application object exists.
    if (pApp)
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(::GetActiveWindow(), lpszText, "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString strPrompt;
    strPrompt.LoadString(nIDPrompt);
    // A help ID of -1 stands for none given, and the prompt's own ID takes its place.
    return AfxMessageBox(strPrompt, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}
