// ToolProbe: a small program that tests start as an external tool. It
// appends to a file beside itself, named as itself with ".log" for ".exe"
// (so copies under other names write other files):
//   "start"            when it starts
//   "arg<i> <text>"    each argument as the system's parser reads it, 0 first
//   "cwd <folder>"     its working folder
//   "close"            when its window receives WM_CLOSE
//   "ping"             when its window receives WM_APP (a test posts it
//                      after anything it expects not to arrive)
// It shows one top-level window (class "KorvaloToolProbe") and ends when
// that window closes.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring g_log;

void Append(const std::wstring& line)
{
    HANDLE h = ::CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::wstring text = line + L"\n";
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    ::CloseHandle(h);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        Append(L"close");
        ::DestroyWindow(hWnd);
        return 0;
    case WM_APP:
        Append(L"ping");
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow)
{
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    g_log.assign(self, n);
    size_t dot = g_log.rfind(L'.');
    if (dot != std::wstring::npos && dot > g_log.rfind(L'\\'))
        g_log.resize(dot);
    g_log += L".log";

    Append(L"start");
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    for (int i = 0; argv && i < argc; i++)
        Append(L"arg" + std::to_wstring(i) + L" " + argv[i]);
    if (argv)
        ::LocalFree(argv);
    wchar_t cwd[MAX_PATH];
    DWORD nCwd = ::GetCurrentDirectoryW(MAX_PATH, cwd);
    Append(L"cwd " + std::wstring(cwd, nCwd));

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = L"KorvaloToolProbe";
    ::RegisterClassW(&wc);
    HWND hWnd = ::CreateWindowW(L"KorvaloToolProbe", L"ToolProbe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                200, 100, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return 1;
    ::ShowWindow(hWnd, nCmdShow);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
