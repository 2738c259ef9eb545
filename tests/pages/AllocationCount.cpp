#include "pages/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long long tl_nBalance = 0;
} // namespace

long long AllocationBalance()
{
    return tl_nBalance;
}

// Kept apart from the tests so that no caller sees the pair inlined.
void* operator new(size_t n)
{
    if (void* p = malloc(n ? n : 1)) {
        tl_nBalance++;
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p)
        tl_nBalance--;
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    if (p)
        tl_nBalance--;
    free(p);
}
