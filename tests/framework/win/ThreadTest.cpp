// Worker threads: results, own copies of data, handles that do not leak.
#include "win/Thread.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

// Reads through the caller's pointer while the worker runs, so the variable has to live until the
// thread has ended.
UINT Double(LPVOID pParam)
{
    return *static_cast<UINT*>(pParam) * 2;
}

// The caller deletes the object: set while the thread is still suspended.
CWinThread* Keep(CWinThread* pThread)
{
    if (pThread)
        pThread->m_bAutoDelete = FALSE;
    return pThread;
}

// Waits at most five seconds, so a hanging worker fails the test and does not block it.
// STILL_ACTIVE as the start value keeps a failed query from looking like a result.
DWORD WaitAndGetExitCode(HANDLE hThread)
{
    EXPECT_EQ(::WaitForSingleObject(hThread, 5000), WAIT_OBJECT_0);
    DWORD dwExitCode = STILL_ACTIVE;
    EXPECT_TRUE(::GetExitCodeThread(hThread, &dwExitCode));
    return dwExitCode;
}

TEST(ThreadTest, APlainProcsResultIsTheThreadsExitCode)
{
    UINT nParam = 21;
    CWinThread* pThread =
        Keep(AfxBeginThread(Double, &nParam, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(pThread, nullptr);
    EXPECT_NE(pThread->m_nThreadID, 0u);
    EXPECT_EQ(pThread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // ResumeThread returns the previous suspend count, and 1 means that this call started the
    // thread.
    EXPECT_EQ(pThread->ResumeThread(), 1u) << "it waited, suspended";
    EXPECT_EQ(WaitAndGetExitCode(pThread->m_hThread), 42u);
    delete pThread;
}

TEST(ThreadTest, ACallableWorksOnItsOwnCopyOfTheData)
{
    std::vector<int> list = {1, 2, 3};
    HANDLE hChanged = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CWinThread* pThread = Keep(AfxBeginThread(
        [copy = list, hChanged]() {
            ::WaitForSingleObject(hChanged, 5000);
            return (UINT)std::accumulate(copy.begin(), copy.end(), 0);
        },
        THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(pThread, nullptr);
    pThread->ResumeThread();
    // The main thread changes its list while the worker runs.
    list.assign(1000, 7);
    ::SetEvent(hChanged);
    // The event holds the worker back until the list has been overwritten. The copy gives 1 + 2 +
    // 3 = 6, while a shared list would give 1000 * 7 = 7000.
    EXPECT_EQ(WaitAndGetExitCode(pThread->m_hThread), 6u);
    delete pThread;
    ::CloseHandle(hChanged);
}

TEST(ThreadTest, AnAutoDeleteThreadClosesItsHandleWhenItEnds)
{
    CWinThread* pThread = AfxBeginThread([]() -> UINT { return 5; }, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(pThread, nullptr);
    ASSERT_TRUE(pThread->m_bAutoDelete) << "the default";
    HANDLE hOwn = pThread->m_hThread;
    HANDLE hWatch = nullptr;
    // The duplicate has to be made while the thread is still suspended. It keeps the exit code
    // readable after the thread object has closed its own handle.
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), hOwn, ::GetCurrentProcess(), &hWatch, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS));
    pThread->ResumeThread();  // pThread may be gone from here on
    EXPECT_EQ(WaitAndGetExitCode(hWatch), 5u);
    DWORD dwFlags = 0;
    EXPECT_FALSE(::GetHandleInformation(hOwn, &dwFlags)) << "the thread's own handle was closed";
    ::CloseHandle(hWatch);
}

TEST(ThreadTest, AnExceptionStaysInsideTheWorker)
{
    CWinThread* pThread = Keep(AfxBeginThread(
        []() -> UINT { throw std::runtime_error("worker failed"); }, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(pThread, nullptr);
    pThread->ResumeThread();
    // An exception that leaves the callable ends the thread with exit code 0, and the test process
    // goes on.
    EXPECT_EQ(WaitAndGetExitCode(pThread->m_hThread), 0u);
    delete pThread;
}

} // namespace
