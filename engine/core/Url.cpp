/*
 * Takes addresses apart, resolves references against a base, and answers questions about the
 * result. SplitUrl is the ground for nearly all of it: it cuts an address into views without
 * checking or changing anything, and the accessors and ResolveUrl add the lower-casing, cleaning
 * and defaults. ResolveUrl cleans both texts, splits them, picks each part from the reference or
 * the base, tidies the path and joins the parts with Compose. The functions at the end decide
 * whether an address is local and who may reach it, and encode form data.
 */
#include "engine/core/Url.h"


namespace kvengine {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = ToLower(c);
    return out;
}

// Schemes whose addresses browsers read leniently (back slashes, host case).
bool IsSpecial(std::string_view lowerScheme)
{
    return lowerScheme == "http" || lowerScheme == "https" || lowerScheme == "file" || lowerScheme == "ftp";
}

// What pages put around and inside an href that browsers drop: leading and
// trailing blanks and control characters, tabs and line breaks anywhere.
std::string CleanReference(std::string_view ref)
{
    size_t a = 0, b = ref.size();
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would be
    // trimmed as if they were control characters.
    while (a < b && (unsigned char)ref[a] <= ' ')
        ++a;
    while (b > a && (unsigned char)ref[b - 1] <= ' ')
        --b;
    std::string out;
    out.reserve(b - a);
    for (size_t i = a; i < b; ++i)
        if (ref[i] != '\t' && ref[i] != '\n' && ref[i] != '\r')
            out += ref[i];
    return out;
}

// Back slashes before the query become slashes, as browsers read http and
// file addresses.
void Slashes(std::string& s)
{
    for (char& c : s) {
        if (c == '?' || c == '#')
            break;
        if (c == '\\')
            c = '/';
    }
}

// "/C:" or "/C|" at the start of a file: path: the drive, which ".." never
// climbs above.
size_t DrivePrefix(std::string_view path)
{
    // The drive must be a whole segment: "/C:" and "/C:/a" have one, "/C:a" has not.
    if (path.size() >= 3 && path[0] == '/' && IsAlpha(path[1]) && (path[2] == ':' || path[2] == '|') &&
        (path.size() == 3 || path[3] == '/'))
        return 3;
    return 0;
}

std::string Compose(std::string_view scheme, bool hasAuthority, std::string_view authority, std::string_view path,
                    bool hasQuery, std::string_view query, bool hasFragment, std::string_view fragment)
{
    std::string out;
    out.reserve(scheme.size() + authority.size() + path.size() + query.size() + fragment.size() + 6);
    if (!scheme.empty()) {
        out += scheme;
        out += ':';
    }
    if (hasAuthority) {
        out += "//";
        out += authority;
    } else if (path.substr(0, 2) == "//") {
        out += "/.";  // else the path would read back as a host
    }
    out += path;
    // The flag, not the text, decides, so an address ending in a bare '?' keeps it; the fragment
    // works the same way.
    if (hasQuery) {
        out += '?';
        out += query;
    }
    if (hasFragment) {
        out += '#';
        out += fragment;
    }
    return out;
}

}  // namespace

UrlParts SplitUrl(std::string_view url)
{
    // The parts are views into `url`, so its text must outlive them and stay unchanged while they
    // are in use.
    UrlParts p;
    size_t i = 0;
    if (!url.empty() && IsAlpha(url[0])) {
        size_t j = 1;
        while (j < url.size() && (IsAlpha(url[j]) || IsDigit(url[j]) || url[j] == '+' || url[j] == '-' || url[j] == '.'))
            ++j;
        // Without a colon the leading name was just the start of a path, as in "page.html", and i
        // stays 0.
        if (j < url.size() && url[j] == ':') {
            p.scheme = url.substr(0, j);
            i = j + 1;
        }
    }
    std::string_view rest = url.substr(i);
    // The fragment goes first, because a '?' after '#' belongs to it; the query goes before the
    // host is sought, so that a '/' inside it does not count as path. In "//h/a?b/c#d?e" the query
    // is "b/c" and the fragment "d?e".
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        p.hasFragment = true;
        p.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    size_t q = rest.find('?');
    if (q != std::string_view::npos) {
        p.hasQuery = true;
        p.query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        p.hasAuthority = true;
        size_t slash = rest.find('/', 2);
        if (slash == std::string_view::npos)
            slash = rest.size();
        p.authority = rest.substr(2, slash - 2);
        rest = rest.substr(slash);
    }
    p.path = rest;
    return p;
}

std::string RemoveDotSegments(std::string_view path)
{
    // The loop of RFC 3986 5.2.4 over a copy of the input, consumed from
    // `i`; "replace the prefix with /" rewrites the byte before the rest.
    std::string in(path);
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    auto rest = [&]() { return std::string_view(in).substr(i); };
    auto popSegment = [&]() {
        // Drops the last segment with its slash. On an empty output nothing happens, so ".." at
        // the root is simply lost.
        size_t slash = out.rfind('/');
        out.resize(slash == std::string::npos ? 0 : slash);
    };
    while (i < in.size()) {
        std::string_view r = rest();
        if (r.substr(0, 3) == "../") {
            i += 3;
        } else if (r.substr(0, 2) == "./") {
            i += 2;
        } else if (r.substr(0, 3) == "/./") {
            i += 2;
        } else if (r == "/.") {
            i += 1;
            // The dot's own byte becomes the slash that the next round copies, so "/a/." ends as
            // "/a/" and keeps its meaning as a folder.
            in[i] = '/';
        } else if (r.substr(0, 4) == "/../") {
            // Leaves i on the slash that opens the next segment. For "/a/b/../c" the output
            // shrinks from "/a/b" to "/a", then takes "/c" and ends as "/a/c".
            i += 3;
            popSegment();
        } else if (r == "/..") {
            i += 2;
            in[i] = '/';
            popSegment();
        } else if (r == "." || r == "..") {
            i = in.size();
        } else {
            // Searching from i + 1 keeps the segment's leading slash with it and makes sure that
            // each round moves on.
            size_t j = in.find('/', i + 1);
            if (j == std::string::npos)
                j = in.size();
            out.append(in, i, j - i);
            i = j;
        }
    }
    return out;
}

std::string ResolveUrl(std::string_view base, std::string_view refIn)
{
    std::string ref = CleanReference(refIn);
    std::string baseText = CleanReference(base);
    UrlParts b = SplitUrl(baseText);
    std::string baseScheme = Lower(b.scheme);
    if (IsSpecial(baseScheme)) {
        Slashes(baseText);
        // Split again, because turning back slashes round can reveal a host that the first split
        // saw as path, as in "http:\\host\a".
        b = SplitUrl(baseText);
    }
    UrlParts r = SplitUrl(ref);
    std::string refScheme = Lower(r.scheme);
    // A reference without a scheme is read by the rules of the base's.
    bool special = IsSpecial(refScheme.empty() ? baseScheme : refScheme);
    if (special) {
        Slashes(ref);
        r = SplitUrl(ref);
    }
    if (baseScheme.empty() && refScheme.empty())
        return ref;

    // "http:page.html" against an http base is relative, as browsers read it
    // (against a base with a host to keep: else it is an address of its own).
    if (!refScheme.empty() && refScheme == baseScheme && IsSpecial(refScheme) && !r.hasAuthority && b.hasAuthority) {
        r.scheme = std::string_view();
        refScheme.clear();
    }

    // These are copies, since the path and authority are edited below while the parts are views
    // into `ref` and `baseText`.
    std::string scheme, authority, path, query, fragment;
    bool hasAuthority, hasQuery, hasFragment = r.hasFragment;
    fragment = std::string(r.fragment);
    if (!refScheme.empty()) {
        scheme = refScheme;
        hasAuthority = r.hasAuthority;
        authority = std::string(r.authority);
        path = std::string(r.path);
        hasQuery = r.hasQuery;
        query = std::string(r.query);
    } else {
        scheme = baseScheme;
        if (r.hasAuthority) {
            hasAuthority = true;
            authority = std::string(r.authority);
            path = std::string(r.path);
            hasQuery = r.hasQuery;
            query = std::string(r.query);
        } else {
            hasAuthority = b.hasAuthority;
            authority = std::string(b.authority);
            if (r.path.empty()) {
                path = std::string(b.path);
                hasQuery = r.hasQuery || b.hasQuery;
                query = std::string(r.hasQuery ? r.query : b.query);
            } else {
                if (r.path[0] == '/') {
                    path = std::string(r.path);
                } else if (b.hasAuthority && b.path.empty()) {
                    path = "/" + std::string(r.path);
                } else {
                    // The reference replaces what follows the last slash: "b" against "/dir/page"
                    // gives "/dir/b".
                    size_t slash = b.path.rfind('/');
                    path = slash == std::string_view::npos ? std::string(r.path)
                                                           : std::string(b.path.substr(0, slash + 1)) + std::string(r.path);
                }
                hasQuery = r.hasQuery;
                query = std::string(r.query);
            }
        }
    }
    if (scheme == "file") {
        // The drive is held out of the dot removal: "/C:/a/../../b" becomes "/C:/b".
        size_t drive = DrivePrefix(path);
        path = path.substr(0, drive) + RemoveDotSegments(std::string_view(path).substr(drive));
    } else if (hasAuthority || (!path.empty() && path[0] == '/')) {
        path = RemoveDotSegments(path);
    }
    if (special) {
        // Host names are case-insensitive; user info is not.
        size_t at = authority.rfind('@');
        for (size_t i = at == std::string::npos ? 0 : at + 1; i < authority.size(); ++i)
            authority[i] = ToLower(authority[i]);
        if (hasAuthority && path.empty() && scheme != "file")
            path = "/";
    }
    return Compose(scheme, hasAuthority, authority, path, hasQuery, query, hasFragment, fragment);
}

std::string UrlScheme(std::string_view url)
{
    return Lower(SplitUrl(url).scheme);
}

std::string UrlHost(std::string_view url)
{
    std::string_view a = SplitUrl(url).authority;
    size_t at = a.rfind('@');
    if (at != std::string_view::npos)
        a = a.substr(at + 1);
    // The brackets stay part of the host, and the colons inside them do not end it: "[::1]:80"
    // gives "[::1]".
    if (!a.empty() && a[0] == '[') {
        size_t close = a.find(']');
        return Lower(a.substr(0, close == std::string_view::npos ? a.size() : close + 1));
    }
    size_t colon = a.find(':');
    // Without a colon, npos as the length takes the whole text.
    return Lower(a.substr(0, colon));
}

std::string UrlPort(std::string_view url)
{
    std::string_view a = SplitUrl(url).authority;
    size_t at = a.rfind('@');
    if (at != std::string_view::npos)
        a = a.substr(at + 1);
    // Skips past the bracketed host, so that the first colon left is the port's. If the bracket is
    // never closed there is no port.
    if (!a.empty() && a[0] == '[') {
        size_t close = a.find(']');
        if (close == std::string_view::npos)
            return std::string();
        a = a.substr(close + 1);
    }
    size_t colon = a.find(':');
    // The text is returned as written, and "h:" gives the same empty result as "h".
    return colon == std::string_view::npos ? std::string() : std::string(a.substr(colon + 1));
}

std::string UrlPath(std::string_view url)
{
    return std::string(SplitUrl(url).path);
}

std::string_view StripFragment(std::string_view url)
{
    size_t hash = url.find('#');
    return hash == std::string_view::npos ? url : url.substr(0, hash);
}

bool IsAbsoluteUrl(std::string_view url)
{
    return !SplitUrl(url).scheme.empty();
}

bool IsLocalAddress(std::string_view url)
{
    size_t b = 0;
    while (b < url.size() && (url[b] == ' ' || url[b] == '\t' || url[b] == '\r' || url[b] == '\n'))
        ++b;
    url.remove_prefix(b);
    // A share, written either way round; nothing resolves a part to a bare "//host" form.
    if (url.size() >= 2 && (url[0] == '\\' || url[0] == '/') && (url[1] == '\\' || url[1] == '/'))
        return true;
    // Tested before the scheme, because SplitUrl would read the "c:" of a drive path as a scheme
    // named "c".
    if (url.size() >= 2 && IsAlpha(url[0]) && (url[1] == ':' || url[1] == '|') &&
        (url.size() == 2 || url[2] == '\\' || url[2] == '/'))
        return true;
    std::string scheme = UrlScheme(url);
    return scheme == "file" || scheme == "res" || scheme == "shell";
}

bool MayLoadPart(std::string_view pageUrl, std::string_view partUrl)
{
    // An about: page counts as a local asker here, though IsLocalAddress does not call it local.
    return MayReach(IsLocalAddress(pageUrl) || UrlScheme(pageUrl) == "about", partUrl);
}

// A local asker may reach everything; any other just what is not local.
bool MayReach(bool bLocalAsker, std::string_view url)
{
    return bLocalAsker || !IsLocalAddress(url);
}

std::string FormUrlEncode(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Unsigned, so that c >> 4 stays within the table for bytes from 0x80 up: the UTF-8 bytes
        // C3 A9 become "%C3%A9".
        unsigned char c = (unsigned char)ch;
        if (IsAlpha((char)c) || IsDigit((char)c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += (char)c;
        } else if (c == ' ') {
            // A real '+' falls to the branch below and becomes "%2B", so the two stay distinct.
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace kvengine
