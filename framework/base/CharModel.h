// The character model and the Win32 scalar types of the portable core.
//
// Text is narrow: TCHAR is char and strings hold bytes in the system code
// page, possibly multi-byte. Wide text (WCHAR, BSTR) appears only where the
// program talks COM or the shell. On Windows the scalar types come from the
// SDK's <windef.h> so that code which also includes <windows.h> sees one set
// of definitions; the native build defines the same names with the same
// widths (LONG and DWORD are 32 bits, as on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windef.h>
#include <winnt.h>
#include <wtypes.h>
#ifdef UNICODE
#error "Korvalo is a narrow (ANSI/multi-byte) build: do not define UNICODE"
#endif
#else
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef char CHAR;
typedef char TCHAR;
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef OLECHAR* BSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef void* HANDLE;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#ifndef _T
#define _T(x) x
#endif
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif
#endif

static_assert(sizeof(TCHAR) == 1, "narrow build");
static_assert(sizeof(WCHAR) == 2, "wide text is UTF-16");
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "Win32 widths");

// Code pages the conversion hooks are asked for.
enum : UINT {
    KV_CP_ACP = 0,       // the system's ANSI code page
    KV_CP_UTF8 = 65001,
};

// Wide text held by value, for the COM boundary.
typedef std::basic_string<WCHAR> CWideString;

// Hooks that tie the portable core to the system's code page. The window
// framework installs the Win32 ones (IsDBCSLeadByte, MultiByteToWideChar,
// CharLowerBuff, ...); the defaults treat the ANSI code page as single-byte
// Latin-1 and convert UTF-8 exactly, which is what the native tests see.
struct CCodePageHooks {
    // TRUE when the byte starts a two-byte character in the ANSI code page.
    bool (*IsLeadByte)(unsigned char ch);
    // MultiByteToWideChar: returns the number of WCHARs written, or needed
    // when cchWide is 0. cbMulti may be -1 for a NUL-terminated source, in
    // which case the count includes the terminator.
    int (*MultiByteToWide)(UINT codePage, const char* src, int cbMulti, WCHAR* dst, int cchWide);
    // WideCharToMultiByte with the same conventions.
    int (*WideToMultiByte)(UINT codePage, const WCHAR* src, int cchWide, char* dst, int cbMulti);
    // Case mapping of one single-byte character of the ANSI code page.
    unsigned char (*ToLower)(unsigned char ch);
    unsigned char (*ToUpper)(unsigned char ch);
};

// The hooks in force; never NULL members.
const CCodePageHooks& GetCodePageHooks();
// Replaces the hooks; a NULL member keeps the default for it. Call once at
// start-up, before any thread other than the main one runs.
void SetCodePageHooks(const CCodePageHooks& hooks);
// Puts the built-in defaults back (tests).
void ResetCodePageHooks();

// Conversions through the hooks. Invalid input converts as the hook does;
// the defaults replace what they cannot map by '?' (narrow) or U+FFFD (wide).
CWideString MultiByteToWideString(const char* src, int cb = -1, UINT codePage = KV_CP_ACP);
std::string WideToMultiByteString(const WCHAR* src, int cch = -1, UINT codePage = KV_CP_ACP);
std::string AnsiToUtf8(const char* ansi);
std::string Utf8ToAnsi(const char* utf8);

// Multi-byte aware character helpers built on the hooks.
inline bool IsLeadByteChar(unsigned char ch) { return GetCodePageHooks().IsLeadByte(ch); }
// Length in bytes of the character that starts at p (1 or 2; 1 when a lead
// byte is followed by the terminator).
int CharByteLength(const char* p);
