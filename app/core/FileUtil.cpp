/*
 * Reads a file into a NUL-terminated buffer, tests paths and creates chains of folders.
 * CreateDirectoryPath supplies PathExists and CreateOneFolder to CreateDirectoryPathWith, which
 * walks the backslashes from left to right so that a parent is there before its child is made.
 * FirstCreatableSeparator tells that walk where to begin.
 */
#include "app/core/FileUtil.h"

#include "base/CFile.h"

#include <new>
#include <string>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

bool CreateOneFolder(const CString& folder)
{
#ifdef _WIN32
    return _mkdir(folder) == 0;
#else
    std::string native(folder.GetString());
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return mkdir(native.c_str(), 0777) == 0;
#endif
}

// Where the walk starts: the server and share of a UNC path cannot be made,
// so their backslashes are passed over.
int FirstCreatableSeparator(const CString& path)
{
    if (path.GetLength() < 2 || path[0] != '\\' || path[1] != '\\')
        return 0;
    int nServerEnd = path.Find('\\', 2);
    // A path that ends within the server or share part returns its own length, which leaves the
    // walk nothing to create.
    if (nServerEnd < 0)
        return path.GetLength();
    int nShareEnd = path.Find('\\', nServerEnd + 1);
    // For "\\srv\share\a" this is 12, the index of "a", so creation begins below the share.
    return nShareEnd < 0 ? path.GetLength() : nShareEnd + 1;
}

} // namespace

char* ReadWholeFile(CString path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return NULL;
    // Declared outside the try so that the catch can free it.
    char* pBuffer = NULL;
    try {
        ULONGLONG nLength = file.GetLength();
        // The buffer and its NUL must fit one allocation a 32-bit process can make.
        if (nLength == 0 || nLength >= 0x7FFFFFFF)
            return NULL;
        pBuffer = new (std::nothrow) char[(size_t)nLength + 1];
        if (!pBuffer)
            return NULL;
        UINT nRead = 0;
        // Read may return fewer bytes than asked. If the file ends early, the NUL goes after the
        // bytes that did arrive.
        while (nRead < (UINT)nLength) {
            UINT n = file.Read(pBuffer + nRead, (UINT)nLength - nRead);
            if (n == 0)
                break;
            nRead += n;
        }
        if (nRead == 0) {
            delete[] pBuffer;
            return NULL;
        }
        pBuffer[nRead] = '\0';
        return pBuffer;
    } catch (CFileException&) {
        delete[] pBuffer;
        return NULL;
    }
}

BOOL PathExists(CString path)
{
    int nLength = path.GetLength();
    if (nLength > 0 && path.ReverseFind('\\') == nLength - 1)
        path = path.Left(nLength - 1);
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

void CreateDirectoryPathWith(LPCTSTR pszPath, const CFolderOp& exists, const CFolderOp& create)
{
    CString path(pszPath);
    if (path.IsEmpty() || path.GetLength() > MAX_PATH - 1 || exists(path))
        return;
    int nFrom = FirstCreatableSeparator(path);
    for (int nSep = path.Find('\\', nFrom); nSep >= 0; nSep = path.Find('\\', nSep + 1)) {
        // For "C:\a\b" the prefixes are "C:", which is skipped, and "C:\a"; the last folder has no
        // backslash after it and is made below the loop.
        CString prefix = path.Left(nSep);
        // "C:" and other roots are never made.
        if (prefix.GetLength() > 2 && !exists(prefix) && !create(prefix))
            return;
        // With a trailing backslash the prefix just handled was the whole folder.
        if (nSep == path.GetLength() - 1)
            return;
    }
    if (path.GetLength() > 2 && nFrom < path.GetLength() && !exists(path))
        create(path);
}

void CreateDirectoryPath(LPCTSTR path)
{
    CreateDirectoryPathWith(
        path, [](const CString& folder) { return PathExists(folder) != FALSE; }, CreateOneFolder);
}
