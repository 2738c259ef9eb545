/*
 * Serves HTTP on a loopback port from a thread of its own, taking one request from each
 * connection, recording it, answering it and closing. The answer is a response set by the test or,
 * failing that, a file below the root folder. Start must succeed before Url gives a usable
 * address, and Stop ends the threads before it lets go of Winsock. One mutex guards the responses,
 * the recorded requests and the list of workers, which the test's thread and the serving threads
 * share.
 */
#include "support/TestHttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Header names are stored through this, so they must be looked up in lower case. The lambda takes
// unsigned char because tolower is undefined for negative values other than EOF.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

const char* ContentTypeOf(const std::string& path)
{
    static const struct {
        const char* ext;
        const char* type;
    } kTypes[] = {
        {".htm", "text/html"}, {".html", "text/html"}, {".txt", "text/plain"}, {".css", "text/css"},
        {".js", "application/javascript"}, {".gif", "image/gif"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".ico", "image/x-icon"},
    };
    std::string lower = Lower(path);
    for (const auto& t : kTypes) {
        size_t n = strlen(t.ext);
        // The length is tested first because compare throws when its start lies past the end. For
        // a.html the last four characters are html, not .htm, so only the .html entry matches.
        if (lower.size() >= n && lower.compare(lower.size() - n, n, t.ext) == 0)
            return t.type;
    }
    return "application/octet-stream";
}

const char* ReasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; false for a malformed escape or an encoded NUL.
bool PercentDecode(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must be there: in /a%4 the escape at 2 would need index 4 of a 4-character
        // string and fails, while /a%41 becomes /aA.
        if (i + 2 >= in.size())
            return false;
        int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// send may take only part of the data, so the loop goes on from what was taken. False means that
// the connection failed and nothing more should be sent.
bool SendAll(SOCKET s, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, (int)std::min<size_t>(data.size() - sent, 1 << 16), 0);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

// The path of an origin-form target as it stands; of an absolute-form one
// ("http://host:port/path", as sent to a proxy) what follows its authority.
std::string PathOfTarget(const std::string& target)
{
    size_t scheme = target.find("://");
    if (target.empty() || target[0] == '/' || scheme == std::string::npos)
        return target;
    size_t start = target.find_first_of("/?#", scheme + 3);
    if (start == std::string::npos)
        return "/";
    return target[start] == '/' ? target.substr(start) : "/" + target.substr(start);
}

} // namespace

CTestHttpServer::CTestHttpServer(std::string rootFolder) : m_root(std::move(rootFolder))
{
    std::replace(m_root.begin(), m_root.end(), '/', '\\');
    while (!m_root.empty() && m_root.back() == '\\')
        m_root.pop_back();
}

CTestHttpServer::~CTestHttpServer()
{
    Stop();
}

bool CTestHttpServer::Start()
{
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return false;
    // Set before the socket is made, so that Stop balances WSAStartup even when a later step of
    // Start fails.
    m_wsaStarted = true;
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET)
        return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname below reads back which one it
    // was.
    addr.sin_port = 0;
    int len = sizeof(addr);
    if (bind(m_listen, (sockaddr*)&addr, sizeof(addr)) != 0 || listen(m_listen, 64) != 0 ||
        getsockname(m_listen, (sockaddr*)&addr, &len) != 0) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    // The socket is already listening here, so a client can connect as soon as Start returns, even
    // if the thread has not reached accept.
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CTestHttpServer::Stop()
{
    if (m_listen != INVALID_SOCKET) {
        // Closing the listening socket ends the blocking accept of the thread.
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
    if (m_thread.joinable())
        m_thread.join();
    // The accepting thread is the only one that adds workers, so the list is final once it has
    // been joined. The workers are joined outside the lock because they take the same mutex to
    // record and answer requests.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (m_wsaStarted) {
        WSACleanup();
        m_wsaStarted = false;
    }
}

std::string CTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CTestHttpServer::SetResponse(const std::string& path, const CTestHttpResponse& response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responses[path] = response;
}

std::vector<CTestHttpRequest> CTestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CTestHttpServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void CTestHttpServer::Serve()
{
    for (;;) {
        SOCKET s = accept(m_listen, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return;
        // The socket is captured by value, since a worker may outlive this turn of the loop.
        auto serveOne = [this, s] {
            HandleConnection(s);
            shutdown(s, SD_BOTH);
            closesocket(s);
        };
        // Without concurrency the next connection waits until this one is answered, delays
        // included.
        if (!m_concurrent) {
            serveOne();
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back(serveOne);
    }
}

void CTestHttpServer::HandleConnection(SOCKET s)
{
    DWORD timeout = 5000;
    // The limit holds for each recv, not for the whole request; a client silent for 5 seconds is
    // dropped without an answer if its headers are incomplete.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof(timeout));
    std::string data;
    size_t headerEnd;
    char buf[8192];
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0 || data.size() > (1 << 20))
            return;
        data.append(buf, (size_t)n);
    }

    CTestHttpRequest request;
    std::istringstream head(data.substr(0, headerEnd));
    std::string line;
    std::getline(head, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream requestLine(line);
    std::string version;
    requestLine >> request.method >> request.target >> version;
    request.path = PathOfTarget(request.target);
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // A value of blanks only becomes empty, as find_first_not_of then gives npos and erase
        // removes everything. A repeated header keeps its last value.
        value.erase(0, value.find_first_not_of(" \t"));
        request.headers[Lower(line.substr(0, colon))] = value;
    }
    // The reads above may have taken the start of the body along with the headers; the loop below
    // fetches only the rest.
    request.body = data.substr(headerEnd + 4);
    auto cl = request.headers.find("content-length");
    size_t want = cl == request.headers.end() ? 0 : (size_t)strtoul(cl->second.c_str(), nullptr, 10);
    while (request.body.size() < want && want < (16u << 20)) {
        int n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        request.body.append(buf, (size_t)n);
    }
    {
        // Recorded before the answer goes out, so a test that has received its response finds the
        // request in Requests.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }

    CTestHttpResponse response = Answer(request);
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonOf(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += response.cacheable ? "Cache-Control: max-age=3600\r\n" : "Cache-Control: no-cache\r\n";
    out += "Connection: close\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    // HEAD gets the headers of the full answer, with the body's real length, but no body.
    if (request.method == "HEAD") {
        SendAll(s, out);
        return;
    }
    if (response.pieces <= 1 && response.pieceDelayMs == 0) {
        SendAll(s, out + response.body);
        return;
    }
    if (!SendAll(s, out))
        return;
    size_t nPieces = (size_t)std::max(response.pieces, 1);
    // Rounded up so that no byte is left over: 10 bytes in 3 pieces give 4, 4 and 2. A short body
    // can take fewer pieces than asked: 5 bytes in 4 give 2, 2 and 1.
    size_t nPiece = (response.body.size() + nPieces - 1) / nPieces;
    // An empty body still passes once, for its delay; the test for nPiece 0 then ends the loop,
    // which would not advance.
    for (size_t at = 0; at < response.body.size() || at == 0; at += nPiece) {
        ::Sleep(response.pieceDelayMs);
        if (!SendAll(s, response.body.substr(at, nPiece)) || nPiece == 0)
            return;
    }
}

CTestHttpResponse CTestHttpServer::Answer(const CTestHttpRequest& request)
{
    CTestHttpResponse notFound;
    notFound.status = 404;
    notFound.body = "<html><body>Not Found</body></html>";

    // Set responses are matched without query or fragment and before decoding, so /a?x=1 finds /a,
    // but /a%20b must be set in that form. They come before the method check and so answer any
    // method.
    std::string path = request.path.substr(0, request.path.find_first_of("?#"));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_responses.find(path);
        if (it != m_responses.end())
            return it->second;
    }
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        CTestHttpResponse bad;
        bad.status = 400;
        return bad;
    }

    // Only names below the root are served: no "..", no drive or stream syntax.
    std::string decoded;
    // Decoding comes before the split, so an escaped slash separates names and escaped dots are
    // checked like plain ones.
    if (path.empty() || path[0] != '/' || !PercentDecode(path, decoded))
        return notFound;
    std::string rel;
    std::istringstream parts(decoded);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.find_first_of("\\:") != std::string::npos)
            return notFound;
        rel += "\\" + part;
    }
    // Only the root itself has a default page; a path naming a sub-folder gets none.
    if (rel.empty())
        rel = "\\index.htm";

    std::ifstream file(m_root + rel, std::ios::binary);
    if (!file)
        return notFound;
    std::ostringstream body;
    body << file.rdbuf();
    CTestHttpResponse ok;
    ok.contentType = ContentTypeOf(rel);
    ok.body = body.str();
    ok.cacheable = m_filesCacheable;
    return ok;
}
