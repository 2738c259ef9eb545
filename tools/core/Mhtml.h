// A page and its parts as one MHTML file (multipart/related): the document
// first, each part with its type, encoding and address.
#pragma once

#include "base/CString.h"

#include <string>
#include <vector>

struct MhtmlPart {
    CString strContentType;  // "text/html; charset=..." or "image/gif"
    CString strLocation;     // the part's address
    std::string bytes;
};

// The type of a part by the extension of its address's path.
CString MhtmlContentTypeOf(const CString& strUrl);
// Text parts go quoted-printable, everything else base64.
bool MhtmlIsTextType(const CString& strContentType);
std::string EncodeQuotedPrintable(const std::string& bytes);
// Lines of 76 characters, each ending in CR LF.
std::string EncodeBase64Lines(const std::string& bytes);
// The whole file; the boundary must not occur in any part's encoded form
// (quoted-printable and base64 never produce "----=_").
std::string BuildMhtml(const std::string& boundary, const std::vector<MhtmlPart>& parts);
