// Scripts the program runs in pages: script blocks in one page or all of
// them, the ad-content and image-reload scripts, and the floating-ad
// script of KillFlying.htm, over the built-in engine and loopback pages.
#include "pages/PageTestSuite.h"

#include "app/PellbrookApp.h"
#include "pages/ExternalDispatch.h"
#include "pages/ModalScript.h"
#include "pages/core/PageScriptRules.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <functional>

using HtmlViewTestHost::PumpUntil;

namespace {

// window.external as the pages see it, with pbIsAdContent recording each
// address it is asked and answering by the test's rule; the rest is the
// program's own.
class CFakeExternal : public CExternalDispatch {
public:
    // The addresses in the order they were asked, converted to the ANSI code page. A question that
    // then fails is in here too.
    std::vector<std::string> m_asked;
    std::function<bool(const std::string& url)> m_isAd = [](const std::string&) { return false; };
    std::function<void()> m_onAsk;
    // Addresses holding this fail the call, as a broken object would.
    std::string m_failOn;

    // Takes over only a pbIsAdContent call with exactly one string argument. Everything else goes
    // to the base class, so wrong arguments meet the program's own refusals.
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        if (dispIdMember != DISPID_PBISADCONTENT || !pDispParams || pDispParams->cArgs != 1 ||
            pDispParams->rgvarg[0].vt != VT_BSTR)
            return CExternalDispatch::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                                             puArgErr);
        BSTR bstr = pDispParams->rgvarg[0].bstrVal;
        // The first call measures and the second one fills. The length comes from SysStringLen, so
        // n holds no terminating zero, and a null BSTR, which counts as length 0, gives an empty
        // address.
        int n = ::WideCharToMultiByte(CP_ACP, 0, bstr, (int)::SysStringLen(bstr), nullptr, 0, nullptr, nullptr);
        std::string url((size_t)n, '\0');
        ::WideCharToMultiByte(CP_ACP, 0, bstr, (int)::SysStringLen(bstr), &url[0], n, nullptr, nullptr);
        m_asked.push_back(url);
        if (m_onAsk)
            m_onAsk();
        // The script sees this result as an error thrown by the call, which is how the tests check
        // that a script survives a failing external object.
        if (!m_failOn.empty() && url.find(m_failOn) != std::string::npos)
            return DISP_E_EXCEPTION;
        if (pVarResult) {
            pVarResult->vt = VT_BOOL;
            // VARIANT_TRUE is -1, not 1, so the C++ bool is mapped explicitly.
            pVarResult->boolVal = m_isAd(url) ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
};

// Compares in lower case, so "/ADS/" counts as well. The cast to unsigned char matters because
// tolower is not defined for negative char values.
bool HasAds(const std::string& url)
{
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return lower.find("/ads/") != std::string::npos;
}

// Counts requests for exactly this path since the server's list was last cleared. It shows whether
// a picture was fetched again, which the page itself would not tell.
size_t Hits(const CTestHttpServer& server, const std::string& path)
{
    size_t n = 0;
    for (const CTestHttpRequest& r : server.Requests())
        if (r.path == path)
            n++;
    return n;
}

} // namespace

// The fixture puts the recording external object in place of the program's and opens pages that
// leave script runs to the test. The script texts are globals built from frame settings, so
// TearDown has to restore the settings and the texts.
class PageScriptsTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        theApp.m_pExternalDispatch = &m_external;
        // Read only after the base SetUp. Both settings go into the ad-content script, so their
        // old values are kept for TearDown.
        m_strBlankContent = m_pMain->m_strBlankContent;
        m_bKillBlank = m_pMain->m_bKillBlank;
    }
    void TearDown() override
    {
        PageTestSuite::TearDown();
        theApp.m_pExternalDispatch = nullptr;
        m_pMain->m_strBlankContent = m_strBlankContent;
        m_pMain->m_bKillBlank = m_bKillBlank;
        // Builds the global script again after both settings are back. In the other order it would
        // keep the last test's replacement text.
        m_pMain->BuildAdContentScript();
        // The floating-ad tests fill these globals directly or from a file, so both are emptied
        // for the next test.
        g_strFlyingScript.Empty();
        g_strFlyingScriptLanguage.Empty();
        m_pMain->m_bReportScriptError = TRUE;
    }

    // A new page showing path, loaded to its end; NULL when it did not load.
    // Its view runs none of the page actions by itself: each test runs the
    // scripts it checks.
    CTestHtmlView* Open(const std::string& path)
    {
        CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
        if (!pView)
            return nullptr;
        // Pictures load, as in a page of the program's.
        pView->SetDownloadFlags(DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS);
        std::string url = Url(path.c_str());
        pView->Navigate2(url.c_str());
        // The address alone is not enough: the top document must also have completed and the
        // browser must be idle, because the tests run scripts on the finished page straight away.
        // If that does not happen in time, the result is null.
        bool bLoaded = PumpUntil([&] { return Text(pView->m_strUrl) == url && pView->m_nTopCompletes > 0 && !pView->GetBusy(); });
        return bLoaded ? pView : nullptr;
    }
    static CChildFrame* FrameOf(CPellbrookView* pView) { return pView->GetChildFrame(); }
    static std::string Title(CPellbrookView* pView)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetTitle()) : std::string();
    }
    // Returns the script's own result, so a test can assert that its helper script ran. E_FAIL
    // stands for a page without a document or window.
    static HRESULT Exec(CPellbrookView* pView, const char* code)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : nullptr;
        return pWindow ? pWindow->ExecScript(code, "javascript") : E_FAIL;
    }
    // The page's elements of a tag ("IMG"), in document order.
    static std::vector<PagePtr<IPageElement>> Elements(CPellbrookView* pView, const char* tag)
    {
        // Tag names are compared exactly and come in capitals, so pass "IMG" and not "img".
        // Without a document the list is empty.
        std::vector<PagePtr<IPageElement>> out;
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageElementCollection> pAll = pDoc ? pDoc->GetAll() : nullptr;
        for (long i = 0; pAll && i < pAll->GetLength(); i++) {
            PagePtr<IPageElement> p = pAll->Item(i);
            if (p && p->GetTagName() == tag)
                out.push_back(p);
        }
        return out;
    }
    // The status texts of failed executions (the page's own script errors
    // have a status text of their own).
    size_t RunErrors() const
    {
        // Compares the complete status text, including its two spaces before "error". If the
        // program's wording changes, this has to change with it, or the count silently stays 0.
        return (size_t)std::count(m_pMain->m_pageCalls.begin(), m_pMain->m_pageCalls.end(),
                                  std::string("Status Run script  error !"));
    }

    CFakeExternal m_external;
    CString m_strBlankContent;
    BOOL m_bKillBlank = TRUE;
};

// ---- the ad-content script ------------------------------------------------------------------

TEST_F(PageScriptsTest, TheAdContentScriptAsksForEveryAddressAsThePageResolvesIt)
{
    // The port differs from run to run, so both the page's text and the expected addresses are put
    // together from it.
    std::string port = std::to_string(s_server->Port());
    CTestHttpResponse page;
    page.body = "<html><head><title>Ads</title></head><body>"
                "<iframe src=\"inner.html\"></iframe>"
                "<img src=\"x.gif\"><img src=\"/root.gif\"><img src=\"//localhost:" + port + "/other.gif\">"
                "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"><img src=\"?v=1/2\">"
                "<img src=\"../up.gif\"><img src=\"\"><img src=\"/ads/Banner.gif\"><img src=\"/ads/two.gif\">"
                "<embed src=\"movie.swf\"><object movie=\"/ads/flash.swf\"></object>"
                "</body></html>";
    s_server->SetResponse("/dir/sub/page.html", page);
    // The query holds a slash on purpose: the folder has to be /dir/sub/, not something cut at the
    // last slash of the whole address.
    CTestHtmlView* pView = Open("/dir/sub/page.html?q=a/b");
    ASSERT_NE(pView, nullptr);

    m_external.m_isAd = HasAds;
    m_pMain->m_bKillBlank = TRUE;
    m_pMain->m_strBlankContent = "<AD>";
    // The script is built from the two settings above and stored, so a change to them takes effect
    // only through another build.
    m_pMain->BuildAdContentScript();
    m_pMain->RunAdContentScript(FrameOf(pView));

    std::string site = "http://127.0.0.1:" + port;
    // Resolved against /dir/sub/page.html?q=a/b. "?v=1/2" keeps the file and replaces the query,
    // "../up.gif" climbs one folder to /dir/up.gif, and "//localhost" takes over only the scheme.
    // The object is asked about by its movie attribute, not by a src.
    std::vector<std::string> expected = {
        site + "/dir/sub/inner.html",
        site + "/dir/sub/x.gif",
        site + "/root.gif",
        "http://localhost:" + port + "/other.gif",
        "data:image/gif;base64,R0lGODlhAQABAAAAACw=",
        site + "/dir/sub/page.html?v=1/2",
        site + "/dir/up.gif",
        site + "/dir/sub/page.html?q=a/b",  // an empty src: the page's own address, as the page gives it
        site + "/ads/Banner.gif",
        site + "/ads/two.gif",
        site + "/dir/sub/movie.swf",
        site + "/ads/flash.swf",
    };
    EXPECT_EQ(m_external.m_asked, expected);
    // The two listed images and the object went, one after the other, and
    // the images that were not listed stayed.
    EXPECT_EQ(Elements(pView, "IMG").size(), 7u);
    // Of nine images the two under /ads/ go, which leaves seven. The object goes too, so three AD
    // elements stand in their places, while movie.swf stays. The two images are neighbours: a loop
    // that skips an element after a removal would leave the second one.
    EXPECT_EQ(Elements(pView, "OBJECT").size(), 0u);
    EXPECT_EQ(Elements(pView, "AD").size(), 3u);
    EXPECT_EQ(RunErrors(), 0u);
}

TEST_F(PageScriptsTest, TheReplacementTextReachesThePageAsItWasWritten)
{
    CTestHtmlView* pView = Open("/scripts/blank.html");
    ASSERT_NE(pView, nullptr);
    m_external.m_isAd = HasAds;
    m_pMain->m_bKillBlank = TRUE;
    // Holds both kinds of quotes, a dollar sign, a backslash and a line break. Each could end or
    // change a script string if the text were put into the script without escaping.
    m_pMain->m_strBlankContent = "<span title='say \"hi\"'>it's $AD \\ here</span>\r\n<b>two</b>";
    m_pMain->BuildAdContentScript();
    m_pMain->RunAdContentScript(FrameOf(pView));

    std::vector<PagePtr<IPageElement>> spans = Elements(pView, "SPAN");
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(Text(spans[0]->GetAttribute("title")), "say \"hi\"");
    EXPECT_EQ(Text(spans[0]->GetInnerText()), "it's $AD \\ here");
    // The replacement has to stand where the image stood, inside the element with the id "holder",
    // and not at the end of the page.
    EXPECT_EQ(Text(spans[0]->GetParentElement()->GetAttribute("id")), "holder");
    ASSERT_EQ(Elements(pView, "B").size(), 1u);
    EXPECT_EQ(Elements(pView, "IMG").size(), 1u) << "the listed image went, the other stayed";

    // Off, there is no script and nothing changes.
    m_pMain->m_bKillBlank = FALSE;
    m_pMain->BuildAdContentScript();
    EXPECT_TRUE(g_strAdContentScript.IsEmpty());
    // The first run left its questions here, so the list is emptied before checking that no script
    // asks any more.
    m_external.m_asked.clear();
    m_pMain->RunAdContentScript(FrameOf(pView));
    EXPECT_TRUE(m_external.m_asked.empty());
}

TEST_F(PageScriptsTest, RelativeAddressesResolveAgainstTheDocumentAsABrowserDoes)
{
    // Stand-ins for the document and its elements, whose addresses come as
    // written, as some elements of the system control give them.
    CTestHtmlView* pView = Open("/start.html");
    // The page only supplies a script engine. The function under test gets a made-up document and
    // external object as its arguments.
    ASSERT_NE(pView, nullptr);
    std::string script = "var asked = [];\n"
                         "function el(src) { return { src: src }; }\n"
                         "var doc = { URL: 'http://h.test:81/a/b/page.html?q=x/y#frag',\n"
                         "  getElementsByTagName: function (tag) {\n"
                         "    if (tag != 'img') return [];\n"
                         "    return [el('x.gif'), el('/root.gif'), el('//other.test/o.gif'), el('data:,a/b'),\n"
                         "            el('?v=1/2'), el('#top'), el('../up/./p.gif'), el('../../../z.gif'),\n"
                         "            el('HTTPS://S.test/s.gif'), el('c/')]; } };\n"
                         "var ext = { pbIsAdContent: function (u) { asked.push(u); return false; } };\n"
                         "(" + std::string((LPCTSTR)AdContentScriptFunctionText()) + ")(doc, ext, '');\n"
                         "document.title = asked.join(' ');";
    ASSERT_HRESULT_SUCCEEDED(Exec(pView, script.c_str()));
    // None of the addresses holds a blank, so the joined title shows each one and the order.
    // "#top" keeps the query and replaces only the fragment, while "?v=1/2" drops both. An address
    // with a scheme of its own stays as written, capitals included.
    EXPECT_EQ(Title(pView), "http://h.test:81/a/b/x.gif http://h.test:81/root.gif http://other.test/o.gif "
                            "data:,a/b http://h.test:81/a/b/page.html?v=1/2 "
                            "http://h.test:81/a/b/page.html?q=x/y#top http://h.test:81/a/up/p.gif "
                            "http://h.test:81/z.gif HTTPS://S.test/s.gif http://h.test:81/a/b/c/");
}

// ---- the image-reload script ----------------------------------------------------------------

TEST_F(PageScriptsTest, ImagesThatDidNotLoadAreAskedForOnceMoreAndNothingElseIs)
{
    // The server is shared between tests, so older requests have to go before anything is counted.
    s_server->ClearRequests();
    CTestHtmlView* pView = Open("/scripts/reload.html");
    ASSERT_NE(pView, nullptr);
    // The baseline: loading the page asked for the missing picture once, so a second request can
    // only come from the script.
    ASSERT_EQ(Hits(*s_server, "/scripts/missing.gif"), 1u);
    m_pMain->RunReloadImagesScript(FrameOf(pView));
    EXPECT_TRUE(PumpUntil([&] { return Hits(*s_server, "/scripts/missing.gif") == 2; }));
    // A last request after the script's: what the script asked for is in by then.
    ASSERT_HRESULT_SUCCEEDED(Exec(pView, "document.images[1].src = '/third.html';"));
    // Once this later request has arrived, the counts below can be trusted to hold what the script
    // caused. Checking them earlier could miss a request still on its way.
    EXPECT_TRUE(PumpUntil([&] { return Hits(*s_server, "/third.html") == 1; }));
    EXPECT_EQ(Hits(*s_server, "/pic.gif"), 1u);
    EXPECT_EQ(Hits(*s_server, "/scripts/reload.html"), 1u) << "an empty src asks for nothing";
    // Counted again after the last request: exactly one retry, with no third attempt for a picture
    // that fails again.
    EXPECT_EQ(Hits(*s_server, "/scripts/missing.gif"), 2u);
    EXPECT_EQ(RunErrors(), 0u);
}

TEST_F(PageScriptsTest, ThePagesOwnErrorHandlerStaysAndTheScriptsKeepTheirErrors)
{
    CTestHtmlView* pView = Open("/scripts/onerror.html");
    ASSERT_NE(pView, nullptr);
    // The external object fails on its first question, inside the ad script.
    m_external.m_isAd = HasAds;
    // The first question about pic.gif fails inside the ad script, so the script has to catch the
    // error itself to get as far as the embed.
    m_external.m_failOn = "pic.gif";
    m_pMain->m_bKillBlank = TRUE;
    m_pMain->BuildAdContentScript();
    m_pMain->RunAdContentScript(FrameOf(pView));
    m_pMain->RunReloadImagesScript(FrameOf(pView));
    // Set directly, without loading a file. The undefined function gives an error while the script
    // runs, not a syntax error.
    g_strFlyingScript = "undefinedFunction();";
    g_strFlyingScriptLanguage = "javascript";
    m_pMain->RunFlyingFilter(FrameOf(pView));
    EXPECT_EQ(Elements(pView, "EMBED").size(), 0u) << "the ad script went on after the failed question";
    // The page's handler counts the errors it sees. The failed question in the ad script would
    // have made this 2 if it had got out.
    EXPECT_EQ(Title(pView), "page handler 1") << "only the floating-ad script's own error reached the page";

    ASSERT_HRESULT_SUCCEEDED(Exec(pView, "setTimeout(function () { nosuch(); }, 1);"));
    // The error comes from a timer, so messages have to be pumped first. The count going from 1 to
    // 2 shows that the page's own handler is still installed after the three scripts.
    EXPECT_TRUE(PumpUntil([&] { return Title(pView) == "page handler 2"; }));
    EXPECT_EQ(RunErrors(), 0u);
}

// ---- script blocks in pages -----------------------------------------------------------------

TEST_F(PageScriptsTest, RunScriptRunsInTheActivePageOrWithCtrlShiftInEveryPageLastFirst)
{
    CTestHtmlView* pViews[3] = {Open("/start.html"), Open("/second.html"), Open("/third.html")};
    for (CTestHtmlView* pView : pViews)
        ASSERT_NE(pView, nullptr);
    // The middle page is made active, so neither the first nor the last page opened can pass for
    // the active one by chance.
    m_pMain->MDIActivate(FrameOf(pViews[1]));
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), FrameOf(pViews[1]));
    // The script reports the address of the page it runs in, so m_asked lists which pages ran it
    // and in what order.
    const char kBlock[] = "<script language=\"JavaScript\">window.external.pbIsAdContent(document.URL)</script>";

    BYTE keys[256];
    ::GetKeyboardState(keys);
    // Only these two keys are changed, so only they need to be put back after the loop.
    BYTE savedControl = keys[VK_CONTROL], savedShift = keys[VK_SHIFT];
    struct {
        bool bControl, bShift;
        std::vector<std::string> asked;
    } const cases[] = {
        {true, true, {Url("/third.html"), Url("/second.html"), Url("/start.html")}},
        {true, false, {Url("/second.html")}},
        {false, true, {Url("/second.html")}},
        {false, false, {Url("/second.html")}},
    };
    for (const auto& c : cases) {
        // The high bit of a key's byte means that it is held down. SetKeyboardState changes this
        // thread's table, so no real key presses are needed.
        keys[VK_CONTROL] = c.bControl ? 0x80 : 0;
        keys[VK_SHIFT] = c.bShift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        m_external.m_asked.clear();
        // Only both keys together reach every page, from the last one opened to the first. With
        // one key or none, just the active second page runs the block.
        m_pMain->RunScript(kBlock);
        EXPECT_EQ(m_external.m_asked, c.asked) << c.bControl << c.bShift;
    }
    keys[VK_CONTROL] = savedControl;
    keys[VK_SHIFT] = savedShift;
    ::SetKeyboardState(keys);

    m_external.m_asked.clear();
    // The frame is given by the caller, so the third page runs the block although the second one
    // is active.
    m_pMain->RunScriptInFrame(kBlock, FrameOf(pViews[2]));
    EXPECT_EQ(m_external.m_asked, std::vector<std::string>{Url("/third.html")});
    m_pMain->RunScriptInFrame(kBlock, nullptr);
    // The list was not cleared after the call before, so it still holds that one entry and nothing
    // was added.
    EXPECT_EQ(m_external.m_asked.size(), 1u) << "no frame, nothing runs";
}

TEST_F(PageScriptsTest, AFailedScriptIsAStatusTextOnlyOutsideTheBuiltinScripts)
{
    CTestHtmlView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    // RunErrors counts in this list, so it is emptied before each part.
    m_pMain->m_pageCalls.clear();
    m_pMain->RunScriptInFrame("<script language=javascript>this is not a script(</script>", FrameOf(pView));
    EXPECT_EQ(RunErrors(), 1u);

    // The same broken text now runs as the floating-ad script. Its failure must not give a status
    // text.
    m_pMain->m_pageCalls.clear();
    g_strFlyingScript = "this is not a script(";
    g_strFlyingScriptLanguage = "javascript";
    m_pMain->RunFlyingFilter(FrameOf(pView));
    EXPECT_EQ(RunErrors(), 0u);
    // Reporting has to be on again after the run, or the failures of later scripts would go
    // unnoticed.
    EXPECT_TRUE(m_pMain->m_bReportScriptError);
    // The language is passed on as it was found.
    m_pMain->RunScriptInFrame("<script language=VBScript>document.title = UCase(\"vb\") & \"!\"</script>",
                              FrameOf(pView));
    // UCase and the & joining are VBScript, so this title can only come from a script that ran in
    // that language.
    EXPECT_EQ(Title(pView), "VB!");
    EXPECT_EQ(RunErrors(), 0u);
}

// A window whose script execution records what it was handed and what the
// view's last-button marker held meanwhile, as the system control's would
// be called: that control loads no page here.
class CRecordingWindow : public IPageWindow {
public:
    // Not owned. It must be set before the first ExecScript, which reads the marker through it.
    CFixedHtmlView* pView = nullptr;
    HRESULT hrResult = S_OK;
    std::vector<std::string> calls;
    // Notes the marker during the call, because the view has changed it again by the time the test
    // looks. An entry reads like "jscript: window.open('x.html') (marker 2)".
    HRESULT ExecScript(LPCTSTR code, LPCTSTR language) override
    {
        calls.push_back(std::string(language) + ": " + code + " (marker " + std::to_string(pView->m_nLastButton) +
                        ")");
        return hrResult;
    }
    HRESULT ScrollBy(long, long) override { return E_NOTIMPL; }
    long GetHistoryLength() override { return 0; }
};

// Hands the recording window out as the document's; every other call goes
// to the page's own engine.
class CWindowSwapDocument : public IPageDocument {
public:
    CWindowSwapDocument(PagePtr<IPageDocument> pReal, PagePtr<IPageWindow> pWindow)
        : m_pReal(std::move(pReal)), m_pWindow(std::move(pWindow)) {}
    CString GetTitle() override { return m_pReal->GetTitle(); }
    CString GetURL() override { return m_pReal->GetURL(); }
    CString GetCharset() override { return m_pReal->GetCharset(); }
    HRESULT SetCharset(LPCTSTR c) override { return m_pReal->SetCharset(c); }
    CString GetProtocol() override { return m_pReal->GetProtocol(); }
    PagePtr<IPageElement> GetBody() override { return m_pReal->GetBody(); }
    PagePtr<IPageElement> GetActiveElement() override { return m_pReal->GetActiveElement(); }
    PagePtr<IPageElement> ElementFromPoint(long x, long y) override { return m_pReal->ElementFromPoint(x, y); }
    PagePtr<IPageElementCollection> GetLinks() override { return m_pReal->GetLinks(); }
    PagePtr<IPageElementCollection> GetImages() override { return m_pReal->GetImages(); }
    PagePtr<IPageElementCollection> GetAll() override { return m_pReal->GetAll(); }
    PagePtr<IPageSelection> GetSelection() override { return m_pReal->GetSelection(); }
    // The one call that is not passed on: it returns the recording window, so scripts sent through
    // this document do not reach the real page.
    PagePtr<IPageWindow> GetParentWindow() override { return m_pWindow; }
    HRESULT Save(LPCTSTR f) override { return m_pReal->Save(f); }
    HRESULT Exec(const GUID* g, DWORD id, DWORD opt, VARIANT* in, VARIANT* out) override
    {
        return m_pReal->Exec(g, id, opt, in, out);
    }
    HRESULT OnAmbientPropertyChange(long id) override { return m_pReal->OnAmbientPropertyChange(id); }

private:
    PagePtr<IPageDocument> m_pReal;
    PagePtr<IPageWindow> m_pWindow;
};

// Stands between the view and its real browser. It passes calls on except Create and Destroy,
// which do nothing here, so the page's browser is neither made nor ended through it. GetDocument
// wraps what it returns.
class CWindowSwapBrowser : public IPageBrowser {
public:
    CWindowSwapBrowser(IPageBrowser* pReal, PagePtr<IPageWindow> pWindow) : m_pReal(pReal), m_pWindow(pWindow) {}
    BOOL Create(HWND, UINT, const RECT&, IPageEvents*, IPageHost*) override { return FALSE; }
    void Destroy() override {}
    HWND GetWindow() const override { return m_pReal->GetWindow(); }
    void MoveWindow(const RECT& rc) override { m_pReal->MoveWindow(rc); }
    void Focus() override { m_pReal->Focus(); }
    BOOL TranslateAccelerator(MSG* pMsg) override { return m_pReal->TranslateAccelerator(pMsg); }
    HRESULT Navigate2(LPCTSTR u, DWORD f, LPCTSTR t, const BYTE* p, DWORD n, LPCTSTR h) override
    {
        return m_pReal->Navigate2(u, f, t, p, n, h);
    }
    HRESULT GoHome() override { return m_pReal->GoHome(); }
    HRESULT GoBack() override { return m_pReal->GoBack(); }
    HRESULT GoForward() override { return m_pReal->GoForward(); }
    HRESULT Stop() override { return m_pReal->Stop(); }
    HRESULT Refresh2(int level) override { return m_pReal->Refresh2(level); }
    CString GetLocationURL() override { return m_pReal->GetLocationURL(); }
    CString GetLocationName() override { return m_pReal->GetLocationName(); }
    BOOL GetBusy() override { return m_pReal->GetBusy(); }
    // Wraps the document afresh on each call, so it follows the real browser when the page
    // changes. No document stays no document.
    PagePtr<IPageDocument> GetDocument() override
    {
        PagePtr<IPageDocument> pReal = m_pReal->GetDocument();
        return pReal ? std::make_shared<CWindowSwapDocument>(pReal, m_pWindow) : nullptr;
    }
    IPageBrowser* GetApplication() override { return m_pReal->GetApplication(); }
    long GetWidth() override { return m_pReal->GetWidth(); }
    long GetHeight() override { return m_pReal->GetHeight(); }
    HRESULT SetWidth(long cx) override { return m_pReal->SetWidth(cx); }
    HRESULT SetHeight(long cy) override { return m_pReal->SetHeight(cy); }
    HRESULT ExecWB(OLECMDID id, OLECMDEXECOPT opt, VARIANT* in, VARIANT* out) override
    {
        return m_pReal->ExecWB(id, opt, in, out);
    }
    PagePtr<IPageTravelLog> GetTravelLog() override { return m_pReal->GetTravelLog(); }

private:
    // Borrowed from the view, which gets it back at the end of the test.
    IPageBrowser* m_pReal;
    PagePtr<IPageWindow> m_pWindow;
};

TEST_F(PageScriptsTest, ExecScriptHandsTheWindowBothTextsWhileTheMarkerSaysNoButton)
{
    CTestHtmlView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    auto pWindow = std::make_shared<CRecordingWindow>();
    pWindow->pView = pView;
    IPageBrowser* pReal = pView->m_pBrowserApp;
    CWindowSwapBrowser swap(pReal, pWindow);
    pView->m_pBrowserApp = &swap;

    // Neither the 2 expected during the script nor the 0 expected after it, so both changes can be
    // seen.
    pView->m_nLastButton = 1;
    m_pMain->BuildAdContentScript();
    m_pMain->m_pageCalls.clear();
    m_pMain->RunScriptInFrame("<script language=\"JScript\">window.open('x.html')</script>", FrameOf(pView));
    EXPECT_EQ(pView->m_nLastButton, 0);
    // From here on the window reports failure. Two scripts follow, a user's block and the ad
    // script, and only the first may give a status text.
    pWindow->hrResult = E_FAIL;
    m_pMain->RunScriptInFrame("<script language=vbscript>MsgBox 1</script>", FrameOf(pView));
    m_pMain->RunAdContentScript(FrameOf(pView));
    pView->m_pBrowserApp = pReal;

    // Checked after the real browser is back, because a failed assertion leaves the test at once.
    ASSERT_EQ(pWindow->calls.size(), 3u);
    EXPECT_EQ(pWindow->calls[0], "jscript: window.open('x.html') (marker 2)");
    EXPECT_EQ(pWindow->calls[1], "vbscript: MsgBox 1 (marker 2)");
    // The 13 characters are "javascript: (", the language in front and then the bracket that opens
    // the script's function. The rest of the text is left open.
    EXPECT_EQ(pWindow->calls[2].compare(0, 13, "javascript: ("), 0) << pWindow->calls[2];
    EXPECT_EQ(pView->m_nLastButton, 0);
    EXPECT_EQ(RunErrors(), 1u) << "the ad script's failure is not told";
}

// ---- KillFlying.htm -------------------------------------------------------------------------

class FlyingScriptTest : public PageScriptsTest {
protected:
    // Points the program's folder at an empty temporary one, so the tests can write or leave out
    // KillFlying.htm without touching the real file. The path ends in a backslash, as the folder
    // name is put straight in front of the rest.
    void SetUp() override
    {
        PageScriptsTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvflying", m_folder));
        ::CreateDirectoryA((m_folder + "\\Resource").c_str(), nullptr);
        m_strOldAppDir = theApp.m_strAppDir;
        theApp.m_strAppDir = (m_folder + "\\").c_str();
        m_bUseFlyingFilter = m_pMain->m_bUseFlyingFilter;
    }
    // The file goes before the folders, because a folder can only be removed when it is empty. The
    // program's folder and the filter setting are put back before the base class tears down.
    void TearDown() override
    {
        ::DeleteFileA(File().c_str());
        ::RemoveDirectoryA((m_folder + "\\Resource").c_str());
        ::RemoveDirectoryA(m_folder.c_str());
        theApp.m_strAppDir = m_strOldAppDir;
        m_pMain->m_bUseFlyingFilter = m_bUseFlyingFilter;
        PageScriptsTest::TearDown();
    }
    std::string File() const { return m_folder + "\\Resource\\KillFlying.htm"; }
    void Write(const std::string& text) const
    {
        // Binary, so that line ends are not translated and the length on disk is that of the text,
        // which matters for the 40-character limit. The stream closes on return, before Load reads
        // the file.
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Loads the file and answers its message box: the box's text, "" when none came.
    std::string Load()
    {
        std::string text;
        HWND hMain = m_pMain->m_hWnd;
        HWND hBox = nullptr;
        CModalScript script;
        // The message box blocks LoadFlyingFilterScript until it is answered, so the script that
        // waits for it and presses OK has to be started before that call. The text is read first,
        // since the click closes the box.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        text = CModalScript::ItemText(hBox, 0xFFFF);
                        CModalScript::Click(hBox, IDOK);
                    });
        script.Start(3000);
        // The filter starts switched on and both texts start as "old", so a refused file has to
        // clear all three and an accepted one has to replace the texts.
        m_pMain->m_bUseFlyingFilter = TRUE;
        g_strFlyingScript = "old";
        g_strFlyingScriptLanguage = "old";
        m_pMain->LoadFlyingFilterScript();
        return text;
    }

    std::string m_folder;
    CString m_strOldAppDir;
    BOOL m_bUseFlyingFilter = FALSE;
};

TEST_F(FlyingScriptTest, AMissingShortOrBrokenFileTurnsTheFilterOffWithItsMessage)
{
    // The second text has 39 characters, one too few, and is reported like a missing file. Sixty
    // letters are long enough but hold no script block. The last one has 47 characters and an
    // empty body, which is refused, while a body of 20 blanks is accepted, as is the closing tag
    // in capitals.
    const struct {
        bool bWrite;
        std::string text;
        std::string message;
    } cases[] = {
        {false, "", "Not find " + File()},
        {true, "   <script language=vbscript>x</script>", "Not find " + File()},  // 39
        {true, std::string(60, 'x'), "Script content error !"},
        {true, "<script language=javascript>" + std::string(20, ' ') + "</SCRIPT>", ""},  // a body of blanks
        {true, "<script language=javascript></script>" + std::string(10, ' '), "Script content error !"},
    };
    for (const auto& c : cases) {
        ::DeleteFileA(File().c_str());
        if (c.bWrite)
            Write(c.text);
        EXPECT_EQ(Load(), c.message) << c.text;
        // No message means that the file was accepted. Then the filter stays on and both texts are
        // filled, otherwise all three are cleared.
        bool bTaken = c.message.empty();
        EXPECT_EQ(m_pMain->m_bUseFlyingFilter != FALSE, bTaken) << c.text;
        EXPECT_EQ(g_strFlyingScriptLanguage.IsEmpty(), !bTaken) << c.text;
        EXPECT_EQ(g_strFlyingScript.IsEmpty(), !bTaken) << c.text;
    }
}

TEST_F(FlyingScriptTest, FortyCharactersAreEnoughAndTheBlockRunsInThePage)
{
    // The opening tag has 28 characters, the call 3 and the closing tag 9, which makes the 40 that
    // just suffice.
    std::string text = "<script language=JavaScript>T()</script>";
    ASSERT_EQ(text.size(), 40u);
    Write(text);
    EXPECT_EQ(Load(), "");
    EXPECT_TRUE(m_pMain->m_bUseFlyingFilter);
    // The file says "JavaScript", so the language is stored in lower case.
    EXPECT_STREQ(g_strFlyingScriptLanguage, "javascript");
    std::string thirtyNine = text.substr(1);
    Write(thirtyNine);
    EXPECT_EQ(Load(), "Not find " + File());

    // The file the program ships, on a page with one floating layer of each
    // kind, one layer of the site's own picture and one layer that is not floating.
    std::ifstream shipped(KORVALO_TEST_DATA "/../../data/Resource/KillFlying.htm", std::ios::binary);
    // Stops here when the shipped file cannot be opened, as the checks below would otherwise run
    // on an empty text.
    ASSERT_TRUE(shipped.good());
    Write(std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
    EXPECT_EQ(Load(), "");
    ASSERT_TRUE(m_pMain->m_bUseFlyingFilter);
    std::string port = std::to_string(s_server->Port());
    CTestHttpResponse page;
    page.body = "<html><head><title>Layers</title></head><body>"
                "<div id=f1 style=\"position: absolute; left: 10px\"><iframe src=\"about:blank\"></iframe></div>"
                "<div id=f2 style=\"POSITION:fixed\"><p><embed src=\"/m.swf\"></p></div>"
                "<div id=f3 style=\"position:absolute\"><object></object></div>"
                "<div id=f4 style=\"position:absolute\"><img src=\"http://localhost:" + port + "/pic.gif\"></div>"
                "<iframe id=f5 style=\"position:absolute\" src=\"about:blank\"></iframe>"
                "<div id=k1 style=\"position:absolute\"><img src=\"/pic.gif\"></div>"
                "<div id=k2><iframe src=\"about:blank\"></iframe></div>"
                "<div id=k3 style=\"position:relative\"><embed src=\"/m.swf\"></div>"
                "</body></html>";
    s_server->SetResponse("/scripts/layers.html", page);
    CTestHtmlView* pView = Open("/scripts/layers.html");
    ASSERT_NE(pView, nullptr);
    m_pMain->RunFlyingFilter(FrameOf(pView));
    // Collects only elements that have an id, so the inner frames do not count. IFRAME is searched
    // as well because f5 is itself a floating frame.
    std::vector<std::string> ids;
    for (const char* tag : {"DIV", "IFRAME"})
        for (const PagePtr<IPageElement>& p : Elements(pView, tag))
            if (!Text(p->GetAttribute("id")).empty())
                ids.push_back(Text(p->GetAttribute("id")));
    // All five f layers are gone, including f2 with its style in capitals and its embed one level
    // deeper. k2 has no position and k3 a relative one, so neither counts as floating.
    EXPECT_EQ(ids, (std::vector<std::string>{"k1", "k2", "k3"}));
}
