// Worker threads.
#pragma once

#include "win/CmdTarget.h"

#include <functional>

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    // fnWorker runs on the thread CreateThread starts; its result is the exit code.
    explicit CWinThread(std::function<UINT()> fnWorker);
    ~CWinThread() override;  // closes m_hThread
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // TRUE: the object deletes itself, closing the handle, when the thread
    // ends. Change it only while the thread is still suspended.
    BOOL m_bAutoDelete = TRUE;

    // Starts the thread (suspended with CREATE_SUSPENDED). An auto-delete
    // object is gone once the thread ends, so start it suspended when the
    // caller still needs the object afterwards.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

    operator HANDLE() const { return m_hThread; }
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }

private:
    static unsigned __stdcall ThreadEntry(void* pThread);
    std::function<UINT()> m_fnWorker;
};

// Starts pfnThreadProc(pParam) on a new thread; its return value is the
// thread's exit code. With CREATE_SUSPENDED the thread waits for
// ResumeThread. The returned object of an auto-delete thread (the default)
// is valid only until the thread ends: read m_hThread and m_nThreadID while
// it is suspended, or set m_bAutoDelete to FALSE then, wait on m_hThread and
// delete the object yourself. NULL when no thread could be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// The same with a callable, moved into the thread. A worker must not read
// data the main thread may change while it runs: capture by value what it
// needs (its own copy of a list, a path, the settings to write) rather than
// a pointer or reference to the main thread's objects.
CWinThread* AfxBeginThread(std::function<UINT()> fnWorker, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
