// The proxy the built-in engine sends its http and https requests through,
// handed over by the program whenever its proxy state changes. The system
// control takes the process's Internet option instead.
#pragma once

#include "base/CString.h"

// An empty server means direct. strByPass is the system's by-pass list
// (entries separated by blanks or ';', "<local>" for names without a dot).
// Requests started afterwards take it; callable from any thread.
void SetPageEngineProxy(const CString& strServer, const CString& strByPass);
