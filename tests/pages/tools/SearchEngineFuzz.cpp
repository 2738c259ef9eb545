// libFuzzer target for SearchEngine.ini: the input is the file's bytes.
// Checks, beyond the sanitizers:
// - every engine has a name and no value is longer than the format's 1023
//   characters;
// - the list's icon count, icon buttons and name lookup agree with the
//   engines read;
// - the engines written again, into a new file and into the file itself,
//   read back as they were read;
// - every engine's template expands for a keyword taken from the input.
#include "framework/base/IniFuzzFile.h"
#include "pages/core/SearchEngineList.h"
#include "pages/core/SearchRules.h"

#include <cstdint>
#include <vector>

using fuzzini::Check;

namespace {

void CheckRoundTrip(const std::string& out, const std::vector<SearchEngineEntry>& engines)
{
    Check(WriteSearchEngineFile(out.c_str(), engines), "the engines could not be written");
    std::vector<SearchEngineEntry> back = ReadSearchEngineFile(out.c_str());
    Check(back.size() == engines.size(), "the engines written read back as another number");
    for (size_t i = 0; i < back.size(); i++)
        Check(back[i].strName == engines[i].strName && back[i].strUrl == engines[i].strUrl &&
                  back[i].bChecked == engines[i].bChecked && back[i].strIcon == engines[i].strIcon,
              "an engine written reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = fuzzini::InputFile(data, size);
    std::vector<SearchEngineEntry> engines = ReadSearchEngineFile(file.c_str());

    bool bRereadsOtherwise = false;
    int nIcons = 0;
    for (const SearchEngineEntry& e : engines) {
        Check(!e.strName.IsEmpty(), "an engine without a name");
        for (const CString* p : {&e.strName, &e.strUrl, &e.strIcon}) {
            Check(p->GetLength() <= 1023, "a value longer than the format allows");
            bRereadsOtherwise = bRereadsOtherwise || fuzzini::ReadsBackOtherwise(*p);
        }
        nIcons += e.strIcon.IsEmpty() ? 0 : 1;
    }

    CSearchEngineList list;
    list.LoadFile(file.c_str());
    Check(list.GetCount() == (INT_PTR)engines.size(), "the list holds another number of engines");
    Check(list.m_nIconCount == nIcons, "the icon count differs from the engines with an icon");
    Check(list.GetIconButtonCount() <= nIcons, "more icon buttons than engines with an icon");
    Check(list.FindIconEngine(nIcons) == -1, "an icon engine past the last one");
    for (int k = 0; k < nIcons && k < 64; k++) {
        int i = list.FindIconEngine(k);
        Check(i >= 0 && !list.GetAt(i)->strIcon.IsEmpty(), "an icon engine without an icon");
    }
    for (size_t i = 0; i < engines.size() && i < 64; i++) {
        CString url;
        int n = list.FindByName(engines[i].strName, url);
        Check(n >= 0 && n <= (int)i && list.GetAt(n)->strName == engines[i].strName && url == list.GetAt(n)->strUrl,
              "an engine is not found by its name");
    }

    CString keyword(reinterpret_cast<const char*>(data), (int)(size < 40 ? size : 40));
    for (size_t i = 0; i < engines.size() && i < 16; i++)
        ExpandSearchTemplate(keyword, engines[i].strUrl);

    if (bRereadsOtherwise)
        return 0;
    // Into a new file, and into the file itself as the engine dialog saves it.
    CheckRoundTrip(fuzzini::EmptyOutputFile(), engines);
    if (fuzzini::EditsAsItReads(data, size))
        CheckRoundTrip(file, engines);
    return 0;
}
