// HTML bytes to a Document, leniently, as browsers read what the web writes:
// unclosed and misnested tags, bare '&', unquoted attributes, stray end tags
// and binary junk all give a tree, never an error.
//
// The charset is chosen in this order: a byte-order mark, the charset the
// server named (the hint), a <meta> charset in the page, windows-1252. A
// <meta> found late in the page that names another charset than the one
// used re-decodes the page once.
//
// Bounds: the open-element stack is capped (kMaxOpenElements); tags nested
// deeper become siblings at the cap, so 100,000 levels take linear time and
// no stack. Time and memory are linear in the input.
#pragma once

#include "engine/core/Dom.h"

#include <memory>
#include <string>
#include <string_view>

namespace kvengine {

constexpr size_t kMaxOpenElements = 2000;

// Where the charset of a parsed page came from.
enum class CharsetSource : uint8_t { Default, Meta, Hint, Bom };

struct ParseResult {
    std::unique_ptr<Document> document;
    std::string charset;  // canonical name, also in document->Charset()
    CharsetSource charsetSource = CharsetSource::Default;
    bool charsetSupported = true;  // FALSE: the named charset was decoded as windows-1252
};

// Parses a page. `url` becomes the document's address and the base for
// relative references; `charsetHint` is the charset from the Content-Type
// header ("" when none).
ParseResult ParseHtml(std::string_view bytes, std::string_view url, std::string_view charsetHint);

// A parse that stops after each script element it reads, so that the
// script runs against the tree built so far and may write markup into the
// page (document.write) before the rest of the input is read. A <meta>
// charset after the first script no longer makes the page be read again.
class HtmlScriptParse {
public:
    HtmlScriptParse(std::string_view bytes, std::string_view url, std::string_view charsetHint);
    ~HtmlScriptParse();
    HtmlScriptParse(const HtmlScriptParse&) = delete;
    HtmlScriptParse& operator=(const HtmlScriptParse&) = delete;

    // Reads on: the script element just read, or kNoNode at the end of the
    // input (the document is then complete).
    NodeId Continue();
    // UTF-8 markup read next, ahead of the rest of the input.
    void Write(std::string_view utf8);
    // The document being built (a new one after a charset's second pass).
    Document& GetDocument();
    // The document and its charset, once Continue gave kNoNode.
    ParseResult TakeResult();
    // The document for its owner once Continue has returned (a charset's
    // second pass can no longer replace it); the parse goes on building it
    // and must end before it goes.
    std::unique_ptr<Document> ReleaseDocument();
    const std::string& Charset() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// A text/plain resource as a page: its text in one <pre>.
ParseResult ParsePlainText(std::string_view bytes, std::string_view url, std::string_view charsetHint);

// Parses UTF-8 markup that is already decoded (generated pages such as the
// error page); the charset is recorded as utf-8.
std::unique_ptr<Document> ParseHtmlUtf8(std::string_view utf8, std::string_view url);

}  // namespace kvengine
