// Addresses as pages write them: splitting and resolving relative
// references (RFC 3986, section 5, with the leniency browsers show for
// http:, https: and file:: back slashes as slashes, blanks trimmed).
// Addresses are bytes; nothing here decodes or encodes %-escapes except
// where named.
#pragma once

#include <string>
#include <string_view>

namespace kvengine {

struct UrlParts {
    std::string_view scheme;     // without ':'; "" for a relative reference
    std::string_view authority;  // without "//"
    std::string_view path;
    std::string_view query;      // without '?'
    std::string_view fragment;   // without '#'
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// Splits a reference into its five parts (views into `url`). Never fails:
// text that is no URI still splits as a relative path.
UrlParts SplitUrl(std::string_view url);

// Resolves `ref` against the absolute address `base`. An absolute ref is
// returned normalised (dot segments removed); an empty base leaves ref as it
// is, trimmed.
std::string ResolveUrl(std::string_view base, std::string_view ref);

// RFC 3986 5.2.4: removes "." and ".." segments from a path.
std::string RemoveDotSegments(std::string_view path);

// The scheme lower-cased ("" when there is none).
std::string UrlScheme(std::string_view url);
// The host lower-cased: the authority without user info and port.
std::string UrlHost(std::string_view url);
// The port as written ("" when absent).
std::string UrlPort(std::string_view url);
std::string UrlPath(std::string_view url);
// The address without its fragment.
std::string_view StripFragment(std::string_view url);
// TRUE when `url` starts with a scheme.
bool IsAbsoluteUrl(std::string_view url);

// An address of this machine or its network shares: file:, res:, shell:, a
// drive path ("C:\x", "C:/x") or a UNC path ("\\server\share", "//server/share").
bool IsLocalAddress(std::string_view url);
// The zone rule for what a page loads: its parts (frames, images, style
// sheets) and the pages it sends a frame or a window to (script, link, form,
// window.open). A page that came from the network loads no local address, so
// that a web page can neither show the machine's files nor make it contact a
// share it names. A local page, and a page with no address of its own
// (about:), still may. The user's own addresses are not asked about.
bool MayLoadPart(std::string_view pageUrl, std::string_view partUrl);
// The same rule for one who knows only whether the asker is of this machine:
// a local page, or the user with an address of their own.
bool MayReach(bool bLocalAsker, std::string_view url);

// Form encoding (application/x-www-form-urlencoded) of UTF-8 or code-page
// bytes: space as '+', unreserved kept, the rest %XX.
std::string FormUrlEncode(std::string_view bytes);

}  // namespace kvengine
