/*
 * Reads text and titles out of raw dropped data and decides what a drop on a bar should do.
 * DecideBarDrop performs nothing itself: it returns an action with its text, command and search
 * mode. It settles the text first, then treats the address bar on its own; for other bars the
 * modifier keys come before the button under the drop.
 */
#include "chrome/core/BarDrop.h"

#include <cstring>

namespace {

// The ANSI FILEGROUPDESCRIPTOR: a count, then descriptors whose file name
// (MAX_PATH bytes) lies 72 bytes into each.
constexpr size_t kCountSize = 4;
constexpr size_t kNameOffset = kCountSize + 72;
constexpr size_t kNameSize = 260;

bool StartsWithNoCase(const CString& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return (size_t)text.GetLength() >= n && text.Left((int)n).CompareNoCase(prefix) == 0;
}

} // namespace

CString TextFromDropBlock(const void* data, size_t size)
{
    if (!data)
        return CString();
    const char* p = static_cast<const char*>(data);
    // The search stops at size, so a block without a terminator is taken whole.
    const void* pNul = std::memchr(p, 0, size);
    size_t n = pNul ? (size_t)(static_cast<const char*>(pNul) - p) : size;
    return CString(p, (int)n);
}

CString TitleFromFileGroupDescriptor(const void* data, size_t size)
{
    if (!data || size < kCountSize)
        return CString();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    unsigned count = (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
    // At least one byte of the name must be there, so the block has to be longer than 76 bytes (4
    // + 72).
    if (count == 0 || size <= kNameOffset)
        return CString();
    size_t avail = size - kNameOffset;
    // A block of 100 bytes leaves 24 for the name, and only those are read.
    CString name = TextFromDropBlock(p + kNameOffset, avail < kNameSize ? avail : kNameSize);
    if (name.GetLength() >= 4 && name.Right(4).CompareNoCase(".url") == 0)
        name = name.Left(name.GetLength() - 4);
    return name;
}

BarDropDecision DecideBarDrop(const BarDropFacts& f)
{
    BarDropDecision d;
    CString text;
    if (f.hasText) {
        text = f.text;
        if (f.linkEffect && f.bar == DropBar::Search && !f.descriptorTitle.IsEmpty())
            text = f.descriptorTitle;
    } else if (f.hasFile) {
        text = f.file;
    } else {
        return d;
    }
    d.text = text;

    if (f.bar == DropBar::Address) {
        // A drop with one of these prefixes returns its text but no chosen action.
        if (StartsWithNoCase(text, "javascript:") || StartsWithNoCase(text, "vbscript:") ||
            StartsWithNoCase(text, "mailto:"))
            return d;
        CString url;
        // The alias's address replaces the text for all three actions below, not only for opening
        // a page.
        if (f.useAlias && f.aliases && f.aliases->Lookup(text, url))
            d.text = url;
        if (f.ctrl) {
            d.action = BarDropAction::Search;
            d.searchMode = f.shift ? 4 : 1;
            d.command = kSearchCommand;
        } else if (f.shift) {
            d.action = BarDropAction::SetSearchText;
        } else {
            d.action = BarDropAction::OpenPage;
        }
        return d;
    }

    if (f.ctrl) {
        d.action = BarDropAction::Search;
        // Ctrl alone means mode 2 here but 1 on the address bar; with Shift both use 4.
        d.searchMode = f.shift ? 4 : 2;
        d.command = kSearchCommand;
        return d;
    }
    if (f.shift) {
        d.action = BarDropAction::SetSearchText;
        return d;
    }
    int n = f.iconEngines;
    // With five icon engines, buttons 3 to 7 stand for icon engines 0 to 4. When the lookup gives
    // a negative index, the drop falls through to the plain search below.
    if (n > 0 && f.button >= 3 && f.button <= n + 2) {
        int nEngine = f.findIconEngine ? f.findIconEngine(f.button - 3) : -1;
        if (nEngine >= 0) {
            d.action = BarDropAction::EngineCommand;
            d.command = kFirstEngineCommand + (unsigned)nEngine;
            return d;
        }
    }
    // Highlight and Find in Page follow the engine buttons and a separator.
    int nHighlight = n > 0 ? n + 4 : 3;
    // With five icon engines the separator is button 8, Highlight 9 and Find in Page 10; with
    // none, the two are 3 and 4. Any other button searches in mode 1.
    d.action = BarDropAction::Search;
    d.command = kSearchCommand;
    d.searchMode = f.button == nHighlight ? 4 : f.button == nHighlight + 1 ? 2 : 1;
    return d;
}
