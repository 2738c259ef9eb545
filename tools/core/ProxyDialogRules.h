// What the proxy dialogs and their commands decide without a window: the
// name of a new category, the category an export or import means, and the
// proxy state the Set Proxy dialog leaves behind.
#pragma once

#include "base/CString.h"
#include "tools/core/ProxyList.h"
#include "tools/core/ProxyMenuRules.h"

#include <vector>

// strBase, else strBase1, strBase2, ...: the first that no row has, rows
// compared without regard to case as the list control finds them.
CString NewProxyCategoryName(const std::vector<CString>& rows, const CString& strBase);

// The proxy-server category at nIndex counting proxy-server categories
// only, or for nIndex -1 (a typed name) the first one named exactly
// strTyped; NULL when none.
CProxyCategory* ChosenServerCategory(const CProxyList& list, int nIndex, const CString& strTyped);

// What the Set Proxy dialog ended with.
struct ProxyDialogResult {
    BOOL bEnable = FALSE;
    CString strProxy;
    // The category the dialog says holds strProxy, in the list it edited.
    int nProxyCategory = -1;
};

struct ProxyStateAfterDialog {
    ProxyState state;
    // The name is to be looked up from the new address.
    bool bNameFromAddress = false;
    bool bApply = false;
};

// The state after OK. With the browser's own proxy in use (strIEProxyName)
// only a changed enable check counts; otherwise the dialog's proxy, trimmed
// (addresses are looked up exactly), with the by-pass list of the
// proxy-server category holding it, "<local>" always among them; a proxy no
// category holds keeps the by-pass list in use.
ProxyStateAfterDialog ProxyStateFromDialog(const ProxyState& current, const ProxyDialogResult& result,
                                           const CProxyList& list, const CString& strIEProxyName);
