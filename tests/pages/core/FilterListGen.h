// Generated content filter lists and addresses for the tests, the fuzz
// target and the benchmark: the index must answer as the plain scan does.
#pragma once

#include "base/Collections.h"

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

// The parts joined in order: the elements of a braced list are evaluated
// left to right, the operands of + are not, and every compiler must draw the
// same lists from one seed.
inline std::string Join(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += p;
    return s;
}

struct GeneratedFilters {
    std::vector<std::string> filters;
    std::vector<std::string> unfilters;
    std::vector<std::string> urls;
};

// Few letters, short pieces: patterns overlap and share pieces, so many
// addresses match several and the edge cases of the pieces come often.
inline GeneratedFilters GenerateDenseFilters(unsigned seed, int nPatterns, int nUrls)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto word = [&](int minLen, int maxLen) {
        static const char kLetters[] = "ab./c";
        std::string w;
        for (int i = minLen + pick(maxLen - minLen + 1); i > 0; i--)
            w += kLetters[pick(5)];
        return w;
    };
    auto pattern = [&]() {
        std::string p;
        int pieces = 1 + pick(4);
        for (int i = 0; i < pieces; i++) {
            if (i > 0)
                p += pick(6) == 0 ? "**" : "*";
            p += word(1, 4);
        }
        if (pick(3) == 0)
            p = "*" + p;
        if (pick(3) == 0)
            p += "*";
        return p;
    };
    GeneratedFilters g;
    for (int i = 0; i < nPatterns; i++)
        g.filters.push_back(pattern());
    for (int i = 0; i < nPatterns / 8; i++)
        g.unfilters.push_back(pattern());
    for (int i = 0; i < nUrls; i++)
        g.urls.push_back(Join({word(0, 3), word(0, 8), word(0, 3)}));
    return g;
}

// The benchmark's mix: prefix*, *suffix, *middle*, a*b*c, exact entries and
// exceptions, over lower-case web addresses, half of them built to match.
inline GeneratedFilters GenerateWebFilters(unsigned seed, int nPatterns, int nUrls)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto name = [&]() {
        static const char* const kSyllables[] = {"ad", "ban", "ner", "track", "pix", "cdn", "img", "stat",
                                                  "srv", "pop", "log", "web", "net", "news", "shop", "media"};
        std::string s;
        for (int i = 1 + pick(3); i > 0; i--)
            s += kSyllables[pick(16)];
        return s + std::to_string(pick(1000));
    };
    auto host = [&]() { return Join({name(), ".", pick(2) ? "com" : "net"}); };
    GeneratedFilters g;
    std::vector<std::string> exact;
    for (int i = 0; i < nPatterns; i++) {
        std::string p;
        switch (i % 6) {
        case 0: p = Join({"http://", host(), "/", name(), "*"}); break;
        case 1: p = Join({"*/", name(), pick(2) ? ".gif" : ".js"}); break;
        case 2: p = Join({"*", name(), "*"}); break;
        case 3: p = Join({"http://", name(), "*/", name(), "/*.", pick(2) ? "swf" : "png"}); break;
        case 4: p = Join({"http://", host(), "/", name(), ".gif"}); exact.push_back(p); break;
        case 5: p = Join({"*.", host(), "/", name(), "/*"}); break;
        }
        if (i % 20 == 19)
            g.unfilters.push_back(i % 40 == 39 ? Join({"*", name(), "*"}) : Join({"http://", host(), "/*"}));
        else
            g.filters.push_back(p);
    }
    auto fill = [&](const std::string& p) {
        std::string u;
        for (char c : p)
            u += c == '*' ? name() : std::string(1, c);
        return u;
    };
    for (int i = 0; i < nUrls; i++) {
        if (i % 2 == 0 && !g.filters.empty())
            g.urls.push_back(fill(g.filters[(size_t)pick((int)g.filters.size())]));
        else
            g.urls.push_back(Join({"http://www.", host(), "/", name(), "/", name(), pick(2) ? ".html" : ".gif"}));
    }
    return g;
}

inline void ToArray(const std::vector<std::string>& in, CStringArray& out)
{
    out.RemoveAll();
    for (const std::string& s : in)
        out.Add(CString(s.c_str()));
}
