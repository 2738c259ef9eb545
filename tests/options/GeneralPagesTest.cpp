// The General, Confirm, Start/Close and Delete option pages, each made as a
// child of a plain window: the exchange of every control with its member,
// the path fields' enabling and folder picker, the folder rule, and the
// Delete page's lists against the address and search boxes of the test
// frame, with the typed addresses and keywords they store.
#include "pages/BarsPageSuite.h"

#include "app/HostFrameTest.h"

#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "chrome/AddressBar.h"
#include "options/GeneralPages.h"
#include "options/OptionsDlg.h"
#include "options/PageTestHelpers.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

using namespace pagetest;

// Sits under HKEY_CURRENT_USER. TypedUrls() reads it, and the Delete page fixture removes it
// before and after a test, so finding the key at all means that the test's own OK wrote it.
const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";

// A plain top-level window the pages are children of.
class PageParentTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "options", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500,
                                     nullptr, nullptr));
    }
    void TearDown() override
    {
        // The folder picker hook is a global function pointer, and the Browse test replaces it.
        // Putting the old one back here keeps the test's picker from answering in whichever test
        // runs next.
        g_pfnBrowseForFolder = s_pfnOldBrowse;
        m_owner.DestroyWindow();
    }
    // The page's members must be set before this call, because creating the dialog fills the
    // controls from them. A failed ASSERT leaves only this helper, not the test that called it.
    void Open(CSAPrefsSubDlg& page)
    {
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_owner));
        page.ShowWindow(SW_SHOW);
    }

    // Captured during static initialization, so it holds the hook's value from before a test body
    // could change it.
    static inline BOOL (*s_pfnOldBrowse)(CWnd*, CString&) = g_pfnBrowseForFolder;
    CWnd m_owner;
};

class GeneralPagesTest : public PageParentTest {};

// Each of the three pages lives in its own block, so one page's window is gone before the next is
// created under the same owner.
TEST_F(GeneralPagesTest, CheckBoxesExchangeWithTheirMembers)
{
    {
        CGeneralProp page;
        Open(page);
        ExpectChecksExchange<CGeneralProp>(page, {
            {IDC_GENERAL_SILENT, &CGeneralProp::m_bSilent},
            {IDC_GENERAL_ANIMATE_ICON, &CGeneralProp::m_bAnimateIcon},
            {IDC_GENERAL_LOCK_HOMEPAGE, &CGeneralProp::m_bLockHomepage},
            {IDC_GENERAL_FORBID_MULT, &CGeneralProp::m_bForbidMult},
            {IDC_GENERAL_FORBID_MAIN_TITLE, &CGeneralProp::m_bForbidMainTitle},
            {IDC_GENERAL_USE_IE_FAV, &CGeneralProp::m_bUseDefaultFavPath},
            {IDC_GENERAL_USE_DEFAULT_LINK, &CGeneralProp::m_bUseDefaultLinkPath},
            {IDC_GENERAL_AUTO_RUN, &CGeneralProp::m_bAutoRun},
        });
    }
    {
        CConfirmProp page;
        Open(page);
        ExpectChecksExchange<CConfirmProp>(page, {
            {IDC_CONFIRM_EXIT, &CConfirmProp::m_bConfirmExit},
            {IDC_CONFIRM_EXIT_DOWNING, &CConfirmProp::m_bConfirmExitDowning},
            {IDC_CONFIRM_CLOSE_ALL, &CConfirmProp::m_bConfirmCloseAll},
            {IDC_CONFIRM_CLOSE_ALL_KEEP_CUR, &CConfirmProp::m_bConfirmCloseAllKeepCur},
            {IDC_CONFIRM_CLOSE_LOCK, &CConfirmProp::m_bConfirmCloseLock},
            {IDC_CONFIRM_UNSAFE_PAGE, &CConfirmProp::m_bConfirmUnsafePage},
        });
    }
    {
        CStartProp page;
        Open(page);
        ExpectChecksExchange<CStartProp>(page, {
            {IDC_START_MENU_LOAD_LAST_CLOSE, &CStartProp::m_bMenuLoadLastClose},
            {IDC_START_CLEAN_COOKIES, &CStartProp::m_bCloseCleanCookies},
            {IDC_START_CLEAN_HISTORY, &CStartProp::m_bCloseCleanHistory},
            {IDC_START_CLEAN_CACHE, &CStartProp::m_bCloseCleanCache},
            {IDC_START_CLEAN_FORM_DATA, &CStartProp::m_bCloseCleanFormData},
            {IDC_START_CLEAN_TYPED_ADDRESS, &CStartProp::m_bCloseCleanTypedAddress},
            {IDC_START_CLEAN_TYPED_SEARCH, &CStartProp::m_bCloseCleanTypedSearch},
            {IDC_START_CLEAN_UNDO_CLOSE, &CStartProp::m_bCloseCleanUndoClose},
        });
    }
}

// A check box can show just on or off, while the member is an int that may have been read as
// another number. With 2 stored the box shows checked, and reading the page back must leave 2,
// since the box still agrees with it. Clearing the box over a stored 7 is a real change and gives
// 0.
TEST_F(GeneralPagesTest, AStoredNumberOtherThanOneStaysUnlessItsBoxChanges)
{
    CConfirmProp page;
    page.m_bConfirmExit = 2;
    page.m_bConfirmCloseLock = 7;
    Open(page);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_CONFIRM_EXIT), 1u);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_bConfirmExit, 2);
    page.CheckDlgButton(IDC_CONFIRM_CLOSE_LOCK, BST_UNCHECKED);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_bConfirmCloseLock, 0);
}

// Travels through the LPARAM of EnumThreadWindows: hExcept goes in as the window to pass over,
// hFound comes out and stays null when nothing matched.
struct BoxSearch {
    HWND hExcept;
    HWND hFound;
};

// Returning TRUE lets the enumeration go on, and FALSE ends it at the first match. A class name
// longer than the buffer is cut to 15 characters, which can't make it equal to the six of
// "#32770".
BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
{
    BoxSearch* pSearch = (BoxSearch*)lParam;
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    // "#32770" is the system class of dialog boxes, message boxes included. The option pages are
    // dialogs too, but as child windows of the owner they must not be mistaken for a box.
    if (hWnd == pSearch->hExcept || lstrcmpA(szClass, "#32770") != 0 || !::IsWindowVisible(hWnd) ||
        (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

// The first visible top-level dialog box of the thread but hExcept, or none.
HWND AnyBox(HWND hExcept = nullptr)
{
    BoxSearch search = {hExcept, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, (LPARAM)&search);
    return search.hFound;
}

// Every child's text of the box, each followed by "|".
std::string BoxText(HWND hBox)
{
    std::string text;
    // Walks the direct children in z-order. Texts are cut to 511 characters, and a child without
    // text still adds its "|". Two children holding "OK" and "Bad" give "OK|Bad|".
    for (HWND h = ::GetWindow(hBox, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char sz[512] = "";
        ::GetWindowTextA(h, sz, sizeof sz);
        text += sz;
        text += "|";
    }
    return text;
}

// The control ID is worked into every text, both ways, so two fields wired to each other's members
// would show up as a wrong number rather than pass by having equal texts.
TEST_F(GeneralPagesTest, PathEditsExchangeAndTakeAtMost255Characters)
{
    struct Field {
        int nIDC;
        CString CGeneralProp::*pMember;
    } const fields[] = {
        {IDC_GENERAL_SKIN_PATH, &CGeneralProp::m_strSkinPath},
        {IDC_GENERAL_GROUP_PATH, &CGeneralProp::m_strGroupPath},
        {IDC_GENERAL_FAV_PATH, &CGeneralProp::m_strFavPath},
        {IDC_GENERAL_LINK_PATH, &CGeneralProp::m_strLinkPath},
    };
    CGeneralProp page;
    for (const Field& f : fields)
        page.*(f.pMember) = CString("C:\\in\\") + std::to_string(f.nIDC).c_str() + "\\";
    Open(page);
    for (const Field& f : fields) {
        EXPECT_EQ(ItemText(page, f.nIDC), "C:\\in\\" + std::to_string(f.nIDC) + "\\");
        // The limit that the edit control itself applies to typing. Text set by the program is not
        // held to it, which is why the page needs its own check when it reads the field back.
        EXPECT_EQ(::SendMessageA(::GetDlgItem(page.m_hWnd, f.nIDC), EM_GETLIMITTEXT, 0, 0), 255) << f.nIDC;
        page.SetDlgItemText(f.nIDC, (".\\out" + std::to_string(f.nIDC)).c_str());
    }
    ASSERT_TRUE(page.UpdateData(TRUE));
    for (const Field& f : fields)
        EXPECT_EQ(Text(page.*(f.pMember)), ".\\out" + std::to_string(f.nIDC));
}

TEST_F(GeneralPagesTest, AFolderLongerThanTheLimitPassesAsReadButNotWhenTyped)
{
    // 3 + 296 + 1 = 300 characters, well over the limit of 255. Such a path can come from stored
    // settings, and opening the page and pressing OK must not cut or refuse it.
    const std::string longPath = "C:\\" + std::string(296, 'p') + "\\";
    CGeneralProp page;
    page.m_strGroupPath = longPath.c_str();
    Open(page);
    EXPECT_EQ(ItemText(page, IDC_GENERAL_GROUP_PATH), longPath) << "shown whole";
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(Text(page.m_strGroupPath), longPath);

    // 256 characters, one more than allowed, and different from the text the page was filled with,
    // so it counts as typed.
    page.SetDlgItemText(IDC_GENERAL_GROUP_PATH, longPath.substr(0, 256).c_str());
    CModalScript script;
    bool bBox = false;
    // UpdateData shows a message box and doesn't return until that is closed, so the answer has to
    // come from a script running inside the box's message loop. The page is a child and its owner
    // no dialog, so AnyBox finds the message box.
    script.Then([] { return AnyBox() != nullptr; },
                [&] {
                    bBox = true;
                    ::PostMessageA(AnyBox(), WM_COMMAND, IDOK, 0);
                });
    script.Start(5000);
    EXPECT_FALSE(page.UpdateData(TRUE)) << "a typed text over 255 characters is refused";
    script.Stop();
    EXPECT_TRUE(bBox);
    // The refused text must not have reached the member, which still holds the 300-character path
    // it was opened with.
    EXPECT_EQ(Text(page.m_strGroupPath), longPath);
}

// A button's position in the array is the mode number it stands for. The first loop checks the way
// from member to buttons, the second the way back, and the last part a mode that has no button.
TEST_F(GeneralPagesTest, StartModeFollowsTheRadioOrderAndAnUnknownModeStays)
{
    const int buttons[] = {IDC_START_BLANK,     IDC_START_HOME,  IDC_START_LAST_VISITED, IDC_START_LAST_VISITED_DIRECT,
                           IDC_START_FAVORITES, IDC_START_GROUP, IDC_START_NONE};
    CStartProp page;
    Open(page);
    for (int nMode = 0; nMode < 7; nMode++) {
        page.m_nStartupMode = nMode;
        ASSERT_TRUE(page.UpdateData(FALSE));
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(page.IsDlgButtonChecked(buttons[i]), i == nMode ? 1u : 0u) << nMode << " " << i;
    }
    for (int nMode = 0; nMode < 7; nMode++) {
        // CheckDlgButton sets one button and leaves the rest of its group alone, so the other six
        // are cleared by hand. Otherwise the previous round's button would stay checked too.
        for (int i = 0; i < 7; i++)
            page.CheckDlgButton(buttons[i], i == nMode ? BST_CHECKED : BST_UNCHECKED);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.m_nStartupMode, nMode);
    }

    // Mode 9 lies outside 0 to 6. The page shows it as no button checked, and reading that state
    // back must leave 9 in place instead of turning it into some "none" value.
    page.m_nStartupMode = 9;
    ASSERT_TRUE(page.UpdateData(FALSE));
    for (int nID : buttons)
        EXPECT_EQ(page.IsDlgButtonChecked(nID), 0u);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nStartupMode, 9) << "no button stands for it: kept as read";
}

TEST_F(GeneralPagesTest, FavoriteAndLinkPathsAreEnabledExactlyWhileTheirDefaultBoxIsClear)
{
    // A default box, the member behind it, and the label, edit and browse button that it switches
    // together.
    struct Trio {
        int nBox;
        BOOL CGeneralProp::*pUseDefault;
        int ids[3];
    } const trios[] = {
        {IDC_GENERAL_USE_IE_FAV, &CGeneralProp::m_bUseDefaultFavPath,
         {IDC_GENERAL_FAV_LABEL, IDC_GENERAL_FAV_PATH, IDC_GENERAL_FAV_BROWSE}},
        {IDC_GENERAL_USE_DEFAULT_LINK, &CGeneralProp::m_bUseDefaultLinkPath,
         {IDC_GENERAL_LINK_LABEL, IDC_GENERAL_LINK_PATH, IDC_GENERAL_LINK_BROWSE}},
    };
    for (const Trio& t : trios) {
        CGeneralProp page;
        page.*(t.pUseDefault) = TRUE;
        Open(page);
        for (int nID : t.ids)
            EXPECT_FALSE(Enabled(page, nID)) << "at open " << nID;
        // The other trio's flag was not set on this page, so its controls must be enabled. This
        // catches a box that switches the wrong trio.
        for (const Trio& other : trios) {
            if (&other != &t) {
                for (int nID : other.ids)
                    EXPECT_TRUE(Enabled(page, nID)) << "the other trio " << nID;
            }
        }
        EXPECT_TRUE(Enabled(page, IDC_GENERAL_SKIN_PATH));

        // CheckDlgButton changes the box without notifying the dialog, so the enabling can't
        // follow from this line alone. The click after it is what runs the page's handler, which
        // then goes by the box's new state.
        page.CheckDlgButton(t.nBox, BST_UNCHECKED);
        Click(page, t.nBox);
        for (int nID : t.ids)
            EXPECT_TRUE(Enabled(page, nID)) << "cleared " << nID;
        page.CheckDlgButton(t.nBox, BST_CHECKED);
        Click(page, t.nBox);
        for (int nID : t.ids)
            EXPECT_FALSE(Enabled(page, nID)) << "checked again " << nID;
    }
}

// The picker's answer for the next call, and what it was handed.
struct Picker {
    static inline BOOL bPick = TRUE;
    static inline CString strAnswer;
    static inline std::vector<std::string> calls;
    // The folder is recorded before it is overwritten, so calls holds what the page passed in. A
    // missing owner is marked in the text and so fails the same comparison. On a cancel the folder
    // is left as it came.
    static BOOL Browse(CWnd* owner, CString& folder)
    {
        calls.push_back(Text(folder) + (owner ? "" : " (no owner)"));
        if (bPick)
            folder = strAnswer;
        return bPick;
    }
};

TEST_F(GeneralPagesTest, EachBrowseButtonPutsThePickedFolderInItsEditAndMember)
{
    struct Field {
        int nButton;
        int nEdit;
        CString CGeneralProp::*pMember;
    } const fields[] = {
        {IDC_GENERAL_SKIN_BROWSE, IDC_GENERAL_SKIN_PATH, &CGeneralProp::m_strSkinPath},
        {IDC_GENERAL_GROUP_BROWSE, IDC_GENERAL_GROUP_PATH, &CGeneralProp::m_strGroupPath},
        {IDC_GENERAL_FAV_BROWSE, IDC_GENERAL_FAV_PATH, &CGeneralProp::m_strFavPath},
        {IDC_GENERAL_LINK_BROWSE, IDC_GENERAL_LINK_PATH, &CGeneralProp::m_strLinkPath},
    };
    g_pfnBrowseForFolder = Picker::Browse;
    for (const Field& f : fields) {
        CGeneralProp page;
        page.*(f.pMember) = "C:\\before\\";
        Open(page);
        // Emptied for each field so that the comparison below also proves the count: one click,
        // one call, with the field's present folder as the starting point.
        Picker::calls.clear();
        // Cancel is tried first, while the edit and member still hold the starting folder, so a
        // page that ignored the FALSE result would be seen to change them.
        Picker::bPick = FALSE;
        Click(page, f.nButton);
        EXPECT_EQ(Picker::calls, std::vector<std::string>{"C:\\before\\"}) << f.nButton;
        EXPECT_EQ(ItemText(page, f.nEdit), "C:\\before\\") << "cancelled: unchanged";
        EXPECT_EQ(Text(page.*(f.pMember)), "C:\\before\\");

        Picker::bPick = TRUE;
        // The button's ID makes the answer differ from field to field, so a leftover from an
        // earlier round can't pass for this one.
        Picker::strAnswer = CString("D:\\picked ") + std::to_string(f.nButton).c_str();
        Click(page, f.nButton);
        const std::string picked = "D:\\picked " + std::to_string(f.nButton);
        EXPECT_EQ(ItemText(page, f.nEdit), picked);
        EXPECT_EQ(Text(page.*(f.pMember)), picked);
        // Only the field under test was given a folder before the page opened, so the other three
        // edits must still be empty. A browse button writing to a neighbour's edit fails here.
        for (const Field& other : fields) {
            if (&other != &f) {
                EXPECT_EQ(ItemText(page, other.nEdit), "") << "only its own edit " << other.nEdit;
            }
        }
    }
}

// Answers the one message box a refusal shows and keeps its text.
std::string RefusalText(const std::function<BOOL()>& validate, BOOL& bResult)
{
    // Stays empty when validate shows no box. In that case validate simply returns, the script's
    // step has not run, and Stop ends the wait, so an empty result means that nothing was refused.
    std::string text;
    CModalScript script;
    script.Then([&] { return AnyBox() != nullptr; },
                [&] {
                    HWND hBox = AnyBox();
                    // The text must be read before the box is answered, since its windows are gone
                    // afterwards. The OK is posted, not sent, so this step finishes before the box
                    // begins to close.
                    text = BoxText(hBox);
                    ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
                });
    script.Start(5000);
    bResult = validate();
    script.Stop();
    return text;
}

// A row gives the field to spoil, the state of both default boxes, and whether a refusal is due.
// The group row has the default boxes checked and is refused all the same: they excuse only the
// Favorite and Link folders.
TEST_F(GeneralPagesTest, AFolderWithACharacterNoFolderMayHoldIsRefusedOnItsField)
{
    struct Case {
        int nEdit;
        bool bUseDefault;   // the Favorite / Link default boxes
        bool bRefused;
    } const cases[] = {
        {IDC_GENERAL_SKIN_PATH, false, true},
        {IDC_GENERAL_GROUP_PATH, true, true},
        {IDC_GENERAL_FAV_PATH, false, true},
        {IDC_GENERAL_LINK_PATH, false, true},
        {IDC_GENERAL_FAV_PATH, true, false},   // not used behind a checked default box
        {IDC_GENERAL_LINK_PATH, true, false},
    };
    const char* bad[] = {"C:\\a*b", "C:\\what?", "C:\\\"q\"", "C:\\<d>", "C:\\a|b"};
    int n = 0;
    for (const Case& c : cases) {
        CGeneralProp page;
        page.m_bUseDefaultFavPath = page.m_bUseDefaultLinkPath = c.bUseDefault;
        // The fields not under test hold a good folder, so a refusal can come from the edited
        // field alone.
        page.m_strSkinPath = page.m_strGroupPath = page.m_strFavPath = page.m_strLinkPath = ".\\ok\\";
        Open(page);
        // Goes through the five bad names in turn. Six rows with five names means that the sixth
        // row gets "C:\a*b" again, while the fifth, behind a checked default box, gets "C:\a|b"
        // and must pass.
        page.SetDlgItemText(c.nEdit, bad[n++ % 5]);
        ASSERT_TRUE(page.UpdateData(TRUE));
        BOOL bValid = TRUE;
        CSAPrefsSubDlg& base = page;
        std::string text = RefusalText([&] { return base.ValidatePage(); }, bValid);
        EXPECT_EQ(bValid, !c.bRefused) << c.nEdit;
        if (c.bRefused) {
            EXPECT_NE(text.find("* ? \" < > |"), std::string::npos) << text;
            // The refusal must also put the user back on the field at fault, not just show the
            // message.
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.m_hWnd, c.nEdit)) << c.nEdit;
        } else {
            EXPECT_EQ(text, "") << "no box";
        }
    }
}

TEST_F(GeneralPagesTest, EachPageTranslatesItselfFromItsSectionBeforeItIsFilled)
{
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kvpagelang", folder));
    const std::string path = folder + "\\test.ini";
    {
        // The inner block closes the stream, so the whole file is on disk before LoadLngFile reads
        // it. Binary mode keeps the written line ends as they are.
        std::ofstream out(path, std::ios::binary);
        // One section for each page, with numbers for keys and the new control texts as values. A
        // page reading another page's section would not find its text. 1063 offers a text for the
        // skin folder's edit, which the member's value must replace.
        out << "[Information]\r\nLanguage=Testish\r\n"
               "[DialogGeneralProp]\r\n1079=No script tips\r\n1063=from the file\r\n"
               "[DialogConfirmProp]\r\n1066=Ask on exit\r\n"
               "[DialogStartProp]\r\n1105=Empty page\r\n"
               "[DialogDeleteProp]\r\n1004=Remove ticked\r\n";
    }
    // The language settings belong to the global application object, so they are set back at the
    // end of the test, where loading with an empty file name drops the test's texts.
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);

    CGeneralProp general;
    general.m_strSkinPath = "C:\\skins\\";
    CConfirmProp confirm;
    CStartProp start;
    CDeleteProp del;
    const struct {
        CSAPrefsSubDlg* pPage;
        int nID;
        const char* text;
    } cases[] = {
        {&general, IDC_GENERAL_SILENT, "No script tips"},
        {&general, IDC_GENERAL_SKIN_PATH, "C:\\skins\\"},   // the member, filled after the translation
        {&confirm, IDC_CONFIRM_EXIT, "Ask on exit"},
        {&start, IDC_START_BLANK, "Empty page"},
        {&del, IDC_DELETE_SELECTED_ADDRESS, "Remove ticked"},
    };
    for (const auto& c : cases) {
        // The General page has two rows here. It is created at the first and reused at the second,
        // because a dialog object must not be created again while it has a window.
        if (!c.pPage->m_hWnd)
            Open(*c.pPage);
        EXPECT_EQ(ItemText(*c.pPage, c.nID), c.text);
    }

    theApp.m_bUseLngFile = FALSE;
    theApp.m_strLngFile.Empty();
    theApp.LoadLngFile(theApp.m_strLngFile);
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

// ---- the Delete page against the test frame's boxes

std::vector<std::string> ComboItems(CComboBoxEx* pCombo)
{
    std::vector<std::string> items;
    for (int i = 0; i < pCombo->GetCount(); i++)
        items.push_back(Text(GetComboItemText(pCombo, i)));
    return items;
}

// Packs both image numbers of an item into one: image times ten plus selected image. 11 therefore
// means image 1 in both states.
std::vector<int> ComboImages(CComboBoxEx* pCombo)
{
    std::vector<int> images;
    for (int i = 0; i < pCombo->GetCount(); i++) {
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = i;
        pCombo->GetItem(&item);
        images.push_back(item.iImage * 10 + item.iSelectedImage);
    }
    return images;
}

// Replaces the whole content of the box, and an empty list just clears it. Items are given a text
// and no image, so images found after an OK were set by the page's code.
void FillCombo(CComboBoxEx* pCombo, const std::vector<std::string>& texts)
{
    while (pCombo->GetCount() > 0)
        pCombo->DeleteItem(0);
    for (const std::string& text : texts) {
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT;
        // An index of -1 appends, which keeps the texts in the order given.
        item.iItem = -1;
        item.pszText = const_cast<LPSTR>(text.c_str());
        pCombo->InsertItem(&item);
    }
}

// Turns a list into texts that also show the row states: "*" after the text for a checked row, ">"
// before it for a selected one. A row "beta" that is both reads ">beta*", so one comparison covers
// content, order, check marks and selection.
std::vector<std::string> ListTexts(CWnd& page, int nList)
{
    HWND hList = ::GetDlgItem(page.m_hWnd, nList);
    std::vector<std::string> texts;
    int n = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        // Large enough for the 300-character address. With a smaller buffer the list would hand
        // back a cut text, and a page that shortened addresses could not be told from the test
        // doing so.
        std::vector<char> buffer(4096, '\0');
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = buffer.data();
        item.cchTextMax = (int)buffer.size();
        ::SendMessageA(hList, LVM_GETITEMTEXTA, i, (LPARAM)&item);
        std::string text = buffer.data();
        UINT state = (UINT)::SendMessageA(hList, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_STATEIMAGEMASK);
        // In a list with check boxes the state image tells the check: 1 is clear, 2 is checked.
        if ((state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2))
            text += "*";
        if (state & LVIS_SELECTED)
            text = ">" + text;
        texts.push_back(text);
    }
    return texts;
}

// The mask names the bits that may change. CheckRow and SelectRow use separate masks, so checking
// a row leaves the selection as it was, and selecting one leaves its check mark.
void SetRowState(CWnd& page, int nList, int nRow, UINT state, UINT mask)
{
    LVITEMA item = {};
    item.stateMask = mask;
    item.state = state;
    ::SendMessageA(::GetDlgItem(page.m_hWnd, nList), LVM_SETITEMSTATE, nRow, (LPARAM)&item);
}

void CheckRow(CWnd& page, int nList, int nRow)
{
    SetRowState(page, nList, nRow, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
}

void SelectRow(CWnd& page, int nList, int nRow)
{
    SetRowState(page, nList, nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

std::vector<std::string> Keywords(CMainFrame* pMain)
{
    std::vector<std::string> keywords;
    // GetNext returns the present entry and moves pos on, which becomes null after the last one.
    // An empty list has a null head position, so the loop doesn't run.
    for (POSITION pos = pMain->m_listSearchKey.GetHeadPosition(); pos;)
        keywords.push_back(Text(pMain->m_listSearchKey.GetNext(pos)));
    return keywords;
}

// Reads url1, url2 and so on up to the first number that is missing, so a gap would hide what
// comes after it. An absent key gives an empty list, the same as a key without such values.
std::vector<std::string> TypedUrls()
{
    std::vector<std::string> urls;
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return urls;
    for (int i = 1;; i++) {
        std::string name = "url" + std::to_string(i);
        std::vector<char> data(4096, '\0');
        // One byte less than the buffer, which is already zeroed, so the data ends in a zero even
        // if the stored value came without one.
        DWORD cb = (DWORD)data.size() - 1;
        if (::RegQueryValueExA(hKey, name.c_str(), nullptr, nullptr, (BYTE*)data.data(), &cb) != ERROR_SUCCESS)
            break;
        urls.push_back(data.data());
    }
    ::RegCloseKey(hKey);
    return urls;
}

// A file that doesn't exist reads as an empty string, and the test of an unchanged OK relies on
// that to show that no profile was written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 20 + 280 = 300 characters, chosen to be longer than a 255 or 260 character buffer, so a cut
// anywhere on the way from box to list to registry changes the text.
const std::string kLongUrl = "http://long.example/" + std::string(280, 'x');

// Gives the Delete page known content to work on: three addresses and three keywords in the
// frame's boxes, a profile file of its own, and no typed addresses in the registry. The page is
// created last, because it takes its rows from the boxes when it opens.
class DeletePageTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvdelete", m_folder));
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // Sends the application's profile writes to a file in the temporary folder. The copy is
        // allocated with _strdup, so TearDown has to free it and then restore the old pointer,
        // which was only borrowed.
        AfxGetApp()->m_pszProfileName = _strdup((m_folder + "\\Korvalo.ini").c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
        FillCombo(m_pMain->m_pAddressCombo, {"http://one.example/", kLongUrl, "http://three.example/"});
        FillCombo(m_pMain->m_pSearchCombo, {"alpha", "beta", "gamma"});
        m_pMain->m_listSearchKey.RemoveAll();
        // The same words as in the search box. The frame keeps keywords both in the box and in
        // this list, and an OK on the page has to bring the two into step.
        for (const char* keyword : {"alpha", "beta", "gamma"})
            m_pMain->m_listSearchKey.AddTail(keyword);
        m_pMain->m_bSearchKeywordsLoaded = TRUE;
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "options", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500,
                                     nullptr, nullptr));
        ASSERT_TRUE(m_page.Create(m_page.GetTemplateID(), &m_owner));
        m_page.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The windows go first, so that no page is open on the boxes while they are being emptied.
        m_page.DestroyWindow();
        m_owner.DestroyWindow();
        FillCombo(m_pMain->m_pAddressCombo, {});
        FillCombo(m_pMain->m_pSearchCombo, {});
        m_pMain->m_listSearchKey.RemoveAll();
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
        // Must come while the temporary profile is still the current one and before its file is
        // deleted. RemoveDirectory works on an empty folder only, so a file written late would
        // leave the folder behind.
        IniFlush(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        ::DeleteFileA((m_folder + "\\Korvalo.ini").c_str());
        ::RemoveDirectoryA(m_folder.c_str());
        BarsPageSuite::TearDown();
    }
    std::string Profile() const { return ReadFile(m_folder + "\\Korvalo.ini"); }
    std::vector<std::string> Addresses() const { return ListTexts(m_page, IDC_DELETE_ADDRESS_LIST); }
    std::vector<std::string> KeywordRows() const { return ListTexts(m_page, IDC_DELETE_KEYWORD_LIST); }

    // Clicks the button whose handler opens the input box; the box is
    // answered with text (nullptr: Cancel). Returns the box's prompt.
    std::string EditThroughBox(const std::function<void()>& open, const char* text)
    {
        std::string prompt;
        CModalScript script;
        HWND hOwner = m_owner.m_hWnd;
        // open() doesn't return while the input box is up, so the step runs from inside the box's
        // message loop. If no box comes up, open() returns by itself and the prompt stays empty.
        script.Then([&] { return CModalScript::FindOwnedBox(hOwner) != nullptr; },
                    [&] {
                        HWND hBox = CModalScript::FindOwnedBox(hOwner);
                        // Read before the text is replaced, so the result shows what the page
                        // offered for editing, such as "Input Keyword: [beta]".
                        prompt = CModalScript::ItemText(hBox, IDC_INPUT_PROMPT) + " [" +
                                 CModalScript::ItemText(hBox, IDC_INPUT_TEXT) + "]";
                        if (text)
                            ::SetDlgItemTextA(hBox, IDC_INPUT_TEXT, text);
                        CModalScript::Click(hBox, text ? IDOK : IDCANCEL);
                    });
        script.Start(5000);
        open();
        script.Stop();
        return prompt;
    }

    std::string m_folder;
    const char* m_pszOldProfile = nullptr;
    CWnd m_owner;
    // Mutable because Addresses() and KeywordRows() are const, while ListTexts takes a plain CWnd
    // reference.
    mutable CDeleteProp m_page;
};

TEST_F(DeletePageTest, OpensWithBothBoxesWholeInOrderAsCheckableRows)
{
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"http://one.example/", kLongUrl, "http://three.example/"}));
    EXPECT_EQ(KeywordRows(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    for (int nList : {IDC_DELETE_ADDRESS_LIST, IDC_DELETE_KEYWORD_LIST}) {
        HWND hList = ::GetDlgItem(m_page.m_hWnd, nList);
        DWORD ex = (DWORD)::SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        EXPECT_TRUE(ex & LVS_EX_CHECKBOXES);
        EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
        RECT rc;
        ::GetWindowRect(hList, &rc);
        // The single column is as wide as the list less 25 pixels: a list 300 wide must have a
        // column of 275.
        EXPECT_EQ(::SendMessageA(hList, LVM_GETCOLUMNWIDTH, 0, 0), rc.right - rc.left - 25);
    }
}

TEST_F(DeletePageTest, DeleteSelectedCurrentAndAllWorkOnTheRowsAndLeaveTheBoxesUntilOk)
{
    Click(m_page, IDC_DELETE_SELECTED_ADDRESS);
    EXPECT_EQ(Addresses().size(), 3u) << "nothing checked: nothing removed";

    // Rows 0 and 2 are checked and row 1 is selected, so the outcome tells the two apart. Delete
    // Selected goes by the check marks, and the unchecked row stays, still selected.
    CheckRow(m_page, IDC_DELETE_ADDRESS_LIST, 0);
    CheckRow(m_page, IDC_DELETE_ADDRESS_LIST, 2);
    SelectRow(m_page, IDC_DELETE_ADDRESS_LIST, 1);
    Click(m_page, IDC_DELETE_SELECTED_ADDRESS);
    EXPECT_EQ(Addresses(), std::vector<std::string>{">" + kLongUrl});

    // The opposite case: row 2 is checked, row 0 selected, and Delete Current takes the selected
    // "alpha". "beta" moves up and becomes selected, while "gamma" keeps its check mark without
    // being deleted.
    CheckRow(m_page, IDC_DELETE_KEYWORD_LIST, 2);
    SelectRow(m_page, IDC_DELETE_KEYWORD_LIST, 0);
    Click(m_page, IDC_DELETE_CURRENT_KEYWORD);
    EXPECT_EQ(KeywordRows(), (std::vector<std::string>{">beta", "gamma*"})) << "the next row is selected";
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(m_page.m_hWnd, IDC_DELETE_KEYWORD_LIST));
    SelectRow(m_page, IDC_DELETE_KEYWORD_LIST, 1);
    Click(m_page, IDC_DELETE_CURRENT_KEYWORD);
    EXPECT_EQ(KeywordRows(), std::vector<std::string>{"beta"}) << "after the last row none is selected";

    // Nothing reached the boxes yet.
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo).size(), 3u);
    EXPECT_EQ(Keywords(m_pMain), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    // Up to here the page changed just its own rows. OK is the step that carries them to the
    // boxes, the keyword list, the registry and the profile.
    m_page.OnOK();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo), std::vector<std::string>{kLongUrl});
    EXPECT_EQ(ComboImages(m_pMain->m_pAddressCombo), std::vector<int>{11});
    EXPECT_EQ(TypedUrls(), std::vector<std::string>{kLongUrl}) << "the long address is stored whole";
    EXPECT_EQ(ComboItems(m_pMain->m_pSearchCombo), std::vector<std::string>{"beta"});
    EXPECT_EQ(Keywords(m_pMain), std::vector<std::string>{"beta"});
    EXPECT_NE(Profile().find("[SearchKey]\r\nkey0=beta\r\n"), std::string::npos) << Profile();
    EXPECT_EQ(Profile().find("key1"), std::string::npos);
}

TEST_F(DeletePageTest, DeleteAllEmptiesOneListAndOkStoresItEmptyWhileTheOtherStaysUnwritten)
{
    const std::string profile = m_folder + "\\Korvalo.ini";
    ::WritePrivateProfileStringA("SearchKey", "key0", "alpha", profile.c_str());
    // Changes one list and leaves the other alone, so OK must treat them separately: the emptied
    // keywords are stored as empty, and the untouched addresses are not written.
    Click(m_page, IDC_DELETE_ALL_KEYWORD);
    EXPECT_TRUE(KeywordRows().empty());
    EXPECT_EQ(Addresses().size(), 3u);
    m_page.OnOK();
    EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 0);
    EXPECT_TRUE(Keywords(m_pMain).empty());
    EXPECT_EQ(Profile().find("key0"), std::string::npos) << "the emptied list is stored: " << Profile();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo).size(), 3u);
    HKEY hKey = nullptr;
    // The key was deleted in SetUp, so being unable to open it shows that OK did not create it for
    // an unchanged list.
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_QUERY_VALUE, &hKey), ERROR_SUCCESS)
        << "the unchanged addresses are not written";
}

TEST_F(DeletePageTest, EditGoesThroughTheInputBoxAndOkRefillsTheBoxesInOrder)
{
    // No row is selected yet, so there is nothing to edit. Had a box come up, its prompt would
    // have been returned in place of the empty string.
    EXPECT_EQ(EditThroughBox([&] { Click(m_page, IDC_DELETE_EDIT_ADDRESS); }, "unused"), "")
        << "no selection: no box";

    SelectRow(m_page, IDC_DELETE_ADDRESS_LIST, 2);
    EXPECT_EQ(EditThroughBox([&] { Click(m_page, IDC_DELETE_EDIT_ADDRESS); }, "http://edited.example/"),
              "Input URL: [http://three.example/]");
    EXPECT_EQ(Addresses(),
              (std::vector<std::string>{"http://one.example/", kLongUrl, ">http://edited.example/"}));

    // A double-click on the keyword list edits its selected row; Cancel keeps it.
    SelectRow(m_page, IDC_DELETE_KEYWORD_LIST, 1);
    // The notification is built by hand and sent to the page, as the list would do on a
    // double-click. It carries no row number, so the page has to find the row from the selection.
    NMHDR nm = {::GetDlgItem(m_page.m_hWnd, IDC_DELETE_KEYWORD_LIST), IDC_DELETE_KEYWORD_LIST, (UINT)NM_DBLCLK};
    auto dblClk = [&] { m_page.SendMessage(WM_NOTIFY, IDC_DELETE_KEYWORD_LIST, (LPARAM)&nm); };
    EXPECT_EQ(EditThroughBox(dblClk, nullptr), "Input Keyword: [beta]");
    EXPECT_EQ(KeywordRows(), (std::vector<std::string>{"alpha", ">beta", "gamma"}));
    // The prompt still offers "beta", which shows that the cancelled round before it changed
    // nothing. This time the row takes the new text in its old place.
    EXPECT_EQ(EditThroughBox(dblClk, "delta"), "Input Keyword: [beta]");
    EXPECT_EQ(KeywordRows(), (std::vector<std::string>{"alpha", ">delta", "gamma"}));

    m_page.OnOK();
    const std::vector<std::string> urls = {"http://one.example/", kLongUrl, "http://edited.example/"};
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo), urls);
    EXPECT_EQ(ComboImages(m_pMain->m_pAddressCombo), (std::vector<int>{11, 11, 11}));
    EXPECT_EQ(TypedUrls(), urls);
    EXPECT_EQ(ComboItems(m_pMain->m_pSearchCombo), (std::vector<std::string>{"alpha", "delta", "gamma"}));
    EXPECT_EQ(Keywords(m_pMain), (std::vector<std::string>{"alpha", "delta", "gamma"}));
    // Searched as one piece, so the keys must follow the section's heading directly, numbered from
    // 0 and in the order of the rows.
    EXPECT_NE(Profile().find("[SearchKey]\r\nkey0=alpha\r\nkey1=delta\r\nkey2=gamma\r\n"), std::string::npos)
        << Profile();
}

TEST_F(DeletePageTest, CancelAfterChangesAndAnUnchangedOkLeaveBoxesAndStoresAlone)
{
    // Both lists are changed first. Cancelling an unchanged page would prove nothing.
    CheckRow(m_page, IDC_DELETE_ADDRESS_LIST, 1);
    Click(m_page, IDC_DELETE_SELECTED_ADDRESS);
    Click(m_page, IDC_DELETE_ALL_KEYWORD);
    m_page.OnCancel();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo),
              (std::vector<std::string>{"http://one.example/", kLongUrl, "http://three.example/"}));
    EXPECT_EQ(Keywords(m_pMain), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(ComboItems(m_pMain->m_pSearchCombo), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    // A second page on the same boxes, closed with OK but without a change. The profile file was
    // not created in this test, so an empty Profile() shows that OK wrote nothing.
    CDeleteProp untouched;
    ASSERT_TRUE(untouched.Create(untouched.GetTemplateID(), &m_owner));
    untouched.OnOK();
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo).size(), 3u);
    EXPECT_EQ(Profile(), "") << "no list written";
    EXPECT_TRUE(TypedUrls().empty());
}

// The four pages in the options host: a refused folder on the General page
// keeps the Delete page's changes from the boxes until OK passes.
TEST_F(DeletePageTest, InTheHostARefusedFolderCommitsNothingAndTheNextOkCommitsTheDeletePage)
{
    // Closes the fixture's own Delete page, so that the one in the host is the only one working on
    // the boxes.
    m_page.DestroyWindow();
    CGeneralProp general;
    general.m_strSkinPath = ".\\skin\\";
    CConfirmProp confirm;
    CStartProp start;
    CDeleteProp del;
    COptionsDlg host;
    host.AddPage(general, "General");
    host.AddPage(confirm, "Confirm", &general);
    host.AddPage(start, "Start/Close", &general);
    host.AddPage(del, "Delete", &general);
    // Pages count from 0 in the order they were added, so 3 is the Delete page, where the first
    // step of the script waits.
    host.SetStartPage(3);

    // A page that has not been shown may have no window yet, so the handle is tested before its
    // visibility.
    auto showing = [](CWnd& page) { return page.m_hWnd && ::IsWindowVisible(page.m_hWnd); };
    std::string refusal;
    CModalScript script;
    // The steps run in order, each once its condition holds, inside the message loop that DoModal
    // starts. First the keywords are deleted on the Delete page, then the host is switched to the
    // General page.
    script.Then([&] { return showing(del); }, [&] {
        Click(del, IDC_DELETE_ALL_KEYWORD);
        EXPECT_TRUE(host.ShowPageWnd(&general));
    });
    script.Then([&] { return showing(general); }, [&] {
        // Puts a forbidden "|" into the folder. OK then has to check the General page before it
        // commits the Delete page's change.
        general.SetDlgItemText(IDC_GENERAL_SKIN_PATH, "C:\\sk|n");
        CModalScript::Click(host.m_hWnd, IDOK);
    });
    // The host is itself a visible dialog box and would be the match, so it is passed over to find
    // the refusal on top of it.
    script.Then([&] { return AnyBox(host.m_hWnd) != nullptr; }, [&] {
        HWND hBox = AnyBox(host.m_hWnd);
        refusal = BoxText(hBox);
        ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    });
    // Waits until the refusal has closed. The host must still be open on the General page with the
    // three keywords untouched, and correcting the folder lets the second OK through.
    script.Then([&] { return !AnyBox(host.m_hWnd); }, [&] {
        EXPECT_TRUE(showing(general));
        EXPECT_EQ(Keywords(m_pMain), (std::vector<std::string>{"alpha", "beta", "gamma"})) << "nothing committed";
        EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 3);
        general.SetDlgItemText(IDC_GENERAL_SKIN_PATH, "C:\\skin\\");
        CModalScript::Click(host.m_hWnd, IDOK);
    });
    script.Start(10000);
    EXPECT_EQ(host.DoModal(), IDOK);
    script.Stop();
    // Checked after DoModal so that a script that came to a halt is reported with the number of
    // steps it got through.
    EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsRun();
    EXPECT_NE(refusal.find("General"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("* ? \" < > |"), std::string::npos) << refusal;
    EXPECT_EQ(Text(general.m_strSkinPath), "C:\\skin\\");
    // The deletion made before the refusal was kept on the page and reaches the boxes with the
    // second OK.
    EXPECT_TRUE(Keywords(m_pMain).empty());
    EXPECT_EQ(m_pMain->m_pSearchCombo->GetCount(), 0);
    EXPECT_EQ(ComboItems(m_pMain->m_pAddressCombo).size(), 3u) << "the unchanged list stays";
}

} // namespace
