// Opening favorites on the test frame with real pages: Open All URL over a
// temporary folder (MaxWins, files it passes over, a run while a queue is
// running), a favorite's "Property" value on new pages only, shell links to
// a program, a folder, a file, a shell item and nothing (the shell faked),
// and the addresses highlighted menu items put into the status bar.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <mshtmdid.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Filled by FakeShellExecute and emptied in SetUp. It is global because s_pfnShellExecute is a
// plain function pointer, which leaves the fake no way to reach the fixture.
std::vector<std::string> g_shell;   // "verb file", one per call
// Returns TRUE so that the caller takes the launch as done. Verb and file must not be null, since
// both go into a std::string; the third argument is not recorded.
BOOL FakeShellExecute(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR)
{
    g_shell.push_back(std::string(lpszVerb) + " " + lpszFile);
    return TRUE;
}

// Binary mode keeps the "\r\n" of the shortcut texts as written. A failed ASSERT leaves only this
// helper: the test is marked as failed but runs on.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A shell link to a path, or (path empty) to the shell's My Computer item.
bool WriteLink(const std::string& link, const std::string& target)
{
    IShellLinkA* pLink = nullptr;
    // Needs COM initialized on this thread; without it the call fails and the function returns
    // false.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&pLink)))
        return false;
    bool ok = false;
    if (target.empty()) {
        LPITEMIDLIST pidl = nullptr;
        if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidl))) {
            // A link set from an item list alone names a shell item and no file path. The list
            // belongs to the caller, who frees it whether or not the link took it.
            ok = SUCCEEDED(pLink->SetIDList(pidl));
            ::CoTaskMemFree(pidl);
        }
    } else {
        ok = SUCCEEDED(pLink->SetPath(target.c_str()));
    }
    IPersistFile* pFile = nullptr;
    // Nothing is saved when the target could not be set. The else branch covers that case and a
    // failed QueryInterface, so true means the file was really written.
    if (ok && SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void**)&pFile))) {
        std::wstring wide(link.begin(), link.end());
        ok = SUCCEEDED(pFile->Save(wide.c_str(), TRUE));
        pFile->Release();
    } else {
        ok = false;
    }
    pLink->Release();
    return ok;
}

// The tests change globals, a static function pointer and members of the main frame. SetUp keeps
// the old value of each and sets a known start; TearDown puts them back. Tests either let real
// pages load from the test server or call RecordOpenedAddresses first and look only at the
// addresses.
class OpenFavoritesWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvopenfav", m_fav));
        m_pOldShell = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShellExecute;
        g_shell.clear();
        m_bOldFavInNewWindow = g_bFavInNewWindow;
        m_nOldMaxWins = g_nMaxWins;
        m_nOldNewSequence = m_pMain->m_nNewSequence;
        m_bOldOpenFolderOut = m_pMain->m_bOpenFolderOut;
        m_bOldActiveNew = m_pMain->m_bActiveNew;
        m_nOldInterval = m_pMain->m_nInterval;
        m_bOldUseDefaultFavPath = m_pMain->m_bUseDefaultFavPath;
        m_strOldFavPath = m_pMain->m_strFavPath;
        m_nOldMenuSize = m_pMain->m_nMenuSize;
        m_pMain->m_nMenuSize = 50;
        m_dwOldDefaultProperty = m_pMain->m_dwDefaultProperty;
        // New pages load pictures unless told otherwise.
        m_pMain->m_dwDefaultProperty = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
        g_bFavInNewWindow = TRUE;
        m_pMain->m_bOpenFolderOut = TRUE;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_nInterval = 0;
        // Neither 0 nor the value a run of the queue sets meanwhile, so a test can see both the
        // change to 0 and the return to 2.
        m_pMain->m_nNewSequence = 2;
        // Cleared last, so that calls and requests caused by the setup itself are not counted as
        // the test's.
        m_pMain->m_pageCalls.clear();
        s_server->ClearRequests();
    }
    void TearDown() override
    {
        // A queue left running would open pages into the next test.
        m_pMain->m_listOpenQueue.RemoveAll();
        // The timer has to be gone before the settings are put back: the end of a queue writes
        // m_nNewSequence itself and would overwrite the value restored below.
        PumpUntil([&] { return m_pMain->m_nOpenQueueTimer == 0; }, 3000);
        HoldCtrl(false);
        PageTestSuite::TearDown();
        CMainFrame::s_pfnShellExecute = m_pOldShell;
        g_bFavInNewWindow = m_bOldFavInNewWindow;
        g_nMaxWins = m_nOldMaxWins;
        m_pMain->m_nNewSequence = m_nOldNewSequence;
        m_pMain->m_bOpenFolderOut = m_bOldOpenFolderOut;
        m_pMain->m_bActiveNew = m_bOldActiveNew;
        m_pMain->m_nInterval = m_nOldInterval;
        m_pMain->m_bUseDefaultFavPath = m_bOldUseDefaultFavPath;
        m_pMain->m_strFavPath = m_strOldFavPath;
        m_pMain->m_nMenuSize = m_nOldMenuSize;
        m_pMain->m_dwDefaultProperty = m_dwOldDefaultProperty;
        RemoveTree(m_fav);
    }

    // An empty url or property leaves its whole line out, so the file lacks the entry instead of
    // holding an empty one. The name may contain a subfolder, which must exist already.
    void Shortcut(const std::string& name, const std::string& url, const std::string& property = "")
    {
        std::string text = "[InternetShortcut]\r\n";
        if (!url.empty())
            text += "URL=" + url + "\r\n";
        if (!property.empty())
            text += "Property=" + property + "\r\n";
        WriteFile(m_fav + "\\" + name, text);
    }
    // Every address the program tries to open is taken outside: no page is made.
    void RecordOpenedAddresses()
    {
        // Returning TRUE tells the program that the address has been dealt with, which is why the
        // tab count stays as it was.
        m_pMain->m_tryOpenOutside = [this](const CString& url) {
            m_opened.push_back(Text(url));
            return TRUE;
        };
    }
    // The end is read from the timer and not from the list, since the tests check m_nNewSequence
    // right afterwards and the list can be empty before that is restored.
    bool WaitQueueEnd() { return PumpUntil([&] { return m_pMain->m_nOpenQueueTimer == 0; }); }

    // The frames of the tabs once nCount pages have loaded, in tab order.
    std::vector<CChildFrame*> WaitForTabs(int nCount)
    {
        // Refilled from the start at each try, so a page still loading cannot leave a frame in the
        // list twice. After a timeout the list may be empty or short; callers have to check its
        // size or look for the frame they expect.
        std::vector<CChildFrame*> frames;
        PumpUntil([&] {
            frames.clear();
            if (m_pMain->m_wndTabBar.GetItemCount() != nCount)
                return false;
            for (int i = 0; i < nCount; i++) {
                CChildFrame* pFrame = m_pMain->GetTabFrame(i);
                if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_nProgress != -10 || pFrame->m_pView->GetBusy())
                    return false;
                frames.push_back(pFrame);
            }
            return true;
        });
        return frames;
    }

    // The Favorites menu built from m_fav; the command of its item with this text.
    UINT FavoriteCommand(const std::string& text)
    {
        // EXPECT and ADD_FAILURE are used in this function because the ASSERT macros only work
        // where the return type is void.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            EXPECT_TRUE(m_pMain->CreateMenuBar());
        }
        m_pMain->m_bUseDefaultFavPath = FALSE;
        m_pMain->m_strFavPath = m_fav.c_str();
        // SendMessage returns once the message has been handled, so the menu can be read straight
        // away. The shortcuts must be written before this call to appear in it.
        m_pMain->SendMessage(WM_FAVORITES_CHANGED, 2);
        HMENU hFav = ::GetSubMenu(m_pMain->GetMainMenu()->m_hMenu, 3);
        std::string items;
        for (int i = 0; i < ::GetMenuItemCount(hFav); i++) {
            if (Text(GetMenuItemText(hFav, i)) == text)
                return ::GetMenuItemID(hFav, i);
            // Collected only for the failure message, which then shows what the menu did contain.
            items += " [" + Text(GetMenuItemText(hFav, i)) + "]";
        }
        ADD_FAILURE() << "no favorite " << text << " among" << items;
        // Callers take 0 as "not found" and assert against it before sending any command.
        return 0;
    }

    // Counts the requests for the picture since SetUp cleared the server's list; each comparison
    // adds 1 or 0.
    int PictureRequests()
    {
        int n = 0;
        for (const CTestHttpRequest& r : s_server->Requests())
            n += r.path == "/pic.gif";
        return n;
    }

    // Changes only the key table of this thread, the one GetKeyState reads; the high bit, 0x80,
    // means down. The key stays down until it is released by a second call, so TearDown releases
    // it as well.
    void HoldCtrl(bool bDown)
    {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = bDown ? 0x80 : 0;
        ::SetKeyboardState(keys);
    }

    std::string m_fav;
    // Addresses in the order they were opened; stays empty unless RecordOpenedAddresses was
    // called.
    std::vector<std::string> m_opened;
    BOOL (*m_pOldShell)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    BOOL m_bOldFavInNewWindow = TRUE;
    int m_nOldMaxWins = 100;
    int m_nOldNewSequence = 1;
    BOOL m_bOldOpenFolderOut = TRUE;
    BOOL m_bOldActiveNew = FALSE;
    int m_nOldInterval = 0;
    BOOL m_bOldUseDefaultFavPath = TRUE;
    CString m_strOldFavPath;
    int m_nOldMenuSize = 0;
    DWORD m_dwOldDefaultProperty = 0;
};

TEST_F(OpenFavoritesWindowTest, OpenAllTakesAtMostMaxWinsOneAtOnceAndTheRestThroughTheQueue)
{
    std::set<std::string> written;
    // 150 is more than the limit of 100 tried below, so the limit has something to cut off. The
    // number in each address makes it unique, and an address opened twice would show.
    for (int i = 0; i < 150; i++) {
        char name[32];
        snprintf(name, sizeof name, "link%03d.url", i);
        written.insert(Url("/start.html") + "?n=" + std::to_string(i));
        Shortcut(name, Url("/start.html") + "?n=" + std::to_string(i));
    }
    RecordOpenedAddresses();
    const struct {
        int nMaxWins;
        size_t nTaken;
    } cases[] = {{100, 100}, {0, 150}};
    // With a limit of 100, one address opens at once and 99 wait; with 0, which sets no limit, one
    // opens and 149 wait.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMaxWins);
        m_opened.clear();
        g_nMaxWins = c.nMaxWins;
        m_pMain->m_nNewSequence = 2;
        ASSERT_TRUE(m_pMain->OpenAllFavorites((m_fav + "\\").c_str()));
        // One opened at once; the rest wait, new tabs going to the end meanwhile.
        EXPECT_EQ(1u, m_opened.size());
        EXPECT_EQ(c.nTaken - 1, (size_t)m_pMain->m_listOpenQueue.GetCount());
        EXPECT_NE(0u, m_pMain->m_nOpenQueueTimer);
        EXPECT_EQ(0, m_pMain->m_nNewSequence);
        ASSERT_TRUE(WaitQueueEnd());
        EXPECT_EQ(c.nTaken, m_opened.size());
        std::set<std::string> distinct(m_opened.begin(), m_opened.end());
        // The set drops duplicates, so an equal size means that no address was opened twice. Which
        // 100 of the 150 are taken is left open.
        EXPECT_EQ(c.nTaken, distinct.size());
        for (const std::string& url : distinct)
            EXPECT_TRUE(written.count(url)) << url;
        EXPECT_EQ(2, m_pMain->m_nNewSequence);
    }
    // An empty folder name is refused and must not be taken for some default folder.
    EXPECT_FALSE(m_pMain->OpenAllFavorites(""));
    EXPECT_TRUE(g_shell.empty());
}

TEST_F(OpenFavoritesWindowTest, OneLinkOpensAPageAndLeavesNewSequenceWhatElseIsThereIsPassedOver)
{
    Shortcut("page.url", Url("/start.html"));
    Shortcut("hidden.url", Url("/second.html"));
    ::SetFileAttributesA((m_fav + "\\hidden.url").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Shortcut("system.url", Url("/second.html"));
    ::SetFileAttributesA((m_fav + "\\system.url").c_str(), FILE_ATTRIBUTE_SYSTEM);
    Shortcut("nourl.url", "");
    WriteFile(m_fav + "\\notes.txt", "not a link");
    WriteFile(m_fav + "\\broken.lnk", "not a link either");
    // A folder whose name ends like a shortcut's: the ending alone must not make it a link, and
    // the real link inside must not be opened, as subfolders are not searched.
    ASSERT_TRUE(::CreateDirectoryA((m_fav + "\\Sub.url").c_str(), nullptr));
    Shortcut("Sub.url\\inner.url", Url("/third.html"));

    // "StartFolder" may come without its backslash.
    ASSERT_TRUE(m_pMain->OpenAllFavorites(m_fav.c_str()));
    // A single link needs no queue, so the switch to 0 that a queue brings does not happen here.
    EXPECT_EQ(2, m_pMain->m_nNewSequence);
    EXPECT_EQ(0u, m_pMain->m_nOpenQueueTimer);
    EXPECT_TRUE(m_pMain->m_listOpenQueue.IsEmpty());
    std::vector<CChildFrame*> frames = WaitForTabs(1);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(Url("/start.html"), Text(frames[0]->m_pView->m_strUrl));
    // Nothing else comes later either.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(1, m_pMain->m_wndTabBar.GetItemCount());
}

TEST_F(OpenFavoritesWindowTest, ARunWhileTheQueueRunsKeepsTheNewSequenceOfBeforeBoth)
{
    std::string second;
    ASSERT_TRUE(MakeTempFolder("kvopenfav2", second));
    for (int i = 0; i < 5; i++)
        Shortcut("a" + std::to_string(i) + ".url", Url("/start.html") + "?a=" + std::to_string(i));
    for (int i = 0; i < 3; i++)
        WriteFile(second + "\\b" + std::to_string(i) + ".url",
                  "[InternetShortcut]\r\nURL=" + Url("/start.html") + "?b=" + std::to_string(i) + "\r\n");
    RecordOpenedAddresses();
    // No limit, so all five links of the first folder and all three of the second are taken.
    g_nMaxWins = 0;
    m_pMain->m_nNewSequence = 2;
    ASSERT_TRUE(m_pMain->OpenAllFavorites((m_fav + "\\").c_str()));
    // The second run has to start while the first is still waiting, or the test would prove
    // nothing about the overlap.
    ASSERT_NE(0u, m_pMain->m_nOpenQueueTimer);
    ASSERT_TRUE(m_pMain->OpenAllFavorites((second + "\\").c_str()));
    EXPECT_EQ(0, m_pMain->m_nNewSequence);
    // The first run saved 2 and set 0. Had the second saved again, it would have kept that 0, and
    // the end of the queue would restore 0 instead of 2.
    EXPECT_EQ(2, g_nSavedNewSequence);
    ASSERT_TRUE(WaitQueueEnd());
    // 5 from the first folder and 3 from the second: the second run adds to the queue and does not
    // replace it.
    EXPECT_EQ(8u, m_opened.size());
    EXPECT_EQ(2, m_pMain->m_nNewSequence);
    RemoveTree(second);
}

TEST_F(OpenFavoritesWindowTest, PropertyGoesToANewPageOnlyAndTheCurrentPageIsReusedWithoutCtrl)
{
    // The last argument is the "Property" value: "0" and "16" are numbers, "" leaves the line out,
    // and "sixteen" is there but cannot be read as a number.
    Shortcut("noimg.url", Url("/picture.html"), "0");
    Shortcut("plain.url", Url("/picture.html") + "?plain", "");
    Shortcut("odd.url", Url("/picture.html") + "?odd", "sixteen");
    Shortcut("second.url", Url("/second.html"), "0");
    Shortcut("third.url", Url("/third.html"), "16");
    UINT nNoImages = FavoriteCommand("noimg");
    UINT nPlain = FavoriteCommand("plain");
    UINT nOdd = FavoriteCommand("odd");
    UINT nSecond = FavoriteCommand("second");
    UINT nThird = FavoriteCommand("third");
    ASSERT_TRUE(nNoImages && nPlain && nOdd && nSecond && nThird);
    // Frames already returned by openNew. Insert reports true only for a frame not seen before, so
    // the new page is found wherever its tab was placed, provided every earlier page was opened
    // through openNew too.
    std::set<CChildFrame*> known;
    // The page a command added.
    auto openNew = [&](UINT nID) -> CChildFrame* {
        // Counted before the command is sent; afterwards the new tab might already be included.
        int nTabs = m_pMain->m_wndTabBar.GetItemCount();
        m_pMain->SendMessage(WM_COMMAND, nID);
        for (CChildFrame* pFrame : WaitForTabs(nTabs + 1))
            if (known.insert(pFrame).second)
                return pFrame;
        ADD_FAILURE() << "no new page for " << nID;
        return nullptr;
    };

    // FavInNewWindow: a new page with no download bits: the picture is not asked for.
    CChildFrame* pFirst = openNew(nNoImages);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Url("/picture.html"), Text(pFirst->m_pView->m_strUrl));
    // The flag separates a value of 0 that was given from no value at all, which the number alone
    // could not show.
    EXPECT_TRUE(pFirst->m_pView->m_bExplicitDownloadFlags);
    EXPECT_EQ(0u, pFirst->m_pView->m_dwDownloadFlags);
    // openNew waits until the page has loaded, so a picture that was wanted would have been
    // requested by now.
    EXPECT_EQ(0, PictureRequests());

    // Without a value, or with one that is no number, the page keeps the defaults.
    for (UINT nID : {nPlain, nOdd}) {
        SCOPED_TRACE(nID);
        CChildFrame* pFrame = openNew(nID);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_FALSE(pFrame->m_pView->m_bExplicitDownloadFlags);
        EXPECT_EQ(m_pMain->m_dwDefaultProperty, pFrame->m_pView->m_dwDownloadFlags);
    }
    // At least one and not two: the second page may take the same picture from the browser's
    // cache.
    EXPECT_TRUE(PumpUntil([&] { return PictureRequests() >= 1; }));

    // Without FavInNewWindow the active page loads it, its own flags untouched.
    g_bFavInNewWindow = FALSE;
    // The command reuses whichever page is active, so pFirst has to be in front before it is sent.
    m_pMain->MDIActivate(pFirst);
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->GetActiveChildFrame() == pFirst; }));
    m_pMain->SendMessage(WM_COMMAND, nSecond);
    EXPECT_TRUE(WaitLoaded(pFirst->m_pView, Url("/second.html")));
    // Still the pages of noimg, plain and odd: no tab was added.
    EXPECT_EQ(3, m_pMain->m_wndTabBar.GetItemCount());
    EXPECT_EQ(0u, pFirst->m_pView->m_dwDownloadFlags);

    // With Ctrl held it opens a new page after all, which takes the value.
    HoldCtrl(true);
    CChildFrame* pThird = openNew(nThird);
    // Released before the check below, so that Ctrl is held for this one command only.
    HoldCtrl(false);
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(Url("/third.html"), Text(pThird->m_pView->m_strUrl));
    EXPECT_EQ(16u, pThird->m_pView->m_dwDownloadFlags);
    // The page that was active has kept its address, so the new tab was opened in addition and not
    // in its place.
    EXPECT_EQ(Url("/second.html"), Text(pFirst->m_pView->m_strUrl));
}

TEST_F(OpenFavoritesWindowTest, ShellLinksLeadToTheShellOrTheBrowser)
{
    std::string data = m_fav + "\\Data";
    ASSERT_TRUE(::CreateDirectoryA(data.c_str(), nullptr));
    WriteFile(data + "\\a.txt", "text");
    // Three spellings of one ending, because the cases below expect them to be treated
    // differently: .exe and .EXE go to the shell, .Exe to the browser.
    WriteFile(m_fav + "\\tool.exe", "");
    WriteFile(m_fav + "\\TOOL2.EXE", "");
    WriteFile(m_fav + "\\tool3.Exe", "");
    ASSERT_TRUE(WriteLink(m_fav + "\\folder.lnk", data));
    ASSERT_TRUE(WriteLink(m_fav + "\\file.lnk", data + "\\a.txt"));
    ASSERT_TRUE(WriteLink(m_fav + "\\tool.lnk", m_fav + "\\tool.exe"));
    ASSERT_TRUE(WriteLink(m_fav + "\\tool2.lnk", m_fav + "\\TOOL2.EXE"));
    ASSERT_TRUE(WriteLink(m_fav + "\\tool3.lnk", m_fav + "\\tool3.Exe"));
    // The target exists while the link is written and is deleted afterwards, which gives a
    // well-formed link that leads nowhere, unlike broken.lnk, which is no link at all.
    WriteFile(m_fav + "\\gone.txt", "");
    ASSERT_TRUE(WriteLink(m_fav + "\\gone.lnk", m_fav + "\\gone.txt"));
    ::DeleteFileA((m_fav + "\\gone.txt").c_str());
    WriteFile(m_fav + "\\broken.lnk", "no link");
    RecordOpenedAddresses();

    // Only the folder is tried with both settings of m_bOpenFolderOut, which decides between shell
    // and browser for it. A file goes to the browser even with the setting on, a program to the
    // shell even with it off, and a link that yields no target ends at about:blank.
    const struct {
        const char* link;
        BOOL bOpenFolderOut;
        std::string shell;     // what the shell was handed, "" for nothing
        std::string browser;   // what reached the browser's opening, "" for nothing
    } cases[] = {
        {"folder.lnk", TRUE, "open " + data, ""},
        {"folder.lnk", FALSE, "", data},
        {"file.lnk", TRUE, "", data + "\\a.txt"},
        {"tool.lnk", FALSE, "open " + m_fav + "\\tool.exe", ""},
        {"tool2.lnk", FALSE, "open " + m_fav + "\\TOOL2.EXE", ""},
        {"tool3.lnk", FALSE, "", m_fav + "\\tool3.Exe"},
        {"gone.lnk", TRUE, "", "about:blank"},
        {"broken.lnk", TRUE, "", "about:blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + (c.bOpenFolderOut ? " OpenFolderOut" : ""));
        g_shell.clear();
        m_opened.clear();
        m_pMain->m_bOpenFolderOut = c.bOpenFolderOut;
        m_pMain->OpenFavorite(ID_FAV_ITEM_FIRST, (m_fav + "\\" + c.link).c_str(), -1);
        // Whole lists are compared, so a second call fails the case as much as a wrong one.
        EXPECT_EQ(c.shell.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shell}, g_shell);
        EXPECT_EQ(c.browser.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.browser}, m_opened);
    }
    EXPECT_EQ(0, m_pMain->m_wndTabBar.GetItemCount());
}

TEST_F(OpenFavoritesWindowTest, ALinkToAShellItemHandsTheLinkItselfToTheShell)
{
    std::string link = m_fav + "\\Computer.lnk";
    // An empty target makes WriteLink point the link at My Computer. That item has no file path to
    // hand on, so the .lnk file itself is what the shell is expected to get.
    if (!WriteLink(link, ""))
        GTEST_SKIP() << "this system saves no link to a shell item";
    RecordOpenedAddresses();
    m_pMain->OpenFavorite(ID_FAV_ITEM_FIRST, link.c_str(), -1);
    EXPECT_EQ(std::vector<std::string>{"open " + link}, g_shell);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(OpenFavoritesWindowTest, HighlightedItemsShowTheirAddressesInTheStatusBar)
{
    Shortcut("zeta.url", Url("/zeta"));
    UINT nZeta = FavoriteCommand("zeta");
    ASSERT_NE(0u, nZeta);
    HMENU hFav = ::GetSubMenu(m_pMain->GetMainMenu()->m_hMenu, 3);

    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    m_pMain->AppendOwnerDrawItem2(&popup, MF_STRING, ID_GROUP_MEMBER_FIRST, "Member", "http://member.test/");
    m_pMain->AppendOwnerDrawItem2(&popup, MF_STRING, 31744, "Back", "http://back.test/");
    m_pMain->AppendOwnerDrawItem(&popup, MF_STRING, 31745, "No address");
    int nOldMembers = g_nGroupMemberItemCount;
    // One member in use: ID_GROUP_MEMBER_FIRST is valid and the id after it is already past the
    // end, though both lie in the range.
    g_nGroupMemberItemCount = 1;
    CString strOldUndo = m_pMain->m_strUndoCloseUrl[3];
    m_pMain->m_strUndoCloseUrl[3] = "http://closed.test/";
    // Global, so it could still hold an address from elsewhere, and the checks of what is
    // remembered would mean nothing.
    g_strSelectedMenuPath.Empty();

    // Sends what Windows sends when an item is highlighted: the id in the low word, the flags in
    // the high word, the menu in lParam. The calls are cleared first, so the result belongs to
    // this one selection.
    auto select = [&](UINT nID, HMENU hMenu) {
        m_pMain->m_pageCalls.clear();
        m_pMain->SendMessage(WM_MENUSELECT, MAKEWPARAM(nID, MF_OWNERDRAW | MF_HILITE), (LPARAM)hMenu);
        return m_pMain->m_pageCalls;
    };
    using Calls = std::vector<std::string>;
    // The favorite's address, not its file; remembered for an item without data.
    EXPECT_EQ(Calls{"Status " + Url("/zeta")}, select(nZeta, hFav));
    EXPECT_EQ(Url("/zeta"), Text(g_strSelectedMenuPath));
    // Found through the main menu when the menu given does not hold it.
    EXPECT_EQ(Calls{"Status " + Url("/zeta")}, select(nZeta, popup.m_hMenu));
    // An id past the favorites in use, or without a menu, clears the text.
    EXPECT_EQ(Calls{"Status "}, select(ID_FAV_ITEM_FIRST + m_pMain->m_nFavMenuItems, hFav));
    EXPECT_EQ(Calls{"Status "}, select(nZeta, nullptr));
    EXPECT_EQ(Calls{"Status http://member.test/"}, select(ID_GROUP_MEMBER_FIRST, popup.m_hMenu));
    EXPECT_EQ(Calls{"Status "}, select(ID_GROUP_MEMBER_FIRST + 1, popup.m_hMenu));
    // Id 25088 + 3 shows entry 3 of m_strUndoCloseUrl, set above; the address comes from that
    // array, so no menu is needed.
    EXPECT_EQ(Calls{"Status http://closed.test/"}, select(25088 + 3, nullptr));
    EXPECT_EQ(Calls{"Status "}, select(25112, nullptr));
    EXPECT_EQ(Calls{"Status http://back.test/"}, select(31744, popup.m_hMenu));
    EXPECT_EQ(Calls{"Status "}, select(31745, popup.m_hMenu));
    // Any other item leaves the status bar alone.
    EXPECT_EQ(Calls{}, select(ID_FILE_STOP_OPEN_WINDOWS, popup.m_hMenu));
    // The member, the closed page and the Back item showed addresses of their own in between, yet
    // the favorite's is still the one remembered.
    EXPECT_EQ(Url("/zeta"), Text(g_strSelectedMenuPath));

    // An item chosen without data of its own opens the remembered address.
    RecordOpenedAddresses();
    // The folder holds a single shortcut, so the last id of the favorites range has no item behind
    // it.
    m_pMain->SendMessage(WM_COMMAND, ID_FAV_ITEM_LAST);
    EXPECT_EQ(std::vector<std::string>{Url("/zeta")}, m_opened);

    // Left set, it would open zeta for any later item without data of its own.
    g_strSelectedMenuPath.Empty();
    // The data is reached through the menu's items, so it has to be freed while the menu still
    // exists.
    FreeOwnerDrawData(popup.m_hMenu, 0);
    popup.DestroyMenu();
    // These two are not among the settings the fixture saves, so the test puts them back itself.
    g_nGroupMemberItemCount = nOldMembers;
    m_pMain->m_strUndoCloseUrl[3] = strOldUndo;
}

} // namespace
