/*
 * Fetches http and https addresses through WinINet and presents the result as an urlmon
 * IInternetProtocol, choosing a proxy for each address from the given proxy and bypass strings.
 * Start copies what the bind wants and queues a pool thread, which sends the request, follows
 * redirects itself and reads the body into a bounded buffer. That thread leaves progress, response
 * headers, data notices and the final result in an event queue and calls the sink's Switch; the
 * bind's thread then drains the queue in Continue and takes the bytes with Read. The queue,
 * buffer, handles and stop flag are shared under m_mutex, which is not held while the sink is
 * called. Abort and Terminate set the stop flag first and then close the handles, so a blocked
 * request thread wakes and sees why. Sessions live in a global map with its own mutex, shared by
 * requests that use the same proxy server.
 */
#include "engine/EngineHttpProtocol.h"

#include "engine/core/ProxyRule.h"

#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Converts to the ANSI code page in two passes, one for the size and one for the bytes. Characters
// that code page lacks are replaced, so the result suits matching addresses against the proxy
// rules; the request itself uses the wide address.
std::string Narrow(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    // The length is passed explicitly, so n counts no terminator and the string ends up exactly n
    // bytes long.
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s((size_t)std::max(n, 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, w.c_str(), (int)w.size(), &s[0], n, nullptr, nullptr);
    return s;
}

// The reverse of Narrow, used for the user agent and the proxy server name. A failed conversion
// gives an empty string.
std::wstring Widen(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), nullptr, 0);
    std::wstring w((size_t)std::max(n, 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), &w[0], n);
    return w;
}

bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix)
{
    size_t n = wcslen(prefix);
    return s.size() >= n && _wcsnicmp(s.c_str(), prefix, n) == 0;
}

// A header (or all of them) of an answer as text; empty when absent.
std::wstring QueryText(HINTERNET hRequest, DWORD dwLevel)
{
    // The first try offers 1024 characters, 2048 bytes. When that is too small, WinINet leaves the
    // needed byte count in cb and the second try uses it: 5000 bytes give 2501 characters.
    std::wstring text(1024, L'\0');
    for (int attempt = 0; attempt < 2; attempt++) {
        DWORD cb = (DWORD)(text.size() * sizeof(WCHAR));
        if (HttpQueryInfoW(hRequest, dwLevel, &text[0], &cb, nullptr)) {
            // On success cb is the text's length in bytes without the terminator, so this cuts off
            // the unused tail.
            text.resize(std::min<size_t>(cb / sizeof(WCHAR), text.size()));
            return text;
        }
        // An absent header ends here too, as its error is a different one. Text needing more than
        // 1 MiB is given up and reads as empty.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cb > (1u << 20))
            break;
        text.assign(cb / sizeof(WCHAR) + 1, L'\0');
    }
    return std::wstring();
}

// A WinINet failure as urlmon reports it, so that the error page reads the same.
HRESULT ResultOfInetError(DWORD err)
{
    switch (err) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return INET_E_RESOURCE_NOT_FOUND;
    case ERROR_INTERNET_CANNOT_CONNECT:
        return INET_E_CANNOT_CONNECT;
    case ERROR_INTERNET_TIMEOUT:
        return INET_E_CONNECTION_TIMEOUT;
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
        return INET_E_INVALID_URL;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
        return INET_E_DOWNLOAD_FAILURE;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
        return INET_E_SECURITY_PROBLEM;
    case ERROR_NOT_ENOUGH_MEMORY:
        return E_OUTOFMEMORY;
    // Without this case an error code of 0 would reach the default, where HRESULT_FROM_WIN32(0) is
    // S_OK and a failure would pass for success.
    case 0:
        return INET_E_DOWNLOAD_FAILURE;
    default:
        return HRESULT_FROM_WIN32(err);
    }
}

// One WinINet session per proxy server ("" for direct), kept for the
// requests of one setting, so that its connections are kept alive between
// loads; a request holds on to its session until it ends.
struct CInetSession {
    HINTERNET hInternet = nullptr;
    ~CInetSession()
    {
        if (hInternet)
            InternetCloseHandle(hInternet);
    }
};

// Guards g_sessions; it is separate from the requests' own m_mutex.
std::mutex g_sessionMutex;
std::map<std::string, std::shared_ptr<CInetSession>> g_sessions;

std::shared_ptr<CInetSession> SessionFor(const std::string& server)
{
    // Held through the opening of a session, so two requests for the same server cannot each open
    // one and replace the other's entry.
    std::lock_guard<std::mutex> lock(g_sessionMutex);
    auto it = g_sessions.find(server);
    if (it != g_sessions.end())
        return it->second;
    char agent[1024];
    DWORD cb = sizeof(agent);
    if (ObtainUserAgentString(0, agent, &cb) != S_OK)
        strcpy(agent, "Mozilla/4.0 (compatible)");
    auto p = std::make_shared<CInetSession>();
    // "<-loopback>": the engine decides what goes direct, WinINet must not
    // spare loopback addresses on its own.
    p->hInternet = server.empty()
                       ? InternetOpenW(Widen(agent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                       : InternetOpenW(Widen(agent).c_str(), INTERNET_OPEN_TYPE_PROXY, Widen(server).c_str(),
                                       L"<-loopback>", 0);
    // A failed open is not stored, so the next request for this server tries again.
    if (!p->hInternet)
        return nullptr;
    g_sessions[server] = p;
    return p;
}

// The protocol object for one request. It is reference counted and used from two threads: the
// bind's thread calls the interface methods, while a pool thread holds its own reference and runs
// Run.
class CEngineHttpProtocol : public IInternetProtocol, public IWinInetHttpInfo {
public:
    CEngineHttpProtocol(std::string proxy, std::string byPass) : m_proxy(std::move(proxy)), m_byPass(std::move(byPass))
    {
    }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // Both base interfaces derive from IUnknown, so IUnknown is answered through
        // IInternetProtocol alone: COM identity needs the same pointer for it each time.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolRoot) ||
            IsEqualIID(riid, IID_IInternetProtocol))
            *ppv = static_cast<IInternetProtocol*>(this);
        else if (IsEqualIID(riid, IID_IWinInetInfo) || IsEqualIID(riid, IID_IWinInetHttpInfo))
            *ppv = static_cast<IWinInetHttpInfo*>(this);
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
        LONG n = InterlockedDecrement(&m_nRef);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IInternetProtocolRoot
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo, DWORD,
                     HANDLE_PTR) override;
    STDMETHOD(Continue)(PROTOCOLDATA*) override;
    STDMETHOD(Abort)(HRESULT hrReason, DWORD) override;
    STDMETHOD(Terminate)(DWORD) override;
    STDMETHOD(Suspend)() override { return E_NOTIMPL; }
    STDMETHOD(Resume)() override { return E_NOTIMPL; }

    // IInternetProtocol
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHOD(Seek)(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(LockRequest)(DWORD) override { return S_OK; }
    STDMETHOD(UnlockRequest)() override { return S_OK; }

    // IWinInetInfo, IWinInetHttpInfo: answered by the request handle of the final address.
    STDMETHOD(QueryOption)(DWORD dwOption, LPVOID pBuffer, DWORD* pcbBuf) override
    {
        // Holding the lock over the call keeps the handle open meanwhile, because CloseHandles
        // must take it out of the member under the same lock before closing it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hRequest || !pcbBuf)
            return E_FAIL;
        return InternetQueryOptionA(m_hRequest, dwOption, pBuffer, pcbBuf) ? S_OK : S_FALSE;
    }
    STDMETHOD(QueryInfo)(DWORD dwOption, LPVOID pBuffer, DWORD* pcbBuf, DWORD* pdwFlags, DWORD*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Headers can be asked for only once Send has the final answer; during earlier redirect
        // hops m_bAnswered is still false.
        if (!m_hRequest || !m_bAnswered || !pcbBuf)
            return E_FAIL;
        return HttpQueryInfoA(m_hRequest, dwOption, pBuffer, pcbBuf, pdwFlags) ? S_OK : S_FALSE;
    }

private:
    // What the request's thread has for the sink, handed over on the bind's thread.
    struct CEvent {
        // Progress uses code and text, Response puts the HTTP status in code and the raw headers
        // in text, Data uses nProgress, nMax and bLast, and Result uses hr.
        enum Kind { Progress, Response, Data, Result };
        Kind kind = Progress;
        ULONG code = 0;  // the status code, or the HTTP status of a Response
        std::wstring text;
        ULONG nProgress = 0, nMax = 0;
        bool bLast = false;
        HRESULT hr = S_OK;
    };

    virtual ~CEngineHttpProtocol()
    {
        // The handles are closed in the body, before the members are destroyed, so m_session still
        // holds the session while its connection and request go.
        CloseHandles();
        ReleaseSink();
    }

    // The request, on a thread of the system's pool: WinINet's calls there may wait.
    static DWORD WINAPI RunRequest(LPVOID pv)
    {
        auto* p = static_cast<CEngineHttpProtocol*>(pv);
        p->Run();
        // Gives back the reference Start took for this thread. It may be the last one, so the
        // object must not be touched afterwards.
        p->Release();
        return 0;
    }
    void Run();
    HRESULT Send(std::wstring& url);
    HRESULT ReadBody();
    void Post(CEvent&& e);
    void PostProgress(ULONG code, const std::wstring& text)
    {
        CEvent e;
        e.kind = CEvent::Progress;
        e.code = code;
        e.text = text;
        Post(std::move(e));
    }
    void PostResult(HRESULT hr);
    bool Stopped()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bStopped;
    }
    // Takes the request's handles, or closes them when the request was stopped meanwhile.
    bool KeepHandles(HINTERNET hConnect, HINTERNET hRequest);
    void CloseHandles();
    void ReleaseSink();
    void ReportResultOnce(IInternetProtocolSink* pSink, HRESULT hr);

    // Starts at 1, the reference handed to the caller of CreateEngineHttpProtocol.
    LONG m_nRef = 1;
    const std::string m_proxy, m_byPass;

    // Set by Start, read by the request's thread.
    std::wstring m_url;
    std::wstring m_verb = L"GET";
    std::string m_postData;
    std::wstring m_extraHeaders;
    std::wstring m_accept;
    DWORD m_dwFlags = 0;

    // The bind's thread only.
    IInternetProtocolSink* m_pSink = nullptr;
    // Optional: stays null when the sink offers no IHttpNegotiate, and then no extra headers are
    // sent and OnResponse is not called.
    IHttpNegotiate* m_pNegotiate = nullptr;
    bool m_bResultReported = false;
    bool m_bFirstData = true;

    std::mutex m_mutex;
    std::condition_variable m_room;    // the reader took data off a full buffer, or the request stopped
    bool m_bStopped = false;           // aborted or terminated: nothing more is sent to the sink
    // True from the moment Post asks for a Switch until Continue takes up the queue, so a burst of
    // events costs one Switch.
    bool m_bSwitchPending = false;
    bool m_bAnswered = false;          // the answer's headers are in
    bool m_bAllRead = false;           // the last data was reported: Read ends with S_FALSE
    std::deque<CEvent> m_events;
    std::string m_buffer;              // the body not yet read, from m_readAt
    // Never beyond m_buffer.size(); the difference between the two is what Read can still hand
    // out.
    size_t m_readAt = 0;
    IInternetProtocolSink* m_pSwitchSink = nullptr;  // for the request's thread
    // Keeps the session of the current hop open even after CloseEngineHttpSessions has emptied the
    // map.
    std::shared_ptr<CInetSession> m_session;
    HINTERNET m_hConnect = nullptr, m_hRequest = nullptr;
};

// The body waiting to be read is held to this size; WinINet waits meanwhile.
const size_t kMaxBuffered = 1 << 20;
// Twenty redirects are followed, which makes 21 requests at most; a redirect in the answer to the
// 21st ends in INET_E_REDIRECT_FAILED.
const int kMaxRedirects = 20;

// Collects everything the request's thread needs into members and queues that thread as the last
// step. The thread reads these members without the lock, so they must not change after
// QueueUserWorkItem.
STDMETHODIMP CEngineHttpProtocol::Start(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo,
                                        DWORD, HANDLE_PTR)
{
    if (!szUrl || !pSink || !pBindInfo)
        return E_INVALIDARG;
    // m_pSink doubles as the mark of a started request, so a second Start is refused while the
    // sink is held.
    if (m_pSink)
        return E_UNEXPECTED;
    try {
        m_url = szUrl;
        DWORD grfBINDF = 0;
        BINDINFO bi = {};
        bi.cbSize = sizeof(bi);
        HRESULT hr = pBindInfo->GetBindInfo(&grfBINDF, &bi);
        if (FAILED(hr))
            return hr;
        if (bi.dwBindVerb == BINDVERB_POST)
            m_verb = L"POST";
        else if (bi.dwBindVerb == BINDVERB_PUT)
            m_verb = L"PUT";
        else if (bi.dwBindVerb == BINDVERB_CUSTOM && bi.szCustomVerb)
            m_verb = bi.szCustomVerb;
        // The body is copied because ReleaseBindInfo frees the storage it came in, while the
        // thread sends it later.
        if (bi.dwBindVerb != BINDVERB_GET && bi.cbstgmedData) {
            if (bi.stgmedData.tymed == TYMED_HGLOBAL && bi.stgmedData.hGlobal) {
                // A global block may be larger than what was asked for, so the smaller of its size
                // and cbstgmedData is taken.
                SIZE_T cbHave = GlobalSize(bi.stgmedData.hGlobal);
                const void* p = GlobalLock(bi.stgmedData.hGlobal);
                if (p)
                    m_postData.assign((const char*)p, std::min<SIZE_T>(cbHave, bi.cbstgmedData));
                GlobalUnlock(bi.stgmedData.hGlobal);
            } else if (bi.stgmedData.tymed == TYMED_ISTREAM && bi.stgmedData.pstm) {
                char buf[8192];
                ULONG got = 0;
                while (m_postData.size() < bi.cbstgmedData &&
                       SUCCEEDED(bi.stgmedData.pstm->Read(buf, sizeof(buf), &got)) && got)
                    m_postData.append(buf, got);
                // Whole chunks are appended, so the last one can overshoot: for 10000 bytes, two
                // reads of 8192 give 16384, which is cut back to 10000.
                m_postData.resize(std::min<size_t>(m_postData.size(), bi.cbstgmedData));
            }
        }
        ReleaseBindInfo(&bi);

        // The same cache rules the system's protocol takes from the bind flags.
        m_dwFlags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI;
        if (grfBINDF & BINDF_RESYNCHRONIZE)
            m_dwFlags |= INTERNET_FLAG_RESYNCHRONIZE;
        if (grfBINDF & BINDF_GETNEWESTVERSION)
            m_dwFlags |= INTERNET_FLAG_RELOAD;
        if (grfBINDF & BINDF_NOWRITECACHE)
            m_dwFlags |= INTERNET_FLAG_NO_CACHE_WRITE;
        if (grfBINDF & BINDF_PRAGMA_NO_CACHE)
            m_dwFlags |= INTERNET_FLAG_PRAGMA_NOCACHE;

        // The types are joined into one string such as "text/html, image/gif", which Send passes
        // as a single accept entry. Each string returned belongs to this method and is freed here.
        LPOLESTR accepts[32] = {};
        ULONG nAccepts = 0;
        if (SUCCEEDED(pBindInfo->GetBindString(BINDSTRING_ACCEPT_MIMES, accepts, 32, &nAccepts))) {
            for (ULONG i = 0; i < nAccepts && i < 32; i++) {
                if (accepts[i]) {
                    if (!m_accept.empty())
                        m_accept += L", ";
                    m_accept += accepts[i];
                    CoTaskMemFree(accepts[i]);
                }
            }
        }

        IServiceProvider* pProvider = nullptr;
        if (SUCCEEDED(pSink->QueryInterface(IID_IServiceProvider, (void**)&pProvider)) && pProvider) {
            if (FAILED(pProvider->QueryService(IID_IHttpNegotiate, IID_IHttpNegotiate, (void**)&m_pNegotiate)))
                m_pNegotiate = nullptr;
            pProvider->Release();
        }
        if (m_pNegotiate) {
            LPWSTR pszHeaders = nullptr;
            // The headers the bind wants added are kept as text, and Send adds them to the request
            // of each hop.
            if (SUCCEEDED(m_pNegotiate->BeginningTransaction(szUrl, L"", 0, &pszHeaders)) && pszHeaders)
                m_extraHeaders = pszHeaders;
            if (pszHeaders)
                CoTaskMemFree(pszHeaders);
        }

        // The sink is referenced twice, because the two threads let go of it at different times:
        // m_pSink in ReleaseSink on the bind's thread, m_pSwitchSink in PostResult on the
        // request's thread.
        m_pSink = pSink;
        m_pSink->AddRef();
        m_pSwitchSink = pSink;
        m_pSwitchSink->AddRef();
        AddRef();  // the request's thread's
        // The long-function flag tells the pool that the work may block, so it can add threads
        // instead of holding up other work.
        if (!QueueUserWorkItem(RunRequest, this, WT_EXECUTELONGFUNCTION)) {
            // No thread will run, so the references meant for it are undone here. The caller still
            // holds its own, so this Release does not delete the object.
            Release();
            ReleaseSink();
            IInternetProtocolSink* p = m_pSwitchSink;
            m_pSwitchSink = nullptr;
            p->Release();
            return E_OUTOFMEMORY;
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// No exception may leave a pool thread, so one becomes E_OUTOFMEMORY. Whatever the outcome,
// PostResult queues the result after all other events.
void CEngineHttpProtocol::Run()
{
    HRESULT hr = S_OK;
    try {
        std::wstring url = m_url;
        hr = Send(url);
        if (SUCCEEDED(hr))
            hr = ReadBody();
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    PostResult(hr);
}

// Sends the request and repeats it for each redirect until an answer is final, leaving that
// answer's handles in the members for ReadBody. On return url is the address that answered.
HRESULT CEngineHttpProtocol::Send(std::wstring& url)
{
    // Working copies: a redirect may turn the verb into GET and drop the body, while the members
    // keep what Start stored.
    std::wstring verb = m_verb;
    std::string postData = m_postData;
    for (int nRedirects = 0;; nRedirects++) {
        if (Stopped())
            return E_ABORT;
        // Checked on each hop, so a redirect to another scheme, such as file:, is refused here.
        if (!StartsWithNoCase(url, L"http:") && !StartsWithNoCase(url, L"https:"))
            return INET_E_REDIRECT_FAILED;
        // The proxy is chosen per hop, since a redirect can lead to a host that falls under
        // another rule.
        kvengine::ProxyChoice choice = kvengine::ChooseProxy(m_proxy, m_byPass, Narrow(url));
        if (choice.kind == kvengine::ProxyChoice::Refuse)
            return INET_E_CANNOT_CONNECT;
        std::shared_ptr<CInetSession> session = SessionFor(choice.kind == kvengine::ProxyChoice::Proxy ? choice.server : "");
        if (!session)
            return INET_E_NO_SESSION;

        URL_COMPONENTSW parts = {};
        parts.dwStructSize = sizeof(parts);
        // A nonzero length with a null pointer asks InternetCrackUrlW to point into url instead of
        // copying. The parts are not terminated there, hence the strings built from pointer and
        // length below.
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
        parts.dwUserNameLength = parts.dwPasswordLength = 1;
        if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) || !parts.lpszHostName || !parts.dwHostNameLength)
            return INET_E_INVALID_URL;
        std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring user = parts.lpszUserName ? std::wstring(parts.lpszUserName, parts.dwUserNameLength) : L"";
        std::wstring password = parts.lpszPassword ? std::wstring(parts.lpszPassword, parts.dwPasswordLength) : L"";
        std::wstring object = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : L"";
        if (parts.lpszExtraInfo) {
            std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
            // The extra part holds the query and the fragment, and the fragment is not sent:
            // "?a=1#top" adds "?a=1". Without a # the whole part is added.
            object += extra.substr(0, extra.find(L'#'));
        }
        if (object.empty() || object[0] != L'/')
            object.insert(0, L"/");
        bool bSecure = parts.nScheme == INTERNET_SCHEME_HTTPS;

        PostProgress(BINDSTATUS_FINDINGRESOURCE, host);
        PostProgress(BINDSTATUS_CONNECTING, host);
        HINTERNET hConnect = InternetConnectW(session->hInternet, host.c_str(), parts.nPort,
                                              user.empty() ? nullptr : user.c_str(),
                                              password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
        if (!hConnect)
            return ResultOfInetError(GetLastError());
        LPCWSTR acceptTypes[] = {m_accept.empty() ? L"*/*" : m_accept.c_str(), nullptr};
        HINTERNET hRequest = HttpOpenRequestW(hConnect, verb.c_str(), object.c_str(), nullptr, nullptr, acceptTypes,
                                              m_dwFlags | (bSecure ? INTERNET_FLAG_SECURE : 0), 0);
        if (!hRequest) {
            // The error is saved first, as closing the connection may overwrite it.
            DWORD err = GetLastError();
            InternetCloseHandle(hConnect);
            return ResultOfInetError(err);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_session = session;
        }
        // False means the request was stopped while the handles were being opened; KeepHandles has
        // then already closed them.
        if (!KeepHandles(hConnect, hRequest))
            return E_ABORT;
        if (!m_extraHeaders.empty())
            HttpAddRequestHeadersW(hRequest, m_extraHeaders.c_str(), (DWORD)-1,
                                   HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        PostProgress(BINDSTATUS_SENDINGREQUEST, L"");
        // This call may wait long. Abort and Terminate end the wait by closing the handle, so
        // after a failure the stop flag decides between E_ABORT and a network error.
        if (!HttpSendRequestW(hRequest, nullptr, 0, postData.empty() ? nullptr : (LPVOID)postData.data(),
                              (DWORD)postData.size()))
            return Stopped() ? E_ABORT : ResultOfInetError(GetLastError());

        // If the status cannot be read it stays 0, which is no redirect, and the answer is treated
        // as final.
        DWORD status = 0, cb = sizeof(status);
        HttpQueryInfoW(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &cb, nullptr);
        bool bRedirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        std::wstring location = bRedirect ? QueryText(hRequest, HTTP_QUERY_LOCATION) : std::wstring();
        // A redirect status without a usable Location is also a final answer, and its body is
        // shown like that of another page.
        if (location.empty() || location.find(L'\0') != std::wstring::npos) {
            std::wstring headers = QueryText(hRequest, HTTP_QUERY_RAW_HEADERS_CRLF);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bAnswered = true;
            }
            CEvent e;
            e.kind = CEvent::Response;
            e.code = status;
            e.text = headers;
            // Queued before ReadBody posts data, so OnResponse hears the headers before the first
            // ReportData.
            Post(std::move(e));
            return S_OK;
        }
        if (nRedirects >= kMaxRedirects)
            return INET_E_REDIRECT_FAILED;

        DWORD cch = 0;
        InternetCombineUrlW(url.c_str(), location.c_str(), nullptr, &cch, ICU_NO_ENCODE);
        std::wstring next((size_t)cch + 1, L'\0');
        if (!cch || !InternetCombineUrlW(url.c_str(), location.c_str(), &next[0], &cch, ICU_NO_ENCODE))
            return INET_E_REDIRECT_FAILED;
        next.resize(cch);
        // The old hop's handles go before the next hop stores its own, which also resets
        // m_bAnswered.
        CloseHandles();
        // As browsers do: a form sent on after 301, 302 or 303 becomes a plain GET.
        if (status == 303 || ((status == 301 || status == 302) && verb == L"POST")) {
            // 307 and 308 do not come here and send the same verb and body again.
            verb = L"GET";
            postData.clear();
        }
        url = next;
        PostProgress(BINDSTATUS_REDIRECTING, url);
    }
}

// Reads the final answer's body piece by piece into m_buffer, posting a Data event for each piece
// and a last one at the end.
HRESULT CEngineHttpProtocol::ReadBody()
{
    HINTERNET hRequest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the handle's value is copied. If the request is stopped later, the handle is closed
        // under the running read, which then fails and ends in E_ABORT.
        hRequest = m_hRequest;
    }
    if (!hRequest)
        return E_ABORT;
    std::wstring mime = QueryText(hRequest, HTTP_QUERY_CONTENT_TYPE);
    // Parameters and trailing blanks are cut off: "text/html ; charset=utf-8" becomes "text/html".
    mime = mime.substr(0, mime.find(L';'));
    while (!mime.empty() && (mime.back() == L' ' || mime.back() == L'\t'))
        mime.pop_back();
    DWORD length = 0;
    DWORD cb = sizeof(length);
    if (!HttpQueryInfoW(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &cb, nullptr))
        length = 0;
    if (!mime.empty())
        PostProgress(BINDSTATUS_MIMETYPEAVAILABLE, mime);

    ULONG total = 0;
    std::string piece(65536, '\0');
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(hRequest, &piece[0], (DWORD)piece.size(), &got))
            return Stopped() ? E_ABORT : ResultOfInetError(GetLastError());
        if (got == 0)
            break;
        if (mime.empty() && total == 0) {
            // No type from the server: the system's guess from the first bytes.
            LPWSTR pszMime = nullptr;
            if (SUCCEEDED(FindMimeFromData(nullptr, m_url.c_str(), &piece[0], got, nullptr, 0, &pszMime, 0)) &&
                pszMime) {
                mime = pszMime;
                PostProgress(BINDSTATUS_MIMETYPEAVAILABLE, mime);
            }
            if (pszMime)
                CoTaskMemFree(pszMime);
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The test is made before appending, so the unread part can pass the limit by one
            // piece: 1048575 bytes waiting plus 65536 read gives 1114111. Read signals m_room when
            // it takes data, and a stop signals it as well.
            m_room.wait(lock, [this] { return m_bStopped || m_buffer.size() - m_readAt < kMaxBuffered; });
            if (m_bStopped)
                return E_ABORT;
            m_buffer.append(piece.data(), got);
        }
        total += got;
        CEvent e;
        e.kind = CEvent::Data;
        e.nProgress = total;
        // The maximum is never below the progress: with no length and 65536 bytes read, both are
        // 65536.
        e.nMax = std::max<ULONG>(length, total);
        Post(std::move(e));
    }
    CEvent e;
    e.kind = CEvent::Data;
    e.nProgress = total;
    e.nMax = total;
    // Posted for an empty body too, since this event is what makes Read report the end of the
    // data.
    e.bLast = true;
    Post(std::move(e));
    return S_OK;
}

void CEngineHttpProtocol::PostResult(HRESULT hr)
{
    CEvent e;
    e.kind = CEvent::Result;
    e.hr = hr;
    Post(std::move(e));
    // The thread is done with the sink.
    IInternetProtocolSink* p;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock and released outside it, because the release may run the sink's
        // own code. From here on Post drops whatever it is given.
        p = m_pSwitchSink;
        m_pSwitchSink = nullptr;
    }
    if (p)
        p->Release();
}

// From the request's thread: the sink's Switch brings the bind's thread to Continue.
void CEngineHttpProtocol::Post(CEvent&& e)
{
    IInternetProtocolSink* pSink = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped || !m_pSwitchSink)
            return;
        m_events.push_back(std::move(e));
        if (m_bSwitchPending)
            return;
        m_bSwitchPending = true;
        pSink = m_pSwitchSink;
        // The extra reference keeps the sink alive for the Switch call, which is made without the
        // lock because the sink may call back into this object.
        pSink->AddRef();
    }
    PROTOCOLDATA data = {};
    data.grfFlags = PI_FORCE_ASYNC;
    data.dwState = 1;
    if (FAILED(pSink->Switch(&data))) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The event stays queued; clearing the flag lets the next Post ask again.
        m_bSwitchPending = false;
    }
    pSink->Release();
}

// Runs on the bind's thread and delivers queued events in order until the queue is empty, the
// request is stopped or the sink is gone. These conditions are tested again before each event, as
// the previous call may have changed them.
STDMETHODIMP CEngineHttpProtocol::Continue(PROTOCOLDATA*)
{
    // The sink may abort or terminate the request from any of these calls.
    AddRef();
    for (;;) {
        CEvent e;
        IInternetProtocolSink* pSink;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared before the queue is looked at, so an event posted after the queue is found
            // empty brings a new Switch. A Switch too many only leads to a Continue with nothing
            // to do.
            m_bSwitchPending = false;
            if (m_bStopped || m_events.empty() || !m_pSink)
                break;
            e = std::move(m_events.front());
            m_events.pop_front();
            if (e.kind == CEvent::Data && e.bLast)
                m_bAllRead = true;
            pSink = m_pSink;
            pSink->AddRef();
        }
        try {
            switch (e.kind) {
            case CEvent::Progress:
                pSink->ReportProgress(e.code, e.text.c_str());
                break;
            case CEvent::Response:
                if (m_pNegotiate) {
                    LPWSTR pszMore = nullptr;
                    m_pNegotiate->OnResponse(e.code, e.text.c_str(), nullptr, &pszMore);
                    if (pszMore)
                        CoTaskMemFree(pszMore);
                }
                break;
            case CEvent::Data: {
                DWORD flags = e.bLast ? BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE : BSCF_INTERMEDIATEDATANOTIFICATION;
                // For an empty body the single Data event carries both the first and the last
                // flag.
                if (m_bFirstData)
                    flags |= BSCF_FIRSTDATANOTIFICATION;
                m_bFirstData = false;
                pSink->ReportData(flags, e.nProgress, e.nMax);
                break;
            }
            case CEvent::Result:
                ReportResultOnce(pSink, e.hr);
                break;
            }
        } catch (...) {
        }
        pSink->Release();
    }
    Release();
    return S_OK;
}

// The result can come from the queue or from Abort; the flag lets the sink hear only the first.
void CEngineHttpProtocol::ReportResultOnce(IInternetProtocolSink* pSink, HRESULT hr)
{
    if (m_bResultReported)
        return;
    m_bResultReported = true;
    pSink->ReportResult(hr, 0, nullptr);
}

// Hands out what is buffered without waiting. With 100 bytes unread a request for 8192 gives 100
// and S_OK; with none it gives E_PENDING while more may come and S_FALSE after the last data
// notice.
STDMETHODIMP CEngineHttpProtocol::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (!pv && cb)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = std::min<size_t>(cb, m_buffer.size() - m_readAt);
    if (n) {
        memcpy(pv, m_buffer.data() + m_readAt, n);
        m_readAt += n;
        // The used front is erased only when all is read or more than 1 MiB of it has gathered, so
        // small reads do not move the remaining bytes each time.
        if (m_readAt == m_buffer.size() || m_readAt > kMaxBuffered) {
            m_buffer.erase(0, m_readAt);
            m_readAt = 0;
        }
        m_room.notify_all();
    }
    if (pcbRead)
        *pcbRead = (ULONG)n;
    if (n)
        return S_OK;
    return m_bAllRead ? S_FALSE : E_PENDING;
}

// Stops the request and reports hrReason as its result unless one was already reported. The sink
// stays referenced until Terminate.
STDMETHODIMP CEngineHttpProtocol::Abort(HRESULT hrReason, DWORD)
{
    IInternetProtocolSink* pSink = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped)
            return S_OK;
        // Set before the handles are closed, so the request's thread sees the stop when its
        // WinINet call fails, and KeepHandles refuses handles opened later.
        m_bStopped = true;
        m_events.clear();
        pSink = m_pSink;
        if (pSink)
            pSink->AddRef();
    }
    // Wakes the request's thread if it is waiting for room in a full buffer; closing handles would
    // not end that wait.
    m_room.notify_all();
    CloseHandles();
    // As the system's protocol does: the bind hears how it ended.
    if (pSink) {
        ReportResultOnce(pSink, hrReason);
        pSink->Release();
    }
    return S_OK;
}

// Stops the request as Abort does but reports nothing. It does not return early when already
// stopped, because after an Abort the sink still has to be released.
STDMETHODIMP CEngineHttpProtocol::Terminate(DWORD)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopped = true;
        m_events.clear();
    }
    m_room.notify_all();
    CloseHandles();
    ReleaseSink();
    return S_OK;
}

bool CEngineHttpProtocol::KeepHandles(HINTERNET hConnect, HINTERNET hRequest)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Test and store happen under one lock: a stop either comes first and the handles are
        // closed below, or comes later and finds them in the members.
        if (!m_bStopped) {
            m_hConnect = hConnect;
            m_hRequest = hRequest;
            return true;
        }
    }
    InternetCloseHandle(hRequest);
    InternetCloseHandle(hConnect);
    return false;
}

// Closing the request also ends a wait of the request's thread inside WinINet.
void CEngineHttpProtocol::CloseHandles()
{
    HINTERNET hConnect, hRequest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hConnect = m_hConnect;
        hRequest = m_hRequest;
        // Both threads may come here. Emptying the members under the lock means each handle is
        // closed by one caller, and a second call finds nothing to do.
        m_hConnect = m_hRequest = nullptr;
        m_bAnswered = false;
    }
    if (hRequest)
        InternetCloseHandle(hRequest);
    if (hConnect)
        InternetCloseHandle(hConnect);
}

// Lets go of the sink and IHttpNegotiate on the bind's thread. The members are cleared before the
// releases, so a call back into this object finds them empty.
void CEngineHttpProtocol::ReleaseSink()
{
    IInternetProtocolSink* pSink = m_pSink;
    IHttpNegotiate* pNegotiate = m_pNegotiate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pSink = nullptr;
    }
    m_pNegotiate = nullptr;
    if (pNegotiate)
        pNegotiate->Release();
    if (pSink)
        pSink->Release();
}

} // namespace

// Makes later requests open new sessions. Running requests keep theirs through m_session, so a
// session closes when its last user lets go.
void CloseEngineHttpSessions()
{
    std::map<std::string, std::shared_ptr<CInetSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(g_sessionMutex);
        // The old map is destroyed when the function returns, after the lock is gone, so closing
        // handles does not hold up SessionFor.
        sessions.swap(g_sessions);
    }
}

// On success the caller owns the one reference the object starts with; on failure *ppProtocol
// stays null. Nothing is fetched until Start.
HRESULT CreateEngineHttpProtocol(const std::string& strProxy, const std::string& strByPass,
                                 IInternetProtocol** ppProtocol)
{
    if (!ppProtocol)
        return E_POINTER;
    *ppProtocol = nullptr;
    try {
        *ppProtocol = new CEngineHttpProtocol(strProxy, strByPass);
    } catch (...) {
        // Copying the strings can throw as well as new, and no exception may cross to the caller.
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
