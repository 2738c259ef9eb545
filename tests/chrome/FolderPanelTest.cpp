// The side bar's Folder page on the test frame under Wine, over a temporary
// folder as the default save folder: the shell's tree walked down to it and
// filtered by the file types, real clicks on its items (a program goes to
// the shell, which is faked; other files open in a page), the context menu
// seam, a page switch while the tree fills, the refresh button and the
// file-type box, and the folder that is gone.
#include "app/HostFrameTest.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "chrome/FolderPanel.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The cast to LPCTSTR compiles only where TCHAR is char. The std::string copy lets gtest compare
// and print the text.
std::string Text(const CString& s)
{
    return std::string((LPCTSTR)s);
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

// Strips a whole run of backslashes, so "c:\x\\" and "c:\x" compare equal. A drive root such as
// "c:\" comes out as "c:".
std::string NoTrailingSlash(std::string s)
{
    while (!s.empty() && s.back() == '\\')
        s.pop_back();
    return s;
}

std::vector<std::string> g_shell;
// Returning TRUE tells the caller that the program was started. The record reads "open
// c:\x\run.exe", and " in a folder" is added only when a working directory was passed.
BOOL FakeShell(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory)
{
    g_shell.push_back(std::string(lpszVerb) + " " + lpszFile + (lpszDirectory ? " in a folder" : ""));
    return TRUE;
}

std::vector<std::string> g_boxes;
// Stands in for a modal box, which would block the test until somebody closed it. Caption, text
// and icon are joined into one string, so a single comparison covers all three.
int RecordBox(HWND, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    g_boxes.push_back(std::string(lpszCaption) + ": " + lpszText + ((nType & MB_ICONERROR) ? " [error]" : ""));
    return IDOK;
}

std::vector<std::string> g_menus;
// Keeps the item's parsing name relative to its parent folder, so the record for b.txt is "b.txt"
// and not a full path. No menu is shown, since that would wait for a choice.
void RecordMenu(HWND, IShellFolder* pFolder, LPCITEMIDLIST pidlChild, POINT)
{
    g_menus.push_back(Text(CShellItemHelper::GetName(pFolder, pidlChild, SHGDN_FORPARSING | SHGDN_INFOLDER)));
}

// The page another command switches to, while the Folder page is the real one.
class CPlainPanel : public CSideBarPanel {
public:
    BOOL Refresh(BOOL) override { return TRUE; }
    void Clear() override {}
    BOOL Fill() override { return TRUE; }
    BOOL Create(CWnd* pParent) override
    {
        return m_wnd.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pParent->m_hWnd, (HMENU)100);
    }
    CWnd* GetWindow() override { return &m_wnd; }
    CString GetTitle() override { return "Resource"; }
    // The window exists only once Create has succeeded, hence the check. It is destroyed here,
    // before the CWnd member itself goes.
    ~CPlainPanel() override
    {
        if (m_wnd.m_hWnd)
            m_wnd.DestroyWindow();
    }

private:
    CWnd m_wnd;
};

// Installed as the frame's panel factory in SetUp. The panel comes from new and is not deleted by
// the tests; they end it through the frame, with DestroySidePanel or another page command. Other
// commands get nullptr.
CSideBarPanel* MakePanel(UINT nCommand)
{
    if (nCommand == ID_VIEW_SIDEBAR_FOLDER)
        return new CFolderPanel;
    if (nCommand == ID_VIEW_SIDEBAR_RESOURCE)
        return new CPlainPanel;
    return nullptr;
}

// Takes screen coordinates and injects real input, which Windows delivers to whatever window lies
// there. The events are only queued when this returns, so callers have to pump messages before
// they look for an effect.
void ClickAt(POINT pt, bool bRight)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT in[3] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    // dx and dy stay zero, so this event leaves the cursor where SetCursorPos put it. Press and
    // release then go in one SendInput call, which keeps other input from slipping between them.
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in[0], sizeof(INPUT));
    ::SendInput(2, &in[1], sizeof(INPUT));
}

class FolderPanelTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvfolder", m_root));
        // The names cover the cases of the tests: upper and lower case extensions for the filter,
        // d.xt for a pattern at the end of a long list, run.exe against mixed.Exe for what counts
        // as a program, and an apostrophe in a name.
        for (const char* pszFile : {"a.htm", "b.txt", "C.TXT", "d.xt", "run.exe", "mixed.Exe", "it's.htm",
                                    "sub\\inner.htm"}) {
            // An ofstream does not create folders, so "sub" has to exist before inner.htm is
            // opened for writing.
            if (std::string(pszFile).find('\\') != std::string::npos)
                ::CreateDirectoryA((m_root + "\\sub").c_str(), nullptr);
            std::ofstream out(m_root + "\\" + pszFile, std::ios::binary);
            // Every file holds HTML, even run.exe, so the content does not tell a program from a
            // page; only the name does.
            out << "<html><head><title>" << pszFile << "</title></head><body>x</body></html>";
        }
        m_strOldDefaultDir = theApp.m_strDefaultDir;
        // The default folder is given with a trailing backslash while m_root has none, which is
        // why SelectedPath strips it before the comparison with Root().
        theApp.m_strDefaultDir = (m_root + "\\").c_str();
        m_strOldFileTypes = ReadSetting(Settings::FileTypes);
        m_bOldFileInNewWindow = g_bFileInNewWindow;
        g_bFileInNewWindow = FALSE;
        m_pOldShell = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShell;
        m_pOldBox = CFolderTreeCtrl::s_pfnMessageBox;
        m_pOldMenu = CFolderTreeCtrl::s_pfnShowContextMenu;
        CFolderTreeCtrl::s_pfnMessageBox = RecordBox;
        CFolderTreeCtrl::s_pfnShowContextMenu = RecordMenu;
        CMainFrame::s_pfnNewSidePanel = MakePanel;
        g_shell.clear();
        g_boxes.clear();
        g_menus.clear();
        // The count is taken before a test opens the Folder page, so later checks compare against
        // this baseline and not against zero.
        m_nLiveBefore = CFolderTreeCtrl::s_nLiveItems;
    }
    void TearDown() override
    {
        // The panel goes first: its tree writes the file types back to the settings when it is
        // destroyed, so restoring the old setting further down must come later or it would be
        // overwritten. The count of live items is also only meaningful once the tree is gone.
        m_pMain->DestroySidePanel();
        if (m_pMain->m_wndSideBar.m_hWnd)
            m_pMain->m_wndSideBar.DestroyWindow();
        EXPECT_EQ(CFolderTreeCtrl::s_nLiveItems, m_nLiveBefore) << "every item's record is freed";
        // Puts back the slice size that the slicing test lowers to 7, so that the following tests
        // fill at the usual pace.
        CFolderTreeCtrl::s_nItemsPerStep = 100;
        CMainFrame::s_pfnNewSidePanel = nullptr;
        CMainFrame::s_pfnShellExecute = m_pOldShell;
        CFolderTreeCtrl::s_pfnMessageBox = m_pOldBox;
        CFolderTreeCtrl::s_pfnShowContextMenu = m_pOldMenu;
        g_bFileInNewWindow = m_bOldFileInNewWindow;
        theApp.m_strDefaultDir = m_strOldDefaultDir;
        WriteSetting(Settings::FileTypes, m_strOldFileTypes);
        HtmlViewTestHost::CloseAllPages();
        RemoveTree(m_root);
    }

    // Opens the page with these file types and waits until it is filled.
    void Open(const char* pszFileTypes)
    {
        // Written before the command, because the new page takes its list from this setting.
        ASSERT_TRUE(WriteSetting(Settings::FileTypes, pszFileTypes));
        m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FOLDER);
        ASSERT_NE(Panel(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 20000));
    }
    // The cast yields nullptr both when no page is open and when the plain page is. PanelWnd() and
    // Tree() dereference the result unchecked, so a test has to know that the Folder page is open
    // before it uses them.
    CFolderPanel* Panel() { return dynamic_cast<CFolderPanel*>(m_pMain->m_pSideBarPanel); }
    CFolderPanelWnd& PanelWnd() { return Panel()->m_wndPanel; }
    CFolderTreeCtrl& Tree() { return PanelWnd().m_wndTree; }
    std::string SelectedPath() { return Lower(NoTrailingSlash(Text(Tree().GetItemPath(Tree().GetSelectedItem())))); }
    std::string Root() { return Lower(m_root); }
    // The names of the selected item's children, by their paths, sorted.
    std::vector<std::string> Listed(HTREEITEM hParent = nullptr)
    {
        CFolderTreeCtrl& tree = Tree();
        if (!hParent)
            hParent = tree.GetSelectedItem();
        std::vector<std::string> names;
        // Walks direct children only, and only those already inserted, so during filling the
        // result is a partial list.
        for (HTREEITEM h = tree.GetChildItem(hParent); h; h = tree.GetNextSiblingItem(h)) {
            std::string path = Text(tree.GetItemPath(h));
            // For "c:\x\b.txt" this gives "b.txt". Without a backslash rfind returns npos, npos +
            // 1 wraps to 0, and the whole text is kept.
            names.push_back(path.substr(path.rfind('\\') + 1));
        }
        // The sort is by byte value, so capitals come first: "C.TXT" stands before "a.htm" in the
        // expected lists. The order shown in the tree is therefore not tested.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The comparison is case-sensitive, and nullptr means no such child. Without a parent the
    // search starts at the selected item, which a click changes, so tests that click pass the
    // folder themselves.
    HTREEITEM Child(const std::string& name, HTREEITEM hParent = nullptr)
    {
        CFolderTreeCtrl& tree = Tree();
        if (!hParent)
            hParent = tree.GetSelectedItem();
        for (HTREEITEM h = tree.GetChildItem(hParent); h; h = tree.GetNextSiblingItem(h)) {
            std::string path = Text(tree.GetItemPath(h));
            if (path.substr(path.rfind('\\') + 1) == name)
                return h;
        }
        return nullptr;
    }
    void Click(HTREEITEM h, bool bRight = false)
    {
        ASSERT_NE(h, nullptr);
        // Injected input goes to the window under the cursor, so the frame must not be covered by
        // another one.
        HtmlViewTestHost::BringToFront();
        Tree().EnsureVisible(h);
        CRect rc;
        // TRUE asks for the rectangle of the label alone, so the click misses the expand button
        // and the indent. EnsureVisible has to come first, as it may scroll the item. The x
        // position then alternates between left + 3 and left + 7.
        Tree().GetItemRect(h, &rc, TRUE);
        // Never twice on one spot: that would be a double click.
        POINT pt = {rc.left + 3 + (m_nClicks++ % 2) * 4, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Tree().m_hWnd, &pt);
        ClickAt(pt, bRight);
    }
    // Gives an empty string while there is no page, so a polling condition can call it before the
    // page has been created.
    std::string ActiveLocation()
    {
        CPellbrookView* pView = m_pMain->GetActivePageView();
        CString strUrl;
        if (pView)
            pView->GetLocationURL(strUrl);
        return Text(strUrl);
    }

    std::string m_root;
    CString m_strOldDefaultDir;
    CString m_strOldFileTypes;
    BOOL m_bOldFileInNewWindow = FALSE;
    BOOL (*m_pOldShell)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    int (*m_pOldBox)(HWND, LPCTSTR, LPCTSTR, UINT) = nullptr;
    void (*m_pOldMenu)(HWND, IShellFolder*, LPCITEMIDLIST, POINT) = nullptr;
    int m_nLiveBefore = 0;
    int m_nClicks = 0;
};

TEST_F(FolderPanelTest, TheDefaultFolderIsSelectedWithTheListedFilesOnly)
{
    Open("*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;");
    EXPECT_EQ(Text([&] {
                  CString s;
                  m_pMain->m_wndSideBar.GetWindowText(s);
                  return s;
              }()),
              "Folder");
    EXPECT_TRUE(m_pMain->m_wndSideBar.IsVisible());
    EXPECT_TRUE(Tree().IsWindowVisible()) << "drawn again once filled";
    EXPECT_EQ(SelectedPath(), Root());
    // "sub" matches none of the patterns and is listed all the same: the filter applies to files
    // only. The two programs and d.xt are left out.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C.TXT", "a.htm", "b.txt", "it's.htm", "sub"}));
    CString strBox;
    PanelWnd().m_wndFileTypes.GetWindowText(strBox);
    EXPECT_EQ(Text(strBox), "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;");
    EXPECT_TRUE(g_boxes.empty());
    // The layout: the box beside the button, the tree below both.
    CRect rcPanel, rcBox, rcTree;
    PanelWnd().GetClientRect(&rcPanel);
    PanelWnd().m_wndFileTypes.GetWindowRect(&rcBox);
    Tree().GetWindowRect(&rcTree);
    // GetWindowRect gives screen coordinates, so both rectangles are converted before they are
    // compared with the panel's client area.
    PanelWnd().ScreenToClient(&rcBox);
    PanelWnd().ScreenToClient(&rcTree);
    EXPECT_EQ(rcBox.left, 0);
    // The strip of 21 pixels to the right of the box is left for the button, and the tree starts
    // 21 pixels down, below that row.
    EXPECT_EQ(rcBox.right, rcPanel.Width() - 21);
    EXPECT_EQ(rcTree.top, 21);
    EXPECT_EQ(rcTree.bottom, rcPanel.bottom);
    // The items are shell items: a folder's record knows it is one.
    FolderItemData* pData = Tree().GetData(Child("sub"));
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pData->ulAttributes & SFGAO_FOLDER);
    EXPECT_TRUE(Tree().ItemHasChildren(Child("sub")));
    EXPECT_FALSE(Tree().ItemHasChildren(Child("a.htm")));
}

TEST_F(FolderPanelTest, FileTypesFilterFilesAndOddListsDoNoHarm)
{
    std::string strLong;
    for (int i = 0; i < 200; i++)
        strLong += "*.q" + std::to_string(i) + ";";
    // The 200 patterns make 1290 characters and this one brings the list to 1294. Only this last
    // pattern matches a file, so a list cut short anywhere would lose d.xt.
    strLong += "*.xt";
    ASSERT_GT(strLong.size(), 1000u);
    // An empty list means no filter, so every file made in SetUp is expected, together with the
    // folder.
    const std::vector<std::string> all = {"C.TXT", "a.htm", "b.txt", "d.xt", "it's.htm", "mixed.Exe", "run.exe", "sub"};
    struct Case {
        std::string types;
        std::vector<std::string> files;
        std::string written;   // what the page keeps
    } cases[] = {
        {"*.txt;", {"C.TXT", "b.txt", "sub"}, "*.txt;"},
        {"*.TXT", {"C.TXT", "b.txt", "sub"}, "*.TXT;"},
        {"", all, ""},
        {strLong, {"d.xt", "sub"}, strLong + ";"},
    };
    for (const Case& c : cases) {
        Open(c.types.c_str());
        EXPECT_EQ(SelectedPath(), Root()) << c.types;
        EXPECT_EQ(Listed(), c.files) << c.types;
        // Destroying the page makes the tree write its list, which the next line reads. A missing
        // final ";" is added, so "*.TXT" is kept as "*.TXT;", while an empty list stays empty.
        m_pMain->DestroySidePanel();
        EXPECT_EQ(Text(ReadSetting(Settings::FileTypes)), c.written);
    }
}

TEST_F(FolderPanelTest, AProgramGoesToTheShellAndOtherFilesOpenInAPage)
{
    Open("*.*");
    ASSERT_EQ(SelectedPath(), Root());
    // With no page left open, a page that appears after the click on run.exe can only have come
    // from that click.
    HtmlViewTestHost::CloseAllPages();
    ASSERT_EQ(m_pMain->GetActivePageView(), nullptr);
    // A click selects what it hits: the items are found below the folder.
    HTREEITEM hFolder = Tree().GetSelectedItem();

    Click(Child("run.exe", hFolder));
    ASSERT_TRUE(PumpUntil([] { return !g_shell.empty(); }, 3000));
    // The exact match also shows that no working directory was passed, since the fake would have
    // added " in a folder".
    EXPECT_EQ(Lower(g_shell[0]), "open " + Root() + "\\run.exe");
    EXPECT_EQ(m_pMain->GetActivePageView(), nullptr) << "no page for a program";

    Click(Child("a.htm", hFolder));
    EXPECT_TRUE(PumpUntil([&] { return Lower(ActiveLocation()).find("a.htm") != std::string::npos; }, 5000))
        << ActiveLocation();
    // The same page again: FileInNewWindow is off.
    CPellbrookView* pFirst = m_pMain->GetActivePageView();
    Click(Child("mixed.Exe", hFolder));
    EXPECT_TRUE(PumpUntil([&] { return Lower(ActiveLocation()).find("mixed.exe") != std::string::npos; }, 5000))
        << "only .exe and .EXE are run: " << ActiveLocation();
    EXPECT_EQ(m_pMain->GetActivePageView(), pFirst);
    EXPECT_EQ(g_shell.size(), 1u);

    // A folder's click opens and closes it, filled on the first.
    HTREEITEM hSub = Child("sub", hFolder);
    Click(hSub);
    ASSERT_TRUE(PumpUntil([&] { return (Tree().GetItemState(hSub, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }, 3000));
    EXPECT_EQ(Listed(hSub), (std::vector<std::string>{"inner.htm"}));
    Click(hSub);
    EXPECT_TRUE(PumpUntil([&] { return (Tree().GetItemState(hSub, TVIS_EXPANDED) & TVIS_EXPANDED) == 0; }, 3000));
    EXPECT_EQ(Listed(hSub), (std::vector<std::string>{"inner.htm"})) << "filled once";

    // A right click selects the item and offers its own shell menu.
    Click(Child("b.txt", hFolder), true);
    ASSERT_TRUE(PumpUntil([] { return !g_menus.empty(); }, 3000));
    EXPECT_EQ(Lower(g_menus[0]), "b.txt");
    EXPECT_EQ(Lower(NoTrailingSlash(Text(Tree().GetItemPath(Tree().GetSelectedItem())))), Root() + "\\b.txt");
}

TEST_F(FolderPanelTest, ThePageFillsInBoundedSlicesAndASwitchMidFillStopsIt)
{
    // Enough files that the walk's last folder takes many slices.
    for (int i = 0; i < 120; i++)
        std::ofstream(m_root + "\\many" + std::to_string(i) + ".txt") << "x";
    CFolderTreeCtrl::s_nItemsPerStep = 7;
    ASSERT_TRUE(WriteSetting(Settings::FileTypes, "*.txt;"));
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FOLDER);
    ASSERT_NE(Panel(), nullptr);
    CFolderTreeCtrl& tree = Tree();
    // SendMessage returns without running the message loop, so the timer has had no chance to fill
    // the tree. The loop below calls FillStep itself and pumps nothing, which keeps the slices
    // countable.
    ASSERT_TRUE(tree.IsFilling()) << "nothing is filled while the command runs";
    // Each slice adds at most its share of items.
    int nSteps = 0;
    UINT nCount = tree.GetCount();
    while (tree.IsFilling() && nSteps < 2000) {
        tree.FillStep();
        UINT nNow = tree.GetCount();
        EXPECT_LE(nNow, nCount + 7) << "slice " << nSteps;
        nCount = nNow;
        nSteps++;
        // Stops in the middle of the last folder. A slice adds at most 7 items, so the list is
        // caught at 41 to 47 of its 123 entries, with plenty still to come. The limit of 2000
        // slices ends the loop if this point is never reached.
        if (SelectedPath() == Root() && Listed().size() > 40)
            break;
    }
    ASSERT_TRUE(tree.IsFilling()) << "the last folder is still being filled";
    EXPECT_GT(nSteps, 5);

    // The Resource command replaces the page while it fills.
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_RESOURCE);
    ASSERT_EQ(Panel(), nullptr);
    EXPECT_EQ(CFolderTreeCtrl::s_nLiveItems, m_nLiveBefore) << "the tree's items went with it";
    // The condition is never true, so this simply runs messages for 200 ms. A timer left over from
    // the destroyed tree would fire in that time.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(CFolderTreeCtrl::s_nLiveItems, m_nLiveBefore) << "nothing went on filling";

    // Back to Folder: the timer fills the whole tree again.
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FOLDER);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 30000));
    EXPECT_EQ(SelectedPath(), Root());
    EXPECT_EQ(Listed().size(), 123u) << "120 files, b.txt, C.TXT and sub";
}

TEST_F(FolderPanelTest, RefreshAndTheFileTypeBoxRebuildAroundTheSelectedFolder)
{
    Open("*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;");
    ASSERT_EQ(SelectedPath(), Root());
    CComboBox& box = PanelWnd().m_wndFileTypes;

    // Enter in the box: its text, with ";" added, is the new list.
    box.SetWindowText("*.txt");
    // The first child window of the combo box is its edit control, which is where a typed key
    // arrives.
    HWND hEdit = ::GetWindow(box.m_hWnd, GW_CHILD);
    ASSERT_NE(hEdit, nullptr);
    ::SetFocus(hEdit);
    ::PostMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 1);
    // The key is only posted, so the tree is not yet filling at this point and a wait for
    // IsFilling alone would end at once. The changed list shows that Enter was handled.
    ASSERT_TRUE(PumpUntil([&] { return Text(Tree().m_strFileTypes) == "*.txt;"; }, 3000));
    ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 20000));
    EXPECT_EQ(SelectedPath(), Root());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C.TXT", "b.txt", "sub"}));

    // An entry chosen from the list goes into the box and is applied.
    box.SetCurSel(2);
    // SetCurSel sends no CBN_SELCHANGE to the parent, so the test sends the notification itself,
    // under the box's control ID 101.
    PanelWnd().SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), (LPARAM)box.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 20000));
    EXPECT_EQ(Text(Tree().m_strFileTypes), "*.htm;*.html;");
    EXPECT_EQ(SelectedPath(), Root());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"a.htm", "it's.htm", "sub"}));

    // The button, with the sub-folder selected, keeps that one.
    HTREEITEM hSub = Child("sub");
    Tree().SelectItem(hSub);
    box.SetWindowText("*.*");
    PanelWnd().SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), (LPARAM)PanelWnd().m_wndToolBar.m_hWnd);
    ASSERT_TRUE(Tree().IsFilling());
    ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 20000));
    // The rebuild goes to the folder that was selected and not back to the default one.
    EXPECT_EQ(SelectedPath(), Root() + "\\sub");
    EXPECT_EQ(Text(Tree().m_strFileTypes), "*.*;");

    // With an item that has no file-system path selected nothing happens,
    // not even the list's change.
    HTREEITEM hVirtual = nullptr;
    // Looks through the top-level items for one whose path is empty, as it is for an item that
    // exists only in the shell.
    for (HTREEITEM h = Tree().GetRootItem(); h && !hVirtual; h = Tree().GetNextSiblingItem(h)) {
        if (Tree().GetItemPath(h).IsEmpty())
            hVirtual = h;
    }
    ASSERT_NE(hVirtual, nullptr) << "My Computer";
    Tree().SelectItem(hVirtual);
    box.SetWindowText("*.htm;");
    PanelWnd().OnRefresh();
    EXPECT_FALSE(Tree().IsFilling());
    EXPECT_EQ(Text(Tree().m_strFileTypes), "*.*;");

    m_pMain->DestroySidePanel();
    // The box still reads "*.htm;" from the refused refresh. What is stored is the list the tree
    // last applied, not the text in the box.
    EXPECT_EQ(Text(ReadSetting(Settings::FileTypes)), "*.*;") << "the tree writes its list back";
}

TEST_F(FolderPanelTest, AGoneFolderIsToldOnceAndDotDotIsFollowed)
{
    std::string gone = m_root + "\\gone\\";
    theApp.m_strDefaultDir = gone.c_str();
    Open("*.txt;");
    // Open returns only after filling has ended, so the count covers the whole walk: one message,
    // not one for each slice.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Folder not found: " + gone + " [error]");
    EXPECT_NE(Tree().GetRootItem(), nullptr) << "the tree is there all the same";

    // A refresh of what is selected then says nothing again.
    HTREEITEM hFirst = Tree().GetRootItem();
    ASSERT_FALSE(Tree().GetItemPath(hFirst).IsEmpty()) << "Wine's desktop starts with its \"/\"";
    Tree().SelectItem(hFirst);
    PanelWnd().OnRefresh();
    ASSERT_TRUE(PumpUntil([&] { return !Tree().IsFilling(); }, 20000));
    EXPECT_EQ(g_boxes.size(), 1u);
    // The next Open needs a new page, since the changed default folder is to be looked up afresh.
    m_pMain->DestroySidePanel();

    theApp.m_strDefaultDir = (m_root + "\\sub\\..\\").c_str();
    Open("*.txt;");
    EXPECT_EQ(g_boxes.size(), 1u);
    // "sub\..\" leads back to the temporary folder itself, so the selected item has the plain path
    // without the dots, and no further message is recorded.
    EXPECT_EQ(SelectedPath(), Root());
}

} // namespace
