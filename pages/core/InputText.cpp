/*
 * Judges text by its characters alone: whether it looks like an address, and what file name can be
 * made from it. The file name code steps by whole characters through CharBytes, so only
 * single-byte characters are tested as breaks.
 */
#include "pages/core/InputText.h"

#include <cstring>

namespace {

bool IsFileNameBreak(unsigned char c)
{
    return c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|' || c == '\r' || c == '\n';
}

// Bytes of the character at p: two for a lead byte followed by a trail byte.
int CharBytes(const char* p)
{
    // A lead byte right before the terminating NUL counts as one byte; a step of two would carry
    // the loops past the end of the text.
    return GetCodePageHooks().IsLeadByte((unsigned char)p[0]) && p[1] ? 2 : 1;
}

} // namespace

BOOL IsInputAddress(const CString& text)
{
    static LPCTSTR const kPrefixes[] = {"http://", "file://", "https://", "www.", "ftp://", "ftp.", "res://"};
    for (LPCTSTR prefix : kPrefixes) {
        if (strncmp(text, prefix, strlen(prefix)) == 0)
            return TRUE;
    }
    if (text == "about:blank")
        return TRUE;
    return text.GetLength() >= 2 && text[1] == ':' &&
           (text.GetLength() == 2 || text[2] == '\\' || text[2] == '/');
}

CString ProposeTextFileName(const CString& text)
{
    LPCTSTR begin = text;
    int nFirst = -1;
    for (LPCTSTR p = begin; *p; p += CharBytes(p)) {
        if (CharBytes(p) == 1 && IsFileNameBreak((unsigned char)*p)) {
            nFirst = (int)(p - begin);
            break;
        }
    }
    // "a/b:c" has its first break at 1 and gives "a"; "/b:c" has it at 0, passes both tests and
    // becomes "_b_c" below.
    if (nFirst > 0)
        return text.Left(nFirst);
    if (nFirst < 0)
        return text;
    CString name;
    for (LPCTSTR p = begin; *p;) {
        int n = CharBytes(p);
        if (n == 1 && IsFileNameBreak((unsigned char)*p))
            name += '_';
        else
            name += CString(p, n);
        p += n;
    }
    return name;
}
