/*
 * Decides how one request travels: direct, through a named server, or refused. ChooseProxy first
 * reads the proxy text and picks a server for the address's scheme, then asks IsProxyByPassed
 * whether the address is exempt. That check splits the address once and holds its scheme, host and
 * port against the by-pass entries in turn until one matches. The list's entries are lower-cased
 * before comparing, and UrlScheme and UrlHost return lower case already, so letter case does not
 * count.
 */
#include "engine/core/ProxyRule.h"

#include "engine/core/Url.h"

#include <vector>

namespace kvengine {

namespace {

char LowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

bool IsSeparator(char c)
{
    return c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The views point into the caller's text, which must outlive them. Runs of separators yield no
// empty entries.
std::vector<std::string_view> Entries(std::string_view list)
{
    std::vector<std::string_view> entries;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsSeparator(list[i]))
            i++;
        size_t start = i;
        while (i < list.size() && !IsSeparator(list[i]))
            i++;
        if (i > start)
            entries.push_back(list.substr(start, i - start));
    }
    return entries;
}

// '*' matches any run of characters, everything else itself (already lower-cased).
bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    // `star` is the latest '*' and `mark` the text position where its run ends. On a mismatch the
    // run takes one character more and matching resumes after the star: "a*c" against "abcc" lets
    // '*' grow from nothing to "b", then "bc". Going back to an earlier star is not needed.
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            p++;
            t++;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

std::string DefaultPort(const std::string& scheme)
{
    return scheme == "https" ? "443" : scheme == "http" ? "80" : "";
}

// One by-pass entry against the address's scheme, host and port.
bool EntryMatches(std::string_view entry, const std::string& scheme, const std::string& host, const std::string& port)
{
    std::string e = Lower(entry);
    // UrlHost keeps the brackets of an IPv6 host, which has colons but may have no dot; the colon
    // test keeps it from counting as local.
    if (e == "<local>")
        return !host.empty() && host.find('.') == std::string::npos && host.find(':') == std::string::npos;
    size_t sep = e.find("://");
    if (sep != std::string::npos) {
        if (e.compare(0, sep, scheme) != 0)
            return false;
        e.erase(0, sep + 3);
    }
    while (!e.empty() && e.back() == '/')
        e.pop_back();
    std::string hostPattern = e, portPattern;
    // The colons inside brackets are no port separator, so the search starts at ']': "[::1]:8080"
    // gives "[::1]" and "8080". If `e` is empty here, e[0] reads the terminating null and the
    // empty host pattern matches nothing.
    size_t close = e[0] == '[' ? e.find(']') : std::string::npos;
    size_t colon = e.find(':', close == std::string::npos ? 0 : close);
    if (colon != std::string::npos && (e[0] != '[' || close != std::string::npos)) {
        hostPattern = e.substr(0, colon);
        portPattern = e.substr(colon + 1);
    }
    if (hostPattern.empty() || !WildcardMatch(hostPattern, host))
        return false;
    return portPattern.empty() || WildcardMatch(portPattern, port);
}

}  // namespace

bool IsProxyByPassed(std::string_view byPass, std::string_view url)
{
    std::string scheme = UrlScheme(url);
    std::string host = UrlHost(url);
    std::string port = UrlPort(url);
    if (port.empty())
        port = DefaultPort(scheme);
    if (host.empty())
        return false;
    for (std::string_view entry : Entries(byPass)) {
        if (EntryMatches(entry, scheme, host, port))
            return true;
    }
    return false;
}

ProxyChoice ChooseProxy(std::string_view proxy, std::string_view byPass, std::string_view url)
{
    ProxyChoice choice;
    std::string scheme = UrlScheme(url);
    if (scheme != "http" && scheme != "https")
        return choice;
    std::string forScheme, forAll;
    bool bSocks = false;
    for (std::string_view entry : Entries(proxy)) {
        size_t eq = entry.find('=');
        std::string_view server = eq == std::string_view::npos ? entry : entry.substr(eq + 1);
        // "http://host:port" names the same server as "host:port".
        std::string lowered = Lower(server);
        if (lowered.compare(0, 7, "http://") == 0)
            server.remove_prefix(7);
        while (!server.empty() && server.back() == '/')
            server.remove_suffix(1);
        // An entry without a server counts for nothing, so "socks=" alone does not lead to Refuse.
        if (server.empty())
            continue;
        // The first usable bare entry wins, as does the first for the scheme below.
        if (eq == std::string_view::npos) {
            if (forAll.empty())
                forAll = std::string(server);
            continue;
        }
        std::string name = Lower(entry.substr(0, eq));
        if (name == scheme && forScheme.empty())
            forScheme = std::string(server);
        else if (name == "socks")
            bSocks = true;
    }
    std::string server = forScheme.empty() ? forAll : forScheme;
    if (server.empty() && !bSocks)
        return choice;
    // Asked before the refusal, so a by-passed address goes direct even where just a SOCKS proxy
    // is set.
    if (IsProxyByPassed(byPass, url))
        return choice;
    if (server.empty()) {
        choice.kind = ProxyChoice::Refuse;
        return choice;
    }
    choice.kind = ProxyChoice::Proxy;
    choice.server = server;
    return choice;
}

}  // namespace kvengine
