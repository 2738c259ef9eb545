// The Tab and Tab Style option pages, each a child of a plain window of the
// test and both in the options host: every control exchanges with its member,
// what a control cannot show stays as read, the blank-area lists hold the
// main menu's commands, the widths are refused as the page's rule says, and
// the Tab Style page's preview follows the page while the main window's tab
// bar stays as it was.
#include "options/TabPages.h"

#include "app/ChildFrm.h"
#include "app/HostFrameTest.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "options/PageTestHelpers.h"
#include "pages/HeldKey.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

using namespace pagetest;

// Reads the texts through window messages, so it serves the preview and the main tab bar alike. A
// text is cut at 127 characters by the buffer, and a control without tabs gives an empty list.
std::vector<std::string> TabTexts(HWND hTabs)
{
    std::vector<std::string> texts;
    int n = (int)::SendMessageA(hTabs, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        // Cleared for each tab, so that a failed read adds an empty text and not the text of the
        // tab before.
        char sz[128] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = sz;
        item.cchTextMax = sizeof(sz);
        ::SendMessageA(hTabs, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
        texts.push_back(sz);
    }
    return texts;
}

// The colour box as the test answers it: the colour it opened on, then the
// answer (FALSE: Cancel).
struct ColourAnswer {
    // One entry per opening of the box, so the size also tells how often a click opened it.
    std::vector<COLORREF> opened;
    COLORREF crAnswer = 0;
    BOOL bOk = TRUE;
};
// FakeChooseColor is installed as a plain function pointer and can carry no state, so it finds its
// answer here. A test must set this before it clicks a colour button. It points to a local of the
// test, which is why TearDown clears it.
ColourAnswer* g_pColourAnswer = nullptr;

BOOL FakeChooseColor(CWnd*, COLORREF& cr)
{
    g_pColourAnswer->opened.push_back(cr);
    // On Cancel cr keeps the colour it came with, so a caller that stores it without looking at
    // the result would go unnoticed by cr alone. The test therefore compares the member too.
    if (g_pColourAnswer->bOk)
        cr = g_pColourAnswer->crAnswer;
    return g_pColourAnswer->bOk;
}

// The tab menu as the main frame would track it: counted, nothing chosen.
int g_nTabMenusTracked = 0;
UINT CountTabMenu(CMenu*, CPoint, CWnd*)
{
    g_nTabMenusTracked++;
    return 0;
}

// A window that notes a message posted to it: everything the thread posted
// before it has been handled once it arrives.
const UINT kMarker = WM_APP + 77;
// Set only by MarkerProc and cleared before each post in PumpPostedMessages.
bool g_bMarkerSeen = false;
LRESULT CALLBACK MarkerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMarker) {
        g_bMarkerSeen = true;
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// Handles everything posted so far by posting one more message and pumping until that one arrives.
// Returns false if the marker has not come when PumpUntil gives up.
bool PumpPostedMessages()
{
    // The class is registered once, on the first call. A second registration under the same name
    // would fail and give atom 0, with which no window can be created.
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = MarkerProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "KvTabPagesMarker";
        return ::RegisterClassA(&wc);
    }();
    // A message-only window: it is never shown and receives no broadcasts, so it does not disturb
    // the windows under test.
    HWND hMarker = ::CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleA(nullptr), nullptr);
    // Must come before the post. Otherwise a second call would see the flag the first one left and
    // return without pumping.
    g_bMarkerSeen = false;
    ::PostMessageA(hMarker, kMarker, 0, 0);
    bool bSeen = PumpUntil([] { return g_bMarkerSeen; }, 5000);
    ::DestroyWindow(hMarker);
    return bSeen;
}

// A bitmap of n pictures 11 x 16, 24 bits, each its own colour.
void WriteStripBitmap(const std::string& path, int nImages)
{
    const int cx = 11 * nImages, cy = 16;
    // Bitmap rows are padded to a multiple of four bytes. For 11 pictures cx is 121, a row needs
    // 363 bytes, and (363 + 3) & ~3 gives 364.
    const int nStride = (cx * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = cx;
    // A positive height means that the rows are stored bottom-up, so y = 0 in the loop below is
    // the lowest row.
    info.biHeight = cy;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = (DWORD)(nStride * cy);
    // The letters "BM" as a little-endian word, the mark every bitmap file starts with.
    file.bfType = 0x4D42;
    // 24-bit pixels need no colour table, so they follow the two headers directly: 14 + 40 = 54
    // bytes into the file.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    // Filled with zeros first, so the padding bytes at the end of each row, which the loop does
    // not write, are defined.
    std::string pixels(info.biSizeImage, '\0');
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < cx; x++) {
            char* p = &pixels[(size_t)(y * nStride + x * 3)];
            // The integer division comes first, so all 11 columns of a picture share one value:
            // picture 0 has 0, picture 3 has 60, picture 10 has 200. The bytes of a pixel are in
            // the order blue, green, red.
            p[0] = (char)(x / 11 * 20);
            p[1] = (char)(y * 10);
            p[2] = (char)40;
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)&file, sizeof(file));
    out.write((const char*)&info, sizeof(info));
    out.write(pixels.data(), (std::streamsize)pixels.size());
}

// How a control shows an int member.
enum class Kind { Check, Number, List, Radio };

// One row of the exchange table: a control, the way to read and set it, and the member behind it.
// The pointer to member lets one loop fill and check all of them. Shown and Enter never follow it,
// so it may be null when only the control matters.
struct Field {
    int nIDC;  // a radio group: its first button
    Kind kind;
    int CTabProp::*pMember;
    // In the table nFilled and nEntered differ in every row, so a control that did not exchange
    // cannot pass by still holding the old value.
    int nFilled;   // what the options command put in
    int nEntered;  // what the user makes of it
};

// Owns the window the pages are opened in and saves the globals the tests change: the colour box
// hook, the skin and the language file. SetUp takes the old values before the test body runs, and
// TearDown puts them back even after a failed assertion.
class TabPagesTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // Only when the main frame has no menu bar window yet, so that one already there is not
        // created a second time.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        // The window is really visible, because children of a hidden parent count as hidden too:
        // the preview's clip box would then be empty. WS_EX_CONTROLPARENT lets dialog navigation
        // go into the page inside it.
        ASSERT_TRUE(m_host.CreateEx(WS_EX_CONTROLPARENT, nullptr, "pages", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500,
                                    m_pMain->m_hWnd, nullptr));
        m_pfnOldChooseColor = CTabStyleProp::s_pfnChooseColor;
        m_strOldSkinPath = theApp.m_strSkinPath;
        m_strOldSkinName = m_pMain->m_strSkinName;
    }
    void TearDown() override
    {
        // The locals of the test body are gone by now, so neither the hook nor the pointer to the
        // answer may stay in place for the next test.
        CTabStyleProp::s_pfnChooseColor = m_pfnOldChooseColor;
        g_pColourAnswer = nullptr;
        theApp.m_strSkinPath = m_strOldSkinPath;
        m_pMain->m_strSkinName = m_strOldSkinName;
        m_host.DestroyWindow();
        // The folder name stays empty unless UseSkin ran, and then there is nothing to remove.
        if (!m_folder.empty())
            RemoveTree(m_folder);
        // Only after UseLanguage. The flag and the path are cleared and loading is run again
        // before the folder goes, so the application no longer names a file that is about to be
        // deleted.
        if (!m_lngFolder.empty()) {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
            theApp.LoadLngFile("");
            RemoveTree(m_lngFolder);
        }
    }

    // Creates the page as a child of m_host. The dialog fills its controls from the members while
    // it is created, so a test sets the members before this call; later changes need
    // UpdateData(FALSE). It returns void because the ASSERT_ macros need a function without a
    // result.
    void Open(CSAPrefsSubDlg& page)
    {
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_host));
        page.ShowWindow(SW_SHOW);
    }

    // The exchange as the host runs it on OK, with its prompts answered.
    BOOL Save(CSAPrefsSubDlg& page, std::vector<std::string>* pPrompts = nullptr)
    {
        // Must exist before the exchange, so that a prompt raised by UpdateData is answered and
        // noted. It lives only for this call, which is why the texts are copied out before the
        // return.
        CBoxAnswerer boxes;
        BOOL bResult = page.UpdateData(TRUE);
        if (pPrompts)
            *pPrompts = boxes.texts;
        return bResult;
    }

    // Gives null for a control the page does not have.
    static HWND Item(CWnd& page, int nIDC) { return ::GetDlgItem(page.m_hWnd, nIDC); }
    // BM_CLICK acts as a press and release, so the page gets its BN_CLICKED and its handlers run.
    // Setting the check state alone would not notify the page.
    static void Click(CWnd& page, int nIDC) { ::SendMessageA(Item(page, nIDC), BM_CLICK, 0, 0); }

    // Reads the control and not the member. A list without a selection and a radio group without a
    // checked button both give -1; -2 is left for a kind the switch does not know.
    static int Shown(CTabProp& page, const Field& f)
    {
        HWND h = Item(page, f.nIDC);
        switch (f.kind) {
        case Kind::Check:
            return (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
        case Kind::Number:
            // stoi throws when the text does not start with a number, so an empty edit box fails
            // the test.
            return std::stoi(WindowText(h));
        case Kind::List:
            return (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
        case Kind::Radio:
            // Walks the siblings in dialog order from the first button to the next control with
            // WS_GROUP, which starts another group. The result is the distance between control IDs
            // and not the count of steps, so the buttons need consecutive IDs: 1281 checked in a
            // group from 1279 gives 2.
            for (HWND hButton = h; hButton; hButton = ::GetWindow(hButton, GW_HWNDNEXT)) {
                // The first button is exempt, since it may carry WS_GROUP itself and would end the
                // walk at once.
                if (hButton != h && (::GetWindowLongA(hButton, GWL_STYLE) & WS_GROUP))
                    break;
                if (::SendMessageA(hButton, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    return ::GetDlgCtrlID(hButton) - f.nIDC;
            }
            return -1;
        }
        return -2;
    }

    // The counterpart of Shown: puts nEntered into the control and leaves the member to the
    // exchange, which Save runs.
    static void Enter(CTabProp& page, const Field& f)
    {
        HWND h = Item(page, f.nIDC);
        switch (f.kind) {
        case Kind::Check:
            ::SendMessageA(h, BM_SETCHECK, (WPARAM)f.nEntered, 0);
            break;
        case Kind::Number:
            ::SetWindowTextA(h, std::to_string(f.nEntered).c_str());
            break;
        // CB_SETCURSEL sends the page no selection notice, so the member can only change through
        // the exchange.
        case Kind::List:
            ::SendMessageA(h, CB_SETCURSEL, (WPARAM)f.nEntered, 0);
            break;
        // A click and not BM_SETCHECK, because only the click makes automatic radio buttons clear
        // the others of their group.
        case Kind::Radio:
            ::SendMessageA(Item(page, f.nIDC + f.nEntered), BM_CLICK, 0, 0);
            break;
        }
    }

    // A skin folder of the test whose current skin holds only what it is
    // given; there is no "default" skin to fall back to.
    void UseSkin(bool bWithTabPictures)
    {
        ASSERT_TRUE(MakeTempFolder("kvtabskin", m_folder));
        ::CreateDirectoryA((m_folder + "\\plain").c_str(), nullptr);
        // Eleven pictures, the count the preview's image list is checked for.
        if (bWithTabPictures)
            WriteStripBitmap(m_folder + "\\plain\\TaskBar.bmp", 11);
        // The path ends in a backslash and the skin's name is kept apart; joined they give the
        // folder made above. Both callers do this before Open, so the preview is set up with this
        // skin.
        theApp.m_strSkinPath = (m_folder + "\\").c_str();
        m_pMain->m_strSkinName = "plain";
    }

    void UseLanguage(const std::string& text)
    {
        ASSERT_TRUE(MakeTempFolder("kvtablng", m_lngFolder));
        std::string path = m_lngFolder + "\\test.lng";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before LoadLngFile reads it. Binary mode keeps the \r\n of the text as they
        // are.
        std::ofstream(path, std::ios::binary) << text;
        theApp.m_bUseLngFile = TRUE;
        theApp.m_strLngFile = path.c_str();
        theApp.LoadLngFile(theApp.m_strLngFile);
        // Looked at again after the load: the flag must have survived it, or the test would go on
        // with the built-in texts.
        ASSERT_TRUE(theApp.m_bUseLngFile);
    }

    // Parent of every page made by Open. The tests that run the options host do not use it for
    // their pages.
    CWnd m_host;
    std::string m_folder;
    std::string m_lngFolder;
    BOOL (*m_pfnOldChooseColor)(CWnd*, COLORREF&) = nullptr;
    CString m_strOldSkinPath;
    CString m_strOldSkinName;
};

TEST_F(TabPagesTest, TabPageExchangesEveryControlBothWays)
{
    // The radio buttons of Click Icon Close are numbered 1279, 1280, 1281.
    const std::vector<Field> fields = {
        {IDC_TAB_MULTI_LINE, Kind::Check, &CTabProp::m_bMultiLineTab, 1, 0},
        {IDC_TAB_AUTO_TAB, Kind::Check, &CTabProp::m_bAutoTab, 0, 1},
        {IDC_TAB_SHOW_INDEX, Kind::Check, &CTabProp::m_bShowIndex, 1, 0},
        {IDC_TAB_SHOW_DOT, Kind::Check, &CTabProp::m_bShowDot, 0, 1},
        {IDC_TAB_SHOW_READ, Kind::Check, &CTabProp::m_bShowRead, 1, 0},
        {IDC_TAB_CLICK_CLOSE_DISABLE, Kind::Radio, &CTabProp::m_nClickClose, 2, 1},
        {IDC_TAB_MAX_WIDTH, Kind::Number, &CTabProp::m_nMaxTabWidth, 100, 180},
        {IDC_TAB_MIN_WIDTH, Kind::Number, &CTabProp::m_nMinTabWidth, 50, 60},
        {IDC_TAB_MAX_CHARS, Kind::Number, &CTabProp::m_nTabSize, 20, 33},
        {IDC_TAB_DOUBLE_CLICK, Kind::List, &CTabProp::m_nAllowDBC, 1, 6},
        {IDC_TAB_MIDDLE_CLICK, Kind::List, &CTabProp::m_nAllowMC, 4, 0},
        {IDC_TAB_CTRL_RIGHT_CLICK, Kind::List, &CTabProp::m_nAllowRC, 5, 7},
        {IDC_TAB_WHEEL_RIGHT_BUTTON, Kind::Check, &CTabProp::m_bWheelTab, 0, 1},
        {IDC_TAB_WHEEL_ON_TAB, Kind::Check, &CTabProp::m_bWheelOnTab, 1, 0},
    };
    CTabProp page;
    for (const auto& f : fields)
        page.*f.pMember = f.nFilled;
    // The widths as they were filled in. The page's rule compares with them to tell a changed
    // width from one that was only read.
    page.m_nFilledMaxTabWidth = page.m_nMaxTabWidth;
    page.m_nFilledMinTabWidth = page.m_nMinTabWidth;
    Open(page);
    for (const auto& f : fields) {
        ASSERT_NE(Item(page, f.nIDC), nullptr) << f.nIDC;
        EXPECT_EQ(Shown(page, f), f.nFilled) << "control " << f.nIDC << " shows its member";
    }
    // All controls are changed before the single exchange, so two controls wired to each other's
    // members would show up as wrong values.
    for (const auto& f : fields)
        Enter(page, f);
    std::vector<std::string> prompts;
    ASSERT_TRUE(Save(page, &prompts)) << (prompts.empty() ? "" : prompts[0]);
    for (const auto& f : fields)
        EXPECT_EQ(page.*f.pMember, f.nEntered) << "control " << f.nIDC << " fills its member";
    // The entered widths, 180 and 60, keep the minimum below the maximum, so the page must accept
    // them without a box.
    CBoxAnswerer boxes;
    EXPECT_TRUE(static_cast<CSAPrefsSubDlg&>(page).ValidatePage());
    EXPECT_TRUE(boxes.texts.empty());

    // The three click lists hold the tab actions at their numbers.
    const std::vector<std::string> actions = {"None",      "Close Window", "Save As", "Save HTML",
                                              "Auto Save", "Lock Window",  "Refresh", "Auto Sort Save"};
    for (int nIDC : {IDC_TAB_DOUBLE_CLICK, IDC_TAB_MIDDLE_CLICK, IDC_TAB_CTRL_RIGHT_CLICK})
        EXPECT_EQ(ComboItems(Item(page, nIDC)), actions) << nIDC;
    // The member stores the list position, so the constants must agree with the order of the
    // texts. An entry moved or inserted in the list alone fails here.
    EXPECT_EQ(actions[TABCLICK_CLOSE], "Close Window");
    EXPECT_EQ(actions[TABCLICK_LOCK], "Lock Window");
    EXPECT_EQ(actions[TABCLICK_SORT_SAVE], "Auto Sort Save");
}

TEST_F(TabPagesTest, BlankAreaListsHoldTheMenusCommandsAndKeepACommandNoMenuHolds)
{
    CComboBox reference;
    ASSERT_TRUE(reference.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &m_host, 4711));
    // The expected list comes from the main menu at run time, so the test does not depend on the
    // wording or number of its commands.
    FillCommandCombo(m_pMain->GetMainMenu(), &reference);
    std::vector<std::string> commands = ComboItems(reference.m_hWnd);
    // Makes sure that the positions 3 and 7 used below exist.
    ASSERT_GT(commands.size(), 20u);
    const int nPick = 7;
    // The command is the entry's item data. The members hold this number and not the list
    // position, so both are kept for the checks.
    const int nPickedId = (int)reference.GetItemData(nPick);
    const int nStoredIndex = 3;
    const int nStoredId = (int)reference.GetItemData(nStoredIndex);
    const int nLostId = 0x7F21;  // a command no menu holds
    for (int i = 0; i < reference.GetCount(); i++)
        ASSERT_NE((int)reference.GetItemData(i), nLostId);
    // Texts and numbers have been copied out, so the list is no longer needed.
    reference.DestroyWindow();

    CTabProp page;
    page.m_nLDbClickTabBlank = nStoredId;
    page.m_nRDbClickTabBlank = nLostId;
    Open(page);
    HWND hLeft = Item(page, IDC_TAB_BLANK_LEFT), hRight = Item(page, IDC_TAB_BLANK_RIGHT);
    EXPECT_EQ(ComboItems(hLeft), commands);
    EXPECT_EQ(ComboItems(hRight), commands);
    EXPECT_EQ(::SendMessageA(hLeft, CB_GETCURSEL, 0, 0), nStoredIndex);
    EXPECT_EQ(::SendMessageA(hRight, CB_GETCURSEL, 0, 0), CB_ERR) << "no entry holds the lost command";

    // OK untouched: both stay, the lost one too (not -1, which would post 0xFFFF).
    ASSERT_TRUE(Save(page));
    EXPECT_EQ(page.m_nLDbClickTabBlank, nStoredId);
    EXPECT_EQ(page.m_nRDbClickTabBlank, nLostId);

    // The user picks: the entry's command, "None" as 0.
    ::SendMessageA(hLeft, CB_SETCURSEL, 0, 0);
    ::SendMessageA(hRight, CB_SETCURSEL, (WPARAM)nPick, 0);
    ASSERT_TRUE(Save(page));
    EXPECT_EQ(page.m_nLDbClickTabBlank, 0);
    EXPECT_EQ(page.m_nRDbClickTabBlank, nPickedId);
}

TEST_F(TabPagesTest, ValuesNoControlCanShowStayAsRead)
{
    CTabProp tab;
    // Values outside what the controls offer: the radio group has buttons for 0 to 2 and the click
    // lists have entries 0 to 7.
    tab.m_nClickClose = 7;
    tab.m_nAllowDBC = 12;
    tab.m_nAllowMC = -1;
    // A check box shows any value but 0 as checked. Writing back its plain 1 would change the 2
    // here and the -1 below, so an untouched box must leave the member alone.
    tab.m_bShowDot = 2;
    tab.m_bWheelOnTab = -1;
    Open(tab);
    // Only the ID and the kind matter to Shown here, so the member is null.
    EXPECT_EQ(Shown(tab, {IDC_TAB_CLICK_CLOSE_DISABLE, Kind::Radio, nullptr, 0, 0}), -1);
    EXPECT_EQ(::SendMessageA(Item(tab, IDC_TAB_DOUBLE_CLICK), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(::SendMessageA(Item(tab, IDC_TAB_MIDDLE_CLICK), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(tab.IsDlgButtonChecked(IDC_TAB_SHOW_DOT), 1u);
    ASSERT_TRUE(Save(tab));
    EXPECT_EQ(tab.m_nClickClose, 7);
    EXPECT_EQ(tab.m_nAllowDBC, 12);
    EXPECT_EQ(tab.m_nAllowMC, -1);
    EXPECT_EQ(tab.m_bShowDot, 2);
    EXPECT_EQ(tab.m_bWheelOnTab, -1);
    // Once the user changes the box, what it shows wins over the value that was read.
    tab.CheckDlgButton(IDC_TAB_SHOW_DOT, BST_UNCHECKED);
    ASSERT_TRUE(Save(tab));
    EXPECT_EQ(tab.m_bShowDot, 0);

    CTabStyleProp style;
    // No radio button stands for style 5, so none is checked. Place 3 is not 0 and shows as tabs
    // at the top, yet both must come back unchanged.
    style.m_nTabStyle = 5;
    style.m_nTabPos = 3;
    Open(style);
    for (int nIDC : {IDC_TABSTYLE_NORMAL, IDC_TABSTYLE_FLAT_TAB, IDC_TABSTYLE_FLAT_BUTTON})
        EXPECT_EQ(style.IsDlgButtonChecked(nIDC), 0u) << nIDC;
    EXPECT_EQ(style.IsDlgButtonChecked(IDC_TABSTYLE_AT_TOP), 1u);
    ASSERT_TRUE(Save(style));
    EXPECT_EQ(style.m_nTabStyle, 5);
    EXPECT_EQ(style.m_nTabPos, 3);
}

TEST_F(TabPagesTest, WidthsAreRefusedOnlyWhenChangedToAMinimumAboveTheMaximum)
{
    CString strWhy;
    // The expected prompt is loaded from the same string resource, so the test does not repeat its
    // wording.
    LoadLngString(strWhy, IDS_OPTIONS_TAB_MIN_ABOVE_MAX);
    ASSERT_FALSE(strWhy.IsEmpty());
    // Each row gives the widths as filled in, the texts typed over them and the outcome. Equal
    // widths pass. A minimum of 101 over a maximum of 100 is refused, and so is a maximum lowered
    // to 40 under a minimum of 50.
    const struct {
        int nFilledMax, nFilledMin;
        const char* max;
        const char* min;
        bool bRefused;
    } cases[] = {
        {100, 50, "100", "50", false},
        {100, 50, "100", "101", true},
        {100, 50, "40", "50", true},
        {100, 50, "100", "100", false},
        {40, 60, "40", "60", false},  // as read from the file: the apply drops the minimum
        {40, 60, "40", "61", true},
    };
    CTabProp page;
    Open(page);
    for (const auto& c : cases) {
        // Member and filled value are set together, so each case starts as if the options command
        // had just filled the page, whatever the case before saved.
        page.m_nMaxTabWidth = page.m_nFilledMaxTabWidth = c.nFilledMax;
        page.m_nMinTabWidth = page.m_nFilledMinTabWidth = c.nFilledMin;
        page.UpdateData(FALSE);
        ::SetWindowTextA(Item(page, IDC_TAB_MAX_WIDTH), c.max);
        ::SetWindowTextA(Item(page, IDC_TAB_MIN_WIDTH), c.min);
        // The exchange itself takes every case, since all the texts are valid numbers. The rule
        // between the two widths is checked only in ValidatePage.
        ASSERT_TRUE(Save(page)) << c.max << " " << c.min;
        CBoxAnswerer boxes;
        BOOL bValid = static_cast<CSAPrefsSubDlg&>(page).ValidatePage();
        EXPECT_EQ(bValid, !c.bRefused) << c.max << " " << c.min;
        if (c.bRefused) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_NE(boxes.texts[0].find((LPCTSTR)strWhy), std::string::npos) << boxes.texts[0];
            // The minimum's edit box gets the focus in every refused case, also when it was the
            // maximum that changed.
            EXPECT_EQ(::GetFocus(), Item(page, IDC_TAB_MIN_WIDTH));
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
    }
    // What is no number never reaches the rule.
    for (auto [nIDC, text, prompt] : {std::tuple{IDC_TAB_MAX_WIDTH, "wide", "Please enter an integer"},
                                      std::tuple{IDC_TAB_MAX_CHARS, "-3", "Please enter a positive integer"}}) {
        // Puts valid numbers back into all controls, so the text set next is the only wrong one
        // and its prompt the only one expected.
        page.UpdateData(FALSE);
        ::SetWindowTextA(Item(page, nIDC), text);
        std::vector<std::string> prompts;
        EXPECT_FALSE(Save(page, &prompts)) << text;
        ASSERT_EQ(prompts.size(), 1u) << text;
        EXPECT_NE(prompts[0].find(prompt), std::string::npos) << prompts[0];
    }
}

TEST_F(TabPagesTest, PreviewTakesTheStyleAndThePlaceAtOnce)
{
    UseSkin(true);
    CTabStyleProp page;
    page.m_nTabStyle = 1;
    page.m_nTabPos = 0;
    Open(page);
    CPageTabCtrl& preview = page.m_wndPreview;
    // The member is attached to the control from the dialog template and is not a second window.
    ASSERT_EQ(preview.m_hWnd, Item(page, IDC_TABSTYLE_PREVIEW));
    EXPECT_TRUE(preview.IsPreview());
    std::vector<std::string> tabs = TabTexts(preview.m_hWnd);
    ASSERT_EQ(tabs.size(), 10u);
    // Tab i shows picture i. The strip has eleven pictures for ten tabs, so the last one is not
    // used.
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(tabs[(size_t)i], "Tab " + std::to_string(i));
        TCITEMA item = {};
        item.mask = TCIF_IMAGE;
        preview.GetItem(i, &item);
        EXPECT_EQ(item.iImage, i);
    }
    HIMAGELIST hImages = (HIMAGELIST)preview.SendMessage(TCM_GETIMAGELIST);
    ASSERT_NE(hImages, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(hImages), 11);
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(hImages, &cx, &cy);
    EXPECT_EQ(cx, 11);
    EXPECT_EQ(cy, 16);
    EXPECT_TRUE(preview.SendMessage(TCM_GETEXTENDEDSTYLE) & TCS_EX_FLATSEPARATORS);
    // It can be seen: no sibling (its group box) clips it away.
    {
        CRect rcClient, rcClip;
        preview.GetClientRect(&rcClient);
        HDC hDC = ::GetDC(preview.m_hWnd);
        // The clip box of the window's DC leaves out what siblings cover. NULLREGION would mean
        // that nothing can be painted; a box smaller than the client area means that a part is
        // hidden.
        int nRegion = ::GetClipBox(hDC, &rcClip);
        ::ReleaseDC(preview.m_hWnd, hDC);
        EXPECT_NE(nRegion, NULLREGION);
        EXPECT_EQ(rcClip, rcClient);
    }

    // Asks the window on every call, because each click below may change the style bits.
    auto style = [&] { return preview.GetStyle(); };
    // The tabs below: the first row lies in the lower half of the preview.
    auto tabsAtTop = [&] {
        CRect rcClient, rcTab;
        preview.GetClientRect(&rcClient);
        preview.GetItemRect(0, &rcTab);
        return rcTab.CenterPoint().y < rcClient.Height() / 2;
    };
    // Style 1 with place 0: the control draws its tabs itself and has them at the bottom.
    EXPECT_EQ(preview.GetDrawStyle(), 1);
    EXPECT_TRUE(style() & TCS_OWNERDRAWFIXED);
    EXPECT_TRUE(style() & TCS_BOTTOM);
    EXPECT_FALSE(tabsAtTop());

    Click(page, IDC_TABSTYLE_FLAT_BUTTON);
    // The click alone changes member and preview; no exchange has run.
    EXPECT_EQ(page.m_nTabStyle, 2);
    EXPECT_EQ(preview.GetDrawStyle(), 2);
    // The mask keeps just the bits that tell the styles apart. Style 2 must have both button bits
    // and must have lost the owner-draw bit of style 1.
    EXPECT_EQ(style() & (TCS_BUTTONS | TCS_FLATBUTTONS | TCS_OWNERDRAWFIXED), (DWORD)(TCS_BUTTONS | TCS_FLATBUTTONS));

    // This is a check box, so the first click turns the place to TRUE and the next one, further
    // down, turns it back to FALSE.
    Click(page, IDC_TABSTYLE_AT_TOP);
    EXPECT_EQ(page.m_nTabPos, TRUE);
    EXPECT_FALSE(style() & TCS_BOTTOM);

    Click(page, IDC_TABSTYLE_NORMAL);
    EXPECT_EQ(page.m_nTabStyle, 0);
    EXPECT_EQ(preview.GetDrawStyle(), 0);
    EXPECT_EQ(style() & (TCS_BUTTONS | TCS_OWNERDRAWFIXED), (DWORD)TCS_OWNERDRAWFIXED);
    EXPECT_TRUE(tabsAtTop());

    Click(page, IDC_TABSTYLE_AT_TOP);
    EXPECT_EQ(page.m_nTabPos, FALSE);
    EXPECT_TRUE(style() & TCS_BOTTOM);
    EXPECT_FALSE(tabsAtTop());
    Click(page, IDC_TABSTYLE_FLAT_TAB);
    EXPECT_EQ(page.m_nTabStyle, 1);
    EXPECT_EQ(preview.GetDrawStyle(), 1);
}

TEST_F(TabPagesTest, ColoursComeFromTheColourBoxAndTheDefaultSchemeTakesThemAll)
{
    ColourAnswer answer;
    // The answer and the hook must be in place before a button is clicked, or the real colour box
    // would open and wait for a user.
    g_pColourAnswer = &answer;
    CTabStyleProp::s_pfnChooseColor = FakeChooseColor;
    CTabStyleProp page;
    page.m_crUnSelColor = RGB(1, 2, 3);
    // -1 means no colour of its own: the preview then shows the system colour, here COLOR_GRAYTEXT
    // for the text of unselected tabs.
    page.m_crUnSelFontColor = -1;
    page.m_crSelFontColor = RGB(7, 8, 9);
    page.m_crSepColor = RGB(10, 11, 12);
    Open(page);
    CPageTabCtrl& preview = page.m_wndPreview;
    EXPECT_EQ(preview.GetTabColor(FALSE), RGB(1, 2, 3));
    EXPECT_EQ(preview.GetTabTextColor(FALSE), ::GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(preview.GetTabTextColor(TRUE), RGB(7, 8, 9));
    EXPECT_EQ(preview.GetSeparatorColor(), RGB(10, 11, 12));

    const struct {
        int nButton;
        int CTabStyleProp::*pMember;
        // For the unselected text this is the system colour and not -1, so the box must open on
        // what is seen and not on the raw member.
        COLORREF crOpened;  // the colour the tabs show now
        COLORREF crAnswer;
        std::function<COLORREF()> shown;
    } cases[] = {
        {IDC_TABSTYLE_UNSEL_COLOR, &CTabStyleProp::m_crUnSelColor, RGB(1, 2, 3), RGB(200, 0, 0),
         [&] { return preview.GetTabColor(FALSE); }},
        {IDC_TABSTYLE_UNSEL_FONT_COLOR, &CTabStyleProp::m_crUnSelFontColor, ::GetSysColor(COLOR_GRAYTEXT),
         RGB(0, 200, 0), [&] { return preview.GetTabTextColor(FALSE); }},
        {IDC_TABSTYLE_SEL_FONT_COLOR, &CTabStyleProp::m_crSelFontColor, RGB(7, 8, 9), RGB(0, 0, 200),
         [&] { return preview.GetTabTextColor(TRUE); }},
        {IDC_TABSTYLE_SEP_COLOR, &CTabStyleProp::m_crSepColor, RGB(10, 11, 12), RGB(50, 60, 70),
         [&] { return preview.GetSeparatorColor(); }},
    };
    for (const auto& c : cases) {
        // Cancel changes nothing.
        answer.opened.clear();
        // Cancel is tried before OK, while the member still holds its first value. After OK the
        // box would open on crAnswer and crOpened would no longer fit.
        answer.bOk = FALSE;
        int nBefore = page.*c.pMember;
        Click(page, c.nButton);
        ASSERT_EQ(answer.opened.size(), 1u) << c.nButton;
        EXPECT_EQ(answer.opened[0], c.crOpened) << c.nButton;
        EXPECT_EQ(page.*c.pMember, nBefore) << c.nButton;
        // OK: the member and the preview take the colour.
        answer.bOk = TRUE;
        answer.crAnswer = c.crAnswer;
        Click(page, c.nButton);
        EXPECT_EQ(page.*c.pMember, (int)c.crAnswer) << c.nButton;
        EXPECT_EQ(c.shown(), c.crAnswer) << c.nButton;
    }

    // All four members go back to -1 with one click, and the preview falls back to the system
    // colours. Unselected text and separators share COLOR_GRAYTEXT.
    Click(page, IDC_TABSTYLE_DEFAULT_COLORS);
    EXPECT_EQ(page.m_crUnSelColor, -1);
    EXPECT_EQ(page.m_crUnSelFontColor, -1);
    EXPECT_EQ(page.m_crSelFontColor, -1);
    EXPECT_EQ(page.m_crSepColor, -1);
    EXPECT_EQ(preview.GetTabColor(FALSE), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(preview.GetTabTextColor(FALSE), ::GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(preview.GetTabTextColor(TRUE), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(preview.GetSeparatorColor(), ::GetSysColor(COLOR_GRAYTEXT));
    // The exchange leaves the colours to the buttons.
    ASSERT_TRUE(Save(page));
    EXPECT_EQ(page.m_crSepColor, -1);
}

TEST_F(TabPagesTest, WithoutTaskBarBitmapThePreviewHasNoPicturesAndThePageWorks)
{
    UseSkin(false);
    CTabStyleProp page;
    page.m_nTabStyle = 0;
    Open(page);
    HIMAGELIST hImages = (HIMAGELIST)page.m_wndPreview.SendMessage(TCM_GETIMAGELIST);
    // Both no image list and an empty one are accepted; only pictures from somewhere else would
    // fail.
    EXPECT_EQ(hImages ? ::ImageList_GetImageCount(hImages) : 0, 0);
    EXPECT_EQ(page.m_wndPreview.GetItemCount(), 10);
    page.m_wndPreview.UpdateWindow();  // paints tabs whose pictures are missing
    Click(page, IDC_TABSTYLE_FLAT_TAB);
    EXPECT_EQ(page.m_wndPreview.GetDrawStyle(), 1);
    page.m_wndPreview.UpdateWindow();
    ASSERT_TRUE(Save(page));
    EXPECT_EQ(page.m_nTabStyle, 1);
}

TEST_F(TabPagesTest, MouseOnThePreviewLeavesTheMainTabBarAsItWas)
{
    // Starts from no pages, so the four opened below are the only tabs and tab i belongs to
    // frames[i].
    HtmlViewTestHost::CloseAllPages();
    std::vector<CChildFrame*> frames;
    for (int i = 0; i < 4; i++) {
        CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
        ASSERT_NE(pView, nullptr);
        frames.push_back(pView->GetParentFrame() ? static_cast<CChildFrame*>(pView->GetParentFrame()) : nullptr);
    }
    CPageTabCtrl& mainTabs = m_pMain->m_wndTabBar;
    // A known selection, so a click or drag on the preview that reached the main tab bar would
    // show as a change from 1.
    mainTabs.SetCurSel(1);
    const std::vector<std::string> mainTexts = TabTexts(mainTabs.m_hWnd);
    std::vector<int> mainImages;
    for (int i = 0; i < 4; i++)
        mainImages.push_back(m_pMain->GetTabImage(i));

    // Put back whatever happens below.
    struct Restore {
        // pMain has to stay the first member, since the defaults below it read the old settings
        // through it. They are taken when the object is made, so it must be made before the
        // settings change. The destructor also runs when an ASSERT_ leaves the test early.
        CMainFrame* pMain;
        int nClickClose = g_nClickClose;
        BOOL bShowIndex = g_bShowIndex;
        int nDBC = pMain->m_nAllowDBC, nMC = pMain->m_nAllowMC, nRC = pMain->m_nAllowRC;
        UINT (*pfnTrack)(CMenu*, CPoint, CWnd*) = CMainFrame::s_pfnTrackTabMenu;
        ~Restore()
        {
            CMainFrame::s_pfnTrackTabMenu = pfnTrack;
            g_nClickClose = nClickClose;
            g_bShowIndex = bShowIndex;
            pMain->m_nAllowDBC = nDBC;
            pMain->m_nAllowMC = nMC;
            pMain->m_nAllowRC = nRC;
            HtmlViewTestHost::CloseAllPages();
        }
    } restore{m_pMain};
    CMainFrame::s_pfnTrackTabMenu = CountTabMenu;
    g_nTabMenusTracked = 0;
    g_bShowIndex = TRUE;
    // Every special click is set to close a tab, so any of them acting on the main tab bar would
    // lose a page and be noticed.
    m_pMain->m_nAllowDBC = m_pMain->m_nAllowMC = m_pMain->m_nAllowRC = TABCLICK_CLOSE;
    m_pMain->m_nClickedTab = -1;

    CTabStyleProp page;
    page.m_nTabStyle = 1;
    Open(page);
    CPageTabCtrl& preview = page.m_wndPreview;
    // Gives a point in the middle of a tab's height, dx pixels from its left edge: 4 hits the
    // icon, 20 lies to the right of it.
    auto at = [&](int nTab, int dx) {
        CRect rc;
        preview.GetItemRect(nTab, &rc);
        return MAKELPARAM(rc.left + dx, rc.top + rc.Height() / 2);
    };
    auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) { preview.SendMessage(message, wParam, lParam); };
    // A press on a tab's icon, with either button closing by the icon.
    for (int nClickClose : {2, 1}) {
        g_nClickClose = nClickClose;
        send(nClickClose == 2 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, at(0, 4));
        // The flag is static and so shared by all tab controls; a press on the preview must not
        // set it for the main tab bar.
        EXPECT_FALSE(CPageTabCtrl::s_bClosePress) << nClickClose;
        send(nClickClose == 2 ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at(0, 4));
    }
    // The loop ended with 1. Back to 2, so the right clicks below are not meant as closing by the
    // icon.
    g_nClickClose = 2;
    // Double, middle and Ctrl+right clicks, and the context menu.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, at(1, 20));
    send(WM_MBUTTONDOWN, MK_MBUTTON, at(2, 20));
    send(WM_MBUTTONUP, 0, at(2, 20));
    {
        // Held only within this block, so the plain right click that follows is not taken for one
        // with Ctrl. MK_CONTROL in the message says the same as the key state.
        HeldKey ctrl(VK_CONTROL);
        send(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, at(3, 20));
        send(WM_RBUTTONUP, MK_CONTROL, at(3, 20));
    }
    send(WM_RBUTTONDOWN, MK_RBUTTON, at(1, 20));
    send(WM_RBUTTONUP, 0, at(1, 20));
    // A drag of the fourth tab onto the second.
    {
        // The button counts as held during the move, as it would in a real drag, so a drag could
        // begin if the preview allowed one.
        HeldKey left(VK_LBUTTON);
        send(WM_LBUTTONDOWN, MK_LBUTTON, at(3, 20));
        EXPECT_FALSE(preview.IsDragging());
        send(WM_MOUSEMOVE, MK_LBUTTON, at(1, 20));
    }
    send(WM_LBUTTONUP, 0, at(1, 20));
    // The tips of the first tab, asked as the tab bar's tooltip would.
    NMTTDISPINFOA tip = {};
    tip.hdr.idFrom = 0;
    tip.hdr.code = TTN_NEEDTEXTA;
    send(WM_NOTIFY, 0, (LPARAM)&tip);
    // The structure began as zeros, so a null text means that no handler filled in a tip.
    EXPECT_EQ(tip.lpszText, nullptr);
    // Must come before the checks below. An action that a click had only posted would otherwise
    // happen after them and go unseen.
    ASSERT_TRUE(PumpPostedMessages());

    // The preview only selected its own tabs; their order is as it was.
    std::vector<std::string> previewTexts = TabTexts(preview.m_hWnd);
    ASSERT_EQ(previewTexts.size(), 10u);
    // Had the drag worked, "Tab 3" would now stand at position 1.
    EXPECT_EQ(previewTexts[1], "Tab 1");
    EXPECT_EQ(previewTexts[3], "Tab 3");
    // The main tab bar and its pages are untouched.
    EXPECT_EQ(mainTabs.GetItemCount(), 4);
    EXPECT_EQ(m_pMain->m_nTabCount, 4);
    EXPECT_EQ(mainTabs.GetCurSel(), 1);
    EXPECT_EQ(TabTexts(mainTabs.m_hWnd), mainTexts);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(frames[(size_t)i] && ::IsWindow(frames[(size_t)i]->m_hWnd)) << i;
        // The order counts as well as the number: each tab must still lead to the frame it was
        // opened for.
        EXPECT_EQ(m_pMain->GetTabFrame(i), frames[(size_t)i]) << i;
        EXPECT_EQ(m_pMain->GetTabImage(i), mainImages[(size_t)i]) << i;
        EXPECT_FALSE(frames[(size_t)i]->m_bLocked) << i;
    }
    EXPECT_EQ(g_nTabMenusTracked, 0) << "no tab menu";
    EXPECT_EQ(m_pMain->m_nClickedTab, -1);
}

TEST_F(TabPagesTest, LanguageFileTranslatesBothPagesAndTheListsKeepTheirPositions)
{
    // Each section belongs to one page and each key is a control ID, so 1279 here reaches only the
    // Tab Style page. The texts of a list stand in one value, each after a \n: the eight of 1166
    // put "Lock" at position 5, where the built-in list has "Lock Window".
    UseLanguage("[Information]\r\nLanguage=Testish\r\n"
                "[DialogTabProp]\r\n"
                "1358=Tabs\r\n"
                "1166=\\nNothing\\nShut\\nSave\\nHTML\\nAuto\\nLock\\nReload\\nSorted\r\n"
                "[DialogTabStyleProp]\r\n"
                "1279=Buttons\r\n"
                "1429=Colours\r\n");
    CTabProp tab;
    tab.m_nAllowDBC = 5;
    tab.m_nAllowMC = 6;
    Open(tab);
    EXPECT_EQ(WindowText(Item(tab, IDC_TAB_GENERAL_GROUP)), "Tabs");
    std::vector<std::string> actions = ComboItems(Item(tab, IDC_TAB_DOUBLE_CLICK));
    ASSERT_EQ(actions.size(), 8u);
    EXPECT_EQ(actions[5], "Lock");
    // The stored number selects by position, so the translated text does not matter.
    EXPECT_EQ(::SendMessageA(Item(tab, IDC_TAB_DOUBLE_CLICK), CB_GETCURSEL, 0, 0), 5);
    // A list the file has no key for keeps the built-in texts.
    EXPECT_EQ(ComboItems(Item(tab, IDC_TAB_MIDDLE_CLICK))[6], "Refresh");
    ::SendMessageA(Item(tab, IDC_TAB_DOUBLE_CLICK), CB_SETCURSEL, 7, 0);
    ASSERT_TRUE(Save(tab));
    EXPECT_EQ(tab.m_nAllowDBC, 7);
    EXPECT_EQ(tab.m_nAllowMC, 6);

    CTabStyleProp style;
    style.m_nTabStyle = 2;
    Open(style);
    EXPECT_EQ(WindowText(Item(style, IDC_TABSTYLE_FLAT_BUTTON)), "Buttons");
    EXPECT_EQ(WindowText(Item(style, IDC_TABSTYLE_COLOR_GROUP)), "Colours");
    EXPECT_EQ(style.IsDlgButtonChecked(IDC_TABSTYLE_FLAT_BUTTON), 1u);
    EXPECT_EQ(TabTexts(style.m_wndPreview.m_hWnd).size(), 10u);
}

// Both pages in the host as the options command registers them.
struct CTabOptions {
    // The pages stand before the host, so the host is destroyed first and does not outlive the
    // pages registered with it.
    CTabProp tab;
    CTabStyleProp style;
    COptionsDlg host;
    CTabOptions()
    {
        host.AddPage(tab, "Tab");
        host.AddPage(style, "Tab Style", &tab);
    }
    // A page has no window until the host first shows it, hence the test for null before asking
    // whether it is visible.
    bool Showing(CWnd& page) const { return page.m_hWnd && ::IsWindowVisible(page.m_hWnd); }
};

// Every control of a page shown in the host lies inside the page area the
// host gives it.
void ExpectInsidePageArea(CSAPrefsSubDlg& page)
{
    RECT rcArea;
    ::GetClientRect(page.m_hWnd, &rcArea);
    ::MapWindowPoints(page.m_hWnd, nullptr, (POINT*)&rcArea, 2);
    // Visits the direct children of the page. Their rectangles come in screen coordinates, which
    // is why the page's client area was mapped to the screen first. A control that just touches
    // the edge counts as inside.
    for (HWND h = ::GetWindow(page.m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        RECT rc;
        ::GetWindowRect(h, &rc);
        EXPECT_TRUE(rc.left >= rcArea.left && rc.top >= rcArea.top && rc.right <= rcArea.right &&
                    rc.bottom <= rcArea.bottom)
            << page.GetTemplateID() << " control " << ::GetDlgCtrlID(h) << " (" << WindowText(h) << ") lies outside";
    }
}

TEST_F(TabPagesTest, InTheHostOkCommitsBothPagesAndTheMainTabBarWaitsForTheApply)
{
    const int nLostId = 0x7F21;
    CTabOptions o;
    o.tab.m_nRDbClickTabBlank = nLostId;
    o.tab.m_nMaxTabWidth = o.tab.m_nFilledMaxTabWidth = 100;
    o.tab.m_nMinTabWidth = o.tab.m_nFilledMinTabWidth = 50;
    o.style.m_nTabStyle = 1;
    o.style.m_nTabPos = 0;
    CPageTabCtrl& mainTabs = m_pMain->m_wndTabBar;
    // What the main tab bar looks like before the dialog opens, to compare during and after it.
    const DWORD dwMainStyle = mainTabs.GetStyle();
    const int nMainDrawStyle = mainTabs.GetDrawStyle();
    const COLORREF crMainSeparator = mainTabs.GetSeparatorColor();
    // Pages count from 0 in the order they were added, so 1 is the Tab Style page.
    o.host.SetStartPage(1);
    CModalScript script;
    // Each step is a condition to wait for and the action to run then. The steps run while DoModal
    // is working, so they are all set up before it is called.
    script.Then([&] { return o.Showing(o.style); }, [&] {
        ExpectInsidePageArea(o.style);
        Click(o.style, IDC_TABSTYLE_FLAT_BUTTON);
        Click(o.style, IDC_TABSTYLE_AT_TOP);
        Click(o.style, IDC_TABSTYLE_DEFAULT_COLORS);
        // Asks for the other page; the next step starts once that page is visible.
        o.host.ShowPageWnd(&o.tab);
    });
    script.Then([&] { return o.Showing(o.tab); }, [&] {
        ExpectInsidePageArea(o.tab);
        // The preview changed; the main tab bar did not.
        EXPECT_EQ(mainTabs.GetStyle(), dwMainStyle);
        EXPECT_EQ(mainTabs.GetDrawStyle(), nMainDrawStyle);
        EXPECT_EQ(mainTabs.GetSeparatorColor(), crMainSeparator);
        ::SetWindowTextA(Item(o.tab, IDC_TAB_MAX_CHARS), "25");
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    // Has to be started before DoModal, which does not return until a step closes the dialog.
    script.Start();
    INT_PTR nResult = o.host.DoModal();
    script.Stop();
    EXPECT_TRUE(script.Finished()) << "stuck after step " << script.StepsRun();
    EXPECT_EQ(nResult, IDOK);
    // The Tab Style page was not the one showing when OK was clicked, yet its choices are kept as
    // well.
    EXPECT_EQ(o.style.m_nTabStyle, 2);
    EXPECT_EQ(o.style.m_nTabPos, TRUE);
    EXPECT_EQ(o.style.m_crUnSelColor, -1);
    EXPECT_EQ(o.tab.m_nTabSize, 25);
    EXPECT_EQ(o.tab.m_nRDbClickTabBlank, nLostId);
    // OK only leaves the choices in the members of the pages; the main tab bar still has its old
    // style when DoModal returns.
    EXPECT_EQ(mainTabs.GetStyle(), dwMainStyle);
    EXPECT_EQ(mainTabs.GetDrawStyle(), nMainDrawStyle);
}

TEST_F(TabPagesTest, InTheHostCancelLeavesTheMainTabBarAsItWas)
{
    CTabOptions o;
    o.style.m_nTabStyle = 0;
    // A colour of its own, so the click on the default colours has something to change before
    // Cancel.
    o.style.m_crSepColor = RGB(1, 1, 1);
    CPageTabCtrl& mainTabs = m_pMain->m_wndTabBar;
    const DWORD dwMainStyle = mainTabs.GetStyle();
    const int nMainDrawStyle = mainTabs.GetDrawStyle();
    o.host.SetStartPage(1);
    CModalScript script;
    script.Then([&] { return o.Showing(o.style); }, [&] {
        Click(o.style, IDC_TABSTYLE_FLAT_BUTTON);
        Click(o.style, IDC_TABSTYLE_DEFAULT_COLORS);
        CModalScript::Click(o.host.m_hWnd, IDCANCEL);
    });
    script.Start();
    INT_PTR nResult = o.host.DoModal();
    script.Stop();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(nResult, IDCANCEL);
    // The clicks did reach the page and its preview, so this shows that the preview works apart
    // from the main tab bar and that Cancel has nothing to undo there.
    EXPECT_EQ(mainTabs.GetStyle(), dwMainStyle);
    EXPECT_EQ(mainTabs.GetDrawStyle(), nMainDrawStyle);
    EXPECT_EQ(o.tab.m_hWnd, nullptr) << "a page never shown is never made";
}

} // namespace
