// Named stubs of the group dialogs until their windows exist; each records
// its call (pages/StubCalls.h).
#include "favorites/GroupDialogs.h"

#include "pages/StubCalls.h"

INT_PTR (*CGroupUrlDlg::s_pfnAnswer)(CGroupUrlDlg& dlg) = nullptr;

namespace {

bool IsBlank(const CString& str)
{
    CString strTrimmed = str;
    strTrimmed.TrimLeft();
    return strTrimmed.IsEmpty();
}

} // namespace

INT_PTR CGroupUrlDlg::DoModal()
{
    RecordStubCall("CGroupUrlDlg", m_strName, m_strUrl);
    if (s_pfnAnswer)
        return s_pfnAnswer(*this);
    if (IsBlank(m_strUrl) || (m_bNameRequired && IsBlank(m_strName)))
        return IDCANCEL;
    return IDOK;
}

INT_PTR CGroupDlg::DoModal()
{
    RecordStubCall("CGroupDlg");
    return IDCANCEL;
}

INT_PTR CGroupSelectDlg::DoModal()
{
    RecordStubCall("CGroupSelectDlg");
    return IDCANCEL;
}
