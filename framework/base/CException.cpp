/*
 * Turns exceptions into readable text in a buffer the caller owns. The file and OLE classes each
 * build the whole message as a std::string first, then hand it to CopyMessage, which shortens and
 * terminates it. The base class has no text and clears the outputs itself.
 */
#include "base/CException.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The help context is reset before the buffer is checked, so it is set even when the result is
// FALSE. A zero size must be refused here, as nMaxError - 1 would wrap to a huge unsigned value.
BOOL CopyMessage(const std::string& text, LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    size_t n = text.size() < nMaxError - 1 ? text.size() : nMaxError - 1;
    // Never cut a two-byte character in half.
    size_t i = 0;
    // i moves only over whole characters. With n 9 and a two-byte character starting at 8, the
    // loop stops and 8 bytes are copied. It relies on CharByteLength returning at least 1, or it
    // would not end.
    while (i < n) {
        size_t len = (size_t)CharByteLength(text.c_str() + i);
        if (i + len > n)
            break;
        i += len;
    }
    memcpy(lpszError, text.data(), i);
    lpszError[i] = '\0';
    return TRUE;
}

// Each text must contain "%s", because GetErrorMessage cuts there without checking that it was
// found. genericException and unknown causes share the default text.
const char* CauseText(int cause)
{
    switch (cause) {
    case CFileException::none:
        return "No error occurred with %s.";
    case CFileException::fileNotFound:
        return "The file %s does not exist.";
    case CFileException::badPath:
        return "The path %s is not valid.";
    case CFileException::tooManyOpenFiles:
        return "%s cannot be opened: too many files are open.";
    case CFileException::accessDenied:
        return "%s cannot be accessed: permission denied.";
    case CFileException::invalidFile:
        return "%s is not an open file.";
    case CFileException::removeCurrentDir:
        return "%s is the current folder and cannot be removed.";
    case CFileException::directoryFull:
        return "%s cannot be created: the folder is full.";
    case CFileException::badSeek:
        return "Cannot move to that position in %s.";
    case CFileException::hardIO:
        return "The device reported an error while accessing %s.";
    case CFileException::sharingViolation:
        return "%s is in use by another program.";
    case CFileException::lockViolation:
        return "Part of %s is locked by another program.";
    case CFileException::diskFull:
        return "The disk is full: %s cannot be written.";
    case CFileException::endOfFile:
        return "The end of %s was reached unexpectedly.";
    default:
        return "An error occurred while accessing %s.";
    }
}

} // namespace

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    std::string name = m_strFileName.IsEmpty() ? std::string("an unnamed file") : std::string(m_strFileName.GetString());
    std::string format = CauseText(m_cause);
    size_t at = format.find("%s");
    // The name is spliced in rather than used with printf, so a percent sign in it is plain text.
    // For fileNotFound and "a.url", at is 9 and the result is "The file a.url does not exist."
    std::string text = format.substr(0, at) + name + format.substr(at + 2);
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    std::string text;
#ifdef _WIN32
    char* pszSystem = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer. IGNORE_INSERTS is needed because no arguments are passed for placeholders in the
    // message.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, (DWORD)m_sc, 0, (LPSTR)&pszSystem, 0, nullptr);
    if (n && pszSystem) {
        text.assign(pszSystem, n);
        // System messages usually end in a line break, which is trimmed so the text can stand
        // inside other output.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    if (pszSystem)
        LocalFree(pszSystem);
#endif
    // Also reached on Windows when the system has no text for the code.
    if (text.empty()) {
        char buf[40];
        // The DWORD cast keeps a negative code at eight digits where long has 64 bits: E_FAIL
        // gives "OLE error 0x80004005."
        snprintf(buf, sizeof buf, "OLE error 0x%08lX.", (unsigned long)(DWORD)m_sc);
        text = buf;
    }
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}
