// Quick keys and URL aliases in the test frame: the function keys pressed
// in a page reaching the frame's keys, the quick-key and alias dialogs
// driven through their controls, and what their OK leaves in the profile.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "chrome/AddressBar.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/KeyInput.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Binary mode keeps the \r\n pairs that the tests search for. A file that can't be opened gives an
// empty string, not an error, so a search for absent text also succeeds when the profile was never
// written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ListText(HWND hList, int nRow, int nCol)
{
    // The buffer starts empty, so a cell the list fills in nothing for reads as "". Text beyond
    // 511 characters is cut off.
    char text[512] = "";
    LVITEMA lvi = {};
    lvi.iSubItem = nCol;
    lvi.pszText = text;
    lvi.cchTextMax = sizeof text;
    ::SendMessageA(hList, LVM_GETITEMTEXTA, (WPARAM)nRow, (LPARAM)&lvi);
    return text;
}

// "key,url|key,url..." of a two-column list.
std::string Rows(HWND hList)
{
    std::string all;
    int n = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
    // The bar goes before each row but the first, so an empty list gives "" and there is no
    // trailing bar.
    for (int i = 0; i < n; i++)
        all += (i ? "|" : "") + ListText(hList, i, 0) + "," + ListText(hList, i, 1);
    return all;
}

// nRow -1 selects nothing.
void SelectRow(HWND hList, int nRow)
{
    // Index -1 addresses all items at once. With the mask set and the state left at zero, this
    // clears both bits everywhere, so no earlier selection survives beside the new one.
    LVITEMA none = {};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    if (nRow < 0)
        return;
    LVITEMA lvi = {};
    lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lvi.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&lvi);
}

// Starting from -1 searches from the top of the list. The result is the first selected row, or -1
// when there is none.
int SelectedRow(HWND hList)
{
    return (int)::SendMessageA(hList, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// A key chosen in the combo as the user's choice arrives.
void ChooseKey(HWND hDlg, int nIndex)
{
    // CB_SETCURSEL changes the combo without notifying its parent, so the CBN_SELCHANGE that a
    // user's choice would bring is sent by hand. Without it the dialog would not learn of the new
    // key.
    HWND hCombo = ::GetDlgItem(hDlg, IDC_KEY_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, (WPARAM)nIndex, 0);
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_KEY_COMBO, CBN_SELCHANGE), (LPARAM)hCombo);
}

// Copies the MFC hash map into a sorted one, so that tests can compare whole sets of aliases
// without depending on the hash order.
std::map<std::string, std::string> Aliases(const CMapStringToString& map)
{
    std::map<std::string, std::string> out;
    CString alias, url;
    // The start position is null for an empty map, and GetNextAssoc sets pos to null after the
    // last pair, so the loop needs no count.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, alias, url);
        out[Text(alias)] = Text(url);
    }
    return out;
}

// Each test runs on the shared main window with its bindings, aliases and tab settings reset, and
// with the profile and user directory pointing into a temp folder. Whatever a test changes on the
// frame beyond what TearDown puts back, it has to restore itself.
class QuickKeysWindowTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvquickkeys", m_folder));
        // The old values must be saved before they are overwritten, here and for the profile name
        // and m_bActiveNew below, because TearDown restores from these copies.
        m_strOldUserDir = theApp.m_strUserDir;
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_profile = m_folder + "\\Korvalo.ini";
        // The name has to be a heap copy: the string inside m_profile is not the application's to
        // free, while TearDown releases this one with free. The old pointer is only kept, not
        // freed.
        AfxGetApp()->m_pszProfileName = _strdup(m_profile.c_str());
        for (CString& binding : m_pMain->m_strShortcuts)
            binding.Empty();
        m_pMain->m_bUseSC = FALSE;
        m_pMain->m_bUseIeKey = FALSE;
        m_pMain->m_mapAlias.RemoveAll();
        m_pMain->m_nNewSequence = 0;
        // With this off, a page opened by a key stays in the background, which the F2 step relies
        // on when it goes on with the first page.
        m_bOldActiveNew = m_pMain->m_bActiveNew;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_nClickedTab = -1;
        g_nTabCommandTarget = 0;
        // The F2 test searches the request log for a path, so requests from an earlier test must
        // not be able to satisfy it.
        s_server->ClearRequests();
    }
    void TearDown() override
    {
        // Only a test that needs real key presses loads a table, so the handle may be null. It is
        // cleared after destruction so that the frame keeps no dead handle.
        if (m_pMain->m_hAccelTable)
            ::DestroyAcceleratorTable(m_pMain->m_hAccelTable);
        m_pMain->m_hAccelTable = nullptr;
        m_pMain->m_mapAlias.RemoveAll();
        for (CString& binding : m_pMain->m_strShortcuts)
            binding.Empty();
        m_pMain->m_bUseSC = FALSE;
        m_pMain->m_bActiveNew = m_bOldActiveNew;
        g_nTabCommandTarget = 0;
        BarsPageSuite::TearDown();
        // The flush comes while the profile name still points at the temp file, and before that
        // file is deleted. Restoring the name first would have the flush run against the old
        // profile.
        IniFlush(nullptr);
        // Releases the _strdup copy from SetUp before the saved pointer takes its place;
        // afterwards the copy could no longer be reached. The file is deleted ahead of the folder
        // because RemoveDirectoryA removes only an empty one.
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        theApp.m_strUserDir = m_strOldUserDir;
        ::DeleteFileA(m_profile.c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // A page with a tab, loaded and in front.
    CChildFrame* Open(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // Waits for everything the tests build on: the address, the end of loading, a tab for the
        // frame, and the frame being active. A caller gets nullptr if these never hold together,
        // so a test needs to check the result before using the frame.
        bool bLoaded = PumpUntil([&] {
            return Text(pView->m_strUrl) == url && pView->m_nProgress == -10 && !pView->GetBusy() &&
                   m_pMain->FindTab(pFrame) >= 0 && m_pMain->GetActiveChildFrame() == pFrame;
        });
        return bLoaded ? pFrame : nullptr;
    }

    int Tabs() { return m_pMain->m_wndTabBar.GetItemCount(); }

    // Runs the command while the script drives the box the main window owns.
    void RunDialog(UINT nID, CModalScript& script)
    {
        // The script has to be started first: SendMessage returns only once the command is
        // handled, and the modal box runs inside it. The steps added with Then therefore execute
        // during the SendMessage call.
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, nID);
        script.Stop();
        // These are EXPECTs so that the test still goes on to compare what the steps recorded,
        // which helps to show where a script got stuck.
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsRun();
        EXPECT_TRUE(script.Finished()) << "ran " << script.StepsRun() << " steps";
    }

    // Gives a condition for a script step that also stores the window it finds in *phBox, so the
    // step can use the handle at once. The owner is copied when BoxOf is called, while the handle
    // is written through the pointer later; the variable behind phBox must outlive the script.
    std::function<bool()> BoxOf(HWND hOwner, HWND* phBox)
    {
        return [=] { return (*phBox = CModalScript::FindOwnedBox(hOwner)) != nullptr; };
    }

    // The folder is held without a trailing backslash; SetUp adds one for the user directory and
    // for the path of the profile.
    std::string m_folder, m_profile;
    CString m_strOldUserDir;
    LPCTSTR m_pszOldProfile = nullptr;
    BOOL m_bOldActiveNew = FALSE;
};

} // namespace

// ---- keys pressed in a page ------------------------------------------------------------------

TEST_F(QuickKeysWindowTest, FunctionKeysPressedInAPageReachTheQuickKeys)
{
    // The test loads the frame's accelerators itself so that key presses can become commands.
    // TearDown destroys the table.
    m_pMain->m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(m_pMain->m_hAccelTable, nullptr);
    CChildFrame* pFirst = Open("/start.html");
    ASSERT_NE(pFirst, nullptr);
    // Focus goes to the browser window, not the frame, and is checked before the key is sent, so
    // the press really starts in the page. The lambda returns nothing because the ASSERT macros
    // need a void function.
    auto pressInPage = [&](CChildFrame* pFrame, WORD vk) {
        HWND hPage = pFrame->m_pView->m_wndBrowser.m_hWnd;
        ::SetFocus(hPage);
        ASSERT_EQ(::GetFocus(), hPage);
        PressKey(vk);
    };

    // F2 with a binding opens it in a new tab.
    m_pMain->m_bUseSC = TRUE;
    // The bindings start at F2, so the index is the key number less 2: F2 is 0, F7 is 5, F11 is 9
    // and F12 is 10.
    m_pMain->m_strShortcuts[0] = Url("/second.html").c_str();
    pressInPage(pFirst, VK_F2);
    ASSERT_TRUE(PumpUntil([&] { return Tabs() == 2; })) << "F2 opened no tab";
    // The tab count shows that something opened; the request shows that it was the bound address.
    // The request may come later than the tab, hence a second wait.
    ASSERT_TRUE(PumpUntil([&] {
        for (const CTestHttpRequest& r : s_server->Requests())
            if (r.path == "/second.html")
                return true;
        return false;
    }));

    // F4 without a binding closes the page it was pressed in.
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pFirst) << "the bound page opened in the background";
    // F4 is index 2, which SetUp left empty, so the key keeps its ordinary command although quick
    // keys are switched on.
    pressInPage(pFirst, VK_F4);
    ASSERT_TRUE(PumpUntil([&] { return Tabs() == 1; })) << "F4 closed no page";
    // By now the frame may be destroyed, so pFirst serves only as a value to look up and must not
    // be dereferenced.
    EXPECT_LT(m_pMain->FindTab(pFirst), 0);
}

TEST_F(QuickKeysWindowTest, AScriptBindingRunsInTheCurrentPageAndSeveralAddressesOpenAtTheEnd)
{
    CChildFrame* pFirst = Open("/start.html");
    CChildFrame* pSecond = Open("/second.html");
    ASSERT_TRUE(pFirst && pSecond);
    m_pMain->m_bUseSC = TRUE;
    m_pMain->m_nNewSequence = 1;  // next to the current tab
    // The first tab in front: new tabs by the sequence would come after it.
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_GO_PREVIOUS_WINDOW);
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->GetActiveChildFrame() == pFirst; }));

    // The void keeps the result of the assignment from replacing the page, so the changed title
    // can be read from the same document.
    m_pMain->m_strShortcuts[5] = "javascript:void(document.title='ran here')";
    m_pMain->SendMessage(WM_COMMAND, ID_QUICKKEY_F7);
    // Reads the title afresh on each call, so it serves both as the polled condition and as the
    // failure text.
    auto title = [&] {
        CString strTitle;
        pFirst->m_pView->GetLocationName(strTitle);
        return Text(strTitle);
    };
    EXPECT_TRUE(PumpUntil([&] { return title() == "ran here"; })) << title();
    EXPECT_EQ(Tabs(), 2) << "a script opens no tab";

    // The closing bar leaves an empty last part, which must open nothing: two tabs plus two
    // addresses make four, not five.
    m_pMain->m_strShortcuts[9] = (Url("/third.html") + " | " + Url("/local.html") + " |").c_str();
    m_pMain->SendMessage(WM_COMMAND, ID_QUICKKEY_F11);
    ASSERT_TRUE(PumpUntil([&] { return Tabs() == 4; }));
    // With the sequence at 1 and the first tab in front, a new tab would go to index 1. The second
    // page still being there shows that the list of addresses ignored the setting.
    EXPECT_EQ(m_pMain->GetTabFrame(0), pFirst);
    EXPECT_EQ(m_pMain->GetTabFrame(1), pSecond);
    EXPECT_TRUE(PumpUntil([&] {
        CChildFrame* p2 = m_pMain->GetTabFrame(2);
        CChildFrame* p3 = m_pMain->GetTabFrame(3);
        return p2 && p3 && Text(p2->m_pView->m_strUrl) == Url("/third.html") &&
               Text(p3->m_pView->m_strUrl) == Url("/local.html");
    })) << "both at the end, in their order";
    // Opening at the end must not leave the user's tab order setting changed.
    EXPECT_EQ(m_pMain->m_nNewSequence, 1);
    EXPECT_FALSE(m_pMain->m_bFullScreen) << "a bound F11 is no full screen";
}

// ---- the quick-key dialog --------------------------------------------------------------------

TEST_F(QuickKeysWindowTest, TheQuickKeyDialogEditsBindingsByItsControlsAndOkWritesShortcuts)
{
    m_pMain->m_strShortcuts[1] = "http://old/";
    HWND hDlg = nullptr;
    // The steps log what they see and the whole log is compared at the end, so a failure shows the
    // sequence and not just one value.
    std::vector<std::string> seen;
    // Looked up on each call because hDlg is null until the first step's condition has found the
    // dialog.
    auto list = [&] { return ::GetDlgItem(hDlg, IDC_KEY_LIST); };
    auto state = [&] {
        int nKey = (int)::SendDlgItemMessageA(hDlg, IDC_KEY_COMBO, CB_GETCURSEL, 0, 0);
        return std::to_string(nKey) + " '" + CModalScript::ItemText(hDlg, IDC_KEY_URL) + "'";
    };
    CModalScript script;
    script.Then(BoxOf(m_pMain->m_hWnd, &hDlg), [&] {
        seen.push_back(std::to_string(::SendDlgItemMessageA(hDlg, IDC_KEY_COMBO, CB_GETCOUNT, 0, 0)) + " keys");
        seen.push_back(ListText(list(), 0, 0) + "," + ListText(list(), 1, 1) + "," + ListText(list(), 10, 0));
        // A selected row shows its key and binding.
        SelectRow(list(), 1);
        seen.push_back(state());
        ::SetDlgItemTextA(hDlg, IDC_KEY_URL, "a.com");
        CModalScript::Click(hDlg, IDC_KEY_APPEND);
    });
    script.Then([&] {
        seen.push_back(ListText(list(), 1, 1));
        // Appending it again adds no copy.
        CModalScript::Click(hDlg, IDC_KEY_APPEND);
    });
    script.Then([&] {
        seen.push_back(ListText(list(), 1, 1));
        // The edit keeps its text when another key is chosen; Update puts it there.
        ::SetDlgItemTextA(hDlg, IDC_KEY_URL, "http://b/ | http://c/");
        // Row 1 stays selected while the combo moves to index 3, so the next click shows that
        // Update follows the combo and not the selected row.
        ChooseKey(hDlg, 3);
        seen.push_back(state());
        CModalScript::Click(hDlg, IDC_KEY_UPDATE);
    });
    script.Then([&] {
        seen.push_back(ListText(list(), 3, 1));
        seen.push_back(std::to_string(SelectedRow(list())) + " still selected: " + state());
        // Nothing selected: no key, an empty edit; a key chosen then brings its binding.
        SelectRow(list(), -1);
        // A combo without a choice reports -1, so the expected state is "-1 ''".
        seen.push_back(state());
        // Unlike the earlier choice of index 3, no row is selected and the edit is empty, so the
        // binding of index 1 is loaded into it.
        ChooseKey(hDlg, 1);
        seen.push_back(state());
        ::SendDlgItemMessageA(hDlg, IDC_KEY_USE_IE_KEY, BM_SETCHECK, BST_CHECKED, 0);
        CModalScript::Click(hDlg, IDOK);
    });
    RunDialog(ID_TOOLS_QUICKKEY_SET, script);

    // One entry for each push_back above, in the order the steps run; a step that adds or drops an
    // entry needs the same change here.
    std::vector<std::string> expected = {
        "11 keys",
        "F2,http://old/,F12",
        "1 'http://old/'",
        "http://old/ | a.com",
        "http://old/ | a.com",
        "3 'http://b/ | http://c/'",
        "http://b/ | http://c/",
        "1 still selected: 3 'http://b/ | http://c/'",
        "-1 ''",
        "1 'http://old/ | a.com'",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Text(m_pMain->m_strShortcuts[1]), "http://old/ | a.com");
    EXPECT_EQ(Text(m_pMain->m_strShortcuts[3]), "http://b/ | http://c/");
    EXPECT_TRUE(m_pMain->m_bUseIeKey);
    IniFlush(nullptr);
    std::string file = ReadFile(m_profile);
    // Keys without a binding are written too, with an empty value, so F2 and F12 are looked for as
    // well. The line ends are part of the search, so a longer value would not match.
    for (const char* line : {"F2=\r\n", "F3=http://old/ | a.com\r\n", "F5=http://b/ | http://c/\r\n", "F12=\r\n",
                             "UseIeKey=1\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    EXPECT_NE(file.find("[Shortcuts]"), std::string::npos);
}

TEST_F(QuickKeysWindowTest, CancelDiscardsTheEditsAndATabGivesItsAddress)
{
    CChildFrame* pFrame = Open("/third.html");
    ASSERT_NE(pFrame, nullptr);
    m_pMain->m_strShortcuts[0] = "http://kept/";
    // The clicked tab's index and the target flag are set by hand in place of a click on the tab.
    // The dialog is then expected to open with that tab's address in the edit.
    m_pMain->m_nClickedTab = m_pMain->FindTab(pFrame);
    g_nTabCommandTarget = 1;
    HWND hDlg = nullptr;
    std::string offered;
    CModalScript script;
    script.Then(BoxOf(m_pMain->m_hWnd, &hDlg), [&] {
        offered = CModalScript::ItemText(hDlg, IDC_KEY_URL);
        ChooseKey(hDlg, 0);
        CModalScript::Click(hDlg, IDC_KEY_UPDATE);
    });
    script.Then([&] {
        EXPECT_EQ(ListText(::GetDlgItem(hDlg, IDC_KEY_LIST), 0, 1), Url("/third.html"));
        ::SendDlgItemMessageA(hDlg, IDC_KEY_USE_IE_KEY, BM_SETCHECK, BST_CHECKED, 0);
        CModalScript::Click(hDlg, IDCANCEL);
    });
    RunDialog(ID_TAB_ASSIGN_QUICKKEY, script);
    EXPECT_EQ(offered, Url("/third.html"));
    EXPECT_EQ(Text(m_pMain->m_strShortcuts[0]), "http://kept/");
    EXPECT_FALSE(m_pMain->m_bUseIeKey);
    IniFlush(nullptr);
    // The section name must not appear at all. A profile that was never created reads as empty and
    // passes as well.
    EXPECT_EQ(ReadFile(m_profile).find("Shortcuts"), std::string::npos) << "Cancel writes nothing";
}

// ---- the alias dialogs -----------------------------------------------------------------------

TEST_F(QuickKeysWindowTest, TheAliasDialogInsertsEditsAndDeletesRowsAndOkSavesThemTrimmed)
{
    m_pMain->m_mapAlias.SetAt("kv", "http://kv/");
    m_pMain->m_mapAlias.SetAt("zz", "http://zz/");
    HWND hMain = m_pMain->m_hWnd;
    HWND hDlg = nullptr, hInput = nullptr;
    std::vector<std::string> seen;
    auto list = [&] { return ::GetDlgItem(hDlg, IDC_ALIAS_LIST); };
    // Rows are found by their text because their order comes from the hash map. The result is -1
    // when the alias is absent, and SelectRow then selects nothing.
    auto rowOf = [&](const char* alias) {
        for (int i = 0; i < (int)::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0); i++)
            if (ListText(list(), i, 0) == alias)
                return i;
        return -1;
    };
    auto type = [&](const char* alias, const char* url, int nButton) {
        ::SetDlgItemTextA(hInput, IDC_INPUT_ALIAS_ALIAS, alias);
        ::SetDlgItemTextA(hInput, IDC_INPUT_ALIAS_URL, url);
        CModalScript::Click(hInput, nButton);
    };
    // BoxOf is called anew on each poll because it copies its owner. Calling it once while the
    // script is being built would fix hDlg at null, before the alias dialog exists.
    auto inputUp = [&] { return BoxOf(hDlg, &hInput)(); };
    // The list is read only after the input box is destroyed, so that the alias dialog has control
    // again.
    auto inputGone = [&] { return !::IsWindow(hInput); };
    CModalScript script;
    script.Then(BoxOf(hMain, &hDlg), [&] {
        seen.push_back(std::to_string(::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)) + " rows");
        CModalScript::Click(hDlg, IDC_ALIAS_INSERT);
    });
    // Blanks around the alias and before the address go.
    script.Then(inputUp, [&] {
        seen.push_back("offered '" + CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_ALIAS) + "' '" +
                       CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_URL) + "'");
        type("  new  ", "  http://new/", IDOK);
    });
    script.Then(inputGone, [&] {
        seen.push_back(Rows(list()).substr(Rows(list()).rfind('|') + 1));
        CModalScript::Click(hDlg, IDC_ALIAS_INSERT);
    });
    // An alias of blanks only adds nothing.
    script.Then(inputUp, [&] { type("   ", "http://blank/", IDOK); });
    script.Then(inputGone, [&] {
        // Still 3 rows: the two from the map and "new", with the blank alias left out.
        seen.push_back(std::to_string(::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)) + " rows");
        SelectRow(list(), rowOf("kv"));
        CModalScript::Click(hDlg, IDC_ALIAS_EDIT);
    });
    script.Then(inputUp, [&] {
        seen.push_back("editing '" + CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_ALIAS) + "' '" +
                       CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_URL) + "'");
        type("kv2 ", "http://kv2/", IDOK);
    });
    script.Then(inputGone, [&] {
        int nRow = rowOf("kv2");
        seen.push_back(nRow >= 0 ? ListText(list(), nRow, 1) : "no kv2");
        // The row after a deleted one takes its place and the selection.
        SelectRow(list(), 0);
        // The name in row 1 is noted before row 0 is deleted; afterwards the selected row should
        // carry that same name.
        std::string after = ListText(list(), 1, 0);
        CModalScript::Click(hDlg, IDC_ALIAS_DELETE);
        // This step is added while the script is running, because it needs a value known only now.
        // That value is captured by copy, since the local string is gone when the inner step runs.
        script.Then([&, after] {
            seen.push_back(std::to_string(::SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)) + " rows, " +
                           (ListText(list(), SelectedRow(list()), 0) == after ? "next selected" : "selection lost"));
            CModalScript::Click(hDlg, IDOK);
        });
    });
    // The order the rows come in is the map's: which row is deleted follows it.
    RunDialog(ID_TOOLS_ALIAS_SET, script);
    std::vector<std::string> expected = {"2 rows",       "offered '' ''",
                                         "new,http://new/", "3 rows",
                                         "editing 'kv' 'http://kv/'", "http://kv2/",
                                         "2 rows, next selected"};
    EXPECT_EQ(seen, expected);

    // Any one of the three aliases may have been the deleted row, so the check is for two
    // survivors, each with its right address, and no "kv".
    std::map<std::string, std::string> after = Aliases(m_pMain->m_mapAlias);
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(after.count("kv"), 0u) << "the edited alias replaced the old one";
    // Indexing with an alias that is not in this table yields an empty address, which fails the
    // comparison, so unexpected names are caught as well.
    std::map<std::string, std::string> all = {{"new", "http://new/"}, {"kv2", "http://kv2/"}, {"zz", "http://zz/"}};
    for (const auto& [alias, url] : after)
        EXPECT_EQ(all[alias], url) << alias;

    // OK wrote the section; reading it gives the same aliases.
    m_pMain->m_mapAlias.RemoveAll();
    // The map was emptied first, so whatever is in it now can only have come from this load.
    m_pMain->LoadAliases();
    EXPECT_EQ(Aliases(m_pMain->m_mapAlias), after);
}

TEST_F(QuickKeysWindowTest, ATabBecomesAnAliasByItsAddressAndTitleTrimmedAndAliasesSwitchOff)
{
    CChildFrame* pFrame = Open("/start.html");
    ASSERT_NE(pFrame, nullptr);
    // The title can arrive after the page counts as loaded, and the dialog offers it as the alias,
    // so it is waited for separately.
    ASSERT_TRUE(PumpUntil([&] { return Text(pFrame->m_strTitle) == "Start Page"; }));
    m_pMain->m_nClickedTab = m_pMain->FindTab(pFrame);
    g_nTabCommandTarget = 1;
    HWND hInput = nullptr;
    std::string offered;
    CModalScript script;
    // The input box is owned by the main window here, because the tab command opens it directly
    // without the alias list in between.
    script.Then(BoxOf(m_pMain->m_hWnd, &hInput), [&] {
        offered = CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_ALIAS) + "|" +
                  CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_URL);
        ::SetDlgItemTextA(hInput, IDC_INPUT_ALIAS_ALIAS, "start   ");
        CModalScript::Click(hInput, IDOK);
    });
    RunDialog(ID_TAB_ASSIGN_ALIAS, script);
    EXPECT_EQ(offered, "Start Page|" + Url("/start.html"));
    std::map<std::string, std::string> expected = {{"start", Url("/start.html")}};
    EXPECT_EQ(Aliases(m_pMain->m_mapAlias), expected);
    IniFlush(nullptr);
    std::string file = ReadFile(m_profile);
    // Pairs are numbered from 0, and the single alias is followed by an empty pair. The blanks
    // typed after "start" must be gone from the file as well as from the map.
    EXPECT_NE(file.find("A0=start\r\nU0=" + Url("/start.html") + "\r\nA1=\r\nU1=\r\n"), std::string::npos) << file;

    // Both switches flip and tick their menu items.
    for (UINT nID : {ID_TOOLS_ALIAS_ENABLE, ID_TOOLS_QUICKKEY_ENABLE}) {
        // A reference to the frame's own member, so it shows the new value after the command,
        // while bBefore keeps a copy of the old one.
        BOOL& bOn = nID == ID_TOOLS_ALIAS_ENABLE ? m_pMain->m_bUseAlias : m_pMain->m_bUseSC;
        BOOL bBefore = bOn;
        m_pMain->SendMessage(WM_COMMAND, nID);
        EXPECT_NE(bOn != FALSE, bBefore != FALSE) << nID;
        // A one-item menu stands in for the real one. DoUpdate sends the update request for nID to
        // the frame, and its handler sets the tick on the item at m_nIndex, where it can be read
        // back.
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, nID, "item");
        CCmdUI state;
        state.m_nID = nID;
        state.m_pMenu = &menu;
        state.m_nIndex = 0;
        state.m_nIndexMax = 1;
        state.DoUpdate(m_pMain, FALSE);
        EXPECT_EQ((menu.GetMenuState(nID, MF_BYCOMMAND) & MF_CHECKED) != 0, bOn != FALSE) << nID;
        // Sending the command again puts the switch back. For m_bUseAlias this matters beyond the
        // loop, since neither SetUp nor TearDown resets it.
        m_pMain->SendMessage(WM_COMMAND, nID);
    }
}
