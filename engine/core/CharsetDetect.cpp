// The auto-detecting charsets: which code page a page's bytes are in.

#include "engine/core/Charset.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kvengine {

namespace {

bool StartsWith(std::string_view s, size_t at, std::string_view prefix)
{
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

bool IsSevenBit(std::string_view b)
{
    for (char c : b)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

// A designator of a Japanese set (JIS X 0208 either year, JIS X 0212, the
// JIS X 0201 Roman and katakana halves); ESC ( B alone says nothing.
bool HasIso2022JpEscape(std::string_view b)
{
    for (size_t i = b.find('\x1B'); i != std::string_view::npos; i = b.find('\x1B', i + 1))
        for (std::string_view seq : {"$@", "$B", "$(D", "(J", "(I"})
            if (StartsWith(b, i + 1, seq))
                return true;
    return false;
}

bool HasIso2022KrDesignator(std::string_view b)
{
    return b.find("\x1B$)C") != std::string_view::npos;
}

// Valid UTF-8, where a character cut off at the very end still counts.
bool IsUtf8UpToCutEnd(std::string_view b)
{
    size_t end = b.size();
    for (size_t k = 1; k <= 3 && k <= b.size(); ++k) {
        unsigned char c = (unsigned char)b[b.size() - k];
        if (c < 0x80)
            break;
        if (c >= 0xC0) {
            if (c < 0xC2 || c > 0xF4)
                break;  // no lead byte: invalid however it goes on
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (len > k)
                end = b.size() - k;
            break;
        }
    }
    return IsValidUtf8(b.substr(0, end));
}

struct DoubleByteScan {
    bool valid = true;
    size_t pairs = 0;
    size_t kana = 0;       // hiragana and katakana pairs: common in Japanese text, rare by accident
    size_t halfWidth = 0;  // half-width katakana: rare in pages
    // How Japanese the bytes look read this way.
    long Score() const { return 2 * (long)kana + (long)pairs - (long)halfWidth; }
};

bool In(unsigned char c, unsigned lo, unsigned hi)
{
    return c >= lo && c <= hi;
}

DoubleByteScan ScanShiftJis(std::string_view b)
{
    DoubleByteScan r;
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char c = (unsigned char)b[i];
        if (c < 0x80)
            continue;
        if (In(c, 0xA1, 0xDF)) {
            ++r.halfWidth;
            continue;
        }
        if (!In(c, 0x81, 0x9F) && !In(c, 0xE0, 0xFC)) {
            r.valid = false;
            return r;
        }
        if (i + 1 == b.size())
            break;
        unsigned char t = (unsigned char)b[++i];
        if (!In(t, 0x40, 0x7E) && !In(t, 0x80, 0xFC)) {
            r.valid = false;
            return r;
        }
        ++r.pairs;
        if (c == 0x82 || c == 0x83)
            ++r.kana;
    }
    return r;
}

DoubleByteScan ScanEucJp(std::string_view b)
{
    DoubleByteScan r;
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char c = (unsigned char)b[i];
        if (c < 0x80)
            continue;
        // 0x8E: a half-width katakana; 0x8F: a JIS X 0212 pair; else a JIS X 0208 pair.
        size_t trail = c == 0x8F ? 2 : 1;
        if (c != 0x8E && c != 0x8F && !In(c, 0xA1, 0xFE)) {
            r.valid = false;
            return r;
        }
        for (size_t k = 0; k < trail && i + 1 < b.size(); ++k) {
            unsigned char t = (unsigned char)b[++i];
            if (c == 0x8E ? !In(t, 0xA1, 0xDF) : !In(t, 0xA1, 0xFE)) {
                r.valid = false;
                return r;
            }
        }
        if (c == 0x8E)
            ++r.halfWidth;
        else
            ++r.pairs;
        if (c == 0xA4 || c == 0xA5)
            ++r.kana;
    }
    return r;
}

// EUC-KR with the extended (Unified Hangul) pairs that code page 949 reads.
bool IsEucKr(std::string_view b)
{
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char c = (unsigned char)b[i];
        if (c < 0x80)
            continue;
        if (!In(c, 0x81, 0xFE))
            return false;
        if (i + 1 == b.size())
            break;
        unsigned char t = (unsigned char)b[++i];
        if (!In(t, 0x41, 0x5A) && !In(t, 0x61, 0x7A) && !In(t, 0x81, 0xFE))
            return false;
    }
    return true;
}

}  // namespace

bool IsAutoDetectCodePage(UINT codePage)
{
    return codePage == kCodePageAutoJapanese || codePage == kCodePageAutoKorean;
}

UINT DefaultPageCodePage()
{
#ifdef _WIN32
    return ::GetACP();
#else
    return kCodePageWindows1252;
#endif
}

UINT DetectCodePage(std::string_view bytes, UINT autoCodePage, UINT fallback)
{
    if (!IsAutoDetectCodePage(autoCodePage))
        return autoCodePage;
    if (UINT bom = DetectBom(bytes))
        return bom;
    bool japanese = autoCodePage == kCodePageAutoJapanese;
    if (IsSevenBit(bytes)) {
        if (japanese && HasIso2022JpEscape(bytes))
            return kCodePageIso2022Jp;
        if (!japanese && HasIso2022KrDesignator(bytes))
            return kCodePageIso2022Kr;
        return fallback;  // plain ASCII reads alike in all of them
    }
    if (IsUtf8UpToCutEnd(bytes))
        return kCodePageUtf8;
    if (!japanese)
        return IsEucKr(bytes) ? kCodePageEucKr : fallback;
    DoubleByteScan sjis = ScanShiftJis(bytes);
    DoubleByteScan euc = ScanEucJp(bytes);
    // EUC-JP text often scans as Shift-JIS too, its bytes read as half-width
    // katakana; its pairs and kana tell it apart. Shift-JIS kana are never EUC-JP.
    if (sjis.valid && euc.valid)
        return euc.Score() > sjis.Score() ? kCodePageEucJp : kCodePageShiftJis;
    if (sjis.valid)
        return kCodePageShiftJis;
    if (euc.valid)
        return kCodePageEucJp;
    return fallback;
}

}  // namespace kvengine
