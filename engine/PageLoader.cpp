/*
 * Loads the bytes of one page or page part, from a local file, a res: or about: address or through
 * a URL moniker, and reports redirects, progress, status texts and the end to a sink. Start splits
 * the two ways: local addresses wait for a message to the thread's hidden window, others bind at
 * once through CBindCallback, which may pass a handed-back request to CDirectProtocol. Both ways
 * queue CLoadEvents in the loader's Impl, and Deliver takes them out one by one for the sink. A
 * thread's loaders share the window, the id map and the protocol mailbox through thread-local
 * state, so a loader has to be created, used and destroyed on one thread. Worker and WinINet
 * threads touch just mutex-guarded queues and post messages.
 */
#include "engine/PageLoader.h"

#include "engine/PageEngineProxy.h"

#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <new>
#include <thread>
#include <utility>

// These three do nothing by default, so a sink overrides just the news it wants to show.
void IPageLoadSink::OnLoadRedirect(CPageLoader*, const std::string&) {}
void IPageLoadSink::OnLoadProgress(CPageLoader*, ULONG, ULONG) {}
void IPageLoadSink::OnLoadStatusText(CPageLoader*, const CString&) {}

namespace {

std::wstring ToWide(const std::string& s)
{
    // MultiByteToWideChar fails on a length of 0, so empty text leaves here. With an explicit
    // length no terminator is counted: "abc" gives n = 3, the exact size of the result.
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), &w[0], n);
    return w;
}

std::string ToAnsi(LPCWSTR pwsz)
{
    if (!pwsz || !*pwsz)
        return std::string();
    // A length of -1 makes the count include the terminator: L"abc" gives n = 4, and the resize
    // below cuts the string back to 3. An n of 0 is a failed conversion, 1 is the terminator
    // alone; both come back as empty text.
    int n = WideCharToMultiByte(CP_ACP, 0, pwsz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, pwsz, -1, &s[0], n, nullptr, nullptr);
    s.resize((size_t)n - 1);
    return s;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // letters above 127 have where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    size_t n = strlen(prefix);
    return s.size() >= n && Lower(s.substr(0, n)) == prefix;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "text/html; charset="UTF-8"" → type "text/html", charset "utf-8".
void SplitContentType(const std::string& value, std::string& type, std::string& charset)
{
    // Without a semicolon semi is npos, so the whole value becomes the type and the loop is
    // skipped. Each turn takes the piece up to the next semicolon: for "text/html; a=b; charset=x"
    // that is " a=b", then " charset=x". If charset is given twice, the last one stands.
    size_t semi = value.find(';');
    type = Lower(Trim(value.substr(0, semi)));
    charset.clear();
    while (semi != std::string::npos) {
        size_t next = value.find(';', semi + 1);
        std::string param = value.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        size_t eq = param.find('=');
        if (eq != std::string::npos && Lower(Trim(param.substr(0, eq))) == "charset") {
            std::string v = Trim(param.substr(eq + 1));
            // The size check keeps a single quote character from counting as both the opening and
            // the closing one.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            charset = Lower(Trim(v));
        }
        semi = next;
    }
}

// The value of one header in a block of "Name: value\r\n" lines.
bool FindHeader(const std::string& block, const char* name, std::string& value)
{
    // The name must be passed in lower case, as the header's own name is lowered before they are
    // compared. The first match wins, lines without a colon (such as the status line "HTTP/1.1 200
    // OK") are passed over, and value stays untouched when nothing matches.
    size_t pos = 0;
    while (pos < block.size()) {
        size_t end = block.find('\n', pos);
        std::string line = block.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == name) {
            value = Trim(line.substr(colon + 1));
            return true;
        }
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes decoded; a malformed escape stays as it is, as the system does.
std::string PercentDecode(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); i++) {
        // Both digits must lie inside the text: in "a%20" the escape starts at 1, and 1 + 2 < 4
        // holds. "%41" becomes 4 * 16 + 1 = 65, "A". "%00" is left as written, since a zero byte
        // would end the name early where it is later passed as a C string. Decoded text is not
        // scanned again, so "%2541" gives "%41".
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                out += (char)(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

bool IsDrivePath(const std::string& s)
{
    // The form "C|" is accepted because file: addresses may write the drive that way;
    // PathOfFileUrl turns it into "C:".
    return s.size() >= 2 && std::isalpha((unsigned char)s[0]) && (s[1] == ':' || s[1] == '|');
}

// A path as the address bar shows it: file:///C:/dir/page.htm.
std::string FileUrlOfPath(const std::string& path)
{
    std::string url = path.compare(0, 2, "\\\\") == 0 ? "file:" : "file:///";
    for (char c : path) {
        if (c == '\\')
            url += '/';
        else if (c == ' ' || c == '%' || c == '#' || c == '?') {
            // The percent sign itself is among the escaped characters, so that PathOfFileUrl
            // decodes back to the same path. Four bytes hold "%20" and its terminator.
            char esc[4];
            snprintf(esc, sizeof(esc), "%%%02X", (unsigned char)c);
            url += esc;
        } else
            url += c;
    }
    return url;
}

// The disk path a file: URL names: file:///C:/x, file://C:/x, file:C:/x,
// file://server/share/x (UNC), with escapes decoded; no query or fragment.
std::string PathOfFileUrl(const std::string& url)
{
    // The caller must have checked for "file:", whose five characters are dropped here. The query
    // and fragment are cut before the escapes are decoded, so that a "%23" in a file name becomes
    // "#" without ending the name.
    std::string rest = url.substr(5);
    rest = rest.substr(0, rest.find_first_of("?#"));
    rest = PercentDecode(rest);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    if (rest.compare(0, 3, "\\\\\\") == 0)
        rest.erase(0, 3);
    else if (Lower(rest.substr(0, 12)) == "\\\\localhost\\")
        rest.erase(0, 12);
    else if (rest.compare(0, 2, "\\\\") == 0 && IsDrivePath(rest.substr(2)))
        rest.erase(0, 2);
    // The single slash of file:/C:/x, or the one left over after the steps above, goes here.
    if (rest.size() >= 2 && rest[0] == '\\' && IsDrivePath(rest.substr(1)))
        rest.erase(0, 1);
    if (IsDrivePath(rest))
        rest[1] = ':';
    return rest;
}

// The MIME type of a local file or resource: by its extension, else by its first bytes.
std::string MimeTypeOf(const std::string& name, const std::string& data, const char* fallback)
{
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {".htm", "text/html"},  {".html", "text/html"}, {".txt", "text/plain"},  {".css", "text/css"},
        {".js", "application/javascript"},               {".xml", "text/xml"},   {".gif", "image/gif"},
        {".png", "image/png"},  {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},
    };
    std::string lower = Lower(name);
    // Looking for a dot or a separator together finds which comes last: in C:\a.b\readme it is the
    // backslash, so the folder's dot is not taken for an extension.
    size_t dot = lower.find_last_of(".\\/");
    if (dot != std::string::npos && lower[dot] == '.') {
        std::string ext = lower.substr(dot);
        for (const auto& t : kTypes)
            if (ext == t.ext)
                return t.type;
    }
    if (fallback)
        return fallback;
    LPWSTR pwszMime = nullptr;
    std::string type = "application/octet-stream";
    // The caller's fallback comes before any look at the bytes. FindMimeFromData judges by at most
    // the first 256 bytes, so no more are passed; empty data is not asked about and stays
    // application/octet-stream. The returned string has to be freed with CoTaskMemFree.
    DWORD cb = (DWORD)std::min<size_t>(data.size(), 256);
    if (cb && SUCCEEDED(FindMimeFromData(nullptr, nullptr, (LPVOID)data.data(), cb, nullptr, 0, &pwszMime, 0)) &&
        pwszMime) {
        type = Lower(ToAnsi(pwszMime));
        CoTaskMemFree(pwszMime);
    }
    return type;
}

// A path that names no disk file but a device or a pipe: the device
// namespace (\\.\x, \\?\x other than a drive's), a share's pipes and the
// reserved names (CON, NUL, COM1, ... with any extension, in any folder).
// Opening one can wait for ever, or hand the reader to whoever serves it.
bool IsDevicePath(const std::string& path)
{
    std::string p = Lower(path);
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.compare(0, 4, "\\\\.\\") == 0)
        return true;
    // \\?\C:\dir\x names a drive and goes on to the checks below; other names in that space are
    // turned down.
    if (p.compare(0, 4, "\\\\?\\") == 0 && !IsDrivePath(p.substr(4)))
        return true;
    if (p.compare(0, 2, "\\\\") == 0) {
        // For \\server\pipe\x the search from index 2 finds the backslash after "server", where
        // "\pipe\" must then begin.
        size_t share = p.find('\\', 2);
        if (share != std::string::npos && p.compare(share, 6, "\\pipe\\") == 0)
            return true;
    }
    // The reserved names count in the last component up to its first dot, with trailing blanks
    // dropped: C:\dir\NUL.txt gives "nul", and "con .x" gives "con". The colon is a separator too,
    // so "C:con" is caught.
    size_t slash = p.find_last_of("\\:");
    std::string name = p.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' '))
        name.pop_back();
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* d : kDevices)
        if (name == d)
            return true;
    // "com1" to "com9" and "lpt1" to "lpt9" match; "com10" has five characters and is an ordinary
    // name.
    return name.size() == 4 && (name.compare(0, 3, "com") == 0 || name.compare(0, 3, "lpt") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

HRESULT LastErrorResult()
{
    // Call this right after the failing call, before another one changes the last error. A code of
    // 0 needs E_FAIL, because HRESULT_FROM_WIN32(0) is S_OK and the failure would pass for a
    // success.
    DWORD err = GetLastError();
    return err ? HRESULT_FROM_WIN32(err) : E_FAIL;
}

// A local file or share read on a thread of its own, a piece at a time, so
// that a slow share never holds up the window. The worker hands each piece
// over under the lock and nudges the loader's window with the loader's id.
struct CFileRead {
    // Guards the plain fields below; bCancelled is atomic because the worker also checks it
    // between reads without the lock. The loader and the worker each hold the structure through a
    // shared pointer, so it lives on when the loader is gone before a slow read returns.
    std::mutex mutex;
    std::string pieces;     // read and not yet taken
    ULONGLONG nSize = 0;    // 0: not known (a pipe, a device)
    ULONGLONG nRead = 0;
    bool bDone = false;
    bool bNudged = false;   // a message is on its way
    HRESULT hr = S_OK;
    std::atomic<bool> bCancelled{false};
};

const size_t kFilePiece = 64 * 1024;

// A page is held whole in memory: one without end would take it all.
std::atomic<size_t> g_cbMaxBody{256u * 1024 * 1024};

// Whether a body of cbHave bytes may take cbMore more.
bool BodyFits(size_t cbHave, size_t cbMore)
{
    // Subtracting instead of adding keeps the sum from wrapping round, and the first test keeps
    // the difference from going below zero. With a limit of 100 and 90 held, 10 more fit and 11 do
    // not. The limit is read anew at each call, so a change reaches loads under way.
    size_t cbMax = g_cbMaxBody.load();
    return cbHave <= cbMax && cbMore <= cbMax - cbHave;
}

// Runs on a detached thread, so its arguments are copies and it touches nothing of the loader but
// the shared CFileRead. Whatever happens, it ends by storing the result and setting bDone; the
// loader learns of it through TakeFilePieces.
void ReadFilePieces(std::shared_ptr<CFileRead> pRead, std::string path, HWND hWnd, UINT msg, WPARAM id)
{
    // The lock parameter is unused: asking for it makes a caller show that it holds the mutex,
    // which bNudged needs. One message is enough for all pieces that gather until TakeFilePieces
    // clears the flag, so a fast disk does not flood the message queue.
    auto nudge = [&](std::unique_lock<std::mutex>&) {
        if (!pRead->bNudged && !pRead->bCancelled) {
            pRead->bNudged = true;
            PostMessageA(hWnd, msg, id, 0);
        }
    };
    // Only disk files are read: whatever else the name reaches is closed
    // unread, and a pipe's server never acts as the reader.
    bool bDevice = IsDevicePath(path);
    HANDLE h = bDevice ? INVALID_HANDLE_VALUE
                       : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | SECURITY_SQOS_PRESENT |
                                         SECURITY_ANONYMOUS,
                                     nullptr);
    HRESULT hr = S_OK;
    if (bDevice) {
        hr = E_ACCESSDENIED;
    } else if (h == INVALID_HANDLE_VALUE) {
        hr = LastErrorResult();
    } else if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        hr = E_ACCESSDENIED;
    } else {
        LARGE_INTEGER size;
        // The size is stored for the progress display, and a file already over the limit is
        // refused before a byte is read: hr fails, no buffer is made and the loop is skipped. If
        // the size cannot be had, nSize stays 0 and the check on each piece decides.
        if (GetFileSizeEx(h, &size)) {
            std::lock_guard<std::mutex> lock(pRead->mutex);
            pRead->nSize = (ULONGLONG)size.QuadPart;
            if (pRead->nSize > (ULONGLONG)g_cbMaxBody.load())
                hr = CPageLoader::kBodyTooLarge;
        }
        std::unique_ptr<char[]> buf(SUCCEEDED(hr) ? new (std::nothrow) char[kFilePiece] : nullptr);
        if (!buf && SUCCEEDED(hr))
            hr = E_OUTOFMEMORY;
        // Cancelling takes effect between two reads; a ReadFile that waits for a slow share is not
        // interrupted.
        while (buf && !pRead->bCancelled) {
            DWORD got = 0;
            if (!ReadFile(h, buf.get(), (DWORD)kFilePiece, &got, nullptr)) {
                DWORD err = GetLastError();
                if (err != ERROR_HANDLE_EOF)
                    hr = err ? HRESULT_FROM_WIN32(err) : E_FAIL;
                break;
            }
            if (got == 0)
                break;
            // The lock lives in the loop's body, so each break below lets go of it before the
            // final lock takes the same mutex, which cannot be locked twice by one thread.
            std::unique_lock<std::mutex> lock(pRead->mutex);
            if (!BodyFits((size_t)pRead->nRead, got)) {
                hr = CPageLoader::kBodyTooLarge;  // a file that grows while it is read, or a pipe
                break;
            }
            try {
                pRead->pieces.append(buf.get(), got);
            } catch (const std::bad_alloc&) {
                hr = E_OUTOFMEMORY;
                break;
            }
            // Counts all bytes read so far, including those the loader has taken from pieces
            // already.
            pRead->nRead += got;
            nudge(lock);
        }
        CloseHandle(h);
    }
    // The result and bDone are set together after the last piece, so a reader that sees bDone also
    // has every piece. If a nudge is still on its way no second one is posted: the waiting message
    // picks up the end as well.
    std::unique_lock<std::mutex> lock(pRead->mutex);
    pRead->hr = hr;
    pRead->bDone = true;
    nudge(lock);
}

// A type or name segment of a res: URL: "#23" (and, for types, "23") is a
// number, anything else a name.
LPCSTR ResourceId(const std::string& segment, bool bDigitsAreNumber, std::string& storage)
{
    // As a type, "23" and "#23" both give the number 23; as a name, "23" stays a name and "#23" is
    // the number. Numbers outside 1 to 65535 are treated as names. The returned pointer is either
    // a number in disguise or points into storage, so storage must outlive its use.
    std::string digits = segment;
    if (!digits.empty() && digits[0] == '#')
        digits.erase(0, 1);
    else if (!bDigitsAreNumber)
        digits.clear();
    if (!digits.empty() && digits.size() <= 5 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned long n = strtoul(digits.c_str(), nullptr, 10);
        if (n > 0 && n <= 0xFFFF)
            return MAKEINTRESOURCEA(n);
    }
    storage = segment;
    return storage.c_str();
}

// res://module/[type/]name: a resource of a module, type 23 (HTML) when none is given.
HRESULT ReadResourceUrl(const std::string& url, std::string& data, std::string& contentType)
{
    if (!StartsWithNoCase(url, "res://"))
        return INET_E_INVALID_URL;
    std::string rest = url.substr(6);
    rest = PercentDecode(rest.substr(0, rest.find('?')));
    size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size())
        return INET_E_INVALID_URL;
    std::string module = rest.substr(0, slash), path = rest.substr(slash + 1);
    size_t last = path.rfind('/');
    std::string typeSegment = last == std::string::npos ? std::string() : path.substr(0, last);
    std::string nameSegment = last == std::string::npos ? path : path.substr(last + 1);
    if (nameSegment.empty())
        return INET_E_INVALID_URL;

    // Only a module that is already loaded (the program itself) or one mapped
    // as data: no code of a module a page names ever runs.
    HMODULE hModule = module.find_first_of("\\/:") == std::string::npos ? GetModuleHandleA(module.c_str()) : nullptr;
    // GetModuleHandle adds no reference, so the module may be freed at the end just when it was
    // loaded here.
    bool bLoaded = false;
    if (!hModule) {
        hModule = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!hModule)
            return LastErrorResult();
        bLoaded = true;
    }
    std::string typeStorage, nameStorage;
    LPCSTR pszType = typeSegment.empty() ? MAKEINTRESOURCEA(23) : ResourceId(typeSegment, true, typeStorage);
    LPCSTR pszName = ResourceId(nameSegment, false, nameStorage);
    HRESULT hr = S_OK;
    HRSRC hRes = FindResourceA(hModule, pszName, pszType);
    HGLOBAL hData = hRes ? LoadResource(hModule, hRes) : nullptr;
    const void* p = hData ? LockResource(hData) : nullptr;
    // A miss at any of the three steps before leaves p NULL, so this one test covers them all.
    if (!p) {
        hr = INET_E_RESOURCE_NOT_FOUND;
    } else {
        // The bytes are copied out because p points into the mapped module, which may be unmapped
        // below. The default type 23 and a written "23" are the same pointer value, so both get
        // the text/html fallback, though a known extension in the name still goes first:
        // "style.css" gives text/css.
        DWORD cb = SizeofResource(hModule, hRes);
        if (!BodyFits(0, cb))
            hr = CPageLoader::kBodyTooLarge;
        else
            data.assign((const char*)p, cb);
        if (SUCCEEDED(hr))
            contentType = MimeTypeOf(nameSegment, data, pszType == MAKEINTRESOURCEA(23) ? "text/html" : nullptr);
    }
    if (bLoaded)
        FreeLibrary(hModule);
    return hr;
}

// ---- the loaders of one thread, and the window their callbacks come through ----

} // namespace

class CDirectProtocol;

namespace {

// Carries a loader's id in wParam. It is posted both by PostFlush and by the file-reading thread,
// and Flush works out what there is to do.
const UINT WM_LOADER_FLUSH = WM_APP + 0x4C;
const UINT WM_LOADER_PROTOCOL = WM_APP + 0x4D;
const char kWindowClass[] = "KorvaloPageLoader";

// The direct protocols with calls waiting, for the loader window of their
// thread: the window's message carries nothing but the nudge, so that a
// message from outside (its class is easy to find) names no object.
struct CProtocolMailbox {
    // Guards the window handle and the queue. Each direct protocol shares ownership of the
    // mailbox, so a late call from one of WinINet's threads still finds it, with hWnd NULL, after
    // the thread's loaders are gone.
    std::mutex mutex;
    HWND hWnd = nullptr;  // NULL once the window is gone
    std::deque<CDirectProtocol*> waiting;  // each holds a reference
};

// Made with the first loader of a thread and deleted with its last. The map does not own the Impl
// objects: each loader enters its own and takes it out again.
struct CThreadLoaders {
    HWND hWnd = nullptr;
    std::map<UINT_PTR, CPageLoader::Impl*> live;
    std::shared_ptr<CProtocolMailbox> pMailbox = std::make_shared<CProtocolMailbox>();
};

thread_local CThreadLoaders* t_pLoaders = nullptr;
// Never reused on a thread, so that a callback can tell its loader is gone
// even when a new one took its place.
thread_local UINT_PTR t_nNextLoaderId = 1;
// Inside Start or Cancel of a loader of this thread: no callback may reach a sink now.
thread_local int t_nInLoaderCall = 0;

struct CLoaderCall {
    // A counter and not a flag, because Start calls Cancel: it goes 1, 2, 1, 0, and callbacks stay
    // barred until the outer call returns.
    CLoaderCall() { ++t_nInLoaderCall; }
    ~CLoaderCall() { --t_nInLoaderCall; }
    CLoaderCall(const CLoaderCall&) = delete;
    CLoaderCall& operator=(const CLoaderCall&) = delete;
};

// Besides looking up a message's loader, this is the test for whether a loader still exists after
// a sink's callback may have deleted it.
CPageLoader::Impl* FindLoader(UINT_PTR nId)
{
    if (!t_pLoaders)
        return nullptr;
    auto it = t_pLoaders->live.find(nId);
    return it == t_pLoaders->live.end() ? nullptr : it->second;
}

LRESULT CALLBACK LoaderWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND LoaderWindow();

} // namespace

// ---- what a load reports, queued until the message loop delivers it -------------

struct CLoadEvent {
    // Redirect uses url, Progress uses nProgress and nMax, Status uses strText and Done uses
    // result; the other fields stay at their defaults.
    enum Kind { Redirect, Progress, Status, Done };
    explicit CLoadEvent(Kind k) : kind(k) {}

    Kind kind;
    std::string url;
    ULONG nProgress = 0, nMax = 0;
    CString strText;
    CPageLoadResult result;
};

class CBindCallback;
class CDirectProtocol;

// The state of one loader, apart from CPageLoader so that window messages and bind callbacks can
// reach it. At most one load is current: either pBind, or pFile with its path and body, or a local
// load waiting for its flush.
struct CPageLoader::Impl {
    CPageLoader* pOwner = nullptr;
    IPageLoadSink* pSink = nullptr;
    UINT_PTR nId = 0;
    // Raised by each Cancel, and so by each Start. Deliver compares it round a callback to see
    // whether the load it is reporting has been replaced.
    unsigned nGeneration = 0;
    bool bLoading = false;
    bool bLocalPending = false;
    // A flush message is in the thread's queue, so further events need no message of their own.
    bool bFlushPosted = false;
    bool bDelivering = false;  // the sink is in a callback of this loader
    CPageLoadRequest request;
    std::deque<CLoadEvent> events;
    // Holds the reference the callback was created with; DetachBind gives it back.
    CBindCallback* pBind = nullptr;
    std::shared_ptr<CFileRead> pFile;  // a local file being read
    // Kept for the end of the read, when the content type and, for a plain path, the reported
    // file: address are made from it.
    std::string filePath;
    std::string fileBody;

    void Queue(CLoadEvent&& e);
    void QueueDone(CPageLoadResult&& result);
    void PostFlush();
    void Flush();
    void Deliver();
    void DeliverFinished();
    void LoadLocal();
    void TakeFilePieces();
    void StopFileRead();
    void StartMoniker();
    void DetachBind();
};

// ---- the system's protocol, driven directly --------------------------------------------

// Runs a request through the system's own http or https protocol object, with
// us as its sink: for a request that a namespace handler handed back with
// INET_E_USE_DEFAULT_PROTOCOLHANDLER where urlmon fails the bind with it
// instead of serving it (Wine does). The protocol may call its sink from
// WinINet's threads, so every call is queued and handled on the loader's thread.
class CDirectProtocol : public IInternetProtocolSink, public IInternetBindInfo, public IServiceProvider {
public:
    CDirectProtocol(CBindCallback* pOwner, std::shared_ptr<CProtocolMailbox> pMailbox)
        : m_pOwner(pOwner), m_pMailbox(std::move(pMailbox))
    {
    }

    HRESULT Start(const std::wstring& url, REFCLSID clsid);
    // The owner lets go: the request is stopped, nothing more reaches it.
    void Abort();
    // The queued calls, on the loader's thread.
    void Drain();

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // A question for IUnknown has to get the same pointer each time, as COM tells objects
        // apart by it, so it is tied to one of the three bases. The casts matter, as each base has
        // its own address inside the object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolSink))
            *ppv = static_cast<IInternetProtocolSink*>(this);
        else if (IsEqualIID(riid, IID_IInternetBindInfo))
            *ppv = static_cast<IInternetBindInfo*>(this);
        else if (IsEqualIID(riid, IID_IServiceProvider))
            *ppv = static_cast<IServiceProvider*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is interlocked because references can be taken and dropped from WinINet's
        // threads as well as the loader's.
        LONG n = InterlockedDecrement(&m_nRef);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IInternetProtocolSink
    STDMETHOD(Switch)(PROTOCOLDATA* pProtocolData) override
    {
        if (!pProtocolData)
            return E_INVALIDARG;
        // Drain gives the data back to the protocol through Continue on the loader's thread. Only
        // the structure is copied; what its pData points to remains the protocol's matter.
        CCall call(CCall::Switch);
        call.data = *pProtocolData;
        return Post(std::move(call));
    }
    STDMETHOD(ReportProgress)(ULONG ulStatusCode, LPCWSTR szStatusText) override
    {
        // The status text is copied, as it is valid for the call alone. The copy may run out of
        // memory, and no exception may pass into the COM caller.
        try {
            CCall call(CCall::Progress);
            call.a = ulStatusCode;
            call.text = szStatusText ? szStatusText : L"";
            return Post(std::move(call));
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    STDMETHOD(ReportData)(DWORD grfBSCF, ULONG ulProgress, ULONG ulProgressMax) override
    {
        CCall call(CCall::Data);
        call.flags = grfBSCF;
        call.a = ulProgress;
        call.b = ulProgressMax;
        return Post(std::move(call));
    }
    STDMETHOD(ReportResult)(HRESULT hrResult, DWORD, LPCWSTR) override
    {
        CCall call(CCall::Result);
        call.hr = hrResult;
        return Post(std::move(call));
    }

    // IInternetBindInfo
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) override;
    STDMETHOD(GetBindString)(ULONG ulStringType, LPOLESTR* ppwzStr, ULONG cEl, ULONG* pcElFetched) override;

    // IServiceProvider: the request's headers come from the owner's IHttpNegotiate.
    STDMETHOD(QueryService)(REFGUID guidService, REFIID riid, void** ppv) override;

private:
    // One sink call, kept until the loader's thread takes it. Switch uses data, Progress uses a
    // (the status code) and text, Data uses flags with a and b as progress and maximum, and Result
    // uses hr.
    struct CCall {
        enum Kind { Switch, Progress, Data, Result };
        explicit CCall(Kind k) : kind(k) {}
        Kind kind;
        PROTOCOLDATA data = {};
        DWORD flags = 0;
        ULONG a = 0, b = 0;
        HRESULT hr = S_OK;
        std::wstring text;
    };

    virtual ~CDirectProtocol()
    {
        if (m_pProtocol)
            m_pProtocol->Release();
    }
    HRESULT Post(CCall&& call);
    void ReadAvailable();
    void Finish(HRESULT hr);

    LONG m_nRef = 1;
    // No reference is held: the callback owns this object, and Abort or Finish sets the pointer to
    // NULL before the callback lets go. Calls drained later find no owner and are dropped.
    CBindCallback* m_pOwner;
    std::shared_ptr<CProtocolMailbox> m_pMailbox;
    IInternetProtocol* m_pProtocol = nullptr;
    // Guards m_calls. Post takes it first and the mailbox's mutex second; the window procedure
    // lets go of the mailbox before it calls Drain, so the two are not taken in the opposite
    // order.
    std::mutex m_mutex;
    std::deque<CCall> m_calls;
};

// ---- the moniker bind ----------------------------------------------------------------

class CBindCallback : public IBindStatusCallback, public IHttpNegotiate, public IServiceProvider {
public:
    CBindCallback(CPageLoader::Impl* pOwner, const CPageLoadRequest& request)
        : m_pOwner(pOwner), m_request(request)
    {
        // The asked address stands until a redirect replaces it, so the result names the address
        // the page finally came from.
        m_result.url = request.url;
    }

    // The owner lets go: nothing more reaches it, and the bind is stopped.
    void Detach()
    {
        // The owner goes first, so that calls arriving from inside the Aborts below find none.
        // Each pointer is moved to a local and cleared before its Abort, because OnStopBinding may
        // come during it and would release m_pBinding a second time. The caller must hold a
        // reference of its own, as DetachBind does.
        m_pOwner = nullptr;
        if (m_pDirect) {
            CDirectProtocol* p = m_pDirect;
            m_pDirect = nullptr;
            p->Abort();
            p->Release();
        }
        if (m_pBinding) {
            IBinding* p = m_pBinding;
            m_pBinding = nullptr;
            p->Abort();
            p->Release();
        }
        ReleaseStream();
    }

    // The bind ended without OnStopBinding (BindToStorage failed or finished at once).
    void Finish(HRESULT hr, IStream* pStream)
    {
        // OnStopBinding may have come already, and handed the request on.
        if (m_bStopped || m_bDirectTried)
            return;
        // A bind that finished at once hands its whole stream over here. A read that failed
        // outranks the bind's own result, and StartDirect gets the result first, since a
        // handed-back request is no end yet.
        if (SUCCEEDED(hr) && pStream)
            ReadStream(pStream);
        hr = FAILED(m_hrRead) ? m_hrRead : hr;
        if (!StartDirect(hr))
            Stop(hr);
    }

    // From the direct protocol.
    void AppendBody(const char* p, ULONG n)
    {
        // The first failure sticks: later pieces are dropped and DirectDone reports m_hrRead in
        // place of the protocol's result.
        if (FAILED(m_hrRead))
            return;
        if (!BodyFits(m_result.body.size(), n)) {
            m_hrRead = CPageLoader::kBodyTooLarge;
            // Swapping with an empty string gives the memory back; clear() may keep it.
            std::string().swap(m_result.body);  // what came is no page: let it go
            return;
        }
        try {
            m_result.body.append(p, n);
        } catch (const std::bad_alloc&) {
            m_hrRead = E_OUTOFMEMORY;
        }
    }
    HRESULT ReadResult() const { return m_hrRead; }
    void CaptureHttpInfoOf(IUnknown* pSource)
    {
        if (m_pOwner && !m_bStopped)
            CaptureHttpInfoFrom(pSource);
    }
    void DirectDone(HRESULT hr)
    {
        if (m_pOwner && !m_bStopped)
            Stop(FAILED(m_hrRead) ? m_hrRead : hr);
    }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback))
            *ppv = static_cast<IBindStatusCallback*>(this);
        else if (IsEqualIID(riid, IID_IHttpNegotiate))
            *ppv = static_cast<IHttpNegotiate*>(this);
        else if (IsEqualIID(riid, IID_IServiceProvider))
            *ppv = static_cast<IServiceProvider*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = (ULONG)--m_nRef;
        if (n == 0)
            delete this;
        return n;
    }

    // IBindStatusCallback
    STDMETHOD(OnStartBinding)(DWORD, IBinding* pib) override
    {
        if (!pib)
            return S_OK;
        // The loader let go before the bind got under way, so it is stopped as soon as there is
        // something to stop.
        if (!m_pOwner) {
            pib->Abort();
            return S_OK;
        }
        if (m_pBinding)
            m_pBinding->Release();
        m_pBinding = pib;
        pib->AddRef();
        return S_OK;
    }
    STDMETHOD(GetPriority)(LONG*) override { return E_NOTIMPL; }
    STDMETHOD(OnLowResource)(DWORD) override { return S_OK; }
    STDMETHOD(OnProgress)(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCWSTR szStatusText) override
    {
        // Called by urlmon for a moniker bind and by CDirectProtocol::Drain for a direct one.
        // Events are merely queued here, so the sink does not run inside this call.
        if (!m_pOwner || m_bStopped)
            return S_OK;
        try {
            std::string text = ToAnsi(szStatusText);
            switch (ulStatusCode) {
            case BINDSTATUS_REDIRECTING:
                if (!text.empty()) {
                    m_result.url = text;
                    CLoadEvent e(CLoadEvent::Redirect);
                    e.url = text;
                    m_pOwner->Queue(std::move(e));
                }
                break;
            case BINDSTATUS_MIMETYPEAVAILABLE:
                m_strMimeType = text;
                // Does nothing when there is no binding to ask; for a direct request Drain queries
                // the protocol object itself.
                CaptureHttpInfo();
                break;
            case BINDSTATUS_FINDINGRESOURCE:
                QueueStatus("Finding site: " + text);
                break;
            case BINDSTATUS_CONNECTING:
                QueueStatus("Connecting to " + text + "...");
                break;
            case BINDSTATUS_SENDINGREQUEST:
                QueueStatus("Waiting for a reply...");
                break;
            case BINDSTATUS_BEGINDOWNLOADDATA:
                CaptureHttpInfo();
                QueueStatus("Opening " + m_result.url + "...");
                QueueProgress(ulProgress, ulProgressMax);
                break;
            case BINDSTATUS_DOWNLOADINGDATA:
                QueueProgress(ulProgress, ulProgressMax);
                break;
            case BINDSTATUS_ENDDOWNLOADDATA:
                CaptureHttpInfo();
                QueueProgress(ulProgress, ulProgressMax);
                break;
            default:
                break;
            }
        } catch (...) {
            // Progress is only news; the load goes on without it.
        }
        return S_OK;
    }
    STDMETHOD(OnStopBinding)(HRESULT hresult, LPCWSTR) override
    {
        // Noted before anything is let go of. The status and headers are asked for while the
        // binding still exists; then binding and stream are released, even without an owner. Stop
        // comes last, because the sink it reaches may delete the loader.
        bool bOurs = m_pOwner && !m_bStopped;
        if (bOurs)
            CaptureHttpInfo();
        if (m_pBinding) {
            m_pBinding->Release();
            m_pBinding = nullptr;
        }
        ReleaseStream();
        if (bOurs) {
            HRESULT hr = FAILED(m_hrRead) ? m_hrRead : hresult;
            try {
                if (!StartDirect(hr))
                    Stop(hr);
            } catch (...) {
                // Out of memory for the result itself: nothing left to report it with.
            }
        }
        return S_OK;
    }
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) override
    {
        if (!grfBINDF || !pbindinfo)
            return E_INVALIDARG;
        // A page's loads never carry the bare asynchronous set alone: the
        // content filter takes exactly that set for a script dialog's request.
        DWORD flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_NO_UI;
        // Reloads and posts go past the cache, and a post's answer is not written to it either. A
        // request with flags of its own replaces the whole set, the asynchronous flags included,
        // instead of adding to it.
        if (m_request.bResynchronize)
            flags |= BINDF_RESYNCHRONIZE | BINDF_GETNEWESTVERSION | BINDF_PRAGMA_NO_CACHE;
        if (!m_request.postData.empty())
            flags |= BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE | BINDF_PRAGMA_NO_CACHE;
        if (m_request.dwBindFlags)
            flags = m_request.dwBindFlags;
        *grfBINDF = flags;

        // The caller states how large its structure is. It must reach at least to the end of
        // cbstgmedData, the last field written here, and no more than cbSize bytes are cleared, so
        // a shorter form is not overrun. The clearing wipes cbSize too, which is why it is put
        // back.
        DWORD cbSize = pbindinfo->cbSize;
        if (cbSize < offsetof(BINDINFO, cbstgmedData) + sizeof(DWORD))
            return E_INVALIDARG;
        memset(pbindinfo, 0, std::min<size_t>(cbSize, sizeof(BINDINFO)));
        pbindinfo->cbSize = cbSize;
        pbindinfo->dwBindVerb = BINDVERB_GET;
        if (!m_request.postData.empty()) {
            // The system frees the medium with ReleaseBindInfo: a fresh copy each time it asks.
            HGLOBAL h = GlobalAlloc(GMEM_FIXED, m_request.postData.size());
            if (!h)
                return E_OUTOFMEMORY;
            // Memory from GMEM_FIXED has a handle that is the pointer itself, so no GlobalLock is
            // needed. With pUnkForRelease NULL the release of the medium frees the memory.
            memcpy((void*)h, m_request.postData.data(), m_request.postData.size());
            pbindinfo->dwBindVerb = BINDVERB_POST;
            pbindinfo->stgmedData.tymed = TYMED_HGLOBAL;
            pbindinfo->stgmedData.hGlobal = h;
            pbindinfo->stgmedData.pUnkForRelease = nullptr;
            pbindinfo->cbstgmedData = (DWORD)m_request.postData.size();
        }
        return S_OK;
    }
    STDMETHOD(OnDataAvailable)(DWORD, DWORD, FORMATETC*, STGMEDIUM* pstgmed) override
    {
        if (!m_pOwner || m_bStopped)
            return E_ABORT;
        if (pstgmed && pstgmed->tymed == TYMED_ISTREAM && pstgmed->pstm) {
            // The first stream is held until the bind stops or is detached. The bytes of each
            // notification add to the same body.
            if (!m_pStream) {
                m_pStream = pstgmed->pstm;
                m_pStream->AddRef();
            }
            ReadStream(pstgmed->pstm);
            // The bind is stopped at once, so that the rest is not fetched for nothing.
            // OnStopBinding then prefers m_hrRead to the abort's own code, so the sink hears the
            // real cause.
            if (FAILED(m_hrRead)) {
                if (m_pBinding)
                    m_pBinding->Abort();
                return m_hrRead;
            }
        }
        return S_OK;
    }
    STDMETHOD(OnObjectAvailable)(REFIID, IUnknown*) override { return S_OK; }

    // IHttpNegotiate
    STDMETHOD(BeginningTransaction)(LPCWSTR, LPCWSTR, DWORD, LPWSTR* pszAdditionalHeaders) override
    {
        if (!pszAdditionalHeaders)
            return E_POINTER;
        *pszAdditionalHeaders = nullptr;
        if (m_request.headers.empty())
            return S_OK;
        try {
            std::string headers = m_request.headers;
            // The block must end with a line break: "X-A: 1" becomes "X-A: 1\r\n". The size test
            // comes first because size() - 2 would wrap round for a shorter text. The copy is made
            // with CoTaskMemAlloc as the caller frees it that way, with room for the terminator.
            if (headers.size() < 2 || headers.compare(headers.size() - 2, 2, "\r\n") != 0)
                headers += "\r\n";
            std::wstring w = ToWide(headers);
            LPWSTR p = (LPWSTR)CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR));
            if (!p)
                return E_OUTOFMEMORY;
            memcpy(p, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
            *pszAdditionalHeaders = p;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    STDMETHOD(OnResponse)(DWORD dwResponseCode, LPCWSTR szResponseHeaders, LPCWSTR,
                          LPWSTR* pszAdditionalRequestHeaders) override
    {
        if (pszAdditionalRequestHeaders)
            *pszAdditionalRequestHeaders = nullptr;
        try {
            // A later answer overwrites an earlier one, so the last answer reported here gives the
            // status. CaptureHttpInfoFrom, in contrast, fills in just what is still missing.
            if (dwResponseCode)
                m_result.nHttpStatus = (int)dwResponseCode;
            std::string value;
            if (FindHeader(ToAnsi(szResponseHeaders), "content-type", value))
                m_strHeaderType = value;
        } catch (...) {
        }
        return S_OK;
    }

    // IServiceProvider
    STDMETHOD(QueryService)(REFGUID guidService, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (IsEqualGUID(guidService, IID_IHttpNegotiate))
            return QueryInterface(riid, ppv);
        return E_NOINTERFACE;
    }

private:
    virtual ~CBindCallback()
    {
        if (m_pBinding)
            m_pBinding->Release();
        if (m_pDirect) {
            m_pDirect->Abort();
            m_pDirect->Release();
        }
        ReleaseStream();
    }

    // Gives a request that a namespace handler handed back to the system's own protocol.
    bool StartDirect(HRESULT hr)
    {
        // Returns true when the request has been taken over, which includes a start that failed
        // and was reported through Stop here; on false the caller has to call Stop itself.
        // m_bDirectTried allows one attempt, so the same code coming back a second time ends the
        // load.
        if (hr != INET_E_USE_DEFAULT_PROTOCOLHANDLER || m_bDirectTried || !m_pOwner)
            return false;
        m_bDirectTried = true;
        const CLSID* pclsid = StartsWithNoCase(m_request.url, "http:")    ? &CLSID_HttpProtocol
                              : StartsWithNoCase(m_request.url, "https:") ? &CLSID_HttpSProtocol
                                                                          : nullptr;
        // The window must exist before the protocol starts, as Post refuses calls while the
        // mailbox has no window.
        if (!pclsid || !LoaderWindow())
            return false;
        // Bytes of the first attempt must not stand in front of the second one's.
        m_result.body.clear();
        m_pDirect = new CDirectProtocol(this, t_pLoaders->pMailbox);
        HRESULT hrStart = m_pDirect->Start(ToWide(m_request.url), *pclsid);
        if (FAILED(hrStart)) {
            // Abort cuts the protocol's link to this callback first, so calls it queued during the
            // failed start are dropped when drained.
            m_pDirect->Abort();
            m_pDirect->Release();
            m_pDirect = nullptr;
            Stop(hrStart);
        }
        return true;
    }

    void ReleaseStream()
    {
        if (m_pStream) {
            m_pStream->Release();
            m_pStream = nullptr;
        }
    }

    void QueueStatus(const std::string& text)
    {
        CLoadEvent e(CLoadEvent::Status);
        e.strText = text.c_str();
        m_pOwner->Queue(std::move(e));
    }

    void QueueProgress(ULONG nProgress, ULONG nMax)
    {
        CLoadEvent e(CLoadEvent::Progress);
        e.nProgress = nProgress;
        e.nMax = nMax;
        m_pOwner->Queue(std::move(e));
    }

    void ReadStream(IStream* pStream)
    {
        char buf[65536];
        // Reads what is there now: data that comes with a last S_FALSE or E_PENDING is still
        // taken, then the loop ends. After E_PENDING the next notification goes on where this one
        // stopped.
        for (;;) {
            ULONG got = 0;
            HRESULT hr = pStream->Read(buf, sizeof(buf), &got);
            if (got) {
                if (!BodyFits(m_result.body.size(), got)) {
                    m_hrRead = CPageLoader::kBodyTooLarge;
                    std::string().swap(m_result.body);  // what came is no page: let it go
                    return;
                }
                try {
                    m_result.body.append(buf, got);
                } catch (const std::bad_alloc&) {
                    m_hrRead = E_OUTOFMEMORY;
                    return;
                }
            }
            if (hr != S_OK || got == 0)
                return;
        }
    }

    // The status and the header's Content-Type, while the protocol still answers.
    void CaptureHttpInfo() { CaptureHttpInfoFrom(m_pBinding); }
    void CaptureHttpInfoFrom(IUnknown* pSource)
    {
        // Asked at several points of a load, so it stops early once both the status and the type
        // are known.
        if (!pSource || (m_result.nHttpStatus && !m_strHeaderType.empty()))
            return;
        IWinInetHttpInfo* pInfo = nullptr;
        if (FAILED(pSource->QueryInterface(IID_IWinInetHttpInfo, (void**)&pInfo)) || !pInfo)
            return;
        if (!m_result.nHttpStatus) {
            DWORD status = 0, cb = sizeof(status), flags = 0;
            if (pInfo->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &cb, &flags, nullptr) == S_OK)
                m_result.nHttpStatus = (int)status;
        }
        if (m_strHeaderType.empty()) {
            // The first try has 256 bytes. If the protocol asks for more, say 300, the second try
            // gets 301; a demand above 65536, or a failure that is not about size, ends it.
            // strnlen keeps the result within both the reported length and the buffer.
            std::string buf(256, '\0');
            for (int attempt = 0; attempt < 2; attempt++) {
                DWORD cb = (DWORD)buf.size(), flags = 0;
                if (pInfo->QueryInfo(HTTP_QUERY_CONTENT_TYPE, &buf[0], &cb, &flags, nullptr) == S_OK) {
                    m_strHeaderType = std::string(buf.c_str(), strnlen(buf.c_str(), std::min<size_t>(cb, buf.size())));
                    break;
                }
                if (cb <= buf.size() || cb > 65536)
                    break;
                buf.assign(cb + 1, '\0');
            }
        }
        pInfo->Release();
    }

    void Stop(HRESULT hr)
    {
        // Set first, so that calls still to come are ignored. Stop needs a live m_pOwner, which
        // its callers make sure of. m_result is moved out and must not be relied on afterwards.
        m_bStopped = true;
        CPageLoadResult result = std::move(m_result);
        result.hr = FAILED(hr) ? hr : S_OK;
        // A server's error answer with a page of its own is that page, however
        // the protocol rated it; the engine shows it as the server meant.
        if (FAILED(hr) && hr != E_OUTOFMEMORY && result.nHttpStatus >= 400 && !result.body.empty())
            result.hr = S_OK;
        std::string type;
        // The server's header goes before the type urlmon reported. If the header has no charset
        // the reported type may add one: "text/html" with "text/html; charset=utf-8" gives utf-8.
        SplitContentType(m_strHeaderType.empty() ? m_strMimeType : m_strHeaderType, type, result.charset);
        if (result.charset.empty() && !m_strHeaderType.empty()) {
            std::string unused;
            SplitContentType(m_strMimeType, unused, result.charset);
        }
        result.contentType = type.empty() ? Lower(Trim(m_strMimeType.substr(0, m_strMimeType.find(';')))) : type;
        if (FAILED(result.hr))
            result.strErrorText = CPageLoader::GetErrorText(result.hr);
        // Copied because delivering the end detaches this callback, which sets m_pOwner to NULL.
        CPageLoader::Impl* pOwner = m_pOwner;
        pOwner->QueueDone(std::move(result));
        // The sink may let go of the loader, and with it of this callback.
        AddRef();
        try {
            pOwner->DeliverFinished();
        } catch (...) {
            Release();
            throw;
        }
        Release();
    }

    LONG m_nRef = 1;
    CPageLoader::Impl* m_pOwner;
    CPageLoadRequest m_request;
    IBinding* m_pBinding = nullptr;
    IStream* m_pStream = nullptr;
    CDirectProtocol* m_pDirect = nullptr;
    bool m_bDirectTried = false;
    bool m_bStopped = false;
    // The first failure while taking in the body; it outranks whatever result the bind or protocol
    // ends with.
    HRESULT m_hrRead = S_OK;
    std::string m_strMimeType;
    std::string m_strHeaderType;
    CPageLoadResult m_result;
};

// ---- the direct protocol's methods -------------------------------------------------

HRESULT CDirectProtocol::Start(const std::wstring& url, REFCLSID clsid)
{
    // The engine's own protocol while the engine has a proxy: the system's cannot take it.
    HRESULT hr = IsEqualCLSID(clsid, CLSID_HttpProtocol) || IsEqualCLSID(clsid, CLSID_HttpSProtocol)
                     ? CreatePageEngineHttpProtocol(url.c_str(), true, &m_pProtocol)
                     : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IInternetProtocol,
                                        (void**)&m_pProtocol);
    if (FAILED(hr))
        return hr;
    // E_PENDING means the request is under way, which counts as started. After a failure
    // m_pProtocol may still be set; the caller's Abort releases it.
    hr = m_pProtocol->Start(url.c_str(), this, this, PI_FORCE_ASYNC, 0);
    return hr == E_PENDING ? S_OK : hr;
}

void CDirectProtocol::Abort()
{
    // Both pointers are cleared before the protocol is told, so whatever it reports while stopping
    // is at most queued, and Drain drops it. Terminate follows Abort, as the protocol holds on to
    // its sink until then.
    m_pOwner = nullptr;
    if (m_pProtocol) {
        IInternetProtocol* p = m_pProtocol;
        m_pProtocol = nullptr;
        p->Abort(E_ABORT, 0);
        p->Terminate(0);
        p->Release();
    }
}

HRESULT CDirectProtocol::Post(CCall&& call)
{
    try {
        // Only a call that finds the queue empty enters the mailbox and posts. Three calls before
        // the next Drain thus make one entry, one reference and one message, and Drain takes all
        // three in their order.
        std::lock_guard<std::mutex> lock(m_mutex);
        bool bFirst = m_calls.empty();
        m_calls.push_back(std::move(call));
        if (bFirst) {
            std::lock_guard<std::mutex> box(m_pMailbox->mutex);
            if (!m_pMailbox->hWnd)
                return E_FAIL;
            AddRef();  // released by the window once it has drained the calls
            m_pMailbox->waiting.push_back(this);
            PostMessageA(m_pMailbox->hWnd, WM_LOADER_PROTOCOL, 0, 0);
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CDirectProtocol::Drain()
{
    // The queue is swapped out so that the lock is not held while the protocol and the owner run.
    // Calls that arrive meanwhile find an empty queue and post again.
    std::deque<CCall> calls;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls.swap(m_calls);
    }
    for (CCall& call : calls) {
        // Checked for each call, since handling the one before may have finished or aborted the
        // request and cleared both pointers.
        if (!m_pOwner || !m_pProtocol)
            return;
        switch (call.kind) {
        case CCall::Switch:
            m_pProtocol->Continue(&call.data);
            break;
        case CCall::Progress:
            m_pOwner->OnProgress(0, 0, call.a, call.text.c_str());
            break;
        case CCall::Data:
            // Status and type are asked for before the bytes are read, while the protocol can
            // still answer. A single report flagged as both first and last gives a begin and then
            // an end notification, as a moniker bind would.
            m_pOwner->CaptureHttpInfoOf(m_pProtocol);
            if (call.flags & BSCF_FIRSTDATANOTIFICATION)
                m_pOwner->OnProgress(call.a, call.b, BINDSTATUS_BEGINDOWNLOADDATA, L"");
            m_pOwner->OnProgress(call.a, call.b,
                                 (call.flags & BSCF_LASTDATANOTIFICATION) ? BINDSTATUS_ENDDOWNLOADDATA
                                                                          : BINDSTATUS_DOWNLOADINGDATA,
                                 L"");
            ReadAvailable();
            break;
        case CCall::Result:
            // Takes bytes that came without a data report of their own, before Finish terminates
            // the protocol.
            if (SUCCEEDED(call.hr))
                ReadAvailable();
            // A read that failed (out of memory) has finished the request already.
            if (m_pOwner && m_pProtocol)
                Finish(call.hr);
            break;
        }
    }
}

void CDirectProtocol::ReadAvailable()
{
    char buf[65536];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = m_pProtocol->Read(buf, sizeof(buf), &got);
        if (got)
            m_pOwner->AppendBody(buf, got);
        // Finish clears m_pOwner and m_pProtocol, so the loop must end here and the caller must
        // look at both again.
        if (FAILED(m_pOwner->ReadResult())) {
            Finish(m_pOwner->ReadResult());
            return;
        }
        if (hr != S_OK || got == 0)
            return;
    }
}

void CDirectProtocol::Finish(HRESULT hr)
{
    // The HTTP answer is fetched before Terminate. The members are cleared first, so a second
    // Finish does nothing, and DirectDone comes last because the sink may then delete the loader
    // and the callback. This object lives on through the reference the window procedure holds
    // while it drains.
    CBindCallback* pOwner = m_pOwner;
    if (!pOwner || !m_pProtocol)
        return;
    pOwner->CaptureHttpInfoOf(m_pProtocol);
    IInternetProtocol* p = m_pProtocol;
    m_pProtocol = nullptr;
    m_pOwner = nullptr;
    p->Terminate(0);
    p->Release();
    pOwner->DirectDone(hr);
}

STDMETHODIMP CDirectProtocol::GetBindInfo(DWORD* grfBINDF, BINDINFO* pbindinfo)
{
    return m_pOwner ? m_pOwner->GetBindInfo(grfBINDF, pbindinfo) : E_FAIL;
}

STDMETHODIMP CDirectProtocol::GetBindString(ULONG ulStringType, LPOLESTR* ppwzStr, ULONG cEl, ULONG* pcElFetched)
{
    if (!ppwzStr || !pcElFetched)
        return E_INVALIDARG;
    *pcElFetched = 0;
    // Two strings are answered, the accepted types and urlmon's user agent; others get E_NOTIMPL
    // so that the protocol does without. One string is returned even if there is room for more, in
    // memory the caller frees with CoTaskMemFree.
    std::wstring value;
    if (ulStringType == BINDSTRING_ACCEPT_MIMES) {
        value = L"*/*";
    } else if (ulStringType == BINDSTRING_USER_AGENT) {
        char agent[1024];
        DWORD cb = sizeof(agent);
        if (ObtainUserAgentString(0, agent, &cb) != S_OK)
            return E_FAIL;
        value = ToWide(agent);
    } else {
        return E_NOTIMPL;
    }
    if (cEl < 1)
        return E_INVALIDARG;
    LPOLESTR p = (LPOLESTR)CoTaskMemAlloc((value.size() + 1) * sizeof(WCHAR));
    if (!p)
        return E_OUTOFMEMORY;
    memcpy(p, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    ppwzStr[0] = p;
    *pcElFetched = 1;
    return S_OK;
}

STDMETHODIMP CDirectProtocol::QueryService(REFGUID guidService, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (m_pOwner && IsEqualGUID(guidService, IID_IHttpNegotiate))
        return m_pOwner->QueryInterface(riid, ppv);
    return E_NOINTERFACE;
}

// ---- the loader ---------------------------------------------------------------------

namespace {

LRESULT CALLBACK LoaderWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LOADER_FLUSH) {
        // A message may arrive after its loader was deleted; as ids are not reused on the thread,
        // the lookup then finds nothing and the message is dropped.
        if (CPageLoader::Impl* p = FindLoader((UINT_PTR)wParam)) {
            try {
                p->Flush();
            } catch (...) {
                // A sink that throws loses the rest of this delivery, not the program.
            }
        }
        return 0;
    }
    if (msg == WM_LOADER_PROTOCOL) {
        // Only what this thread's own protocols queued; the message's parameters mean nothing.
        if (t_pLoaders && t_pLoaders->hWnd == hWnd) {
            // The local pointer keeps the mailbox alive, because a sink reached from Drain may
            // delete the thread's last loader and t_pLoaders with it. Swapping the queue out hands
            // its references to this loop, which releases each after its Drain, even if that
            // throws.
            std::shared_ptr<CProtocolMailbox> pBox = t_pLoaders->pMailbox;
            std::deque<CDirectProtocol*> waiting;
            {
                std::lock_guard<std::mutex> lock(pBox->mutex);
                waiting.swap(pBox->waiting);
            }
            for (CDirectProtocol* p : waiting) {
                try {
                    p->Drain();
                } catch (...) {
                }
                p->Release();
            }
        }
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

HWND LoaderWindow()
{
    if (!t_pLoaders)
        return nullptr;
    // Made on first need, on the calling thread, which is thereby the one that gets the messages.
    // The class is registered once for the process while each thread has its own window. If
    // creation fails the handle stays NULL and the next call tries again.
    if (!t_pLoaders->hWnd) {
        HINSTANCE hInst = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        if (!GetClassInfoA(hInst, kWindowClass, &wc)) {
            wc.lpfnWndProc = LoaderWndProc;
            wc.hInstance = hInst;
            wc.lpszClassName = kWindowClass;
            RegisterClassA(&wc);
        }
        t_pLoaders->hWnd = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hInst, nullptr);
        // Other threads read this copy of the handle in Post, so it is written under the mailbox's
        // lock.
        std::lock_guard<std::mutex> lock(t_pLoaders->pMailbox->mutex);
        t_pLoaders->pMailbox->hWnd = t_pLoaders->hWnd;
    }
    return t_pLoaders->hWnd;
}

} // namespace

void CPageLoader::Impl::Queue(CLoadEvent&& e)
{
    // Only the latest progress matters while it waits.
    if (e.kind == CLoadEvent::Progress && !events.empty() && events.back().kind == CLoadEvent::Progress)
        events.back() = std::move(e);
    else
        events.push_back(std::move(e));
    PostFlush();
}

void CPageLoader::Impl::QueueDone(CPageLoadResult&& result)
{
    CLoadEvent e(CLoadEvent::Done);
    e.result = std::move(result);
    Queue(std::move(e));
}

void CPageLoader::Impl::PostFlush()
{
    // If the message cannot be posted the flag stays false, so the next event tries again.
    if (bFlushPosted)
        return;
    HWND hWnd = LoaderWindow();
    if (hWnd && PostMessageA(hWnd, WM_LOADER_FLUSH, (WPARAM)nId, 0))
        bFlushPosted = true;
}

void CPageLoader::Impl::DetachBind()
{
    if (pBind) {
        CBindCallback* p = pBind;
        // Cleared before Detach, so a call that comes back in the meantime, or StartMoniker's
        // comparison, sees that the loader has let go.
        pBind = nullptr;
        p->Detach();
        p->Release();
    }
}

void CPageLoader::Impl::Flush()
{
    // Cleared before the work, so that events queued during it can post a new message. If Deliver
    // empties the queue first, that later flush simply finds nothing.
    bFlushPosted = false;
    if (bLocalPending) {
        bLocalPending = false;
        LoadLocal();
    }
    if (pFile)
        TakeFilePieces();
    Deliver();
}

void CPageLoader::Impl::Deliver()
{
    // Copied to the stack because this object may be deleted in a callback; afterwards the id
    // tells whether members may still be touched.
    UINT_PTR id = nId;
    bool bWasDelivering = bDelivering;
    bDelivering = true;
    try {
        while (!events.empty()) {
            // Moved out before the call, so that a Cancel from the sink, which clears the queue,
            // does not destroy the texts the sink is being given.
            CLoadEvent e = std::move(events.front());
            events.pop_front();
            if (e.kind == CLoadEvent::Done) {
                // The load is over before the sink hears so: IsLoading is false in OnLoadDone, and
                // the sink can start the next load from there.
                bLoading = false;
                DetachBind();
            }
            // The sink may cancel, restart or delete the loader in any callback.
            unsigned gen = nGeneration;
            CPageLoader* owner = pOwner;
            switch (e.kind) {
            case CLoadEvent::Redirect: pSink->OnLoadRedirect(owner, e.url); break;
            case CLoadEvent::Progress: pSink->OnLoadProgress(owner, e.nProgress, e.nMax); break;
            case CLoadEvent::Status: pSink->OnLoadStatusText(owner, e.strText); break;
            case CLoadEvent::Done: pSink->OnLoadDone(owner, e.result); break;
            }
            // A deleted loader means leaving without touching a member, not even bDelivering. If
            // it lives but was cancelled or restarted, the loop ends and the new load's events
            // come with their own flush.
            if (FindLoader(id) != this)
                return;
            if (nGeneration != gen)
                break;
        }
    } catch (...) {
        if (FindLoader(id) == this)
            bDelivering = bWasDelivering;
        throw;
    }
    bDelivering = bWasDelivering;
}

void CPageLoader::Impl::DeliverFinished()
{
    // The end of a load reaches the sink as it comes, with what this load
    // reported before it, ahead of the other loads' news waiting in the
    // queue: behind them a page of a group would wait for every other
    // fetch. From inside Start or Cancel, or while the sink is in a callback
    // of this loader, the flush that is on its way (or the delivery under
    // way) brings it.
    if (t_nInLoaderCall || bDelivering)
        return;
    Deliver();
}

void CPageLoader::Impl::LoadLocal()
{
    CPageLoadResult result;
    result.url = request.url;
    const std::string& url = request.url;
    try {
        // An about: address gives an empty HTML page. It and res: finish here; a file goes on in
        // the worker thread and ends in TakeFilePieces.
        if (StartsWithNoCase(url, "about:")) {
            result.contentType = "text/html";
        } else if (StartsWithNoCase(url, "res:")) {
            result.hr = ReadResourceUrl(url, result.body, result.contentType);
        } else {
            filePath = StartsWithNoCase(url, "file:") ? PathOfFileUrl(url) : url;
            fileBody.clear();
            HWND hWnd = LoaderWindow();
            if (!hWnd) {
                result.hr = E_FAIL;
            } else {
                pFile = std::make_shared<CFileRead>();
                // The thread gets copies, a share in pFile and the loader's id instead of a
                // pointer, so the loader can be deleted while it runs.
                std::thread(ReadFilePieces, pFile, filePath, hWnd, WM_LOADER_FLUSH, (WPARAM)nId).detach();
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        result.hr = E_OUTOFMEMORY;
    }
    if (FAILED(result.hr)) {
        result.body.clear();
        result.contentType.clear();
        result.strErrorText = CPageLoader::GetErrorText(result.hr);
    } else {
        CLoadEvent e(CLoadEvent::Progress);
        e.nProgress = e.nMax = (ULONG)std::min<size_t>(result.body.size(), ULONG_MAX);
        Queue(std::move(e));
    }
    QueueDone(std::move(result));
}

void CPageLoader::Impl::TakeFilePieces()
{
    std::string pieces;
    ULONGLONG nRead, nSize;
    bool bDone;
    HRESULT hr;
    {
        // The pieces are taken and the nudge flag cleared under one lock: a piece added later
        // finds the flag down and posts again, so none is left lying.
        std::lock_guard<std::mutex> lock(pFile->mutex);
        pieces.swap(pFile->pieces);
        pFile->bNudged = false;
        nRead = pFile->nRead;
        nSize = pFile->nSize;
        bDone = pFile->bDone;
        hr = pFile->hr;
    }
    if (SUCCEEDED(hr) && !pieces.empty()) {
        try {
            fileBody.append(pieces);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
            // Running out of memory here ends the load although the worker has not finished;
            // StopFileRead below tells it to stop.
            bDone = true;
        }
    }
    if (!bDone) {
        if (pieces.empty())
            return;  // no news: a flush of the loader's own
        CLoadEvent e(CLoadEvent::Progress);
        e.nProgress = (ULONG)std::min<ULONGLONG>(nRead, ULONG_MAX);
        // A file can grow while it is read, or its size be unknown: with a size of 100 and 130
        // read the maximum is 130, so progress does not pass it.
        e.nMax = (ULONG)std::min<ULONGLONG>(std::max(nSize, nRead), ULONG_MAX);
        Queue(std::move(e));
        return;
    }
    StopFileRead();
    CPageLoadResult result;
    result.url = StartsWithNoCase(request.url, "file:") ? request.url : FileUrlOfPath(filePath);
    result.hr = hr;
    if (SUCCEEDED(hr)) {
        result.body.swap(fileBody);
        result.contentType = MimeTypeOf(filePath, result.body, nullptr);
        CLoadEvent e(CLoadEvent::Progress);
        e.nProgress = e.nMax = (ULONG)std::min<size_t>(result.body.size(), ULONG_MAX);
        Queue(std::move(e));
    } else {
        result.strErrorText = CPageLoader::GetErrorText(hr);
    }
    fileBody.clear();
    QueueDone(std::move(result));
}

void CPageLoader::Impl::StopFileRead()
{
    if (pFile) {
        // Does not wait for the thread: it sees the flag before its next read, posts no more
        // messages and frees the structure when it ends.
        pFile->bCancelled = true;
        pFile.reset();
    }
}

void CPageLoader::Impl::StartMoniker()
{
    pBind = new CBindCallback(this, request);
    CBindCallback* pCallback = pBind;
    pCallback->AddRef();  // kept while BindToStorage runs, whatever it reports
    IMoniker* pMoniker = nullptr;
    IBindCtx* pBindCtx = nullptr;
    IStream* pStream = nullptr;
    std::wstring wurl = ToWide(request.url);
    HRESULT hr = CreateURLMonikerEx(nullptr, wurl.c_str(), &pMoniker, URL_MK_UNIFORM);
    if (SUCCEEDED(hr))
        hr = CreateAsyncBindCtx(0, pCallback, nullptr, &pBindCtx);
    if (SUCCEEDED(hr))
        hr = pMoniker->BindToStorage(pBindCtx, nullptr, IID_IStream, (void**)&pStream);
    // MK_S_ASYNCHRONOUS means the end will come through OnStopBinding. Any other result is final
    // and handled now, unless the loader has let go of this callback meanwhile.
    if (hr != MK_S_ASYNCHRONOUS && pBind == pCallback)
        pCallback->Finish(hr, pStream);
    if (pStream)
        pStream->Release();
    if (pBindCtx)
        pBindCtx->Release();
    if (pMoniker)
        pMoniker->Release();
    pCallback->Release();
}

CPageLoader::CPageLoader(IPageLoadSink* pSink) : m_pImpl(new Impl)
{
    // The first loader of a thread sets up the shared state. The window itself waits until a load
    // needs it.
    if (!t_pLoaders)
        t_pLoaders = new CThreadLoaders;
    m_pImpl->pOwner = this;
    m_pImpl->pSink = pSink;
    m_pImpl->nId = t_nNextLoaderId++;
    t_pLoaders->live[m_pImpl->nId] = m_pImpl;
}

CPageLoader::~CPageLoader()
{
    // Stops the load before the id leaves the map, so that nothing calls a half-removed loader.
    Cancel();
    if (t_pLoaders) {
        t_pLoaders->live.erase(m_pImpl->nId);
        if (t_pLoaders->live.empty()) {
            // Messages still queued for the window die with it; the waiting
            // protocols hold a reference each.
            std::deque<CDirectProtocol*> waiting;
            {
                std::lock_guard<std::mutex> lock(t_pLoaders->pMailbox->mutex);
                // Set to NULL before the window is destroyed, so that Post on another thread fails
                // from now on instead of queueing for a dead window. The waiting protocols are
                // released after the lock is dropped, since that may run their destructors.
                t_pLoaders->pMailbox->hWnd = nullptr;
                waiting.swap(t_pLoaders->pMailbox->waiting);
            }
            for (CDirectProtocol* p : waiting)
                p->Release();
            if (HWND hWnd = t_pLoaders->hWnd)
                DestroyWindow(hWnd);
            delete t_pLoaders;
            t_pLoaders = nullptr;
        }
    }
    delete m_pImpl;
}

void CPageLoader::Start(const CPageLoadRequest& request)
{
    // A new Start replaces a load under way, and the old one gets no OnLoadDone. The guard keeps
    // the sink from being called before Start has returned, even when the bind ends at once.
    CLoaderCall call;
    Cancel();
    Impl& d = *m_pImpl;
    d.request = request;
    d.bLoading = true;
    const std::string& url = request.url;
    // Plain paths count as local too: C:\x by its drive, \\server\share by its two backslashes.
    // The rest goes to a URL moniker.
    bool bLocal = StartsWithNoCase(url, "about:") || StartsWithNoCase(url, "res:") || StartsWithNoCase(url, "file:") ||
                  IsDrivePath(url) || url.compare(0, 2, "\\\\") == 0;
    if (bLocal) {
        // Read when the message loop comes round, so the order of events is a network load's.
        d.bLocalPending = true;
        d.PostFlush();
        return;
    }
    try {
        d.StartMoniker();
    } catch (const std::bad_alloc&) {
        // Out of memory is reported like any other end of a load, through the queue, and is not
        // thrown at the caller.
        d.DetachBind();
        CPageLoadResult result;
        result.url = url;
        result.hr = E_OUTOFMEMORY;
        result.strErrorText = GetErrorText(result.hr);
        d.QueueDone(std::move(result));
    }
}

void CPageLoader::Cancel()
{
    CLoaderCall call;
    Impl& d = *m_pImpl;
    // Tells a Deliver further up the stack that its load is over. A flush message already posted
    // is left alone; it finds an empty queue or serves the next load.
    d.nGeneration++;
    d.events.clear();
    d.StopFileRead();
    d.fileBody.clear();
    d.bLocalPending = false;
    d.bLoading = false;
    d.DetachBind();
}

bool CPageLoader::IsLoading() const
{
    return m_pImpl->bLoading;
}

const HRESULT CPageLoader::kBodyTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

size_t CPageLoader::MaxBodySize()
{
    return g_cbMaxBody.load();
}

void CPageLoader::SetMaxBodySize(size_t cb)
{
    // Holds for all loaders of the process, including loads under way, whose next piece is
    // measured against it.
    g_cbMaxBody = cb;
}

CString CPageLoader::GetErrorText(HRESULT hr)
{
    static const struct {
        HRESULT hr;
        const char* text;
    } kTexts[] = {
        {INET_E_INVALID_URL, "The address is not valid."},
        {INET_E_NO_SESSION, "No Internet session could be established."},
        {INET_E_CANNOT_CONNECT, "The server could not be reached."},
        {INET_E_RESOURCE_NOT_FOUND, "The server or the page could not be found."},
        {INET_E_OBJECT_NOT_FOUND, "The page could not be found."},
        {INET_E_DATA_NOT_AVAILABLE, "The server sent no data."},
        {INET_E_DOWNLOAD_FAILURE, "The download was interrupted."},
        {INET_E_AUTHENTICATION_REQUIRED, "The server asks for a user name and password."},
        {INET_E_NO_VALID_MEDIA, "The content could not be read."},
        {INET_E_CONNECTION_TIMEOUT, "The connection timed out."},
        {INET_E_INVALID_REQUEST, "The request is not valid."},
        {INET_E_UNKNOWN_PROTOCOL, "The protocol of the address is not known."},
        {INET_E_SECURITY_PROBLEM, "The connection is not secure."},
        {INET_E_CANNOT_LOAD_DATA, "The data could not be loaded."},
        {INET_E_REDIRECT_FAILED, "The redirection failed."},
        {INET_E_REDIRECT_TO_DIR, "The address names a folder."},
        {E_OUTOFMEMORY, "There is not enough memory to load the page."},
        {HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "The page is too large to be shown."},
    };
    CString text;
    for (const auto& t : kTexts)
        if (t.hr == hr)
            text = t.text;
    if (text.IsEmpty()) {
        LPSTR psz = nullptr;
        // A Win32 error wrapped in an HRESULT is looked up by its own number: 0x80070005 gives 5.
        // WinINet's errors, such as 0x80072EE7 with 12007, have their texts in wininet.dll; if
        // that is not loaded, the system's table is asked.
        DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : (DWORD)hr;
        DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
        HMODULE hWinInet = code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST ? GetModuleHandleA("wininet.dll")
                                                                                         : nullptr;
        DWORD n = FormatMessageA(flags | (hWinInet ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM),
                                 hWinInet, code, 0, (LPSTR)&psz, 0, nullptr);
        if (n && psz) {
            // System messages end with a line break, which would split the text from the code
            // added below.
            std::string s = Trim(psz);
            text = s.c_str();
        }
        if (psz)
            LocalFree(psz);
    }
    if (text.IsEmpty())
        text = "The page could not be loaded.";
    // The code is added to every text, the fallback included, so that two failures with the same
    // sentence can be told apart: "The server or the page could not be found. (0x800C0005)".
    char code[32];
    snprintf(code, sizeof(code), " (0x%08lX)", (unsigned long)hr);
    return text + code;
}
