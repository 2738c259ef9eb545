// A loopback HTTP/1.1 server for the Windows tests: it serves a fixture
// folder on 127.0.0.1 and a free port, answers canned responses for chosen
// paths, and records every request so a test can check what the program sent.
// It also answers as a proxy: a request in absolute form ("GET http://host/path")
// is served by its path, and its target is kept as sent, so a test tells a
// proxied request from a direct one by the log.
// One connection at a time, one request per connection (Connection: close):
// enough for a browser under test, and simple to reason about. A concurrent
// server (SetConcurrent before Start) answers each connection on a thread
// of its own, for loads of many pages at once.
#pragma once

#include <winsock2.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CTestHttpRequest {
    std::string method;
    std::string target;                          // the request line's target, as sent
    std::string path;                            // its path, query included ("/a.htm?x")
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct CTestHttpResponse {
    int status = 200;
    std::string contentType = "text/html";
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
    std::string body;
    // A slow answer: the body goes in this many pieces, with a pause before each.
    int pieces = 1;
    unsigned pieceDelayMs = 0;
    // "Cache-Control: max-age=3600" in place of "no-cache": the engine keeps
    // the answer in the system's URL cache.
    bool cacheable = false;
};

class CTestHttpServer {
public:
    // rootFolder: a Windows path of the folder whose files are served.
    explicit CTestHttpServer(std::string rootFolder);
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    void SetConcurrent(bool bConcurrent) { m_concurrent = bConcurrent; }
    // Files served from the root are cacheable answers.
    void SetFilesCacheable(bool bCacheable) { m_filesCacheable = bCacheable; }
    bool Start();  // binds 127.0.0.1 on a port the system picks
    void Stop();

    unsigned short Port() const { return m_port; }
    std::string Url(const std::string& path) const;  // path starts with '/'

    // A fixed answer for one path (query excluded), in place of a file.
    void SetResponse(const std::string& path, const CTestHttpResponse& response);
    std::vector<CTestHttpRequest> Requests() const;
    void ClearRequests();

private:
    void Serve();
    void HandleConnection(SOCKET s);
    CTestHttpResponse Answer(const CTestHttpRequest& request);

    std::string m_root;
    SOCKET m_listen = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::thread m_thread;
    bool m_concurrent = false;
    bool m_filesCacheable = false;
    std::vector<std::thread> m_workers;   // the concurrent server's connections, joined by Stop
    mutable std::mutex m_mutex;
    std::map<std::string, CTestHttpResponse> m_responses;
    std::vector<CTestHttpRequest> m_requests;
    bool m_wsaStarted = false;
};
