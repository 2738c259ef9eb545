// The page objects: the external object as a page's script calls it on the
// built-in engine, the control site's answers to the page control, and the
// page and tab drop targets driven by in-process drops of our own data.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/CustomOccManager.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "pages/CustomControlSite.h"
#include "pages/ExternalDispatch.h"
#include "pages/PageDropTarget.h"
#include "pages/TabDropTarget.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/DropData.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Performance-counter readings the tests set: a frequency of 1000 makes
// the counter milliseconds.
LARGE_INTEGER g_liNow = {};
// Serves as CPellbrookView::s_pfnNow in the timing tests. It returns g_liNow unchanged, so the
// clock stands still until a test writes a new reading, and the length of a drag is exactly the
// difference the test chose.
LARGE_INTEGER TestNow()
{
    return g_liNow;
}
LARGE_INTEGER TestFrequency()
{
    LARGE_INTEGER li;
    li.QuadPart = 1000;
    return li;
}

// The mouse messages the page drop target sends the view, seen by a hook
// so that the view itself stays as it is.
std::vector<std::pair<UINT, LPARAM>> g_seenInView;
// The hook sees the messages of the whole thread, so this handle narrows them to one view. Set it
// before the hook is installed.
HWND g_hSpiedView = nullptr;
// A WH_CALLWNDPROC hook sees a message that is sent, before the window procedure gets it, and does
// not see posted ones. What lands in g_seenInView was therefore delivered during the drop target's
// own call, with no message loop running.
LRESULT CALLBACK SpyOnView(int nCode, WPARAM wParam, LPARAM lParam)
{
    auto* p = reinterpret_cast<CWPSTRUCT*>(lParam);
    // The code test comes first: lParam is only read as a CWPSTRUCT when nCode is HC_ACTION.
    if (nCode == HC_ACTION && p->hwnd == g_hSpiedView && (p->message == WM_MOUSEMOVE || p->message == WM_RBUTTONUP))
        g_seenInView.push_back({p->message, p->lParam});
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// Drops at once, where the cursor stands.
class CDropAtOnce : public IDropSource {
public:
    // Hands out the pointer without counting, because the object lives on a test's stack and has
    // to outlast the drag whatever the counts say.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
            *ppv = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed answers 2 and 1 keep a caller from ever seeing a count of zero. Nothing is deleted
    // here.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Drops only after GiveFeedback has run. The system's drag loop gives feedback once it has
    // asked the target under the cursor for its effect, so a drop before that could end the drag
    // without a target having been entered.
    STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override
    {
        if (m_nFeedback > 0)
            return DRAGDROP_S_DROP;
        // Keeps the test from hanging when feedback does not come: queries 1 to 100 go on and the
        // 101st cancels, which makes DoDragDrop return something other than DRAGDROP_S_DROP.
        return ++m_nQueries > 100 ? DRAGDROP_S_CANCEL : S_OK;
    }
    STDMETHODIMP GiveFeedback(DWORD) override
    {
        m_nFeedback++;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    int m_nFeedback = 0;
    int m_nQueries = 0;
};

} // namespace

// The fixture lends its own external object and drop target to the program through theApp, and
// puts the globals and clock functions that its tests change back afterwards. Both objects are
// plain members, so the program must not hold them beyond TearDown.
class PageObjectsTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // Set before a test opens its page, so that the page meets these two objects and the tests
        // can compare addresses and read reference counts on them.
        theApp.m_pExternalDispatch = &m_external;
        theApp.m_pDropTarget = &m_dropTarget;
        m_bSilent = g_bSilent;
        m_pfnNow = CPellbrookView::s_pfnNow;
        m_pfnFrequency = CPellbrookView::s_pfnFrequency;
    }
    void TearDown() override
    {
        // The base class tears down first, while theApp still points at living objects, so a page
        // it closes can still let go of them. Only then are the pointers cleared, since the
        // members die with the fixture.
        PageTestSuite::TearDown();
        theApp.m_pExternalDispatch = nullptr;
        theApp.m_pDropTarget = nullptr;
        g_bSilent = m_bSilent;
        // Both flags count as unsaved changes of the proxy list. They are cleared here so that a
        // value left by a failed case does not reach the next test.
        g_bProxyListChanged = FALSE;
        m_pMain->m_bSaveSettingsPending = FALSE;
        CPellbrookView::s_pfnNow = m_pfnNow;
        CPellbrookView::s_pfnFrequency = m_pfnFrequency;
        m_pMain->ResetHooks();
    }

    // The start page, loaded and in front.
    CPellbrookView* OpenStartPage()
    {
        std::string url = Url("/start.html");
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        // A null result stands for no frame, no view or a page that did not load, so callers have
        // to assert on it before they use the view.
        if (!pFrame || !pFrame->m_pView)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        return WaitLoaded(pView, url) ? pView : nullptr;
    }

    // Runs a script in the page; FALSE when it did not run to its end.
    static BOOL RunScript(CPellbrookView* pView, const std::string& code)
    {
        // Also FALSE when the page has no document or no window. ExecScript's result is what tells
        // a script that ran through from one that stopped on an error.
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : nullptr;
        return pWindow && SUCCEEDED(pWindow->ExecScript(code.c_str(), "javascript"));
    }

    // Scripts hand their results back through document.title, which this reads. Without a document
    // the text is empty.
    static std::string Title(CPellbrookView* pView)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetTitle()) : std::string();
    }

    CExternalDispatch m_external;
    CPageDropTarget m_dropTarget;
    BOOL m_bSilent = FALSE;
    LARGE_INTEGER (*m_pfnNow)() = nullptr;
    LARGE_INTEGER (*m_pfnFrequency)() = nullptr;
};

// ---- the external object -------------------------------------------------------------------

TEST_F(PageObjectsTest, ScriptsReachTheExternalObjectAndWrongArgumentsAreRefused)
{
    // Each row runs one script in the page and compares the complete list of calls that reached
    // the frame. An empty list therefore means the external object stopped the call itself.
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    // Command names come from the frame's menu.
    HMENU hMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    // Kept because the frame must get its own menu back before the loaded one is destroyed at the
    // end.
    HMENU hOldMenu = m_pMain->m_hMenuDefault;
    m_pMain->m_hMenuDefault = hMenu;
    const std::string blank = std::to_string(ID_FILE_NEW_BLANK);

    // bConfirm is the frame's answer to the pbExec question. FALSE leaves "Confirm n" alone, TRUE
    // lets "Command n" follow. bProxyFlags is false in every row: passing an addProxy call on must
    // not mark the proxy list as changed.
    struct Case {
        std::string script;
        BOOL bConfirm;
        std::vector<std::string> calls;
        bool bProxyFlags;
    };
    // With one argument addFavorite uses the address as the title too, and a number such as 12
    // becomes text, while null and objects are refused. For addProxy the last argument 1 reaches
    // the frame as 0 and 3 as 1, while 0 or a missing argument is refused. A type of 70000 is
    // refused rather than cut down to 16 bits.
    const Case cases[] = {
        {"external.addFavorite('http://a.example/', 'A page')", FALSE, {"Favorite http://a.example/|A page"}, false},
        {"external.ADDFAVORITE('http://a.example/')", FALSE, {"Favorite http://a.example/|http://a.example/"}, false},
        {"external.addFavorite(12, 'Number')", FALSE, {"Favorite 12|Number"}, false},
        {"external.addFavorite(window, 'An object')", FALSE, {}, false},
        {"external.addFavorite(null, 'Null')", FALSE, {}, false},
        {"external.addFavorite('http://a/', document.body)", FALSE, {}, false},
        {"external.addFavorite('a', 'b', 'c')", FALSE, {}, false},
        // The change flags are the frame's, set only after the user's yes.
        {"external.addProxy('Web', '10.0.0.1:80', 3, 1)", FALSE, {"Proxy Web|10.0.0.1:80|3|0"}, false},
        {"external.addProxy('Tr', '10.0.0.2:80', 2, 3)", FALSE, {"Proxy Tr|10.0.0.2:80|2|1"}, false},
        {"external.addProxy('Web', '10.0.0.1:80', 3)", FALSE, {}, false},
        {"external.addProxy('Web', '10.0.0.1:80', 3, 0)", FALSE, {}, false},
        {"external.addProxy('Web', '10.0.0.1:80', 70000, 1)", FALSE, {}, false},
        {"external.addProxy('Web', '10.0.0.1:80', window, 1)", FALSE, {}, false},
        {"external.addProxy('Web', '10.0.0.1:80', 3, 'one')", FALSE, {}, false},
        {("external.pbExec(" + blank + ")").c_str(), FALSE, {"Confirm " + blank}, false},
        {("external.pbExec(" + blank + ")").c_str(), TRUE, {"Confirm " + blank, "Command " + blank}, false},
        {("external.pbExec('" + blank + "')").c_str(), TRUE, {"Confirm " + blank, "Command " + blank}, false},
        // Not the low word of a named command: a high word or no name at all.
        {("external.pbExec(" + std::to_string(0x10000 + ID_FILE_NEW_BLANK) + ")").c_str(), TRUE, {}, false},
        {"external.pbExec(12345)", TRUE, {}, false},
        {"external.pbExec(0)", TRUE, {}, false},
        {"external.pbExec(-1)", TRUE, {}, false},
        {"external.pbExec(window)", TRUE, {}, false},
        {"external.pbExec()", TRUE, {}, false},
    };
    for (const Case& c : cases) {
        m_pMain->ResetHooks();
        // Set after ResetHooks, so that the reset cannot undo the row's answer.
        m_pMain->m_bConfirmCommand = c.bConfirm;
        g_bProxyListChanged = FALSE;
        m_pMain->m_bSaveSettingsPending = FALSE;
        // TRUE is expected in the refused rows too: wrong arguments have no effect, but they must
        // not raise an error that would stop the page's script.
        EXPECT_TRUE(RunScript(pView, c.script)) << c.script;
        EXPECT_EQ(m_pMain->m_pageCalls, c.calls) << c.script;
        EXPECT_EQ(g_bProxyListChanged != FALSE, c.bProxyFlags) << c.script;
        EXPECT_EQ(m_pMain->m_bSaveSettingsPending != FALSE, c.bProxyFlags) << c.script;
    }
    // The frame drops the handle first, so it does not hold a destroyed menu.
    m_pMain->m_hMenuDefault = hOldMenu;
    ::DestroyMenu(hMenu);
}

TEST_F(PageObjectsTest, TheAdQuestionIsAskedInLowerCaseAsTheContentFilterAsks)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    m_pMain->m_arrUrlFilter.RemoveAll();
    m_pMain->m_arrUrlFilter.Add("*/Banner/*");
    // The test writes to the filter array directly, so it marks the list dirty itself before
    // compiling. The same three steps at the end leave an empty compiled filter behind.
    m_pMain->m_bUrlFilterDirty = TRUE;
    m_pMain->CompileUrlFilters();
    // One expression collects four answers in the title. The two good calls give the words true
    // and false. The calls with an object and with no argument leave the result empty, which
    // script sees as undefined.
    EXPECT_TRUE(RunScript(pView, "document.title = external.pbIsAdContent('http://X.example/BANNER/1.gif') + ' ' + "
                                 "external.pbIsAdContent('http://x.example/other/1.gif') + ' ' + "
                                 "typeof external.pbIsAdContent(window) + ' ' + typeof external.pbIsAdContent()"));
    EXPECT_EQ(Title(pView), "true false undefined undefined");
    m_pMain->m_arrUrlFilter.RemoveAll();
    m_pMain->m_bUrlFilterDirty = TRUE;
    m_pMain->CompileUrlFilters();
}

// Only addFavorite is found whatever its case. The other three names have to match exactly, so
// "PbExec" is unknown although "pbExec" is not.
TEST_F(PageObjectsTest, NamesAreMatchedAsTheirTableSaysAndOnlyIDispatchIsHandedOut)
{
    struct Case {
        const wchar_t* name;
        DISPID dispid;
    };
    const Case cases[] = {
        {L"addFavorite", DISPID_ADDFAVORITE}, {L"AddFavorite", DISPID_ADDFAVORITE},
        {L"addProxy", DISPID_ADDPROXY},       {L"AddProxy", DISPID_UNKNOWN},
        {L"pbExec", DISPID_PBEXEC},           {L"PbExec", DISPID_UNKNOWN},
        {L"pbIsAdContent", DISPID_PBISADCONTENT}, {L"pbisadcontent", DISPID_UNKNOWN},
    };
    for (const Case& c : cases) {
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        // Starts at 0 and not at DISPID_UNKNOWN, so a row that expects an unknown name also proves
        // that the call wrote the answer.
        DISPID dispid = 0;
        HRESULT hr = m_external.GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid);
        EXPECT_EQ(dispid, c.dispid);
        EXPECT_EQ(hr, c.dispid == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
    }
    // One unknown name fails the whole call, yet each slot is still filled: the known name keeps
    // its id and the other gets DISPID_UNKNOWN.
    LPOLESTR two[] = {const_cast<LPOLESTR>(L"pbExec"), const_cast<LPOLESTR>(L"nothing")};
    DISPID ids[2] = {};
    EXPECT_EQ(m_external.GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_PBEXEC);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    // Starts out non-null, so the null after the refused request must have been written by
    // QueryInterface. Even IID_IUnknown is refused here.
    void* p = &m_external;
    EXPECT_EQ(m_external.QueryInterface(IID_IUnknown, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m_external.QueryInterface(IID_IDispatch, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDispatch*>(&m_external));
    // Gives back the reference from the successful QueryInterface. The count falls to 0 and the
    // object stays, since it is a member of the fixture.
    EXPECT_EQ(m_external.Release(), 0u) << "the count only serves the pages";
}

TEST_F(PageObjectsTest, ScriptErrorsOnlyShowInTheStatusBarWhilePagesRunSilently)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    // The script fails in both rounds. Only the status text depends on g_bSilent, whose old value
    // TearDown puts back.
    for (BOOL bSilent : {TRUE, FALSE}) {
        m_pMain->ResetHooks();
        g_bSilent = bSilent;
        EXPECT_FALSE(RunScript(pView, "noSuchFunction()"));
        std::vector<std::string> expected;
        if (bSilent)
            expected.push_back("Status Script Error!");
        EXPECT_EQ(m_pMain->m_pageCalls, expected) << "silent " << bSilent;
    }
}

// ---- the control site ------------------------------------------------------------------------

TEST_F(PageObjectsTest, TheProgramsSiteAnswersThePageControlsHostQuestions)
{
    // Builds the container and the site through the program's own manager, without loading the
    // system control, and then asks the site the questions that control would ask.
    CCustomOccManager manager;
    COleControlContainer* pCont = manager.CreateContainer(m_pMain);
    COleControlSite* pSite = manager.CreateSite(pCont);
    ASSERT_TRUE(pSite->IsKindOf(RUNTIME_CLASS(CCustomControlSite)));

    // The control finds the handlers by asking its client site.
    IOleClientSite* pClient = nullptr;
    ASSERT_EQ(pSite->ExternalQueryInterface(&IID_IOleClientSite, (void**)&pClient), S_OK);
    IDocHostUIHandler* pHandler = nullptr;
    IOleCommandTarget* pTarget = nullptr;
    ASSERT_EQ(pClient->QueryInterface(IID_IDocHostUIHandler, (void**)&pHandler), S_OK);
    ASSERT_EQ(pClient->QueryInterface(IID_IOleCommandTarget, (void**)&pTarget), S_OK);
    IOleInPlaceSite* pInPlace = nullptr;
    // The request goes in through the UI handler and comes out with an interface of the base site,
    // so the added handlers answer for the site as a whole.
    EXPECT_EQ(pHandler->QueryInterface(IID_IOleInPlaceSite, (void**)&pInPlace), S_OK) << "the base site's parts stay";
    if (pInPlace)
        pInPlace->Release();

    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    // A value other than 0, so that the later check for 0 shows that GetHostInfo writes this
    // field, while cbSize has to come back as it was.
    info.dwDoubleClick = 7;
    EXPECT_EQ(pHandler->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x44000u);
    EXPECT_EQ(info.dwDoubleClick, 0u);
    EXPECT_EQ(info.cbSize, sizeof(info));

    IDispatch* pExternal = nullptr;
    EXPECT_EQ(pHandler->GetExternal(&pExternal), S_OK);
    EXPECT_EQ(pExternal, static_cast<IDispatch*>(&m_external));
    // The count rises from 0 to 1: GetExternal hands out a counted reference, and the caller has
    // to release it.
    EXPECT_EQ(m_external.m_nRef, 1);
    IDropTarget* pDrop = nullptr;
    EXPECT_EQ(pHandler->GetDropTarget(nullptr, &pDrop), S_OK);
    EXPECT_EQ(pDrop, static_cast<IDropTarget*>(&m_dropTarget));
    // With no drop target in theApp the answer is E_NOTIMPL and the out pointer is cleared. That
    // overwrites pDrop, which still stood for a counted reference from the call before.
    theApp.m_pDropTarget = nullptr;
    EXPECT_EQ(pHandler->GetDropTarget(nullptr, &pDrop), E_NOTIMPL);
    EXPECT_EQ(pDrop, nullptr) << "without the program's target the page keeps its own";

    // In this run of calls E_NOTIMPL leaves the matter to the control, and the three calls about
    // its user interface get S_OK. TranslateAccelerator answers S_FALSE, which tells the control
    // to handle the key itself.
    EXPECT_EQ(pHandler->ShowContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(pHandler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(pHandler->HideUI(), S_OK);
    EXPECT_EQ(pHandler->UpdateUI(), S_OK);
    EXPECT_EQ(pHandler->EnableModeless(TRUE), E_NOTIMPL);
    EXPECT_EQ(pHandler->OnDocWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(pHandler->OnFrameWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(pHandler->ResizeBorder(nullptr, nullptr, TRUE), E_NOTIMPL);
    MSG msg = {};
    EXPECT_EQ(pHandler->TranslateAccelerator(&msg, nullptr, 0), S_FALSE);
    EXPECT_EQ(pHandler->TranslateUrl(0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(pHandler->FilterDataObject(nullptr, nullptr), E_NOTIMPL);

    // The command target: script errors and messages of the document host only.
    const GUID cgidDocHost = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
    // vtOut is the type the output must have afterwards. VT_BOOL goes with a handled script error,
    // where VARIANT_TRUE lets the page go on running scripts. VT_EMPTY means a refused command
    // left the output alone.
    struct Case {
        const GUID* group;
        DWORD id;
        BOOL bSilent;
        HRESULT hr;
        VARTYPE vtOut;
        const char* status;
    };
    const Case cases[] = {
        {&cgidDocHost, 40, TRUE, S_OK, VT_BOOL, "Status Script Error!"},
        {&cgidDocHost, 40, FALSE, OLECMDERR_E_NOTSUPPORTED, VT_EMPTY, nullptr},
        {&CGID_IWebBrowser, 40, TRUE, OLECMDERR_E_NOTSUPPORTED, VT_EMPTY, nullptr},
        {nullptr, 40, TRUE, OLECMDERR_E_NOTSUPPORTED, VT_EMPTY, nullptr},
        {&cgidDocHost, 39, TRUE, OLECMDERR_E_NOTSUPPORTED, VT_EMPTY, nullptr},
        // A message whose text cannot be read (no document) is the control's to show.
        {&cgidDocHost, 41, TRUE, OLECMDERR_E_NOTSUPPORTED, VT_EMPTY, nullptr},
    };
    for (const Case& c : cases) {
        m_pMain->ResetHooks();
        g_bSilent = c.bSilent;
        VARIANT in, out;
        ::VariantInit(&in);
        ::VariantInit(&out);
        EXPECT_EQ(pTarget->Exec(c.group, c.id, 0, &in, &out), c.hr) << c.id;
        EXPECT_EQ(out.vt, c.vtOut) << c.id;
        if (out.vt == VT_BOOL) {
            EXPECT_EQ(out.boolVal, VARIANT_TRUE);
        }
        std::vector<std::string> status;
        if (c.status)
            status.push_back(c.status);
        EXPECT_EQ(m_pMain->m_pageCalls, status) << c.id;
    }
    // The command id that Exec handles is still not announced by QueryStatus, even for the right
    // group.
    OLECMD cmd = {40, 0};
    EXPECT_EQ(pTarget->QueryStatus(&cgidDocHost, 1, &cmd, nullptr), OLECMDERR_E_NOTSUPPORTED);

    pExternal->Release();
    pDrop = nullptr;
    // Released on the member directly, because pDrop no longer points to it. This balances the
    // first GetDropTarget call.
    m_dropTarget.Release();
    pTarget->Release();
    pHandler->Release();
    pClient->Release();
    // The site goes before the container it was created in.
    pSite->ExternalRelease();
    pCont->ExternalRelease();
}

// ---- the page drop target --------------------------------------------------------------------

TEST_F(PageObjectsTest, ADropInAPageRunsTheActionOfItsKindAndDirection)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    // Drop receives a data object and a screen point but no view, so the test makes sure that the
    // opened page is the active one.
    ASSERT_EQ(GetActivePageView(), pView);
    CPellbrookView::s_pfnNow = TestNow;
    CPellbrookView::s_pfnFrequency = TestFrequency;

    // The press comes to the view as the page's child window reports it.
    const CPoint ptPress(200, 150);
    // The base time of all rows: each drop happens msLater ticks after this press.
    g_liNow.QuadPart = 1000000;
    // WM_PARENTNOTIFY carries the button message in the low word of wParam and the point in client
    // coordinates. The view stores that point as the start of the drag, and directions are
    // measured from it.
    pView->SendMessage(WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(ptPress.x, ptPress.y));
    ASSERT_EQ(m_pMain->m_ptLastClick, ptPress);

    // Each kind of data has its own code per direction, and they differ enough to show which one
    // was picked. In the rows below code 1 leads to the collector, and code 0 does nothing for a
    // link.
    m_pMain->m_nLinkRight = 3, m_pMain->m_nLinkLeft = 2, m_pMain->m_nLinkDown = 1, m_pMain->m_nLinkUp = 0;
    m_pMain->m_nTextRight = 5, m_pMain->m_nTextLeft = 2, m_pMain->m_nTextDown = 1, m_pMain->m_nTextUp = 0;
    m_pMain->m_nImgRight = 1, m_pMain->m_nImgLeft = 2, m_pMain->m_nImgDown = 4, m_pMain->m_nImgUp = 0;

    struct Case {
        const char* what;
        std::string text, file, shortcut;
        DWORD effect;
        int dx, dy;
        int msLater;
        HRESULT hr;
        std::vector<std::string> calls;
    };
    const std::string notDropped = "Status Not droped image or image not shown!";
    // The larger distance decides: (40, 5) is right, so a link gets code 3. No movement and the
    // exact diagonal (-30, -30) count as right too, which gives an image code 1. After 3500 ms a
    // link opens as text with code 3, although both left codes are 2, and after 4000 ms an image
    // goes to the collector instead of using code 4.
    const Case cases[] = {
        {"link right", "http://l.example/", "", "Link Title.url", DROPEFFECT_LINK, 40, 5, 500, S_OK,
         {"DragLink 3 http://l.example/|Link Title"}},
        {"link left", "http://l.example/", "", "", DROPEFFECT_LINK, -40, 5, 500, S_OK, {"DragLink 2 http://l.example/|"}},
        {"link down to the collector", "http://l.example/", "", "", DROPEFFECT_LINK, 5, 40, 500, S_OK,
         {"Collector " + std::to_string(DROPEFFECT_LINK)}},
        {"link up: code 0", "http://l.example/", "", "", DROPEFFECT_LINK, 5, -40, 500, S_OK, {}},
        {"long link drag opens as text", "http://l.example/", "", "", DROPEFFECT_LINK, -40, 5, 3500, S_OK,
         {"DragText 3 http://l.example/"}},
        {"text right", "some words", "", "", DROPEFFECT_COPY | DROPEFFECT_MOVE, 40, 0, 500, S_OK,
         {"DragText 5 some words"}},
        {"text down to the collector", "some words", "", "", DROPEFFECT_COPY, 0, 40, 500, S_OK,
         {"Collector " + std::to_string(DROPEFFECT_COPY)}},
        {"no movement counts as right", "some words", "", "", DROPEFFECT_COPY, 0, 0, 500, S_OK,
         {"DragText 5 some words"}},
        {"image dropped as a file, exact diagonal: right", "", "C:\\pic.gif", "", DROPEFFECT_COPY, -30, -30, 500,
         S_OK, {"Collector " + std::to_string(DROPEFFECT_COPY)}},
        {"image down", "", "C:\\pic.gif", "", DROPEFFECT_COPY, 3, 30, 500, S_OK, {"DragImage 4"}},
        {"image left: code 2 refuses", "", "C:\\pic.gif", "", DROPEFFECT_COPY, -30, 3, 500, E_INVALIDARG, {}},
        {"long image drag to the collector", "", "C:\\pic.gif", "", DROPEFFECT_COPY, 3, 30, 4000, S_OK,
         {"Collector " + std::to_string(DROPEFFECT_COPY)}},
        {"nothing readable", "", "", "", DROPEFFECT_COPY, 3, 30, 500, S_OK, {notDropped, "DragImage 4"}},
        {"every effect at once", "some words", "", "", DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, 40, 0,
         500, E_INVALIDARG, {}},
    };
    for (const Case& c : cases) {
        m_pMain->ResetHooks();
        // Emptied for each row, so a name left by the row before cannot pass for this one's.
        g_szDropFileName[0] = '\0';
        CDropData data(c.text, c.file, c.shortcut);
        g_liNow.QuadPart = 1000000 + c.msLater;
        CPoint pt(ptPress.x + c.dx, ptPress.y + c.dy);
        // Drop takes screen coordinates while the press was stored in client coordinates, so the
        // offset is added first and the sum converted.
        pView->ClientToScreen(&pt);
        DWORD dwEffect = c.effect;
        EXPECT_EQ(m_dropTarget.Drop(&data, 0, POINTL{pt.x, pt.y}, &dwEffect), c.hr) << c.what;
        EXPECT_EQ(m_pMain->m_pageCalls, c.calls) << c.what;
        // The file name is recorded only when the data holds no text. The image rows leave
        // "C:\pic.gif", the text and link rows leave it empty.
        EXPECT_EQ(std::string(g_szDropFileName), c.text.empty() ? c.file : std::string()) << c.what;
    }
}

TEST_F(PageObjectsTest, TheLongDragIsTimedFromThePressNotFromTheLastClick)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    CPellbrookView::s_pfnNow = TestNow;
    CPellbrookView::s_pfnFrequency = TestFrequency;
    BOOL bLinkInNewWindow = g_bLinkInNewWindow, bKillAutoWin = g_bKillAutoWin;
    // No click bookkeeping for the popup rules: the last left click stays old.
    g_bLinkInNewWindow = g_bKillAutoWin = FALSE;
    // A drag timed from this old click would seem to last about 9001 seconds. Timed from the press
    // it lasts 1 second.
    pView->m_liLastClick.QuadPart = 1;
    m_pMain->m_nTextRight = 5;

    for (UINT nButton : {(UINT)WM_LBUTTONDOWN, (UINT)WM_RBUTTONDOWN}) {
        m_pMain->ResetHooks();
        g_liNow.QuadPart = 9000000;
        pView->SendMessage(WM_PARENTNOTIFY, MAKEWPARAM(nButton, 0), MAKELPARAM(100, 100));
        ::ReleaseCapture();
        // 1000 ticks are one second. The point (160, 100) lies 60 to the right of the press at
        // (100, 100), so code 5 for text is expected with either button.
        g_liNow.QuadPart += 1000;
        CDropData data("words");
        CPoint pt(160, 100);
        pView->ClientToScreen(&pt);
        DWORD dwEffect = DROPEFFECT_COPY;
        EXPECT_EQ(m_dropTarget.Drop(&data, 0, POINTL{pt.x, pt.y}, &dwEffect), S_OK);
        EXPECT_EQ(m_pMain->m_pageCalls, std::vector<std::string>{"DragText 5 words"}) << nButton;
    }
    // TearDown does not restore these two globals, so the test does it.
    g_bLinkInNewWindow = bLinkInNewWindow;
    g_bKillAutoWin = bKillAutoWin;
}

TEST_F(PageObjectsTest, RightButtonDragsKeepTheGestureGoingInTheView)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    BOOL bDrag = m_pMain->m_bRMouseDrag, bGesture = m_pMain->m_bRMouseGesture;

    struct Case {
        BOOL bGestures;
        DWORD keys;
        const char* text;
        DWORD effectIn;
        DWORD effectOut;
    };
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const Case cases[] = {
        {TRUE, MK_RBUTTON, "", DROPEFFECT_COPY, DROPEFFECT_LINK},      // no text: the link cursor
        {TRUE, MK_RBUTTON, "text", DROPEFFECT_COPY, DROPEFFECT_NONE},  // text: no drop
        {TRUE, MK_LBUTTON, "", DROPEFFECT_COPY, DROPEFFECT_COPY},      // the left button: the page's drag
        {FALSE, MK_RBUTTON, "", DROPEFFECT_COPY, DROPEFFECT_COPY},     // gestures off
        {TRUE, MK_RBUTTON, "", all, all},                              // every effect: left alone
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a gesture begun in one row does not carry over into the
        // next.
        m_pMain->m_bRMouseDrag = FALSE;
        m_pMain->m_bRMouseGesture = c.bGestures;
        // A row without text carries a file instead, so the data is not empty and only the missing
        // text makes the difference.
        CDropData data(c.text, c.text[0] ? "" : "C:\\pic.gif");
        CPoint pt(50, 60);
        pView->ClientToScreen(&pt);
        DWORD dwEffect = c.effectIn;
        EXPECT_EQ(m_dropTarget.DragEnter(&data, c.keys, POINTL{pt.x, pt.y}, &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.effectOut) << c.keys << " " << c.text;
        // DragEnter has overwritten the effect, so it is set again. DragOver gets no data object,
        // so the target has to remember from DragEnter whether there was text.
        dwEffect = c.effectIn;
        EXPECT_EQ(m_dropTarget.DragOver(c.keys, POINTL{pt.x, pt.y}, &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.effectOut) << c.keys << " " << c.text;
        EXPECT_EQ(m_dropTarget.DragLeave(), S_OK);
    }

    // The moves reach the view while the drag loop holds the mouse.
    m_pMain->m_bRMouseGesture = TRUE;
    CDropData data("");
    CPoint pt(70, 80);
    pView->ClientToScreen(&pt);
    g_seenInView.clear();
    g_hSpiedView = pView->m_hWnd;
    // A hook for the current thread alone needs no module handle.
    HHOOK hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, SpyOnView, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hHook, nullptr);
    DWORD dwEffect = DROPEFFECT_COPY;
    m_dropTarget.DragEnter(&data, MK_RBUTTON, POINTL{pt.x, pt.y}, &dwEffect);
    m_dropTarget.DragOver(MK_RBUTTON, POINTL{pt.x, pt.y}, &dwEffect);
    m_dropTarget.DragLeave();
    ::UnhookWindowsHookEx(hHook);
    // Entering and then moving at the same point gives one WM_MOUSEMOVE, not two, and leaving adds
    // the WM_RBUTTONUP. The point arrives in the view's client coordinates, (70, 80) again.
    ASSERT_EQ(g_seenInView.size(), 2u);
    EXPECT_EQ(g_seenInView[0].first, (UINT)WM_MOUSEMOVE);
    EXPECT_EQ(g_seenInView[0].second, MAKELPARAM(70, 80));
    EXPECT_EQ(g_seenInView[1].first, (UINT)WM_RBUTTONUP) << "the gesture ends where the drag left";
    m_pMain->m_bRMouseDrag = bDrag;
    m_pMain->m_bRMouseGesture = bGesture;
}

TEST_F(PageObjectsTest, PagesRegisterTheProgramsDropTargetOnTheirEngine)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    m_pMain->m_nTextRight = 5;
    CPellbrookView::s_pfnNow = TestNow;
    CPellbrookView::s_pfnFrequency = TestFrequency;
    g_liNow.QuadPart = 5000;
    pView->SendMessage(WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(10, 10));
    // The system's drag loop finds the page's target under the cursor and drops there.
    CRect rcEngine;
    pView->m_wndBrowser.GetWindowRect(&rcEngine);
    CPoint pt = rcEngine.CenterPoint();
    CPoint ptClient = pt;
    pView->ScreenToClient(&ptClient);
    // Puts the start of the drag 60 pixels left of the drop point on the same row, so the drop
    // counts as right and uses code 5. The clock has not moved since the press, so it is no long
    // drag.
    m_pMain->m_ptLastClick = CPoint(ptClient.x - 60, ptClient.y);
    ::SetCursorPos(pt.x, pt.y);
    CDropData data("words");
    CDropAtOnce source;
    DWORD dwEffect = DROPEFFECT_NONE;
    m_pMain->ResetHooks();
    // Runs a real drag loop on this thread. It looks for the target by the actual cursor position,
    // which is why the cursor was moved to the middle of the engine's window.
    EXPECT_EQ(::DoDragDrop(&data, &source, DROPEFFECT_COPY, &dwEffect), DRAGDROP_S_DROP);
    EXPECT_EQ(m_pMain->m_pageCalls, std::vector<std::string>{"DragText 5 words"});
    // Closing the page lets go of the registration.
    CloseAllPages();
    // Registering a target for a window takes a reference. Zero shows that closing the page
    // revoked it, so the system holds no pointer to the fixture's member.
    EXPECT_EQ(m_dropTarget.m_nRef, 0);
}

// ---- the tab drop target ---------------------------------------------------------------------

TEST_F(PageObjectsTest, AnAddressDroppedOnATabLoadsThereAndOnTheBarInANewPage)
{
    CPellbrookView* pView = OpenStartPage();
    ASSERT_NE(pView, nullptr);
    CTabDropTarget target;
    // The target is a local object, so it has to be revoked at the end, before it goes out of
    // scope while the bar lives on.
    ASSERT_TRUE(target.Register(&m_pMain->m_wndTabBar));
    EXPECT_EQ(target.m_pTabCtrl, &m_pMain->m_wndTabBar);
    CRect rcTab;
    ASSERT_TRUE(m_pMain->m_wndTabBar.GetItemRect(0, &rcTab));
    BOOL bUseAlias = m_pMain->m_bUseAlias;
    m_pMain->m_bUseAlias = TRUE;
    m_pMain->m_mapAlias.SetAt("home", U("/third.html"));

    struct Case {
        std::string text;
        BOOL bResult;
        std::string loads;  // the address the tab's page goes to, "" none
    };
    // An alias is resolved before loading: "home" goes to /third.html. Script and mail addresses
    // are refused in any case mix, and so is data that holds only a file.
    const Case cases[] = {
        {Url("/second.html"), TRUE, Url("/second.html")},
        {"home", TRUE, Url("/third.html")},
        {"javascript:alert(1)", FALSE, ""},
        {"JavaScript:alert(1)", FALSE, ""},
        {"VBScript:msgbox(1)", FALSE, ""},
        {"mailto:a@b.example", FALSE, ""},
        {"MAILTO:a@b.example", FALSE, ""},
        {"", FALSE, ""},
    };
    for (const Case& c : cases) {
        COleDataObject data;
        CDropData source(c.text, c.text.empty() ? "C:\\pic.gif" : "");
        // FALSE keeps the COleDataObject from releasing the source, which belongs to the test's
        // stack.
        data.Attach(&source, FALSE);
        // Taken anew for each row, because an accepted drop moves the page. After the "home" row a
        // refused drop must leave /third.html in place.
        std::string before = Text(pView->m_strUrl);
        EXPECT_EQ(target.OnDrop(&m_pMain->m_wndTabBar, &data, DROPEFFECT_COPY, rcTab.CenterPoint()), c.bResult)
            << c.text;
        if (!c.loads.empty())
            EXPECT_TRUE(PumpUntil([&] { return Text(pView->m_strUrl) == c.loads; })) << c.text;
        else
            EXPECT_EQ(Text(pView->m_strUrl), before) << c.text;
    }

    // Off every tab: a new page.
    int nTabs = m_pMain->m_wndTabBar.GetItemCount();
    CRect rcBar;
    m_pMain->m_wndTabBar.GetClientRect(&rcBar);
    COleDataObject data;
    CDropData source(Url("/second.html"));
    data.Attach(&source, FALSE);
    EXPECT_TRUE(target.OnDrop(&m_pMain->m_wndTabBar, &data, DROPEFFECT_COPY, CPoint(rcBar.right - 2, rcTab.top + 2)));
    EXPECT_EQ(m_pMain->m_wndTabBar.GetItemCount(), nTabs + 1);
    CChildFrame* pNew = m_pMain->GetTabFrame(nTabs);
    ASSERT_NE(pNew, nullptr);
    // The load finishes later, so the messages are pumped. The view is tested before its address
    // is read.
    EXPECT_TRUE(PumpUntil([&] { return pNew->m_pView && Text(pNew->m_pView->m_strUrl) == Url("/second.html"); }));

    // Whatever is dragged, the bar offers a copy and never scrolls.
    EXPECT_EQ(target.OnDragEnter(&m_pMain->m_wndTabBar, &data, 0, CPoint(1, 1)), (DROPEFFECT)DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(&m_pMain->m_wndTabBar, &data, 0, CPoint(1, 1)), (DROPEFFECT)DROPEFFECT_COPY);
    // Only the scroll bit is checked, so the other bits of the answer are left open.
    EXPECT_EQ(target.OnDragScroll(&m_pMain->m_wndTabBar, 0, CPoint(1, 1)) & DROPEFFECT_SCROLL, 0u);
    m_pMain->m_mapAlias.RemoveAll();
    m_pMain->m_bUseAlias = bUseAlias;
    target.Revoke();
}
