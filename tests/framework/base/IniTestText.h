// Text helpers shared by the INI engine's tests and fuzz target.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A literal with embedded NULs, all of it.
template <size_t N>
std::string B(const char (&s)[N])
{
    return std::string(s, N - 1);
}

// The bytes of s with everything outside printable ASCII as \xNN, for
// comparisons whose failure message must show every byte.
inline std::string Printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        char hex[8];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The file's lines, each with its own line end (CR-LF, CR or LF).
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t e = text.find_first_of("\r\n", pos);
        if (e == std::string::npos)
            e = text.size();
        else
            e += text.compare(e, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back(text.substr(pos, e - pos));
        pos = e;
    }
    return lines;
}
