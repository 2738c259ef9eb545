// What the built-in engine's source files share: its private window
// messages, its scroll step, its progress scale, and the tests on addresses
// and documents that more than one of them makes.
#pragma once

#include "engine/BuiltinEngine.h"
#include "engine/core/Url.h"

#include <cctype>
#include <string>
#include <string_view>

namespace kvbuiltin {

// Posted to show the cancelled-navigation page once the cancelling call has returned.
const UINT WM_SHOW_CANCELLED_PAGE = WM_APP + 0x51;
// A page script's window.close, location.reload and history moves, once the script has returned.
const UINT WM_SCRIPT_CLOSE = WM_APP + 0x52;
const UINT WM_SCRIPT_RELOAD = WM_APP + 0x53;
const UINT WM_SCRIPT_TRAVEL = WM_APP + 0x54;
// Scroll bars moved without being drawn: they are drawn once the scrolls in a row are done.
const UINT WM_REDRAW_BARS = WM_APP + 0x55;
// ProgressChange runs on this scale; the page itself takes the first half,
// its frames, images and style sheets the second.
const long kProgressMax = 10000;
const int kLineStep = 40;

inline std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

inline bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// Addresses a sub-resource load cannot fetch: scripts and inline data.
inline bool IsFetchable(const std::string& url)
{
    return !url.empty() && !StartsWithNoCase(url, "javascript:") && !StartsWithNoCase(url, "vbscript:") &&
           !StartsWithNoCase(url, "mailto:") && !StartsWithNoCase(url, "data:");
}

// The address an image is fetched from. An empty src asks for nothing
// (resolved, it would be the page itself, fetched as a picture).
inline std::string ImageSourceOf(const kvengine::Document* pDoc, kvengine::NodeId image)
{
    if (pDoc->GetAttribute(image, "src").empty())
        return std::string();
    return pDoc->ResolvedUrlAttribute(image, "src");
}

inline bool IsScriptAddress(std::string_view url)
{
    return StartsWithNoCase(url, "javascript:") || StartsWithNoCase(url, "vbscript:");
}

inline std::string BaseTarget(const kvengine::Document& doc)
{
    kvengine::NodeId base = doc.FirstElement(kvengine::Tag::Base);
    return base == kvengine::kNoNode ? std::string() : std::string(doc.GetAttribute(base, "target"));
}

inline bool IsTextControl(const kvengine::Document& doc, kvengine::NodeId node)
{
    if (doc.Is(node, kvengine::Tag::Textarea))
        return true;
    if (!doc.Is(node, kvengine::Tag::Input))
        return false;
    return kvengine::IsTextInputType(doc.ControlType(node));
}

// document.referrer of a page that a document's link, form or script leads
// to: that document's address, without its fragment; none from a page of no
// web address, nor from a secure page to one that is not.
inline std::string ReferrerFor(const kvengine::Document* pFrom, const std::string& url)
{
    if (!pFrom)
        return std::string();
    const std::string& from = pFrom->Url();
    bool bFromSecure = StartsWithNoCase(from, "https:");
    if (!bFromSecure && !StartsWithNoCase(from, "http:"))
        return std::string();
    if (bFromSecure && !StartsWithNoCase(url, "https:"))
        return std::string();
    return std::string(kvengine::StripFragment(from));
}

}  // namespace kvbuiltin
