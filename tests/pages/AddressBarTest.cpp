// The address and search bars in the test frame: their sizes, Enter in
// the address box, the typed-address list in the registry and drops of an
// own data object through OLE.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// SetUp and TearDown both delete this key, so a test starts without stored addresses and leaves
// none to the next.
const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";


// Measured in screen coordinates, which does not matter for a width.
int ComboWidth(CComboBoxEx* pCombo)
{
    CRect rc;
    pCombo->GetWindowRect(&rc);
    return rc.Width();
}

// The items come in list order, so a comparison with the result checks the order of the history
// too.
std::vector<std::string> ComboItems(CComboBoxEx* pCombo)
{
    std::vector<std::string> items;
    for (int i = 0; i < pCombo->GetCount(); i++)
        items.push_back(Text(GetComboItemText(pCombo, i)));
    return items;
}

// The items after a deleted one move up, so index 0 is the next one until the list is empty.
void ClearCombo(CComboBoxEx* pCombo)
{
    while (pCombo->GetCount() > 0)
        pCombo->DeleteItem(0);
}

SearchEngineEntry* Engine(const char* name, const char* icon)
{
    auto* p = new SearchEngineEntry;
    p->strName = name;
    p->strUrl = CString("http://") + name + ".example/?q=%s";
    p->strIcon = icon;
    return p;
}

// A 16 x 16 icon file in the temporary folder.
CString WriteIconFile(const char* name)
{
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    CString path = CString(szTemp) + name;
    std::vector<unsigned char> ico;
    // Low byte first, as the icon format wants it: put16(0x0102) appends 02 01, and put32 sends
    // its low half before its high half.
    auto put16 = [&](unsigned v) { ico.push_back((unsigned char)v); ico.push_back((unsigned char)(v >> 8)); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
    // 40 bytes of bitmap header, 16 * 16 * 4 = 1024 bytes of pixels and 16 mask rows of 4 bytes,
    // 1128 in all. A mask row needs only 16 bits but is padded to 32.
    const unsigned nImage = 40 + 16 * 16 * 4 + 16 * 4;
    // The icon directory: a reserved 0, type 1 for an icon, and one image.
    put16(0); put16(1); put16(1);
    ico.push_back(16); ico.push_back(16); ico.push_back(0); ico.push_back(0);
    // One plane, 32 bits a pixel, then the size of the image and its offset. The image starts at
    // 22 because the directory takes 6 bytes and its single entry 16.
    put16(1); put16(32); put32(nImage); put32(22);
    // The bitmap header gives the height as 32, twice the real one, because in an icon it counts
    // the colour rows and the mask rows together.
    put32(40); put32(16); put32(32); put16(1); put16(32);
    // The remaining six header fields; zero for the compression means plain pixels.
    for (int i = 0; i < 6; i++)
        put32(0);
    // The top byte is the alpha value, so 0xFF makes each pixel opaque.
    for (int i = 0; i < 256; i++)
        put32(0xFF2060C0);
    // A mask of zero bits lets every pixel show.
    for (int i = 0; i < 16; i++)
        put32(0);
    // CREATE_ALWAYS replaces a file left by an earlier run that did not reach its delete. The
    // tests that call this delete the file themselves at their end.
    HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD cb = 0;
    ::WriteFile(h, ico.data(), (DWORD)ico.size(), &cb, nullptr);
    ::CloseHandle(h);
    return path;
}

// Puts the shared frame into a known state around each test: both bar buttons on, no search mode,
// no engines, and an empty history in the box and in the registry. Its two helpers open a page and
// type into the address box.
class AddressBarTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        // The base class goes first, so nothing it sets can overwrite the values below.
        BarsPageSuite::SetUp();
        m_pMain->m_bShowAddressBarButton = TRUE;
        m_pMain->m_bShowSearchBarButton = TRUE;
        m_pMain->m_nSearchMode = 0;
        g_bAddressInNewWindow = FALSE;
        m_pMain->m_listSearchEngine.RemoveAll();
        ClearCombo(m_pMain->m_pAddressCombo);
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
    }
    void TearDown() override
    {
        m_pMain->m_listSearchEngine.RemoveAll();
        // Built again after the engines are gone, so that the bar keeps no button for an engine of
        // this test.
        BarMaker::BuildSearch(m_pMain);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
        BarsPageSuite::TearDown();
    }

    // Returns null when no frame was made, which callers must check. Otherwise it pumps messages
    // until the view is there, has finished loading and the frame has a title, since tests compare
    // that title later.
    CChildFrame* OpenPage(const char* path)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, U(path), nullptr, TRUE);
        if (!pFrame)
            return nullptr;
        HtmlViewTestHost::PumpUntil([&] {
            CString title;
            pFrame->GetWindowText(title);
            return pFrame->m_pView && pFrame->m_pView->m_nProgress == -10 && !pFrame->m_pView->GetBusy() &&
                   !title.IsEmpty();
        });
        return pFrame;
    }

    // Types the text into the address box and presses Enter there, through
    // the message loop as a user's key would come.
    void TypeAndEnter(const CString& text)
    {
        CEdit* pEdit = m_pMain->m_pAddressCombo->GetEditCtrl();
        // The window has to be in front before SetFocus, or the keys might meet a box that does
        // not have the focus.
        HtmlViewTestHost::BringToFront();
        pEdit->SetFocus();
        pEdit->SetWindowText(text);
        ::PostMessageA(pEdit->m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageA(pEdit->m_hWnd, WM_KEYUP, VK_RETURN, 0xC0000001);
        // The condition never becomes true, so this pumps until the limit of 100 and gives the
        // posted keys time to be handled. Tests that expect a page still have to wait for it
        // themselves.
        HtmlViewTestHost::PumpUntil([] { return false; }, 100);
    }
};

TEST_F(AddressBarTest, TheAddressBoxTakesTheBarsWidthLessTheGoButtonWhileItShows)
{
    CAddressBar& bar = m_pMain->m_wndAddressBar;
    CRect rcGo;
    // Item 0 is the separator under the box and item 1 the Go button. Its width goes into the
    // expected values below, so it must not be zero.
    bar.GetItemRect(1, &rcGo);
    ASSERT_GT(rcGo.Width(), 0);
    for (BOOL bButton : {TRUE, FALSE}) {
        m_pMain->m_bShowAddressBarButton = bButton;
        // Two different widths make the second pass a real change of size, so the layout runs
        // again after the flag has changed.
        int nWidth = bButton ? 500 : 520;
        bar.SetWindowPos(nullptr, 0, 0, nWidth, 26, SWP_NOMOVE | SWP_NOZORDER);
        // With a Go button 40 wide, a bar of 500 leaves 500 - 40 - 2 = 458 for the box. Without
        // the button the box gets the full 520.
        int nExpected = bButton ? nWidth - rcGo.Width() - 2 : nWidth;
        EXPECT_EQ(ComboWidth(m_pMain->m_pAddressCombo), nExpected) << bButton;
        CRect rcSep;
        bar.GetItemRect(0, &rcSep);
        EXPECT_EQ(rcSep.Width(), nExpected) << "the separator holds the box";
        CRect rcNewGo;
        bar.GetItemRect(1, &rcNewGo);
        EXPECT_GE(rcNewGo.left, nExpected) << "the Go button lies right of the box";
    }
}

TEST_F(AddressBarTest, TheSearchBarHasItsButtonsForNoEngineAndForTwoWithIcons)
{
    CSearchBar& bar = m_pMain->m_wndSearchBar;
    BarMaker::BuildSearch(m_pMain);
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); i++)
        ids.push_back(bar.GetItemID(i));
    // An ID of 0 is a separator. Without engines there is no group of engine buttons and no
    // separator for one.
    EXPECT_EQ(ids, (std::vector<UINT>{0, ID_SEARCHBAR_SEARCH, 0, ID_TOOLS_HIGHLIGHT, ID_TOOLS_FIND_IN_PAGE}));

    CString icon = WriteIconFile("kvtest-engine.ico");
    // Four engines, of which only "first" at index 1 and "second" at index 3 have an icon that
    // loads. "plain" has no icon at all and "lost" names a file that is not there.
    m_pMain->m_listSearchEngine.Add(Engine("plain", ""));
    m_pMain->m_listSearchEngine.Add(Engine("first", icon));
    m_pMain->m_listSearchEngine.Add(Engine("lost", "Z:\\no\\such\\icon.ico"));
    m_pMain->m_listSearchEngine.Add(Engine("second", icon));
    BarMaker::BuildSearch(m_pMain);
    ids.clear();
    for (int i = 0; i < bar.GetCount(); i++)
        ids.push_back(bar.GetItemID(i));
    // An engine button's ID is 0x7600 plus the engine's index in the list, not a running number of
    // buttons: skipping index 2 gives 0x7601 and 0x7603.
    EXPECT_EQ(ids, (std::vector<UINT>{0, ID_SEARCHBAR_SEARCH, 0, 0x7600 + 1, 0x7600 + 3, 0, ID_TOOLS_HIGHLIGHT,
                                      ID_TOOLS_FIND_IN_PAGE}));
    EXPECT_EQ(m_pMain->m_listSearchEngine.m_nIconCount, 2) << "an icon that does not load gives no button";
    // Building the bar also clears the path of an icon that failed to load, in the entry itself.
    EXPECT_TRUE(m_pMain->m_listSearchEngine.GetAt(2)->strIcon.IsEmpty());
    // Two of the six images belong to engines. Button 4 is engine 3, the second with an icon, so
    // it must show image 5 and not one counted by its list index.
    EXPECT_EQ(bar.GetToolBarCtrl().GetImageList()->GetImageCount(), 6);
    UINT nID = 0, nStyle = 0;
    int nImage = -1;
    bar.GetButtonInfo(4, nID, nStyle, nImage);
    EXPECT_EQ(nImage, 5) << "the second engine shows the second engine icon";
    EXPECT_TRUE(bar.GetButtonStyle(1) & TBSTYLE_DROPDOWN);

    // An engine button's tip is the engine's name.
    NMTTDISPINFOA tip = {};
    // The tip request is sent by hand, so no tooltip has to appear. The structure starts zeroed,
    // so a null lpszText afterwards means that nobody answered.
    tip.hdr.hwndFrom = bar.m_hWnd;
    tip.hdr.idFrom = 0x7600 + 3;
    tip.hdr.code = TTN_NEEDTEXTA;
    bar.SendMessage(WM_NOTIFY, tip.hdr.idFrom, (LPARAM)&tip);
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_EQ(std::string(tip.lpszText), "second");
    // The same request in its wide form, which has to be answered as well. Here the text is read
    // from the structure's own szText buffer, not through a pointer.
    NMTTDISPINFOW wideTip = {};
    wideTip.hdr.hwndFrom = bar.m_hWnd;
    wideTip.hdr.idFrom = 0x7600 + 1;
    wideTip.hdr.code = TTN_NEEDTEXTW;
    bar.SendMessage(WM_NOTIFY, wideTip.hdr.idFrom, (LPARAM)&wideTip);
    EXPECT_EQ(std::wstring(wideTip.szText), L"first");

    // The box takes what the buttons leave.
    bar.SetWindowPos(nullptr, 0, 0, 600, 26, SWP_NOMOVE | SWP_NOZORDER);
    CRect rcFirst, rcLast;
    bar.GetItemRect(1, &rcFirst);
    bar.GetItemRect(bar.GetCount() - 1, &rcLast);
    // The buttons count from the left edge of Search to the right edge of the last one. If they
    // span 150, a bar of 600 leaves 450.
    EXPECT_EQ(ComboWidth(m_pMain->m_pSearchCombo), 600 - (rcLast.right - rcFirst.left));
    m_pMain->m_bShowSearchBarButton = FALSE;
    // 610 instead of 600, so that the bar really changes size and lays itself out with the flag
    // off.
    bar.SetWindowPos(nullptr, 0, 0, 610, 26, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ComboWidth(m_pMain->m_pSearchCombo), 610);
    ::DeleteFileA(icon);
}

// A drop-down combo box takes the height given on a resize as including its list. A layout that
// passed on just the bar's height could therefore leave no room for the items.
TEST_F(AddressBarTest, TheDroppedListStillShowsItsItemsAfterAResize)
{
    CComboBoxEx* pCombo = m_pMain->m_pAddressCombo;
    m_pMain->m_wndAddressBar.SetWindowPos(nullptr, 0, 0, 420, 24, SWP_NOMOVE | SWP_NOZORDER);
    for (const char* url : {"http://a.example/", "http://b.example/", "http://c.example/"}) {
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT;
        // -1 appends the item at the end.
        item.iItem = -1;
        item.pszText = const_cast<LPSTR>(url);
        pCombo->InsertItem(&item);
    }
    HtmlViewTestHost::BringToFront();
    pCombo->ShowDropDown(TRUE);
    HtmlViewTestHost::PumpUntil([] { return false; }, 50);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    // The extended combo box only wraps an ordinary one, and the list window belongs to that inner
    // control.
    ASSERT_TRUE(::GetComboBoxInfo(pCombo->GetComboBoxCtrl()->m_hWnd, &info));
    CRect rcList;
    ::GetWindowRect(info.hwndList, &rcList);
    int nItemHeight = (int)::SendMessageA(info.hwndList, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_TRUE(pCombo->GetDroppedState());
    EXPECT_GE(rcList.Height(), 3 * nItemHeight) << "every item has room in the list";
    // Closed again so that the open list does not stay behind for the next test.
    pCombo->ShowDropDown(FALSE);
}

TEST_F(AddressBarTest, EnterInTheAddressBoxLoadsTheAddressInTheSamePageAndKeepsItInTheHistory)
{
    CChildFrame* pFrame = OpenPage("/start.html");
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pAddressCombo)), Url("/start.html")) << "the box shows the page";

    // Typed while a page is open, with g_bAddressInNewWindow off from SetUp, so the same frame has
    // to change its title and the tab count stays at 1.
    TypeAndEnter(U("/second.html"));
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        CString title;
        pFrame->GetWindowText(title);
        return title == "Second Page";
    }));
    EXPECT_EQ(m_pMain->m_nTabCount, 1);
    // Just the typed address is in the list. The start page came through OpenUrl and left no
    // entry.
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo), std::vector<std::string>{Url("/second.html")});

    // The same address again, with a trailing slash or in capitals: still one item.
    TypeAndEnter(U("/second.html"));
    TypeAndEnter(CString(Url("/SECOND.HTML").c_str()));
    // A longer wait, so that a second item added late would still be counted.
    HtmlViewTestHost::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(m_pMain->m_pAddressCombo->GetCount(), 1);

    // The Go button does what Enter does.
    SetComboEditText(m_pMain->m_pAddressCombo, U("/start.html"));
    CRect rcGo;
    m_pMain->m_wndAddressBar.GetItemRect(1, &rcGo);
    CPoint ptGo = rcGo.CenterPoint();
    // Press and release are sent straight to the toolbar at the button's centre, so the real
    // cursor position plays no part.
    m_pMain->m_wndAddressBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptGo.x, ptGo.y));
    m_pMain->m_wndAddressBar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptGo.x, ptGo.y));
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        CString title;
        pFrame->GetWindowText(title);
        return title == "Start Page";
    }));
    // The newest address goes to the top.
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo), (std::vector<std::string>{Url("/start.html"), Url("/second.html")}));

    // Blanks only: nothing loads and the history stays.
    TypeAndEnter("   ");
    // Gives a load that should not happen time to show before the title is checked.
    HtmlViewTestHost::PumpUntil([] { return false; }, 300);
    CString title;
    pFrame->GetWindowText(title);
    EXPECT_EQ(Text(title), "Start Page");
    EXPECT_EQ(m_pMain->m_nTabCount, 1);
    EXPECT_EQ(m_pMain->m_pAddressCombo->GetCount(), 2);
}

TEST_F(AddressBarTest, AddressInNewWindowOpensANewPageAndAWordGoesToTheSearch)
{
    CChildFrame* pFrame = OpenPage("/start.html");
    ASSERT_NE(pFrame, nullptr);
    // Stays on only for the first half of the test; SetUp also turns it off for the next one.
    g_bAddressInNewWindow = TRUE;
    TypeAndEnter(U("/second.html"));
    // The second tab alone proves the new page. The first frame is then checked for not having
    // loaded the address itself.
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return m_pMain->m_nTabCount == 2; }));
    CString title;
    pFrame->GetWindowText(title);
    EXPECT_NE(Text(title), "Second Page") << "the first page stays";

    g_bAddressInNewWindow = FALSE;
    // An engine that takes no part: the search runs and opens nothing.
    m_pMain->m_listSearchEngine.Add(Engine("unchecked", ""));
    // Emptied so that the comparison below sees this search alone.
    m_pMain->m_searches.clear();
    TypeAndEnter("weather");
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "weather");
    // Each record is the search mode, a blank and the text. The word was run with mode 1, and the
    // mode must be back at 0 afterwards.
    EXPECT_EQ(m_pMain->m_searches, (std::vector<std::string>{"1 weather"}));
    EXPECT_EQ(m_pMain->m_nSearchMode, 0) << "the Search button leaves no mode behind";
    HtmlViewTestHost::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_pMain->m_nTabCount, 2) << "a search loads no page here";
}

TEST_F(AddressBarTest, AChosenHistoryItemLoadsInThePageAndTheDropDownCommandToggles)
{
    CChildFrame* pFrame = OpenPage("/start.html");
    ASSERT_NE(pFrame, nullptr);
    CComboBoxEx* pCombo = m_pMain->m_pAddressCombo;
    std::string second = Url("/second.html");
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT;
    item.iItem = 0;
    item.pszText = const_cast<LPSTR>(second.c_str());
    pCombo->InsertItem(&item);
    pCombo->SetCurSel(0);
    // Selecting an item from code sends no notification, so the test sends the one a user's choice
    // would cause. Its sender is the combo box, with the control's ID in the low word.
    m_pMain->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADDRESS_COMBO, CBN_SELENDOK), (LPARAM)pCombo->m_hWnd);
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        CString title;
        pFrame->GetWindowText(title);
        return title == "Second Page";
    }));
    EXPECT_EQ(m_pMain->m_nTabCount, 1);
    // Unlike typing, choosing leaves the list as it was: still the one item inserted above.
    EXPECT_EQ(pCombo->GetCount(), 1) << "choosing adds no history";

    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    // The same command opens the list the first time and closes it the second.
    m_pMain->SendMessage(WM_COMMAND, ID_ADDRESS_DROPDOWN);
    EXPECT_TRUE(pCombo->GetDroppedState());
    // The focus may be on the edit field inside the box, so a child window counts as well.
    HWND hFocus = ::GetFocus();
    EXPECT_TRUE(hFocus == pCombo->m_hWnd || ::IsChild(pCombo->m_hWnd, hFocus)) << "the box has the focus";
    m_pMain->SendMessage(WM_COMMAND, ID_ADDRESS_DROPDOWN);
    EXPECT_FALSE(pCombo->GetDroppedState());
}

// ---- the typed-address list ---------------------------------------------------------------

void SetValue(HKEY hKey, const char* name, const std::string& value)
{
    ::RegSetValueExA(hKey, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
}

// Returns the pairs url1, url2 and so on, as many as the key has values. A key that does not exist
// gives an empty list. With pSizes, the stored byte count of each value found is added there.
std::vector<std::pair<std::string, std::string>> ReadTypedUrls(std::vector<DWORD>* pSizes = nullptr)
{
    std::vector<std::pair<std::string, std::string>> values;
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return values;
    // By number, then every value the key holds: none may be left beyond them.
    DWORD nValues = 0;
    ::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nValues, nullptr, nullptr,
                       nullptr, nullptr);
    // The count covers all values, so a gap shows. If the key holds url1, url2 and url4, the loop
    // asks for url1 to url3 and reports url3 as missing.
    for (DWORD i = 1; i <= nValues; i++) {
        std::string name = "url" + std::to_string(i);
        char data[2048] = "";
        DWORD cb = sizeof(data);
        if (::RegQueryValueExA(hKey, name.c_str(), nullptr, nullptr, (BYTE*)data, &cb) != ERROR_SUCCESS) {
            values.emplace_back("<missing " + name + ">", "");
            continue;
        }
        values.emplace_back(name, data);
        if (pSizes)
            pSizes->push_back(cb);
    }
    ::RegCloseKey(hKey);
    return values;
}

TEST_F(AddressBarTest, TypedUrlsLoadUntilTheFirstGapAndKeepEmptyAndLongValuesApart)
{
    // The prefix has 20 characters, so 280 more make 300.
    const std::string longUrl = "http://long.example/" + std::string(280, 'x');
    ASSERT_EQ(longUrl.size(), 300u);
    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                nullptr),
              ERROR_SUCCESS);
    // An empty url1 is skipped but does not end the list; the missing url4 does, so url5 is never
    // loaded.
    SetValue(hKey, "url1", "");
    SetValue(hKey, "url2", longUrl);
    SetValue(hKey, "url3", "http://three.example/");
    SetValue(hKey, "url5", "http://after-the-gap.example/");
    ::RegCloseKey(hKey);

    m_pMain->LoadTypedUrls();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo), (std::vector<std::string>{longUrl, "http://three.example/"}));

    // Saving writes what was loaded, numbered from 1 without gaps, each with its NUL.
    std::vector<DWORD> sizes;
    ASSERT_EQ(m_pMain->SaveTypedUrls(), ERROR_SUCCESS);
    auto values = ReadTypedUrls(&sizes);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], std::make_pair(std::string("url1"), longUrl));
    EXPECT_EQ(values[1], std::make_pair(std::string("url2"), std::string("http://three.example/")));
    // The sizes include the closing NUL: 300 + 1 for the long address and 21 + 1 for the other.
    EXPECT_EQ(sizes, (std::vector<DWORD>{301, 22}));
}

TEST_F(AddressBarTest, TypedUrlsWithAMissingThirdValueLoadTwoAndSaveAtMostTwentyFour)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                nullptr),
              ERROR_SUCCESS);
    SetValue(hKey, "url1", "http://one.example/");
    SetValue(hKey, "url2", "http://two.example/");
    SetValue(hKey, "url4", "http://four.example/");
    ::RegCloseKey(hKey);
    // url3 is missing, so loading stops after two items and url4 stays out of the box.
    m_pMain->LoadTypedUrls();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo),
              (std::vector<std::string>{"http://one.example/", "http://two.example/"}));

    // Together with the two loaded items the box now holds 30, more than the 24 that get saved.
    for (int i = 0; i < 28; i++) {
        CString url;
        url.Format("http://n%d.example/", i);
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT;
        item.iItem = -1;
        item.pszText = const_cast<LPSTR>((LPCTSTR)url);
        m_pMain->m_pAddressCombo->InsertItem(&item);
    }
    ASSERT_EQ(m_pMain->SaveTypedUrls(), ERROR_SUCCESS);
    auto values = ReadTypedUrls();
    ASSERT_EQ(values.size(), 24u) << "url4 of before is gone too";
    EXPECT_EQ(values[0].second, "http://one.example/");
    EXPECT_EQ(values[23].first, "url24");
    // The two loaded addresses take url1 and url2, and n0 takes url3. That puts n21 at url24, and
    // n22 to n27 are left out.
    EXPECT_EQ(values[23].second, "http://n21.example/");
}

// Fails the write of one value name, as a full or locked registry would.
std::string g_strFailingTypedUrl;
// Takes the place of CMainFrame::s_pfnSetTypedUrl. Names other than the failing one are really
// written, NUL included, so a save gets part of the way before it is refused.
LONG SetTypedUrlFailingAt(HKEY hKey, LPCTSTR lpszName, const CString& strUrl)
{
    if (g_strFailingTypedUrl == lpszName)
        return ERROR_ACCESS_DENIED;
    return ::RegSetValueExA(hKey, lpszName, 0, REG_SZ, (const BYTE*)(LPCTSTR)strUrl, (DWORD)strUrl.GetLength() + 1);
}

// A save that fails at one value must leave all three old values as they were, return the error
// and put one message in the status bar. Once no write fails, the same items are saved.
TEST_F(AddressBarTest, ATypedUrlThatCannotBeWrittenLeavesTheOldListWholeAndIsReported)
{
    const std::vector<std::pair<std::string, std::string>> old = {
        {"url1", "http://old1.example/"}, {"url2", "http://old2.example/"}, {"url3", "http://old3.example/"}};
    // The failure comes at the first value, at the third, and at the fourth, which the old list of
    // three does not have. In the last case three new values have been written before the error.
    for (const char* failing : {"url1", "url3", "url4"}) {
        HKEY hKey = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                                    nullptr),
                  ERROR_SUCCESS);
        for (const auto& value : old)
            SetValue(hKey, value.first.c_str(), value.second);
        ::RegCloseKey(hKey);
        ClearCombo(m_pMain->m_pAddressCombo);
        for (const char* url : {"http://new1.example/", "http://new2.example/", "http://new3.example/",
                                "http://new4.example/"}) {
            COMBOBOXEXITEMA item = {};
            item.mask = CBEIF_TEXT;
            item.iItem = -1;
            item.pszText = const_cast<LPSTR>(url);
            m_pMain->m_pAddressCombo->InsertItem(&item);
        }
        // Clears the recorded calls, so that the message of this round is the only one compared.
        m_pMain->ResetHooks();
        g_strFailingTypedUrl = failing;
        auto pfnSetTypedUrl = CMainFrame::s_pfnSetTypedUrl;
        CMainFrame::s_pfnSetTypedUrl = SetTypedUrlFailingAt;
        LONG lResult = m_pMain->SaveTypedUrls();
        // Put back right after the call and before any check, so an ASSERT that ends the test
        // cannot leave the failing writer in place for later tests.
        CMainFrame::s_pfnSetTypedUrl = pfnSetTypedUrl;
        EXPECT_EQ(lResult, ERROR_ACCESS_DENIED) << failing;
        EXPECT_EQ(ReadTypedUrls(), old) << failing;
        CString strExpected;
        // The expected text comes from the resources, so a change of wording there does not break
        // the test.
        ASSERT_TRUE(strExpected.LoadString(IDS_TYPED_URLS_SAVE_FAILED));
        EXPECT_EQ(m_pMain->m_pageCalls, std::vector<std::string>{"Status " + Text(strExpected)}) << failing;
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
    }
    // Written whole, the new list replaces the old one and nothing is reported.
    m_pMain->ResetHooks();
    // The box still holds the four new addresses of the last round, and the writer is the normal
    // one again.
    ASSERT_EQ(m_pMain->SaveTypedUrls(), ERROR_SUCCESS);
    EXPECT_EQ(ReadTypedUrls().size(), 4u);
    EXPECT_TRUE(m_pMain->m_pageCalls.empty());
}

// ---- drops --------------------------------------------------------------------------------

// A data object with the formats a drop reads, in global memory.
class CTestDataObject : public IDataObject {
public:
    // Copies the data into a global block of its own. The object owns these blocks until its
    // destructor frees them, so the caller's buffer may go at once.
    void Add(CLIPFORMAT cf, const void* data, size_t size)
    {
        HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(::GlobalLock(h), data, size);
        ::GlobalUnlock(h);
        m_formats.push_back({cf, h});
    }
    void AddText(const std::string& text) { Add(CF_TEXT, text.c_str(), text.size() + 1); }
    void AddShortcut(const std::string& name)
    {
        // The block is a file group descriptor in its ANSI form: a count of 4 bytes and one file
        // descriptor of 332. The count is 1, and the name starts 72 bytes into the descriptor. The
        // zero fill ends the name.
        std::vector<char> block(4 + 332, 0);
        block[0] = 1;
        std::memcpy(block.data() + 4 + 72, name.c_str(), name.size());
        Add(AfxGetClipFormatFileGroupDescriptor(), block.data(), block.size());
    }
    void AddFile(const std::string& path)
    {
        // The list of paths follows the header and ends with two NULs, the 2 extra bytes left at
        // zero. The zeroed header also marks the path as ANSI text.
        std::vector<char> block(sizeof(DROPFILES) + path.size() + 2, 0);
        auto* pFiles = reinterpret_cast<DROPFILES*>(block.data());
        pFiles->pFiles = sizeof(DROPFILES);
        std::memcpy(block.data() + sizeof(DROPFILES), path.c_str(), path.size());
        Add(CF_HDROP, block.data(), block.size());
    }
    ~CTestDataObject()
    {
        for (auto& f : m_formats)
            ::GlobalFree(f.second);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Hands out the object without counting a reference, because the counts below are fixed.
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so nobody may delete it. Fixed answers keep a caller
    // from ever seeing a count of 0.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override
    {
        for (auto& f : m_formats) {
            if (f.first == pFormat->cfFormat && (pFormat->tymed & TYMED_HGLOBAL)) {
                SIZE_T n = ::GlobalSize(f.second);
                // The receiver gets a copy. With pUnkForRelease null it frees the block itself
                // when it releases the medium, and handing over the original would free it a
                // second time in the destructor.
                HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
                std::memcpy(::GlobalLock(h), ::GlobalLock(f.second), n);
                ::GlobalUnlock(f.second);
                ::GlobalUnlock(h);
                pMedium->tymed = TYMED_HGLOBAL;
                pMedium->hGlobal = h;
                pMedium->pUnkForRelease = nullptr;
                return S_OK;
            }
        }
        return DV_E_FORMATETC;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* pFormat) override
    {
        for (auto& f : m_formats) {
            // A known format in the wrong medium gives DV_E_TYMED, an unknown one DV_E_FORMATETC.
            // GetData makes no such distinction.
            if (f.first == pFormat->cfFormat)
                return (pFormat->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
        }
        return DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override
    {
        // The pointer is cleared even though the call is not supported, so that the caller does
        // not read a stray one.
        pOut->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The formats cannot be listed, so a drop target has to ask for each one it can use.
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::pair<CLIPFORMAT, HGLOBAL>> m_formats;
};

// Drops at once, wherever the cursor is.
class CDropAtOnce : public IDropSource {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropSource) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts again, for a drop source that is also a local variable.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The first two calls let the drag go on and the third drops. Neither the mouse buttons nor
    // Escape are looked at, so no real button has to be down.
    STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override { return m_nAsked++ < 2 ? S_OK : DRAGDROP_S_DROP; }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
    int m_nAsked = 0;
};

// One drop and its outcome. The fields down to keys describe what is dropped, where and how; those
// from effect on are what must come of it.
struct DropCase {
    const char* name;
    bool searchBar;
    int button;             // search bar button to drop on, -1: the box
    const char* text;       // CF_TEXT, nullptr: none
    const char* shortcut;   // FileGroupDescriptor name, nullptr: none
    const char* file;       // CF_HDROP, nullptr: none
    DWORD allowed;          // effects the source allows
    BYTE keys;              // 1 Ctrl, 2 Shift
    DWORD effect;           // DoDragDrop's result
    const char* searchText; // the search box afterwards
    int mode;               // m_nSearchMode of the Search command, 0: none sent
    int tabs;               // pages afterwards
};

TEST_F(AddressBarTest, DropsOnTheBarsOpenPagesOrFillTheSearchBox)
{
    CString icon = WriteIconFile("kvtest-drop.ico");
    m_pMain->m_listSearchEngine.Add(Engine("first", icon));
    m_pMain->m_listSearchEngine.Add(Engine("second", icon));
    // Two engines with icons put Highlight at button 6 and Find at button 7, the numbers the cases
    // use: separator, Search, separator, two engines, separator, Highlight, Find.
    BarMaker::BuildSearch(m_pMain);
    m_pMain->RecalcLayout();
    const std::string page = Url("/second.html");
    const DWORD COPY = DROPEFFECT_COPY, LINK = DROPEFFECT_LINK, NONE = DROPEFFECT_NONE;
    // On the address bar an address opens a page, Shift only fills the search box and Ctrl also
    // searches. On the search bar a drop on the box searches with mode 1, and Ctrl or the Find
    // button makes it 2. The shortcut's name wins over its address and loses its ".url".
    const DropCase cases[] = {
        {"address: a link opens a page", false, -1, page.c_str(), nullptr, nullptr, COPY | LINK, 0, COPY, "", 0, 1},
        {"address: shift fills the search box", false, -1, "some words", nullptr, nullptr, COPY, 2, COPY,
         "some words", 0, 0},
        {"address: ctrl searches", false, -1, "some words", nullptr, nullptr, COPY, 1, COPY, "some words", 1, 0},
        {"address: script is refused", false, -1, "JavaScript:alert(1)", nullptr, nullptr, COPY, 0, NONE, "", 0, 0},
        {"address: no text and no file", false, -1, nullptr, "x.url", nullptr, COPY, 0, NONE, "", 0, 0},
        {"search: a shortcut searches its title", true, -1, "http://fav.example/", "My Favorite.url", nullptr, LINK,
         0, LINK, "My Favorite", 1, 0},
        {"search: a file's name", true, -1, nullptr, nullptr, "C:\\notes\\todo.txt", COPY, 0, COPY,
         "C:\\notes\\todo.txt", 1, 0},
        {"search: highlight button", true, 6, "word", nullptr, nullptr, COPY, 0, COPY, "word", 4, 0},
        {"search: find button", true, 7, "word", nullptr, nullptr, COPY, 0, COPY, "word", 2, 0},
        {"search: ctrl finds", true, -1, "word", nullptr, nullptr, COPY, 1, COPY, "word", 2, 0},
    };
    for (const DropCase& c : cases) {
        // Each case starts without pages, search text, mode or recorded searches, so nothing from
        // the case before can pass for its result.
        CloseAllPages();
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        m_pMain->m_nSearchMode = 0;
        m_pMain->m_searches.clear();
        CTestDataObject data;
        if (c.text)
            data.AddText(c.text);
        if (c.shortcut)
            data.AddShortcut(c.shortcut);
        if (c.file)
            data.AddFile(c.file);

        // The two bars have different types, so both sides are cast to their common base to give
        // the expression one type.
        CWnd& bar = c.searchBar ? static_cast<CWnd&>(m_pMain->m_wndSearchBar)
                                : static_cast<CWnd&>(m_pMain->m_wndAddressBar);
        CRect rc;
        if (c.button >= 0)
            static_cast<CToolBar&>(bar).GetItemRect(c.button, &rc);
        else
            rc = CRect(5, 2, 15, 12);
        CPoint pt = rc.CenterPoint();
        bar.ClientToScreen(&pt);
        ASSERT_TRUE(HtmlViewTestHost::BringToFront());
        ::SetCursorPos(pt.x, pt.y);
        HtmlViewTestHost::PumpUntil([] { return false; }, 50);
        HWND hHit = ::WindowFromPoint(pt);
        // Another window covering the point would receive the drop instead. The combo box is a
        // child of the bar, so it counts as a hit.
        ASSERT_TRUE(hHit == bar.m_hWnd || ::IsChild(bar.m_hWnd, hHit)) << c.name;

        BYTE keys[256];
        ::GetKeyboardState(keys);
        // The high bit marks a key as held. The modifiers are set in this thread's key state, so
        // no keys have to be pressed.
        keys[VK_CONTROL] = (c.keys & 1) ? 0x80 : 0;
        keys[VK_SHIFT] = (c.keys & 2) ? 0x80 : 0;
        ::SetKeyboardState(keys);
        CDropAtOnce source;
        DWORD dwEffect = 0;
        // Runs its own loop and returns after the source has asked for the drop.
        HRESULT hr = ::DoDragDrop(&data, &source, c.allowed, &dwEffect);
        // Released before the checks, so that no later case or test finds Ctrl or Shift held.
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        // A refused drop ends with DRAGDROP_S_DROP too; only the effect, NONE, tells it from an
        // accepted one.
        EXPECT_EQ(hr, DRAGDROP_S_DROP) << c.name;
        EXPECT_EQ(dwEffect, c.effect) << c.name;
        // A page opens after the drop has returned, so the cases that expect one wait for the tab.
        HtmlViewTestHost::PumpUntil([&] { return m_pMain->m_nTabCount >= c.tabs; }, c.tabs ? 5000 : 100);
        EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), c.searchText) << c.name;
        // The Search button pressed with the drop's mode, or not at all.
        std::vector<std::string> searches;
        // For the Highlight case the expected record is "4 word". With mode 0 the list stays
        // empty, so an unwanted search fails the comparison.
        if (c.mode)
            searches.push_back(std::to_string(c.mode) + " " + c.searchText);
        EXPECT_EQ(m_pMain->m_searches, searches) << c.name;
        EXPECT_EQ(m_pMain->m_nTabCount, c.tabs) << c.name;
    }
    ::DeleteFileA(icon);
}

} // namespace
