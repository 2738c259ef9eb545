// Frames in the built-in engine: the frame objects the events name, a
// frame's own navigation and stop, the path to a frame from the top
// document, and the frames' earlier documents freed once nothing names them.

#include "engine/BuiltinEngineInternal.h"

#include <algorithm>

using namespace kvengine;
using namespace kvbuiltin;

// ---- frames ---------------------------------------------------------------------------------

CBuiltinFrame* CBuiltinPage::FrameFor(const Document* pDoc) const
{
    // pDoc must not be null: GetFrameDocument gives null for a slot without a document, so a null
    // argument would match the first such frame.
    for (const auto& p : frames)
        if (p->GetFrameDocument() == pDoc)
            return p.get();
    return nullptr;
}

// The frame object keeps no document of its own. It looks into its parent's slot at each call, so
// a navigation that puts another document in the slot shows at once. The slot owns the result,
// which is null while the slot is empty or when the parent has no slot of that index.
Document* CBuiltinFrame::GetFrameDocument() const
{
    auto& slots = m_pParent->Frames();
    return m_nIndex < slots.size() ? slots[m_nIndex].document.get() : nullptr;
}

// Exceptions stop here, so the caller sees a failed HRESULT instead. The post data is copied by
// its length, which keeps zero bytes inside it; postLen counts only when postData is given.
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

// The document is asked first because a move inside it changes the address there, through SetUrl
// in NavigateFrameInPage. The slot's address serves while no document has come.
CString CBuiltinFrame::GetLocationURL()
{
    Document* pDoc = GetFrameDocument();
    if (pDoc)
        return CString(pDoc->Url().c_str());
    return CString(m_pParent->Frames()[m_nIndex].url.c_str());
}

// A frame without a document, or one whose title is empty, answers with its address. An exception
// on the way gives an empty string.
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

// Null stands both for a frame without a document and for a failure while the object is made. The
// page must already be owned by a shared pointer, as shared_from_this needs.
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

// ---- a frame's own navigation -----------------------------------------------------------------

CBuiltinFrame* CBuiltinEngine::FrameObject(Document* pParent, size_t nIndex)
{
    // One object stands for each pair of parent document and slot index. It is made at the first
    // request and found again later, so events name the same object each time. The page's list
    // owns it through a unique_ptr, so its address stays put when the vector grows.
    for (auto& p : m_pPage->frames)
        if (p->GetParentDocument() == pParent && p->GetIndex() == nIndex)
            return p.get();
    m_pPage->frames.push_back(std::make_unique<CBuiltinFrame>(this, m_pPage.get(), pParent, nIndex));
    return m_pPage->frames.back().get();
}

// Returns the document that holds the frame, not the frame's own, which may not have loaded yet.
// All slots of one document are compared before any document inside them. With frames a and b in
// the top document, both names are tried first, then the frames inside b, then those inside a, as
// the stack gives back the last one pushed.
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
    // The index -1 marks a new visit; an index of zero or more is a move to a history entry that
    // exists, which RecordFrameVisit tells apart.
    return NavigateFrameTo(pFrame, url, flags, postData, headers, -1);
}

// S_OK means only that the request was dealt with. It is also the answer when the event handler
// cancels, or when the page or the slot is gone after the event.
HRESULT CBuiltinEngine::NavigateFrameTo(CBuiltinFrame* pFrame, const std::string& url, DWORD flags,
                                        const std::string& postData, const std::string& headers, int nTravelIndex)
{
    if (!m_hWnd || !m_pPage || !pFrame)
        return E_FAIL;
    Document* pParent = pFrame->GetParentDocument();
    size_t nIndex = pFrame->GetIndex();
    // The order of the tests matters: the parent's slots are read only once the page is known to
    // contain that document.
    if (!m_pPage->Contains(pParent) || nIndex >= pParent->Frames().size())
        return E_FAIL;
    // A frame navigated later answers to the rule of the frames in the markup.
    if (!MayLoadPartOf(pParent, url))
        return E_ACCESSDENIED;
    BOOL bCancel = FALSE;
    // A copy, since the handler that receives the name may change the slots it comes from.
    std::string name = pParent->Frames()[nIndex].name;
    m_pEvents->BeforeNavigate2(pFrame, url.c_str(), flags, name.c_str(),
                               postData.empty() ? nullptr : (const BYTE*)postData.data(), (DWORD)postData.size(),
                               headers.c_str(), &bCancel);
    // The handler may have closed the window, shown another page or removed the slot, so what was
    // tested before the event is tested again before pParent is used.
    if (bCancel || !m_hWnd || !m_pPage || !m_pPage->Contains(pParent) || nIndex >= pParent->Frames().size())
        return S_OK;
    Document* pFrameDoc = pParent->Frames()[nIndex].document.get();
    // Only a move within the loaded document goes without a load: from "page.htm" to
    // "page.htm#part" the new address has a fragment and the rest is equal. The size test sends a
    // repeated "page.htm" down the loading path, so it is fetched again. Post data, or a load of
    // the frame under way, also leads there.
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
            // Read before the erase, after which s no longer names this load. The loop ends there
            // for the same reason.
            bOwnNavigation = s.bFrameNavigation;
            m_subLoads.erase(m_subLoads.begin() + (std::ptrdiff_t)i);
            break;
        }
    }
    // A frame directly in the top document has depth 1, since its parent has no parent; a frame
    // inside that one has depth 2, and so on.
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

// Nothing is loaded here: the address, the scroll position and the history change, then the two
// closing events of a navigation follow. Each step that can run a handler is followed by a test of
// the generation, because pFrame may belong to a replaced page by then.
void CBuiltinEngine::NavigateFrameInPage(CBuiltinFrame* pFrame, Document* pFrameDoc, const std::string& url,
                                         bool bNoHistory, int nTravelIndex)
{
    unsigned nGeneration = m_nGeneration;
    // Compared before SetUrl below, after which the two would be equal in every case.
    bool bSameAddress = url == pFrameDoc->Url();
    SubLoad visit;
    visit.kind = SubKind::Frame;
    visit.pDoc = pFrame->GetParentDocument();
    visit.nFrameIndex = pFrame->GetIndex();
    visit.bFrameNavigation = true;
    // Going to the same fragment again adds no history entry; the current one is written over with
    // the same address.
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

// Notes a frame's own navigation in the history in one of three ways: a travel moves the index, a
// visit without history rewrites the current entry, and any other visit adds an entry.
void CBuiltinEngine::RecordFrameVisit(const SubLoad& load, const std::string& url)
{
    std::vector<size_t> path;
    // Frames loaded as part of their page make no visit. The current entry must belong to the
    // shown document too, because a path of slot indexes means nothing in another one.
    if (!load.bFrameNavigation || m_nHistoryIndex < 0 ||
        m_history[(size_t)m_nHistoryIndex].nDocument != m_nShownDocument || !DocumentPath(load.pDoc, &path))
        return;
    path.push_back(load.nFrameIndex);
    if (load.nTravelIndex >= 0) {
        // The entry travelled to already holds the frame's address, so only the index moves. An
        // entry that is gone or belongs to another document leaves the index alone.
        if (load.nTravelIndex < (int)m_history.size() &&
            m_history[(size_t)load.nTravelIndex].nDocument == m_nShownDocument)
            m_nHistoryIndex = load.nTravelIndex;
    } else if (load.bNoHistory) {
        m_history[(size_t)m_nHistoryIndex].SetFrameUrl(path, url);
    } else {
        SaveScrollPosition();
        // The new entry starts as a copy of the current one, so the other frames keep their
        // addresses and only the slot at this path changes.
        HistoryEntry entry = m_history[(size_t)m_nHistoryIndex];
        entry.SetFrameUrl(path, url);
        PushHistory(entry);
    }
    FireCommandState();
}

// Gives the slot indexes that lead from the top document down to pDoc. For a document in slot 0 of
// the one in slot 2 of the top document, the walk upwards collects 0, then 2, and the reversal
// makes it 2, 0. The top document itself has an empty path; a document with no way up to it gives
// false.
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

// First the frame's documents are gathered, then their waiting parses and loads are taken out of
// the lists, and only then are the documents released. Releasing can run handlers, so the lists
// must be settled before it.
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
    // The documents are noted before anything is erased, since the list cannot shrink under this
    // loop, and they are needed again for the release below.
    for (FrameParse& f : m_frameParses)
        if (inside.count(f.pDoc))
            parsed.push_back(f.pDoc);
    for (Document* d : parsed) {
        for (size_t i = 0; i < m_frameParses.size(); ++i)
            if (m_frameParses[i].pDoc == d) {
                // The scripts are told that the document has no parse before the entry goes.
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
        // After an erase the next load has moved to index i, so i advances only when the load
        // stays.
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
    // Stopped loads count as done, so the count of finished loads can still reach the total.
    m_nSubDone += stopped.size();
    // Taken before the pump, so that a page change caused by starting other loads is noticed as
    // well.
    unsigned nGeneration = m_nGeneration;
    PumpSubLoads();
    // What the stopped loads held back completes now: the frame's documents
    // as far as they came, then the documents around them.
    for (Document* d : parsed) {
        ReleasePart(d);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    // One release goes out for each stopped load, not for each document: two stopped images of one
    // document make two calls.
    for (const SubLoad& s : stopped) {
        if (s.kind == SubKind::Frame && s.bFrameNavigation)
            continue;  // its frame's own navigation: no document waits for it
        ReleasePart(s.pDoc);
        if (!StillCurrent(nGeneration))
            return S_OK;
    }
    // The stopped loads may have been the last work of the page, in which case the busy state ends
    // here.
    if (m_bBusy && !m_bLoadingTop && m_parts.empty() && m_subLoads.empty()) {
        m_bBusy = false;
        m_pEvents->ProgressChange(0, 0);
    }
    return S_OK;
}

// A load counts from the moment it is queued, before it has begun. Only the load of the slot
// itself counts: pictures still coming for the frame's document do not make it busy.
bool CBuiltinEngine::IsFrameLoading(const CBuiltinFrame* pFrame) const
{
    for (const SubLoad& s : m_subLoads)
        if (s.kind == SubKind::Frame && s.pDoc == pFrame->GetParentDocument() && s.nFrameIndex == pFrame->GetIndex())
            return true;
    return false;
}

// Frees a retired document only when none of the lists and pointers below names it. They hold bare
// addresses, so a new holder of document addresses must be added to the test too.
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
        // One named document keeps the whole group, because the outer document owns those inside
        // it and would free them along with itself.
        if (std::any_of(docs.begin(), docs.end(), named)) {
            ++i;
            continue;
        }
        for (Document* d : docs) {
            // These entries are keyed by address and must go before the documents do. Otherwise a
            // later document at the same address would find them.
            page.sources.erase(d);
            m_frameNavDocs.erase(d);
        }
        page.retired.erase(page.retired.begin() + (std::ptrdiff_t)i);
    }
}
