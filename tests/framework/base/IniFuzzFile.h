// What the fuzz targets of the profile-file readers share: the input's bytes
// as a file the INI engine reads fresh, a second file for what the writers
// write, and a failed check that stops the fuzzer with its reason.
#pragma once

#include "base/CString.h"
#include "base/IniProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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

// Whether any line of the file names what another line names (a header up
// to its last ']', a key up to its '=', trimmed, in any case): a conservative test for repeated
// keys and sections, lines without '=' among them.
inline bool HasRepeatedNames(const uint8_t* data, size_t size)
{
    std::set<std::string> seen;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The engine reads past a UTF-8 byte order mark, so a header right after it is a header.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t pos = start; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(pos, end - pos);
        pos = end + 1;
        // A header names what lies before its last ']'; a key what lies before its '='.
        size_t b0 = name.find_first_not_of(" \t\v\f\x1A");
        if (b0 != std::string::npos && name[b0] == '[' && name.rfind(']') != std::string::npos && name.rfind(']') > b0)
            name = name.substr(0, name.rfind(']') + 1);
        else
            name = name.substr(0, name.find('='));
        size_t b = name.find_first_not_of(" \t\v\f\x1A"), e = name.find_last_not_of(" \t\v\f\x1A");
        if (b == std::string::npos)
            continue;
        name = name.substr(b, e - b + 1);
        for (char& c : name)
            c = (char)tolower((unsigned char)c);
        if (!seen.insert(name).second)
            return true;
    }
    return false;
}

// Whether a writer's edit of the file reads back as written: a NUL ends a
// value for one reader and not for another, and of a key or section written
// twice only the first is read and edited, as with the system's functions.
inline bool EditsAsItReads(const uint8_t* data, size_t size)
{
    return !memchr(data, 0, size) && !HasRepeatedNames(data, size);
}

} // namespace fuzzini
