// Groups on the test frame: the Groups menu and the Add To Group pop-ups
// built from a temporary groups folder, opening a group's members (with
// the outside programs and the shell faked), and appending to a group.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/core/SettingsKeys.h"
#include "app/PellbrookApp.h"
#include "chrome/MenuBar.h"
#include "favorites/core/GroupFile.h"
#include "favorites/GroupDialogs.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/KeyInput.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Filled by FakeShellOpen in call order, so a test can compare both which programs were started
// and their order. SetUp empties it, and a test that opens the same group twice empties it again
// between the rounds.
std::vector<std::string> g_shellOpened;
// Stands in for the shell through CMainFrame::s_pfnShellExecute. It returns TRUE, so the caller
// sees a successful start, and it checks the verb with EXPECT_STREQ because gtest's ASSERT macros
// cannot be used in a function that returns a value.
BOOL FakeShellOpen(LPCTSTR lpszVerb, LPCTSTR lpszAddress, LPCTSTR)
{
    EXPECT_STREQ(lpszVerb, "open");
    g_shellOpened.push_back(lpszAddress);
    return TRUE;
}

// The address of each page that completed, in the order they did.
std::vector<std::string> g_completed;
// Installed by a test through CPellbrookView::s_pfnPageComplete and taken out in TearDown. The
// address is copied at the moment of completion, so the list stays valid after the view is gone.
void RecordComplete(CPellbrookView* pView)
{
    g_completed.push_back(Text(pView->m_strUrl));
}

std::vector<std::string> g_asked;
// The answer FakeConfirmRun gives. It starts as FALSE in each test, so a remote program is started
// only where a test has said yes beforehand.
BOOL g_bRunAnswer = FALSE;
BOOL FakeConfirmRun(const CString& strAddress)
{
    g_asked.push_back(Text(strAddress));
    return g_bRunAnswer;
}

// Each count the many-members question was asked with. Its fake answers no every time, so the
// question appearing means that the group must open nothing.
std::vector<int> g_askedMany;
BOOL FakeConfirmMany(int nCount)
{
    g_askedMany.push_back(nCount);
    return FALSE;
}

// The member dialog's answer: its fields as offered, then what the user typed.
std::string g_offered;
// What the user types over the offered name. Empty means that the offered name is left as it is,
// so this fake cannot play a user who clears the name field.
CString g_strTypedName;
INT_PTR g_nDialogAnswer = IDOK;
INT_PTR FakeGroupUrlDlg(CGroupUrlDlg& dlg)
{
    g_offered = Text(dlg.m_strName) + "|" + Text(dlg.m_strUrl) + "|" + (dlg.m_bSelected ? "on" : "off") + "|" +
                std::to_string(dlg.m_nDownloadFlags) + "|" + (dlg.m_bNameRequired ? "required" : "optional");
    if (!g_strTypedName.IsEmpty())
        dlg.m_strName = g_strTypedName;
    return g_nDialogAnswer;
}

// A snapshot of one menu item. hSub and pItem are borrowed from the menu and must not be used once
// the items they came from have been removed or their data freed.
struct MenuItem {
    UINT nID = 0;
    UINT nType = 0;
    UINT nState = 0;
    HMENU hSub = nullptr;
    COwnerDrawItem* pItem = nullptr;
    std::string text;
};

// Reads by position, not by command id, because pop-ups and separators have no id of their own to
// look up. The structure is zeroed first, so a position that does not exist gives zeros and null
// pointers. The caption comes from GetMenuItemText, as no string is requested in fMask.
MenuItem ItemAt(HMENU hMenu, int nPos)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
    ::GetMenuItemInfoA(hMenu, (UINT)nPos, TRUE, &mii);
    MenuItem item;
    item.nID = mii.wID;
    item.nType = mii.fType;
    item.nState = mii.fState;
    item.hSub = mii.hSubMenu;
    // The cast holds only for items whose data is a COwnerDrawItem, as in the menus these tests
    // look at. Plain items carry zero here and give a null pointer.
    item.pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
    item.text = Text(GetMenuItemText(hMenu, nPos));
    return item;
}

// Points the application at a temporary groups folder and replaces the shell, the two questions
// and the member dialog with the fakes above, so that no test blocks on a box or starts a program.
// The main frame and theApp are shared with other tests, which is why old values are kept and put
// back.
class GroupsWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvgroups", m_folder));
        // The application and the helpers below build paths by plain joining, so the folder has to
        // end in a backslash.
        m_folder += "\\";
        m_strOldGroupPath = theApp.m_strGroupPath;
        theApp.m_strGroupPath = m_folder.c_str();
        // The bar is created only when the frame has none yet, since a second creation on the same
        // frame is not wanted.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        // These settings live in the shared frame and may have been changed by an earlier test.
        // The expected menu contents and tab orders below rely on these starting values.
        m_pMain->m_nMenuSize = Settings::MenuSize.nDefault;
        m_pMain->m_bGroupMenuShowMember = TRUE;
        m_pMain->m_bCloseAllBeforeNewGroup = FALSE;
        m_pMain->m_nNewSequence = 1;
        // The old pointer must be read before the next line replaces it, or TearDown would put the
        // fake back instead of the real function.
        m_pOldShellOpen = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShellOpen;
        CMainFrame::s_pfnConfirmRunGroupProgram = FakeConfirmRun;
        CMainFrame::s_pfnConfirmOpenManyGroupMembers = FakeConfirmMany;
        g_askedMany.clear();
        CGroupUrlDlg::s_pfnAnswer = FakeGroupUrlDlg;
        g_shellOpened.clear();
        g_asked.clear();
        g_bRunAnswer = FALSE;
        g_offered.clear();
        g_strTypedName.Empty();
        g_nDialogAnswer = IDOK;
        g_stubCalls.clear();
        g_nTabCommandTarget = 0;
        g_completed.clear();
        m_bOldConfirmCloseAll = g_bConfirmCloseAll;
        // Comes last, so that the server's log holds only requests made by the test itself and a
        // check that some page was not requested means something.
        s_server->ClearRequests();
    }
    // The hook is removed before the base class tears down its pages, so a late completion is not
    // recorded. The groups path is put back before the menu is rebuilt, because BuildGroupsMenu
    // reads the folder named there, and the temporary one has been deleted by then.
    void TearDown() override
    {
        CPellbrookView::s_pfnPageComplete = nullptr;
        g_bConfirmCloseAll = m_bOldConfirmCloseAll;
        PageTestSuite::TearDown();
        CMainFrame::s_pfnShellExecute = m_pOldShellOpen;
        CGroupUrlDlg::s_pfnAnswer = nullptr;
        g_nTabCommandTarget = 0;
        for (const CString& name : ListGroupFiles(m_folder.c_str()))
            ::DeleteFileA((m_folder + Text(name)).c_str());
        ::RemoveDirectoryA(m_folder.c_str());
        theApp.m_strGroupPath = m_strOldGroupPath;
        m_pMain->BuildGroupsMenu();
    }

    // The name includes the extension. Binary mode keeps each \r\n as written, which the exact
    // comparisons of file contents need, and an existing file is overwritten. The ASSERT leaves
    // only this helper when the file cannot be opened, and the test goes on with a failure
    // recorded.
    void WriteGroup(const std::string& name, const std::string& text)
    {
        FILE* f = fopen((m_folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // A missing file gives an empty string, the same as an empty file, so a test that cares about
    // the difference has to look at the file's attributes. Binary mode lets the comparison see the
    // line ends as they are on disk.
    std::string ReadGroup(const std::string& name)
    {
        std::string text;
        FILE* f = fopen((m_folder + name).c_str(), "rb");
        if (!f)
            return text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
        return text;
    }
    // Group n's number as the scan gives it (directory order, not names).
    int GroupIndex(const std::string& file)
    {
        // The name is compared with its extension and by exact case. The result is what the
        // command ids are built on: ID_GROUP_OPEN_FIRST + n opens group n and ID_GROUP_ADD_FIRST +
        // n adds to it. Tests must ask for the number, because it can differ between file systems.
        std::vector<CString> files = ListGroupFiles(m_folder.c_str());
        for (size_t i = 0; i < files.size(); i++)
            if (Text(files[i]) == file)
                return (int)i;
        return -1;
    }

    // The tabs' addresses once nCount pages have loaded, in tab order.
    std::vector<std::string> WaitForTabs(int nCount)
    {
        // Filled afresh by every run of the condition below. If the wait runs out, the caller gets
        // what the last run had collected: nothing when the number of tabs was wrong, or the tabs
        // before the first unfinished one. Comparing the result with the expected list therefore
        // also reports a timeout.
        std::vector<std::string> urls;
        PumpUntil([&] {
            urls.clear();
            // The count must match exactly, so one tab too many fails the wait just as a missing
            // one does.
            if (m_pMain->m_wndTabBar.GetItemCount() != nCount)
                return false;
            for (int i = 0; i < nCount; i++) {
                CChildFrame* pFrame = m_pMain->GetTabFrame(i);
                // A tab can exist before its frame has a view, so both pointers are checked before
                // the progress is read. The wait goes on until each view's m_nProgress is -10.
                if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_nProgress != -10)
                    return false;
                urls.push_back(Text(pFrame->m_pView->m_strUrl));
            }
            return true;
        });
        return urls;
    }

    // The Groups pop-up is found by its fixed place in the main menu, so a menu inserted before it
    // would break these tests. One test keeps using this handle after BuildGroupsMenu, which
    // therefore has to refill the same pop-up and not replace it.
    HMENU GroupsMenu() { return ::GetSubMenu(m_pMain->GetMainMenu()->m_hMenu, 4); }

    // A group of a dozen pages, each its own address; the addresses in member order.
    std::vector<std::string> WriteDozen(const std::string& name)
    {
        // Four server pages are used in turn and the query makes each address unique: member 5 is
        // paths[1], so its address ends in /second.html?member=5. Without the query, a page opened
        // twice could not be told from two members with the same page.
        const char* paths[] = {"/start.html", "/second.html", "/third.html", "/local.html"};
        std::vector<std::string> urls;
        std::string text = "[Group]\r\n";
        for (int i = 0; i < 12; i++) {
            urls.push_back(Url(paths[i % 4]) + "?member=" + std::to_string(i));
            text += "name" + std::to_string(i) + "=Page " + std::to_string(i) + "\r\nurl" + std::to_string(i) + "=" +
                    urls.back() + "\r\n";
        }
        WriteGroup(name, text);
        return urls;
    }

    // The temporary groups folder, with its closing backslash.
    std::string m_folder;
    CString m_strOldGroupPath;
    BOOL m_bOldConfirmCloseAll = TRUE;
    // The real shell function, held while FakeShellOpen is in its place.
    BOOL (*m_pOldShellOpen)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
};

// Checks the reading of a group file along with the opening. Of five members, one is switched off
// by state1=0 and one has no address, which ends the list, so the picture after it is not reached.
// Two pages are left, and with the page already open that makes three tabs.
TEST_F(GroupsWindowTest, OpeningAGroupOpensItsSelectedMembersAtTheEndInMemberOrder)
{
    CChildFrame* pFirst = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/start.html").c_str(), nullptr, TRUE);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(WaitForTabs(1).size(), 1u);
    WriteGroup("Reading.cgp", "[Group]\r\n"
                              "name0=Second\r\nurl0=" + Url("/second.html") + "\r\n"
                              "name1=Skipped\r\nurl1=" + Url("/long.html") + "\r\nstate1=0\r\n"
                              "name2=Third\r\nurl2=" + Url("/third.html") + "\r\ndownload2=144\r\n"
                              "name3=No address\r\n"
                              "name4=Never\r\nurl4=" + Url("/picture.html") + "\r\n");
    // Set to a known value first, so the check after OpenGroup shows that the group's own tab
    // placement was only temporary.
    m_pMain->m_nNewSequence = 1;
    m_pMain->OpenGroup("Reading.cgp");
    EXPECT_EQ(m_pMain->m_nNewSequence, 1) << "put back after the group";

    std::vector<std::string> tabs = WaitForTabs(3);
    EXPECT_EQ(tabs, (std::vector<std::string>{Url("/start.html"), Url("/second.html"), Url("/third.html")}))
        << "after the page that was open, not next to it";
    CChildFrame* pThird = m_pMain->GetTabFrame(2);
    ASSERT_TRUE(pThird && pThird->m_pView);
    // The member's download2=144 has to arrive on the view as an explicit value, while the member
    // before it, which has no download line, must leave its view without one.
    EXPECT_TRUE(pThird->m_pView->m_bExplicitDownloadFlags);
    EXPECT_EQ(pThird->m_pView->m_dwDownloadFlags, 144u);
    EXPECT_FALSE(m_pMain->GetTabFrame(1)->m_pView->m_bExplicitDownloadFlags);
    // Looking at the server's log is stricter than looking at the tabs: it also catches a page
    // that was requested and then closed again.
    for (const CTestHttpRequest& r : s_server->Requests()) {
        EXPECT_NE(r.path, "/long.html") << "not selected";
        EXPECT_NE(r.path, "/picture.html") << "after the member without an address";
    }
}

// Opening a large group is spread over posted messages, so when SendMessage returns some of the
// twelve pages exist and the rest are still to come. The test checks this halfway state first,
// then that each page finishes and that the tabs end up in member order.
TEST_F(GroupsWindowTest, EveryPageOfAGroupOpenedByItsCommandCompletes)
{
    std::vector<std::string> members = WriteDozen("Dozen.cgp");
    CPellbrookView::s_pfnPageComplete = RecordComplete;
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST + GroupIndex("Dozen.cgp"));
    EXPECT_GT(m_pMain->m_wndTabBar.GetItemCount(), 0) << "the first pages open with the command";
    EXPECT_LT(m_pMain->m_wndTabBar.GetItemCount(), 12) << "the others come after it, from posted messages";

    ASSERT_TRUE(PumpUntil([] { return g_completed.size() >= 12; }, 30000)) << g_completed.size() << " complete";
    // Pages finish in whatever order the loads end, so both lists are sorted before they are
    // compared. A page that completed twice would take the place of another among the entries and
    // make the lists differ.
    std::vector<std::string> completed = g_completed, expected = members;
    std::sort(completed.begin(), completed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(completed, expected) << "each page completes, once";
    EXPECT_EQ(WaitForTabs(12), members) << "the tabs in member order";
    EXPECT_EQ(m_pMain->GetSelectedTab(), 0) << "the first page in front, as it opened into no pages";
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_pMain->GetTabFrame(0));
}

// A second command arrives while the first group is only partly open. The rest of the group has to
// be opened before that command takes effect. Otherwise the second group's page would land among
// the first group's, or pages would keep appearing after Close All.
TEST_F(GroupsWindowTest, AGroupStillOpeningOpensWholeBeforeAnotherGroupOrAClose)
{
    std::vector<std::string> dozen = WriteDozen("Dozen.cgp");
    WriteGroup("Beta.cgp", "[Group]\r\nname0=B\r\nurl0=" + Url("/third.html") + "\r\n");
    // Close All would otherwise stop at its question, which nothing here answers. TearDown puts
    // the setting back.
    g_bConfirmCloseAll = FALSE;
    struct Case {
        const char* what;
        UINT nNext;  // the command that comes while the group opens
        // The tabs expected in the end. An empty list marks the case where everything is closed,
        // which needs a different check.
        std::vector<std::string> tabs;
    } cases[] = {
        {"another group", (UINT)(ID_GROUP_OPEN_FIRST + GroupIndex("Beta.cgp")), dozen},
        {"close all", (UINT)ID_FILE_CLOSE_ALL, {}},
    };
    // Beta's page must come after the whole dozen, which makes thirteen tabs.
    cases[0].tabs.push_back(Url("/third.html"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has to begin without pages, or the count of fewer than twelve below would not
        // show that the group is still opening.
        CloseAllPages();
        m_pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST + GroupIndex("Dozen.cgp"));
        ASSERT_LT(m_pMain->m_wndTabBar.GetItemCount(), 12) << "still opening";
        m_pMain->SendMessage(WM_COMMAND, c.nNext);
        if (!c.tabs.empty()) {
            EXPECT_EQ(WaitForTabs((int)c.tabs.size()), c.tabs);
            continue;
        }
        // Closed: no page is left, and none is still to come.
        EXPECT_TRUE(PumpUntil([&] {
            // The tab count alone could be zero for a moment between two pages. The empty pending
            // list shows that no member is waiting, and the missing MDI child shows that no frame
            // was left without a tab.
            return m_pMain->m_wndTabBar.GetItemCount() == 0 && m_pMain->m_groupPending.empty() &&
                   !::GetWindow(m_pMain->m_hWndMDIClient, GW_CHILD);
        }));
    }
}

// The five members cover each way out of the opening loop: a local program, a program on a share,
// a file taken by an outside handler, a program at a web address and an ordinary page. None of the
// first four may keep the loop from going on to the next member.
TEST_F(GroupsWindowTest, ProgramsAndOutsideAddressesAreHandedOnAndTheNextMembersStillOpen)
{
    const std::string zip = "http://downloads.test/file.zip";
    CTestHttpResponse page;
    page.body = "<html><head><title>Tool</title></head><body>tool</body></html>";
    // The server has a real page at this address, so if the program were wrongly opened as a page
    // it would load and show up as a second tab.
    s_server->SetResponse("/tool.Exe", page);
    WriteGroup("Tools.cgp", "[Group]\r\n"
                            "name0=Local tool\r\nurl0=C:\\Tools\\run.exe\r\n"
                            "name1=Remote tool\r\nurl1=\\\\server\\share\\setup.EXE\r\n"
                            "name2=Download\r\nurl2=" + zip + "\r\n"
                            "name3=Mixed case\r\nurl3=" + Url("/tool.Exe") + "\r\n"
                            "name4=Page\r\nurl4=" + Url("/third.html") + "\r\n");
    // The programs expected to be started for each answer. The local one runs without a question
    // and so appears in both. The two remote ones appear only after a yes.
    struct Case {
        BOOL answer;
        std::vector<std::string> run;
    } cases[] = {
        {FALSE, {"C:\\Tools\\run.exe"}},
        {TRUE, {"C:\\Tools\\run.exe", "\\\\server\\share\\setup.EXE", Url("/tool.Exe")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? "yes to the remote program" : "no to the remote program");
        CloseAllPages();
        g_shellOpened.clear();
        g_asked.clear();
        g_bRunAnswer = c.answer;
        std::vector<std::string> outside;
        m_pMain->m_tryOpenOutside = [&](const CString& url) {
            outside.push_back(Text(url));
            // Only the zip file is taken. The handler still sees all five addresses, because it is
            // asked before a member is treated as a program or as a page.
            return url == zip.c_str();
        };
        // A value other than the 1 set in SetUp shows that OpenGroup puts back what it found and
        // not a fixed default.
        m_pMain->m_nNewSequence = 2;
        m_pMain->OpenGroup("Tools.cgp");
        EXPECT_EQ(m_pMain->m_nNewSequence, 2);
        EXPECT_EQ(g_shellOpened, c.run);
        EXPECT_EQ(g_asked, (std::vector<std::string>{"\\\\server\\share\\setup.EXE", Url("/tool.Exe")}))
            << "only the remote ones are asked";
        EXPECT_EQ(outside.size(), 5u) << "every member is offered outside first";
        // ".Exe" is a program in any case; the page after it opens.
        EXPECT_EQ(WaitForTabs(1), (std::vector<std::string>{Url("/third.html")}));
    }
}

// Covers a file without the [Group] line, a file that does not exist, an empty name and a null
// name. The first file does hold a url0 line, so the address must be ignored when its section is
// missing.
TEST_F(GroupsWindowTest, BadGroupsOpenNothing)
{
    WriteGroup("Broken.cgp", "this is not a group\r\nurl0=http://nowhere/\r\n");
    m_pMain->OpenGroup("Broken.cgp");
    m_pMain->OpenGroup("Missing.cgp");
    m_pMain->OpenGroup("");
    m_pMain->OpenGroup(nullptr);
    // The condition is never true, so this simply handles messages for 200 ms. Members can open
    // from posted messages, and a count taken at once could miss a page that was still to come.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
    EXPECT_TRUE(g_shellOpened.empty());

    // No group of that number.
    m_pMain->OnGroupOpen(ID_GROUP_OPEN_FIRST + 7);
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
}

TEST_F(GroupsWindowTest, AMissingGroupsFolderIsReportedByOpenAndAdd)
{
    WriteGroup("Work.cgp", "[Group]\r\nname0=A\r\nurl0=" + Url("/start.html") + "\r\n");
    theApp.m_strGroupPath = (m_folder + "gone\\").c_str();
    for (UINT nID : {(UINT)ID_GROUP_OPEN_FIRST, (UINT)ID_GROUP_ADD_FIRST}) {
        SCOPED_TRACE(nID);
        std::string shown;
        HWND hMain = m_pMain->m_hWnd;
        HWND hBox = nullptr;
        CModalScript script;
        // SendMessage does not return while the message box is open, so the box has to be answered
        // from inside its own message loop. The script is started first for that reason: its
        // condition is tried until the box exists, then the action reads the text and closes it.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        // Windows gives the text of a message box the control id 0xFFFF. It must
                        // be read before the click, which destroys the box.
                        shown = CModalScript::ItemText(hBox, 0xFFFF);
                        CModalScript::Click(hBox, IDOK);
                    });
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, nID);
        EXPECT_TRUE(script.Finished()) << "no message";
        EXPECT_EQ(shown, "Group path not exist !");
    }
    EXPECT_TRUE(g_offered.empty()) << "no member dialog";
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), 0);
    // The menu's rebuild makes the folder.
    m_pMain->BuildGroupsMenu();
    // The folder is removed again right after this check, because TearDown's RemoveDirectoryA
    // cannot delete m_folder while it still holds a subfolder.
    EXPECT_NE(::GetFileAttributesA((m_folder + "gone").c_str()), INVALID_FILE_ATTRIBUTES);
    ::RemoveDirectoryA((m_folder + "gone").c_str());
}

// Two groups are written so that the number in the command matters. With closing set, the unlocked
// start page goes and the locked one stays, leaving second and third. Without it all three remain,
// in the order start, second, third.
TEST_F(GroupsWindowTest, TheGroupCommandClosesUnlockedPagesFirstWhenSetAndOpensGroupNByTheScan)
{
    WriteGroup("Alpha.cgp", "[Group]\r\nname0=A\r\nurl0=" + Url("/second.html") + "\r\n");
    WriteGroup("Beta.cgp", "[Group]\r\nname0=B\r\nurl0=" + Url("/third.html") + "\r\n");
    for (BOOL bClose : {FALSE, TRUE}) {
        SCOPED_TRACE(bClose ? "close first" : "keep the pages");
        CloseAllPages();
        // An unlocked page and a locked one before the group opens.
        ASSERT_NE(m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/start.html").c_str(), nullptr, TRUE), nullptr);
        CChildFrame* pLocked =
            m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/second.html").c_str(), nullptr, TRUE);
        ASSERT_NE(pLocked, nullptr);
        ASSERT_EQ(WaitForTabs(2).size(), 2u);
        m_pMain->SetFrameLocked(pLocked, TRUE);
        m_pMain->m_bCloseAllBeforeNewGroup = bClose;
        m_pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST + GroupIndex("Beta.cgp"));
        std::vector<std::string> expected = {Url("/second.html"), Url("/third.html")};
        if (!bClose)
            expected.insert(expected.begin(), Url("/start.html"));
        EXPECT_EQ(WaitForTabs((int)expected.size()), expected);
        // The lock is taken off so that it does not carry over into the next round or into the
        // closing of pages at the end.
        m_pMain->SetFrameLocked(pLocked, FALSE);
    }
}

// Builds the same two groups into both forms of the menu. The text file must not be listed, so the
// Groups menu has six entries each time: four fixed ones and two groups. Positions are worked out
// from GroupIndex, as either group may come first in the scan.
TEST_F(GroupsWindowTest, TheGroupsMenuListsTheGroupsAsCommandsOrAsMemberMenus)
{
    WriteGroup("Work.cgp", "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\n"
                           "name1=Wiki\r\nurl1=http://wiki.test/\r\nstate1=0\r\ndownload1=16\r\n"
                           "name2=Stop here\r\n");
    WriteGroup("News.cgp", "[Group]\r\nname0=Paper\r\nurl0=http://paper.test/\r\n");
    WriteGroup("notes.txt", "");
    int nWork = GroupIndex("Work.cgp"), nNews = GroupIndex("News.cgp");
    ASSERT_GE(nWork, 0);
    ASSERT_GE(nNews, 0);
    CString strName;
    m_pMain->GetGroupFileName(nNews, strName);
    EXPECT_EQ(Text(strName), "News.cgp");
    // Valid numbers are 0 and 1 here. One past the end must clear the string, which still holds
    // News.cgp from the call before.
    m_pMain->GetGroupFileName(2, strName);
    EXPECT_EQ(Text(strName), "");

    // Without members: one command per group.
    m_pMain->m_bGroupMenuShowMember = FALSE;
    m_pMain->BuildGroupsMenu();
    HMENU hGroups = GroupsMenu();
    ASSERT_EQ(::GetMenuItemCount(hGroups), 6);
    EXPECT_EQ(ItemAt(hGroups, 0).nID, (UINT)ID_GROUPS_SET);
    EXPECT_EQ(ItemAt(hGroups, 1).nID, (UINT)ID_GROUPS_SAVE_WINDOWS);
    for (int n : {nWork, nNews}) {
        // Four fixed entries come before the groups, so group n stands at position 4 + n. The
        // number in its label counts from 1: group 0 is shown as "1. ...".
        MenuItem item = ItemAt(hGroups, 4 + n);
        EXPECT_EQ(item.text, std::to_string(n + 1) + (n == nWork ? ". Work" : ". News"));
        EXPECT_EQ(item.nID, (UINT)(ID_GROUP_OPEN_FIRST + n));
        EXPECT_EQ(item.hSub, nullptr);
        EXPECT_TRUE(item.nType & MFT_OWNERDRAW);
        ASSERT_NE(item.pItem, nullptr);
        EXPECT_EQ(item.pItem->m_nImage, 34);
    }
    // Add To Group: the same groups, adding.
    HMENU hAdd = ::GetSubMenu(hGroups, 2);
    ASSERT_EQ(::GetMenuItemCount(hAdd), 2);
    EXPECT_EQ(ItemAt(hAdd, nWork).nID, (UINT)(ID_GROUP_ADD_FIRST + nWork));
    EXPECT_EQ(ItemAt(hAdd, nWork).text, std::to_string(nWork + 1) + ". Work");
    EXPECT_TRUE(ItemAt(hAdd, nWork).nType & MFT_OWNERDRAW);

    // With members: each group a pop-up of its two commands and its members.
    m_pMain->m_bGroupMenuShowMember = TRUE;
    m_pMain->BuildGroupsMenu();
    ASSERT_EQ(::GetMenuItemCount(hGroups), 6);
    MenuItem work = ItemAt(hGroups, 4 + nWork);
    EXPECT_EQ(work.text, std::to_string(nWork + 1) + ". Work");
    ASSERT_NE(work.hSub, nullptr);
    // Two commands, a separator and the two members that come before "Stop here".
    ASSERT_EQ(::GetMenuItemCount(work.hSub), 5) << "the member without an address ends the list";
    // One row for each entry of Work's pop-up. Mail and Wiki differ in their image because Wiki is
    // not selected in the file, and in their download value because Mail has no download line,
    // which shows as -1. The two member ids are filled in below, since they depend on the scan
    // order.
    struct Expected {
        UINT nID;
        const char* text;
        int image;
        const char* url;
        int download;
    } expected[] = {
        {(UINT)(ID_GROUP_ADD_FIRST + nWork), "Add URL to this Group...", 69, nullptr, 0},
        {(UINT)(ID_GROUP_OPEN_FIRST + nWork), "Open All Selected Group Member", 70, nullptr, 0},
        {0, "", -1, nullptr, 0},
        {0, "Mail", 71, "http://mail.test/", -1},
        {0, "Wiki", 72, "http://wiki.test/", 16},
    };
    // Member ids count across the groups in menu order.
    int nBefore = nNews < nWork ? 1 : 0;
    expected[3].nID = (UINT)(ID_GROUP_MEMBER_FIRST + nBefore);
    expected[4].nID = (UINT)(ID_GROUP_MEMBER_FIRST + nBefore + 1);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        MenuItem item = ItemAt(work.hSub, i);
        EXPECT_EQ(item.nID, expected[i].nID);
        EXPECT_EQ(item.text, expected[i].text);
        ASSERT_NE(item.pItem, nullptr);
        EXPECT_EQ(item.pItem->m_nImage, expected[i].image);
        if (expected[i].url) {
            EXPECT_STREQ(item.pItem->m_pszText2, expected[i].url);
            EXPECT_EQ(item.pItem->m_nDownloadFlags, expected[i].download);
        }
    }
    EXPECT_TRUE(ItemAt(work.hSub, 2).nType & MFT_SEPARATOR);
    // Mail, Wiki and Paper. The counter covers all groups, not only the one examined above.
    EXPECT_EQ(g_nGroupMemberItemCount, 3);

    // A member item opens its own address (taken outside here, so no page is made).
    std::vector<std::string> opened;
    m_pMain->m_tryOpenOutside = [&](const CString& url) {
        opened.push_back(Text(url));
        return TRUE;
    };
    m_pMain->SendMessage(WM_COMMAND, expected[3].nID);
    // Wiki is not selected in its group, but its own menu item still opens it: the state only
    // decides what the command for the whole group opens.
    m_pMain->SendMessage(WM_COMMAND, expected[4].nID);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://mail.test/", "http://wiki.test/"}));
    EXPECT_TRUE(g_stubCalls.empty());
}

// With no groups the four fixed entries remain, and the Add To Group pop-up must show one greyed
// line and not be empty. Its command id is 0, as a separator's is, so the test makes sure that the
// entry is neither typed nor measured as one.
TEST_F(GroupsWindowTest, WithoutGroupsAddToGroupShowsAGreyedEmptyAsText)
{
    m_pMain->BuildGroupsMenu();
    HMENU hGroups = GroupsMenu();
    EXPECT_EQ(::GetMenuItemCount(hGroups), 4);
    for (BOOL bOwnerDraw : {TRUE, FALSE}) {
        SCOPED_TRACE(bOwnerDraw ? "owner-drawn" : "plain");
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        // An entry from an earlier filling. The count of one below shows that FillAddToGroupMenu
        // clears the menu before it adds.
        menu.AppendMenu(MF_STRING, 1234, "left over");
        m_pMain->FillAddToGroupMenu(&menu, bOwnerDraw);
        ASSERT_EQ(menu.GetMenuItemCount(), 1u);
        MenuItem item = ItemAt(menu.m_hMenu, 0);
        EXPECT_EQ(item.nID, 0u);
        EXPECT_EQ(item.text, "Empty");
        EXPECT_TRUE(item.nState & MFS_GRAYED);
        EXPECT_FALSE(item.nType & MFT_SEPARATOR);
        // Both sides are turned into bool first, because the masked value is MFT_OWNERDRAW itself
        // and not 1, and a direct comparison with TRUE would fail.
        EXPECT_EQ((item.nType & MFT_OWNERDRAW) != 0, bOwnerDraw != FALSE);
        if (bOwnerDraw) {
            // Measured as a line of text, not as a 5-pixel separator.
            MEASUREITEMSTRUCT mis = {};
            mis.CtlType = ODT_MENU;
            mis.itemID = 0;
            // MeasureItem gets the item the way Windows would pass it in WM_MEASUREITEM. With an
            // id of 0, only the item data can show that this is a line of text.
            mis.itemData = (ULONG_PTR)item.pItem;
            COwnerDrawMenu measurer;
            measurer.MeasureItem(&mis);
            EXPECT_GT(mis.itemHeight, 5u);
        }
        // The owner-draw data is attached to the items by the application. Destroying the menu
        // does not free it, so it has to be released while the handle is still valid.
        FreeOwnerDrawData(menu.m_hMenu, 0);
    }
}

// Two groups of 3000 members ask for 6000 ids, but the range has 4096. The first group in the scan
// gets all its 3000 and the second only 1096. An id beyond the range would run some other command.
TEST_F(GroupsWindowTest, MemberItemsStopAtTheEndOfTheirIdRange)
{
    std::string members = "[Group]\r\n";
    for (int i = 0; i < 3000; i++)
        members += "name" + std::to_string(i) + "=M" + std::to_string(i) + "\r\nurl" + std::to_string(i) +
                   "=http://m.test/" + std::to_string(i) + "\r\n";
    WriteGroup("Big1.cgp", members);
    WriteGroup("Big2.cgp", members);
    m_pMain->BuildGroupsMenu();
    EXPECT_EQ(g_nGroupMemberItemCount, ID_GROUP_MEMBER_LAST - ID_GROUP_MEMBER_FIRST + 1);
    HMENU hGroups = GroupsMenu();
    UINT nHighest = 0;
    int nMembers = 0;
    for (int g = 0; g < 2; g++) {
        HMENU hSub = ::GetSubMenu(hGroups, 4 + g);
        ASSERT_NE(hSub, nullptr);
        // Starts at 3 to skip the two commands and the separator at the top of each group's
        // pop-up.
        for (int i = 3; i < ::GetMenuItemCount(hSub); i++) {
            UINT nID = ::GetMenuItemID(hSub, i);
            nHighest = nID > nHighest ? nID : nHighest;
            nMembers++;
        }
    }
    // The plain number also fixes the size of the range: if the ids in resource.h were changed,
    // this line would show it even though the check against the constants still passed.
    EXPECT_EQ(nMembers, 4096);
    EXPECT_EQ(nHighest, (UINT)ID_GROUP_MEMBER_LAST);
}

TEST_F(GroupsWindowTest, MoreMembersThanTheMenuListsOpenOnlyAfterAYes)
{
    // The limit equals the number of ids for member items, 4096. The loop below runs to i <=
    // nLimit, so it writes members 0 to 4096, which is 4097 and just one too many. They have no
    // name lines, so the address alone makes a member.
    const int nLimit = ID_GROUP_MEMBER_LAST - ID_GROUP_MEMBER_FIRST + 1;
    std::string members = "[Group]\r\n";
    for (int i = 0; i <= nLimit; i++)
        members += "url" + std::to_string(i) + "=" + Url("/start.html") + "?" + std::to_string(i) + "\r\n";
    WriteGroup("Huge.cgp", members);
    WriteGroup("Small.cgp", "[Group]\r\nname0=A\r\nurl0=" + Url("/second.html") + "\r\n");
    m_pMain->OpenGroup("Huge.cgp");
    EXPECT_EQ(g_askedMany, std::vector<int>{nLimit + 1});
    m_pMain->OpenGroup("Small.cgp");
    EXPECT_EQ(g_askedMany.size(), 1u) << "a small group opens without the question";
    // One tab with Small's page shows two things: the small group did open, and nothing from the
    // refused group came before it.
    EXPECT_EQ(WaitForTabs(1), std::vector<std::string>{Url("/second.html")}) << "no to the question opened nothing";
}

// The page to add is chosen by g_nTabCommandTarget: 2 takes the dragged link, 1 the tab that was
// clicked and 0 the active page. The steps build on each other's file, so the member numbers run
// on: Mail is 0, Renamed 1, Fixed 2 and the second page 3.
TEST_F(GroupsWindowTest, AddToGroupAppendsThePageOrTheDraggedLink)
{
    WriteGroup("Work.cgp", "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\n");
    int nWork = GroupIndex("Work.cgp");
    m_pMain->BuildGroupsMenu();

    // The dragged link, named by the user.
    g_nTabCommandTarget = 2;
    g_strDragText = "Link text";
    g_strDragUrl = "http://link.test/a";
    g_strTypedName = "Renamed";
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    // The offer still has the link's own text, because the fake records it before typing
    // "Renamed". The -1 means that no download value is set, and the file below accordingly gets
    // no download line.
    EXPECT_EQ(g_offered, "Link text|http://link.test/a|on|-1|required");
    EXPECT_EQ(ReadGroup("Work.cgp"),
              "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\nname1=Renamed\r\nurl1=http://link.test/a\r\n");
    HMENU hWork = ::GetSubMenu(GroupsMenu(), 4 + nWork);
    ASSERT_NE(hWork, nullptr);
    // Two commands, the separator, Mail and Renamed.
    EXPECT_EQ(::GetMenuItemCount(hWork), 5) << "the menu was built again with the new member";

    // The same member again: nothing written.
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(ReadGroup("Work.cgp"),
              "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\nname1=Renamed\r\nurl1=http://link.test/a\r\n");

    // Cancelled: nothing written.
    g_nDialogAnswer = IDCANCEL;
    g_strDragUrl = "http://link.test/b";
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    // Only the address was changed for this attempt, so the member would have been new. Its
    // absence is due to the cancelled dialog and not to the check for duplicates.
    EXPECT_EQ(ReadGroup("Work.cgp").find("link.test/b"), std::string::npos);

    // The tab of the tab menu: its fixed title wins over its title.
    g_nDialogAnswer = IDOK;
    g_strTypedName.Empty();
    CChildFrame* pFirst = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/start.html").c_str(), nullptr, TRUE);
    CChildFrame* pSecond = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/second.html").c_str(), nullptr, TRUE);
    ASSERT_TRUE(pFirst && pSecond);
    ASSERT_EQ(WaitForTabs(2).size(), 2u);
    int nTab = m_pMain->FindTab(pFirst);
    pFirst->m_strFixedTitle = "Fixed";
    g_nTabCommandTarget = 1;
    // The clicked tab is the first page while the second, opened later, is the other candidate, so
    // offering the active page by mistake would be noticed.
    m_pMain->m_nClickedTab = nTab;
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(g_offered, "Fixed|" + Url("/start.html") + "|on|-1|required");

    // The active page by its title.
    g_nTabCommandTarget = 0;
    // m_nClickedTab still names the first page. With the target back at 0 it has to be ignored.
    m_pMain->MDIActivate(pSecond);
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(g_offered, Text(pSecond->m_strTitle) + "|" + Url("/second.html") + "|on|-1|required");
    // Number 3 also confirms that the step before added "Fixed" as member 2.
    EXPECT_NE(ReadGroup("Work.cgp").find("name3=" + Text(pSecond->m_strTitle) + "\r\nurl3=" + Url("/second.html")),
              std::string::npos);
}


// ---- the group dialogs ------------------------------------------------------------------------

bool Enabled(HWND hBox, int nID)
{
    // IsWindowEnabled gives FALSE for a missing control as well, so a wrong id reads as disabled
    // and not as an error.
    return ::IsWindowEnabled(::GetDlgItem(hBox, nID)) != FALSE;
}

bool Checked(HWND hBox, int nID)
{
    return ::IsDlgButtonChecked(hBox, nID) == BST_CHECKED;
}

// The buffer starts out empty, so a row or column that does not exist gives an empty string.
// Longer texts are cut at 511 characters.
std::string RowText(HWND hList, int nRow, int nCol = 0)
{
    char text[512] = "";
    ListView_GetItemText(hList, nRow, nCol, text, sizeof text);
    return text;
}

// Only the labels in the first column, from top to bottom. The tests use this both to compare a
// whole list and to find a row by its name.
std::vector<std::string> Rows(HWND hList)
{
    std::vector<std::string> rows;
    for (int i = 0; i < ListView_GetItemCount(hList); i++)
        rows.push_back(RowText(hList, i));
    return rows;
}

// The visible box of the thread whose caption is this.
HWND FindBox(const char* pszCaption)
{
    // "#32770" is the class Windows uses for dialog boxes. The result stays null until the box is
    // visible, which lets a script use this as the condition it waits on before touching any
    // control.
    HWND hFound = ::FindWindowA("#32770", pszCaption);
    return hFound && ::IsWindowVisible(hFound) ? hFound : nullptr;
}

// Real mouse input at a screen point.
void MouseAt(POINT pt, DWORD dwFlags)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute mouse input runs from 0 to 65535 across the screen, not in pixels. On a screen 1024
    // wide, x = 1023 gives (1023 * 65535 + 512) / 1023 = 65535, the right edge, and x = 0 gives 0.
    // Half the width is added to soften the rounding down of the division.
    input.mi.dx = (pt.x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = (pt.y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    // With dwFlags 0 this is a plain move. A button flag is added to the move, so the press or
    // release happens at the point given. SendInput only queues the event, so callers wait for its
    // effect before they go on.
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwFlags;
    ::SendInput(1, &input, sizeof(INPUT));
}

// The middle of a row's label, on the screen.
POINT RowPoint(HWND hList, int nRow)
{
    RECT rc = {};
    ListView_GetItemRect(hList, nRow, &rc, LVIR_LABEL);
    POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(hList, &pt);
    return pt;
}

// A point on a row's check box, on the screen, nRight pixels into it.
POINT CheckBoxPoint(HWND hList, int nRow, int nRight)
{
    RECT rc = {};
    ListView_GetItemRect(hList, nRow, &rc, LVIR_BOUNDS);
    // The list view has no call that returns the place of a check box, so the row is hit-tested
    // pixel by pixel from its left edge. The first x that falls on the state icon is the box's
    // left side, and nRight is counted from there. A row without one within 40 pixels gives {-1,
    // -1}.
    for (int x = rc.left; x < rc.left + 40; x++) {
        LVHITTESTINFO hit = {};
        hit.pt = {x, (rc.top + rc.bottom) / 2};
        if (ListView_SubItemHitTest(hList, &hit) == nRow && (hit.flags & LVHT_ONITEMSTATEICON)) {
            POINT pt = {x + nRight, hit.pt.y};
            ::ClientToScreen(hList, &pt);
            return pt;
        }
    }
    return {-1, -1};
}

// Shows the real dialogs and works them through scripts, using the folder and the shell fake of
// the base class.
class GroupDialogsTest : public GroupsWindowTest {
protected:
    void SetUp() override
    {
        GroupsWindowTest::SetUp();
        // The base class has just set its fake here. Without this line the member dialog would be
        // answered by it and would not appear for the script to find.
        CGroupUrlDlg::s_pfnAnswer = nullptr;
        m_pOldClock = CGroupSelectDlg::s_pfnClock;
    }
    void TearDown() override
    {
        CGroupSelectDlg::s_pfnClock = m_pOldClock;
        GroupsWindowTest::TearDown();
    }
    // Runs the script's steps while run() shows the dialogs.
    void Run(CModalScript& script, const std::function<void()>& run)
    {
        // run() usually blocks in a modal loop until the dialog closes, so the script must already
        // be going when it is called. Reset comes after the checks, because it drops the results
        // they read.
        script.Start();
        run();
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
        script.Reset();
    }
    GroupClock (*m_pOldClock)() = nullptr;
};

// Each case is a list of edits on one open dialog, and the state of OK is noted after each. Edits
// to both fields are mixed, since the button has to be worked out again from both after either
// changes. A field holding only spaces counts as empty.
TEST_F(GroupDialogsTest, TheMemberDialogsOkNeedsAnAddressAndARequiredNameAfterEitherEdit)
{
    struct Edit {
        int nID;           // 0: the dialog as it opened
        const char* text;
        bool ok;
    };
    struct Case {
        BOOL required;
        const char* name;
        const char* url;
        std::vector<Edit> edits;
    } cases[] = {
        {TRUE, "", "http://a.test/",
         {{0, "", false}, {IDC_GROUP_URL_URL, "http://b.test/", false}, {IDC_GROUP_URL_NAME, "Mail", true},
          {IDC_GROUP_URL_NAME, "  ", false}, {IDC_GROUP_URL_NAME, "Mail", true}, {IDC_GROUP_URL_URL, " ", false}}},
        {FALSE, "", "",
         {{0, "", false}, {IDC_GROUP_URL_NAME, "Mail", false}, {IDC_GROUP_URL_URL, "http://a.test/", true},
          {IDC_GROUP_URL_NAME, "", true}, {IDC_GROUP_URL_URL, "  ", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required ? "name required" : "name optional");
        CGroupUrlDlg dlg;
        dlg.m_bNameRequired = c.required;
        dlg.m_strName = c.name;
        dlg.m_strUrl = c.url;
        std::vector<bool> seen, expected;
        HWND hBox = nullptr;
        CModalScript script;
        script.Then([&] { return (hBox = FindBox("URL in Group")) != nullptr; },
                    [&] {
                        for (const Edit& e : c.edits) {
                            // Entry 0 changes nothing, so it records how OK stood when the dialog
                            // opened.
                            if (e.nID)
                                ::SetDlgItemTextA(hBox, e.nID, e.text);
                            seen.push_back(Enabled(hBox, IDOK));
                            expected.push_back(e.ok);
                        }
                        CModalScript::Click(hBox, IDCANCEL);
                    });
        Run(script, [&] { EXPECT_EQ(dlg.DoModal(), IDCANCEL); });
        EXPECT_EQ(seen, expected);
    }
}

// The download value is -1 for a member that follows the defaults, or a set of bits of its own.
// The boxes show it in two ways: 0x10, 0x20 and 0x40 switch images, videos and sounds on, while
// 0x80, 0x100 and 0x200 switch scripts, Java and ActiveX off.
TEST_F(GroupDialogsTest, TheMemberDialogShowsAndStoresTheDownloadValue)
{
    const int kBoxIDs[] = {IDC_GROUP_URL_IMAGES, IDC_GROUP_URL_SOUNDS, IDC_GROUP_URL_VIDEOS,
                           IDC_GROUP_URL_SCRIPTS, IDC_GROUP_URL_JAVA, IDC_GROUP_URL_ACTIVEX};
    // Used for showing a member whose value is -1. Images are on, sounds and videos off, scripts
    // off and the last two on, which gives the "100011" in the first two cases.
    m_pMain->m_dwDefaultProperty = 0x10 | 0x80;   // images, no scripts
    struct Case {
        int value;
        std::string shown;        // the six boxes, 1 checked
        bool special;
        bool clickSpecial;
        int clickBox;             // toggled before OK, 0 none
        // In the second case the defaults become the member's own value, and ticking sounds adds
        // 0x40 to 0x10 | 0x80. In the third, unticking Java adds 0x100. In the last, switching
        // special control off drops 0x200 and stores -1.
        int stored;
    } cases[] = {
        {-1, "100011", false, false, 0, -1},
        {-1, "100011", false, true, IDC_GROUP_URL_SOUNDS, 0x10 | 0x40 | 0x80},
        {0x10 | 0x20 | 0x40, "111111", true, false, IDC_GROUP_URL_JAVA, 0x10 | 0x20 | 0x40 | 0x100},
        {0x200, "000110", true, true, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CGroupUrlDlg dlg;
        dlg.m_strName = "Mail";
        dlg.m_strUrl = "http://mail.test/";
        dlg.m_nDownloadFlags = c.value;
        dlg.m_bSelected = FALSE;
        std::string shown;
        bool special = false, enabled = true, enabledAfter = false;
        HWND hBox = nullptr;
        CModalScript script;
        script.Then([&] { return (hBox = FindBox("URL in Group")) != nullptr; },
                    [&] {
                        for (int nID : kBoxIDs) {
                            shown += Checked(hBox, nID) ? "1" : "0";
                            enabled = enabled && Enabled(hBox, nID);
                        }
                        special = Checked(hBox, IDC_GROUP_URL_SPECIAL);
                        if (c.clickSpecial)
                            ::SendDlgItemMessageA(hBox, IDC_GROUP_URL_SPECIAL, BM_CLICK, 0, 0);
                        // Read after the click on the special box and before OK, to show that the
                        // boxes follow it at once. One box is enough here, as the loop above has
                        // already read all six.
                        enabledAfter = Enabled(hBox, IDC_GROUP_URL_IMAGES);
                        if (c.clickBox)
                            ::SendDlgItemMessageA(hBox, c.clickBox, BM_CLICK, 0, 0);
                        ::SendDlgItemMessageA(hBox, IDC_GROUP_URL_SELECTED, BM_CLICK, 0, 0);
                        CModalScript::Click(hBox, IDOK);
                    });
        Run(script, [&] { EXPECT_EQ(dlg.DoModal(), IDOK); });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(special, c.special);
        EXPECT_EQ(enabled, c.special) << "the boxes are enabled only with special download control";
        // Enabled afterwards when exactly one of the two is true: special was on and not clicked,
        // or off and clicked.
        EXPECT_EQ(enabledAfter, c.special != c.clickSpecial);
        EXPECT_EQ(dlg.m_nDownloadFlags, c.stored);
        EXPECT_TRUE(dlg.m_bSelected);
        EXPECT_EQ(Text(dlg.m_strName), "Mail");
    }
}

TEST_F(GroupDialogsTest, SavingTheOpenPagesAppendsThemAndRefusesNamesThatCannotBeFiles)
{
    // A fixed time makes the proposed name predictable. Single digits are padded to two, so June
    // 15th at 14:03:09 becomes "06_15-14.03.09".
    CGroupSelectDlg::s_pfnClock = [] {
        GroupClock clock;
        clock.nMonth = 6;
        clock.nDay = 15;
        clock.nHour = 14;
        clock.nMinute = 3;
        clock.nSecond = 9;
        return clock;
    };
    ASSERT_NE(m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/start.html").c_str(), nullptr, TRUE), nullptr);
    ASSERT_NE(m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/second.html").c_str(), nullptr, TRUE), nullptr);
    ASSERT_EQ(WaitForTabs(2).size(), 2u);
    std::string first = Text(m_pMain->GetTabFrame(0)->m_strTitle), second = Text(m_pMain->GetTabFrame(1)->m_strTitle);
    WriteGroup("Work.cgp", "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\n");
    // A folder in the file's place: no file can be written there (a
    // read-only file is replaced all the same under Wine).
    ASSERT_TRUE(::CreateDirectoryA((m_folder + "Locked.cgp").c_str(), nullptr));

    // Each case first gives a name that must be refused with a message while the dialog stays
    // open. After that it either saves under a good name or cancels. A file that cannot be written
    // gets the same message as a forbidden character.
    struct Case {
        const char* what;
        std::string folder;       // the groups folder while the dialog runs
        const char* refused;      // a name refused first, with its message
        const char* message;
        const char* name;         // then OK with this name, or Cancel when NULL
    } cases[] = {
        {"a colon, then an existing group", m_folder, "a:b", "Can not create group, name can not use \\ / : * ? \" < > |",
         "Work"},
        {"an unwritable file", m_folder, "Locked", "Can not create group, name can not use \\ / : * ? \" < > |", nullptr},
        {"no groups folder", m_folder + "gone\\", "Work", "Group path not exist !", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog opens and left alone while it runs. The last case points to a
        // folder that does not exist, so even the valid name "Work" has to be refused.
        theApp.m_strGroupPath = c.folder.c_str();
        std::string timeName, shown;
        std::vector<std::string> rows;
        int nChecked = 0;
        bool stayed = false;
        HWND hBox = nullptr, hMessage = nullptr;
        CModalScript script;
        script.Then([&] { return (hBox = FindBox("Select URL")) != nullptr; },
                    [&] {
                        timeName = CModalScript::ItemText(hBox, IDC_GROUP_SELECT_NAME);
                        HWND hList = ::GetDlgItem(hBox, IDC_GROUP_SELECT_LIST);
                        rows = Rows(hList);
                        for (int i = 0; i < (int)rows.size(); i++)
                            nChecked += ListView_GetCheckState(hList, i) ? 1 : 0;
                        ::SetDlgItemTextA(hBox, IDC_GROUP_SELECT_NAME, c.refused);
                        CModalScript::Click(hBox, IDOK);
                    });
        script.Then([&] { return (hMessage = CModalScript::FindOwnedBox(hBox)) != nullptr; },
                    [&] {
                        shown = CModalScript::ItemText(hMessage, 0xFFFF);
                        CModalScript::Click(hMessage, IDOK);
                    });
        // The dialog is disabled while its message box is open, so the next step waits until the
        // box is really gone before typing another name.
        script.Then([&] { return !::IsWindow(hMessage); },
                    [&] {
                        stayed = ::IsWindowVisible(hBox) != FALSE;
                        if (c.name) {
                            ::SetDlgItemTextA(hBox, IDC_GROUP_SELECT_NAME, c.name);
                            CModalScript::Click(hBox, IDOK);
                        } else {
                            CModalScript::Click(hBox, IDCANCEL);
                        }
                    });
        Run(script, [&] { m_pMain->SendMessage(WM_COMMAND, ID_GROUPS_SAVE_WINDOWS); });
        EXPECT_EQ(timeName, "06_15-14.03.09");
        EXPECT_EQ(rows, (std::vector<std::string>{first, second}));
        EXPECT_EQ(nChecked, 2);
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(stayed);
    }
    // The last case left the path on the missing folder. It must be right again before the menu is
    // read through the scan.
    theApp.m_strGroupPath = m_folder.c_str();
    EXPECT_EQ(ReadGroup("Work.cgp"), "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\nname1=" + first + "\r\nurl1=" +
                                         Url("/start.html") + "\r\nname2=" + second + "\r\nurl2=" +
                                         Url("/second.html") + "\r\n");
    // RemoveDirectoryA only works on an empty folder, so its success shows that nothing was
    // written inside.
    EXPECT_TRUE(::RemoveDirectoryA((m_folder + "Locked.cgp").c_str())) << "still an empty folder";
    // On NTFS a name such as "a:b.cgp" means a stream of a file called "a". Had the colon got
    // through to the file system, that file would exist now.
    EXPECT_EQ(::GetFileAttributesA((m_folder + "a").c_str()), INVALID_FILE_ATTRIBUTES);
    // The menu was built again: Work lists its three members.
    HMENU hWork = ::GetSubMenu(GroupsMenu(), 4 + GroupIndex("Work.cgp"));
    ASSERT_NE(hWork, nullptr);
    // Two commands, a separator and three members.
    EXPECT_EQ(::GetMenuItemCount(hWork), 6);
}

// Works the group list from start to end: two inserts, four tries at a rename and OK. Only the
// rename to "  Job " may take effect, with the spaces trimmed. It has to move the file with its
// contents and carry the start-up group along, or that setting would name a group that is gone.
TEST_F(GroupDialogsTest, NewGroupsAreNumberedAndRenamesKeepTheStartUpGroupAndRefuseBadNames)
{
    WriteGroup("Work.cgp", "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\n");
    m_pMain->m_strStartGroup = "Work";
    m_pMain->BuildGroupsMenu();
    HWND hBox = nullptr, hGroups = nullptr;
    std::vector<std::string> afterInserts, afterRenames;
    // A label edit ended by Enter with the text typed.
    auto rename = [&](const std::string& from, const char* to) {
        // The row is looked up by name each time, because earlier renames change the labels. A
        // name that is not there gives a row past the end, for which no editor opens, and the
        // check below reports it. The list needs the focus before a label edit can start.
        std::vector<std::string> rows = Rows(hGroups);
        int nRow = (int)(std::find(rows.begin(), rows.end(), from) - rows.begin());
        ::SetFocus(hGroups);
        HWND hEdit = ListView_EditLabel(hGroups, nRow);
        ASSERT_NE(hEdit, nullptr);
        ::SetWindowTextA(hEdit, to);
        ::SendMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 0);
    };
    CModalScript script;
    script.Then([&] { return (hBox = FindBox("Set Groups")) != nullptr; },
                [&] {
                    hGroups = ::GetDlgItem(hBox, IDC_GROUP_GROUPS);
                    CModalScript::Click(hBox, IDC_GROUP_INSERT);
                });
    // Each insert waits for the row of the one before. The second new group finds the name taken
    // and has to become "New Group (1)".
    script.Then([&] { return ListView_GetItemCount(hGroups) == 2; }, [&] { CModalScript::Click(hBox, IDC_GROUP_INSERT); });
    script.Then([&] { return ListView_GetItemCount(hGroups) == 3; },
                [&] {
                    // The label editor of the new row is left by Escape: no text, no rename.
                    if (HWND hEdit = ListView_GetEditControl(hGroups))
                        ::SendMessageA(hEdit, WM_KEYDOWN, VK_ESCAPE, 0);
                    afterInserts = Rows(hGroups);
                    rename("Work", "  Job ");
                    // Row 0 is "Job" by now. An empty name and one with a colon are both refused,
                    // so the row can be found under "Job" again for the next attempt.
                    rename("Job", "");
                    rename("Job", "a:b");
                    // An edit the list ends without text.
                    NMLVDISPINFOA info = {};
                    info.hdr.hwndFrom = hGroups;
                    info.hdr.idFrom = IDC_GROUP_GROUPS;
                    info.hdr.code = LVN_ENDLABELEDITA;
                    info.item.iItem = 0;
                    // A list view sends a null text when an edit is cancelled. The handler must
                    // cope with it and leave row 0 as it is.
                    info.item.pszText = nullptr;
                    ::SendMessageA(hBox, WM_NOTIFY, IDC_GROUP_GROUPS, (LPARAM)&info);
                    afterRenames = Rows(hGroups);
                    CModalScript::Click(hBox, IDOK);
                });
    Run(script, [&] { m_pMain->SendMessage(WM_COMMAND, ID_GROUPS_SET); });
    EXPECT_EQ(afterInserts, (std::vector<std::string>{"Work", "New Group", "New Group (1)"}));
    EXPECT_EQ(afterRenames, (std::vector<std::string>{"Job", "New Group", "New Group (1)"}));
    EXPECT_EQ(Text(m_pMain->m_strStartGroup), "Job");
    EXPECT_EQ(ReadGroup("Job.cgp"), "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\n");
    for (const char* name : {"New Group.cgp", "New Group (1).cgp"})
        EXPECT_NE(::GetFileAttributesA((m_folder + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_EQ(GroupIndex("Work.cgp"), -1);
    // Four fixed entries and three groups.
    EXPECT_EQ(::GetMenuItemCount(GroupsMenu()), 7) << "the menu was built again with the three groups";
}

// Cancel closes the dialog but does not undo changes to a group that was left for another one.
// Deleting One makes Two member 0, and its state and download value have to move with it: state1=0
// becomes state0=0 and download1=16 becomes download0=16.
TEST_F(GroupDialogsTest, EditsOfAGroupAreKeptWhenAnotherIsShownAndTheDialogIsCancelled)
{
    WriteGroup("A.cgp", "[Group]\r\nname0=One\r\nurl0=http://one.test/\r\nname1=Two\r\nurl1=http://two.test/\r\n"
                        "state1=0\r\ndownload1=16\r\n");
    WriteGroup("B.cgp", "[Group]\r\nname0=Other\r\nurl0=http://other.test/\r\n");
    CGroupDlg dlg;
    HWND hBox = nullptr;
    std::vector<std::string> shownB;
    CModalScript script;
    script.Then([&] { return (hBox = FindBox("Set Groups")) != nullptr; },
                [&] {
                    HWND hGroups = ::GetDlgItem(hBox, IDC_GROUP_GROUPS);
                    HWND hMembers = ::GetDlgItem(hBox, IDC_GROUP_MEMBERS);
                    std::vector<std::string> groups = Rows(hGroups);
                    // The scan may list either group first, so the row of A is looked up and B is
                    // the other one, 1 - nA.
                    int nA = groups[0] == "A" ? 0 : 1;
                    ListView_SetItemState(hGroups, nA, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                    ListView_SetItemState(hMembers, 0, LVIS_SELECTED, LVIS_SELECTED);
                    ::SendMessageA(hBox, WM_COMMAND, IDC_GROUP_MEMBER_DELETE, 0);
                    // Selecting B makes the dialog leave A with its edit. The members read next
                    // must be B's alone.
                    ListView_SetItemState(hGroups, 1 - nA, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                    shownB = Rows(hMembers);
                    CModalScript::Click(hBox, IDCANCEL);
                });
    Run(script, [&] { EXPECT_EQ(dlg.DoModal(), IDCANCEL); });
    EXPECT_EQ(shownB, std::vector<std::string>{"Other"});
    EXPECT_EQ(ReadGroup("A.cgp"), "[Group]\r\nstate0=0\r\nname0=Two\r\nurl0=http://two.test/\r\ndownload0=16\r\n");
}

// Uses real mouse input because the list view toggles a check box itself on a click. The first
// click moves the mark from A to B, so A's box must clear without being touched. The second clears
// B and leaves no start-up group.
TEST_F(GroupDialogsTest, TheStartUpGroupBoxesByRealClicksKeepAtMostOne)
{
    WriteGroup("A.cgp", "");
    WriteGroup("B.cgp", "");
    int nA = GroupIndex("A.cgp"), nB = GroupIndex("B.cgp");
    m_pMain->m_strStartGroup = "A";
    CGroupDlg dlg;
    HWND hBox = nullptr, hGroups = nullptr;
    std::vector<std::string> checks;
    // Writes A's box, then B's, then the dialog's start-up group, so "10 A" means that only A is
    // checked and A is the group. Checking both in one string shows that the boxes and the setting
    // agree. hGroups has to be set before this is called.
    auto record = [&] {
        std::string s;
        for (int i : {nA, nB})
            s += ListView_GetCheckState(hGroups, i) ? "1" : "0";
        checks.push_back(s + " " + Text(dlg.m_strStartGroup));
    };
    CModalScript script;
    script.Then([&] { return (hBox = FindBox("Set Groups")) != nullptr; },
                [&] {
                    ::SetForegroundWindow(hBox);
                    hGroups = ::GetDlgItem(hBox, IDC_GROUP_GROUPS);
                    record();
                    POINT pt = CheckBoxPoint(hGroups, nB, 3);
                    MouseAt(pt, MOUSEEVENTF_LEFTDOWN);
                    MouseAt(pt, MOUSEEVENTF_LEFTUP);
                });
    // The click is only queued by the step before, so this waits until the dialog has taken it in.
    script.Then([&] { return dlg.m_strStartGroup == "B"; },
                [&] {
                    record();
                    // Far enough from the first click not to make a double click.
                    POINT pt = CheckBoxPoint(hGroups, nB, 10);
                    // Seven pixels to the right of the first click and still on the same box.
                    MouseAt(pt, MOUSEEVENTF_LEFTDOWN);
                    MouseAt(pt, MOUSEEVENTF_LEFTUP);
                });
    script.Then([&] { return dlg.m_strStartGroup.IsEmpty(); },
                [&] {
                    record();
                    CModalScript::Click(hBox, IDOK);
                });
    Run(script, [&] { EXPECT_EQ(dlg.DoModal(), IDOK); });
    EXPECT_EQ(checks, (std::vector<std::string>{"10 A", "01 B", "00 "}));
    EXPECT_EQ(Text(m_pMain->m_strStartGroup), "");
}

// Four drags with A on show, then one that is interrupted. A plain drag removes the member from A
// only if the target holds it afterwards, whether it was just written there or was there before.
// If the target cannot be written, the member stays, so no drag can lose it.
TEST_F(GroupDialogsTest, MembersDraggedByTheMouseMoveOrWithCtrlCopyOnlyWhenTheTargetHoldsThem)
{
    WriteGroup("A.cgp", "[Group]\r\nname0=One\r\nurl0=http://one.test/\r\nname1=Two\r\nurl1=http://two.test/\r\n"
                        "name2=Three\r\nurl2=http://three.test/\r\n");
    WriteGroup("B.cgp", "[Group]\r\nname0=Three\r\nurl0=http://three.test/\r\n");
    WriteGroup("C.cgp", "[Group]\r\nname0=Else\r\nurl0=http://else.test/\r\n");
    CGroupDlg dlg;
    HWND hBox = nullptr, hGroups = nullptr, hMembers = nullptr;
    struct Drag {
        const char* member;
        const char* group;
        bool ctrl;
        std::vector<std::string> left;   // A's rows afterwards
    } drags[] = {
        {"Two", "B", true, {"One", "Two", "Three"}},
        {"One", "B", false, {"Two", "Three"}},
        {"Three", "B", false, {"Two"}},          // B holds it already
        {"Two", "C", false, {"Two"}},            // C cannot take it
    };
    std::vector<std::vector<std::string>> left;
    // Rows are looked up by text when a step runs, since each move shifts the rows below it. A
    // missing text gives the row count, one past the end.
    auto rowOf = [](HWND hList, const char* text) {
        std::vector<std::string> rows = Rows(hList);
        return (int)(std::find(rows.begin(), rows.end(), text) - rows.begin());
    };
    CModalScript script;
    script.Then([&] { return (hBox = FindBox("Set Groups")) != nullptr; },
                [&] {
                    ::SetForegroundWindow(hBox);
                    hGroups = ::GetDlgItem(hBox, IDC_GROUP_GROUPS);
                    hMembers = ::GetDlgItem(hBox, IDC_GROUP_MEMBERS);
                    int nA = rowOf(hGroups, "A");
                    // The loop's first condition waits for this selection to reach the dialog
                    // before a member is picked up.
                    ListView_SetItemState(hGroups, nA, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                    // C listed, then made unwritable: a folder in its file's place.
                    ::DeleteFileA((m_folder + "C.cgp").c_str());
                    ::CreateDirectoryA((m_folder + "C.cgp").c_str(), nullptr);
                });
    // This loop only queues steps, and they run later inside DoModal. Anything local to one turn
    // must therefore be captured by value: pt is a shared pointer so that the press step can fill
    // it in for the moves after it, and i is copied. The drag itself lives in the array and may be
    // used by reference.
    for (const Drag& d : drags) {
        auto pt = std::make_shared<POINT>();
        script.Then([&] { return dlg.m_nCurrentGroup == rowOf(hGroups, "A"); },
                    [&, pt] {
                        *pt = RowPoint(hMembers, rowOf(hMembers, d.member));
                        MouseAt(*pt, MOUSEEVENTF_LEFTDOWN);
                    });
        // Three small moves, 4, 8 and 12 pixels below the press. The list reports a drag only once
        // the mouse has moved some way with the button down, and a single jump would not look like
        // a hand moving.
        for (int i = 1; i <= 3; i++)
            script.Then([&, pt, i] { MouseAt({pt->x, pt->y + 4 * i}, 0); });
        script.Then([&] { return dlg.m_bDragging != FALSE; },
                    [&] { MouseAt(RowPoint(hGroups, rowOf(hGroups, d.group)), 0); });
        // Waits for the dialog to mark the row under the mouse. A release before that would drop
        // on no group or on the wrong one.
        script.Then([&] { return dlg.m_nDropTarget == rowOf(hGroups, d.group); },
                    [&] {
                        // Ctrl goes down only after the target has been reached, so the key's
                        // state at the release has to be what makes this a copy. It is let go once
                        // the drag has ended, or it would affect the next one.
                        if (d.ctrl)
                            SendKeyEvent(VK_CONTROL, false);
                        POINT at = RowPoint(hGroups, rowOf(hGroups, d.group));
                        MouseAt(at, MOUSEEVENTF_LEFTUP);
                    });
        script.Then([&] { return !dlg.m_bDragging; },
                    [&] {
                        if (d.ctrl)
                            SendKeyEvent(VK_CONTROL, true);
                        left.push_back(Rows(hMembers));
                    });
    }
    // The mouse taken away mid-drag: the drag ends and the release drops nothing.
    auto pt = std::make_shared<POINT>();
    script.Then([&, pt] {
        // Away from the last press on this row, which a press here would make a double click.
        *pt = RowPoint(hMembers, 0);
        pt->x += 12;
        MouseAt(*pt, MOUSEEVENTF_LEFTDOWN);
    });
    for (int i = 1; i <= 3; i++)
        script.Then([&, pt, i] { MouseAt({pt->x, pt->y + 4 * i}, 0); });
    // Takes the capture away as another window might. The dialog has to end the drag by itself,
    // and the button release over B that follows must not count as a drop.
    script.Then([&] { return dlg.m_bDragging != FALSE; }, [&] { ::ReleaseCapture(); });
    script.Then([&] { return !dlg.m_bDragging; }, [&] { MouseAt(RowPoint(hGroups, rowOf(hGroups, "B")), 0); });
    script.Then([&] { MouseAt(RowPoint(hGroups, rowOf(hGroups, "B")), MOUSEEVENTF_LEFTUP); });
    script.Then([&] {
        left.push_back(Rows(hMembers));
        CModalScript::Click(hBox, IDOK);
    });
    Run(script, [&] { EXPECT_EQ(dlg.DoModal(), IDOK); });
    EXPECT_TRUE(::RemoveDirectoryA((m_folder + "C.cgp").c_str())) << "nothing was written into C";
    ASSERT_EQ(left.size(), 5u);
    // Two is still A's only member, as it was after the failed drag to C.
    EXPECT_EQ(left[4], std::vector<std::string>{"Two"}) << "the interrupted drag moved nothing";
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(left[i], drags[i].left) << drags[i].member << " to " << drags[i].group;
    // Two comes before One because it was copied first. Three appears once, although it was also
    // dragged here.
    EXPECT_EQ(ReadGroup("B.cgp"), "[Group]\r\nname0=Three\r\nurl0=http://three.test/\r\nname1=Two\r\nurl1=http://two.test/\r\n"
                                  "name2=One\r\nurl2=http://one.test/\r\n");
    EXPECT_EQ(ReadGroup("A.cgp"), "[Group]\r\nname0=Two\r\nurl0=http://two.test/\r\n");
}


// Runs each dialog with a small language file in use and reads one caption and one control from
// it. The keys in the dialog sections are control ids, and string 61297 gives the name for a new
// group.
TEST_F(GroupDialogsTest, TheDialogsAreTranslatedFromTheirSectionsWhenALanguageFileIsUsed)
{
    std::string path = m_folder + "lang.ini";
    // WriteGroup serves here as a plain file writer. The file lies in the groups folder, but
    // without the group extension it does not show up as a group in the list below.
    WriteGroup("lang.ini", "[Information]\r\nLanguage=Other\r\n[StringTable]\r\n61297=Fresh\r\n"
                           "[DialogGroupUrl]\r\nCaption=Member\r\n1222=Open with the group\r\n"
                           "[DialogGroupSelect]\r\nCaption=Pages\r\n1290=Now\r\n"
                           "[DialogGroup]\r\nCaption=Groups\r\n1223=Close first\r\n");
    m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/start.html").c_str(), nullptr, TRUE);
    ASSERT_EQ(WaitForTabs(1).size(), 1u);
    // The language settings belong to the shared application object, so they are saved here and
    // put back after the dialogs have run.
    BOOL bOldUse = theApp.m_bUseLngFile;
    CString strOldFile = theApp.m_strLngFile;
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);
    struct Case {
        const char* caption;
        int nID;
        std::function<void()> run;
        std::string text;
    } cases[] = {
        {"Member", IDC_GROUP_URL_SELECTED, [] { CGroupUrlDlg().DoModal(); }, ""},
        {"Pages", IDC_GROUP_SELECT_TIME, [] { CGroupSelectDlg().DoModal(); }, ""},
        {"Groups", IDC_GROUP_CLOSE_ALL, [] { CGroupDlg().DoModal(); }, ""},
    };
    std::vector<std::string> groups;
    // Taken by reference and not const, because the script stores the text it read in the case for
    // the checks after the loop.
    for (Case& c : cases) {
        HWND hBox = nullptr;
        CModalScript script;
        script.Then([&] { return (hBox = FindBox(c.caption)) != nullptr; },
                    [&] {
                        c.text = CModalScript::ItemText(hBox, c.nID);
                        // Only the groups dialog has an Insert command. It makes the group's file
                        // at once, so Fresh.cgp exists even though the dialog is then cancelled.
                        if (c.nID == IDC_GROUP_CLOSE_ALL) {
                            ::SendMessageA(hBox, WM_COMMAND, IDC_GROUP_INSERT, 0);
                            groups = Rows(::GetDlgItem(hBox, IDC_GROUP_GROUPS));
                        }
                        CModalScript::Click(hBox, IDCANCEL);
                    });
        Run(script, c.run);
    }
    theApp.m_bUseLngFile = bOldUse;
    theApp.m_strLngFile = strOldFile;
    // Loads again with the old settings in place, or the strings from the test's file would stay
    // in use. The file itself must then be deleted by hand: TearDown clears away only what
    // ListGroupFiles returns, and the folder has to be empty to be removed.
    theApp.LoadLngFile(theApp.m_strLngFile);
    ::DeleteFileA((m_folder + "Fresh.cgp").c_str());
    ::DeleteFileA(path.c_str());
    EXPECT_EQ(cases[0].text, "Open with the group");
    EXPECT_EQ(cases[1].text, "Now");
    EXPECT_EQ(cases[2].text, "Close first");
    EXPECT_EQ(groups, std::vector<std::string>{"Fresh"}) << "a new group takes the translated name";
}

} // namespace
