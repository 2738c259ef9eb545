#include "FailingAllocations.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_nFailAbove{0};
std::atomic<DWORD> g_nFailThread{0};
}  // namespace

void FailAllocationsAbove(size_t nBytes)
{
    g_nFailThread = GetCurrentThreadId();
    g_nFailAbove = nBytes;
}

// Kept apart from the tests so that no caller sees the pair inlined.
void* operator new(size_t n)
{
    size_t limit = g_nFailAbove.load();
    if (limit && n > limit && GetCurrentThreadId() == g_nFailThread.load())
        throw std::bad_alloc();
    if (void* p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    free(p);
}
