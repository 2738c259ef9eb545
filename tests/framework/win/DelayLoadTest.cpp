// A function bound on first use: called through its thunk, it gives the
// system function's answer; when its DLL or the function is missing, the
// call fails with the failure value and the system's error, and nothing
// crashes.
#include "win/DelayLoad.h"

#include <gtest/gtest.h>

namespace {

CDelayLoadedLibrary g_kernel32("kernel32.dll");
CDelayLoadedLibrary g_missing("kv-no-such-library.dll");

constexpr char kGetCurrentProcessId[] = "GetCurrentProcessId";
constexpr char kNoSuchFunction[] = "KvNoSuchFunction";
constexpr DWORD kFailed = 0xFFFFFFFFu;

using GetCurrentProcessIdThunk = DelayLoadSignature<decltype(&::GetCurrentProcessId)>;

TEST(DelayLoadTest, APresentFunctionAnswersAsTheSystemDoes)
{
    DWORD dwThroughThunk = GetCurrentProcessIdThunk::Call<g_kernel32, kGetCurrentProcessId, kFailed>();
    EXPECT_EQ(dwThroughThunk, ::GetCurrentProcessId());
    // A second call takes the function found by the first.
    EXPECT_EQ((GetCurrentProcessIdThunk::Call<g_kernel32, kGetCurrentProcessId, kFailed>()), ::GetCurrentProcessId());
}

TEST(DelayLoadTest, AMissingLibraryOrFunctionFailsTheCallWithTheSystemsError)
{
    struct Case {
        CDelayLoadedLibrary* pLibrary;
        const char* pszProc;
        DWORD dwError;
    };
    const Case cases[] = {
        {&g_missing, kGetCurrentProcessId, ERROR_MOD_NOT_FOUND},
        {&g_kernel32, kNoSuchFunction, ERROR_PROC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszProc);
        ::SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.pLibrary->GetProc(c.pszProc), nullptr);
        EXPECT_EQ(::GetLastError(), c.dwError);
    }
    // Through the thunks: the failure value, each time it is called.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ((GetCurrentProcessIdThunk::Call<g_missing, kGetCurrentProcessId, kFailed>()), kFailed);
        EXPECT_EQ((GetCurrentProcessIdThunk::Call<g_kernel32, kNoSuchFunction, kFailed>()), kFailed);
    }
}

} // namespace
