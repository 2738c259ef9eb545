// The built-in engine's navigation: the loads asked of it (a target, a new
// window, the top document), history and travel, moves within the document
// shown, a form's submission, stop and the progress it reports.

#include "engine/BuiltinEngineInternal.h"

#include "engine/core/Charset.h"

#include <algorithm>

using namespace kvengine;
using namespace kvbuiltin;

namespace {

// Requests funnel into one top-level path that asks the host first, then either moves inside the
// shown document or cancels running loads and starts a loader. Targets are resolved to a frame,
// this window or a new one before that path is taken. History entries hold an address, a scroll
// position, a document number and the addresses visited in frames, so travel can tell a move
// within one document from a fresh load. The host's event handlers may navigate again or close the
// window, so code that fires an event compares a saved generation number, or tests the window,
// before it goes on.
const char kCancelledUrl[] = "about:NavigationCanceled";

}  // namespace

// ---- history entries --------------------------------------------------------------------

const std::string& CBuiltinEngine::HistoryEntry::FrameUrl(const std::vector<size_t>& path,
                                                         const std::string& src) const
{
    // Only an exact path matches. The reference returned may be src itself, so the caller's string
    // must outlive its use.
    for (const FrameVisit& v : frames)
        if (v.path == path)
            return v.url;
    return src;
}

void CBuiltinEngine::HistoryEntry::SetFrameUrl(const std::vector<size_t>& path, const std::string& url)
{
    // A frame that moves on makes the addresses recorded for frames inside it meaningless, so they
    // go too. With path {1}, the visits {1} and {1,0} are erased while {0} and {2,1} stay.
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const FrameVisit& v) {
                                    // The length is tested first, because std::equal would
                                    // otherwise read past the end of a shorter path.
                                    return v.path.size() >= path.size() &&
                                           std::equal(path.begin(), path.end(), v.path.begin());
                                }),
                 frames.end());
    frames.push_back(FrameVisit{path, url});
}

// ---- navigation ---------------------------------------------------------------------------

HRESULT CBuiltinEngine::Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                                  LPCTSTR headers)
{
    if (!m_hWnd || !url)
        return E_FAIL;
    // Exceptions end here and become result codes, so none reaches the caller of the interface.
    try {
        // The body is copied by its length, so zero bytes inside it survive. The null last
        // argument means no page asked for this: the zone rule is skipped and "_self" means the
        // whole window.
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
    // The flag is taken off before the call is passed on, so the new window loads the address
    // itself instead of asking for yet another window.
    if (flags & navOpenInNewWindow)
        return OpenNewWindow(url, flags & ~(DWORD)navOpenInNewWindow, target, postData, headers);
    // The lowered copy serves only the reserved words; window and frame names are looked up with
    // the caller's own spelling.
    std::string t = Lower(target);
    CBuiltinFrame* pFromFrame = (pFrom && m_pPage) ? m_pPage->FrameFor(pFrom) : nullptr;
    if (t.empty() || t == "_self") {
        if (pFromFrame)
            return NavigateFrame(pFromFrame, url, flags, postData, headers);
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    }
    if (t == "_parent" && pFromFrame) {
        Document* pParent = m_pPage->ParentOf(pFrom);
        // A parent without a frame object is treated as the top document, so the navigation then
        // falls through to the whole window.
        if (CBuiltinFrame* pParentFrame = m_pPage->FrameFor(pParent))
            return NavigateFrame(pParentFrame, url, flags, postData, headers);
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    }
    // "_parent" arrives here only when the request has no source frame, and then means the same as
    // "_top".
    if (t == "_top" || t == "_parent" || (!m_strWindowName.IsEmpty() && target == (LPCTSTR)m_strWindowName))
        return NavigateTop(url, flags, target, postData, headers, NavKind::Normal, -1, ReferrerFor(pFrom, url));
    // A name that no frame answers to becomes the name of a new window; "_blank" opens one without
    // a name.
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
    // Another of these engines is driven directly, so that it can take the window name. Any other
    // browser goes through the public interface, which gets no name.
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
    // The handler may have closed the window during the event, so this is tested before any other
    // state is used.
    if (!m_hWnd)
        return E_FAIL;
    if (bCancel) {
        // A browser with nothing to show shows that its navigation was cancelled.
        if (!m_pPage && !m_bLoadingTop)
            ::PostMessageA(m_hWnd, WM_SHOW_CANCELLED_PAGE, 0, 0);
        return S_OK;
    }
    // This overrides even a travel, which then no longer moves to its history entry.
    if (flags & navNoHistory)
        kind = NavKind::NoHistory;
    // This comes before CancelAll, so a jump to a fragment leaves the pictures and scripts still
    // on their way alone. A request with a body goes to the server even if its address differs
    // only by the fragment.
    if (postData.empty() && IsInPageAddress(url)) {
        NavigateInPage(url, kind, nTravelIndex);
        return S_OK;
    }
    if (IsScriptAddress(url))  // the code runs in the page shown, which stays
        return m_pPage ? RunScriptAddress(m_pPage->pDocument.get(), SystemToUtf8(url)) : S_OK;
    CancelAll();
    // The new number tells callers further up the stack, still waiting for an event to return,
    // that their navigation is out of date.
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
    // The loading state is complete before the progress event goes out, since FireProgress reads
    // it and a handler may start another navigation.
    m_nav = std::move(nav);
    m_pLoader.reset(new CPageLoader(this));
    m_bLoadingTop = true;
    m_bBusy = true;
    m_nTopProgress = 0;
    m_nTopMax = 0;
    m_nav.request.dwBindFlags = m_dwTopBindFlags;
    unsigned nGeneration = m_nGeneration;
    FireProgress();
    // A newer navigation may have put its own loader in m_pLoader by now; starting that one from
    // here would start it twice.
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
                // The second read may report fewer bytes than the first. The stored text may or
                // may not end in a zero, so c_str() cuts it at the first one: 12 bytes holding
                // "about:blank" and its zero give 11 characters.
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
    // With 4 entries and index 2, an offset of -1 gives entry 1, while 2 gives 4, which is past
    // the end and fails.
    long target = m_nHistoryIndex + nOffset;
    if (m_nHistoryIndex < 0 || target < 0 || target >= (long)m_history.size())
        return E_FAIL;
    try {
        // The same document number means the entry was made inside the page shown, so nothing
        // needs to be loaded at the top. While another page is coming, the travel takes the full
        // path instead.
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
        // A reload skips BeforeNavigate2. CancelAll leaves m_pPage in place, so the referrer can
        // still be read from it below.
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
    // This and the next flag must be read before CancelAll, which empties m_parts and clears
    // m_bLoadingTop.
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
    // A page whose parts were cut off still gets its DocumentComplete, so a host waiting for it is
    // not left hanging; a reload that is stopped gets none.
    if (bCommittedIncomplete && m_nav.kind != NavKind::Refresh) {
        CString url = GetLocationURL();
        m_pEvents->DocumentComplete(this, url);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    m_pEvents->ProgressChange(0, 0);
    return S_OK;
}

// Drops the work in progress but leaves the page shown, the busy flag and the generation as they
// are; callers settle those themselves. The part counters restart at zero, so progress of the next
// page does not include the old one's parts.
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
    // The host is asked again for each top load or refresh; if it gives no answer, pictures,
    // videos and background sounds are allowed.
    if (m_pHost && m_pHost->GetDownloadControl(&dw))
        m_dwDownloadControl = dw;
    else
        m_dwDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
}

void CBuiltinEngine::FireCommandState()
{
    unsigned nGeneration = m_nGeneration;
    // Both flags are settled before the first event. Index 0 of 1 entry allows neither direction,
    // index 1 of 3 allows both, and an index of -1 means no history and allows neither.
    m_bCanGoBack = m_nHistoryIndex > 0;
    m_bCanGoForward = m_nHistoryIndex >= 0 && m_nHistoryIndex + 1 < (int)m_history.size();
    m_pEvents->CommandStateChange(CSC_NAVIGATEFORWARD, m_bCanGoForward);
    if (!StillCurrent(nGeneration))
        return;
    m_pEvents->CommandStateChange(CSC_NAVIGATEBACK, m_bCanGoBack);
}

void CBuiltinEngine::FireProgress()
{
    // Once the page has reported itself idle, what its scripts ask for later
    // (a picture reloaded or swapped) is no load of the page: a progress
    // event then would never be followed by another idle one.
    if (!m_bBusy)
        return;
    // The top document fills the first half of the range and its parts the second. 300 of 1200
    // gives an eighth of the maximum; later, 3 of 4 parts give seven eighths. An unknown size
    // counts as 0, and a page without parts as full. The 64-bit products keep large sizes from
    // overflowing.
    long half = kProgressMax / 2;
    long progress;
    if (m_bLoadingTop)
        progress = m_nTopMax ? (long)std::min<ULONGLONG>((ULONGLONG)m_nTopProgress * half / m_nTopMax, half) : 0;
    else
        progress = half + (m_nSubTotal ? (long)((ULONGLONG)m_nSubDone * half / m_nSubTotal) : half);
    m_pEvents->ProgressChange(progress, kProgressMax);
}

// ---- history and moves within the document ------------------------------------------------

void CBuiltinEngine::PushHistory(const HistoryEntry& entry)
{
    // Going somewhere new drops the entries ahead. With index 1 of 4, entries 2 and 3 are cut and
    // the new one becomes entry 2. The argument must not refer to an entry being cut.
    if (m_nHistoryIndex >= 0)
        m_history.resize((size_t)m_nHistoryIndex + 1);
    m_history.push_back(entry);
    m_nHistoryIndex = (int)m_history.size() - 1;
}

void CBuiltinEngine::SaveScrollPosition()
{
    // Without the document test, the offset of one page could be saved in the entry of another.
    if (m_pPage && m_nHistoryIndex >= 0 && m_nShownDocument == m_history[(size_t)m_nHistoryIndex].nDocument)
        m_history[(size_t)m_nHistoryIndex].ptScroll = POINT{m_xScroll, m_yScroll};
}

bool CBuiltinEngine::IsInPageAddress(const std::string& url) const
{
    if (!m_pPage || m_nHistoryIndex < 0)
        return false;
    std::string_view base = StripFragment(url);
    // The shorter base shows that the address has a fragment. With "a#x" shown, "a#y" is a move
    // within the page, but plain "a" is a load.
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
    // Compared before SetUrl below, after which the two would always be equal.
    bool bSameAddress = url == pDoc->Url();
    if (kind == NavKind::Travel && nTravelIndex >= (int)m_history.size())
        kind = NavKind::NoHistory;  // the history changed under the travel's BeforeNavigate2
    // The position belongs to the entry being left, so it is saved before the index moves.
    SaveScrollPosition();
    pDoc->SetUrl(url);
    if (kind == NavKind::Travel) {
        m_nHistoryIndex = nTravelIndex;
        // The entry may have been made by an earlier load of the same address; from now on it
        // counts as part of the document shown, and travel between the two stays in the page.
        m_history[(size_t)nTravelIndex].nDocument = m_nShownDocument;
        ScrollTo(m_history[(size_t)nTravelIndex].ptScroll.x, m_history[(size_t)nTravelIndex].ptScroll.y);
    } else {
        // The same address again scrolls again; it makes no second entry.
        if (kind == NavKind::Normal && !bSameAddress) {
            // The copy keeps the document number and the frames' addresses, so going back or
            // forward across the new entry loads nothing again.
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
    // Copied, because the event below may change the history and leave a reference dangling. The
    // current entry is used only before that event, so a reference is enough for it.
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
            // A frame without a recorded visit falls back to its slot's address on both sides, so
            // it compares equal and stays.
            const std::string& url = target.FrameUrl(path, slots[i].url);
            if (url != current.FrameUrl(path, slots[i].url))
                frames.emplace_back(FrameObject(level.pDoc, i), url);
            else if (slots[i].document)
                stack.push_back(Level{slots[i].document.get(), std::move(path)});
        }
    }
    unsigned nGeneration = m_nGeneration;
    // Holding the page keeps it alive through the events, so the comparisons below cannot mistake
    // a new page for it.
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
        // No address differs, so only the position in the history moves.
        m_nHistoryIndex = nTarget;
        FireCommandState();
        return S_OK;
    }
    // Each frame takes the entry as its page arrives.
    for (auto& f : frames) {
        // Tested before each frame, since the one before may have led to another navigation and
        // the frame pointers belong to this page.
        if (m_pPage != pPage || !StillCurrent(nGeneration))
            break;
        NavigateFrameTo(f.first, f.second, 0, std::string(), std::string(), nTarget);
    }
    return S_OK;
}

void CBuiltinEngine::ScrollToFragment(Document* pDoc, const std::string& url)
{
    // Positions come from the layout, so pending changes are laid out before the target is looked
    // for.
    if (m_bLayoutDirty)
        Relayout();
    UrlParts parts = SplitUrl(url);
    NodeId target = parts.hasFragment ? pDoc->FragmentTarget(parts.fragment) : kNoNode;
    if (target == kNoNode && pDoc == m_pPage->pDocument.get())
        ScrollTo(0, 0);
    else  // in a frame, nothing named is the top of the frame's document
        ScrollToRange(pDoc, ElementContentRange(*pDoc, target != kNoNode ? target : pDoc->Root()), true);
}

void CBuiltinEngine::ShowCancelledPage()
{
    // The message was posted, so a navigation may have started or a page arrived in the meantime;
    // that one wins.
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

HRESULT CBuiltinEngine::SubmitForm(Document* pDoc, NodeId form, NodeId submitter)
{
    if (!m_hWnd || !m_pPage || !m_pPage->Contains(pDoc))
        return E_FAIL;
    try {
        // The submit event fires only when a submitter is given; without one, the form goes out
        // unasked.
        if (m_pPage->pScripts && submitter != kNoNode) {
            CPageEventInfo info;
            info.type = "submit";
            CBuiltinPagePtr pPage = m_pPage;
            unsigned nGeneration = m_nGeneration;
            bool bGo = pPage->pScripts->FireEvent(pDoc, form, info);
            // The handler may refuse the submission, navigate or replace the page. In the last two
            // cases pDoc may no longer exist, so nothing below may touch it.
            if (!bGo || !StillCurrent(nGeneration) || m_pPage != pPage)
                return S_OK;
        }
        if (IsScriptAddress(pDoc->GetAttribute(form, "action")))
            return RunScriptAddress(pDoc, std::string(pDoc->GetAttribute(form, "action")));
        FormSubmission s = pDoc->BuildSubmission(form, submitter);
        if (s.url.empty())
            return E_FAIL;
        std::string headers;
        // Only a POST carries a body and its type; for other methods both stay empty, and
        // NavigateTop then sees a request without post data.
        if (s.method == "POST")
            headers = "Content-Type: " + (s.contentType.empty() ? std::string("application/x-www-form-urlencoded")
                                                                 : s.contentType) + "\r\n";
        // The form's own target comes before the document's base target. Passing pDoc on applies
        // the zone rule of its page and makes "_self" mean the frame the form is in.
        std::string target = s.target.empty() ? BaseTarget(*pDoc) : s.target;
        return NavigateTarget(s.url, 0, target, s.method == "POST" ? s.body : std::string(), headers, pDoc);
    } catch (...) {
        return E_FAIL;
    }
}
