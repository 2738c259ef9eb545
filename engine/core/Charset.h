// Charsets of pages: names to code pages, decoding to UTF-8, and the
// conversions between UTF-8 and the program's system code page.
//
// On Windows every code page the system knows decodes through
// MultiByteToWideChar. The portable build decodes UTF-8, UTF-16,
// ISO-8859-1, windows-1252 and x-user-defined itself; other code pages
// report that they are unsupported and decode as windows-1252. The seven-bit
// forms ISO-2022-JP, ISO-2022-KR and HZ-GB-2312, which Wine lacks, are read
// here and their double-byte characters decoded through the system's EUC
// code page. Invalid sequences become U+FFFD.
#pragma once

#include "base/CharModel.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kvengine {

enum : UINT {
    kCodePageUtf16Le = 1200,
    kCodePageUtf16Be = 1201,
    kCodePageWindows1252 = 1252,
    kCodePageLatin1 = 28591,
    kCodePageUtf8 = 65001,
    kCodePageUtf7 = 65000,
    kCodePageShiftJis = 932,
    kCodePageGb2312 = 936,
    kCodePageEucKr = 949,
    kCodePageEucJp = 20932,
    kCodePageIso2022Jp = 50220,
    kCodePageIso2022Kr = 50225,
    kCodePageHzGb2312 = 52936,
    // Bytes 0x80-0xFF as U+F780-U+F7FF (pages that carry binary data as text).
    kCodePageUserDefined = 50000,
    // Not code pages of text: the charset is decided from the page's bytes.
    kCodePageAutoJapanese = 50932,  // "_autodetect"
    kCodePageAutoKorean = 50949,    // "_autodetect_kr"
};

// The code page of a charset name or label as pages write it (any case,
// surrounding blanks and quotes ignored): "utf-8", "latin1", "x-sjis",
// "gb2312", ... 0 when the name is not known.
UINT CodePageFromCharset(std::string_view name);
// The canonical lower-case name of a code page ("windows-1252", "utf-8",
// "shift_jis", ...); "" for one the table does not name.
std::string CharsetFromCodePage(UINT codePage);
// Name → canonical name; "" when unknown.
std::string CanonicalCharset(std::string_view name);

// The code page a byte-order mark at the start names (UTF-8, UTF-16 LE/BE),
// or 0; bomLength gets the mark's length.
UINT DetectBom(std::string_view bytes, size_t* bomLength = nullptr);

// TRUE for the two auto-detecting charsets.
bool IsAutoDetectCodePage(UINT codePage);

// The code page pages fall back on: the system's ANSI code page on Windows,
// windows-1252 in the portable build (whose ANSI code page is Latin-1).
UINT DefaultPageCodePage();

// What an auto-detecting charset reads these bytes as: the code page of a
// byte-order mark; then for kCodePageAutoJapanese ISO-2022-JP (its escape
// sequences in seven-bit text), UTF-8 that decodes validly, Shift-JIS or
// EUC-JP; for kCodePageAutoKorean ISO-2022-KR (its designator in seven-bit
// text), UTF-8, EUC-KR; otherwise `fallback`. A character cut off at the end
// (a page that arrived short) does not make a charset invalid. A code page
// that is not auto-detecting is returned as it is.
UINT DetectCodePage(std::string_view bytes, UINT autoCodePage, UINT fallback);

// Decodes one run of double-byte characters in their eight-bit EUC form,
// appending UTF-8; FALSE when it cannot (no table for it here).
typedef std::function<bool(std::string_view euc, std::string& utf8)> EucDecoder;

// The seven-bit forms. Their double-byte characters become EUC pairs (JIS X
// 0212 ones the three bytes 0x8F a b) handed to `euc` in runs; everything else
// is decoded here. Unknown escapes, bytes past 0x7F, a lead byte without its
// trail and a character cut off at the end become U+FFFD. FALSE when `euc`
// failed.
bool DecodeIso2022Jp(std::string_view bytes, const EucDecoder& euc, std::string& out);
bool DecodeIso2022Kr(std::string_view bytes, const EucDecoder& euc, std::string& out);
bool DecodeHzGb2312(std::string_view bytes, const EucDecoder& euc, std::string& out);

// TRUE when DecodeToUtf8 decodes this code page exactly here.
bool IsCodePageSupported(UINT codePage);

// Decodes bytes of a code page to UTF-8 (a leading BOM of that code page is
// dropped; an auto-detecting one decodes as DetectCodePage says). Returns
// FALSE when the code page is not supported here; the text was then decoded
// as windows-1252.
bool DecodeToUtf8(std::string_view bytes, UINT codePage, std::string& out);

// Encodes UTF-8 text in a code page, as a form submission sends it:
// characters the code page lacks become "&#N;". Unsupported code pages
// encode as windows-1252.
std::string EncodeFromUtf8(std::string_view utf8, UINT codePage);

// Makes arbitrary bytes valid UTF-8: invalid sequences, overlong forms,
// surrogates and code points past U+10FFFF each become U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// TRUE when bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (U+FFFD for invalid ones).
void AppendUtf8(std::string& out, uint32_t codePoint);
// Decodes one code point of valid UTF-8 at s[i] and advances i; invalid
// bytes give U+FFFD and advance by one.
uint32_t NextCodePoint(std::string_view s, size_t& i);

// The program's side: UTF-8 to the system ANSI code page and back
// (characters the code page lacks become '?'). Natively the code-page hooks
// of CharModel decide what the ANSI code page is.
std::string Utf8ToSystem(std::string_view utf8);
std::string SystemToUtf8(std::string_view ansi);

}  // namespace kvengine
