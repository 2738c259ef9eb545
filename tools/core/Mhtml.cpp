/*
 * Builds a multipart/related message as one byte string from a list of parts. Each part's content
 * type decides its transfer encoding: text is written quoted-printable, everything else base64.
 * The parts are written in the order given, between lines made from the caller's boundary, and the
 * whole result is held in memory. No state is kept between calls.
 */
#include "tools/core/Mhtml.h"

namespace {

// A header value on one line: CR and LF would start a header of their own.
std::string HeaderValue(const CString& value)
{
    std::string s;
    for (const char* p = value; *p; p++) {
        if (*p != '\r' && *p != '\n')
            s += *p;
    }
    return s;
}

} // namespace

CString MhtmlContentTypeOf(const CString& strUrl)
{
    CString path = strUrl;
    // The query and fragment go first, since they may hold slashes and dots of their own:
    // "a/b.gif?x=c/d.html" has to give "gif", not "html".
    int nCut = path.FindOneOf("?#");
    if (nCut >= 0)
        path = path.Left(nCut);
    path = path.Mid(path.ReverseFind('/') + 1);
    int nDot = path.ReverseFind('.');
    // A last part without a dot leaves the extension empty, which matches no table entry and ends
    // as application/octet-stream.
    CString ext = nDot < 0 ? CString() : path.Mid(nDot + 1);
    ext.MakeLower();
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {"htm", "text/html"}, {"html", "text/html"}, {"css", "text/css"}, {"js", "application/x-javascript"},
        {"txt", "text/plain"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"png", "image/png"}, {"bmp", "image/bmp"}, {"ico", "image/x-icon"}, {"tif", "image/tiff"},
        {"tiff", "image/tiff"}, {"wmf", "image/x-wmf"},
    };
    for (const auto& t : kTypes) {
        if (ext == t.ext)
            return t.type;
    }
    return "application/octet-stream";
}

bool MhtmlIsTextType(const CString& strContentType)
{
    CString t = strContentType;
    t.MakeLower();
    // Only the start is compared, so a type with parameters such as "text/html; charset=utf-8"
    // still counts as text. 24 is the length of the script type's name.
    return t.Left(5) == "text/" || t.Left(24) == "application/x-javascript";
}

std::string EncodeQuotedPrintable(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t nLine = 0;
    auto put = [&](const std::string& piece) {
        // A soft break keeps every line within 76 characters.
        if (nLine + piece.size() > 75) {
            out += "=\r\n";
            nLine = 0;
        }
        out += piece;
        nLine += piece.size();
    };
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char c = (unsigned char)bytes[i];
        // LF and CR LF both count as a line end and are written as CR LF. A CR with no LF after it
        // is data and becomes "=0D".
        bool bLineEnd = c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n');
        if (bLineEnd) {
            if (c == '\r')
                i++;
            out += "\r\n";
            nLine = 0;
            continue;
        }
        // A blank or tab at the end of a line may be stripped in transit, so there it is written
        // as "=20" or "=09".
        bool bBeforeBreak = i + 1 == bytes.size() || bytes[i + 1] == '\n' || bytes[i + 1] == '\r';
        bool bLiteral = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !bBeforeBreak);
        if (bLiteral)
            put(std::string(1, (char)c));
        else
            put(std::string{'=', kHex[c >> 4], kHex[c & 15]});
    }
    return out;
}

std::string EncodeBase64Lines(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t nLine = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes fill 24 bits, read out as four groups of six. A single last byte 0x4D gives
        // the groups 19 and 16 and then padding: "TQ==".
        unsigned n = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size())
            n |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            n |= (unsigned char)bytes[i + 2];
        char quad[4] = {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63],
                        i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=',
                        i + 2 < bytes.size() ? kAlphabet[n & 63] : '='};
        out.append(quad, 4);
        nLine += 4;
        // 76 characters are 19 groups, or 57 input bytes. Resetting the count here keeps the code
        // after the loop from adding a second line end when the last line is exactly full.
        if (nLine == 76) {
            out += "\r\n";
            nLine = 0;
        }
    }
    if (nLine)
        out += "\r\n";
    return out;
}

std::string BuildMhtml(const std::string& boundary, const std::vector<MhtmlPart>& parts)
{
    std::string out = "MIME-Version: 1.0\r\n"
                      "Content-Type: multipart/related;\r\n"
                      "\ttype=\"text/html\";\r\n"
                      "\tboundary=\"" + boundary + "\"\r\n"
                      "\r\n"
                      "This is a multi-part message in MIME format.\r\n";
    for (const MhtmlPart& part : parts) {
        bool bText = MhtmlIsTextType(part.strContentType);
        // The line break before the two hyphens belongs to the delimiter in MIME, not to the part
        // above it.
        out += "\r\n--" + boundary + "\r\n";
        out += "Content-Type: " + HeaderValue(part.strContentType) + "\r\n";
        out += std::string("Content-Transfer-Encoding: ") + (bText ? "quoted-printable" : "base64") + "\r\n";
        out += "Content-Location: " + HeaderValue(part.strLocation) + "\r\n\r\n";
        std::string body = bText ? EncodeQuotedPrintable(part.bytes) : EncodeBase64Lines(part.bytes);
        out += body;
        if (!body.empty() && body.compare(body.size() - 2, 2, "\r\n") != 0)
            out += "\r\n";
    }
    // The two hyphens after the boundary mark the end of the last part.
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}
