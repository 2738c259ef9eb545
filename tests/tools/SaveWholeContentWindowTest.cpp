// Save Whole Content on real pages of the built-in engine from the loopback
// server, whose answers the URL cache keeps: the automatic and the
// interactive mode, the web archive, file: pages, failures and the wait for
// the worker.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"
#include "tools/UrlCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

using HtmlViewTestHost::PumpUntil;

namespace {

// The bytes hold zeros, so the length must come from sizeof(kGif) - 1, which drops just the
// closing terminator. Building a std::string from the bare pointer would stop at the first zero.
const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";

// Binary mode keeps the \r\n pairs that the tests look for. A file that can't be opened reads as
// an empty string, so a missing file fails a content check instead of stopping the test.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True for folders as well as files; the failure test relies on that for the missing folder.
bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the cache answers beyond the system's own: a style sheet the
// engine never loads, a file that went away, a slow look-up.
std::mutex g_cacheMutex;
// Maps a full URL to a local path. g_cacheMutex guards this map and g_slowUrl, because a look-up
// may run on another thread while a test changes them.
std::map<std::string, std::string> g_extraCache;
std::string g_slowUrl;
// The finder that was installed before SetUp put in TestCache. OpenPage calls it directly, to see
// what the engine really cached.
BOOL (*g_pfnSystemCache)(const CString&, CString&) = nullptr;

// An entry in g_extraCache wins over the system's answer, even for a URL that is really cached.
// Other look-ups go on to the saved finder.
BOOL TestCache(const CString& strUrl, CString& strLocal)
{
    std::string slow;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_extraCache.find((LPCTSTR)strUrl);
        if (it != g_extraCache.end()) {
            // The path is handed out without a check that the file exists, which lets a test stage
            // a cache hit whose file can't be copied.
            strLocal = it->second.c_str();
            return TRUE;
        }
        // Copied under the lock, so that the sleep below happens after it is released and blocks
        // neither other look-ups nor the test.
        slow = g_slowUrl;
    }
    if (slow == (LPCTSTR)strUrl)
        ::Sleep(400);
    return g_pfnSystemCache(strUrl, strLocal);
}

// SetUp doesn't clear this, so a test that must prove the box stayed closed first writes its own
// marker here.
std::string g_askedProposal;
// Empty means that the user cancels the box; SetUp resets it to that.
std::string g_answerPath;
// Replaces the save box. The proposal is recorded before the answer is chosen, so a cancelled save
// still shows what was proposed.
BOOL AnswerSaveBox(CWnd*, const CString& strProposed, CString& strPath)
{
    g_askedProposal = (LPCTSTR)strProposed;
    if (g_answerPath.empty())
        return FALSE;
    strPath = g_answerPath.c_str();
    return TRUE;
}

// Runs each test against a fresh temporary folder, with the cache finder and the save box
// exchanged for the functions above. Both are process-wide pointers, so TearDown has to put the
// old ones back.
class SaveWholeContentWindowTest : public PageTestSuite {
protected:
    static void SetUpTestSuite()
    {
        PageTestSuite::SetUpTestSuite();
        CTestHttpResponse page;
        page.cacheable = true;
        // Each reference is a case of its own: s.css is known just to g_extraCache, x.js has a
        // path from the root, gone.gif stands inside a comment, the two a.gif files clash by name,
        // and nocache.gif is not kept by the cache.
        page.body = "<html><head><link rel=\"stylesheet\" href=\"s.css\"><script src=\"/js/x.js\"></script></head>"
                    "<body>\n<!-- <img src=\"gone.gif\"> -->\n"
                    "<img src=\"a.gif\"><img src=\"../img/a.gif\"><img src=\"nocache.gif\">\n</body></html>\n";
        s_server->SetResponse("/wc/dir/page.asp", page);
        CTestHttpResponse gif;
        gif.cacheable = true;
        gif.contentType = "image/gif";
        gif.body.assign(kGif, sizeof(kGif) - 1);
        s_server->SetResponse("/wc/dir/a.gif", gif);
        // Extra bytes at the end make the two a.gif files differ, so a test can tell which of them
        // became a[1].gif.
        gif.body += "second";
        s_server->SetResponse("/wc/img/a.gif", gif);
        // Differs from the picture above in cacheability alone, so its absence from a save can be
        // put down to that.
        CTestHttpResponse nocache = gif;
        nocache.cacheable = false;
        s_server->SetResponse("/wc/dir/nocache.gif", nocache);
        CTestHttpResponse script;
        script.cacheable = true;
        script.contentType = "application/x-javascript";
        script.body = "var x = 1;\n";
        s_server->SetResponse("/js/x.js", script);
    }

    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("wholecontent", m_folder));
        std::ofstream(m_folder + "\\cached.css", std::ios::binary) << "body { color: red }\n";
        // Must be saved before TestCache is installed below; the other way round TestCache would
        // call itself without end.
        g_pfnSystemCache = g_pfnFindUrlCacheFile;
        {
            std::lock_guard<std::mutex> lock(g_cacheMutex);
            // Also drops the a.gif entry that the failure test adds, which would otherwise spoil
            // the saves of later tests.
            g_extraCache.clear();
            g_extraCache[Url("/wc/dir/s.css")] = m_folder + "\\cached.css";
            g_slowUrl.clear();
        }
        g_pfnFindUrlCacheFile = TestCache;
        m_pfnAsk = CMainFrame::s_pfnAskWholeContentPath;
        CMainFrame::s_pfnAskWholeContentPath = AnswerSaveBox;
        g_answerPath.clear();
        m_pMain->m_strSaveFolder = (m_folder + "\\").c_str();
    }
    void TearDown() override
    {
        // Comes first, since a worker still running may be using the cache finder and the folder.
        m_pMain->WaitForSaveWholeContent();
        g_pfnFindUrlCacheFile = g_pfnSystemCache;
        CMainFrame::s_pfnAskWholeContentPath = m_pfnAsk;
        m_pMain->m_bAutoSaveWholeContent = FALSE;
        // AutoSave leaves this pointing at the view, so it is cleared before the base class tears
        // down.
        m_pMain->m_pAutoSaveView = nullptr;
        PageTestSuite::TearDown();
    }

    // The page loaded, with its pictures in the cache.
    CPellbrookView* OpenPage()
    {
        // The query shows that names are made without it: the box is offered page.asp and the
        // automatic save writes page.htm.
        std::string url = Url("/wc/dir/page.asp?x=1");
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // The frame is opened without a URL so that the flags are in force before the first
        // navigation; without DLCTL_DLIMAGES the engine would not fetch the pictures.
        pView->m_dwDownloadFlags = DLCTL_DLIMAGES;
        pView->ApplyDownloadFlags();
        pView->Navigate(url.c_str());
        if (!WaitLoaded(pView, url))
            return nullptr;
        CString strLocal;
        // A loaded page doesn't prove that its pictures have reached the cache, so this polls
        // until both are found. A timeout gives nullptr, which the callers assert on.
        bool bCached = PumpUntil([&] {
            return g_pfnSystemCache(U("/wc/dir/a.gif"), strLocal) && g_pfnSystemCache(U("/wc/img/a.gif"), strLocal);
        });
        return bCached ? pView : nullptr;
    }

    // SendMessage returns after the command is handled, so the flag can be dropped at once. The
    // resources may still be on their way then: callers wait for the worker before reading files.
    void AutoSave(CPellbrookView* pView)
    {
        m_pMain->m_bAutoSaveWholeContent = TRUE;
        m_pMain->m_pAutoSaveView = pView;
        m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
        m_pMain->m_bAutoSaveWholeContent = FALSE;
    }

    // The last status text the frame was given.
    std::string StatusText()
    {
        // Walks the log from its end and cuts off the seven characters of the prefix. With no
        // status logged, the result is empty.
        for (auto it = m_pMain->m_pageCalls.rbegin(); it != m_pMain->m_pageCalls.rend(); ++it) {
            if (it->compare(0, 7, "Status ") == 0)
                return it->substr(7);
        }
        return std::string();
    }
    // Searches the whole log, so the part looked for should be particular to the step under test,
    // such as a full path.
    bool SaidInStatus(const std::string& part)
    {
        for (const std::string& call : m_pMain->m_pageCalls) {
            if (call.compare(0, 7, "Status ") == 0 && call.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string m_folder;
    // The box function found by SetUp, kept for TearDown.
    BOOL (*m_pfnAsk)(CWnd*, const CString&, CString&) = nullptr;
};

} // namespace

TEST_F(SaveWholeContentWindowTest, AutomaticSaveNumbersThePageAndFillsItsFolder)
{
    CPellbrookView* pView = OpenPage();
    ASSERT_NE(pView, nullptr);

    AutoSave(pView);
    // The file name is already set when the command returns, before the worker is waited for.
    EXPECT_EQ(m_folder + "\\page.htm", Text(m_pMain->m_strWholeContentFile));
    m_pMain->WaitForSaveWholeContent();
    std::string page = ReadAll(m_folder + "\\page.htm");
    EXPECT_EQ(0u, page.find("<!--Download from " + Url("/wc/dir/") + " -->\r\n")) << page;
    // Both pictures go into one folder, so the second a.gif, from ../img, is numbered a[1].gif and
    // its reference follows.
    EXPECT_NE(std::string::npos, page.find("<img src=\"page_files/a.gif\"><img src=\"page_files/a[1].gif\">"))
        << page;
    EXPECT_NE(std::string::npos, page.find("href=\"page_files/s.css\"")) << page;
    EXPECT_NE(std::string::npos, page.find("<script src=\"page_files/x.js\">")) << page;
    EXPECT_NE(std::string::npos, page.find("<!-- <img src=\"gone.gif\"> -->")) << page;
    // A resource that the cache doesn't hold is not copied, and its reference stays as the page
    // wrote it.
    EXPECT_NE(std::string::npos, page.find("<img src=\"nocache.gif\">")) << page;

    const std::string gif(kGif, sizeof(kGif) - 1);
    EXPECT_EQ(gif, ReadAll(m_folder + "\\page_files\\a.gif"));
    EXPECT_EQ(gif + "second", ReadAll(m_folder + "\\page_files\\a[1].gif"));
    EXPECT_EQ("body { color: red }\n", ReadAll(m_folder + "\\page_files\\s.css"));
    EXPECT_EQ("var x = 1;\n", ReadAll(m_folder + "\\page_files\\x.js"));
    EXPECT_FALSE(Exists(m_folder + "\\page_files\\nocache.gif"));

    // page.htm is taken now, so the number goes into both the file and its folder. Numbering
    // inside the new folder starts afresh, which makes the second picture a[1].gif again.
    AutoSave(pView);
    EXPECT_EQ(m_folder + "\\page[1].htm", Text(m_pMain->m_strWholeContentFile));
    m_pMain->WaitForSaveWholeContent();
    EXPECT_NE(std::string::npos, ReadAll(m_folder + "\\page[1].htm").find("src=\"page[1]_files/a.gif\""));
    EXPECT_TRUE(Exists(m_folder + "\\page[1]_files\\a[1].gif"));
}

TEST_F(SaveWholeContentWindowTest, InteractiveSaveTakesTheChosenName)
{
    CPellbrookView* pView = OpenPage();
    ASSERT_NE(pView, nullptr);

    m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);  // cancelled
    EXPECT_EQ("page.asp", g_askedProposal);
    EXPECT_TRUE(m_pMain->m_strWholeContentFile.IsEmpty());

    // An ending other than .htm or .html is kept and .htm added: save.txt gives save.txt.htm, with
    // the folder save.txt_files.
    g_answerPath = m_folder + "\\save.txt";
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
    EXPECT_EQ(m_folder + "\\save.txt.htm", Text(m_pMain->m_strWholeContentFile));
    m_pMain->WaitForSaveWholeContent();
    EXPECT_NE(std::string::npos, ReadAll(m_folder + "\\save.txt.htm").find("src=\"save.txt_files/a.gif\""));
    EXPECT_TRUE(Exists(m_folder + "\\save.txt_files\\a.gif"));
    EXPECT_FALSE(Exists(m_folder + "\\save.txt"));
    // The agreement to replace save.txt is none to replace save.txt.htm.
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
    // A refused save leaves this name empty, though the save before had set it.
    EXPECT_TRUE(m_pMain->m_strWholeContentFile.IsEmpty());
    EXPECT_NE(std::string::npos, ReadAll(m_folder + "\\save.txt.htm").find("<!--Download from "));

    // The user agreed to replace a chosen .html file.
    g_answerPath = m_folder + "\\Mine.HTML";
    std::ofstream(g_answerPath) << "old";
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
    m_pMain->WaitForSaveWholeContent();
    // The ending is recognised in capitals too: Mine.HTML keeps its name, and the folder drops the
    // ending to become Mine_files.
    EXPECT_NE(std::string::npos, ReadAll(g_answerPath).find("src=\"Mine_files/a.gif\""));
}

TEST_F(SaveWholeContentWindowTest, WebArchiveHoldsThePageAndItsCachedParts)
{
    CPellbrookView* pView = OpenPage();
    ASSERT_NE(pView, nullptr);
    const std::string mht = m_folder + "\\page.mht";

    // The archive is complete when the call returns, so it is read without waiting for the worker.
    ASSERT_TRUE(m_pMain->SaveWebArchiveTo(pView, mht.c_str()));
    std::string archive = ReadAll(mht);
    EXPECT_EQ(0u, archive.find("MIME-Version: 1.0\r\nContent-Type: multipart/related;")) << archive;
    size_t nPage = archive.find("Content-Location: " + Url("/wc/dir/page.asp?x=1") + "\r\n");
    size_t nGif = archive.find("Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n"
                               "Content-Location: " + Url("/wc/dir/a.gif") + "\r\n\r\nR0lGODlhAQABAIAAAP");
    // The cached file ends its line with \n alone; the archive is expected to hold \r\n.
    size_t nCss = archive.find("Content-Type: text/css\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                               "Content-Location: " + Url("/wc/dir/s.css") + "\r\n\r\nbody { color: red }\r\n");
    EXPECT_NE(std::string::npos, nPage) << archive;
    EXPECT_NE(std::string::npos, nGif) << archive;
    EXPECT_NE(std::string::npos, nCss) << archive;
    EXPECT_LT(nPage, nGif);
    // Quoted-printable writes = as =3D. The reference itself is unchanged, unlike in a saved page,
    // as each part carries its own URL in Content-Location.
    EXPECT_NE(std::string::npos, archive.find("<img src=3D\"a.gif\">")) << archive;
    EXPECT_EQ(std::string::npos, archive.find("Content-Location: " + Url("/wc/dir/nocache.gif"))) << archive;

    // Never over an existing file.
    EXPECT_FALSE(m_pMain->SaveWebArchiveTo(pView, mht.c_str()));
    EXPECT_EQ(archive, ReadAll(mht));
    EXPECT_NE(std::string::npos, StatusText().find(mht)) << StatusText();
}

TEST_F(SaveWholeContentWindowTest, FailedWritesLeaveNothingAndSaySo)
{
    CPellbrookView* pView = OpenPage();
    ASSERT_NE(pView, nullptr);

    // A folder that is not there takes no page.
    const std::string missing = m_folder + "\\missing\\page.htm";
    EXPECT_FALSE(m_pMain->SaveWholeContentTo(pView, missing.c_str()));
    EXPECT_TRUE(m_pMain->m_strWholeContentFile.IsEmpty());
    EXPECT_NE(std::string::npos, StatusText().find(missing)) << StatusText();
    EXPECT_FALSE(m_pMain->SaveWebArchiveTo(pView, (m_folder + "\\missing\\page.mht").c_str()));
    EXPECT_FALSE(Exists(m_folder + "\\missing"));

    // An existing file is kept.
    const std::string taken = m_folder + "\\taken.htm";
    std::ofstream(taken) << "mine";
    EXPECT_FALSE(m_pMain->SaveWholeContentTo(pView, taken.c_str()));
    EXPECT_EQ("mine", ReadAll(taken));
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((m_folder + "\\*.tmp").c_str(), &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, hFind) << "a temporary file was left";
    if (hFind != INVALID_HANDLE_VALUE)
        ::FindClose(hFind);

    // A resource the worker cannot copy is said by the frame, naming it.
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // Hides the real cache entry: the look-up succeeds, but the copy then finds no file.
        g_extraCache[Url("/wc/dir/a.gif")] = m_folder + "\\no-such-cache-file";
    }
    const std::string saved = m_folder + "\\copyfail.htm";
    // A resource that fails later doesn't make the save fail; the call still returns TRUE.
    ASSERT_TRUE(m_pMain->SaveWholeContentTo(pView, saved.c_str()));
    const std::string failed = m_folder + "\\copyfail_files\\a.gif";
    // The page's own status texts follow; the report is among them.
    EXPECT_TRUE(PumpUntil([&] { return SaidInStatus(failed); })) << StatusText();
    EXPECT_FALSE(Exists(failed));
    // The failed picture keeps its original reference, while the other is still a[1].gif: the name
    // a.gif stays used up although its copy failed.
    EXPECT_NE(std::string::npos, ReadAll(saved).find("<img src=\"a.gif\"><img src=\"copyfail_files/a[1].gif\">"));
}

TEST_F(SaveWholeContentWindowTest, WaitReturnsOnlyOnceTheWorkerIsDone)
{
    CPellbrookView* pView = OpenPage();
    ASSERT_NE(pView, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // The delayed picture is the one saved as a[1].gif, so finding that file straight after
        // the wait shows that the wait covered the slow look-up.
        g_slowUrl = Url("/wc/img/a.gif");
    }
    const std::string saved = m_folder + "\\slow.htm";
    ASSERT_TRUE(m_pMain->SaveWholeContentTo(pView, saved.c_str()));
    m_pMain->WaitForSaveWholeContent();
    EXPECT_EQ(0u, ReadAll(saved).find("<!--Download from "));
    EXPECT_TRUE(Exists(m_folder + "\\slow_files\\a[1].gif"));
}

TEST_F(SaveWholeContentWindowTest, FilePageGoesToTheViewsSaveAs)
{
    const std::string file = m_folder + "\\local.htm";
    std::ofstream(file) << "<html><body>local</body></html>";
    std::string url = "file:///" + file;
    for (char& c : url)
        c = c == '\\' ? '/' : c;
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    CPellbrookView* pView = pFrame->m_pView;
    // Just the scheme is compared, since the engine may spell the rest of a file URL differently.
    ASSERT_TRUE(PumpUntil([&] { return Text(pView->m_strUrl).compare(0, 5, "file:") == 0 && !pView->GetBusy(); }));

    g_askedProposal = "not asked";
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
    MSG msg;
    // Finding the command in the queue shows that it was posted to the view. PM_REMOVE takes it
    // out, so no later message loop carries it out and opens a Save As box.
    ASSERT_TRUE(::PeekMessageA(&msg, pView->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ((WPARAM)ID_FILE_SAVE_PAGE_AS, msg.wParam);
    EXPECT_TRUE(m_pMain->m_strWholeContentFile.IsEmpty());
    EXPECT_EQ("not asked", g_askedProposal);
}
