// The built-in engine's page arrival: the top document read with its
// scripts, installed in the window, then its frames, images and style sheets
// loaded and each document completed in turn.

#include "engine/BuiltinEngineInternal.h"

#include "engine/ScriptDom.h"
#include "engine/UrlHistory.h"
#include "engine/core/Charset.h"
#include "engine/core/HtmlParser.h"

#include <algorithm>

using namespace kvengine;
using namespace kvbuiltin;

namespace {

const size_t kMaxParallelLoads = 6;
// A page that frames itself would nest without end.
const int kMaxFrameDepth = 5;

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

}  // namespace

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
    // The flags read when this load began hold for the page's whole life.
    pPage->bScriptsOff = (m_dwDownloadControl & DLCTL_NO_SCRIPTS) != 0;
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
        // Scripts off: a script file is not even asked for.
        if (!src.empty() && !pPage->bScriptsOff && IsFetchable(src) && MayLoadPartOf(pDoc, src)) {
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
        if (!src.empty() && !pPage->bScriptsOff && IsFetchable(src) && MayLoadPartOf(pDoc, src)) {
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
    if (lang == ScriptLanguage::None || !m_pPage || !m_pPage->pScripts || m_pPage->bScriptsOff)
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
    // Laid out when it is painted, or asked for positions before.
    PageChanged(true);
}

// ---- the page's parts -----------------------------------------------------------------------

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
        RecordVisit();
        m_pEvents->DocumentComplete(this, GetLocationURL());
        if (!StillCurrent(nGeneration))
            return;
    }
    m_pEvents->ProgressChange(0, 0);
}

HRESULT (*CBuiltinEngine::s_pfnAddUrlToHistory)(LPCTSTR, LPCTSTR) = AddUrlToHistory;

void CBuiltinEngine::RecordVisit()
{
    // An error page is no visit; what the store answers is its own affair
    // (a system without a URL history says E_NOTIMPL).
    const Document* pDoc = m_pPage->pDocument.get();
    if (!pDoc || !m_pPage->sources.count(pDoc))
        return;
    std::string scheme = UrlScheme(pDoc->Url());
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "file")
        return;
    // The page's own title: without one the History page names it by its address.
    s_pfnAddUrlToHistory(GetLocationURL(), PageText(pDoc->Title()));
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
            addResource(SubKind::Image, ImageSourceOf(pDoc, img));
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
