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
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

std::vector<std::string> g_shellOpened;
BOOL FakeShellOpen(LPCTSTR lpszVerb, LPCTSTR lpszAddress, LPCTSTR)
{
    EXPECT_STREQ(lpszVerb, "open");
    g_shellOpened.push_back(lpszAddress);
    return TRUE;
}

// The address of each page that completed, in the order they did.
std::vector<std::string> g_completed;
void RecordComplete(CPellbrookView* pView)
{
    g_completed.push_back(Text(pView->m_strUrl));
}

std::vector<std::string> g_asked;
BOOL g_bRunAnswer = FALSE;
BOOL FakeConfirmRun(const CString& strAddress)
{
    g_asked.push_back(Text(strAddress));
    return g_bRunAnswer;
}

// The member dialog's answer: its fields as offered, then what the user typed.
std::string g_offered;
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

struct MenuItem {
    UINT nID = 0;
    UINT nType = 0;
    UINT nState = 0;
    HMENU hSub = nullptr;
    COwnerDrawItem* pItem = nullptr;
    std::string text;
};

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
    item.pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
    item.text = Text(GetMenuItemText(hMenu, nPos));
    return item;
}

class GroupsWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvgroups", m_folder));
        m_folder += "\\";
        m_strOldGroupPath = theApp.m_strGroupPath;
        theApp.m_strGroupPath = m_folder.c_str();
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        m_pMain->m_nMenuSize = Settings::MenuSize.nDefault;
        m_pMain->m_bGroupMenuShowMember = TRUE;
        m_pMain->m_bCloseAllBeforeNewGroup = FALSE;
        m_pMain->m_nNewSequence = 1;
        m_pOldShellOpen = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShellOpen;
        CMainFrame::s_pfnConfirmRunGroupProgram = FakeConfirmRun;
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
        s_server->ClearRequests();
    }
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

    void WriteGroup(const std::string& name, const std::string& text)
    {
        FILE* f = fopen((m_folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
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
        std::vector<CString> files = ListGroupFiles(m_folder.c_str());
        for (size_t i = 0; i < files.size(); i++)
            if (Text(files[i]) == file)
                return (int)i;
        return -1;
    }

    // The tabs' addresses once nCount pages have loaded, in tab order.
    std::vector<std::string> WaitForTabs(int nCount)
    {
        std::vector<std::string> urls;
        PumpUntil([&] {
            urls.clear();
            if (m_pMain->m_wndTabBar.GetItemCount() != nCount)
                return false;
            for (int i = 0; i < nCount; i++) {
                CChildFrame* pFrame = m_pMain->GetTabFrame(i);
                if (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_nProgress != -10)
                    return false;
                urls.push_back(Text(pFrame->m_pView->m_strUrl));
            }
            return true;
        });
        return urls;
    }

    HMENU GroupsMenu() { return ::GetSubMenu(m_pMain->GetMainMenu()->m_hMenu, 4); }

    // A group of a dozen pages, each its own address; the addresses in member order.
    std::vector<std::string> WriteDozen(const std::string& name)
    {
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

    std::string m_folder;
    CString m_strOldGroupPath;
    BOOL m_bOldConfirmCloseAll = TRUE;
    BOOL (*m_pOldShellOpen)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
};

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
    m_pMain->m_nNewSequence = 1;
    m_pMain->OpenGroup("Reading.cgp");
    EXPECT_EQ(m_pMain->m_nNewSequence, 1) << "put back after the group";

    std::vector<std::string> tabs = WaitForTabs(3);
    EXPECT_EQ(tabs, (std::vector<std::string>{Url("/start.html"), Url("/second.html"), Url("/third.html")}))
        << "after the page that was open, not next to it";
    CChildFrame* pThird = m_pMain->GetTabFrame(2);
    ASSERT_TRUE(pThird && pThird->m_pView);
    EXPECT_TRUE(pThird->m_pView->m_bExplicitDownloadFlags);
    EXPECT_EQ(pThird->m_pView->m_dwDownloadFlags, 144u);
    EXPECT_FALSE(m_pMain->GetTabFrame(1)->m_pView->m_bExplicitDownloadFlags);
    for (const CTestHttpRequest& r : s_server->Requests()) {
        EXPECT_NE(r.path, "/long.html") << "not selected";
        EXPECT_NE(r.path, "/picture.html") << "after the member without an address";
    }
}

TEST_F(GroupsWindowTest, EveryPageOfAGroupOpenedByItsCommandCompletes)
{
    std::vector<std::string> members = WriteDozen("Dozen.cgp");
    CPellbrookView::s_pfnPageComplete = RecordComplete;
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST + GroupIndex("Dozen.cgp"));
    EXPECT_GT(m_pMain->m_wndTabBar.GetItemCount(), 0) << "the first pages open with the command";
    EXPECT_LT(m_pMain->m_wndTabBar.GetItemCount(), 12) << "the others come after it, from posted messages";

    ASSERT_TRUE(PumpUntil([] { return g_completed.size() >= 12; }, 30000)) << g_completed.size() << " complete";
    std::vector<std::string> completed = g_completed, expected = members;
    std::sort(completed.begin(), completed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(completed, expected) << "each page completes, once";
    EXPECT_EQ(WaitForTabs(12), members) << "the tabs in member order";
    EXPECT_EQ(m_pMain->GetSelectedTab(), 0) << "the first page in front, as it opened into no pages";
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), m_pMain->GetTabFrame(0));
}

TEST_F(GroupsWindowTest, AGroupStillOpeningOpensWholeBeforeAnotherGroupOrAClose)
{
    std::vector<std::string> dozen = WriteDozen("Dozen.cgp");
    WriteGroup("Beta.cgp", "[Group]\r\nname0=B\r\nurl0=" + Url("/third.html") + "\r\n");
    g_bConfirmCloseAll = FALSE;
    struct Case {
        const char* what;
        UINT nNext;  // the command that comes while the group opens
        std::vector<std::string> tabs;
    } cases[] = {
        {"another group", (UINT)(ID_GROUP_OPEN_FIRST + GroupIndex("Beta.cgp")), dozen},
        {"close all", (UINT)ID_FILE_CLOSE_ALL, {}},
    };
    cases[0].tabs.push_back(Url("/third.html"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
            return m_pMain->m_wndTabBar.GetItemCount() == 0 && m_pMain->m_groupPending.empty() &&
                   !::GetWindow(m_pMain->m_hWndMDIClient, GW_CHILD);
        }));
    }
}

TEST_F(GroupsWindowTest, ProgramsAndOutsideAddressesAreHandedOnAndTheNextMembersStillOpen)
{
    const std::string zip = "http://downloads.test/file.zip";
    CTestHttpResponse page;
    page.body = "<html><head><title>Tool</title></head><body>tool</body></html>";
    s_server->SetResponse("/tool.Exe", page);
    WriteGroup("Tools.cgp", "[Group]\r\n"
                            "name0=Local tool\r\nurl0=C:\\Tools\\run.exe\r\n"
                            "name1=Remote tool\r\nurl1=\\\\server\\share\\setup.EXE\r\n"
                            "name2=Download\r\nurl2=" + zip + "\r\n"
                            "name3=Mixed case\r\nurl3=" + Url("/tool.Exe") + "\r\n"
                            "name4=Page\r\nurl4=" + Url("/third.html") + "\r\n");
    struct Case {
        BOOL answer;
        std::vector<std::string> run;
    } cases[] = {
        {FALSE, {"C:\\Tools\\run.exe"}},
        {TRUE, {"C:\\Tools\\run.exe", "\\\\server\\share\\setup.EXE"}},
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
            return url == zip.c_str();
        };
        m_pMain->m_nNewSequence = 2;
        m_pMain->OpenGroup("Tools.cgp");
        EXPECT_EQ(m_pMain->m_nNewSequence, 2);
        EXPECT_EQ(g_shellOpened, c.run);
        EXPECT_EQ(g_asked, (std::vector<std::string>{"\\\\server\\share\\setup.EXE"})) << "only the remote one is asked";
        EXPECT_EQ(outside.size(), 5u) << "every member is offered outside first";
        // ".Exe" is no program: it opens as a page, as does the last member.
        EXPECT_EQ(WaitForTabs(2), (std::vector<std::string>{Url("/tool.Exe"), Url("/third.html")}));
    }
}

TEST_F(GroupsWindowTest, BadGroupsOpenNothing)
{
    WriteGroup("Broken.cgp", "this is not a group\r\nurl0=http://nowhere/\r\n");
    m_pMain->OpenGroup("Broken.cgp");
    m_pMain->OpenGroup("Missing.cgp");
    m_pMain->OpenGroup("");
    m_pMain->OpenGroup(nullptr);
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
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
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
    EXPECT_NE(::GetFileAttributesA((m_folder + "gone").c_str()), INVALID_FILE_ATTRIBUTES);
    ::RemoveDirectoryA((m_folder + "gone").c_str());
}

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
        m_pMain->SetFrameLocked(pLocked, FALSE);
    }
}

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
    ASSERT_EQ(::GetMenuItemCount(work.hSub), 5) << "the member without an address ends the list";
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
    EXPECT_EQ(g_nGroupMemberItemCount, 3);

    // A member item opens its own address (taken outside here, so no page is made).
    std::vector<std::string> opened;
    m_pMain->m_tryOpenOutside = [&](const CString& url) {
        opened.push_back(Text(url));
        return TRUE;
    };
    m_pMain->SendMessage(WM_COMMAND, expected[3].nID);
    m_pMain->SendMessage(WM_COMMAND, expected[4].nID);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://mail.test/", "http://wiki.test/"}));
    EXPECT_TRUE(g_stubCalls.empty());
}

TEST_F(GroupsWindowTest, WithoutGroupsAddToGroupShowsAGreyedEmptyAsText)
{
    m_pMain->BuildGroupsMenu();
    HMENU hGroups = GroupsMenu();
    EXPECT_EQ(::GetMenuItemCount(hGroups), 4);
    for (BOOL bOwnerDraw : {TRUE, FALSE}) {
        SCOPED_TRACE(bOwnerDraw ? "owner-drawn" : "plain");
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 1234, "left over");
        m_pMain->FillAddToGroupMenu(&menu, bOwnerDraw);
        ASSERT_EQ(menu.GetMenuItemCount(), 1u);
        MenuItem item = ItemAt(menu.m_hMenu, 0);
        EXPECT_EQ(item.nID, 0u);
        EXPECT_EQ(item.text, "Empty");
        EXPECT_TRUE(item.nState & MFS_GRAYED);
        EXPECT_FALSE(item.nType & MFT_SEPARATOR);
        EXPECT_EQ((item.nType & MFT_OWNERDRAW) != 0, bOwnerDraw != FALSE);
        if (bOwnerDraw) {
            // Measured as a line of text, not as a 5-pixel separator.
            MEASUREITEMSTRUCT mis = {};
            mis.CtlType = ODT_MENU;
            mis.itemID = 0;
            mis.itemData = (ULONG_PTR)item.pItem;
            COwnerDrawMenu measurer;
            measurer.MeasureItem(&mis);
            EXPECT_GT(mis.itemHeight, 5u);
        }
        FreeOwnerDrawData(menu.m_hMenu, 0);
    }
}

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
        for (int i = 3; i < ::GetMenuItemCount(hSub); i++) {
            UINT nID = ::GetMenuItemID(hSub, i);
            nHighest = nID > nHighest ? nID : nHighest;
            nMembers++;
        }
    }
    EXPECT_EQ(nMembers, 4096);
    EXPECT_EQ(nHighest, (UINT)ID_GROUP_MEMBER_LAST);
}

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
    EXPECT_EQ(g_offered, "Link text|http://link.test/a|on|-1|required");
    EXPECT_EQ(ReadGroup("Work.cgp"),
              "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\nname1=Renamed\r\nurl1=http://link.test/a\r\n");
    HMENU hWork = ::GetSubMenu(GroupsMenu(), 4 + nWork);
    ASSERT_NE(hWork, nullptr);
    EXPECT_EQ(::GetMenuItemCount(hWork), 5) << "the menu was built again with the new member";

    // The same member again: nothing written.
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(ReadGroup("Work.cgp"),
              "[Group]\r\nname0=Mail\r\nurl0=http://mail.test/\r\nname1=Renamed\r\nurl1=http://link.test/a\r\n");

    // Cancelled: nothing written.
    g_nDialogAnswer = IDCANCEL;
    g_strDragUrl = "http://link.test/b";
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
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
    m_pMain->m_nClickedTab = nTab;
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(g_offered, "Fixed|" + Url("/start.html") + "|on|-1|required");

    // The active page by its title.
    g_nTabCommandTarget = 0;
    m_pMain->MDIActivate(pSecond);
    m_pMain->SendMessage(WM_COMMAND, ID_GROUP_ADD_FIRST + nWork);
    EXPECT_EQ(g_offered, Text(pSecond->m_strTitle) + "|" + Url("/second.html") + "|on|-1|required");
    EXPECT_NE(ReadGroup("Work.cgp").find("name3=" + Text(pSecond->m_strTitle) + "\r\nurl3=" + Url("/second.html")),
              std::string::npos);
}

} // namespace
