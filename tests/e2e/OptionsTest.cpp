// The options dialog in Korvalo.exe seen from outside: Tools / Korvalo
// Options, "Forbid Show Window Main Title" ticked and OK takes the page's
// title out of the window title at once, leaves that one key changed in
// Korvalo.ini at close, and holds at the next start. Cancel leaves the file
// as a run without the dialog leaves it. A page of UTF-8 bytes read in the
// default charset reads right after View / Encode / Universal Alphabet
// (UTF-8); the Tab Style page moves the tab bar above the pages at once, and
// both choices are in the file after close and hold at the next start.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <map>
#include <sstream>
#include <cstring>
#include <string>

namespace {

const char kTitle[] = "Start Page";
const int kForbidMainTitleBox = 1175;
const int kFlatButtonRadio = 1279;
const int kTabsAtTopBox = 1164;

// Section/key (keys and sections compared without case) -> value.
std::map<std::string, std::string> ParseIni(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line, section;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = (char)::tolower((unsigned char)c);
        return s;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line[0] == '[' && line.back() == ']') {
            section = lower(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[section + "/" + lower(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return values;
}

// The keys that differ between two files, for a failure's message.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::string text;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end())
            text += "  only before: " + key + "=" + value + "\n";
        else if (it->second != value)
            text += "  " + key + ": " + value + " -> " + it->second + "\n";
    }
    for (const auto& [key, value] : b)
        if (!a.count(key))
            text += "  only after: " + key + "=" + value + "\n";
    return text;
}

HWND FindChildById(HWND hParent, int nId, const char* pszClass)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64] = "";
        ::GetClassNameA(h, szClass, sizeof(szClass));
        if (::GetDlgCtrlID(h) == nId && lstrcmpiA(szClass, pszClass) == 0 && ::IsWindowVisible(h))
            return h;
        if (HWND hFound = FindChildById(h, nId, pszClass))
            return hFound;
    }
    return nullptr;
}

// The item of the tree whose text is text, NULL when none; its text read
// through memory of the program's own, as the tree keeps it there.
HTREEITEM FindTreeItem(HANDLE hProcess, void* pRemote, HWND hTree, HTREEITEM hItem, const std::string& text)
{
    for (; hItem; hItem = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)hItem)) {
        char* pRemoteText = (char*)pRemote + 512;
        TVITEMA item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = pRemoteText;
        item.cchTextMax = 256;
        char szText[256] = "";
        if (::WriteProcessMemory(hProcess, pRemote, &item, sizeof(item), nullptr) &&
            ::SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)pRemote) &&
            ::ReadProcessMemory(hProcess, pRemoteText, szText, sizeof(szText) - 1, nullptr) && text == szText)
            return hItem;
        HTREEITEM hChild = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)hItem);
        if (HTREEITEM hFound = FindTreeItem(hProcess, pRemote, hTree, hChild, text))
            return hFound;
    }
    return nullptr;
}

// The tree item's label rectangle in the tree's client area.
bool TreeItemRect(HANDLE hProcess, void* pRemote, HWND hTree, HTREEITEM hItem, RECT& rc)
{
    // The message takes the item in the rectangle's first bytes.
    RECT rcIn = {};
    memcpy(&rcIn, &hItem, sizeof(hItem));
    return ::WriteProcessMemory(hProcess, pRemote, &rcIn, sizeof(rcIn), nullptr) &&
           ::SendMessageA(hTree, TVM_GETITEMRECT, TRUE, (LPARAM)pRemote) &&
           ::ReadProcessMemory(hProcess, pRemote, &rc, sizeof(rc), nullptr);
}

// Above the pages: the tab bar's middle lies above the MDI client's middle.
bool TabsAbovePages(HWND hMain)
{
    HWND hTabs = FindChildOfClass(hMain, WC_TABCONTROLA);
    HWND hClient = ::FindWindowExA(hMain, nullptr, "MDIClient", nullptr);
    RECT rcTabs = {}, rcClient = {};
    if (!hTabs || !hClient || !::GetWindowRect(hTabs, &rcTabs) || !::GetWindowRect(hClient, &rcClient))
        return false;
    return rcTabs.top + rcTabs.bottom < rcClient.top + rcClient.bottom;
}

// The program's menus open now.
int OpenPopups(DWORD dwProcessId)
{
    int nOpen = 0;
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        DWORD dwOwner = 0;
        ::GetWindowThreadProcessId(h, &dwOwner);
        if (dwOwner == dwProcessId && ::IsWindowVisible(h))
            nOpen++;
    }
    return nOpen;
}

POINT Centre(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class OptionsTest : public ProgramTest {
protected:
    // Starts on the page with the settings of the test and waits until the
    // page has loaded (its title in the tab).
    HWND StartOnPage()
    {
        HWND hMain = StartWith(m_server.Url("/start.html"));
        if (!hMain || !m_folder.WaitForStartUpEnd(hMain))
            return nullptr;
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        bool bLoaded = ProgramFolder::WaitUntil([&] {
            std::vector<std::string> texts = tabs.Texts();
            return texts.size() == 1 && texts[0].find(kTitle) != std::string::npos;
        });
        EXPECT_TRUE(bLoaded) << "the page did not load";
        return bLoaded ? hMain : nullptr;
    }

    // Tools / Korvalo Options... by keys: the last item of Tools.
    HWND OpenOptions(HWND hMain)
    {
        EXPECT_TRUE(BringToForeground(hMain));
        ParkPointer();
        PressAltWith('T');
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000))
            << "Tools did not open";
        PressKey(VK_END, 100);
        PressKey(VK_RETURN, 100);
        HWND hDialog = nullptr;
        EXPECT_TRUE(ProgramFolder::WaitUntil(
            [&] { return (hDialog = ProgramFolder::FindDialog(m_process.dwProcessId, "Korvalo Options")) != nullptr; },
            15000))
            << "no options dialog";
        return hDialog;
    }

    void PressButton(HWND hDialog, HWND hButton)
    {
        EXPECT_TRUE(ClickAt(hDialog, hButton, Centre(hButton)));
    }
    // The box lies inside its group box, which is above it for a look from
    // another program (a click passes through a group box): the box's own
    // state tells whether the click reached it.
    void TickBox(HWND hDialog, HWND hBox)
    {
        ClickAt(hDialog, hBox, Centre(hBox));
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return ::SendMessageA(hBox, BM_GETCHECK, 0, 0) == BST_CHECKED; },
                                             5000));
    }

    bool WaitForDialogEnd()
    {
        return ProgramFolder::WaitUntil(
            [&] { return ProgramFolder::FindDialog(m_process.dwProcessId, "Korvalo Options") == nullptr; }, 15000);
    }

    // View / Encode / Universal Alphabet (UTF-8) by keys: Encode is the
    // sixth item of View; UTF-8 stands two above the last item of Encode
    // (More), a separator between them.
    void ChooseUtf8Encoding()
    {
        ParkPointer();
        PressAltWith('V');
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return OpenPopups(m_process.dwProcessId) == 1; }, 10000))
            << "View did not open";
        PressKey(VK_HOME, 100);
        for (int n = 0; n < 5; n++)
            PressKey(VK_DOWN, 100);
        PressKey(VK_RIGHT, 100);
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return OpenPopups(m_process.dwProcessId) == 2; }, 10000))
            << "View / Encode did not open";
        PressKey(VK_END, 100);
        PressKey(VK_UP, 100);
        PressKey(VK_UP, 100);
        PressKey(VK_RETURN, 100);
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return OpenPopups(m_process.dwProcessId) == 0; }, 10000));
    }

    // Clicks the tree item of the page named caption, as a user picks it.
    bool ShowPage(HWND hDialog, const std::string& caption)
    {
        HWND hTree = FindChildOfClass(hDialog, WC_TREEVIEWA);
        HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                        m_process.dwProcessId);
        void* pRemote = hProcess ? ::VirtualAllocEx(hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE) : nullptr;
        bool bClicked = false;
        if (hTree && pRemote) {
            HTREEITEM hRoot = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
            HTREEITEM hItem = FindTreeItem(hProcess, pRemote, hTree, hRoot, caption);
            RECT rc = {};
            if (hItem) {
                ::SendMessageA(hTree, TVM_ENSUREVISIBLE, 0, (LPARAM)hItem);
                if (TreeItemRect(hProcess, pRemote, hTree, hItem, rc))
                    bClicked = ClickAt(hDialog, hTree, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
            }
            EXPECT_NE(hItem, nullptr) << "no page \"" << caption << "\" in the tree";
        }
        if (pRemote)
            ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
        if (hProcess)
            ::CloseHandle(hProcess);
        return bClicked;
    }

    void ResetSettings() { m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings); }
    std::map<std::string, std::string> Settings() const { return ParseIni(m_folder.ReadFile("User\\Korvalo.ini")); }
};

TEST_F(OptionsTest, ForbidMainTitleTakesTheTitleAtOnceWritesOneKeyAndHoldsAtTheNextStart)
{
    // A run without the dialog: what the file is at close.
    ResetSettings();
    HWND hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    EXPECT_NE(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    Close(hMain);
    const std::map<std::string, std::string> plain = Settings();
    ASSERT_FALSE(plain.empty());

    // Cancel, after ticking the box: the file as without the dialog.
    ResetSettings();
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    HWND hDialog = OpenOptions(hMain);
    ASSERT_NE(hDialog, nullptr);
    HWND hBox = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hBox = FindChildById(hDialog, kForbidMainTitleBox, "Button")) != nullptr;
    }, 10000)) << "the General page shows no Forbid Show Window Main Title box";
    EXPECT_EQ(WindowText(hBox), "Forbid Show Window Main Title");
    TickBox(hDialog, hBox);
    PressButton(hDialog, ::GetDlgItem(hDialog, IDCANCEL));
    ASSERT_TRUE(WaitForDialogEnd()) << "Cancel left the dialog open";
    EXPECT_NE(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    Close(hMain);
    const std::map<std::string, std::string> cancelled = Settings();
    EXPECT_EQ(cancelled, plain) << Differences(plain, cancelled);

    // OK with the box ticked: the title goes at once; one key more at close.
    ResetSettings();
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    hDialog = OpenOptions(hMain);
    ASSERT_NE(hDialog, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hBox = FindChildById(hDialog, kForbidMainTitleBox, "Button")) != nullptr;
    }, 10000));
    TickBox(hDialog, hBox);
    PressButton(hDialog, ::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForDialogEnd()) << "OK left the dialog open";
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find(kTitle) == std::string::npos; }, 10000))
        << WindowText(hMain);
    Close(hMain);
    std::map<std::string, std::string> expected = plain;
    expected["settings/forbidmaintitle"] = "1";
    const std::map<std::string, std::string> applied = Settings();
    EXPECT_EQ(applied, expected) << Differences(expected, applied);

    // The next start keeps the page's title out of the window title.
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    EXPECT_EQ(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    EXPECT_EQ(WindowText(ActivePage(hMain)).find(kTitle), std::string::npos) << WindowText(ActivePage(hMain));
    Close(hMain);
}

TEST_F(OptionsTest, UniversalAlphabetReadsTheTitleAndFlatButtonTabsMoveToTheTop)
{
    // UTF-8 bytes without a charset anywhere: read in the default charset
    // the title is two characters where "é" should be.
    const std::string kUtf8Title = "caf\xC3\xA9";
    const std::string kReadTitle = "caf\xE9";
    CTestHttpResponse page;
    page.contentType = "text/html";
    page.body = "<html><head><title>" + kUtf8Title + "</title></head><body><p>" + kUtf8Title + "</p></body></html>";
    m_server.SetResponse("/cafe.html", page);

    ResetSettings();
    HWND hMain = StartWith(m_server.Url("/cafe.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find("caf") != std::string::npos; }))
        << WindowText(hMain);
    EXPECT_EQ(WindowText(hMain).find(kReadTitle), std::string::npos) << WindowText(hMain);
    EXPECT_FALSE(TabsAbovePages(hMain)) << "the tabs start above the pages";

    // View / Encode / Universal Alphabet (UTF-8): the page reloads and reads.
    ASSERT_TRUE(BringToForeground(hMain));
    ChooseUtf8Encoding();
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find(kReadTitle) != std::string::npos; }))
        << WindowText(hMain);

    // Tab Style: Flat Button and Place Tab at Top, OK: the bar moves at once.
    HWND hDialog = OpenOptions(hMain);
    ASSERT_NE(hDialog, nullptr);
    ASSERT_TRUE(ShowPage(hDialog, "Tab Style"));
    HWND hFlatButton = nullptr, hAtTop = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        hFlatButton = FindChildById(hDialog, kFlatButtonRadio, "Button");
        hAtTop = FindChildById(hDialog, kTabsAtTopBox, "Button");
        return hFlatButton && hAtTop;
    }, 10000)) << "the Tab Style page shows no Flat Button or Place Tab at Top";
    EXPECT_EQ(WindowText(hFlatButton), "Flat Button");
    EXPECT_EQ(WindowText(hAtTop), "Place Tab at Top");
    TickBox(hDialog, hFlatButton);
    TickBox(hDialog, hAtTop);
    PressButton(hDialog, ::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForDialogEnd()) << "OK left the dialog open";
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return TabsAbovePages(hMain); }, 10000))
        << "the tabs stayed below the pages";
    Close(hMain);

    const std::map<std::string, std::string> stored = Settings();
    auto value = [&](const char* pszKey) {
        auto it = stored.find(pszKey);
        return it == stored.end() ? std::string("(missing)") : it->second;
    };
    EXPECT_EQ(value("tabstyle/tabpos"), "1");
    EXPECT_EQ(value("tabstyle/tabstyle"), "2");
    EXPECT_EQ(value("settings/defaultcharset"), "33080");

    // The next start shows the tabs at the top.
    hMain = StartWith(m_server.Url("/cafe.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return TabsAbovePages(hMain); }, 10000))
        << "the tabs are below the pages at the next start";
    Close(hMain);
}

} // namespace
