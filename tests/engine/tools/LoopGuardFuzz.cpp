// libFuzzer target for the guard of page scripts. Checks, beyond the
// sanitizers:
// - the guarded text is the script with guards put in and the page's own
//   guard names renamed, nothing else changed (UnguardLoops gives the
//   script back);
// - every loop and function got its guard, where the text is plain enough
//   for a token walk here to follow it (no strings, comments or patterns)
//   and its brackets match: after "while (", after the first ';' of a
//   "for (", first in a function's body, around a with statement's object;
// - VBScript text alike: taking its guard statements out gives it back;
// - narrow and wide text are guarded alike (ASCII text: beyond it UTF-8
//   bytes and UTF-16 characters are no longer the same units).
#include "engine/core/LoopGuard.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kvengine;

namespace {

const char kVbGuard[] = ": If korvaloGuard.o Then: On Error GoTo 0: korvaloGuard.g: End If";

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "LoopGuardFuzz: %s\n", what);
        abort();
    }
}

bool IsWord(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '$';
}

// Plain text: words, blanks and the punctuation that needs no scanner.
bool IsPlain(const std::string& code)
{
    if (code.find("<!--") != std::string::npos || code.find("-->") != std::string::npos)
        return false;  // the HTML comment marks
    std::vector<char> open;
    for (char c : code) {
        if (!IsWord(c) && !std::strchr(" \t\r\n(){}[];,.=+-*%!&|?:^~<>", c))
            return false;
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(c);
        } else if (c == ')' || c == ']' || c == '}') {
            char o = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty() || open.back() != o)
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

size_t SkipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && std::isspace((unsigned char)s[i]))
        ++i;
    return i;
}

// The ')' that closes the '(' at i; npos when none.
size_t Closing(const std::string& s, size_t i, size_t* pFirstSemicolon = nullptr)
{
    int depth = 0;
    if (pFirstSemicolon)
        *pFirstSemicolon = std::string::npos;
    for (; i < s.size(); ++i) {
        if (s[i] == '(' || s[i] == '[' || s[i] == '{')
            ++depth;
        else if ((s[i] == ')' || s[i] == ']' || s[i] == '}') && --depth == 0)
            return i;
        else if (s[i] == ';' && depth == 1 && pFirstSemicolon && *pFirstSemicolon == std::string::npos)
            *pFirstSemicolon = i;
    }
    return std::string::npos;
}

bool At(const std::string& s, size_t i, const char* text)
{
    return s.compare(i, std::strlen(text), text) == 0;
}

// Walks the guarded text's keywords and checks each has its guard.
void CheckEveryLoopGuarded(const std::string& g)
{
    size_t i = 0;
    while (i < g.size()) {
        if (!IsWord(g[i])) {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < g.size() && IsWord(g[i]))
            ++i;
        std::string word = g.substr(b, i - b);
        size_t before = b;
        while (before > 0 && std::isspace((unsigned char)g[before - 1]))
            --before;
        if (before > 0 && g[before - 1] == '.')
            continue;  // a property
        size_t p = SkipBlanks(g, i);
        if (word == "function") {
            // "function 1()" is no function: a name never starts with a digit,
            // and the script does not parse, so nothing of it runs.
            if (p < g.size() && std::isdigit((unsigned char)g[p]))
                continue;
            if (p < g.size() && IsWord(g[p])) {
                while (p < g.size() && IsWord(g[p]))
                    ++p;
                p = SkipBlanks(g, p);
            }
            if (p >= g.size() || g[p] != '(')
                continue;
            size_t close = Closing(g, p);
            size_t body = SkipBlanks(g, close + 1);
            if (close != std::string::npos && body < g.size() && g[body] == '{')
                Check(At(g, body + 1, "(--__korvaloCount>0||__korvaloGuard(0));"), "a function without its guard");
            continue;
        }
        if (p >= g.size() || g[p] != '(')
            continue;
        if (word == "while") {
            Check(At(g, p + 1, "(--__korvaloCount>0||__korvaloGuard()),"), "a while loop without its guard");
        } else if (word == "with") {
            Check(At(g, p + 1, "__korvaloGuard.w(("), "a with statement without its guard");
        } else if (word == "for") {
            size_t semicolon;
            Closing(g, p, &semicolon);
            if (semicolon != std::string::npos)
                Check(At(g, semicolon + 1, "(--__korvaloCount>0||__korvaloGuard())"), "a for loop without its guard");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string code((const char*)data, size);
    std::string lower = code;
    for (char& c : lower)
        c = (char)std::tolower((unsigned char)c);
    if (lower.find("korvalo") != std::string::npos)
        return 0;  // a script that names the guard itself cannot be told from a guarded one
    std::string guarded = GuardLoops(code);
    Check(UnguardLoops(guarded) == code, "guarding changed the script");
    if (IsPlain(code))
        CheckEveryLoopGuarded(guarded);
    // VBScript: text for Execute and Eval is wrapped too; where there is none,
    // the guard statements are all that is added.
    if (lower.find("exec") == std::string::npos && lower.find("eval") == std::string::npos) {
        std::string vb = GuardVBScriptLoops(code);
        for (size_t at; (at = vb.find(kVbGuard)) != std::string::npos;)
            vb.erase(at, sizeof(kVbGuard) - 1);
        Check(vb == code, "guarding changed the VBScript text");
    }
    for (char c : code)
        if ((unsigned char)c >= 0x80)
            return 0;
    std::wstring wide(code.begin(), code.end());
    std::wstring wideGuarded = GuardLoops(wide);
    std::string narrowed;
    for (wchar_t c : wideGuarded)
        narrowed += (char)c;
    Check(narrowed == guarded, "wide text guarded otherwise");
    return 0;
}
