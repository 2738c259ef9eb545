// Auto Save on real pages of the built-in engine from the loopback server:
// the formats the program writes itself, numbering, Auto Save (All), the
// sorted save through the dialog's answer hook, the File / Save folder list
// and a save that cannot be written.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/HeldKey.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "tools/SortSaveDlg.h"
#include "tools/UrlCache.h"
#include "tools/core/AutoSaveRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Returns the whole file as bytes, or the text "<missing>" when it cannot be opened. Tests compare
// against that word to prove that nothing was written, which an empty string could not tell from
// an empty file.
std::string FileText(const CString& path)
{
    std::string text;
    // Sharing for write as well as read lets this open succeed while another handle still has the
    // file open for writing.
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD n = 0;
    // ReadFile reports success with zero bytes at the end of a file, so the count has to end the
    // loop. A read error ends it too, leaving what was read so far.
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n)
        text.append(buffer, n);
    ::CloseHandle(h);
    return text;
}

// CREATE_ALWAYS replaces an existing file, but no folder is made: the parent must already exist.
void WriteFileText(const CString& path, const std::string& text)
{
    HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr);
    ::CloseHandle(h);
}

// The expected bytes come straight from the test data folder, so a saved page is compared with its
// source file and not with a second download.
std::string Fixture(const char* name) { return FileText(CString(KORVALO_TEST_DATA "/pages/") + name); }

// Every name in a folder, sub-folders with a trailing backslash.
std::set<std::string> Listing(const CString& folder)
{
    // The folder must end in a backslash, because the search pattern is made by appending "*". A
    // folder that does not exist gives the same empty set as an empty one.
    std::set<std::string> names;
    WIN32_FIND_DATAA data = {};
    HANDLE h = ::FindFirstFileA(folder + "*", &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = data.cFileName;
        // Without this skip RemoveTree would descend into the folder itself and into its parent.
        if (name == "." || name == "..")
            continue;
        // The backslash marks a directory for RemoveTree, and also makes the name ready to be
        // appended and passed on as the next folder.
        names.insert(name + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    return names;
}

// Deletes depth first, since RemoveDirectory takes only an empty directory. The read-only
// attribute is cleared before each delete because DeleteFile refuses such files. The final
// backslash is needed for building the names and cut off for the removal itself. On a missing
// folder the listing is empty and the last call merely fails, so SetUp can call this before
// anything exists.
void RemoveTree(const CString& folder)
{
    for (const std::string& name : Listing(folder)) {
        if (name.back() == '\\') {
            RemoveTree(folder + name.c_str());
        } else {
            ::SetFileAttributesA(folder + name.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(folder + name.c_str());
        }
    }
    ::RemoveDirectoryA(folder.Left(folder.GetLength() - 1));
}

// The sorted-save dialog's answer for the test: what it was shown, then its reply.
struct SortAnswer {
    // Cancel is the default, so a test that expects a sorted save to go through must set IDOK
    // first.
    INT_PTR nResult = IDCANCEL;
    CString strCategory;
    CString strFileName;
    int nAsked = 0;
    BOOL bShownSetting = FALSE;  // the frame's "show the dialog" while it was open
    CString strShownName;
    CString strShownCategory;
    CString strShownUrl;
};
// Global because the dialog's hook is a plain function pointer and cannot carry a fixture; SetUp
// replaces it with a fresh value for each test.
SortAnswer g_answer;

// Stands in for showing the dialog. It records what the dialog was filled with before changing
// anything, then edits the fields only for IDOK, so a cancelled dialog keeps its own values.
INT_PTR AnswerSortSave(CSortSaveDlg& dlg)
{
    g_answer.nAsked++;
    g_answer.bShownSetting = g_pMainFrame ? g_pMainFrame->m_bShowSortSaveDlg : -1;
    g_answer.strShownName = dlg.m_strFileName;
    g_answer.strShownCategory = dlg.m_strCategory;
    g_answer.strShownUrl = dlg.m_strUrl;
    if (g_answer.nResult == IDOK) {
        dlg.m_strCategory = g_answer.strCategory;
        // An empty name means "keep the name the dialog proposed". The category is copied even
        // when empty, because an empty category is an answer of its own: save into the default
        // folder.
        if (!g_answer.strFileName.IsEmpty())
            dlg.m_strFileName = g_answer.strFileName;
    }
    return g_answer.nResult;
}

// The cache as a test wants it: one address and its local copy.
CString g_strCachedUrl;
CString g_strCachedFile;
// Only an exact match of the address is a hit. On a miss the output string is left untouched and
// FALSE sends the caller on to its other sources.
BOOL FakeCache(const CString& strUrl, CString& strLocalFile)
{
    if (strUrl != g_strCachedUrl)
        return FALSE;
    strLocalFile = g_strCachedFile;
    return TRUE;
}

// Every test works in its own tree below the temp folder: "save" for plain saves, "sort" as the
// category root, and the root itself as the user folder. The settings live on the application and
// the main frame, which outlast one test, so SetUp stores each one before overriding it and
// TearDown puts it back. A setting newly changed by a test belongs in both.
class AutoSaveWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_root = CString(temp) + "kv-autosave\\";
        // The folder name is fixed, so files left by a run that broke off would otherwise shift
        // the numbering and spoil the exact listings.
        RemoveTree(m_root);
        ::CreateDirectoryA(m_root.Left(m_root.GetLength() - 1), nullptr);
        m_save = m_root + "save\\";
        m_sort = m_root + "sort\\";
        ::CreateDirectoryA(m_save.Left(m_save.GetLength() - 1), nullptr);
        ::CreateDirectoryA(m_sort.Left(m_sort.GetLength() - 1), nullptr);

        // The old values must be read before the lines below overwrite them, or TearDown would
        // restore the test's own folders.
        m_oldDefaultDir = theApp.m_strDefaultDir;
        m_oldDefaultDirSort = theApp.m_strDefaultDirSort;
        m_oldUserDir = theApp.m_strUserDir;
        theApp.m_strDefaultDir = m_save;
        theApp.m_strDefaultDirSort = m_sort;
        theApp.m_strUserDir = m_root;
        m_nOldFormat = m_pMain->m_nAutoSave;
        m_bOldByTitle = m_pMain->m_bNameByTitle;
        m_bOldByDate = m_pMain->m_bSavePageByDate;
        m_bOldCate = m_pMain->m_bCateWithSite;
        m_bOldShow = m_pMain->m_bShowSortSaveDlg;
        m_strOldFolder = m_pMain->m_strSortSaveFolder;
        m_bOldStamp = m_pMain->m_bOutputSaveTime;
        // The common starting point: original HTML, named by the address, with no date or site
        // folder and no time stamp. Tests switch on just what they are about.
        m_pMain->m_nAutoSave = AUTOSAVE_ORIGINAL_HTML;
        m_pMain->m_bNameByTitle = FALSE;
        m_pMain->m_bSavePageByDate = FALSE;
        m_pMain->m_bCateWithSite = FALSE;
        m_pMain->m_bShowSortSaveDlg = TRUE;
        m_pMain->m_strSortSaveFolder.Empty();
        m_pMain->m_bOutputSaveTime = FALSE;
        g_answer = SortAnswer();
        CSortSaveDlg::s_pfnAnswer = AnswerSortSave;
        m_pfnOldCache = g_pfnFindUrlCacheFile;
        // By default no address is in the cache, so the results do not depend on what the machine
        // happens to have stored. Tests that need a hit install their own function afterwards.
        g_pfnFindUrlCacheFile = [](const CString&, CString&) -> BOOL { return FALSE; };
    }
    void TearDown() override
    {
        // The base class finishes first, while the test's folders, settings and hooks are still in
        // force; the tree is removed last.
        PageTestSuite::TearDown();
        CSortSaveDlg::s_pfnAnswer = nullptr;
        g_pfnFindUrlCacheFile = m_pfnOldCache;
        // One test leaves this at 2, and the next test must not inherit a tab menu's target.
        g_nTabCommandTarget = 0;
        theApp.m_strDefaultDir = m_oldDefaultDir;
        theApp.m_strDefaultDirSort = m_oldDefaultDirSort;
        theApp.m_strUserDir = m_oldUserDir;
        m_pMain->m_nAutoSave = m_nOldFormat;
        m_pMain->m_bNameByTitle = m_bOldByTitle;
        m_pMain->m_bSavePageByDate = m_bOldByDate;
        m_pMain->m_bCateWithSite = m_bOldCate;
        m_pMain->m_bShowSortSaveDlg = m_bOldShow;
        m_pMain->m_strSortSaveFolder = m_strOldFolder;
        m_pMain->m_bOutputSaveTime = m_bOldStamp;
        RemoveTree(m_root);
    }

    // Returns null both when no frame was opened and when the page did not load in time, so
    // callers assert on the result before using it.
    CPellbrookView* Open(const std::string& url, BOOL bFront = TRUE)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, bFront);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // Loading alone is not enough: tests look the page up by its tab, so the wait also covers
        // the frame's entry in the tab bar.
        bool bLoaded = PumpUntil([&] { return WaitLoaded(pView, url) && m_pMain->FindTab(pFrame) >= 0; });
        return bLoaded ? pView : nullptr;
    }
    CPellbrookView* OpenPath(const char* path, BOOL bFront = TRUE) { return Open(Url(path), bFront); }

    // SendMessage returns after the command was handled, so the single-file formats can be checked
    // at once. The whole-page formats need WaitForSaveWholeContent as well.
    static void Save(CPellbrookView* pView) { pView->SendMessage(WM_COMMAND, ID_FILE_AUTO_SAVE); }
    static void SortSave(CPellbrookView* pView) { pView->SendMessage(WM_COMMAND, ID_FILE_AUTO_SAVE_SORT); }

    // The log lies in the user folder, which SetUp points at the root. Until a first line is
    // written this gives "<missing>".
    std::string Output() { return FileText(m_root + "CollectorOutput.txt"); }
    std::string Line(const CString& saved, const std::string& url)
    {
        return "Page Saved => " + Text(saved) + " <= " + url + "\r\n";
    }

    CString m_root, m_save, m_sort;
    CString m_oldDefaultDir, m_oldDefaultDirSort, m_oldUserDir, m_strOldFolder;
    int m_nOldFormat = 2;
    BOOL m_bOldByTitle = TRUE, m_bOldByDate = FALSE, m_bOldCate = TRUE, m_bOldShow = TRUE, m_bOldStamp = TRUE;
    BOOL (*m_pfnOldCache)(const CString&, CString&) = nullptr;
};

} // namespace

TEST_F(AutoSaveWindowTest, OriginalHtmlIsThePageAsItCameAndASecondSaveTakesTheNextNumber)
{
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);
    Save(pView);
    EXPECT_EQ(FileText(m_save + "start.html"), Fixture("start.html"));
    EXPECT_EQ(pView->m_nTabImage, TAB_IMAGE_SAVED);
    // The image is kept in two places, the view and the tab bar, and both must change.
    EXPECT_EQ(m_pMain->GetTabImage(m_pMain->FindTab(pView->GetChildFrame())), TAB_IMAGE_SAVED);
    Save(pView);
    Save(pView);
    // No temporary file stays beside them.
    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"start.html", "start[1].html", "start[2].html"}));
    EXPECT_EQ(FileText(m_save + "start[2].html"), Fixture("start.html"));
    EXPECT_EQ(Output(), Line(m_save + "start.html", Url("/start.html")) + Line(m_save + "start[1].html", Url("/start.html")) +
                            Line(m_save + "start[2].html", Url("/start.html")));
}

TEST_F(AutoSaveWindowTest, EachFormatWritesItsOwnFileIntoTheChosenFolders)
{
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);
    CString site = U("/start.html");
    // Rewrites the string in place, from the page's address to the name of its site folder.
    m_pMain->UrlToSiteFolder(site);
    struct Case {
        int nFormat;
        BOOL bByTitle;
        BOOL bSite;
        const char* file;
        const char* inside;      // the file holds this
        const char* notInside;   // and not this
    } cases[] = {
        {AUTOSAVE_HTML_ONLY, FALSE, FALSE, "start.html", "<title>Start Page</title>", nullptr},
        {AUTOSAVE_TEXT, FALSE, FALSE, "start.txt", "third here", "<"},
        // A stored format out of range saves the page's HTML, and the title names it.
        {9, TRUE, FALSE, "Start Page.html", "<a href=\"third.html\">", nullptr},
        {AUTOSAVE_TEXT, TRUE, TRUE, "*site*Start Page.txt", "second in a new page", "<p>"},
    };
    // One page is saved four times without a number appearing, because each row leads to a
    // different path: start.html, start.txt, Start Page.html, and Start Page.txt in the site
    // folder. A new row must keep to that, or the plain path would still hold the earlier file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_pMain->m_nAutoSave = c.nFormat;
        m_pMain->m_bNameByTitle = c.bByTitle;
        m_pMain->m_bCateWithSite = c.bSite;
        std::string name = c.file;
        // The marker "*site*" is six characters long, so substr(6) leaves "Start Page.txt", which
        // then goes below the site folder.
        CString path = c.bSite ? m_save + site + "\\" + name.substr(6).c_str() : m_save + name.c_str();
        Save(pView);
        std::string text = FileText(path);
        EXPECT_NE(text.find(c.inside), std::string::npos) << text;
        if (c.notInside) {
            EXPECT_EQ(text.find(c.notInside), std::string::npos) << text;
        }
        EXPECT_EQ(m_pMain->m_strSaveFolder, c.bSite ? m_save + site + "\\" : m_save);
        EXPECT_EQ(m_pMain->m_nAutoSave, c.nFormat) << "the stored value is not rewritten";
    }
    // Text and HTML lines name the folder, not the file.
    EXPECT_NE(Output().find(Line(m_save, Url("/start.html"))), std::string::npos) << Output();
}

TEST_F(AutoSaveWindowTest, APicturePageIsCopiedFromTheCacheOrFromItsLocalFile)
{
    // From the cache: its copy, not what the server sends.
    CString cached = m_root + "cached copy.bin";
    // Contents that differ from the served picture show which source the saved bytes came from.
    WriteFileText(cached, "the cache's bytes");
    g_strCachedUrl = U("/pic.gif");
    g_strCachedFile = cached;
    g_pfnFindUrlCacheFile = FakeCache;
    CPellbrookView* pView = OpenPath("/pic.gif");
    ASSERT_NE(pView, nullptr);
    Save(pView);
    EXPECT_EQ(FileText(m_save + "pic.gif"), "the cache's bytes");
    EXPECT_NE(Output().find(Line(m_save + "pic.gif", Url("/pic.gif"))), std::string::npos) << Output();

    // Not in the cache, a local file: the file itself, its escapes decoded.
    CString local = m_root + "my pic.gif";
    // FakeCache is still installed, but it knows only the address of the first picture. This page
    // therefore misses the cache and has to be read from disk.
    WriteFileText(local, Fixture("pic.gif"));
    std::string path = Text(local);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string url = "file:///" + path;
    url.replace(url.find(' '), 1, "%20");
    CPellbrookView* pLocal = Open(url);
    ASSERT_NE(pLocal, nullptr);
    CString shown;
    pLocal->GetLocationURL(shown);
    Save(pLocal);
    // The saved name keeps the escape as it stands in the address, while the matching contents
    // prove that "%20" was decoded to find "my pic.gif".
    EXPECT_EQ(FileText(m_save + "my%20pic.gif"), Fixture("pic.gif")) << Text(shown);
}

TEST_F(AutoSaveWindowTest, AutoSaveAllSavesTheLastTabFirst)
{
    const char* paths[] = {"/start.html", "/second.html", "/third.html", "/long.html", "/field.html"};
    for (const char* path : paths) {
        CPellbrookView* pView = OpenPath(path);
        ASSERT_NE(pView, nullptr);
        // One name for all: the numbers tell the order.
        pView->GetChildFrame()->m_strFixedTitle = "Same";
    }
    m_pMain->m_bNameByTitle = TRUE;
    m_pMain->SendMessage(WM_COMMAND, ID_FILE_AUTO_SAVE_ALL);
    // Waits for the five files themselves instead of relying on the command having finished all
    // the saves when it returns.
    ASSERT_TRUE(PumpUntil([&] { return Listing(m_save).size() == 5; })) << Listing(m_save).size();
    // The tabs were opened as start, second, third, long, field. Saving from the last one
    // backwards gives field the bare name, long [1], third [2], second [3] and start [4].
    EXPECT_EQ(FileText(m_save + "Same.html"), Fixture("field.html"));
    EXPECT_EQ(FileText(m_save + "Same[1].html"), Fixture("long.html"));
    EXPECT_EQ(FileText(m_save + "Same[4].html"), Fixture("start.html"));
}

TEST_F(AutoSaveWindowTest, TheSortedSaveGoesWhereTheDialogSays)
{
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);

    // Cancel: nothing at all.
    SortSave(pView);
    EXPECT_EQ(g_answer.nAsked, 1);
    EXPECT_EQ(Text(g_answer.strShownName), "start.html");
    EXPECT_EQ(Text(g_answer.strShownUrl), Url("/start.html"));
    EXPECT_TRUE(Listing(m_sort).empty());
    EXPECT_TRUE(Listing(m_save).empty());
    EXPECT_NE(pView->m_nTabImage, TAB_IMAGE_SAVED);
    EXPECT_EQ(Output(), "<missing>");
    // The mark for a sorted save must be down again after a cancel, and not stay set on the view
    // for a later save.
    EXPECT_FALSE(pView->m_bSortSave);

    // OK: the dialog's category and name (made safe), remembered for the next save.
    g_answer.nResult = IDOK;
    g_answer.strCategory = "news";
    g_answer.strFileName = "Chosen: one.HTML";
    SortSave(pView);
    // The colon, not allowed in a file name, became an underscore, and the typed "HTML" ending
    // became the format's own ".html".
    EXPECT_EQ(FileText(m_sort + "news\\Chosen_ one.html"), Fixture("start.html"));
    EXPECT_EQ(Text(m_pMain->m_strSortSaveFolder), "news");
    EXPECT_EQ(pView->m_nTabImage, TAB_IMAGE_SAVED);

    // The dialog off and a usable last folder: straight there, unasked.
    m_pMain->m_bShowSortSaveDlg = FALSE;
    // The answer stays at IDOK with "news", so only this count can tell a save without the dialog
    // from one that asked and got the same folder.
    g_answer.nAsked = 0;
    SortSave(pView);
    EXPECT_EQ(g_answer.nAsked, 0);
    EXPECT_EQ(FileText(m_sort + "news\\start.html"), Fixture("start.html"));

    // A stored folder that would leave the root asks again; Auto Save in the
    // dialog (no category) goes to the default folder.
    m_pMain->m_strSortSaveFolder = "..";
    g_answer.strCategory.Empty();
    g_answer.strFileName.Empty();
    SortSave(pView);
    EXPECT_EQ(g_answer.nAsked, 1);
    EXPECT_EQ(Text(g_answer.strShownCategory), "..");
    // The name carries no number because the earlier saves of this page went into "news";
    // numbering looks at the target folder only.
    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"start.html"}));
    EXPECT_EQ(Listing(m_root), (std::set<std::string>{"CollectorOutput.txt", "save\\", "sort\\"}));

    // The date folder of a plain save lies below the category root.
    m_pMain->m_bSavePageByDate = TRUE;
    Save(pView);
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    CString day = DateFolderName(now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(FileText(m_sort + day + "\\start.html"), Fixture("start.html"));
}

TEST_F(AutoSaveWindowTest, FileSaveListsTheCategoryFoldersAndSavesIntoOne)
{
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    // Four entries are put below the category root but two are to be listed: the folder "Default"
    // and the plain file must be left out, hence the nFixed + 2 further down.
    for (const char* folder : {"alpha", "Default", "beta two"})
        ::CreateDirectoryA(m_sort + folder, nullptr);
    WriteFileText(m_sort + "not a folder", "x");
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);

    CMenu* pFile = m_pMain->GetMainMenu()->GetSubMenu(0);
    ASSERT_NE(pFile, nullptr);
    CMenu* pSave = nullptr;
    // The submenu is found by its first command and not by position, so other entries of the File
    // menu may move. GetSubMenu gives null for a plain item.
    for (int i = 0; i < (int)pFile->GetMenuItemCount() && !pSave; i++) {
        CMenu* pSub = pFile->GetSubMenu(i);
        if (pSub && pSub->GetMenuItemID(0) == ID_FILE_SAVE_PAGE_AS)
            pSave = pSub;
    }
    ASSERT_NE(pSave, nullptr);
    const int nFixed = (int)pSave->GetMenuItemCount();
    // A separator has the command ID 0.
    ASSERT_EQ(pSave->GetMenuItemID(nFixed - 1), 0u) << "the fixed part ends with a separator";

    // Twice: the second rebuild replaces the first list.
    for (int round = 0; round < 2; round++) {
        // Plays the update that MFC sends when a menu opens. The handler for Auto Save (All) fills
        // in the folder list, and m_pMenu tells it which menu to fill.
        CCmdUI state;
        state.m_nID = ID_FILE_AUTO_SAVE_ALL;
        state.m_pMenu = pSave;
        state.m_nIndex = 0;
        m_pMain->OnCmdMsg(ID_FILE_AUTO_SAVE_ALL, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    }
    std::map<std::string, UINT> listed;
    ASSERT_EQ((int)pSave->GetMenuItemCount(), nFixed + 2);
    for (int i = nFixed; i < nFixed + 2; i++) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA | MIIM_ID | MIIM_FTYPE;
        // The items are owner-drawn, so their text is not in the menu but in the item data, and is
        // read from there.
        ASSERT_TRUE(::GetMenuItemInfoA(pSave->m_hMenu, (UINT)i, TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(info.dwItemData);
        ASSERT_NE(pItem, nullptr);
        std::string text = pItem->m_pszText;
        EXPECT_EQ(info.wID, (UINT)(ID_SORT_SAVE_FOLDER_FIRST + i - nFixed));
        // A text looks like "1. alpha": the first three characters are the number and the rest is
        // the folder. The tests collect the items by folder name, so they do not depend on the
        // order in which folders are listed.
        EXPECT_EQ(text.substr(0, 3), std::to_string(i - nFixed + 1) + ". ");
        listed[text.substr(3)] = info.wID;
    }
    ASSERT_EQ(listed.count("alpha"), 1u);
    ASSERT_EQ(listed.count("beta two"), 1u);

    // The folder's item saves into it without asking, and the dialog setting stays.
    m_pMain->SendMessage(WM_COMMAND, listed["beta two"]);
    EXPECT_EQ(g_answer.nAsked, 0);
    EXPECT_EQ(FileText(m_sort + "beta two\\start.html"), Fixture("start.html"));
    EXPECT_TRUE(m_pMain->m_bShowSortSaveDlg);
    EXPECT_EQ(Text(m_pMain->m_strSortSaveFolder), "beta two");
}

TEST_F(AutoSaveWindowTest, ASaveThatCannotBeWrittenLeavesNothingAndSaysWhichFile)
{
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);
    // The save folder is a file: no folder can be made there, no file written.
    CString blocker = m_root + "blocker";
    WriteFileText(blocker, "in the way");
    theApp.m_strDefaultDir = blocker + "\\";
    for (int nFormat : {AUTOSAVE_ORIGINAL_HTML, AUTOSAVE_HTML_ONLY, AUTOSAVE_TEXT}) {
        SCOPED_TRACE(nFormat);
        m_pMain->m_nAutoSave = nFormat;
        // Emptied for each format so that the comparison below is exact: one status text and no
        // other call.
        m_pMain->m_pageCalls.clear();
        Save(pView);
        CString expected = blocker + "\\start" + (nFormat == AUTOSAVE_TEXT ? ".txt" : ".html");
        // The test frame records the status texts it is given.
        EXPECT_EQ(m_pMain->m_pageCalls, std::vector<std::string>{"Status Could not save " + Text(expected) + "."});
        EXPECT_NE(pView->m_nTabImage, TAB_IMAGE_SAVED);
        EXPECT_EQ(FileText(blocker), "in the way");
    }
    EXPECT_EQ(Output(), "<missing>") << "no line for a page not saved";
    EXPECT_EQ(Listing(m_root), (std::set<std::string>{"blocker", "save\\", "sort\\"}));
}

TEST_F(AutoSaveWindowTest, TheTabMenuSavesTheTabItWasOpenedOn)
{
    // Opened in the background, so the tab the menu was opened on and the page in front are two
    // different pages.
    CPellbrookView* pBack = OpenPath("/second.html", FALSE);
    ASSERT_NE(pBack, nullptr);
    CPellbrookView* pFront = OpenPath("/start.html");
    ASSERT_NE(pFront, nullptr);
    int nBack = m_pMain->FindTab(pBack->GetChildFrame());
    ASSERT_GE(nBack, 0);

    // As the tab menu leaves it for the command it posts.
    g_nTabCommandTarget = 1;
    m_pMain->m_nClickedTab = nBack;
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_AUTO_SAVE);
    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"second.html"}));
    EXPECT_EQ(pBack->m_nTabImage, TAB_IMAGE_SAVED);
    EXPECT_NE(pFront->m_nTabImage, TAB_IMAGE_SAVED);

    // The sorted variant comes posted, and asks.
    g_answer.nResult = IDOK;
    g_answer.strCategory = "news";
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_AUTO_SAVE_SORT);
    // The command only posts the sorted save, so messages must be pumped until the dialog hook has
    // been asked.
    ASSERT_TRUE(PumpUntil([&] { return g_answer.nAsked == 1; }));
    EXPECT_EQ(Text(g_answer.strShownUrl), Url("/second.html"));
    EXPECT_EQ(FileText(m_sort + "news\\second.html"), Fixture("second.html"));

    // The drag menu holds the command too: it saves the page in front,
    // whatever tab a tab menu was last opened on.
    g_nTabCommandTarget = 2;
    m_pMain->m_nClickedTab = nBack;
    m_pMain->SendMessage(WM_COMMAND, ID_TAB_AUTO_SAVE);
    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"second.html", "start.html"}));
    EXPECT_EQ(pFront->m_nTabImage, TAB_IMAGE_SAVED);
}

namespace {

// The cache for the whole-page formats: the picture of picture.html only.
std::string g_cachedPictureUrl;
// Returns the test data picture for one address. The comparison is by contents, as the left side
// is a std::string.
BOOL PictureCache(const CString& strUrl, CString& strLocal)
{
    if (g_cachedPictureUrl != (LPCTSTR)strUrl)
        return FALSE;
    strLocal = KORVALO_TEST_DATA "/pages/pic.gif";
    return TRUE;
}

} // namespace

TEST_F(AutoSaveWindowTest, TheWholePageFormatsWriteThePageWithItsPicturesOrOneArchive)
{
    g_cachedPictureUrl = Url("/pic.gif");
    g_pfnFindUrlCacheFile = PictureCache;
    CPellbrookView* pView = OpenPath("/picture.html");
    ASSERT_NE(pView, nullptr);
    const std::string reference = "<img src=\"picture_files/pic.gif\" width=10 height=10>";

    // The whole page: the document beside its folder of pictures, the
    // reference pointing there.
    m_pMain->m_nAutoSave = AUTOSAVE_WHOLE_PAGE;
    Save(pView);
    // Files of a whole page are still being written after the command returns; reading them before
    // this wait could find them missing or half done.
    m_pMain->WaitForSaveWholeContent();
    EXPECT_EQ(FileText(m_save + "picture_files\\pic.gif"), Fixture("pic.gif"));
    std::string page = FileText(m_save + "picture.html");
    // rfind with position 0 succeeds only at the very start, so this checks that the page begins
    // with the comment.
    EXPECT_EQ(page.rfind("<!--Download from " + Url("/") + " -->", 0), 0u) << page;
    EXPECT_NE(page.find(reference), std::string::npos) << page;
    EXPECT_EQ(pView->m_nTabImage, TAB_IMAGE_SAVED);

    // Save Whole Content by Auto Save: named by the address, numbered.
    m_pMain->m_nAutoSave = AUTOSAVE_WHOLE_CONTENT;
    Save(pView);
    m_pMain->WaitForSaveWholeContent();
    // The number goes to the document and its folder alike, picture[1].html with picture[1]_files,
    // and the references inside follow it. Otherwise the second save would share the first one's
    // pictures.
    EXPECT_EQ(FileText(m_save + "picture[1]_files\\pic.gif"), Fixture("pic.gif"));
    EXPECT_NE(FileText(m_save + "picture[1].html").find("<img src=\"picture[1]_files/pic.gif\""), std::string::npos)
        << FileText(m_save + "picture[1].html");
    EXPECT_FALSE(m_pMain->m_bAutoSaveWholeContent) << "the hand-over stays set";

    // The archive: one file, the page and its picture as parts.
    m_pMain->m_nAutoSave = AUTOSAVE_WEB_ARCHIVE;
    Save(pView);
    // No number here: picture.mht is still free, since the two earlier saves took only .html names
    // and folders.
    std::string archive = FileText(m_save + "picture.mht");
    EXPECT_NE(archive.find("Content-Type: multipart/related"), std::string::npos) << archive.substr(0, 400);
    EXPECT_NE(archive.find("Content-Location: " + Url("/picture.html")), std::string::npos) << archive.substr(0, 400);
    EXPECT_NE(archive.find("Content-Location: " + Url("/pic.gif")), std::string::npos);

    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"picture.html", "picture_files\\", "picture[1].html",
                                                       "picture[1]_files\\", "picture.mht"}));
    // All three formats name the folder and not the file, so the three lines are identical.
    EXPECT_EQ(Output(), Line(m_save, Url("/picture.html")) + Line(m_save, Url("/picture.html")) +
                            Line(m_save, Url("/picture.html")));
}

TEST_F(AutoSaveWindowTest, WholeContentOfAFilePageIsTheWholePage)
{
    CString file = KORVALO_TEST_DATA "/pages/local.html";
    file.Replace('/', '\\');
    CPellbrookView* pView = Open(std::string("file:///") + Text(file));
    ASSERT_NE(pView, nullptr);
    m_pMain->m_nAutoSave = AUTOSAVE_WHOLE_CONTENT;
    Save(pView);
    m_pMain->WaitForSaveWholeContent();
    // Equality with the source also shows that no "Download from" comment was put in front, unlike
    // the page from the server above.
    EXPECT_EQ(FileText(m_save + "local.html"), Fixture("local.html")) << "a page without pictures stays as it is";
    EXPECT_EQ(Listing(m_save), (std::set<std::string>{"local.html"}));
    EXPECT_EQ(pView->m_nTabImage, TAB_IMAGE_SAVED);
}

// A copy of File / Save (as the chevron shows) gets its own list, and its
// items save into the folders it shows; Alt asks with the setting shown as it is.
TEST_F(AutoSaveWindowTest, ACopyOfTheSaveMenuListsAndSavesItsOwnFolders)
{
    ::CreateDirectoryA(m_sort + "beta", nullptr);
    CPellbrookView* pView = OpenPath("/start.html");
    ASSERT_NE(pView, nullptr);
    CMenu copy;
    ASSERT_TRUE(copy.CreatePopupMenu());
    copy.AppendMenu(MF_STRING, ID_FILE_AUTO_SAVE, "Auto Save");
    copy.AppendMenu(MF_STRING, ID_FILE_AUTO_SAVE_ALL, "Auto Save (All)");
    copy.AppendMenu(MF_STRING, ID_FILE_AUTO_SAVE_SORT, "Auto Save (Sort)...");
    // The separator ends the fixed part of four items, and the folder list is appended after it.
    copy.AppendMenu(MF_SEPARATOR, 0, (LPCTSTR)nullptr);
    auto update = [&] {
        CCmdUI state;
        state.m_nID = ID_FILE_AUTO_SAVE_ALL;
        state.m_pMenu = &copy;
        // Auto Save (All) is the second item in this copy, where the test of the real menu passes
        // index 0.
        state.m_nIndex = 1;
        m_pMain->OnCmdMsg(ID_FILE_AUTO_SAVE_ALL, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    };
    update();
    // Four fixed items and "beta". The next update gives six and not seven, because the old list
    // is replaced.
    ASSERT_EQ(copy.GetMenuItemCount(), 5u);
    // A folder made meanwhile joins the list at the next opening, and the
    // first item then means it.
    ::CreateDirectoryA(m_sort + "aaa", nullptr);
    update();
    ASSERT_EQ(copy.GetMenuItemCount(), 6u);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    // FALSE looks the item up by its command and not by its position.
    ASSERT_TRUE(::GetMenuItemInfoA(copy.m_hMenu, ID_SORT_SAVE_FOLDER_FIRST, FALSE, &info));
    // Skips "1. " and copies the name, so it stays valid when the list is rebuilt. The folder is
    // taken from the item itself, so the test does not assume which one comes first.
    std::string first = reinterpret_cast<COwnerDrawItem*>(info.dwItemData)->m_pszText + 3;
    m_pMain->SendMessage(WM_COMMAND, ID_SORT_SAVE_FOLDER_FIRST);
    EXPECT_EQ(FileText(m_sort + first.c_str() + "\\start.html"), Fixture("start.html")) << first;
    EXPECT_EQ(g_answer.nAsked, 0);

    // With Alt the dialog asks, and the setting it shows is the user's.
    {
        // The block releases the key before the checks and before any later command.
        HeldKey alt(VK_MENU);
        // The answer is still the default Cancel, so the dialog is asked but nothing more is
        // saved.
        m_pMain->SendMessage(WM_COMMAND, ID_SORT_SAVE_FOLDER_FIRST);
    }
    EXPECT_EQ(g_answer.nAsked, 1);
    EXPECT_TRUE(g_answer.bShownSetting);
    EXPECT_TRUE(m_pMain->m_bShowSortSaveDlg);
    // Position 4 is the first folder item. The data hung on these items is freed while the menu
    // still exists, because destroying a menu does not free what the item data points to.
    FreeOwnerDrawData(copy.m_hMenu, 4);
    copy.DestroyMenu();
}
