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
