// What the fuzz targets of the profile-file readers share: the input's bytes
// as a file the INI engine reads fresh, a second file for what the writers
// write, and a failed check that stops the fuzzer with its reason.
#pragma once

#include "base/CString.h"
#include "base/IniProfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzini {

inline void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

// A folder of this process's own, in memory where there is such a file
// system: every write of the engine syncs.
inline const std::string& Folder()
{
    static std::string folder;
    if (folder.empty()) {
        char shm[] = "/dev/shm/kvfuzz-XXXXXX", tmp[] = "/tmp/kvfuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made)
            made = mkdtemp(tmp);
        Check(made != nullptr, "cannot make a folder");
        folder = made;
        atexit([] {
            for (const char* name : {"/in.ini", "/out.ini"})
                unlink((folder + name).c_str());
            rmdir(folder.c_str());
        });
    }
    return folder;
}

// Writes the bytes as the file and makes the engine forget its cached copy
// (a rewrite within one clock tick keeps the stamp).
inline std::string WriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::string path = Folder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    Check(f != nullptr, "cannot create a file");
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    IniWritePrivateProfileString(NULL, NULL, NULL, path.c_str());
    return path;
}

// The fuzz input as the file a reader is given.
inline std::string InputFile(const uint8_t* data, size_t size)
{
    return WriteFile("in.ini", data, size);
}

// An empty file for a writer to fill.
inline std::string EmptyOutputFile()
{
    return WriteFile("out.ini", nullptr, 0);
}

// Whether a value read, written back, reads back otherwise, as the system's
// profile functions have it: reading drops one pair of enclosing quotes,
// and nothing writes them back; and a NUL inside a line ends the value there
// while the blanks were trimmed off the whole line, so a value cut by one
// can end in a blank that the next reading trims. The round trips leave
// such values out.
inline bool ReadsBackOtherwise(const char* value, size_t n)
{
    auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; };
    if (n && (blank((unsigned char)value[0]) || blank((unsigned char)value[n - 1])))
        return true;
    return n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0];
}

inline bool ReadsBackOtherwise(const CString& value)
{
    return ReadsBackOtherwise((LPCTSTR)value, (size_t)value.GetLength());
}

} // namespace fuzzini
