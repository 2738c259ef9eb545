/*
 * Walks addresses upward and percent-encodes text. GetUpLevelUrl first strips path segments; once
 * a bare http or https host remains, WwwCut picks the dot where "www" takes over from the
 * left-hand labels. GetSiteRootUrl repeats that step until the address comes back unchanged, so a
 * step with nothing left to do must return its argument as it was. Both encoders share Encoded and
 * differ in how they store its result.
 */
#include "app/core/UrlUtil.h"

#include <cstring>
#include <string>

namespace {

bool StartsWith(const CString& s, LPCTSTR prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const CString& s, LPCTSTR suffix)
{
    int n = (int)strlen(suffix);
    return s.GetLength() >= n && strcmp((LPCTSTR)s + s.GetLength() - n, suffix) == 0;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Encoded(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned so that those from 0x80 up still give table indexes 0 to 15: 0xE9
    // becomes "%E9". A percent sign is escaped too, so encoding twice changes the text again.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (IsUnreserved(*p)) {
            out += (char)*p;
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out;
}

// Index of the dot that starts the part kept when the host's left-hand labels
// give way to "www", or -1 when the address is not rewritten.
int WwwCut(const CString& url, int nSchemeEnd)
{
    static LPCTSTR const kDomainEnds[] = {".com/", ".net/", ".org/", ".edu/", ".com", ".net", ".org", ".edu"};
    for (LPCTSTR end : kDomainEnds) {
        if (EndsWith(url, end))
            return url.Left(url.ReverseFind('.')).ReverseFind('.');
    }
    static LPCTSTR const kInnerDomains[] = {".com.", ".net.", ".org.", ".edu."};
    for (LPCTSTR inner : kInnerDomains) {
        int n = url.Find(inner);
        if (n > 0)
            return url.Left(n).ReverseFind('.');
    }
    CString host = url.Mid(nSchemeEnd);
    int nDots = 0;
    bool bLetter = false;
    for (int i = 0; i < host.GetLength(); ++i) {
        if (host[i] == '.')
            nDots++;
        else if (host[i] >= 'a' && host[i] <= 'z')
            bLetter = true;
    }
    if (nDots >= 2 && bLetter)
        return url.Find('.', nSchemeEnd);
    return -1;
}

} // namespace

CString GetUpLevelUrl(CString url)
{
    if (url.IsEmpty() || url == "about:blank")
        return url;

    TCHAR sep;
    int nStart;
    bool bDrive = false;
    int nSlash = url.Find('/');
    if (nSlash >= 4 && nSlash <= 6) {
        sep = '/';
        nStart = 8;
    } else if (url.Find('\\') < 0) {
        return url;
    } else {
        sep = '\\';
        bDrive = url[1] == ':';
        nStart = bDrive ? 3 : 2;
    }

    int nSep = url.Find(sep, nStart);
    // A separator at the very end stops the stripping, except on a drive, where "C:\dir\" still
    // goes up to "C:\".
    if (nSep >= 0 && (nSep != url.GetLength() - 1 || bDrive)) {
        if (url[url.GetLength() - 1] == sep && url.ReverseFind(sep) == url.GetLength() - 1)
            url = url.Left(url.GetLength() - 1);
        return url.Left(url.ReverseFind(sep) + 1);
    }
    if (sep != '/')
        return url;

    int nSchemeEnd;
    if (StartsWith(url, "http://") && !StartsWith(url, "http://www."))
        nSchemeEnd = 7;
    else if (StartsWith(url, "https://") && !StartsWith(url, "https://www."))
        nSchemeEnd = 8;
    else
        return url;
    int nCut = WwwCut(url, nSchemeEnd);
    if (nCut <= 0)
        return url;
    return url.Left(nSchemeEnd) + "www" + url.Mid(nCut);
}

CString GetSiteRootUrl(CString url)
{
    static LPCTSTR const kWalked[] = {"http://", "https://", "file://", "www.", "ftp://", "ftp.", "res://"};
    bool bWalk = url == "about:blank";
    for (LPCTSTR prefix : kWalked)
        bWalk = bWalk || StartsWith(url, prefix);
    // A drive path: "X:" alone or followed by a separator.
    if (url.GetLength() >= 2 && url[1] == ':' && (url.GetLength() == 2 || url[2] == '/' || url[2] == '\\'))
        bWalk = true;
    if (!bWalk)
        return url;
    for (int i = 0; i < 100; ++i) {
        CString up = GetUpLevelUrl(url);
        if (up == url)
            break;
        url = up;
    }
    return url;
}

void PercentEncode(char* text)
{
    // Built apart from the buffer: the result can be longer than the text and would overwrite
    // bytes not yet read.
    std::string out = Encoded(text);
    memcpy(text, out.c_str(), out.size() + 1);
}

void UrlEncode(CString& text)
{
    std::string out = Encoded(text);
    text = CString(out.c_str(), (int)out.size());
}
