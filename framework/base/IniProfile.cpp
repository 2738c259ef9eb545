#include "base/IniProfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A settings file is read whole into memory, and so is its copy for a write:
// a larger file reads as an unreadable one, and so is never written back.
std::atomic<size_t> g_cbMaxFile{16u << 20};

// Whether a file read so far as cbHave bytes may take cbMore more.
bool FileFits(size_t cbHave, size_t cbMore)
{
    size_t cbMax = g_cbMaxFile.load();
    return cbHave <= cbMax && cbMore <= cbMax - cbHave;
}

// ---------------------------------------------------------------------------
// The text model: what the system keeps of a file in memory.

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The system's blanks: the C locale's white space and Ctrl-Z. NBSP and the
// other control characters are not trimmed.
bool IsProfileSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A;
}

// Offsets are into Model::text: a line runs from its start to the end of its
// text, then its line end.
struct Entry {
    std::string name;
    std::string value;
    bool hasValue = false;   // the line had a '='
    size_t begin = 0, end = 0, next = 0;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
    size_t begin = 0;        // the header line (the nameless one: 0)
    size_t bodyBegin = 0;    // the line after the header
    size_t contentEnd = 0;   // after the last non-blank line, the header's if none
    size_t end = 0;          // the next header line, or the end of the text
    // Folded name -> first entry of that name; built when first needed.
    mutable std::unordered_map<std::string, size_t> index;
    mutable bool indexed = false;
};

// The file's text as it is on disk (Unicode files as UTF-8, without their
// mark) and what reading it gives. Changes edit the text and parse it again,
// so the model is always what a fresh read of the written file gives.
struct Model {
    std::string text;
    // sections[0] is the nameless one that holds the lines above the first
    // header (possibly none).
    std::vector<Section> sections;
    Encoding encoding = Encoding::Ansi;
    mutable std::unordered_map<std::string, size_t> index;
    mutable bool indexed = false;
};

// Names compare without case for ASCII letters only (the system folds
// nothing else); the second byte of a double-byte character is kept.
std::string Fold(const char* p, size_t n, bool dbcs)
{
    std::string out(p, n);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)out[i];
        if (c >= 'A' && c <= 'Z')
            out[i] = (char)(c + 32);
        else if (dbcs && c >= 0x80 && i + 1 < n && IsLeadByteChar(c))
            i++;
    }
    return out;
}

bool IsDbcs(const Model& m)
{
    return m.encoding == Encoding::Ansi;
}

void Trim(const char* p, size_t& b, size_t& e)
{
    while (b < e && IsProfileSpace((unsigned char)p[b]))
        b++;
    while (e > b && IsProfileSpace((unsigned char)p[e - 1]))
        e--;
}

// Names and values are C strings for the system: a NUL ends them.
std::string CutAtNul(const char* p, size_t n)
{
    const void* z = memchr(p, '\0', n);
    return std::string(p, z ? (size_t)((const char*)z - p) : n);
}

struct ParsedLine {
    bool isSection = false;
    std::string name;
    std::string value;
    bool hasValue = false;
};

// One line without its line end. False for a blank line.
bool ParseLine(const char* p, size_t n, ParsedLine& out)
{
    size_t b = 0, e = n;
    Trim(p, b, e);
    if (b >= e)
        return false;
    out = ParsedLine();
    if (p[b] == '[') {
        // The header ends at the last ']' of the line; text after it is ignored.
        size_t j = e - 1;
        while (j > b && p[j] != ']')
            j--;
        if (j > b) {
            size_t nb = b + 1, ne = j;
            Trim(p, nb, ne);
            out.isSection = true;
            out.name = CutAtNul(p + nb, ne - nb);
            return true;
        }
        // No ']': an ordinary line.
    }
    const char* eq = (const char*)memchr(p + b, '=', e - b);
    if (!eq) {
        out.name = CutAtNul(p + b, e - b);
        return true;
    }
    size_t ne = eq - p, vb = ne + 1;
    while (ne > b && IsProfileSpace((unsigned char)p[ne - 1]))
        ne--;
    while (vb < e && IsProfileSpace((unsigned char)p[vb]))
        vb++;
    out.name = CutAtNul(p + b, ne - b);
    out.value = CutAtNul(p + vb, e - vb);
    out.hasValue = true;
    return true;
}

// Lines end at CR-LF, CR or LF, in any mix. Blank lines give nothing to
// read but stay in the text.
void ParseText(Model& m)
{
    m.sections.clear();
    m.sections.emplace_back();
    m.indexed = false;
    const char* p = m.text.data();
    size_t n = m.text.size(), pos = 0;
    ParsedLine line;
    while (pos < n) {
        size_t b = pos;
        while (pos < n && p[pos] != '\n' && p[pos] != '\r')
            pos++;
        size_t e = pos;
        if (pos < n)
            pos += (p[pos] == '\r' && pos + 1 < n && p[pos + 1] == '\n') ? 2 : 1;
        if (!ParseLine(p + b, e - b, line))
            continue;
        if (line.isSection) {
            Section s;
            s.name = std::move(line.name);
            s.begin = b;
            s.bodyBegin = s.contentEnd = pos;
            m.sections.push_back(std::move(s));
            continue;
        }
        Entry en;
        en.name = std::move(line.name);
        en.value = std::move(line.value);
        en.hasValue = line.hasValue;
        en.begin = b;
        en.end = e;
        en.next = pos;
        m.sections.back().entries.push_back(std::move(en));
        m.sections.back().contentEnd = pos;
    }
    for (size_t i = 0; i < m.sections.size(); i++)
        m.sections[i].end = i + 1 < m.sections.size() ? m.sections[i + 1].begin : n;
}

// ---------------------------------------------------------------------------
// Encodings: a byte-order mark selects UTF-8 or UTF-16, else the file is
// ANSI. Unicode files are held as UTF-8 and written back with their mark.

const char kUtf8Bom[] = "\xEF\xBB\xBF";

Encoding Decode(const std::string& bytes, std::string& text)
{
    if (bytes.size() >= 3 && memcmp(bytes.data(), kUtf8Bom, 3) == 0) {
        // Through UTF-16 and back, so that invalid sequences become U+FFFD
        // as the system's conversion makes them (and writes them back).
        CWideString w = MultiByteToWideString(bytes.data() + 3, (int)bytes.size() - 3, KV_CP_UTF8);
        text = WideToMultiByteString(w.data(), (int)w.size(), KV_CP_UTF8);
        return Encoding::Utf8;
    }
    if (bytes.size() >= 2) {
        unsigned char b0 = (unsigned char)bytes[0], b1 = (unsigned char)bytes[1];
        bool le = b0 == 0xFF && b1 == 0xFE, be = b0 == 0xFE && b1 == 0xFF;
        if (le || be) {
            CWideString w;
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                unsigned char lo = (unsigned char)bytes[le ? i : i + 1];
                unsigned char hi = (unsigned char)bytes[le ? i + 1 : i];
                w.push_back((WCHAR)(lo | (hi << 8)));
            }
            text = WideToMultiByteString(w.data(), (int)w.size(), KV_CP_UTF8);
            return le ? Encoding::Utf16LE : Encoding::Utf16BE;
        }
    }
    text = bytes;
    return Encoding::Ansi;
}

std::string Encode(const std::string& text, Encoding enc)
{
    switch (enc) {
    case Encoding::Ansi:
        return text;
    case Encoding::Utf8:
        return kUtf8Bom + text;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        bool le = enc == Encoding::Utf16LE;
        CWideString w = MultiByteToWideString(text.data(), (int)text.size(), KV_CP_UTF8);
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        for (WCHAR c : w) {
            char lo = (char)(c & 0xFF), hi = (char)(c >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    }
    }
    return text;
}

// Names and values cross the API in the ANSI code page.
std::string ToModel(const Model& m, const char* ansi)
{
    return m.encoding == Encoding::Ansi ? std::string(ansi) : AnsiToUtf8(ansi);
}

std::string FromModel(const Model& m, const std::string& text)
{
    return m.encoding == Encoding::Ansi ? text : Utf8ToAnsi(text.c_str());
}

// ---------------------------------------------------------------------------
// Lookups.

size_t FindSectionFolded(const Model& m, const std::string& folded)
{
    if (!m.indexed) {
        m.index.clear();
        for (size_t i = 0; i < m.sections.size(); i++) {
            const std::string& nm = m.sections[i].name;
            m.index.emplace(Fold(nm.data(), nm.size(), IsDbcs(m)), i);
        }
        m.indexed = true;
    }
    auto it = m.index.find(folded);
    return it == m.index.end() ? std::string::npos : it->second;
}

size_t FindEntryFolded(const Model& m, const Section& s, const std::string& folded)
{
    if (!s.indexed) {
        s.index.clear();
        for (size_t i = 0; i < s.entries.size(); i++) {
            const std::string& nm = s.entries[i].name;
            s.index.emplace(Fold(nm.data(), nm.size(), IsDbcs(m)), i);
        }
        s.indexed = true;
    }
    auto it = s.index.find(folded);
    return it == s.index.end() ? std::string::npos : it->second;
}

std::string FoldedQuery(const Model& m, const char* name, bool trim)
{
    std::string q = ToModel(m, name);
    size_t b = 0, e = q.size();
    if (trim)
        Trim(q.data(), b, e);
    return Fold(q.data() + b, e - b, IsDbcs(m));
}

// Reads look in the first section of the name only, and take the first key
// of the name there; both names are trimmed first.
const Entry* FindEntry(const Model& m, const char* app, const char* key)
{
    size_t si = FindSectionFolded(m, FoldedQuery(m, app, true));
    if (si == std::string::npos)
        return nullptr;
    const Section& s = m.sections[si];
    size_t ei = FindEntryFolded(m, s, FoldedQuery(m, key, true));
    return ei == std::string::npos ? nullptr : &s.entries[ei];
}

// Section listings take the name as given, without trimming.
const Section* FindSectionExact(const Model& m, const char* app)
{
    size_t si = FindSectionFolded(m, FoldedQuery(m, app, false));
    return si == std::string::npos ? nullptr : &m.sections[si];
}

// ---------------------------------------------------------------------------
// Results, byte for byte as the system's ANSI functions leave them. The
// system works in UTF-16 and converts at the end; in a single-byte code page
// that is the same as counting bytes. Under a double-byte code page value
// reads count characters as the system does, listings count bytes, and no
// character is cut in two. (There the system's results at the buffer's edge
// include a byte it never wrote; that is not copied.)

size_t CharPrefix(const char* p, size_t n, size_t maxBytes, bool dbcs)
{
    if (n <= maxBytes)
        return n;
    if (!dbcs)
        return maxBytes;
    size_t i = 0;
    while (i < maxBytes) {
        size_t len = (IsLeadByteChar((unsigned char)p[i]) && i + 1 < n) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

// Characters of p[0..n) and the bytes of the first `chars` of them.
size_t CountChars(const char* p, size_t n, bool dbcs)
{
    if (!dbcs)
        return n;
    size_t chars = 0;
    for (size_t i = 0; i < n; chars++)
        i += (IsLeadByteChar((unsigned char)p[i]) && i + 1 < n) ? 2 : 1;
    return chars;
}

size_t BytesOfChars(const char* p, size_t n, size_t chars, bool dbcs)
{
    if (!dbcs)
        return std::min(n, chars);
    size_t i = 0;
    for (; i < n && chars > 0; chars--)
        i += (IsLeadByteChar((unsigned char)p[i]) && i + 1 < n) ? 2 : 1;
    return i;
}

// A value or default as read: one pair of enclosing double or single quotes
// removed, cut to len-1 characters. When the cut falls on the closing quote
// the system still drops the last character kept ("x" in a 2-character
// buffer reads as ""); that is followed here. The system counts characters;
// where its double-byte result would not fit the buffer (it then returns a
// byte it did not write), whole characters are cut to fit instead.
std::string CopyEntry(const std::string& value, size_t len, bool dbcs)
{
    const char* p = value.data();
    size_t n = value.size();
    bool quoted = false;
    if (n >= 2 && (p[0] == '"' || p[0] == '\'') && p[n - 1] == p[0]) {
        quoted = true;
        p++;
        n--;
    }
    size_t chars = CountChars(p, n, dbcs);
    size_t keep = std::min(chars, len - 1);
    if (quoted && len >= chars && keep > 0)
        keep--;
    size_t bytes = BytesOfChars(p, n, keep, dbcs);
    if (bytes > len - 1)
        bytes = CharPrefix(p, n, len - 1, dbcs);
    return std::string(p, bytes);
}

// The system trims trailing spaces (not tabs) of a default, keeping at least
// one character.
std::string TrimDefault(const char* def)
{
    std::string d = def ? def : "";
    size_t e = d.size();
    while (e > 1 && d[e - 1] == ' ')
        e--;
    d.resize(e);
    return d;
}

// The section names, each NUL-terminated, in a buffer of len characters.
// Returns the count the system returns; out holds at least that many bytes.
long long SectionNames(const Model& m, size_t len, std::string& out)
{
    out.clear();
    if (len <= 1)
        return 0;
    size_t room = len - 1;
    for (const Section& s : m.sections) {
        if (s.name.empty())
            continue;
        std::string name = FromModel(m, s.name);
        if (name.size() + 1 >= room) {
            out.append(name, 0, CharPrefix(name.data(), name.size(), room - 1, IsDbcs(m)));
            out += '\0';
            return (long long)len - 2;
        }
        out += name;
        out += '\0';
        room -= name.size() + 1;
    }
    return (long long)out.size();
}

// The key names (values false) or "key=value" lines (values true) of the
// section, in a buffer of len characters. Comments, lines without '=' (in
// the key list) and empty lines are skipped. An empty name is listed as an
// empty string, as the system does.
long long SectionList(const Model& m, const Section* s, size_t len, bool values, std::string& out)
{
    out.clear();
    if (!s)
        return 0;
    bool dbcs = IsDbcs(m);
    size_t rem = len;
    auto put = [&](const std::string& text) {
        size_t c = CharPrefix(text.data(), text.size(), rem - 2, dbcs);
        out.append(text, 0, c);
        out += '\0';
        rem -= c + 1;
    };
    for (const Entry& en : s->entries) {
        if (rem <= 2)
            break;
        if (en.name.empty() && !en.hasValue)
            continue;
        if (en.name[0] == ';')
            continue;
        if (!values && !en.hasValue)
            continue;
        put(FromModel(m, en.name));
        if (rem < 2)
            break;
        if (values && en.hasValue) {
            out.back() = '=';
            put(FromModel(m, en.value));
        }
    }
    if (rem <= 1)
        return (long long)len - 2;
    return (long long)(len - rem);
}

// GetPrivateProfileString on the model: the count, and the bytes the ANSI
// function copies (the first count of them, then a NUL).
long long GetStringResult(const Model& m, LPCTSTR app, LPCTSTR key, LPCTSTR def, size_t len, std::string& out)
{
    if (!app)
        return SectionNames(m, len, out);
    if (key) {
        const Entry* en = FindEntry(m, app, key);
        out = CopyEntry(en && en->hasValue ? FromModel(m, en->value) : TrimDefault(def), len, IsDbcs(m));
        return (long long)out.size();
    }
    long long ret = SectionList(m, FindSectionExact(m, app), len, false, out);
    if (out.empty() || out[0] == '\0') {
        // No keys (or a first key without a name): the system answers with
        // the default instead of a list, its trailing spaces kept.
        out = CopyEntry(def ? def : "", len, IsDbcs(m));
        return (long long)out.size();
    }
    return ret;
}

// The system's integer parse (RtlUnicodeStringToInteger, base 0): leading
// control characters and blanks skipped, a sign, then 0x/0o/0b prefixes
// (lower case only), digits up to the first that does not fit, wrapping
// modulo 2^32.
UINT ParseProfileInt(const char* p)
{
    while (*p && (unsigned char)*p <= ' ')
        p++;
    bool minus = false;
    if (*p == '+' || *p == '-')
        minus = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && p[1] != '\0') {
        if (p[1] == 'x')
            base = 16;
        else if (p[1] == 'o')
            base = 8;
        else if (p[1] == 'b')
            base = 2;
        if (base != 10)
            p += 2;
    }
    uint32_t total = 0;
    for (; *p; p++) {
        unsigned char c = (unsigned char)*p;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else
            break;
        if (digit >= base)
            break;
        total = total * base + digit;
    }
    return minus ? (UINT)(0u - total) : (UINT)total;
}

// ---------------------------------------------------------------------------
// Changes.

struct Op {
    enum Kind { SetKey, DeleteKey, DeleteSection, WriteSection } kind;
    std::string section;
    std::string key;
    std::string value;     // SetKey: the value; WriteSection: the strings, each NUL-terminated
};

// A name or value as the system stores it when writing: leading blanks
// skipped, trailing ones kept. Unlike the system, a CR or LF ends it: a name
// or value from outside must not add lines to the file.
std::string StoredText(const std::string& s)
{
    size_t b = 0;
    while (b < s.size() && IsProfileSpace((unsigned char)s[b]))
        b++;
    size_t e = s.find_first_of("\r\n", b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

std::string TrimmedName(const std::string& s)
{
    std::string n = StoredText(s);
    size_t b = 0, e = n.size();
    Trim(n.data(), b, e);
    return n.substr(b, e - b);
}

// A write's names must read back as written: a key named "a=b" would come
// back as key "a", one named "[X]" (or "[X" with a value ending in "]") as
// a section. Page titles and form-field names become keys, so such a write
// is refused rather than let outside text make keys or sections.
bool ReadsBackAsWritten(const std::string& section, const std::string& key, const std::string& value)
{
    ParsedLine line;
    std::string header = '[' + StoredText(section) + ']';
    if (!ParseLine(header.data(), header.size(), line) || !line.isSection || line.name != TrimmedName(section))
        return false;
    if (key.empty() && value.empty())
        return true;
    std::string name = TrimmedName(key), entry = name + '=' + StoredText(value);
    return ParseLine(entry.data(), entry.size(), line) && !line.isSection && line.hasValue && line.name == name;
}

bool OpReadsBackAsWritten(const Op& op)
{
    switch (op.kind) {
    case Op::SetKey:
        return ReadsBackAsWritten(op.section, op.key, op.value);
    case Op::WriteSection:
        for (size_t pos = 0; pos < op.value.size(); pos += strlen(op.value.c_str() + pos) + 1) {
            std::string item = op.value.c_str() + pos;
            size_t eq = item.find('=');
            if (eq != std::string::npos && !ReadsBackAsWritten(op.section, item.substr(0, eq), item.substr(eq + 1)))
                return false;
        }
        return ReadsBackAsWritten(op.section, std::string(), std::string());
    case Op::DeleteKey:
    case Op::DeleteSection:
        break;
    }
    return true;
}

// The line end of new lines: the file's first one, CR-LF in a file without.
std::string LineEndStyle(const std::string& text)
{
    size_t i = text.find_first_of("\r\n");
    if (i == std::string::npos)
        return "\r\n";
    if (text[i] == '\n')
        return "\n";
    return text.compare(i, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// Inserts a line with its line end at a line start; at the end of a text
// whose last line has no line end, that line gets one first.
void InsertLine(Model& m, size_t pos, const std::string& line)
{
    std::string eol = LineEndStyle(m.text), add;
    if (pos > 0 && m.text[pos - 1] != '\n' && m.text[pos - 1] != '\r')
        add = eol;
    add += line;
    add += eol;
    m.text.insert(pos, add);
}

// The section a write goes to: the first of the trimmed name, else a new
// one at the end of the file. The system stores new names as given less
// leading blanks.
size_t SectionFor(Model& m, const std::string& app)
{
    std::string sq = TrimmedName(app);
    size_t si = FindSectionFolded(m, Fold(sq.data(), sq.size(), IsDbcs(m)));
    if (si == std::string::npos) {
        InsertLine(m, m.text.size(), '[' + StoredText(app) + ']');
        ParseText(m);
        si = m.sections.size() - 1;
    }
    return si;
}

// WritePrivateProfileString with a value, stored less leading blanks. A
// changed key rewrites its own line as "name=value", the name as the file
// has it, the line end kept. A new key goes after the last non-blank line
// of its section, so blank lines that part it from the next header stay
// after it.
bool SetKey(Model& m, const std::string& app, const std::string& key, const std::string& value)
{
    std::string kq = TrimmedName(key), v = StoredText(value);
    const Section& s = m.sections[SectionFor(m, app)];
    size_t ei = FindEntryFolded(m, s, Fold(kq.data(), kq.size(), IsDbcs(m)));
    if (ei != std::string::npos) {
        const Entry& en = s.entries[ei];
        std::string line = en.name + '=' + v;
        if ((en.hasValue && en.value == v) || m.text.compare(en.begin, en.end - en.begin, line) == 0)
            return false;
        m.text.replace(en.begin, en.end - en.begin, line);
    } else {
        InsertLine(m, s.contentEnd, StoredText(key) + '=' + v);
    }
    ParseText(m);
    return true;
}

// Deletions compare the names as given, untrimmed. A key is deleted from the
// first section of the name that has it; its line goes, nothing else.
bool DeleteKey(Model& m, const std::string& app, const std::string& key)
{
    bool dbcs = IsDbcs(m);
    std::string sf = Fold(app.data(), app.size(), dbcs), kf = Fold(key.data(), key.size(), dbcs);
    for (const Section& s : m.sections) {
        if (Fold(s.name.data(), s.name.size(), dbcs) != sf)
            continue;
        for (const Entry& en : s.entries) {
            if (Fold(en.name.data(), en.name.size(), dbcs) == kf) {
                m.text.erase(en.begin, en.next - en.begin);
                ParseText(m);
                return true;
            }
        }
    }
    return false;
}

// A deleted section takes its header and every line up to the next header
// with it, blank lines included: the blank lines that parted it from the
// section above stay, so one separator is left where there were two.
bool DeleteSection(Model& m, const std::string& app)
{
    size_t si = FindSectionFolded(m, Fold(app.data(), app.size(), IsDbcs(m)));
    if (si == std::string::npos || m.sections[si].end == m.sections[si].begin)
        return false;
    m.text.erase(m.sections[si].begin, m.sections[si].end - m.sections[si].begin);
    ParseText(m);
    return true;
}

// WritePrivateProfileSection: every section of the name (untrimmed) loses
// its lines, comments included, but keeps the blank lines before the next
// header; then the "key=value" strings (those without '=' are dropped) go
// in as new keys, one block of lines in their order, as one write.
bool WriteSection(Model& m, const std::string& app, const std::string& strings)
{
    bool dbcs = IsDbcs(m), changed = false;
    std::string sf = Fold(app.data(), app.size(), dbcs);
    for (size_t i = m.sections.size(); i-- > 0;) {
        const Section& s = m.sections[i];
        if (!s.entries.empty() && Fold(s.name.data(), s.name.size(), dbcs) == sf) {
            m.text.erase(s.bodyBegin, s.contentEnd - s.bodyBegin);
            changed = true;
        }
    }
    if (changed)
        ParseText(m);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < strings.size();) {
        size_t end = strings.find('\0', pos);
        if (end == std::string::npos)
            end = strings.size();
        std::string item = strings.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            lines.push_back(StoredText(item.substr(0, eq)) + '=' + StoredText(item.substr(eq + 1)));
    }
    if (lines.empty())
        return changed;
    // A section the call creates keeps the trailing blanks of the name; the
    // system then finds it for none of the later strings, and each of them
    // makes a section of its own.
    std::string stored = StoredText(app), sq = TrimmedName(app);
    if (stored != sq && FindSectionFolded(m, Fold(sq.data(), sq.size(), dbcs)) == std::string::npos) {
        for (const std::string& line : lines) {
            InsertLine(m, m.text.size(), '[' + stored + ']');
            InsertLine(m, m.text.size(), line);
        }
    } else {
        std::string eol = LineEndStyle(m.text), block;
        for (const std::string& line : lines)
            block += (block.empty() ? "" : eol) + line;
        InsertLine(m, m.sections[SectionFor(m, app)].contentEnd, block);
    }
    ParseText(m);
    return true;
}

// An ANSI file that starts with a byte-order mark's bytes (once the lines
// above them are deleted, say) is read back as Unicode.
bool StartsLikeMark(const std::string& text)
{
    return text.compare(0, 3, kUtf8Bom) == 0 || text.compare(0, 2, "\xFF\xFE") == 0 ||
           text.compare(0, 2, "\xFE\xFF") == 0;
}

// Applies a change; true when the model changed. When the written bytes
// would read back in another encoding, *written gets them and the model
// becomes what reading them gives.
bool ApplyOp(Model& m, const Op& op, std::string* written, bool* hasWritten)
{
    bool changed = false;
    Op in = op;
    if (m.encoding != Encoding::Ansi) {
        in.section = AnsiToUtf8(op.section.c_str());
        in.key = AnsiToUtf8(op.key.c_str());
        if (op.kind == Op::WriteSection) {
            in.value.clear();
            for (size_t pos = 0; pos < op.value.size(); pos += strlen(op.value.c_str() + pos) + 1) {
                in.value += AnsiToUtf8(op.value.c_str() + pos);
                in.value += '\0';
            }
        } else {
            in.value = AnsiToUtf8(op.value.c_str());
        }
    }
    switch (op.kind) {
    case Op::SetKey:
        changed = SetKey(m, in.section, in.key, in.value);
        break;
    case Op::DeleteKey:
        changed = DeleteKey(m, in.section, in.key);
        break;
    case Op::DeleteSection:
        changed = DeleteSection(m, in.section);
        break;
    case Op::WriteSection:
        changed = WriteSection(m, in.section, in.value);
        break;
    }
    if (!changed)
        return false;
    *hasWritten = false;
    written->clear();
    if (m.encoding == Encoding::Ansi && StartsLikeMark(m.text)) {
        *written = m.text;
        *hasWritten = true;
        m.encoding = Decode(*written, m.text);
        ParseText(m);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files on disk.

struct Stamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint64_t id = 0;

    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && size == o.size && mtime == o.mtime && ctime == o.ctime && id == o.id;
    }
    bool operator!=(const Stamp& o) const { return !(*this == o); }
};

// The temporary file of a replace: in the target's folder (a rename stays on
// one volume), with a short name so that a long target path still fits.
// Left behind only by a writer that was killed; never read.
#ifdef _WIN32
const char kSeparators[] = "\\/";
#else
const char kSeparators[] = "/";
#endif

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of(kSeparators);
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1);
}

std::string TempNameFor(const std::string& path, unsigned long pid, unsigned seq)
{
    char name[48];
    snprintf(name, sizeof name, "~kv%lx-%x.tmp", pid, seq);
    return FolderOf(path) + name;
}

#ifdef _WIN32

int64_t FileTimeValue(const FILETIME& ft)
{
    return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

Stamp StatFile(const std::string& path)
{
    Stamp st;
    WIN32_FILE_ATTRIBUTE_DATA fad;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fad) &&
        !(fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        st.exists = true;
        st.size = ((uint64_t)fad.nFileSizeHigh << 32) | fad.nFileSizeLow;
        st.mtime = FileTimeValue(fad.ftLastWriteTime);
        st.ctime = FileTimeValue(fad.ftCreationTime);
    }
    return st;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buf[65536];
    DWORD got = 0;
    bool ok = true;
    try {
        while ((ok = ReadFile(h, buf, sizeof buf, &got, NULL) != FALSE) && got > 0) {
            if (!FileFits(bytes.size(), got)) {
                ok = false;
                break;
            }
            bytes.append(buf, got);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    CloseHandle(h);
    return ok;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, unsigned& seq)
{
    // The new file keeps the old one's hidden, system and archive marks.
    DWORD attrs = GetFileAttributesA(path.c_str());
    DWORD keep = attrs == INVALID_FILE_ATTRIBUTES
                     ? 0
                     : attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    std::string tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 8; attempt++) {
        tmp = TempNameFor(path, (unsigned long)GetCurrentProcessId(), ++seq);
        h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, keep ? keep : FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        DWORD chunk = (DWORD)std::min<size_t>(bytes.size() - done, 1u << 20), put = 0;
        ok = WriteFile(h, bytes.data() + done, chunk, &put, NULL) && put == chunk;
        done += put;
    }
    ok = ok && FlushFileBuffers(h);
    CloseHandle(h);
    // A reader that has the file open without delete sharing (the system's
    // own profile functions, for a moment) makes the rename fail; try again
    // briefly before giving up.
    for (int attempt = 0; ok; attempt++) {
        if (MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DWORD err = GetLastError();
        if (attempt >= 10 || (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED))
            break;
        Sleep(5);
    }
    DeleteFileA(tmp.c_str());
    return false;
}

// A name without a folder is in the Windows folder, as with the system.
std::string ResolvePath(LPCTSTR file, std::string& key)
{
    std::string name = file ? file : "win.ini";
    if (name.find_first_of("\\/:") == std::string::npos) {
        char dir[MAX_PATH];
        UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            name = std::string(dir) + "\\" + name;
    }
    bool plain = name.size() >= 3 && name[1] == ':' && name[2] == '\\' && name.find('/') == std::string::npos &&
                 name.find("\\.") == std::string::npos;
    if (!plain) {
        DWORD n = GetFullPathNameA(name.c_str(), 0, NULL, NULL);
        if (n > 0) {
            std::string full(n, '\0');
            n = GetFullPathNameA(name.c_str(), n, &full[0], NULL);
            if (n > 0 && n < full.size()) {
                full.resize(n);
                name = full;
            }
        }
    }
    key = Fold(name.data(), name.size(), true);
    return name;
}

#else

Stamp StatFile(const std::string& path)
{
    Stamp st;
    struct stat sb;
    if (stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) {
        st.exists = true;
        st.size = (uint64_t)sb.st_size;
        st.mtime = (int64_t)sb.st_mtim.tv_sec * 1000000000 + sb.st_mtim.tv_nsec;
        st.ctime = (int64_t)sb.st_ctim.tv_sec * 1000000000 + sb.st_ctim.tv_nsec;
        st.id = (uint64_t)sb.st_ino;
    }
    return st;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char buf[65536];
    ssize_t got;
    try {
        while ((got = read(fd, buf, sizeof buf)) > 0) {
            if (!FileFits(bytes.size(), (size_t)got))
                break;
            bytes.append(buf, (size_t)got);
        }
    } catch (const std::bad_alloc&) {
        got = -1;
    }
    close(fd);
    return got == 0;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, unsigned& seq)
{
    struct stat sb;
    mode_t mode = stat(path.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : 0666;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; attempt++) {
        tmp = TempNameFor(path, (unsigned long)getpid(), ++seq);
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        ok = put > 0;
        if (ok)
            done += (size_t)put;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) {
        // The rename itself is made durable through the folder.
        std::string dir = FolderOf(path);
        int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
        return true;
    }
    unlink(tmp.c_str());
    return false;
}

std::string ResolvePath(LPCTSTR file, std::string& key)
{
    key = file ? file : "win.ini";
    return key;
}

#endif

// ---------------------------------------------------------------------------
// The cache of files.

using Clock = std::chrono::steady_clock;

// Under Wine a stamp check (GetFileAttributesEx) costs 8-9 us and the
// system's GetPrivateProfileString 230-290 us: checking on every read left
// the engine 19-30 times faster, not reliably 20. So reads look at the disk
// at most every 100 ms per file (and are then over 300 times faster); every
// write looks first, so a write never works on a stale copy.
const Clock::duration kReadCheckInterval = std::chrono::milliseconds(100);

// Bounded memory: the program reads many small shortcut files once each.
const size_t kMaxCachedFiles = 64;
const size_t kMaxCachedBytes = 4u << 20;

struct PendingOp {
    std::thread::id owner;
    Op op;
};

struct CachedFile {
    std::string path;
    std::string key;
    Model model;
    Stamp stamp;              // of the file the model was read from or written to
    bool loaded = false;
    bool readFailed = false;  // the file exists but could not be read
    Clock::time_point checked;
    size_t bytes = 0;
    // Writes made while a batch lives, applied again when the file turns out
    // to have changed on disk before they are written; each belongs to the
    // thread whose batch made it.
    std::vector<PendingOp> journal;
    bool dirty = false;
    std::string written;      // the bytes to write, when not the model's text (see ApplyOp)
    bool hasWritten = false;
};

struct Engine {
    std::mutex mutex;
    std::list<CachedFile> files;  // most recently used first
    std::unordered_map<std::string, std::list<CachedFile>::iterator> byKey;
    size_t bytes = 0;
    unsigned tempSeq = 0;
};

// Batches are the thread's own: another thread's writes never wait for them.
thread_local int t_batchDepth = 0;

Engine& TheEngine()
{
    // Never destroyed: threads and static destructors may still call in.
    static Engine* engine = new Engine;
    return *engine;
}

void Account(Engine& e, CachedFile& cf, size_t fileBytes)
{
    size_t entries = 0;
    for (const Section& s : cf.model.sections)
        entries += s.entries.size() + 1;
    e.bytes -= cf.bytes;
    cf.bytes = fileBytes + entries * 96;
    e.bytes += cf.bytes;
}

void Drop(Engine& e, std::list<CachedFile>::iterator it)
{
    e.bytes -= it->bytes;
    e.byKey.erase(it->key);
    e.files.erase(it);
}

void Reload(Engine& e, CachedFile& cf, const Stamp& st)
{
    std::string bytes;
    cf.readFailed = st.exists && (st.size > g_cbMaxFile.load() || !ReadWholeFile(cf.path, bytes));
    if (cf.readFailed) {
        // Locked by another program, say: answer as for a missing file and
        // try again next time; pending writes wait for a good read.
        cf.model.text.clear();
        cf.model.encoding = Encoding::Ansi;
        ParseText(cf.model);
        cf.loaded = false;
        Account(e, cf, 0);
        return;
    }
    cf.model.encoding = Decode(bytes, cf.model.text);
    ParseText(cf.model);
    cf.stamp = st;
    cf.loaded = true;
    cf.dirty = false;
    cf.hasWritten = false;
    cf.written.clear();
    for (const PendingOp& pending : cf.journal)
        if (ApplyOp(cf.model, pending.op, &cf.written, &cf.hasWritten))
            cf.dirty = true;
    Account(e, cf, bytes.size());
}

// Brings the model up to date with the disk. Writes always look; reads look
// at most once per kReadCheckInterval.
void Refresh(Engine& e, CachedFile& cf, bool forWrite)
{
    Clock::time_point now = Clock::now();
    if (cf.loaded && !forWrite && kReadCheckInterval.count() > 0 && now - cf.checked < kReadCheckInterval)
        return;
    // The stamp is taken before the file is read, so a change made while it
    // is read shows at the next look.
    Stamp st = StatFile(cf.path);
    cf.checked = now;
    if (cf.loaded && st == cf.stamp)
        return;
    Reload(e, cf, st);
}

std::list<CachedFile>::iterator Lookup(Engine& e, LPCTSTR file, bool create)
{
    std::string key;
    std::string path = ResolvePath(file, key);
    auto found = e.byKey.find(key);
    if (found != e.byKey.end()) {
        e.files.splice(e.files.begin(), e.files, found->second);
        return found->second;
    }
    if (!create)
        return e.files.end();
    e.files.emplace_front();
    CachedFile& cf = e.files.front();
    cf.path = path;
    cf.key = key;
    e.byKey[key] = e.files.begin();
    // Make room, oldest first, never dropping unwritten changes.
    auto it = std::prev(e.files.end());
    while ((e.files.size() > kMaxCachedFiles || e.bytes > kMaxCachedBytes) && it != e.files.begin()) {
        auto prev = std::prev(it);
        if (it->journal.empty() && !it->dirty)
            Drop(e, it);
        it = prev;
    }
    return e.files.begin();
}

CachedFile& Open(Engine& e, LPCTSTR file, bool forWrite)
{
    CachedFile& cf = *Lookup(e, file, true);
    Refresh(e, cf, forWrite);
    return cf;
}

bool WriteOut(Engine& e, std::list<CachedFile>::iterator it)
{
    CachedFile& cf = *it;
    std::string bytes = cf.hasWritten ? cf.written : Encode(cf.model.text, cf.model.encoding);
    if (!ReplaceFile(cf.path, bytes, e.tempSeq)) {
        Drop(e, it);
        return false;
    }
    cf.stamp = StatFile(cf.path);
    cf.checked = Clock::now();
    cf.journal.clear();
    cf.dirty = false;
    cf.hasWritten = false;
    cf.written.clear();
    Account(e, cf, bytes.size());
    return true;
}

bool Flush(Engine& e, std::list<CachedFile>::iterator it)
{
    CachedFile& cf = *it;
    if (cf.dirty) {
        Stamp st = StatFile(cf.path);
        if (st != cf.stamp) {
            // Someone else wrote the file since it was read: apply the
            // pending writes to what is there now.
            Reload(e, cf, st);
            if (cf.readFailed) {
                Drop(e, it);
                return false;
            }
        }
    }
    if (!cf.dirty) {
        cf.journal.clear();
        return true;
    }
    return WriteOut(e, it);
}

bool HasOpsOf(const CachedFile& cf, std::thread::id owner)
{
    for (const PendingOp& pending : cf.journal)
        if (pending.owner == owner)
            return true;
    return false;
}

bool HasOpsOfOthers(const CachedFile& cf, std::thread::id owner)
{
    for (const PendingOp& pending : cf.journal)
        if (pending.owner != owner)
            return true;
    return false;
}

// Writes the file as it is on disk with these writes applied, leaving the
// pending writes of other threads' batches pending: they are applied again
// to what is then on disk.
bool WriteThrough(Engine& e, CachedFile& cf, const std::vector<Op>& ops)
{
    Stamp st = StatFile(cf.path);
    std::string bytes;
    bool ok = !st.exists || ReadWholeFile(cf.path, bytes);
    if (ok) {
        Model disk;
        disk.encoding = Decode(bytes, disk.text);
        ParseText(disk);
        std::string written;
        bool hasWritten = false, changed = false;
        for (const Op& op : ops)
            if (ApplyOp(disk, op, &written, &hasWritten))
                changed = true;
        if (changed) {
            ok = ReplaceFile(cf.path, hasWritten ? written : Encode(disk.text, disk.encoding), e.tempSeq);
            st = StatFile(cf.path);
        }
    }
    Reload(e, cf, st);
    cf.checked = Clock::now();
    return ok;
}

// Writes the pending writes that the owner's batches made to the file.
bool FlushOwn(Engine& e, std::list<CachedFile>::iterator it, std::thread::id owner)
{
    CachedFile& cf = *it;
    if (!HasOpsOf(cf, owner))
        return true;
    if (!HasOpsOfOthers(cf, owner))
        return Flush(e, it);
    std::vector<Op> mine;
    std::vector<PendingOp> others;
    for (PendingOp& pending : cf.journal) {
        if (pending.owner == owner)
            mine.push_back(std::move(pending.op));
        else
            others.push_back(std::move(pending));
    }
    cf.journal = std::move(others);
    return WriteThrough(e, cf, mine);
}

bool FlushAllOwn(Engine& e, std::thread::id owner)
{
    bool ok = true;
    for (auto it = e.files.begin(); it != e.files.end();) {
        auto next = std::next(it);
        if (!FlushOwn(e, it, owner))
            ok = false;
        it = next;
    }
    return ok;
}

// Memory that ran out half-way leaves a file's copy in memory in doubt: it
// is dropped with its unwritten changes and read again next time; the file
// on disk stays as it was. `all`: every file's copy.
void ForgetAfterFailure(LPCTSTR file, bool all)
{
    try {
        Engine& e = TheEngine();
        std::lock_guard<std::mutex> lock(e.mutex);
        if (all) {
            while (!e.files.empty())
                Drop(e, e.files.begin());
            return;
        }
        auto it = Lookup(e, file, false);
        if (it != e.files.end())
            Drop(e, it);
    } catch (...) {
    }
}

BOOL Change(LPCTSTR file, const Op& op)
{
    if (!OpReadsBackAsWritten(op))
        return FALSE;
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    auto it = Lookup(e, file, true);
    CachedFile& cf = *it;
    Refresh(e, cf, true);
    if (cf.readFailed)
        return FALSE;
    std::thread::id self = std::this_thread::get_id();
    if (t_batchDepth == 0 && !cf.journal.empty())
        return WriteThrough(e, cf, {op}) ? TRUE : FALSE;
    bool changed = ApplyOp(cf.model, op, &cf.written, &cf.hasWritten);
    if (t_batchDepth > 0) {
        cf.journal.push_back(PendingOp{self, op});
        if (changed)
            cf.dirty = true;
        return TRUE;
    }
    if (!changed)
        return TRUE;
    return WriteOut(e, it) ? TRUE : FALSE;
}

} // namespace

static DWORD GetStringUnguarded(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault,
                                 LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    std::string out;
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const CachedFile& cf = Open(e, lpFileName, false);
    long long ret = GetStringResult(cf.model, lpAppName, lpKeyName, lpDefault, nSize, out);
    if (ret < 0)
        ret = 0;
    // A double-byte character left out at the cut leaves NULs in its place.
    out.resize(std::max<size_t>(out.size(), (size_t)ret), '\0');
    memcpy(lpReturnedString, out.data(), (size_t)ret);
    lpReturnedString[ret] = '\0';
    return (DWORD)ret;
}

UINT IniGetPrivateProfileInt(LPCTSTR lpAppName, LPCTSTR lpKeyName, INT nDefault, LPCTSTR lpFileName)
{
    // The system reads the value into a 30-character buffer first.
    char buf[30];
    if (IniGetPrivateProfileString(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName) == 0 || buf[0] == '\0')
        return (UINT)nDefault;
    return ParseProfileInt(buf);
}

static DWORD GetSectionUnguarded(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName)
{
    if (!lpAppName || !lpReturnedString || nSize == 0)
        return 0;
    std::string out;
    long long wret;
    {
        Engine& e = TheEngine();
        std::lock_guard<std::mutex> lock(e.mutex);
        const CachedFile& cf = Open(e, lpFileName, false);
        // The system lists into twice the room, then converts what fits.
        wret = SectionList(cf.model, FindSectionExact(cf.model, lpAppName), (size_t)std::min<DWORD>(nSize, 0x3FFFFFFF) * 2,
                           true, out);
    }
    // The system converts the list with its closing NUL into the buffer;
    // when that fills the buffer it counts as cut: two NULs end the buffer.
    if (wret <= 0) {
        lpReturnedString[0] = '\0';
        if (nSize > 1)
            lpReturnedString[1] = '\0';
        return 0;
    }
    size_t n = (size_t)wret;
    if (n + 1 < nSize) {
        memcpy(lpReturnedString, out.data(), n);
        lpReturnedString[n] = '\0';
        return (DWORD)n;
    }
    n = nSize - 2;
    out.resize(std::max(out.size(), n), '\0');
    memcpy(lpReturnedString, out.data(), n);
    lpReturnedString[n] = '\0';
    lpReturnedString[n + 1] = '\0';
    return (DWORD)n;
}

static BOOL WriteStringUnguarded(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    if (!lpAppName && !lpKeyName && !lpString) {
        Engine& e = TheEngine();
        std::lock_guard<std::mutex> lock(e.mutex);
        // Another thread's batch keeps its file's copy, which holds its writes.
        std::thread::id self = std::this_thread::get_id();
        if (!lpFileName) {
            for (auto it = e.files.begin(); it != e.files.end();) {
                auto next = std::next(it);
                if (FlushOwn(e, it, self) && !HasOpsOfOthers(*it, self))
                    Drop(e, it);
                it = next;
            }
        } else {
            auto it = Lookup(e, lpFileName, false);
            if (it != e.files.end() && FlushOwn(e, it, self) && !HasOpsOfOthers(*it, self))
                Drop(e, it);
        }
        return FALSE;
    }
    if (!lpAppName)
        return FALSE;
    Op op;
    op.section = lpAppName;
    if (!lpKeyName) {
        op.kind = Op::DeleteSection;
    } else if (!lpString) {
        op.kind = Op::DeleteKey;
        op.key = lpKeyName;
    } else {
        op.kind = Op::SetKey;
        op.key = lpKeyName;
        op.value = lpString;
    }
    return Change(lpFileName, op);
}

static BOOL WriteSectionUnguarded(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    if (!lpAppName && !lpString)
        return WriteStringUnguarded(NULL, NULL, NULL, lpFileName);
    if (!lpAppName)
        return FALSE;
    Op op;
    op.section = lpAppName;
    if (!lpString) {
        op.kind = Op::DeleteSection;
    } else {
        op.kind = Op::WriteSection;
        const char* p = lpString;
        while (*p) {
            size_t n = strlen(p);
            op.value.append(p, n + 1);
            p += n + 1;
        }
    }
    return Change(lpFileName, op);
}

static BOOL FlushUnguarded(LPCTSTR lpFileName)
{
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    std::thread::id self = std::this_thread::get_id();
    if (!lpFileName)
        return FlushAllOwn(e, self) ? TRUE : FALSE;
    auto it = Lookup(e, lpFileName, false);
    if (it == e.files.end())
        return TRUE;
    return FlushOwn(e, it, self) ? TRUE : FALSE;
}

static bool ReadStringUnguarded(LPCTSTR lpAppName, LPCTSTR lpKeyName, std::string& value, LPCTSTR lpFileName)
{
    value.clear();
    if (!lpAppName || !lpKeyName)
        return false;
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const CachedFile& cf = Open(e, lpFileName, false);
    const Entry* en = FindEntry(cf.model, lpAppName, lpKeyName);
    if (!en || !en->hasValue)
        return false;
    std::string v = FromModel(cf.model, en->value);
    value = CopyEntry(v, v.size() + 1, IsDbcs(cf.model));
    return true;
}

static bool SectionHasContentUnguarded(LPCTSTR lpAppName, LPCTSTR lpFileName)
{
    if (!lpAppName)
        return false;
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const CachedFile& cf = Open(e, lpFileName, false);
    const Section* s = FindSectionExact(cf.model, lpAppName);
    if (!s)
        return false;
    for (const Entry& en : s->entries)
        if ((!en.name.empty() || en.hasValue) && (en.name.empty() || en.name[0] != ';'))
            return true;
    return false;
}

CIniWriteBatch::CIniWriteBatch()
{
    t_batchDepth++;
}

CIniWriteBatch::~CIniWriteBatch()
{
    if (--t_batchDepth > 0)
        return;
    Engine& e = TheEngine();
    bool bFailed = false;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        try {
            FlushAllOwn(e, std::this_thread::get_id());
        } catch (const std::bad_alloc&) {
            bFailed = true;
        }
    }
    if (bFailed)
        ForgetAfterFailure(nullptr, true);
}

// Memory may run out on the way (a huge value, a file near the size limit):
// the call then fails as for an unreadable file, and nothing escapes to the
// caller.
DWORD IniGetPrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault,
                                 LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName)
{
    try {
        return GetStringUnguarded(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, false);
        if (lpReturnedString && nSize)
            lpReturnedString[0] = '\0';
        return 0;
    }
}

DWORD IniGetPrivateProfileSection(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName)
{
    try {
        return GetSectionUnguarded(lpAppName, lpReturnedString, nSize, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, false);
        if (lpReturnedString && nSize) {
            lpReturnedString[0] = '\0';
            if (nSize > 1)
                lpReturnedString[1] = '\0';
        }
        return 0;
    }
}

BOOL IniWritePrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    try {
        return WriteStringUnguarded(lpAppName, lpKeyName, lpString, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, !lpAppName && !lpKeyName && !lpString && !lpFileName);
        return FALSE;
    }
}

BOOL IniWritePrivateProfileSection(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    try {
        return WriteSectionUnguarded(lpAppName, lpString, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, !lpAppName && !lpString && !lpFileName);
        return FALSE;
    }
}

BOOL IniFlush(LPCTSTR lpFileName)
{
    try {
        return FlushUnguarded(lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, !lpFileName);
        return FALSE;
    }
}

bool IniReadString(LPCTSTR lpAppName, LPCTSTR lpKeyName, std::string& value, LPCTSTR lpFileName)
{
    try {
        return ReadStringUnguarded(lpAppName, lpKeyName, value, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, false);
        value.clear();
        return false;
    }
}

bool IniSectionHasContent(LPCTSTR lpAppName, LPCTSTR lpFileName)
{
    try {
        return SectionHasContentUnguarded(lpAppName, lpFileName);
    } catch (const std::bad_alloc&) {
        ForgetAfterFailure(lpFileName, false);
        return false;
    }
}

size_t IniMaxFileSize()
{
    return g_cbMaxFile.load();
}

void IniSetMaxFileSize(size_t cb)
{
    g_cbMaxFile = cb;
}
