// The built-in engine's side of page scripts: scripts handed to the page
// and what page scripts ask of the window (navigate, open, close, name, the
// status text, focus, scroll, a modal dialog).

#include "engine/BuiltinEngineInternal.h"

#include "engine/ScriptDom.h"
#include "engine/core/Charset.h"

#include <cstdlib>

using namespace kvengine;
using namespace kvbuiltin;

// ---- scripts handed to the page ----------------------------------------------------------------

HRESULT CBuiltinEngine::ExecScript(const CString& code, const CString& language)
{
    try {
        // The record is made before any check, so a script that cannot run, for want of a window
        // or a page or for its language, is still in m_scripts.
        m_scripts.push_back(CPageScriptRecord{code, language});
        if (!m_hWnd || !m_pPage)
            return E_FAIL;
        ScriptLanguage lang = ScriptLanguageOf((LPCTSTR)language);
        if (lang == ScriptLanguage::None)
            return E_INVALIDARG;
        // The host's text is in the system code page; it goes through UTF-8 to the wide string the
        // script engine takes.
        return RunInDocument(m_pPage->pDocument.get(), ScriptWide(SystemToUtf8((LPCTSTR)code)), lang);
    } catch (...) {
        return E_FAIL;
    }
}

// Makes the page's script state on first use, so a page on which no script ever runs has none. The
// result belongs to the page, and is null only when there is no page.
CPageScripts* CBuiltinEngine::ScriptsOf(const CBuiltinPagePtr& pPage)
{
    if (!pPage)
        return nullptr;
    if (!pPage->pScripts)
        pPage->pScripts = std::make_shared<CPageScripts>(pPage.get());
    return pPage->pScripts.get();
}

HRESULT CBuiltinEngine::RunInDocument(Document* pDoc, const std::wstring& code, ScriptLanguage lang)
{
    // A copy of the pointer, not m_pPage itself: the script may navigate or close the window, and
    // the run must not depend on m_pPage staying the same.
    CBuiltinPagePtr pPage = m_pPage;
    CPageScripts* pScripts = ScriptsOf(pPage);
    if (!pScripts)
        return E_FAIL;
    return pScripts->Run(pDoc, code, lang);
}

// Closes the scripts of pDoc and of all documents nested in its frames. It looks at pScripts
// directly instead of calling ScriptsOf, so that closing does not create script state for a page
// that had none.
void CBuiltinEngine::CloseDocumentScripts(Document* pDoc)
{
    if (!m_pPage || !m_pPage->pScripts || !pDoc)
        return;
    // The frame's own frames go with it.
    std::vector<Document*> stack{pDoc};
    // Frames are collected before CloseDocument is called on their parent. With frames A and B in
    // pDoc the order is pDoc, B and what is inside B, then A.
    while (!stack.empty()) {
        Document* d = stack.back();
        stack.pop_back();
        for (ChildDocument& f : d->Frames())
            if (f.document)
                stack.push_back(f.document.get());
        m_pPage->pScripts->CloseDocument(d);
    }
}

// Takes the address in UTF-8, unlike ScriptNavigate, which gets it in the system code page and
// converts it before calling here.
HRESULT CBuiltinEngine::RunScriptAddress(Document* pDoc, const std::string& url)
{
    CBuiltinPagePtr pPage = m_pPage;
    CPageScripts* pScripts = ScriptsOf(pPage);
    if (!pScripts || !pDoc)
        return E_FAIL;
    return pScripts->RunAddress(pDoc, url);
}

// ---- what page scripts ask ---------------------------------------------------------------

HRESULT CBuiltinEngine::ScriptNavigate(Document* pDoc, const std::string& url, bool bReplace)
{
    // A script can outlast its document: one that is no longer part of the shown page must not
    // steer the window.
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return E_FAIL;
    // A script address is run in pDoc and loads nothing, so it branches off before the test of
    // what the caller may load.
    if (IsScriptAddress(url))
        return RunScriptAddress(pDoc, SystemToUtf8(url));
    if (!CPageScripts::CallerMayLoad(url))
        return E_ACCESSDENIED;
    DWORD flags = bReplace ? (DWORD)navNoHistory : 0;
    // A document in a frame navigates only that frame. FrameFor gives null for the top document,
    // and then the whole window navigates.
    if (CBuiltinFrame* pFrame = m_pPage->FrameFor(pDoc))
        return NavigateFrame(pFrame, url, flags, std::string(), std::string());
    return NavigateTop(url, flags, std::string(), std::string(), std::string(), NavKind::Normal, -1,
                       ReferrerFor(pDoc, url));
}

std::string CBuiltinEngine::ScriptWindowName(Document* pDoc)
{
    if (!m_pPage || !m_pPage->Contains(pDoc))
        return std::string();
    // A frame's name is kept in its parent document's frame list, in UTF-8, while the window's own
    // name is kept in the system code page. The parent and the index are checked first, as the
    // list may no longer hold this frame.
    if (CBuiltinFrame* pFrame = m_pPage->FrameFor(pDoc)) {
        Document* pParent = pFrame->GetParentDocument();
        size_t i = pFrame->GetIndex();
        return m_pPage->Contains(pParent) && i < pParent->Frames().size() ? pParent->Frames()[i].name : std::string();
    }
    return SystemToUtf8((LPCTSTR)m_strWindowName);
}

void CBuiltinEngine::ScriptSetWindowName(Document* pDoc, const std::string& name)
{
    if (!m_pPage || !m_pPage->Contains(pDoc))
        return;
    if (CBuiltinFrame* pFrame = m_pPage->FrameFor(pDoc)) {
        Document* pParent = pFrame->GetParentDocument();
        size_t i = pFrame->GetIndex();
        if (m_pPage->Contains(pParent) && i < pParent->Frames().size())
            pParent->Frames()[i].name = name;
        return;
    }
    // The name outlives the page: links and window.open of other pages find the window by it.
    m_strWindowName = Utf8ToSystem(name).c_str();
}

namespace {

// The window a script opened, as the opener's script holds it: it closes,
// navigates and says whether it is closed; its document is not the opener's
// to read.
class CScriptOpenedWindow : public CScriptObject {
public:
    // Takes the shared cell that holds the engine's pointer, not the engine itself. The script may
    // keep this object longer than the window lives, so Call reads the cell anew each time and
    // takes null for closed.
    explicit CScriptOpenedWindow(std::shared_ptr<CBuiltinEngine*> pEngine) : m_pEngine(std::move(pEngine)) {}

protected:
    // The ids start at 1 because 0 is DISPID_VALUE, the default member of an automation object.
    enum { kClose = 1, kClosed, kFocus, kBlur, kLocation, kNavigate };
    const Member* Members(size_t* pCount) const override
    {
        static const Member kMembers[] = {{L"close", kClose}, {L"closed", kClosed}, {L"focus", kFocus},
                                          {L"blur", kBlur},   {L"location", kLocation}, {L"navigate", kNavigate}};
        *pCount = sizeof(kMembers) / sizeof(kMembers[0]);
        return kMembers;
    }
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        CBuiltinEngine* pEngine = *m_pEngine;
        // An engine that still exists but has lost its window counts as closed too.
        bool bOpen = pEngine && pEngine->GetWindow();
        switch (id) {
        case kClosed:
            return ScriptReturnBool(pResult, !bOpen);
        case kClose:
            // Posted, not sent: the window closes from its message loop and not in the middle of
            // the opener's script.
            if (bOpen)
                ::PostMessageA(pEngine->GetWindow(), WM_SCRIPT_CLOSE, 0, 0);
            return S_OK;
        // Accepted without effect, so that scripts calling them go on running.
        case kFocus:
        case kBlur:
            return S_OK;
        case kLocation:
        case kNavigate: {
            // Reading location gives away nothing of the other page: an empty string while the
            // window is open, null once it is closed. Only a property put goes on to navigate.
            if (id == kLocation && flags != DISPATCH_PROPERTYPUT)
                return bOpen ? ScriptReturn(pResult, std::wstring()) : ScriptReturnNull(pResult);
            std::string url = Utf8ToSystem(ScriptUtf8(ScriptToString(id == kLocation ? args.PutValue() : args.At(0))));
            // Tested before bOpen is looked at, so a refused address gives E_ACCESSDENIED even
            // when the window is already closed.
            if (!CPageScripts::CallerMayLoad(url))
                return E_ACCESSDENIED;
            return bOpen ? pEngine->Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr) : E_FAIL;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::shared_ptr<CBuiltinEngine*> m_pEngine;
};

}  // namespace

HRESULT CBuiltinEngine::ScriptOpenWindow(Document* pDoc, const std::string& url, const std::string& name,
                                         IDispatch* pOpener, IDispatch** ppWindow)
{
    if (ppWindow)
        *ppWindow = nullptr;
    if (!m_hWnd)
        return E_FAIL;
    std::string target = name.empty() ? std::string("_blank") : name;
    // m_pLastOpened is how the navigation reports the engine of a window it opened. It is cleared
    // before the call so that an earlier window is not taken for this one, and again after it so
    // that no stale pointer stays behind.
    m_pLastOpened = nullptr;
    HRESULT hr = NavigateTarget(url, 0, target, std::string(), std::string(), pDoc);
    CBuiltinEngine* pNew = m_pLastOpened;
    m_pLastOpened = nullptr;
    // Without a new window, as when the target is this one, *ppWindow stays null even if hr
    // reports success.
    if (pNew && pNew != this) {
        if (pOpener) {
            // The new reference is taken before the old one is released, so that the object
            // survives when both are the same. The new engine keeps this reference in m_pOpener.
            pOpener->AddRef();
            if (pNew->m_pOpener)
                pNew->m_pOpener->Release();
            pNew->m_pOpener = pOpener;
        }
        if (ppWindow)
            *ppWindow = new CScriptOpenedWindow(pNew->GetSelf());
    }
    return hr;
}

// Returns a reference of the caller's own, to be released by it, or null when no script opened
// this window.
IDispatch* CBuiltinEngine::ScriptOpener()
{
    if (m_pOpener)
        m_pOpener->AddRef();
    return m_pOpener;
}

void CBuiltinEngine::ScriptCloseWindow()
{
    // After the script has returned: the window goes as the system control's does.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_SCRIPT_CLOSE, 0, 0);
}

// Posted like the close: reloading replaces the page, which must not happen under the script that
// asked for it.
void CBuiltinEngine::ScriptReload()
{
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_SCRIPT_RELOAD, 0, 0);
}

// S_OK means only that the request was queued. The cast through LONG_PTR keeps the sign, so an
// offset of -1 for one step back is still -1 when read back from wParam.
HRESULT CBuiltinEngine::ScriptGoHistory(long nOffset)
{
    if (!m_hWnd)
        return E_FAIL;
    ::PostMessageA(m_hWnd, WM_SCRIPT_TRAVEL, (WPARAM)(LONG_PTR)nOffset, 0);
    return S_OK;
}

// The top-level window, not the page's own child window: a modal dialog has to disable all of the
// window the user sees.
HWND CBuiltinEngine::ScriptDialogOwner()
{
    return m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
}

IDispatch* CBuiltinEngine::ScriptExternal()
{
    return m_pHost ? m_pHost->GetExternal() : nullptr;
}

BOOL CBuiltinEngine::ScriptError(LPCTSTR message, LPCTSTR url, long line, long column)
{
    return m_pHost ? m_pHost->ShowScriptError(message, url, line, column) : FALSE;
}

void CBuiltinEngine::ScriptStatusText(const CString& text)
{
    if (m_hWnd)
        m_pEvents->StatusTextChange(text);
}

void CBuiltinEngine::ScriptTitleChanged(Document* pDoc)
{
    // Only the top document names the window; a title set inside a frame is ignored.
    if (!m_hWnd || !m_pPage || pDoc != m_pPage->pDocument.get())
        return;
    CString title = PageText(pDoc->Title());
    // The current history entry may belong to a document other than the one shown; the title is
    // stored only where the two agree.
    if (m_nHistoryIndex >= 0 && m_history[(size_t)m_nHistoryIndex].nDocument == m_nShownDocument)
        m_history[(size_t)m_nHistoryIndex].title = title;
    // A page without a title is announced by its address, while its history entry keeps the empty
    // title.
    m_pEvents->TitleChange(title.IsEmpty() ? CString(pDoc->Url().c_str()) : title);
}

void CBuiltinEngine::ScriptPartChanged(Document* pDoc, NodeId node)
{
    // Of all changed nodes only an img needs work here: its picture may now be another one.
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc) || !pDoc->Is(node, Tag::Img))
        return;
    if (!(m_dwDownloadControl & DLCTL_DLIMAGES))
        return;
    ShowPicture(pDoc, node);
}

long CBuiltinEngine::ScriptImageInfo(Document* pDoc, NodeId node, int* pcx, int* pcy)
{
    // Zeroed first, because GetImageInfo leaves both alone when it returns -1 for a picture that
    // has not come.
    if (pcx)
        *pcx = 0;
    if (pcy)
        *pcy = 0;
    if (!m_pPage || !m_pPage->Contains(pDoc))
        return -1;
    return m_view.GetImageInfo(pDoc->ResolvedUrlAttribute(node, "src"), pcx, pcy);
}

void CBuiltinEngine::ScriptClick(Document* pDoc, NodeId node)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return;
    ClickNode(pDoc, node, CPageEventInfo());
}

HRESULT CBuiltinEngine::ScriptScrollTo(long x, long y)
{
    if (!m_hWnd)
        return E_FAIL;
    ScrollTo((int)x, (int)y);
    return S_OK;
}

namespace {

const char kDialogFrameClass[] = "Internet Explorer_TridentDlgFrame";
// Follows the page's title in the caption, and is the whole caption until the page gives a title.
const char kDialogTitleEnd[] = " -- Web Page Dialog";
// The system control's bind flags for a script dialog's page.
const DWORD kDialogBindFlags = 0x100083;

// The dialog frame's page: its title names the frame; it opens no windows.
class CDialogFrameEvents : public IPageEvents {
public:
    explicit CDialogFrameEvents(HWND hFrame) : m_hFrame(hFrame) {}
    void BeforeNavigate2(IPageBrowser*, LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR, BOOL*) override {}
    void NavigateComplete2(IPageBrowser*, LPCTSTR) override {}
    void DocumentComplete(IPageBrowser*, LPCTSTR) override {}
    void TitleChange(LPCTSTR title) override
    {
        if (::IsWindow(m_hFrame))
            ::SetWindowTextA(m_hFrame, (std::string(title) + kDialogTitleEnd).c_str());
    }
    void ProgressChange(long, long) override {}
    void StatusTextChange(LPCTSTR) override {}
    void CommandStateChange(long, BOOL) override {}
    // Cancelling here is what keeps the dialog's page from opening windows.
    void NewWindow2(IPageBrowser**, BOOL* pbCancel) override { *pbCancel = TRUE; }

private:
    HWND m_hFrame;
};

LRESULT CALLBACK DialogFrameProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (HWND hChild = ::GetWindow(hWnd, GW_CHILD))
            ::MoveWindow(hChild, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_PARENTNOTIFY:
        // The page closed itself (window.close): the dialog goes with it.
        if (LOWORD(wParam) == WM_DESTROY)
            ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        // WM_CLOSE ends up here as well: the default handling destroys the frame, and that ends
        // the loop in ScriptModalDialog.
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    }
}

// "dialogWidth:300px; dialogHeight:20em" -> pixels (em as 16 pixels).
int DialogFeature(const std::string& features, const char* name, int fallback)
{
    // Names are compared without regard to case, and the value may follow a colon or an equals
    // sign. For dialogHeight in the example above, atoi reads 20, the first character past the
    // digits starts "em", and 20 * 16 gives 320.
    std::string lower = Lower(features);
    size_t at = lower.find(Lower(name));
    if (at == std::string::npos)
        return fallback;
    size_t p = lower.find_first_of(":=", at);
    if (p == std::string::npos)
        return fallback;
    int n = std::atoi(lower.c_str() + p + 1);
    size_t unit = lower.find_first_not_of(" 0123456789", p + 1);
    if (unit != std::string::npos && lower.compare(unit, 2, "em") == 0)
        n *= 16;
    // Both bounds are exclusive: 51 to 3999 are taken, and anything else, such as a width of 30 or
    // text without a number, gives the fallback.
    return n > 50 && n < 4000 ? n : fallback;
}

}  // namespace

HRESULT CBuiltinEngine::ScriptModalDialog(Document*, const std::string& url, const VARIANT* pArgs,
                                          const std::string& features, VARIANT* pResult)
{
    if (pResult)
        VariantInit(pResult);
    if (!m_hWnd)
        return E_FAIL;
    if (!CPageScripts::CallerMayLoad(url))
        return E_ACCESSDENIED;
    HINSTANCE hInstance = ::GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    // The class is registered by the first dialog and found by later ones.
    if (!::GetClassInfoA(hInstance, kDialogFrameClass, &wc)) {
        wc.lpfnWndProc = DialogFrameProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kDialogFrameClass;
        if (!::RegisterClassA(&wc))
            return E_FAIL;
    }
    HWND hOwner = ScriptDialogOwner();
    int cx = DialogFeature(features, "dialogWidth", 400), cy = DialogFeature(features, "dialogHeight", 300);
    RECT rcOwner = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (hOwner)
        ::GetWindowRect(hOwner, &rcOwner);
    // The features give the size of the page's area; the caption and the borders are added around
    // it before the frame is centred. With an owner 1000 wide at x = 100 and a frame 406 wide, the
    // left edge is 100 + 297 = 397.
    RECT rc = {0, 0, cx, cy};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    ::AdjustWindowRectEx(&rc, style, FALSE, WS_EX_DLGMODALFRAME);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HWND hFrame = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogFrameClass, kDialogTitleEnd, style,
                                    rcOwner.left + (rcOwner.right - rcOwner.left - w) / 2,
                                    rcOwner.top + (rcOwner.bottom - rcOwner.top - h) / 2, w, h, hOwner, nullptr,
                                    hInstance, nullptr);
    if (!hFrame)
        return E_FAIL;
    HRESULT hr = S_OK;
    {
        // Declared before the dialog engine, so that it is destroyed after it: the engine holds a
        // pointer to it.
        CDialogFrameEvents events(hFrame);
        CBuiltinEngine dialog;
        dialog.SetTopBindFlags(kDialogBindFlags);
        dialog.m_bDialog = true;
        RECT rcClient;
        ::GetClientRect(hFrame, &rcClient);
        if (!dialog.Create(hFrame, 1, rcClient, &events, m_pHost)) {
            ::DestroyWindow(hFrame);
            return E_FAIL;
        }
        // Handed over before the navigation starts, so that the page's first script can already
        // read them.
        if (pArgs)
            VariantCopy(&dialog.m_dialogArguments, const_cast<VARIANT*>(pArgs));
        // With nested dialogs the owner may already be disabled by an outer one; enabling it at
        // the end would then break that dialog's modality.
        bool bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);
        if (hOwner)
            ::EnableWindow(hOwner, FALSE);
        ::ShowWindow(hFrame, SW_SHOW);
        dialog.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr);
        // The dialog's own loop: the caller's script waits until the dialog is gone.
        MSG msg;
        bool bQuit = false;
        while (::IsWindow(hFrame)) {
            BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
            // Zero is WM_QUIT and -1 an error; both end the wait, but only the first is
            // remembered.
            if (got <= 0) {
                bQuit = got == 0;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (hOwner && bOwnerWasEnabled)
            ::EnableWindow(hOwner, TRUE);
        if (hOwner)
            ::SetActiveWindow(hOwner);
        // window.returnValue of the dialog's page.
        if (const CBuiltinPagePtr& pPage = dialog.GetPage())
            if (pPage->pScripts && !pPage->pScripts->IsClosed())
                if (CScriptWindow* pWindow = pPage->pScripts->Window(pPage->pDocument.get()))
                    if (const VARIANT* pv = pWindow->Expando(L"returnValue"))
                        if (pResult)
                            hr = VariantCopy(pResult, const_cast<VARIANT*>(pv));
        // Still there only when the loop was left through WM_QUIT or an error.
        if (::IsWindow(hFrame))
            ::DestroyWindow(hFrame);
        // The quit message was meant for the program's outer loop, and this loop has taken it; it
        // is posted again with the same exit code.
        if (bQuit)
            ::PostQuitMessage((int)msg.wParam);
    }
    return hr;
}

// The position is the frame's outer corner but the size is that of its client area: a frame at
// (100, 80) with a 400 by 300 client area gives {100, 80, 500, 380}. ScriptSetDialogRect reads its
// rectangle the same way, so a script can write back what it read.
bool CBuiltinEngine::ScriptDialogRect(RECT* prc)
{
    HWND hFrame = m_bDialog && m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!hFrame)
        return false;
    RECT rcWindow, rcClient;
    ::GetWindowRect(hFrame, &rcWindow);
    ::GetClientRect(hFrame, &rcClient);
    prc->left = rcWindow.left;
    prc->top = rcWindow.top;
    prc->right = rcWindow.left + rcClient.right;
    prc->bottom = rcWindow.top + rcClient.bottom;
    return true;
}

bool CBuiltinEngine::ScriptSetDialogRect(const RECT& rc)
{
    HWND hFrame = m_bDialog && m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!hFrame)
        return false;
    // The same bounds as the sizes the dialog's features may ask for.
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // A size out of bounds refuses the whole request, the move included.
    if (cx <= 50 || cx >= 4000 || cy <= 50 || cy >= 4000)
        return false;
    RECT r = {0, 0, cx, cy};
    ::AdjustWindowRectEx(&r, (DWORD)::GetWindowLongPtrA(hFrame, GWL_STYLE), FALSE,
                         (DWORD)::GetWindowLongPtrA(hFrame, GWL_EXSTYLE));
    return ::SetWindowPos(hFrame, nullptr, rc.left, rc.top, r.right - r.left, r.bottom - r.top,
                          SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

void CBuiltinEngine::ScriptFocus(Document* pDoc, NodeId node, bool bFocus)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return;
    // Blur counts only for the node that has the focus; otherwise blurring one element would take
    // the focus from another.
    if (bFocus)
        MoveFocus(pDoc, node);
    else if (m_pPage->pFocusDoc == pDoc && m_pPage->focus == node)
        LeaveFocus();
}
