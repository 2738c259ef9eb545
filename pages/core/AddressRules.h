// What text typed into the address box becomes, decided without a window:
// the address to load (with what the box shows and what enters its
// history) or a search, and the small address helpers other features
// share: the zone class of an address and the folder name of a site.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"

#include <functional>

// An error page ("res://...#address") stands for the address after its
// first '#' (found after the first character); a file address there gets
// forward slashes and three slashes after "file:". FALSE, and text
// unchanged, when the text is no such error page.
bool UnwrapErrorPageAddress(CString& text);

// The first template of an engine's address template (several may be
// joined by '|'; parts of two characters or fewer are no templates), with
// the words put in: UTF-8 and percent-encoded for "%u", else percent-encoded
// as they stand for "%s".
CString FillEngineTemplate(const CString& tmpl, const CString& words);

// Percent-encoding of the words as UTF-8 (from the system code page).
CString UrlEncodedUtf8(const CString& text);

struct AddressKeys {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct AddressGoContext {
    bool useAlias = false;
    const CMapStringToString* aliases = nullptr;
    // The address template of the engine with exactly this name; false when none.
    std::function<bool(const CString& name, CString& tmpl)> findEngine;
    // Domain completion: Ctrl, Shift, Ctrl+Shift prefixes and suffixes.
    CString ce1, ce2, se1, se2, cse1, cse2;
};

enum class AddressGoAction {
    Nothing,
    Load,    // load address; history enters the box's list
    Search,  // searchText to the search box, then the Search command with searchMode
};

struct AddressGoDecision {
    AddressGoAction action = AddressGoAction::Nothing;
    CString address;
    CString history;
    // The address box is set to boxText (the last of the rewrites).
    bool setBox = false;
    CString boxText;
    CString searchText;
    int searchMode = 1;  // 1 search engine, 4 highlight
};

// The text as typed (already trimmed, not empty, not taken by a program
// outside the browser) and the keys held: from the error-page unwrap on.
AddressGoDecision DecideAddressGo(const CString& text, AddressKeys keys, const AddressGoContext& ctx);

// The other spelling of a history text: without its trailing '/', or with
// one added.
CString HistorySlashVariant(const CString& text);

// Zones: 0 local, 1 intranet, 2 internet, 3 internal. localPrefix is the
// host's own "http://a.b." (empty when unknown).
int ClassifyUrl(const CString& url, const CString& localPrefix);

// In place: the site's folder name: the host in lower case, its first
// label dropped when it has three or more ("www.example.com" and
// "example.com" both give "example"), a numeric host whole; characters no
// file name may hold become '_'.
void UrlToSiteFolder(CString& str);

// The name of typed-address value i (from 1): "url1", "url2", ...
CString TypedUrlValueName(int i);
// At most this many typed addresses are written.
inline constexpr int kMaxTypedUrls = 24;
