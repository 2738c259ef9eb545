/*
 * Decides names, categories and the resulting proxy state from plain values, without touching a
 * window. The proxy list is only read, and pointers returned into it still belong to the list. The
 * state after the dialog starts as a copy of the current one, so whatever a branch does not set
 * stays as it was.
 */
#include "tools/core/ProxyDialogRules.h"

namespace {

bool HasRow(const std::vector<CString>& rows, const CString& strText)
{
    for (const CString& strRow : rows) {
        if (strRow.CompareNoCase(strText) == 0)
            return true;
    }
    return false;
}

// The category holding the address: the one the dialog names when it does,
// else the first proxy-server category that has it.
const CProxyCategory* HoldingCategory(const CProxyList& list, int nIndex, const CString& strAddress)
{
    // The named index is only a hint: it may be out of range, or the category may not hold the
    // address, and then the search below decides.
    const CProxyCategory* pNamed = list.GetAt(nIndex);
    if (pNamed && pNamed->IsServerCategory() && pNamed->FindItem(strAddress) >= 0)
        return pNamed;
    for (const CProxyCategory* pCategory : list.m_categories) {
        if (pCategory && pCategory->IsServerCategory() && pCategory->FindItem(strAddress) >= 0)
            return pCategory;
    }
    return nullptr;
}

} // namespace

CString NewProxyCategoryName(const std::vector<CString>& rows, const CString& strBase)
{
    CString strName = strBase;
    // With "New" and "new1" taken the result is "New2". The loop ends because the rows are finite.
    for (int n = 1; HasRow(rows, strName); n++)
        strName.Format("%s%d", (LPCTSTR)strBase, n);
    return strName;
}

CProxyCategory* ChosenServerCategory(const CProxyList& list, int nIndex, const CString& strTyped)
{
    int nServer = 0;
    for (CProxyCategory* pCategory : list.m_categories) {
        if (!pCategory || !pCategory->IsServerCategory())
            continue;
        // nServer counts the server categories passed so far, so nIndex is not a position in
        // m_categories.
        if (nIndex >= 0 ? nServer == nIndex : pCategory->m_strName == strTyped)
            return pCategory;
        nServer++;
    }
    return nullptr;
}

ProxyStateAfterDialog ProxyStateFromDialog(const ProxyState& current, const ProxyDialogResult& result,
                                           const CProxyList& list, const CString& strIEProxyName)
{
    ProxyStateAfterDialog after;
    after.state = current;
    if (current.strCurrentName == strIEProxyName) {
        // Both sides are reduced to true or false first, since two BOOLs may both be nonzero and
        // still differ.
        if ((result.bEnable != FALSE) != (current.bEnable != FALSE)) {
            after.state.bEnable = result.bEnable;
            after.bApply = true;
        }
        return after;
    }
    after.state.bEnable = result.bEnable;
    after.state.strCurrent = result.strProxy;
    after.state.strCurrent.Trim();
    after.bNameFromAddress = true;
    // The lookup needs the trimmed address, because FindItem compares exactly.
    if (const CProxyCategory* pCategory = HoldingCategory(list, result.nProxyCategory, after.state.strCurrent))
        after.state.strByPass = pCategory->m_strByPass;
    // "10.*" becomes "10.* <local>", and an empty list becomes "<local>" without a leading blank.
    if (after.state.strByPass.Find("<local>") < 0)
        after.state.strByPass += after.state.strByPass.IsEmpty() ? "<local>" : " <local>";
    after.bApply = true;
    return after;
}
