// CPellbrookApp: the application. It runs the start-up, keeps the folders
// and the language choice every part of the program reads, owns the COM
// objects every page shares, drives the deferred work of the idle loop and
// tears COM, Windows Sockets and the class objects down at exit.
#pragma once

#include "app/SettingsAccess.h"
#include "win/WinApp.h"

class CExternalDispatch;
class CPageDropTarget;
class CCustomOccManager;
class CWinThread;

class CPellbrookApp : public CWinApp {
    DECLARE_DYNAMIC(CPellbrookApp)
public:
    CPellbrookApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // Registration switches and the COM class objects; FALSE ends start-up.
    BOOL InitATL();
    // Sockets, started by the second half of the start-up.
    void StartWinsock();
    // The settings read once the main frame exists.
    void LoadSettings();
    // Writes the saved settings now, on the calling thread, once a running
    // background save has ended.
    void SaveSettings();
    // The saved settings copied from their holders; main thread only.
    SettingsSnapshot TakeSettingsSnapshot();
    // Writes a copy; any thread. FALSE when the file could not be written.
    static BOOL WriteSettings(const SettingsSnapshot& snapshot);
    // The background save: a worker writes a copy taken now.
    void StartSettingsSave();
    BOOL IsSettingsSaveRunning();
    // Waits for a running background save; a failed one is reported.
    void WaitForSettingsSave();
    // The status text that a save did not reach the file.
    void ReportSettingsSaveFailure();
    // The same for any save: the status text nIDText, main thread only.
    static void ReportSaveFailure(UINT nIDText);
    // Copies Resource\<name>.default onto User\<name> when the user file
    // cannot be read; a missing default is not reported.
    void CopyDefaultFile(LPCTSTR lpszName);
    // Reads the language file while m_bUseLngFile is set.
    void LoadLngFile(LPCTSTR lpszFile);

    BOOL m_bUseLngFile = FALSE;
    BOOL m_bFirstInstance = FALSE;
    int m_nIdleCount = 0;
    CString m_strLngFile;
    CString m_strAppDir;       // with a trailing backslash
    CString m_strUserDir;      // m_strAppDir + "User\"
    CString m_strFormDataFile;
    CString m_strGroupPath;
    CString m_strImagePath;
    CString m_strDefaultDirSort;
    CString m_strDefaultDir;
    CString m_strSkinPath;
    CString m_strIniFile;      // m_strUserDir + "Korvalo.ini"
    CExternalDispatch* m_pExternalDispatch = nullptr;
    CPageDropTarget* m_pDropTarget = nullptr;
    BOOL m_bATLInited = FALSE;

    // Named after the application: its existence at start-up tells a later
    // copy from the first. Open for the life of the process.
    HANDLE m_hInstanceSemaphore = nullptr;

    // Internet Explorer's "Disable Script Debugger" follows "Silent" (start-up
    // and the options).
    void MirrorSilentSetting();

protected:
    afx_msg void OnAppAbout();

    DECLARE_MESSAGE_MAP()

private:
    // The single-instance decision: FALSE when this copy handed its
    // argument to the first copy or brought it forward, and ends.
    BOOL HandOffToFirstInstance(const CCommandLineInfo& cmdInfo);
    void RunSelectLanguageDialog();
    void CreatePageObjects();
    void DestroyPageObjects();
    void EnableControlContainment();
    void OpenFirstPages(const CCommandLineInfo& cmdInfo, int nStartupMode, BOOL bWasRunning);
    void LoadWindowPlacement();
    void LoadFilterSettings();
    void LoadPageSettings();
    // Starts the next tool marked to start with the browser, one per idle pass.
    void StartNextAutoStartTool();

    CCustomOccManager* m_pOccManager = nullptr;
    CWinThread* m_pSaveThread = nullptr;   // the background save, until waited for
    BOOL m_bWinsockStarted = FALSE;
};

extern CPellbrookApp theApp;

// The worker of the background save: writes the SettingsSnapshot it is
// handed (and owns) with CPellbrookApp::WriteSettings.
UINT SaveSettingsThreadProc(LPVOID pParam);

// Setting globals of the start-up.
extern BOOL g_bForbidMult;
extern int g_nMaxWins;
extern int g_nPageMax;
// 0 to 2047; offsets the tray icon id so that copies running at once differ.
extern int g_nStartupRandom;
// The next external tool the idle loop looks at for starting with the browser.
extern int g_nStartToolIndex;
