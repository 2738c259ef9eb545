// libFuzzer target for Save Whole Content's readers of page text: the
// input's first line is a reference resolved against a fixed base, the
// rest a page scanned and rewritten. Checks, beyond the sanitizers:
// - a reference without a scheme resolves to an address of the base's
//   scheme whose path holds no dot segments;
// - a write-back scan that changes nothing gives the text back unchanged;
// - rewriting puts the header first (after a UTF-8 byte-order mark) and
//   keeps every byte of the text that lies outside tags (the text with its
//   tags taken out is the same).
#include "tools/core/WholeContent.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "WholeContentFuzz: %s\n", what);
        abort();
    }
}

// The text outside tags, as the scanner cuts tags (comments kept).
std::string OutsideTags(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t lt = text.find('<', pos);
        if (lt == std::string::npos) {
            out.append(text, pos, std::string::npos);
            return out;
        }
        out.append(text, pos, lt - pos);
        if (text.compare(lt + 1, 2, "!-") == 0) {
            size_t end = text.find("-->", lt + 3);
            size_t next = end == std::string::npos ? lt + 3 : end + 3;
            out.append(text, lt, next - lt);
            pos = next;
            continue;
        }
        size_t gt = text.find('>', lt);
        if (gt == std::string::npos) {
            out.append(text, lt, std::string::npos);
            return out;
        }
        pos = gt + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input((const char*)data, size);
    if (input.find('\0') != std::string::npos)
        return 0;  // page text never reaches the scanner with a NUL in a CString
    size_t nl = input.find('\n');
    std::string ref = input.substr(0, nl);
    std::string page = nl == std::string::npos ? std::string() : input.substr(nl + 1);

    CString strRef(ref.c_str(), (int)ref.size());
    bool bHasScheme = false;
    {
        size_t colon = ref.find(':');
        size_t stop = ref.find_first_of("/?#");
        bHasScheme = colon != std::string::npos && (stop == std::string::npos || colon < stop) && colon > 0 &&
                     isalpha((unsigned char)ref[0]);
        for (size_t i = 1; bHasScheme && i < colon; i++)
            bHasScheme = isalnum((unsigned char)ref[i]) || ref[i] == '+' || ref[i] == '-' || ref[i] == '.';
    }
    ResolveRelativeUrl("http://host/a/b/", "http://host", strRef);
    std::string resolved = (LPCTSTR)strRef;
    if (!bHasScheme && ref.compare(0, 2, "\\\\") != 0) {
        Check(resolved.compare(0, 5, "http:") == 0, "the base's scheme");
        std::string path = resolved.substr(0, resolved.find_first_of("?#"));
        size_t start = path.find('/', 7);
        if (start != std::string::npos) {
            path = path.substr(start) + "/";
            Check(path.find("/./") == std::string::npos && path.find("/../") == std::string::npos,
                  "no dot segments");
        }
    }

    CHtmlTagScanner scanner;
    scanner.Open(page, TRUE);
    while (scanner.FindNextTag({"img", "a", "link", "td"})) {
        CString value;
        scanner.GetAttribute(value, "src");
    }
    Check(scanner.Result() == page, "an unchanged scan gives the text back");

    SaveContentJob job;
    job.m_strBaseUrl = "http://host/a/";
    job.m_strResourceFolder = "C:\\s\\p_files\\";
    CollectReferences(page, job);
    for (const CString& url : job.m_order)
        job.m_resources.SetAt(url, "x y%.gif");
    std::string rewritten = RewriteReferences(page, job);
    std::string header = WholeContentHeader(job.m_strBaseUrl);
    // After a UTF-8 byte-order mark, which stays the page's first bytes.
    const size_t nBom = page.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Check(rewritten.compare(0, nBom, page, 0, nBom) == 0 && rewritten.compare(nBom, header.size(), header) == 0,
          "the header first");
    Check(OutsideTags(rewritten.substr(0, nBom) + rewritten.substr(nBom + header.size())) == OutsideTags(page),
          "text outside tags kept");
    return 0;
}
