// What the end-to-end tests read and do to the running program's windows
// from outside: its settings without questions, window texts, the page
// windows, the tab bar and menu pop-ups, and a click once a window holds
// still.
#pragma once

#include "e2e/ProgramFolder.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

// The language dialog a first run shows before the main window, answered
// with OK (the built-in texts); false when it did not show in time.
inline bool AnswerLanguageDialog(const ProgramFolder::Process& process, DWORD dwTimeoutMs = 30000)
{
    HWND hDlg = nullptr;
    if (!ProgramFolder::WaitUntil([&] { return (hDlg = ProgramFolder::FindDialog(process.dwProcessId, "Select Language")) != nullptr; },
                                  dwTimeoutMs))
        return false;
    return ::PostMessageA(hDlg, WM_COMMAND, IDOK, 0) != FALSE;
}

// No question at start or close (the exit questions are on by default), and
// no monitor window (on by default) on top of what a test clicks. Tests
// append [Settings] keys: that section comes last.
inline constexpr char kQuietSettings[] =
    "[Monitor]\r\nShowMonitor=0\r\n[Settings]\r\nUseLngFile=0\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\n";

// Asked of the window itself, so that a control of the program gives its
// text too (GetWindowText gives only captions across processes).
inline std::string WindowText(HWND hWnd)
{
    char sz[1024] = "";
    ::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof(sz), (LPARAM)sz, SMTO_ABORTIFHUNG, 5000, nullptr);
    return sz;
}

// The page windows of a main window: the MDI client's children.
inline std::vector<HWND> PageWindows(HWND hMain, bool bVisibleOnly = false)
{
    std::vector<HWND> pages;
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    for (HWND h = hClient ? ::GetWindow(hClient, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!bVisibleOnly || (::GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE))
            pages.push_back(h);
    }
    return pages;
}

// The first window of this class below a parent, at any depth.
inline HWND FindChildOfClass(HWND hParent, const char* pszClass)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64];
        if (::GetClassNameA(h, szClass, sizeof(szClass)) && lstrcmpiA(szClass, pszClass) == 0)
            return h;
        if (HWND hFound = FindChildOfClass(h, pszClass))
            return hFound;
    }
    return nullptr;
}

// The edit field of the search bar's combo box.
inline HWND SearchEdit(HWND hMain)
{
    const int kSearchComboId = 0xE803;
    for (HWND h = ::GetWindow(hMain, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64];
        if (::GetClassNameA(h, szClass, sizeof(szClass)) && lstrcmpiA(szClass, WC_COMBOBOXEXA) == 0 &&
            ::GetDlgCtrlID(h) == kSearchComboId)
            return (HWND)::SendMessageA(h, CBEM_GETEDITCONTROL, 0, 0);
        if (HWND hFound = SearchEdit(h))
            return hFound;
    }
    return nullptr;
}

// A visible menu pop-up of the process.
inline bool PopupOpen(DWORD dwProcessId)
{
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        DWORD dwOwner = 0;
        ::GetWindowThreadProcessId(h, &dwOwner);
        if (dwOwner == dwProcessId && ::IsWindowVisible(h))
            return true;
    }
    return false;
}

// A buffer in the program's memory for the messages that take a pointer.
class RemoteBuffer {
public:
    RemoteBuffer(DWORD dwProcessId)
    {
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
        if (m_hProcess)
            m_p = ::VirtualAllocEx(m_hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (m_p)
            ::VirtualFreeEx(m_hProcess, m_p, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    LPARAM Address() const { return (LPARAM)m_p; }
    template <class T>
    T Read() const
    {
        T value = {};
        ::ReadProcessMemory(m_hProcess, m_p, &value, sizeof(value), nullptr);
        return value;
    }
    std::string ReadText() const
    {
        char sz[256] = "";
        ::ReadProcessMemory(m_hProcess, m_p, sz, sizeof(sz) - 1, nullptr);
        return sz;
    }

private:
    HANDLE m_hProcess = nullptr;
    void* m_p = nullptr;
};

// The tab bar of another process, read through memory of that process.
class RemoteTabs {
public:
    RemoteTabs(DWORD dwProcessId, HWND hMain)
    {
        m_hTabs = FindChildOfClass(hMain, WC_TABCONTROLA);
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
        if (m_hProcess)
            m_pRemote = ::VirtualAllocEx(m_hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteTabs()
    {
        if (m_pRemote)
            ::VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    RemoteTabs(const RemoteTabs&) = delete;
    RemoteTabs& operator=(const RemoteTabs&) = delete;

    bool Ready() const { return m_hTabs && m_pRemote; }
    int Count() const { return (int)::SendMessageA(m_hTabs, TCM_GETITEMCOUNT, 0, 0); }
    int Selected() const { return (int)::SendMessageA(m_hTabs, TCM_GETCURSEL, 0, 0); }
    std::string Text(int nTab) const
    {
        char* pText = (char*)m_pRemote + 1024;
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = pText;
        item.cchTextMax = 512;
        ::WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
        if (!::SendMessageA(m_hTabs, TCM_GETITEMA, (WPARAM)nTab, (LPARAM)m_pRemote))
            return "<none>";
        char sz[512] = "";
        ::ReadProcessMemory(m_hProcess, pText, sz, sizeof(sz) - 1, nullptr);
        return sz;
    }
    // Every tab's text in order; none when the tab bar cannot be read.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int i = 0, n = Ready() ? Count() : 0; i < n; i++)
            texts.push_back(Text(i));
        return texts;
    }
    // The tab's image: -1 once its page finished loading in front.
    int Image(int nTab) const
    {
        TCITEMA item = {};
        item.mask = TCIF_IMAGE;
        item.iImage = -2;
        ::WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
        if (!::SendMessageA(m_hTabs, TCM_GETITEMA, (WPARAM)nTab, (LPARAM)m_pRemote))
            return -2;
        ::ReadProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
        return item.iImage;
    }
    // The centre of a tab in the tab bar's client coordinates.
    POINT Centre(int nTab) const
    {
        RECT rc = {};
        ::SendMessageA(m_hTabs, TCM_GETITEMRECT, (WPARAM)nTab, (LPARAM)m_pRemote);
        ::ReadProcessMemory(m_hProcess, m_pRemote, &rc, sizeof(rc), nullptr);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    HWND Window() const { return m_hTabs; }

private:
    HWND m_hTabs = nullptr;
    HANDLE m_hProcess = nullptr;
    void* m_pRemote = nullptr;
};

inline HWND ActivePage(HWND hMain)
{
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    return hClient ? (HWND)::SendMessageA(hClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

// Puts the pointer in the screen's bottom right corner, before a menu is
// opened by keys: the menu takes the item under a resting pointer as its
// selection, and an earlier click may have left the pointer where it opens.
inline void ParkPointer()
{
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

// Makes the main window the foreground window, for keys sent as input;
// false when it did not come in time.
inline bool BringToForeground(HWND hMain, DWORD dwTimeoutMs = 5000)
{
    return ProgramFolder::WaitUntil([&] {
        ::SetForegroundWindow(hMain);
        return ::GetForegroundWindow() == hMain;
    }, dwTimeoutMs);
}

// A left click, or a double click, at a client point of a window of the
// program, once that window has stopped moving (the main window maximizes
// after it shows), with the program kept above other programs' windows.
// TRUE when the point showed the target window.
inline bool ClickAt(HWND hMain, HWND hTarget, POINT ptClient, bool bDouble = false)
{
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hMain);
    RECT rcLast = {};
    int nStable = 0;
    POINT pt = {};
    bool bOver = ProgramFolder::WaitUntil([&] {
        RECT rc;
        ::GetWindowRect(hTarget, &rc);
        nStable = ::EqualRect(&rc, &rcLast) ? nStable + 1 : 0;
        rcLast = rc;
        pt = ptClient;
        ::ClientToScreen(hTarget, &pt);
        if (nStable < 3 || ::WindowFromPoint(pt) != hTarget) {
            ::Sleep(100);
            return false;
        }
        return true;
    }, 10000);
    ::SetCursorPos(pt.x, pt.y);
    INPUT inputs[4] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = inputs[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(bDouble ? 4 : 2, inputs, sizeof(INPUT));
    return bOver;
}

inline constexpr int kAddressComboId = 0xE801;

inline HWND FindAddressCombo(HWND hParent)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64];
        if (::GetClassNameA(h, szClass, sizeof(szClass)) && lstrcmpiA(szClass, WC_COMBOBOXEXA) == 0 &&
            ::GetDlgCtrlID(h) == kAddressComboId)
            return h;
        if (HWND hFound = FindAddressCombo(h))
            return hFound;
    }
    return nullptr;
}

// The address combo of another process, its items read through that process's memory.
class RemoteAddressBox {
public:
    RemoteAddressBox(DWORD dwProcessId, HWND hMain)
    {
        m_hCombo = FindAddressCombo(hMain);
        m_hEdit = m_hCombo ? (HWND)::SendMessageA(m_hCombo, CBEM_GETEDITCONTROL, 0, 0) : nullptr;
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
        if (m_hProcess)
            m_pRemote = ::VirtualAllocEx(m_hProcess, nullptr, 8192, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteAddressBox()
    {
        if (m_pRemote)
            ::VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    bool Ready() const { return m_hEdit && m_pRemote; }
    std::string EditText() const { return WindowText(m_hEdit); }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        int n = (int)::SendMessageA(m_hCombo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char* pText = (char*)m_pRemote + 1024;
            COMBOBOXEXITEMA item = {};
            item.mask = CBEIF_TEXT;
            item.iItem = i;
            item.pszText = pText;
            item.cchTextMax = 4096;
            ::WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
            ::SendMessageA(m_hCombo, CBEM_GETITEMA, 0, (LPARAM)m_pRemote);
            char sz[4096] = "";
            ::ReadProcessMemory(m_hProcess, pText, sz, sizeof(sz) - 1, nullptr);
            items.push_back(sz);
        }
        return items;
    }
    // Types the text and presses Enter, through the program's message loop.
    void Enter(const std::string& text) const
    {
        ::SendMessageA(m_hEdit, WM_SETTEXT, 0, (LPARAM)text.c_str());
        ::PostMessageA(m_hEdit, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageA(m_hEdit, WM_KEYUP, VK_RETURN, 0xC0000001);
    }

private:
    HWND m_hCombo = nullptr;
    HWND m_hEdit = nullptr;
    HANDLE m_hProcess = nullptr;
    void* m_pRemote = nullptr;
};

// A button's rectangle in another process's toolbar.
inline RECT RemoteButtonRect(DWORD dwProcessId, HWND hToolBar, int nButton)
{
    RECT rc = {};
    HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    if (!hProcess)
        return rc;
    void* pRemote = ::VirtualAllocEx(hProcess, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (pRemote && ::SendMessageA(hToolBar, TB_GETITEMRECT, (WPARAM)nButton, (LPARAM)pRemote))
        ::ReadProcessMemory(hProcess, pRemote, &rc, sizeof(rc), nullptr);
    if (pRemote)
        ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    ::CloseHandle(hProcess);
    return rc;
}
