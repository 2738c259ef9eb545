// The Else option page on the test host's frame: every control exchanges
// with its member, "Show Tray Icon" carries the two tray boxes, "Update"
// registers the show/hide key for real (a key held by another window is
// refused and the old one stays in force), OK in the options host stores
// the key in force and Cancel registers the opening one again.
#include "options/OtherPage.h"

#include "app/AppMessages.h"
#include "app/HostFrameTest.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// A message box gives the static holding its message this control id. FindMessageBox tests for it
// and the tests read the text through it.
const int kMessageBoxText = 0xFFFF;

// Combinations no other test registers (registration form: Alt 1, Ctrl 2, Shift 4).
const ShowHideHotKey kOpening{MOD_CONTROL | MOD_ALT, VK_F7};
// Ctrl 2 and Shift 4 make 6, and VK_F6 is 117, so this one is stored as ShowHideModifiers=6 and
// ShowHideKey=117. kOpening likewise gives 2 + 1 = 3 and 118. The tests compare the file with
// these numbers.
const ShowHideHotKey kFree{MOD_CONTROL | MOD_SHIFT, VK_F6};
const ShowHideHotKey kTaken{MOD_ALT | MOD_SHIFT, VK_F5};

// Texts over 1023 characters are cut. The buffer starts empty, so a window without text gives "".
std::string WindowText(HWND hWnd)
{
    char sz[1024] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

// Binary mode keeps the "\r\n" line ends that StoredKeys cuts at. A file that cannot be opened
// reads as "".
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the text up the way the program does, so the tests compare messages without spelling out
// their wording.
std::string Lng(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return Text(str);
}

// A visible message box of the thread (the static 0xFFFF holds its text).
BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    // "#32770" is the class of every standard dialog, the program's own included, so the class
    // alone is not enough. The text static tells a message box apart.
    if (lstrcmpA(szClass, "#32770") != 0 || !::IsWindowVisible(hWnd) || !::GetDlgItem(hWnd, kMessageBoxText))
        return TRUE;
    *(HWND*)lParam = hWnd;
    // Ends the enumeration at the first match; MessageBoxShown gets null when the callback never
    // gets this far.
    return FALSE;
}
HWND MessageBoxShown()
{
    HWND hBox = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMessageBox, (LPARAM)&hBox);
    return hBox;
}

// Whether a window of the test can take the combination: FALSE while the
// main frame (or anyone) holds it.
bool IsFree(const ShowHideHotKey& key)
{
    // The probe is never shown. It is there so that the trial registration has a window of its own
    // to belong to.
    HWND hProbe = ::CreateWindowExA(0, "STATIC", "probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The id 7 counts per window, so it cannot clash with the frame's or the holder's ids. What
    // decides the result is whether the combination itself is taken.
    bool bFree = ::RegisterHotKey(hProbe, 7, key.nModifiers, key.nKey) != FALSE;
    // Given back at once, so that asking does not change the answer for the next caller or keep
    // the frame from registering the key.
    if (bFree)
        ::UnregisterHotKey(hProbe, 7);
    ::DestroyWindow(hProbe);
    return bFree;
}

class OtherPageTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        // The base runs first because m_pMain is needed below as the owner of m_host.
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kv-otherpage", m_folder));
        m_strIni = m_folder + "\\Korvalo.ini";
        // The pointer itself is kept, not a copy of its text, and TearDown puts the same pointer
        // back.
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // From here settings go to the test's own ini file. The name is a heap copy, which
        // TearDown frees.
        AfxGetApp()->m_pszProfileName = _strdup(m_strIni.c_str());
        // The window is visible because a child page counts as visible only when its parents are.
        ASSERT_TRUE(m_host.CreateEx(WS_EX_CONTROLPARENT, nullptr, "pages", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500,
                                    m_pMain->m_hWnd, nullptr));
    }
    void TearDown() override
    {
        // Any page window still open goes down with its parent, before the profile below it is
        // taken away.
        m_host.DestroyWindow();
        // Lets go of whatever combination the test left with the frame, so that the next test
        // finds it free.
        m_pMain->RegisterShowHideHotKey(0, 0);
        if (m_hHolder) {
            ::UnregisterHotKey(m_hHolder, 1);
            ::DestroyWindow(m_hHolder);
        }
        // Flushed while the profile name is still valid and before the file is deleted, since
        // RemoveDirectoryA removes only an empty folder.
        IniFlush(nullptr);
        // Pairs with the _strdup in SetUp, so it must come before the old pointer is restored.
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        ::DeleteFileA(m_strIni.c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // The stored combination, registered as start-up registers it.
    void StoreAndRegister(const ShowHideHotKey& key)
    {
        // The combination is stored as two numbers; kOpening becomes 3 and 118. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        ASSERT_TRUE(WriteSetting(Settings::ShowHideModifiers, (int)key.nModifiers));
        ASSERT_TRUE(WriteSetting(Settings::ShowHideKey, (int)key.nKey));
        IniFlush(nullptr);
        // Storing does not register, so the frame is told separately. Afterwards the file and the
        // frame agree on the key.
        ASSERT_TRUE(m_pMain->RegisterShowHideHotKey(key.nModifiers, key.nKey));
    }
    // Another program's key: held by a window of the test.
    void HoldElsewhere(const ShowHideHotKey& key)
    {
        // The registration belongs to this window, so the window has to live until TearDown
        // releases both.
        m_hHolder = ::CreateWindowExA(0, "STATIC", "holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(::RegisterHotKey(m_hHolder, 1, key.nModifiers, key.nKey));
    }

    void Open(CSAPrefsSubDlg& page)
    {
        // Opening moves the members into the controls, so a test sets its members before it calls
        // Open.
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_host));
        page.ShowWindow(SW_SHOW);
    }
    static HWND Item(CWnd& page, int nIDC) { return ::GetDlgItem(page.m_hWnd, nIDC); }
    static bool Checked(CWnd& page, int nIDC) { return ::IsDlgButtonChecked(page.m_hWnd, nIDC) == BST_CHECKED; }
    // The control's combination, in the registration form.
    static ShowHideHotKey ControlKey(CWnd& page)
    {
        // The low byte is the virtual key and the next byte the HOTKEYF flags, where Shift is 1,
        // Ctrl 2 and Alt 4. Ctrl+Alt+F7 comes back as 0x0676, and its flags 6 become the modifiers
        // 3.
        DWORD dw = (DWORD)::SendMessageA(Item(page, IDC_OTHER_HOTKEY), HKM_GETHOTKEY, 0, 0);
        return {CHotKeyCtrl::HotKeyFlagsToModifiers(HIBYTE(LOWORD(dw))), LOBYTE(LOWORD(dw))};
    }
    static void SetControlKey(CWnd& page, const ShowHideHotKey& key)
    {
        // The reverse of ControlKey: kFree has the modifiers 6, which become the flags 3, and the
        // control is sent 0x0375. This only fills the control; nothing is registered until the
        // Update button is pressed.
        WORD wFlags = CHotKeyCtrl::ModifiersToHotKeyFlags(key.nModifiers);
        ::SendMessageA(Item(page, IDC_OTHER_HOTKEY), HKM_SETHOTKEY, MAKEWORD(key.nKey, wFlags), 0);
    }

    // Presses a button of the page and answers the message box it shows
    // with nAnswer; returns the box's text ("" when none came).
    std::string PressAndAnswer(CWnd& page, int nButton, int nAnswer = IDOK)
    {
        std::string text;
        CModalScript script;
        // BM_CLICK below does not return while the box is open, so the answer has to come from a
        // script that runs inside the box's message loop.
        script.Then([] { return MessageBoxShown() != nullptr; }, [&] {
            HWND hBox = MessageBoxShown();
            // Read before the click, because the box and its text are gone afterwards.
            text = WindowText(::GetDlgItem(hBox, kMessageBoxText));
            CModalScript::Click(hBox, nAnswer);
        });
        // Has to run before the button is pressed, for the same reason.
        script.Start(5000);
        ::SendMessageA(Item(page, nButton), BM_CLICK, 0, 0);
        script.Stop();
        return text;
    }

    std::string StoredKeys()
    {
        // Brings the file up to date before it is read directly.
        IniFlush(nullptr);
        std::string ini = ReadFile(m_strIni);
        std::string keys;
        // The fixed order of the names makes the result independent of the order of lines in the
        // file.
        for (const char* name : {"ShowHideModifiers=", "ShowHideKey="}) {
            size_t at = ini.find(name);
            // A missing entry shows as "ShowHideKey=-", which keeps it apart from a stored 0. A
            // present one is copied up to its line end, so kOpening reads
            // "ShowHideModifiers=3;ShowHideKey=118;".
            keys += at == std::string::npos ? std::string(name) + "-" : ini.substr(at, ini.find('\r', at) - at);
            keys += ";";
        }
        return keys;
    }

    CWnd m_host;
    // Null unless the test called HoldElsewhere; TearDown releases it only then.
    HWND m_hHolder = nullptr;
    std::string m_folder;
    std::string m_strIni;
    LPCTSTR m_pszOldProfile = nullptr;
};

TEST_F(OtherPageTest, EveryControlExchangesWithItsMemberBothWays)
{
    struct Edit {
        int nIDC;
        CString COtherProp::*pMember;
    } const edits[] = {
        {IDC_OTHER_CE1, &COtherProp::m_strCE1},   {IDC_OTHER_CE2, &COtherProp::m_strCE2},
        {IDC_OTHER_SE1, &COtherProp::m_strSE1},   {IDC_OTHER_SE2, &COtherProp::m_strSE2},
        {IDC_OTHER_CSE1, &COtherProp::m_strCSE1}, {IDC_OTHER_CSE2, &COtherProp::m_strCSE2},
    };
    struct Box {
        int nIDC;
        BOOL COtherProp::*pMember;
        // Neighbouring boxes start with opposite values, so two swapped ids show up.
        BOOL bFilled;
    } const boxes[] = {
        {IDC_OTHER_SHOW_TRAY_ICON, &COtherProp::m_bShowTrayIcon, TRUE},
        {IDC_OTHER_MINIMIZE_TO_TRAY, &COtherProp::m_bMinimizeToTray, FALSE},
        {IDC_OTHER_CLOSE_TO_TRAY, &COtherProp::m_bCloseToTray, TRUE},
        {IDC_OTHER_CLOSE_ALL_TO_TRAY, &COtherProp::m_bCloseAllWhenCloseToTray, FALSE},
    };
    StoreAndRegister(kOpening);
    COtherProp page;
    // Style 1 belongs to the Office XP button and style 0 to the standard one.
    page.m_nMenuStyle = 1;
    // The control id is part of each text, so an edit tied to the wrong member fails.
    for (const Edit& e : edits)
        page.*e.pMember = CString("www.") + std::to_string(e.nIDC).c_str();
    for (const Box& b : boxes)
        page.*b.pMember = b.bFilled;
    Open(page);

    EXPECT_FALSE(Checked(page, IDC_OTHER_MENU_STANDARD));
    EXPECT_TRUE(Checked(page, IDC_OTHER_MENU_OFFICEXP));
    for (const Edit& e : edits)
        EXPECT_EQ(WindowText(Item(page, e.nIDC)), "www." + std::to_string(e.nIDC));
    for (const Box& b : boxes)
        EXPECT_EQ(Checked(page, b.nIDC), b.bFilled != FALSE) << b.nIDC;
    // Alt and Shift change places between the stored form and the control's.
    DWORD dwShown = (DWORD)::SendMessageA(Item(page, IDC_OTHER_HOTKEY), HKM_GETHOTKEY, 0, 0);
    // That is 0x0676: F7 is 0x76, and Ctrl 2 and Alt 4 make the flags 6, where the stored
    // modifiers are 3.
    EXPECT_EQ(dwShown, (DWORD)MAKEWORD(VK_F7, HOTKEYF_CONTROL | HOTKEYF_ALT));

    // CheckDlgButton changes a single button, so the old choice has to be cleared by hand.
    page.CheckDlgButton(IDC_OTHER_MENU_OFFICEXP, BST_UNCHECKED);
    page.CheckDlgButton(IDC_OTHER_MENU_STANDARD, BST_CHECKED);
    for (const Edit& e : edits)
        page.SetDlgItemText(e.nIDC, (".com" + std::to_string(e.nIDC)).c_str());
    // Each box gets the opposite of its first value, so a member that was not written back is
    // noticed.
    for (const Box& b : boxes)
        page.CheckDlgButton(b.nIDC, b.bFilled ? BST_UNCHECKED : BST_CHECKED);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nMenuStyle, 0);
    for (const Edit& e : edits)
        EXPECT_EQ(Text(page.*e.pMember), ".com" + std::to_string(e.nIDC));
    for (const Box& b : boxes)
        EXPECT_EQ(page.*b.pMember, !b.bFilled) << b.nIDC;

    // A style without a button shows none and stays as read.
    page.m_nMenuStyle = 4;
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_FALSE(Checked(page, IDC_OTHER_MENU_STANDARD));
    EXPECT_FALSE(Checked(page, IDC_OTHER_MENU_OFFICEXP));
    // With no button checked, a plain radio exchange would write -1; the page has to leave the 4
    // alone.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nMenuStyle, 4);
}

TEST_F(OtherPageTest, WithoutStoredKeysTheControlShowsCtrlAndTheKeyLeftOfOne)
{
    COtherProp page;
    Open(page);
    ShowHideHotKey shown = ControlKey(page);
    EXPECT_EQ(shown.nModifiers, (unsigned)MOD_CONTROL);
    // 0xC0 is VK_OEM_3, the key left of 1 on a US keyboard.
    EXPECT_EQ(shown.nKey, 0xC0u);
}

TEST_F(OtherPageTest, ShowTrayIconGivesItsStateToMinimizeAndCloseToTray)
{
    COtherProp page;
    page.m_bShowTrayIcon = TRUE;
    // The two boxes start out different, so the first click has to clear Close and the second has
    // to set both.
    page.m_bMinimizeToTray = FALSE;
    page.m_bCloseToTray = TRUE;
    page.m_bCloseAllWhenCloseToTray = TRUE;
    Open(page);
    // The icon box starts checked, so the first click turns it off and the second on again.
    for (bool bShow : {false, true}) {
        ::SendMessageA(Item(page, IDC_OTHER_SHOW_TRAY_ICON), BM_CLICK, 0, 0);
        EXPECT_EQ(Checked(page, IDC_OTHER_SHOW_TRAY_ICON), bShow);
        EXPECT_EQ(Checked(page, IDC_OTHER_MINIMIZE_TO_TRAY), bShow);
        EXPECT_EQ(Checked(page, IDC_OTHER_CLOSE_TO_TRAY), bShow);
        EXPECT_TRUE(Checked(page, IDC_OTHER_CLOSE_ALL_TO_TRAY)) << "Close All keeps its own state";
    }
}

TEST_F(OtherPageTest, AKeyAnotherWindowHoldsIsRefusedAndTheOldOneStaysInForce)
{
    StoreAndRegister(kOpening);
    HoldElsewhere(kTaken);
    COtherProp page;
    Open(page);
    SetControlKey(page, kTaken);
    EXPECT_EQ(PressAndAnswer(page, IDC_OTHER_HOTKEY_UPDATE), Lng(IDS_HOTKEY_TAKEN));
    EXPECT_TRUE(g_bHotKeyRegistered);
    // Without the holder's key in play, only a registration of kOpening can make this probe fail.
    EXPECT_FALSE(IsFree(kOpening)) << "the frame holds the old key again";

    // OK after the refusal stores nothing: the old key is the stored one.
    page.OnOK();
    EXPECT_EQ(StoredKeys(), "ShowHideModifiers=3;ShowHideKey=118;");
}

TEST_F(OtherPageTest, UpdateRegistersAtOnceOkStoresTheKeyAndCancelPutsTheOpeningOneBack)
{
    for (bool bOK : {true, false}) {
        // Run on each pass, because the OK pass leaves 6 and 117 in the file and kFree with the
        // frame.
        StoreAndRegister(kOpening);
        COtherProp page;
        COptionsDlg host;
        host.AddPage(page, "Else");
        std::string told;
        bool bFreeWhileOpen = false, bOpeningFreeWhileOpen = false;
        CModalScript script;
        // The steps run inside DoModal's loop. The Update click is posted, not sent: its handler
        // opens a box, and a sent message would hold this step until that box closed, so the next
        // step could never answer it.
        script.Then([&] { return page.m_hWnd && ::IsWindowVisible(page.m_hWnd); }, [&] {
            SetControlKey(page, kFree);
            ::PostMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OTHER_HOTKEY_UPDATE, BN_CLICKED),
                           (LPARAM)Item(page, IDC_OTHER_HOTKEY_UPDATE));
        });
        script.Then([] { return MessageBoxShown() != nullptr; }, [&] {
            HWND hBox = MessageBoxShown();
            told = WindowText(::GetDlgItem(hBox, kMessageBoxText));
            // Probed while the box is still up, before OK or Cancel of the host can have any
            // influence on the registration.
            bFreeWhileOpen = IsFree(kFree);
            bOpeningFreeWhileOpen = IsFree(kOpening);
            CModalScript::Click(hBox, IDOK);
        });
        // Waits until the box is gone before the host's own button is pressed.
        script.Then([] { return MessageBoxShown() == nullptr; }, [&] {
            EXPECT_EQ(StoredKeys(), "ShowHideModifiers=3;ShowHideKey=118;") << "Update stores nothing";
            CModalScript::Click(host.m_hWnd, bOK ? IDOK : IDCANCEL);
        });
        script.Start(10000);
        EXPECT_EQ(host.DoModal(), bOK ? IDOK : IDCANCEL);
        script.Stop();
        // If a step never ran, the values it should have filled mean nothing, so the test stops
        // here.
        ASSERT_TRUE(script.Finished()) << "stuck after step " << script.StepsRun();
        EXPECT_EQ(told, Lng(IDS_HOTKEY_REGISTERED));
        EXPECT_FALSE(bFreeWhileOpen) << "registered at once";
        EXPECT_TRUE(bOpeningFreeWhileOpen) << "the old key was let go";

        EXPECT_TRUE(g_bHotKeyRegistered) << bOK;
        if (bOK) {
            EXPECT_EQ(StoredKeys(), "ShowHideModifiers=6;ShowHideKey=117;");
            EXPECT_FALSE(IsFree(kFree));
            EXPECT_TRUE(IsFree(kOpening));
        } else {
            EXPECT_EQ(StoredKeys(), "ShowHideModifiers=3;ShowHideKey=118;");
            EXPECT_FALSE(IsFree(kOpening)) << "Cancel registers the opening key again";
            EXPECT_TRUE(IsFree(kFree));
        }
    }
}

TEST_F(OtherPageTest, AnEmptyKeyAsksAndYesLeavesNoHotKeyWhileNoPutsTheOldOneBack)
{
    for (int nAnswer : {IDNO, IDYES}) {
        StoreAndRegister(kOpening);
        COtherProp page;
        Open(page);
        // Ctrl without a key counts as empty too; modifiers alone are no combination.
        SetControlKey(page, {MOD_CONTROL, 0});
        EXPECT_EQ(PressAndAnswer(page, IDC_OTHER_HOTKEY_UPDATE, nAnswer), Lng(IDS_HOTKEY_ASK_NONE));
        if (nAnswer == IDNO) {
            EXPECT_EQ(ControlKey(page), kOpening) << "the remembered key is back in the control";
            EXPECT_TRUE(g_bHotKeyRegistered);
            EXPECT_FALSE(IsFree(kOpening));
        } else {
            // The leftover Ctrl has been cleared from the control as well.
            EXPECT_EQ(ControlKey(page), (ShowHideHotKey{0, 0}));
            EXPECT_FALSE(g_bHotKeyRegistered);
            EXPECT_TRUE(IsFree(kOpening));
        }
        page.OnOK();
        // Yes stores explicit zeros. They differ from missing entries, for which the page shows
        // Ctrl and 0xC0.
        EXPECT_EQ(StoredKeys(), nAnswer == IDNO ? "ShowHideModifiers=3;ShowHideKey=118;"
                                                : "ShowHideModifiers=0;ShowHideKey=0;");
        page.DestroyWindow();
    }
}

TEST_F(OtherPageTest, TheDefaultBrowserButtonAsksAtOnceAndYesWritesTheClasses)
{
    // The classes under a scratch key, not the prefix's own.
    static const char kScratch[] = "Software\\KorvaloTests\\OtherPage";
    const std::string htm = std::string(kScratch) + "\\HKCR\\.htm";
    // Clears what an interrupted earlier run may have left behind.
    RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
    RegistryPlaces::s_pszScratchBase = kScratch;
    // Put back however the test ends.
    struct ScratchReset {
        // Also runs when an ASSERT leaves the test early. As it is declared before the page, it
        // runs after the page has been destroyed.
        ~ScratchReset()
        {
            RegistryPlaces::s_pszScratchBase = nullptr;
            RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        }
    } reset;
    // A known earlier value, so that both outcomes can be told apart: Cancel has to leave it and
    // Yes has to replace it.
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, htm.c_str(), nullptr, "OtherHTML"));

    COtherProp page;
    Open(page);
    EXPECT_EQ(PressAndAnswer(page, IDC_OTHER_SET_DEFAULT_BROWSER, IDCANCEL), Lng(IDS_SET_DEFAULT_BROWSER));
    EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, htm.c_str(), nullptr)), "OtherHTML");
    EXPECT_EQ(PressAndAnswer(page, IDC_OTHER_SET_DEFAULT_BROWSER, IDYES), Lng(IDS_SET_DEFAULT_BROWSER));
    EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, htm.c_str(), nullptr)), "htmlfile");
}

} // namespace
