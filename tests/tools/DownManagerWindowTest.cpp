// The download-manager hand-off in real pages: links clicked with the real
// mouse, with and without Ctrl, typed and scripted addresses, and the
// manager's script run in the page with the link's address and text.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "pages/PellbrookView.h"
#include "support/KeyInput.h"

#include <map>
#include <string>

using HtmlViewTestHost::PumpUntil;

namespace {

const char kJavaScriptTemplate[] =
    "<script language=\"javascript\">document.title = \"%download_info|%download_url\";</script>";
const char kVBScriptTemplate[] = "<script language=\"vbscript\">document.title = \"%download_info|%download_url\"</script>";

LARGE_INTEGER RealNow()
{
    LARGE_INTEGER li;
    ::QueryPerformanceCounter(&li);
    return li;
}
LARGE_INTEGER RealFrequency()
{
    LARGE_INTEGER li;
    ::QueryPerformanceFrequency(&li);
    return li;
}

// Ctrl held as real input while it lives.
class HeldCtrl {
public:
    HeldCtrl() { SendKeyEvent(VK_CONTROL, false); }
    ~HeldCtrl() { SendKeyEvent(VK_CONTROL, true); }
};

size_t Hits(const CTestHttpServer& server, const std::string& path)
{
    size_t n = 0;
    for (const CTestHttpRequest& r : server.Requests())
        if (r.path == path)
            n++;
    return n;
}

class DownManagerWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        m_pfnNow = CPellbrookView::s_pfnNow;
        m_pfnFrequency = CPellbrookView::s_pfnFrequency;
        // The view's own clock: it stamps the user's clicks with it.
        CPellbrookView::s_pfnNow = RealNow;
        CPellbrookView::s_pfnFrequency = RealFrequency;
        m_pMain->m_dPopupBound = 1.2;
        m_pMain->m_nManagerIndex = 1;
        m_pMain->m_strMonitorFileType = ".ZIP;.RAR;.EXE";
        m_pMain->m_strDownManagerScript = kJavaScriptTemplate;
    }
    void TearDown() override
    {
        m_pMain->m_nManagerIndex = 0;
        m_pMain->m_strDownManagerScript.Empty();
        CPellbrookView::s_pfnNow = m_pfnNow;
        CPellbrookView::s_pfnFrequency = m_pfnFrequency;
        PageTestSuite::TearDown();
    }

    // The download page in front, and a screen point on each of its links.
    bool OpenInFront()
    {
        std::string url = Url("/downman.html");
        m_pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!m_pFrame || !WaitLoaded(m_pFrame->m_pView, url))
            return false;
        m_pView = m_pFrame->m_pView;
        m_pMain->ShowWindow(SW_MAXIMIZE);
        HtmlViewTestHost::BringToFront();
        PumpUntil([] { return false; }, 200);
        m_hEngine = ::GetDlgItem(m_pView->m_hWnd, 100);
        PagePtr<IPageDocument> pDoc = m_pView->GetHtmlDocument();
        if (!m_hEngine || !pDoc)
            return false;
        m_links.clear();
        for (int y = 0; y < 200; y += 3) {
            for (int x = 0; x < 300; x += 4) {
                PagePtr<IPageElement> p = pDoc->ElementFromPoint(x, y);
                if (p && Text(p->GetTagName()) == "A" && !m_links.count(Text(p->GetHref()))) {
                    POINT pt = {x + 2, y + 1};
                    ::ClientToScreen(m_hEngine, &pt);
                    m_links[Text(p->GetHref())] = Link{pt, Text(p->GetInnerText())};
                }
            }
        }
        return m_links.size() == 2 && ::WindowFromPoint(m_links.begin()->second.pt) == m_hEngine;
    }

    // A left click with the real mouse on the link at this point. Each
    // click lands a little further along the link than the one before, so
    // that no two make a double click.
    void ClickAt(POINT pt)
    {
        static int s_nClicks = 0;
        pt.x += 12 * (s_nClicks++ % 5);
        ::SetCursorPos(pt.x, pt.y);
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_MOUSE;
            i.mi.dx = (pt.x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
            i.mi.dy = (pt.y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
        }
        in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
        ::SendInput(2, in, sizeof(INPUT));
    }

    // The test frame records what the navigation policy hands over; the
    // program's own hand-off then runs on it as the frame would.
    bool HandedOver(size_t nCount)
    {
        return PumpUntil([&] { return m_pMain->m_sentToDownloadManager.size() == nCount; }, 5000);
    }
    void RunHandOff(const std::string& url, CChildFrame* pFrame)
    {
        m_pMain->CMainFrame::SendToDownloadManager(url.c_str(), pFrame);
    }

    std::string Title()
    {
        PagePtr<IPageDocument> pDoc = m_pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetTitle()) : "<no document>";
    }
    bool TitleBecomes(const std::string& title)
    {
        return PumpUntil([&] { return Title() == title; }, 3000);
    }

    std::string ArchiveUrl() const { return Url("/file.zip"); }

    struct Link {
        POINT pt;
        std::string text;
    };
    std::map<std::string, Link> m_links;  // by href
    CChildFrame* m_pFrame = nullptr;
    CPellbrookView* m_pView = nullptr;
    HWND m_hEngine = nullptr;
    LARGE_INTEGER (*m_pfnNow)() = nullptr;
    LARGE_INTEGER (*m_pfnFrequency)() = nullptr;
};

TEST_F(DownManagerWindowTest, AClickedWatchedLinkIsHandedOverWithItsHrefAndText)
{
    ASSERT_TRUE(OpenInFront());
    ASSERT_EQ(m_links.count(ArchiveUrl()), 1u);
    ClickAt(m_links[ArchiveUrl()].pt);
    ASSERT_TRUE(HandedOver(1));
    EXPECT_EQ(m_pMain->m_sentToDownloadManager[0], ArchiveUrl());

    // Whatever address the navigation carried, the clicked link's is handed over.
    RunHandOff(Url("/elsewhere.zip"), m_pFrame);
    EXPECT_TRUE(TitleBecomes("The archive, with a link text long enough for clicks along it|" + ArchiveUrl())) << Title();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Hits(*s_server, "/file.zip"), 0u) << "the browser loaded what the manager takes";
    EXPECT_EQ(Text(m_pView->m_strUrl), Url("/downman.html"));
}

TEST_F(DownManagerWindowTest, HostileHrefAndTextReachTheScriptAsTheyAreInBothLanguages)
{
    ASSERT_TRUE(OpenInFront());
    auto hostile = m_links.end();
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (it->first != ArchiveUrl())
            hostile = it;
    ASSERT_NE(hostile, m_links.end());
    const std::string href = hostile->first;
    const Link link = hostile->second;
    ASSERT_NE(link.text.find("</script>"), std::string::npos) << link.text;
    ASSERT_NE(link.text.find('"'), std::string::npos) << link.text;

    size_t nSent = 0;
    for (const char* tmpl : {kJavaScriptTemplate, kVBScriptTemplate}) {
        SCOPED_TRACE(tmpl);
        m_pMain->m_strDownManagerScript = tmpl;
        m_pMain->ExecScript("document.title = 'waiting'", "javascript", m_pFrame);
        ASSERT_TRUE(TitleBecomes("waiting"));
        ClickAt(link.pt);
        ASSERT_TRUE(HandedOver(++nSent));
        EXPECT_EQ(m_pMain->m_sentToDownloadManager.back(), href);
        RunHandOff(href, m_pFrame);
        EXPECT_TRUE(TitleBecomes(link.text + "|" + href)) << Title();
    }
}

TEST_F(DownManagerWindowTest, CtrlClickLoadsTheWatchedLinkInTheBrowser)
{
    ASSERT_TRUE(OpenInFront());
    {
        HeldCtrl ctrl;
        PumpUntil([] { return ::GetKeyState(VK_CONTROL) < 0; }, 1000);
        ClickAt(m_links[ArchiveUrl()].pt);
        EXPECT_TRUE(PumpUntil([&] { return Hits(*s_server, "/file.zip") > 0; }, 10000));
    }
    EXPECT_TRUE(m_pMain->m_sentToDownloadManager.empty());
}

TEST_F(DownManagerWindowTest, TypedAndScriptedAddressesAreHandedOverAsGivenWhateverLinkIsUnderThePointer)
{
    ASSERT_TRUE(OpenInFront());
    // A click on the link a moment ago, the pointer still on it.
    ClickAt(m_links[ArchiveUrl()].pt);
    ASSERT_TRUE(HandedOver(1));

    // A typed address goes through the open-page operation, no page named.
    const std::string typed = Url("/typed.zip");
    EXPECT_EQ(m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, typed.c_str(), nullptr, TRUE), nullptr);
    ASSERT_TRUE(HandedOver(2));
    EXPECT_EQ(m_pMain->m_sentToDownloadManager[1], typed);
    RunHandOff(typed, nullptr);
    EXPECT_TRUE(TitleBecomes("|" + typed)) << Title();

    // The page's own script goes to an address; the user clicked nothing.
    m_pView->m_liLastClick.QuadPart = 0;
    m_pMain->ExecScript("location.href = '/scripted.zip'", "javascript", m_pFrame);
    ASSERT_TRUE(HandedOver(3));
    EXPECT_EQ(m_pMain->m_sentToDownloadManager[2], Url("/scripted.zip"));
    RunHandOff(Url("/scripted.zip"), m_pFrame);
    EXPECT_TRUE(TitleBecomes("|" + Url("/scripted.zip"))) << Title();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Hits(*s_server, "/typed.zip") + Hits(*s_server, "/scripted.zip"), 0u);
}

TEST_F(DownManagerWindowTest, WithoutAPageNothingRunsAndAPageWithoutDocumentClosesForTheActiveOne)
{
    RunHandOff(Url("/nopage.zip"), nullptr);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), nullptr);

    ASSERT_TRUE(OpenInFront());
    CChildFrame* pEmpty = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, FALSE);
    ASSERT_NE(pEmpty, nullptr);
    ASSERT_NE(pEmpty, m_pFrame);
    ASSERT_EQ(pEmpty->m_pView->GetHtmlDocument(), nullptr);
    HWND hEmpty = pEmpty->m_hWnd;
    RunHandOff(Url("/blank.zip"), pEmpty);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hEmpty); }, 3000)) << "the empty page stayed";
    EXPECT_TRUE(TitleBecomes("|" + Url("/blank.zip"))) << Title();

    // A manager without a script: nothing runs, and no box says the script is bad.
    m_pMain->m_strDownManagerScript.Empty();
    m_pMain->ExecScript("document.title = 'waiting'", "javascript", m_pFrame);
    ASSERT_TRUE(TitleBecomes("waiting"));
    bool bBox = false;
    HWND hMain = m_pMain->m_hWnd;
    CModalScript box;
    box.Then([=] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
             [&] {
                 bBox = true;
                 ::PostMessageA(CModalScript::FindOwnedBox(hMain), WM_COMMAND, IDOK, 0);
             });
    box.Start(3000);
    RunHandOff(ArchiveUrl(), m_pFrame);
    PumpUntil([] { return false; }, 100);
    box.Stop();
    EXPECT_FALSE(bBox);
    EXPECT_EQ(Title(), "waiting");
}

} // namespace
