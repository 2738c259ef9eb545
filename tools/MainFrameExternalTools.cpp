// The main frame's external tools: the list from "ExUtils", the Tools/
// External Toolbar sub-menu and the external toolbar, running a tool on
// request or after a page load, starting tools with the browser and asking
// them to close with it.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "chrome/core/BandLayout.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "tools/ExternalDlg.h"
#include "win/Thread.h"

#include <atomic>

namespace {

// Loads, saves, shows, runs and closes the user's external tools, with m_listExUtils as the state
// behind it all. A tool's index in that list gives its command id, menu item, button and tooltip,
// so the menu and bar are rebuilt after the list changes. Clicks and automatic runs meet in
// RunExternalTool, which runs script plugins in a page and gives other tools to the shell.
// StartExternalTool creates a process itself and keeps its handle, which CloseExternalTools later
// needs to ask that process to close. Saving works on a text copy in a worker thread.
INT_PTR SystemShellOpen(HWND hWnd, LPCTSTR lpszFile, LPCTSTR lpszParameters, LPCTSTR lpszFolder)
{
    return (INT_PTR)::ShellExecuteA(hWnd, "open", lpszFile, lpszParameters, lpszFolder, SW_SHOW);
}

CString ExpandEnvironment(const CString& strText)
{
    char buffer[MAX_PATH + 1] = {};
    DWORD n = ::ExpandEnvironmentStringsA(strText, buffer, MAX_PATH);
    // The count includes the closing NUL, so one above MAX_PATH means the result did not fit. The
    // text then goes back unexpanded rather than cut.
    if (n == 0 || n > MAX_PATH)
        return strText;
    return CString(buffer);
}

// Drawing, running, starting and closing a tool all prepare its command here, so they judge its
// module type from the same text.
CString Prepare(const ExternalToolEntry& entry)
{
    return PrepareToolCommand(entry.m_strCommand, theApp.m_strAppDir, ExpandEnvironment);
}

// One writer for every save of the list, so that copies land in order.
CExternalToolsWriter g_toolsWriter;
// Writers begun and not yet finished: raised before the thread starts and lowered as the writer's
// last step.
std::atomic<int> g_nToolWriters{0};

// The program's end waits briefly for a writer still at work.
struct CToolWritersDrain {
    ~CToolWritersDrain()
    {
        // Up to 500 waits of 10 ms, about five seconds, after which the exit goes on regardless.
        // This object is declared after the writer and the counter, so it is destroyed before them
        // and both still exist while it waits.
        for (int i = 0; i < 500 && g_nToolWriters.load() > 0; i++)
            ::Sleep(10);
    }
} g_toolWritersDrain;

BOOL CALLBACK EnumCloseWindowsProc(HWND hWnd, LPARAM lParam)
{
    DWORD dwOwner = 0;
    ::GetWindowThreadProcessId(hWnd, &dwOwner);
    // WM_CLOSE is posted, not sent, so a tool that hangs cannot hold up the browser.
    if (dwOwner == (DWORD)lParam)
        ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    // TRUE keeps the enumeration going, since one process may own several top-level windows.
    return TRUE;
}

} // namespace

// 0 when WM_CLOSE was posted to the process's top-level windows; 1 when the
// process has ended (its handle says so) or cannot be opened. With the
// handle kept from the start, the id cannot belong to another process.
int CloseProcessWindows(DWORD dwProcessId, HANDLE hProcess)
{
    // A wait of zero asks for the state without blocking; WAIT_TIMEOUT means that the process is
    // still running.
    if (!hProcess || ::WaitForSingleObject(hProcess, 0) != WAIT_TIMEOUT)
        return 1;
    ::EnumWindows(EnumCloseWindowsProc, (LPARAM)dwProcessId);
    return 0;
}

// RunExternalTool launches through this pointer, so another function can stand in for the shell.
CMainFrame::ToolShellOpen CMainFrame::s_pfnToolShellOpen = SystemShellOpen;

// ---- the list

void CMainFrame::LoadExternalTools()
{
    // Emptied first, so that without a profile name the list ends up empty instead of keeping old
    // entries.
    m_listExUtils.RemoveAll();
    if (AfxGetApp()->m_pszProfileName)
        ReadExternalTools(AfxGetApp()->m_pszProfileName, m_listExUtils);
}

int CMainFrame::GetExternalToolCount()
{
    return m_listExUtils.GetSize();
}

BOOL CMainFrame::IsExternalToolAutoStart(int nTool)
{
    ExternalToolEntry* pEntry = m_listExUtils.GetAt(nTool);
    return pEntry && !pEntry->IsSeparator() && pEntry->m_bAutoStart;
}

void CMainFrame::SaveExternalTools()
{
    // The worker writes its own copy: a second OK may change the list meanwhile.
    std::string text = ExternalToolsSectionText(m_listExUtils);
    CString strFile = AfxGetApp()->m_pszProfileName;
    // The number is taken on the calling thread, in the order of the saves. Taken inside the
    // worker, it would follow the order in which the threads happen to run.
    unsigned nCopy = g_toolsWriter.NextCopy();
    HWND hWndFrame = m_hWnd;
    // Everything is captured by value, so the worker touches neither the frame object nor the
    // list.
    auto write = [strFile, nCopy, text, hWndFrame]() -> UINT {
        // The frame may be gone by the time the write fails, hence the IsWindow test. Posting lets
        // the worker report the failure without waiting for the window's thread.
        if (!g_toolsWriter.Write(strFile, nCopy, text) && ::IsWindow(hWndFrame))
            ::PostMessage(hWndFrame, WM_SETMESSAGESTRING, IDS_EXTERNAL_SAVE_FAILED, 0);
        g_nToolWriters--;
        return 0;
    };
    // Counted before the thread exists; counted inside the worker, a program end in between would
    // see zero and not wait.
    g_nToolWriters++;
    // If no thread can be started the same function runs here, and it lowers the counter itself in
    // that case too.
    if (!AfxBeginThread(write, THREAD_PRIORITY_NORMAL))
        write();
}

// ---- the bar and the sub-menu

BOOL CMainFrame::CreateToolsBar()
{
    if (!m_wndToolsBar.CreateEx(&m_wndReBar, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS,
                                WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                                AFX_IDW_TOOLBAR))
        return FALSE;
    m_wndToolsBar.SetOwner(this);
    // A toolbar button must be at least 7 pixels wider and 6 higher than its image: 16 + 7 = 23
    // and 16 + 6 = 22.
    m_wndToolsBar.SetSizes(CSize(23, 22), CSize(16, 16));
    // The shell's small-icon list: a button's image is a system icon index.
    SHFILEINFOA sfi = {};
    // The call is made for the image list it returns. That list belongs to the system and must not
    // be destroyed here.
    auto hImages = (HIMAGELIST)::SHGetFileInfoA("C:\\", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (hImages)
        m_wndToolsBar.SendMessage(TB_SETIMAGELIST, 0, (LPARAM)hImages);
    if (!m_wndReBar.AddBar(&m_wndToolsBar, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_USECHEVRON | RBBS_BREAK))
        return FALSE;
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    rbbi.wID = BAND_TOOLS_BAR;
    rbbi.cyMinChild = 22;
    // A placeholder width; BuildExternalToolbar sets the real one once there are buttons to
    // measure.
    rbbi.cxIdeal = 2;
    // AddBar has just appended the band, so it is the last one.
    return rebar.SetBandInfo(rebar.GetBandCount() - 1, &rbbi);
}

void CMainFrame::BuildToolsBar()
{
    BuildExternalToolbar();
}

void CMainFrame::BuildExternalToolbar()
{
    CMenu* pMain = GetMainMenu();
    // The sub-menu is found by position, so moving items in the main menu resource means changing
    // 5 and 8 here.
    CMenu* pTools = pMain ? pMain->GetSubMenu(5) : nullptr;
    CMenu* pMenu = pTools ? pTools->GetSubMenu(8) : nullptr;
    if (pMenu) {
        // The first four items are fixed and stay. The owner-draw data of the rest is freed before
        // the items go, because DeleteMenu knows nothing of it; position 4 is deleted repeatedly
        // as later items move up into it.
        FreeOwnerDrawData(pMenu->m_hMenu, 4);
        while (pMenu->GetMenuItemCount() > 4)
            pMenu->DeleteMenu(4, MF_BYPOSITION);
    }

    // One empty tip for each list entry, separators included, so that a tip's index matches the
    // command id.
    m_arrToolTips.assign((size_t)m_listExUtils.GetSize(), CString());
    // Without a toolbar window the sub-menu is still filled, and the work ends there.
    if (!m_wndToolsBar.m_hWnd) {
        if (pMenu) {
            for (int i = 0; i < m_listExUtils.GetSize() && i < EXTTOOL_COMMAND_COUNT; i++) {
                ExternalToolEntry* pEntry = m_listExUtils.GetAt(i);
                if (pEntry->IsSeparator())
                    AppendOwnerDrawSeparator(pMenu);
                else
                    AppendOwnerDrawItem(pMenu, MF_STRING | (pEntry->m_bAutoRun ? MF_CHECKED : 0),
                                        ID_EXTTOOL_FIRST + i, pEntry->m_strName);
            }
            SplitLongMenu(pMenu, 0);
        }
        return;
    }

    CToolBarCtrl& buttons = m_wndToolsBar.GetToolBarCtrl();
    while (buttons.GetButtonCount() > 0)
        buttons.DeleteButton(0);
    HWND hTips = (HWND)buttons.SendMessage(TB_GETTOOLTIPS);

    for (int i = 0; i < m_listExUtils.GetSize() && i < EXTTOOL_COMMAND_COUNT; i++) {
        ExternalToolEntry* pEntry = m_listExUtils.GetAt(i);
        // Separators use up a number too: for tool, separator, tool the second tool gets
        // ID_EXTTOOL_FIRST + 2. RunExternalTool gets the list index back by plain subtraction.
        UINT nId = ID_EXTTOOL_FIRST + (UINT)i;
        TBBUTTON tbb = {};
        tbb.idCommand = (int)nId;
        tbb.fsState = TBSTATE_ENABLED;
        if (pEntry->IsSeparator()) {
            if (pMenu)
                AppendOwnerDrawSeparator(pMenu);
            tbb.fsStyle = BTNS_SEP;
            buttons.AddButtons(1, &tbb);
            continue;
        }
        if (pMenu)
            AppendOwnerDrawItem(pMenu, MF_STRING | (pEntry->m_bAutoRun ? MF_CHECKED : 0), nId, pEntry->m_strName);
        CString strPrepared = Prepare(*pEntry);
        bool bPlugin = GetPluginModuleType(strPrepared) != PLUGIN_MODULE_NONE;
        CString strComments;
        CString strIcon;
        if (bPlugin) {
            strComments = GetPluginComments(strPrepared);
            strIcon = GetPluginIcon(strPrepared);
        } else {
            strIcon = strPrepared;
        }
        if (strIcon.Right(1) != "\\")
            strIcon += "\\";
        SHFILEINFOA sfi = {};
        sfi.iIcon = -1;
        if (!::SHGetFileInfoA(strIcon, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
            sfi.iIcon = -1;
        tbb.iBitmap = sfi.iIcon;
        tbb.fsStyle = BTNS_BUTTON;
        buttons.AddButtons(1, &tbb);
        m_arrToolTips[(size_t)i] = ExternalToolTip(*pEntry, bPlugin, strComments);
        // A rebuild gives this id to another tool: the bar's old tip goes.
        if (hTips) {
            TOOLINFOA ti = {};
            ti.cbSize = sizeof(ti);
            ti.hwnd = m_wndToolsBar.m_hWnd;
            ti.uId = nId;
            ::SendMessageA(hTips, TTM_DELTOOLA, 0, (LPARAM)&ti);
        }
    }
    // Setting a maximum width lets a tip break into several lines; without it a tip stays on one.
    if (hTips)
        ::SendMessageA(hTips, TTM_SETMAXTIPWIDTH, 0, 400);

    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    // The band is looked up by id because its index changes when the user rearranges the rebar.
    int nBand = rebar.IDToIndex(BAND_TOOLS_BAR);
    if (nBand >= 0) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
        rbbi.cxMinChild = 0;
        rbbi.cyMinChild = 22;
        rbbi.cxIdeal = 2;
        int nCount = buttons.GetButtonCount();
        if (nCount > 0) {
            CRect rcFirst, rcLast;
            buttons.GetItemRect(0, &rcFirst);
            buttons.GetItemRect(nCount - 1, &rcLast);
            // Larger system icons make taller buttons; the band grows with them but does not fall
            // below 22.
            if (rcFirst.Height() > 22)
                rbbi.cyMinChild = (UINT)rcFirst.Height();
            // The right edge of the last button is the width of the whole row: three buttons of 23
            // pixels starting at 0 give 69. The rebar shows its chevron when the band is narrower
            // than this.
            rbbi.cxIdeal = (UINT)rcLast.right;
        }
        rebar.SetBandInfo((UINT)nBand, &rbbi);
    }
    if (pMenu)
        SplitLongMenu(pMenu, 0);
}

BOOL CMainFrame::GetExternalToolTip(UINT nId, CString& strTip)
{
    // Checked before the subtraction, since an id below the first one would wrap round to a huge
    // unsigned index.
    if (nId < ID_EXTTOOL_FIRST || nId > ID_EXTTOOL_LAST)
        return FALSE;
    size_t nIndex = nId - ID_EXTTOOL_FIRST;
    // The tips may be fewer than the ids in the range, and a separator's tip is empty; both count
    // as no tip.
    if (nIndex >= m_arrToolTips.size() || m_arrToolTips[nIndex].IsEmpty())
        return FALSE;
    strTip = m_arrToolTips[nIndex];
    return TRUE;
}

void CMainFrame::OnViewExternalToolbar()
{
    ToggleBand(m_wndReBar, m_wndReBar.GetReBarCtrl().IDToIndex(BAND_TOOLS_BAR), &m_wndToolsBar, TRUE);
}

// ---- running

void CMainFrame::OnExtTool(UINT nId)
{
    RunExternalTool((int)nId, nullptr);
}

void CMainFrame::RunExternalTool(int nId, CChildFrame* pFrame)
{
    int nIndex = nId - ID_EXTTOOL_FIRST;
    ExternalToolEntry* pEntry = m_listExUtils.GetAt(nIndex);
    if (!pEntry || pEntry->IsSeparator())
        return;
    // No frame means a click on the menu or the bar. Ctrl and Shift are looked at just then, so
    // keys held during an automatic run do not change the list.
    if (!pFrame) {
        ToolClickAction action = GetToolClickAction(::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0);
        // True means that the click was used up on the list itself: menu and bar are rebuilt and
        // the tool does not run.
        if (ApplyToolClick(m_listExUtils, nIndex, action)) {
            BuildExternalToolbar();
            return;
        }
    }
    CString strCommand = Prepare(*pEntry);
    int nModule = GetPluginModuleType(strCommand);
    if (nModule == PLUGIN_MODULE_SCRIPT) {
        // The buffer belongs to this method and is freed once copied. A failed read gives null,
        // which becomes an empty script and ends the run.
        char* pScript = ReadWholeFile(PathFolderPart(strCommand) + GetPluginFileName(strCommand));
        CString strScript = pScript ? pScript : "";
        delete[] pScript;
        if (strScript.IsEmpty())
            return;
        if (pFrame)
            RunScriptInFrame(strScript, pFrame);
        else
            RunScript(strScript);
        return;
    }
    if (nModule == PLUGIN_MODULE_EXE)
        strCommand = ToolLaunchTarget(strCommand);

    CString strFolder = ToolWorkingFolder(pEntry->m_strPath, strCommand);
    CChildFrame* pActive = GetActiveChildFrame();
    CPellbrookView* pView = pActive ? pActive->m_pView : nullptr;
    // The last argument says whether there is a page at all, which an empty address could not
    // tell.
    CString strParameters = ToolParameters(pEntry->m_strParameter, pView ? pView->m_strUrl : CString(), pView != nullptr);
    INT_PTR nResult = s_pfnToolShellOpen(m_hWnd, strCommand, strParameters.IsEmpty() ? nullptr : (LPCTSTR)strParameters,
                                         strFolder.IsEmpty() ? nullptr : (LPCTSTR)strFolder);
    // ShellExecute reports success with a value above 32.
    if (nResult <= 32)
        LngMessageBox(IDS_FAIL_RUN_UTILITY);
}

void CMainFrame::RunSelectedTools(CChildFrame* pFrame, BOOL bAfterLoad)
{
    for (int i = 0; i < m_listExUtils.GetSize() && i < EXTTOOL_COMMAND_COUNT; i++) {
        ExternalToolEntry* pEntry = m_listExUtils.GetAt(i);
        if (!pEntry)
            break;
        if (!pEntry->m_bAutoRun || pEntry->IsSeparator())
            continue;
        // After a page load only script plugins run; other selected tools wait for the user's Run
        // Selected command.
        if (bAfterLoad && GetPluginModuleType(Prepare(*pEntry)) != PLUGIN_MODULE_SCRIPT)
            continue;
        RunExternalTool(ID_EXTTOOL_FIRST + i, pFrame);
        // A tool may change the list (a page script reaching the frame).
        if (m_listExUtils.GetAt(i) != pEntry)
            break;
    }
}

void CMainFrame::OnToolsExternalRunSelected()
{
    CChildFrame* pActive = GetActiveChildFrame();
    // Passing the frame marks the run as not being a click, so the modifier keys are ignored.
    if (pActive && pActive->m_pView)
        RunSelectedTools(pActive, FALSE);
}

void CMainFrame::OnToolsExternalAutoRun()
{
    m_bAutoRunExternal = !m_bAutoRunExternal;
}

void CMainFrame::OnUpdateToolsExternalAutoRun(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoRunExternal ? 1 : 0);
}

void CMainFrame::OnToolsExternalSet()
{
    CExternalDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    SaveExternalTools();
    BuildExternalToolbar();
}

// ---- with the browser

void CMainFrame::StartExternalTool(int nTool)
{
    ExternalToolEntry* pEntry = m_listExUtils.GetAt(nTool);
    if (!pEntry || pEntry->IsSeparator())
        return;
    CString strProgram = ToolLaunchTarget(Prepare(*pEntry));
    if (strProgram.IsEmpty())
        return;
    // The program is named as the application, so a blank in its path
    // cannot start another one; the tool gets none of our handles.
    CString strCommandLine = ToolStartCommandLine(strProgram);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    // CreateProcess takes the command line as a writable buffer, hence GetBuffer. Both outcomes
    // release it before leaving.
    if (!::CreateProcessA(strProgram, strCommandLine.GetBuffer(strCommandLine.GetLength() + 1), nullptr, nullptr,
                          FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
        strCommandLine.ReleaseBuffer();
        return;
    }
    strCommandLine.ReleaseBuffer();
    ::CloseHandle(pi.hThread);
    // A handle already stored under this id is closed before it is overwritten, or it would leak.
    auto old = m_mapToolProcesses.find(pi.dwProcessId);
    if (old != m_mapToolProcesses.end())
        ::CloseHandle(old->second);
    // The map owns the process handle until CloseExternalTools; the list entry gets just the id.
    m_mapToolProcesses[pi.dwProcessId] = pi.hProcess;
    pEntry->m_dwProcessId = pi.dwProcessId;
}

void CMainFrame::CloseExternalTools()
{
    for (int i = 0; i < m_listExUtils.GetSize(); i++) {
        ExternalToolEntry* pEntry = m_listExUtils.GetAt(i);
        if (!pEntry)
            break;
        // RunExternalTool stores no process id, so this reaches tools started by StartExternalTool
        // and marked for closing.
        if (!pEntry->m_dwProcessId || !pEntry->m_bAutoClose)
            continue;
        if (GetPluginModuleType(Prepare(*pEntry)) == PLUGIN_MODULE_SCRIPT)
            continue;
        auto found = m_mapToolProcesses.find(pEntry->m_dwProcessId);
        if (found != m_mapToolProcesses.end())
            CloseProcessWindows(pEntry->m_dwProcessId, found->second);
    }
    for (auto& process : m_mapToolProcesses)
        ::CloseHandle(process.second);
    // The handles were closed for every started process, marked or not, which does not end the
    // processes. Emptying the map keeps a second call from closing them again.
    m_mapToolProcesses.clear();
}
