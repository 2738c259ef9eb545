// Runs the thread's messages until a condition holds, with a deadline, so
// that no test waiting for a window or a load can hang.
#pragma once

#include <windows.h>

#include <functional>

// TRUE as soon as done() holds; FALSE when timeoutMs ran out first.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
