// Features still to come that the drag actions hand their work to: each is
// a named stub that does nothing but note its call here, in order, so that
// what reaches them can be seen.
#pragma once

#include "base/CString.h"

#include <string>
#include <vector>

// "Name(argument, argument)" per call.
extern std::vector<std::string> g_stubCalls;
void RecordStubCall(const char* pszName, const CString& strArg1 = CString(), const CString& strArg2 = CString());
