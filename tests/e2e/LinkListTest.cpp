// Tools / Link List in Korvalo.exe seen from outside: Alt+L lists the links
// of the page, the address filter keeps the pictures' links, and All then
// Open fetch those links and no other.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <set>
#include <string>

namespace {

// Checks the link list by its window title, which counts the links shown and in total, and by the
// server's log, which tells what was really fetched. The test serves a page with five links, opens
// the list by keys, narrows it to two and opens those. The log is cleared just before the opening
// clicks, so what it holds afterwards comes from them. FindLinkList looks the window up by process
// and title, since it is a top-level window of its own.
const int kUrlFilterCombo = 1048;

// Carries the process id into the EnumWindows callback and the window found back out, through the
// one LPARAM.
struct LinkListSearch {
    DWORD dwProcessId;
    HWND hFound;
};

BOOL CALLBACK FindLinkListWindow(HWND hWnd, LPARAM lParam)
{
    LinkListSearch* pSearch = (LinkListSearch*)lParam;
    DWORD dwOwner = 0;
    ::GetWindowThreadProcessId(hWnd, &dwOwner);
    // Only the title's start is compared, because the counts after it change with the filter.
    if (dwOwner == pSearch->dwProcessId && ::IsWindowVisible(hWnd) &&
        WindowText(hWnd).rfind("Link List - Current/Total: ", 0) == 0) {
        pSearch->hFound = hWnd;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// The link list window of the program, NULL while none shows.
HWND FindLinkList(DWORD dwProcessId)
{
    LinkListSearch search = {dwProcessId, nullptr};
    ::EnumWindows(FindLinkListWindow, (LPARAM)&search);
    return search.hFound;
}

class LinkListTest : public ProgramTest {};

TEST_F(LinkListTest, AltLListsTheLinksTheFilterKeepsThePicturesAndOpenFetchesThoseOnly)
{
    CTestHttpResponse page;
    // Five links, two of them to .jpg addresses: the title must read 5/5 at first and 2/5 once
    // filtered.
    page.body =
        "<html><head><title>Links</title></head><body>"
        "<a href=\"/one.html\">One</a> <a href=\"/a.jpg\">Picture A</a> <a href=\"/two.html\">Two</a> "
        "<a href=\"/b.jpg\">Picture B</a> <a href=\"/three.html\">Three</a></body></html>";
    m_server.SetResponse("/links.html", page);
    CTestHttpResponse picture;
    // The picture addresses answer with HTML, so each opened link becomes an ordinary page in a
    // tab. The other three answer as well, so a link opened wrongly would load just the same and
    // show in the log.
    picture.contentType = "text/html";
    picture.body = "<html><head><title>Picture</title></head><body>picture</body></html>";
    for (const char* pszPath : {"/a.jpg", "/b.jpg", "/one.html", "/two.html", "/three.html"})
        m_server.SetResponse(pszPath, picture);

    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    HWND hMain = StartWith(m_server.Url("/links.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    // The list is made from the page in front, so Alt+L waits until that page's title is in the
    // caption.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find("Links") != std::string::npos; }))
        << WindowText(hMain);

    ASSERT_TRUE(BringToForeground(hMain));
    PressAltWith('L');
    HWND hList = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hList = FindLinkList(m_process.dwProcessId)) != nullptr; }, 15000))
        << "no link list";
    EXPECT_EQ(WindowText(hList), "Link List - Current/Total: 5/5");

    // ".jpg" typed into the address filter, Enter: the two pictures' links.
    HWND hCombo = ::GetDlgItem(hList, kUrlFilterCombo);
    ASSERT_NE(hCombo, nullptr);
    // The keys go to the edit control inside the combo box, which the click gives the focus.
    HWND hComboEdit = ::FindWindowExA(hCombo, nullptr, "Edit", nullptr);
    ASSERT_NE(hComboEdit, nullptr);
    ASSERT_TRUE(ClickAt(hList, hComboEdit, POINT{5, 5}));
    // Letter key codes equal the capital letters, and without Shift they type small ones. The
    // period needs its own code, because '.' as a number is the code of the Delete key.
    for (char c : std::string(".JPG")) {
        if (c == '.')
            PressKey(VK_OEM_PERIOD, 30);
        else
            PressKey((WORD)c, 30);
    }
    PressKey(VK_RETURN, 100);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hList) == "Link List - Current/Total: 2/5"; }, 10000))
        << WindowText(hList);

    // All, then Open: the toolbar's first button and the one after the
    // first separator.
    HWND hToolBar = FindChildOfClass(hList, TOOLBARCLASSNAMEA);
    ASSERT_NE(hToolBar, nullptr);
    m_server.ClearRequests();
    auto clickButton = [&](int nButton) {
        // The rectangle is in the toolbar's own coordinates, and its middle is clicked: edges 23
        // and 46 give 34.
        RECT rc = RemoteButtonRect(m_process.dwProcessId, hToolBar, nButton);
        EXPECT_TRUE(ClickAt(hList, hToolBar, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}));
    };
    clickButton(0);
    // Button indexes count separators too.
    clickButton(7);
    auto fetched = [&] {
        std::set<std::string> paths;
        for (const CTestHttpRequest& request : m_server.Requests())
            paths.insert(request.path);
        return paths;
    };
    // Asks only that both pictures are among the paths, so some other request does not fail the
    // test.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        std::set<std::string> paths = fetched();
        return paths.count("/a.jpg") && paths.count("/b.jpg");
    }, 15000));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    // Three tabs: the page with the links and one for each picture.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tabs.Count() == 3; }, 15000)) << tabs.Count();
    // The log is read again once the tabs are there, so that a late request for an unwanted link
    // is seen too.
    std::set<std::string> paths = fetched();
    EXPECT_EQ(paths.count("/one.html") + paths.count("/two.html") + paths.count("/three.html"), 0u);
    Close(hMain);
}

} // namespace
