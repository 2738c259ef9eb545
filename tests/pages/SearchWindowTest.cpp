// The search commands in the test frame with its address and search bars
// and its main menu: the Search button, the engines' commands with the keys,
// the keyword sources and history, the engine dialog driven through its
// controls, the engine menus, and SearchEngine.ini written by a writer that
// races the dialog and the close.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/BarsPageSuite.h"

#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "chrome/AddressBar.h"
#include "chrome/MenuBar.h"
#include "pages/AllocationCount.h"
#include "pages/core/SearchRules.h"
#include "options/OptionsDlg.h"
#include "pages/ModalScript.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Builds the entry on the heap and gives up the bare pointer. The tests pass it straight to
// m_listSearchEngine.Add and never delete it, so freeing it is left to the list's RemoveAll.
SearchEngineEntry* Engine(const char* name, const std::string& url, int checked = 0)
{
    auto* p = new SearchEngineEntry;
    p->strName = name;
    p->strUrl = url.c_str();
    p->bChecked = checked;
    return p;
}

// SetKeyboardState changes the key table of the calling thread alone, so the command that looks at
// the keys has to run on the test's own thread. The high bit, 0x80, means that the key is down.
void SetKeys(bool ctrl, bool shift)
{
    // The whole table is read first, so that the two entries are changed and the other 254 go back
    // as they were.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

std::string ReadFile(const CString& path)
{
    // Binary mode keeps the "\r\n" pairs as they lie on the disk, and the expected texts spell
    // them out. A file that cannot be opened reads as an empty string.
    std::ifstream in((LPCTSTR)path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The item texts of a menu and, for items with an id, "#id" and "*" when checked.
std::vector<std::string> MenuItems(CMenu* pMenu, int nFirst = 0)
{
    std::vector<std::string> items;
    // A null menu gives an empty list. The cast to int matters for a failed count: -1 then ends
    // the loop at once instead of becoming a huge unsigned number.
    for (int i = nFirst; pMenu && i < (int)pMenu->GetMenuItemCount(); i++) {
        UINT nID = pMenu->GetMenuItemID(i);
        // GetMenuItemID gives 0 for a separator, which has neither a text nor a check mark worth
        // listing.
        if (nID == 0) {
            items.push_back("-");
            continue;
        }
        std::string item = Text(GetMenuItemText(pMenu->GetSafeHmenu(), i)) + "#" + std::to_string(nID);
        // The index is a position, so MF_BYPOSITION is needed; without it the number would be
        // looked up as a command id.
        if (pMenu->GetMenuState((UINT)i, MF_BYPOSITION) & MF_CHECKED)
            item += "*";
        items.push_back(item);
    }
    return items;
}

// The frame and its bars outlive a single test, so SetUp brings their search state back to a known
// start. It also points the user folder and the profile at a temporary folder, which keeps the
// files the tests write away from the real ones. TearDown first waits for the writers and then
// undoes the redirection.
class SearchWindowTest : public PageTestSuite {
protected:
    // Hides the base class's static function of the same name, so it has to call that one itself.
    // The bars are made here once because they belong to the shared main frame, not to a test.
    static void SetUpTestSuite()
    {
        PageTestSuite::SetUpTestSuite();
        CMainFrame* pMain = HtmlViewTestHost::MainFrame();
        ASSERT_TRUE(BarMaker::Make(pMain));
        ASSERT_TRUE(HtmlViewTestHost::MainFrame()->CreateMenuBar());
        pMain->RecalcLayout();
        // Both paths answer with the same page. The tests tell the engines apart by the path and
        // query that the server recorded, not by what was loaded.
        CTestHttpResponse found;
        found.body = "<html><head><title>Found</title></head><body>found</body></html>";
        s_server->SetResponse("/find", found);
        s_server->SetResponse("/other", found);
    }
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvsearch", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        // The backslash at the end is part of the value: file names are appended to m_strUserDir
        // directly.
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // The profile name is a bare pointer, and the joined string dies at the end of this
        // statement, so a heap copy is stored. TearDown releases it with free, which means a test
        // that swaps the pointer must put this one back.
        AfxGetApp()->m_pszProfileName = _strdup((m_folder + "\\Korvalo.ini").c_str());

        m_pMain->m_listSearchEngine.RemoveAll();
        m_pMain->m_listSearchKey.RemoveAll();
        while (m_pMain->m_pSearchCombo->GetCount() > 0)
            m_pMain->m_pSearchCombo->DeleteItem(0);
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        SetComboEditText(m_pMain->m_pAddressCombo, "");
        m_pMain->m_bNotSaveKeyword = FALSE;
        m_pMain->m_nSearchMode = 0;
        // Menu texts are cut at this length: the menu test expects a name of 60 letters to show as
        // 50 letters and "...".
        m_pMain->m_nMenuSize = 50;
        // Source 1 is the search box. The commands that take the keyword from elsewhere are
        // expected to leave this value behind them.
        g_nSearchKeywordSource = 1;
        g_stubCalls.clear();
        SetKeys(false, false);
        s_server->ClearRequests();
    }
    // The order counts. The writers have to end before the folder goes, or one of them could still
    // put a file there, and the profile name is freed only after the last call that may use it.
    void TearDown() override
    {
        SetKeys(false, false);
        CMainFrame::s_pfnSearchSaveGate = nullptr;
        PumpUntil([] { return CMainFrame::GetSearchEngineWriters() == 0; }, 5000);
        m_pMain->m_listSearchEngine.RemoveAll();
        PageTestSuite::TearDown();
        IniFlush(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        theApp.m_strUserDir = m_strOldUserDir;
        // RemoveDirectory takes only an empty folder, so a test that creates anything besides
        // these two files there has to remove it itself.
        for (const char* name : {"SearchEngine.ini", "Korvalo.ini"})
            ::DeleteFileA((m_folder + "\\" + name).c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // The paths the server was asked for, once that many came.
    std::vector<std::string> Requested(size_t nExpected, DWORD timeoutMs = 5000)
    {
        // Running out of time is no error here. Whatever has come is returned, in the order of
        // arrival, and the caller's comparison shows what is missing or too much.
        PumpUntil([&] { return s_server->Requests().size() >= nExpected; }, nExpected ? timeoutMs : 300);
        std::vector<std::string> paths;
        for (const CTestHttpRequest& r : s_server->Requests())
            paths.push_back(r.path);
        return paths;
    }

    // Sent, not posted: the handler is done when this returns. A command that opens a modal box
    // therefore returns only after the box is closed, so its script must be started beforehand.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    // Lists the keywords from the head on, and AddSearchKeyword puts a new one at the head, so the
    // newest comes first.
    std::vector<std::string> Keywords()
    {
        std::vector<std::string> list;
        for (POSITION pos = m_pMain->m_listSearchKey.GetHeadPosition(); pos;)
            list.push_back(Text(m_pMain->m_listSearchKey.GetNext(pos)));
        return list;
    }

    std::string m_folder;
    CString m_strOldUserDir;
    // The application's own pointer, not a copy. It goes back unchanged after the test's copy is
    // freed.
    LPCTSTR m_pszOldProfile = nullptr;
};

} // namespace

// Four entries lead to three requests. The unchecked engine and the checked separator open
// nothing, while the last entry opens two pages from one template.
TEST_F(SearchWindowTest, TheSearchButtonOpensEveryCheckedEngineWithTheKeywordEncodedAsItsTemplateAsks)
{
    // The test prefix's code page is 1252: e-acute is one byte there, two in UTF-8.
    m_pMain->m_listSearchEngine.Add(Engine("Ansi", Url("/find?q=%s"), 1));
    m_pMain->m_listSearchEngine.Add(Engine("Unchecked", Url("/other?q=%s"), 0));
    m_pMain->m_listSearchEngine.Add(Engine("--", "", 1));
    // The bars split the template into parts that are opened one by one. The middle part, "ab", is
    // expected to give neither a request nor a tab.
    m_pMain->m_listSearchEngine.Add(Engine("Both", Url("/find?u=%u") + " | ab | " + Url("/other?s=%s"), 1));
    // The outer spaces are trimmed and the inner ones become %20. The byte E9 stays one byte for
    // %s, giving %E9, and turns into the UTF-8 pair %C3%A9 for %u.
    SetComboEditText(m_pMain->m_pSearchCombo, "  caf\xE9 au lait ");
    Command(ID_SEARCHBAR_SEARCH);
    EXPECT_EQ(Requested(3), (std::vector<std::string>{"/find?q=caf%E9%20au%20lait", "/find?u=caf%C3%A9%20au%20lait",
                                                       "/other?s=caf%E9%20au%20lait"}));
    EXPECT_EQ(m_pMain->m_nTabCount, 3);
    // The keyword is kept as trimmed but not encoded, and once, although three pages were opened
    // with it.
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"caf\xE9 au lait"}));
    EXPECT_EQ(Text(GetComboItemText(m_pMain->m_pSearchCombo, 0)), "caf\xE9 au lait");
    EXPECT_EQ(m_pMain->m_nSearchMode, 0);

    // The same keyword again keeps its place; an empty one opens the pages with an empty query.
    m_pMain->m_listSearchKey.AddHead("newer");
    CloseAllPages();
    s_server->ClearRequests();
    SetComboEditText(m_pMain->m_pSearchCombo, "caf\xE9 au lait");
    // Index 3 is "Both". With it unchecked "Ansi" is the last engine that still opens a page,
    // hence the single request.
    m_pMain->m_listSearchEngine.GetAt(3)->bChecked = 0;
    Command(ID_SEARCHBAR_SEARCH);
    EXPECT_EQ(Requested(1), (std::vector<std::string>{"/find?q=caf%E9%20au%20lait"}));
    // With "newer" put in front by hand, a repeated keyword that was moved to the head would show
    // up here as a changed order.
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"newer", "caf\xE9 au lait"}));
    s_server->ClearRequests();
    SetComboEditText(m_pMain->m_pSearchCombo, "");
    Command(ID_SEARCHBAR_SEARCH);
    EXPECT_EQ(Requested(1), (std::vector<std::string>{"/find?q="}));
    EXPECT_EQ(m_pMain->m_listSearchKey.GetCount(), 2) << "an empty keyword is not kept";
}

// The rows run one after another on the same list, so the check marks carry over. From "101", Ctrl
// on the second engine gives "111", then Ctrl on the first gives "011", and Shift on the third
// gives "001".
TEST_F(SearchWindowTest, EngineCommandsSearchOrWithCtrlAndShiftOnlyChangeTheCheckMarks)
{
    m_pMain->m_listSearchEngine.Add(Engine("First", Url("/find?a=%s"), 1));
    m_pMain->m_listSearchEngine.Add(Engine("Second", Url("/other?b=%s"), 0));
    m_pMain->m_listSearchEngine.Add(Engine("Third", Url("/other?c=%s"), 1));
    SetComboEditText(m_pMain->m_pSearchCombo, "word");
    struct {
        UINT id;
        bool ctrl, shift;
        // One digit for each engine in list order, 1 for checked. The first row shows that a plain
        // command searches with an unchecked engine and leaves its mark alone.
        const char* checks;  // afterwards
        // The row with index 3 names an engine past the end of the list of three, and must neither
        // search nor change a mark.
        const char* request; // nullptr: none
    } const cases[] = {
        {ID_SEARCH_ENGINE_FIRST + 1, false, false, "101", "/other?b=word"},
        {ID_SEARCH_ENGINE_FIRST + 1, true, false, "111", nullptr},
        {ID_SEARCH_ENGINE_FIRST + 0, true, false, "011", nullptr},
        {ID_SEARCH_ENGINE_FIRST + 2, false, true, "001", nullptr},
        {ID_SEARCH_ENGINE_FIRST + 2, true, true, "000", nullptr},
        {ID_SEARCH_ENGINE_FIRST + 3, false, false, "000", nullptr},
        {ID_SEARCH_TEXT_ENGINE_FIRST + 0, false, false, "000", "/find?a=dragged%20words"},
    };
    // Used by the last row alone, whose id is from the text menu's range. The other searching row
    // must still take "word" from the search box.
    g_strDragText = "  dragged words ";
    for (const auto& c : cases) {
        s_server->ClearRequests();
        // The keys are down just while the command is handled. They are released before Requested
        // runs the message loop, so nothing handled there sees them.
        SetKeys(c.ctrl, c.shift);
        Command(c.id);
        SetKeys(false, false);
        std::string checks;
        for (INT_PTR i = 0; i < m_pMain->m_listSearchEngine.GetCount(); i++)
            checks += m_pMain->m_listSearchEngine.GetAt(i)->bChecked ? '1' : '0';
        EXPECT_EQ(checks, c.checks) << c.id << " " << c.ctrl << c.shift;
        std::vector<std::string> expected;
        if (c.request)
            expected.push_back(c.request);
        EXPECT_EQ(Requested(expected.size()), expected) << c.id << " " << c.ctrl << c.shift;
    }
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "dragged words")
        << "the text menu's search puts the dragged text into the search box";
    EXPECT_EQ(g_nSearchKeywordSource, 1);

    // The address box's drop-down leaves its text as the keyword, once.
    s_server->ClearRequests();
    SetComboEditText(m_pMain->m_pAddressCombo, " from address ");
    // Source 2 makes the next engine command read the address box. Afterwards the value must be 1
    // again, or later searches would go on using the address instead of the search box.
    g_nSearchKeywordSource = 2;
    Command(ID_SEARCH_ENGINE_FIRST + 0);
    EXPECT_EQ(Requested(1), (std::vector<std::string>{"/find?a=from%20address"}));
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "from address");
    EXPECT_EQ(g_nSearchKeywordSource, 1);
}

TEST_F(SearchWindowTest, WithoutEnginesASearchSaysSoAndDoesNothingElse)
{
    SetComboEditText(m_pMain->m_pSearchCombo, "lonely");
    std::string message;
    CModalScript script;
    // Message boxes are found by their owner, so the frame's handle is needed before the box
    // exists.
    HWND hMain = m_pMain->m_hWnd;
    script.Then([&] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                [&] {
                    HWND hBox = CModalScript::FindOwnedBox(hMain);
                    // 0xFFFF is the control id of the text in a standard message box.
                    message = CModalScript::ItemText(hBox, 0xFFFF);
                    CModalScript::Click(hBox, IDOK);
                });
    // Must come before the command: Command does not return while the box is up, and the script is
    // what closes it.
    script.Start();
    Command(ID_SEARCHBAR_SEARCH);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(message, "No search engine, please set search engine first !");
    EXPECT_TRUE(m_pMain->m_listSearchKey.IsEmpty()) << "the keyword is not taken";
    EXPECT_EQ(Requested(0), std::vector<std::string>{});
}

TEST_F(SearchWindowTest, KeywordTogglesSelectedTextAndTheDeletePage)
{
    // An unchecked engine opens no pages, but it keeps the list from being empty. An empty list
    // would bring up the message box, and no script here would answer it.
    m_pMain->m_listSearchEngine.Add(Engine("Only", Url("/find?k=%s"), 0));
    Command(ID_TOOLS_SEARCH_NOT_SAVE_KEYWORD);
    EXPECT_TRUE(m_pMain->m_bNotSaveKeyword);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_TOOLS_SEARCH_NOT_SAVE_KEYWORD, "Not Save Keyword");
    // The frame sets the marks when a menu is about to open. Sending that message for a throwaway
    // menu with the same command id checks this without showing a menu.
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.GetSafeHmenu(), 0);
    EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    SetComboEditText(m_pMain->m_pSearchCombo, "unsaved");
    Command(ID_SEARCHBAR_SEARCH);
    // The keyword is missing from the history, but it stays in the box, and the search below picks
    // it up from there.
    EXPECT_TRUE(m_pMain->m_listSearchKey.IsEmpty());
    Command(ID_TOOLS_SEARCH_NOT_SAVE_KEYWORD);
    EXPECT_FALSE(m_pMain->m_bNotSaveKeyword);
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.GetSafeHmenu(), 0);
    EXPECT_FALSE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    menu.DestroyMenu();

    // Search Selected Text without a page: the button is pressed later, with the box as it is.
    m_pMain->m_searches.clear();
    m_pMain->m_nSearchMode = 0;
    Command(ID_TOOLS_SEARCH_SELECTED);
    EXPECT_TRUE(m_pMain->m_searches.empty()) << "posted, not sent";
    PumpUntil([&] { return !m_pMain->m_searches.empty(); }, 2000);
    EXPECT_EQ(m_pMain->m_searches, (std::vector<std::string>{"0 unsaved"}));

    // Delete Keyword opens the options on the Delete page; closed here.
    g_nOptionsStartPage = 0;
    // -1 is no page, so it remains as the sign that the options dialog was not found. The start
    // page is set to 0 beforehand for a like reason: a 3 afterwards can only come from the
    // command.
    int nShown = -1;
    HWND hMain = m_pMain->m_hWnd;
    CModalScript script;
    script.Then([=] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                [&] {
                    HWND hDlg = CModalScript::FindOwnedBox(hMain);
                    // FromHandlePermanent gives null for a window without a lasting MFC object,
                    // and the cast gives null for another class. In both cases the window is still
                    // cancelled and the test fails on nShown instead of hanging.
                    if (auto* pDlg = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(hDlg)))
                        nShown = pDlg->GetCurrentPage();
                    ::PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
                });
    script.Start();
    Command(ID_TOOLS_SEARCH_DELETE_KEYWORD);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(nShown, 3);
    EXPECT_EQ(g_nOptionsStartPage, 3);
}

TEST_F(SearchWindowTest, KeywordHistoryComesBackFromTheProfileAndKeepsTwenty)
{
    for (int i = 0; i < 25; i++)
        m_pMain->AddSearchKeyword(CString(("kw" + std::to_string(i)).c_str()));
    m_pMain->AddSearchKeyword("kw3");
    m_pMain->AddSearchKeyword("two\r\nlines");
    // The 25 numbered keywords and the one with the line break make 26. "kw3" was there already
    // and adds nothing. In memory there is no cut to twenty.
    ASSERT_EQ(m_pMain->m_listSearchKey.GetCount(), 26);
    EXPECT_EQ(Text(m_pMain->m_listSearchKey.GetHead()), "two\r\nlines");
    EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 26);
    m_pMain->SaveSearchKeywords();
    std::string file = ReadFile(AfxGetApp()->m_pszProfileName);
    // A profile value is one line, so the line break is dropped on saving. From key1 on, key n
    // holds kw(25 - n): key1 is kw24 and key19, the last one written, is kw6.
    EXPECT_NE(file.find("[SearchKey]\r\nkey0=twolines\r\nkey1=kw24\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("key19=kw6\r\n"), std::string::npos);
    EXPECT_EQ(file.find("key20"), std::string::npos);

    // Both the list and the box are emptied, so whatever is found after the load was read from the
    // file.
    m_pMain->m_listSearchKey.RemoveAll();
    while (m_pMain->m_pSearchCombo->GetCount() > 0)
        m_pMain->m_pSearchCombo->DeleteItem(0);
    m_pMain->LoadSearchKeywords();
    std::vector<std::string> keywords = Keywords();
    ASSERT_EQ(keywords.size(), 20u);
    EXPECT_EQ(keywords.front(), "twolines");
    EXPECT_EQ(keywords.back(), "kw6");
    EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 20);
    EXPECT_EQ(Text(GetComboItemText(m_pMain->m_pSearchCombo, 19)), "kw6");
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "twolines") << "item 0 is chosen";
}

TEST_F(SearchWindowTest, ASaveBeforeTheStoredKeywordsWereReadKeepsThemAfterTheNewOnes)
{
    ::WritePrivateProfileStringA("SearchKey", "key0", "stored0", AfxGetApp()->m_pszProfileName);
    ::WritePrivateProfileStringA("SearchKey", "key1", "stored1", AfxGetApp()->m_pszProfileName);
    // Pretends that the profile has not been read yet. Saving must then read it first; otherwise
    // "typed" would be written over key0 and the stored keywords would be lost.
    m_pMain->m_bSearchKeywordsLoaded = FALSE;
    m_pMain->AddSearchKeyword("typed");
    m_pMain->SaveSearchKeywords();
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"typed", "stored0", "stored1"}));
    // The box gets the late keywords too, in the same order as the list.
    EXPECT_EQ(Text(GetComboItemText(m_pMain->m_pSearchCombo, 2)), "stored1");
    EXPECT_NE(ReadFile(AfxGetApp()->m_pszProfileName).find("[SearchKey]\r\nkey0=typed\r\nkey1=stored0\r\nkey2=stored1\r\n"),
              std::string::npos)
        << ReadFile(AfxGetApp()->m_pszProfileName);
}

TEST_F(SearchWindowTest, AKeywordSaveIsReportedOnlyWhenTheProfileCannotBeWritten)
{
    m_pMain->AddSearchKeyword("kept");
    CString strExpected;
    ASSERT_TRUE(strExpected.LoadString(IDS_SEARCH_KEYWORD_SAVE_FAILED));
    // A folder where the profile should be: nothing can replace it.
    std::string strBlocked = m_folder + "\\Blocked.ini";
    ASSERT_TRUE(::CreateDirectoryA(strBlocked.c_str(), nullptr));
    // The first row cannot be written and must be reported exactly once; the second can be written
    // and must stay silent.
    struct {
        std::string strProfile;
        std::vector<std::string> told;
    } const cases[] = {{strBlocked, {"Status " + Text(strExpected)}}, {m_folder + "\\Korvalo.ini", {}}};
    // The fixture's heap copy. The names used in the loop belong to the table and die with it, so
    // this pointer has to be back before TearDown frees it.
    LPCTSTR pszProfile = AfxGetApp()->m_pszProfileName;
    for (const auto& c : cases) {
        AfxGetApp()->m_pszProfileName = c.strProfile.c_str();
        m_pMain->ResetHooks();
        m_pMain->SaveSearchKeywords();
        // What the user is told; the search box's own notices may come between.
        std::vector<std::string> told;
        // rfind with position 0 looks at the start of the string alone, so this picks the entries
        // that begin with "Status ".
        for (const auto& call : m_pMain->m_pageCalls)
            if (call.rfind("Status ", 0) == 0)
                told.push_back(call);
        EXPECT_EQ(told, c.told) << c.strProfile;
    }
    AfxGetApp()->m_pszProfileName = pszProfile;
    ::RemoveDirectoryA(strBlocked.c_str());
    // The keyword survived the failed save: it was still in memory when the second save wrote it.
    EXPECT_NE(ReadFile(AfxGetApp()->m_pszProfileName).find("[SearchKey]\r\nkey0=kept\r\n"), std::string::npos);
}

TEST_F(SearchWindowTest, TheSearchMenusListTheFirst512EnginesAndRebuildWithoutLeaks)
{
    // Indexes 0 to 514 are made here and the long name follows at 515, so four entries lie past
    // the limit of 512. Index 1 is a separator and index 2 is checked.
    for (int i = 0; i < 515; i++) {
        std::string name = i == 1 ? "--" : "Engine " + std::to_string(i);
        m_pMain->m_listSearchEngine.Add(Engine(name.c_str(), Url("/find?q=%s"), i == 2));
    }
    m_pMain->m_listSearchEngine.Add(Engine(std::string(60, 'L').c_str(), Url("/find?q=%s")));
    CMenu* pMenu = m_pMain->GetSearchMenu();
    ASSERT_NE(pMenu, nullptr);
    m_pMain->BuildSearchEngineMenu(FALSE);
    // Measured after a first build, so that both balances are taken with a full menu and differ
    // only by what the second build leaves behind.
    long long nBefore = AllocationBalance();
    m_pMain->BuildSearchEngineMenu(FALSE);
    EXPECT_EQ(AllocationBalance(), nBefore) << "the second build frees what the first made";
    std::vector<std::string> items = MenuItems(pMenu);
    // Three fixed items come first, and the separator counts as one of the 512 engines.
    ASSERT_EQ(items.size(), 3u + 512u);
    EXPECT_EQ(items[0], "Set Search Engine...#" + std::to_string(ID_TOOLS_SEARCH_SET_ENGINE));
    // An item's id is 30208 plus the engine's index, and a separator uses up its index too: Engine
    // 2 has 30210, and Engine 511 has 30719.
    EXPECT_EQ(items[3], "Engine 0#30208");
    EXPECT_EQ(items[4], "-");
    EXPECT_EQ(items[5], "Engine 2#30210*");
    EXPECT_EQ(items.back(), "Engine 511#30719");

    // Opening Tools/Search rebuilds it: an engine moved to the top shows first.
    m_pMain->m_listSearchEngine.RemoveAll();
    m_pMain->m_listSearchEngine.Add(Engine(std::string(60, 'L').c_str(), Url("/find?q=%s"), 1));
    // The menu still shows the old engines at this point; this message makes the frame build it
    // again from the changed list.
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)pMenu->GetSafeHmenu(), 0);
    EXPECT_EQ(MenuItems(pMenu, 3), (std::vector<std::string>{std::string(50, 'L') + "...#30208*"}));

    // The text-drag menu's "All Search": plain items.
    CMenu all;
    all.CreatePopupMenu();
    // An item left from before, which the build must remove.
    all.AppendMenu(MF_STRING, 1, "old");
    m_pMain->m_listSearchEngine.Add(Engine("--", ""));
    m_pMain->m_listSearchEngine.Add(Engine("Two", Url("/find?q=%s")));
    m_pMain->BuildSearchAllMenu(&all);
    // The text menu's ids begin at 30720, right after the last one of the other range, so the
    // limit of 512 keeps the two from overlapping. "Two" is at index 2 and gets 30722.
    EXPECT_EQ(MenuItems(&all), (std::vector<std::string>{std::string(50, 'L') + "...#30720*", "-", "Two#30722"}));
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoA(all.GetSafeHmenu(), 2, TRUE, &mii);
    // Position 2 is "Two". An owner-drawn item would need its window to paint it, and this menu is
    // meant to have ordinary text items.
    EXPECT_FALSE(mii.fType & MFT_OWNERDRAW);
    all.DestroyMenu();
}

TEST_F(SearchWindowTest, TheEngineDialogEditsTheListThroughItsControlsAndOkSavesIt)
{
    m_pMain->m_listSearchEngine.Add(Engine("Alpha", "http://a.example/?q=%s", 1));
    m_pMain->m_listSearchEngine.Add(Engine("Beta", "http://b.example/?q=%u", 0));
    HWND hMain = m_pMain->m_hWnd;
    // Filled in by the script's first step. The helpers below capture it by reference, so they see
    // the dialog once it is up.
    HWND hDlg = nullptr;
    std::vector<std::string> messages;
    auto item = [&](int nID) { return ::GetDlgItem(hDlg, nID); };
    auto set = [&](const char* name, const char* url, const char* icon) {
        ::SetDlgItemTextA(hDlg, IDC_SEARCH_NAME, name);
        ::SetDlgItemTextA(hDlg, IDC_SEARCH_URL, url);
        ::SetDlgItemTextA(hDlg, IDC_SEARCH_ICON, icon);
    };
    // Writes the list as one string: "|" between rows, "," between the three columns, and "+"
    // after a checked row. An unchecked row without an icon thus ends in a comma.
    auto rows = [&] {
        HWND hList = item(IDC_SEARCH_LIST);
        std::string all;
        int n = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char text[256];
            for (int col = 0; col < 3; col++) {
                LVITEMA lvi = {};
                lvi.iSubItem = col;
                lvi.pszText = text;
                lvi.cchTextMax = sizeof text;
                ::SendMessageA(hList, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&lvi);
                all += std::string(col ? "," : (i ? "|" : "")) + text;
            }
            UINT state = (UINT)::SendMessageA(hList, LVM_GETITEMSTATE, (WPARAM)i, LVIS_STATEIMAGEMASK);
            // The check box is the state image, whose index is held from bit 12 up: 1 is an empty
            // box and 2 a ticked one.
            all += (state >> 12) == 2 ? "+" : "";
        }
        return all;
    };
    // Item -1 stands for all rows, so the old selection is cleared first and exactly one row is
    // selected afterwards.
    auto select = [&](int nRow) {
        LVITEMA none = {};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(item(IDC_SEARCH_LIST), LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
        LVITEMA lvi = {};
        lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        lvi.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(item(IDC_SEARCH_LIST), LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&lvi);
    };
    // A message box over the dialog: its text, answered with OK.
    auto answer = [&] {
        HWND hBox = CModalScript::FindOwnedBox(hDlg);
        messages.push_back(CModalScript::ItemText(hBox, 0xFFFF));
        CModalScript::Click(hBox, IDOK);
    };
    auto boxUp = [&] { return CModalScript::FindOwnedBox(hDlg) != nullptr; };
    std::vector<std::string> seen;
    CModalScript script;
    // The assignment inside the condition is intended: the step begins once the dialog exists, and
    // its handle is stored by the same test.
    script.Then([&] { return (hDlg = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] {
                    seen.push_back(rows());
                    // A selected row fills the edits.
                    select(1);
                    seen.push_back(CModalScript::ItemText(hDlg, IDC_SEARCH_NAME) + " " +
                                   CModalScript::ItemText(hDlg, IDC_SEARCH_URL));
                    set("Gamma", "http://g.example/", "");
                    // This address has neither %s nor %u, so the insert must be refused with the
                    // first message.
                    CModalScript::Click(hDlg, IDC_SEARCH_INSERT);
                });
    // A click that should bring up a box is followed by a step that waits for that box, so the
    // script stops here if the refusal does not come.
    script.Then(boxUp, answer);
    // The address is valid this time, and the name already in the list is the reason for the
    // refusal.
    script.Then([&] { set("Alpha", "http://a2.example/%s", ""); CModalScript::Click(hDlg, IDC_SEARCH_INSERT); });
    script.Then(boxUp, answer);
    script.Then([&] {
        // Inserted after the selected row, unchecked; the edits are emptied.
        set(" Gamma ", "  http://g.example/%s", "g.ico");
        CModalScript::Click(hDlg, IDC_SEARCH_INSERT);
    });
    script.Then([&] {
        // The brackets hold the name edit's text after the insert, and "[]" in the expected string
        // shows that it was emptied.
        seen.push_back(rows() + " [" + CModalScript::ItemText(hDlg, IDC_SEARCH_NAME) + "]");
        set("--", "", "");
        // A separator needs no address with a keyword mark. That it lands after Gamma shows that
        // the insert had selected the new row.
        CModalScript::Click(hDlg, IDC_SEARCH_INSERT);  // a separator, after Gamma
    });
    script.Then([&] {
        // Update renames the selected row to another row's name: refused.
        select(0);
        set("Beta", "http://a.example/?q=%s", "");
        CModalScript::Click(hDlg, IDC_SEARCH_UPDATE);
    });
    script.Then(boxUp, answer);
    script.Then([&] {
        set("Alpha", "x", "");
        // No box step follows, because this is expected to be ignored without a message. The next
        // rows() shows Alpha with its old address.
        CModalScript::Click(hDlg, IDC_SEARCH_UPDATE);  // a one-character template: nothing
    });
    script.Then([&] {
        seen.push_back(rows());
        // The up-down moves the selected row (Gamma, row 2) up, then Delete takes Beta.
        select(2);
        // The notification the up-down control would send for one step up is made by hand. It is
        // sent, not posted, so the row has moved by the time rows() reads the list.
        NMUPDOWN nm = {};
        nm.hdr.hwndFrom = item(IDC_SEARCH_MOVE);
        nm.hdr.idFrom = IDC_SEARCH_MOVE;
        nm.hdr.code = UDN_DELTAPOS;
        nm.iDelta = -1;
        ::SendMessageA(hDlg, WM_NOTIFY, IDC_SEARCH_MOVE, (LPARAM)&nm);
        seen.push_back(rows());
        // After the move the order is Alpha, Gamma, Beta, "--", so row 2 is now Beta.
        select(2);
        CModalScript::Click(hDlg, IDC_SEARCH_DELETE);
    });
    script.Then([&] {
        seen.push_back(rows());
        // OK takes the pending edit of the selected row first.
        select(1);
        ::SetDlgItemTextA(hDlg, IDC_SEARCH_URL, "http://g2.example/%u");
        // The address was changed without pressing Update; OK has to store it before the dialog
        // closes.
        CModalScript::Click(hDlg, IDOK);
    });
    script.Start();
    Command(ID_TOOLS_SEARCH_SET_ENGINE);
    EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
    EXPECT_EQ(messages, (std::vector<std::string>{"Search Engine must use %s or %u to indicate the keyword.",
                                                   "Name have existed !", "Name have existed !"}));
    // Stops here if a step was left out, since the lines below index all six entries.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "Alpha,http://a.example/?q=%s,+|Beta,http://b.example/?q=%u,");
    EXPECT_EQ(seen[1], "Beta http://b.example/?q=%u");
    EXPECT_EQ(seen[2], "Alpha,http://a.example/?q=%s,+|Beta,http://b.example/?q=%u,|Gamma,http://g.example/%s,g.ico []");
    EXPECT_EQ(seen[3], "Alpha,http://a.example/?q=%s,+|Beta,http://b.example/?q=%u,|Gamma,http://g.example/%s,g.ico|--,,");
    EXPECT_EQ(seen[4], "Alpha,http://a.example/?q=%s,+|Gamma,http://g.example/%s,g.ico|Beta,http://b.example/?q=%u,|--,,");
    EXPECT_EQ(seen[5], "Alpha,http://a.example/?q=%s,+|Gamma,http://g.example/%s,g.ico|--,,");

    const CSearchEngineList& list = m_pMain->m_listSearchEngine;
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Text(list.GetAt(1)->strName), "Gamma");
    EXPECT_EQ(Text(list.GetAt(1)->strUrl), "http://g2.example/%u");
    EXPECT_EQ(list.GetAt(0)->bChecked, 1);
    // The icon that does not load gives no button, but the file keeps it.
    EXPECT_EQ(list.m_nIconCount, 0);
    CString file = theApp.m_strUserDir + "SearchEngine.ini";
    // The file is written by a writer of its own after the dialog has closed, so it can be read
    // only once the count is back to 0.
    ASSERT_TRUE(PumpUntil([&] { return CMainFrame::GetSearchEngineWriters() == 0; }));
    EXPECT_EQ(ReadFile(file), "[SearchEngine]\r\nN0=Alpha\r\nS0=http://a.example/?q=%s\r\nC0=1\r\nN1=Gamma\r\n"
                              "S1=http://g2.example/%u\r\nI1=g.ico\r\nN2=--\r\nS2=\r\n");
    EXPECT_EQ(m_pMain->m_wndSearchBar.GetCount(), 5) << "no engine button";
}

TEST_F(SearchWindowTest, SavesRacingTwoOksAndTheCloseLeaveOneWholeList)
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // The hook is a plain function pointer, and a lambda with captures does not convert to one.
    // The lambda set below captures nothing and reaches this one through the static.
    static std::function<void()> s_gate;
    // Refers to locals of this test, which is why the writers are waited for before it ends.
    s_gate = [&] {
        std::unique_lock<std::mutex> lock(m);
        // With the condition given, a writer that arrives after the opening passes at once, and a
        // false wakeup goes back to waiting.
        cv.wait(lock, [&] { return open; });
    };
    CMainFrame::s_pfnSearchSaveGate = [] { s_gate(); };

    CSearchEngineList& list = m_pMain->m_listSearchEngine;
    // The two lists differ in length, names, addresses and check marks. Ten entries left over from
    // the first, or any mix of both, would show in the result.
    for (int i = 0; i < 40; i++)
        list.Add(Engine(("First " + std::to_string(i)).c_str(), "http://first.example/%s", 1));
    m_pMain->StartSearchEngineSave();
    // The first save is still held at the gate while its engines are deleted, so a writer must
    // work on a copy made when the save was started.
    list.RemoveAll();
    for (int i = 0; i < 30; i++)
        list.Add(Engine(("Second " + std::to_string(i)).c_str(), "http://second.example/%u"));
    m_pMain->StartSearchEngineSave();
    // The close deletes the engines while both writers still wait.
    list.RemoveAll();
    EXPECT_EQ(CMainFrame::GetSearchEngineWriters(), 2);
    {
        std::lock_guard<std::mutex> lock(m);
        // Changed under the mutex, so that a writer between testing the flag and falling asleep
        // cannot miss the notification.
        open = true;
    }
    cv.notify_all();
    ASSERT_TRUE(PumpUntil([&] { return CMainFrame::GetSearchEngineWriters() == 0; }));
    CMainFrame::s_pfnSearchSaveGate = nullptr;

    std::vector<SearchEngineEntry> saved = ReadSearchEngineFile(theApp.m_strUserDir + "SearchEngine.ini");
    // The later save must win whichever writer gets through the gate first.
    ASSERT_EQ(saved.size(), 30u);
    for (size_t i = 0; i < saved.size(); i++) {
        EXPECT_EQ(Text(saved[i].strName), "Second " + std::to_string(i));
        EXPECT_EQ(Text(saved[i].strUrl), "http://second.example/%u");
        EXPECT_EQ(saved[i].bChecked, 0);
    }
}

TEST_F(SearchWindowTest, AFailedSaveIsReportedAndLeavesNoFile)
{
    m_pMain->m_listSearchEngine.Add(Engine("Alpha", "http://a.example/%s", 1));
    CString strOldDir = theApp.m_strUserDir;
    // A folder that does not exist, so the file cannot be created in it.
    theApp.m_strUserDir = (m_folder + "\\none\\").c_str();
    m_pMain->StartSearchEngineSave();
    // Put back while the writer may still be running. The path therefore has to be taken at the
    // start of the save; read later, it would name the good folder and nothing would fail.
    theApp.m_strUserDir = strOldDir;
    // Waited for without running messages: the writer's status text stays queued.
    for (int i = 0; i < 500 && CMainFrame::GetSearchEngineWriters() > 0; i++)
        ::Sleep(10);
    ASSERT_EQ(CMainFrame::GetSearchEngineWriters(), 0);
    MSG msg = {};
    bool bReported = false;
    DWORD dwEnd = ::GetTickCount() + 3000;
    // The signed difference stays right when the tick count wraps around to 0, where a plain
    // comparison of the two values would not.
    while (!bReported && (LONG)(::GetTickCount() - dwEnd) < 0) {
        // The filter takes this one message out of the queue and leaves the rest there. A status
        // text with another id is dropped and the search goes on.
        if (::PeekMessageA(&msg, m_pMain->m_hWnd, WM_SETMESSAGESTRING, WM_SETMESSAGESTRING, PM_REMOVE))
            bReported = msg.wParam == IDS_SEARCH_ENGINE_SAVE_FAILED;
        else
            ::Sleep(10);
    }
    EXPECT_TRUE(bReported);
    // The failed save must not have created the missing folder either.
    EXPECT_EQ(::GetFileAttributesA((m_folder + "\\none").c_str()), INVALID_FILE_ATTRIBUTES);
}
