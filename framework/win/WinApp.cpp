/*
 * Holds the application object's life from start to exit code, plus the process-wide instance and
 * resource handles. The constructor registers the first CWinApp in g_pApp; AfxWinMain then picks
 * it up, prepares it with InitApplicationState, calls InitInstance and hands control to Run. Run
 * alternates between draining the message queue through PumpMessage and calling OnIdle while the
 * queue is empty, until WM_QUIT makes ExitInstance supply the return value. The string and
 * code-page hooks are installed at the start of the preparation, before the title is loaded from
 * resources.
 */
#include "win/WinApp.h"

#include "base/IniProfile.h"

#include <cstdlib>
#include <cstring>

namespace {

// Set by the first CWinApp constructed and cleared only by that same object's destructor, so a
// second instance neither replaces nor clears it.
CWinApp* g_pApp = nullptr;
HINSTANCE g_hInstResource = nullptr;

bool Win32IsLeadByte(unsigned char ch)
{
    return ::IsDBCSLeadByte(ch) != 0;
}

// Code pages other than KV_CP_UTF8 are treated as the system ANSI page, whatever number was
// passed.
int Win32MultiByteToWide(UINT codePage, const char* src, int cb, WCHAR* dst, int cch)
{
    return ::MultiByteToWideChar(codePage == KV_CP_UTF8 ? CP_UTF8 : CP_ACP, 0, src, cb, dst, cch);
}

int Win32WideToMultiByte(UINT codePage, const WCHAR* src, int cch, char* dst, int cb)
{
    // The last two arguments must stay null: the system rejects them for CP_UTF8. For the ANSI
    // page, null means unmappable characters become the system's default character.
    return ::WideCharToMultiByte(codePage == KV_CP_UTF8 ? CP_UTF8 : CP_ACP, 0, src, cch, dst, cb, nullptr, nullptr);
}

unsigned char Win32ToLower(unsigned char ch)
{
    char c = (char)ch;
    ::CharLowerBuffA(&c, 1);
    return (unsigned char)c;
}

unsigned char Win32ToUpper(unsigned char ch)
{
    char c = (char)ch;
    ::CharUpperBuffA(&c, 1);
    return (unsigned char)c;
}

// Reads the string straight from the resource (UTF-16 there) so that no
// fixed buffer cuts it.
BOOL Win32LoadString(UINT nID, CString& strOut)
{
    const WCHAR* p = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the resource itself in p, which is
    // why p's address is passed as the buffer. That text is not null-terminated, so n has to
    // travel with it.
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, (LPWSTR)&p, 0);
    // An empty string in the table also yields 0 and is reported as not found.
    if (n <= 0 || !p) {
        strOut.Empty();
        return FALSE;
    }
    strOut = CString(WideToMultiByteString(p, n, KV_CP_ACP).c_str());
    return TRUE;
}

BSTR Win32SysAllocString(const WCHAR* pwch, UINT cch)
{
    // Copies exactly cch characters, embedded nulls included, and adds a terminator; the result is
    // released with SysFreeString.
    return ::SysAllocStringLen(pwch, cch);
}

} // namespace

void AfxInstallWin32Hooks()
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = Win32IsLeadByte;
    hooks.MultiByteToWide = Win32MultiByteToWide;
    hooks.WideToMultiByte = Win32WideToMultiByte;
    hooks.ToLower = Win32ToLower;
    hooks.ToUpper = Win32ToUpper;
    SetCodePageHooks(hooks);
    SetStringResourceHook(Win32LoadString);
    SetSysStringHook(Win32SysAllocString);
}

// ---- command line ------------------------------------------------------------

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    if (bFlag) {
        // Flags are matched without regard to case, and an unknown one is ignored.
        if (lstrcmpiA(pszParam, "Embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (lstrcmpiA(pszParam, "Automation") == 0) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0) {
            m_nShellCommand = AppUnregister;
        } else if (lstrcmpiA(pszParam, "dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (lstrcmpiA(pszParam, "p") == 0) {
            m_nShellCommand = FilePrint;
        } else if (lstrcmpiA(pszParam, "pt") == 0) {
            m_nShellCommand = FilePrintTo;
        }
        return;
    }
    // After /pt, plain arguments fill the first field still empty, so their order matters: "/pt
    // a.txt Prn1 drv LPT1:" gives file, printer, driver and port in turn. Anything after the port
    // is dropped.
    if (m_nShellCommand == FilePrintTo) {
        // "/pt file printer driver port"
        if (m_strFileName.IsEmpty())
            m_strFileName = pszParam;
        else if (m_strPrinterName.IsEmpty())
            m_strPrinterName = pszParam;
        else if (m_strDriverName.IsEmpty())
            m_strDriverName = pszParam;
        else if (m_strPortName.IsEmpty())
            m_strPortName = pszParam;
        return;
    }
    // Only the first plain name is kept as the file.
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    // Only the default command turns into FileOpen, so "a.txt" opens while "/p a.txt" still
    // prints.
    if (m_nShellCommand == FileNew)
        m_nShellCommand = FileOpen;
    m_bShowSplash = FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // Starts at 1 because __argv[0] is the program. Just one prefix character is stripped, so
    // "--x" reaches ParseParam as the flag "-x".
    for (int i = 1; i < __argc; i++) {
        const char* pszParam = __argv[i];
        BOOL bFlag = FALSE;
        if (pszParam[0] == '-' || pszParam[0] == '/') {
            bFlag = TRUE;
            pszParam++;
        }
        rCmdInfo.ParseParam(pszParam, bFlag, i == __argc - 1);
    }
}

// ---- the application ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (!g_pApp)
        g_pApp = this;
    if (lpszAppName)
        m_pszAppName = m_pszOwnedAppName = _strdup(lpszAppName);
}

CWinApp::~CWinApp()
{
    // The title is freed through m_pszOwnedAppName because m_pszAppName may point to the same
    // buffer as m_pszExeName, and freeing both would release it twice.
    free(m_pszOwnedAppName);
    free((void*)m_pszProfileName);
    free((void*)m_pszExeName);
    if (g_pApp == this)
        g_pApp = nullptr;
}

// The steps build on one another: the title falls back to the module name, and the profile path is
// made from it. Names that are already set are kept.
void CWinApp::InitApplicationState(HINSTANCE hInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    AfxInstallWin32Hooks();
    m_hInstance = hInstance ? hInstance : ::GetModuleHandleA(nullptr);
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;

    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_USEREX_CLASSES |
                                                 ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);

    char szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(m_hInstance, szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it is discarded like a failed call.
    if (n == 0 || n >= MAX_PATH)
        szPath[0] = '\0';
    const char* pszName = strrchr(szPath, '\\');
    pszName = pszName ? pszName + 1 : szPath;
    if (!m_pszExeName) {
        std::string exe(pszName);
        // Only the last extension goes: "my.tool.exe" becomes "my.tool".
        size_t dot = exe.rfind('.');
        if (dot != std::string::npos)
            exe.erase(dot);
        m_pszExeName = _strdup(exe.c_str());
    }
    if (!m_pszAppName) {
        CString strTitle;
        if (strTitle.LoadString(AFX_IDS_APP_TITLE))
            m_pszAppName = m_pszOwnedAppName = _strdup(strTitle);
        else
            m_pszAppName = m_pszExeName;
    }
    if (!m_pszProfileName) {
        // Keeps the directory with its trailing backslash: for "C:\App\Tool.exe" the first 7
        // characters remain, and the result is "C:\App\Tool.INI".
        std::string ini(szPath, (size_t)(pszName - szPath));
        ini += m_pszExeName;
        ini += ".INI";
        m_pszProfileName = _strdup(ini.c_str());
    }
}

int CWinApp::ExitInstance()
{
    // The value given to PostQuitMessage arrives in wParam. If the last message was not WM_QUIT,
    // for example because Run was never entered, the code is 0.
    return m_msgCur.message == WM_QUIT ? (int)m_msgCur.wParam : 0;
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg)
{
    // A mouse move that did not move, the caret blink and paints do not end idleness.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // The message number is compared too, so crossing between client and non-client area
        // counts as activity even at the same point.
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // WM_SYSTIMER
}

BOOL CWinApp::PumpMessage()
{
    // GetMessageA returns zero for WM_QUIT and leaves that message in m_msgCur, where ExitInstance
    // reads it.
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

// bIdle starts TRUE, so idle work runs before the first message if the queue is empty. With the
// base OnIdle a quiet period gives OnIdle(0), which returns TRUE, then OnIdle(1), which returns
// FALSE; the loop then blocks in PumpMessage.
int CWinApp::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG msg;
    for (;;) {
        while (bIdle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL bMore = FALSE;
            // If OnIdle throws, bMore stays FALSE and idle work pauses until a message counts as
            // activity again.
            try {
                bMore = OnIdle(lIdleCount++);
            } catch (...) {
            }
            if (!bMore)
                bIdle = FALSE;
        }
        // Empties the queue before idling again. The peeks use the separate msg, so m_msgCur still
        // holds the message last pumped.
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
            // The frame first (title, layout), then every bar below it.
            pMainWnd->WindowProc(WM_IDLEUPDATECMDUI, (WPARAM)TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, (WPARAM)TRUE, 0, TRUE, TRUE);
        }
    } else if (lCount == 1) {
        // Wrappers made by FromHandle die here, so such a pointer must not be kept beyond the
        // handling of a message.
        AfxDeleteTempMaps();
    }
    return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    CWnd* pMainWnd = m_pMainWnd;
    HWND hMain = pMainWnd ? pMainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(hMain, pMsg))
        return TRUE;
    // A window outside the main window's tree (a modeless box) still gets the
    // main window's accelerators.
    if (hMain && pMsg->hwnd) {
        // GetParent also returns the owner of a popup, so an owned box climbs to hMain, which the
        // walk above has already asked. Only windows with no link to it get the extra call.
        HWND hTop = pMsg->hwnd;
        while (HWND h = ::GetParent(hTop))
            hTop = h;
        if (hTop != hMain)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    HWND hOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : ::GetActiveWindow();
    if (hOwner) {
        while (HWND h = ::GetParent(hOwner))
            hOwner = h;
        // Puts the box over the dialog that is currently open, not behind it. A disabled or hidden
        // owner is exchanged for the active window.
        hOwner = ::GetLastActivePopup(hOwner);
        if (!::IsWindowEnabled(hOwner) || !::IsWindowVisible(hOwner))
            hOwner = ::GetActiveWindow();
    }
    // An icon is added only if the caller chose none.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return ::MessageBoxA(hOwner, lpszPrompt, m_pszAppName ? m_pszAppName : "", nType);
}

// ---- profile -----------------------------------------------------------------

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    return IniGetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    std::string value;
    // A null section or entry skips the lookup and yields the default.
    if (lpszSection && lpszEntry && IniReadString(lpszSection, lpszEntry, value, m_pszProfileName))
        return CString(value.c_str(), (int)value.size());
    return CString(lpszDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    // The longest value, "-2147483648", takes 11 characters and a terminator.
    char szT[16];
    wsprintfA(szT, "%d", nValue);
    return IniWritePrivateProfileString(lpszSection, lpszEntry, szT, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    return IniWritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

// ---- globals -----------------------------------------------------------------

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before InitApplicationState has run, m_hInstance is null and the handle of the executable is
    // returned instead.
    if (g_pApp && g_pApp->m_hInstance)
        return g_pApp->m_hInstance;
    return ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return g_hInstResource ? g_hInstResource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    g_hInstResource = hInstResource;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    // The application object must already have been constructed, typically as a global; without
    // one the program ends with -1.
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->InitApplicationState(hInstance, lpCmdLine, nCmdShow);
    int nReturn;
    BOOL bInit = FALSE;
    try {
        bInit = pApp->InitInstance();
    } catch (...) {
        bInit = FALSE;
    }
    if (!bInit) {
        // InitInstance may have created the main window before failing, so it is taken down before
        // the exit code is fetched.
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
            pApp->m_pMainWnd->DestroyWindow();
        nReturn = pApp->ExitInstance();
    } else {
        nReturn = pApp->Run();
    }
    return nReturn;
}
