// CFileFind's attributes under Windows: hidden, system, read-only and
// directory as the system reports them for each match.
#include <windows.h>

#include "base/CFileFind.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds a new temporary folder holding one file per attribute set and a hidden subfolder, walks
// it with CFileFind, and turns each match into a five-character string keyed by name. The whole
// map is then compared at once, so a missing or extra match fails too, and the order of the search
// does not matter.
TEST(CFileFindAttributes, ReportsTheSystemsAttributesOfEachMatch)
{
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    std::string folder = std::string(szTemp) + "kvattr-" + std::to_string(::GetTickCount());
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::map<std::string, DWORD> kFiles = {
        {"plain.url", FILE_ATTRIBUTE_NORMAL},
        {"hidden.url", FILE_ATTRIBUTE_HIDDEN},
        {"system.url", FILE_ATTRIBUTE_SYSTEM},
        {"both.url", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"locked.url", FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& file : kFiles) {
        std::string path = folder + "\\" + file.first;
        HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ::CloseHandle(h);
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), file.second));
    }
    ASSERT_TRUE(::CreateDirectoryA((folder + "\\HiddenDir").c_str(), nullptr));
    // Only the hidden bit is passed; the system keeps the directory bit itself, hence "H--Dm"
    // below.
    ASSERT_TRUE(::SetFileAttributesA((folder + "\\HiddenDir").c_str(), FILE_ATTRIBUTE_HIDDEN));

    std::map<std::string, std::string> seen;
    CFileFind ff;
    BOOL bMore = ff.FindFile((folder + "\\*.*").c_str());
    while (bMore) {
        // The result tells whether another match follows, so the body still handles the current
        // match when this returns FALSE.
        bMore = ff.FindNextFile();
        if (ff.IsDots())
            continue;
        std::string flags;
        flags += ff.IsHidden() ? "H" : "-";
        flags += ff.IsSystem() ? "S" : "-";
        flags += ff.IsReadOnly() ? "R" : "-";
        flags += ff.IsDirectory() ? "D" : "-";
        // One shared bit is enough for the mask: hidden.url has only the hidden bit and still
        // gives "m".
        flags += ff.MatchesMask(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) ? "m" : "-";
        seen[ff.GetFileName().GetString()] = flags;
    }
    ff.Close();
    // EXPECT rather than ASSERT lets the cleanup below run after a mismatch.
    EXPECT_EQ((std::map<std::string, std::string>{{"HiddenDir", "H--Dm"},
                                                  {"both.url", "HS--m"},
                                                  {"hidden.url", "H---m"},
                                                  {"locked.url", "--R--"},
                                                  {"plain.url", "-----"},
                                                  {"system.url", "-S--m"}}),
              seen);

    // Attributes go back to normal first because DeleteFileA refuses a read-only file such as
    // locked.url, and RemoveDirectoryA needs an empty folder.
    for (const auto& file : kFiles) {
        std::string path = folder + "\\" + file.first;
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
    }
    ::RemoveDirectoryA((folder + "\\HiddenDir").c_str());
    ::RemoveDirectoryA(folder.c_str());
}

} // namespace
