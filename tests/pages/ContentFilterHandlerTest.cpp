// The content-filter protocol handler: its decisions at Start with a fake
// sink and bind info, the question a dialog request waits for, Read, and
// the whole path through URL monikers to the loopback server.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/KorvaloNSHandle.h"
#include "app/PellbrookApp.h"
#include "engine/PageEngineProxy.h"
#include "engine/PageLoader.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/core/FilterRequest.h"
#include "res/resource.h"
#include "support/InternetSettings.h"
#include "app/AppMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Built from pointer and length, because a picture's bytes may hold zeros and a plain C string
// would end at the first one.
const std::string kBlank((const char*)g_abBlankGif, BLANK_GIF_SIZE);

// Records what a handler reports. Never deleted: the system's handler may
// still call it from its own threads after a test has moved on.
class CFakeSink : public IInternetProtocolSink {
public:
    // Answers for IUnknown and the sink interface alone, and clears the out pointer on refusal as
    // COM requires. It takes no reference, since the counts below are constants.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolSink)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts: the object's life does not depend on references, so the same class serves
    // on the heap in some tests and on the stack in another.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(Switch)(PROTOCOLDATA*) override { return S_OK; }
    // Keeps the cache file name and drops the other status codes. The text is copied because the
    // caller owns it for the length of the call.
    STDMETHOD(ReportProgress)(ULONG ulStatusCode, LPCWSTR szStatusText) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ulStatusCode == BINDSTATUS_CACHEFILENAMEAVAILABLE && szStatusText)
            m_cacheFile = std::wstring(szStatusText);
        return S_OK;
    }
    // Each call is kept as its own entry, so a test can assert how many times data was announced
    // as well as what was announced.
    STDMETHOD(ReportData)(DWORD grfBSCF, ULONG ulProgress, ULONG ulProgressMax) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data.push_back({grfBSCF, ulProgress, ulProgressMax});
        return S_OK;
    }
    // The Win32 error and the text are ignored. Results are collected in a list, so a request that
    // reported its end twice would show two entries.
    STDMETHOD(ReportResult)(HRESULT hrResult, DWORD, LPCWSTR) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(hrResult);
        return S_OK;
    }
    struct Data {
        DWORD grfBSCF;
        ULONG ulProgress, ulProgressMax;
    };
    // The three report methods take this lock before they touch the fields below, as their calls
    // can come from different threads.
    std::mutex m_mutex;
    std::wstring m_cacheFile;
    std::vector<Data> m_data;
    std::vector<HRESULT> m_results;
};

// Hands the handler the bind flags a test wants to try, and remembers the structure sizes it was
// asked with.
class CFakeBindInfo : public IInternetBindInfo {
public:
    explicit CFakeBindInfo(DWORD dwFlags) : m_dwFlags(dwFlags) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetBindInfo)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // The incoming cbSize decides how many bytes are cleared, so the caller must set it before the
    // call. It is saved first and put back afterwards, because the memset wipes that member along
    // with the rest.
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) override
    {
        m_cbSizes.push_back(pbindinfo->cbSize);
        *grfBINDF = m_dwFlags;
        DWORD cb = pbindinfo->cbSize;
        memset(pbindinfo, 0, cb);
        pbindinfo->cbSize = cb;
        return S_OK;
    }
    // No strings are on offer, so the handler has to work from the address and the flags alone.
    STDMETHOD(GetBindString)(ULONG, LPOLESTR*, ULONG, ULONG*) override { return E_NOTIMPL; }
    DWORD m_dwFlags;
    // The cbSize of each GetBindInfo call in order; the decision test checks the first entry
    // against the full size of BINDINFO.
    std::vector<DWORD> m_cbSizes;
};

// The clock the view sees, in ticks. It moves only when a test sets it, so the age of a click is
// exact and does not depend on how fast the test runs.
LARGE_INTEGER g_now;
LARGE_INTEGER FakeNow()
{
    return g_now;
}
// A thousand ticks to the second, which makes one tick a millisecond. The click times in the
// decision test are multiplied by 1000 for this reason.
LARGE_INTEGER FakeFrequency()
{
    LARGE_INTEGER li;
    li.QuadPart = 1000;
    return li;
}
// Takes the place of the view's sound hook so that a test run stays silent.
void NoSound(LPCTSTR) {}

// Reads until a call fails or delivers no bytes. S_FALSE counts as success here, so a short last
// piece that comes with it is still appended. The stream remains the caller's to release.
std::string ReadStream(IStream* pStream)
{
    std::string bytes;
    char buffer[256];
    ULONG n = 0;
    while (SUCCEEDED(pStream->Read(buffer, sizeof(buffer), &n)) && n > 0)
        bytes.append(buffer, n);
    return bytes;
}

// Opened as binary so that line-end bytes in a picture are not translated. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the result during the callback and raises the flag last. Tests pump messages until the
// flag is set and then read the copy.
class CLoadSink : public IPageLoadSink {
public:
    void OnLoadDone(CPageLoader*, const CPageLoadResult& result) override
    {
        m_result = result;
        m_bDone = true;
    }
    CPageLoadResult m_result;
    bool m_bDone = false;
};

// Every test starts with both filters on, a stopped clock, fixed lists and no sound. SetUp saves
// the view's static hooks and TearDown puts them back, because they would otherwise stay changed
// for suites that run later in the same process.
class ContentFilterHandlerTest : public PageTestSuite {
protected:
    static void SetUpTestSuite()
    {
        PageTestSuite::SetUpTestSuite();
        // The class object as the program's start registers it; no /RegServer ran.
        ASSERT_TRUE(theApp.InitATL());
    }
    // Undoes the set-up from the outside in: with both filters off, RegisterFilterNameSpace takes
    // the handler out of the Internet session, and after that the class objects are withdrawn. The
    // null checks let this run even when the set-up did not get that far.
    static void TearDownTestSuite()
    {
        if (CMainFrame* pMain = HtmlViewTestHost::MainFrame()) {
            pMain->m_bUseUrlFilter = pMain->m_bUseDialogFilter = FALSE;
            pMain->RegisterFilterNameSpace();
        }
        if (CComModule* pModule = GetComModule()) {
            // The class objects are revoked while the module is still alive, since Term ends the
            // module that registered them.
            pModule->RevokeClassObjects();
            pModule->Term();
        }
        PageTestSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // The hooks are saved before the fakes go in; saving them later would make TearDown
        // restore the fakes.
        m_pfnOldNow = CPellbrookView::s_pfnNow;
        m_pfnOldFrequency = CPellbrookView::s_pfnFrequency;
        m_pfnOldSound = CPellbrookView::s_pfnPlaySound;
        CPellbrookView::s_pfnNow = FakeNow;
        CPellbrookView::s_pfnFrequency = FakeFrequency;
        CPellbrookView::s_pfnPlaySound = NoSound;
        // 100 seconds on the fake clock. It is large enough that a click three seconds ago gives
        // 97000, well clear of zero, which stands for no click.
        g_now.QuadPart = 100000;
        m_pMain->m_bUseDialogFilter = TRUE;
        m_pMain->m_bUseUrlFilter = TRUE;
        m_pMain->m_bNotFilterClickDialog = TRUE;
        m_pMain->m_bNotConfirmPopupFilter = TRUE;
        // Lies between the two click ages of the decision test: a click 0.5 seconds ago is inside
        // the bound and one 3.0 seconds ago is outside.
        m_pMain->m_dPopupBound = 1.2;
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_strNavigateUrl = "http://site/page.html?ad=http://ad/in.html";
        m_pMain->m_listPopFilter.RemoveAll();
        m_pMain->m_listPopUnFilter.RemoveAll();
        m_pMain->m_listPopUnFilter.AddTail("http://friend/*");
        // One wildcard pattern, one exact address and one exception. An address with banner-ok in
        // it matches both lists, which shows that the exception wins.
        SetContentFilter({"*banner*", "http://ads.example/"}, {"*banner-ok*"});
    }
    void TearDown() override
    {
        CPellbrookView::s_pfnNow = m_pfnOldNow;
        CPellbrookView::s_pfnFrequency = m_pfnOldFrequency;
        CPellbrookView::s_pfnPlaySound = m_pfnOldSound;
        m_pMain->m_listPopUnFilter.RemoveAll();
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_bNotConfirmPopupFilter = TRUE;
        // A proxy set by a test is cleared here too, so a test that stops at a failed assertion
        // does not hand its proxy to the next one.
        SetPageEngineProxy("", "");
        SetContentFilter({}, {});
        PageTestSuite::TearDown();
    }

    // Replaces both lists and compiles them at once. The lists take effect through the compile
    // step: while the dirty flag is set a matching address passes unfiltered, as the row "lists
    // not compiled" shows.
    void SetContentFilter(std::vector<const char*> filter, std::vector<const char*> unfilter)
    {
        m_pMain->m_arrUrlFilter.RemoveAll();
        m_pMain->m_arrUrlUnFilter.RemoveAll();
        for (const char* p : filter)
            m_pMain->m_arrUrlFilter.Add(p);
        for (const char* p : unfilter)
            m_pMain->m_arrUrlUnFilter.Add(p);
        m_pMain->m_bUrlFilterDirty = TRUE;
        m_pMain->CompileUrlFilters();
    }

    // CreateInstance makes the object with a count of zero, so the AddRef here is the caller's
    // reference. The caller ends it with Release; null means the object could not be made.
    static CKorvaloNSHandle* NewHandler()
    {
        CComObject<CKorvaloNSHandle>* p = nullptr;
        if (FAILED(CComObject<CKorvaloNSHandle>::CreateInstance(&p)))
            return nullptr;
        p->AddRef();
        return p;
    }

    // The view's real hooks, held from SetUp to TearDown.
    LARGE_INTEGER (*m_pfnOldNow)() = nullptr;
    LARGE_INTEGER (*m_pfnOldFrequency)() = nullptr;
    void (*m_pfnOldSound)(LPCTSTR) = nullptr;
};

// What can be seen of a decision from outside. Refused ends the request with S_OK, no data and a
// record in m_filtered; Blank delivers the empty picture; Passed is what remains, the request
// being left to the system's handler.
enum class Outcome { Refused, Blank, Passed };

// Gives failure messages a word in place of a number. The test wraps one side in std::string so
// that the texts are compared and not the pointers.
const char* Name(Outcome o)
{
    return o == Outcome::Refused ? "refused" : o == Outcome::Blank ? "blank" : "passed";
}

// Runs the handler's Start once per row and works out the decision from what the sink and the main
// frame recorded. The main frame's flags are set anew for each row, so the rows do not depend on
// their order.
TEST_F(ContentFilterHandlerTest, StartDecidesEachRequestAtOnce)
{
    // A real page is needed because the time of the last click is kept in its view, and the click
    // rows write to it.
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    // Opening goes on through messages, so the test waits until the tab is there and selected, and
    // then until the page is no longer busy.
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->m_nTabCount == 1 && m_pMain->GetSelectedTab() == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return !pFrame->m_pView->GetBusy(); }));
    // Set again after the page has been opened, so that the row "inside the last navigation" finds
    // this value whatever the opening did to it.
    m_pMain->m_strNavigateUrl = "http://site/page.html?ad=http://ad/in.html";
    // The dialog filter wants exactly this set of flags. The second and third rows take one bit
    // away and add one, and both requests pass.
    const DWORD kDialog = 0x100083;
    // A loopback address, so a request that is let through stays on this machine.
    const char kAd[] = "http://127.0.0.1:1/ad.html";
    struct Case {
        const char* label;
        DWORD flags;
        const char* url;
        BOOL bDialogFilter, bUrlFilter, bDirty, bNotFilterClick;
        double dClickAgo;  // seconds; 0: no click recorded
        Outcome expected;
    } const cases[] = {
        {"dialog request", kDialog, kAd, TRUE, TRUE, FALSE, TRUE, 0, Outcome::Refused},
        {"one bit less", kDialog & ~BINDF_PULLDATA, kAd, TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"one bit more", kDialog | BINDF_NO_UI, kAd, TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"dialog filter off", kDialog, kAd, FALSE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"inside the last navigation", kDialog, "http://ad/in.html", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"style sheet", kDialog, "http://127.0.0.1:1/t.xsl", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"behaviour", kDialog, "http://127.0.0.1:1/b.htc", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"capital style sheet", kDialog, "http://127.0.0.1:1/t.XSL", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Refused},
        {"popup exception", kDialog, "http://friend/d.html", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Passed},
        {"just clicked", kDialog, kAd, TRUE, TRUE, FALSE, TRUE, 0.5, Outcome::Passed},
        {"clicked, clicks not spared", kDialog, kAd, TRUE, TRUE, FALSE, FALSE, 0.5, Outcome::Refused},
        {"clicked long ago", kDialog, kAd, TRUE, TRUE, FALSE, TRUE, 3.0, Outcome::Refused},
        {"filtered, capitals", BINDF_ASYNCHRONOUS, "http://127.0.0.1:1/BANNER.gif", TRUE, TRUE, FALSE, TRUE, 0,
         Outcome::Blank},
        {"filtered exact", BINDF_ASYNCHRONOUS, "http://ads.example/", TRUE, TRUE, FALSE, TRUE, 0, Outcome::Blank},
        {"filter exception", BINDF_ASYNCHRONOUS, "http://127.0.0.1:1/banner-ok.gif", TRUE, TRUE, FALSE, TRUE, 0,
         Outcome::Passed},
        {"content filter off", BINDF_ASYNCHRONOUS, "http://127.0.0.1:1/banner.gif", TRUE, FALSE, FALSE, TRUE, 0,
         Outcome::Passed},
        {"lists not compiled", BINDF_ASYNCHRONOUS, "http://127.0.0.1:1/banner.gif", TRUE, TRUE, TRUE, TRUE, 0,
         Outcome::Passed},
        {"dialog of a filtered address", kDialog, "http://127.0.0.1:1/banner.html", TRUE, TRUE, FALSE, TRUE, 0,
         Outcome::Refused},
        {"spared dialog of a filtered address", kDialog, "http://127.0.0.1:1/banner.htc", TRUE, TRUE, FALSE, TRUE,
         0, Outcome::Blank},
    };
    for (const Case& c : cases) {
        m_pMain->m_bUseDialogFilter = c.bDialogFilter;
        m_pMain->m_bUseUrlFilter = c.bUrlFilter;
        m_pMain->m_bUrlFilterDirty = c.bDirty;
        m_pMain->m_bNotFilterClickDialog = c.bNotFilterClick;
        // Turns an age in seconds into a tick: 0.5 gives 100000 - 500 = 99500 and 3.0 gives 97000.
        // Zero is stored as it is and means that no click was recorded.
        pFrame->m_pView->m_liLastClick.QuadPart = c.dClickAgo > 0 ? g_now.QuadPart - (LONGLONG)(c.dClickAgo * 1000) : 0;
        // Both records are cleared per row, since the checks below expect exactly one refusal or
        // none.
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_filtered.clear();

        CFakeSink* pSink = new CFakeSink;
        CFakeBindInfo* pBindInfo = new CFakeBindInfo(c.flags);
        CKorvaloNSHandle* pHandler = NewHandler();
        ASSERT_NE(pHandler, nullptr);
        // Widening character by character is enough because the addresses in the table are plain
        // ASCII.
        std::wstring url(c.url, c.url + strlen(c.url));
        HRESULT hr = pHandler->Start(url.c_str(), pSink, pBindInfo, 0, 0);
        // Held for the rest of the row: a request that was let through may report from the
        // system's threads, and the lists must not change while they are checked.
        std::lock_guard<std::mutex> lock(pSink->m_mutex);
        // Searches the whole list, because a request that passed may have reported an error of its
        // own by now.
        bool bOk = std::find(pSink->m_results.begin(), pSink->m_results.end(), S_OK) != pSink->m_results.end();
        // Data is looked at first, since the blank picture also ends with S_OK. Success without
        // data counts as a refusal only if the main frame recorded it; anything else, a failed
        // connection included, counts as passed.
        Outcome got = !pSink->m_data.empty() ? Outcome::Blank
                      : bOk && !m_pMain->m_filtered.empty() ? Outcome::Refused
                                                            : Outcome::Passed;
        EXPECT_EQ(Name(got), std::string(Name(c.expected))) << c.label;
        switch (c.expected) {
        case Outcome::Refused:
            EXPECT_EQ(hr, S_OK) << c.label;
            // A refused dialog leaves one pending kill behind as well as its address in
            // m_filtered.
            EXPECT_EQ(m_pMain->m_nDialogKillsPending, 1) << c.label;
            ASSERT_EQ(m_pMain->m_filtered.size(), 1u) << c.label;
            EXPECT_EQ(m_pMain->m_filtered[0], std::make_pair(std::string(c.url), 3)) << c.label;
            break;
        case Outcome::Blank:
            EXPECT_EQ(hr, S_OK) << c.label;
            ASSERT_EQ(pSink->m_data.size(), 1u) << c.label;
            // 42 bytes is the whole blank picture. Progress and maximum are equal and the
            // last-data flag is set, so the single notification announces everything there is.
            EXPECT_EQ(pSink->m_data[0].ulProgress, 42u);
            EXPECT_EQ(pSink->m_data[0].ulProgressMax, 42u);
            EXPECT_TRUE(pSink->m_data[0].grfBSCF & BSCF_LASTDATANOTIFICATION) << c.label;
            EXPECT_EQ(pSink->m_results, std::vector<HRESULT>{S_OK}) << c.label;
            EXPECT_FALSE(pSink->m_cacheFile.empty()) << c.label;
            EXPECT_EQ(m_pMain->m_nDialogKillsPending, 0) << c.label;
            EXPECT_TRUE(m_pMain->m_filtered.empty()) << "the content filter counts nothing";
            break;
        case Outcome::Passed:
            EXPECT_EQ(m_pMain->m_nDialogKillsPending, 0) << c.label;
            EXPECT_TRUE(m_pMain->m_filtered.empty()) << c.label;
            break;
        }
        // With the dialog filter on the handler has to ask for the bind flags, and it must fill in
        // cbSize before it does. With the filter off nothing is claimed about whether it asks.
        if (c.bDialogFilter) {
            ASSERT_FALSE(pBindInfo->m_cbSizes.empty()) << c.label;
            EXPECT_EQ(pBindInfo->m_cbSizes[0], (DWORD)sizeof(BINDINFO)) << c.label;
        }
        // A request that passed is still under way in the system's handler and has to be aborted
        // before Terminate. The other two outcomes have already reported their result.
        if (c.expected == Outcome::Passed)
            pHandler->Abort(E_ABORT, 0);
        pHandler->Terminate(0);
        // Gives back the reference taken in NewHandler.
        pHandler->Release();
    }
}

// Reads the 42 bytes through a ten-byte buffer, which takes four full pieces and a rest of two,
// and compares them with both the constant and the cache file the sink was told about.
TEST_F(ContentFilterHandlerTest, TheBlankPictureIsReadInPiecesAndFromItsFile)
{
    CFakeSink sink;
    CFakeBindInfo bindInfo(BINDF_ASYNCHRONOUS);
    CKorvaloNSHandle* pHandler = NewHandler();
    ASSERT_EQ(pHandler->Start(L"http://127.0.0.1:1/banner.gif", &sink, &bindInfo, 0, 0), S_OK);
    std::string got;
    HRESULT hr = S_OK;
    // Runs while Read says S_OK. The limit of ten rounds, twice what the picture needs, ends the
    // loop should the end never be reported.
    for (int i = 0; i < 10 && hr == S_OK; i++) {
        char buffer[10];
        ULONG n = 99;
        hr = pHandler->Read(buffer, sizeof(buffer), &n);
        got.append(buffer, n);
    }
    // S_FALSE is how a protocol handler says that no more data will come.
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(got, kBlank);
    char buffer[64];
    // Starts at a value that cannot be right, so the check for zero below proves that Read wrote
    // the count itself.
    ULONG n = 99;
    EXPECT_EQ(pHandler->Read(buffer, sizeof(buffer), &n), S_FALSE);
    EXPECT_EQ(n, 0u) << "nothing is handed out twice";
    std::string file(sink.m_cacheFile.begin(), sink.m_cacheFile.end());
    EXPECT_EQ(ReadBytes(file), kBlank);
    pHandler->Terminate(0);
    pHandler->Release();
}

// With confirmation on, Start returns S_OK without a decision and the question comes later from
// the message loop. The rows give both answers; after them a request is aborted before its
// question could be put.
TEST_F(ContentFilterHandlerTest, ADialogRequestWaitsForTheAnswerAskedFromTheFramesLoop)
{
    m_pMain->m_bNotConfirmPopupFilter = FALSE;
    struct Case {
        const char* url;
        int nButton;
        bool bRefused, bBlank;
    } const cases[] = {
        {"http://127.0.0.1:1/ad.html", IDOK, true, false},
        {"http://127.0.0.1:1/banner.html", IDCANCEL, false, true},  // let through to the content filter
    };
    for (const Case& c : cases) {
        m_pMain->m_nDialogKillsPending = 0;
        m_pMain->m_filtered.clear();
        CFakeSink* pSink = new CFakeSink;
        CFakeBindInfo bindInfo(0x100083);
        CKorvaloNSHandle* pHandler = NewHandler();
        std::wstring url(c.url, c.url + strlen(c.url));
        ASSERT_EQ(pHandler->Start(url.c_str(), pSink, &bindInfo, 0, 0), S_OK);
        EXPECT_TRUE(pSink->m_results.empty()) << "nothing is decided inside Start";
        EXPECT_TRUE(pHandler->IsWaitingForAnswer());
        std::string shown;
        HWND hBox = nullptr;
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        // The first function waits for a box owned by the main window, the second acts on it.
        // Click comes after the text has been read, because it closes the box.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; }, [&] {
            shown = CModalScript::ItemText(hBox, IDC_POPUP_URL);
            CModalScript::Click(hBox, c.nButton);
        });
        // Started before the pumping below: the box runs its own modal loop, so the answer has to
        // be in place before it opens.
        script.Start();
        EXPECT_TRUE(PumpUntil([&] { return !pSink->m_results.empty(); })) << c.url;
        EXPECT_EQ(shown, c.url);
        EXPECT_FALSE(pHandler->IsWaitingForAnswer());
        // Cancel lets the dialog through, which leaves no pending kill. The request then meets the
        // content filter, where banner.html matches *banner* and gets the blank picture.
        EXPECT_EQ(m_pMain->m_nDialogKillsPending, c.bRefused ? 1 : 0) << c.url;
        EXPECT_EQ(pSink->m_data.size(), c.bBlank ? 1u : 0u) << c.url;
        // Either way the request ends once and with success, so its caller never sees an error for
        // a filtered address.
        EXPECT_EQ(pSink->m_results, std::vector<HRESULT>{S_OK}) << c.url;
        pHandler->Terminate(0);
        pHandler->Release();
    }

    // A request that ends before its question is asked is never asked.
    CFakeSink* pSink = new CFakeSink;
    CFakeBindInfo bindInfo(0x100083);
    CKorvaloNSHandle* pHandler = NewHandler();
    ASSERT_EQ(pHandler->Start(L"http://127.0.0.1:1/gone.html", pSink, &bindInfo, 0, 0), S_OK);
    // No messages are pumped between Start and this call, so the question cannot have been shown
    // yet.
    EXPECT_EQ(pHandler->Abort(E_ABORT, 0), S_OK);
    pHandler->Terminate(0);
    pHandler->Release();
    HWND hBox = nullptr;
    HWND hMain = m_pMain->m_hWnd;
    // The pump's answer is not used: it merely gives a leftover question time to appear, and the
    // box handle tells whether one did.
    PumpUntil([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; }, 300);
    EXPECT_EQ(hBox, nullptr);
    // The abort is reported once, and no later decision adds a second result.
    EXPECT_EQ(pSink->m_results, std::vector<HRESULT>{E_ABORT});
}

// The four ways a program reads an address through URL monikers.
std::vector<std::string> FetchAllWays(const std::string& url, const std::string& folder)
{
    // Bodies are added in a fixed order: page loader, blocking stream, download to a file, and a
    // moniker bound by hand. The digits 1 to 4 make four different addresses, so a cached answer
    // to one way cannot serve another and the server's log tells them apart.
    std::vector<std::string> bodies;
    {
        CLoadSink sink;
        CPageLoader loader(&sink);
        CPageLoadRequest request;
        request.url = url + "1";
        loader.Start(request);
        PumpUntil([&] { return sink.m_bDone; });
        // A load that timed out and one that failed give the same marker, which no expected body
        // equals.
        bodies.push_back(sink.m_bDone && SUCCEEDED(sink.m_result.hr) ? sink.m_result.body : "<failed>");
    }
    {
        IStream* pStream = nullptr;
        HRESULT hr = ::URLOpenBlockingStreamA(nullptr, (url + "2").c_str(), &pStream, 0, nullptr);
        bodies.push_back(SUCCEEDED(hr) && pStream ? ReadStream(pStream) : "<failed>");
        if (pStream)
            pStream->Release();
    }
    {
        // The file is deleted before the download, so one left by an earlier run cannot pass for a
        // fresh result.
        std::string file = folder + "\\download.bin";
        ::DeleteFileA(file.c_str());
        HRESULT hr = ::URLDownloadToFileA(nullptr, (url + "3").c_str(), file.c_str(), 0, nullptr);
        bodies.push_back(SUCCEEDED(hr) ? ReadBytes(file) : "<failed>");
        ::DeleteFileA(file.c_str());
    }
    {
        std::wstring w;
        for (char ch : url + "4")
            w += (wchar_t)(unsigned char)ch;
        IMoniker* pMoniker = nullptr;
        IBindCtx* pContext = nullptr;
        IStream* pStream = nullptr;
        // Each step runs if the one before it succeeded. The pointers start as null, so the
        // clean-up can release exactly those that were obtained.
        HRESULT hr = ::CreateURLMonikerEx(nullptr, w.c_str(), &pMoniker, URL_MK_UNIFORM);
        if (SUCCEEDED(hr))
            hr = ::CreateBindCtx(0, &pContext);
        if (SUCCEEDED(hr))
            hr = pMoniker->BindToStorage(pContext, nullptr, IID_IStream, (void**)&pStream);
        bodies.push_back(SUCCEEDED(hr) && pStream ? ReadStream(pStream) : "<failed>");
        if (pStream)
            pStream->Release();
        if (pContext)
            pContext->Release();
        if (pMoniker)
            pMoniker->Release();
    }
    return bodies;
}

// With an engine proxy the handler stays in the session with both filters
// off, and a page's parts go through the proxy, the filter answering first.
TEST_F(ContentFilterHandlerTest, ThroughTheEngineProxyAPageAndItsPartsAreProxiedAndFilteredFirst)
{
    // Names under .test are reserved and do not resolve in public DNS, so the page can load only
    // if the proxy is really used.
    const std::string farSite = "http://far.korvalo.test";
    CTestHttpResponse page;
    // The page has one part of each kind to follow: a script, a frame, an ordinary picture and a
    // picture that matches the filter. The script changes the title, which proves that it was run
    // and not merely fetched.
    page.body = "<html><head><title>proxied</title><script src=\"/proxied.js\"></script></head><body>"
                "<iframe src=\"/proxied-frame.html\"></iframe><img src=\"/pic.gif\"><img src=\"/banner.gif\">"
                "</body></html>";
    s_server->SetResponse("/proxied.html", page);
    CTestHttpResponse script;
    script.contentType = "application/javascript";
    script.body = "document.title = 'script ran';";
    s_server->SetResponse("/proxied.js", script);
    CTestHttpResponse frame;
    frame.body = "<html><body>the frame</body></html>";
    s_server->SetResponse("/proxied-frame.html", frame);

    // Compared at the end: the engine's proxy must not leak into the settings that other programs
    // of the user share.
    auto settings = InternetSettingsSnapshot::Take();
    m_pMain->m_bUseUrlFilter = FALSE;
    m_pMain->m_bUseDialogFilter = FALSE;
    // The loopback test server plays the proxy, so requests for the far site arrive in its own
    // log.
    SetPageEngineProxy(CString(("127.0.0.1:" + std::to_string(s_server->Port())).c_str()), "");
    m_pMain->RegisterFilterNameSpace();
    EXPECT_NE(m_pMain->m_pInternetSession, nullptr) << "a proxy keeps the handler with the filters off";
    s_server->ClearRequests();

    struct Seen {
        std::vector<std::string> targets;
        std::string Of(const std::string& path) const
        {
            for (const std::string& t : targets)
                if (t.size() >= path.size() && t.compare(t.size() - path.size(), path.size(), path) == 0)
                    return t;
            return "";
        }
    };
    // Opens the page in a new window, waits for it to load, checks the title and returns the
    // requests logged since the last ClearRequests.
    auto open = [&](const char* expectTitle) {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, TRUE);
        EXPECT_NE(pFrame, nullptr);
        if (!pFrame)
            return Seen();
        // Picture download is switched on before the navigation, since the two picture requests
        // are what the test looks for.
        pFrame->m_pView->m_dwDownloadFlags = DLCTL_DLIMAGES;
        pFrame->m_pView->ApplyDownloadFlags();
        pFrame->m_pView->Navigate((farSite + "/proxied.html").c_str());
        // The page's own state is not enough: the wait also needs the request for /pic.gif in the
        // log, as a picture may be fetched after the document is done.
        bool bDone = PumpUntil([&] {
            if (pFrame->m_pView->m_nProgress != -10 || pFrame->m_pView->GetBusy())
                return false;
            for (const CTestHttpRequest& r : s_server->Requests())
                if (r.path == "/pic.gif")
                    return true;
            return false;
        });
        EXPECT_TRUE(bDone);
        PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
        EXPECT_NE(pDoc, nullptr) << "no document";
        if (pDoc) {
            EXPECT_STREQ(pDoc->GetTitle(), expectTitle);
        }
        Seen seen;
        for (const CTestHttpRequest& r : s_server->Requests())
            seen.targets.push_back(r.target);
        return seen;
    };

    Seen seen = open("script ran");
    for (const char* path : {"/proxied.html", "/proxied.js", "/proxied-frame.html", "/pic.gif", "/banner.gif"}) {
        std::string t = seen.Of(path);
        // A proxy request names the full address. The port may or may not be written out, so both
        // forms are accepted.
        EXPECT_TRUE(t == farSite + path || t == farSite + ":80" + path) << path << ": " << t;
    }

    // The filter on: its picture is answered here and never asked of the proxy.
    CloseAllPages();
    m_pMain->m_bUseUrlFilter = TRUE;
    m_pMain->RegisterFilterNameSpace();
    // The first round did ask for the banner, so the log has to be emptied before its absence can
    // mean anything.
    s_server->ClearRequests();
    seen = open("script ran");
    EXPECT_EQ(seen.Of("/banner.gif"), "");
    // The ordinary picture still arrives, which shows that the missing banner is the filter's work
    // and not a page that failed to load.
    EXPECT_NE(seen.Of("/pic.gif"), "");

    // No proxy and no filter: the handler goes.
    CloseAllPages();
    SetPageEngineProxy("", "");
    m_pMain->m_bUseUrlFilter = FALSE;
    m_pMain->RegisterFilterNameSpace();
    EXPECT_EQ(m_pMain->m_pInternetSession, nullptr);
    EXPECT_EQ(settings, InternetSettingsSnapshot::Take()) << "the user's Internet settings were changed";
}

// Sends a filtered and an unfiltered address through the four ways of FetchAllWays, then checks
// status and charset of requests let through, an https address, and finally the state with the
// handler gone.
TEST_F(ContentFilterHandlerTest, ThroughUrlMonikersAFilteredAddressNeverReachesTheServer)
{
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    std::string folder(temp);
    // GetTempPath ends its result with a backslash, and FetchAllWays adds one of its own.
    folder.pop_back();
    CTestHttpResponse banner;
    banner.contentType = "image/gif";
    // A body unlike the blank picture, so a request that slipped past the filter would be seen at
    // once.
    banner.body = "BANNER";
    s_server->SetResponse("/banner.gif", banner);
    // The content filter alone is enough to keep the handler registered.
    m_pMain->m_bUseDialogFilter = FALSE;
    m_pMain->RegisterFilterNameSpace();
    ASSERT_NE(m_pMain->m_pInternetSession, nullptr) << "the class object registered at start is found";
    s_server->ClearRequests();

    std::vector<std::string> bodies = FetchAllWays(Url("/banner.gif?"), folder);
    EXPECT_EQ(bodies, std::vector<std::string>(4, kBlank));
    std::string picture = ReadBytes(KORVALO_TEST_DATA "/pages/pic.gif");
    bodies = FetchAllWays(Url("/pic.gif?"), folder);
    EXPECT_EQ(bodies, std::vector<std::string>(4, picture));
    std::vector<std::string> paths;
    for (const CTestHttpRequest& request : s_server->Requests())
        paths.push_back(request.path);
    // The exact list says two things: no banner request reached the server, and each way asked for
    // the ordinary picture once.
    EXPECT_EQ(paths, (std::vector<std::string>{"/pic.gif?1", "/pic.gif?2", "/pic.gif?3", "/pic.gif?4"}));

    // A request passed through keeps what the system's handler tells of its answer.
    CTestHttpResponse page;
    page.contentType = "text/html; charset=windows-1251";
    page.body = "<html><body>x</body></html>";
    s_server->SetResponse("/cyrillic.html", page);
    for (const char* path : {"/cyrillic.html", "/missing.html"}) {
        CLoadSink sink;
        CPageLoader loader(&sink);
        CPageLoadRequest request;
        request.url = Url(path);
        loader.Start(request);
        ASSERT_TRUE(PumpUntil([&] { return sink.m_bDone; }));
        // The second path was given no response, so the server's 404 has to come through to the
        // loader unchanged.
        EXPECT_EQ(sink.m_result.nHttpStatus, path[1] == 'c' ? 200 : 404) << path;
        if (path[1] == 'c') {
            EXPECT_EQ(sink.m_result.charset, "windows-1251");
        }
    }

    // https needs no network when the answer is the blank picture.
    IStream* pStream = nullptr;
    // The call would need a TLS connection if it went out. S_OK with the blank picture shows that
    // the handler answered first.
    ASSERT_EQ(::URLOpenBlockingStreamA(nullptr, "https://127.0.0.1:1/banner.gif", &pStream, 0, nullptr), S_OK);
    EXPECT_EQ(ReadStream(pStream), kBlank);
    pStream->Release();

    // With both filters off the handler is not there at all.
    m_pMain->m_bUseUrlFilter = FALSE;
    m_pMain->RegisterFilterNameSpace();
    EXPECT_EQ(m_pMain->m_pInternetSession, nullptr);
    EXPECT_EQ(m_pMain->m_pNSHandleFactory, nullptr);
    m_pMain->m_bUseUrlFilter = TRUE;  // the handler would answer, were it asked
    // A query not used before, so no earlier answer can be taken from a cache.
    ASSERT_EQ(::URLOpenBlockingStreamA(nullptr, Url("/banner.gif?5").c_str(), &pStream, 0, nullptr), S_OK);
    EXPECT_EQ(ReadStream(pStream), "BANNER");
    pStream->Release();
}

} // namespace
