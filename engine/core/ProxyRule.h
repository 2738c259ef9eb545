// Which proxy, if any, a request of the built-in engine goes through: the
// proxy text as the system's settings write it ("host:port", or per scheme
// "http=host:port;https=host:port") and its by-pass list.
#pragma once

#include <string>
#include <string_view>

namespace kvengine {

struct ProxyChoice {
    enum Kind {
        Direct,  // no proxy for this address
        Proxy,   // through `server`
        Refuse,  // only a kind of proxy the engine cannot speak (SOCKS) is set: never direct
    };
    Kind kind = Direct;
    std::string server;  // "host:port" or "host", for Proxy
};

// The proxy for `url` (http: and https: only; every other address is Direct).
// An entry "scheme=server" names the proxy of one scheme, a bare entry that of
// every scheme; a scheme with neither goes direct, unless a "socks=" entry
// stands, which this engine cannot use and will not quietly go around.
ProxyChoice ChooseProxy(std::string_view proxy, std::string_view byPass, std::string_view url);

// TRUE when `url` matches an entry of the by-pass list: entries separated by
// ';' or blanks, "<local>" for a host name without a dot, '*' for any run of
// characters, case-insensitive; an entry may carry a scheme ("http://...") and
// a port (":8080"), and then matches only those.
bool IsProxyByPassed(std::string_view byPass, std::string_view url);

}  // namespace kvengine
