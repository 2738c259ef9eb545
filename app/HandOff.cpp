// Handing a command-line address to the copy of the program that runs
// first: the later copy's side (CPellbrookApp::HandOffToFirstInstance) and
// the first copy's (CMainFrame::OnOpenSharedUrl). The address travels in a
// named block of shared memory, guarded by a named mutex, announced by
// WM_OPEN_SHARED_URL.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/PellbrookApp.h"
#include "app/core/HandOffRules.h"
#include "app/core/StartupRules.h"

namespace {

// The first top-level window, in Z order, that carries the program's property.
HWND FindHandOffTarget(LPCTSTR lpszProperty)
{
    for (HWND hWnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hWnd; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
        if (::GetPropA(hWnd, lpszProperty))
            return hWnd;
    }
    return nullptr;
}

// The texts of these boxes are the program's own, untranslated: they come
// before or beside anything the language file governs.
void PlainBox(HWND hWndOwner, LPCTSTR lpszText)
{
    ::MessageBoxA(hWndOwner, lpszText, AfxGetApp()->m_pszAppName, MB_OK);
}

void BringForward(HWND hTarget)
{
    HWND hPopup = ::GetLastActivePopup(hTarget);
    switch (ChooseBringForward(::IsWindowVisible(hTarget) != FALSE, ::IsIconic(hTarget) != FALSE, hPopup != hTarget)) {
    case BringForwardWay::HotKey:
        // Posted: a first copy that does not answer holds no later one.
        ::PostMessageA(hTarget, WM_HOTKEY, 0, 0);
        break;
    case BringForwardWay::RestoreAndForeground:
        ::ShowWindowAsync(hTarget, SW_RESTORE);
        [[fallthrough]];
    case BringForwardWay::Foreground:
        ::SetForegroundWindow(hPopup);
        break;
    }
}

// TRUE when the first copy took the argument; it then opens it and comes
// forward itself. The mutex keeps the block to one sender until then.
BOOL SendArgument(HWND hTarget, const CString& strArgument)
{
    HANDLE hMutex = ::CreateMutexA(nullptr, FALSE, kHandOffMutexName);
    if (!hMutex)
        return FALSE;
    DWORD dwWait = ::WaitForSingleObject(hMutex, kMutexWaitMs);
    if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
        ::CloseHandle(hMutex);
        return FALSE;
    }
    BOOL bTaken = FALSE;
    LPCTSTR lpszFailure = nullptr;
    HANDLE hMap = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)kSharedBlockSize,
                                       kSharedBlockName);
    if (!hMap) {
        lpszFailure = "App:Fail to create share memory!";
    } else {
        auto* pBlock = static_cast<char*>(::MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, kSharedBlockSize));
        if (!pBlock) {
            lpszFailure = "App:MapViewOfFile Fail";
        } else {
            WriteSharedArgument(pBlock, kSharedBlockSize, strArgument);
            DWORD_PTR dwResult = 0;
            bTaken = ::SendMessageTimeoutA(hTarget, WM_OPEN_SHARED_URL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                           kSendWaitMs, &dwResult) != 0;
            ::UnmapViewOfFile(pBlock);
        }
        ::CloseHandle(hMap);
    }
    ::ReleaseMutex(hMutex);
    ::CloseHandle(hMutex);
    // Told once the mutex is free, so that other senders need not wait for the user.
    if (lpszFailure)
        PlainBox(nullptr, lpszFailure);
    return bTaken;
}

} // namespace

BOOL CPellbrookApp::HandOffToFirstInstance(const CCommandLineInfo& cmdInfo)
{
    const CString& strArgument = cmdInfo.m_strFileName;
    HandOffContext context{};
    context.bFirstInstance = m_bFirstInstance != FALSE;
    context.bHasArgument = cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew && !strArgument.IsEmpty();
    context.bOpenCommand = cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen;
    context.bForbidMult = g_bForbidMult != FALSE;
    context.bArgumentTooLong = strArgument.GetLength() > kMaxHandOffBytes;
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        HWND hTarget = FindHandOffTarget(m_pszAppName);
        context.bTargetFound = hTarget != nullptr;
        context.bTargetShown = hTarget && ::IsWindowVisible(hTarget) && !::IsIconic(hTarget);
        context.bTargetModal = hTarget && ::GetLastActivePopup(hTarget) != hTarget;
        context.bWaitedForTarget = ::GetTickCount() - dwStart >= kTargetWaitMs;
        HandOffAction action = ChooseHandOff(context);
        if (action == HandOffAction::StartUp)
            return TRUE;
        if (action == HandOffAction::WaitForTarget) {
            // A first copy still starting has no window yet.
            ::Sleep(50);
            continue;
        }
        if (m_hInstanceSemaphore) {
            ::CloseHandle(m_hInstanceSemaphore);
            m_hInstanceSemaphore = nullptr;
        }
        if (!hTarget)
            return FALSE;
        // The first copy may bring its own window to the front.
        DWORD dwProcess = 0;
        ::GetWindowThreadProcessId(hTarget, &dwProcess);
        ::AllowSetForegroundWindow(dwProcess);
        switch (action) {
        case HandOffAction::HandOff:
            if (SendArgument(hTarget, strArgument)) {
                // A hidden or minimized first copy shows itself once the
                // page is open; a shown one is brought to the front from
                // here too, by the process the user just started.
                if (::IsWindowVisible(hTarget) && !::IsIconic(hTarget))
                    ::SetForegroundWindow(::GetLastActivePopup(hTarget));
                return FALSE;
            }
            break;
        case HandOffAction::RefuseTooLong:
            // Cut, it would open another address than the one asked for.
            PlainBox(nullptr, "App:The address is longer than 2559 bytes and cannot be handed to the running copy!");
            break;
        default:
            break;
        }
        BringForward(hTarget);
        return FALSE;
    }
}

BOOL(WINAPI* CMainFrame::s_pfnReplyMessage)(LRESULT lResult) = ::ReplyMessage;

LRESULT CMainFrame::OnOpenSharedUrl(WPARAM, LPARAM)
{
    CString strArgument;
    LPCTSTR lpszFailure = nullptr;
    HANDLE hMap = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)kSharedBlockSize,
                                       kSharedBlockName);
    if (!hMap) {
        lpszFailure = "Fail to create share memory!";
    } else {
        auto* pBlock = static_cast<char*>(::MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, kSharedBlockSize));
        if (!pBlock) {
            lpszFailure = "MapViewOfFile Fail";
        } else {
            // Any process may have written the block: a text without its NUL is none.
            ReadSharedArgument(pBlock, kSharedBlockSize, strArgument);
            // Taken: a message that arrives after its sender gave up finds nothing.
            pBlock[0] = '\0';
            ::UnmapViewOfFile(pBlock);
        }
        ::CloseHandle(hMap);
    }
    // The sender may go now: the page opens outside its call, where COM
    // calls out of this thread are allowed, and a slow page holds no sender.
    if (::InSendMessage())
        s_pfnReplyMessage(0);
    if (lpszFailure)
        PlainBox(m_hWnd, lpszFailure);

    CString strUrl = strArgument.IsEmpty() ? CString() : ResolveStartArgument(strArgument);
    if (!strUrl.IsEmpty())
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, TRUE);
    // Shown after the page opened: a hidden window comes back with the new
    // page in front, and asks for a password only when it shows a protected one.
    if (!IsWindowVisible() || IsIconic())
        OnHotKey(0, 0);
    else
        SetForegroundWindow();
    return 0;
}
