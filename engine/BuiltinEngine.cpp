#include "engine/BuiltinEngine.h"

#include "engine/PageScripts.h"
#include "engine/ScriptDom.h"
#include "engine/core/Charset.h"
#include "engine/core/HtmlParser.h"
#include "engine/core/Url.h"
#include "win/OleDataSource.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace kvengine;

namespace {

const char kWindowClass[] = "KorvaloBuiltinPage";
const char kCancelledUrl[] = "about:NavigationCanceled";
// Posted to show the cancelled-navigation page once the cancelling call has returned.
const UINT WM_SHOW_CANCELLED_PAGE = WM_APP + 0x51;
// A page script's window.close, location.reload and history moves, once the script has returned.
const UINT WM_SCRIPT_CLOSE = WM_APP + 0x52;
const UINT WM_SCRIPT_RELOAD = WM_APP + 0x53;
const UINT WM_SCRIPT_TRAVEL = WM_APP + 0x54;
// ProgressChange runs on this scale; the page itself takes the first half,
// its frames, images and style sheets the second.
const long kProgressMax = 10000;
const size_t kMaxParallelLoads = 6;
// A page that frames itself would nest without end.
const int kMaxFrameDepth = 5;
const int kLineStep = 40;

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

std::string EscapeHtml(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Addresses a sub-resource load cannot fetch: scripts and inline data.
bool IsFetchable(const std::string& url)
{
    return !url.empty() && !StartsWithNoCase(url, "javascript:") && !StartsWithNoCase(url, "vbscript:") &&
           !StartsWithNoCase(url, "mailto:") && !StartsWithNoCase(url, "data:");
}

std::string ErrorPageHtml(const std::string& url, const CString& strError)
{
    const char* title = "The page cannot be displayed";
    return std::string("<html><head><title>") + title + "</title></head><body><h1>" + title + "</h1><p>" +
           EscapeHtml(SystemToUtf8((LPCTSTR)strError)) + "</p><p>" + EscapeHtml(SanitizeUtf8(url)) +
           "</p></body></html>";
}

bool IsHtmlResult(const CPageLoadResult& result)
{
    const std::string& type = result.contentType;
    return SUCCEEDED(result.hr) &&
           (type.empty() || type == "text/html" || type == "application/xhtml+xml" || type == "text/xml");
}

bool IsScriptAddress(std::string_view url)
{
    return StartsWithNoCase(url, "javascript:") || StartsWithNoCase(url, "vbscript:");
}

// The document a load result shows.
std::unique_ptr<Document> BuildDocument(const CPageLoadResult& result, const std::string& url,
                                        const std::string& charsetOverride)
{
    if (FAILED(result.hr))
        return ParseHtmlUtf8(ErrorPageHtml(url, result.strErrorText), url);
    const std::string& type = result.contentType;
    std::string hint = charsetOverride.empty() ? result.charset : charsetOverride;
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml" || type == "text/xml")
        return ParseHtml(result.body, url, hint).document;
    if (type.compare(0, 5, "text/") == 0)
        return ParsePlainText(result.body, url, hint).document;
    if (type.compare(0, 6, "image/") == 0)
        return ParseHtmlUtf8("<html><body><img src=\"" + EscapeHtml(SanitizeUtf8(url)) + "\"></body></html>", url);
    return ParseHtmlUtf8("<html><head><title>" + EscapeHtml(SanitizeUtf8(url)) +
                             "</title></head><body><p>This document (" + EscapeHtml(SanitizeUtf8(type)) +
                             ") cannot be shown.</p></body></html>",
                         url);
}

std::string BaseTarget(const Document& doc)
{
    NodeId base = doc.FirstElement(Tag::Base);
    return base == kNoNode ? std::string() : std::string(doc.GetAttribute(base, "target"));
}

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

bool IsTextControl(const Document& doc, NodeId node)
{
    if (doc.Is(node, Tag::Textarea))
        return true;
    if (!doc.Is(node, Tag::Input))
        return false;
    return IsTextInputType(doc.ControlType(node));
}

// document.referrer of a page that a document's link, form or script leads
// to: that document's address, without its fragment; none from a page of no
// web address, nor from a secure page to one that is not.
std::string ReferrerFor(const Document* pFrom, const std::string& url)
{
    if (!pFrom)
        return std::string();
    const std::string& from = pFrom->Url();
    bool bFromSecure = StartsWithNoCase(from, "https:");
    if (!bFromSecure && !StartsWithNoCase(from, "http:"))
        return std::string();
    if (bFromSecure && !StartsWithNoCase(url, "https:"))
        return std::string();
    return std::string(StripFragment(from));
}

// Drops the last UTF-8 character.
void PopCharacter(std::string& s)
{
    while (!s.empty()) {
        unsigned char c = (unsigned char)s.back();
        s.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

// The travel log over the engine's history; answers nothing once the engine is gone.
class CBuiltinTravelLog : public IPageTravelLog {
public:
    explicit CBuiltinTravelLog(std::shared_ptr<CBuiltinEngine*> pEngine) : m_pEngine(std::move(pEngine)) {}

    long GetCount(DWORD flags) override { return *m_pEngine ? (*m_pEngine)->GetTravelCount(flags) : 0; }
    BOOL GetEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) override
    {
        return *m_pEngine ? (*m_pEngine)->GetTravelEntry(flags, index, pTitle, pUrl) : FALSE;
    }
    HRESULT TravelTo(long nOffset) override { return *m_pEngine ? (*m_pEngine)->TravelTo(nOffset) : E_FAIL; }

private:
    std::shared_ptr<CBuiltinEngine*> m_pEngine;
};

}  // namespace

// ---- frames ---------------------------------------------------------------------------------

CBuiltinFrame* CBuiltinPage::FrameFor(const Document* pDoc) const
{
    for (const auto& p : frames)
        if (p->GetFrameDocument() == pDoc)
            return p.get();
    return nullptr;
}

Document* CBuiltinFrame::GetFrameDocument() const
{
    auto& slots = m_pParent->Frames();
    return m_nIndex < slots.size() ? slots[m_nIndex].document.get() : nullptr;
}

HRESULT CBuiltinFrame::Navigate2(LPCTSTR url, DWORD flags, LPCTSTR /*targetFrame*/, const BYTE* postData,
                                 DWORD postLen, LPCTSTR headers)
{
    if (!m_pEngine || !url)
        return E_FAIL;
    try {
        return m_pEngine->NavigateFrame(this, url, flags,
                                        postData ? std::string((const char*)postData, postLen) : std::string(),
                                        headers ? headers : "");
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinFrame::Stop()
{
    return m_pEngine ? m_pEngine->StopFrame(this) : E_FAIL;
}

CString CBuiltinFrame::GetLocationURL()
{
    Document* pDoc = GetFrameDocument();
    if (pDoc)
        return CString(pDoc->Url().c_str());
    return CString(m_pParent->Frames()[m_nIndex].url.c_str());
}

CString CBuiltinFrame::GetLocationName()
{
    Document* pDoc = GetFrameDocument();
    if (!pDoc)
        return GetLocationURL();
    try {
        std::string title = pDoc->Title();
        return title.empty() ? GetLocationURL() : PageText(title);
    } catch (...) {
        return CString();
    }
}

BOOL CBuiltinFrame::GetBusy()
{
    return m_pEngine && m_pEngine->IsFrameLoading(this);
}

PagePtr<IPageDocument> CBuiltinFrame::GetDocument()
{
    Document* pDoc = GetFrameDocument();
    if (!pDoc)
        return nullptr;
    try {
        return MakeBuiltinDocument(m_pPage->shared_from_this(), pDoc);
    } catch (...) {
        return nullptr;
    }
}

IPageBrowser* CBuiltinFrame::GetApplication()
{
    return m_pEngine;
}

// ---- history entries --------------------------------------------------------------------

const std::string& CBuiltinEngine::HistoryEntry::FrameUrl(const std::vector<size_t>& path,
                                                         const std::string& src) const
{
    for (const FrameVisit& v : frames)
        if (v.path == path)
            return v.url;
    return src;
}

void CBuiltinEngine::HistoryEntry::SetFrameUrl(const std::vector<size_t>& path, const std::string& url)
{
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const FrameVisit& v) {
                                    return v.path.size() >= path.size() &&
                                           std::equal(path.begin(), path.end(), v.path.begin());
                                }),
                 frames.end());
    frames.push_back(FrameVisit{path, url});
}

// ---- the engine ---------------------------------------------------------------------------

CBuiltinEngine::CBuiltinEngine() : m_pSelf(std::make_shared<CBuiltinEngine*>(this)) {}

CBuiltinEngine::~CBuiltinEngine()
{
    *m_pSelf = nullptr;
    Destroy();
    CancelAll();
    DetachPage();
    VariantClear(&m_dialogArguments);
    if (m_pOpener)
        m_pOpener->Release();
}

void CBuiltinEngine::DetachPage()
{
    if (!m_pPage)
        return;
    if (std::shared_ptr<CPageScripts> pScripts = m_pPage->pScripts) {
        m_pParse.reset();
        if (m_hWnd)
            pScripts->FireWindowEvent(m_pPage->pDocument.get(), "unload");
        pScripts->CloseAll();
    }
    m_pPage->pView = nullptr;
    for (auto& p : m_pPage->frames)
        p->Detach();
    m_view.SetPage(nullptr);
}

BOOL CBuiltinEngine::Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost)
{
    if (m_hWnd || !pEvents)
        return FALSE;
    HINSTANCE hInstance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (!::GetClassInfoExA(hInstance, kWindowClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &CBuiltinEngine::WndProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!::RegisterClassExA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return FALSE;
    }
    m_pEvents = pEvents;
    m_pHost = pHost;
    HWND hWnd = ::CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, hWndParent,
                                  (HMENU)(UINT_PTR)nID, hInstance, this);
    if (!hWnd) {
        m_pEvents = nullptr;
        m_pHost = nullptr;
        return FALSE;
    }
    ReadDownloadControl();
    Relayout();
    return TRUE;
}

void CBuiltinEngine::Destroy()
{
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

void CBuiltinEngine::MoveWindow(const RECT& rect)
{
    if (m_hWnd)
        ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void CBuiltinEngine::Focus()
{
    if (m_hWnd)
        ::SetFocus(m_hWnd);
}

BOOL CBuiltinEngine::TranslateAccelerator(MSG* pMsg)
{
    if (!m_hWnd || !pMsg || pMsg->hwnd != m_hWnd || pMsg->message != WM_KEYDOWN)
        return FALSE;
    bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    bool handled = false;
    switch (pMsg->wParam) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
    case VK_LEFT: case VK_RIGHT: case VK_SPACE: case VK_BACK: case VK_DELETE:
        handled = !ctrl;
        break;
    case 'A': case 'C': case 'X': case 'V':
        // The edit keys belong to a focused form box; otherwise they are the frame's commands.
        handled = ctrl && FocusedTextControl(nullptr, nullptr);
        break;
    default:
        break;
    }
    if (!handled)
        return FALSE;
    ::TranslateMessage(pMsg);
    ::DispatchMessageA(pMsg);
    return TRUE;
}

// ---- navigation ---------------------------------------------------------------------------

HRESULT CBuiltinEngine::Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                                  LPCTSTR headers)
{
    if (!m_hWnd || !url)
        return E_FAIL;
    try {
        return NavigateTarget(url, flags, targetFrame ? targetFrame : "",
                              postData ? std::string((const char*)postData, postLen) : std::string(),
                              headers ? headers : "", nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::NavigateTarget(const std::string& url, DWORD flags, const std::string& target,
                                       const std::string& postData, const std::string& headers, Document* pFrom)
{
    // A page's link, form or window.open: the zone rule is its page's, whatever window it aims at.
    if (pFrom && !MayLoadPartOf(pFrom, url))
        return E_ACCESSDENIED;
    if (flags & navOpenInNewWindow)
        return OpenNewWindow(url, flags & ~(DWORD)navOpenInNewWindow, target, postData, headers);
    std::string t = Lower(target);
    CBuiltinFrame* pFromFrame = (pFrom && m_pPage) ? m_pPage->FrameFor(pFrom) : nullptr;
    if (t.empty() || t == "_self") {
        if (pFromFrame)
            return NavigateFrame(pFromFrame, url, flags, postData, headers);
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    }
    if (t == "_parent" && pFromFrame) {
        Document* pParent = m_pPage->ParentOf(pFrom);
        if (CBuiltinFrame* pParentFrame = m_pPage->FrameFor(pParent))
            return NavigateFrame(pParentFrame, url, flags, postData, headers);
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    }
    if (t == "_top" || t == "_parent" || (!m_strWindowName.IsEmpty() && target == (LPCTSTR)m_strWindowName))
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    if (t != "_blank") {
        CBuiltinFrame* pFrame = nullptr;
        if (FindFrameByName(target, &pFrame) && pFrame)
            return NavigateFrame(pFrame, url, flags, postData, headers);
        return OpenNewWindow(url, flags, target, postData, headers);
    }
    return OpenNewWindow(url, flags, std::string(), postData, headers);
}

HRESULT CBuiltinEngine::OpenNewWindow(const std::string& url, DWORD flags, const std::string& name,
                                      const std::string& postData, const std::string& headers)
{
    IPageBrowser* pNew = nullptr;
    BOOL bCancel = FALSE;
    m_pEvents->NewWindow2(&pNew, &bCancel);
    // Without a browser handed back there is no window to open: this engine
    // has no top-level window of its own.
    if (bCancel || !pNew)
        return S_OK;
    if (auto* pBuiltin = dynamic_cast<CBuiltinEngine*>(pNew)) {
        if (!pBuiltin->m_hWnd)
            return E_FAIL;
        m_pLastOpened = pBuiltin;
        pBuiltin->m_strWindowName = name.c_str();
        return pBuiltin->NavigateTop(url, flags, name, postData, headers, NavKind::Normal, -1);
    }
    return pNew->Navigate2(url.c_str(), flags, nullptr, postData.empty() ? nullptr : (const BYTE*)postData.data(),
                           (DWORD)postData.size(), headers.empty() ? nullptr : headers.c_str());
}

HRESULT CBuiltinEngine::NavigateTop(const std::string& url, DWORD flags, const std::string& targetFrame,
                                    const std::string& postData, const std::string& headers, NavKind kind,
                                    int nTravelIndex, const std::string& referrer)
{
    BOOL bCancel = FALSE;
    m_pEvents->BeforeNavigate2(this, url.c_str(), flags, targetFrame.c_str(),
                               postData.empty() ? nullptr : (const BYTE*)postData.data(), (DWORD)postData.size(),
                               headers.c_str(), &bCancel);
    if (!m_hWnd)
        return E_FAIL;
    if (bCancel) {
        // A browser with nothing to show shows that its navigation was cancelled.
        if (!m_pPage && !m_bLoadingTop)
            ::PostMessageA(m_hWnd, WM_SHOW_CANCELLED_PAGE, 0, 0);
        return S_OK;
    }
    if (flags & navNoHistory)
        kind = NavKind::NoHistory;
    if (postData.empty() && IsInPageAddress(url)) {
        NavigateInPage(url, kind, nTravelIndex);
        return S_OK;
    }
    if (IsScriptAddress(url))  // the code runs in the page shown, which stays
        return m_pPage ? RunScriptAddress(m_pPage->pDocument.get(), SystemToUtf8(url)) : S_OK;
    CancelAll();
    ++m_nGeneration;
    ReadDownloadControl();
    if (StartsWithNoCase(url, "mailto:"))
        return S_OK;  // mail goes to the host
    TopNavigation nav;
    nav.request.url = url;
    nav.request.postData = postData;
    nav.request.headers = headers;
    nav.kind = kind;
    nav.nTravelIndex = nTravelIndex;
    nav.referrer = referrer;
    StartTopLoad(std::move(nav));
    return S_OK;
}

void CBuiltinEngine::StartTopLoad(TopNavigation nav)
{
    m_nav = std::move(nav);
    m_pLoader.reset(new CPageLoader(this));
    m_bLoadingTop = true;
    m_bBusy = true;
    m_nTopProgress = 0;
    m_nTopMax = 0;
    m_nav.request.dwBindFlags = m_dwTopBindFlags;
    unsigned nGeneration = m_nGeneration;
    FireProgress();
    if (!StillCurrent(nGeneration))
        return;
    m_pLoader->Start(m_nav.request);
}

HRESULT CBuiltinEngine::GoHome()
{
    std::string url;
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0, KEY_READ, &hKey) ==
        ERROR_SUCCESS) {
        DWORD type = 0, cb = 0;
        if (::RegQueryValueExA(hKey, "Start Page", nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && cb > 0) {
            std::string value(cb, '\0');
            if (::RegQueryValueExA(hKey, "Start Page", nullptr, &type, (BYTE*)&value[0], &cb) == ERROR_SUCCESS) {
                value.resize(std::min<size_t>(cb, value.size()));
                url = value.c_str();
            }
        }
        ::RegCloseKey(hKey);
    }
    if (url.empty())
        url = "about:blank";
    return Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr);
}

HRESULT CBuiltinEngine::GoBack()
{
    return TravelTo(-1);
}

HRESULT CBuiltinEngine::GoForward()
{
    return TravelTo(1);
}

HRESULT CBuiltinEngine::TravelTo(long nOffset)
{
    if (!m_hWnd)
        return E_FAIL;
    if (nOffset == 0)
        return Refresh2(REFRESH_NORMAL);
    long target = m_nHistoryIndex + nOffset;
    if (m_nHistoryIndex < 0 || target < 0 || target >= (long)m_history.size())
        return E_FAIL;
    try {
        if (m_pPage && !m_bLoadingTop && m_history[(size_t)target].nDocument == m_nShownDocument)
            return TravelInDocument((int)target);
        return NavigateTop(m_history[(size_t)target].url, 0, std::string(), std::string(), std::string(),
                           NavKind::Travel, (int)target);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::Refresh2(int level)
{
    if (!m_hWnd)
        return E_FAIL;
    if (!m_pPage || m_nHistoryIndex < 0)
        return S_OK;
    try {
        CancelAll();
        ++m_nGeneration;
        ReadDownloadControl();
        TopNavigation nav;
        nav.request.url = m_history[(size_t)m_nHistoryIndex].url;
        nav.request.bResynchronize = level == REFRESH_COMPLETELY;
        nav.kind = NavKind::Refresh;
        if (m_pPage && m_pPage->pDocument)
            nav.referrer = m_pPage->pDocument->Referrer();  // a reload keeps it
        StartTopLoad(std::move(nav));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::Stop()
{
    if (!m_hWnd)
        return E_FAIL;
    bool bWasBusy = m_bBusy;
    // Parts still coming for a page that arrived: that page is as complete as
    // it gets. A frame's own navigation leaves the top document complete.
    bool bCommittedIncomplete = m_pPage && !m_bLoadingTop && m_parts.count(m_pPage->pDocument.get()) > 0;
    CancelAll();
    unsigned nGeneration = ++m_nGeneration;
    m_bBusy = false;
    if (!bWasBusy)
        return S_OK;
    m_pEvents->StatusTextChange("");
    if (!StillCurrent(nGeneration))
        return S_OK;
    if (bCommittedIncomplete && m_nav.kind != NavKind::Refresh) {
        CString url = GetLocationURL();
        m_pEvents->DocumentComplete(this, url);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    m_pEvents->ProgressChange(0, 0);
    return S_OK;
}

void CBuiltinEngine::CancelAll()
{
    // Destroying a loader cancels it: no callback comes after.
    m_pLoader.reset();
    m_pScriptLoader.reset();
    m_waitingScript = kNoNode;
    m_parseScript = kNoNode;
    m_pParse.reset();
    m_frameParses.clear();
    m_subLoads.clear();
    m_parts.clear();
    m_frameNavDocs.clear();
    m_requested.clear();
    m_bLoadingTop = false;
    m_nSubTotal = 0;
    m_nSubDone = 0;
}

void CBuiltinEngine::ReadDownloadControl()
{
    DWORD dw = 0;
    if (m_pHost && m_pHost->GetDownloadControl(&dw))
        m_dwDownloadControl = dw;
    else
        m_dwDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
}

void CBuiltinEngine::FireCommandState()
{
    unsigned nGeneration = m_nGeneration;
    m_bCanGoBack = m_nHistoryIndex > 0;
    m_bCanGoForward = m_nHistoryIndex >= 0 && m_nHistoryIndex + 1 < (int)m_history.size();
    m_pEvents->CommandStateChange(CSC_NAVIGATEFORWARD, m_bCanGoForward);
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->CommandStateChange(CSC_NAVIGATEBACK, m_bCanGoBack);
}

void CBuiltinEngine::FireProgress()
{
    long half = kProgressMax / 2;
    long progress;
    if (m_bLoadingTop)
        progress = m_nTopMax ? (long)std::min<ULONGLONG>((ULONGLONG)m_nTopProgress * half / m_nTopMax, half) : 0;
    else
        progress = half + (m_nSubTotal ? (long)((ULONGLONG)m_nSubDone * half / m_nSubTotal) : half);
    m_pEvents->ProgressChange(progress, kProgressMax);
}

// ---- arrival of the page ----------------------------------------------------------------------

void CBuiltinEngine::OnLoadRedirect(CPageLoader* /*pLoader*/, const std::string& /*strUrl*/)
{
    // The control raises no event for a server redirect; the final address comes with the data.
}

void CBuiltinEngine::OnLoadProgress(CPageLoader* pLoader, ULONG nProgress, ULONG nMax)
{
    if (pLoader != m_pLoader.get())
        return;
    m_nTopProgress = nProgress;
    m_nTopMax = nMax;
    FireProgress();
}

void CBuiltinEngine::OnLoadStatusText(CPageLoader* /*pLoader*/, const CString& strText)
{
    m_pEvents->StatusTextChange(strText);
}

void CBuiltinEngine::OnLoadDone(CPageLoader* pLoader, const CPageLoadResult& result)
{
    try {
        if (pLoader == m_pLoader.get()) {
            // Kept alive (and then freed) here: the events below may start another load.
            std::unique_ptr<CPageLoader> pDone = std::move(m_pLoader);
            CommitPage(result);
            return;
        }
        if (pLoader == m_pScriptLoader.get()) {
            std::unique_ptr<CPageLoader> pDone = std::move(m_pScriptLoader);
            NodeId script = m_waitingScript;
            m_waitingScript = kNoNode;
            if (!m_pPage || !m_pParse)
                return;
            CBuiltinPagePtr pPage = m_pPage;
            unsigned nGeneration = m_nGeneration;
            Document* pDoc = m_pPage->pDocument.get();
            if (SUCCEEDED(result.hr) && result.nHttpStatus < 400)
                RunScriptElement(pDoc, script, ScriptFileText(pDoc, result));
            if (!StillCurrent(nGeneration) || m_pPage != pPage || !m_pParse)
                return;
            m_parseScript = m_pParse->Continue();
            ContinueTopParse();
            return;
        }
        for (size_t i = 0; i < m_subLoads.size(); ++i) {
            if (m_subLoads[i].pLoader.get() == pLoader) {
                SubLoadDone(i, result);
                return;
            }
        }
        for (FrameParse& f : m_frameParses) {
            if (f.pLoader.get() != pLoader)
                continue;
            std::unique_ptr<CPageLoader> pDone = std::move(f.pLoader);
            Document* pDoc = f.pDoc;
            NodeId script = f.waiting;
            f.waiting = kNoNode;
            CBuiltinPagePtr pPage = m_pPage;
            unsigned nGeneration = m_nGeneration;
            if (SUCCEEDED(result.hr) && result.nHttpStatus < 400)
                RunScriptElement(pDoc, script, ScriptFileText(pDoc, result));
            if (!StillCurrent(nGeneration) || m_pPage != pPage)
                return;
            for (FrameParse& g : m_frameParses)
                if (g.pDoc == pDoc)
                    g.next = g.pParse->Continue();
            ContinueFrameParse(pDoc);
            return;
        }
    } catch (...) {
        // A page that cannot be built (out of memory) leaves the old one in place.
        m_bLoadingTop = false;
        m_bBusy = false;
    }
}

void CBuiltinEngine::CommitPage(const CPageLoadResult& result)
{
    m_bLoadingTop = false;
    unsigned nGeneration = m_nGeneration;
    std::string url = result.url.empty() ? m_nav.request.url : result.url;
    // The fragment is not sent; a redirect keeps the one asked for.
    std::string_view fragment = std::string_view(m_nav.request.url).substr(StripFragment(m_nav.request.url).size());
    if (StripFragment(url).size() == url.size())
        url += fragment;
    NavKind kind = m_nav.kind;

    auto pPage = std::make_shared<CBuiltinPage>();
    if (kind == NavKind::Refresh && m_pPage)
        pPage->charsetOverride = m_pPage->charsetOverride;
    std::unique_ptr<HtmlScriptParse> pParse;
    NodeId firstScript = kNoNode;
    if (IsHtmlResult(result)) {
        // Read up to the first script: the document is then the one that stays.
        pParse = std::make_unique<HtmlScriptParse>(result.body, url,
                                                   pPage->charsetOverride.empty() ? result.charset
                                                                                  : pPage->charsetOverride);
        firstScript = pParse->Continue();
        if (firstScript == kNoNode) {
            pPage->pDocument = pParse->TakeResult().document;
            pParse.reset();
        } else {
            pPage->pDocument = pParse->ReleaseDocument();
        }
    } else {
        pPage->pDocument = BuildDocument(result, url, pPage->charsetOverride);
    }
    if (!pPage->pDocument)
        pPage->pDocument = ParseHtmlUtf8("", url);
    Document* pDoc = pPage->pDocument.get();
    pDoc->SetReferrer(m_nav.referrer);
    if (SUCCEEDED(result.hr)) {
        CBuiltinPage::Source& src = pPage->sources[pDoc];
        src.bytes = result.body;
        src.contentType = result.contentType;
        src.headerCharset = result.charset;
        src.nHttpStatus = result.nHttpStatus;
    }
    POINT ptKeep = {m_xScroll, m_yScroll};
    SaveScrollPosition();
    // What the page that goes still loaded (its frames' own navigations since
    // this load began) goes with it: none of it may land in the new page.
    CancelAll();
    InstallPage(pPage);
    if (SUCCEEDED(result.hr) && result.contentType.compare(0, 6, "image/") == 0 && m_view.SetImage(url, result.body))
        PageChanged(true);

    std::string titleUtf8 = pDoc->Title();
    CString title = PageText(titleUtf8);
    HistoryEntry entry;
    entry.url = url;
    entry.title = title;
    entry.nDocument = ++m_nDocumentSerial;
    // Entries of the document loaded again (by travel or refresh) stay with it.
    auto takeOver = [&](int nIndex) {
        unsigned nOld = m_history[(size_t)nIndex].nDocument;
        for (HistoryEntry& e : m_history)
            if (e.nDocument == nOld)
                e.nDocument = entry.nDocument;
        // Its frames show again what they showed.
        entry.frames = std::move(m_history[(size_t)nIndex].frames);
        m_history[(size_t)nIndex] = entry;
        m_nHistoryIndex = nIndex;
    };
    switch (kind) {
    case NavKind::Normal:
        PushHistory(entry);
        break;
    case NavKind::NoHistory:
        if (m_nHistoryIndex >= 0)
            m_history[(size_t)m_nHistoryIndex] = entry;
        else
            PushHistory(entry);
        break;
    case NavKind::Travel:
        takeOver(std::min(m_nav.nTravelIndex, (int)m_history.size() - 1));
        break;
    case NavKind::Refresh:
        takeOver(m_nHistoryIndex);
        break;
    }
    m_nShownDocument = entry.nDocument;
    if (kind == NavKind::Refresh)
        ScrollTo(ptKeep.x, ptKeep.y);
    else if (!fragment.empty())
        ScrollToFragment(pDoc, url);

    if (kind != NavKind::Refresh) {
        FireCommandState();
        if (!StillCurrent(nGeneration))
            return;
        m_pEvents->NavigateComplete2(this, url.c_str());
        if (!StillCurrent(nGeneration))
            return;
    }
    if (pParse) {
        // The rest of the page is read as its scripts run.
        m_pParse = std::move(pParse);
        m_parseScript = firstScript;
        m_pPage->pScripts->SetParse(pDoc, m_pParse.get());
        ContinueTopParse();
        return;
    }
    FinishTopParse();
}

void CBuiltinEngine::ContinueTopParse()
{
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    Document* pDoc = pPage->pDocument.get();
    while (m_parseScript != kNoNode) {
        NodeId script = m_parseScript;
        m_parseScript = kNoNode;
        std::string src = pDoc->ResolvedUrlAttribute(script, "src");
        if (!src.empty() && IsFetchable(src) && MayLoadPartOf(pDoc, src)) {
            // The parse waits for the script's text.
            m_pScriptLoader.reset(new CPageLoader(this));
            m_waitingScript = script;
            CPageLoadRequest request;
            request.url = src;
            m_pScriptLoader->Start(request);
            return;
        }
        if (src.empty())
            RunScriptElement(pDoc, script, pDoc->TextContent(script));
        if (!StillCurrent(nGeneration) || m_pPage != pPage || !m_pParse)
            return;
        m_parseScript = m_pParse->Continue();
    }
    m_pParse.reset();
    if (pPage->pScripts)
        pPage->pScripts->SetParse(pDoc, nullptr);
    FinishTopParse();
}

void CBuiltinEngine::DropFrameParses(Document* pDoc)
{
    // A frame document that goes while it is read: its parse ends, and what
    // waited for it to complete no longer does.
    for (size_t i = 0; i < m_frameParses.size();) {
        Document* d = m_frameParses[i].pDoc;
        bool bInside = false;
        for (Document* p = d; p && m_pPage; p = m_pPage->ParentOf(p))
            if (p == pDoc)
                bInside = true;
        if (!bInside) {
            ++i;
            continue;
        }
        if (m_pPage->pScripts)
            m_pPage->pScripts->SetParse(d, nullptr);
        m_frameParses.erase(m_frameParses.begin() + (std::ptrdiff_t)i);
        bool bOwn = m_frameNavDocs.erase(d) > 0;
        m_parts.erase(d);
        if (!bOwn)
            if (Document* pParent = m_pPage->ParentOf(d))
                if (m_parts.count(pParent) && --m_parts[pParent] <= 0)
                    m_parts.erase(pParent);  // the parent completes with its other parts
    }
}

void CBuiltinEngine::ContinueFrameParse(Document* pDoc)
{
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    auto find = [&]() -> FrameParse* {
        for (FrameParse& f : m_frameParses)
            if (f.pDoc == pDoc)
                return &f;
        return nullptr;
    };
    for (FrameParse* pf = find(); pf; pf = find()) {
        NodeId script = pf->next;
        if (script == kNoNode)
            break;
        pf->next = kNoNode;
        std::string src = pDoc->ResolvedUrlAttribute(script, "src");
        if (!src.empty() && IsFetchable(src) && MayLoadPartOf(pDoc, src)) {
            pf->waiting = script;
            pf->pLoader.reset(new CPageLoader(this));
            CPageLoadRequest request;
            request.url = src;
            pf->pLoader->Start(request);
            return;
        }
        if (src.empty())
            RunScriptElement(pDoc, script, pDoc->TextContent(script));
        if (!StillCurrent(nGeneration) || m_pPage != pPage)
            return;
        if ((pf = find()) == nullptr)
            return;
        pf->next = pf->pParse->Continue();
    }
    // Read to its end: its frames, images and style sheets, then it completes.
    FrameParse* pf = find();
    if (!pf)
        return;
    int nDepth = pf->nDepth;
    std::unique_ptr<HtmlScriptParse> pDone = std::move(pf->pParse);
    m_frameParses.erase(m_frameParses.begin() + (pf - m_frameParses.data()));
    pPage->pScripts->SetParse(pDoc, nullptr);
    pDone.reset();
    StartSubLoads(pDoc, nDepth);
    FireProgress();
    if (!StillCurrent(nGeneration) || m_pPage != pPage)
        return;
    ReleasePart(pDoc);
}

std::string CBuiltinEngine::ScriptFileText(const Document* pDoc, const CPageLoadResult& result)
{
    if (FAILED(result.hr) || result.nHttpStatus >= 400)
        return std::string();
    // A script file is read in the page's charset unless its server names one.
    std::string charset = result.charset.empty() ? pDoc->Charset() : result.charset;
    std::string text;
    UINT cp = CodePageFromCharset(charset);
    size_t bom = 0;
    if (UINT bomCp = DetectBom(result.body, &bom))
        cp = bomCp;
    DecodeToUtf8(result.body, cp ? cp : kCodePageWindows1252, text);
    return text;
}

void CBuiltinEngine::RunScriptElement(Document* pDoc, NodeId script, const std::string& text)
{
    std::string_view type = pDoc->GetAttribute(script, "type");
    std::string_view language = pDoc->GetAttribute(script, "language");
    ScriptLanguage lang = ScriptLanguageOf(!type.empty() ? type : language);
    if (lang == ScriptLanguage::None || !m_pPage || !m_pPage->pScripts)
        return;
    // Markup comments around the code are the old pages' way of hiding it.
    std::string code = text;
    size_t b = code.find_first_not_of(" \t\r\n");
    if (b != std::string::npos && code.compare(b, 4, "<!--") == 0)
        code.replace(b, 4, "    ");
    m_pPage->pScripts->Run(pDoc, ScriptWide(code), lang);
}

void CBuiltinEngine::FinishTopParse()
{
    unsigned nGeneration = m_nGeneration;
    Document* pDoc = m_pPage->pDocument.get();
    std::string url = pDoc->Url();
    CString title = PageText(pDoc->Title());
    if (m_nHistoryIndex >= 0 && m_history[(size_t)m_nHistoryIndex].nDocument == m_nShownDocument)
        m_history[(size_t)m_nHistoryIndex].title = title;
    PageChanged(true);
    m_pEvents->TitleChange(title.IsEmpty() ? CString(url.c_str()) : title);
    if (!StillCurrent(nGeneration))
        return;

    // The page is in; its frames, images and style sheets follow. The top
    // document holds one part of its own until they are all asked for.
    AddPart(pDoc);
    StartSubLoads(pDoc, 0);
    FireProgress();
    if (!StillCurrent(nGeneration))
        return;
    ReleasePart(pDoc);
}

void CBuiltinEngine::PushHistory(const HistoryEntry& entry)
{
    if (m_nHistoryIndex >= 0)
        m_history.resize((size_t)m_nHistoryIndex + 1);
    m_history.push_back(entry);
    m_nHistoryIndex = (int)m_history.size() - 1;
}

void CBuiltinEngine::SaveScrollPosition()
{
    if (m_pPage && m_nHistoryIndex >= 0 && m_nShownDocument == m_history[(size_t)m_nHistoryIndex].nDocument)
        m_history[(size_t)m_nHistoryIndex].ptScroll = POINT{m_xScroll, m_yScroll};
}

bool CBuiltinEngine::IsInPageAddress(const std::string& url) const
{
    if (!m_pPage || m_nHistoryIndex < 0)
        return false;
    std::string_view base = StripFragment(url);
    return base.size() < url.size() && base == StripFragment(m_pPage->pDocument->Url());
}

void CBuiltinEngine::NavigateInPage(const std::string& url, NavKind kind, int nTravelIndex)
{
    unsigned nGeneration = m_nGeneration;
    if (m_bLoadingTop) {
        // The page that was coming gives way; the one shown stays.
        m_pLoader.reset();
        m_bLoadingTop = false;
        m_bBusy = false;
    }
    Document* pDoc = m_pPage->pDocument.get();
    bool bSameAddress = url == pDoc->Url();
    if (kind == NavKind::Travel && nTravelIndex >= (int)m_history.size())
        kind = NavKind::NoHistory;  // the history changed under the travel's BeforeNavigate2
    SaveScrollPosition();
    pDoc->SetUrl(url);
    if (kind == NavKind::Travel) {
        m_nHistoryIndex = nTravelIndex;
        m_history[(size_t)nTravelIndex].nDocument = m_nShownDocument;
        ScrollTo(m_history[(size_t)nTravelIndex].ptScroll.x, m_history[(size_t)nTravelIndex].ptScroll.y);
    } else {
        // The same address again scrolls again; it makes no second entry.
        if (kind == NavKind::Normal && !bSameAddress) {
            HistoryEntry entry = m_history[(size_t)m_nHistoryIndex];
            entry.url = url;
            entry.ptScroll = POINT{0, 0};
            PushHistory(entry);
        } else {
            m_history[(size_t)m_nHistoryIndex].url = url;
        }
        ScrollToFragment(pDoc, url);
    }
    FireCommandState();
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->NavigateComplete2(this, url.c_str());
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->DocumentComplete(this, url.c_str());
}

HRESULT CBuiltinEngine::TravelInDocument(int nTarget)
{
    const HistoryEntry target = m_history[(size_t)nTarget];
    const HistoryEntry& current = m_history[(size_t)m_nHistoryIndex];
    // The frames whose address differs between the two entries navigate
    // (the frames inside them load with them); the others stay.
    std::vector<std::pair<CBuiltinFrame*, std::string>> frames;
    struct Level {
        Document* pDoc;
        std::vector<size_t> path;
    };
    std::vector<Level> stack{Level{m_pPage->pDocument.get(), {}}};
    while (!stack.empty()) {
        Level level = std::move(stack.back());
        stack.pop_back();
        auto& slots = level.pDoc->Frames();
        for (size_t i = 0; i < slots.size(); ++i) {
            std::vector<size_t> path = level.path;
            path.push_back(i);
            const std::string& url = target.FrameUrl(path, slots[i].url);
            if (url != current.FrameUrl(path, slots[i].url))
                frames.emplace_back(FrameObject(level.pDoc, i), url);
            else if (slots[i].document)
                stack.push_back(Level{slots[i].document.get(), std::move(path)});
        }
    }
    unsigned nGeneration = m_nGeneration;
    CBuiltinPagePtr pPage = m_pPage;
    if (target.url != m_pPage->pDocument->Url()) {
        BOOL bCancel = FALSE;
        m_pEvents->BeforeNavigate2(this, target.url.c_str(), 0, "", nullptr, 0, "", &bCancel);
        if (!m_hWnd)
            return E_FAIL;
        if (bCancel || m_pPage != pPage || !StillCurrent(nGeneration) || nTarget >= (int)m_history.size())
            return S_OK;
        NavigateInPage(target.url, NavKind::Travel, nTarget);
    } else if (frames.empty()) {
        m_nHistoryIndex = nTarget;
        FireCommandState();
        return S_OK;
    }
    // Each frame takes the entry as its page arrives.
    for (auto& f : frames) {
        if (m_pPage != pPage || !StillCurrent(nGeneration))
            break;
        NavigateFrameTo(f.first, f.second, 0, std::string(), std::string(), nTarget);
    }
    return S_OK;
}

void CBuiltinEngine::ScrollToFragment(Document* pDoc, const std::string& url)
{
    if (m_bLayoutDirty)
        Relayout();
    UrlParts parts = SplitUrl(url);
    NodeId target = parts.hasFragment ? pDoc->FragmentTarget(parts.fragment) : kNoNode;
    if (target == kNoNode && pDoc == m_pPage->pDocument.get())
        ScrollTo(0, 0);
    else  // in a frame, nothing named is the top of the frame's document
        ScrollToRange(pDoc, ElementContentRange(*pDoc, target != kNoNode ? target : pDoc->Root()), true);
}

void CBuiltinEngine::InstallPage(const CBuiltinPagePtr& pPage)
{
    DetachPage();
    m_pPage = pPage;
    m_pPage->pView = this;
    // Engines start only with the first script; handlers need the model from the start.
    if (!m_pPage->pScripts)
        m_pPage->pScripts = std::make_shared<CPageScripts>(m_pPage.get());
    if (m_dialogArguments.vt != VT_EMPTY)
        if (CScriptWindow* pWindow = m_pPage->pScripts->Window(m_pPage->pDocument.get()))
            pWindow->SetExpando(L"dialogArguments", m_dialogArguments);
    m_view.SetPage(m_pPage.get());
    m_xScroll = 0;
    m_yScroll = 0;
    m_hoverLink = kNoNode;
    // The element under the mouse was the old page's: the new page hears no mouseout of it.
    if (m_hoverElement != kNoNode && !m_hoverElementLife.expired())
        m_pHoverElementDoc->Release(m_hoverElement);
    m_hoverElementLife.reset();
    m_hoverElement = kNoNode;
    m_pHoverElementDoc = nullptr;
    m_bSelecting = false;
    Relayout();
}

void CBuiltinEngine::ShowCancelledPage()
{
    if (m_pPage || m_bLoadingTop || !m_hWnd)
        return;
    unsigned nGeneration = ++m_nGeneration;
    auto pPage = std::make_shared<CBuiltinPage>();
    pPage->pDocument = ParseHtmlUtf8(
        "<html><head><title>Navigation Canceled</title></head>"
        "<body><p>Navigation to the webpage was canceled.</p></body></html>",
        kCancelledUrl);
    InstallPage(pPage);
    m_pEvents->NavigateComplete2(this, kCancelledUrl);
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->TitleChange("Navigation Canceled");
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->DocumentComplete(this, kCancelledUrl);
}

void CBuiltinEngine::AddPart(Document* pDoc)
{
    ++m_parts[pDoc];
}

void CBuiltinEngine::ReleasePart(Document* pDoc)
{
    auto it = m_parts.find(pDoc);
    if (it == m_parts.end())
        return;
    if (--it->second > 0)
        return;
    m_parts.erase(it);
    CompleteDocument(pDoc);
}

void CBuiltinEngine::CompleteDocument(Document* pDoc)
{
    if (!m_pPage)
        return;
    if (pDoc == m_pPage->pDocument.get()) {
        FinishLoad();
        return;
    }
    unsigned nGeneration = m_nGeneration;
    CBuiltinFrame* pFrame = m_pPage->FrameFor(pDoc);
    Document* pParent = m_pPage->ParentOf(pDoc);
    bool bOwnNavigation = m_frameNavDocs.erase(pDoc) > 0;
    if (m_pPage->pScripts) {
        CBuiltinPagePtr pPage = m_pPage;
        pPage->pScripts->FireWindowEvent(pDoc, "load");
        if (!StillCurrent(nGeneration) || m_pPage != pPage)
            return;
    }
    if (pFrame) {
        m_pEvents->DocumentComplete(pFrame, pDoc->Url().c_str());
        if (!StillCurrent(nGeneration))
            return;
    }
    if (!bOwnNavigation) {
        if (pParent)
            ReleasePart(pParent);
        return;
    }
    // A frame that navigated on its own: the browser is idle once nothing else loads.
    if (m_parts.empty() && m_subLoads.empty()) {
        m_bBusy = false;
        m_pEvents->ProgressChange(0, 0);
    }
}

void CBuiltinEngine::FinishLoad()
{
    unsigned nGeneration = m_nGeneration;
    NavKind kind = m_nav.kind;
    if (m_pPage->pScripts) {
        CBuiltinPagePtr pPage = m_pPage;
        pPage->pScripts->FireWindowEvent(pPage->pDocument.get(), "load");
        if (!StillCurrent(nGeneration) || m_pPage != pPage)
            return;
    }
    m_bBusy = false;
    m_pEvents->ProgressChange(kProgressMax, kProgressMax);
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->StatusTextChange("Done");
    if (!StillCurrent(nGeneration))
        return;
    if (kind != NavKind::Refresh) {
        m_pEvents->DocumentComplete(this, GetLocationURL());
        if (!StillCurrent(nGeneration))
            return;
    }
    m_pEvents->ProgressChange(0, 0);
}

bool CBuiltinEngine::MayLoadPartOf(const Document* pDoc, const std::string& url) const
{
    // A frame answers to the zone of every document around it: a network
    // page's blank frame loads no local part either.
    for (const Document* d = pDoc; d; d = m_pPage ? m_pPage->ParentOf(d) : nullptr)
        if (!MayLoadPart(d->Url(), url))
            return false;
    return true;
}

void CBuiltinEngine::StartSubLoads(Document* pDoc, int nDepth)
{
    size_t nBefore = m_subLoads.size();
    if (nDepth < kMaxFrameDepth) {
        // Back or forward to an entry whose frames had navigated: they load what they showed.
        const HistoryEntry* pEntry = nullptr;
        std::vector<size_t> path;
        if (m_nHistoryIndex >= 0 && m_history[(size_t)m_nHistoryIndex].nDocument == m_nShownDocument &&
            !m_history[(size_t)m_nHistoryIndex].frames.empty() && DocumentPath(pDoc, &path))
            pEntry = &m_history[(size_t)m_nHistoryIndex];
        auto& frames = pDoc->Frames();
        for (size_t i = 0; i < frames.size(); ++i) {
            std::string url = frames[i].url;
            if (pEntry) {
                path.push_back(i);
                url = pEntry->FrameUrl(path, url);
                path.pop_back();
            }
            if (!IsFetchable(url) || !MayLoadPartOf(pDoc, url))
                continue;
            SubLoad load;
            load.kind = SubKind::Frame;
            load.pDoc = pDoc;
            load.nFrameIndex = i;
            load.url = url;
            load.nDepth = nDepth + 1;
            m_subLoads.push_back(std::move(load));
            AddPart(pDoc);
        }
    }
    auto addResource = [&](SubKind kind, const std::string& url) {
        if (!IsFetchable(url) || !MayLoadPartOf(pDoc, url) || !m_requested.insert(url).second)
            return;
        SubLoad load;
        load.kind = kind;
        load.pDoc = pDoc;
        load.url = url;
        m_subLoads.push_back(std::move(load));
        AddPart(pDoc);
    };
    // DLCTL_DLIMAGES off: no image is asked for at all.
    if (m_dwDownloadControl & DLCTL_DLIMAGES) {
        for (NodeId img : pDoc->Images())
            addResource(SubKind::Image, pDoc->ResolvedUrlAttribute(img, "src"));
        NodeId body = pDoc->Body();
        if (body != kNoNode && pDoc->HasAttribute(body, "background"))
            addResource(SubKind::Image, pDoc->ResolvedUrlAttribute(body, "background"));
    }
    for (NodeId link : pDoc->ElementsByTagName("link")) {
        if (Lower(pDoc->GetAttribute(link, "rel")).find("stylesheet") != std::string::npos)
            addResource(SubKind::StyleSheet, pDoc->ResolvedUrlAttribute(link, "href"));
    }
    m_nSubTotal += m_subLoads.size() - nBefore;
    PumpSubLoads();
}

void CBuiltinEngine::PumpSubLoads()
{
    size_t nActive = 0;
    for (const SubLoad& s : m_subLoads)
        if (s.bStarted)
            ++nActive;
    for (size_t i = 0; i < m_subLoads.size() && nActive < kMaxParallelLoads; ++i) {
        SubLoad& s = m_subLoads[i];
        if (s.bStarted)
            continue;
        s.bStarted = true;
        ++nActive;
        s.pLoader.reset(new CPageLoader(this));
        CPageLoadRequest request;
        request.url = s.url;
        request.postData = s.postData;
        request.headers = s.headers;
        s.pLoader->Start(request);
    }
}

void CBuiltinEngine::SubLoadDone(size_t i, const CPageLoadResult& result)
{
    // Out of the list first: the events below may cancel everything.
    SubLoad load = std::move(m_subLoads[i]);
    m_subLoads.erase(m_subLoads.begin() + (std::ptrdiff_t)i);
    ++m_nSubDone;
    unsigned nGeneration = m_nGeneration;
    if (!m_pPage)
        return;

    if (load.kind == SubKind::Frame) {
        auto& slots = load.pDoc->Frames();
        if (load.nFrameIndex >= slots.size())
            return;
        std::string url = result.url.empty() ? load.url : result.url;
        std::unique_ptr<Document> pFrameDoc;
        std::unique_ptr<HtmlScriptParse> pParse;
        NodeId firstScript = kNoNode;
        if (IsHtmlResult(result)) {
            pParse = std::make_unique<HtmlScriptParse>(result.body, url, result.charset);
            firstScript = pParse->Continue();
            pFrameDoc = firstScript == kNoNode ? pParse->TakeResult().document : pParse->ReleaseDocument();
            if (firstScript == kNoNode)
                pParse.reset();
        } else {
            pFrameDoc = BuildDocument(result, url, std::string());
        }
        if (!pFrameDoc)
            pFrameDoc = ParseHtmlUtf8("", url);
        Document* pNew = pFrameDoc.get();
        ChildDocument& slot = slots[load.nFrameIndex];
        if (slot.document) {
            DropFrameParses(slot.document.get());
            if (m_pPage->pScripts)
                CloseDocumentScripts(slot.document.get());
            m_pPage->retired.push_back(std::move(slot.document));
        }
        slot.document = std::move(pFrameDoc);
        if (SUCCEEDED(result.hr)) {
            CBuiltinPage::Source& src = m_pPage->sources[pNew];
            src.bytes = result.body;
            src.contentType = result.contentType;
            src.headerCharset = result.charset;
            src.nHttpStatus = result.nHttpStatus;
        }
        if (load.bFrameNavigation)
            m_frameNavDocs.insert(pNew);
        CBuiltinFrame* pFrame = FrameObject(load.pDoc, load.nFrameIndex);
        PageChanged(true);
        RecordFrameVisit(load, url);
        if (!StillCurrent(nGeneration))
            return;
        m_pEvents->NavigateComplete2(pFrame, url.c_str());
        if (!StillCurrent(nGeneration))
            return;
        AddPart(pNew);
        if (pParse) {
            // The frame is read on as its scripts run; its parts follow then.
            FrameParse fp;
            fp.pDoc = pNew;
            fp.pParse = std::move(pParse);
            fp.next = firstScript;
            fp.nDepth = load.nDepth;
            m_pPage->pScripts->SetParse(pNew, fp.pParse.get());
            m_frameParses.push_back(std::move(fp));
            ContinueFrameParse(pNew);
            if (!StillCurrent(nGeneration))
                return;
        } else {
            StartSubLoads(pNew, load.nDepth);
            FireProgress();
            if (!StillCurrent(nGeneration))
                return;
            ReleasePart(pNew);
            if (!StillCurrent(nGeneration))
                return;
        }
    } else {
        if (load.kind == SubKind::Image && SUCCEEDED(result.hr) && m_view.SetImage(load.url, result.body))
            PageChanged(true);
        FireProgress();
        if (!StillCurrent(nGeneration))
            return;
        ReleasePart(load.pDoc);
        if (!StillCurrent(nGeneration))
            return;
    }
    PumpSubLoads();
}

CBuiltinFrame* CBuiltinEngine::FrameObject(Document* pParent, size_t nIndex)
{
    for (auto& p : m_pPage->frames)
        if (p->GetParentDocument() == pParent && p->GetIndex() == nIndex)
            return p.get();
    m_pPage->frames.push_back(std::make_unique<CBuiltinFrame>(this, m_pPage.get(), pParent, nIndex));
    return m_pPage->frames.back().get();
}

Document* CBuiltinEngine::FindFrameByName(const std::string& name, CBuiltinFrame** ppFrame)
{
    *ppFrame = nullptr;
    if (!m_pPage || name.empty())
        return nullptr;
    std::vector<Document*> stack{m_pPage->pDocument.get()};
    while (!stack.empty()) {
        Document* pDoc = stack.back();
        stack.pop_back();
        auto& frames = pDoc->Frames();
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].name == name) {
                *ppFrame = FrameObject(pDoc, i);
                return pDoc;
            }
            if (frames[i].document)
                stack.push_back(frames[i].document.get());
        }
    }
    return nullptr;
}

HRESULT CBuiltinEngine::NavigateFrame(CBuiltinFrame* pFrame, const std::string& url, DWORD flags,
                                      const std::string& postData, const std::string& headers)
{
    return NavigateFrameTo(pFrame, url, flags, postData, headers, -1);
}

HRESULT CBuiltinEngine::NavigateFrameTo(CBuiltinFrame* pFrame, const std::string& url, DWORD flags,
                                        const std::string& postData, const std::string& headers, int nTravelIndex)
{
    if (!m_hWnd || !m_pPage || !pFrame)
        return E_FAIL;
    Document* pParent = pFrame->GetParentDocument();
    size_t nIndex = pFrame->GetIndex();
    if (!m_pPage->Contains(pParent) || nIndex >= pParent->Frames().size())
        return E_FAIL;
    // A frame navigated later answers to the rule of the frames in the markup.
    if (!MayLoadPartOf(pParent, url))
        return E_ACCESSDENIED;
    BOOL bCancel = FALSE;
    std::string name = pParent->Frames()[nIndex].name;
    m_pEvents->BeforeNavigate2(pFrame, url.c_str(), flags, name.c_str(),
                               postData.empty() ? nullptr : (const BYTE*)postData.data(), (DWORD)postData.size(),
                               headers.c_str(), &bCancel);
    if (bCancel || !m_hWnd || !m_pPage || !m_pPage->Contains(pParent) || nIndex >= pParent->Frames().size())
        return S_OK;
    Document* pFrameDoc = pParent->Frames()[nIndex].document.get();
    if (pFrameDoc && postData.empty() && StripFragment(url).size() < url.size() &&
        StripFragment(url) == StripFragment(pFrameDoc->Url()) && !IsFrameLoading(pFrame)) {
        NavigateFrameInPage(pFrame, pFrameDoc, url, (flags & navNoHistory) != 0, nTravelIndex);
        return S_OK;
    }
    ReadDownloadControl();
    // A load of this frame already under way gives way to this one; when it
    // was part of the page's load, this one takes its place there.
    bool bOwnNavigation = true;
    for (size_t i = 0; i < m_subLoads.size(); ++i) {
        SubLoad& s = m_subLoads[i];
        if (s.kind == SubKind::Frame && s.pDoc == pParent && s.nFrameIndex == nIndex) {
            bOwnNavigation = s.bFrameNavigation;
            m_subLoads.erase(m_subLoads.begin() + (std::ptrdiff_t)i);
            break;
        }
    }
    int nDepth = 1;
    for (Document* p = m_pPage->ParentOf(pParent); p; p = m_pPage->ParentOf(p))
        ++nDepth;
    SubLoad load;
    load.kind = SubKind::Frame;
    load.pDoc = pParent;
    load.nFrameIndex = nIndex;
    load.url = url;
    load.postData = postData;
    load.headers = headers;
    load.bFrameNavigation = bOwnNavigation;
    load.bNoHistory = (flags & navNoHistory) != 0;
    load.nTravelIndex = nTravelIndex;
    load.nDepth = nDepth;
    m_subLoads.push_back(std::move(load));
    ++m_nSubTotal;
    m_bBusy = true;
    PumpSubLoads();
    return S_OK;
}

void CBuiltinEngine::NavigateFrameInPage(CBuiltinFrame* pFrame, Document* pFrameDoc, const std::string& url,
                                         bool bNoHistory, int nTravelIndex)
{
    unsigned nGeneration = m_nGeneration;
    bool bSameAddress = url == pFrameDoc->Url();
    SubLoad visit;
    visit.kind = SubKind::Frame;
    visit.pDoc = pFrame->GetParentDocument();
    visit.nFrameIndex = pFrame->GetIndex();
    visit.bFrameNavigation = true;
    visit.bNoHistory = bNoHistory || bSameAddress;
    visit.nTravelIndex = nTravelIndex;
    pFrameDoc->SetUrl(url);
    ScrollToFragment(pFrameDoc, url);
    RecordFrameVisit(visit, url);
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->NavigateComplete2(pFrame, url.c_str());
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->DocumentComplete(pFrame, url.c_str());
}

void CBuiltinEngine::RecordFrameVisit(const SubLoad& load, const std::string& url)
{
    std::vector<size_t> path;
    if (!load.bFrameNavigation || m_nHistoryIndex < 0 ||
        m_history[(size_t)m_nHistoryIndex].nDocument != m_nShownDocument || !DocumentPath(load.pDoc, &path))
        return;
    path.push_back(load.nFrameIndex);
    if (load.nTravelIndex >= 0) {
        if (load.nTravelIndex < (int)m_history.size() &&
            m_history[(size_t)load.nTravelIndex].nDocument == m_nShownDocument)
            m_nHistoryIndex = load.nTravelIndex;
    } else if (load.bNoHistory) {
        m_history[(size_t)m_nHistoryIndex].SetFrameUrl(path, url);
    } else {
        SaveScrollPosition();
        HistoryEntry entry = m_history[(size_t)m_nHistoryIndex];
        entry.SetFrameUrl(path, url);
        PushHistory(entry);
    }
    FireCommandState();
}

bool CBuiltinEngine::DocumentPath(const Document* pDoc, std::vector<size_t>* pPath) const
{
    pPath->clear();
    if (!m_pPage)
        return false;
    for (const Document* d = pDoc; d != m_pPage->pDocument.get();) {
        Document* pParent = m_pPage->ParentOf(d);
        if (!pParent)
            return false;
        auto& slots = pParent->Frames();
        size_t k = 0;
        while (k < slots.size() && slots[k].document.get() != d)
            ++k;
        pPath->push_back(k);
        d = pParent;
    }
    std::reverse(pPath->begin(), pPath->end());
    return true;
}

HRESULT CBuiltinEngine::StopFrame(CBuiltinFrame* pFrame)
{
    if (!m_hWnd || !pFrame)
        return E_FAIL;
    Document* pParent = pFrame->GetParentDocument();
    size_t nIndex = pFrame->GetIndex();
    if (!m_pPage || !m_pPage->Contains(pParent))
        return S_OK;  // a frame of a page no longer shown loads nothing
    // The frame's documents: its own and those of the frames inside it.
    std::set<Document*> inside;
    if (Document* pDoc = pFrame->GetFrameDocument()) {
        std::vector<Document*> stack{pDoc};
        while (!stack.empty()) {
            Document* p = stack.back();
            stack.pop_back();
            inside.insert(p);
            for (ChildDocument& f : p->Frames())
                if (f.document)
                    stack.push_back(f.document.get());
        }
    }
    // A parse of the frame that waits for a script file ends where it is.
    std::vector<Document*> parsed;
    for (FrameParse& f : m_frameParses)
        if (inside.count(f.pDoc))
            parsed.push_back(f.pDoc);
    for (Document* d : parsed) {
        for (size_t i = 0; i < m_frameParses.size(); ++i)
            if (m_frameParses[i].pDoc == d) {
                if (m_pPage->pScripts)
                    m_pPage->pScripts->SetParse(d, nullptr);
                m_frameParses.erase(m_frameParses.begin() + (std::ptrdiff_t)i);
                break;
            }
    }
    std::vector<SubLoad> stopped;
    for (size_t i = 0; i < m_subLoads.size();) {
        SubLoad& s = m_subLoads[i];
        bool bSlot = s.kind == SubKind::Frame && s.pDoc == pParent && s.nFrameIndex == nIndex;
        if (bSlot || inside.count(s.pDoc)) {
            stopped.push_back(std::move(s));
            m_subLoads.erase(m_subLoads.begin() + (std::ptrdiff_t)i);
        } else {
            ++i;
        }
    }
    if (stopped.empty() && parsed.empty())
        return S_OK;
    // Destroying a loader cancels it; the page's other loads take the freed places.
    for (SubLoad& s : stopped)
        s.pLoader.reset();
    m_nSubDone += stopped.size();
    unsigned nGeneration = m_nGeneration;
    PumpSubLoads();
    // What the stopped loads held back completes now: the frame's documents
    // as far as they came, then the documents around them.
    for (Document* d : parsed) {
        ReleasePart(d);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    for (const SubLoad& s : stopped) {
        if (s.kind == SubKind::Frame && s.bFrameNavigation)
            continue;  // its frame's own navigation: no document waits for it
        ReleasePart(s.pDoc);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    if (m_bBusy && !m_bLoadingTop && m_parts.empty() && m_subLoads.empty()) {
        m_bBusy = false;
        m_pEvents->ProgressChange(0, 0);
    }
    return S_OK;
}

bool CBuiltinEngine::IsFrameLoading(const CBuiltinFrame* pFrame) const
{
    for (const SubLoad& s : m_subLoads)
        if (s.kind == SubKind::Frame && s.pDoc == pFrame->GetParentDocument() && s.nFrameIndex == pFrame->GetIndex())
            return true;
    return false;
}

// ---- properties -----------------------------------------------------------------------------

CString CBuiltinEngine::GetLocationURL()
{
    if (!m_pPage)
        return CString();
    return CString(m_pPage->pDocument->Url().c_str());
}

CString CBuiltinEngine::GetLocationName()
{
    if (!m_pPage)
        return CString();
    try {
        std::string title = m_pPage->pDocument->Title();
        return title.empty() ? GetLocationURL() : PageText(title);
    } catch (...) {
        return CString();
    }
}

PagePtr<IPageDocument> CBuiltinEngine::GetDocument()
{
    return m_pPage ? MakeBuiltinDocument(m_pPage, m_pPage->pDocument.get()) : nullptr;
}

long CBuiltinEngine::GetWidth()
{
    RECT rc;
    return m_hWnd && ::GetWindowRect(m_hWnd, &rc) ? rc.right - rc.left : 0;
}

long CBuiltinEngine::GetHeight()
{
    RECT rc;
    return m_hWnd && ::GetWindowRect(m_hWnd, &rc) ? rc.bottom - rc.top : 0;
}

HRESULT CBuiltinEngine::SetWidth(long cx)
{
    if (!m_hWnd || cx < 0)
        return E_FAIL;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, (int)cx, (int)GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT CBuiltinEngine::SetHeight(long cy)
{
    if (!m_hWnd || cy < 0)
        return E_FAIL;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, (int)GetWidth(), (int)cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

PagePtr<IPageTravelLog> CBuiltinEngine::GetTravelLog()
{
    try {
        return std::make_shared<CBuiltinTravelLog>(m_pSelf);
    } catch (...) {
        return nullptr;
    }
}

long CBuiltinEngine::GetTravelCount(DWORD flags) const
{
    if (m_nHistoryIndex < 0)
        return 0;
    if (flags & TLEF_RELATIVE_BACK)
        return m_nHistoryIndex;
    if (flags & TLEF_RELATIVE_FORE)
        return (long)m_history.size() - 1 - m_nHistoryIndex;
    return 0;
}

BOOL CBuiltinEngine::GetTravelEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) const
{
    if (index < 0 || index >= GetTravelCount(flags))
        return FALSE;
    long at = (flags & TLEF_RELATIVE_BACK) ? m_nHistoryIndex - 1 - index : m_nHistoryIndex + 1 + index;
    const HistoryEntry& e = m_history[(size_t)at];
    if (pTitle)
        *pTitle = e.title.IsEmpty() ? CString(e.url.c_str()) : e.title;
    if (pUrl)
        *pUrl = e.url.c_str();
    return TRUE;
}

// ---- the page's requests of the engine ----------------------------------------------------

void CBuiltinEngine::PageChanged(bool bRelayout)
{
    if (!m_hWnd)
        return;
    if (bRelayout)
        m_bLayoutDirty = true;
    // A script changes the page many times between two paints: one invalidation serves them.
    if (m_bPaintPending)
        return;
    m_bPaintPending = true;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBuiltinEngine::ScrollToRange(Document* pDoc, const DomRange& range, bool bAlignToTop)
{
    if (!m_hWnd)
        return;
    if (m_bLayoutDirty)
        Relayout();
    int y = 0;
    if (!m_view.GetRangeTop(pDoc, range, &y))
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (bAlignToTop)
        ScrollTo(m_xScroll, y);
    else if (y < m_yScroll || y >= m_yScroll + rc.bottom - kLineStep)
        ScrollTo(m_xScroll, y - rc.bottom / 2);
}

NodeId CBuiltinEngine::HitTest(long x, long y, Document** ppDoc)
{
    if (m_bLayoutDirty)
        Relayout();
    return m_view.HitTest((int)x + m_xScroll, (int)y + m_yScroll, ppDoc, nullptr);
}

HRESULT CBuiltinEngine::ExecScript(const CString& code, const CString& language)
{
    try {
        m_scripts.push_back(CPageScriptRecord{code, language});
        if (!m_hWnd || !m_pPage)
            return E_FAIL;
        ScriptLanguage lang = ScriptLanguageOf((LPCTSTR)language);
        if (lang == ScriptLanguage::None)
            return E_INVALIDARG;
        return RunInDocument(m_pPage->pDocument.get(), ScriptWide(SystemToUtf8((LPCTSTR)code)), lang);
    } catch (...) {
        return E_FAIL;
    }
}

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
    CBuiltinPagePtr pPage = m_pPage;
    CPageScripts* pScripts = ScriptsOf(pPage);
    if (!pScripts)
        return E_FAIL;
    return pScripts->Run(pDoc, code, lang);
}

void CBuiltinEngine::CloseDocumentScripts(Document* pDoc)
{
    if (!m_pPage || !m_pPage->pScripts || !pDoc)
        return;
    // The frame's own frames go with it.
    std::vector<Document*> stack{pDoc};
    while (!stack.empty()) {
        Document* d = stack.back();
        stack.pop_back();
        for (ChildDocument& f : d->Frames())
            if (f.document)
                stack.push_back(f.document.get());
        m_pPage->pScripts->CloseDocument(d);
    }
}

void CBuiltinEngine::FreeRetiredDocuments()
{
    // Only once the layout was made without them: it keeps their addresses.
    if (!m_pPage || m_pPage->retired.empty() || m_bLayoutDirty)
        return;
    CBuiltinPage& page = *m_pPage;
    auto named = [&](const Document* d) {
        if (page.pScripts && page.pScripts->Knows(d))
            return true;
        if (page.docUses.count(d) || m_parts.count(const_cast<Document*>(d)))
            return true;
        for (const SubLoad& s : m_subLoads)
            if (s.pDoc == d)
                return true;
        for (const FrameParse& f : m_frameParses)
            if (f.pDoc == d)
                return true;
        for (const auto& f : page.frames)
            if (f->GetParentDocument() == d)
                return true;
        for (const CPageMark& m : page.marks)
            if (m.pDoc == d)
                return true;
        for (const auto& v : page.markVersions)
            if (v.first == d)
                return true;
        return d == m_pHoverElementDoc || d == m_pHoverDoc || d == m_pDownDoc || d == page.pSelectionDoc ||
               d == page.pFocusDoc;
    };
    for (size_t i = 0; i < page.retired.size();) {
        // The document with the frames inside it.
        std::vector<Document*> docs{page.retired[i].get()};
        for (size_t k = 0; k < docs.size(); ++k)
            for (ChildDocument& f : docs[k]->Frames())
                if (f.document)
                    docs.push_back(f.document.get());
        if (std::any_of(docs.begin(), docs.end(), named)) {
            ++i;
            continue;
        }
        for (Document* d : docs) {
            page.sources.erase(d);
            m_frameNavDocs.erase(d);
        }
        page.retired.erase(page.retired.begin() + (std::ptrdiff_t)i);
    }
}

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
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return E_FAIL;
    if (IsScriptAddress(url))
        return RunScriptAddress(pDoc, SystemToUtf8(url));
    if (!CPageScripts::CallerMayLoad(url))
        return E_ACCESSDENIED;
    DWORD flags = bReplace ? (DWORD)navNoHistory : 0;
    if (CBuiltinFrame* pFrame = m_pPage->FrameFor(pDoc))
        return NavigateFrame(pFrame, url, flags, std::string(), std::string());
    return NavigateTop(url, flags, std::string(), std::string(), std::string(), NavKind::Normal, -1,
                       ReferrerFor(pDoc, url));
}

std::string CBuiltinEngine::ScriptWindowName(Document* pDoc)
{
    if (!m_pPage || !m_pPage->Contains(pDoc))
        return std::string();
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
    explicit CScriptOpenedWindow(std::shared_ptr<CBuiltinEngine*> pEngine) : m_pEngine(std::move(pEngine)) {}

protected:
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
        bool bOpen = pEngine && pEngine->GetWindow();
        switch (id) {
        case kClosed:
            return ScriptReturnBool(pResult, !bOpen);
        case kClose:
            if (bOpen)
                ::PostMessageA(pEngine->GetWindow(), WM_SCRIPT_CLOSE, 0, 0);
            return S_OK;
        case kFocus:
        case kBlur:
            return S_OK;
        case kLocation:
        case kNavigate: {
            if (id == kLocation && flags != DISPATCH_PROPERTYPUT)
                return bOpen ? ScriptReturn(pResult, std::wstring()) : ScriptReturnNull(pResult);
            std::string url = Utf8ToSystem(ScriptUtf8(ScriptToString(id == kLocation ? args.PutValue() : args.At(0))));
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
    m_pLastOpened = nullptr;
    HRESULT hr = NavigateTarget(url, 0, target, std::string(), std::string(), pDoc);
    CBuiltinEngine* pNew = m_pLastOpened;
    m_pLastOpened = nullptr;
    if (pNew && pNew != this) {
        if (pOpener) {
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

void CBuiltinEngine::ScriptReload()
{
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_SCRIPT_RELOAD, 0, 0);
}

HRESULT CBuiltinEngine::ScriptGoHistory(long nOffset)
{
    if (!m_hWnd)
        return E_FAIL;
    ::PostMessageA(m_hWnd, WM_SCRIPT_TRAVEL, (WPARAM)(LONG_PTR)nOffset, 0);
    return S_OK;
}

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
    if (!m_hWnd || !m_pPage || pDoc != m_pPage->pDocument.get())
        return;
    CString title = PageText(pDoc->Title());
    if (m_nHistoryIndex >= 0 && m_history[(size_t)m_nHistoryIndex].nDocument == m_nShownDocument)
        m_history[(size_t)m_nHistoryIndex].title = title;
    m_pEvents->TitleChange(title.IsEmpty() ? CString(pDoc->Url().c_str()) : title);
}

void CBuiltinEngine::ScriptPartChanged(Document* pDoc, NodeId node)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc) || !pDoc->Is(node, Tag::Img))
        return;
    if (!(m_dwDownloadControl & DLCTL_DLIMAGES))
        return;
    ShowPicture(pDoc, node);
}

long CBuiltinEngine::ScriptImageInfo(Document* pDoc, NodeId node, int* pcx, int* pcy)
{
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
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    }
}

// "dialogWidth:300px; dialogHeight:20em" -> pixels (em as 16 pixels).
int DialogFeature(const std::string& features, const char* name, int fallback)
{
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
        if (pArgs)
            VariantCopy(&dialog.m_dialogArguments, const_cast<VARIANT*>(pArgs));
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
        if (::IsWindow(hFrame))
            ::DestroyWindow(hFrame);
        if (bQuit)
            ::PostQuitMessage((int)msg.wParam);
    }
    return hr;
}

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
    if (cx <= 50 || cx >= 4000 || cy <= 50 || cy >= 4000)
        return false;
    RECT r = {0, 0, cx, cy};
    ::AdjustWindowRectEx(&r, (DWORD)::GetWindowLongPtrA(hFrame, GWL_STYLE), FALSE,
                         (DWORD)::GetWindowLongPtrA(hFrame, GWL_EXSTYLE));
    return ::SetWindowPos(hFrame, nullptr, rc.left, rc.top, r.right - r.left, r.bottom - r.top,
                          SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

HRESULT CBuiltinEngine::ScrollBy(long dx, long dy)
{
    if (!m_hWnd)
        return E_FAIL;
    ScrollTo(m_xScroll + (int)dx, m_yScroll + (int)dy);
    return S_OK;
}

HRESULT CBuiltinEngine::SubmitForm(Document* pDoc, NodeId form, NodeId submitter)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return E_FAIL;
    try {
        if (m_pPage->pScripts && submitter != kNoNode) {
            CPageEventInfo info;
            info.type = "submit";
            CBuiltinPagePtr pPage = m_pPage;
            unsigned nGeneration = m_nGeneration;
            bool bGo = pPage->pScripts->FireEvent(pDoc, form, info);
            if (!bGo || !StillCurrent(nGeneration) || m_pPage != pPage)
                return S_OK;
        }
        if (IsScriptAddress(pDoc->GetAttribute(form, "action")))
            return RunScriptAddress(pDoc, std::string(pDoc->GetAttribute(form, "action")));
        FormSubmission s = pDoc->BuildSubmission(form, submitter);
        if (s.url.empty())
            return E_FAIL;
        std::string headers;
        if (s.method == "POST")
            headers = "Content-Type: " + (s.contentType.empty() ? std::string("application/x-www-form-urlencoded")
                                                                 : s.contentType) + "\r\n";
        std::string target = s.target.empty() ? BaseTarget(*pDoc) : s.target;
        return NavigateTarget(s.url, 0, target, s.method == "POST" ? s.body : std::string(), headers, pDoc);
    } catch (...) {
        return E_FAIL;
    }
}

// ---- commands ---------------------------------------------------------------------------------

HRESULT CBuiltinEngine::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    if (!m_hWnd)
        return E_FAIL;
    try {
        switch (cmdID) {
        case OLECMDID_SAVEAS:
            return SaveAs(pvaIn, cmdexecopt);
        case OLECMDID_CUT:
            return CopySelection(true);
        case OLECMDID_COPY:
            return CopySelection(false);
        case OLECMDID_PASTE:
            return Paste();
        case OLECMDID_SELECTALL:
            return SelectAll();
        case OLECMDID_ZOOM: {
            if (!pvaIn && !pvaOut)
                return E_INVALIDARG;
            if (pvaIn && pvaIn->vt != VT_EMPTY && pvaIn->vt != VT_NULL) {
                VARIANT v;
                ::VariantInit(&v);
                if (FAILED(::VariantChangeType(&v, pvaIn, 0, VT_I4)))
                    return E_INVALIDARG;
                if (v.lVal < 0 || v.lVal > 4)
                    return E_INVALIDARG;
                if (m_nZoom != (int)v.lVal) {
                    m_nZoom = (int)v.lVal;
                    Relayout();
                }
            }
            if (pvaOut) {
                ::VariantClear(pvaOut);
                pvaOut->vt = VT_I4;
                pvaOut->lVal = m_nZoom;
            }
            return S_OK;
        }
        default:
            return OLECMDERR_E_NOTSUPPORTED;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::SaveAs(VARIANT* pvaIn, OLECMDEXECOPT /*cmdexecopt*/)
{
    PagePtr<IPageDocument> pDoc = GetDocument();
    if (!pDoc)
        return OLECMDERR_E_DISABLED;
    CString file;
    if (pvaIn && pvaIn->vt == VT_BSTR && pvaIn->bstrVal && *pvaIn->bstrVal)
        file = pvaIn->bstrVal;
    if (file.IsEmpty()) {
        // As the system control: without a file name the user picks one.
        char name[MAX_PATH] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
        ofn.lpstrFilter = "Web Page, HTML only (*.htm;*.html)\0*.htm;*.html\0All Files (*.*)\0*.*\0";
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrDefExt = "htm";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        if (!::GetSaveFileNameA(&ofn))
            return OLECMDERR_E_CANCELED;
        file = name;
    }
    return pDoc->Save(file);
}

bool CBuiltinEngine::FocusedTextControl(Document** ppDoc, NodeId* pNode) const
{
    if (!m_pPage || !m_pPage->pFocusDoc || m_pPage->focus == kNoNode || !m_pPage->Contains(m_pPage->pFocusDoc))
        return false;
    if (!IsTextControl(*m_pPage->pFocusDoc, m_pPage->focus))
        return false;
    if (ppDoc)
        *ppDoc = m_pPage->pFocusDoc;
    if (pNode)
        *pNode = m_pPage->focus;
    return true;
}

static bool PutClipboardText(HWND hWnd, const std::string& text)
{
    // CF_TEXT wants CR LF line ends.
    std::string crlf;
    crlf.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            crlf += '\r';
        crlf += text[i];
    }
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1);
    if (!hMem)
        return false;
    char* p = (char*)::GlobalLock(hMem);
    if (!p) {
        ::GlobalFree(hMem);
        return false;
    }
    memcpy(p, crlf.c_str(), crlf.size() + 1);
    ::GlobalUnlock(hMem);
    if (!::OpenClipboard(hWnd)) {
        ::GlobalFree(hMem);
        return false;
    }
    ::EmptyClipboard();
    bool ok = ::SetClipboardData(CF_TEXT, hMem) != nullptr;
    ::CloseClipboard();
    if (!ok)
        ::GlobalFree(hMem);
    return ok;
}

HRESULT CBuiltinEngine::CopySelection(bool bCut)
{
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    if (FocusedTextControl(&pDoc, &control)) {
        // A form box holds one value; cut and copy take all of it.
        std::string value = pDoc->ControlValue(control);
        if (!PutClipboardText(m_hWnd, Utf8ToSystem(value)))
            return E_FAIL;
        if (bCut) {
            pDoc->SetControlValue(control, "");
            PageChanged(true);
        }
        return S_OK;
    }
    if (bCut)
        return OLECMDERR_E_DISABLED;
    if (!m_pPage || !m_pPage->pSelectionDoc || m_pPage->selection.IsEmpty() ||
        !m_pPage->Contains(m_pPage->pSelectionDoc))
        return OLECMDERR_E_DISABLED;
    std::string text = m_pPage->pSelectionDoc->RangeText(m_pPage->selection);
    return PutClipboardText(m_hWnd, Utf8ToSystem(text)) ? S_OK : E_FAIL;
}

HRESULT CBuiltinEngine::Paste()
{
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    if (!FocusedTextControl(&pDoc, &control))
        return OLECMDERR_E_DISABLED;
    if (!::OpenClipboard(m_hWnd))
        return E_FAIL;
    std::string text;
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
        if (const char* p = (const char*)::GlobalLock(h)) {
            text.assign(p, strnlen(p, ::GlobalSize(h)));
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    bool bMultiLine = pDoc->Is(control, Tag::Textarea);
    std::string clean;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n' && !bMultiLine)
            continue;
        clean += c;
    }
    pDoc->SetControlValue(control, pDoc->ControlValue(control) + SystemToUtf8(clean));
    PageChanged(true);
    return S_OK;
}

HRESULT CBuiltinEngine::SelectAll()
{
    if (!m_pPage)
        return OLECMDERR_E_DISABLED;
    Document* pDoc = m_pPage->pDocument.get();
    NodeId body = pDoc->Body();
    if (body == kNoNode)
        body = pDoc->Root();
    m_pPage->pSelectionDoc = pDoc;
    m_pPage->selection = ElementContentRange(*pDoc, body);
    PageChanged(false);
    return S_OK;
}

// ---- the window ---------------------------------------------------------------------------------

LRESULT CALLBACK CBuiltinEngine::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CBuiltinEngine* pThis;
    if (msg == WM_NCCREATE) {
        pThis = (CBuiltinEngine*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)pThis);
        pThis->m_hWnd = hWnd;
    } else {
        pThis = (CBuiltinEngine*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    }
    if (!pThis)
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        pThis->m_hWnd = nullptr;
        pThis->CancelAll();
        ++pThis->m_nGeneration;
        pThis->m_bBusy = false;
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    }
    try {
        return pThis->OnMessage(msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CBuiltinEngine::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        // PrintWindow and the like: the page drawn into their DC, whatever covers the window.
        PaintInto((HDC)wParam);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (lines == WHEEL_PAGESCROLL) {
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            ScrollBy(0, delta > 0 ? -(rc.bottom - kLineStep) : rc.bottom - kLineStep);
        } else {
            ScrollBy(0, -delta * (int)lines * (kLineStep / 2) / WHEEL_DELTA);
        }
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown((UINT)wParam);
        return 0;
    case WM_KEYUP:
        FireKeyEvent("keyup", (UINT)wParam);
        return 0;
    case WM_CHAR:
        OnChar((UINT)wParam);
        return 0;
    case WM_GETDLGCODE:
        // Tab moves between the page's controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        m_bDoubleClick = msg == WM_LBUTTONDBLCLK;
        OnMouseDown((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam), wParam);
        return 0;
    case WM_MOUSELEAVE:
        m_bTrackingLeave = false;
        HoverElement(nullptr, kNoNode, -1, -1);
        return 0;
    case WM_LBUTTONUP:
        // The click is judged before the capture goes (losing it ends a selection drag).
        OnMouseUp((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        if (m_hWnd && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        FireMouseEvent(msg == WM_RBUTTONDOWN ? "mousedown" : "mouseup", (int)(short)LOWORD(lParam),
                       (int)(short)HIWORD(lParam), 2);
        break;  // the default procedure makes the context menu message of the button's release
    case WM_CONTEXTMENU:
        // The default procedure makes this of a right-button release (and of
        // Shift+F10): the page's handlers first, then the engine's own menu.
        if (OnContextMenu(lParam)) {
            POINT pt = {(int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)};
            if (pt.x == -1 && pt.y == -1) {
                pt.x = pt.y = 0;
            } else {
                ::ScreenToClient(m_hWnd, &pt);
            }
            ShowContextMenu(pt.x, pt.y);
        }
        return 0;
    case WM_CAPTURECHANGED:
        m_bSelecting = false;
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursor(nullptr, m_hoverLink != kNoNode ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_SHOW_CANCELLED_PAGE:
        ShowCancelledPage();
        return 0;
    case WM_TIMER:
        if (m_pPage && m_pPage->pScripts) {
            CBuiltinPagePtr pPage = m_pPage;
            if (!pPage->pScripts->OnTimer((UINT_PTR)wParam) && m_hWnd)
                ::KillTimer(m_hWnd, (UINT_PTR)wParam);  // a timer of a page that went
        } else {
            ::KillTimer(m_hWnd, (UINT_PTR)wParam);
        }
        return 0;
    case WM_SCRIPT_CLOSE:
        ::DestroyWindow(m_hWnd);
        return 0;
    case WM_SCRIPT_RELOAD:
        Refresh2(REFRESH_NORMAL);
        return 0;
    case WM_SCRIPT_TRAVEL:
        TravelTo((long)(LONG_PTR)wParam);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

void CBuiltinEngine::Relayout()
{
    if (!m_hWnd)
        return;
    m_bLayoutDirty = false;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    m_view.Layout(rc.right, rc.bottom, m_nZoom);
    FreeRetiredDocuments();
    ScrollTo(m_xScroll, m_yScroll);
    // A layout made for the paint under way is painted by it: no second paint.
    if (!m_bPainting)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBuiltinEngine::OnSize()
{
    // Scroll bars that come and go change the client size again; one more pass settles it.
    if (m_bInSize)
        return;
    m_bInSize = true;
    Relayout();
    Relayout();
    m_bInSize = false;
}

void CBuiltinEngine::ScrollTo(int x, int y)
{
    if (!m_hWnd)
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int maxY = std::max(0, m_view.GetPageHeight() - (int)rc.bottom);
    int maxX = std::max(0, m_view.GetPageWidth() - (int)rc.right);
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
    if (x != m_xScroll || y != m_yScroll) {
        m_xScroll = x;
        m_yScroll = y;
        if (!m_bPainting)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    UpdateScrollBars();
}

void CBuiltinEngine::UpdateScrollBars()
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, m_view.GetPageHeight() - 1);
    si.nPage = (UINT)std::max<LONG>(0, rc.bottom);
    si.nPos = m_yScroll;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    si.nMax = std::max(0, m_view.GetPageWidth() - 1);
    si.nPage = (UINT)std::max<LONG>(0, rc.right);
    si.nPos = m_xScroll;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
}

void CBuiltinEngine::OnScroll(int nBar, UINT code)
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int page = (nBar == SB_VERT ? rc.bottom : rc.right) - kLineStep;
    int pos = nBar == SB_VERT ? m_yScroll : m_xScroll;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= std::max(page, kLineStep); break;
    case SB_PAGEDOWN: pos += std::max(page, kLineStep); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = INT_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(m_hWnd, nBar, &si);
        pos = si.nTrackPos;
        break;
    }
    default:
        return;
    }
    if (nBar == SB_VERT)
        ScrollTo(m_xScroll, pos);
    else
        ScrollTo(pos, m_yScroll);
}

void CBuiltinEngine::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    PaintInto(hdc);
    ::EndPaint(m_hWnd, &ps);
}

void CBuiltinEngine::PaintInto(HDC hdc)
{
    m_bPaintPending = false;
    if (m_bLayoutDirty) {
        m_bPainting = true;
        Relayout();
        m_bPainting = false;
    }
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // Drawn off screen first, so that a repaint does not flicker.
    HDC hMem = ::CreateCompatibleDC(hdc);
    HBITMAP hBmp = hMem ? ::CreateCompatibleBitmap(hdc, std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom)) : nullptr;
    if (hMem && hBmp) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
        m_view.Paint(hMem, rc, m_xScroll, m_yScroll);
        ::BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCCOPY);
        ::SelectObject(hMem, hOld);
    } else {
        m_view.Paint(hdc, rc, m_xScroll, m_yScroll);
    }
    if (hBmp)
        ::DeleteObject(hBmp);
    if (hMem)
        ::DeleteDC(hMem);
}

bool CBuiltinEngine::FireKeyEvent(const char* type, UINT code)
{
    if (!m_pPage || !m_pPage->pScripts)
        return true;
    // At the focused control, else at the body.
    Document* pDoc = m_pPage->pFocusDoc && m_pPage->Contains(m_pPage->pFocusDoc) ? m_pPage->pFocusDoc
                                                                                  : m_pPage->pDocument.get();
    NodeId target = pDoc == m_pPage->pFocusDoc && m_pPage->focus != kNoNode ? m_pPage->focus : pDoc->Body();
    if (target == kNoNode)
        return true;
    CPageEventInfo info;
    info.type = type;
    info.keyCode = (long)code;
    CBuiltinPagePtr pPage = m_pPage;
    unsigned nGeneration = m_nGeneration;
    bool bDefault = pPage->pScripts->FireEvent(pDoc, target, info);
    return bDefault && StillCurrent(nGeneration) && m_pPage == pPage;
}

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
    if (ctrl) {
        switch (vk) {
        case 'A': SelectAll(); return;
        case 'C': CopySelection(false); return;
        case 'X': CopySelection(true); return;
        case 'V': Paste(); return;
        case VK_HOME: ScrollTo(m_xScroll, 0); return;
        case VK_END: ScrollTo(m_xScroll, INT_MAX / 2); return;
        default: return;
        }
    }
    switch (vk) {
    case VK_UP: ScrollBy(0, -kLineStep); break;
    case VK_DOWN: ScrollBy(0, kLineStep); break;
    case VK_LEFT: if (!bInBox) ScrollBy(-kLineStep, 0); break;
    case VK_RIGHT: if (!bInBox) ScrollBy(kLineStep, 0); break;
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
        if (bInBox) {
            pDoc->SetControlValue(control, "");
            PageChanged(true);
        }
        break;
    default:
        break;
    }
}

void CBuiltinEngine::OnChar(UINT ch)
{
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
            if (form != kNoNode)
                SubmitForm(pDoc, form, kNoNode);
            return;
        }
        value += '\n';
    } else if (c < 0x20 && c != '\t') {
        return;
    } else if (m_chLead) {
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
    PageChanged(true);
}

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
    if (m_bLayoutDirty)
        Relayout();
    m_ptDown = POINT{x, y};
    {
        CBuiltinPagePtr pPage = m_pPage;
        FireMouseEvent("mousedown", x, y, 1);
        if (m_pPage != pPage || !m_hWnd) {
            m_bSelecting = false;
            return;
        }
        if (m_bLayoutDirty)
            Relayout();
    }
    Document* pDoc = nullptr;
    DomPosition pos;
    m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, &pos);
    m_pDownDoc = pDoc;
    m_downPos = pos;
    m_bSelecting = pDoc != nullptr && pos.node != kNoNode;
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

void CBuiltinEngine::OnMouseMove(int x, int y, WPARAM keys)
{
    if (!m_pPage)
        return;
    if (m_bLayoutDirty)
        Relayout();
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bTrackingLeave = ::TrackMouseEvent(&tme) != FALSE;
    }
    if (m_drag.kind != DragKind::None) {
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
        if (m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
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
    if (m_bSelecting && (keys & MK_LBUTTON) && pDoc == m_pDownDoc && pos.node != kNoNode) {
        DomRange r;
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
    if (link == m_hoverLink && pDoc == m_pHoverDoc)
        return;
    m_hoverLink = link;
    m_pHoverDoc = pDoc;
    m_pEvents->StatusTextChange(link != kNoNode ? PageText(pDoc->ResolvedUrlAttribute(link, "href")) : CString());
}

CBuiltinEngine::DragCandidate CBuiltinEngine::DragCandidateAt(Document* pDoc, NodeId node, const DomPosition& pos) const
{
    DragCandidate drag;
    if (!pDoc || node == kNoNode)
        return drag;
    if (m_pPage->pSelectionDoc == pDoc && !m_pPage->selection.IsEmpty() && pos.node != kNoNode &&
        pDoc->ComparePositions(m_pPage->selection.start, pos) <= 0 &&
        pDoc->ComparePositions(pos, m_pPage->selection.end) < 0) {
        drag.kind = DragKind::Text;
        drag.strText = PageText(pDoc->RangeText(m_pPage->selection));
        return drag;
    }
    NodeId element = node;
    while (element != kNoNode && !pDoc->IsElement(element))
        element = pDoc->Parent(element);
    NodeId link = LinkAt(pDoc, element);
    if (element != kNoNode && pDoc->Is(element, Tag::Img)) {
        drag.kind = DragKind::Image;
        drag.strUrl = PageText(pDoc->ResolvedUrlAttribute(element, "src"));
    } else if (link != kNoNode) {
        drag.kind = DragKind::Link;
        drag.strUrl = PageText(pDoc->ResolvedUrlAttribute(link, "href"));
        drag.strText = PageText(pDoc->InnerText(link));
    }
    return drag;
}

namespace {

// A movable block holding a copy of the bytes; NULL when there is no memory for one.
HGLOBAL GlobalWithBytes(const void* pData, size_t cb)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    void* p = h ? ::GlobalLock(h) : nullptr;
    if (!p) {
        if (h)
            ::GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, pData, cb);
    ::GlobalUnlock(h);
    return h;
}

}  // namespace

void CBuiltinEngine::StartDrag()
{
    DragCandidate drag = m_drag;
    m_drag = DragCandidate();
    // A drag neither selects nor clicks; the system's drag loop takes the mouse.
    m_bSelecting = false;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();

    // The formats and effects tell a drop target what was dragged, as the
    // system control's drags do: a link carries its address as text and as
    // a shortcut named after its text, and offers only a link; selected
    // text is copied or moved; an image carries no text.
    COleDataSource source;
    DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_LINK;
    switch (drag.kind) {
    case DragKind::Link: {
        source.CacheText(drag.strUrl);
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        HGLOBAL hGroup = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FILEGROUPDESCRIPTORA));
        auto* pGroup = hGroup ? (FILEGROUPDESCRIPTORA*)::GlobalLock(hGroup) : nullptr;
        if (!pGroup && hGroup)
            ::GlobalFree(hGroup);  // the link goes without a shortcut file
        if (pGroup) {
            pGroup->cItems = 1;
            pGroup->fgd[0].dwFlags = 0;
            CString strName = drag.strText.IsEmpty() ? drag.strUrl : drag.strText;
            // File names hold none of these.
            for (const char* p = "\\/:*?\"<>|\r\n\t"; *p; p++)
                strName.Replace(*p, '_');
            strName = strName.Left(MAX_PATH - 5) + ".url";
            lstrcpynA(pGroup->fgd[0].cFileName, strName, MAX_PATH);
            ::GlobalUnlock(hGroup);
            source.CacheGlobalData(AfxGetClipFormatFileGroupDescriptor(), hGroup);
        }
        dwEffects = DROPEFFECT_LINK;
        break;
    }
    case DragKind::Text:
        source.CacheText(drag.strText);
        dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        break;
    case DragKind::Image: {
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        break;
    }
    case DragKind::None:
        return;
    }
    source.DoDragDrop(dwEffects);
}

void CBuiltinEngine::ShowContextMenu(int x, int y)
{
    if (!m_pPage || !m_hWnd)
        return;
    if (m_bLayoutDirty)
        Relayout();
    Document* pDoc = nullptr;
    NodeId element = m_view.HitTest(x + m_xScroll, y + m_yScroll, &pDoc, nullptr);
    while (pDoc && element != kNoNode && !pDoc->IsElement(element))
        element = pDoc->Parent(element);
    bool bImage = pDoc && element != kNoNode && pDoc->Is(element, Tag::Img);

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
    std::string url = pDoc->ResolvedUrlAttribute(image, "src");
    if (!IsFetchable(url) || !MayLoadPartOf(pDoc, url))
        return;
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
    bool bWasSelecting = m_bSelecting;
    bool bDouble = m_bDoubleClick;
    m_bSelecting = false;
    m_bDoubleClick = false;
    if (!m_pPage)
        return;
    CBuiltinPagePtr pPage = m_pPage;
    FireMouseEvent("mouseup", x, y, 1);
    if (m_pPage != pPage || !m_hWnd || !bWasSelecting)
        return;
    if (m_bLayoutDirty)
        Relayout();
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
    return bDefault && StillCurrent(nGeneration) && m_pPage == pPage;
}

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
    std::weak_ptr<void> oldLife = m_hoverElementLife;
    // The mouseout goes to this very node: a script that takes it out of the
    // page must not free it, nor let its place go to another node meanwhile.
    if (pDoc && node != kNoNode && pDoc->IsValid(node)) {
        pDoc->Hold(node);
        m_hoverElementLife = pDoc->LifeToken();
    } else {
        node = kNoNode;
        m_hoverElementLife.reset();
    }
    m_hoverElement = node;
    m_pHoverElementDoc = node != kNoNode ? pDoc : nullptr;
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
    if (pDoc && node != kNoNode && m_pPage->Contains(pDoc) && pDoc->IsValid(node)) {
        CPageEventInfo info = MouseInfo("mouseover", x, y, 0);
        if (pOldDoc == pDoc)
            info.fromElement = old;
        info.toElement = node;
        FireAt(pDoc, node, info);
    }
}

bool CBuiltinEngine::OnContextMenu(LPARAM lParam)
{
    if (!m_pPage || !m_pPage->pScripts)
        return true;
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
        RunScriptAddress(pDoc, std::string(pDoc->GetAttribute(anchor, "href")));
        return;
    }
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
    m_pPage->pFocusDoc = nullptr;
    m_pPage->focus = kNoNode;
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
    return m_pPage->pFocusDoc == pDoc && m_pPage->focus == node;
}

void CBuiltinEngine::ScriptFocus(Document* pDoc, NodeId node, bool bFocus)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return;
    if (bFocus)
        MoveFocus(pDoc, node);
    else if (m_pPage->pFocusDoc == pDoc && m_pPage->focus == node)
        LeaveFocus();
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
    for (NodeId n = pDoc->Root(); n != kNoNode; n = pDoc->Next(n)) {
        if (!pDoc->IsElement(n) || pDoc->HasAttribute(n, "disabled"))
            continue;
        if ((pDoc->Is(n, Tag::Input) && pDoc->ControlType(n) != "hidden") || pDoc->Is(n, Tag::Textarea) ||
            pDoc->Is(n, Tag::Select) || pDoc->Is(n, Tag::Button) ||
            ((pDoc->Is(n, Tag::A) || pDoc->Is(n, Tag::Area)) && pDoc->HasAttribute(n, "href")))
            order.push_back(n);
    }
    NodeId current = pDoc == m_pPage->pFocusDoc ? m_pPage->focus : kNoNode;
    auto it = std::find(order.begin(), order.end(), current);
    NodeId next = kNoNode;
    if (it == order.end()) {
        if (!order.empty())
            next = bBack ? order.back() : order.front();
    } else if (bBack) {
        next = it == order.begin() ? kNoNode : *(it - 1);
    } else {
        next = it + 1 == order.end() ? kNoNode : *(it + 1);
    }
    if (next != kNoNode)
        MoveFocus(pDoc, next);
    else
        LeaveFocus();
    PageChanged(false);
}

void CBuiltinEngine::ActivateControl(Document* pDoc, NodeId control)
{
    std::string type = pDoc->ControlType(control);
    if (m_pPage->pFocusDoc != pDoc || m_pPage->focus != control) {
        CBuiltinPagePtr pPage = m_pPage;
        if (!MoveFocus(pDoc, control) || m_pPage != pPage || !m_hWnd || !m_pPage->Contains(pDoc))
            return;
    }
    if (type == "checkbox") {
        pDoc->SetControlChecked(control, !pDoc->ControlChecked(control));
    } else if (type == "radio") {
        pDoc->SetControlChecked(control, true);
    } else if (type == "submit" || type == "image") {
        NodeId form = pDoc->FormOf(control);
        PageChanged(true);
        if (form != kNoNode)
            SubmitForm(pDoc, form, control);
        return;
    } else if (type == "reset") {
        NodeId form = pDoc->FormOf(control);
        if (form != kNoNode)
            pDoc->ResetForm(form);
    } else if (pDoc->Is(control, Tag::Select)) {
        // A simple box: each click moves to the next option.
        int n = (int)pDoc->SelectOptions(control).size();
        if (n > 0)
            pDoc->SetSelectedIndex(control, (pDoc->SelectedIndex(control) + 1) % n);
    }
    PageChanged(true);
    if (m_pPage->pScripts && (type == "checkbox" || type == "radio" || pDoc->Is(control, Tag::Select))) {
        CPageEventInfo info;
        info.type = "change";
        m_pPage->pScripts->FireEvent(pDoc, control, info);
    }
}
