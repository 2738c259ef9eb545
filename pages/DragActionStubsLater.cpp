// Named stubs of the features the drag actions call that are not in the
// program yet: the collector. Each records its call and does
// nothing else.
#include "app/MainFrm.h"

#include "pages/StubCalls.h"

std::vector<std::string> g_stubCalls;

void RecordStubCall(const char* pszName, const CString& strArg1, const CString& strArg2)
{
    std::string line = std::string(pszName) + "(" + (LPCTSTR)strArg1;
    if (!strArg2.IsEmpty())
        line += std::string(", ") + (LPCTSTR)strArg2;
    g_stubCalls.push_back(line + ")");
}

void CMainFrame::AddCollectorLine(CString strText, int nKind)
{
    CString strKind;
    strKind.Format("%d", nKind);
    RecordStubCall("AddCollectorLine", strText, strKind);
}

