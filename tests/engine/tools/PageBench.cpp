// One loopback page, opened in a new foreground tab of the program's frame
// (the built-in engine) and timed from the open to its DocumentComplete,
// 20 tabs one after another, against a plain asynchronous urlmon
// BindToStorage of the same page on this window thread, timed to its
// OnStopBinding. The two alternate, so that both see the same machine; each
// load asks for an address of its own, so that no cache answers. Prints the
// median of each and their ratio; goal: the page at most 3x the bind.
// Run by hand under wine64 (scripts/bench.sh), not by ctest.
//
//   PageBench.exe [loads]
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"

#include <urlmon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A page of some text and links, about 6 KB, as a group's pages are.
std::string PageBody()
{
    std::string body = "<html><head><title>Bench page</title></head><body>";
    for (int p = 0; p < 20; p++) {
        body += "<p>Paragraph " + std::to_string(p) +
                ": some words to lay out across the width of the view, and a <a href=\"/p" + std::to_string(p) +
                ".html\">link</a> among them.</p>";
    }
    return body + "</body></html>";
}

// Runs this thread's messages one at a time until done() holds after one of
// them, so that the moment it came true is that message's end, not the end
// of a whole queue.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        if (done())
            return true;
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            CWinApp* pApp = AfxGetApp();
            if (!pApp || !pApp->PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            continue;
        }
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Runs what is waiting (the last page's paint among it) until the queue is
// empty, so that a load starts on a quiet thread and is timed alone.
void Settle()
{
    PumpUntil([] { return HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0; }, 2000);
}

// An asynchronous bind as a program of its own would make it: the data read
// as it arrives, the end at OnStopBinding.
class CBenchBind : public IBindStatusCallback {
public:
    bool bStopped = false;
    HRESULT hr = E_PENDING;
    Clock::time_point stopped;
    std::string body;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
            *ppv = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = (ULONG)--m_nRef;
        if (!n)
            delete this;
        return n;
    }
    STDMETHOD(OnStartBinding)(DWORD, IBinding*) override { return S_OK; }
    STDMETHOD(GetPriority)(LONG*) override { return E_NOTIMPL; }
    STDMETHOD(OnLowResource)(DWORD) override { return S_OK; }
    STDMETHOD(OnProgress)(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    STDMETHOD(OnStopBinding)(HRESULT hresult, LPCWSTR) override
    {
        stopped = Clock::now();
        hr = hresult;
        bStopped = true;
        return S_OK;
    }
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) override
    {
        // The page loader's own set for a page.
        *grfBINDF = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_NO_UI;
        DWORD cbSize = pbindinfo->cbSize;
        memset(pbindinfo, 0, cbSize);
        pbindinfo->cbSize = cbSize;
        pbindinfo->dwBindVerb = BINDVERB_GET;
        return S_OK;
    }
    STDMETHOD(OnDataAvailable)(DWORD, DWORD, FORMATETC*, STGMEDIUM* pstgmed) override
    {
        if (pstgmed && pstgmed->tymed == TYMED_ISTREAM && pstgmed->pstm) {
            char buf[65536];
            for (;;) {
                ULONG got = 0;
                HRESULT hrRead = pstgmed->pstm->Read(buf, sizeof(buf), &got);
                body.append(buf, got);
                if (hrRead != S_OK || got == 0)
                    break;
            }
        }
        return S_OK;
    }
    STDMETHOD(OnObjectAvailable)(REFIID, IUnknown*) override { return S_OK; }

private:
    virtual ~CBenchBind() = default;
    LONG m_nRef = 1;
};

// Milliseconds from the bind's start to its OnStopBinding; negative when it failed.
double TimeBind(const std::string& url, size_t cbExpected)
{
    Settle();
    std::wstring wurl(url.begin(), url.end());
    CBenchBind* pBind = new CBenchBind;
    Clock::time_point start = Clock::now();
    IMoniker* pMoniker = nullptr;
    IBindCtx* pCtx = nullptr;
    IStream* pStream = nullptr;
    HRESULT hr = CreateURLMonikerEx(nullptr, wurl.c_str(), &pMoniker, URL_MK_UNIFORM);
    if (SUCCEEDED(hr))
        hr = CreateAsyncBindCtx(0, pBind, nullptr, &pCtx);
    if (SUCCEEDED(hr))
        hr = pMoniker->BindToStorage(pCtx, nullptr, IID_IStream, (void**)&pStream);
    bool bOk = SUCCEEDED(hr) && PumpUntil([&] { return pBind->bStopped; }, 20000) && SUCCEEDED(pBind->hr) &&
               pBind->body.size() == cbExpected;
    double ms = bOk ? Ms(start, pBind->stopped) : -1;
    if (pStream)
        pStream->Release();
    if (pCtx)
        pCtx->Release();
    if (pMoniker)
        pMoniker->Release();
    pBind->Release();
    return ms;
}

bool Complete(CChildFrame* pFrame)
{
    return pFrame && pFrame->m_pView && pFrame->m_pView->m_nProgress == -10;
}

// Milliseconds from the open of a new foreground tab to its DocumentComplete; negative when it never came.
double TimeTab(CMainFrame* pMain, const std::string& url)
{
    Settle();
    Clock::time_point start = Clock::now();
    CChildFrame* pFrame = pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
    if (!pFrame || !PumpUntil([&] { return Complete(pFrame); }, 20000))
        return -1;
    return Ms(start, Clock::now());
}

} // namespace

int main(int argc, char** argv)
{
    int nLoads = argc > 1 ? std::atoi(argv[1]) : 20;
    if (nLoads <= 0 || nLoads > 200)
        nLoads = 20;

    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    std::string folder = std::string(szTemp) + "kvpagebench-" + std::to_string(::GetTickCount()) + "\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);

    CTestHttpServer server(folder);
    CTestHttpResponse page;
    page.body = PageBody();
    server.SetResponse("/page.html", page);
    if (!server.Start() || !HtmlViewTestHost::Start()) {
        std::fprintf(stderr, "no server or no frame\n");
        return 1;
    }
    CTestMainFrame* pMain = HtmlViewTestHost::MainFrame();
    // As the program's settings have it unless the user changed them: pages fill the frame.
    g_nPageMax = 1;
    auto Address = [&](const std::string& run) { return server.Url("/page.html?" + run); };

    // A first round warms urlmon, the connection and the engine up.
    double dWarmBind = TimeBind(Address("warm-bind"), page.body.size());
    double dWarmTab = TimeTab(pMain, Address("warm-tab"));
    HtmlViewTestHost::CloseAllPages(200);

    std::vector<double> binds, tabs;
    int nFailed = 0;
    for (int i = 0; i < nLoads; i++) {
        double b = TimeBind(Address("bind-" + std::to_string(i)), page.body.size());
        double t = TimeTab(pMain, Address("tab-" + std::to_string(i)));
        if (b < 0 || t < 0) {
            nFailed++;
            continue;
        }
        binds.push_back(b);
        tabs.push_back(t);
    }
    HtmlViewTestHost::CloseAllPages(200);

    double dBind = Median(binds), dTab = Median(tabs);
    double dRatio = dBind > 0 ? dTab / dBind : 0;
    std::printf("first round (not counted): bind %.1f ms, tab %.1f ms\n", dWarmBind, dWarmTab);
    std::printf("urlmon BindToStorage to OnStopBinding, median of %d: %.1f ms\n", (int)binds.size(), dBind);
    std::printf("page in a new tab, open to DocumentComplete, median of %d: %.1f ms\n", (int)tabs.size(), dTab);
    if (nFailed)
        std::printf("loads that failed or timed out: %d\n", nFailed);
    std::printf("page / bind: %.2f x (goal at most 3 x): %s\n", dRatio,
                !nFailed && dRatio > 0 && dRatio <= 3.0 ? "met" : "missed");

    HtmlViewTestHost::Stop();
    server.Stop();
    ::RemoveDirectoryA(folder.c_str());
    return 0;
}
