// libFuzzer target for what a drop on a bar or a tab reads: the input's
// first three bytes are the drop's circumstances (bar, formats offered,
// effect, keys, the search bar button under the point, which engines have
// an icon), the rest is the dragged block, read both as CF_TEXT and as a
// FileGroupDescriptor. Checks, beyond the sanitizers (the block is a heap
// copy of its exact size, so a read past it is seen):
// - the text is the block up to its first NUL, the shortcut title a part of
//   the descriptor's first file name;
// - the address bar refuses script and mail addresses, the tab bar refuses
//   them wherever they stand;
// - every decision names a known command and search mode, and an engine
//   command an engine with an icon.
#include "chrome/core/BarDrop.h"
#include "pages/core/PageRules.h"
#include "pages/core/SearchEngineList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "DropBlockFuzz: %s\n", what);
        abort();
    }
}

bool StartsNoCase(const CString& text, const char* prefix)
{
    int n = (int)strlen(prefix);
    return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    uint8_t flags = data[0];
    int button = (int8_t)data[1];
    uint8_t icons = data[2];
    std::vector<uint8_t> block(data + 3, data + size);
    const void* p = block.empty() ? nullptr : block.data();

    CString text = TextFromDropBlock(p, block.size());
    size_t nText = block.empty() ? 0 : strnlen((const char*)block.data(), block.size());
    Check((size_t)text.GetLength() == nText && (nText == 0 || memcmp((LPCTSTR)text, block.data(), nText) == 0),
          "the text is not the block up to its NUL");

    CString title = TitleFromFileGroupDescriptor(p, block.size());
    if (!title.IsEmpty()) {
        // The first name lies 76 bytes in, at most 260 bytes long.
        Check(block.size() > 76 && title.GetLength() <= 260, "a title from outside the first file name");
        Check(memcmp((LPCTSTR)title, block.data() + 76, (size_t)title.GetLength()) == 0,
              "the title is not the first file name");
    }

    // A tab takes the same text and refuses script and mail addresses
    // wherever they stand, in any case.
    CString lower = text;
    lower.MakeLower();
    if (lower.Find("javascript:") >= 0 || lower.Find("vbscript:") >= 0 || lower.Find("mailto:") >= 0)
        Check(IsScriptOrMailAddress(text), "a tab would take a script or mail address");

    CSearchEngineList engines;
    for (int i = 0; i < 8; i++) {
        auto* e = new SearchEngineEntry;
        e->strName.Format("e%d", i);
        e->strUrl = "http://s/?q=%s";
        if (icons & (1 << i))
            e->strIcon = "i.ico";
        engines.Add(e);
    }
    CMapStringToString aliases;
    aliases.SetAt("k", "http://alias/");

    BarDropFacts f;
    f.bar = (flags & 1) ? DropBar::Search : DropBar::Address;
    f.hasText = (flags & 2) != 0;
    f.text = text;
    f.linkEffect = (flags & 4) != 0;
    f.descriptorTitle = title;
    f.hasFile = (flags & 8) != 0;
    f.file = text;
    f.ctrl = (flags & 16) != 0;
    f.shift = (flags & 32) != 0;
    f.useAlias = (flags & 64) != 0;
    f.aliases = &aliases;
    f.button = f.bar == DropBar::Search ? button : -1;
    f.iconEngines = engines.GetIconButtonCount();
    f.findIconEngine = [&engines](int k) { return engines.FindIconEngine(k); };

    BarDropDecision d = DecideBarDrop(f);
    if (!f.hasText && !f.hasFile)
        Check(d.action == BarDropAction::Refuse, "a drop of nothing was taken");
    if (f.bar == DropBar::Address && (f.hasText || f.hasFile) &&
        (StartsNoCase(text, "javascript:") || StartsNoCase(text, "vbscript:") || StartsNoCase(text, "mailto:")))
        Check(d.action == BarDropAction::Refuse, "the address bar took a script or mail address");
    switch (d.action) {
    case BarDropAction::Refuse:
    case BarDropAction::OpenPage:
    case BarDropAction::SetSearchText:
        break;
    case BarDropAction::Search:
        Check(d.command == kSearchCommand, "a search with another command");
        Check(d.searchMode == 1 || d.searchMode == 2 || d.searchMode == 4, "a search in another mode");
        break;
    case BarDropAction::EngineCommand: {
        Check(f.bar == DropBar::Search, "an engine command from the address bar");
        unsigned n = d.command - kFirstEngineCommand;
        Check(d.command >= kFirstEngineCommand && n < (unsigned)engines.GetCount() &&
                  !engines.GetAt((INT_PTR)n)->strIcon.IsEmpty(),
              "an engine command for an engine without an icon");
        break;
    }
    }
    return 0;
}
