/*
 * Turns HTML character references into UTF-8 text. DecodeCharacterReferences copies the input up
 * to each '&', hands the text after it to MatchNumeric when that starts with '#' and to
 * MatchNamedReference otherwise, and appends the code point they report. Both matchers return the
 * number of bytes used after the '&'; on 0 the caller keeps the '&' as text and goes on behind it.
 * Named lookups go through one hash table, built on first use from the lists below, in which a
 * flag marks the names that may lack their ';'.
 */
#include "engine/core/HtmlEntities.h"

#include "engine/core/Charset.h"

#include <algorithm>
#include <unordered_map>

namespace kvengine {

namespace {

struct NamedRef {
    const char* name;
    uint32_t codePoint;
};

// U+00A0..U+00FF by name; these also match without ';' (legacy pages).
const char* const kLatin1[96] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

// Legacy names beyond Latin-1 that also match without ';'.
const NamedRef kLegacy[] = {
    {"amp", 38}, {"lt", 60}, {"gt", 62}, {"quot", 34},
    {"AMP", 38}, {"LT", 60}, {"GT", 62}, {"QUOT", 34}, {"COPY", 169}, {"REG", 174},
};

// Names that need their ';'.
const NamedRef kOther[] = {
    {"apos", 39}, {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925},
    {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933},
    {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956}, {"nu", 957},
    {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964},
    {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969}, {"thetasym", 977},
    {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"hyphen", 8208}, {"dash", 8208}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
    {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465},
    {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593},
    {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657},
    {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707},
    {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719},
    {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747},
    {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801},
    {"le", 8804}, {"ge", 8805}, {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838},
    {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968},
    {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 10216}, {"rang", 10217}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830}, {"check", 10003},
    {"Tab", 9}, {"NewLine", 10}, {"excl", 33}, {"num", 35}, {"dollar", 36}, {"percnt", 37}, {"lpar", 40},
    {"rpar", 41}, {"ast", 42}, {"plus", 43}, {"comma", 44}, {"period", 46}, {"sol", 47}, {"colon", 58},
    {"semi", 59}, {"equals", 61}, {"quest", 63}, {"commat", 64}, {"lsqb", 91}, {"lbrack", 91},
    {"bsol", 92}, {"rsqb", 93}, {"rbrack", 93}, {"Hat", 94}, {"lowbar", 95}, {"grave", 96}, {"lcub", 123},
    {"lbrace", 123}, {"verbar", 124}, {"vert", 124}, {"rcub", 125}, {"rbrace", 125},
};

// What Table() keeps for a name; legacy marks the names MatchNamedReference also accepts without
// ';'.
struct Entry {
    uint32_t codePoint;
    bool legacy;
};

// The keys are views of the string literals above, which live as long as the program, so the map
// holds no copies of the names. It is filled once, on the first call, and only read afterwards.
const std::unordered_map<std::string_view, Entry>& Table()
{
    static const std::unordered_map<std::string_view, Entry> table = [] {
        std::unordered_map<std::string_view, Entry> t;
        // The position in kLatin1 gives the code point, so the order of that list matters: "copy"
        // at index 9 becomes 0xA0 + 9 = 0xA9.
        for (uint32_t i = 0; i < 96; ++i)
            t.emplace(kLatin1[i], Entry{0xA0 + i, true});
        for (const NamedRef& r : kLegacy)
            t.emplace(r.name, Entry{r.codePoint, true});
        // emplace leaves an existing key alone, so a name listed here and in a legacy list would
        // stay legacy.
        for (const NamedRef& r : kOther)
            t.emplace(r.name, Entry{r.codePoint, false});
        return t;
    }();
    return table;
}

// Must cover the longest name in kLatin1 and kLegacy ("frac14" has 6 letters). A longer legacy
// name would not be tried without its ';'.
constexpr size_t kLongestLegacyName = 6;

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What numeric references to the C1 range mean on the web: windows-1252.
const uint16_t kC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A numeric reference after "&#"; returns the bytes taken after '&' (0 when
// there are no digits).
size_t MatchNumeric(std::string_view s, uint32_t& codePoint)
{
    // Trace for "#x41;": hex moves i to 2, the two digits give 0x41 and i = 4, the ';' makes it 5,
    // and 5 is returned.
    size_t i = 1;  // past '#'
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex)
        ++i;
    size_t digits = i;
    uint64_t v = 0;
    while (i < s.size()) {
        int d = hex ? HexValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            break;
        v = v * (hex ? 16 : 10) + (uint64_t)d;
        // The cap sits just past U+10FFFF, so a long run of digits stays out of range and ends as
        // U+FFFD below, while the multiplication keeps well inside 64 bits.
        if (v > 0x110000)
            v = 0x110000;  // stays out of range, no overflow
        ++i;
    }
    // "&#;" and "&#x;" have no digits and stay in the text as they are.
    if (i == digits)
        return 0;
    if (i < s.size() && s[i] == ';')
        ++i;
    // Example for the middle case: "&#150;" is 0x96, so kC1[0x16] gives U+2013.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        codePoint = 0xFFFD;
    else if (v >= 0x80 && v <= 0x9F)
        codePoint = kC1[v - 0x80];
    else
        codePoint = (uint32_t)v;
    return i;
}

}  // namespace

size_t MatchNamedReference(std::string_view s, bool inAttribute, uint32_t& codePoint)
{
    size_t run = 0;
    while (run < s.size() && IsAlnum(s[run]))
        ++run;
    if (run == 0)
        return 0;
    const auto& table = Table();
    // The whole run with its ';' is tried first, so "&notin;" gives U+2209 and not the legacy
    // "not" followed by "in;".
    if (run < s.size() && s[run] == ';') {
        auto it = table.find(s.substr(0, run));
        if (it != table.end()) {
            codePoint = it->second.codePoint;
            return run + 1;
        }
    }
    // Without ';': the longest legacy name that starts the run.
    for (size_t len = std::min(run, kLongestLegacyName); len >= 2; --len) {
        // Longest first: "&notit" tries "notit" and "noti", then matches "not" and returns 3,
        // which leaves "it" as text. The loop ends at 2, the length of "lt" and "gt".
        auto it = table.find(s.substr(0, len));
        if (it == table.end() || !it->second.legacy)
            continue;
        // The test looks at the byte behind the matched name, which may still lie inside the run.
        // It gives up at once instead of trying a shorter name.
        if (inAttribute && len < s.size() && (IsAlnum(s[len]) || s[len] == '='))
            return 0;
        codePoint = it->second.codePoint;
        return len;
    }
    return 0;
}

void DecodeCharacterReferences(std::string_view text, bool inAttribute, std::string& out)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        std::string_view rest = text.substr(amp + 1);
        uint32_t cp = 0;
        size_t taken = 0;
        if (!rest.empty() && rest[0] == '#')
            taken = MatchNumeric(rest, cp);
        else
            taken = MatchNamedReference(rest, inAttribute, cp);
        // Only the '&' is stepped over, so a reference right behind it is still found: "&&lt;"
        // gives "&<".
        if (taken == 0) {
            out += '&';
            i = amp + 1;
            continue;
        }
        AppendUtf8(out, cp);
        // Goes on behind the reference in the input; what was decoded is not read again, so
        // "&amp;lt;" gives "&lt;" and not "<".
        i = amp + 1 + taken;
    }
}

}  // namespace kvengine
