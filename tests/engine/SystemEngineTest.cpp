// The engine on the system's WebBrowser control: its host window, navigation
// against the loopback server, the control's events as the program hears
// them, frames and new windows, the download-control ambient property, and
// its end, also from inside an event.
//
// Under Wine here the control cannot render: it raises BeforeNavigate2 and
// fetches the page, then reports NavigateError; NavigateComplete2,
// DocumentComplete and a document never come, nor does the control ask for
// its ambient download flags. What the control would send on Windows is sent
// here through the host window's event sink map, as the control's
// connection point delivers it.
#include "support/TestHttpServer.h"  // winsock2.h before windows.h

#include "engine/BuiltinEngine.h"
#include "engine/SystemEngine.h"
#include "win/OleVariant.h"
#include "win/Wnd.h"

#include "support/CStringText.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <exdispid.h>
#include <mshtmdid.h>
#include <olectl.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The condition never holds, so messages are handled for the full time. It gives events that must
// not come a chance to come before a test says they did not.
void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}


// Gives the window's position in the client coordinates of its parent, the same terms in which
// Create and MoveWindow take their rectangles. A RECT is two POINTs in memory, hence the 2 in the
// mapping call.
RECT WindowRectInParent(HWND hWnd)
{
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hWnd), (POINT*)&rc, 2);
    return rc;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Release returns the count that is left, so a matched AddRef and Release reads it without
// changing it. References held by the test itself are included.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// Lists direct children only, not their children. An empty list for the parent is how the tests
// show that no engine window was left behind.
std::vector<HWND> ChildWindows(HWND hParent)
{
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    return children;
}

// Records the events as short lines; " [frame]" marks a browser object other than the engine.
class CRecordingSink : public IPageEvents {
public:
    std::vector<std::string> log;
    // Must be set before the engine raises events: events whose browser object is a different
    // pointer are logged as coming from a frame.
    IPageBrowser* pTop = nullptr;
    std::vector<IPageBrowser*> disps;  // pDisp of every navigation event, in order
    DWORD lastFlags = 0;
    std::string lastTarget, lastHeaders, lastPost;
    // Kept apart from lastPost, which is empty both for no post data and for post data of length
    // zero.
    bool bLastPostNull = true;
    // TRUE cancels.
    std::function<BOOL(const std::string& url)> cancel;
    // Runs inside BeforeNavigate2, after it was recorded.
    std::function<void()> onBefore;
    std::function<void(IPageBrowser** ppDisp, BOOL* pbCancel)> newWindow;

    void BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData,
                         DWORD postLen, LPCTSTR headers, BOOL* pbCancel) override
    {
        // The event is logged and its arguments copied before anything else. The cancel answer is
        // written next, and onBefore runs last, because it may destroy or delete the engine that
        // made the call; nothing touches the arguments after it.
        Add("Before " + std::string(url), pDisp);
        lastFlags = flags;
        lastTarget = targetFrame;
        lastHeaders = headers;
        bLastPostNull = postData == nullptr;
        // Built from pointer and length, so zero bytes inside the post data are kept.
        lastPost = postData ? std::string((const char*)postData, postLen) : std::string();
        if (cancel && cancel(url))
            *pbCancel = TRUE;
        if (onBefore)
            onBefore();
    }
    void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR url) override { Add("Complete " + std::string(url), pDisp); }
    void DocumentComplete(IPageBrowser* pDisp, LPCTSTR url) override
    {
        Add("DocumentComplete " + std::string(url), pDisp);
    }
    void TitleChange(LPCTSTR title) override { log.push_back("Title " + std::string(title)); }
    void ProgressChange(long progress, long progressMax) override
    {
        log.push_back("Progress " + std::to_string(progress) + "/" + std::to_string(progressMax));
    }
    void StatusTextChange(LPCTSTR text) override { log.push_back("Status " + std::string(text)); }
    void CommandStateChange(long command, BOOL enable) override
    {
        log.push_back("State " + std::to_string(command) + (enable ? " on" : " off"));
    }
    void NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override
    {
        // Also records the values the engine passes in. A bare "NewWindow" line therefore means
        // that the sink was called with no browser and no cancel set.
        log.push_back(std::string("NewWindow") + (*ppDisp ? " with a browser" : "") + (*pbCancel ? " cancelled" : ""));
        if (newWindow)
            newWindow(ppDisp, pbCancel);
    }

    // The lines that name this URL's navigation.
    std::vector<std::string> NavigationOf(const std::string& url) const
    {
        // Matches on the event name and on the start of the rest of the line, so a trailing "
        // [frame]" does not hide an event. An address that merely begins with the given one
        // matches too, which is why the tests give their addresses differing queries.
        std::vector<std::string> lines;
        for (const std::string& line : log) {
            size_t space = line.find(' ');
            std::string event = line.substr(0, space);
            if ((event == "Before" || event == "Complete" || event == "DocumentComplete") &&
                line.compare(space + 1, url.size(), url) == 0)
                lines.push_back(line);
        }
        return lines;
    }

private:
    void Add(const std::string& line, IPageBrowser* pDisp)
    {
        // pDisp is compared as a pointer, so the engine must pass itself, not a wrapper, for its
        // own top-level events.
        log.push_back(line + (pDisp == pTop ? "" : " [frame]"));
        disps.push_back(pDisp);
    }
};

// Answers the question about the download flags from its fields and counts how often it was asked.
// When bAnswer is FALSE the caller's flags are left untouched.
class CTestHost : public IPageHost {
public:
    BOOL bAnswer = TRUE;
    DWORD dwFlags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    int nAsked = 0;
    BOOL GetDownloadControl(DWORD* pdwFlags) override
    {
        ++nAsked;
        if (bAnswer)
            *pdwFlags = dwFlags;
        return bAnswer;
    }
};

// An IDispatch of our own: a frame's browser object as the events name it.
class CFakeDispatch : public IDispatch {
public:
    // Starts at 1 for the test, which keeps the object on the stack; Release never deletes it. A
    // count back at 1 means that everything the engine took has been given back.
    LONG m_nRef = 1;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch))
            return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override { return (ULONG)--m_nRef; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

// Arguments of an event as the control builds them; the strings live as long as this object.
class CEventArgs {
public:
    // The VARIANTs handed out are plain copies that share these strings and arrays. They are freed
    // here once, so no test may call VariantClear on them.
    ~CEventArgs()
    {
        for (BSTR b : m_strings)
            ::SysFreeString(b);
        for (SAFEARRAY* psa : m_arrays)
            ::SafeArrayDestroy(psa);
    }
    VARIANT Bstr(const char* psz)
    {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = AfxAllocSysString(psz);
        m_strings.push_back(v.bstrVal);
        return v;
    }
    static VARIANT Long(long n)
    {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    static VARIANT Bool(bool b)
    {
        VARIANT v;
        v.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the C++ bool has to be translated rather than assigned.
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // Adds no reference: the pointer is borrowed for the length of the call, as event arguments
    // are in COM.
    static VARIANT Dispatch(IDispatch* p)
    {
        VARIANT v;
        v.vt = VT_DISPATCH;
        v.pdispVal = p;
        return v;
    }
    // The variable behind p must stay alive until the event has been handled. The receiver can
    // write its answer into it, which is how a cancel comes back.
    static VARIANT ByRef(VARTYPE vt, void* p)
    {
        VARIANT v;
        v.vt = (VARTYPE)(VT_BYREF | vt);
        v.byref = p;
        return v;
    }
    // Packs the bytes into a one-dimensional array of VT_UI1, the form in which BeforeNavigate2
    // carries post data. The length comes from the array, so zero bytes inside do not end it.
    VARIANT Bytes(const std::string& bytes)
    {
        SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, (ULONG)bytes.size());
        void* pData = nullptr;
        ::SafeArrayAccessData(psa, &pData);
        memcpy(pData, bytes.data(), bytes.size());
        ::SafeArrayUnaccessData(psa);
        m_arrays.push_back(psa);
        VARIANT v;
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = psa;
        return v;
    }

private:
    std::vector<BSTR> m_strings;
    std::vector<SAFEARRAY*> m_arrays;
};

// Shares one HTTP server and one parent window across the suite and makes a new engine for each
// test. The test then uses the engine directly, navigates against the server, or sends events
// through Fire() as if the control had raised them, and reads the outcome from m_sink.
class SystemEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new CTestHttpServer(KORVALO_TEST_DATA "/engine/pages");
        ASSERT_TRUE(s_pServer->Start());
        // One frame window for the suite: destroying a top-level window costs Wine seconds.
        s_hParent = ::CreateWindowExA(0, "STATIC", "page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                      0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(s_hParent);
        s_hParent = nullptr;
        delete s_pServer;
        s_pServer = nullptr;
    }

    void SetUp() override
    {
        // OLE has to be initialised on this thread before the control can be created, and TearDown
        // undoes it only after the engines are gone.
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        ASSERT_TRUE(s_hParent != nullptr);
        m_pBrowser = CreateSystemPageEngine();
        // The tests need GetControl() and the other functions of the concrete class. The pointer
        // is only a view: m_pBrowser owns the object.
        m_pEngine = dynamic_cast<CSystemEngine*>(m_pBrowser.get());
        ASSERT_NE(nullptr, m_pEngine) << "the factory function makes the system engine";
        // Set before Create so that an event raised during creation is already attributed to the
        // right browser.
        m_sink.pTop = m_pEngine;
        ASSERT_TRUE(m_pEngine->Create(s_hParent, kViewChildId, kRect, &m_sink, &m_host));
        // Comes last, so each test starts with an empty request list whatever earlier ones loaded.
        s_pServer->ClearRequests();
    }

    void TearDown() override
    {
        // Both engines must release their COM objects before OleUninitialize. m_second is a member
        // whose destructor would run only after TearDown, so it is destroyed here explicitly.
        m_pBrowser.reset();
        m_second.Destroy();
        ::OleUninitialize();
        EXPECT_TRUE(ChildWindows(s_hParent).empty()) << "every engine took its window with it";
    }

    static std::string Url(const std::string& path) { return s_pServer->Url(path); }

    // The requests the server got for a path (query excluded).
    static std::vector<CTestHttpRequest> RequestsFor(const std::string& path)
    {
        std::vector<CTestHttpRequest> found;
        for (const CTestHttpRequest& r : s_pServer->Requests()) {
            // Cuts the path at the question mark, so /plain.html?stop=1 counts as /plain.html.
            // Without a query find() gives npos and the whole path is compared.
            if (r.path.substr(0, r.path.find('?')) == path)
                found.push_back(r);
        }
        return found;
    }

    // The control's window is the host's only child, as the first test checks, so the first child
    // is enough. Gives null once either window is gone.
    HWND ControlWindow() const { return ::GetWindow(m_pEngine->GetWindow(), GW_CHILD); }

    CComRef<IDispatch> TopDispatch() const
    {
        // The control's own IDispatch, which is what the control passes as pDisp for its top-level
        // page. Events sent with it must be recognised as the engine's own and not as a frame's.
        return CComRef<IWebBrowser2>(m_pEngine->GetControl()).Query<IDispatch>();
    }

    // An event of the control, through the host window's event sink map;
    // args in parameter order.
    HRESULT Fire(HWND hHost, DISPID dispid, std::vector<VARIANT> args)
    {
        // FromHandlePermanent finds only windows that a living CWnd object is attached to, so a
        // host that is already gone ends in E_UNEXPECTED instead of in a temporary wrapper without
        // an event sink map.
        CWnd* pHost = CWnd::FromHandlePermanent(hHost);
        HWND hControl = ::GetWindow(hHost, GW_CHILD);
        if (!pHost || !hControl)
            return E_UNEXPECTED;
        // DISPPARAMS holds the arguments last to first. ProgressChange with 30 and 100 is
        // therefore passed as {100, 30}, and callers of Fire() can keep to the documented order.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS dp = {reversed.data(), nullptr, (UINT)reversed.size(), 0};
        HRESULT hr = E_FAIL;
        UINT uArgErr = 0;
        // The sink map is searched by the control's child window id and the event's id. An event
        // it has no entry for is reported as DISP_E_MEMBERNOTFOUND, so a test expecting S_OK also
        // proves that the entry exists.
        if (!pHost->OnEvent((UINT)::GetDlgCtrlID(hControl), dispid, &dp, &uArgErr, &hr))
            return DISP_E_MEMBERNOTFOUND;
        return hr;
    }
    HRESULT Fire(DISPID dispid, std::vector<VARIANT> args) { return Fire(m_pEngine->GetWindow(), dispid, args); }

    // BeforeNavigate2 as the control sends it: by-reference variants, cancel last.
    HRESULT FireBefore(HWND hHost, IDispatch* pDisp, const char* url, VARIANT_BOOL* pCancel)
    {
        // Post data and headers stay VT_EMPTY, which stands for a plain request without either.
        // The locals are passed by reference and only need to last for the Fire() call.
        VARIANT varUrl = m_args.Bstr(url), flags = CEventArgs::Long(0), target = m_args.Bstr(""), post, headers;
        ::VariantInit(&post);
        ::VariantInit(&headers);
        return Fire(hHost, DISPID_BEFORENAVIGATE2,
                    {CEventArgs::Dispatch(pDisp), CEventArgs::ByRef(VT_VARIANT, &varUrl),
                     CEventArgs::ByRef(VT_VARIANT, &flags), CEventArgs::ByRef(VT_VARIANT, &target),
                     CEventArgs::ByRef(VT_VARIANT, &post), CEventArgs::ByRef(VT_VARIANT, &headers),
                     CEventArgs::ByRef(VT_BOOL, pCancel)});
    }

    static CTestHttpServer* s_pServer;
    static HWND s_hParent;
    static const UINT kViewChildId = 100;
    static constexpr RECT kRect = {4, 6, 404, 306};

    // Owns the engine. m_pEngine points to the same object, so code that resets this one must not
    // use m_pEngine afterwards until it is set again.
    std::unique_ptr<IPageBrowser> m_pBrowser;
    CSystemEngine* m_pEngine = nullptr;
    // Exists in each test but has no window until a test calls Create on it; destroying it without
    // that is allowed.
    CSystemEngine m_second;
    CRecordingSink m_sink;
    CTestHost m_host;
    CEventArgs m_args;
};

CTestHttpServer* SystemEngineTest::s_pServer = nullptr;
HWND SystemEngineTest::s_hParent = nullptr;
// The tests bind kRect to const references, which needs a definition outside the class wherever
// static constexpr members are not implicitly inline.
constexpr RECT SystemEngineTest::kRect;

// ---- the window ------------------------------------------------------------------------

TEST_F(SystemEngineTest, HostsTheControlInAChildWindowOfItsOwnThatTheControlFills)
{
    HWND hHost = m_pEngine->GetWindow();
    ASSERT_TRUE(::IsWindow(hHost));
    EXPECT_EQ(s_hParent, ::GetParent(hHost));
    EXPECT_EQ((int)kViewChildId, ::GetDlgCtrlID(hHost));
    // Only the three wanted bits are compared, since Windows and the framework may set others.
    // WS_CLIPCHILDREN keeps the host from painting over the control.
    DWORD style = (DWORD)::GetWindowLongPtrA(hHost, GWL_STYLE);
    EXPECT_EQ((DWORD)(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), style & (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
    EXPECT_TRUE(SameRect(kRect, WindowRectInParent(hHost)));
    EXPECT_EQ(m_pEngine, m_pEngine->GetApplication());

    ASSERT_NE(nullptr, m_pEngine->GetControl());
    std::vector<HWND> children = ChildWindows(hHost);
    ASSERT_EQ(1u, children.size()) << "the control's window, and nothing else";
    RECT rcClient;
    ::GetClientRect(hHost, &rcClient);
    // The control must cover the host's whole client area, so its position in the host equals the
    // client rectangle, which starts at 0, 0.
    EXPECT_TRUE(SameRect(rcClient, WindowRectInParent(children[0])));

    struct Case {
        RECT rect;
    } cases[] = {{{10, 20, 310, 220}}, {{0, 0, 620, 440}}, {{5, 5, 6, 6}}};
    // Moves to another place, then to a larger and finally to a 1 x 1 rectangle. Each step checks
    // the host, the control's window and the width the control itself reports, because a window
    // can be resized without its control being told.
    for (const Case& c : cases) {
        m_pEngine->MoveWindow(c.rect);
        EXPECT_TRUE(SameRect(c.rect, WindowRectInParent(hHost)));
        ::GetClientRect(hHost, &rcClient);
        EXPECT_TRUE(SameRect(rcClient, WindowRectInParent(ControlWindow()))) << "the control follows its host";
        EXPECT_EQ(c.rect.right - c.rect.left, m_pEngine->GetWidth()) << "the control was told its new size";
    }

    // A created engine is not created again, and a bad parent makes nothing.
    EXPECT_FALSE(m_pEngine->Create(s_hParent, 7, kRect, &m_sink, &m_host));
    // The refused second Create must leave the existing window alone; it may not replace it or
    // change its handle.
    EXPECT_EQ(hHost, m_pEngine->GetWindow());
    EXPECT_FALSE(m_second.Create(nullptr, 7, kRect, &m_sink, &m_host));
    EXPECT_EQ(nullptr, m_second.GetWindow());
    // Counts the children of the shared parent to show that neither failed Create left a stray
    // window.
    EXPECT_EQ(1u, ChildWindows(s_hParent).size());
}

TEST_F(SystemEngineTest, FocusGoesToTheControl)
{
    m_pEngine->Focus();
    HWND hFocus = ::GetFocus();
    HWND hControl = ControlWindow();
    // Two missing windows are equal too: each must exist first.
    ASSERT_NE(nullptr, hControl);
    ASSERT_NE(nullptr, hFocus);
    // The control may pass the focus on to a window nested inside it, so a descendant counts as
    // well.
    EXPECT_TRUE(hFocus == hControl || ::IsChild(hControl, hFocus));
}

// ---- navigation ------------------------------------------------------------------------

TEST_F(SystemEngineTest, BeforeNavigate2CarriesTheRequestAndItsCancelStopsIt)
{
    // The server answers both paths, including the one to be cancelled. A missing request there is
    // then due to the cancel and not to a missing page.
    CTestHttpResponse page;
    page.body = "<html><body>posted</body></html>";
    s_pServer->SetResponse("/form-target", page);
    s_pServer->SetResponse("/cancelled", page);

    struct Case {
        const char* name;
        const char* path;
        std::string post;  // empty: none
        const char* headers;
        bool bCancel;
    } cases[] = {
        {"plain GET", "/form-target", "", nullptr, false},
        {"post data with a zero byte, and a header", "/form-target", std::string("a=1&b=\0x", 8),
         "X-Korvalo-Test: yes\r\nContent-Type: application/x-www-form-urlencoded\r\n", false},
        {"cancelled in the sink", "/cancelled", "q=2", nullptr, true},
    };
    for (const Case& c : cases) {
        m_sink.log.clear();
        s_pServer->ClearRequests();
        // The position in the table makes each address unique: ?case=0, ?case=1, ?case=2. Two
        // cases use the same path, and late events of one cannot be taken for those of the next.
        std::string url = Url(c.path) + "?case=" + std::to_string(&c - cases);
        // Cancels only the address under test, so other navigations the control may start are not
        // affected.
        m_sink.cancel = [&](const std::string& u) { return c.bCancel && u == url; };
        // No post data is passed as a null pointer with length 0, not as a pointer to an empty
        // string, since the null is what makes the request a GET.
        const BYTE* pPost = c.post.empty() ? nullptr : (const BYTE*)c.post.data();
        ASSERT_HRESULT_SUCCEEDED(
            m_pEngine->Navigate2(url.c_str(), 0, nullptr, pPost, (DWORD)c.post.size(), c.headers))
            << c.name;
        ASSERT_TRUE(PumpUntil([&] { return !m_sink.NavigationOf(url).empty(); }, 5000)) << c.name;
        EXPECT_EQ("Before " + url, m_sink.NavigationOf(url)[0]) << c.name;
        // Wine's control hands on the right number of bytes but not the bytes
        // themselves; what crosses the sink is checked with the control's own
        // argument layout below.
        EXPECT_EQ(c.post.size(), m_sink.lastPost.size()) << c.name;
        // The sink must see the absence of post data as a null pointer too, not as an empty
        // buffer.
        EXPECT_EQ(c.post.empty(), m_sink.bLastPostNull) << c.name;
        EXPECT_EQ(std::string(c.headers ? c.headers : ""), m_sink.lastHeaders) << c.name;

        if (c.bCancel) {
            // That something does not happen can only be shown by waiting: the control gets 1.5
            // seconds to send the request in spite of the cancel.
            PumpFor(1500);
            EXPECT_TRUE(RequestsFor(c.path).empty()) << c.name << ": the cancel reached the control";
            // The whole list is compared, so a Complete event after the cancelled Before would
            // fail as well.
            EXPECT_EQ(std::vector<std::string>{"Before " + url}, m_sink.NavigationOf(url)) << c.name;
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return !RequestsFor(c.path).empty(); }, 5000)) << c.name;
        CTestHttpRequest request = RequestsFor(c.path)[0];
        // Navigate2 is not told the method; it follows from whether post data was given.
        EXPECT_EQ(c.post.empty() ? "GET" : "POST", request.method) << c.name;
        // The second case posts 8 bytes with a zero at position 6. Equality here shows that the
        // length was used all the way to the server and the data not cut at the zero.
        EXPECT_EQ(c.post, request.body) << c.name;
        if (c.headers) {
            EXPECT_EQ("yes", request.headers["x-korvalo-test"]) << c.name;
        }
        EXPECT_EQ(url, Text(m_pEngine->GetLocationURL())) << c.name;
    }
}

TEST_F(SystemEngineTest, StopEndsTheLoadAndTheEngineNavigatesOn)
{
    // Two queries on one page keep the events and the address of the second load apart from those
    // of the stopped one.
    std::string first = Url("/plain.html?stop=1"), second = Url("/plain.html?stop=2");
    ASSERT_HRESULT_SUCCEEDED(m_pEngine->Navigate2(first.c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_HRESULT_SUCCEEDED(m_pEngine->Stop());
    // Checked without handling messages in between: Stop itself must leave the engine idle.
    EXPECT_FALSE(m_pEngine->GetBusy());
    ASSERT_HRESULT_SUCCEEDED(m_pEngine->Navigate2(second.c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return !m_sink.NavigationOf(second).empty(); }, 5000));
    // An event for the second address is not enough, the engine must also report it as its current
    // location, so the earlier Stop has not blocked it.
    EXPECT_TRUE(PumpUntil([&] { return Text(m_pEngine->GetLocationURL()) == second; }, 5000));
}

// ---- the control's events --------------------------------------------------------------

TEST_F(SystemEngineTest, ControlEventsReachTheSinkInTheProgramsTerms)
{
    CComRef<IDispatch> pTop = TopDispatch();
    ASSERT_TRUE(pTop);
    VARIANT url = m_args.Bstr("http://127.0.0.1/caf\xe9");
    // One row per event: the id, the arguments in documented order and the single line the sink
    // should log. The title literals are split after \xab because a hex escape runs on through
    // following hex digits and would swallow the 1.
    struct Case {
        const char* name;
        DISPID dispid;
        std::vector<VARIANT> args;
        std::string logged;
    } cases[] = {
        {"status text", DISPID_STATUSTEXTCHANGE, {m_args.Bstr("Done")}, "Status Done"},
        {"progress with maximum", DISPID_PROGRESSCHANGE, {CEventArgs::Long(30), CEventArgs::Long(100)},
         "Progress 30/100"},
        {"end of a load", DISPID_PROGRESSCHANGE, {CEventArgs::Long(-1), CEventArgs::Long(0)}, "Progress -1/0"},
        {"back enabled", DISPID_COMMANDSTATECHANGE, {CEventArgs::Long(CSC_NAVIGATEBACK), CEventArgs::Bool(true)},
         "State 2 on"},
        {"forward disabled", DISPID_COMMANDSTATECHANGE,
         {CEventArgs::Long(CSC_NAVIGATEFORWARD), CEventArgs::Bool(false)}, "State 1 off"},
        {"title in the system code page", DISPID_TITLECHANGE, {m_args.Bstr("Caf\xe9 \xab" "1\xbb")},
         "Title Caf\xe9 \xab" "1\xbb"},
        {"top navigation complete", DISPID_NAVIGATECOMPLETE2,
         {CEventArgs::Dispatch(pTop.Get()), CEventArgs::ByRef(VT_VARIANT, &url)}, "Complete http://127.0.0.1/caf\xe9"},
        {"top document complete", DISPID_DOCUMENTCOMPLETE,
         {CEventArgs::Dispatch(pTop.Get()), CEventArgs::ByRef(VT_VARIANT, &url)},
         "DocumentComplete http://127.0.0.1/caf\xe9"},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the comparison below covers the full log: an event must
        // give exactly one line, and with the top dispatch no " [frame]" mark.
        m_sink.log.clear();
        EXPECT_EQ(S_OK, Fire(c.dispid, c.args)) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.logged}, m_sink.log) << c.name;
    }
}

TEST_F(SystemEngineTest, BeforeNavigate2ArgumentsAndCancelCrossBothWays)
{
    CComRef<IDispatch> pTop = TopDispatch();
    // Each argument has a value that would be noticed if it were lost or swapped. The post data
    // has a zero byte in the middle: 5 bytes as an array, but only 3 if read as a C string.
    VARIANT url = m_args.Bstr("http://127.0.0.1/post?x=1"), flags = CEventArgs::Long(navNoHistory),
            target = m_args.Bstr("right"), post = m_args.Bytes(std::string("k=v\0w", 5)),
            headers = m_args.Bstr("Content-Type: text/plain\r\n");
    struct Case {
        const char* name;
        bool bCancelBySink;
        // The value the control passes in and the one it must find afterwards. The third case
        // starts with cancel set and a sink that says nothing, so the engine has to hand the
        // incoming value to the sink and not reset it.
        VARIANT_BOOL cancelIn;
        VARIANT_BOOL cancelOut;
    } cases[] = {
        {"the sink cancels", true, VARIANT_FALSE, VARIANT_TRUE},
        {"the sink lets it go", false, VARIANT_FALSE, VARIANT_FALSE},
        {"the control's cancel stands unless the sink changes it", false, VARIANT_TRUE, VARIANT_TRUE},
    };
    for (const Case& c : cases) {
        m_sink.log.clear();
        m_sink.cancel = [&](const std::string&) { return c.bCancelBySink; };
        // A new variable for each case, since the event handler writes through the reference and
        // the result must not carry over.
        VARIANT_BOOL cancel = c.cancelIn;
        EXPECT_EQ(S_OK, Fire(DISPID_BEFORENAVIGATE2,
                             {CEventArgs::Dispatch(pTop.Get()), CEventArgs::ByRef(VT_VARIANT, &url),
                              CEventArgs::ByRef(VT_VARIANT, &flags), CEventArgs::ByRef(VT_VARIANT, &target),
                              CEventArgs::ByRef(VT_VARIANT, &post), CEventArgs::ByRef(VT_VARIANT, &headers),
                              CEventArgs::ByRef(VT_BOOL, &cancel)}))
            << c.name;
        EXPECT_EQ(std::vector<std::string>{"Before http://127.0.0.1/post?x=1"}, m_sink.log) << c.name;
        EXPECT_EQ((DWORD)navNoHistory, m_sink.lastFlags) << c.name;
        EXPECT_EQ("right", m_sink.lastTarget) << c.name;
        EXPECT_EQ(std::string("k=v\0w", 5), m_sink.lastPost) << c.name;
        EXPECT_EQ("Content-Type: text/plain\r\n", m_sink.lastHeaders) << c.name;
        // cancel was passed by reference, so this is what the control would read after the event
        // returns.
        EXPECT_EQ(c.cancelOut, cancel) << c.name;
    }
}

TEST_F(SystemEngineTest, EachFrameIsOneBrowserObjectWhileItsPageLives)
{
    CComRef<IDispatch> pTop = TopDispatch();
    // Two objects with different identities stand for two frames of one page. Their reference
    // counts show when the engine takes hold of them and when it lets go.
    CFakeDispatch left, right;
    VARIANT url = m_args.Bstr("http://127.0.0.1/frame.html");
    // Sends one event and returns the browser object the engine named for it, which the sink
    // stored last.
    auto complete = [&](DISPID dispid, IDispatch* pDisp) {
        EXPECT_EQ(S_OK, Fire(dispid, {CEventArgs::Dispatch(pDisp), CEventArgs::ByRef(VT_VARIANT, &url)}));
        return m_sink.disps.back();
    };

    // A completed navigation of the top browser starts a page; frames reported after it belong to
    // that page.
    complete(DISPID_NAVIGATECOMPLETE2, pTop.Get());
    IPageBrowser* pLeft = complete(DISPID_NAVIGATECOMPLETE2, &left);
    IPageBrowser* pRight = complete(DISPID_NAVIGATECOMPLETE2, &right);
    // The second event for the same dispatch must give the same object, so the program can
    // recognise a frame by comparing pointers.
    EXPECT_EQ(pLeft, complete(DISPID_DOCUMENTCOMPLETE, &left)) << "one frame, one object";
    EXPECT_EQ(pRight, complete(DISPID_DOCUMENTCOMPLETE, &right));
    EXPECT_EQ(m_pEngine, complete(DISPID_DOCUMENTCOMPLETE, pTop.Get()));
    ASSERT_NE(nullptr, pLeft);
    EXPECT_NE(m_pEngine, pLeft);
    EXPECT_NE(pLeft, pRight);
    EXPECT_EQ(m_pEngine, pLeft->GetApplication()) << "a frame's application is the top browser";
    EXPECT_EQ(nullptr, pLeft->GetWindow());
    EXPECT_GT(left.m_nRef, 1) << "the frame is held while the page lives";

    // The next top document ends the page and lets go of its frames.
    complete(DISPID_NAVIGATECOMPLETE2, pTop.Get());
    // Back at 1 means that only the test's own reference is left. pLeft and pRight belong to the
    // ended page and are not used from here on.
    EXPECT_EQ(1, left.m_nRef);
    EXPECT_EQ(1, right.m_nRef);

    // Registers a frame again so that Destroy has something to release. This is the second way a
    // page can end, next to a new top document.
    complete(DISPID_NAVIGATECOMPLETE2, &left);
    EXPECT_GT(left.m_nRef, 1);
    m_pEngine->Destroy();
    EXPECT_EQ(1, left.m_nRef) << "Destroy lets go of the frames";
}

TEST_F(SystemEngineTest, NewWindow2HandsTheControlAnotherSystemBrowser)
{
    RECT rc = {0, 0, 100, 100};
    ASSERT_TRUE(m_second.Create(s_hParent, 101, rc, nullptr, nullptr));
    // COM objects are compared through their IUnknown, the one interface whose pointer is the same
    // whichever interface one starts from.
    CComRef<IUnknown> pSecondControl = ComIdentity(m_second.GetControl());
    CBuiltinEngine builtin;  // not created: only its type matters

    // What the sink answers and what the control should get back. A browser is handed over only if
    // it is a system engine and the sink did not cancel. The last row turns an unusable browser
    // into a cancel although the sink itself left cancel at FALSE.
    struct Case {
        const char* name;
        IPageBrowser* pAnswer;
        BOOL bCancelBySink;
        bool bHandedBack;
        VARIANT_BOOL cancelOut;
    } cases[] = {
        {"no answer: the control decides", nullptr, FALSE, false, VARIANT_FALSE},
        {"dropped", nullptr, TRUE, false, VARIANT_TRUE},
        {"another system browser", &m_second, FALSE, true, VARIANT_FALSE},
        {"another system browser, but cancelled", &m_second, TRUE, false, VARIANT_TRUE},
        {"a browser the control cannot use is dropped", &builtin, FALSE, false, VARIANT_TRUE},
    };
    for (const Case& c : cases) {
        m_sink.log.clear();
        m_sink.newWindow = [&](IPageBrowser** ppDisp, BOOL* pbCancel) {
            *ppDisp = c.pAnswer;
            *pbCancel = c.bCancelBySink;
        };
        IDispatch* pDisp = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // Taken anew for each case and including the test's own reference, so the checks below
        // look at differences and not at absolute counts.
        ULONG nBefore = RefCount(pSecondControl.Get());
        EXPECT_EQ(S_OK, Fire(DISPID_NEWWINDOW2,
                             {CEventArgs::ByRef(VT_DISPATCH, &pDisp), CEventArgs::ByRef(VT_BOOL, &cancel)}))
            << c.name;
        EXPECT_EQ(std::vector<std::string>{"NewWindow"}, m_sink.log) << c.name << ": the sink starts at (NULL, FALSE)";
        EXPECT_EQ(c.cancelOut, cancel) << c.name;
        EXPECT_EQ(c.bHandedBack, pDisp != nullptr) << c.name;
        if (pDisp) {
            EXPECT_EQ(pSecondControl.Get(), ComIdentity(pDisp).Get()) << c.name;
            VARIANT_BOOL registered = VARIANT_FALSE;
            // The other browser must be registered by the time it is handed over. The flag is read
            // from its control, not from the engine's own records.
            m_second.GetControl()->get_RegisterAsBrowser(&registered);
            EXPECT_EQ(VARIANT_TRUE, registered) << c.name;
            // The out parameter passes one reference to the caller. The Release below plays the
            // control's part and returns it, after which the count must be the old one again.
            EXPECT_EQ(nBefore + 1, RefCount(pSecondControl.Get())) << c.name << ": one reference, the control's";
            pDisp->Release();
        }
        EXPECT_EQ(nBefore, RefCount(pSecondControl.Get())) << c.name;
    }
}

// ---- the travel log --------------------------------------------------------------------------

int g_nLiveEntries = 0;

// One history entry, created on the heap by the fake log and deleted by its last Release. The
// constructor and destructor keep g_nLiveEntries up to date, so a forgotten Release shows as a
// count above 0.
class CFakeTravelEntry : public ITravelLogEntry {
public:
    CFakeTravelEntry(int nOffset, const wchar_t* pszTitle, const wchar_t* pszUrl)
        : m_nOffset(nOffset), m_pszTitle(pszTitle), m_pszUrl(pszUrl)
    {
        g_nLiveEntries++;
    }
    virtual ~CFakeTravelEntry() { g_nLiveEntries--; }
    // Lets TravelTo tell which entry it was given: -1 is one step back, 1 one step forward.
    int m_nOffset;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(ITravelLogEntry)))
            return E_NOINTERFACE;
        *ppv = static_cast<ITravelLogEntry*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is copied first because m_nRef no longer exists after delete this.
        LONG n = --m_nRef;
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    STDMETHOD(GetTitle)(LPWSTR* ppsz) override { return Copy(m_pszTitle, ppsz); }
    STDMETHOD(GetURL)(LPWSTR* ppsz) override { return Copy(m_pszUrl, ppsz); }

private:
    static HRESULT Copy(const wchar_t* psz, LPWSTR* ppsz)
    {
        // The terminator is included and wide characters are counted in bytes: "Ahead" takes (5 +
        // 1) * 2 = 12. The memory comes from the COM task allocator, since the receiver frees it
        // with CoTaskMemFree.
        size_t n = (wcslen(psz) + 1) * sizeof(wchar_t);
        *ppsz = (LPWSTR)::CoTaskMemAlloc(n);
        memcpy(*ppsz, psz, n);
        return S_OK;
    }
    // The first reference belongs to whoever receives the entry from GetRelativeEntry, so no
    // further AddRef is made there.
    LONG m_nRef = 1;
    // Title and address are not copied; they must outlive the entry. The tests pass string
    // literals, which always do.
    const wchar_t* m_pszTitle;
    const wchar_t* m_pszUrl;
};

// The control's travel log: its entries by offset from the current one.
class CFakeTravelLog : public ITravelLogStg {
public:
    struct Entry {
        const wchar_t* title;
        const wchar_t* url;
    };
    std::vector<Entry> back, fore;  // nearest first
    std::vector<int> travelled;     // offsets of the entries TravelTo got
    // Lives on the test's stack and is never deleted by Release; the test reads the count at the
    // end.
    LONG m_nRef = 1;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(ITravelLogStg)))
            return E_NOINTERFACE;
        *ppv = static_cast<ITravelLogStg*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override { return (ULONG)--m_nRef; }
    STDMETHOD(CreateEntry)(LPCWSTR, LPCWSTR, ITravelLogEntry*, WINBOOL, ITravelLogEntry**) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(TravelTo)(ITravelLogEntry* pEntry) override
    {
        // The cast is valid only for entries that this log made itself through GetRelativeEntry.
        travelled.push_back(static_cast<CFakeTravelEntry*>(pEntry)->m_nOffset);
        return S_OK;
    }
    STDMETHOD(EnumEntries)(TLENUMF, IEnumTravelLogEntry**) override { return E_NOTIMPL; }
    STDMETHOD(FindEntries)(TLENUMF, LPCWSTR, IEnumTravelLogEntry**) override { return E_NOTIMPL; }
    STDMETHOD(GetCount)(TLENUMF flags, DWORD* pc) override
    {
        *pc = (DWORD)(((flags & TLEF_RELATIVE_BACK) ? back.size() : 0) +
                      ((flags & TLEF_RELATIVE_FORE) ? fore.size() : 0));
        return S_OK;
    }
    STDMETHOD(RemoveEntry)(ITravelLogEntry*) override { return E_NOTIMPL; }
    STDMETHOD(GetRelativeEntry)(int iOffset, ITravelLogEntry** ppEntry) override
    {
        *ppEntry = nullptr;
        const std::vector<Entry>& side = iOffset < 0 ? back : fore;
        // Turns an offset into an index: -1 and 1 become 0, -2 becomes 1. Offset 0 would wrap
        // round to the largest size_t, but the next line refuses it, along with offsets beyond the
        // end of the list.
        size_t i = (size_t)(iOffset < 0 ? -iOffset : iOffset) - 1;
        if (iOffset == 0 || i >= side.size())
            return E_INVALIDARG;
        *ppEntry = new CFakeTravelEntry(iOffset, side[i].title, side[i].url);
        return S_OK;
    }
};

TEST(SystemTravelLog, EntriesNearestFirstAndTravelByOffset)
{
    CFakeTravelLog log;
    log.back = {{L"Two back", L"http://127.0.0.1/b1"}, {L"", L"http://127.0.0.1/b2"}};
    log.fore = {{L"Ahead", L"http://127.0.0.1/f1"}};
    {
        // The inner block ends the wrapper's life before the log's reference count is checked.
        PagePtr<IPageTravelLog> pLog = MakeSystemTravelLog(&log);
        ASSERT_NE(nullptr, pLog);
        EXPECT_EQ(2, pLog->GetCount(TLEF_RELATIVE_BACK));
        EXPECT_EQ(1, pLog->GetCount(TLEF_RELATIVE_FORE));

        // Index 0 is the nearest entry in the given direction. The rows also cover one past the
        // end in both directions, a negative index and flags without a direction, which must be
        // answered with FALSE. An empty title is valid and still counts as found.
        struct Case {
            DWORD flags;
            long index;
            BOOL bFound;
            const char* title;
            const char* url;
        } cases[] = {
            {TLEF_RELATIVE_BACK, 0, TRUE, "Two back", "http://127.0.0.1/b1"},
            {TLEF_RELATIVE_BACK, 1, TRUE, "", "http://127.0.0.1/b2"},
            {TLEF_RELATIVE_BACK, 2, FALSE, "", ""},
            {TLEF_RELATIVE_FORE, 0, TRUE, "Ahead", "http://127.0.0.1/f1"},
            {TLEF_RELATIVE_FORE, 1, FALSE, "", ""},
            {TLEF_RELATIVE_FORE, -1, FALSE, "", ""},
            {0, 0, FALSE, "", ""},  // no direction
        };
        for (const Case& c : cases) {
            // Starting with a text of their own makes sure that an empty result was really
            // written, as for the entry with no title.
            CString title = "untouched", url = "untouched";
            EXPECT_EQ(c.bFound, pLog->GetEntry(c.flags, c.index, &title, &url)) << c.flags << " " << c.index;
            if (c.bFound) {
                EXPECT_EQ(c.title, Text(title)) << c.flags << " " << c.index;
                EXPECT_EQ(c.url, Text(url)) << c.flags << " " << c.index;
            }
        }

        EXPECT_HRESULT_SUCCEEDED(pLog->TravelTo(-2));
        EXPECT_HRESULT_SUCCEEDED(pLog->TravelTo(1));
        // There is one entry ahead, so offset 3 has no target. The call has to fail and leave
        // travelled unchanged, as the next check shows.
        EXPECT_HRESULT_FAILED(pLog->TravelTo(3));
        EXPECT_EQ((std::vector<int>{-2, 1}), log.travelled);
        // Covers entries fetched for reading as well as those fetched for travelling.
        EXPECT_EQ(0, g_nLiveEntries) << "every entry was given back";
    }
    EXPECT_EQ(1, log.m_nRef) << "the log was given back with its object";
    EXPECT_EQ(nullptr, MakeSystemTravelLog(nullptr));
}

// ---- the download-control flags -----------------------------------------------------------

// Wine's control never asks (its HTML library is off here); the question is
// asked as the control asks it, through its client site's ambient properties.
TEST_F(SystemEngineTest, DownloadControlFlagsAnswerTheControlsAmbientQuestion)
{
    // Goes the way the control goes: from its IOleObject to the client site it was given, and from
    // there to the IDispatch that answers ambient properties.
    CComRef<IOleObject> pObject = CComRef<IWebBrowser2>(m_pEngine->GetControl()).Query<IOleObject>();
    ASSERT_TRUE(pObject);
    CComRef<IOleClientSite> pSite;
    ASSERT_HRESULT_SUCCEEDED(pObject->GetClientSite(pSite.Receive()));
    CComRef<IDispatch> pAmbient = pSite.Query<IDispatch>();
    ASSERT_TRUE(pAmbient);
    auto ask = [&](DISPID dispid, VARIANT* pvar) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        ::VariantInit(pvar);
        // A property read with no arguments. The VARIANT is initialised first, so a refused
        // question leaves it VT_EMPTY and it can be cleared in either case.
        return pAmbient->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, pvar, nullptr,
                                nullptr);
    };

    struct Case {
        const char* name;
        BOOL bAnswer;
        DWORD dwFlags;
        // When the host gives no answer the property must look as if it did not exist; an S_OK
        // with 0 would instead be taken as a set of flags.
        HRESULT hr;
    } cases[] = {
        {"no images", TRUE, DLCTL_NO_SCRIPTS | DLCTL_VIDEOS, S_OK},
        {"the usual set", TRUE, DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS, S_OK},
        {"no answer: the control's defaults stand", FALSE, 0, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases) {
        m_host.nAsked = 0;
        m_host.bAnswer = c.bAnswer;
        m_host.dwFlags = c.dwFlags;
        VARIANT var;
        EXPECT_EQ(c.hr, ask(DISPID_AMBIENT_DLCONTROL, &var)) << c.name;
        // Exactly one question per request: the answer may not be remembered, since the host can
        // change its flags between loads.
        EXPECT_EQ(1, m_host.nAsked) << c.name << ": asked again each time";
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(VT_I4, var.vt) << c.name;
            // The flags travel as a signed VT_I4, so the DWORD is cast to long before comparing.
            EXPECT_EQ((long)c.dwFlags, var.lVal) << c.name;
        }
        ::VariantClear(&var);
    }

    // Other ambient properties keep the framework's answers.
    m_host.nAsked = 0;
    // User mode stands for the properties not handled by the engine itself. A zero count shows
    // that the host was not troubled with it.
    VARIANT var;
    EXPECT_EQ(S_OK, ask(DISPID_AMBIENT_USERMODE, &var));
    EXPECT_EQ(VT_BOOL, var.vt);
    EXPECT_EQ(VARIANT_TRUE, var.boolVal);
    EXPECT_EQ(0, m_host.nAsked) << "only the download flags go to the host";
}

// ---- the document ------------------------------------------------------------------------

TEST_F(SystemEngineTest, WithoutADocumentTheModelAnswersNothing)
{
    // Wine's control never gets a document here.
    std::string url = Url("/plain.html?nodoc=1");
    ASSERT_HRESULT_SUCCEEDED(m_pEngine->Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr));
    // The result is not checked: this only gives the navigation time to get going, so the document
    // is asked for after a load was started and not merely before one.
    PumpUntil([&] { return Text(m_pEngine->GetLocationURL()) == url; }, 5000);
    EXPECT_EQ(nullptr, m_pEngine->GetDocument());
    EXPECT_EQ(nullptr, MakeSystemDocument(nullptr));
    // Answers only IUnknown and IDispatch, so the query for a document interface fails and no
    // wrapper may be made.
    CFakeDispatch notAnHtmlDocument;
    EXPECT_EQ(nullptr, MakeSystemDocument(&notAnHtmlDocument));
    EXPECT_EQ(1, notAnHtmlDocument.m_nRef) << "nothing kept of it";
    EXPECT_EQ(nullptr, MakeSystemElement(nullptr));
}

#if defined(_WIN64)
// Stands for an object of any interface: past IUnknown every method answers
// one HRESULT and leaves its out parameters alone. One function may stand for
// methods of any signature only where the caller clears the stack (x64).
class CAnyObject {
    static const size_t kSlots = 400;  // more than the largest HTML interface has
    // Points into the object itself, at m_slots. A copy would still use the first object's table,
    // which is why copying is ruled out below.
    void** m_pVtbl;                    // first: where a COM caller looks for the methods
    void* m_slots[kSlots];
    // What the slots filled with Answer return. With E_FAIL the object stands for calls that fail,
    // with S_OK for calls that succeed without delivering anything.
    HRESULT m_hr;

public:
    explicit CAnyObject(HRESULT hr) : m_pVtbl(m_slots), m_hr(hr)
    {
        // The first three slots are QueryInterface, AddRef and Release in COM's fixed order. They
        // must work properly, since the reference checks depend on them.
        m_slots[0] = reinterpret_cast<void*>(&QueryInterface);
        m_slots[1] = reinterpret_cast<void*>(&AddRef);
        m_slots[2] = reinterpret_cast<void*>(&Release);
        for (size_t i = 3; i < kSlots; i++)
            m_slots[i] = reinterpret_cast<void*>(&Answer);
    }
    CAnyObject(const CAnyObject&) = delete;
    CAnyObject& operator=(const CAnyObject&) = delete;

    // Only changes the type of the pointer and adds no reference; the caller passes it on as a
    // borrowed pointer.
    template <class I>
    I* As()
    {
        return reinterpret_cast<I*>(this);
    }
    // IHTMLInputElement::get_type (its slot 8) answers this type.
    void SetInputType(const wchar_t* pszType)
    {
        m_pszType = pszType;
        // Slots 0 to 2 are IUnknown and 3 to 6 IDispatch, so 8 is the second method of the
        // interface itself. The change applies to slot 8 of whichever interface the object is used
        // as.
        m_slots[8] = reinterpret_cast<void*>(&InputType);
    }
    LONG m_nRef = 1;

private:
    // Says yes to each interface and always gives the same address. Two queries can therefore be
    // compared by pointer, and the added reference has to be released like a real one.
    static HRESULT STDMETHODCALLTYPE QueryInterface(CAnyObject* pThis, REFIID, void** ppv)
    {
        *ppv = pThis;
        pThis->m_nRef++;
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE AddRef(CAnyObject* pThis) { return (ULONG)++pThis->m_nRef; }
    static ULONG STDMETHODCALLTYPE Release(CAnyObject* pThis) { return (ULONG)--pThis->m_nRef; }
    // Declares only the object pointer and ignores further arguments. Out parameters stay as the
    // caller set them, so a caller that reads one without initialising it would get garbage.
    static HRESULT STDMETHODCALLTYPE Answer(CAnyObject* pThis) { return pThis->m_hr; }
    // Allocates a new string for each call, which the caller owns and has to free.
    static HRESULT STDMETHODCALLTYPE InputType(CAnyObject* pThis, BSTR* pbstr)
    {
        *pbstr = ::SysAllocString(pThis->m_pszType);
        return S_OK;
    }
    const wchar_t* m_pszType = nullptr;
};

// Only inputs a user types into are text fields: a focused button must not
// count as one (Ctrl+Left would stay in the page), nor take a form value.
TEST(SystemDocumentModel, AnInputIsATextFieldAnOptionButtonOrNoFormControlByItsType)
{
    // Marks the types for which no form element may be returned at all. The table has RADIO in
    // capitals, so the type must be compared without regard to case.
    const int kNone = -1;
    struct Case {
        const wchar_t* type;
        int kind;
    } cases[] = {
        {L"text", IPageFormElement::TextInput},     {L"password", IPageFormElement::TextInput},
        {L"search", IPageFormElement::TextInput},   {L"checkbox", IPageFormElement::OptionButton},
        {L"RADIO", IPageFormElement::OptionButton}, {L"submit", kNone},
        {L"button", kNone},                         {L"reset", kNone},
        {L"image", kNone},                          {L"file", kNone},
        {L"hidden", kNone},
    };
    for (const Case& c : cases) {
        // Narrows the type character by character for the failure messages, which is enough
        // because the names are plain ASCII.
        std::string type(c.type, c.type + wcslen(c.type));
        CAnyObject object(S_OK);
        object.SetInputType(c.type);
        {
            // The wrappers live in this inner block so that they are released before the reference
            // count is checked below it.
            PagePtr<IPageElement> pElement = MakeSystemElement(object.As<IHTMLElement>());
            ASSERT_NE(nullptr, pElement) << type;
            PagePtr<IPageFormElement> pControl = pElement->GetFormElement();
            if (c.kind == kNone) {
                EXPECT_EQ(nullptr, pControl) << type;
            } else {
                ASSERT_NE(nullptr, pControl) << type;
                EXPECT_EQ(c.kind, pControl->GetKind()) << type;
            }
        }
        EXPECT_EQ(1, object.m_nRef) << type << ": every reference was given back";
    }
}

// Failures and empty answers (S_OK without a result) give NULL, "", FALSE
// and keep no reference.
TEST(SystemDocumentModel, CallsThatGiveNothingAnswerNothingAndKeepNothing)
{
    // Both runs expect nearly the same results: a success code alone must not be trusted when no
    // object or string came with it.
    for (HRESULT hr : {E_FAIL, S_OK}) {
        // The second object differs from the first only by its address, which is what the
        // comparison of elements is tested with.
        CAnyObject object(hr), other(hr);
        {
            PagePtr<IPageDocument> pDoc = MakeSystemDocument(object.As<IDispatch>());
            ASSERT_NE(nullptr, pDoc) << hr;
            EXPECT_EQ("", Text(pDoc->GetTitle())) << hr;
            EXPECT_EQ("", Text(pDoc->GetURL())) << hr;
            EXPECT_EQ("", Text(pDoc->GetCharset())) << hr;
            EXPECT_EQ("", Text(pDoc->GetProtocol())) << hr;
            EXPECT_EQ(nullptr, pDoc->GetBody()) << hr;
            EXPECT_EQ(nullptr, pDoc->GetActiveElement()) << hr;
            EXPECT_EQ(nullptr, pDoc->ElementFromPoint(5, 5)) << hr;
            EXPECT_EQ(nullptr, pDoc->GetLinks()) << hr;
            EXPECT_EQ(nullptr, pDoc->GetImages()) << hr;
            EXPECT_EQ(nullptr, pDoc->GetAll()) << hr;
            EXPECT_EQ(nullptr, pDoc->GetSelection()) << hr;
            EXPECT_EQ(nullptr, pDoc->GetParentWindow()) << hr;
            // Save, Exec and OnAmbientPropertyChange pass the object's HRESULT through unchanged,
            // so here the expected value differs between the two runs.
            EXPECT_EQ(hr, pDoc->Save("C:\\page.htm")) << hr;
            EXPECT_EQ(hr, pDoc->Exec(&CGID_IWebBrowser, HTMLID_FIND, 0, nullptr, nullptr)) << hr;
            EXPECT_EQ(hr, pDoc->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL)) << hr;

            PagePtr<IPageElement> pElement = MakeSystemElement(object.As<IHTMLElement>());
            ASSERT_NE(nullptr, pElement) << hr;
            EXPECT_EQ("", Text(pElement->GetTagName())) << hr;
            EXPECT_EQ("", Text(pElement->GetInnerText())) << hr;
            EXPECT_EQ(nullptr, pElement->GetParentElement()) << hr;
            EXPECT_EQ("", Text(pElement->GetAttribute("href"))) << hr;
            EXPECT_EQ("", Text(pElement->GetHref())) << hr;
            EXPECT_EQ("", Text(pElement->GetSrc())) << hr;
            EXPECT_EQ("", Text(pElement->GetBackground())) << hr;
            EXPECT_EQ("", Text(pElement->GetBgColor())) << hr;
            EXPECT_EQ(nullptr, pElement->CreateTextRange()) << hr;
            // Two separate wrappers around one object must be the same element, so the objects
            // behind them are compared and not the wrappers. The temporary wrapper lasts until the
            // end of the statement and then gives its reference back.
            EXPECT_TRUE(pElement->IsSameElement(MakeSystemElement(object.As<IHTMLElement>()).get())) << hr;
            EXPECT_FALSE(pElement->IsSameElement(MakeSystemElement(other.As<IHTMLElement>()).get())) << hr;
            EXPECT_FALSE(pElement->IsSameElement(nullptr)) << hr;

            // It answers every interface, so it counts as an input of no type.
            PagePtr<IPageFormElement> pControl = pElement->GetFormElement();
            ASSERT_NE(nullptr, pControl) << hr;
            EXPECT_EQ(IPageFormElement::TextInput, pControl->GetKind()) << hr;
            EXPECT_EQ("", Text(pControl->GetValue())) << hr;
            EXPECT_FALSE(pControl->GetChecked()) << hr;
            EXPECT_EQ(-1, pControl->GetSelectedIndex()) << hr;
            // The object itself only ever answers E_FAIL or S_OK here, so E_NOTIMPL must come from
            // the wrapper: a text input has no selected index to set.
            EXPECT_EQ(E_NOTIMPL, pControl->SetSelectedIndex(0)) << hr;
            EXPECT_EQ(nullptr, pControl->GetForm()) << hr;
        }
        // Each query and wrapper above took references, and failed calls must not have skipped the
        // release of any.
        EXPECT_EQ(1, object.m_nRef) << hr << ": every reference was given back";
        EXPECT_EQ(1, other.m_nRef) << hr;
    }
}
#endif

// ---- the end ---------------------------------------------------------------------------------

TEST_F(SystemEngineTest, DestroyClosesTheControlAndTheWindowAndMayComeTwice)
{
    HWND hHost = m_pEngine->GetWindow();
    IWebBrowser2* pControl = m_pEngine->GetControl();
    ASSERT_NE(nullptr, pControl);
    pControl->AddRef();  // shows whether the engine let go of everything else

    m_pEngine->Destroy();
    EXPECT_FALSE(::IsWindow(hHost));
    // The engine object itself lives on, since m_pBrowser still owns it; only its window and
    // control are gone, and the getters must say so with null.
    EXPECT_EQ(nullptr, m_pEngine->GetWindow());
    EXPECT_EQ(nullptr, m_pEngine->GetControl());
    // Release returning 0 means that neither the engine nor its host still holds the control.
    EXPECT_EQ(0u, pControl->Release()) << "ours was the last reference";
    // A second Destroy finds nothing to close and must return quietly. The fixture's TearDown
    // relies on this too, when it deletes an engine that a test has already destroyed.
    m_pEngine->Destroy();

    // What is left answers nothing and breaks nothing.
    EXPECT_EQ(E_UNEXPECTED, m_pEngine->Navigate2("about:blank", 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(E_UNEXPECTED, m_pEngine->Stop());
    EXPECT_EQ("", Text(m_pEngine->GetLocationURL()));
    EXPECT_FALSE(m_pEngine->GetBusy());
    EXPECT_EQ(nullptr, m_pEngine->GetDocument());
    EXPECT_EQ(nullptr, m_pEngine->GetTravelLog());
    // F5 is a key the control would handle as refresh. Without a control the message must be left
    // to the program, hence FALSE.
    MSG msg = {nullptr, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_FALSE(m_pEngine->TranslateAccelerator(&msg));
    // Focus and MoveWindow have no result to compare; the test is that they return and that no
    // window appears.
    m_pEngine->Focus();
    m_pEngine->MoveWindow(kRect);
    EXPECT_TRUE(ChildWindows(s_hParent).empty());
}

TEST_F(SystemEngineTest, AParentThatGoesTakesTheEngineWindowWithIt)
{
    // A parent of its own inside the shared one, so that destroying it leaves the suite's window
    // in place.
    HWND hParent = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, s_hParent, nullptr,
                                     nullptr, nullptr);
    RECT rc = {0, 0, 200, 200};
    ASSERT_TRUE(m_second.Create(hParent, 5, rc, &m_sink, &m_host));
    HWND hHost = m_second.GetWindow();
    IWebBrowser2* pControl = m_second.GetControl();
    // Keeps the control alive past the destruction, so that the final Release can report whether
    // any other reference is left.
    pControl->AddRef();
    ::DestroyWindow(hParent);
    EXPECT_FALSE(::IsWindow(hHost));
    // Windows destroys child windows together with their parent. Nobody called Destroy here, so
    // the engine must have noticed the loss of its window by itself.
    EXPECT_EQ(nullptr, m_second.GetWindow());
    EXPECT_EQ(0u, pControl->Release());
    m_second.Destroy();
}

// A page script that closes its window makes the control destroy its own
// window. The host goes after it, so that the view holding the host hears of
// it as of any engine window that goes.
TEST_F(SystemEngineTest, AControlWhoseWindowGoesTakesTheHostWithIt)
{
    HWND hHost = m_pEngine->GetWindow();
    IWebBrowser2* pControl = m_pEngine->GetControl();
    ASSERT_NE(nullptr, pControl);
    pControl->AddRef();
    ::DestroyWindow(ControlWindow());
    // The host may go at a later message and not within DestroyWindow, so messages are handled
    // until it is gone.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hHost); }, 5000));
    EXPECT_EQ(nullptr, m_pEngine->GetWindow());
    EXPECT_EQ(nullptr, m_pEngine->GetControl());
    EXPECT_EQ(0u, pControl->Release()) << "the control was let go";
    // Calling Destroy after the engine has already lost window and control must do no harm.
    m_pEngine->Destroy();
}

TEST_F(SystemEngineTest, DestroyFromInsideBeforeNavigate2)
{
    struct Case {
        const char* name;
        // Deleting is the harder case: after the event returns, the engine's own function
        // continues on the stack while its object no longer exists, so it may not touch its
        // members.
        bool bDelete;  // the program deletes the engine there, not only destroys it
    } cases[] = {{"destroyed", false}, {"deleted", true}};
    for (const Case& c : cases) {
        // Each round ends without an engine, so the second one makes its own in the same way as
        // SetUp. The first round uses the one SetUp made.
        if (!m_pBrowser) {
            m_pBrowser = CreateSystemPageEngine();
            m_pEngine = dynamic_cast<CSystemEngine*>(m_pBrowser.get());
            m_sink.pTop = m_pEngine;
            ASSERT_TRUE(m_pEngine->Create(s_hParent, kViewChildId, kRect, &m_sink, &m_host));
        }
        // Handle and control are noted before the engine goes, because afterwards m_pEngine may be
        // null and could not be asked.
        HWND hHost = m_pEngine->GetWindow();
        IWebBrowser2* pControl = m_pEngine->GetControl();
        pControl->AddRef();
        m_sink.log.clear();
        s_pServer->ClearRequests();
        m_sink.onBefore = [&] {
            if (c.bDelete) {
                m_pBrowser.reset();
                // Cleared together with the owner so that nothing below uses the deleted engine by
                // mistake.
                m_pEngine = nullptr;
            } else {
                m_pEngine->Destroy();
            }
        };
        std::string url = Url("/plain.html?destroy=") + c.name;
        // The control raises BeforeNavigate2 inside Navigate2: the engine goes inside its own call.
        m_pEngine->Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr);
        // The hook refers to this round's case and engine, so it must not run for an event that
        // arrives later.
        m_sink.onBefore = nullptr;
        // Exactly one line: the navigation was announced, and nothing after the engine's end was
        // passed on to the program.
        EXPECT_EQ(std::vector<std::string>{"Before " + url}, m_sink.log) << c.name;
        if (!c.bDelete) {
            EXPECT_EQ(nullptr, m_pEngine->GetWindow()) << c.name;
        }

        // The control is still inside its call: its window goes at the next
        // message, hidden until then, and the host stops whatever it still starts.
        ASSERT_TRUE(::IsWindow(hHost)) << c.name;
        EXPECT_FALSE(::IsWindowVisible(hHost)) << c.name;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // Sent straight to the host window, which still exists although the engine is destroyed or
        // even deleted. The event must be handled without the engine, answered with a cancel, and
        // kept from the sink, as the log check below confirms.
        EXPECT_EQ(S_OK, FireBefore(hHost, nullptr, "http://127.0.0.1/later", &cancel)) << c.name;
        EXPECT_EQ(VARIANT_TRUE, cancel) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hHost); }, 5000)) << c.name;
        // Allows a little more time after the window has gone, so that late events or requests
        // would still be seen by the checks that follow.
        PumpFor(200);
        EXPECT_EQ(std::vector<std::string>{"Before " + url}, m_sink.log)
            << c.name << ": nothing more reached the program";
        EXPECT_TRUE(RequestsFor("/plain.html").empty()) << c.name << ": a page that is gone loads nothing";
        // The host's own reference must be gone as well, not only the engine's, so this comes
        // after the host window has been destroyed.
        EXPECT_EQ(0u, pControl->Release()) << c.name << ": the control was let go";
        // Deletes the engine that was only destroyed in the first round, which makes the next
        // round create a new one. After the second round it is already empty.
        m_pBrowser.reset();
    }
}

}  // namespace
