#include "app/PellbrookApp.h"

#include "app/AppMessages.h"
#include "app/CustomOccManager.h"
#include "app/KorvaloNSHandle.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "pages/ExternalDispatch.h"
#include "pages/PageDropTarget.h"
#include "app/core/PageDisplay.h"
#include "app/core/SettingsRules.h"
#include "base/IniProfile.h"
#include "app/core/FileUtil.h"
#include "app/core/StartupRules.h"
#include "res/resource.h"
#include "win/Ole.h"
#include "win/Thread.h"

#include <winsock.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

BOOL g_bForbidMult = FALSE;
int g_nMaxWins = 0;
int g_nPageMax = 0;
int g_nStartupRandom = 0;
int g_nStartToolIndex = 0;

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KorvaloNSHandle, CKorvaloNSHandle)
END_OBJECT_MAP()

// The files every start makes sure the user folder has, in this order.
const char* const kFirstRunFiles[] = {"Korvalo.ini", "SearchEngine.ini", "Filter.ini"};

bool CanOpenForReading(const CString& strPath)
{
    FILE* f = std::fopen(strPath, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

std::vector<std::string> CommandLineArguments()
{
    std::vector<std::string> args;
    for (int i = 1; i < __argc; i++)
        args.emplace_back(__argv[i]);
    return args;
}

// The rectangle a maximized window is restored to, set without moving it.
void SetNormalRect(HWND hWnd, CRect rc)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    if (!::GetWindowPlacement(hWnd, &wp))
        return;
    // The placement's rectangle is in the coordinates of the work area.
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoA(::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &mi))
        rc.OffsetRect(mi.rcMonitor.left - mi.rcWork.left, mi.rcMonitor.top - mi.rcWork.top);
    wp.rcNormalPosition = rc;
    wp.flags = 0;
    wp.showCmd = ::IsWindowVisible(hWnd) ? SW_SHOWMAXIMIZED : SW_HIDE;
    ::SetWindowPlacement(hWnd, &wp);
}

} // namespace

IMPLEMENT_DYNAMIC(CPellbrookApp, CWinApp)

BEGIN_MESSAGE_MAP(CPellbrookApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CPellbrookApp::CPellbrookApp() = default;

BOOL CPellbrookApp::InitInstance()
{
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // Started by COM: no class objects are served that way, so end at once
    // rather than stay in memory with no window that could ever end it.
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated)
        return FALSE;

    ::SetLastError(ERROR_SUCCESS);
    m_hInstanceSemaphore = ::CreateSemaphoreA(nullptr, 1, 1, m_pszAppName);
    m_bFirstInstance = ::GetLastError() != ERROR_ALREADY_EXISTS;

    char szModule[MAX_PATH];
    DWORD nModule = ::GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    if (nModule > 0 && nModule < MAX_PATH)
        m_strAppDir = ProgramFolderOf(szModule);
    // Without the program's own path every folder stays empty: nothing is
    // created or read relative to whatever the current folder happens to be.
    if (!m_strAppDir.IsEmpty()) {
        m_strUserDir = m_strAppDir + "User\\";
        m_strIniFile = m_strUserDir + "Korvalo.ini";
        m_strFormDataFile = m_strUserDir + "FormData.ini";
        m_strSkinPath = m_strAppDir + kDefaultSkinFolder;
        m_strGroupPath = m_strAppDir + kDefaultGroupFolder;
        free((void*)m_pszProfileName);
        m_pszProfileName = _strdup(m_strIniFile);
        CreateDirectoryPath(m_strUserDir);
        for (const char* pszName : kFirstRunFiles)
            CopyDefaultFile(pszName);
    }

    g_bForbidMult = ReadSetting(Settings::ForbidMult);
    CString strGroupPath = ReadSetting(Settings::GroupPath);
    if (!strGroupPath.IsEmpty())
        m_strGroupPath = ResolveProgramRelative(strGroupPath, m_strAppDir);

    m_bUseLngFile = ReadSetting(Settings::UseLngFile);
    m_strLngFile = ReadSetting(Settings::LngFile);
    if (m_bUseLngFile == 2) {
        WriteSetting(Settings::UseLngFile, 0);
        m_bUseLngFile = FALSE;
        RunSelectLanguageDialog();
    } else {
        m_strLngFile = m_strAppDir + "Language\\" + m_strLngFile;
        LoadLngFile(m_strLngFile);
    }

    if (!HandOffToFirstInstance(cmdInfo))
        return FALSE;

    Enable3dControls();
    // OLE rather than plain COM: Windows refuses drop targets on a thread
    // that only called CoInitialize.
    AfxOleInit();

    if (!InitATL())
        return FALSE;

    std::srand((unsigned)std::time(nullptr));
    g_nStartupRandom = std::rand() / 16;

    CString strSkinPath = ReadSetting(Settings::SkinPath);
    if (!strSkinPath.IsEmpty())
        m_strSkinPath = ResolveProgramRelative(strSkinPath, m_strAppDir);

    CreatePageObjects();
    EnableControlContainment();

    // A frame that shows maximized is made maximized, hidden: its bars are
    // laid out at that size before it shows, not again once it is on screen.
    DWORD dwFrameStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    if (ReadSetting(Settings::Zoomed))
        dwFrameStyle |= WS_MAXIMIZE;
    // A frame that fails to create has deleted itself.
    CMainFrame* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, dwFrameStyle))
        return FALSE;
    m_pMainWnd = pMainFrame;
    g_pMainFrame = pMainFrame;
    pMainFrame->DragAcceptFiles();

    LoadSettings();

    int nStartupMode = ReadSetting(Settings::StartupMode);
    pMainFrame->RemoveWindowMenu();
    pMainFrame->ShowWindow(m_nCmdShow);

    g_nMaxWins = ReadSetting(Settings::MaxWins);
    BOOL bWasRunning = ReadSetting(Settings::Running) != 0;
    g_nPageMax = ReadSetting(Settings::PageMax) > 0 ? 1 : 0;
    pMainFrame->m_bKeepOnePage = ReadSetting(Settings::KeepOnePage);
    if (KeepOnePageOpensBlank(pMainFrame->m_bKeepOnePage != 0, nStartupMode))
        pMainFrame->PostMessage(WM_COMMAND, ID_FILE_NEW_BLANK);
    pMainFrame->m_bAutoRunExternal = ReadSetting(Settings::AutoRunExternal);
    pMainFrame->m_bConfirmUnsafePage = ReadSetting(Settings::ConfirmUnsafePage);
    pMainFrame->m_dwDefaultProperty =
        (DWORD)ReadSettingOr(Settings::DefaultProperty, (int)pMainFrame->GetIEDownloadFlags());
    pMainFrame->m_bUseTargetFrameName = ReadSetting(Settings::UseTargetFrameName);

    // The filters stand before the first page asks for anything: its
    // pictures and dialogs may come before the second half of the start-up.
    pMainFrame->LoadFilters();
    if (pMainFrame->m_bUseUrlFilter || pMainFrame->m_bUseDialogFilter)
        pMainFrame->RegisterFilterNameSpace();

    HWND hMainWnd = pMainFrame->m_hWnd;
    OpenFirstPages(cmdInfo, nStartupMode, bWasRunning);
    // The page manager runs modally here; a close that reached the frame
    // meanwhile has ended the program's window, and this start with it.
    if (!::IsWindow(hMainWnd) || g_pMainFrame != pMainFrame)
        return FALSE;

    pMainFrame->m_bAutoHide = ReadSetting(Settings::AutoHide);
    pMainFrame->m_bFullScreen = ReadSetting(Settings::FullScreen);
    pMainFrame->RestoreDisplayMode();

    pMainFrame->RedrawWindow();
    pMainFrame->PostMessage(WM_FINISH_INIT);
    WriteSetting(Settings::Running, 1);
    return TRUE;
}

void CPellbrookApp::OpenFirstPages(const CCommandLineInfo& cmdInfo, int nStartupMode, BOOL bWasRunning)
{
    CMainFrame* pFrame = g_pMainFrame;
    BOOL bHasArgument = cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew && !cmdInfo.m_strFileName.IsEmpty();
    CString strLastVisit = m_strUserDir + "LastVisit.ini";
    switch (ChooseFirstPages(bHasArgument != 0, m_bFirstInstance != 0, bWasRunning != 0, nStartupMode)) {
    case FirstPages::Argument:
        pFrame->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, ResolveStartArgument(cmdInfo.m_strFileName), nullptr, FALSE);
        break;
    case FirstPages::CrashRecovery:
        RecoverVisitingPages(m_strUserDir);
        if (HasSavedPages(strLastVisit))
            pFrame->RunPageManager();
        break;
    case FirstPages::BlankPage:
        pFrame->PostMessage(WM_COMMAND, ID_FILE_NEW_BLANK);
        break;
    case FirstPages::HomePage:
        pFrame->PostMessage(WM_COMMAND, ID_FILE_NEW_HOME);
        break;
    case FirstPages::PageManager:
        if (HasSavedPages(strLastVisit))
            pFrame->RunPageManager();
        break;
    case FirstPages::ReopenLastVisit: {
        // New tabs go to the end while the list opens, so they keep its order.
        int nNewSequence = pFrame->m_nNewSequence;
        pFrame->m_nNewSequence = 0;
        for (const SavedPage& page : ReadSavedPages(strLastVisit)) {
            CChildFrame* pChild = pFrame->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, page.strUrl, nullptr, FALSE);
            if (pChild && page.bLocked)
                pFrame->SetFrameLocked(pChild, TRUE);
        }
        pFrame->m_nNewSequence = nNewSequence;
        break;
    }
    case FirstPages::OpenFavorites:
        pFrame->OpenAllFavorites(pFrame->m_strStartFolder);
        break;
    case FirstPages::OpenGroup:
        pFrame->OpenGroup(pFrame->m_strStartGroup + ".cgp");
        break;
    case FirstPages::Nothing:
        break;
    }
}

void CPellbrookApp::CreatePageObjects()
{
    m_pExternalDispatch = new CExternalDispatch;
    m_pDropTarget = new CPageDropTarget;
}

// Pages may still hold the objects (a count above 0): they go with the
// application all the same, as every page went with the frame.
void CPellbrookApp::DestroyPageObjects()
{
    delete m_pExternalDispatch;
    m_pExternalDispatch = nullptr;
    delete m_pDropTarget;
    m_pDropTarget = nullptr;
}

void CPellbrookApp::EnableControlContainment()
{
    m_pOccManager = new CCustomOccManager;
    AfxEnableControlContainer(m_pOccManager);
}

void CPellbrookApp::CopyDefaultFile(LPCTSTR lpszName)
{
    CString strUserFile = m_strUserDir + lpszName;
    if (m_strAppDir.IsEmpty() || CanOpenForReading(strUserFile))
        return;
    CString strDefault = m_strAppDir + "Resource\\" + lpszName + ".default";
    ::CopyFileA(strDefault, strUserFile, FALSE);
}

BOOL CPellbrookApp::InitATL()
{
    m_bATLInited = TRUE;
    _Module.Init(ObjectMap, m_hInstance);
    switch (FindRegistrationSwitch(CommandLineArguments())) {
    case RegistrationSwitch::UnregServer:
        _Module.UnregisterServer(FALSE);
        _Module.UpdateRegistryFromResource(IDR_KORVALO, FALSE);
        m_bATLInited = FALSE;
        _Module.Term();
        return FALSE;
    case RegistrationSwitch::RegServer:
        _Module.UpdateRegistryFromResource(IDR_KORVALO, TRUE);
        _Module.RegisterServer(FALSE);
        m_bATLInited = FALSE;
        _Module.Term();
        return FALSE;
    case RegistrationSwitch::None:
        break;
    }
    if (FAILED(_Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE))) {
        m_bATLInited = FALSE;
        _Module.Term();
        return FALSE;
    }
    return TRUE;
}

// The program itself asks sockets only for the host name, in the second half
// of the start-up: they start there.
void CPellbrookApp::StartWinsock()
{
    if (m_bWinsockStarted)
        return;
    WSADATA wsaData;
    if (::WSAStartup(MAKEWORD(1, 1), &wsaData) == 0) {
        if (wsaData.wVersion == MAKEWORD(1, 1))
            m_bWinsockStarted = TRUE;
        else
            ::WSACleanup();
    }
}

void CPellbrookApp::LoadSettings()
{
    LoadFilterSettings();
    LoadWindowPlacement();
    LoadPageSettings();
}

void CPellbrookApp::LoadFilterSettings()
{
    CMainFrame* pFrame = g_pMainFrame;
    LoadSettingRows(pFrame, ReadAtLoad, 1);
    if (pFrame->m_bUseFlyingFilter)
        pFrame->LoadFlyingFilterScript();
    LoadSettingRows(pFrame, ReadAtLoad, 2);
    if (pFrame->m_bKillBlank)
        pFrame->BuildAdContentScript();
}

void CPellbrookApp::LoadPageSettings()
{
    CMainFrame* pFrame = g_pMainFrame;
    LoadSettingRows(pFrame, ReadAtLoad, 4);
    pFrame->ReadIEProxy();
    LoadSettingRows(pFrame, ReadAtLoad, 41);
    pFrame->ApplyProxy();
    LoadSettingRows(pFrame, ReadAtLoad, 42);
    LoadSettingRows(pFrame, ReadAtLoad, 5);
    LoadSettingRows(pFrame, ReadAtLoad, 6);
    pFrame->OpenSideBarPane(pFrame->m_strExpBar);
    LoadSettingRows(pFrame, ReadAtLoad, 7);
    LoadSettingRows(pFrame, ReadAtLoad, 8);
    MirrorSilentSetting();
    LoadSettingRows(pFrame, ReadAtLoad, 9);
    LoadSettingRows(pFrame, ReadAtLoad, 10);
    // The Set dialog opens on the stored colour; a text that is no colour
    // stays in "BGColor" until the user picks one.
    pFrame->m_crBackground = (COLORREF)BackgroundColorOf(pFrame->m_strBGColor);
}

void CPellbrookApp::MirrorSilentSetting()
{
    CString strCurrent;
    RegGetPlaceString(RegistryPlaces::DisableScriptDebugger, strCurrent);
    if (LPCTSTR lpszValue = ScriptDebuggerValueFor(g_bSilent, strCurrent))
        RegSetPlaceString(RegistryPlaces::DisableScriptDebugger, lpszValue);
}

void CPellbrookApp::LoadWindowPlacement()
{
    int nTop = ReadSetting(Settings::WindowTop);
    int nLeft = ReadSetting(Settings::WindowLeft);
    int nWidth = ReadSetting(Settings::WindowWidth);
    int nHeight = ReadSetting(Settings::WindowHeight);
    // A rectangle off every screen is ignored: the frame keeps the screen's.
    if (SavedWindowRectApplies(nTop, nWidth)) {
        if (g_pMainFrame->IsZoomed())
            SetNormalRect(g_pMainFrame->m_hWnd, CRect(nLeft, nTop, nLeft + nWidth, nTop + nHeight));
        else
            g_pMainFrame->MoveWindow(nLeft, nTop, nWidth, nHeight);
    }
    if (ReadSetting(Settings::Zoomed))
        m_nCmdShow = SW_SHOWMAXIMIZED;
}

BOOL CPellbrookApp::OnIdle(LONG lCount)
{
    if (CMainFrame* pFrame = g_pMainFrame) {
        // Favorites are rebuilt once their changes have settled.
        if (pFrame->m_nFavoritesChanged) {
            if (m_nIdleCount > 30) {
                pFrame->PostMessage(WM_FAVORITES_CHANGED, (WPARAM)pFrame->m_nFavoritesChanged);
                pFrame->m_nFavoritesChanged = 0;
                m_nIdleCount = 0;
            } else {
                m_nIdleCount++;
            }
        }
        if (m_bFirstInstance)
            StartNextAutoStartTool();
        // A save that has ended is reaped, and a failed one reported.
        if (m_pSaveThread && !IsSettingsSaveRunning())
            WaitForSettingsSave();
        // One background save at a time; a later request waits for the next pass.
        if (pFrame->m_bSaveSettingsPending && !IsSettingsSaveRunning()) {
            pFrame->m_bSaveSettingsPending = FALSE;
            StartSettingsSave();
        }
    }
    // The bars' command states are refreshed by the frame's timer, not here.
    if (lCount == 1)
        AfxDeleteTempMaps();
    return lCount == 0;
}

void CPellbrookApp::StartNextAutoStartTool()
{
    CMainFrame* pFrame = g_pMainFrame;
    int nCount = pFrame->GetExternalToolCount();
    while (g_nStartToolIndex < nCount) {
        int nTool = g_nStartToolIndex++;
        if (pFrame->IsExternalToolAutoStart(nTool)) {
            pFrame->StartExternalTool(nTool);
            return;
        }
    }
    m_bFirstInstance = FALSE;
}

int CPellbrookApp::ExitInstance()
{
    WaitForSettingsSave();
    // Safe to run twice: the end of a session runs it before the loop ends.
    if (m_bWinsockStarted) {
        ::WSACleanup();
        m_bWinsockStarted = FALSE;
    }
    DestroyPageObjects();
    if (m_bATLInited) {
        _Module.RevokeClassObjects();
        _Module.Term();
        m_bATLInited = FALSE;
    }
    // Every hosted control has gone with the frame; the manager may go too.
    if (m_pOccManager) {
        AfxEnableControlContainer(nullptr);
        delete m_pOccManager;
        m_pOccManager = nullptr;
    }
    // OLE itself is uninitialised by the framework once WinMain has returned.
    return CWinApp::ExitInstance();
}

void CPellbrookApp::SaveSettings()
{
    WaitForSettingsSave();
    BOOL bSaved = FALSE;
    try {
        bSaved = WriteSettings(TakeSettingsSnapshot());
    } catch (...) {
    }
    if (!bSaved)
        ReportSettingsSaveFailure();
}

void CPellbrookApp::ReportSettingsSaveFailure()
{
    ReportSaveFailure(IDS_SETTINGS_SAVE_FAILED);
}

// The file the save could not write keeps what it had; the user hears of it.
void CPellbrookApp::ReportSaveFailure(UINT nIDText)
{
    if (!g_pMainFrame)
        return;
    CString strMessage;
    LoadLngString(strMessage, nIDText);
    g_pMainFrame->SetStatusText(strMessage);
}

SettingsSnapshot CPellbrookApp::TakeSettingsSnapshot()
{
    CMainFrame* pFrame = g_pMainFrame;
    SettingsSnapshot snapshot;
    if (!pFrame)
        return snapshot;
    if (g_bProxyListChanged) {
        pFrame->SaveProxyList();
        g_bProxyListChanged = FALSE;
    }
    snapshot = TakeSettingRows(pFrame, WrittenBySave);
    // Without a side-bar window the pane read at start is written back and
    // the width is left as the file has it.
    CString strCaption;
    int nWidth = 0;
    BOOL bSideBar = pFrame->GetSideBarState(strCaption, nWidth);
    for (size_t i = 0; i < snapshot.values.size(); i++) {
        SettingValue& value = snapshot.values[i];
        if (value.pRow == &Settings::NewSequence) {
            value.nValue = pFrame->GetNewSequenceToSave();
        } else if (value.pRow == &Settings::ExpBar && bSideBar) {
            value.strValue = (LPCTSTR)strCaption;
        } else if (value.pRow == &Settings::ExpWidth) {
            if (bSideBar)
                value.nValue = nWidth;
            else
                snapshot.values.erase(snapshot.values.begin() + (std::ptrdiff_t)i--);
        }
    }
    pFrame->SaveSearchKeywords();
    return snapshot;
}

BOOL CPellbrookApp::WriteSettings(const SettingsSnapshot& snapshot)
{
    // One rewrite of the file for all keys; the engine replaces it whole,
    // so a failed write leaves the previous file.
    CIniWriteBatch batch;
    BOOL bWritten = WriteSettingRows(snapshot);
    if (!IniFlush(AfxGetApp()->m_pszProfileName))
        bWritten = FALSE;
    return bWritten;
}

void CPellbrookApp::StartSettingsSave()
{
    auto* pSnapshot = new SettingsSnapshot(TakeSettingsSnapshot());
    CWinThread* pThread =
        AfxBeginThread(SaveSettingsThreadProc, pSnapshot, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread) {
        delete pSnapshot;
        return;
    }
    pThread->m_bAutoDelete = FALSE;
    m_pSaveThread = pThread;
    pThread->ResumeThread();
}

BOOL CPellbrookApp::IsSettingsSaveRunning()
{
    return m_pSaveThread && ::WaitForSingleObject(m_pSaveThread->m_hThread, 0) == WAIT_TIMEOUT;
}

void CPellbrookApp::WaitForSettingsSave()
{
    if (!m_pSaveThread)
        return;
    ::WaitForSingleObject(m_pSaveThread->m_hThread, INFINITE);
    DWORD dwExitCode = 0;
    BOOL bFailed = !::GetExitCodeThread(m_pSaveThread->m_hThread, &dwExitCode) || dwExitCode != 0;
    delete m_pSaveThread;
    m_pSaveThread = nullptr;
    if (bFailed)
        ReportSettingsSaveFailure();
}

UINT SaveSettingsThreadProc(LPVOID pParam)
{
    auto* pSnapshot = static_cast<SettingsSnapshot*>(pParam);
    UINT nResult = 1;
    try {
        nResult = CPellbrookApp::WriteSettings(*pSnapshot) ? 0 : 1;
    } catch (...) {
    }
    delete pSnapshot;
    return nResult;
}
