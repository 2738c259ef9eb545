// The side bar's History page in the test frame's bar, on the built-in
// engine: a temporary History folder of day, site and shortcut items (shell
// mode), read lazily as real clicks reach it, and a fake URL history on a
// fixed clock (URL-history mode); pages opened by a click, the address
// shown on hover, and what showing the page again keeps and rebuilds.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/HistoryPanel.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Binary mode keeps the "\r\n" that the shortcut and language files are written with from growing
// into "\r\r\n". A path that cannot be opened puts the stream in its failed state, so the result
// is false and the caller's ASSERT_TRUE stops there.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return (bool)out;
}

// A shell link to a file, as the History folder holds one per page.
bool MakeLink(const std::string& path, const std::string& target)
{
    // COM must be initialised on the calling thread, or CoCreateInstance fails and the result is
    // false without a file being written.
    IShellLinkA* pLink = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&pLink)))
        return false;
    IPersistFile* pFile = nullptr;
    // pFile stays null when either call fails, so the save below is skipped, bSaved is already
    // false, and pLink is still released at the end.
    bool bSaved = SUCCEEDED(pLink->SetPath(target.c_str())) &&
                  SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void**)&pFile));
    if (pFile) {
        // IPersistFile takes a wide path. Each char is widened by itself, with no code page
        // conversion, which is right for the plain ASCII names used here.
        std::wstring wide(path.begin(), path.end());
        bSaved = SUCCEEDED(pFile->Save(wide.c_str(), TRUE));
        pFile->Release();
    }
    pLink->Release();
    return bSaved;
}

// The default hour is noon, far from both ends of the day, so a shift of an hour or two cannot
// move an entry to another day. wDayOfWeek stays 0 whatever the date; SystemTimeToFileTime ignores
// it.
SYSTEMTIME LocalTime(int y, int m, int d, int h = 12)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y;
    st.wMonth = (WORD)m;
    st.wDay = (WORD)d;
    st.wHour = (WORD)h;
    return st;
}

// Entries are written in local time and stored as UTC file times, hence the two steps: noon at one
// hour ahead of UTC is stored as 11:00. LocalFileTimeToFileTime applies the offset in force now,
// not the one of the given date.
FILETIME FileTimeOf(const SYSTEMTIME& local)
{
    FILETIME ftLocal = {}, ft = {};
    ::SystemTimeToFileTime(&local, &ftLocal);
    ::LocalFileTimeToFileTime(&ftLocal, &ft);
    return ft;
}

// With pUpdated null, ftLastUpdated keeps the value a new UrlHistoryEntry has. The pointer is read
// during the call and not kept, so the address of a local will do.
UrlHistoryEntry Entry(const std::string& url, const std::string& title, const SYSTEMTIME& visited,
                      const SYSTEMTIME* pUpdated = nullptr)
{
    UrlHistoryEntry entry;
    entry.strUrl = url.c_str();
    entry.strTitle = title.c_str();
    entry.ftLastVisited = FileTimeOf(visited);
    if (pUpdated)
        entry.ftLastUpdated = FileTimeOf(*pUpdated);
    return entry;
}

// Stands in for the shell and the clock. The value of folder picks the mode: a path gives the
// panel a History folder to read, an empty one makes GetHistoryFolder fail and leaves the panel to
// ReadUrlHistory. Tests change the public fields between two showings of the page to play the
// passing of time.
class CFakeHistorySource : public CHistorySource {
public:
    std::string folder;   // "": the shell has no History folder
    std::vector<UrlHistoryEntry> entries;
    // Matched as exact text, case included, so a test must insert an address spelled just as the
    // panel will ask for it.
    std::set<std::string> cached;
    SYSTEMTIME now = LocalTime(2026, 12, 16);   // a Wednesday
    // Counts the calls of ReadUrlHistory, so that a test can tell one read per showing from
    // several.
    int nReads = 0;

    // The item list is newly allocated and no pointer to it is kept here, so it belongs to the
    // caller. A path the shell cannot resolve gives a null list and FALSE, the same answer as no
    // folder at all.
    BOOL GetHistoryFolder(LPITEMIDLIST* ppidl) override
    {
        *ppidl = folder.empty() ? nullptr : ::ILCreateFromPathA(folder.c_str());
        return *ppidl != nullptr;
    }
    BOOL ReadUrlHistory(std::vector<UrlHistoryEntry>& out) override
    {
        ++nReads;
        // Replaces whatever out held and leaves entries as it is, so each read sees the full
        // history again.
        out = entries;
        return TRUE;
    }
    BOOL IsInCache(LPCTSTR lpszUrl) override { return cached.count(lpszUrl) > 0; }
    void GetLocalNow(SYSTEMTIME* pst) override { *pst = now; }
};

void ClickAt(POINT pt)
{
    ::SetCursorPos(pt.x, pt.y);
    // The move has zero distance: SetCursorPos has already placed the pointer, and this event
    // makes the system report it there. Down and up go in one SendInput call, so no other input
    // can come between them.
    INPUT in[3] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in[0], sizeof(INPUT));
    ::SendInput(2, &in[1], sizeof(INPUT));
}

// Every test starts with an empty History folder, four small pages and a fresh fake source. The
// panel is in URL-history mode unless ShellHistory is called before the page is first shown.
class HistoryPanelTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvhistory", m_root));
        m_history = m_root + "\\History";
        m_pages = m_root + "\\pages";
        for (const std::string& folder : {m_history, m_pages})
            ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
        for (const char* name : {"start", "second", "old", "later"})
            ASSERT_TRUE(WriteFile(Page(name), std::string("<html><head><title>") + name +
                                                  "</title></head><body>" + name + "</body></html>"));
        // A static pointer to a member of this fixture: it has to be set before the panel first
        // asks for history, and cleared before the fixture goes away.
        CHistoryPanel::s_pSource = &m_source;
        CMainFrame::s_pfnNewSidePanel = nullptr;
        // The setting is global to the program, so its old value is kept and put back in TearDown;
        // a test may then change it freely.
        m_bOldHisInNewWindow = g_bHisInNewWindow;
        g_bHisInNewWindow = FALSE;
    }
    void TearDown() override
    {
        // The order matters. The panel and its bar go while s_pSource still points to the fake,
        // then the statics and globals are put back, and the temporary folder is removed last,
        // after the base class has torn down what may still use its pages.
        m_pMain->DestroySidePanel();
        if (m_pMain->m_wndSideBar.m_hWnd)
            m_pMain->m_wndSideBar.DestroyWindow();
        CHistoryPanel::s_pSource = nullptr;
        g_bHisInNewWindow = m_bOldHisInNewWindow;
        UseLanguageToday(nullptr);
        PageTestSuite::TearDown();
        RemoveTree(m_root);
    }

    // The same string serves as link target, as key in the cached set and as expected address, so
    // the three agree to the letter.
    std::string Page(const std::string& name) { return m_pages + "\\" + name + ".htm"; }
    // The day, site and page folders of a shell History folder.
    void ShellHistory()
    {
        // Parents come before their children, because CreateDirectory makes one level at a time.
        for (const char* folder : {"Today", "Today\\My Computer", "Today\\example.com", "Monday",
                                   "Monday\\My Computer"})
            ASSERT_TRUE(::CreateDirectoryA((m_history + "\\" + folder).c_str(), nullptr));
        ASSERT_TRUE(MakeLink(m_history + "\\Today\\My Computer\\Start.lnk", Page("start")));
        ASSERT_TRUE(MakeLink(m_history + "\\Today\\My Computer\\Second.lnk", Page("second")));
        ASSERT_TRUE(MakeLink(m_history + "\\Monday\\My Computer\\Old.lnk", Page("old")));
        // An Internet Shortcut gives the shell no link here.
        ASSERT_TRUE(WriteFile(m_history + "\\Today\\My Computer\\Bookmark.url",
                              "[InternetShortcut]\r\nURL=" + Url("/start.html") + "\r\n"));
        // From here on GetHistoryFolder succeeds, which puts the panel in shell mode.
        m_source.folder = m_history;
    }

    // Sent, not posted: the frame has handled the command when this returns, so callers can check
    // the side bar at once without pumping messages.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    // The cast is unchecked. It holds while the side bar shows the History page, so ShowPage must
    // come first, and so it must for Tree and the helpers built on it.
    CHistoryPanel* Panel() { return static_cast<CHistoryPanel*>(m_pMain->m_pSideBarPanel); }
    CHistoryTreeCtrl& Tree() { return Panel()->m_wndTree; }
    void ShowPage()
    {
        // The command is a toggle, so the page must be hidden when this is called. A failed ASSERT
        // leaves this helper alone; the calling test goes on.
        Command(ID_VIEW_SIDEBAR_HISTORY);
        ASSERT_NE(m_pMain->m_pSideBarPanel, nullptr);
        ASSERT_TRUE(m_pMain->m_wndSideBar.IsVisible());
        ASSERT_TRUE(m_pMain->IsSidePanelShown(IDS_SIDEBAR_HISTORY));
    }
    // Hidden and shown again by its command.
    void ShowAgain()
    {
        Command(ID_VIEW_SIDEBAR_HISTORY);
        ASSERT_FALSE(m_pMain->m_wndSideBar.IsVisible());
        Command(ID_VIEW_SIDEBAR_HISTORY);
        ASSERT_TRUE(m_pMain->m_wndSideBar.IsVisible());
    }

    // The children's labels; with bImages, each followed by " <image>/<selected image>".
    std::vector<std::string> Items(HTREEITEM hParent = nullptr, bool bImages = false)
    {
        CHistoryTreeCtrl& tree = Tree();
        std::vector<std::string> out;
        // A null parent means the top level, and that includes the null of a Find that met no such
        // item. A folder that has not been read yet has no children and gives an empty list, which
        // is how the tests tell read from unread.
        for (HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem(); h;
             h = tree.GetNextSiblingItem(h)) {
            std::string text = Text(tree.GetItemText(h));
            if (bImages) {
                int nImage = -1, nSelected = -1;
                tree.GetItemImage(h, nImage, nSelected);
                text += " " + std::to_string(nImage) + "/" + std::to_string(nSelected);
            }
            out.push_back(text);
        }
        return out;
    }
    // For lists whose order is not part of the check. It takes a copy, so the caller's list keeps
    // its order.
    std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    // "Today/My Computer/Start": by labels from the top.
    HTREEITEM Find(const std::string& path)
    {
        CHistoryTreeCtrl& tree = Tree();
        HTREEITEM hParent = nullptr;
        size_t nStart = 0;
        // One label per round. For "Today/My Computer" the first slash is at 5, so "Today" is
        // looked up at the top; nStart becomes 6, no slash follows, and the child "My Computer" is
        // returned.
        while (true) {
            size_t nSlash = path.find('/', nStart);
            std::string name = path.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
            HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem();
            while (h && Text(tree.GetItemText(h)) != name)
                h = tree.GetNextSiblingItem(h);
            // Null when a label is not there at any level, which is also the case below a folder
            // that has not been read. Of equal labels the first one is found.
            if (!h || nSlash == std::string::npos)
                return h;
            hParent = h;
            nStart = nSlash + 1;
        }
    }
    // False for a null item, so a Find can be passed straight in while a test waits for the item
    // to appear.
    bool Expanded(HTREEITEM h) { return h && (Tree().GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED); }
    std::string Address(HTREEITEM h)
    {
        CString strUrl;
        return Tree().GetItemUrl(h, strUrl) ? Text(strUrl) : "(none)";
    }
    POINT ItemPoint(HTREEITEM h)
    {
        // EnsureVisible comes first because it may scroll, and an item out of view has no
        // rectangle. TRUE asks for the rectangle of the label alone, so the point lies on the text
        // and not on the icon. x alternates between 3 and 9 pixels from its left edge, further
        // apart than the default double-click width of 4.
        CRect rc;
        Tree().EnsureVisible(h);
        Tree().GetItemRect(h, &rc, TRUE);
        // Never twice on one spot: that would be a double click.
        POINT pt = {rc.left + 3 + (m_nClicks++ % 2) * 6, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Tree().m_hWnd, &pt);
        return pt;
    }
    void Click(HTREEITEM h)
    {
        // The input is merely queued when this returns; the tree sees it once the test pumps
        // messages, so each caller waits with PumpUntil. The window has to be in front, since real
        // input goes to whatever lies under the pointer.
        ASSERT_NE(h, nullptr);
        HtmlViewTestHost::BringToFront();
        ClickAt(ItemPoint(h));
    }
    std::vector<std::string> PageUrls()
    {
        std::vector<std::string> out;
        // GetTabFrame ends the loop by returning null past the last page. A frame without a view
        // adds an empty string, so the size of the list remains the number of pages.
        for (int i = 0; CChildFrame* pFrame = m_pMain->GetTabFrame(i); i++)
            out.push_back(pFrame->m_pView ? Text(pFrame->m_pView->m_strUrl) : "");
        return out;
    }

    // A language whose Today is pszToday; NULL: none.
    void UseLanguageToday(const char* pszToday)
    {
        if (pszToday) {
            std::string path = m_root + "\\Other.ini";
            ASSERT_TRUE(WriteFile(path, std::string("[Information]\r\nLanguage=Other\r\n[StringTable]\r\n152=") +
                                            pszToday + "\r\n"));
            theApp.m_bUseLngFile = TRUE;
            theApp.m_strLngFile = path.c_str();
        } else {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
        }
        // Runs for both branches, with the flag and the file name set beforehand. The null call is
        // how TearDown drops the language a test has chosen.
        theApp.LoadLngFile(theApp.m_strLngFile);
    }

    std::string m_root, m_history, m_pages;
    CFakeHistorySource m_source;
    BOOL m_bOldHisInNewWindow = FALSE;
    // Advanced by every ItemPoint, the hovering one included, so two points taken in a row differ
    // in x.
    int m_nClicks = 0;
};

// ---- shell mode

TEST_F(HistoryPanelTest, TheHistoryFolderIsReadAsItsFoldersAreClickedAndAPageOpensFromIt)
{
    ShellHistory();
    // Start alone counts as cached. The two page links are otherwise alike, so the difference in
    // TVIS_CUT further down can come from nothing else.
    m_source.cached.insert(Page("start"));
    ShowPage();
    EXPECT_FALSE(Panel()->IsUrlHistoryMode());
    EXPECT_EQ(Sorted(Items(nullptr, true)), (std::vector<std::string>{"Monday 0/0", "Today 0/0"}));
    HTREEITEM hToday = Find("Today");
    EXPECT_TRUE(Items(hToday).empty()) << "read on its first click";

    // A day folder gives site folders, in order; a site folder pages.
    Click(hToday);
    // Waits for both the children and the open state, since a click has to read the folder as well
    // as expand it.
    ASSERT_TRUE(PumpUntil([&] { return !Items(hToday).empty() && Expanded(hToday); }));
    // Not sorted, because the order is part of the check: a plain byte comparison would put "My
    // Computer" before "example.com", capitals coming first.
    EXPECT_EQ(Items(hToday, true), (std::vector<std::string>{"example.com 1/3", "My Computer 1/3"}));
    HTREEITEM hSite = Find("Today/My Computer");
    Click(hSite);
    ASSERT_TRUE(PumpUntil([&] { return Items(hSite).size() == 3 && Expanded(hSite); })) << Items(hSite).size();
    EXPECT_EQ(Items(hSite, true), (std::vector<std::string>{"Bookmark 2/2", "Second 2/2", "Start 2/2"}));
    EXPECT_EQ(Address(Find("Today/My Computer/Start")), Page("start"));
    EXPECT_EQ(Address(Find("Today/My Computer/Second")), Page("second"));
    EXPECT_EQ(Address(Find("Today/My Computer/Bookmark")), "(none)") << "an Internet Shortcut is listed without one";
    // What is neither local by its address nor in the cache is shown cut.
    EXPECT_FALSE(Tree().GetItemState(Find("Today/My Computer/Start"), TVIS_CUT) & TVIS_CUT);
    EXPECT_TRUE(Tree().GetItemState(Find("Today/My Computer/Second"), TVIS_CUT) & TVIS_CUT);
    // An empty site folder stays empty.
    Click(Find("Today/example.com"));
    // The condition is never true, so this pumps for the whole 200 ms and gives a wrong insertion
    // time to show up before the check.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(Items(Find("Today/example.com")).empty());

    // Hovering a page says its address.
    m_pMain->m_pageCalls.clear();
    // The record of calls was emptied just above, so a status text set while the pointer passed
    // over items earlier cannot satisfy the wait. The pointer moves without a click.
    POINT pt = ItemPoint(Find("Today/My Computer/Second"));
    ::SetCursorPos(pt.x, pt.y);
    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    ::SendInput(1, &move, sizeof(INPUT));
    std::string status = "Status " + Page("second");
    EXPECT_TRUE(PumpUntil([&] {
        return std::find(m_pMain->m_pageCalls.begin(), m_pMain->m_pageCalls.end(), status) !=
               m_pMain->m_pageCalls.end();
    }, 3000));

    // A click on a page opens it; without pages, in a new one.
    Click(Find("Today/My Computer/Start"));
    // Looks for a part of the address, which holds whether the view spells it as a path or as a
    // file URL.
    ASSERT_TRUE(PumpUntil([&] {
        std::vector<std::string> urls = PageUrls();
        return urls.size() == 1 && urls[0].find("start.htm") != std::string::npos;
    })) << PageUrls().size();
    // One without an address opens nothing.
    Click(Find("Today/My Computer/Bookmark"));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(PageUrls().size(), 1u);
}

TEST_F(HistoryPanelTest, ShowingThePageAgainReadsTodayAfreshAndKeepsTheOtherFolders)
{
    ShellHistory();
    ShowPage();
    // The handle is kept to prove later that the very same item survived, not a new one with the
    // same label.
    HTREEITEM hMonday = Find("Monday");
    Click(hMonday);
    ASSERT_TRUE(PumpUntil([&] { return Expanded(hMonday); }));
    Click(Find("Today"));
    ASSERT_TRUE(PumpUntil([&] { return Expanded(Find("Today")); }));

    // The day goes on: a new site.
    ASSERT_TRUE(::CreateDirectoryA((m_history + "\\Today\\127.0.0.1").c_str(), nullptr));
    ShowAgain();
    EXPECT_EQ(Find("Monday"), hMonday) << "the same item";
    EXPECT_TRUE(Expanded(hMonday));
    EXPECT_EQ(Items(hMonday), (std::vector<std::string>{"My Computer"}));
    std::vector<std::string> top = Items();
    // Two items show that the old Today was replaced; one read again beside it would make three.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top.back(), "Today") << "read again, last";
    // Looked up anew, because the item clicked before was removed when the page was shown again.
    HTREEITEM hToday = Find("Today");
    EXPECT_TRUE(Items(hToday).empty()) << "to be read on its next click";
    Click(hToday);
    ASSERT_TRUE(PumpUntil([&] { return !Items(hToday).empty(); }));
    EXPECT_EQ(Items(hToday), (std::vector<std::string>{"127.0.0.1", "example.com", "My Computer"}));

    // A day folder not named like the program's Today stays as it is.
    UseLanguageToday("Heute");
    // The folder is still labelled "Today" while the program's own word is now "Heute". Nothing
    // matches, so no item is taken out and read again.
    ShowAgain();
    EXPECT_EQ(Items().size(), 2u);
    EXPECT_EQ(Find("Today"), hToday) << "kept";
}

// ---- URL-history mode: no History folder, the fake history on Wednesday 16 December 2026

class UrlHistoryPanelTest : public HistoryPanelTest {
protected:
    void SetUp() override
    {
        // The base class leaves m_source.folder empty, and that alone selects URL-history mode.
        HistoryPanelTest::SetUp();
        SYSTEMTIME yesterday = LocalTime(2026, 12, 15), today = LocalTime(2026, 12, 16, 9);
        // The week of Wednesday the 16th begins on Monday the 14th. The 13th therefore falls in
        // last week (7th to 13th), and the 5th and 6th in the week before (30 November to 6
        // December). Six of the eight entries are listed; the about: and javascript: ones are left
        // out.
        m_source.entries = {
            Entry(Url("/start.html"), "Start page", today),
            Entry("https://secure.example.com/account/login.htm", "", LocalTime(2026, 12, 14)),
            Entry("http://example.com/a", "Say \"hi\" ..\\..\\x", LocalTime(2026, 12, 6)),   // 8 days before Monday
            Entry("about:blank", "Blank", today),
            Entry("javascript:alert(1)", "", today),
            Entry("file:///C:/pages/local.htm", "", LocalTime(2026, 12, 13)),   // last Sunday
            // Visited yesterday, updated today: its day is today.
            Entry(Url("/second.html"), "Second", yesterday, &today),
            Entry("http://Example.COM/b", "B", LocalTime(2026, 12, 5)),
        };
    }
    // "group/site/page" lines of the whole tree, in tree order.
    std::vector<std::string> Lines()
    {
        // Needs no clicks, since this mode fills all levels at once. A group or site without pages
        // adds no line.
        std::vector<std::string> out;
        CHistoryTreeCtrl& tree = Tree();
        for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g))
            for (HTREEITEM s = tree.GetChildItem(g); s; s = tree.GetNextSiblingItem(s))
                for (HTREEITEM p = tree.GetChildItem(s); p; p = tree.GetNextSiblingItem(p))
                    out.push_back(Text(tree.GetItemText(g)) + "/" + Text(tree.GetItemText(s)) + "/" +
                                  Text(tree.GetItemText(p)));
        return out;
    }
    std::string Host() { return Url("/").substr(7, Url("/").size() - 8); }
};

TEST_F(UrlHistoryPanelTest, EntriesAreGroupedByWeekDayAndSiteAndAPageOpensFromIt)
{
    ShowPage();
    EXPECT_TRUE(Panel()->IsUrlHistoryMode());
    EXPECT_EQ(Items(nullptr, true),
              (std::vector<std::string>{"2 Weeks ago 0/0", "Last Week 0/0", "Monday 0/0", "Today 0/0"}));
    EXPECT_EQ(Items(Find("Today"), true), (std::vector<std::string>{Host() + " 1/3"}));
    // The title is the label, taken literally with its quotes and backslashes; without one, the
    // last part of the address is used, as in "login.htm". Within a site the pages keep the order
    // of the entries.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "2 Weeks ago/example.com/Say \"hi\" ..\\..\\x",
                           "2 Weeks ago/example.com/B",   // one site for both spellings of its host
                           "Last Week/My Computer/local.htm",
                           "Monday/secure.example.com/login.htm",
                           "Today/" + Host() + "/Start page",
                           "Today/" + Host() + "/Second",
                       }));
    // Each page carries its own address.
    EXPECT_EQ(Address(Find("Today/" + Host() + "/Second")), Url("/second.html"));
    EXPECT_EQ(Address(Find("Last Week/My Computer/local.htm")), "file:///C:/pages/local.htm");
    EXPECT_EQ(Address(Find("Today/" + Host())), "(none)");
    // One address for each listed page; groups and sites take no place in the array.
    EXPECT_EQ((int)Tree().m_astrUrls.GetSize(), 6);

    // Groups open and close by a click; a page opens in the active page.
    HTREEITEM hToday = Find("Today");
    Click(hToday);
    ASSERT_TRUE(PumpUntil([&] { return Expanded(hToday); }));
    HTREEITEM hSite = Find("Today/" + Host());
    Click(hSite);
    ASSERT_TRUE(PumpUntil([&] { return Expanded(hSite); }));
    Click(Find("Today/" + Host() + "/Start page"));
    ASSERT_TRUE(PumpUntil([&] { return PageUrls().size() == 1; }));
    CPellbrookView* pView = m_pMain->GetTabFrame(0)->m_pView;
    ASSERT_TRUE(WaitLoaded(pView, Url("/start.html")));
    // The next click opens its page in the active view, so the test makes sure which one that is
    // before clicking.
    m_pMain->MDIActivate(m_pMain->GetTabFrame(0));
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->GetActivePageView() == pView; }));
    Click(Find("Today/" + Host() + "/Second"));
    EXPECT_TRUE(WaitLoaded(pView, Url("/second.html")));
    EXPECT_EQ(PageUrls().size(), 1u);
    // HisInNewWindow: a new one.
    g_bHisInNewWindow = TRUE;
    Click(Find("Today/" + Host() + "/Start page"));
    EXPECT_TRUE(PumpUntil([&] { return PageUrls().size() == 2; }));
    Click(hToday);
    ASSERT_TRUE(PumpUntil([&] { return !Expanded(hToday); }));
}

TEST_F(UrlHistoryPanelTest, ShowingThePageAgainRebuildsTodayAloneAndANewDayFillsAnew)
{
    ShowPage();
    HTREEITEM hMonday = Find("Monday");
    HTREEITEM hLastWeek = Find("Last Week");
    // Expanded directly, not by a click: in this mode the children are there from the start.
    Tree().Expand(hMonday, TVE_EXPAND);
    Tree().Expand(hLastWeek, TVE_EXPAND);
    int nReads = m_source.nReads;

    // A visit since: Today is built again, each entry once; the group
    // before it is closed, the others stay as they were.
    m_source.entries.push_back(Entry(Url("/third.html"), "Third", LocalTime(2026, 12, 16, 11)));
    ShowAgain();
    EXPECT_EQ(m_source.nReads, nReads + 1);
    EXPECT_EQ(Find("Monday"), hMonday);
    EXPECT_FALSE(Expanded(hMonday));
    EXPECT_TRUE(Expanded(hLastWeek));
    EXPECT_EQ(Items(), (std::vector<std::string>{"2 Weeks ago", "Last Week", "Monday", "Today"}));
    EXPECT_EQ(Items(Find("Today/" + Host())), (std::vector<std::string>{"Start page", "Second", "Third"}))
        << "the entry updated today comes back once";
    // Numbered on from the addresses there were.
    EXPECT_EQ((int)Tree().m_astrUrls.GetSize(), 6 + 3);
    EXPECT_EQ(Address(Find("Today/" + Host() + "/Third")), Url("/third.html"));
    EXPECT_EQ(Address(Find("Today/" + Host() + "/Start page")), Url("/start.html"));

    // Past midnight: every group moves on a day.
    m_source.now = LocalTime(2026, 12, 17, 0);
    ShowAgain();
    // The 17th has no visits, so no Today appears, and the entries of the 16th move under their
    // weekday's name.
    EXPECT_EQ(Items(), (std::vector<std::string>{"2 Weeks ago", "Last Week", "Monday", "Wednesday"}));
    EXPECT_EQ(Items(Find("Wednesday/" + Host())), (std::vector<std::string>{"Start page", "Second", "Third"}));
    // Back to one address per listed page, the six and the added third: the tree was emptied and
    // filled from the start, not added to.
    EXPECT_EQ((int)Tree().m_astrUrls.GetSize(), 7);

    // Across a week end too: Monday of the week before is last week now.
    m_source.now = LocalTime(2026, 12, 21);
    ShowAgain();
    EXPECT_EQ(Items(), (std::vector<std::string>{"3 Weeks ago", "2 Weeks ago", "Last Week"}));
}

TEST_F(UrlHistoryPanelTest, WithoutAnyHistoryTheTreeStaysEmpty)
{
    m_source.entries.clear();
    ShowPage();
    EXPECT_TRUE(Items().empty());
    ShowAgain();
    EXPECT_TRUE(Items().empty());
    m_source.entries.push_back(Entry(Url("/start.html"), "", LocalTime(2026, 12, 16)));
    // An empty tree has no groups to keep, yet showing the page again must still pick up the first
    // visit, on the same day.
    ShowAgain();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Today/" + Host() + "/start.html"}));
}

}  // namespace
