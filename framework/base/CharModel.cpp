/*
 * Converts text between code-page bytes, UTF-16 and UTF-8 through g_hooks, a replaceable table of
 * function pointers that starts out with the built-in defaults. The string wrappers call a hook
 * twice, first with no buffer to learn the size and then to fill the string, so both calls must
 * agree on the count. AnsiToUtf8 and Utf8ToAnsi chain two wrappers with wide text in between. The
 * table is shared and read without locking.
 */
#include "base/CharModel.h"

#include <cstring>

namespace {

bool DefaultIsLeadByte(unsigned char)
{
    return false;
}

// Decodes one UTF-8 sequence at s (n bytes left); returns the code point or
// -1 for a malformed sequence, and the bytes taken in *len.
long DecodeUtf8(const unsigned char* s, int n, int* len)
{
    unsigned char c = s[0];
    int need;
    long cp;
    if (c < 0x80) {
        *len = 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        need = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        need = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        need = 3;
        cp = c & 0x07;
    } else {
        *len = 1;
        return -1;
    }
    if (n < need + 1) {
        *len = 1;
        return -1;
    }
    for (int i = 1; i <= need; i++) {
        // Only the bytes before the offending one are taken, so that one is decoded afresh: C3 41
        // gives one error and then 'A'.
        if ((s[i] & 0xC0) != 0x80) {
            *len = i;
            return -1;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *len = need + 1;
    static const long kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 that two bytes must reach),
    // values above U+10FFFF and encoded surrogates. The whole sequence then counts as one error.
    if (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return cp;
}

// Both directions write at most cchOut units and return the units needed
// for the whole input (the MultiByteToWideChar contract, less its errors).
int DefaultMultiByteToWide(UINT codePage, const char* src, int cb, WCHAR* dst, int cch)
{
    // The terminator is counted and converted like any other byte.
    if (cb < 0)
        cb = (int)strlen(src) + 1;
    const unsigned char* s = (const unsigned char*)src;
    int out = 0;
    auto put = [&](WCHAR w) {
        if (cch > 0 && out < cch)
            dst[out] = w;
        out++;
    };
    for (int i = 0; i < cb;) {
        if (codePage == KV_CP_UTF8) {
            int len;
            long cp = DecodeUtf8(s + i, cb - i, &len);
            i += len;
            if (cp < 0) {
                put(0xFFFD);
            } else if (cp >= 0x10000) {
                cp -= 0x10000;
                // U+1F600 leaves 0xF600 after the subtraction: the top ten bits 0x3D give D83D,
                // the low ten 0x200 give DE00.
                put((WCHAR)(0xD800 + (cp >> 10)));
                put((WCHAR)(0xDC00 + (cp & 0x3FF)));
            } else {
                put((WCHAR)cp);
            }
        } else {
            put((WCHAR)s[i++]);
        }
    }
    // With cch 0 this is the size needed. A buffer that is too small yields 0, although its first
    // cch units have been written.
    return (cch > 0 && out > cch) ? 0 : out;
}

int DefaultWideToMultiByte(UINT codePage, const WCHAR* src, int cch, char* dst, int cb)
{
    if (cch < 0) {
        cch = 0;
        while (src[cch])
            cch++;
        cch++;
    }
    int out = 0;
    auto put = [&](unsigned char c) {
        if (cb > 0 && out < cb)
            dst[out] = (char)c;
        out++;
    };
    for (int i = 0; i < cch; i++) {
        unsigned long cp = src[i];
        if (codePage != KV_CP_UTF8) {
            // Code pages other than UTF-8 are treated as Latin-1, so a surrogate pair becomes two
            // '?'.
            put(cp < 0x100 ? (unsigned char)cp : '?');
            continue;
        }
        // The index test comes before src[i + 1] is read, so a high surrogate at the end of the
        // input is unpaired and becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < cch && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            put((unsigned char)cp);
        } else if (cp < 0x800) {
            put((unsigned char)(0xC0 | (cp >> 6)));
            put((unsigned char)(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            put((unsigned char)(0xE0 | (cp >> 12)));
            put((unsigned char)(0x80 | ((cp >> 6) & 0x3F)));
            put((unsigned char)(0x80 | (cp & 0x3F)));
        } else {
            put((unsigned char)(0xF0 | (cp >> 18)));
            put((unsigned char)(0x80 | ((cp >> 12) & 0x3F)));
            put((unsigned char)(0x80 | ((cp >> 6) & 0x3F)));
            put((unsigned char)(0x80 | (cp & 0x3F)));
        }
    }
    return (cb > 0 && out > cb) ? 0 : out;
}

// Maps ASCII letters only; bytes from 0x80 up come back unchanged.
unsigned char DefaultToLower(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? (unsigned char)(ch + 32) : ch;
}

unsigned char DefaultToUpper(unsigned char ch)
{
    return (ch >= 'a' && ch <= 'z') ? (unsigned char)(ch - 32) : ch;
}

const CCodePageHooks kDefaultHooks = {
    DefaultIsLeadByte, DefaultMultiByteToWide, DefaultWideToMultiByte, DefaultToLower, DefaultToUpper,
};

CCodePageHooks g_hooks = kDefaultHooks;

} // namespace

const CCodePageHooks& GetCodePageHooks()
{
    return g_hooks;
}

// A NULL member goes back to the built-in default, not to the hook installed before.
void SetCodePageHooks(const CCodePageHooks& hooks)
{
    g_hooks.IsLeadByte = hooks.IsLeadByte ? hooks.IsLeadByte : kDefaultHooks.IsLeadByte;
    g_hooks.MultiByteToWide = hooks.MultiByteToWide ? hooks.MultiByteToWide : kDefaultHooks.MultiByteToWide;
    g_hooks.WideToMultiByte = hooks.WideToMultiByte ? hooks.WideToMultiByte : kDefaultHooks.WideToMultiByte;
    g_hooks.ToLower = hooks.ToLower ? hooks.ToLower : kDefaultHooks.ToLower;
    g_hooks.ToUpper = hooks.ToUpper ? hooks.ToUpper : kDefaultHooks.ToUpper;
}

void ResetCodePageHooks()
{
    g_hooks = kDefaultHooks;
}

CWideString MultiByteToWideString(const char* src, int cb, UINT codePage)
{
    if (!src)
        return CWideString();
    // strlen leaves the terminator out; passing -1 on to the hook would put a NUL inside the
    // returned string.
    if (cb < 0)
        cb = (int)strlen(src);
    if (cb == 0)
        return CWideString();
    int n = g_hooks.MultiByteToWide(codePage, src, cb, nullptr, 0);
    if (n <= 0)
        return CWideString();
    CWideString out((size_t)n, WCHAR(0));
    n = g_hooks.MultiByteToWide(codePage, src, cb, &out[0], n);
    // Trims to what the second call reports; a failure there gives an empty string.
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

std::string WideToMultiByteString(const WCHAR* src, int cch, UINT codePage)
{
    if (!src)
        return std::string();
    if (cch < 0) {
        cch = 0;
        while (src[cch])
            cch++;
    }
    if (cch == 0)
        return std::string();
    int n = g_hooks.WideToMultiByte(codePage, src, cch, nullptr, 0);
    if (n <= 0)
        return std::string();
    std::string out((size_t)n, '\0');
    n = g_hooks.WideToMultiByte(codePage, src, cch, &out[0], n);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

std::string AnsiToUtf8(const char* ansi)
{
    // A NULL argument gives an empty wide string and so an empty result.
    CWideString w = MultiByteToWideString(ansi, -1, KV_CP_ACP);
    return WideToMultiByteString(w.c_str(), (int)w.size(), KV_CP_UTF8);
}

std::string Utf8ToAnsi(const char* utf8)
{
    CWideString w = MultiByteToWideString(utf8, -1, KV_CP_UTF8);
    return WideToMultiByteString(w.c_str(), (int)w.size(), KV_CP_ACP);
}

// Returns at least 1 even at the terminator, so a caller stepping through text must test for the
// end itself.
int CharByteLength(const char* p)
{
    if (IsLeadByteChar((unsigned char)p[0]) && p[1] != '\0')
        return 2;
    return 1;
}
