// The outside systems the mail and editor commands reach: the registry, the
// shell's "open" and the mail system's send call. One seam, so that tests
// hand in their own.
#pragma once

#include "base/CString.h"

#include <windows.h>

// What the send call answers when the mail library or its function is missing.
const ULONG kMailNoMapi = (ULONG)-1;

struct MailSystem {
    // The default value of a key; FALSE when the key is missing (an unset value is "").
    BOOL (*pfnReadKey)(HKEY hRoot, LPCTSTR lpszKey, CString& strValue);
    // The shell's "open" of a program, shown normally; lpszDirectory may be NULL.
    BOOL (*pfnShellStart)(LPCTSTR lpszProgram, LPCTSTR lpszArguments, LPCTSTR lpszDirectory);
    // The mail system's dialog with one file attached (runs on the sending
    // thread); its result, 0 on success, kMailNoMapi without the library.
    ULONG (*pfnSendDocuments)(LPCTSTR lpszPath);
    // A message box of no window (the sending thread has none).
    void (*pfnSay)(LPCTSTR lpszText);
};

extern MailSystem g_mailSystem;

// The thread's part of Send Page: the file to send, whether it is the user's
// own (never deleted), the private folder it was written in (removed with
// it) and what to say when the mail system fails.
struct SendMailJob {
    char m_szPath[256];
    BOOL m_bLocal;
    char m_szFolder[256];
    char m_szFailed[256];
};

// Sends the job's file and frees the job.
DWORD WINAPI SendMailProc(LPVOID pParam);
