// The built-in engine records the pages it shows in the URL history, as the
// system's control does: once per top-level page that loaded, for http,
// https, ftp and file addresses, with the page's own title.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"
#include "support/MessagePump.h"

#include "engine/BuiltinEngine.h"
#include "engine/UrlHistory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const char kPages[] = KORVALO_TEST_DATA "/engine/pages";

// A plain function pointer carries no state, so the recorder has to write to a global; SetUp
// empties it before each test.
std::vector<std::string> g_visits;

HRESULT RecordAddUrl(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    // The title follows a fixed " | ", so the entry of a page without a title ends in that
    // separator, which the local file test relies on.
    g_visits.push_back(std::string(lpszUrl) + " | " + lpszTitle);
    // What Wine's store answers: the page goes on regardless.
    return E_NOTIMPL;
}

// Tells that a load is over by two signals together: a complete from the top browser, and progress
// back at 0 of 0. A complete raised for another browser object is not counted, since its pointer
// differs from pTop.
class CCompleteSink : public IPageEvents {
public:
    IPageBrowser* pTop = nullptr;
    int nTopCompletes = 0;
    bool bIdle = false;
    void BeforeNavigate2(IPageBrowser*, LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR, BOOL*) override
    {
        // Clears what the previous load left, or a wait begun now could end on the old idle state.
        bIdle = false;
    }
    void NavigateComplete2(IPageBrowser*, LPCTSTR) override {}
    void DocumentComplete(IPageBrowser* pDisp, LPCTSTR) override
    {
        if (pDisp == pTop)
            ++nTopCompletes;
    }
    void TitleChange(LPCTSTR) override {}
    // Only a report of 0 of 0 means idle; a later report with other numbers takes the state back.
    void ProgressChange(long nProgress, long nMax) override { bIdle = nProgress == 0 && nMax == 0; }
    void StatusTextChange(LPCTSTR) override {}
    void CommandStateChange(long, BOOL) override {}
    void NewWindow2(IPageBrowser**, BOOL*) override {}
};

class CDefaultHost : public IPageHost {
public:
    BOOL GetDownloadControl(DWORD*) override { return FALSE; }
};

class UrlHistoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new CTestHttpServer(kPages);
        ASSERT_TRUE(s_pServer->Start());
        s_hParent = ::CreateWindowExA(0, "STATIC", "visits", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                      nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(s_hParent);
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        g_visits.clear();
        // The hook is a static member shared by every engine, so the old value is kept for
        // TearDown to put back.
        m_pOldAddUrl = CBuiltinEngine::s_pfnAddUrlToHistory;
        CBuiltinEngine::s_pfnAddUrlToHistory = RecordAddUrl;
        m_sink.pTop = &m_engine;
        RECT rc = {0, 0, 380, 260};
        ASSERT_TRUE(m_engine.Create(s_hParent, 100, rc, &m_sink, &m_host));
    }
    void TearDown() override
    {
        // The engine goes first, while OLE is still initialised and the hook still points at the
        // recorder.
        m_engine.Destroy();
        CBuiltinEngine::s_pfnAddUrlToHistory = m_pOldAddUrl;
        ::OleUninitialize();
    }
    static std::string Url(const std::string& path) { return s_pServer->Url(path); }
    bool Load(const std::string& url)
    {
        // Taken before the navigation, so a complete raised inside Navigate2 itself still counts
        // as new.
        int nBefore = m_sink.nTopCompletes;
        if (FAILED(m_engine.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)))
            return false;
        return PumpUntil([&] { return m_sink.nTopCompletes > nBefore && m_sink.bIdle; });
    }

    static inline CTestHttpServer* s_pServer = nullptr;
    static inline HWND s_hParent = nullptr;
    HRESULT (*m_pOldAddUrl)(LPCTSTR, LPCTSTR) = nullptr;
    CCompleteSink m_sink;
    CDefaultHost m_host;
    CBuiltinEngine m_engine;
};

TEST_F(UrlHistoryTest, EachLoadedTopLevelPageIsAddedOnceWithItsOwnTitle)
{
    ASSERT_TRUE(Load(Url("/plain.html")));
    EXPECT_EQ(g_visits, (std::vector<std::string>{Url("/plain.html") + " | Plain page"}));

    // A page of frames is one visit, not one per frame.
    g_visits.clear();
    ASSERT_TRUE(Load(Url("/frames.html")));
    ASSERT_EQ(g_visits.size(), 1u);
    // Compares the URL and the three characters of the separator; which title a page of frames
    // gets is left open.
    EXPECT_EQ(g_visits[0].substr(0, Url("/frames.html").size() + 3), Url("/frames.html") + " | ");

    // Going back shows the page again: a visit, as with the system's control.
    g_visits.clear();
    int nBefore = m_sink.nTopCompletes;
    ASSERT_TRUE(SUCCEEDED(m_engine.GoBack()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > nBefore && m_sink.bIdle; }));
    EXPECT_EQ(g_visits, (std::vector<std::string>{Url("/plain.html") + " | Plain page"}));

    // A reload and a move within the page are no new visits.
    g_visits.clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_COMPLETELY)));
    // Waits for quiet and not for a new complete, so the test does not depend on a reload raising
    // one.
    ASSERT_TRUE(PumpUntil([&] { return m_sink.bIdle && !m_engine.GetBusy(); }));
    nBefore = m_sink.nTopCompletes;
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2((Url("/plain.html") + "#end").c_str(), 0, nullptr, nullptr, 0, nullptr)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > nBefore; }));
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(g_visits.empty()) << g_visits.front();
}

TEST_F(UrlHistoryTest, LocalFilesCountButBlankPagesAndFailedLoadsDoNot)
{
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kvvisits", folder));
    {
        // The inner block closes the stream, so the bytes are written before the engine opens the
        // file.
        std::ofstream out(folder + "\\local.htm", std::ios::binary);
        out << "<html><body>no title</body></html>";
    }
    std::string fileUrl = "file:///" + folder + "\\local.htm";
    ASSERT_TRUE(Load(fileUrl));
    ASSERT_EQ(g_visits.size(), 1u);
    EXPECT_EQ(g_visits[0].substr(0, 5), "file:") << g_visits[0];
    // The last twelve characters are "local.htm" (9) and " | " (3), so nothing may follow the
    // separator.
    EXPECT_EQ(g_visits[0].substr(g_visits[0].size() - 12), "local.htm | ") << "no title of its own: none given";

    g_visits.clear();
    // Both loads must still reach a top-level complete, so that the empty list speaks of pages
    // shown and not of a load still under way.
    ASSERT_TRUE(Load("about:blank"));
    // A port nobody listens on: the error page is no visit.
    ASSERT_TRUE(Load("http://127.0.0.1:1/nothing.html"));
    EXPECT_TRUE(g_visits.empty()) << g_visits.front();
    RemoveTree(folder);
}

TEST_F(UrlHistoryTest, TheSystemsStoreIsAskedWithoutAWordWhereItHasNone)
{
    // Wine's URL history answers E_NOTIMPL: the page loads all the same.
    CBuiltinEngine::s_pfnAddUrlToHistory = AddUrlToHistory;
    ASSERT_TRUE(Load(Url("/plain.html")));
    EXPECT_EQ(std::string(m_engine.GetLocationName()), "Plain page");
    std::vector<UrlHistoryEntry> entries;
    HRESULT hr = ReadUrlHistory(entries);
    // A store that cannot be read is accepted; then only the load and the title have been checked.
    if (SUCCEEDED(hr)) {
        bool bFound = false;
        for (const UrlHistoryEntry& entry : entries)
            bFound = bFound || std::string(entry.strUrl) == Url("/plain.html");
        EXPECT_TRUE(bFound) << "a store that reads keeps what was added";
    }
}

} // namespace
