// "Set External Toolbar" through its controls: rows and edits, insert,
// update, delete, moving and renaming rows, the file and folder pickers,
// importing plug-ins, and OK handing the list to the frame, which saves it.
#include "app/HostFrameTest.h"

#include "app/PellbrookApp.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "tools/ExternalDlg.h"

#include <commctrl.h>

#include <fstream>
#include <sstream>

using HtmlViewTestHost::PumpUntil;

namespace {

// Drives the dialog on the test frame and compares three places: the rows of its list control, the
// entries in m_listTools, and the frame's m_listExUtils that OK fills. The fixture swaps the
// dialog's static browse functions for fakes that answer from two global strings, so a test sets a
// string and then clicks the picker's button. Two tests send messages to a modeless dialog, one
// goes through the frame's command and works the dialog from a queued CModalScript, and one saves
// without a dialog. The saving tests point the application's profile name into the temp folder and
// put the old pointer back.
std::string g_strChosenFile;
std::string g_strChosenFolder;

// An empty chosen path plays a cancelled picker: the fake returns FALSE. SetUp empties the string,
// so a test that chooses nothing gets a cancel.
BOOL FakeBrowseFile(CWnd*, LPCTSTR, CString& strPath)
{
    strPath = g_strChosenFile.c_str();
    return !g_strChosenFile.empty();
}

// Hands the folder back just as the test wrote it, so a trailing backslash seen in the edit
// afterwards was put there by the dialog.
BOOL FakeBrowseFolder(CWnd*, CString& strFolder)
{
    strFolder = g_strChosenFolder.c_str();
    return !g_strChosenFolder.empty();
}

// The entry goes from here into the frame's list, and no test deletes it itself. Fields beyond
// these three keep their constructor values; a test sets them through the returned pointer.
ExternalToolEntry* Entry(const char* name, const char* command, BOOL bRun)
{
    auto* p = new ExternalToolEntry;
    p->m_strName = name;
    p->m_strCommand = command;
    p->m_bAutoRun = bRun;
    return p;
}

} // namespace

class ExternalDlgTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvextdlg", m_folder));
        // The browse pointers are static, so they outlive the dialog and the test; the old ones
        // must be read before the fakes go in, or TearDown would put the fakes back.
        m_pfnOldFile = CExternalDlg::s_pfnBrowseFile;
        m_pfnOldFolder = CExternalDlg::s_pfnBrowseFolder;
        CExternalDlg::s_pfnBrowseFile = FakeBrowseFile;
        CExternalDlg::s_pfnBrowseFolder = FakeBrowseFolder;
        g_strChosenFile.clear();
        g_strChosenFolder.clear();
        m_pMain->m_listExUtils.RemoveAll();
    }
    void TearDown() override
    {
        // The handle is null in tests that never call Open.
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
        CExternalDlg::s_pfnBrowseFile = m_pfnOldFile;
        CExternalDlg::s_pfnBrowseFolder = m_pfnOldFolder;
        m_pMain->m_listExUtils.RemoveAll();
        RemoveTree(m_folder);
    }

    // Create makes the dialog modeless, so the test keeps running and can send it one message
    // after another.
    void Open() { ASSERT_TRUE(m_dlg.Create(IDD_EXTERNAL, m_pMain)); }
    HWND Item(int nId) { return ::GetDlgItem(m_dlg.m_hWnd, nId); }
    // Sends the command a pressed button would send to its parent. The handler has finished when
    // this returns, but the button itself is not pressed, so its enabled state plays no part.
    void Click(int nId) { m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)Item(nId)); }
    void SetText(int nId, const std::string& text) { ::SetWindowTextA(Item(nId), text.c_str()); }
    std::string GetText(int nId)
    {
        // Zero-filled, so a control that is not there reads as an empty string; text over 1023
        // characters comes back cut.
        char buffer[1024] = {};
        ::GetWindowTextA(Item(nId), buffer, sizeof buffer);
        return buffer;
    }
    bool Checked(int nId) { return ::SendMessageA(Item(nId), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // BM_SETCHECK sends the parent no BN_CLICKED, so the dialog learns of the new state only when
    // it reads the box, as on insert or update.
    void Check(int nId, bool bCheck) { ::SendMessageA(Item(nId), BM_SETCHECK, bCheck ? BST_CHECKED : BST_UNCHECKED, 0); }
    int Rows() { return m_dlg.m_wndList.GetItemCount(); }
    std::string Row(int n) { return (LPCTSTR)m_dlg.m_wndList.GetItemText(n, 0); }
    std::string RowCommand(int n) { return (LPCTSTR)m_dlg.m_wndList.GetItemText(n, 1); }
    // Searches from before the first row and gives -1 when no row is selected.
    int Selected() { return m_dlg.m_wndList.GetNextItem(-1, LVNI_SELECTED); }
    void Select(int nRow)
    {
        // Index -1 addresses all rows at once, so a negative row takes selection and focus away
        // from the whole list.
        if (nRow < 0)
            m_dlg.m_wndList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        else
            m_dlg.m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Plays the arrow control's notification for the selected row. Only iDelta tells the
    // direction: -1 moves the row up, 1 moves it down.
    void Move(int nDelta)
    {
        NMUPDOWN info = {};
        info.hdr.hwndFrom = Item(IDC_EXTERNAL_MOVE);
        info.hdr.idFrom = IDC_EXTERNAL_MOVE;
        info.hdr.code = UDN_DELTAPOS;
        info.iDelta = nDelta;
        m_dlg.SendMessage(WM_NOTIFY, IDC_EXTERNAL_MOVE, (LPARAM)&info);
    }
    // Reads the dialog's entries, not its rows, so a test that checks both Row and Names sees
    // whether the two stay in step.
    std::string Names()
    {
        std::string s;
        for (int i = 0; i < m_dlg.m_listTools.GetSize(); i++)
            s += std::string(i ? "," : "") + (LPCTSTR)m_dlg.m_listTools.GetAt(i)->m_strName;
        return s;
    }
    void Plugin(const std::string& folder, const std::string& general)
    {
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the dialog reads it.
        std::ofstream(folder + "\\plugin.ini") << "[General]\r\n" << general;
    }

    CExternalDlg m_dlg{nullptr};
    std::string m_folder;
    BOOL (*m_pfnOldFile)(CWnd*, LPCTSTR, CString&) = nullptr;
    BOOL (*m_pfnOldFolder)(CWnd*, CString&) = nullptr;
};

// One long sequence: each step works on the rows the step before has left, so the indexes below
// hold only in this order.
TEST_F(ExternalDlgTest, RowsShowTheirEntryAndEditsChangeThem)
{
    ExternalToolEntry* pA = Entry("A", "\"C:\\a.exe\"", FALSE);
    pA->m_strParameter = "-p";
    pA->m_strPath = "C:\\work\\";
    pA->m_bAutoStart = TRUE;
    m_pMain->m_listExUtils.Add(pA);
    m_pMain->m_listExUtils.Add(Entry("B", "\"C:\\b.exe\"", TRUE));
    Open();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(RowCommand(0), "\"C:\\a.exe\"");
    // The row's check box shows m_bAutoRun: off for A, on for B.
    EXPECT_FALSE(m_dlg.m_wndList.GetCheck(0));
    EXPECT_TRUE(m_dlg.m_wndList.GetCheck(1));

    // A click on a row shows it; on the empty area, clears the edits.
    Select(0);
    EXPECT_EQ(GetText(IDC_EXTERNAL_NAME), "A");
    EXPECT_EQ(GetText(IDC_EXTERNAL_COMMAND), "\"C:\\a.exe\"");
    EXPECT_EQ(GetText(IDC_EXTERNAL_PARAMETER), "-p");
    EXPECT_EQ(GetText(IDC_EXTERNAL_PATH), "C:\\work\\");
    EXPECT_TRUE(Checked(IDC_EXTERNAL_AUTO_START));
    EXPECT_FALSE(Checked(IDC_EXTERNAL_AUTO_CLOSE));
    EXPECT_FALSE(Checked(IDC_EXTERNAL_AUTO_RUN));
    Select(-1);
    EXPECT_EQ(GetText(IDC_EXTERNAL_NAME), "");
    EXPECT_EQ(GetText(IDC_EXTERNAL_PATH), "");
    EXPECT_FALSE(Checked(IDC_EXTERNAL_AUTO_START));

    // Insert: a name without a command is refused; "--" makes a separator;
    // an empty name takes the command.
    SetText(IDC_EXTERNAL_NAME, "No command");
    Click(IDC_EXTERNAL_INSERT);
    EXPECT_EQ(Rows(), 2);
    // The command edit is still empty here; this name alone makes the insert acceptable without
    // one.
    SetText(IDC_EXTERNAL_NAME, "--");
    Click(IDC_EXTERNAL_INSERT);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(GetText(IDC_EXTERNAL_NAME), "") << "the edits are emptied after an insert";
    // The name edit was emptied by the last insert, so the new row is named by its command, quotes
    // included.
    SetText(IDC_EXTERNAL_COMMAND, "\"C:\\c.exe\"");
    SetText(IDC_EXTERNAL_PARAMETER, "$current_url");
    Check(IDC_EXTERNAL_AUTO_CLOSE, true);
    Check(IDC_EXTERNAL_AUTO_RUN, true);
    Click(IDC_EXTERNAL_INSERT);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Row(3), "\"C:\\c.exe\"");
    EXPECT_TRUE(m_dlg.m_wndList.GetCheck(3));
    EXPECT_EQ(Selected(), 3);
    const ExternalToolEntry* pC = m_dlg.m_listTools.GetAt(3);
    EXPECT_EQ(std::string(pC->m_strParameter), "$current_url");
    EXPECT_TRUE(pC->m_bAutoClose && pC->m_bAutoRun && !pC->m_bAutoStart);

    // Update writes the edits into the selected row and its entry.
    Select(0);
    SetText(IDC_EXTERNAL_NAME, "A2");
    Check(IDC_EXTERNAL_AUTO_RUN, true);
    Click(IDC_EXTERNAL_UPDATE);
    EXPECT_EQ(Row(0), "A2");
    EXPECT_TRUE(m_dlg.m_wndList.GetCheck(0));
    EXPECT_EQ(Names(), "A2,B,--,\"C:\\c.exe\"");
    // The path was not edited, so the update must leave the one that A came with.
    EXPECT_EQ(std::string(m_dlg.m_listTools.GetAt(0)->m_strPath), "C:\\work\\");

    // Moving: not past the ends; the entries follow the rows.
    Move(-1);
    EXPECT_EQ(Names(), "A2,B,--,\"C:\\c.exe\"");
    // A2 changes places with B and stays selected, so a further Move would act on the same entry.
    Move(1);
    EXPECT_EQ(Row(1), "A2");
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Names(), "B,A2,--,\"C:\\c.exe\"");
    Select(3);
    Move(1);
    EXPECT_EQ(Names(), "B,A2,--,\"C:\\c.exe\"");

    // Renaming in place keeps the trimmed text.
    NMLVDISPINFOA edit = {};
    edit.hdr.hwndFrom = m_dlg.m_wndList.m_hWnd;
    edit.hdr.idFrom = IDC_EXTERNAL_LIST;
    edit.hdr.code = LVN_ENDLABELEDITA;
    edit.item.iItem = 0;
    // An array, because pszText is a non-const pointer that a string literal does not convert to.
    char text[] = "  Spaced  ";
    edit.item.pszText = text;
    m_dlg.SendMessage(WM_NOTIFY, IDC_EXTERNAL_LIST, (LPARAM)&edit);
    EXPECT_EQ(Row(0), "Spaced");

    // Delete selects the row that takes its place.
    Select(2);
    // Row 2 is the separator. The entry from row 3 moves up to 2 and is selected there.
    Click(IDC_EXTERNAL_DELETE);
    EXPECT_EQ(Names(), "Spaced,A2,\"C:\\c.exe\"");
    EXPECT_EQ(Selected(), 2);

    // OK hands the list, with the rows' checks, to the frame.
    m_dlg.m_wndList.SetCheck(0, TRUE);
    // Changes the row only. The third entry was inserted with auto-run on, so finding it off after
    // OK shows that the checks were read from the rows.
    m_dlg.m_wndList.SetCheck(2, FALSE);
    m_dlg.SendMessage(WM_COMMAND, IDOK);
    CExternalToolList& list = m_pMain->m_listExUtils;
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(std::string(list.GetAt(0)->m_strName), "Spaced");
    EXPECT_TRUE(list.GetAt(0)->m_bAutoRun);
    EXPECT_FALSE(list.GetAt(2)->m_bAutoRun);
    // The parameter was given to A, which now stands at index 1: the whole entry moved, not just
    // its name.
    EXPECT_EQ(std::string(list.GetAt(1)->m_strParameter), "-p");
}

TEST_F(ExternalDlgTest, PickersAndPluginImport)
{
    Open();
    // Two dots, so that only the last extension may be cut: "my.tool.exe" gives "my.tool".
    g_strChosenFile = "C:\\Tools\\my.tool.exe";
    Click(IDC_EXTERNAL_BROWSE_COMMAND);
    EXPECT_EQ(GetText(IDC_EXTERNAL_NAME), "my.tool");
    EXPECT_EQ(GetText(IDC_EXTERNAL_COMMAND), "\"C:\\Tools\\my.tool.exe\"");
    g_strChosenFile = "C:\\Tools\\README";
    Click(IDC_EXTERNAL_BROWSE_COMMAND);
    EXPECT_EQ(GetText(IDC_EXTERNAL_NAME), "my.tool") << "a name without extension leaves the name";
    g_strChosenFolder = "C:\\Work";
    Click(IDC_EXTERNAL_BROWSE_PATH);
    EXPECT_EQ(GetText(IDC_EXTERNAL_PATH), "C:\\Work\\");
    Click(IDC_EXTERNAL_CLEAN);

    std::string plugins = m_folder + "\\plugins";
    ::CreateDirectoryA(plugins.c_str(), nullptr);
    // Of the four folders a and b must come in, one for each accepted kind. DEFAULT has contents
    // that would pass and is left out for its folder name, c for its Type.
    Plugin(plugins + "\\a", "Type=BUTTON\r\nModuleType=SCRIPT\r\nName=Script One\r\n");
    Plugin(plugins + "\\b", "Type=T5Plugin_BUTTON\r\nModuleType=EXE\r\nName=Exe One\r\n");
    Plugin(plugins + "\\DEFAULT", "Type=BUTTON\r\nModuleType=SCRIPT\r\nName=Default\r\n");
    Plugin(plugins + "\\c", "Type=Other\r\nModuleType=SCRIPT\r\nName=Foreign\r\n");
    SetText(IDC_EXTERNAL_PARAMETER, "$current_url");
    Check(IDC_EXTERNAL_AUTO_RUN, true);
    g_strChosenFolder = plugins;
    Click(IDC_EXTERNAL_IMPORT);
    ASSERT_EQ(Rows(), 2) << Names();
    std::string names = Names();
    // The order in which folders are found is not fixed, so both are accepted and the checks below
    // go by position, not by name.
    EXPECT_TRUE(names == "Script One,Exe One" || names == "Exe One,Script One") << names;
    const ExternalToolEntry* pFirst = m_dlg.m_listTools.GetAt(0);
    const ExternalToolEntry* pSecond = m_dlg.m_listTools.GetAt(1);
    EXPECT_EQ(std::string(pFirst->m_strParameter), "$current_url") << "the first takes the edits";
    EXPECT_TRUE(pFirst->m_bAutoRun);
    EXPECT_EQ(std::string(pSecond->m_strParameter), "");
    EXPECT_FALSE(pSecond->m_bAutoRun);
    EXPECT_EQ(RowCommand(0).front(), '"');

    // A folder that is not there is made.
    g_strChosenFolder = m_folder + "\\new\\deeper";
    Click(IDC_EXTERNAL_IMPORT);
    EXPECT_NE(::GetFileAttributesA(g_strChosenFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(ExternalDlgTest, OkThroughTheCommandSavesTheListAndRebuildsTheBar)
{
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    if (!m_pMain->m_wndToolsBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateToolsBar());
    }
    LPCTSTR pszOldProfile = AfxGetApp()->m_pszProfileName;
    std::string ini = m_folder + "\\Korvalo.ini";
    // Two old entries against one new: the save has to drop the second pair, not just write over
    // the first.
    std::ofstream(ini) << "[ExUtils]\r\nname1=Old\r\ncmds1=old.exe\r\nname2=Old2\r\ncmds2=old2.exe\r\n";
    // MFC releases this name with free, so it gets a heap copy of its own. The old pointer is
    // kept, not released, and goes back at the end.
    AfxGetApp()->m_pszProfileName = _strdup(ini.c_str());

    HWND hMain = m_pMain->m_hWnd;
    CModalScript script;
    // Filled in by the first step's condition and used by the steps after it; captured by
    // reference for that reason.
    HWND hBox = nullptr;
    script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] {
                    ::SetDlgItemTextA(hBox, IDC_EXTERNAL_NAME, "Saved");
                    ::SetDlgItemTextA(hBox, IDC_EXTERNAL_COMMAND, "\"C:\\My Tools\\saved.exe\"");
                    CModalScript::Click(hBox, IDC_EXTERNAL_INSERT);
                });
    // Waits for the row, so OK is clicked only once the insert has taken effect.
    script.Then([&] { return ListView_GetItemCount(::GetDlgItem(hBox, IDC_EXTERNAL_LIST)) == 1; },
                [&] { CModalScript::Click(hBox, IDOK); });
    script.Start();
    // Does not return until the dialog has closed, so the script had to be queued and started
    // before it.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_EXTERNAL_SET);
    EXPECT_TRUE(script.Finished());

    ASSERT_EQ(m_pMain->m_listExUtils.GetSize(), 1);
    EXPECT_EQ(m_pMain->m_wndToolsBar.GetToolBarCtrl().GetButtonCount(), 1);
    // Opens the file anew on each call, because the save can reach the disk after the command has
    // returned.
    auto read = [&] {
        std::ifstream in(ini, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    EXPECT_TRUE(PumpUntil([&] { return read().find("name1=Saved") != std::string::npos; })) << read();
    EXPECT_NE(read().find("cmds1=\"C:\\My Tools\\saved.exe\""), std::string::npos) << read();
    EXPECT_EQ(read().find("Old2"), std::string::npos) << read();

    free((void*)AfxGetApp()->m_pszProfileName);
    AfxGetApp()->m_pszProfileName = pszOldProfile;
    m_pMain->BuildExternalToolbar();
}

TEST_F(ExternalDlgTest, AFailedSaveIsReported)
{
    LPCTSTR pszOldProfile = AfxGetApp()->m_pszProfileName;
    // The folder "none" is never made, so the file cannot be created in it.
    std::string ini = m_folder + "\\none\\Korvalo.ini";
    AfxGetApp()->m_pszProfileName = _strdup(ini.c_str());
    m_pMain->m_listExUtils.Add(Entry("Lost", "\"C:\\lost.exe\"", FALSE));
    m_pMain->SaveExternalTools();
    free((void*)AfxGetApp()->m_pszProfileName);
    AfxGetApp()->m_pszProfileName = pszOldProfile;
    // Waited for without running messages: the writer's status text stays queued.
    MSG msg = {};
    bool bReported = false;
    DWORD dwEnd = ::GetTickCount() + 5000;
    // The signed difference stays right when the tick count wraps: from 0xFFFFF000 the end is
    // 0x00000388, and now minus end is still -5000.
    while (!bReported && (LONG)(::GetTickCount() - dwEnd) < 0) {
        // The filter takes out this one kind of message and leaves other posted ones queued. The
        // message is not dispatched, only its string id is read, so a different status text just
        // lets the loop go on.
        if (::PeekMessageA(&msg, m_pMain->m_hWnd, WM_SETMESSAGESTRING, WM_SETMESSAGESTRING, PM_REMOVE))
            bReported = msg.wParam == IDS_EXTERNAL_SAVE_FAILED;
        else
            ::Sleep(10);
    }
    EXPECT_TRUE(bReported);
    EXPECT_EQ(::GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
}
