// Character references: &name; &#nnn; &#xhh; as browsers decode them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvengine {

// Matches a named reference at the start of `s` (the text after '&').
// Returns the number of bytes it takes (the ';' included when present) and
// the code point, or 0 when no name matches. Without ';' only the legacy
// names (amp, lt, gt, quot, nbsp, copy, the Latin-1 letters, ...) match,
// and inside an attribute value not even those when a letter, digit or '='
// follows (so "?a=1&copy=2" keeps its text).
size_t MatchNamedReference(std::string_view s, bool inAttribute, uint32_t& codePoint);

// Decodes every reference in `text` (UTF-8) and appends the result to out.
// Numeric references to 0x80-0x9F mean windows-1252 characters; 0, surrogates
// and values past U+10FFFF become U+FFFD; a bare '&' stays as it is.
void DecodeCharacterReferences(std::string_view text, bool inAttribute, std::string& out);

}  // namespace kvengine
