// libFuzzer target for language files: the input is the file's bytes. Checks,
// beyond the sanitizers (every result goes to a buffer of exactly the size
// asked for):
// - every section and key the file names, and a few it does not, looks up as
//   a plain line-by-line reading of the text finds it;
// - a value comes back whole or cut to the buffer on a character boundary:
//   with the code page 936 test it never ends in half a character;
// - decoding the escapes and splitting combo items agree with a reading of
//   the value as a list of characters.
#include "app/core/LanguageText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool bOk, const char* pszWhat)
{
    if (!bOk) {
        std::fprintf(stderr, "language file check failed: %s\n", pszWhat);
        std::abort();
    }
}

bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// The text as characters: a lead byte and its partner make one.
std::vector<std::string> Characters(const std::string& s)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < s.size(); i++) {
        if (IsGbkLead((unsigned char)s[i]) && i + 1 < s.size()) {
            chars.push_back(s.substr(i, 2));
            i++;
        } else {
            chars.push_back(s.substr(i, 1));
        }
    }
    return chars;
}

bool EndsInLoneLead(const std::string& s)
{
    std::vector<std::string> chars = Characters(s);
    return !chars.empty() && chars.back().size() == 1 && IsGbkLead((unsigned char)chars.back()[0]);
}

struct Line {
    std::string text;   // up to the first CR
    bool bTerminated;   // a CR ends it
    bool bHeader;
    std::string name;   // a header's
};

bool HeaderName(const Line& line, std::string* pName)
{
    std::vector<std::string> chars = Characters(line.text);
    if (chars.size() < 2 || chars.front() != "[" || chars.back() != "]")
        return false;
    *pName = line.text.substr(1, line.text.size() - 2);
    return true;
}

std::vector<Line> Lines(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t crlf = text.find("\r\n", start);
        std::string piece = text.substr(start, crlf == std::string::npos ? std::string::npos : crlf - start + 1);
        size_t cr = piece.find('\r');
        lines.push_back({piece.substr(0, cr), cr != std::string::npos, false, std::string()});
        lines.back().bHeader = HeaderName(lines.back(), &lines.back().name);
        if (crlf == std::string::npos)
            break;
        start = crlf + 2;
    }
    return lines;
}

bool PlainLookup(const std::vector<Line>& lines, const std::string& section, const std::string& key,
                 std::string* pValue)
{
    size_t i = 0;
    while (i < lines.size() && !(lines[i].bHeader && lines[i].name == section))
        i++;
    for (i++; i < lines.size() && !lines[i].bHeader; i++) {
        const std::string& text = lines[i].text;
        if (text.compare(0, key.size() + 1, key + "=") == 0) {
            if (!lines[i].bTerminated)
                return false;
            *pValue = text.substr(key.size() + 1);
            return true;
        }
    }
    return false;
}

std::string PlainDecode(const std::string& value, bool bLineBreaks, bool bTab)
{
    std::vector<std::string> chars = Characters(value);
    std::string out;
    for (size_t i = 0; i < chars.size(); i++) {
        if (chars[i] == "\\" && i + 1 < chars.size()) {
            const std::string& next = chars[i + 1];
            const char* decoded = (bLineBreaks && next == "r") ? "\r"
                                  : (bLineBreaks && next == "n") ? "\n"
                                  : (bTab && next == "t")        ? "\t"
                                                                 : nullptr;
            if (decoded) {
                out += decoded;
                i++;
                continue;
            }
        }
        out += chars[i];
    }
    return out;
}

void CheckValue(const CLanguageText& index, const std::vector<Line>& lines, const std::string& section,
                const std::string& key, DWORD nSmall)
{
    std::string expected;
    bool bFound = PlainLookup(lines, section, key, &expected);
    const char* pValue = nullptr;
    size_t nLength = 0;
    bool bIndexed = index.Find(section.c_str(), key.c_str(), &pValue, &nLength) != FALSE;
    Check(bIndexed == bFound, "found where the plain reading is not, or the other way");
    if (bFound)
        Check(std::string(pValue, nLength) == expected, "a value other than the plain reading's");

    for (DWORD nSize : {(DWORD)kLngValueMax + 1, nSmall}) {
        std::unique_ptr<char[]> buffer(new char[nSize]);
        DWORD n = LookupLngValue(index, section.c_str(), key.c_str(), "dflt", buffer.get(), nSize, IsGbkLead);
        Check(n < nSize && buffer[n] == '\0' && std::strlen(buffer.get()) == n, "not terminated where it says");
        std::string got(buffer.get(), n);
        const std::string& whole = bFound ? expected : std::string("dflt");
        Check(whole.compare(0, n, got) == 0, "not a prefix of the value");
        Check(!EndsInLoneLead(got), "ends in half a character");
        // n ends on a character of the value, and the next one did not fit
        // or is half a character.
        std::vector<std::string> chars = Characters(whole);
        size_t k = 0, nAt = 0;
        while (k < chars.size() && nAt < n)
            nAt += chars[k++].size();
        Check(nAt == n, "cut inside a character");
        bool bLoneLast = k + 1 == chars.size() && chars[k].size() == 1 && IsGbkLead((unsigned char)chars[k][0]);
        Check(k == chars.size() || n + chars[k].size() > nSize - 1 || bLoneLast, "cut shorter than it needs");
        if (nSize != (DWORD)kLngValueMax + 1 || !bFound)
            continue;
        CString strGot(got.c_str(), (int)got.size());
        Check(std::string(DecodeLngEscapes(strGot, LNG_ESCAPE_LINE_BREAKS, IsGbkLead)) == PlainDecode(got, true, false),
              "line breaks decoded unlike the characters say");
        Check(std::string(DecodeLngEscapes(strGot, LNG_ESCAPE_TAB, IsGbkLead)) == PlainDecode(got, false, true),
              "tabs decoded unlike the characters say");
        std::vector<CString> items;
        if (SplitLngComboItems(strGot, items, IsGbkLead)) {
            Check(got.compare(0, 2, "\\n") == 0, "combo items from a value without the leading \\n");
            std::string joined;
            for (size_t i = 0; i < items.size(); i++) {
                joined += (i ? "\\n" : "") + std::string(items[i]);
                std::vector<std::string> chars = Characters(std::string(items[i]));
                for (size_t k = 0; k + 1 < chars.size(); k++)
                    Check(!(chars[k] == "\\" && chars[k + 1] == "n"), "an item holds a \\n");
            }
            Check(joined == got.substr(2), "the items do not make up the value");
        } else {
            Check(got.compare(0, 2, "\\n") != 0, "a value with the leading \\n fills no combo");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text as the program holds it: its own copy, read up to the first NUL.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    CLanguageText index;
    index.Load(copy.get(), size, IsGbkLead);

    std::string text(copy.get(), size);
    text = text.substr(0, text.find('\0'));
    std::vector<Line> lines = Lines(text);

    std::vector<std::string> sections = {"StringTable", ""};
    std::vector<std::string> keys = {"133", "Caption", "X0", ""};
    // The first names of the file, and some from its end.
    for (const Line& line : lines) {
        if (line.bHeader)
            sections.push_back(line.name);
        else
            keys.push_back(line.text.substr(0, line.text.find('=')));
    }
    for (std::vector<std::string>* names : {&sections, &keys}) {
        if (names->size() > 16)
            names->erase(names->begin() + 12, names->end() - 4);
    }
    DWORD nSmall = 1 + (DWORD)(size % 7);
    for (const std::string& section : sections) {
        for (const std::string& key : keys)
            CheckValue(index, lines, section, key, nSmall);
    }
    return 0;
}
