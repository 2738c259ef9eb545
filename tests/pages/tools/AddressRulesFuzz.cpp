// libFuzzer target for the address rules: the input's first byte holds the
// keys, its first line is the typed text, later lines "name<TAB>template"
// are search engines and "alias=address" lines aliases. Checks, beyond the
// sanitizers:
// - a Go that does nothing had only blanks to go to, a search has its
//   text and one of the search modes, a load an address and a history text;
// - the zone of every text is one of the four;
// - a site folder name holds no character a file name cannot;
// - the UTF-8 encoding of the words is letters, digits and %XX only;
// - an error-page unwrap that does not apply leaves the text as it was.
#include "pages/core/AddressRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "AddressRulesFuzz: %s\n", what);
        abort();
    }
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void CheckText(const CString& text, const CString& localPrefix)
{
    int nZone = ClassifyUrl(text, localPrefix);
    Check(nZone >= 0 && nZone <= 3, "a zone outside the four");

    CString folder = text;
    UrlToSiteFolder(folder);
    Check(folder.GetLength() <= text.GetLength(), "a site folder longer than its address");
    for (const char ch : {'\\', '/', ':', '*', '?', '"', '<', '>', '|', '\r', '\n'})
        Check(folder.Find(ch) < 0, "a site folder with a character file names cannot hold");

    CString encoded = UrlEncodedUtf8(text);
    for (int i = 0; i < encoded.GetLength(); i++) {
        char c = encoded[i];
        if (c == '%') {
            Check(i + 2 < encoded.GetLength() && IsHex(encoded[i + 1]) && IsHex(encoded[i + 2]),
                  "a percent sign without two hexadecimal digits");
            i += 2;
        } else {
            Check(IsAlnum(c), "an encoded byte that is neither a letter, a digit nor %XX");
        }
    }

    CString unwrapped = text;
    if (!UnwrapErrorPageAddress(unwrapped))
        Check(unwrapped == text, "an error-page unwrap that did not apply changed the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t keyBits = data[0];
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t end = rest.find('\n', pos);
        if (end == std::string::npos)
            end = rest.size();
        // Texts are NUL-terminated, as the address box gives them.
        std::string line = rest.substr(pos, end - pos);
        lines.push_back(line.substr(0, line.find('\0')));
        pos = end + 1;
    }

    CMapStringToString aliases;
    std::vector<std::pair<CString, CString>> engines;
    for (size_t i = 1; i < lines.size(); i++) {
        size_t tab = lines[i].find('\t'), eq = lines[i].find('=');
        if (tab != std::string::npos)
            engines.emplace_back(lines[i].substr(0, tab).c_str(), lines[i].substr(tab + 1).c_str());
        else if (eq != std::string::npos)
            aliases.SetAt(lines[i].substr(0, eq).c_str(), lines[i].substr(eq + 1).c_str());
    }

    AddressGoContext ctx;
    ctx.useAlias = (keyBits & 8) != 0;
    ctx.aliases = &aliases;
    ctx.findEngine = [&engines](const CString& name, CString& tmpl) {
        for (const auto& e : engines) {
            if (e.first == name) {
                tmpl = e.second;
                return true;
            }
        }
        return false;
    };
    ctx.ce1 = "http://www.";
    ctx.ce2 = ".com";
    ctx.se1 = (keyBits & 16) ? "" : "http://www.";
    ctx.se2 = ".net";
    ctx.cse1 = "http://";
    ctx.cse2 = (keyBits & 32) ? "" : ".org";
    AddressKeys keys;
    keys.ctrl = (keyBits & 1) != 0;
    keys.shift = (keyBits & 2) != 0;
    keys.alt = (keyBits & 4) != 0;

    CString typed = lines[0].c_str();
    typed.Trim();
    if (!typed.IsEmpty()) {
        AddressGoDecision d = DecideAddressGo(typed, keys, ctx);
        CString address = d.address;
        address.Trim();
        switch (d.action) {
        case AddressGoAction::Nothing:
            Check(address.IsEmpty(), "nothing done for a text to go to");
            break;
        case AddressGoAction::Search:
            Check(!d.searchText.IsEmpty(), "a search without text");
            Check(d.searchMode == 1 || d.searchMode == 4, "a search in another mode");
            break;
        case AddressGoAction::Load:
            Check(!d.address.IsEmpty() && !d.history.IsEmpty(), "a load without an address or history text");
            break;
        }
        if (d.setBox)
            CheckText(d.boxText, "http://a.b.");
    }

    CString localPrefix = lines.size() > 1 ? CString(lines[1].c_str()) : CString("http://a.b.");
    for (size_t i = 0; i < lines.size() && i < 16; i++)
        CheckText(lines[i].c_str(), localPrefix);
    for (size_t i = 0; i < engines.size() && i < 8; i++)
        FillEngineTemplate(engines[i].second, typed);
    HistorySlashVariant(typed);
    return 0;
}
