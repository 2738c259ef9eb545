/*
 * Maps charset labels to code page numbers and converts text between those code pages and UTF-8.
 * DecodeToUtf8 settles the code page with DetectCodePage, drops a byte order mark that belongs to
 * it and picks a decoder; EncodeFromUtf8 goes the other way and writes characters its target lacks
 * mostly as numeric character references. The decoders here append to the caller's string and
 * leave the replacement of bad code points to AppendUtf8, while UTF-8 input is read through
 * NextCodePoint. The tables are constant and the label index is built once, so the functions share
 * no changing state.
 */
#include "engine/core/Charset.h"

#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvengine {

namespace {

struct Label {
    const char* name;
    UINT codePage;
};

// Labels pages write, lower-case. The first label of a code page in this
// table is its canonical name.
const Label kLabels[] = {
    {"utf-8", 65001}, {"utf8", 65001}, {"unicode-1-1-utf-8", 65001}, {"x-unicode20utf8", 65001},
    {"utf-16le", 1200}, {"utf-16", 1200}, {"unicode", 1200}, {"ucs-2", 1200}, {"iso-10646-ucs-2", 1200},
    {"utf-16be", 1201}, {"unicodefeff", 1201}, {"unicodefffe", 1201},
    {"windows-1252", 1252}, {"cp1252", 1252}, {"x-cp1252", 1252}, {"us-ascii", 1252}, {"ascii", 1252},
    {"ansi_x3.4-1968", 1252}, {"iso-ir-6", 1252}, {"cp367", 1252}, {"ibm367", 1252}, {"us", 1252},
    {"iso-8859-1", 28591}, {"iso8859-1", 28591}, {"iso_8859-1", 28591}, {"iso-ir-100", 28591},
    {"latin1", 28591}, {"l1", 28591}, {"cp819", 28591}, {"ibm819", 28591}, {"csisolatin1", 28591},
    {"iso_8859-1:1987", 28591},
    {"windows-1250", 1250}, {"cp1250", 1250}, {"x-cp1250", 1250},
    {"windows-1251", 1251}, {"cp1251", 1251}, {"x-cp1251", 1251},
    {"windows-1253", 1253}, {"cp1253", 1253}, {"x-cp1253", 1253},
    {"windows-1254", 1254}, {"cp1254", 1254}, {"x-cp1254", 1254},
    {"windows-1255", 1255}, {"cp1255", 1255}, {"x-cp1255", 1255},
    {"windows-1256", 1256}, {"cp1256", 1256}, {"x-cp1256", 1256},
    {"windows-1257", 1257}, {"cp1257", 1257}, {"x-cp1257", 1257},
    {"windows-1258", 1258}, {"cp1258", 1258}, {"x-cp1258", 1258},
    {"iso-8859-2", 28592}, {"iso8859-2", 28592}, {"iso_8859-2", 28592}, {"latin2", 28592}, {"l2", 28592},
    {"iso-8859-3", 28593}, {"iso8859-3", 28593}, {"latin3", 28593},
    {"iso-8859-4", 28594}, {"iso8859-4", 28594}, {"latin4", 28594},
    {"iso-8859-5", 28595}, {"iso8859-5", 28595}, {"iso_8859-5", 28595}, {"cyrillic", 28595},
    {"iso-8859-6", 28596}, {"iso8859-6", 28596}, {"arabic", 28596},
    {"iso-8859-7", 28597}, {"iso8859-7", 28597}, {"greek", 28597},
    {"iso-8859-8", 28598}, {"iso8859-8", 28598}, {"hebrew", 28598}, {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599}, {"iso8859-9", 28599}, {"latin5", 28599},
    {"iso-8859-13", 28603}, {"iso8859-13", 28603},
    {"iso-8859-15", 28605}, {"iso8859-15", 28605}, {"latin-9", 28605}, {"latin9", 28605},
    {"koi8-r", 20866}, {"koi8", 20866}, {"koi", 20866}, {"cskoi8r", 20866},
    {"koi8-u", 21866}, {"koi8-ru", 21866},
    {"ibm866", 866}, {"cp866", 866}, {"866", 866},
    {"windows-874", 874}, {"tis-620", 874}, {"iso-8859-11", 874}, {"dos-874", 874},
    {"shift_jis", 932}, {"shift-jis", 932}, {"sjis", 932}, {"x-sjis", 932}, {"ms_kanji", 932},
    {"windows-31j", 932}, {"csshiftjis", 932}, {"cp932", 932},
    {"euc-jp", 20932}, {"x-euc-jp", 20932}, {"cseucpkdfmtjapanese", 20932},
    {"iso-2022-jp", 50220}, {"csiso2022jp", 50220},
    {"gb2312", 936}, {"gbk", 936}, {"x-gbk", 936}, {"cp936", 936}, {"chinese", 936}, {"csgb2312", 936},
    {"gb_2312-80", 936}, {"gb_2312", 936}, {"iso-ir-58", 936}, {"ms936", 936}, {"windows-936", 936},
    {"gb18030", 54936},
    {"big5", 950}, {"big5-hkscs", 950}, {"cn-big5", 950}, {"x-x-big5", 950}, {"csbig5", 950}, {"cp950", 950},
    {"euc-kr", 949}, {"ks_c_5601-1987", 949}, {"ks_c_5601-1989", 949}, {"ksc5601", 949}, {"ksc_5601", 949},
    {"korean", 949}, {"windows-949", 949}, {"csksc56011987", 949}, {"iso-ir-149", 949}, {"cp949", 949},
    {"utf-7", 65000}, {"unicode-1-1-utf-7", 65000}, {"csunicode11utf7", 65000},
    {"iso-2022-kr", 50225}, {"csiso2022kr", 50225},
    {"hz-gb-2312", 52936},
    {"x-user-defined", 50000},
    {"_autodetect", 50932},
    {"_autodetect_kr", 50949},
    {"macintosh", 10000}, {"mac", 10000}, {"x-mac-roman", 10000}, {"csmacintosh", 10000},
    {"x-mac-cyrillic", 10007}, {"x-mac-ukrainian", 10007},
};

// Built on the first call and kept for the life of the process. The keys are views of the string
// literals in kLabels, so they stay valid as long as the index does. emplace keeps the first entry
// if a label is listed twice.
const std::unordered_map<std::string_view, UINT>& LabelIndex()
{
    static const std::unordered_map<std::string_view, UINT> index = [] {
        std::unordered_map<std::string_view, UINT> m;
        for (const Label& l : kLabels)
            m.emplace(l.name, l.codePage);
        return m;
    }();
    return index;
}

// windows-1252's 0x80-0x9F; the other bytes are Latin-1. The five holes
// map to the C1 controls, as browsers decode them.
const uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strips blanks and quotes from both ends and lowers A-Z by hand, so the result does not depend on
// the locale. For example, " 'UTF-8' " gives "utf-8". Blanks inside the name stay. The lookup
// needs this form because the table holds lower-case labels only.
std::string NormaliseLabel(std::string_view name)
{
    size_t a = 0, b = name.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '"' || c == '\''; };
    while (a < b && blank(name[a]))
        ++a;
    while (b > a && blank(name[b - 1]))
        --b;
    std::string out(name.substr(a, b - a));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

// Appends to out without clearing it. Runs of ASCII are copied whole and each byte from 0x80 up is
// converted on its own: 0x80 goes through the table to U+20AC, while 0xE9 is already its own code
// point, U+00E9. No byte can fail, which makes this the last resort of the other decoders.
void Decode1252(std::string_view bytes, std::string& out)
{
    // An eighth on top leaves room for some bytes that grow to two or three; it is only a guess,
    // and the string still grows if needed.
    out.reserve(out.size() + bytes.size() + bytes.size() / 8);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = i;
        while (j < bytes.size() && (unsigned char)bytes[j] < 0x80)
            ++j;
        out.append(bytes.data() + i, j - i);
        if (j >= bytes.size())
            break;
        unsigned char c = (unsigned char)bytes[j];
        i = j + 1;
        if (c < 0xA0)
            AppendUtf8(out, k1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
}

// Reads whole 16-bit units in the given byte order and joins surrogate pairs. The units D83D DE00
// give 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A byte order mark is not looked for here; the
// caller has to remove it.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out)
{
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) -> uint32_t {
        unsigned char a = (unsigned char)bytes[2 * i], b = (unsigned char)bytes[2 * i + 1];
        return bigEndian ? (uint32_t)(a << 8 | b) : (uint32_t)(b << 8 | a);
    };
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // The low surrogate is used up as well. When no low surrogate follows, only the
                // high one is consumed, and the next unit is read afresh.
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
    // An odd last byte is half a unit; it shows up as one replacement character instead of
    // vanishing.
    if (bytes.size() % 2)
        AppendUtf8(out, 0xFFFD);
}

// Bytes from 0x80 up move to U+F780-U+F7FF, so 0xFF becomes U+F7FF. The low eight bits of each
// code point still equal the original byte, which lets a reader recover binary data from the text.
void DecodeUserDefined(std::string_view bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size());
    for (char ch : bytes) {
        unsigned char c = (unsigned char)ch;
        if (c < 0x80)
            out += ch;
        else
            AppendUtf8(out, 0xF780 + (c - 0x80u));
    }
}

// The EUC code page whose pairs a seven-bit charset carries; 0 for others.
UINT EucCodePageOf(UINT sevenBit)
{
    switch (sevenBit) {
    case kCodePageIso2022Jp: return kCodePageEucJp;
    case kCodePageIso2022Kr: return kCodePageEucKr;
    case kCodePageHzGb2312: return kCodePageGb2312;
    default: return 0;
    }
}

// The reverse of Decode1252. ASCII and U+00A0-U+00FF go out as the byte of the same value, the
// rest is searched in the table: U+20AC is entry 0 and gives 0x80. What is not there becomes a
// decimal reference, so U+4E2D gives "&#20013;". Malformed UTF-8 arrives as U+FFFD and goes out as
// "&#65533;".
void Encode1252(std::string_view utf8, std::string& out)
{
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += (char)cp;
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            if (k1252High[k] == cp) {
                out += (char)(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found)
            out += "&#" + std::to_string(cp) + ";";
    }
}

#ifdef _WIN32
// Joins surrogate pairs as DecodeUtf16 does, but over units the system has already produced. The i
// + 1 < n test comes before the look at the next unit, because the buffer has no terminator to
// stop at.
void AppendUtf16AsUtf8(const WCHAR* w, size_t n, std::string& out)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = w[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00u));
            ++i;
            continue;
        }
        AppendUtf8(out, u);
    }
}

// Splits code points above U+FFFF into two units: U+1F600 less 0x10000 is 0xF600, which gives D83D
// and DE00. The result never has more units than the input has bytes, so the reservation is
// enough. Malformed bytes become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8)
{
    std::wstring w;
    w.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w += (wchar_t)(0xD800 + (cp >> 10));
            w += (wchar_t)(0xDC00 + (cp & 0x3FF));
        } else {
            w += (wchar_t)cp;
        }
    }
    return w;
}

// Appends to out only once the whole conversion has worked, so after a false return out is as it
// was and the caller can go on to a fallback. False means that the system lacks the code page or
// could not convert.
bool DecodeWithSystem(std::string_view bytes, UINT codePage, std::string& out)
{
    if (!IsValidCodePage(codePage))
        return false;
    // MultiByteToWideChar fails on a length of zero, so empty input has to be answered as a
    // success before the call.
    if (bytes.empty())
        return true;
    // The system converts whole buffers; 50 MB pages fit an int.
    if (bytes.size() > 0x7FFFFFFF)
        bytes = bytes.substr(0, 0x7FFFFFFF);
    // The first call only measures. The length is given explicitly, so no terminator is expected
    // or counted.
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n <= 0)
        return false;
    std::vector<WCHAR> wide((size_t)n);
    n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), wide.data(), n);
    if (n <= 0)
        return false;
    AppendUtf16AsUtf8(wide.data(), (size_t)n, out);
    return true;
}

// Code pages whose WideCharToMultiByte refuses the used-default flag.
bool NoDefaultCharFlag(UINT cp)
{
    return (cp >= 50220 && cp <= 50229) || cp == 52936 || cp == 54936 || (cp >= 57002 && cp <= 57011) ||
           cp == 65000 || cp == 42;
}
#endif

}  // namespace

// Returns 0 for an unknown label. The table is tried first, so its aliases win; only then is a
// number taken from the name, as in "cp437", which gives 437. Such a number is not checked against
// the system, so a caller that needs the page to exist must ask IsCodePageSupported.
UINT CodePageFromCharset(std::string_view name)
{
    std::string key = NormaliseLabel(name);
    const auto& index = LabelIndex();
    auto it = index.find(key);
    if (it != index.end())
        return it->second;
    // "windows-NNNN", "cpNNNN", "x-cpNNNN", "ibmNNN" name the code page by number.
    std::string_view digits;
    std::string_view k = key;
    for (std::string_view prefix : {"windows-", "x-cp", "cp", "ibm"}) {
        if (k.substr(0, prefix.size()) == prefix) {
            digits = k.substr(prefix.size());
            break;
        }
    }
    // Five digits are enough for any code page number and keep the sum below far from overflowing.
    if (digits.empty() || digits.size() > 5)
        return 0;
    UINT cp = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        cp = cp * 10 + (UINT)(c - '0');
    }
    return cp;
}

// Scans the table in its own order rather than the index, because the order decides the canonical
// name: 1252 gives "windows-1252", although "ascii" maps there too. A code page without a label
// gives an empty string.
std::string CharsetFromCodePage(UINT codePage)
{
    for (const Label& l : kLabels)
        if (l.codePage == codePage)
            return l.name;
    return std::string();
}

// Goes to the code page and back, so every alias ends at one name: "latin1" gives 28591 and then
// "iso-8859-1". A number without a label is spelled "windows-NNN", which CodePageFromCharset can
// read again. An unknown name gives an empty string.
std::string CanonicalCharset(std::string_view name)
{
    UINT cp = CodePageFromCharset(name);
    if (cp == 0)
        return std::string();
    std::string canonical = CharsetFromCodePage(cp);
    return canonical.empty() ? "windows-" + std::to_string(cp) : canonical;
}

// Returns 0 and a length of 0 when there is no mark. bomLength may be null if only the code page
// is wanted.
UINT DetectBom(std::string_view b, size_t* bomLength)
{
    size_t len = 0;
    UINT cp = 0;
    if (b.size() >= 3 && (unsigned char)b[0] == 0xEF && (unsigned char)b[1] == 0xBB && (unsigned char)b[2] == 0xBF) {
        cp = kCodePageUtf8;
        len = 3;
    } else if (b.size() >= 2 && (unsigned char)b[0] == 0xFF && (unsigned char)b[1] == 0xFE) {
        cp = kCodePageUtf16Le;
        len = 2;
    } else if (b.size() >= 2 && (unsigned char)b[0] == 0xFE && (unsigned char)b[1] == 0xFF) {
        cp = kCodePageUtf16Be;
        len = 2;
    }
    if (bomLength)
        *bomLength = len;
    return cp;
}

// Tells whether text in this code page can be decoded here. The pages in the first group need no
// system table; a seven-bit charset depends on the EUC page that carries its pairs, so the
// question is passed on to that one. Outside Windows nothing else is supported.
bool IsCodePageSupported(UINT codePage)
{
    switch (codePage) {
    case kCodePageUtf8: case kCodePageUtf16Le: case kCodePageUtf16Be: case kCodePageWindows1252: case kCodePageLatin1:
    case kCodePageUserDefined: case kCodePageAutoJapanese: case kCodePageAutoKorean:
        return true;
    case kCodePageIso2022Jp: case kCodePageIso2022Kr: case kCodePageHzGb2312:
        return IsCodePageSupported(EucCodePageOf(codePage));
    default:
#ifdef _WIN32
        return codePage != 0 && IsValidCodePage(codePage) != FALSE;
#else
        return false;
#endif
    }
}

// Replaces out with the decoded text. False does not mean that out is empty: the bytes were then
// read as windows-1252, so the caller still has something to show. bytes must not be a view of
// out, which is cleared before bytes is read.
bool DecodeToUtf8(std::string_view bytes, UINT codePage, std::string& out)
{
    out.clear();
    codePage = DetectCodePage(bytes, codePage, DefaultPageCodePage());
    size_t bom = 0;
    UINT bomCp = DetectBom(bytes, &bom);
    // Only the mark of the code page in use is dropped; under another code page those bytes are
    // text. Without a mark the length is 0, so nothing is removed even if both numbers are 0.
    if (bomCp == codePage)
        bytes.remove_prefix(bom);
    switch (codePage) {
    case kCodePageUtf8:
        out = SanitizeUtf8(bytes);
        return true;
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
        DecodeUtf16(bytes, codePage == kCodePageUtf16Be, out);
        return true;
    case kCodePageWindows1252:
    case kCodePageLatin1:
        // ISO-8859-1 pages are decoded as windows-1252, as browsers do: the
        // C1 range they "use" is the 1252 punctuation.
        Decode1252(bytes, out);
        return true;
    case kCodePageUserDefined:
        DecodeUserDefined(bytes, out);
        return true;
    default:
        break;
    }
    if (UINT eucCodePage = EucCodePageOf(codePage)) {
        EucDecoder euc;
#ifdef _WIN32
        // The seven-bit decoders get the system conversion as a callback for runs of EUC bytes. If
        // the system lacks that page, euc stays empty.
        if (IsValidCodePage(eucCodePage))
            euc = [eucCodePage](std::string_view run, std::string& utf8) {
                return DecodeWithSystem(run, eucCodePage, utf8);
            };
#else
        (void)eucCodePage;
#endif
        bool ok = false;
        if (codePage == kCodePageIso2022Jp)
            ok = DecodeIso2022Jp(bytes, euc, out);
        else if (codePage == kCodePageIso2022Kr)
            ok = DecodeIso2022Kr(bytes, euc, out);
        else
            ok = DecodeHzGb2312(bytes, euc, out);
        if (ok)
            return true;
        // A decoder that gave up may have appended part of the text; it must go before the
        // fallback starts over from the first byte.
        out.clear();
        Decode1252(bytes, out);
        return false;
    }
#ifdef _WIN32
    if (codePage != 0 && DecodeWithSystem(bytes, codePage, out))
        return true;
    out.clear();
#endif
    Decode1252(bytes, out);
    return false;
}

// Encodes text for a target code page. UTF-8 is only cleaned of malformed bytes, and the 1252
// family uses the table above. Other pages are converted one code point at a time, so that a
// single character the page lacks can be replaced by its reference without touching its
// neighbours.
std::string EncodeFromUtf8(std::string_view utf8, UINT codePage)
{
    std::string out;
    if (codePage == kCodePageUtf8)
        return SanitizeUtf8(utf8);
    if (codePage == kCodePageWindows1252 || codePage == kCodePageLatin1) {
        Encode1252(utf8, out);
        return out;
    }
#ifdef _WIN32
    if (codePage != 0 && codePage != kCodePageUtf16Le && codePage != kCodePageUtf16Be && IsValidCodePage(codePage)) {
        size_t i = 0;
        while (i < utf8.size()) {
            size_t start = i;
            uint32_t cp = NextCodePoint(utf8, i);
            // ASCII is copied as it is, which saves a system call for each such character.
            if (cp < 0x80) {
                out += (char)cp;
                continue;
            }
            std::wstring w = Utf8ToWide(utf8.substr(start, i - start));
            char buf[16];
            BOOL usedDefault = FALSE;
            // No best fit: é must not go out as e to a page in windows-1251.
            bool plain = NoDefaultCharFlag(codePage);
            int n = WideCharToMultiByte(codePage, plain ? 0 : WC_NO_BEST_FIT_CHARS, w.data(), (int)w.size(), buf,
                                        (int)sizeof buf, nullptr, plain ? nullptr : &usedDefault);
            // For é to windows-1251 the system reports that it used the default character, so its
            // substitute is thrown away and "&#233;" is written.
            if (n > 0 && !usedDefault)
                out.append(buf, (size_t)n);
            else
                out += "&#" + std::to_string(cp) + ";";
        }
        return out;
    }
#endif
    // UTF-16, code page 0 and pages the system lacks end here: the text goes out as windows-1252
    // with references for the rest.
    Encode1252(utf8, out);
    return out;
}

// Appends one code point in the shortest form, so what it adds is always valid UTF-8. Surrogates
// and values above U+10FFFF become U+FFFD first. For example, U+00E9 gives 0xC0 | 3 and 0x80 |
// 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// Reads one code point at i and moves i past it; i must be less than s.size(). Malformed input
// gives U+FFFD and moves i by exactly one byte, so loops always advance and the next byte gets its
// own chance to start a character. A genuine U+FFFD moves i by three, and callers rely on that
// difference.
uint32_t NextCodePoint(std::string_view s, size_t& i)
{
    unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len;
    uint32_t cp, min;
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so none of
    // them counts as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2; cp = c & 0x1F; min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4; cp = c & 0x07; min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        unsigned char d = (unsigned char)s[i + k];
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC runs from 0x2 through 0x82 to 0x20AC.
        cp = cp << 6 | (d & 0x3F);
    }
    // Catches what the lead byte alone does not show: E0 80 80 is an overlong zero, ED A0 80 is a
    // surrogate, and F4 90 80 80 is 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        if ((unsigned char)s[i] < 0x80) {
            ++i;
            continue;
        }
        size_t before = i;
        uint32_t cp = NextCodePoint(s, i);
        // A U+FFFD that took one byte is an error; one that took three was really in the text and
        // is valid.
        if (cp == 0xFFFD && i == before + 1)
            return false;
    }
    return true;
}

// Copies valid sequences unchanged and puts U+FFFD in place of each malformed byte, so the result
// can be longer than the input: a stray 0xFF becomes three bytes.
std::string SanitizeUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // ASCII runs copied whole: most pages are mostly ASCII.
        size_t j = i;
        while (j < s.size() && (unsigned char)s[j] < 0x80)
            ++j;
        out.append(s.data() + i, j - i);
        i = j;
        if (i >= s.size())
            break;
        size_t before = i;
        uint32_t cp = NextCodePoint(s, i);
        if (cp == 0xFFFD && i == before + 1)
            out += "\xEF\xBF\xBD";
        else
            out.append(s.data() + before, i - before);
    }
    return out;
}

// Converts to the system's ANSI code page. Unlike EncodeFromUtf8 it writes no references, so a
// character that page lacks is lost to a substitute. A failed conversion gives an empty string.
std::string Utf8ToSystem(std::string_view utf8)
{
#ifdef _WIN32
    std::wstring w = Utf8ToWide(utf8);
    if (w.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), (int)w.size(), &out[0], n, nullptr, nullptr);
    return out;
#else
    std::string valid = SanitizeUtf8(utf8);
    CWideString w = MultiByteToWideString(valid.data(), (int)valid.size(), KV_CP_UTF8);
    return WideToMultiByteString(w.data(), (int)w.size(), KV_CP_ACP);
#endif
}

std::string SystemToUtf8(std::string_view ansi)
{
#ifdef _WIN32
    std::string out;
    // A failed system conversion has added nothing to out, so the windows-1252 fallback starts
    // from an empty string.
    if (!ansi.empty() && !DecodeWithSystem(ansi, GetACP(), out))
        Decode1252(ansi, out);
    return out;
#else
    CWideString w = MultiByteToWideString(ansi.data(), (int)ansi.size(), KV_CP_ACP);
    return WideToMultiByteString(w.data(), (int)w.size(), KV_CP_UTF8);
#endif
}

}  // namespace kvengine
