// The Popup Filter and Content Filter pages, each a child of a plain window
// standing in for the options dialog: the lists the frame holds, their
// editing by the buttons and by real keys, the enabling rules, the level
// slider, and what OK and Cancel leave in the frame and in Filter.ini.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "options/FilterPages.h"
#include "options/PageTestHelpers.h"
#include "pages/ModalScript.h"
#include "pages/core/FilterLists.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pagetest;

// Reads in binary mode so that the "\r\n" pairs the tests search for arrive untranslated. A file
// that does not exist or cannot be opened yields an empty string, since the iterator of a failed
// stream is at its end at once; WaitForFile can therefore poll before the first write.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed and flushed when it goes out of scope, so
// the bytes are on hand for a reader as soon as this returns.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Stands in for the options dialog: a dialog around the pages, so that the
// pages leave their keys to it, which would take Esc as Cancel and Enter as
// OK. It notes every such key that reaches it and keeps it.
class CPageHostDlg : public CDialog {
public:
    BOOL Create()
    {
        // A dialog template built in memory, so no resource is needed. Windows wants it aligned to
        // four bytes, and the three zero words after the header mean no menu, the standard dialog
        // class and an empty title. With no DS_SETFONT in the style and an item count of zero,
        // nothing needs to follow them.
        struct alignas(4) {
            DLGTEMPLATE dlg;
            WORD wMenu, wClass, wTitle;
        } tmpl = {};
        // Visible from the start: IsWindowVisible on a page is true only while its parents are
        // visible too, and a label edit needs a visible window to take the focus.
        tmpl.dlg.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
        tmpl.dlg.cx = 420;
        tmpl.dlg.cy = 360;
        return CreateIndirect(&tmpl.dlg, nullptr);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // MFC walks a posted message from its target window up through the parents, so a key gets
        // here only if the page below has not taken it. Keys for windows outside this dialog are
        // left alone. Messages delivered by SendMessage never pass this way, which is why the key
        // tests use PressKey.
        if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) &&
            (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
            m_keys.push_back((unsigned)pMsg->wParam);
            // TRUE stops the key here; passed on to CDialog it would end in OnCancel or OnOK and
            // take the pages down in the middle of a test.
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
    // Virtual key codes in order of arrival. Nothing clears them, so an empty vector at the end of
    // a test covers all the keys pressed in it.
    std::vector<unsigned> m_keys;
};

// Reads column 0 from top to bottom, as the control shows it rather than as the frame stores it. A
// text longer than 1023 characters would be cut.
std::vector<std::string> ListTexts(HWND hList)
{
    std::vector<std::string> texts;
    int n = ListView_GetItemCount(hList);
    for (int i = 0; i < n; i++) {
        char text[1024] = "";
        ListView_GetItemText(hList, i, 0, text, sizeof(text));
        texts.push_back(text);
    }
    return texts;
}

// Turns the frame's strings into std::string, so that a whole list can be compared with literals
// and printed when it differs.
std::vector<std::string> Strings(const std::vector<CString>& v)
{
    std::vector<std::string> out;
    for (const CString& s : v)
        out.push_back((LPCTSTR)s);
    return out;
}

void Select(HWND hList, int nItem)
{
    // Index -1 addresses all items, so an earlier selection or focus is dropped first and at most
    // one item is selected afterwards. A negative nItem stops here and leaves none.
    ListView_SetItemState(hList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (nItem >= 0)
        ListView_SetItemState(hList, nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Goes through the system's input queue to whichever window has the focus in the foreground, so
// the key takes the full path through the message loop and PreTranslateMessage. The caller must
// have the right window in front and focused beforehand, and must pump messages afterwards for the
// key to arrive. Down and up go in one call so that no other input falls between them.
void PressKey(WORD vk)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
}

// Some list controls end a label edit on Esc as a cancel that still hands
// over the edited text: the edit here does so, to show that the page keeps
// the old text by the key alone.
WNDPROC g_pfnEditProc = nullptr;
LRESULT CALLBACK TextOnEscEditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Esc comes twice, as WM_KEYDOWN and then as the WM_CHAR made from it. Both are swallowed but
    // only the first ends the edit. The original procedure is not called after that, because
    // ending the edit may already have destroyed this window.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE) {
        if (message == WM_KEYDOWN)
            ::SendMessage(::GetParent(hWnd), LVM_CANCELEDITLABEL, 0, 0);
        return 0;
    }
    return ::CallWindowProcA(g_pfnEditProc, hWnd, message, wParam, lParam);
}

// Looks at the control's own state and not at its parent's. An id the page does not have counts as
// disabled, since the null handle is reported as not enabled.
bool IsEnabled(CWnd& page, int nID)
{
    return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, nID)) != FALSE;
}

bool IsChecked(CWnd& page, int nID)
{
    return ::IsDlgButtonChecked(page.m_hWnd, nID) == BST_CHECKED;
}

// Fixture around the one frame all the tests share. SetUp puts known entries into the frame's four
// lists and points the user folder at a temporary one; TearDown puts both back. The pages are
// opened by the tests themselves, as visible children of m_host, and read the lists from the
// frame.
class FilterPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }

    void SetUp() override
    {
        m_pFrame = g_pMainFrame;
        ASSERT_TRUE(m_pFrame != nullptr);
        ASSERT_TRUE(MakeTempFolder("kvfilterpages", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        // Sends Filter.ini to the temporary folder, so the user's real file is neither read nor
        // changed. It ends in a backslash because file names are appended to it directly.
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        // The copies must be taken before the lists are filled below, or TearDown would restore
        // the test entries.
        m_oldPop = FilterListCopy(m_pFrame->m_listPopFilter);
        m_oldPopUn = FilterListCopy(m_pFrame->m_listPopUnFilter);
        m_oldUrl = FilterListCopy(m_pFrame->m_arrUrlFilter);
        m_oldUrlUn = FilterListCopy(m_pFrame->m_arrUrlUnFilter);
        // The tests spell out these entries and their positions as expected results. Each list
        // needs at least two, because the editing test works on index 1 of each one.
        FillFilterList(m_pFrame->m_listPopFilter, {"http://pop.com/*", "http://exact.com/", "*popup*"});
        FillFilterList(m_pFrame->m_listPopUnFilter, {"*keep*", "http://friend.com/*"});
        FillFilterList(m_pFrame->m_arrUrlFilter, {"*.gif", "http://ads.com/*", "*/banner/*"});
        FillFilterList(m_pFrame->m_arrUrlUnFilter, {"*/good/*", "http://mine.com/*"});
        ASSERT_TRUE(m_host.Create());
    }
    void TearDown() override
    {
        // The pages go first, while their parent window still exists.
        m_pPopup.reset();
        m_pContent.reset();
        // TearDown also runs when an assertion ended SetUp early, and then there may be no window
        // yet.
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
        FillFilterList(m_pFrame->m_listPopFilter, m_oldPop);
        FillFilterList(m_pFrame->m_listPopUnFilter, m_oldPopUn);
        FillFilterList(m_pFrame->m_arrUrlFilter, m_oldUrl);
        FillFilterList(m_pFrame->m_arrUrlUnFilter, m_oldUrlUn);
        // Marked stale and rebuilt at once, so that a later test in this process does not match
        // addresses against the entries of this one.
        m_pFrame->m_bUrlFilterDirty = TRUE;
        m_pFrame->CompileUrlFilters();
        // Writers still at work write into the folder: let them end first.
        HtmlViewTestHost::PumpUntil([] { return false; }, 50);
        theApp.m_strUserDir = m_strOldUserDir;
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA((m_folder + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            // The entries "." and ".." turn up as well; deleting them simply fails. The folder has
            // to be empty before it can be removed.
            do {
                ::DeleteFileA((m_folder + "\\" + fd.cFileName).c_str());
            } while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // The pages as the options command fills them: filters on, lists enabled.
    CPopupDlg& OpenPopup(BOOL bKillPop = TRUE, BOOL bKillListWin = TRUE, int nPopupBound = 100)
    {
        // A reference from an earlier call dies here, because the old page is destroyed by the
        // assignment. That happens after the new object is built, so tests that open several pages
        // in turn reset the pointer first.
        m_pPopup = std::make_unique<CPopupDlg>();
        // The members are set before Create, whose first data exchange carries them into the
        // controls and decides what is enabled.
        m_pPopup->m_bKillPop = bKillPop;
        m_pPopup->m_bKillListWin = bKillListWin;
        m_pPopup->m_nPopupBound = nPopupBound;
        // A non-fatal check, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_pPopup->Create(m_pPopup->GetTemplateID(), &m_host));
        m_pPopup->ShowWindow(SW_SHOW);
        return *m_pPopup;
    }
    CUrlFilterProp& OpenContent(BOOL bUseUrlFilter = TRUE)
    {
        // Same order as in OpenPopup: the member first, then the window that shows it.
        m_pContent = std::make_unique<CUrlFilterProp>();
        m_pContent->m_bUseUrlFilter = bUseUrlFilter;
        EXPECT_TRUE(m_pContent->Create(m_pContent->GetTemplateID(), &m_host));
        m_pContent->ShowWindow(SW_SHOW);
        return *m_pContent;
    }

    std::string FilterIni() const { return m_folder + "\\Filter.ini"; }
    // Polls for up to five seconds, because the file is written some time after OK has returned.
    // The bytes read last are returned even when the text never came, so the caller's own check
    // fails and can print what the file really held.
    std::string WaitForFile(const std::string& text)
    {
        std::string bytes;
        HtmlViewTestHost::PumpUntil([&] {
            bytes = ReadBytes(FilterIni());
            return bytes.find(text) != std::string::npos;
        }, 5000);
        return bytes;
    }
    bool BringHostToFront()
    {
        HWND hWnd = m_host.m_hWnd;
        // Windows may refuse to change the foreground window, so the request is repeated between
        // rounds of pumping until it is seen to have worked. False after three seconds means that
        // real keys would go elsewhere.
        return HtmlViewTestHost::PumpUntil([hWnd] {
            if (::GetForegroundWindow() == hWnd)
                return true;
            ::SetForegroundWindow(hWnd);
            return false;
        }, 3000);
    }

    CMainFrame* m_pFrame = nullptr;
    std::string m_folder;
    CString m_strOldUserDir;
    std::vector<CString> m_oldPop, m_oldPopUn, m_oldUrl, m_oldUrlUn;
    // Declared before the pages, so that it is destroyed after them if they are still open.
    CPageHostDlg m_host;
    std::unique_ptr<CPopupDlg> m_pPopup;
    std::unique_ptr<CUrlFilterProp> m_pContent;
};

// One list of one page with its three buttons.
struct ListCase {
    // The name goes into failure messages only; bContent chooses the page on which the four
    // control ids are looked up.
    const char* name;
    bool bContent;
    int nList, nInsert, nDelete, nEdit;
};
// Lets one test body run over all four lists, so a button wired to the wrong list shows up under
// the name of its row.
const ListCase kLists[] = {
    {"popup filter", false, IDC_POPFILTER_FILTER_LIST, IDC_POPFILTER_INSERT, IDC_POPFILTER_DELETE, IDC_POPFILTER_EDIT},
    {"popup exceptions", false, IDC_POPFILTER_UNFILTER_LIST, IDC_POPFILTER_UN_INSERT, IDC_POPFILTER_UN_DELETE,
     IDC_POPFILTER_UN_EDIT},
    {"content filter", true, IDC_CONTFILTER_FILTER_LIST, IDC_CONTFILTER_INSERT, IDC_CONTFILTER_DELETE,
     IDC_CONTFILTER_EDIT},
    {"content exceptions", true, IDC_CONTFILTER_UNFILTER_LIST, IDC_CONTFILTER_UN_INSERT, IDC_CONTFILTER_UN_DELETE,
     IDC_CONTFILTER_UN_EDIT},
};

TEST_F(FilterPagesTest, EveryListShowsTheFramesEntriesInOrderInOneColumn)
{
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    const struct {
        HWND hList;
        std::vector<std::string> expected;
    } cases[] = {
        {popup.m_wndFilterList.m_hWnd, {"http://pop.com/*", "http://exact.com/", "*popup*"}},
        {popup.m_wndUnFilterList.m_hWnd, {"*keep*", "http://friend.com/*"}},
        {content.m_wndFilterList.m_hWnd, {"*.gif", "http://ads.com/*", "*/banner/*"}},
        {content.m_wndUnFilterList.m_hWnd, {"*/good/*", "http://mine.com/*"}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.hList, nullptr);
        EXPECT_EQ(ListTexts(c.hList), c.expected);
        HWND hHeader = ListView_GetHeader(c.hList);
        EXPECT_EQ(Header_GetItemCount(hHeader), 1);
        RECT rc;
        ::GetWindowRect(c.hList, &rc);
        // The column is 25 pixels narrower than the whole window of the list, borders included: a
        // list 300 pixels wide gets a column of 275.
        EXPECT_EQ(ListView_GetColumnWidth(c.hList, 0), rc.right - rc.left - 25);
    }
}

// Runs one sequence on each list, every step building on the last. For the popup filter: three
// entries become four by Insert, three again by deleting index 1, and two by deleting the new
// entry at index 2. Each list is changed only in its control, as no page gets an OK.
TEST_F(FilterPagesTest, InsertEditAndDeleteWorkOnEachList)
{
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    for (const ListCase& c : kLists) {
        CWnd& page = c.bContent ? (CWnd&)content : (CWnd&)popup;
        HWND hList = ::GetDlgItem(page.m_hWnd, c.nList);
        std::vector<std::string> before = ListTexts(hList);
        int nCount = (int)before.size();

        // Insert goes at the end even with the first item selected, and starts its edit.
        Select(hList, 0);
        Click(page, c.nInsert);
        // Fatal, because all later indexes count on exactly one new item at the end.
        ASSERT_EQ(ListView_GetItemCount(hList), nCount + 1) << c.name;
        EXPECT_EQ(ListTexts(hList).back(), "http://www.") << c.name;
        HWND hEdit = ListView_GetEditControl(hList);
        ASSERT_NE(hEdit, nullptr) << c.name;
        char text[64] = "";
        ::GetWindowTextA(hEdit, text, sizeof(text));
        EXPECT_STREQ(text, "http://www.") << c.name;
        EXPECT_EQ(::GetFocus(), hEdit) << c.name;
        // Focus loss ends the edit with the text kept.
        ::SetFocus(::GetDlgItem(page.m_hWnd, c.nEdit));
        EXPECT_EQ(ListView_GetEditControl(hList), nullptr) << c.name;
        EXPECT_EQ(ListTexts(hList).back(), "http://www.") << c.name;

        // Edit and a double click edit the selected item; without one, nothing.
        Select(hList, 1);
        Click(page, c.nEdit);
        EXPECT_NE(ListView_GetEditControl(hList), nullptr) << c.name;
        ::SetFocus(::GetDlgItem(page.m_hWnd, c.nEdit));
        // The notification is made by hand, so the test depends on neither mouse position nor
        // double-click time. Item 1 is still selected from the step above, so it is both the
        // clicked and the selected one.
        NMITEMACTIVATE dbl = {};
        dbl.hdr.hwndFrom = hList;
        dbl.hdr.idFrom = (UINT_PTR)c.nList;
        dbl.hdr.code = NM_DBLCLK;
        dbl.iItem = 1;
        ::SendMessage(page.m_hWnd, WM_NOTIFY, (WPARAM)c.nList, (LPARAM)&dbl);
        EXPECT_NE(ListView_GetEditControl(hList), nullptr) << c.name << " double click";
        ::SetFocus(::GetDlgItem(page.m_hWnd, c.nEdit));
        // With the selection cleared the Edit button has no target and must not open an edit on
        // some default item.
        Select(hList, -1);
        Click(page, c.nEdit);
        EXPECT_EQ(ListView_GetEditControl(hList), nullptr) << c.name;

        // Deleting a middle item selects the one after it; the last leaves none selected.
        Select(hList, 1);
        Click(page, c.nDelete);
        // The expected list is derived from the one read at the start: without index 1, and with
        // the inserted entry at the end.
        std::vector<std::string> after = before;
        after.erase(after.begin() + 1);
        after.push_back("http://www.");
        EXPECT_EQ(ListTexts(hList), after) << c.name;
        // The items below moved up by one, so the one that followed the deleted item now has its
        // index, 1.
        EXPECT_EQ(ListView_GetNextItem(hList, -1, LVNI_SELECTED), 1) << c.name;
        // One insertion and one deletion cancel out, so the count is nCount again and this is the
        // last item, the inserted one.
        Select(hList, nCount - 1);
        Click(page, c.nDelete);
        after.pop_back();
        EXPECT_EQ(ListTexts(hList), after) << c.name;
        EXPECT_EQ(ListView_GetNextItem(hList, -1, LVNI_SELECTED), -1) << c.name;
        // Delete with nothing selected deletes nothing.
        Click(page, c.nDelete);
        EXPECT_EQ(ListTexts(hList), after) << c.name;
    }
}

TEST_F(FilterPagesTest, EnterCommitsALabelEditAndEscKeepsTheOldTextInsideTheDialog)
{
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    // The keys below are real input and reach the edits only while the host is the foreground
    // window.
    ASSERT_TRUE(BringHostToFront());
    // No two cases use the same item of the same list, so a text committed by an earlier case
    // cannot disturb a later one. The Esc cases expect the entries from SetUp, and the ones with
    // bTextOnEsc use an edit that offers the typed text in spite of the cancel.
    const struct {
        const char* name;
        CListCtrl* pList;
        int nItem;
        WORD vk;
        bool bTextOnEsc;
        const char* expected;
    } cases[] = {
        {"popup Enter", &popup.m_wndFilterList, 1, VK_RETURN, false, "http://typed.com/"},
        {"popup Esc", &popup.m_wndUnFilterList, 0, VK_ESCAPE, false, "*keep*"},
        {"popup Esc handing over the text", &popup.m_wndFilterList, 2, VK_ESCAPE, true, "*popup*"},
        {"content Esc", &content.m_wndFilterList, 2, VK_ESCAPE, false, "*/banner/*"},
        {"content Esc handing over the text", &content.m_wndUnFilterList, 0, VK_ESCAPE, true, "*/good/*"},
        {"content Enter", &content.m_wndUnFilterList, 1, VK_RETURN, false, "http://typed.com/"},
    };
    for (const auto& c : cases) {
        HWND hList = c.pList->m_hWnd;
        HWND hPage = ::GetParent(hList);
        // First the button of the filter list on the list's page, then replaced below if the list
        // is an exception list.
        int nEditButton = hPage == popup.m_hWnd ? IDC_POPFILTER_EDIT : IDC_CONTFILTER_EDIT;
        if (c.pList == &popup.m_wndUnFilterList)
            nEditButton = IDC_POPFILTER_UN_EDIT;
        if (c.pList == &content.m_wndUnFilterList)
            nEditButton = IDC_CONTFILTER_UN_EDIT;
        Select(hList, c.nItem);
        ::SendMessage(hPage, WM_COMMAND, MAKEWPARAM(nEditButton, BN_CLICKED), (LPARAM)::GetDlgItem(hPage, nEditButton));
        HWND hEdit = ListView_GetEditControl(hList);
        ASSERT_NE(hEdit, nullptr) << c.name;
        ::SetWindowTextA(hEdit, "http://typed.com/");
        // One global is enough for the saved procedure, because a single edit is open at a time.
        // It is not put back: the list destroys the edit when editing ends.
        if (c.bTextOnEsc)
            g_pfnEditProc = (WNDPROC)::SetWindowLongPtrA(hEdit, GWLP_WNDPROC, (LONG_PTR)TextOnEscEditProc);
        // The key goes to the focused window, so pressing it before the edit has the focus would
        // test nothing.
        ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return ::GetFocus() == hEdit; }, 2000)) << c.name;
        PressKey(c.vk);
        // The edit control vanishing is the sign that the key has been handled; the item's text is
        // read only after that.
        EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return ListView_GetEditControl(hList) == nullptr; }, 3000))
            << c.name;
        char text[64] = "";
        ListView_GetItemText(hList, c.nItem, 0, text, sizeof(text));
        EXPECT_STREQ(text, c.expected) << c.name;
    }
    // Neither key went on to the dialog, where it would have closed it.
    EXPECT_TRUE(m_host.m_keys.empty());
    EXPECT_TRUE(::IsWindowVisible(popup.m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(content.m_hWnd));
}

TEST_F(FilterPagesTest, TheSubOptionsFollowKillPopAndTheListsFollowKillListAlone)
{
    // The kill-list box is itself one of the sub-options: it greys along with the others, yet its
    // check mark still decides about the lists while it is grey.
    const int kSubOptions[] = {IDC_POPFILTER_KILL_AUTO, IDC_POPFILTER_KILL_DUP, IDC_POPFILTER_KILL_LIST};
    const int kListControls[] = {IDC_POPFILTER_FILTER_LIST,   IDC_POPFILTER_INSERT,         IDC_POPFILTER_DELETE,
                                 IDC_POPFILTER_EDIT,          IDC_POPFILTER_UNFILTER_LABEL, IDC_POPFILTER_UNFILTER_LIST,
                                 IDC_POPFILTER_UN_INSERT,     IDC_POPFILTER_UN_DELETE,      IDC_POPFILTER_UN_EDIT};
    auto expectState = [&](CPopupDlg& page, bool bSub, bool bLists, const char* when) {
        for (int nID : kSubOptions)
            EXPECT_EQ(IsEnabled(page, nID), bSub) << when << " " << nID;
        for (int nID : kListControls)
            EXPECT_EQ(IsEnabled(page, nID), bLists) << when << " " << nID;
        // The options of their own never grey.
        EXPECT_TRUE(IsEnabled(page, IDC_POPFILTER_NOT_CONFIRM)) << when;
        EXPECT_TRUE(IsEnabled(page, IDC_POPFILTER_BOUND)) << when;
    };
    // All four combinations. Off and on is the telling one: the sub-options are grey while the
    // lists stay enabled.
    const struct {
        BOOL bKillPop, bKillList;
    } opens[] = {{TRUE, TRUE}, {TRUE, FALSE}, {FALSE, TRUE}, {FALSE, FALSE}};
    for (const auto& o : opens) {
        CPopupDlg& page = OpenPopup(o.bKillPop, o.bKillList);
        std::string when = std::string("opened ") + (o.bKillPop ? "pop on" : "pop off") + (o.bKillList ? " list on" : " list off");
        expectState(page, o.bKillPop, o.bKillList, when.c_str());
        m_pPopup.reset();
    }

    CPopupDlg& page = OpenPopup(TRUE, TRUE);
    ::SendDlgItemMessage(page.m_hWnd, IDC_POPFILTER_KILL_POP, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsChecked(page, IDC_POPFILTER_KILL_POP));
    // The lists stay enabled although the box that governs them has just been greyed.
    expectState(page, false, true, "pop clicked off");
    // The list box as it stands now, not as the page opened.
    ::SendDlgItemMessage(page.m_hWnd, IDC_POPFILTER_KILL_POP, BM_CLICK, 0, 0);
    ::SendDlgItemMessage(page.m_hWnd, IDC_POPFILTER_KILL_LIST, BM_CLICK, 0, 0);
    // Kill-pop was clicked on again first, which enables the list box before it is clicked in
    // turn.
    expectState(page, true, false, "list clicked off");
    ::SendDlgItemMessage(page.m_hWnd, IDC_POPFILTER_KILL_POP, BM_CLICK, 0, 0);
    ::SendDlgItemMessage(page.m_hWnd, IDC_POPFILTER_KILL_POP, BM_CLICK, 0, 0);
    // The page opened with its lists on. Going back to that opening value when kill-pop returns
    // would enable them here, so this shows that the present check mark is used.
    expectState(page, true, false, "pop clicked off and on");
}

TEST_F(FilterPagesTest, TheContentListsFollowItsFilterBox)
{
    const int kListControls[] = {IDC_CONTFILTER_FILTER_LIST,   IDC_CONTFILTER_INSERT,         IDC_CONTFILTER_DELETE,
                                 IDC_CONTFILTER_EDIT,          IDC_CONTFILTER_UNFILTER_LABEL, IDC_CONTFILTER_UNFILTER_LIST,
                                 IDC_CONTFILTER_UN_INSERT,     IDC_CONTFILTER_UN_DELETE,      IDC_CONTFILTER_UN_EDIT};
    // Both starting states, each followed by one click, so that the state at opening and the click
    // handler are tested in both directions.
    for (BOOL bOn : {FALSE, TRUE}) {
        CUrlFilterProp& page = OpenContent(bOn);
        for (int nID : kListControls)
            EXPECT_EQ(IsEnabled(page, nID), bOn != FALSE) << "opened " << bOn << " " << nID;
        ::SendDlgItemMessage(page.m_hWnd, IDC_CONTFILTER_USE_FILTER, BM_CLICK, 0, 0);
        for (int nID : kListControls)
            EXPECT_EQ(IsEnabled(page, nID), !bOn) << "clicked " << bOn << " " << nID;
        // These belong to replacing blocked content and not to the lists, so they stay enabled
        // even after the filter box was clicked off.
        EXPECT_TRUE(IsEnabled(page, IDC_CONTFILTER_KILL_BLANK));
        EXPECT_TRUE(IsEnabled(page, IDC_CONTFILTER_BLANK_CONTENT));
        m_pContent.reset();
    }
}

TEST_F(FilterPagesTest, TheLevelSliderRunsFrom80To160InStepsOf20)
{
    // Opened at a value inside the range, so there is room for a step in either direction.
    CPopupDlg& page = OpenPopup(TRUE, TRUE, 120);
    HWND hSlider = ::GetDlgItem(page.m_hWnd, IDC_POPFILTER_BOUND);
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETRANGEMIN, 0, 0), 80);
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETRANGEMAX, 0, 0), 160);
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETLINESIZE, 0, 0), 20);
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETPAGESIZE, 0, 0), 20);
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETNUMTICS, 0, 0), 5);  // 80, 100, 120, 140, 160
    EXPECT_EQ(::SendMessage(hSlider, TBM_GETPOS, 0, 0), 120);
    // Strict at the top: one step down is looser.
    ::SendMessage(hSlider, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessage(hSlider, WM_KEYUP, VK_DOWN, 0);
    ASSERT_TRUE(page.UpdateData(TRUE));
    // Down raises the position by one line of 20, from 120 to 140.
    EXPECT_EQ(page.m_nPopupBound, 140);

    // A value the slider cannot show stays as read unless the slider is moved.
    const struct {
        int nRead;
        bool bMove;
        int nSaved;
    } cases[] = {{50, false, 50}, {116, false, 116}, {300, false, 300}, {50, true, 100}, {300, true, 140}};
    for (const auto& c : cases) {
        m_pPopup.reset();
        CPopupDlg& p = OpenPopup(TRUE, TRUE, c.nRead);
        HWND h = ::GetDlgItem(p.m_hWnd, IDC_POPFILTER_BOUND);
        // The key leads away from the end where the slider stands: at 80 only Down can move it, at
        // 160 only Up.
        if (c.bMove) {
            ::SendMessage(h, WM_KEYDOWN, c.nRead < 80 ? VK_DOWN : VK_UP, 0);
            ::SendMessage(h, WM_KEYUP, c.nRead < 80 ? VK_DOWN : VK_UP, 0);
        }
        ASSERT_TRUE(p.UpdateData(TRUE));
        EXPECT_EQ(p.m_nPopupBound, c.nSaved) << c.nRead << (c.bMove ? " moved" : "");
    }
}

TEST_F(FilterPagesTest, OkWritesTheListsToTheFrameAndTheFilterFile)
{
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    // The same drive path in both pages, an item left empty, one of blanks, and an emptied list.
    HWND hPop = popup.m_wndFilterList.m_hWnd;
    // The popup list is now five items: the first entry, an empty one, *popup*, the drive path and
    // the blanks. OK has to drop the empty and the blank one and close the gaps, which leaves
    // three.
    ListView_SetItemText(hPop, 1, 0, (LPSTR) "");
    popup.m_wndFilterList.InsertItem(3, "C:\\ads\\x.gif");
    popup.m_wndFilterList.InsertItem(4, "   ");
    ListView_DeleteAllItems(popup.m_wndUnFilterList.m_hWnd);
    content.m_wndFilterList.InsertItem(0, "C:\\ads\\x.gif");
    ListView_SetItemText(content.m_wndFilterList.m_hWnd, 2, 0, (LPSTR) "");
    // The untouched text of a freshly inserted item is an entry like any other and must be kept.
    content.m_wndUnFilterList.InsertItem(2, "http://www.");

    popup.OnOK();
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_listPopFilter)),
              (std::vector<std::string>{"http://pop.com/*", "*popup*", "C:\\ads\\x.gif"}));
    EXPECT_TRUE(m_pFrame->m_listPopUnFilter.IsEmpty());
    // Waits for the last entry of the section, which stands after the two others.
    std::string bytes = WaitForFile("pop3=C:\\ads\\x.gif");
    EXPECT_NE(bytes.find("[PopFilter]\r\npop1=http://pop.com/*\r\npop2=*popup*\r\npop3=C:\\ads\\x.gif\r\n"),
              std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("pop4="), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("*keep*"), std::string::npos) << bytes;

    content.OnOK();
    // The content page turns the drive path into a file address with forward slashes, while the
    // popup page above kept the same path as typed.
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_arrUrlFilter)),
              (std::vector<std::string>{"file:///C:/ads/x.gif", "*.gif", "*/banner/*"}));
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_arrUrlUnFilter)),
              (std::vector<std::string>{"*/good/*", "http://mine.com/*", "http://www."}));
    // Compiled at once: the handler asks with the address in lower case.
    EXPECT_FALSE(m_pFrame->m_bUrlFilterDirty);
    // The stored entry has a capital C, so this matches only if case is ignored.
    EXPECT_TRUE(m_pFrame->IsUrlFiltered("file:///c:/ads/x.gif"));
    // Its entry was emptied before OK and neither of the two other patterns covers it, so the
    // filter compiled before must no longer be in use.
    EXPECT_FALSE(m_pFrame->IsUrlFiltered("http://ads.com/page"));
    bytes = WaitForFile("url1=file:///C:/ads/x.gif");
    EXPECT_NE(bytes.find("[UrlFilter]\r\nurl1=file:///C:/ads/x.gif\r\nurl2=*.gif\r\nurl3=*/banner/*\r\n"),
              std::string::npos) << bytes;
    EXPECT_NE(bytes.find("url3=http://www."), std::string::npos) << bytes;
    // The popup sections the first OK wrote are still there.
    EXPECT_NE(bytes.find("pop3=C:\\ads\\x.gif"), std::string::npos) << bytes;
}

TEST_F(FilterPagesTest, AnUnchangedOkLeavesTheFileAsItWas)
{
    // Filter.ini holds more than the frame could read (an entry after a gap).
    const std::string original = "[PopFilter]\r\npop1=http://pop.com/*\r\npop3=http://after-gap.com/\r\n";
    // Differs from the frame's lists on purpose. The page compares with what the frame holds and
    // not with the file, so an OK without edits has nothing to write.
    WriteBytes(FilterIni(), original);
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    popup.OnOK();
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_listPopFilter)),
              (std::vector<std::string>{"http://pop.com/*", "http://exact.com/", "*popup*"}));
    // A changed content list is written after the popup page's OK: the
    // popup section is then as it was, so that OK wrote nothing.
    content.m_wndUnFilterList.InsertItem(0, "*/later/*");
    content.OnOK();
    std::string bytes = WaitForFile("url1=*/later/*");
    EXPECT_NE(bytes.find("pop3=http://after-gap.com/"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("pop2="), std::string::npos) << bytes;
}

TEST_F(FilterPagesTest, CancelLeavesTheFramesLists)
{
    CPopupDlg& popup = OpenPopup();
    CUrlFilterProp& content = OpenContent();
    // Each of the four lists is changed, by insertion or deletion, so one stored by mistake would
    // differ from its SetUp entries.
    popup.m_wndFilterList.InsertItem(0, "http://new.com/*");
    ListView_DeleteAllItems(popup.m_wndUnFilterList.m_hWnd);
    content.m_wndFilterList.DeleteItem(0);
    content.m_wndUnFilterList.InsertItem(0, "*/new/*");
    popup.OnCancel();
    content.OnCancel();
    // The pages are destroyed before the lists are compared, so storing them on destruction would
    // be noticed too.
    m_pPopup.reset();
    m_pContent.reset();
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_listPopFilter)),
              (std::vector<std::string>{"http://pop.com/*", "http://exact.com/", "*popup*"}));
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_listPopUnFilter)),
              (std::vector<std::string>{"*keep*", "http://friend.com/*"}));
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_arrUrlFilter)),
              (std::vector<std::string>{"*.gif", "http://ads.com/*", "*/banner/*"}));
    EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_arrUrlUnFilter)),
              (std::vector<std::string>{"*/good/*", "http://mine.com/*"}));
    // The temporary folder starts out empty, so the file's absence shows that nothing was written.
    EXPECT_EQ(::GetFileAttributesA(FilterIni().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilterPagesTest, TheOptionBoxesCarryTheirMembersBothWays)
{
    CPopupDlg& popup = OpenPopup();
    popup.m_bKillAutoWin = TRUE;
    popup.m_bPlaySound = TRUE;
    popup.m_bNotFilterClickDialog = TRUE;
    // The members were changed after Create, so they reach the boxes only through this exchange.
    ASSERT_TRUE(popup.UpdateData(FALSE));
    EXPECT_TRUE(IsChecked(popup, IDC_POPFILTER_KILL_AUTO));
    EXPECT_FALSE(IsChecked(popup, IDC_POPFILTER_KILL_DUP));
    EXPECT_TRUE(IsChecked(popup, IDC_POPFILTER_PLAY_SOUND));
    EXPECT_TRUE(IsChecked(popup, IDC_POPFILTER_NOT_CLICK_DIALOG));
    ::SendDlgItemMessage(popup.m_hWnd, IDC_POPFILTER_NOT_CONFIRM, BM_CLICK, 0, 0);
    ::SendDlgItemMessage(popup.m_hWnd, IDC_POPFILTER_REFRESH, BM_CLICK, 0, 0);
    ::SendDlgItemMessage(popup.m_hWnd, IDC_POPFILTER_KILL_DUP, BM_CLICK, 0, 0);
    ASSERT_TRUE(popup.UpdateData(TRUE));
    EXPECT_TRUE(popup.m_bNotConfirm);
    EXPECT_TRUE(popup.m_bFilterRefresh);
    EXPECT_TRUE(popup.m_bKillDupWin);
    // This box was not clicked: it must come back as it was set, while the three clicked ones have
    // turned on.
    EXPECT_TRUE(popup.m_bKillAutoWin);

    // Built by hand, as OpenContent would set m_bUseUrlFilter. Here it keeps its initial value,
    // and the single click further down has to turn it on.
    m_pContent = std::make_unique<CUrlFilterProp>();
    m_pContent->m_bKillBlank = TRUE;
    m_pContent->m_strBlankContent = "<p>gone</p>";
    ASSERT_TRUE(m_pContent->Create(m_pContent->GetTemplateID(), &m_host));
    CUrlFilterProp& content = *m_pContent;
    EXPECT_TRUE(IsChecked(content, IDC_CONTFILTER_KILL_BLANK));
    char text[64] = "";
    ::GetDlgItemTextA(content.m_hWnd, IDC_CONTFILTER_BLANK_CONTENT, text, sizeof(text));
    EXPECT_STREQ(text, "<p>gone</p>");
    ::SetDlgItemTextA(content.m_hWnd, IDC_CONTFILTER_BLANK_CONTENT, "blank.gif");
    ::SendDlgItemMessage(content.m_hWnd, IDC_CONTFILTER_USE_FILTER, BM_CLICK, 0, 0);
    ASSERT_TRUE(content.UpdateData(TRUE));
    EXPECT_STREQ(content.m_strBlankContent, "blank.gif");
    EXPECT_TRUE(content.m_bUseUrlFilter);
}

TEST_F(FilterPagesTest, InTheOptionsDialogEscKeepsAnEditOpenAndOnlyOkStoresTheLists)
{
    const std::vector<std::string> kUrlFilter = {"*.gif", "http://ads.com/*", "*/banner/*"};
    // Cancel comes first: the check that no Filter.ini exists would fail after an OK, and the
    // lists are still those of SetUp when the second round begins.
    for (int nButton : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(nButton == IDOK ? "OK" : "Cancel");
        CPopupDlg popup;
        CUrlFilterProp content;
        content.m_bUseUrlFilter = TRUE;
        COptionsDlg host;
        host.AddPage(popup, "Popup Filter");
        host.AddPage(content, "Content Filter", &popup);
        // Starts on the content page, so the popup page is never shown in this dialog.
        host.SetStartPage(1);
        // Filled by the first step of the script, once the page has its window; the lambdas see it
        // by reference.
        HWND hList = nullptr;
        auto editEnded = [&] { return ListView_GetEditControl(hList) == nullptr; };
        // Starts the edit of an item with a button and ends it by a real key.
        auto editBy = [&](int nButton, int nItem, WORD vk) {
            Select(hList, nItem);
            Click(content, nButton);
            HWND hEdit = ListView_GetEditControl(hList);
            ASSERT_NE(hEdit, nullptr);
            ASSERT_EQ(::GetFocus(), hEdit);
            ::SetWindowTextA(hEdit, "C:\\ads\\x.gif");
            PressKey(vk);
        };
        CModalScript script;
        // Each step is a condition and an action run once it holds. This one waits until the page
        // is visible and the dialog is in front, since the real keys would otherwise miss it.
        script.Then([&] {
            if (!content.m_hWnd || !::IsWindowVisible(content.m_hWnd))
                return false;
            if (::GetForegroundWindow() == host.m_hWnd)
                return true;
            ::SetForegroundWindow(host.m_hWnd);
            return false;
        }, [&] {
            hList = content.m_wndFilterList.m_hWnd;
            editBy(IDC_CONTFILTER_EDIT, 0, VK_ESCAPE);
        });
        script.Then(editEnded, [&] {
            EXPECT_TRUE(::IsWindowVisible(host.m_hWnd)) << "Esc closed the dialog";
            EXPECT_EQ(ListTexts(hList), kUrlFilter);
            // Starts without a selection, as Insert makes its own item. Enter then has to commit
            // the text without pressing the dialog's OK.
            editBy(IDC_CONTFILTER_INSERT, -1, VK_RETURN);
        });
        script.Then(editEnded, [&] {
            EXPECT_TRUE(::IsWindowVisible(host.m_hWnd)) << "Enter closed the dialog";
            // Still the path as typed: the change to a file address is made by OK, not by the end
            // of the edit.
            EXPECT_EQ(ListTexts(hList).back(), "C:\\ads\\x.gif");
            CModalScript::Click(host.m_hWnd, nButton);
        });
        // Must come before DoModal, which does not return until the script has pressed the button.
        script.Start();
        EXPECT_EQ(host.DoModal(), nButton);
        script.Stop();
        // The dialog could also have closed early with the expected result; this makes sure that
        // all the steps ran.
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
        // The popup page was never shown: its lists are not touched either way.
        EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_listPopFilter)),
                  (std::vector<std::string>{"http://pop.com/*", "http://exact.com/", "*popup*"}));
        std::vector<std::string> expected = kUrlFilter;
        if (nButton == IDOK)
            expected.push_back("file:///C:/ads/x.gif");
        EXPECT_EQ(Strings(FilterListCopy(m_pFrame->m_arrUrlFilter)), expected);
        if (nButton == IDCANCEL) {
            EXPECT_EQ(::GetFileAttributesA(FilterIni().c_str()), INVALID_FILE_ATTRIBUTES);
        } else {
            // Three entries from SetUp and the new one at the end make it number 4.
            std::string bytes = WaitForFile("url4=file:///C:/ads/x.gif");
            EXPECT_NE(bytes.find("url4=file:///C:/ads/x.gif"), std::string::npos) << bytes;
            // The page that was never shown must not write its section either.
            EXPECT_EQ(bytes.find("[PopFilter]"), std::string::npos) << bytes;
        }
    }
}

} // namespace
