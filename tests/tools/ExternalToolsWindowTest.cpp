// External tools on the test host's frame: the sub-menu and the bar built
// from the list, clicks and commands that run a tool (ToolProbe, a real
// program, in a folder with a blank beside a decoy "My.exe"), Ctrl and
// Shift, Ctrl+R and the runs after a page load (script plug-ins in a
// loopback page), tools started at idle and asked to close at exit, and the
// tips. Documents go through a faked shell.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/PellbrookApp.h"
#include "chrome/OwnerDrawMenu.h"
#include "chrome/core/BandLayout.h"
#include "pages/HeldKey.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "tools/core/ExternalTools.h"

#include <fstream>
#include <sstream>

using HtmlViewTestHost::PumpUntil;

// Runs tools from the frame's list and judges them by the traces they leave: logs that copies of
// ToolProbe write beside themselves, calls recorded by the faked shell, and the title of a page.
// Tests of the menu and the bar fill m_listExUtils through Add and then call BuildExternalToolbar,
// which gives each entry a command id counted from 3584 in list order. The programs are real
// processes, so tests pump messages until a log line or a probe window appears. TearDown closes
// leftover probes before it removes the folder they run from.
int CloseProcessWindows(DWORD dwProcessId, HANDLE hProcess);

namespace {

// A file that is not there reads as empty text, so a wait can poll a log the tool has yet to
// create.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder of this test executable, where ToolProbe.exe is built.
std::string TestFolder()
{
    char self[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, n);
    // Cuts the file name and its backslash; callers add the backslash back.
    return path.substr(0, path.rfind('\\'));
}

// Holds copies, because the shell's arguments need not outlive the call.
struct ShellCall {
    std::string file, parameters, folder;
};
std::vector<ShellCall> g_shellCalls;
// ShellExecute reports success with a value above 32, so 42 means opened; a test sets 2 for a
// failure.
INT_PTR g_nShellResult = 42;

// A null argument is recorded as an empty string, since a std::string must not be built from null.
INT_PTR FakeShellOpen(HWND, LPCTSTR lpszFile, LPCTSTR lpszParameters, LPCTSTR lpszFolder)
{
    g_shellCalls.push_back({lpszFile ? lpszFile : "", lpszParameters ? lpszParameters : "",
                            lpszFolder ? lpszFolder : ""});
    return g_nShellResult;
}

BOOL CALLBACK CloseProbe(HWND hWnd, LPARAM)
{
    char cls[64] = {};
    ::GetClassNameA(hWnd, cls, sizeof cls);
    // Posted, not sent, so a probe that is slow to answer does not hold up the enumeration. It
    // goes on to the end to reach all probes.
    if (std::string(cls) == "KorvaloToolProbe")
        ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// Carries the wanted process id into the enumeration and the window found out of it, through the
// one LPARAM.
struct FindData {
    DWORD pid;
    HWND hWnd;
};

BOOL CALLBACK FindProbeOf(HWND hWnd, LPARAM lParam)
{
    auto* data = (FindData*)lParam;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    char cls[64] = {};
    ::GetClassNameA(hWnd, cls, sizeof cls);
    // Both must match: a process can own other top-level windows, and several probes run at once
    // under the same class name. FALSE ends the search at the first hit.
    if (pid == data->pid && std::string(cls) == "KorvaloToolProbe") {
        data->hWnd = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Null while the process has no probe window yet, so this is also the condition to wait on for its
// start.
HWND ProbeWindow(DWORD pid)
{
    FindData data = {pid, nullptr};
    ::EnumWindows(FindProbeOf, (LPARAM)&data);
    return data.hWnd;
}

} // namespace

class ExternalToolsWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        if (!m_pMain->m_wndToolsBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateToolsBar());
        }
        ASSERT_TRUE(MakeTempFolder("kvtools", m_folder));
        // The blank in this name is the point: cut there, a path into it becomes m_folder\My,
        // which the decoy answers.
        m_tools = m_folder + "\\My Tools";
        ASSERT_TRUE(::CreateDirectoryA(m_tools.c_str(), nullptr));
        std::string probe = TestFolder() + "\\ToolProbe.exe";
        ASSERT_TRUE(FileExists(probe)) << probe;
        ASSERT_TRUE(::CopyFileA(probe.c_str(), (m_tools + "\\ToolProbe.exe").c_str(), FALSE));
        // A second name gives a second program with its own log, so two tools can be told apart.
        ASSERT_TRUE(::CopyFileA(probe.c_str(), (m_tools + "\\Early.exe").c_str(), FALSE));
        // What an unquoted "...\My Tools\ToolProbe.exe" would start.
        ASSERT_TRUE(::CopyFileA(probe.c_str(), (m_folder + "\\My.exe").c_str(), FALSE));
        g_shellCalls.clear();
        g_nShellResult = 42;
        m_pMain->m_listExUtils.RemoveAll();
    }
    void TearDown() override
    {
        CMainFrame::s_pfnToolShellOpen = m_pfnOldShell;
        ::EnumWindows(CloseProbe, 0);
        // Asks again until no probe window is left. Windows does not delete the file of a running
        // program, so this has to come before RemoveTree.
        PumpUntil([] {
            HWND h = ::FindWindowA("KorvaloToolProbe", nullptr);
            if (h)
                ::PostMessageA(h, WM_CLOSE, 0, 0);
            return h == nullptr;
        });
        // Handles a test left in the frame's map are closed here once; the map is then cleared so
        // that nothing closes them again.
        for (auto& process : m_pMain->m_mapToolProcesses)
            ::CloseHandle(process.second);
        m_pMain->m_mapToolProcesses.clear();
        m_pMain->m_listExUtils.RemoveAll();
        // Rebuilt from the emptied list, so the menu and bar keep no entries of this test.
        m_pMain->BuildExternalToolbar();
        RemoveTree(m_folder);
        PageTestSuite::TearDown();
    }

    // The list keeps the entry; the returned pointer is for setting its flags and, later, for
    // reading its process id.
    ExternalToolEntry* Add(const std::string& name, const std::string& command, const std::string& parameter = "")
    {
        auto* pEntry = new ExternalToolEntry;
        pEntry->m_strName = name.c_str();
        pEntry->m_strCommand = command.c_str();
        pEntry->m_strParameter = parameter.c_str();
        m_pMain->m_listExUtils.Add(pEntry);
        return pEntry;
    }
    std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
    std::string ProbeLog() const { return m_tools + "\\ToolProbe.log"; }
    std::string DecoyLog() const { return m_folder + "\\My.log"; }
    // The line break is part of the search, so "cwd ...\My Tools" does not match a longer path,
    // nor a line still being written.
    bool LogHas(const std::string& log, const std::string& line)
    {
        return ReadFileText(log).find(line + "\n") != std::string::npos;
    }
    // Without a file name only plugin.ini is written, which leaves a plug-in whose FileName points
    // at nothing.
    void Plugin(const std::string& folder, const std::string& general, const std::string& file = "",
                const std::string& contents = "")
    {
        ::CreateDirectoryA(folder.c_str(), nullptr);
        std::ofstream(folder + "\\plugin.ini") << "[General]\r\n" << general;
        if (!file.empty())
            std::ofstream(folder + "\\" + file) << contents;
    }

    CMenu* ToolsSubMenu()
    {
        // Both sub-menus are found by position, so an item put in before them in the menu resource
        // moves these numbers.
        CMenu* pTools = m_pMain->GetMainMenu()->GetSubMenu(5);
        return pTools ? pTools->GetSubMenu(8) : nullptr;
    }
    // The menu is owner-drawn, so the text comes from the item's own data. "?" marks an item that
    // is not owner-drawn or has no data, and so matches no expected name.
    static std::string ItemText(CMenu* pMenu, int nPos)
    {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_DATA | MIIM_FTYPE;
        if (!::GetMenuItemInfoA(pMenu->m_hMenu, (UINT)nPos, TRUE, &mii) || !(mii.fType & MFT_OWNERDRAW) ||
            !mii.dwItemData)
            return "?";
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        return pItem->m_pszText ? pItem->m_pszText : "";
    }
    // A user's click on button nIndex of the external toolbar.
    void ClickButton(int nIndex)
    {
        CToolBarCtrl& bar = m_pMain->m_wndToolsBar.GetToolBarCtrl();
        CRect rc;
        bar.GetItemRect(nIndex, &rc);
        // GetItemRect and the mouse messages both use the bar's client coordinates, so no
        // conversion is needed. Down and up on the same button make the bar send its command.
        LPARAM pt = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
        bar.SendMessage(WM_LBUTTONUP, 0, pt);
    }
    CChildFrame* OpenBlank()
    {
        return m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    }
    void FakeShell() { CMainFrame::s_pfnToolShellOpen = FakeShellOpen; }

    std::string m_folder;
    std::string m_tools;
    // Set when the fixture is constructed, before a test can call FakeShell, so it holds the real
    // function.
    CMainFrame::ToolShellOpen m_pfnOldShell = CMainFrame::s_pfnToolShellOpen;
};

TEST_F(ExternalToolsWindowTest, MenuAndBarFollowTheList)
{
    Add("Probe", Quoted(m_tools + "\\ToolProbe.exe"))->m_bAutoRun = TRUE;
    Add("--", "\"\"");
    Add("Doc", "\"C:\\no such folder\\notes.txt\"");
    m_pMain->BuildExternalToolbar();

    CMenu* pMenu = ToolsSubMenu();
    ASSERT_NE(pMenu, nullptr);
    // Three fixed commands, a separator at position 3, then the three entries from position 4.
    ASSERT_EQ(pMenu->GetMenuItemCount(), 7u);
    EXPECT_EQ(pMenu->GetMenuItemID(0), (UINT)ID_TOOLS_EXTERNAL_SET);
    EXPECT_EQ(pMenu->GetMenuItemID(1), (UINT)ID_TOOLS_EXTERNAL_RUN_SELECTED);
    EXPECT_EQ(pMenu->GetMenuItemID(2), (UINT)ID_TOOLS_EXTERNAL_AUTO_RUN);
    // The id is 3584 plus the entry's index, so Probe has 3584 and Doc, at index 2, has 3586.
    EXPECT_EQ(pMenu->GetMenuItemID(4), 3584u);
    EXPECT_EQ(ItemText(pMenu, 4), "Probe");
    EXPECT_TRUE(pMenu->GetMenuState(4, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(pMenu->GetMenuState(5, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(pMenu->GetMenuItemID(6), 3586u) << "the separator takes an id of its own";
    EXPECT_FALSE(pMenu->GetMenuState(6, MF_BYPOSITION) & MF_CHECKED);

    CToolBarCtrl& bar = m_pMain->m_wndToolsBar.GetToolBarCtrl();
    ASSERT_EQ(bar.GetButtonCount(), 3);
    TBBUTTON tbb = {};
    bar.GetButton(1, &tbb);
    EXPECT_TRUE(tbb.fsStyle & BTNS_SEP);
    bar.GetButton(2, &tbb);
    EXPECT_EQ(tbb.idCommand, 3586);
    EXPECT_EQ(m_pMain->m_wndToolsBar.GetDlgCtrlID(), 0xE800);

    // The band fits the buttons.
    CReBarCtrl& rebar = m_pMain->m_wndReBar.GetReBarCtrl();
    // Looked up by id, because a band's index changes when bands are moved.
    int nBand = rebar.IDToIndex(BAND_TOOLS_BAR);
    ASSERT_GE(nBand, 0);
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_IDEALSIZE | RBBIM_CHILD;
    rebar.GetBandInfo((UINT)nBand, &rbbi);
    CRect rcLast;
    bar.GetItemRect(2, &rcLast);
    // The right edge of the last button is the width the bar needs.
    EXPECT_EQ((int)rbbi.cxIdeal, rcLast.right);
    EXPECT_EQ(rbbi.hwndChild, m_pMain->m_wndToolsBar.m_hWnd);

    // A shorter list leaves nothing of the longer one.
    m_pMain->m_listExUtils.RemoveAt(2);
    m_pMain->m_listExUtils.RemoveAt(1);
    m_pMain->BuildExternalToolbar();
    // Four fixed positions and the one entry left.
    EXPECT_EQ(pMenu->GetMenuItemCount(), 5u);
    EXPECT_EQ(bar.GetButtonCount(), 1);

    // View / Toolbars / External Toolbar hides and shows the band.
    auto shown = [&] {
        REBARBANDINFO style = {};
        style.cbSize = sizeof(style);
        style.fMask = RBBIM_STYLE;
        rebar.GetBandInfo((UINT)rebar.IDToIndex(BAND_TOOLS_BAR), &style);
        return !(style.fStyle & RBBS_HIDDEN);
    };
    ASSERT_TRUE(shown());
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_EXTERNAL_TOOLBAR);
    EXPECT_FALSE(shown());
    // The window is checked as well as the band's style, since both have to follow the command.
    EXPECT_FALSE(m_pMain->m_wndToolsBar.IsWindowVisible());
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_EXTERNAL_TOOLBAR);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(m_pMain->m_wndToolsBar.IsWindowVisible());
}

TEST_F(ExternalToolsWindowTest, EntriesPastTheCommandRangeKeepTheirPlaceOnly)
{
    // Two more than the 256 buttons expected below. T255 gets the last id, 3839, while T256 and
    // T257 stay in the list without a button.
    for (int i = 0; i < 258; i++)
        Add("T" + std::to_string(i), "\"C:\\t.exe\"");
    m_pMain->BuildExternalToolbar();
    EXPECT_EQ(m_pMain->m_wndToolsBar.GetToolBarCtrl().GetButtonCount(), 256);
    EXPECT_EQ(m_pMain->m_listExUtils.GetSize(), 258);
    std::string text = ExternalToolsSectionText(m_pMain->m_listExUtils);
    // Saved names count from 1, so T257 is name258. The zero that ends the line is appended to
    // match the whole value.
    EXPECT_NE(text.find(std::string("name258=T257") + '\0'), std::string::npos);
}

TEST_F(ExternalToolsWindowTest, ButtonClickAndMenuCommandRunTheProgramWithThePageAsOneArgument)
{
    Add("Probe", Quoted(m_tools + "\\ToolProbe.exe"), "$current_url");
    m_pMain->BuildExternalToolbar();
    CChildFrame* pFrame = OpenBlank();
    ASSERT_TRUE(pFrame && pFrame->m_pView);
    // An address with blanks and quotes, as a file page has it.
    pFrame->m_pView->m_strUrl = "file:///C:/My%20Pages/a \"b\" -x.htm";

    ClickButton(0);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(ProbeLog(), "cwd " + m_tools); })) << ReadFileText(ProbeLog());
    std::string log = ReadFileText(ProbeLog());
    // The file address arrives as a path: scheme gone, %20 a blank, slashes turned. The inner
    // quotes survive, and no arg2 means the blanks did not split it.
    EXPECT_NE(log.find("arg1 C:\\My Pages\\a \"b\" -x.htm\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("arg2"), std::string::npos) << log;

    // The menu item is the same command.
    ::DeleteFileA(ProbeLog().c_str());
    // The log was deleted first; otherwise the wait below would be met by the button's run.
    m_pMain->SendMessage(WM_COMMAND, 3584);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(ProbeLog(), "cwd " + m_tools); })) << ReadFileText(ProbeLog());
    // My.exe would have written this log had the path been cut at its blank.
    EXPECT_FALSE(FileExists(DecoyLog()));
}

TEST_F(ExternalToolsWindowTest, CtrlAndShiftSelectWithoutRunning)
{
    FakeShell();
    Add("A", "\"C:\\Docs\\a.txt\"");
    Add("B", "\"C:\\Docs\\b.txt\"")->m_bAutoRun = TRUE;
    Add("C", "\"C:\\Docs\\c.txt\"");
    m_pMain->BuildExternalToolbar();
    CMenu* pMenu = ToolsSubMenu();
    ASSERT_NE(pMenu, nullptr);
    // Gives one digit for each entry, 1 for selected. "?" appears where the entry's flag and the
    // menu's check mark disagree, so a single comparison covers both.
    auto selected = [&] {
        std::string s;
        for (int i = 0; i < m_pMain->m_listExUtils.GetSize(); i++) {
            bool bRun = m_pMain->m_listExUtils.GetAt(i)->m_bAutoRun != FALSE;
            bool bChecked = (pMenu->GetMenuState(4 + i, MF_BYPOSITION) & MF_CHECKED) != 0;
            s += bRun != bChecked ? '?' : bRun ? '1' : '0';
        }
        return s;
    };
    {
        // Held only inside this block, so the key is up again before the next click.
        HeldKey ctrl(VK_CONTROL);
        ClickButton(0);
    }
    // Ctrl adds A to the selection and leaves B: 010 becomes 110.
    EXPECT_EQ(selected(), "110");
    {
        HeldKey shift(VK_SHIFT);
        ClickButton(2);
    }
    // Shift leaves the clicked entry alone: 110 becomes 001.
    EXPECT_EQ(selected(), "001");
    EXPECT_TRUE(g_shellCalls.empty());
    {
        HeldKey ctrl(VK_CONTROL);
        HeldKey shift(VK_SHIFT);
        ClickButton(1);
    }
    // Both keys together run B and leave the selection as it was, although B is not in it.
    EXPECT_EQ(selected(), "001");
    ASSERT_EQ(g_shellCalls.size(), 1u);
    EXPECT_EQ(g_shellCalls[0].file, "C:\\Docs\\b.txt");
    EXPECT_EQ(g_shellCalls[0].folder, "C:\\Docs\\");

    // A document the shell cannot open says so.
    g_nShellResult = 2;
    std::string shown;
    // The command does not return while the message box is up, so the box is answered by the step
    // passed along with it.
    WithBoxes([&] { m_pMain->SendMessage(WM_COMMAND, 3584); },
              {[&](HWND hBox) {
                  // 0xFFFF is the id of the text in a standard message box.
                  shown = CModalScript::ItemText(hBox, 0xFFFF);
                  CModalScript::Click(hBox, IDOK);
              }});
    EXPECT_EQ(shown, "Fail to run this external utility.");
}

TEST_F(ExternalToolsWindowTest, RunSelectedAndAfterLoadRunScriptPlugins)
{
    FakeShell();
    std::string plugin = m_folder + "\\titler";
    // The script puts one more "plugged " before the title on each run, so the title counts the
    // runs.
    Plugin(plugin, "Type=BUTTON\r\nModuleType=SCRIPT\r\nFileName=go.js\r\n", "go.js",
           "<script language=\"javascript\">document.title = 'plugged ' + document.title;</script>");
    std::string empty = m_folder + "\\empty";
    // Selected, but its script file is never written. It must change nothing and must not keep the
    // other tools from running.
    Plugin(empty, "Type=BUTTON\r\nModuleType=SCRIPT\r\nFileName=none.js\r\n");
    Add("Doc", "\"C:\\Docs\\a.txt\"", "$current_url")->m_bAutoRun = TRUE;
    Add("Other", "\"C:\\Docs\\b.txt\"");
    Add("Titler", Quoted(plugin + "\\plugin.ini"))->m_bAutoRun = TRUE;
    Add("Empty", Quoted(empty + "\\plugin.ini"))->m_bAutoRun = TRUE;
    m_pMain->BuildExternalToolbar();

    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_NE(pView, nullptr);
    std::string url = Url("/field.html");
    pView->Navigate2(url.c_str());
    // The address alone is not enough: the title is read next, so the load has to be complete and
    // the browser idle.
    ASSERT_TRUE(PumpUntil([&] { return Text(pView->m_strUrl) == url && pView->m_nTopCompletes > 0 && !pView->GetBusy(); }));
    auto title = [&] {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetTitle()) : std::string();
    };
    std::string before = title();

    // After a load only the selected script plug-ins run.
    m_pMain->RunSelectedTools(pView->GetChildFrame(), TRUE);
    EXPECT_EQ(title(), "plugged " + before);
    EXPECT_TRUE(g_shellCalls.empty());

    // Ctrl+R runs every selected tool.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_EXTERNAL_RUN_SELECTED);
    // The second run adds its word to the first one's title. This time Doc goes to the shell as
    // well, and the unselected Other does not.
    EXPECT_EQ(title(), "plugged plugged " + before);
    ASSERT_EQ(g_shellCalls.size(), 1u);
    EXPECT_EQ(g_shellCalls[0].file, "C:\\Docs\\a.txt");
    EXPECT_EQ(g_shellCalls[0].parameters, "\"" + url + "\"");

    // The keys: Ctrl+R and Alt+R in the program's accelerators.
    HACCEL hAccel = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hAccel, nullptr);
    ACCEL keys[256];
    int n = ::CopyAcceleratorTableA(hAccel, keys, 256);
    // Compares Ctrl, Alt and Shift exactly and ignores the other flag bits, so Ctrl+Shift+R would
    // not pass for Ctrl+R. Gives 0 when the key is not in the table.
    auto command = [&](BYTE fVirt) {
        for (int i = 0; i < n; i++)
            if (keys[i].key == 'R' && (keys[i].fVirt & (FCONTROL | FALT | FSHIFT)) == fVirt)
                return (int)keys[i].cmd;
        return 0;
    };
    EXPECT_EQ(command(FCONTROL), ID_TOOLS_EXTERNAL_RUN_SELECTED);
    EXPECT_EQ(command(FALT), ID_TOOLS_EXTERNAL_AUTO_RUN);
    ::DestroyAcceleratorTable(hAccel);

    BOOL bOld = m_pMain->m_bAutoRunExternal;
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_EXTERNAL_AUTO_RUN);
    EXPECT_NE(m_pMain->m_bAutoRunExternal, bOld);
    // The test only needs to see the flag change; the frame gets its old setting back.
    m_pMain->m_bAutoRunExternal = bOld;
}

TEST_F(ExternalToolsWindowTest, TipsShowTheComposedText)
{
    std::string plugin = m_folder + "\\commented";
    // The ini text holds a backslash and an n, two characters, which the tip has to turn into a
    // line break.
    Plugin(plugin, "Type=BUTTON\r\nModuleType=EXE\r\nComments=First\\nSecond\r\nFileName=x.exe\r\n");
    Add("Probe", Quoted(m_tools + "\\ToolProbe.exe"))->m_bAutoStart = TRUE;
    Add("Plug", Quoted(plugin + "\\plugin.ini"));
    m_pMain->BuildExternalToolbar();

    auto ask = [&](UINT nId) {
        NMTTDISPINFOA info = {};
        info.hdr.hwndFrom = (HWND)m_pMain->m_wndToolsBar.GetToolBarCtrl().SendMessage(TB_GETTOOLTIPS);
        info.hdr.idFrom = nId;
        info.hdr.code = TTN_NEEDTEXTA;
        m_pMain->SendMessage(WM_NOTIFY, nId, (LPARAM)&info);
        // A handler may answer through the pointer or in the built-in buffer. LPSTR_TEXTCALLBACK
        // is a marker, not an address, and must not be read as text.
        return std::string(info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA ? info.lpszText : info.szText);
    };
    // The star stands before an entry with m_bAutoStart set. A program shows its command on the
    // second line, a plug-in its comments.
    EXPECT_EQ(ask(3584), "*Probe\n\"" + m_tools + "\\ToolProbe.exe\"");
    EXPECT_EQ(ask(3585), "Plug\nFirst\r\nSecond");
    // The wide request gets the same text, whole.
    NMTTDISPINFOW wide = {};
    wide.hdr.hwndFrom = (HWND)m_pMain->m_wndToolsBar.GetToolBarCtrl().SendMessage(TB_GETTOOLTIPS);
    wide.hdr.idFrom = 3585;
    wide.hdr.code = TTN_NEEDTEXTW;
    // Filled with a non-null value so that the check below proves the handler clears it; with a
    // module set, lpszText would be taken for a resource.
    wide.hinst = (HINSTANCE)1;
    m_pMain->SendMessage(WM_NOTIFY, 3585, (LPARAM)&wide);
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_EQ(std::wstring(wide.lpszText), L"Plug\nFirst\r\nSecond");
    EXPECT_EQ(wide.hinst, nullptr);
}

TEST_F(ExternalToolsWindowTest, StartedWithTheBrowserAndAskedToCloseAtExit)
{
    std::string plugin = m_folder + "\\script";
    Plugin(plugin, "Type=BUTTON\r\nModuleType=SCRIPT\r\nFileName=s.js\r\n", "s.js", "<script>x=1</script>");
    ExternalToolEntry* pProbe = Add("Probe", Quoted(m_tools + "\\ToolProbe.exe"));
    pProbe->m_bAutoStart = pProbe->m_bAutoClose = TRUE;
    ExternalToolEntry* pEarly = Add("Early", Quoted(m_tools + "\\Early.exe"));
    pEarly->m_bAutoStart = pEarly->m_bAutoClose = TRUE;
    ExternalToolEntry* pScript = Add("Script", Quoted(plugin + "\\plugin.ini"));
    pScript->m_bAutoStart = pScript->m_bAutoClose = TRUE;

    // A handle of ours that the tools could inherit: the pipe stays open
    // while any process holds its write end.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&hRead, &hWrite, &sa, 0));
    ::SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    // The idle handler starts one tool per pass, in the first copy only.
    theApp.m_bFirstInstance = TRUE;
    // Starts the idle handler at the first entry. It clears m_bFirstInstance once it is through
    // the list, which ends the wait.
    g_nStartToolIndex = 0;
    ASSERT_TRUE(PumpUntil([&] {
        theApp.OnIdle(0);
        return !theApp.m_bFirstInstance;
    }));
    EXPECT_EQ(pScript->m_dwProcessId, 0u) << "a script plug-in is not started";
    ASSERT_NE(pProbe->m_dwProcessId, 0u);
    ASSERT_NE(pEarly->m_dwProcessId, 0u);
    std::string earlyLog = m_tools + "\\Early.log";
    ASSERT_TRUE(PumpUntil([&] {
        return ProbeWindow(pProbe->m_dwProcessId) && ProbeWindow(pEarly->m_dwProcessId);
    }));
    std::string log = ReadFileText(ProbeLog());
    EXPECT_NE(log.find("arg0 " + m_tools + "\\ToolProbe.exe\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("arg1"), std::string::npos) << log;
    EXPECT_FALSE(FileExists(DecoyLog())) << "the blank in the folder started My.exe";

    ::CloseHandle(hWrite);
    DWORD nAvail = 0;
    // Our own write end is closed by now and both tools still run. The peek fails with a broken
    // pipe only if neither of them holds a copy.
    EXPECT_FALSE(::PeekNamedPipe(hRead, nullptr, 0, nullptr, &nAvail, nullptr)) << "a tool inherited our handle";
    EXPECT_EQ(::GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
    ::CloseHandle(hRead);

    // Early ends by itself before the browser does.
    HANDLE hEarly = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pEarly->m_dwProcessId);
    ASSERT_NE(hEarly, nullptr);
    ::TerminateProcess(hEarly, 0);
    ASSERT_EQ(::WaitForSingleObject(hEarly, 5000), WAIT_OBJECT_0);
    ::CloseHandle(hEarly);

    // A new process has Early's id: here a third probe the test starts, put
    // in Early's place as the system may reuse an ended process's id.
    std::string other = m_tools + "\\Other.exe";
    ASSERT_TRUE(::CopyFileA((m_tools + "\\ToolProbe.exe").c_str(), other.c_str(), FALSE));
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::string line = Quoted(other);
    // The command line is passed as a writable buffer, which CreateProcess asks for.
    ASSERT_TRUE(::CreateProcessA(other.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ::CloseHandle(pi.hThread);
    ASSERT_TRUE(PumpUntil([&] { return ProbeWindow(pi.dwProcessId) != nullptr; }));
    auto early = m_pMain->m_mapToolProcesses.find(pEarly->m_dwProcessId);
    ASSERT_NE(early, m_pMain->m_mapToolProcesses.end());
    HANDLE hEarlyKept = early->second;
    m_pMain->m_mapToolProcesses.erase(early);
    // Early's handle now stands under the id of the running Other: the id is alive, but the handle
    // belongs to a process that has ended. The handle is moved, not duplicated, so it still has
    // one owner.
    m_pMain->m_mapToolProcesses[pi.dwProcessId] = hEarlyKept;
    pEarly->m_dwProcessId = pi.dwProcessId;

    // Must go by the kept handle and not by the id alone: ToolProbe is asked to close, Other is
    // left in peace.
    m_pMain->CloseExternalTools();
    EXPECT_TRUE(m_pMain->m_mapToolProcesses.empty());
    ASSERT_TRUE(PumpUntil([&] { return LogHas(ProbeLog(), "close"); })) << ReadFileText(ProbeLog());
    HWND hOther = ProbeWindow(pi.dwProcessId);
    ASSERT_NE(hOther, nullptr) << "the process with the reused id was closed";
    ::PostMessageA(hOther, WM_APP, 0, 0);
    std::string otherLog = m_tools + "\\Other.log";
    // Posted messages are handled in order, so once the ping is logged a WM_CLOSE posted earlier
    // would be in the log too. Without this wait the next check could pass too early.
    ASSERT_TRUE(PumpUntil([&] { return LogHas(otherLog, "ping"); }));
    EXPECT_FALSE(LogHas(otherLog, "close")) << ReadFileText(otherLog);
    EXPECT_FALSE(LogHas(earlyLog, "close"));
    ::PostMessageA(hOther, WM_CLOSE, 0, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hProcess);
}

TEST_F(ExternalToolsWindowTest, CloseProcessWindowsOnlyWhileTheProcessRuns)
{
    std::string probe = m_tools + "\\ToolProbe.exe";
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::string line = Quoted(probe);
    ASSERT_TRUE(::CreateProcessA(probe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ::CloseHandle(pi.hThread);
    ASSERT_TRUE(PumpUntil([&] { return ProbeWindow(pi.dwProcessId) != nullptr; }));
    // Without a handle there is no telling whether the id is still the same process, so nothing is
    // closed and 1 comes back. The next call finds the probe still running.
    EXPECT_EQ(CloseProcessWindows(pi.dwProcessId, nullptr), 1);
    // With the handle of the running process the windows are asked to close, and the result is 0.
    EXPECT_EQ(CloseProcessWindows(pi.dwProcessId, pi.hProcess), 0);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(LogHas(ProbeLog(), "close"));
    // The same id and handle once more, but the process has ended, which gives 1 as the missing
    // handle did.
    EXPECT_EQ(CloseProcessWindows(pi.dwProcessId, pi.hProcess), 1);
    ::CloseHandle(pi.hProcess);
}
