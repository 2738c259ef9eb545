// The proxy dialogs' commands: Set Proxy, and importing proxies from a text
// file into a proxy-server category or exporting one to a file.
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "tools/ProxyDlg.h"
#include "tools/core/ProxyDialogRules.h"
#include "tools/core/ProxyTextFile.h"
#include "win/CommonDialogs.h"

#include <string>

namespace {

CString LngText(UINT nID)
{
    CString strText;
    LoadLngString(strText, nID);
    return strText;
}

// FALSE covers a cancelled dialog as well as an empty path, so callers treat both as no choice.
// Only saving asks before an existing file is replaced.
BOOL SystemChooseProxyFile(BOOL bOpen, CWnd* pOwner, CString& strPath)
{
    CString strFilter;
    LoadLngString(strFilter, IDS_TEXT_FILE_FILTER);
    DWORD dwFlags = OFN_HIDEREADONLY | (bOpen ? 0 : OFN_OVERWRITEPROMPT);
    CFileDialog dlg(bOpen, "txt", nullptr, dwFlags, strFilter, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return !strPath.IsEmpty();
}

CString SystemReason(DWORD dwError)
{
    char* pszText = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store the address of its own buffer in
    // pszText, hence the cast, and LocalFree must release it. Inserts are ignored because no
    // arguments are passed for them.
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, dwError, 0, (LPSTR)&pszText, 0, nullptr);
    CString strReason;
    if (n && pszText)
        strReason = CString(pszText, (int)n);
    if (pszText)
        ::LocalFree(pszText);
    // System texts end in a line break. If nothing is left, the number stands in: code 5 without a
    // text gives "Error 5."
    strReason.TrimRight();
    if (strReason.IsEmpty())
        strReason.Format("Error %lu.", (unsigned long)dwError);
    return strReason;
}

// The file, its path and the system's reason: the user learns why nothing happened.
void TellFileFailed(UINT nFormat, const CString& strPath, DWORD dwError)
{
    // The language text must hold two %s places, the path first and the reason second; Format does
    // not check them.
    CString strFormat;
    LoadLngString(strFormat, nFormat);
    CString strText;
    strText.Format(strFormat, (LPCTSTR)strPath, (LPCTSTR)SystemReason(dwError));
    MessageBoxText(strText, MB_OK | MB_ICONWARNING);
}

bool ReadWholeFile(const CString& strPath, std::string& text, DWORD& dwError)
{
    HANDLE hFile = ::CreateFileA(strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        dwError = ::GetLastError();
        return false;
    }
    text.clear();
    char buffer[65536];
    DWORD dwRead = 0;
    bool bOk = true;
    // A successful read of zero bytes is the end of the file. A failed read ends the loop with bOk
    // false, and text then holds only part of the file. The error code is fetched before
    // CloseHandle, which may replace it.
    while ((bOk = ::ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) != FALSE) && dwRead > 0)
        text.append(buffer, dwRead);
    if (!bOk)
        dwError = ::GetLastError();
    ::CloseHandle(hFile);
    return bOk;
}

bool WriteWholeFile(const CString& strPath, const std::string& text, DWORD& dwError)
{
    HANDLE hFile = ::CreateFileA(strPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        dwError = ::GetLastError();
        return false;
    }
    DWORD dwWritten = 0;
    // An empty text succeeds and leaves an empty file, since CREATE_ALWAYS has already cut an
    // existing one to nothing. Writing fewer bytes than asked counts as a failure.
    bool bOk = text.empty() ||
               (::WriteFile(hFile, text.data(), (DWORD)text.size(), &dwWritten, nullptr) && dwWritten == text.size());
    if (!bOk)
        dwError = ::GetLastError();
    ::CloseHandle(hFile);
    return bOk;
}

} // namespace

BOOL (*g_pfnChooseProxyFile)(BOOL bOpen, CWnd* pOwner, CString& strPath) = SystemChooseProxyFile;

void CMainFrame::OnToolsProxySet()
{
    CProxyDlg dlg(this);
    dlg.m_bEnableProxy = m_bEnableProxy;
    dlg.m_nProxyCategory = 2;
    // The address of Internet Explorer's proxy is not handed to the dialog, which would otherwise
    // look for it among the list rows.
    if (m_strCurrentProxyName != g_strIEProxyName)
        dlg.m_strProxy = m_strCurrentProxy;
    if (CPellbrookView* pView = GetActivePageView()) {
        dlg.m_bEnableWebProxy = pView->m_bWebProxy;
        dlg.m_strWebProxy = pView->m_strWebProxy;
    }
    if (dlg.m_strWebProxy.IsEmpty())
        dlg.m_strWebProxy = m_strDefaultWebProxy;
    if (dlg.DoModal() != IDOK)
        return;
    // Set after an OK without comparing anything: the dialog has already copied its edited lists
    // over m_listProxy.
    m_bSaveSettingsPending = TRUE;
    g_bProxyListChanged = TRUE;

    CString strWebProxy = dlg.m_strWebProxy;
    strWebProxy.Trim();
    // The page is looked up again: it may have closed while the dialog was open.
    CPellbrookView* pView = GetActivePageView();
    if (pView) {
        pView->m_bWebProxy = dlg.m_bEnableWebProxy;
        pView->m_strWebProxy = strWebProxy;
    }
    // An empty template leaves the remembered default alone and switches the page's web proxy off,
    // even if its box was checked.
    if (!strWebProxy.IsEmpty())
        m_strDefaultWebProxy = strWebProxy;
    else if (pView)
        pView->m_bWebProxy = FALSE;

    ProxyState current;
    current.bEnable = m_bEnableProxy;
    current.strCurrent = m_strCurrentProxy;
    current.strCurrentName = m_strCurrentProxyName;
    current.strByPass = m_strProxyByPass;
    ProxyDialogResult result;
    result.bEnable = dlg.m_bEnableProxy;
    result.strProxy = dlg.m_strProxy;
    result.nProxyCategory = dlg.m_nProxyCategory;
    // The lists passed here already hold the dialog's changes. The name is handled apart from the
    // other three members: it is looked up from the new address when bNameFromAddress is set and
    // otherwise stays.
    ProxyStateAfterDialog after = ProxyStateFromDialog(current, result, m_listProxy, g_strIEProxyName);
    m_bEnableProxy = after.state.bEnable;
    m_strCurrentProxy = after.state.strCurrent;
    m_strProxyByPass = after.state.strByPass;
    if (after.bNameFromAddress)
        GetProxyDisplayName(m_strCurrentProxyName, m_strCurrentProxy);
    if (after.bApply)
        ApplyProxy();
}

void CMainFrame::OnToolsProxyImport()
{
    CString strPath;
    if (!g_pfnChooseProxyFile(TRUE, this, strPath))
        return;
    CSelectProxyDlg dlg(this);
    dlg.m_bExport = FALSE;
    dlg.m_bClean = FALSE;
    if (dlg.DoModal() != IDOK)
        return;
    theApp.SaveSettings();
    // Read before anything changes: a file that cannot be read leaves the list as it was.
    std::string text;
    DWORD dwError = 0;
    if (!ReadWholeFile(strPath, text, dwError)) {
        TellFileFailed(IDS_PROXY_FILE_OPEN_FAILED, strPath, dwError);
        return;
    }
    CProxyCategory* pTarget = nullptr;
    // A negative index means a typed name that matches no chosen row, so a new category is made; a
    // blank name ends the import quietly. The list keeps the new object, which is not deleted
    // here.
    if (dlg.m_nIndex < 0) {
        CString strName = dlg.m_strName;
        strName.Trim();
        if (strName.IsEmpty())
            return;
        pTarget = m_listProxy.Add(new CProxyCategory);
        pTarget->m_strName = strName;
        pTarget->m_strByPass = "<local>";
    } else {
        pTarget = ChosenServerCategory(m_listProxy, dlg.m_nIndex, dlg.m_strName);
    }
    if (!pTarget)
        return;
    if (dlg.m_bClean)
        pTarget->RemoveAll();
    // Entries with a user name or password are counted rather than reported one by one, and a
    // single message gives their number.
    ProxyImportCounts counts = ImportProxyText(text, *pTarget);
    g_bProxyListChanged = TRUE;
    m_bSaveSettingsPending = TRUE;
    if (counts.nCredentials > 0) {
        CString strSkipped;
        strSkipped.Format(LngText(IDS_PROXY_CREDENTIALS_SKIPPED), counts.nCredentials);
        MessageBoxText(LngText(IDS_PROXY_CREDENTIALS_REFUSED) + "\r\n" + strSkipped, MB_OK | MB_ICONWARNING);
    }
}

void CMainFrame::OnToolsProxyExport()
{
    CSelectProxyDlg dlg(this);
    dlg.m_bExport = TRUE;
    if (dlg.DoModal() != IDOK)
        return;
    // The category is settled before a file is asked for, so a choice that fits none ends the
    // export without creating or replacing a file.
    const CProxyCategory* pCategory = ChosenServerCategory(m_listProxy, dlg.m_nIndex, dlg.m_strName);
    if (!pCategory)
        return;
    CString strPath;
    if (!g_pfnChooseProxyFile(FALSE, this, strPath))
        return;
    DWORD dwError = 0;
    if (!WriteWholeFile(strPath, ExportProxyText(*pCategory), dwError))
        TellFileFailed(IDS_PROXY_FILE_CREATE_FAILED, strPath, dwError);
}
