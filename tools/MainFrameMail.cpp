// Send Page and Send Link, the mail and contacts programs and the HTML
// editor: the page goes to programs found in the registry, never written by
// its title outside a folder of our own.
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/core/FtpCommand.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "tools/MailHandOff.h"
#include "tools/UrlCache.h"
#include "tools/core/MailRules.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sends the current page or its address by mail and opens the mail, contacts and HTML editor
// programs named in the registry. Registry reads, program starts, the MAPI call and messages go
// through the function pointers in g_mailSystem. Send Page saves the page into a private folder,
// fills a SendMailJob and gives it to a thread, which sends the file and then removes file, folder
// and job. The other commands read a command line, expand its variables, split it into program and
// arguments and start it.
const int kMaxValue = 260;

// TRUE says that the key exists, not that it has a usable default value: a missing, overlong or
// non-string value gives TRUE with an empty string. Callers rely on this to tell a missing program
// from a broken entry.
BOOL ReadKeyDefault(HKEY hRoot, LPCTSTR lpszKey, CString& strValue)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, lpszKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    char szValue[kMaxValue + 1] = "";
    // One less than the buffer, which leaves room for the NUL set below; registry data may come
    // without one.
    DWORD cb = kMaxValue;
    DWORD dwType = 0;
    if (::RegQueryValueExA(hKey, nullptr, nullptr, &dwType, (BYTE*)szValue, &cb) != ERROR_SUCCESS ||
        (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        szValue[0] = 0;
    szValue[kMaxValue] = 0;
    ::RegCloseKey(hKey);
    strValue = szValue;
    return TRUE;
}

BOOL ShellStart(LPCTSTR lpszProgram, LPCTSTR lpszArguments, LPCTSTR lpszDirectory)
{
    // ShellExecute reports success with a value above 32.
    return (INT_PTR)::ShellExecuteA(nullptr, "open", lpszProgram, lpszArguments, lpszDirectory, SW_SHOWNORMAL) > 32;
}

typedef ULONG(WINAPI* MapiSendDocumentsFn)(ULONG_PTR ulUIParam, LPSTR lpszDelimChar, LPSTR lpszFilePaths,
                                          LPSTR lpszFileNames, ULONG ulReserved);

ULONG SendDocuments(LPCTSTR lpszPath)
{
    HMODULE hMapi = ::LoadLibraryA("mapi32.dll");
    if (!hMapi)
        return kMailNoMapi;
    MapiSendDocumentsFn pfnSend = (MapiSendDocumentsFn)(void*)::GetProcAddress(hMapi, "MAPISendDocuments");
    ULONG nResult = kMailNoMapi;
    if (pfnSend) {
        // MAPISendDocuments takes non-const strings, so the delimiter, the names and the path are
        // passed as writable local copies.
        char szDelim[] = ";";
        char szNames[] = "";
        std::string path = lpszPath;
        nResult = pfnSend(0, szDelim, &path[0], szNames, 0);
    }
    ::FreeLibrary(hMapi);
    return nResult;
}

void Say(LPCTSTR lpszText)
{
    ::MessageBoxA(nullptr, lpszText, "Korvalo", MB_OK);
}

CString Expand(const CString& strCommand)
{
    char szExpanded[kMaxValue + 1] = "";
    DWORD n = ::ExpandEnvironmentStringsA(strCommand, szExpanded, kMaxValue);
    // The count includes the closing NUL, so one above kMaxValue means the result was too long.
    // The command is then used unexpanded.
    if (n == 0 || n > kMaxValue)
        return strCommand;
    return szExpanded;
}

CString LangText(UINT nId)
{
    CString text;
    LoadLngString(text, nId);
    return text;
}

// MAPI's "the user cancelled": no failure to tell.
const ULONG kMapiUserAbort = 1;

// A new folder in the temporary folder that no one else uses; empty when none can be made.
CString MakePrivateFolder()
{
    char szTemp[MAX_PATH + 1] = "";
    DWORD n = ::GetTempPathA(MAX_PATH, szTemp);
    if (n == 0 || n > MAX_PATH)
        return CString();
    CString temp = szTemp;
    // The folder name is appended directly, so the path must end in a backslash.
    if (temp.IsEmpty() || temp[temp.GetLength() - 1] != '\\')
        temp += '\\';
    DWORD dwSeed = ::GetTickCount() ^ ::GetCurrentProcessId();
    for (DWORD i = 0; i < 1000; i++) {
        CString folder;
        folder.Format("%sKorvaloMail%08lX\\", (LPCTSTR)temp, (unsigned long)(dwSeed + i));
        // CreateDirectory fails on a name that exists, so success proves the folder is new. A seed
        // of 0x10 tries KorvaloMail00000010, then KorvaloMail00000011, for up to 1000 names.
        if (::CreateDirectoryA(folder, nullptr))
            return folder;
    }
    return CString();
}

// The saved page with the base line in front and every line ended by LF.
BOOL WriteMailCopy(const CString& strSaved, const CString& strFile, const CString& strUrl)
{
    FILE* pIn = fopen(strSaved, "rb");
    if (!pIn)
        return FALSE;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pIn)) > 0)
        text.append(buffer, n);
    fclose(pIn);
    FILE* pOut = fopen(strFile, "wb");
    if (!pOut)
        return FALSE;
    std::string out = (LPCTSTR)MailBaseLine(strUrl);
    size_t pos = 0;
    // For "a\r\nb" the first pass finds LF at 2, drops the CR and adds "a\n"; the second finds
    // none and adds "b\n". The last line thus gets an LF even if the page had none.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line;
        out += '\n';
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    BOOL bOk = fwrite(out.data(), 1, out.size(), pOut) == out.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the disk only then.
    bOk = fclose(pOut) == 0 && bOk;
    return bOk;
}

void CopyText(char* pDest, size_t nSize, const CString& text)
{
    // strncpy leaves out the NUL when the text fills the space, so the last byte is set by hand.
    strncpy(pDest, text, nSize - 1);
    pDest[nSize - 1] = 0;
}

} // namespace

// Filled by position: the order must match the members of MailSystem.
MailSystem g_mailSystem = {ReadKeyDefault, ShellStart, SendDocuments, Say};

DWORD WINAPI SendMailProc(LPVOID pParam)
{
    // The thread owns the job from here on and deletes it at the end.
    SendMailJob* pJob = (SendMailJob*)pParam;
    ULONG nResult = g_mailSystem.pfnSendDocuments(pJob->m_szPath);
    // A missing MAPI gets its own message, other errors the text prepared by the frame; success
    // and a cancel by the user stay silent.
    if (nResult == kMailNoMapi)
        g_mailSystem.pfnSay("This function need MAPI");
    else if (nResult != 0 && nResult != kMapiUserAbort)
        g_mailSystem.pfnSay(pJob->m_szFailed);
    // A local page is the user's own file and stays. A temporary copy goes once the send call has
    // returned, the file before its folder, since RemoveDirectory takes only an empty one.
    if (!pJob->m_bLocal) {
        ::DeleteFileA(pJob->m_szPath);
        if (pJob->m_szFolder[0])
            ::RemoveDirectoryA(pJob->m_szFolder);
    }
    delete pJob;
    return 0;
}

void CMainFrame::OnFileSendPage()
{
    CPellbrookView* pView = GetActivePageView();
    if (!pView)
        return;
    CString strUrl, strTitle;
    pView->GetLocationURL(strUrl);
    pView->GetLocationName(strTitle);
    BOOL bLocal = FALSE;
    CString strName = MailPageName(strUrl, strTitle, bLocal);
    CString strFile, strFolder;
    if (bLocal) {
        strFile = strName;
        // A local file is sent from where it lies, so its path cannot be shortened. It is refused
        // here because CopyText would cut a path that does not fit the job.
        if (strFile.GetLength() > kMaxMailPath) {
            g_mailSystem.pfnSay(LangText(IDS_MAIL_NAME_TOO_LONG));
            return;
        }
    } else {
        strFolder = MakePrivateFolder();
        if (strFolder.IsEmpty()) {
            g_mailSystem.pfnSay(LangText(IDS_MAIL_WRITE_FAILED));
            return;
        }
        strFile = MailPagePath(strFolder, strName);
        // An empty path means that no fitting file name could be made; the folder just created is
        // removed again.
        if (strFile.IsEmpty()) {
            ::RemoveDirectoryA(strFolder);
            g_mailSystem.pfnSay(LangText(IDS_MAIL_NAME_TOO_LONG));
            return;
        }
        // The saved source, then the copy that carries the base line.
        CString strSaved = strFile.Left(strFile.GetLength() - 5) + ".htm0";
        BOOL bWritten = FALSE;
        try {
            PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
            // The order matters: the copy is written only after the document exists and its save
            // succeeded. A failure or an exception at any step leaves bWritten false and leads to
            // the clean-up below.
            bWritten = pDoc && SUCCEEDED(pDoc->Save(strSaved)) && WriteMailCopy(strSaved, strFile, strUrl);
        } catch (...) {
            bWritten = FALSE;
        }
        ::DeleteFileA(strSaved);
        if (!bWritten) {
            ::DeleteFileA(strFile);
            ::RemoveDirectoryA(strFolder);
            g_mailSystem.pfnSay(LangText(IDS_MAIL_WRITE_FAILED));
            return;
        }
    }
    // The job holds copies of all texts, so the thread needs neither the frame nor the view, which
    // may close while the mail is being sent.
    SendMailJob* pJob = new SendMailJob();
    CopyText(pJob->m_szPath, sizeof pJob->m_szPath, strFile);
    pJob->m_bLocal = bLocal;
    CopyText(pJob->m_szFolder, sizeof pJob->m_szFolder, strFolder);
    CopyText(pJob->m_szFailed, sizeof pJob->m_szFailed, LangText(IDS_MAIL_SEND_FAILED));
    HANDLE hThread = ::CreateThread(nullptr, 0, SendMailProc, pJob, 0, nullptr);
    // Closing the handle does not stop the thread. The job and the files now belong to
    // SendMailProc and must not be touched here.
    if (hThread) {
        ::CloseHandle(hThread);
        return;
    }
    // No thread: the job is undone here.
    if (!bLocal) {
        ::DeleteFileA(strFile);
        ::RemoveDirectoryA(strFolder);
    }
    delete pJob;
    g_mailSystem.pfnSay(LangText(IDS_MAIL_SEND_FAILED));
}

void CMainFrame::OnFileSendLink()
{
    CPellbrookView* pView = GetActivePageView();
    if (!pView)
        return;
    CString strUrl, strTitle;
    pView->GetLocationURL(strUrl);
    pView->GetLocationName(strTitle);
    BOOL bLocal = FALSE;
    CString strName = MailPageName(strUrl, strTitle, bLocal);
    // A local name is taken as it stands; the name made for another page has no extension yet.
    if (!bLocal)
        strName += ".htm";
    RunDefaultMailClient(MailtoLinkAddress(strName, strUrl));
}

void CMainFrame::RunDefaultMailClient(CString strMailto)
{
    CString strVerb;
    // No key at all means no mail program; a key with an empty default value falls back to the
    // verb "open".
    if (!g_mailSystem.pfnReadKey(HKEY_CLASSES_ROOT, "mailto\\shell", strVerb)) {
        g_mailSystem.pfnSay("mail client not found\n");
        return;
    }
    if (strVerb.IsEmpty())
        strVerb = "open";
    CString strCommand;
    // With the verb "open" this reads mailto\shell\open\command.
    if (!g_mailSystem.pfnReadKey(HKEY_CLASSES_ROOT, "mailto\\shell\\" + strVerb + "\\command", strCommand) ||
        strCommand.IsEmpty()) {
        g_mailSystem.pfnSay(LangText(IDS_FAIL_RUN_EMAIL));
        return;
    }
    // A quote later in the command ("prog.exe "%1"") belongs to the arguments.
    CString strProgram, strArguments;
    SplitCommand(Expand(strCommand), strProgram, strArguments, TRUE);
    g_mailSystem.pfnShellStart(strProgram, MailtoArguments(strArguments, strMailto), ".");
}

void CMainFrame::RunMailClient(const CString& strClient)
{
    CString strCommand;
    if (!g_mailSystem.pfnReadKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\" + strClient + "\\Shell\\open\\command",
                                 strCommand))
        return;
    // An existing key without a command is reported, while a missing key ends quietly above.
    if (strCommand.IsEmpty()) {
        g_mailSystem.pfnSay(LangText(IDS_FAIL_RUN_EMAIL));
        return;
    }
    CString strProgram, strArguments;
    SplitCommand(Expand(strCommand), strProgram, strArguments, TRUE);
    g_mailSystem.pfnShellStart(strProgram, strArguments, ".");
}

void CMainFrame::OnToolsEmail()
{
    CString strClient;
    // The default value names the chosen mail client, and that name is its subkey under the same
    // path.
    if (g_mailSystem.pfnReadKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail", strClient) && !strClient.IsEmpty())
        RunMailClient(strClient);
}

void CMainFrame::OnToolsAddressBook()
{
    CString strClient, strCommand;
    // A missing client or command ends the request without a message.
    if (!g_mailSystem.pfnReadKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Contacts", strClient) ||
        strClient.IsEmpty())
        return;
    if (!g_mailSystem.pfnReadKey(HKEY_LOCAL_MACHINE,
                                 "SOFTWARE\\Clients\\Contacts\\" + strClient + "\\Shell\\open\\command", strCommand) ||
        strCommand.IsEmpty())
        return;
    CString strProgram, strArguments;
    SplitCommand(Expand(strCommand), strProgram, strArguments, TRUE);
    g_mailSystem.pfnShellStart(strProgram, strArguments, ".");
}

void CMainFrame::OnEditPage()
{
    CPellbrookView* pView = GetActivePageView();
    if (!pView)
        return;
    CString strCommand;
    // The user's own editor comes first; the edit command for Internet shortcuts is read only when
    // that key does not exist.
    if (g_mailSystem.pfnReadKey(HKEY_CURRENT_USER,
                                "Software\\Microsoft\\Internet Explorer\\Default HTML Editor\\shell\\edit\\command",
                                strCommand) ||
        g_mailSystem.pfnReadKey(HKEY_CLASSES_ROOT, "InternetShortcut\\shell\\edit\\command", strCommand)) {
        CString strUrl;
        pView->GetLocationURL(strUrl);
        RunHtmlEditor(strCommand, strUrl);
        return;
    }
    ExecWebBrowserCmd(2, pView);
}

void CMainFrame::RunHtmlEditor(const CString& strCommand, const CString& strUrl)
{
    CString strProgram, strArguments;
    SplitCommand(Expand(strCommand), strProgram, strArguments, TRUE);
    if (strProgram.IsEmpty())
        return;
    // The cache lookup is handed over as a function, so the choice of target is made in
    // HtmlEditorTarget.
    CString strTarget = HtmlEditorTarget(strProgram, strUrl, FindUrlCacheFile);
    // The address comes from a page: one argument, whatever it holds.
    g_mailSystem.pfnShellStart(strProgram, QuoteCommandArgument(strTarget), nullptr);
}
