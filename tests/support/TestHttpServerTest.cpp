/*
 * Exercises the loopback server from the client side. One helper fetches through WinINet; another
 * writes raw requests to a socket, for paths and targets WinINet would rewrite. The fixture starts
 * a new server on the http test data for each test, which then sets canned answers, makes
 * requests, and compares the replies with the fixture files or with the server's request log. The
 * log keeps growing until it is cleared, so tests that expect exactly one entry clear it after
 * earlier traffic.
 */
#include "support/TestHttpServer.h"

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A status of 0 means no HTTP answer was read: a failed connection leaves the defaults in place,
// which the last test relies on to see a stopped server.
struct Fetched {
    DWORD status = 0;
    std::string contentType;
    std::string cacheControl;
    std::string body;
};

// Fetches through WinINet, as the program's own downloads will, bypassing the cache.
// A proxy ("127.0.0.1:port") makes it a proxied request.
Fetched Fetch(const std::string& url, const char* verb = "GET", const std::string& postData = "",
              const std::string& proxy = "")
{
    Fetched result;
    // The agent name given here goes out as the User-Agent header, and the recorded-request test
    // looks for that same text.
    HINTERNET inet = proxy.empty() ? InternetOpenA("KorvaloTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                                   : InternetOpenA("KorvaloTest", INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), "", 0);
    if (!inet)
        return result;
    // WinINet copies the host and path into these buffers because each has a pointer and a length.
    // No buffer is given for the extra part, so the query stays on the path: "/form?q=1" is
    // requested whole. A host or path too long for its buffer fails the call, and the default
    // result comes back.
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    char host[64], path[1024];
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    if (InternetCrackUrlA(url.c_str(), 0, 0, &parts)) {
        HINTERNET conn = InternetConnectA(inet, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        // With these flags the request goes to the server even after an answer with max-age=3600,
        // and the reply is not stored. Each fetch therefore shows what the server says now, not
        // what an earlier fetch left behind.
        HINTERNET req = conn ? HttpOpenRequestA(conn, verb, path, nullptr, nullptr, nullptr,
                                                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                             : nullptr;
        const char* hdrs = "Content-Type: application/x-www-form-urlencoded\r\n";
        // A header length of -1 lets WinINet measure the zero-terminated string. Without post
        // data, both header and body are passed as null with length 0.
        if (req && HttpSendRequestA(req, postData.empty() ? nullptr : hdrs, postData.empty() ? 0 : (DWORD)-1,
                                    postData.empty() ? nullptr : (LPVOID)postData.data(), (DWORD)postData.size())) {
            DWORD len = sizeof(result.status);
            HttpQueryInfoA(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &result.status, &len, nullptr);
            char type[256] = "";
            // HttpQueryInfo overwrites the length with the size it returned, so it is set to the
            // full buffer size again before each query.
            len = sizeof(type);
            if (HttpQueryInfoA(req, HTTP_QUERY_CONTENT_TYPE, type, &len, nullptr))
                result.contentType = type;
            char cache[256] = "";
            len = sizeof(cache);
            if (HttpQueryInfoA(req, HTTP_QUERY_CACHE_CONTROL, cache, &len, nullptr))
                result.cacheControl = cache;
            char buf[4096];
            DWORD got;
            // The end of the body is a successful read of 0 bytes, so the loop needs both the
            // return value and the count.
            while (InternetReadFile(req, buf, sizeof(buf), &got) && got)
                result.body.append(buf, got);
        }
        if (req)
            InternetCloseHandle(req);
        if (conn)
            InternetCloseHandle(conn);
    }
    InternetCloseHandle(inet);
    return result;
}

std::string ReadFixture(const char* rel)
{
    // Binary mode keeps line ends as they are on disk, so the text can be compared byte for byte
    // with a served body.
    std::ifstream f(std::string(KORVALO_TEST_DATA) + "/http/" + rel, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class TestHttpServerTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    CTestHttpServer server{std::string(KORVALO_TEST_DATA) + "/http"};
};

TEST_F(TestHttpServerTest, ServesFixtureFilesAndRefusesWhatIsOutsideTheRoot)
{
    ASSERT_NE(server.Port(), 0);
    // "/" stands for index.htm, and a query does not take part in the file lookup. %6E is "n", so
    // escapes are decoded before the lookup; %2e%2e is ".." and %5c a backslash, and after
    // decoding these must still give 404, although sub\note.txt would name a real file on Windows.
    struct Case {
        const char* path;
        DWORD status;
        const char* fixture;  // expected body, or nullptr for "not this file"
        const char* type;
    } cases[] = {
        {"/", 200, "index.htm", "text/html"},
        {"/index.htm?x=1", 200, "index.htm", "text/html"},
        {"/sub/note.txt", 200, "sub/note.txt", "text/plain"},
        {"/sub/%6Eote.txt", 200, "sub/note.txt", "text/plain"},
        {"/missing.htm", 404, nullptr, nullptr},
        {"/sub/%2e%2e/%2e%2e/CMakeLists.txt", 404, nullptr, nullptr},
        {"/sub%5cnote.txt", 404, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Fetched f = Fetch(server.Url(c.path));
        EXPECT_EQ(f.status, c.status) << c.path;
        if (c.fixture) {
            EXPECT_EQ(f.body, ReadFixture(c.fixture)) << c.path;
            EXPECT_EQ(f.contentType, c.type) << c.path;
        }
    }
}

// WinINet folds "/a/../b" before sending, so the raw forms go through a socket.
std::string RawRequest(unsigned short port, const std::string& request)
{
    // No WSAStartup is made here, so Winsock must already be running in the process. The reply is
    // read until the server closes the connection, which ends the recv loop; a failed connect
    // gives an empty reply.
    std::string reply;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (connect(s, (sockaddr*)&addr, sizeof(addr)) == 0) {
        send(s, request.data(), (int)request.size(), 0);
        char buf[4096];
        int n;
        while ((n = recv(s, buf, sizeof(buf), 0)) > 0)
            reply.append(buf, (size_t)n);
    }
    closesocket(s);
    return reply;
}

TEST_F(TestHttpServerTest, RawDotDotPathsStayInsideTheRoot)
{
    // tests/CMakeLists.txt lies two levels above the served folder.
    for (const char* path : {"/../../CMakeLists.txt", "/sub/../../../CMakeLists.txt", "/..\\..\\CMakeLists.txt"}) {
        // The blank line ends the header part at once; HTTP/1.0 requires no Host header. The
        // status is then checked on the first 12 characters, the length of "HTTP/1.1 404".
        std::string reply = RawRequest(server.Port(), std::string("GET ") + path + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 404"), 0) << path << ": " << reply.substr(0, 40);
    }
    std::string reply = RawRequest(server.Port(), "GET /sub/note.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 200"), 0) << "the same route without dots is served";
}

TEST_F(TestHttpServerTest, CannedResponsesAndRecordedRequests)
{
    CTestHttpResponse moved;
    moved.status = 302;
    moved.headers.push_back({"Location", server.Url("/sub/note.txt")});
    server.SetResponse("/old", moved);

    Fetched f = Fetch(server.Url("/old"));
    EXPECT_EQ(f.status, 200u) << "WinINet follows the redirect to the file";
    EXPECT_EQ(f.body, ReadFixture("sub/note.txt"));

    // Following the redirect put both "/old" and the file in the log, so it is emptied before the
    // POST is counted.
    server.ClearRequests();
    Fetch(server.Url("/form?q=1"), "POST", "name=a%20b&x=2");
    std::vector<CTestHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/form?q=1");
    EXPECT_EQ(requests[0].body, "name=a%20b&x=2");
    // The log stores header names in lower case, so lookups must use lower case whatever the
    // client sent.
    EXPECT_EQ(requests[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers["user-agent"], "KorvaloTest");
}

TEST_F(TestHttpServerTest, OnlyAnswersMadeCacheableMayBeKept)
{
    CTestHttpResponse kept;
    kept.cacheable = true;
    kept.body = "kept";
    server.SetResponse("/kept", kept);
    CTestHttpResponse fresh;
    fresh.body = "fresh";
    server.SetResponse("/fresh", fresh);

    // The file switch and the per-answer flag are separate: with files cacheable, the note changes
    // to max-age=3600 while the canned "/fresh" keeps no-cache.
    struct {
        bool filesCacheable;
        const char* path;
        const char* cacheControl;
    } const cases[] = {
        {false, "/kept", "max-age=3600"},  {false, "/fresh", "no-cache"}, {false, "/sub/note.txt", "no-cache"},
        {true, "/sub/note.txt", "max-age=3600"}, {true, "/fresh", "no-cache"},
    };
    for (const auto& c : cases) {
        server.SetFilesCacheable(c.filesCacheable);
        Fetched f = Fetch(server.Url(c.path));
        EXPECT_EQ(f.status, 200u) << c.path;
        EXPECT_EQ(f.cacheControl, c.cacheControl) << c.path << " files cacheable " << c.filesCacheable;
    }
}

TEST_F(TestHttpServerTest, AnswersAsAProxyByThePathAndKeepsTheTargetAsSent)
{
    std::string proxy = "127.0.0.1:" + std::to_string(server.Port());
    // The far host needs no DNS entry: with a proxy set, WinINet connects to the proxy and passes
    // the name on in the request line.
    Fetched f = Fetch("http://far.korvalo.test/sub/note.txt", "GET", "", proxy);
    EXPECT_EQ(f.status, 200u);
    EXPECT_EQ(f.body, ReadFixture("sub/note.txt"));
    std::vector<CTestHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/sub/note.txt");
    // WinINet may name the default port; either way the far host is in the target.
    EXPECT_TRUE(requests[0].target == "http://far.korvalo.test/sub/note.txt" ||
                requests[0].target == "http://far.korvalo.test:80/sub/note.txt")
        << requests[0].target;

    server.ClearRequests();
    Fetch(server.Url("/sub/note.txt"));
    requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/sub/note.txt") << "a direct request comes in origin form";

    // These targets go out raw to fix the parsing: the scheme may be upper case, a missing path
    // becomes "/", and a query straight after the host gets a "/" before it. Dots are logged
    // unfolded but still refused.
    static const struct {
        const char* target;
        const char* path;
        const char* status;
    } kCases[] = {
        {"http://a.test:81/sub/note.txt?q=1", "/sub/note.txt?q=1", "HTTP/1.1 200"},
        {"HTTP://A.TEST/sub/note.txt", "/sub/note.txt", "HTTP/1.1 200"},
        {"http://a.test", "/", "HTTP/1.1 200"},
        {"http://a.test?x=1", "/?x=1", "HTTP/1.1 200"},
        {"http://a.test/../../CMakeLists.txt", "/../../CMakeLists.txt", "HTTP/1.1 404"},
    };
    for (const auto& c : kCases) {
        server.ClearRequests();
        std::string reply = RawRequest(server.Port(), std::string("GET ") + c.target + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(reply.substr(0, 12), c.status) << c.target;
        requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.target;
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].path, c.path) << c.target;
    }
}

TEST_F(TestHttpServerTest, ASlowAnswerComesWholeAfterItsPauses)
{
    CTestHttpResponse slow;
    slow.contentType = "text/plain";
    slow.body = "0123456789";
    slow.pieces = 3;
    slow.pieceDelayMs = 150;
    server.SetResponse("/slow", slow);
    DWORD dwStart = ::GetTickCount();
    Fetched f = Fetch(server.Url("/slow"));
    DWORD dwTook = ::GetTickCount() - dwStart;
    EXPECT_EQ(f.status, 200u);
    EXPECT_EQ(f.body, "0123456789");
    // Three pieces with 150 ms before each make 450 ms; the bound is 400 because GetTickCount
    // moves in coarse steps. The unsigned subtraction stays right when the counter wraps.
    EXPECT_GE(dwTook, 3u * 150u - 50u);

    slow.body.clear();   // an empty body still ends
    server.SetResponse("/slow", slow);
    EXPECT_EQ(Fetch(server.Url("/slow")).body, "");
}

TEST(TestHttpServer, StopsPromptlyAndFreesItsPort)
{
    CTestHttpServer server(std::string(KORVALO_TEST_DATA) + "/http");
    ASSERT_TRUE(server.Start());
    // The URL is built while the server runs, so the second fetch goes to the very port that was
    // in use before Stop.
    std::string url = server.Url("/");
    EXPECT_EQ(Fetch(url).status, 200u);
    server.Stop();
    EXPECT_EQ(Fetch(url).status, 0u) << "nothing answers after Stop";
}

} // namespace
