// Script text the program runs inside pages: the one-block syntax users and
// files write it in, and the built-in ad-content and image-reload scripts.
#pragma once

#include "base/CString.h"

// Why a script block was refused, or that it was cut.
enum class ScriptBlockResult {
    Parsed,
    NoTag,       // no '<' ... '>' in that order; both strings untouched
    NoLanguage,  // the tag names no language; both strings untouched
    NoBody,      // no "</script>", or nothing before it: the language is
                 // set and strScript holds the text after the tag
};

// Cuts one script block: the tag (the text's first '<' to its first '>')
// names "javascript", "jscript" or "vbscript", looked for in that order
// without regard to case; the body runs from after the tag to the first
// "</script>". On Parsed strScript is the body and strLanguage the
// lower-case language.
ScriptBlockResult ParseScriptBlockText(CString& strScript, CString& strLanguage);

// KillFlying.htm is taken only from this length on: anything shorter
// cannot hold a tag, a body and "</script>".
const int kMinFlyingScriptLength = 40;
inline bool IsFlyingScriptLongEnough(const CString& strText)
{
    return strText.GetLength() >= kMinFlyingScriptLength;
}

// text as a double-quoted JavaScript string literal that evaluates to
// exactly these bytes (quotes, backslashes and control characters escaped).
CString JavaScriptStringLiteral(const CString& strText);

// The ad-content script (JavaScript): every iframe, img, embed and object
// whose address window.external.pbIsAdContent answers true for is replaced
// by strBlankContent, inserted as a string literal.
CString AdContentScriptText(const CString& strBlankContent);
// Its function, "function (doc, ext, blank) {...}", which the script calls
// with the page's document and external object.
CString AdContentScriptFunctionText();

// The image-reload script (JavaScript): images that did not load are asked
// for again.
CString ReloadImagesScriptText();

// Both built-in scripts are JavaScript.
extern const char kBuiltinScriptLanguage[];
