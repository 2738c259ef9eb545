// Dialog data exchange: every DDX_ kind both ways, and what a failed field
// does (the prompt through the application, the focus, the result).
#include "win/DataExchange.h"
#include "win/Dialog.h"
#include "win/WinApp.h"

#include "framework/win/DialogTestRes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Loads a dialog's bound values into its controls, saves them back and compares, then feeds in bad
// text to see how a save fails. UpdateData runs CDdxDialog::DoDataExchange in either direction
// between the controls and the Values member v, and the prompt of a failed field reaches
// CRecordingApp, which stores it for the test to count and read. The fixture's dialog is modeless,
// so tests call UpdateData directly; the last test runs a second, modal dialog. Cases in a loop
// share one dialog, so each reloads its values before it changes a control.
struct Prompt {
    std::string text;
    UINT nType;
    UINT nIDPrompt;
};

// Records every message box instead of showing it; the user "presses" OK.
class CRecordingApp : public CWinApp {
public:
    CRecordingApp() : CWinApp("KorvaloDdxTest") {}
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override
    {
        prompts.push_back({lpszPrompt, nType, nIDPrompt});
        return IDOK;
    }
    std::vector<Prompt> prompts;
};

// The tests fill this by position, so a member added, removed or moved here shifts the meaning of
// the initializer lists below, and ExpectValues needs the same change.
struct Values {
    CString text;
    int nInt;
    UINT nUInt;
    int nRange;  // 1..5
    CString shortText;  // at most 5 characters
    int check;
    int check3;
    // Zero-based position of the checked button in its group, -1 when none is checked:
    // IDC_DDX_RADIO3 gives 2.
    int radio;
    int other;
    CString dropDown;
    CString dropList;
    int index;
    int slider;
};

// Tests rely on the positions 0, 1 and 2. With Smaller before Small, a search that took the first
// item beginning with Small would land on 0 instead of 1, so an exact match can be told from a
// prefix match.
const char* const kItems[] = {"Smaller", "Small", "abcdef"};

class CDdxDialog : public CDialog {
public:
    CDdxDialog() : CDialog(IDD_TEST_DDX, nullptr) {}
    Values v = {"", 0, 0, 1, "", 0, 0, -1, -1, "", "", -1, 0};
    CWnd m_editText;
    std::function<void(CDdxDialog&)> onInit;
    std::function<void(CDdxDialog&)> onProbe;

    BOOL OnInitDialog() override
    {
        for (const char* item : kItems) {
            SendDlgItemMessageA(m_hWnd, IDC_DDX_DROPDOWN, CB_ADDSTRING, 0, (LPARAM)item);
            SendDlgItemMessageA(m_hWnd, IDC_DDX_DROPLIST, CB_ADDSTRING, 0, (LPARAM)item);
            SendDlgItemMessageA(m_hWnd, IDC_DDX_INDEX, CB_ADDSTRING, 0, (LPARAM)item);
        }
        SendDlgItemMessageA(m_hWnd, IDC_DDX_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        CDialog::OnInitDialog();
        if (onInit) {
            SetTimer(1, 5000);  // ends a modal loop that a fault would leave running
            onInit(*this);
        }
        return TRUE;
    }

    // Posted behind another message, it runs onProbe once that one has been handled, since a
    // thread's posted messages come out in order.
    static constexpr UINT WM_PROBE = WM_APP + 7;

protected:
    // One list serves both directions, and its order matters. A DDV_ call is given no control id,
    // so it must come right after the DDX_ call of its field for a failure to point at the right
    // control: 6 in the range edit has to focus IDC_DDX_RANGE. The slider is last, which lets a
    // test see that a failure further up stops the exchange.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_DDX_TEXT, m_editText);
        DDX_Text(pDX, IDC_DDX_TEXT, v.text);
        DDX_Text(pDX, IDC_DDX_INT, v.nInt);
        DDX_Text(pDX, IDC_DDX_UINT, v.nUInt);
        DDX_Text(pDX, IDC_DDX_RANGE, v.nRange);
        DDV_MinMaxInt(pDX, v.nRange, 1, 5);
        DDX_Text(pDX, IDC_DDX_SHORT, v.shortText);
        DDV_MaxChars(pDX, v.shortText, 5);
        DDX_Check(pDX, IDC_DDX_CHECK, v.check);
        DDX_Check(pDX, IDC_DDX_CHECK3, v.check3);
        DDX_Radio(pDX, IDC_DDX_RADIO1, v.radio);
        DDX_Radio(pDX, IDC_DDX_OTHER1, v.other);
        DDX_CBString(pDX, IDC_DDX_DROPDOWN, v.dropDown);
        DDX_CBString(pDX, IDC_DDX_DROPLIST, v.dropList);
        DDX_CBIndex(pDX, IDC_DDX_INDEX, v.index);
        DDX_Slider(pDX, IDC_DDX_SLIDER, v.slider);
    }
    afx_msg LRESULT OnProbe(WPARAM, LPARAM)
    {
        // Calling an empty std::function throws, and the fixture's dialog has none set.
        if (onProbe)
            onProbe(*this);
        return 0;
    }
    // -2 differs from the IDOK that the modal test expects, so a hung loop ends as a failed
    // comparison.
    afx_msg void OnTimer(UINT_PTR) { EndDialog(-2); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDdxDialog, CDialog)
    ON_MESSAGE(WM_PROBE, OnProbe)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void ExpectValues(const Values& got, const Values& want)
{
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.nInt, want.nInt);
    EXPECT_EQ(got.nUInt, want.nUInt);
    EXPECT_EQ(got.nRange, want.nRange);
    EXPECT_EQ(got.shortText, want.shortText);
    EXPECT_EQ(got.check, want.check);
    EXPECT_EQ(got.check3, want.check3);
    EXPECT_EQ(got.radio, want.radio);
    EXPECT_EQ(got.other, want.other);
    EXPECT_EQ(got.dropDown, want.dropDown);
    EXPECT_EQ(got.dropList, want.dropList);
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.slider, want.slider);
}

// Put in v between load and save. No case uses these values, so a field that the save skips stays
// at 99 or garbage and fails the comparison.
const Values kGarbage = {"garbage", 99, 99, 99, "garbage", 99, 99, 99, 99, "garbage", "garbage", 99, 99};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        ASSERT_TRUE(dlg.Create(IDD_TEST_DDX));
    }
    void TearDown() override { dlg.DestroyWindow(); }

    HWND Item(int nID) { return ::GetDlgItem(dlg, nID); }
    CString Text(int nID)
    {
        CString s;
        dlg.GetDlgItemText(nID, s);
        return s;
    }
    LRESULT Send(int nID, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageA(Item(nID), msg, wParam, lParam);
    }
    // Looks at both groups in the order of the ids below; the expected lists have to follow that
    // order.
    std::vector<int> CheckedRadios()
    {
        std::vector<int> ids;
        for (int id : {IDC_DDX_RADIO1, IDC_DDX_RADIO2, IDC_DDX_RADIO3, IDC_DDX_OTHER1, IDC_DDX_OTHER2})
            if (Send(id, BM_GETCHECK) == BST_CHECKED)
                ids.push_back(id);
        return ids;
    }

    CRecordingApp app;
    CDdxDialog dlg;
};

TEST_F(DataExchangeTest, LoadThenSaveGivesEveryValueBack)
{
    struct Case {
        Values v;
        std::vector<int> radios;  // the buttons a user sees checked
        int nDropListSel;
    };
    // The cases run on one dialog, so each load must also undo the one before. The first leaves
    // RADIO3 and OTHER1 checked; the second, with radio -1 and other 1, must end with OTHER2
    // alone. The last loads SMALL into the drop-down, which must come back in capitals and not as
    // the item Small.
    const Case cases[] = {
        {{"hello", -42, 4294967295u, 3, "abc", 1, 2, 2, 0, "Small", "Small", 2, 70}, {IDC_DDX_RADIO3, IDC_DDX_OTHER1}, 1},
        {{"", 0, 0, 5, "", 0, 0, -1, 1, "typed, not listed", "", -1, 0}, {IDC_DDX_OTHER2}, -1},
        // "abc" begins an item: a drop-down still shows what was typed.
        {{"a b", INT_MIN, 7, 1, "abcde", 1, 1, 0, -1, "abc", "Smaller", 0, 100}, {IDC_DDX_RADIO1}, 0},
        {{"x", INT_MAX, 1, 2, "12345", 0, 1, 1, 1, "SMALL", "abcdef", 1, 1}, {IDC_DDX_RADIO2, IDC_DDX_OTHER2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << (LPCTSTR)c.v.text);
        dlg.v = c.v;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(Text(IDC_DDX_TEXT), c.v.text);
        EXPECT_EQ(Send(IDC_DDX_CHECK3, BM_GETCHECK), c.v.check3);
        EXPECT_EQ(CheckedRadios(), c.radios);
        EXPECT_EQ(Text(IDC_DDX_DROPDOWN), c.v.dropDown);
        EXPECT_EQ(Send(IDC_DDX_DROPLIST, CB_GETCURSEL), c.nDropListSel);
        EXPECT_EQ(Send(IDC_DDX_INDEX, CB_GETCURSEL), c.v.index);
        EXPECT_EQ(Send(IDC_DDX_SLIDER, TBM_GETPOS), c.v.slider);

        dlg.v = kGarbage;
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        ExpectValues(dlg.v, c.v);
    }
    EXPECT_TRUE(app.prompts.empty());
    EXPECT_EQ(dlg.m_editText.m_hWnd, Item(IDC_DDX_TEXT)) << "DDX_Control subclassed the edit once";
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(IDC_DDX_TEXT)), &dlg.m_editText);
    EXPECT_EQ(Send(IDC_DDX_SHORT, EM_GETLIMITTEXT), 5) << "DDV_MaxChars limits the edit when loading";
}

TEST_F(DataExchangeTest, WhatTheUserSetInTheControlsComesOut)
{
    dlg.SetDlgItemText(IDC_DDX_TEXT, "typed");
    dlg.SetDlgItemText(IDC_DDX_INT, "  +17\t");
    dlg.SetDlgItemText(IDC_DDX_UINT, " 8 ");
    dlg.SetDlgItemText(IDC_DDX_RANGE, "4");
    dlg.SetDlgItemText(IDC_DDX_SHORT, "abcd");
    Send(IDC_DDX_CHECK, BM_SETCHECK, BST_CHECKED);
    Send(IDC_DDX_CHECK3, BM_SETCHECK, BST_INDETERMINATE);
    // BM_SETCHECK changes just the button it is sent to, unlike a click on an automatic radio
    // button, so the test clears others itself.
    Send(IDC_DDX_RADIO1, BM_SETCHECK, BST_UNCHECKED);
    Send(IDC_DDX_RADIO3, BM_SETCHECK, BST_CHECKED);
    Send(IDC_DDX_OTHER1, BM_SETCHECK, BST_UNCHECKED);
    Send(IDC_DDX_OTHER2, BM_SETCHECK, BST_UNCHECKED);
    dlg.SetDlgItemText(IDC_DDX_DROPDOWN, "free text");
    Send(IDC_DDX_DROPLIST, CB_SETCURSEL, 2);
    Send(IDC_DDX_INDEX, CB_SETCURSEL, 1);
    Send(IDC_DDX_SLIDER, TBM_SETPOS, TRUE, 33);

    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // RADIO3 is third in its group, hence 2; with both buttons of the second group clear, that
    // value is -1; selection 2 in the drop list is abcdef.
    ExpectValues(dlg.v, {"typed", 17, 8, 4, "abcd", 1, 2, 2, -1, "free text", "abcdef", 1, 33});
}

TEST_F(DataExchangeTest, ADropListTakesTheFirstItemAValueBeginsWhenNoneIsEqual)
{
    // Smal equals no item and begins two, so the first, 0, is taken and the save returns Smaller,
    // not the value loaded. The text small equals item 1 apart from case, which beats item 0
    // although that begins with it too. zzz has to clear the selection left at 1 by the case
    // before, and saves as an empty text.
    struct Case {
        const char* value;
        int nSel;
        const char* saved;
    } cases[] = {
        {"Smal", 0, "Smaller"},
        {"small", 1, "Small"},  // equal but for case
        {"zzz", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        dlg.v.dropList = c.value;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(Send(IDC_DDX_DROPLIST, CB_GETCURSEL), c.nSel);
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.v.dropList, c.saved);
    }
}

TEST_F(DataExchangeTest, NumbersParseWithBlanksAndASignAndNothingElse)
{
    // The limits are tested on both sides: 2147483647 passes and 2147483648 fails. The long run of
    // nines does not fit in 64 bits either, so comparing a 64-bit result with the limits would not
    // be enough. For the unsigned field the minus sign itself is refused: -0 fails though its
    // value would fit.
    struct Case {
        int nID;
        const char* text;
        bool bAccepted;
        long long value;
    } cases[] = {
        {IDC_DDX_INT, "0", true, 0},
        {IDC_DDX_INT, " \t-42  ", true, -42},
        {IDC_DDX_INT, "+7", true, 7},
        {IDC_DDX_INT, "007", true, 7},
        {IDC_DDX_INT, "2147483647", true, INT_MAX},
        {IDC_DDX_INT, "-2147483648", true, INT_MIN},
        {IDC_DDX_INT, "2147483648", false, 0},
        {IDC_DDX_INT, "-2147483649", false, 0},
        {IDC_DDX_INT, "99999999999999999999999", false, 0},
        {IDC_DDX_INT, "12abc", false, 0},
        {IDC_DDX_INT, "", false, 0},
        {IDC_DDX_INT, "  ", false, 0},
        {IDC_DDX_INT, "-", false, 0},
        {IDC_DDX_INT, "1 2", false, 0},
        {IDC_DDX_INT, "0x10", false, 0},
        {IDC_DDX_INT, "--1", false, 0},
        {IDC_DDX_UINT, "4294967295", true, 4294967295LL},
        {IDC_DDX_UINT, " +5 ", true, 5},
        {IDC_DDX_UINT, "4294967296", false, 0},
        {IDC_DDX_UINT, "-1", false, 0},
        {IDC_DDX_UINT, "-0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nID << " '" << c.text << "'");
        app.prompts.clear();
        dlg.v = {"", 0, 0, 1, "", 0, 0, -1, -1, "", "", -1, 0};
        // Replaces the bad text the previous case may have left, such as 12abc in the integer
        // edit, so that just the field under test can fail.
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        dlg.SetDlgItemText(c.nID, c.text);
        EXPECT_EQ(dlg.UpdateData(TRUE), c.bAccepted ? TRUE : FALSE);
        if (c.bAccepted) {
            EXPECT_TRUE(app.prompts.empty());
            // Without the casts the two branches would meet as unsigned int, and -42 would turn
            // into 4294967254.
            EXPECT_EQ(c.nID == IDC_DDX_INT ? (long long)dlg.v.nInt : (long long)dlg.v.nUInt, c.value);
        } else {
            ASSERT_EQ(app.prompts.size(), 1u);
            EXPECT_EQ(app.prompts[0].nIDPrompt, c.nID == IDC_DDX_INT ? AFX_IDP_PARSE_INT : AFX_IDP_PARSE_UINT);
        }
    }
}

TEST_F(DataExchangeTest, AFailedFieldPromptsFocusesItAndStopsTheExchange)
{
    struct Case {
        int nID;
        const char* text;
        const char* prompt;
        UINT nIDPrompt;
    } cases[] = {
        {IDC_DDX_INT, "12abc", "Please enter an integer.", AFX_IDP_PARSE_INT},
        {IDC_DDX_UINT, "-3", "Please enter a positive integer.", AFX_IDP_PARSE_UINT},
        // The test resources define this prompt: the string table wins over the built-in text.
        {IDC_DDX_RANGE, "6", "Enter a whole number from 1 to 5.", AFX_IDP_PARSE_INT_RANGE},
        {IDC_DDX_RANGE, "0", "Enter a whole number from 1 to 5.", AFX_IDP_PARSE_INT_RANGE},
        {IDC_DDX_SHORT, "abcdef", "Please enter no more than 5 characters.", AFX_IDP_PARSE_STRING_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app.prompts.clear();
        dlg.v = {"", 0, 0, 1, "", 0, 0, -1, -1, "", "", -1, 0};
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        // Has to follow the load, because DDV_MaxChars sets the limit back to 5 there.
        Send(c.nID, EM_LIMITTEXT, 0);  // a pasted text can be longer than the limit
        dlg.SetDlgItemText(c.nID, c.text);
        dlg.SetDlgItemText(IDC_DDX_TEXT, "not saved");
        // The slider is exchanged after the failing fields: if the exchange went on, v.slider
        // would become 50 instead of staying 0.
        Send(IDC_DDX_SLIDER, TBM_SETPOS, TRUE, 50);
        ::SetFocus(Item(IDC_DDX_TEXT));

        EXPECT_FALSE(dlg.UpdateData(TRUE));
        ASSERT_EQ(app.prompts.size(), 1u);
        EXPECT_EQ(app.prompts[0].text, c.prompt);
        EXPECT_EQ(app.prompts[0].nIDPrompt, c.nIDPrompt);
        EXPECT_TRUE(app.prompts[0].nType & MB_ICONEXCLAMATION);
        // The focus was put on the text edit above, so finding it here shows that the failure
        // moved it.
        EXPECT_EQ(::GetFocus(), Item(c.nID));
        DWORD dwStart = 0;
        DWORD dwEnd = 0;
        Send(c.nID, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
        EXPECT_EQ(dwStart, 0u);
        EXPECT_EQ(dwEnd, (DWORD)strlen(c.text)) << "the whole text is selected";
        EXPECT_EQ(dlg.v.slider, 0) << "fields after the failing one are not saved";
    }
}

// Records the failed fields and rewrites the prompt, as a host naming where
// the field is would.
class CTaggingHook : public CDataExchangeFailHook {
public:
    // Keeps the pointer, so the tag must outlive the hook; the tests pass string literals.
    explicit CTaggingHook(const char* pszTag) : m_pszTag(pszTag) {}
    void OnFieldFailed(CDataExchange* pDX, HWND hWndCtrl, CString& strPrompt) override
    {
        fields.push_back(hWndCtrl);
        saving.push_back(pDX->m_bSaveAndValidate);
        strPrompt = CString(m_pszTag) + strPrompt;
    }
    std::vector<HWND> fields;
    std::vector<BOOL> saving;

private:
    const char* m_pszTag;
};

TEST_F(DataExchangeTest, AFailHookSeesTheFieldAndRewritesThePromptForItsScopeOnly)
{
    CTaggingHook outer("outer: ");
    CTaggingHook inner("inner: ");
    // Makes one failing save: 9 parses as a number but is outside 1..5. ASSERT_TRUE leaves just
    // the lambda, so a failed load would show up below as a missing prompt.
    auto failRange = [&] {
        dlg.v = {"", 0, 0, 1, "", 0, 0, -1, -1, "", "", -1, 0};
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        dlg.SetDlgItemText(IDC_DDX_RANGE, "9");
        EXPECT_FALSE(dlg.UpdateData(TRUE));
    };
    {
        // A scope puts its hook in force until its block ends. The four calls run under outer,
        // inner, outer and no hook, so outer records two failures and inner one.
        CDataExchangeHookScope outerScope(&outer);
        failRange();
        {
            CDataExchangeHookScope innerScope(&inner);
            failRange();
        }
        failRange();
    }
    failRange();

    ASSERT_EQ(app.prompts.size(), 4u);
    EXPECT_EQ(app.prompts[0].text, "outer: Enter a whole number from 1 to 5.");
    EXPECT_EQ(app.prompts[1].text, "inner: Enter a whole number from 1 to 5.") << "only the innermost hook";
    EXPECT_EQ(app.prompts[2].text, "outer: Enter a whole number from 1 to 5.") << "the outer one is back";
    EXPECT_EQ(app.prompts[3].text, "Enter a whole number from 1 to 5.") << "no hook outside the scopes";
    EXPECT_EQ(outer.fields, (std::vector<HWND>{Item(IDC_DDX_RANGE), Item(IDC_DDX_RANGE)}));
    EXPECT_EQ(inner.fields, (std::vector<HWND>{Item(IDC_DDX_RANGE)}));
    EXPECT_EQ(outer.saving, (std::vector<BOOL>{TRUE, TRUE}));
    EXPECT_EQ(::GetFocus(), Item(IDC_DDX_RANGE)) << "the exchange still focuses the field";
}

TEST_F(DataExchangeTest, OkWithABadFieldLeavesAModalDialogOpen)
{
    CDdxDialog modal;
    BOOL bOpenAfterOk = FALSE;
    modal.onInit = [](CDdxDialog& d) {
        d.SetDlgItemText(IDC_DDX_INT, "12abc");
        // Queued in this order, the OK is handled first; its save fails on 12abc, and the probe
        // then finds the box still there, corrects the field and posts a second OK. Had the first
        // OK closed the box, the probe would be lost with its window.
        d.PostMessage(WM_COMMAND, IDOK);
        d.PostMessage(CDdxDialog::WM_PROBE);
    };
    modal.onProbe = [&](CDdxDialog& d) {
        bOpenAfterOk = ::IsWindow(d.m_hWnd);
        d.SetDlgItemText(IDC_DDX_INT, "12");
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_TRUE(bOpenAfterOk);
    ASSERT_EQ(app.prompts.size(), 1u);
    EXPECT_EQ(app.prompts[0].nIDPrompt, (UINT)AFX_IDP_PARSE_INT);
    EXPECT_EQ(modal.v.nInt, 12) << "the second OK saved the field";
}

} // namespace
