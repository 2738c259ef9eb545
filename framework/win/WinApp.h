// CWinApp: the one application object, its message loop and idle work, the
// profile wrappers, and the command line.
#pragma once

#include "win/Wnd.h"

class CCommandLineInfo : public CObject {
public:
    CCommandLineInfo() = default;
    // One argument; bFlag when it began with '-' or '/' (which is removed).
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName NULL: the title comes from string resource 57344, else the module name.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Owned by the application; the program may free m_pszProfileName with
    // free() and put a malloc'ed copy (strdup) of another path in its place.
    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // The message loop; returns ExitInstance's code when WM_QUIT arrives.
    virtual int Run();
    // lCount starts at 0 after each burst of messages and rises while it
    // returns TRUE. The base work: update-UI of the main window's bars at 0,
    // freeing temporary wrappers at 1.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Every AfxMessageBox ends here; the language layer overrides it.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL Enable3dControls() { return TRUE; }

    // Profile wrappers on the file m_pszProfileName names.
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

    HICON LoadIcon(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }

    // Called by AfxWinMain before InitInstance (tests call it directly).
    void InitApplicationState(HINSTANCE hInstance, LPTSTR lpCmdLine, int nCmdShow);

private:
    LONG m_nDisablePumpCount = 0;
    MSG m_msgCur = {};
    POINT m_ptCursorLast = {-1, -1};
    UINT m_nMsgLast = 0;
    char* m_pszOwnedAppName = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);

// Installs the Win32 code-page, string-resource and message hooks of the
// portable core. AfxWinMain calls it; so does the first CWinApp.
void AfxInstallWin32Hooks();

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// Resource id of the application title string.
#define AFX_IDS_APP_TITLE 0xE000
