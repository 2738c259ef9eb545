// CMenu: owners and temporaries, building and reading back menus, owner
// draw, and popup tracking in a real window ended by a timer.
#include "win/Menu.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- a plain Win32 owner window for the popups --------------------------------

// An owner-drawn menu that records what the system asked of it.
class CRecordingMenu : public CMenu {
public:
    std::vector<ULONG_PTR> measured;   // item data of WM_MEASUREITEM
    std::vector<UINT> drawn;           // item ids of WM_DRAWITEM
    std::vector<HMENU> drawnIn;        // the popup each item was drawn in

    // The system lays the popup out from the size written here, so both fields must be set on
    // every call; the item data is stored first so a test can tell which item was asked about.
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override
    {
        measured.push_back(lpMIS->itemData);
        lpMIS->itemWidth = 80;
        lpMIS->itemHeight = 18;
    }
    // Paints nothing and only records the call. The two pushes stay together, so index i in drawn
    // and in drawnIn describes the same WM_DRAWITEM.
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override
    {
        drawn.push_back(lpDIS->itemID);
        drawnIn.push_back((HMENU)lpDIS->hwndItem);
    }
};

struct OwnerLog {
    std::vector<UINT> commands;   // WM_COMMAND ids that reached the owner
};
// A global because the window procedure is a plain callback with no object to reach. SetUp empties
// it, and a test that tracks several popups must empty it again before each one.
OwnerLog g_owner;

// Routes owner draw as the window framework does.
LRESULT CALLBACK OwnerWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A measure request for a menu item names the item but not the popup it lies in, so the owner
    // has to be searched for by item id. When no owner is found the message falls through to
    // DefWindowProc.
    case WM_MEASUREITEM: {
        auto* lpMIS = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (lpMIS->CtlType == ODT_MENU) {
            if (CMenu* pMenu = CMenu::FindPermanentMenuOfItem(lpMIS->itemID)) {
                pMenu->MeasureItem(lpMIS);
                return TRUE;
            }
        }
        break;
    }
    // Unlike the measure request, this one carries the popup's handle in hwndItem, so the owner
    // comes from a direct map lookup. Only permanent objects count; a popup known merely through a
    // temporary goes on to DefWindowProc.
    case WM_DRAWITEM: {
        auto* lpDIS = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (lpDIS->CtlType == ODT_MENU) {
            if (CMenu* pMenu = CMenu::FromHandlePermanent((HMENU)lpDIS->hwndItem)) {
                pMenu->DrawItem(lpDIS);
                return TRUE;
            }
        }
        break;
    }
    case WM_COMMAND:
        // The low word is the command id; the high word, which tells a menu from an accelerator or
        // a control notification, is dropped.
        g_owner.commands.push_back(LOWORD(wParam));
        return 0;
    }
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

// Gives each test a visible owner window and a way to run a popup's modal loop unattended. Track
// blocks until the popup closes, so whatever happens meanwhile has to come from timers that the
// menu loop itself dispatches.
class OwnerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static runs the registration once for the whole process. Registering the same class
        // name again for the second test would fail and give 0, so later tests reuse the stored
        // atom.
        static ATOM atom = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = OwnerWndProc;
            wc.hInstance = ::GetModuleHandle(nullptr);
            wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = "KorvaloMenuTestOwner";
            return ::RegisterClass(&wc);
        }();
        ASSERT_NE(atom, 0);
        m_hWnd = ::CreateWindowEx(0, "KorvaloMenuTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                  300, 200, nullptr, nullptr, ::GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        ::SetForegroundWindow(m_hWnd);
        // Emptied after the window is up, so that nothing recorded during an earlier test or
        // during creation is counted.
        g_owner = OwnerLog();
    }

    void TearDown() override
    {
        ::DestroyWindow(m_hWnd);
        // Track wraps the owner window through CWnd::FromHandle, and reading sub-menus can leave
        // menu wrappers too. Emptying both maps keeps a wrapper from surviving into the next test,
        // where the system may hand out the same handle value again.
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
    }

    // Tracks pMenu with nFlags while a timer plays `script` into the menu
    // loop; a second timer ends the loop should the script fail, so a fault
    // shows as a failure instead of a hang.
    UINT_PTR Track(CMenu* pMenu, UINT nFlags, void (*script)(HWND))
    {
        // A timer callback gets no user pointer, so the window, the script and the rescue flag
        // travel in statics. They must be set before the timers start, and only one Track can run
        // at a time.
        s_hOwner = m_hWnd;
        s_script = script;
        s_bRescued = false;
        // With no window the id argument is ignored and the returned value is the timer's real id,
        // which is why it is kept for KillTimer. The 300 ms give the popup time to open before the
        // script acts on it.
        UINT_PTR nScript = ::SetTimer(nullptr, 0, 300, ScriptTimer);
        UINT_PTR nRescue = ::SetTimer(nullptr, 0, 5000, RescueTimer);
        // Does not return until the popup is closed. With TPM_RETURNCMD the result is the chosen
        // id, or 0 when nothing was chosen; without it the result only tells success, and the
        // choice goes to the owner as WM_COMMAND.
        BOOL bResult = pMenu->TrackPopupMenu(nFlags | TPM_LEFTALIGN | TPM_TOPALIGN, 120, 120,
                                             CWnd::FromHandle(m_hWnd));
        ::KillTimer(nullptr, nScript);
        ::KillTimer(nullptr, nRescue);
        EXPECT_FALSE(s_bRescued) << "the popup did not end by itself";
        // Going through UINT first keeps a 64-bit build from sign-extending the int result into
        // the upper half of the value.
        return (UINT_PTR)(UINT)bResult;
    }

    // A popup tracked without TPM_RETURNCMD posts its WM_COMMAND, so the message is still queued
    // when Track returns. Call this before looking at g_owner.
    void PumpPending()
    {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }

    // Window timers repeat, so the timer kills itself first to run just once. Clearing s_script
    // afterwards means a tick already in the queue finds nothing to run.
    static void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR nID, DWORD)
    {
        ::KillTimer(nullptr, nID);
        if (s_script)
            s_script(s_hOwner);
        s_script = nullptr;
    }
    // Sets the flag before ending the menu, so that Track, which resumes once the loop is over,
    // sees it and reports the failure.
    static void CALLBACK RescueTimer(HWND, UINT, UINT_PTR nID, DWORD)
    {
        ::KillTimer(nullptr, nID);
        s_bRescued = true;
        ::EndMenu();
    }

    // For a script that wants the popup to stay open a while after its keys. It leaves s_bRescued
    // alone, so closing the menu this way counts as the intended end.
    static void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR nID, DWORD)
    {
        ::KillTimer(nullptr, nID);
        ::EndMenu();
    }

    // Posted rather than sent, because the menu loop takes its keys from the message queue. The
    // lParam holds a repeat count of 1; on key-up the two top bits, previous state and transition,
    // are set as well.
    static void PostKeys(HWND hWnd, std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys) {
            ::PostMessage(hWnd, WM_KEYDOWN, vk, 1);
            ::PostMessage(hWnd, WM_KEYUP, vk, 0xC0000001);
        }
    }

    HWND m_hWnd = nullptr;
    static HWND s_hOwner;
    static void (*s_script)(HWND);
    static bool s_bRescued;
};

HWND OwnerWindowTest::s_hOwner = nullptr;
void (*OwnerWindowTest::s_script)(HWND) = nullptr;
bool OwnerWindowTest::s_bRescued = false;

// Pass MF_BYPOSITION for separators and popup items, which have no id of their own to be found by.
CString MenuText(const CMenu& menu, UINT nID, UINT nFlags = MF_BYCOMMAND)
{
    CString s;
    menu.GetMenuString(nID, s, nFlags);
    return s;
}

} // namespace

// ---- owners and temporaries --------------------------------------------------

TEST(MenuMap, OwnerIsPermanentTemporariesArePerHandleAndNeverDestroyTheMenu)
{
    // Made with the raw API so that no CMenu owns it; otherwise the first lookup would give the
    // owner instead of a temporary.
    HMENU hRaw = ::CreatePopupMenu();
    ::AppendMenu(hRaw, MF_STRING, 10, "ten");
    CMenu* pTemp = CMenu::FromHandle(hRaw);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->GetSafeHmenu(), hRaw);
    // Until the temporary map is emptied, asking again gives the same wrapper and not a second
    // one.
    EXPECT_EQ(CMenu::FromHandle(hRaw), pTemp);
    EXPECT_EQ(CMenu::FromHandlePermanent(hRaw), nullptr);
    CMenu::DeleteTempMap();
    EXPECT_TRUE(::IsMenu(hRaw)) << "freeing a temporary must not destroy its menu";
    EXPECT_EQ(::GetMenuItemCount(hRaw), 1);

    HMENU hOwned = nullptr;
    {
        CMenu owner;
        ASSERT_TRUE(owner.Attach(hRaw));
        // The refused Attach must leave this handle unowned and out of the permanent map, so the
        // test still has to destroy it itself.
        HMENU hOther = ::CreateMenu();
        EXPECT_FALSE(owner.Attach(hOther)) << "already owns one";
        EXPECT_EQ(CMenu::FromHandlePermanent(hOther), nullptr);
        ::DestroyMenu(hOther);
        EXPECT_EQ(CMenu::FromHandlePermanent(hRaw), &owner);
        // With an owner present, FromHandle prefers it and makes no temporary.
        EXPECT_EQ(CMenu::FromHandle(hRaw), &owner);
        // Detach has to come before the end of the scope: an owner still holding hRaw there would
        // destroy it, and the later IsMenu and DestroyMenu calls need it alive.
        EXPECT_EQ(owner.Detach(), hRaw);
        EXPECT_EQ(CMenu::FromHandlePermanent(hRaw), nullptr);
        EXPECT_TRUE(::IsMenu(hRaw)) << "a detached menu outlives its object";

        CMenu built;
        ASSERT_TRUE(built.CreateMenu());
        // The bare handle is copied out because it is tested after the object that owned it is
        // gone.
        hOwned = built;
        EXPECT_EQ(CMenu::FromHandlePermanent(hOwned), &built);
    }
    EXPECT_FALSE(::IsMenu(hOwned)) << "the owner destroys its menu";
    EXPECT_EQ(CMenu::FromHandlePermanent(hOwned), nullptr);
    ::DestroyMenu(hRaw);
}

// ---- building and reading back -----------------------------------------------

TEST(MenuBuild, ItemsInsertModifyDeleteAndRemove)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    ASSERT_TRUE(sub.AppendMenu(MF_STRING, 201, "Inner"));

    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101, "&Open"));
    ASSERT_TRUE(menu.AppendMenu(MF_SEPARATOR));
    // For MF_POPUP the id argument carries the popup's handle instead of a command id.
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, (UINT_PTR)sub.m_hMenu, "More"));
    // The three appends give Open, separator, More. Inserting at position 0 puts New in front, and
    // inserting by command 101 puts the next item directly before Open, now at position 1.
    ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 100, "New"));
    ASSERT_TRUE(menu.InsertMenu(101, MF_BYCOMMAND | MF_STRING, 99, "Before open"));

    struct Row {
        UINT nID;
        const char* text;
    };
    // A separator reads back as id 0 with empty text. A popup item has no command id and answers
    // -1, though its text is still available.
    const Row expected[] = {{100, "New"}, {99, "Before open"}, {101, "&Open"}, {0, ""}, {(UINT)-1, "More"}};
    ASSERT_EQ(menu.GetMenuItemCount(), (UINT)(sizeof(expected) / sizeof(expected[0])));
    for (int i = 0; i < (int)menu.GetMenuItemCount(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu.GetMenuItemID(i), expected[i].nID);
        EXPECT_STREQ(MenuText(menu, (UINT)i, MF_BYPOSITION), expected[i].text);
    }

    EXPECT_EQ(menu.GetSubMenu(4), &sub) << "an owned popup comes back as its owner";
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    HMENU hRawSub = ::CreatePopupMenu();
    ::AppendMenu(hRawSub, MF_STRING, 301, "Deep");
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, (UINT_PTR)hRawSub, "Raw"));
    // Nobody owns this popup, so it comes back as a temporary wrapper. It was appended after the
    // five earlier items and therefore stands at position 5.
    CMenu* pRawSub = menu.GetSubMenu(5);
    ASSERT_NE(pRawSub, nullptr);
    EXPECT_EQ(pRawSub->m_hMenu, hRawSub);
    EXPECT_EQ(pRawSub->GetMenuItemID(0), 301u);

    // ModifyMenu replaces the id along with the text: the item is found under 98 afterwards, and
    // asking for 99 gives the -1 that means no such item.
    ASSERT_TRUE(menu.ModifyMenu(99, MF_BYCOMMAND | MF_STRING, 98, "Renamed"));
    EXPECT_STREQ(MenuText(menu, 98), "Renamed");
    EXPECT_EQ(menu.GetMenuState(99, MF_BYCOMMAND), (UINT)-1);

    // RemoveMenu leaves the popup alive; DeleteMenu destroys it.
    ASSERT_TRUE(menu.RemoveMenu(4, MF_BYPOSITION));
    EXPECT_TRUE(::IsMenu(sub.m_hMenu));
    // Taking out position 4 moved the raw popup from 5 to 4, so the same index now names a
    // different item.
    ASSERT_TRUE(menu.DeleteMenu(4, MF_BYPOSITION));
    EXPECT_FALSE(::IsMenu(hRawSub));
    ASSERT_TRUE(menu.DeleteMenu(100, MF_BYCOMMAND));
    // Six items less More, Raw and New leave the renamed item, Open and the separator.
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_FALSE(menu.DeleteMenu(12345, MF_BYCOMMAND));

    CMenu empty;
    EXPECT_EQ(empty.GetMenuItemCount(), 0u) << "no menu, no items";
    // pRawSub still wraps a handle destroyed above; this frees the wrapper, and the pointer must
    // not be used afterwards.
    CMenu::DeleteTempMap();
}

TEST(MenuBuild, MenuStringHasNoLengthLimitInTheCStringForm)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Lengths on both sides of 256 and 512, plus a far longer one, would expose a copy made
    // through a fixed buffer of such a size.
    const int lengths[] = {1, 255, 256, 257, 300, 511, 512, 513, 2000};
    for (int i = 0; i < (int)(sizeof(lengths) / sizeof(lengths[0])); i++) {
        std::string text;
        // The alphabet is shifted by the item's index, so neighbouring items start with different
        // letters and a mix-up between them shows. Item 0 starts with 'a', item 3 with 'd'.
        for (int k = 0; k < lengths[i]; k++)
            text += (char)('a' + (k + i) % 26);
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, 500 + i, text.c_str()));
    }
    for (int i = 0; i < (int)(sizeof(lengths) / sizeof(lengths[0])); i++) {
        SCOPED_TRACE(lengths[i]);
        CString s;
        EXPECT_EQ(menu.GetMenuString(500 + i, s, MF_BYCOMMAND), lengths[i]);
        EXPECT_EQ(s.GetLength(), lengths[i]);
        EXPECT_EQ(s[0], (char)('a' + i % 26));
        // Checks that the tail survived. For length 257 at index 3 the last letter is (256 + 3) %
        // 26 = 25, a 'z'.
        EXPECT_EQ(s[lengths[i] - 1], (char)('a' + (lengths[i] - 1 + i) % 26));
        EXPECT_EQ(MenuText(menu, (UINT)i, MF_BYPOSITION), s);
    }

    // The buffer form cuts the text to the buffer it is given, terminator included.
    char buf[12];
    // The filler makes a missing terminator visible, since the comparison would run on into the X
    // characters.
    memset(buf, 'X', sizeof(buf));
    // Item 503 has index 3, so its text begins at 'd'. A size of 8 leaves room for seven letters,
    // d to j, and the count returned leaves out the terminator.
    EXPECT_EQ(menu.GetMenuString(503, buf, 8, MF_BYCOMMAND), 7);
    EXPECT_STREQ(buf, "defghij");

    // Starts non-empty to prove that a failed lookup clears the string instead of leaving the old
    // text in it.
    CString missing("stale");
    EXPECT_EQ(menu.GetMenuString(9999, missing, MF_BYCOMMAND), 0);
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(MenuBuild, CheckRadioEnableAndDefaultReadBack)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (UINT id = 1; id <= 4; id++)
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, id, "item"));

    // The return value is the state before the call: unchecked the first time, checked the second,
    // and -1 for an id that is not in the menu.
    EXPECT_EQ(menu.CheckMenuItem(1, MF_BYCOMMAND | MF_CHECKED), (UINT)MF_UNCHECKED);
    EXPECT_EQ(menu.CheckMenuItem(1, MF_BYCOMMAND | MF_CHECKED), (UINT)MF_CHECKED);
    EXPECT_EQ(menu.CheckMenuItem(12345, MF_BYCOMMAND | MF_CHECKED), (UINT)-1);
    EXPECT_EQ(menu.EnableMenuItem(1, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
    // Position 3 is the item with id 4, the one the table below expects to be disabled but not
    // grayed.
    EXPECT_EQ(menu.EnableMenuItem(3, MF_BYPOSITION | MF_DISABLED), (UINT)MF_ENABLED);

    // The arguments are the first and last id of the group and then the one to check; item 1 lies
    // outside the group and keeps its own check mark.
    ASSERT_TRUE(menu.CheckMenuRadioItem(2, 4, 3, MF_BYCOMMAND));
    ASSERT_TRUE(menu.SetDefaultItem(2));

    struct StateRow {
        UINT nID;
        bool bChecked, bGrayed, bDisabled, bRadio;
    };
    // The radio check takes the radio look from the rest of its group.
    const StateRow rows[] = {
        {1, true, true, false, false},
        {2, false, false, false, false},
        {3, true, false, false, true},
        {4, false, false, true, false},
    };
    for (const StateRow& r : rows) {
        SCOPED_TRACE(r.nID);
        UINT nState = menu.GetMenuState(r.nID, MF_BYCOMMAND);
        EXPECT_EQ((nState & MF_CHECKED) != 0, r.bChecked);
        EXPECT_EQ((nState & MF_GRAYED) != 0, r.bGrayed);
        EXPECT_EQ((nState & MF_DISABLED) != 0, r.bDisabled);
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        // The radio look is part of the item's type, not its state, so it is read separately from
        // GetMenuState.
        mii.fMask = MIIM_FTYPE;
        ASSERT_TRUE(menu.GetMenuItemInfo(r.nID, &mii));
        EXPECT_EQ((mii.fType & MFT_RADIOCHECK) != 0, r.bRadio);
    }
    EXPECT_EQ(::GetMenuDefaultItem(menu, FALSE, 0), 2u);
    // By position this time, so item 1 becomes the default. It is grayed, and the query skips such
    // items unless GMDI_USEDISABLED is given.
    ASSERT_TRUE(menu.SetDefaultItem(0, TRUE));
    EXPECT_EQ(::GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), 1u);

    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_STATE;
    mii.fState = MFS_CHECKED;
    ASSERT_TRUE(menu.SetMenuItemInfo(1, &mii, TRUE));   // by position: id 2
    EXPECT_NE(menu.GetMenuState(2, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST(MenuBuild, OwnerDrawItemCarriesItsDataInPlaceOfText)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    static int s_data = 0;
    // With MF_OWNERDRAW the text argument is an opaque value that the menu stores and hands back.
    // Both addresses here are only compared; the one past s_data must not be read.
    ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, 700, reinterpret_cast<LPCTSTR>(&s_data)));
    ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_OWNERDRAW, 699, reinterpret_cast<LPCTSTR>(&s_data + 1)));

    struct Row {
        UINT nID;
        const void* pData;
    };
    for (const Row& r : {Row{700, &s_data}, Row{699, &s_data + 1}}) {
        SCOPED_TRACE(r.nID);
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(menu.GetMenuItemInfo(r.nID, &mii));
        EXPECT_NE(mii.fType & MFT_OWNERDRAW, 0u);
        EXPECT_EQ(mii.dwItemData, (ULONG_PTR)r.pData);
    }
}

TEST(MenuBuild, FindPermanentMenuOfItemGivesTheNearestOwnerAboveTheItem)
{
    // bar (owned) > file (not owned) > recent (owned) > deep (not owned)
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    HMENU hFile = ::CreatePopupMenu();
    CMenu recent;
    ASSERT_TRUE(recent.CreatePopupMenu());
    HMENU hDeep = ::CreatePopupMenu();
    ::AppendMenu(hDeep, MF_STRING, 840, "deep");
    recent.AppendMenu(MF_STRING, 830, "recent item");
    recent.AppendMenu(MF_POPUP, (UINT_PTR)hDeep, "deeper");
    ::AppendMenu(hFile, MF_STRING, 820, "file item");
    ::AppendMenu(hFile, MF_POPUP, (UINT_PTR)recent.m_hMenu, "recent");
    bar.AppendMenu(MF_STRING, 810, "bar item");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)hFile, "file");

    struct Row {
        UINT nItemID;
        CMenu* pExpected;
    };
    // An item in a popup without an owner falls to the closest owner higher up: 820 lies in file
    // and gives bar, 840 lies in deep and gives recent. An item that opens a popup is looked up by
    // that popup's handle, and 899 exists nowhere.
    const Row rows[] = {
        {810, &bar}, {820, &bar}, {830, &recent}, {840, &recent}, {(UINT)(UINT_PTR)hDeep, &recent}, {899, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nItemID);
        EXPECT_EQ(CMenu::FindPermanentMenuOfItem(r.nItemID), r.pExpected);
    }

    // Without owners nothing is found; the menus themselves stay.
    HMENU hRecent = recent.Detach();
    // With recent no longer owned, the search from 840 passes deep, recent and file before it
    // reaches bar.
    EXPECT_EQ(CMenu::FindPermanentMenuOfItem(840), &bar);
    // Both objects have let go of their handles before the tree is destroyed, so their destructors
    // do not destroy the same menus a second time.
    HMENU hBar = bar.Detach();
    EXPECT_EQ(CMenu::FindPermanentMenuOfItem(810), nullptr);
    EXPECT_EQ(CMenu::FindPermanentMenuOfItem(840), nullptr);
    EXPECT_TRUE(::IsMenu(hRecent));
    ::DestroyMenu(hBar);   // destroys the popups below it too
    EXPECT_FALSE(::IsMenu(hDeep));
}

TEST(MenuBuild, LoadMenuComesFromTheResourceModule)
{
    // Wine's shell32 carries menu resources; the test program has none.
    HINSTANCE hOld = AfxGetResourceHandle();
    // Loaded as a data file, the module offers its resources without any of its code being run.
    HMODULE hShell = ::LoadLibraryEx("shell32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hShell, nullptr);
    AfxSetResourceHandle(hShell);
    CMenu loaded;
    EXPECT_TRUE(loaded.LoadMenu(200));
    EXPECT_GT(loaded.GetMenuItemCount(), 0u);
    EXPECT_EQ(CMenu::FromHandlePermanent(loaded), &loaded);
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(1));
    // The same id that loaded a moment ago now fails, which shows that the lookup follows the
    // resource handle set at the time of the call.
    AfxSetResourceHandle(::GetModuleHandle(nullptr));
    CMenu notHere;
    EXPECT_FALSE(notHere.LoadMenu(200));
    // The resource handle is shared by the whole process, so it has to be put back before other
    // tests run.
    AfxSetResourceHandle(hOld);
    loaded.DestroyMenu();
    ::FreeLibrary(hShell);
}

// ---- popups in a real window --------------------------------------------------

TEST_F(OwnerWindowTest, TrackPopupMenuEndsAsTheUserEndsIt)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 101, "First");
    menu.AppendMenu(MF_STRING, 102, "Second");

    struct Row {
        const char* name;
        UINT nFlags;
        void (*script)(HWND);
        UINT_PTR nExpected;
        std::vector<UINT> commands;   // what the owner receives as WM_COMMAND
    };
    // A popup opens with nothing selected: the first Down selects First, the second selects
    // Second, and Return picks 102. The last two rows play the same keys and differ only in
    // TPM_RETURNCMD, which decides whether the id is returned or sent to the owner.
    const Row rows[] = {
        {"escape", TPM_RETURNCMD, [](HWND h) { PostKeys(h, {VK_ESCAPE}); }, 0, {}},
        {"cancel mode", TPM_RETURNCMD, [](HWND h) { ::PostMessage(h, WM_CANCELMODE, 0, 0); }, 0, {}},
        {"second by keys", TPM_RETURNCMD, [](HWND h) { PostKeys(h, {VK_DOWN, VK_DOWN, VK_RETURN}); }, 102, {}},
        {"second as command", 0, [](HWND h) { PostKeys(h, {VK_DOWN, VK_DOWN, VK_RETURN}); }, TRUE, {102}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        g_owner = OwnerLog();
        EXPECT_EQ(Track(&menu, r.nFlags, r.script), r.nExpected);
        // Without this the posted WM_COMMAND of the last row would still be queued when the log is
        // compared.
        PumpPending();
        EXPECT_EQ(g_owner.commands, r.commands);
    }
}

TEST_F(OwnerWindowTest, OwnerDrawnPopupIsMeasuredAndDrawnByItsOwner)
{
    CRecordingMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CRecordingMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    // Only the addresses matter: they serve as three distinct item data values, and the contents
    // are not used.
    static int s_items[3];
    menu.AppendMenu(MF_OWNERDRAW, 901, reinterpret_cast<LPCTSTR>(&s_items[0]));
    menu.AppendMenu(MF_OWNERDRAW, 902, reinterpret_cast<LPCTSTR>(&s_items[1]));
    sub.AppendMenu(MF_OWNERDRAW, 911, reinterpret_cast<LPCTSTR>(&s_items[2]));
    // Added as a string item, so the system measures and draws it itself and it appears in neither
    // record of the outer menu.
    menu.AppendMenu(MF_POPUP | MF_STRING, (UINT_PTR)sub.m_hMenu, "sub");

    // Open the sub-menu so that it is measured and drawn as well, then leave.
    UINT_PTR nResult = Track(&menu, TPM_RETURNCMD, [](HWND h) {
        // Up from an empty selection wraps to the last item, the one with the sub-menu, and Right
        // opens it. The second timer then leaves it open long enough to be painted.
        PostKeys(h, {VK_UP, VK_RIGHT});
        ::SetTimer(nullptr, 0, 300, EndMenuTimer);
    });
    EXPECT_EQ(nResult, 0u);

    // The comparison is exact: one measure request for each of the two items, in menu order, and
    // none for the item that opens the sub-menu.
    EXPECT_EQ(menu.measured, (std::vector<ULONG_PTR>{(ULONG_PTR)&s_items[0], (ULONG_PTR)&s_items[1]}));
    // Only a lower bound, because moving the selection can make the system draw an item again.
    ASSERT_GE(menu.drawn.size(), 2u);
    for (size_t i = 0; i < menu.drawn.size(); i++) {
        EXPECT_TRUE(menu.drawn[i] == 901 || menu.drawn[i] == 902) << menu.drawn[i];
        EXPECT_EQ(menu.drawnIn[i], menu.m_hMenu);
    }
    EXPECT_EQ(sub.measured, std::vector<ULONG_PTR>{(ULONG_PTR)&s_items[2]}) << "the sub-menu's own owner measures it";
    ASSERT_FALSE(sub.drawn.empty());
    EXPECT_EQ(sub.drawn[0], 911u);
    EXPECT_EQ(sub.drawnIn[0], sub.m_hMenu);
}
