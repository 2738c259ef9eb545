// Running out of memory on demand: while armed, allocations of the arming
// thread above a size throw std::bad_alloc, as they would when memory runs
// out in the middle of a large answer. The test executable's operator new.
#pragma once

#include <cstddef>

// 0 disarms.
void FailAllocationsAbove(size_t nBytes);
