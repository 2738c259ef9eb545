// libFuzzer target for the filter matchers: the input is a list, one entry a
// line. Lines starting with '>' are addresses, with '-' exceptions, the rest
// content and popup entries. Checks, beyond the sanitizers, that the
// compiled tables with their index answer every address as the plain scan
// over the patterns does.
#include "pages/core/FilterLists.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStringArray filter, unfilter;
    CStringList popFilter, popUnFilter;
    std::vector<std::string> urls;
    std::string text((const char*)data, size);
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Entries are NUL-terminated texts, as the lists keep them.
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line[0] == '>') {
            urls.push_back(line.substr(1));
        } else if (!line.empty() && line[0] == '-') {
            unfilter.Add(line.substr(1).c_str());
            popUnFilter.AddTail(line.substr(1).c_str());
        } else {
            filter.Add(line.c_str());
            popFilter.AddTail(line.c_str());
        }
    }
    if (urls.empty())
        urls.push_back(text.substr(0, text.find('\0')));

    CUrlFilterSet set(filter, unfilter);
    // The raw patterns, neither lowered nor trimmed, through an index too.
    CUrlWildcardIndex index;
    index.Build(filter);
    for (const std::string& url : urls) {
        if (set.IsUrlFiltered(url.c_str()) != set.IsUrlFilteredByScan(url.c_str()) ||
            set.IsNotUrlException(url.c_str()) != set.IsNotUrlExceptionByScan(url.c_str())) {
            fprintf(stderr, "FilterFuzz: index and scan differ for '%s'\n", url.c_str());
            abort();
        }
        if (index.Match(url.data(), url.size()) != (MatchUrlWildcard(filter, url.c_str()) != FALSE)) {
            fprintf(stderr, "FilterFuzz: raw index and scan differ for '%s'\n", url.c_str());
            abort();
        }
        IsPopupFilteredIn(popFilter, popUnFilter, url.c_str());
    }
    return 0;
}
