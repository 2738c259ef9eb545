/*
 * Makes or replaces a file by way of a temporary one in the same folder. WriteWholeFile and
 * CopyWholeFile wrap their work in a callback for WriteWholeFileWith, which creates the temporary,
 * runs the callback on its path and passes the result to CommitTempFile for the rename. Errors
 * travel through the thread's last-error value, so it is read before a cleanup call can change it.
 */
#include "app/WholeFile.h"

#include <windows.h>

namespace {

// A zero code becomes ERROR_WRITE_FAULT, so that a failure is not reported as success; pdwError
// may be null.
void SetError(DWORD* pdwError, DWORD dwError)
{
    if (pdwError)
        *pdwError = dwError ? dwError : ERROR_WRITE_FAULT;
}

CString FolderOf(const CString& strPath)
{
    int nSep = -1;
    // Walks from the front because a double-byte trail byte can equal the backslash (0x5C) and is
    // recognized by its lead byte. "C:\a\b.txt" leaves nSep at 4 and gives "C:\a\"; "b.txt" gives
    // ".\".
    for (int i = 0; i < strPath.GetLength(); i++) {
        unsigned char c = (unsigned char)strPath[i];
        if (c == '\\' || c == '/')
            nSep = i;
        else if (::IsDBCSLeadByte(c) && i + 1 < strPath.GetLength())
            i++;
    }
    return nSep < 0 ? CString(".\\") : strPath.Left(nSep + 1);
}

} // namespace

CString CreateTempFileBeside(const CString& strPath, DWORD* pdwError)
{
    char szTemp[MAX_PATH + 1] = {0};
    if (!::GetTempFileNameA(FolderOf(strPath), "kv", 0, szTemp)) {
        SetError(pdwError, ::GetLastError());
        return CString();
    }
    return CString(szTemp);
}

BOOL CommitTempFile(const CString& strTemp, const CString& strPath, BOOL bReplace, DWORD* pdwError)
{
    // Without MOVEFILE_REPLACE_EXISTING the move itself fails on a taken name, which also covers a
    // file that appeared after the check in WriteWholeFileWith.
    DWORD dwFlags = MOVEFILE_WRITE_THROUGH | (bReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!strPath.IsEmpty() && ::MoveFileExA(strTemp, strPath, dwFlags))
        return TRUE;
    SetError(pdwError, strPath.IsEmpty() ? ERROR_INVALID_NAME : ::GetLastError());
    ::DeleteFileA(strTemp);
    return FALSE;
}

BOOL WriteWholeFileWith(const CString& strPath, BOOL bReplace, const std::function<BOOL(const CString& strTemp)>& write,
                        DWORD* pdwError)
{
    if (strPath.IsEmpty()) {
        SetError(pdwError, ERROR_INVALID_NAME);
        return FALSE;
    }
    // Refused before anything is written: a name taken is no place for the file.
    if (!bReplace && ::GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES) {
        SetError(pdwError, ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    CString strTemp = CreateTempFileBeside(strPath, pdwError);
    if (strTemp.IsEmpty())
        return FALSE;
    // The last error is cleared so that a callback failing without setting one yields
    // ERROR_WRITE_FAULT instead of a stale code.
    BOOL bWritten = FALSE;
    ::SetLastError(0);
    try {
        bWritten = write(strTemp);
    } catch (...) {
        bWritten = FALSE;
    }
    if (!bWritten) {
        SetError(pdwError, ::GetLastError());
        ::DeleteFileA(strTemp);
        return FALSE;
    }
    return CommitTempFile(strTemp, strPath, bReplace, pdwError);
}

BOOL WriteWholeFile(const CString& strPath, const void* pData, size_t nSize, BOOL bReplace, DWORD* pdwError)
{
    return WriteWholeFileWith(
        strPath, bReplace,
        [&](const CString& strTemp) {
            HANDLE hFile = ::CreateFileA(strTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (hFile == INVALID_HANDLE_VALUE)
                return FALSE;
            const char* p = (const char*)pData;
            size_t nDone = 0;
            BOOL bOk = TRUE;
            while (bOk && nDone < nSize) {
                // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB: 2.5
                // GiB takes three calls.
                DWORD dwChunk = (DWORD)((nSize - nDone) > (1u << 30) ? (1u << 30) : (nSize - nDone));
                DWORD dwWritten = 0;
                bOk = ::WriteFile(hFile, p + nDone, dwChunk, &dwWritten, nullptr) && dwWritten == dwChunk;
                nDone += dwWritten;
            }
            // Kept because flushing and closing may overwrite the write's error.
            DWORD dwError = bOk ? 0 : ::GetLastError();
            // The call stands left of && so that flush and close run even after a failed write.
            bOk = ::FlushFileBuffers(hFile) && bOk;
            bOk = ::CloseHandle(hFile) && bOk;
            if (dwError)
                ::SetLastError(dwError);
            return bOk;
        },
        pdwError);
}

BOOL CopyWholeFile(const CString& strSource, const CString& strPath, BOOL bReplace, DWORD* pdwError)
{
    return WriteWholeFileWith(
        strPath, bReplace,
        [&](const CString& strTemp) {
            if (!::CopyFileA(strSource, strTemp, FALSE))
                return FALSE;
            // Not the source's attributes: a read-only copy could be neither
            // replaced by the next save nor removed after a failed rename.
            ::SetFileAttributesA(strTemp, FILE_ATTRIBUTE_NORMAL);
            return TRUE;
        },
        pdwError);
}
