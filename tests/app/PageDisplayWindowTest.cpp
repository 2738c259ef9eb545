// The page-display commands on loopback pages of the built-in engine:
// encodings with their check mark, text size, the background colour painted
// on the page, the browser's switches in a scratch registry key, the outside
// programs with their parameters, and the Encode and Background Color menus.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "app/core/FtpCommand.h"
#include "engine/PageEngine.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Lies under HKEY_CURRENT_USER. The registry places are pointed here for each test, and the key is
// deleted before and after it.
const char kScratch[] = "Software\\KorvaloTest\\PageDisplay";

// What an update handler made of a command's item.
struct ItemState : CCmdUI {
    // In both fields -1 means that the handler never set that state, which differs from setting it
    // to 0.
    int nCheck = -1;
    int nEnable = -1;
    void SetCheck(int n) override { nCheck = n; }
    void Enable(BOOL b) override { nEnable = b ? 1 : 0; }
};

// The colour dialog's stand-in: what it was preset with, and its answer.
struct ColorBox {
    int nCalls = 0;
    // No real colour has this value, so a preset still equal to it shows that the dialog was never
    // asked for.
    COLORREF crPreset = CLR_INVALID;
    BOOL bOk = TRUE;
    COLORREF crChosen = 0;
} g_colorBox;

// cr works both ways: on entry it is the colour the dialog would open with, and on OK it takes the
// chosen one. A cancel leaves it as it came, but the call and the preset are still recorded.
BOOL FakeChooseColor(CWnd*, COLORREF& cr)
{
    g_colorBox.nCalls++;
    g_colorBox.crPreset = cr;
    if (g_colorBox.bOk)
        cr = g_colorBox.crChosen;
    return g_colorBox.bOk;
}

std::vector<std::string> g_programs;
BOOL FakeRunProgram(LPCTSTR lpszFile, LPCTSTR lpszParameters)
{
    // File and parameters are joined by a bar, and a null pointer is written as (none), so that
    // passing no parameters can be told from passing an empty string: mobsync.exe|(none).
    g_programs.push_back(std::string(lpszFile) + "|" + (lpszParameters ? lpszParameters : "(none)"));
    return TRUE;
}

int g_nSettingsChanged = 0;
// Counts the notices, so a test can tell that each change gave exactly one.
void FakeSettingsChanged()
{
    g_nSettingsChanged++;
}

// The window's pixels (0x00RRGGBB) as it draws them itself, read in process:
// other windows on the display may cover it.
std::vector<DWORD> CaptureWindow(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // A window without an area gives no pixels; ShareOf takes the empty list as a share of 0.
    if (cx <= 0 || cy <= 0)
        return {};
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    // A negative height makes the bitmap top-down, so the first pixel in memory is the upper left
    // one.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so the whole picture can be read as cx * cy
    // DWORDs in a row.
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    // A DIB section lets GDI draw into memory that can be read directly through pBits.
    HBITMAP hBmp = ::CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    ::SendMessage(hWnd, WM_PRINTCLIENT, (WPARAM)hMem, PRF_CLIENT);
    ::GdiFlush();
    ::SelectObject(hMem, hOld);
    // Copied out after GdiFlush has finished the pending drawing and before the bitmap is deleted,
    // as its memory goes with it.
    std::vector<DWORD> pixels((const DWORD*)pBits, (const DWORD*)pBits + (size_t)cx * cy);
    ::DeleteObject(hBmp);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return pixels;
}

// The share of the page's pixels in this colour (COLORREF), 0 to 1.
double ShareOf(CPellbrookView* pView, COLORREF cr)
{
    // The pixels come from the view's child window with the id 100, not from the view itself.
    std::vector<DWORD> pixels = CaptureWindow(::GetDlgItem(pView->m_hWnd, 100));
    if (pixels.empty())
        return 0;
    // A COLORREF keeps red in its lowest byte and the bitmap keeps blue there, so the two are
    // swapped: RGB(255, 128, 0) is 0x000080FF as a COLORREF and 0x00FF8000 in the pixels.
    DWORD want = ((DWORD)GetRValue(cr) << 16) | ((DWORD)GetGValue(cr) << 8) | GetBValue(cr);
    size_t n = 0;
    // The top byte of a pixel holds no colour, so it is masked off before comparing.
    for (DWORD p : pixels)
        n += (p & 0xFFFFFF) == want;
    return (double)n / (double)pixels.size();
}

// The engine's source windows: top-level, titled with the page's address.
struct SourceSearch {
    std::string title;
    std::vector<HWND> found;
};

// Called by EnumWindows for each top-level window. The title must match in full and the window
// must be visible; TRUE keeps the search going, so that several matches are all found.
BOOL CALLBACK CollectSourceWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = (SourceSearch*)lParam;
    char title[1024] = {0};
    ::GetWindowTextA(hWnd, title, (int)sizeof title);
    if (pSearch->title == title && ::IsWindowVisible(hWnd))
        pSearch->found.push_back(hWnd);
    return TRUE;
}

std::vector<HWND> SourceWindows(const std::string& title)
{
    // May live on the stack, because EnumWindows has made all its calls by the time it returns.
    SourceSearch search{title, {}};
    ::EnumWindows(CollectSourceWindow, (LPARAM)&search);
    return search.found;
}

// The tests send real commands to the main frame, while the dialog, the program start and the
// settings notice go to the fakes above through the frame's static function pointers, and the
// registry places go to the scratch key. Those pointers and the frame's fields outlive a test, so
// SetUp saves them and TearDown puts them back.
class PageDisplayWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // The check marks live in the menu bar's main menu.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        // Clears what an interrupted run may have left; several tests depend on values being
        // missing at the start.
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        RegistryPlaces::s_pszScratchBase = kScratch;
        m_pfnOldColor = CMainFrame::s_pfnChooseColor;
        CMainFrame::s_pfnChooseColor = FakeChooseColor;
        m_pfnOldRun = CMainFrame::s_pfnRunProgram;
        CMainFrame::s_pfnRunProgram = FakeRunProgram;
        m_pfnOldChanged = CMainFrame::s_pfnInternetSettingsChanged;
        CMainFrame::s_pfnInternetSettingsChanged = FakeSettingsChanged;
        // The fakes write to globals that outlast a test, so counts and answers are set back here.
        g_colorBox = ColorBox();
        g_programs.clear();
        g_nSettingsChanged = 0;
        // With 0 a command works on the active page; OpenInIEHandsThePageAddressAsOneArgument sets
        // it to 1 to aim at the right-clicked tab.
        g_nTabCommandTarget = 0;
        m_nOldDefFontSize = g_nDefFontSize;
        m_bOldAutoSetBG = g_bAutoSetBG;
        m_strOldBGColor = m_pMain->m_strBGColor;
        m_crOldBackground = m_pMain->m_crBackground;
        m_strOldHomePage = m_pMain->m_strHomePage;
        SetDefaultCharSet(0);
    }
    void TearDown() override
    {
        // The base goes first, while the fakes and the scratch key are still in place, so nothing
        // it sets off reaches the real dialog, programs or registry values.
        PageTestSuite::TearDown();
        SetDefaultCharSet(0);
        CMainFrame::s_pfnChooseColor = m_pfnOldColor;
        CMainFrame::s_pfnRunProgram = m_pfnOldRun;
        CMainFrame::s_pfnInternetSettingsChanged = m_pfnOldChanged;
        g_nDefFontSize = m_nOldDefFontSize;
        g_bAutoSetBG = m_bOldAutoSetBG;
        g_nTabCommandTarget = 0;
        m_pMain->m_strBGColor = m_strOldBGColor;
        m_pMain->m_crBackground = m_crOldBackground;
        m_pMain->m_strHomePage = m_strOldHomePage;
        // The redirection ends before the key is deleted, so nothing can be written back under it
        // in between.
        RegistryPlaces::s_pszScratchBase = nullptr;
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
    }

    // No encoding chosen and no item checked.
    void SetDefaultCharSet(int nID)
    {
        // The old id is the one record of which item is marked, so its mark must be taken off
        // before the id is overwritten.
        if (m_pMain->m_nDefaultCharSet)
            m_pMain->GetMainMenu()->CheckMenuItem((UINT)m_pMain->m_nDefaultCharSet, MF_BYCOMMAND | MF_UNCHECKED);
        m_pMain->m_nDefaultCharSet = nID;
        // Zero stands for no encoding and has no menu item to mark.
        if (nID)
            m_pMain->CheckEncodingMenu(nID);
    }
    // A missing item (state -1) is no checked one.
    bool Checked(UINT nID)
    {
        UINT nState = m_pMain->GetMainMenu()->GetMenuState(nID, MF_BYCOMMAND);
        // The missing state has every bit set, MF_CHECKED among them, so it has to be ruled out
        // before the mask is applied.
        return nState != (UINT)-1 && (nState & MF_CHECKED) != 0;
    }

    CPellbrookView* Open(const std::string& url, BOOL bFront = TRUE)
    {
        // With bFront FALSE the page opens behind the active one. Either way the call waits for
        // the load, and null stands for a page that did not open as well as one that did not
        // finish loading.
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame || !WaitLoaded(pFrame->m_pView, url))
            return nullptr;
        return pFrame->m_pView;
    }
    // A page of these bytes, served as HTML without a charset.
    CPellbrookView* OpenBytes(const char* path, const std::string& body)
    {
        CTestHttpResponse page;
        page.body = body;
        // The response must be in place before the page is asked for.
        s_server->SetResponse(path, page);
        return Open(Url(path));
    }
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    ItemState Update(UINT nID)
    {
        ItemState state;
        state.m_nID = nID;
        // Takes the route MFC uses to update a menu item or button, so the message map is tested
        // along with the handler. An id without a handler leaves both states at -1.
        m_pMain->OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state;
    }

    static std::string Charset(CPellbrookView* pView)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        // The bracketed texts here and in the two helpers below stand for a missing document or
        // body; they match no expected value and show up readably in a failure.
        return pDoc ? Text(pDoc->GetCharset()) : "(no document)";
    }
    static std::string Title(CPellbrookView* pView)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        return pDoc ? Text(pDoc->GetTitle()) : "(no document)";
    }
    static std::string BodyAttribute(CPellbrookView* pView, const char* pszName)
    {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
        return pBody ? Text(pBody->GetAttribute(pszName)) : "(no body)";
    }

    static bool RegString(const RegistryPlace& place, std::string& value)
    {
        CString str;
        bool bRead = RegGetPlaceString(place, str);
        // Filled in whether or not the read worked, so a caller has to go by the returned flag.
        value = Text(str);
        return bRead;
    }
    static bool RegDword(const RegistryPlace& place, DWORD& value) { return RegGetPlaceDword(place, value); }

    // The real functions, held while the fakes stand in their place.
    BOOL (*m_pfnOldColor)(CWnd*, COLORREF&) = nullptr;
    BOOL (*m_pfnOldRun)(LPCTSTR, LPCTSTR) = nullptr;
    void (*m_pfnOldChanged)() = nullptr;
    int m_nOldDefFontSize = 2;
    BOOL m_bOldAutoSetBG = FALSE;
    CString m_strOldBGColor;
    COLORREF m_crOldBackground = 0;
    CString m_strOldHomePage;
};

// ---- encodings ----------------------------------------------------------------------------

TEST_F(PageDisplayWindowTest, EncodingReloadsThePageInItsCharsetAndMovesTheCheckMark)
{
    // UTF-8 bytes with no charset named: read as the Western default first.
    CPellbrookView* pView = OpenBytes("/cafe.html", "<html><head><title>caf\xC3\xA9</title></head>"
                                                    "<body>caf\xC3\xA9</body></html>");
    ASSERT_NE(pView, nullptr);
    // In UTF-8 the last letter is the two bytes C3 A9, which a Western reading takes for two
    // characters. Read properly, the title comes back with the single byte E9, and this is how the
    // test sees that the encoding took effect.
    ASSERT_NE(Title(pView), "caf\xE9") << "the page must start misread for the test to tell";

    Command(ID_VIEW_ENCODE_UTF8);
    // The title alone could be right while the reload is still under way; waiting for the page to
    // be idle keeps the next command from cutting into it.
    EXPECT_TRUE(PumpUntil([&] { return Title(pView) == "caf\xE9" && !pView->GetBusy(); })) << Title(pView);
    EXPECT_EQ(Charset(pView), "utf-8");
    EXPECT_EQ(m_pMain->m_nDefaultCharSet, ID_VIEW_ENCODE_UTF8);
    EXPECT_TRUE(Checked(ID_VIEW_ENCODE_UTF8));

    Command(ID_VIEW_ENCODE_JAPANESE_SHIFT_JIS);
    // The charset this item gives the page is iso-2022-jp, whatever the item's name suggests.
    EXPECT_TRUE(PumpUntil([&] { return Charset(pView) == "iso-2022-jp" && !pView->GetBusy(); })) << Charset(pView);
    EXPECT_EQ(m_pMain->m_nDefaultCharSet, ID_VIEW_ENCODE_JAPANESE_SHIFT_JIS);
    EXPECT_TRUE(Checked(ID_VIEW_ENCODE_JAPANESE_SHIFT_JIS));
    EXPECT_FALSE(Checked(ID_VIEW_ENCODE_UTF8)) << "one item carries the mark";

    // The Encode button runs the last one again: back to UTF-8 after Western.
    Command(ID_VIEW_ENCODE_WESTERN);
    EXPECT_TRUE(PumpUntil([&] { return Charset(pView) == "iso-8859-1" && !pView->GetBusy(); })) << Charset(pView);
    // Sets the remembered encoding and its mark without reloading, so a page that turns to UTF-8
    // afterwards can have done so through the Encode button alone.
    SetDefaultCharSet(ID_VIEW_ENCODE_UTF8);
    Command(ID_VIEW_ENCODE);
    EXPECT_TRUE(PumpUntil([&] { return Title(pView) == "caf\xE9" && !pView->GetBusy(); })) << Title(pView);
}

TEST_F(PageDisplayWindowTest, AnIdWithoutCharsetLeavesThePageAndOnlyMovesTheMark)
{
    CPellbrookView* pView = OpenBytes("/cafe-plain.html", "<html><head><title>caf\xC3\xA9</title></head></html>");
    ASSERT_NE(pView, nullptr);
    std::string strCharset = Charset(pView);
    SetDefaultCharSet(ID_VIEW_ENCODE_BIG5);
    // Called directly, so the id needs no menu item or message map entry to get here.
    m_pMain->OnEncoding(33100);
    EXPECT_EQ(m_pMain->m_nDefaultCharSet, 33100);
    EXPECT_FALSE(Checked(ID_VIEW_ENCODE_BIG5));
    // Looked at straight after the call, when a reload would just have begun.
    EXPECT_FALSE(pView->GetBusy()) << "no reload";
    EXPECT_EQ(Charset(pView), strCharset);
}

TEST_F(PageDisplayWindowTest, EncodingWithoutAPageChangesNothing)
{
    SetDefaultCharSet(ID_VIEW_ENCODE_UTF8);
    // No page has been opened in this test, so the remembered encoding and its mark must both stay
    // with UTF-8.
    Command(ID_VIEW_ENCODE_GB2312);
    EXPECT_EQ(m_pMain->m_nDefaultCharSet, ID_VIEW_ENCODE_UTF8);
    EXPECT_TRUE(Checked(ID_VIEW_ENCODE_UTF8));
    EXPECT_FALSE(Checked(ID_VIEW_ENCODE_GB2312));
}

// ---- text size ----------------------------------------------------------------------------

TEST_F(PageDisplayWindowTest, TextSizeSendsTheZoomAndKeepsTheSizeForNewPages)
{
    // Reads the zoom back from the engine: a null input asks for the present value instead of
    // setting one. A failure gives -1, which is outside the 0 to 4 the cases expect.
    auto zoom = [](CPellbrookView* pView) {
        VARIANT va;
        ::VariantInit(&va);
        if (FAILED(pView->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &va)) || va.vt != VT_I4)
            return -1;
        return (int)va.lVal;
    };
    g_nDefFontSize = 2;
    Command(ID_VIEW_TEXTSIZE_LARGEST);
    EXPECT_EQ(g_nDefFontSize, 2) << "no page, no change";

    CPellbrookView* pView = Open(Url("/start.html"));
    ASSERT_NE(pView, nullptr);
    // The program's size and the engine's zoom run in opposite directions, and in each case they
    // add up to 4: largest is size 0 and zoom 4, smaller is size 3 and zoom 1.
    const struct {
        UINT nID;
        int nSize, nZoom;
    } cases[] = {{ID_VIEW_TEXTSIZE_LARGEST, 0, 4}, {ID_VIEW_TEXTSIZE_SMALLEST, 4, 0}, {ID_VIEW_TEXTSIZE_SMALLER, 3, 1}};
    for (const auto& c : cases) {
        Command(c.nID);
        EXPECT_EQ(zoom(pView), c.nZoom) << c.nID;
        EXPECT_EQ(pView->m_nTextSize, c.nSize) << c.nID;
        EXPECT_EQ(g_nDefFontSize, c.nSize) << c.nID;
    }
    // The last case left the default at 3, so that is what a page opened now must start with.
    CPellbrookView* pNew = Open(Url("/second.html"));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->m_nTextSize, 3) << "a new page takes the size";
}

// ---- background colour --------------------------------------------------------------------

TEST_F(PageDisplayWindowTest, SetBackgroundColorPaintsTheActivePageAndStoresTheText)
{
    // The page starts with a picture and a colour of its own, so the test can see that the picture
    // is removed and the colour replaced.
    CPellbrookView* pView = OpenBytes("/backdrop.html", "<html><body background=\"pic.gif\" bgcolor=\"#ffffff\">"
                                                        "<p>x</p></body></html>");
    ASSERT_NE(pView, nullptr);
    // An unusual colour, so that the preset seen by the fake can have come from this field alone.
    m_pMain->m_crBackground = RGB(1, 2, 3);
    g_colorBox.crChosen = RGB(255, 128, 0);
    Command(ID_TOOLS_BKCOLOR_SET);
    EXPECT_EQ(g_colorBox.nCalls, 1);
    EXPECT_EQ(g_colorBox.crPreset, RGB(1, 2, 3)) << "the dialog opens on the current colour";
    // Red, green and blue as two hexadecimal digits each: 255 is ff, 128 is 80 and 0 is 00.
    EXPECT_EQ(Text(m_pMain->m_strBGColor), "#ff8000");
    EXPECT_EQ(m_pMain->m_crBackground, RGB(255, 128, 0));
    EXPECT_EQ(BodyAttribute(pView, "background"), "");
    EXPECT_EQ(BodyAttribute(pView, "bgcolor"), "#ff8000");
    // The attribute changes at once but the drawing follows later, hence the wait. Half the area
    // is enough, since the paragraph's text takes some of the pixels.
    EXPECT_TRUE(PumpUntil([&] { return ShareOf(pView, RGB(255, 128, 0)) > 0.5; }))
        << ShareOf(pView, RGB(255, 128, 0));

    // Cancel keeps everything, a stored text that is no colour too.
    m_pMain->m_strBGColor = "bogus";
    // The fake now answers like a cancelled dialog, and the count of 2 below shows that it was
    // still asked.
    g_colorBox.bOk = FALSE;
    Command(ID_TOOLS_BKCOLOR_SET);
    EXPECT_EQ(g_colorBox.nCalls, 2);
    EXPECT_EQ(Text(m_pMain->m_strBGColor), "bogus");
    EXPECT_EQ(m_pMain->m_crBackground, RGB(255, 128, 0));
    EXPECT_EQ(BodyAttribute(pView, "bgcolor"), "#ff8000");
}

TEST_F(PageDisplayWindowTest, BackgroundColorGoesToOneOrEveryPageAndAfterLoadingWhenAuto)
{
    CPellbrookView* pBack = Open(Url("/start.html"), FALSE);
    CPellbrookView* pFront = Open(Url("/second.html"));
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pFront, nullptr);
    // Set directly, so these commands use the stored text without any dialog.
    m_pMain->m_strBGColor = "#00ff00";
    Command(ID_TOOLS_BKCOLOR_CURRENT);
    EXPECT_EQ(BodyAttribute(pFront, "bgcolor"), "#00ff00");
    EXPECT_NE(BodyAttribute(pBack, "bgcolor"), "#00ff00");
    // A second colour, since the front page already has the first and could not show that this
    // command reached it.
    m_pMain->m_strBGColor = "#0000ff";
    Command(ID_TOOLS_BKCOLOR_ALL);
    EXPECT_EQ(BodyAttribute(pFront, "bgcolor"), "#0000ff");
    EXPECT_EQ(BodyAttribute(pBack, "bgcolor"), "#0000ff");
    EXPECT_EQ(m_pMain->m_nTabCount, 2);

    // A known start, because the command turns the switch over instead of setting it.
    g_bAutoSetBG = FALSE;
    Command(ID_TOOLS_BKCOLOR_AUTO);
    EXPECT_TRUE(g_bAutoSetBG);
    EXPECT_EQ(Update(ID_TOOLS_BKCOLOR_AUTO).nCheck, 1);
    CPellbrookView* pNew = Open(Url("/third.html"));
    ASSERT_NE(pNew, nullptr);
    // Open returns once the page has loaded, and the colour is put on after that, so it has to be
    // waited for.
    EXPECT_TRUE(PumpUntil([&] { return BodyAttribute(pNew, "bgcolor") == "#0000ff"; }))
        << BodyAttribute(pNew, "bgcolor");
    Command(ID_TOOLS_BKCOLOR_AUTO);
    EXPECT_FALSE(g_bAutoSetBG);
    EXPECT_EQ(Update(ID_TOOLS_BKCOLOR_AUTO).nCheck, 0);
}

// ---- the registry switches ----------------------------------------------------------------

TEST_F(PageDisplayWindowTest, AutoSelectTogglesOnlyAStoredValue)
{
    DWORD dw = 0;
    Command(ID_VIEW_ENCODE_AUTO_SELECT);
    EXPECT_FALSE(RegDword(RegistryPlaces::AutoDetect, dw)) << "a missing value stays missing";
    // The handler leaves the item alone when there is no value, so the state stays -1 and not 0.
    EXPECT_EQ(Update(ID_VIEW_ENCODE_AUTO_SELECT).nCheck, -1) << "nothing when it cannot be read";

    ASSERT_TRUE(RegSetPlaceDword(RegistryPlaces::AutoDetect, 0));
    Command(ID_VIEW_ENCODE_AUTO_SELECT);
    ASSERT_TRUE(RegDword(RegistryPlaces::AutoDetect, dw));
    EXPECT_EQ(dw, 1u);
    EXPECT_EQ(Update(ID_VIEW_ENCODE_AUTO_SELECT).nCheck, 1);
    // Any value but 0 counts as on: 5 is shown ticked, and the next command turns it to 0, not to
    // another bit pattern.
    ASSERT_TRUE(RegSetPlaceDword(RegistryPlaces::AutoDetect, 5));
    EXPECT_EQ(Update(ID_VIEW_ENCODE_AUTO_SELECT).nCheck, 1);
    Command(ID_VIEW_ENCODE_AUTO_SELECT);
    ASSERT_TRUE(RegDword(RegistryPlaces::AutoDetect, dw));
    EXPECT_EQ(dw, 0u);
    EXPECT_EQ(Update(ID_VIEW_ENCODE_AUTO_SELECT).nCheck, 0);

    // A value of another type is none of ours to turn over.
    ASSERT_TRUE(RegSetPlaceString(RegistryPlaces::AutoDetect, "1"));
    // The value is a string this time, so the command must leave both its type and its text as
    // they are.
    Command(ID_VIEW_ENCODE_AUTO_SELECT);
    std::string str;
    EXPECT_TRUE(RegString(RegistryPlaces::AutoDetect, str));
    EXPECT_EQ(str, "1");
}

TEST_F(PageDisplayWindowTest, WorkOfflineTurnsTheValueOverAndTellsTheInternetSettings)
{
    DWORD dw = 0;
    // Unlike the encoding switch, a missing value has a meaning here, online, so the item is set
    // to unchecked and the first command writes 1.
    EXPECT_EQ(Update(ID_FILE_WORK_OFFLINE).nCheck, 0);
    Command(ID_FILE_WORK_OFFLINE);
    ASSERT_TRUE(RegDword(RegistryPlaces::GlobalUserOffline, dw));
    EXPECT_EQ(dw, 1u) << "missing was online";
    // The notice must go out once for each change, when going offline and when coming back.
    EXPECT_EQ(g_nSettingsChanged, 1);
    EXPECT_EQ(Update(ID_FILE_WORK_OFFLINE).nCheck, 1);
    Command(ID_FILE_WORK_OFFLINE);
    ASSERT_TRUE(RegDword(RegistryPlaces::GlobalUserOffline, dw));
    EXPECT_EQ(dw, 0u);
    EXPECT_EQ(g_nSettingsChanged, 2);
    EXPECT_EQ(Update(ID_FILE_WORK_OFFLINE).nCheck, 0);
}

TEST_F(PageDisplayWindowTest, AnimationsAndFlashTurnOverTheirValuesAndTickByThem)
{
    std::string str;
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_ANIMATIONS).nCheck, 0);
    // From a missing value the command goes to yes, and from yes to no.
    Command(ID_TOOLS_DLCTL_NO_ANIMATIONS);
    ASSERT_TRUE(RegString(RegistryPlaces::PlayAnimations, str));
    EXPECT_EQ(str, "yes") << "missing gives yes";
    // The tick follows the value and not the wording of the command's id: yes is ticked, no is
    // not.
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_ANIMATIONS).nCheck, 1) << "ticked while animations play";
    Command(ID_TOOLS_DLCTL_NO_ANIMATIONS);
    ASSERT_TRUE(RegString(RegistryPlaces::PlayAnimations, str));
    EXPECT_EQ(str, "no");
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_ANIMATIONS).nCheck, 0);

    DWORD dw = 0;
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_FLASH).nCheck, 0);
    Command(ID_TOOLS_DLCTL_NO_FLASH);
    ASSERT_TRUE(RegDword(RegistryPlaces::FlashCompatibility, dw));
    // 1024 is 0x400, the single bit this command works on.
    EXPECT_EQ(dw, 1024u);
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_FLASH).nCheck, 1);
    // The control's other flags are not the program's: only the kill bit moves.
    ASSERT_TRUE(RegSetPlaceDword(RegistryPlaces::FlashCompatibility, 0x1401));
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_FLASH).nCheck, 1);
    // 0x1401 is 0x1000 + 0x400 + 0x1. Taking out 0x400 leaves 0x1001, and the next command puts it
    // back to give 0x1401 again.
    Command(ID_TOOLS_DLCTL_NO_FLASH);
    ASSERT_TRUE(RegDword(RegistryPlaces::FlashCompatibility, dw));
    EXPECT_EQ(dw, 0x1001u);
    EXPECT_EQ(Update(ID_TOOLS_DLCTL_NO_FLASH).nCheck, 0);
    Command(ID_TOOLS_DLCTL_NO_FLASH);
    ASSERT_TRUE(RegDword(RegistryPlaces::FlashCompatibility, dw));
    EXPECT_EQ(dw, 0x1401u);
}

// ---- the browser's own commands and outside programs --------------------------------------

TEST_F(PageDisplayWindowTest, SourceAndOptionsAreEnabledOnlyWithPagesAndOptionsReadsBack)
{
    EXPECT_EQ(Update(ID_VIEW_SOURCE).nEnable, 0);
    EXPECT_EQ(Update(ID_TOOLS_INTERNET_OPTIONS).nEnable, 0);
    ASSERT_TRUE(RegSetPlaceString(RegistryPlaces::StartPage, "http://127.0.0.1:1/home.html"));
    // A marker that differs from the stored start page, so it shows whether the command read the
    // registry value back.
    m_pMain->m_strHomePage = "before";
    Command(ID_TOOLS_INTERNET_OPTIONS);
    EXPECT_EQ(Text(m_pMain->m_strHomePage), "before") << "nothing without a page";

    CPellbrookView* pView = Open(Url("/start.html"));
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(Update(ID_VIEW_SOURCE).nEnable, 1);
    EXPECT_EQ(Update(ID_TOOLS_INTERNET_OPTIONS).nEnable, 1);
    // The same command as before, now with a page open: the start page in the scratch key replaces
    // the marker.
    Command(ID_TOOLS_INTERNET_OPTIONS);
    EXPECT_EQ(Text(m_pMain->m_strHomePage), "http://127.0.0.1:1/home.html");
    EXPECT_EQ(m_pMain->ExecWebBrowserCmd(2, nullptr), 0);
}

TEST_F(PageDisplayWindowTest, ViewSourceOpensTheActivePagesSource)
{
    // Opened first and then covered by the second page, so a source window for it would mean that
    // the wrong page was used.
    CPellbrookView* pBack = OpenBytes("/source-back.html", "<html><body>behind</body></html>");
    ASSERT_NE(pBack, nullptr);
    CPellbrookView* pView = OpenBytes("/source.html", "<html><body>the source</body></html>");
    ASSERT_NE(pView, nullptr);
    Command(ID_VIEW_SOURCE);
    std::vector<HWND> windows;
    // The assignment inside the condition keeps the last search, so windows holds the one match
    // once the wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return (windows = SourceWindows(Url("/source.html"))).size() == 1; }));
    EXPECT_TRUE(SourceWindows(Url("/source-back.html")).empty()) << "only the active page's";
    // The source text stands in a plain Edit control inside the window, which lets it be read as
    // window text.
    HWND hEdit = ::FindWindowExA(windows[0], nullptr, "Edit", nullptr);
    ASSERT_NE(hEdit, nullptr);
    char text[256] = "";
    ::GetWindowTextA(hEdit, text, (int)sizeof text);
    EXPECT_EQ(std::string(text), "<html><body>the source</body></html>");
    ::PostMessageA(windows[0], WM_SYSCOMMAND, SC_CLOSE, 0);
    // Waits until the window is really gone, so that no later search can find it.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(windows[0]); }));
}

TEST_F(PageDisplayWindowTest, OpenInIEHandsThePageAddressAsOneArgument)
{
    Command(ID_TOOLS_OPEN_IN_IE);
    EXPECT_TRUE(g_programs.empty()) << "no page, no program";
    // This command needs no page, and it passes a null pointer for the parameters.
    Command(ID_TOOLS_SYNCHRONIZE);
    ASSERT_EQ(g_programs.size(), 1u);
    EXPECT_EQ(g_programs[0], "mobsync.exe|(none)");

    std::string back = Url("/start.html?a=1&b=two%20words");
    // Opened first and in the background, so it is tab 0, while the page opened next is the active
    // one.
    ASSERT_NE(Open(back, FALSE), nullptr);
    ASSERT_NE(Open(Url("/second.html")), nullptr);
    // Drops the earlier entry, so the counts below start from this page's command.
    g_programs.clear();
    Command(ID_TOOLS_OPEN_IN_IE);
    ASSERT_EQ(g_programs.size(), 1u);
    EXPECT_EQ(g_programs[0], "IEXPLORE.EXE|\"" + Url("/second.html") + "\"");

    // From the tab menu: the right-clicked tab's page.
    g_nTabCommandTarget = 1;
    // The clicked tab is not the active one, so the address shows which of the two the command
    // went by.
    m_pMain->m_nClickedTab = 0;
    Command(ID_TOOLS_OPEN_IN_IE);
    ASSERT_EQ(g_programs.size(), 2u);
    EXPECT_EQ(g_programs[1], "IEXPLORE.EXE|" + Text(QuoteCommandArgument(back.c_str())));
    // The blank in the query stays written as %20, so the address cannot fall apart into two
    // arguments.
    EXPECT_EQ(g_programs[1].find(' '), std::string::npos) << g_programs[1];
}

// ---- menus --------------------------------------------------------------------------------

TEST_F(PageDisplayWindowTest, EncodeAndBackgroundColorStandWhereTheirDropDownsLook)
{
    // The submenu is reached by its position, so an item put in before it would make the drop-down
    // open another menu; this test holds those positions fixed.
    CMenu* pEncode = m_pMain->GetMainSubMenu(2, 5);
    ASSERT_NE(pEncode, nullptr);
    EXPECT_EQ(pEncode->GetMenuItemID(0), (UINT)ID_VIEW_ENCODE_AUTO_SELECT);
    CMenu* pMore = nullptr;
    std::vector<UINT> main, more;
    // Submenus are caught first, since they have no id of their own, and separators drop out
    // because their id is 0. What is left in main are real commands.
    for (int i = 0; i < (int)pEncode->GetMenuItemCount(); i++) {
        if (CMenu* pSub = pEncode->GetSubMenu(i))
            pMore = pSub;
        else if (UINT nID = pEncode->GetMenuItemID(i))
            main.push_back(nID);
    }
    ASSERT_NE(pMore, nullptr);
    for (int i = 0; i < (int)pMore->GetMenuItemCount(); i++)
        more.push_back(pMore->GetMenuItemID(i));
    // The automatic choice, then eleven encodings directly in the menu; the other 25 entries are
    // in the submenu.
    EXPECT_EQ(main.size(), 1u + 11u);
    EXPECT_EQ(more.size(), 25u);
    EXPECT_EQ(main[1], (UINT)ID_VIEW_ENCODE_WESTERN_EUROPEAN);
    CMenu menu;
    // Loaded anew from the resources, so the texts are those of the resource and not of the
    // running frame's menu.
    ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
    for (UINT nID : {ID_VIEW_ENCODE_KOREAN_AUTO, ID_VIEW_ENCODE_BALTIC_ISO}) {
        CString str;
        menu.GetMenuString(nID, str, MF_BYCOMMAND);
        EXPECT_EQ(Text(str).back(), ' ') << Text(str) << ": the blank stays";
    }

    // Text size is found by position too, as the fifth entry of the third menu, counting from 0 in
    // the call.
    CMenu* pView = m_pMain->GetMainMenu()->GetSubMenu(2);
    ASSERT_NE(pView->GetSubMenu(4), nullptr);
    EXPECT_EQ(pView->GetSubMenu(4)->GetMenuItemID(0), (UINT)ID_VIEW_TEXTSIZE_LARGEST);
    CMenu* pColor = m_pMain->GetMainSubMenu(5, 3);
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->GetMenuItemID(0), (UINT)ID_TOOLS_BKCOLOR_SET);

    // Work Offline is Alt+O.
    HACCEL hAccel = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hAccel, nullptr);
    // With a null buffer the function gives the number of entries, which sizes the list that the
    // second call fills.
    std::vector<ACCEL> keys((size_t)::CopyAcceleratorTableA(hAccel, nullptr, 0));
    ::CopyAcceleratorTableA(hAccel, keys.data(), (int)keys.size());
    int nCommand = 0;
    // FNOINVERT is masked out because it does not affect which keys are pressed. The rest must be
    // exactly a virtual key with Alt, so a combination that adds Ctrl or Shift does not count.
    for (const ACCEL& a : keys)
        if (a.key == 'O' && (a.fVirt & ~FNOINVERT) == (FVIRTKEY | FALT))
            nCommand = a.cmd;
    EXPECT_EQ(nCommand, ID_FILE_WORK_OFFLINE);
}

} // namespace
