// The options host with small pages of its own: the tree, pages made when
// first shown, switching, OK that exchanges and checks every made page before
// any page's OK handler, refusals that name page and field, and the keys.
#include "options/OptionsDlg.h"

#include "app/PellbrookApp.h"

#include "options/OptionsDlgTestRes.h"
#include "options/PageTestHelpers.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "win/DataExchange.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pagetest;

// Message boxes are recorded and answered with OK instead of shown.
class CBoxRecordingApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    // Recording and returning at once means that no real box opens, so a refusal cannot block the
    // script. Tests wait for `prompts` to become non-empty as the sign that a refusal has
    // happened.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        prompts.push_back(lpszPrompt);
        return IDOK;
    }
    std::vector<std::string> prompts;
};

// A page that logs what the host does with it: "save", "validate", "ok",
// "cancel", each with the page's caption.
class CTestPage : public CSAPrefsSubDlg {
public:
    // The page keeps a reference to the log, so the log must outlive it. In CTestOptions all four
    // pages share one log, which is how the order of calls across pages becomes visible.
    CTestPage(std::vector<std::string>& log, UINT nIDTemplate = IDD_OPTTEST_PAGE)
        : CSAPrefsSubDlg(nIDTemplate), m_log(log)
    {
    }

    int nNumber = 10;  // 5..255
    int nCheck = 0;
    CString strMemo = "memo";
    CString strName = "name";
    // Left empty, the page accepts everything. It receives the page itself so that a rule can read
    // its members and call RefuseField on it.
    std::function<BOOL(CTestPage&)> validate;

    // The entry is written before the rule runs, so a page that refuses here still leaves
    // "validate" in the log.
    BOOL ValidatePage() override
    {
        Log("validate");
        return validate ? validate(*this) : TRUE;
    }
    void OnOK() override
    {
        Log("ok");
        CSAPrefsSubDlg::OnOK();
    }
    void OnCancel() override
    {
        Log("cancel");
        CSAPrefsSubDlg::OnCancel();
    }
    HWND Item(int nID) const { return ::GetDlgItem(m_hWnd, nID); }

protected:
    // "save" is logged before the first field is read. A field refused by the exchange therefore
    // leaves "save" with no "validate" after it, while a refusal by the page's rule leaves both.
    // Loading the controls from the members logs nothing.
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (pDX->m_bSaveAndValidate)
            Log("save");
        // The text must be converted into nNumber before the range check on the next line, which
        // tests the member and not the control.
        DDX_Text(pDX, IDC_OPTTEST_NUMBER, nNumber);
        DDV_MinMaxInt(pDX, nNumber, 5, 255);
        DDX_Check(pDX, IDC_OPTTEST_CHECK, nCheck);
        DDX_Text(pDX, IDC_OPTTEST_MEMO, strMemo);
        DDX_Text(pDX, IDC_OPTTEST_NAME, strName);
    }

private:
    void Log(const char* pszWhat) { m_log.push_back(std::string(pszWhat) + " " + (LPCTSTR)m_strPageCaption); }
    std::vector<std::string>& m_log;
};

using Log = std::vector<std::string>;

// The host with two top-level pages, each with one child page:
// 0 "Window" { 1 "Collector" }, 2 "Tab" { 3 "Tab Style" }.
struct CTestOptions {
    // Declared first because the pages hold a reference to it. Members are destroyed in reverse
    // order, so the host goes first, then the pages, then the log.
    Log log;
    CTestPage window{log}, collector{log}, tab{log}, tabStyle{log};
    COptionsDlg host;
    // The order of these calls sets the page numbers used by SetStartPage, ShowPage and
    // GetCurrentPage. A parent is added before its child, so the numbers follow the tree from top
    // to bottom.
    CTestOptions()
    {
        host.AddPage(window, "Window");
        host.AddPage(collector, "Collector", &window);
        host.AddPage(tab, "Tab");
        host.AddPage(tabStyle, "Tab Style", &tab);
    }
    // Any number other than 0, 1 or 2 gives tabStyle, so callers must keep to 0..3.
    CTestPage* Page(int n) { return n == 0 ? &window : n == 1 ? &collector : n == 2 ? &tab : &tabStyle; }
    // Looked up on each call because the tree exists only while the dialog is open; use it from
    // within script steps.
    HWND Tree() const { return ::GetDlgItem(host.m_hWnd, IDC_OPTIONS_TREE); }
    // The buffer starts out empty, so a failed request yields an empty string. Captions longer
    // than 127 characters would be cut.
    std::string ItemText(HTREEITEM hItem) const
    {
        char text[128] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(Tree(), TVM_GETITEMA, 0, (LPARAM)&item);
        return text;
    }
    // Searches the top level and one level of children, which is as deep as this tree goes. An
    // unknown caption gives nullptr, and Pick would then clear the selection instead of making
    // one.
    HTREEITEM FindItem(const std::string& caption) const
    {
        for (HTREEITEM h = TreeView_GetRoot(Tree()); h; h = TreeView_GetNextSibling(Tree(), h)) {
            if (ItemText(h) == caption)
                return h;
            for (HTREEITEM c = TreeView_GetChild(Tree(), h); c; c = TreeView_GetNextSibling(Tree(), c))
                if (ItemText(c) == caption)
                    return c;
        }
        return nullptr;
    }
    // As the user's click on the page's name selects it.
    void Pick(const std::string& caption) const { TreeView_SelectItem(Tree(), FindItem(caption)); }
    // A page has no window until it is first shown, so the handle is tested first. IsWindowVisible
    // also needs the host to be visible.
    bool Showing(int n) { return Page(n)->m_hWnd && ::IsWindowVisible(Page(n)->m_hWnd); }
};

// Gives each test an application object that records prompts, a main window that is never shown,
// and a script that drives the modal dialog from inside its own message loop. A test queues steps
// with script.Then, each a condition to wait for and an action to take, and then calls Run, which
// blocks until the dialog closes.
class OptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
        app.m_pMainWnd = &main;
    }
    // The application lets go of the window before it is destroyed, so it never points at a dead
    // one.
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }

    // The script has to start before DoModal, which does not return until the dialog ends.
    // Checking Finished as well as TimedOut catches a dialog that closed early with steps still
    // waiting.
    INT_PTR Run(CTestOptions& o)
    {
        script.Start();
        INT_PTR nResult = o.host.DoModal();
        script.Stop();
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsRun();
        EXPECT_TRUE(script.Finished()) << "ran " << script.StepsRun() << " steps";
        return nResult;
    }
    // The condition captures `o` by reference, so `o` must live until Run returns. The handle is
    // tested first because the condition may be asked before the dialog has been created.
    static std::function<bool()> Shown(CTestOptions& o)
    {
        return [&o] { return o.host.m_hWnd && ::IsWindowVisible(o.host.m_hWnd); };
    }

    CBoxRecordingApp app{"KorvaloOptionsDlgTest"};
    CWnd main;
    CModalScript script;
};

// Starts on page 1, "Collector", a child item, so selecting it also shows that a start page need
// not be at the top level.
TEST_F(OptionsDlgTest, OpeningShowsTheTreeExpandedAndMakesOnlyTheStartPage)
{
    CTestOptions o;
    o.host.SetStartPage(1);
    o.tab.nNumber = 3;  // out of range, but never shown: never checked
    // Neither page is in the host: `late` is offered while the dialog is open, and `stranger` is
    // shown without ever being added. Both calls must be refused and leave the current page alone.
    CTestPage late(o.log);
    CTestPage stranger(o.log);
    script.Then(Shown(o), [&] {
        HWND hTree = o.Tree();
        std::vector<std::string> shape;
        // Flattens the tree into lines, with children indented by two spaces, so that one
        // comparison covers order and nesting.
        for (HTREEITEM h = TreeView_GetRoot(hTree); h; h = TreeView_GetNextSibling(hTree, h)) {
            EXPECT_TRUE(TreeView_GetItemState(hTree, h, TVIS_EXPANDED) & TVIS_EXPANDED) << o.ItemText(h);
            shape.push_back(o.ItemText(h));
            for (HTREEITEM c = TreeView_GetChild(hTree, h); c; c = TreeView_GetNextSibling(hTree, c))
                shape.push_back("  " + o.ItemText(c));
        }
        EXPECT_EQ(shape, (std::vector<std::string>{"Window", "  Collector", "Tab", "  Tab Style"}));
        EXPECT_EQ(TreeView_GetSelection(hTree), o.FindItem("Collector"));
        EXPECT_EQ(::GetFocus(), hTree);
        EXPECT_EQ(o.host.GetCurrentPage(), 1);

        EXPECT_TRUE(o.Showing(1));
        EXPECT_EQ(::GetParent(o.collector.m_hWnd), o.host.m_hWnd);
        EXPECT_EQ(o.window.m_hWnd, nullptr);
        EXPECT_EQ(o.tab.m_hWnd, nullptr);
        EXPECT_EQ(o.tabStyle.m_hWnd, nullptr);
        EXPECT_EQ(WindowText(o.collector.Item(IDC_OPTTEST_NUMBER)), "10") << "the page loaded its members";

        // The page lies inside the frame, right of the tree.
        RECT rcPage, rcTree, rcFrame;
        ::GetWindowRect(o.collector.m_hWnd, &rcPage);
        ::GetWindowRect(hTree, &rcTree);
        ::GetWindowRect(::GetDlgItem(o.host.m_hWnd, IDC_OPTIONS_FRAME), &rcFrame);
        EXPECT_GE(rcPage.left, rcTree.right);
        // The page fills the frame less 2 pixels on each side: a frame from 200 to 600 gives a
        // page from 202 to 598. The frame control only marks the place and stays hidden.
        EXPECT_EQ(rcPage.left, rcFrame.left + 2);
        EXPECT_EQ(rcPage.right, rcFrame.right - 2);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(o.host.m_hWnd, IDC_OPTIONS_FRAME)));

        EXPECT_FALSE(o.host.AddPage(late, "Late"));
        EXPECT_EQ(o.host.GetPageCount(), 4);
        EXPECT_EQ(o.FindItem("Late"), nullptr);
        EXPECT_FALSE(o.host.ShowPageWnd(&stranger));
        EXPECT_EQ(o.host.GetCurrentPage(), 1);
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    EXPECT_EQ(Run(o), IDOK);
    // Only the start page was made, so only it is exchanged, checked and told OK. This is why the
    // 3 in `tab` raises no prompt.
    EXPECT_EQ(o.log, (Log{"save Collector", "validate Collector", "ok Collector"}));
    EXPECT_EQ(o.tab.nNumber, 3);
    EXPECT_EQ(o.host.GetCurrentPage(), 1);
    EXPECT_TRUE(app.prompts.empty());
    EXPECT_EQ(o.collector.m_hWnd, nullptr) << "the page went with the host";
}

// Leaves unreadable text in one page and changed text in another, then cancels. Switching must
// neither check the text nor lose it, and cancelling must not copy it into the members.
TEST_F(OptionsDlgTest, PickingAPageShowsItWithoutCheckingThePageLeftAndCancelKeepsEveryMember)
{
    CTestOptions o;
    script.Then(Shown(o), [&] {
        EXPECT_TRUE(o.Showing(0));
        ::SetWindowTextA(o.window.Item(IDC_OPTTEST_NUMBER), "not a number");
        o.Pick("Tab");
    });
    // Waiting for the page to be visible, rather than going on in the same step, also confirms
    // that the tree selection led to the switch.
    script.Then([&] { return o.Showing(2); }, [&] {
        EXPECT_FALSE(o.Showing(0));
        EXPECT_EQ(o.host.GetCurrentPage(), 2);
        EXPECT_TRUE(app.prompts.empty()) << "leaving a page does not check it";
        EXPECT_TRUE(o.host.ShowPageWnd(&o.window)) << "back to the first page, which keeps its window";
        EXPECT_EQ(o.host.GetCurrentPage(), 0);
        EXPECT_EQ(WindowText(o.window.Item(IDC_OPTTEST_NUMBER)), "not a number");
        EXPECT_FALSE(o.Showing(2));
        ::SetWindowTextA(o.tab.Item(IDC_OPTTEST_NAME), "changed");
        CModalScript::Click(o.host.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(Run(o), IDCANCEL);
    // No "save" entry appears, so Cancel ran no exchange. Collector and Tab Style were never made
    // and hear nothing.
    EXPECT_EQ(o.log, (Log{"cancel Window", "cancel Tab"}));
    EXPECT_EQ(o.window.nNumber, 10);
    EXPECT_EQ(o.tab.strName, "name");
    EXPECT_EQ(o.host.GetCurrentPage(), 0) << "the page current when the dialog was cancelled";
}

TEST_F(OptionsDlgTest, AFieldTheExchangeRefusesBringsItsPageForwardNamedWithTheFieldAndNothingIsCommitted)
{
    // "3" converts but fails the range check; "twelve" fails in the conversion itself. In the
    // prompts, "Collector" is the label of the number field on the Tab page, not the page of that
    // name.
    const struct {
        const char* text;
        const char* prompt;
    } cases[] = {
        {"3", "Tab / Collector: Please enter an integer between 5 and 255."},
        {"twelve", "Tab / Collector: Please enter an integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        app.prompts.clear();
        // The script belongs to the fixture and is used again for each case, so the steps of the
        // last case must be cleared. The options are built anew, which also empties the log.
        script.Reset();
        CTestOptions o;
        script.Then(Shown(o), [&] { o.Pick("Tab"); });
        script.Then([&] { return o.Showing(2); }, [&] {
            ::SetWindowTextA(o.tab.Item(IDC_OPTTEST_NUMBER), c.text);
            // Moves away from the bad field before OK is pressed, so that the host has to bring
            // the Tab page back itself.
            o.Pick("Window");
        });
        script.Then([&] { return o.Showing(0); }, [&] { CModalScript::Click(o.host.m_hWnd, IDOK); });
        script.Then([&] { return !app.prompts.empty(); }, [&] {
            EXPECT_EQ(app.prompts, (std::vector<std::string>{c.prompt}));
            EXPECT_TRUE(o.Showing(2));
            EXPECT_FALSE(o.Showing(0));
            EXPECT_EQ(o.host.GetCurrentPage(), 2);
            EXPECT_EQ(TreeView_GetSelection(o.Tree()), o.FindItem("Tab"));
            EXPECT_EQ(::GetFocus(), o.tab.Item(IDC_OPTTEST_NUMBER));
            // Window passes both stages; Tab stops in its exchange, so there is no "validate Tab".
            EXPECT_EQ(o.log, (Log{"save Window", "validate Window", "save Tab"})) << "no page's OK handler ran";
            ::SetWindowTextA(o.tab.Item(IDC_OPTTEST_NUMBER), "50");
            CModalScript::Click(o.host.m_hWnd, IDOK);
        });
        EXPECT_EQ(Run(o), IDOK);
        EXPECT_EQ(app.prompts.size(), 1u);
        EXPECT_EQ(o.tab.nNumber, 50);
        // The second OK starts again from the first page: three entries from the refused attempt,
        // four from the new check, then the two OK handlers. Window is saved twice but committed
        // once.
        EXPECT_EQ(o.log, (Log{"save Window", "validate Window", "save Tab", "save Window", "validate Window",
                              "save Tab", "validate Tab", "ok Window", "ok Tab"}));
        EXPECT_EQ(o.host.GetCurrentPage(), 2);
    }
}

TEST_F(OptionsDlgTest, ARuleBetweenFieldsRefusesNamingTheCheckBoxBeforeAnyPageIsCommitted)
{
    CTestOptions o;
    // 200 lies within 5..255, so the exchange accepts it and only the rule below can refuse it.
    o.tab.nNumber = 200;
    o.tab.validate = [](CTestPage& page) {
        // The rule reads members, not controls. That works because the page's exchange has already
        // run by the time ValidatePage is called.
        if (page.nCheck && page.nNumber > 100)
            return page.RefuseField(IDC_OPTTEST_CHECK, "At most 100 with one page kept.");
        return TRUE;
    };
    script.Then(Shown(o), [&] { o.Pick("Tab"); });
    script.Then([&] { return o.Showing(2); }, [&] {
        ::SendMessageA(o.tab.Item(IDC_OPTTEST_CHECK), BM_SETCHECK, BST_CHECKED, 0);
        o.Pick("Window");
    });
    script.Then([&] { return o.Showing(0); }, [&] { CModalScript::Click(o.host.m_hWnd, IDOK); });
    script.Then([&] { return !app.prompts.empty(); }, [&] {
        EXPECT_EQ(app.prompts, (std::vector<std::string>{"Tab / Keep one page: At most 100 with one page kept."}));
        EXPECT_TRUE(o.Showing(2));
        EXPECT_EQ(o.host.GetCurrentPage(), 2);
        EXPECT_EQ(::GetFocus(), o.tab.Item(IDC_OPTTEST_CHECK));
        // Unlike a refusal by the exchange, this log includes "validate Tab", and still no "ok"
        // for either page.
        EXPECT_EQ(o.log, (Log{"save Window", "validate Window", "save Tab", "validate Tab"}));
        ::SendMessageA(o.tab.Item(IDC_OPTTEST_CHECK), BM_SETCHECK, BST_UNCHECKED, 0);
        // With the box cleared the rule no longer applies, so the same 200 now goes through.
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    EXPECT_EQ(Run(o), IDOK);
    EXPECT_EQ(o.tab.nCheck, 0);
    EXPECT_EQ(o.log.back(), "ok Tab");
}

TEST_F(OptionsDlgTest, EscCancelsTheWholeDialogAndEnterPressesOkExceptInANoteThatTakesIt)
{
    // Each case names the focused field, the key pressed and how the dialog should end. 0 can
    // stand for "stays open" because it is neither IDOK nor IDCANCEL.
    const struct {
        int nField;
        WPARAM key;
        INT_PTR nResult;  // 0: the dialog stays open
    } cases[] = {
        {IDC_OPTTEST_NUMBER, VK_ESCAPE, IDCANCEL},
        {IDC_OPTTEST_MEMO, VK_ESCAPE, IDCANCEL},
        {IDC_OPTTEST_NAME, VK_RETURN, IDOK},
        {IDC_OPTTEST_MEMO, VK_RETURN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.nField << " key " << c.key);
        script.Reset();
        CTestOptions o;
        // The keys are posted, not sent, so that they pass through the dialog's message loop,
        // where Esc and Enter are turned into buttons. The caret is put after "ab", so a line
        // break taken by the note gives "ab\r\n".
        script.Then(Shown(o), [&] {
            HWND hField = o.window.Item(c.nField);
            ::SetWindowTextA(hField, "ab");
            ::SetFocus(hField);
            ::SendMessageA(hField, EM_SETSEL, 2, 2);
            ::PostMessageA(hField, WM_KEYDOWN, c.key, 1);
            ::PostMessageA(hField, WM_KEYUP, c.key, 0xC0000001);
        });
        // Only the note case needs this second step: nothing has closed the dialog, so the script
        // checks the new line and then cancels. Run therefore returns IDCANCEL where the table
        // says 0.
        if (!c.nResult) {
            script.Then([&] { return WindowText(o.window.Item(IDC_OPTTEST_MEMO)) != "ab"; }, [&] {
                EXPECT_EQ(WindowText(o.window.Item(IDC_OPTTEST_MEMO)), "ab\r\n");
                EXPECT_TRUE(o.log.empty()) << "Enter in the note pressed no button";
                CModalScript::Click(o.host.m_hWnd, IDCANCEL);
            });
        }
        INT_PTR nResult = Run(o);
        EXPECT_EQ(nResult, c.nResult ? c.nResult : IDCANCEL);
        if (c.nResult == IDOK) {
            EXPECT_EQ(o.window.strName, "ab");
        }
        if (c.nResult == IDCANCEL) {
            EXPECT_EQ(o.log, (Log{"cancel Window"}));
        }
        EXPECT_TRUE(app.prompts.empty());
    }
}

TEST_F(OptionsDlgTest, AStartPageOutsideThePagesShowsNoneAndThePickedPageWorks)
{
    // Valid numbers are 0..3: 4 is just past the end, 19 well past it and -1 below the start.
    for (int nStart : {4, 19, -1}) {
        SCOPED_TRACE(nStart);
        script.Reset();
        CTestOptions o;
        o.host.SetStartPage(nStart);
        script.Then(Shown(o), [&] {
            for (int n = 0; n < 4; n++)
                EXPECT_EQ(o.Page(n)->m_hWnd, nullptr) << n;
            EXPECT_EQ(o.host.GetCurrentPage(), -1);
            EXPECT_EQ(TreeView_GetSelection(o.Tree()), nullptr);
            // The same number is refused when asked for directly, yet picking a page in the tree
            // afterwards works as usual.
            EXPECT_FALSE(o.host.ShowPage(nStart));
            o.Pick("Tab Style");
        });
        script.Then([&] { return o.Showing(3); }, [&] {
            EXPECT_EQ(o.host.GetCurrentPage(), 3);
            CModalScript::Click(o.host.m_hWnd, IDOK);
        });
        EXPECT_EQ(Run(o), IDOK);
        EXPECT_EQ(o.log, (Log{"save Tab Style", "validate Tab Style", "ok Tab Style"}));
        EXPECT_EQ(o.host.GetCurrentPage(), 3);
    }
}

// While a label edit or a dropped list is active, Esc and Enter belong to it. The key must end
// that and not reach the host's OK or Cancel.
TEST_F(OptionsDlgTest, EscAndEnterEndALabelEditOrADroppedListAndLeaveTheDialogOpen)
{
    const struct {
        bool bCombo;  // else a list's label edit
        WPARAM key;
    } cases[] = {{false, VK_ESCAPE}, {false, VK_RETURN}, {true, VK_ESCAPE}, {true, VK_RETURN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bCombo ? "combo " : "label ") << c.key);
        script.Reset();
        CTestOptions o;
        // Both are shared by the two steps: the first fills them in once the controls exist, and
        // the second waits on them.
        HWND hTarget = nullptr;
        std::function<bool()> ended;
        script.Then(Shown(o), [&] {
            if (c.bCombo) {
                hTarget = o.window.Item(IDC_OPTTEST_COMBO);
                for (const char* text : {"Blank", "Home"})
                    ::SendMessageA(hTarget, CB_ADDSTRING, 0, (LPARAM)text);
                ::SetFocus(hTarget);
                ::SendMessageA(hTarget, CB_SHOWDROPDOWN, TRUE, 0);
                EXPECT_TRUE(::SendMessageA(hTarget, CB_GETDROPPEDSTATE, 0, 0));
                ended = [&] { return !::SendMessageA(hTarget, CB_GETDROPPEDSTATE, 0, 0); };
            } else {
                HWND hList = o.window.Item(IDC_OPTTEST_LIST);
                LVITEMA item = {};
                item.mask = LVIF_TEXT;
                item.pszText = (LPSTR) "ads.example";
                ::SendMessageA(hList, LVM_INSERTITEMA, 0, (LPARAM)&item);
                ::SetFocus(hList);
                // The list must have the focus before it will start a label edit. The message
                // returns the edit control, which is where the key is then posted.
                hTarget = (HWND)::SendMessageA(hList, LVM_EDITLABELA, 0, 0);
                EXPECT_NE(hTarget, nullptr);
                // The edit control may be hidden before it is destroyed, so either state counts as
                // ended.
                ended = [&] { return !::IsWindow(hTarget) || !::IsWindowVisible(hTarget); };
            }
            EXPECT_EQ(::GetFocus(), hTarget);
            ::PostMessageA(hTarget, WM_KEYDOWN, c.key, 1);
        });
        // `ended` is wrapped in a lambda so that it is read when the condition is asked. Passed
        // directly it would be copied now, while still empty.
        script.Then([&] { return ended(); }, [&] {
            EXPECT_TRUE(::IsWindowVisible(o.host.m_hWnd));
            EXPECT_TRUE(o.log.empty()) << "neither OK nor Cancel";
            CModalScript::Click(o.host.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(Run(o), IDCANCEL);
    }
}

TEST_F(OptionsDlgTest, TheHostAndItsRefusalsSpeakTheActiveLanguageFile)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    // The process id keeps test runs going on at the same time from writing the same file.
    std::string path = std::string(temp) + "KorvaloOptionsLang" + std::to_string(::GetCurrentProcessId()) + ".ini";
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before it is loaded. In the pattern %1 is the page, %2 the field and %3 the reason, here in
    // reverse order to show that the file decides the layout.
    std::ofstream(path, std::ios::binary) << "[Information]\r\nLanguage=Other\r\n[StringTable]\r\n"
                                          << "61420=%3 (%2, %1)\r\n[DialogOptions]\r\nCaption=Choices\r\n";
    // The language settings live in the global theApp, not in the fixture's `app`, so they would
    // carry over into later tests unless put back.
    BOOL bOldUse = theApp.m_bUseLngFile;
    CString strOldFile = theApp.m_strLngFile;
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);

    CTestOptions o;
    o.window.validate = [](CTestPage& page) { return page.RefuseField(IDC_OPTTEST_CHECK, "No."); };
    std::string caption;
    script.Then(Shown(o), [&] {
        // Read while the dialog is open, since its window is gone once Run returns.
        caption = WindowText(o.host.m_hWnd);
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    // A refusal leaves the dialog open, so it has to be cancelled for Run to return.
    script.Then([&] { return !app.prompts.empty(); }, [&] { CModalScript::Click(o.host.m_hWnd, IDCANCEL); });
    INT_PTR nResult = Run(o);

    // Restored before the checks, and the old file is loaded again, so a failed check cannot leave
    // the test language active.
    theApp.m_bUseLngFile = bOldUse;
    theApp.m_strLngFile = strOldFile;
    theApp.LoadLngFile(theApp.m_strLngFile);
    ::DeleteFileA(path.c_str());
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(caption, "Choices");
    EXPECT_EQ(app.prompts, (std::vector<std::string>{"No. (Keep one page, Window)"}));
}

// The exchange's own prompts come from the language file too.
TEST_F(OptionsDlgTest, ARefusedNumberIsToldInTheActiveLanguageFile)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "KorvaloOptionsPrompt" + std::to_string(::GetCurrentProcessId()) + ".ini";
    std::ofstream(path, std::ios::binary) << "[Information]\r\nLanguage=Other\r\n[StringTable]\r\n"
                                          << "61714=From %1 to %2 only\r\n";
    BOOL bOldUse = theApp.m_bUseLngFile;
    CString strOldFile = theApp.m_strLngFile;
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);

    CTestOptions o;
    // Loaded into the number field as it stands, so pressing OK at once fails the 5..255 check
    // without any typing.
    o.window.nNumber = 3;
    script.Then(Shown(o), [&] { CModalScript::Click(o.host.m_hWnd, IDOK); });
    script.Then([&] { return !app.prompts.empty(); }, [&] { CModalScript::Click(o.host.m_hWnd, IDCANCEL); });
    INT_PTR nResult = Run(o);

    theApp.m_bUseLngFile = bOldUse;
    theApp.m_strLngFile = strOldFile;
    theApp.LoadLngFile(theApp.m_strLngFile);
    ::DeleteFileA(path.c_str());
    EXPECT_EQ(nResult, IDCANCEL);
    // Guards the indexing below. It may leave the test early, which is harmless here because the
    // language settings are already restored.
    ASSERT_EQ(app.prompts.size(), 1u);
    // Searches within the prompt because the page and field names are put around the reason. With
    // 5 and 255 filled in, the pattern reads "From 5 to 255 only".
    EXPECT_NE(app.prompts[0].find("From 5 to 255 only"), std::string::npos) << app.prompts[0];
    EXPECT_EQ(app.prompts[0].find("Please"), std::string::npos) << app.prompts[0];
}

// ---- naming a field ---------------------------------------------------------------------

class CLabelsPage : public CSAPrefsSubDlg {
public:
    CLabelsPage() : CSAPrefsSubDlg(IDD_OPTTEST_LABELS) {}
};

TEST_F(OptionsDlgTest, AFieldIsNamedByItsOwnTextOrTheLabelBeforeIt)
{
    CLabelsPage page;
    // Created directly under the main window, with no host, since naming a field needs only the
    // page's controls.
    ASSERT_TRUE(page.Create(IDD_OPTTEST_LABELS, &main));
    // "文件名：" in the double-byte code page, with its full-width colon.
    ::SetDlgItemTextA(page.m_hWnd, IDC_OPTTEST_LABEL_WIDE, "\xce\xc4\xbc\xfe\xc3\xfb\xa3\xba");
    // Expected labels come without a closing colon. In the wide case the last two bytes set above,
    // the full-width colon, are dropped and the other six kept. An empty label means that no name
    // was found.
    const struct {
        int nField;
        const char* label;
    } cases[] = {
        {IDC_OPTTEST_FIELD_AMP, "Save & Close"},
        {IDC_OPTTEST_FIELD_BARE, ""},  // another field stands before it
        {IDC_OPTTEST_FIELD_AFTER_ICON, "Width"},
        {IDC_OPTTEST_FIELD_IN_GROUP, "Interval"},
        {IDC_OPTTEST_RADIO, "Top"},
        {IDC_OPTTEST_FIELD_WIDE, "\xce\xc4\xbc\xfe\xc3\xfb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CSAPrefsSubDlg::FieldLabel(::GetDlgItem(page.m_hWnd, c.nField))), c.label) << c.nField;

    // Set by hand because no host has given this page a caption. A field without a label leaves
    // out the " / " part, so the text is just "Else: Too long."
    page.m_strPageCaption = "Else";
    EXPECT_EQ(std::string(page.RefusalText(::GetDlgItem(page.m_hWnd, IDC_OPTTEST_FIELD_BARE), "Too long.")),
              "Else: Too long.");
    // The reason holds %1 and %2 itself, and they must come out unchanged rather than be filled in
    // with the page or field name.
    EXPECT_EQ(std::string(page.RefusalText(::GetDlgItem(page.m_hWnd, IDC_OPTTEST_FIELD_AMP), "100%1 %2")),
              "Else / Save & Close: 100%1 %2") << "the reason is not a pattern";
}

} // namespace

// Every page of the program, shown in the host, keeps its controls inside
// the page area: nothing is cut off at the right or the bottom.
TEST_F(OptionsDlgTest, EveryPageTemplateOfTheProgramFitsThePageArea)
{
    const UINT templates[] = {IDD_GENERAL_PROP, IDD_CONFIRM_PROP, IDD_START_PROP,     IDD_DELETE_PROP,
                              IDD_WINDOW_PROP,  IDD_MENU_PROP,    IDD_TOOLBAR_PROP,   IDD_STATUSBAR_PROP,
                              IDD_COLLECTOR_PROP, IDD_POPUP_FILTER, IDD_CONTENT_FILTER,
                              IDD_GESTURE_PROP,   IDD_MOUSE_PROP,   IDD_OTHER_PROP};
    // The host is given references to the pages. Holding them by pointer keeps those references
    // valid when the vector grows, and declaring it before the host makes the pages outlive it.
    std::vector<std::unique_ptr<CSAPrefsSubDlg>> pages;
    COptionsDlg host;
    for (UINT nTemplate : templates) {
        pages.push_back(std::make_unique<CSAPrefsSubDlg>(nTemplate));
        // The template number serves as the caption, as the pages need only be told apart here.
        host.AddPage(*pages.back(), std::to_string(nTemplate).c_str());
    }
    script.Then([&] { return host.m_hWnd && ::IsWindowVisible(host.m_hWnd); }, [&] {
        for (int n = 0; n < (int)pages.size(); n++) {
            ASSERT_TRUE(host.ShowPage(n)) << templates[n];
            HWND hPage = pages[n]->m_hWnd;
            // The client area is mapped to screen coordinates, as two points, so that it can be
            // compared with what GetWindowRect returns for each control.
            RECT rcArea;
            ::GetClientRect(hPage, &rcArea);
            ::MapWindowPoints(hPage, nullptr, (POINT*)&rcArea, 2);
            for (HWND h = ::GetWindow(hPage, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
                RECT rc;
                ::GetWindowRect(h, &rc);
                // Touching an edge is allowed: with the area's right edge at 500, a control ending
                // at 500 passes and one ending at 501 fails. Sizes in the message are measured
                // from the area's top left corner.
                EXPECT_TRUE(rc.left >= rcArea.left && rc.top >= rcArea.top && rc.right <= rcArea.right &&
                            rc.bottom <= rcArea.bottom)
                    << "template " << templates[n] << ", control " << ::GetDlgCtrlID(h) << " ("
                    << WindowText(h) << ") reaches " << rc.right - rcArea.left << " x " << rc.bottom - rcArea.top
                    << " in a page area of " << rcArea.right - rcArea.left << " x " << rcArea.bottom - rcArea.top;
            }
        }
        // Cancel closes the dialog without exchanging or checking the pages, whose contents do not
        // matter here.
        CModalScript::Click(host.m_hWnd, IDCANCEL);
    });
    script.Start();
    EXPECT_EQ(host.DoModal(), IDCANCEL);
    script.Stop();
    EXPECT_TRUE(script.Finished());
}
