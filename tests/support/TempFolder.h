// A new empty folder in the temporary folder for one test.
#pragma once

#include <windows.h>

#include <string>

// The prefix, the tick count and a counter make the name unique across runs
// and tests. The path, without a trailing backslash, goes to folder; false
// when the folder could not be made.
inline bool MakeTempFolder(const std::string& prefix, std::string& folder)
{
    static int counter;
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + prefix + "-" + std::to_string(::GetTickCount()) + "-" + std::to_string(++counter);
    return ::CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
}

// Copies the folder and all it holds into to, made if missing; files
// already there are overwritten.
inline void CopyTree(const std::string& from, const std::string& to)
{
    ::CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((from + "\\*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            ::CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

// Removes the folder and all it holds, read-only files too.
inline void RemoveTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = dir + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(path.c_str());
            }
        } while (::FindNextFileA(hFind, &fd));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryA(dir.c_str());
}
