// The record of calls that named stubs of features still to come keep, so
// that tests can see what reached them.
#include "pages/StubCalls.h"

std::vector<std::string> g_stubCalls;

void RecordStubCall(const char* pszName, const CString& strArg1, const CString& strArg2)
{
    std::string line = std::string(pszName) + "(" + (LPCTSTR)strArg1;
    if (!strArg2.IsEmpty())
        line += std::string(", ") + (LPCTSTR)strArg2;
    g_stubCalls.push_back(line + ")");
}
