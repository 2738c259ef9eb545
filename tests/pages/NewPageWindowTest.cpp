// The new-page and Up commands by id on loopback pages: the pages they open
// (tab count, order and address), the links of a selection, Up in place and
// from the Up list, the switches of how new pages open, the Open dialog by
// its controls, and files dropped on the main window.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/Utility.h"
#include "pages/HeldKey.h"
#include "pages/ModalScript.h"
#include "pages/OpenFileDlg.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The macro is a string literal joined to "/pages" by the preprocessor. LocalPage turns any
// backslashes in it into slashes.
const char kPages[] = KORVALO_TEST_DATA "/pages";
// This key and the next belong to the user running the tests, so whoever writes to them must put
// the old values back.
const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";
const char kIEMain[] = "Software\\Microsoft\\Internet Explorer\\Main";

std::vector<std::string> g_shellOpened;
// Stands in for the shell: it records the address and reports success, so no program or folder
// window is opened by a test.
BOOL FakeShellOpen(LPCTSTR lpszVerb, LPCTSTR lpszAddress, LPCTSTR)
{
    EXPECT_STREQ(lpszVerb, "open");
    g_shellOpened.push_back(lpszAddress);
    return TRUE;
}

int g_nBrowsed = 0;
std::string g_strBrowseAnswer;
// Stands in for the file box. An empty answer acts as Cancel, returning FALSE and leaving strPath
// alone; otherwise the answer becomes the chosen path.
BOOL FakeBrowse(CWnd*, CString& strPath)
{
    g_nBrowsed++;
    if (g_strBrowseAnswer.empty())
        return FALSE;
    strPath = g_strBrowseAnswer.c_str();
    return TRUE;
}

// What an update handler said.
class CRecordCmdUI : public CCmdUI {
public:
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
    // Stays -1 when no update handler set a tick, which keeps that case apart from an explicit 0.
    int m_nCheck = -1;
};

// The file list of a drop from the shell, as WM_DROPFILES carries it.
HDROP MakeDrop(const std::vector<std::string>& files)
{
    // The list is a DROPFILES header, then each name with its null, then one more null that ends
    // the list. A single name of 4 characters needs 4 + 1 + 1 bytes after the header.
    size_t cb = sizeof(DROPFILES) + 1;
    for (const std::string& f : files)
        cb += f.size() + 1;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    // The memory comes zeroed, so fWide is FALSE and the names are read as ANSI text. The zeroes
    // also supply the closing null of the list.
    DROPFILES* p = (DROPFILES*)::GlobalLock(h);
    // An offset in bytes from the start of the structure, not a pointer.
    p->pFiles = sizeof(DROPFILES);
    char* s = (char*)(p + 1);
    for (const std::string& f : files) {
        std::memcpy(s, f.c_str(), f.size() + 1);
        s += f.size() + 1;
    }
    ::GlobalUnlock(h);
    // The block is not freed here; it goes along with the WM_DROPFILES message.
    return (HDROP)h;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the CR LF pairs as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A shell link to target, saved as link; false when the shell could not make it.
bool MakeShellLink(const std::string& link, const std::string& target)
{
    // COM must already be initialized on the calling thread. Both interfaces are released on each
    // path that obtained them, and the result is true only once the link has been saved.
    IShellLinkA* pLink = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&pLink)))
        return false;
    bool bSaved = false;
    IPersistFile* pFile = nullptr;
    if (SUCCEEDED(pLink->SetPath(target.c_str())) &&
        SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, (void**)&pFile))) {
        std::wstring wide(link.begin(), link.end());
        bSaved = SUCCEEDED(pFile->Save(wide.c_str(), TRUE));
        pFile->Release();
    }
    pLink->Release();
    return bSaved;
}

// The typed addresses of the registry, put back as they were when it goes.
class TypedUrlsKeeper {
public:
    // Reads url1, url2 and so on up to the first missing number, then clears the key so that a
    // test starts from an empty list.
    TypedUrlsKeeper()
    {
        for (int i = 1; Exists(i); i++)
            m_saved.push_back(Text(RegGetString(HKEY_CURRENT_USER, kTypedUrlsKey, Name(i).c_str())));
        Clear();
    }
    // Clears first, so that entries added during the test do not survive beside the saved ones.
    ~TypedUrlsKeeper()
    {
        Clear();
        for (size_t i = 0; i < m_saved.size(); i++)
            RegSetString(HKEY_CURRENT_USER, kTypedUrlsKey, Name((int)i + 1).c_str(), m_saved[i].c_str());
    }
    // Replaces the whole list, numbering from 1: the first address becomes url1, the second url2.
    void Set(const std::vector<std::string>& urls)
    {
        Clear();
        for (size_t i = 0; i < urls.size(); i++)
            RegSetString(HKEY_CURRENT_USER, kTypedUrlsKey, Name((int)i + 1).c_str(), urls[i].c_str());
    }

private:
    static std::string Name(int i) { return "url" + std::to_string(i); }
    static bool Exists(int i)
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
            return false;
        // With no buffers the query only asks whether the value is there, so an entry with empty
        // text still counts as existing.
        bool b = ::RegQueryValueExA(hKey, Name(i).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        ::RegCloseKey(hKey);
        return b;
    }
    void Clear()
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &hKey) !=
            ERROR_SUCCESS)
            return;
        // Goes through all hundred names instead of stopping at a gap. Deleting a name that does
        // not exist merely returns an error, which is ignored.
        for (int i = 1; i <= 100; i++)
            ::RegDeleteValueA(hKey, Name(i).c_str());
        ::RegCloseKey(hKey);
    }
    std::vector<std::string> m_saved;
};

// SetUp gives each test the same settings, replaces the shell and file box hooks and makes a
// folder for its files. A test then sends commands by id, waits with SettleTabs and compares the
// addresses from Tabs.
class NewPageWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        g_bKillDupWin = FALSE;
        g_bLinkInNewWindow = FALSE;
        g_bHomeInNewWindow = TRUE;
        m_pMain->m_nNewSequence = 0;
        m_pMain->m_bActiveFileNew = TRUE;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_bOpenFolderOut = TRUE;
        m_pMain->m_nNewWindow = 0;
        m_pMain->m_pageCalls.clear();
        for (CString& s : g_strUpUrls)
            s.Empty();
        g_shellOpened.clear();
        // The hooks are static members shared by the whole program, so the old pointers are kept
        // for TearDown.
        m_pOldShellOpen = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShellOpen;
        m_pOldBrowse = COpenFileDlg::s_pfnBrowseFile;
        COpenFileDlg::s_pfnBrowseFile = FakeBrowse;
        g_nBrowsed = 0;
        g_strBrowseAnswer.clear();
        // Comes last because a failed assertion leaves SetUp while TearDown still runs, and by now
        // the old hooks have been saved.
        ASSERT_TRUE(MakeTempFolder("KorvaloNewPage", m_folder));
    }
    void TearDown() override
    {
        // The base class goes first, so the fake shell and file box are still in place while it
        // tears down.
        PageTestSuite::TearDown();
        CMainFrame::s_pfnShellExecute = m_pOldShellOpen;
        COpenFileDlg::s_pfnBrowseFile = m_pOldBrowse;
        for (CString& s : g_strUpUrls)
            s.Empty();
        // The defaults other suites start from.
        g_bKillDupWin = TRUE;
        g_bLinkInNewWindow = FALSE;
        g_bHomeInNewWindow = TRUE;
        m_pMain->m_bActiveFileNew = TRUE;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_bOpenInNew = TRUE;
        m_pMain->m_bDirectOpenFile = TRUE;
        m_pMain->m_nNewWindow = 0;
        m_pMain->m_nNewSequence = 1;
        RemoveTree(m_folder);
    }

    // A page with a tab, loaded; in front when bFront.
    CChildFrame* Open(const std::string& url, BOOL bFront = TRUE)
    {
        // Null when the page could not be opened or did not finish loading, so callers assert on
        // the result before using it.
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame || !WaitLoaded(pFrame->m_pView, url))
            return nullptr;
        return pFrame;
    }

    // file:/// of a fixture page.
    static std::string LocalPage(const char* name)
    {
        std::string url = std::string("file:///") + kPages + "/" + name;
        for (char& c : url)
            if (c == '\\')
                c = '/';
        return url;
    }

    // The addresses of the tabs, in tab order.
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> urls;
        for (int i = 0; i < m_pMain->m_nTabCount; i++) {
            CChildFrame* pFrame = m_pMain->GetTabFrame(i);
            // A tab without a view still gets an entry, which keeps the positions in the result
            // equal to the tab indexes.
            urls.push_back(pFrame && pFrame->m_pView ? Text(pFrame->m_pView->m_strUrl) : "<no page>");
        }
        return urls;
    }

    // Waits for nCount tabs, then lets late work run a little: commands that
    // open nothing must still have opened nothing.
    bool SettleTabs(int nCount)
    {
        // When nothing should open, the count already matches and this wait ends at once, so the
        // 150 ms after it are what gives a stray page time to appear. The count is then compared
        // again to catch a tab too many.
        bool b = PumpUntil([&] { return m_pMain->m_nTabCount == nCount; }, 5000);
        PumpUntil([] { return false; }, 150);
        return b && m_pMain->m_nTabCount == nCount;
    }

    // SendMessage returns only when the handler is done. A command that shows a modal box
    // therefore returns after the box has closed.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    // The commands that reached the main frame after the first, by id.
    std::vector<std::string> CommandsAfterFirst()
    {
        std::vector<std::string> calls;
        // Entry 0 is taken to be the command the test itself sent, so m_pageCalls must be cleared
        // right before sending it. Calls of other kinds are skipped.
        for (size_t i = 1; i < m_pMain->m_pageCalls.size(); i++)
            if (m_pMain->m_pageCalls[i].rfind("Command ", 0) == 0)
                calls.push_back(m_pMain->m_pageCalls[i]);
        return calls;
    }

    int Check(UINT nID)
    {
        CRecordCmdUI ui;
        ui.m_nID = nID;
        // Sends the query through the main frame's update handlers, as a menu would. FALSE means
        // an item without a handler is not disabled.
        ui.DoUpdate(m_pMain, FALSE);
        return ui.m_nCheck;
    }

    // Selects the first occurrence of text in the active page.
    static bool Select(CChildFrame* pFrame, const char* text)
    {
        // Each step passes a null on, so a page without a document or body gives false. FindText
        // shrinks the range to the match, and Select then makes that match the page's selection.
        PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
        PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
        PagePtr<IPageTextRange> pRange = pBody ? pBody->CreateTextRange() : nullptr;
        if (!pRange || !pRange->FindText(text, 0x7FFFFFFF, 0))
            return false;
        return SUCCEEDED(pRange->Select());
    }

    static bool RunScript(CChildFrame* pFrame, const std::string& code)
    {
        PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
        PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : nullptr;
        return pWindow && SUCCEEDED(pWindow->ExecScript(code.c_str(), "javascript"));
    }

    std::string FileIn(const char* name) { return m_folder + "\\" + name; }
    static std::string FileUrl(std::string path)
    {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return "file:///" + path;
    }

    BOOL (*m_pOldShellOpen)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    BOOL (*m_pOldBrowse)(CWnd*, CString&) = nullptr;
    std::string m_folder;
};

// ---- new pages from the current page -------------------------------------------------------

TEST_F(NewPageWindowTest, CurrentUpAndRootOpenTheirAddressInANewActiveTab)
{
    // From /scripts/blank.html, Current repeats the address, Up drops the file name and Root
    // leaves only the slash after the host.
    struct {
        UINT nID;
        std::string expected;
    } const cases[] = {
        {ID_FILE_NEW_CURRENT, Url("/scripts/blank.html")},
        {ID_FILE_NEW_CURRENT_UP, Url("/scripts/")},
        {ID_FILE_NEW_CURRENT_ROOT, Url("/")},
    };
    for (const auto& c : cases) {
        // Each case starts with no tabs, so the page and the one opened from it make exactly two.
        CloseAllPages();
        CChildFrame* pPage = Open(Url("/scripts/blank.html"));
        ASSERT_NE(pPage, nullptr);
        Command(c.nID);
        ASSERT_TRUE(SettleTabs(2)) << c.nID;
        EXPECT_EQ(Tabs(), (std::vector<std::string>{Url("/scripts/blank.html"), c.expected})) << c.nID;
        EXPECT_NE(m_pMain->GetActiveChildFrame(), pPage) << "ActiveFileNew brings it forward, " << c.nID;
    }

    // Not activated without ActiveFileNew.
    CloseAllPages();
    // With the setting off the new tab still opens, but the first page must stay active.
    m_pMain->m_bActiveFileNew = FALSE;
    CChildFrame* pPage = Open(Url("/second.html"));
    ASSERT_NE(pPage, nullptr);
    Command(ID_FILE_NEW_CURRENT);
    ASSERT_TRUE(SettleTabs(2));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pPage);
}

TEST_F(NewPageWindowTest, WithoutAPageOnlyCurrentOpensAndItOpensABlankPage)
{
    // The casts give the list one element type; without them the resource constants would not
    // agree with each other. None of these commands has a page to work from, so the tab count must
    // stay 0.
    for (UINT nID : {(UINT)ID_FILE_NEW_CURRENT_UP, (UINT)ID_FILE_NEW_CURRENT_ROOT, (UINT)ID_FILE_NEW_SELECTED_TEXT,
                     (UINT)ID_FILE_NEW_SELECTED_LINKS, (UINT)ID_VIEW_GO_UP, (UINT)ID_GO_UP_FIRST}) {
        Command(nID);
        EXPECT_TRUE(SettleTabs(0)) << nID;
    }
    Command(ID_FILE_NEW_CURRENT);
    ASSERT_TRUE(SettleTabs(1));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"about:blank"}));
}

TEST_F(NewPageWindowTest, SelectedTextOpensAsAnAddressAndNothingWithoutASelection)
{
    CChildFrame* pPage = Open(Url("/newpage.html"));
    ASSERT_NE(pPage, nullptr);
    Command(ID_FILE_NEW_SELECTED_TEXT);
    EXPECT_TRUE(SettleTabs(1)) << "no selection, no page";

    std::string target = Url("/third.html");
    // The blanks lie around the address in the page, but Select searches for the address alone, so
    // they are outside the selection.
    ASSERT_TRUE(RunScript(pPage, "document.getElementById('address').innerText = '  " + target + "  ';"));
    ASSERT_TRUE(Select(pPage, target.c_str()));
    Command(ID_FILE_NEW_SELECTED_TEXT);
    ASSERT_TRUE(SettleTabs(2));
    EXPECT_EQ(Tabs()[1], target);
}

// Each case selects a stretch of the same page. A link counts only when its whole text is
// selected, so starting at "econd" loses the second page and keeps the third.
TEST_F(NewPageWindowTest, SelectedLinksOpensTheLinksWhollyInsideTheSelectionInDocumentOrder)
{
    struct {
        const char* selection;
        std::vector<std::string> opened;
    } const cases[] = {
        {"Opening second and third closing", {Url("/second.html"), Url("/third.html")}},
        // A link only partly selected is not in the selection.
        {"econd and third closing", {Url("/third.html")}},
        {"outside", {}},
        // Across paragraphs: before's link is wholly inside, after's only partly.
        {"before outside Opening second and third closing af", {Url("/start.html"), Url("/second.html"),
                                                                 Url("/third.html")}},
    };
    for (const auto& c : cases) {
        CloseAllPages();
        CChildFrame* pPage = Open(Url("/newpage.html"));
        ASSERT_NE(pPage, nullptr);
        ASSERT_TRUE(Select(pPage, c.selection)) << c.selection;
        Command(ID_FILE_NEW_SELECTED_LINKS);
        // One tab for the page itself plus one for each link. For "outside" that is 1, so nothing
        // may open.
        ASSERT_TRUE(SettleTabs(1 + (int)c.opened.size())) << c.selection;
        std::vector<std::string> expected = {Url("/newpage.html")};
        expected.insert(expected.end(), c.opened.begin(), c.opened.end());
        EXPECT_EQ(Tabs(), expected) << c.selection;
    }
}

TEST_F(NewPageWindowTest, GoHomeLoadsTheHomePageHereOrInANewPage)
{
    // Reads the user's start page when constructed, before the test overwrites it. The destructor
    // writes it back even when an assertion leaves the test early.
    struct StartPageKeeper {
        CString strOld = RegGetString(HKEY_CURRENT_USER, kIEMain, "Start Page");
        ~StartPageKeeper() { RegSetString(HKEY_CURRENT_USER, kIEMain, "Start Page", strOld); }
    } keeper;
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, kIEMain, "Start Page", Url("/second.html").c_str()));

    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    // With the setting off, home replaces the page in its own tab and the count stays at 1.
    g_bHomeInNewWindow = FALSE;
    Command(ID_VIEW_GO_HOME);
    EXPECT_TRUE(WaitLoaded(pPage->m_pView, Url("/second.html")));
    EXPECT_EQ(m_pMain->m_nTabCount, 1);

    g_bHomeInNewWindow = TRUE;
    Command(ID_VIEW_GO_HOME);
    ASSERT_TRUE(SettleTabs(2));
    CChildFrame* pHome = m_pMain->GetTabFrame(1);
    ASSERT_TRUE(pHome && pHome->m_pView);
    EXPECT_TRUE(WaitLoaded(pHome->m_pView, Url("/second.html")));
    // The first tab already shows the home page from the step above and must keep it when the
    // second tab opens.
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), Url("/second.html"));
}

TEST_F(NewPageWindowTest, NewWindowRunsTheCommandItsSettingNames)
{
    // Each row gives a setting, the further commands the button must send and the resulting tabs.
    // An empty command list means that nothing is sent on, and 1 tab means that no page was
    // opened.
    struct {
        int nValue;
        std::vector<std::string> commands;  // sent on after the button's own
        int nTabs;                          // tabs afterwards, from one page
        std::string newUrl;                 // the new tab's address
    } const cases[] = {
        {0, {"Command 32772"}, 2, "about:blank"},
        {1, {}, 1, ""},
        {4, {}, 1, ""},
        {7, {}, 1, ""},
        {11, {}, 1, ""},
        {3, {"Command 32873"}, 1, ""},
        // Nothing selected: no page.
        {5, {"Command 33047"}, 1, ""},
        {6, {"Command 33122"}, 1, ""},
        {8, {"Command 32773"}, 2, Url("/scripts/blank.html")},
        {9, {"Command 33125"}, 2, Url("/scripts/")},
        {10, {"Command 33124"}, 2, Url("/")},
    };
    // From Clipboard with an empty clipboard opens nothing (what another
    // test left there could ask a question or start a search).
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    for (const auto& c : cases) {
        CloseAllPages();
        ASSERT_NE(Open(Url("/scripts/blank.html")), nullptr);
        // Cleared after the page has opened, so that the button's own command is entry 0, which
        // CommandsAfterFirst leaves out.
        m_pMain->m_pageCalls.clear();
        m_pMain->m_nNewWindow = c.nValue;
        Command(ID_FILE_NEW_WINDOW);
        ASSERT_TRUE(SettleTabs(c.nTabs)) << "NewWindow=" << c.nValue;
        EXPECT_EQ(CommandsAfterFirst(), c.commands) << "NewWindow=" << c.nValue;
        // Rows expecting one tab have no new address, and index 1 would be past the end of the
        // list.
        if (c.nTabs == 2) {
            EXPECT_EQ(Tabs()[1], c.newUrl) << "NewWindow=" << c.nValue;
        }
    }
}

// ---- Up --------------------------------------------------------------------------------

TEST_F(NewPageWindowTest, UpLoadsTheLevelAboveHereOrInABackgroundPage)
{
    CChildFrame* pPage = Open(Url("/scripts/blank.html"));
    ASSERT_NE(pPage, nullptr);
    Command(ID_VIEW_GO_UP);
    // Up navigates in the same tab: /scripts/blank.html becomes /scripts/ and the count stays at
    // 1.
    EXPECT_TRUE(PumpUntil([&] { return Text(pPage->m_pView->m_strUrl) == Url("/scripts/"); }));
    EXPECT_TRUE(SettleTabs(1));

    g_bLinkInNewWindow = TRUE;
    Command(ID_VIEW_GO_UP);
    ASSERT_TRUE(SettleTabs(2));
    // The first Up already moved the page to /scripts/, so one level above it is now the root.
    EXPECT_EQ(Tabs()[1], Url("/"));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pPage) << "not activated";
    EXPECT_TRUE(g_shellOpened.empty());
}

TEST_F(NewPageWindowTest, UpFromALocalPageOpensItsFolderInTheShellAndLeavesThePage)
{
    std::string local = LocalPage("local.html");
    CChildFrame* pPage = Open(local);
    ASSERT_NE(pPage, nullptr);
    Command(ID_VIEW_GO_UP);
    // Checked without pumping, so the shell must be called while the command runs. This is an
    // assertion because the next line reads the first entry.
    ASSERT_EQ(g_shellOpened.size(), 1u);
    // Cutting off the file name leaves the folder with its closing slash.
    EXPECT_EQ(g_shellOpened[0], local.substr(0, local.size() - std::strlen("local.html")));
    EXPECT_TRUE(SettleTabs(1));
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), local);
    // Together with the unchanged address this shows that no navigation was started in the page.
    EXPECT_FALSE(pPage->m_pView->GetBusy());
}

TEST_F(NewPageWindowTest, UpListEntriesOpenTheirAddressAndIdsNamingNoEntryDoNothing)
{
    CChildFrame* pPage = Open(Url("/scripts/blank.html"));
    ASSERT_NE(pPage, nullptr);
    // SetUp emptied the list, so entries 2 to 8 stay empty. Index 9 is its last entry.
    g_strUpUrls[0] = U("/scripts/");
    g_strUpUrls[1] = U("/");
    g_strUpUrls[9] = "file:///C:/windows/";

    // The distance from ID_GO_UP_FIRST is the index into g_strUpUrls, so this id takes entry 1,
    // the root.
    Command(ID_GO_UP_FIRST + 1);
    EXPECT_TRUE(PumpUntil([&] { return Text(pPage->m_pView->m_strUrl) == Url("/"); }));
    EXPECT_TRUE(SettleTabs(1));
    {
        // Ctrl has to be down while the command runs; the end of the block lets it go before the
        // tabs are counted.
        HeldKey ctrl(VK_CONTROL);
        Command(ID_GO_UP_FIRST);
    }
    ASSERT_TRUE(SettleTabs(2));
    EXPECT_EQ(Tabs()[1], Url("/scripts/"));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pPage) << "Ctrl opens it behind";

    // The last entry is a folder: the shell takes it.
    Command(ID_GO_UP_FIRST + 9);
    EXPECT_EQ(g_shellOpened, (std::vector<std::string>{"file:///C:/windows/"}));

    // An empty entry, and ids past the ten entries, from keys or scripts.
    for (UINT nID : {(UINT)ID_GO_UP_FIRST + 2, (UINT)ID_GO_UP_FIRST + 10, (UINT)ID_GO_UP_LAST})
        Command(nID);
    EXPECT_TRUE(SettleTabs(2));
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), Url("/"));
    // Still the one call made for entry 9, so none of these ids reached the shell.
    EXPECT_EQ(g_shellOpened.size(), 1u);
}

// ---- how new pages open --------------------------------------------------------------------

TEST_F(NewPageWindowTest, TheSwitchesToggleAndTheirMenusTickThem)
{
    // Each switch is sent twice, so both directions are tried and the setting ends where it began.
    // The tick is read back through the update handler after each change.
    Command(ID_OPEN_LINKS_IN_NEW_WINDOW);
    EXPECT_TRUE(g_bLinkInNewWindow);
    EXPECT_EQ(Check(ID_OPEN_LINKS_IN_NEW_WINDOW), 1);
    Command(ID_OPEN_LINKS_IN_NEW_WINDOW);
    EXPECT_FALSE(g_bLinkInNewWindow);
    EXPECT_EQ(Check(ID_OPEN_LINKS_IN_NEW_WINDOW), 0);

    Command(ID_ACTIVATE_NEW_WINDOW);
    EXPECT_TRUE(m_pMain->m_bActiveNew);
    EXPECT_EQ(Check(ID_ACTIVATE_NEW_WINDOW), 1);
    Command(ID_ACTIVATE_NEW_WINDOW);
    EXPECT_FALSE(m_pMain->m_bActiveNew);
    EXPECT_EQ(Check(ID_ACTIVATE_NEW_WINDOW), 0);

    // New to Next: 0 -> 1 -> 2 -> 1, shown pressed while it is 1.
    m_pMain->m_nNewSequence = 0;
    EXPECT_EQ(Check(ID_NEW_TO_NEXT), 0);
    const int expected[] = {1, 2, 1};
    for (int n : expected) {
        Command(ID_NEW_TO_NEXT);
        EXPECT_EQ(m_pMain->m_nNewSequence, n);
        // Only the value 1 shows the item as ticked; 0 and 2 both leave it clear.
        EXPECT_EQ(Check(ID_NEW_TO_NEXT), n == 1 ? 1 : 0) << n;
    }
    m_pMain->m_nNewSequence = 0;
}

// ---- the Open dialog -----------------------------------------------------------------------

class NewPageOpenDialogTest : public NewPageWindowTest {
protected:
    // Runs File/Open while the steps drive its box.
    void RunOpen()
    {
        // Must come before the command, which does not return until the box closes. The steps run
        // from the script's timer inside the modal loop of the box.
        m_script.Start();
        Command(ID_FILE_OPEN_URL);
        // Ends the timer, so that no later tick acts on a box that is gone.
        m_script.Stop();
        EXPECT_FALSE(m_script.TimedOut()) << "stuck after step " << m_script.StepsRun();
        EXPECT_TRUE(m_script.Finished()) << "ran " << m_script.StepsRun() << " steps";
    }
    // Besides reporting the box, the condition stores its handle in m_hBox. It has to belong to
    // the first step, because Edit, EditText and ComboItems all use that handle.
    std::function<bool()> BoxShown()
    {
        return [this] {
            m_hBox = CModalScript::FindOwnedBox(m_pMain->m_hWnd);
            return m_hBox != nullptr;
        };
    }
    // The address field is a ComboBoxEx, which hands out its inner edit control through this
    // message.
    HWND Edit() { return (HWND)::SendMessageA(::GetDlgItem(m_hBox, IDC_OPEN_FILE_URL), CBEM_GETEDITCONTROL, 0, 0); }
    std::string EditText()
    {
        char text[1024] = "";
        ::GetWindowTextA(Edit(), text, sizeof text);
        return text;
    }
    // Gives each entry's text with its image index, in list order.
    std::vector<std::pair<std::string, int>> ComboItems()
    {
        HWND hCombo = ::GetDlgItem(m_hBox, IDC_OPEN_FILE_URL);
        std::vector<std::pair<std::string, int>> items;
        int n = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char text[512] = "";
            COMBOBOXEXITEMA item = {};
            item.mask = CBEIF_TEXT | CBEIF_IMAGE;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ::SendMessageA(hCombo, CBEM_GETITEMA, 0, (LPARAM)&item);
            items.emplace_back(text, item.iImage);
        }
        return items;
    }

    CModalScript m_script;
    HWND m_hBox = nullptr;
    // As a member of the fixture it is built before SetUp and destroyed after TearDown, so the
    // user's typed addresses are out of the way for the whole test.
    TypedUrlsKeeper m_typed;
};

TEST_F(NewPageOpenDialogTest, TheTypedAddressesFillTheListAndOkOpensTheAddressInANewPage)
{
    m_typed.Set({Url("/second.html"), Url("/third.html")});
    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    m_pMain->m_bOpenInNew = TRUE;
    m_pMain->m_bDirectOpenFile = FALSE;
    // This file is never created; only its path is needed, to show that Browse fills the address
    // field.
    g_strBrowseAnswer = FileIn("picked.htm");

    m_script.Then(BoxShown(), [&] {
        EXPECT_EQ(ComboItems(), (std::vector<std::pair<std::string, int>>{{Url("/second.html"), 1},
                                                                          {Url("/third.html"), 1}}));
        EXPECT_EQ(::IsDlgButtonChecked(m_hBox, IDC_OPEN_FILE_IN_NEW), (UINT)BST_CHECKED);
        EXPECT_EQ(::IsDlgButtonChecked(m_hBox, IDC_OPEN_FILE_DIRECT), (UINT)BST_UNCHECKED);
        EXPECT_EQ(g_nBrowsed, 0) << "no browsing unless Direct Open is ticked";
        // The click is posted, so this step ends before the browsing begins.
        CModalScript::Click(m_hBox, IDC_OPEN_FILE_BROWSE);
    });
    // Browse puts the file into the address and the box stays.
    m_script.Then([&] { return EditText() == g_strBrowseAnswer; },
                  [&] {
                      EXPECT_EQ(g_nBrowsed, 1);
                      ::SetWindowTextA(Edit(), Url("/third.html").c_str());
                      CModalScript::Click(m_hBox, IDOK);
                  });
    RunOpen();
    ASSERT_TRUE(SettleTabs(2));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{Url("/start.html"), Url("/third.html")}));
    CChildFrame* pNew = m_pMain->GetTabFrame(1);
    ASSERT_TRUE(pNew && pNew->m_pView);
    EXPECT_TRUE(WaitLoaded(pNew->m_pView, Url("/third.html")));
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), Url("/start.html"));
    // OK stores both ticks, which here are the values the box opened with.
    EXPECT_TRUE(m_pMain->m_bOpenInNew);
    EXPECT_FALSE(m_pMain->m_bDirectOpenFile);
}

TEST_F(NewPageOpenDialogTest, DirectOpenBrowsesAtOnceAndLoadsTheFileInTheActivePage)
{
    std::string file = FileIn("direct.htm");
    WriteFile(file, "<html><head><title>Direct</title></head><body>direct</body></html>");
    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    // The opposite of both settings in the test before: browse at once, and load into the page
    // that is already there.
    m_pMain->m_bOpenInNew = FALSE;
    m_pMain->m_bDirectOpenFile = TRUE;
    g_strBrowseAnswer = file;

    // The box ends with OK by itself: no step is needed.
    RunOpen();
    EXPECT_EQ(g_nBrowsed, 1);
    EXPECT_TRUE(SettleTabs(1));
    EXPECT_TRUE(PumpUntil([&] {
        // The file name is enough to tell this page from the start page, however the address is
        // written.
        return Text(pPage->m_pView->m_strUrl).find("direct.htm") != std::string::npos && !pPage->m_pView->GetBusy();
    })) << Text(pPage->m_pView->m_strUrl);
    EXPECT_FALSE(m_pMain->m_bOpenInNew);
    EXPECT_TRUE(m_pMain->m_bDirectOpenFile);
}

TEST_F(NewPageOpenDialogTest, CancelAndAnEmptyAddressOpenNothingAndCancelKeepsTheSettings)
{
    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    m_pMain->m_bOpenInNew = TRUE;
    m_pMain->m_bDirectOpenFile = FALSE;

    // Changes both the tick and the address before Cancel, so that keeping either of them would
    // show up below.
    m_script.Then(BoxShown(), [&] {
        ::CheckDlgButton(m_hBox, IDC_OPEN_FILE_IN_NEW, BST_UNCHECKED);
        ::SetWindowTextA(Edit(), Url("/third.html").c_str());
        CModalScript::Click(m_hBox, IDCANCEL);
    });
    RunOpen();
    EXPECT_TRUE(SettleTabs(1));
    EXPECT_TRUE(m_pMain->m_bOpenInNew) << "Cancel keeps the setting";

    // Start goes back to the first step and Then only appends, so without this the second box
    // would run the old step and be cancelled again.
    m_script.Reset();
    m_script.Then(BoxShown(), [&] {
        ::CheckDlgButton(m_hBox, IDC_OPEN_FILE_IN_NEW, BST_UNCHECKED);
        ::SetWindowTextA(Edit(), "");
        CModalScript::Click(m_hBox, IDOK);
    });
    RunOpen();
    EXPECT_TRUE(SettleTabs(1));
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), Url("/start.html"));
    // An empty address opens no page, yet the cleared tick is stored because the box was closed
    // with OK.
    EXPECT_FALSE(m_pMain->m_bOpenInNew) << "OK takes the box";
}

// ---- dropped files and shortcuts -----------------------------------------------------------

TEST_F(NewPageWindowTest, ResolveShortcutGivesAnExistingTargetOnly)
{
    std::string target = FileIn("target.htm");
    WriteFile(target, "<html><body>target</body></html>");
    std::string link = FileIn("target.lnk");
    ASSERT_TRUE(MakeShellLink(link, target));

    char szPath[MAX_PATH] = "";
    ASSERT_TRUE(CMainFrame::ResolveShortcut(link.c_str(), szPath));
    // Compared without regard to case, since Windows paths that differ only in case name the same
    // file.
    EXPECT_EQ(lstrcmpiA(szPath, target.c_str()), 0) << szPath;

    // The link file remains but its target is gone, which must count as a failure. A missing link
    // and a file that is no link follow.
    ASSERT_TRUE(::DeleteFileA(target.c_str()));
    EXPECT_FALSE(CMainFrame::ResolveShortcut(link.c_str(), szPath));
    EXPECT_FALSE(CMainFrame::ResolveShortcut(FileIn("none.lnk").c_str(), szPath));
    std::string notLink = FileIn("plain.lnk");
    WriteFile(notLink, "not a link");
    EXPECT_FALSE(CMainFrame::ResolveShortcut(notLink.c_str(), szPath));
}

TEST_F(NewPageWindowTest, DroppedFilesOpenWhatTheyStandForInNewPages)
{
    // The capital extension checks that shortcuts are recognized whatever the case of their names.
    std::string shortcut = FileIn("Second.URL");
    WriteFile(shortcut, "[InternetShortcut]\r\nURL=" + Url("/second.html") + "\r\n");
    std::string noUrl = FileIn("nourl.url");
    WriteFile(noUrl, "[InternetShortcut]\r\nIconIndex=0\r\n");
    std::string script = FileIn("script.url");
    WriteFile(script, "[InternetShortcut]\r\nURL=JavaScript:alert(1)\r\n");
    std::string plain = FileIn("plain.htm");
    WriteFile(plain, "<html><body>plain</body></html>");
    std::string target = FileIn("linked.htm");
    WriteFile(target, "<html><body>linked</body></html>");
    std::string link = FileIn("linked.lnk");
    ASSERT_TRUE(MakeShellLink(link, target));

    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    // Five files are dropped and two of them open nothing, so three new pages join the first for a
    // total of 4.
    m_pMain->SendMessage(WM_DROPFILES, (WPARAM)MakeDrop({shortcut, noUrl, script, plain, link}));
    ASSERT_TRUE(SettleTabs(4)) << "the shortcut without an address and the script open nothing";
    // Files load as file addresses.
    std::vector<std::string> expected = {Url("/start.html"), Url("/second.html"), FileUrl(plain), FileUrl(target)};
    // The tabs can exist before their addresses are final, so the whole list is waited for. The
    // comparison after it prints the difference if the wait fails.
    EXPECT_TRUE(PumpUntil([&] { return Tabs() == expected; }));
    EXPECT_EQ(Tabs(), expected);
    // Tab 3 is the last one, opened from the last file of the drop.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_pMain->GetTabFrame(3)) << "activated";
}

TEST_F(NewPageWindowTest, ShiftDropLoadsTheActivePageButNeverAScriptAddress)
{
    std::string script = FileIn("script.url");
    // If this script ran it would change the title, which is what the check after the drop looks
    // at.
    WriteFile(script, "[InternetShortcut]\r\nURL=JavaScript:document.title='ran'\r\n");
    std::string shortcut = FileIn("third.url");
    WriteFile(shortcut, "[InternetShortcut]\r\nURL=" + Url("/third.html") + "\r\n");

    CChildFrame* pPage = Open(Url("/start.html"));
    ASSERT_NE(pPage, nullptr);
    {
        // Shift must be down while the drop is handled, and the block releases it before anything
        // else is checked.
        HeldKey shift(VK_SHIFT);
        m_pMain->SendMessage(WM_DROPFILES, (WPARAM)MakeDrop({script}));
    }
    EXPECT_TRUE(SettleTabs(1));
    EXPECT_EQ(Text(pPage->m_pView->m_strUrl), Url("/start.html"));
    PagePtr<IPageDocument> pDoc = pPage->m_pView->GetHtmlDocument();
    ASSERT_TRUE(pDoc);
    EXPECT_EQ(Text(pDoc->GetTitle()), "Start Page") << "the script did not run in the page";

    {
        HeldKey shift(VK_SHIFT);
        m_pMain->SendMessage(WM_DROPFILES, (WPARAM)MakeDrop({shortcut}));
    }
    // The same drop with a web address does load in the active page, so Shift itself works and the
    // script was refused for its address.
    EXPECT_TRUE(WaitLoaded(pPage->m_pView, Url("/third.html")));
    EXPECT_TRUE(SettleTabs(1));

    // Shift without a page: a page behind, which is the only one.
    CloseAllPages();
    {
        HeldKey shift(VK_SHIFT);
        m_pMain->SendMessage(WM_DROPFILES, (WPARAM)MakeDrop({shortcut}));
    }
    ASSERT_TRUE(SettleTabs(1));
    // With no page to load into, the address opens in a tab of its own.
    EXPECT_EQ(Tabs()[0], Url("/third.html"));
}

} // namespace
