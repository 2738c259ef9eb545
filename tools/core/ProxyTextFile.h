// Proxy text files: one proxy a line, the address followed by fields each
// introduced by a separator ('@' kind, '$' unused, '&' speed mark, '#'
// name). Reading a line, writing one, and bringing a whole file's lines
// into a proxy-server category.
#pragma once

#include "base/CString.h"
#include "tools/core/ProxyList.h"

#include <string>

// One line as read.
struct ProxyTextLine {
    CString strAddress;  // before the first separator, leading blanks removed
    CString strKind;     // '@'
    CString strUnused;   // '$'
    CString strSpeed;    // '&'
    CString strName;     // '#'
};

ProxyTextLine ParseProxyTextLine(const CString& strLine);

// What the list keeps for a line: the address for no kind or exactly
// "HTTP", else "kind=address" with the kind in lower case.
CString ProxyStoredAddress(const ProxyTextLine& line);
// The '&' mark: none or "6" is a working proxy (3), anything else 0.
int ProxySpeedFromMark(const CString& strMark);
// The line carries a user name or password: in the stored address, or
// written before the '@' that the file uses for the kind ("user:pw@host:port",
// which would store the secret as an address).
bool ProxyTextLineHasCredentials(const ProxyTextLine& line);

// The line written for an item ("address@KIND#name", no line ending);
// empty for an item whose address begins "--".
CString FormatProxyTextLine(const ProxyItem& item);

struct ProxyImportCounts {
    int nAdded = 0;
    int nUpdated = 0;
    int nSkipped = 0;       // no address
    int nCredentials = 0;   // refused: a user name or password
};

// Brings every line of a file's bytes into the category: a known stored
// address only takes the line's name and speed, a new one is appended.
ProxyImportCounts ImportProxyText(const std::string& text, CProxyCategory& category);
// The bytes of a file for the category's items, each line ending CR LF.
std::string ExportProxyText(const CProxyCategory& category);
