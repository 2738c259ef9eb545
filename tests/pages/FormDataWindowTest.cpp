// Form filling on pages of the built-in engine: the save and fill commands
// with FormData.ini read back, a hostile page, fill passwords and automatic
// submission, the form data dialog driven by its controls, and Clean.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "pages/FormSecrets.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/core/FormFillRules.h"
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

// Sets both keys on every call, down or up, so a call with false, false releases whatever an
// earlier one held. The other keys keep their state.
void SetKeys(bool ctrl, bool shift)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

std::string T(const CString& s)
{
    return s.GetString();
}

std::string ListText(HWND hList, int nRow, int nCol)
{
    // Starts as an empty string, so a cell that cannot be read gives "". Longer texts are cut to
    // fit the buffer.
    char text[1024] = "";
    ListView_GetItemText(hList, nRow, nCol, text, sizeof text);
    return text;
}

std::vector<std::string> ListRows(HWND hList)
{
    std::vector<std::string> rows;
    int n = ListView_GetItemCount(hList);
    for (int i = 0; i < n; i++)
        rows.push_back(ListText(hList, i, 0));
    return rows;
}

void SelectRow(HWND hList, int nRow)
{
    // Row -1 addresses all rows, so the old selection is cleared before the new row is chosen. The
    // list tells its parent of the change during the call, so the dialog has reacted by the time
    // this returns.
    ListView_SetItemState(hList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(hList, nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int SelectedRow(HWND hList)
{
    // Gives -1 when no row is selected.
    return ListView_GetNextItem(hList, -1, LVNI_SELECTED);
}

// Each test works on a FormData.ini in its own temporary folder. The program's path is redirected
// in SetUp and put back in TearDown, before the base class cleans up.
class FormDataWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvform", m_folder));
        m_strFile = (m_folder + "\\FormData.ini").c_str();
        m_strOldFile = theApp.m_strFormDataFile;
        theApp.m_strFormDataFile = m_strFile;
        // The encryption setting and the main password belong to the main frame and would
        // otherwise carry over; a main password left behind would put a prompt in front of the
        // form data dialog.
        m_pMain->m_bEncryptStringItem = FALSE;
        m_pMain->m_strFormMainPwd.Empty();
        SetKeys(false, false);
    }
    void TearDown() override
    {
        // Releases the keys even when a test stopped at an assertion while Shift was held.
        SetKeys(false, false);
        // In the Windows profile functions, three null arguments stand for dropping the cached
        // copy of the file. It is done before the file is deleted.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_strFile);
        ::DeleteFileA(m_strFile);
        ::RemoveDirectoryA(m_folder.c_str());
        theApp.m_strFormDataFile = m_strOldFile;
        PageTestSuite::TearDown();
    }

    CChildFrame* Open(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        bool bLoaded = pFrame && WaitLoaded(pFrame->m_pView, url);
        EXPECT_TRUE(bLoaded) << path;
        // Drops the texts of the load itself, so that LastStatus speaks only of the commands that
        // follow.
        m_pMain->m_pageCalls.clear();
        return bLoaded ? pFrame : nullptr;
    }
    bool Reload(CChildFrame* pFrame, const char* path)
    {
        std::string url = Url(path);
        // Goes by way of another page. The frame already shows the wanted address, so waiting for
        // it directly could succeed before the page had been loaded again and its fields reset.
        pFrame->m_pView->Navigate(Url("/forms/done.html").c_str(), 0, nullptr, nullptr, nullptr, 0, FALSE);
        if (!WaitLoaded(pFrame->m_pView, Url("/forms/done.html")))
            return false;
        pFrame->m_pView->Navigate(url.c_str(), 0, nullptr, nullptr, nullptr, 0, FALSE);
        bool bLoaded = WaitLoaded(pFrame->m_pView, url);
        m_pMain->m_pageCalls.clear();
        return bLoaded;
    }
    static PagePtr<IPageFormElement> Field(CChildFrame* pFrame, const char* name, int nth = 0)
    {
        PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
        PagePtr<IPageElementCollection> pAll = pDoc ? pDoc->GetAll() : nullptr;
        for (long i = 0; pAll && i < pAll->GetLength(); i++) {
            PagePtr<IPageElement> p = pAll->Item(i);
            PagePtr<IPageFormElement> pControl = p ? p->GetFormElement() : nullptr;
            // nth is counted down only when the name matches, because the conditions are tested
            // from left to right. With nth 1, the first match lowers it to 0 and the second is
            // returned.
            if (pControl && pControl->GetName() == name && nth-- == 0)
                return pControl;
        }
        ADD_FAILURE() << "no field " << name;
        return std::make_shared<CNoField>();
    }
    // The command is handled before this returns. If it opens a dialog, the call lasts until the
    // dialog closes, so the script that answers it must be started first.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    std::string LastStatus() const
    {
        // Searches from the newest call backwards and does not clear the record: an older text is
        // found again if the last command reported nothing.
        for (auto it = m_pMain->m_pageCalls.rbegin(); it != m_pMain->m_pageCalls.rend(); ++it) {
            if (it->compare(0, 7, "Status ") == 0)
                return it->substr(7);
        }
        return "";
    }
    std::string Value(const char* section, const char* key) const
    {
        std::string value;
        IniReadString(section, key, value, m_strFile);
        return value;
    }
    // Reads the raw bytes and not the parsed values, so a test can look for a clear password
    // anywhere in the file and compare the file before and after.
    std::string FileText() const
    {
        std::ifstream in(m_strFile.GetString(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& text)
    {
        // The file is about to be written without the profile functions, so their cached copy is
        // dropped first; otherwise later reads could answer from the old contents.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_strFile);
        std::ofstream out(m_strFile.GetString(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Answers the password prompt owned by owner() with this text (NULL:
    // Cancel), then, with pMessage, the message that follows with OK, its
    // text going to *pMessage.
    static void AnswerPassword(CModalScript& script, std::function<HWND()> owner, const char* password,
                               std::string* pMessage)
    {
        // The steps run after this function has returned, so they capture by value. pMessage must
        // point to a string that outlives the script. The owner is a function because a dialog's
        // handle may not exist yet when the steps are added.
        script.Then([=] {
            HWND hBox = CModalScript::FindOwnedBox(owner());
            // The password prompt is told from a plain message box by its password field; the step
            // below looks for a box without one.
            return hBox && ::GetDlgItem(hBox, IDC_PASSWORD) != nullptr;
        },
                    [=] {
                        HWND hBox = CModalScript::FindOwnedBox(owner());
                        if (!password) {
                            CModalScript::Click(hBox, IDCANCEL);
                            return;
                        }
                        ::SetDlgItemTextA(hBox, IDC_PASSWORD, password);
                        CModalScript::Click(hBox, IDOK);
                    });
        if (pMessage) {
            script.Then([=] {
                HWND hBox = CModalScript::FindOwnedBox(owner());
                return hBox && ::GetDlgItem(hBox, IDC_PASSWORD) == nullptr;
            },
                        [=] {
                            HWND hBox = CModalScript::FindOwnedBox(owner());
                            *pMessage = CModalScript::ItemText(hBox, 0xFFFF);
                            CModalScript::Click(hBox, IDOK);
                        });
        }
    }
    std::function<HWND()> MainOwner() const
    {
        // Copies the handle, so the returned function does not depend on the fixture object.
        HWND hMain = m_pMain->GetSafeHwnd();
        return [hMain] { return hMain; };
    }

    // A stand-in so that a missing field fails the test, not the process.
    class CNoField : public IPageFormElement {
    public:
        Kind GetKind() override { return TextInput; }
        CString GetName() override { return ""; }
        CString GetType() override { return ""; }
        CString GetValue() override { return ""; }
        HRESULT SetValue(LPCTSTR) override { return E_FAIL; }
        BOOL GetChecked() override { return FALSE; }
        HRESULT SetChecked(BOOL) override { return E_FAIL; }
        long GetSelectedIndex() override { return -1; }
        HRESULT SetSelectedIndex(long) override { return E_FAIL; }
        PagePtr<IPageForm> GetForm() override { return nullptr; }
    };

    std::string m_folder;
    CString m_strFile, m_strOldFile;
};

TEST_F(FormDataWindowTest, EveryKindIsSavedAndFilledBack)
{
    CChildFrame* pFrame = Open("/forms/kinds.html");
    ASSERT_NE(pFrame, nullptr);
    Field(pFrame, "user")->SetValue("alice");
    Field(pFrame, "pass")->SetValue("s3cret");
    Field(pFrame, "note")->SetValue("C:\\new\r\nline two");
    Field(pFrame, "agree")->SetChecked(TRUE);
    // The second button of the group, index 1; this index is what gets stored.
    Field(pFrame, "size", 1)->SetChecked(TRUE);
    Field(pFrame, "city")->SetSelectedIndex(2);
    Command(ID_TOOLS_FORM_SAVE);
    // Counts names, not controls: user, pass, note, agree, size, color, city and empty make 8,
    // with each radio group counted once.
    EXPECT_EQ(LastStatus(), "Form Data Saved Count: 8");

    std::string section = Url("/forms/kinds.html");
    EXPECT_EQ(Value(section.c_str(), "user"), "alice");
    // The prefix {P} marks a value stored in protected form. A password gets it even though the
    // setting for text is off.
    EXPECT_EQ(Value(section.c_str(), "pass").compare(0, 3, "{P}"), 0);
    EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
    // The backslash is doubled and the line break is written as \r\n in letters, so a text of
    // several lines stays on one line of the file.
    EXPECT_EQ(Value(section.c_str(), "note"), "C:\\\\new\\r\\nline two");
    EXPECT_EQ(Value(section.c_str(), "agree"), "1");
    EXPECT_EQ(Value(section.c_str(), "size"), "1");
    // -1 stands for a group in which no button was checked.
    EXPECT_EQ(Value(section.c_str(), "color"), "-1");
    EXPECT_EQ(Value(section.c_str(), "city"), "2");

    ASSERT_TRUE(Reload(pFrame, "/forms/kinds.html"));
    // Gives the page a state of its own where the saved data has none: a checked button against
    // -1, and a text against an empty value.
    Field(pFrame, "color", 1)->SetChecked(TRUE);
    Field(pFrame, "empty")->SetValue("page's own");
    Command(ID_TOOLS_FORM_FILL);
    // Two of the 8 saved entries are not filled: color, stored as -1, and empty, stored without
    // text. What the page has in them stays, as checked below.
    EXPECT_EQ(LastStatus(), "Form Data Filled Count:6");
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "alice");
    EXPECT_EQ(Text(Field(pFrame, "pass")->GetValue()), "s3cret");
    EXPECT_EQ(Text(Field(pFrame, "note")->GetValue()), "C:\\new\r\nline two");
    EXPECT_TRUE(Field(pFrame, "agree")->GetChecked());
    EXPECT_FALSE(Field(pFrame, "size", 0)->GetChecked());
    EXPECT_TRUE(Field(pFrame, "size", 1)->GetChecked());
    EXPECT_TRUE(Field(pFrame, "color", 1)->GetChecked());
    EXPECT_EQ(Field(pFrame, "city")->GetSelectedIndex(), 2);
    EXPECT_EQ(Text(Field(pFrame, "empty")->GetValue()), "page's own");

    // With the setting on, text is stored protected; it fills back the same.
    m_pMain->m_bEncryptStringItem = TRUE;
    Command(ID_TOOLS_FORM_SAVE_GENERAL);
    EXPECT_EQ(Value("General", "user").compare(0, 3, "{P}"), 0);
    // Only text is protected; the state of a check box stays readable.
    EXPECT_EQ(Value("General", "agree"), "1");
    m_pMain->m_bEncryptStringItem = FALSE;
    ASSERT_TRUE(Reload(pFrame, "/forms/kinds.html"));
    // A null key removes the whole section. With the page's own data gone, the fill can only come
    // from General, where the protected value is read back as clear text.
    IniWritePrivateProfileString(section.c_str(), nullptr, nullptr, m_strFile);
    Command(ID_TOOLS_FORM_FILL);
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "alice");
}

TEST_F(FormDataWindowTest, AHostilePageHarmsNoOtherSection)
{
    // Two sections that the page has no claim to, General and another address. They must hold the
    // same entries after the save.
    WriteFile("[General]\r\ng=1\r\n[http://other/]\r\nFormFillPwd=\r\nk=v\r\n");
    CChildFrame* pFrame = Open("/forms/hostile.html");
    ASSERT_NE(pFrame, nullptr);
    std::string section = Url("/forms/hostile.html");
    IniWritePrivateProfileString(section.c_str(), "FormAutoSubmit", "0", m_strFile);
    Command(ID_TOOLS_FORM_SAVE);
    // Only the field "ok" is accepted. The field named FormAutoSubmit is not saved, since its name
    // is also that of a setting in the section.
    EXPECT_EQ(LastStatus(), "Form Data Saved Count: 1");
    std::vector<FormEntry> own = ReadFormSection(m_strFile, section.c_str());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(T(own[0].strName), "ok");
    EXPECT_EQ(ReadFormSection(m_strFile, "General").size(), 1u);
    EXPECT_EQ(Value("General", "g"), "1");
    // Both lines are still there, the empty FormFillPwd among them.
    EXPECT_EQ(ReadFormSection(m_strFile, "http://other/").size(), 2u);

    // Filling puts the value back and reads none of the section's own keys.
    Field(pFrame, "ok")->SetValue("changed");
    Field(pFrame, "FormAutoSubmit")->SetValue("page");
    IniWritePrivateProfileString(section.c_str(), "FormAutoSubmit", "1", m_strFile);
    SetKeys(false, true);  // no submission
    Command(ID_TOOLS_FORM_FILL);
    // Released right after the command, because the key state holds for the whole thread and would
    // change later commands.
    SetKeys(false, false);
    // The saved text looks like a section header followed by an entry. It comes back as one value,
    // and General still had g=1 after the save.
    EXPECT_EQ(Text(Field(pFrame, "ok")->GetValue()), "[General]\r\ng=0");
    // The section now holds FormAutoSubmit=1, but the page's field of that name keeps its text:
    // settings are not filled into pages.
    EXPECT_EQ(Text(Field(pFrame, "FormAutoSubmit")->GetValue()), "page");
}

TEST_F(FormDataWindowTest, AFillPasswordGuardsTheFillAndAutoSubmitSends)
{
    CChildFrame* pFrame = Open("/forms/login.html");
    ASSERT_NE(pFrame, nullptr);
    Field(pFrame, "user")->SetValue("bob");
    Field(pFrame, "pass")->SetValue("pw");
    Command(ID_TOOLS_FORM_SAVE);
    std::string section = Url("/forms/login.html");
    CString verifier;
    // The file gets a verifier made from the password, not the password itself. It is written
    // after the save, so the saved entries are already in the section.
    ASSERT_TRUE(MakeFormPasswordVerifier(GetFormSecrets(), "fill", verifier));
    IniWritePrivateProfileString(section.c_str(), "FormFillPwd", verifier, m_strFile);
    IniWritePrivateProfileString(section.c_str(), "FormAutoSubmit", "1", m_strFile);
    ASSERT_TRUE(Reload(pFrame, "/forms/login.html"));

    std::string message;
    {
        CModalScript script;
        AnswerPassword(script, MainOwner(), "wrong", &message);
        script.Start();
        Command(ID_TOOLS_FORM_FILL);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    }
    EXPECT_EQ(message, "Password is incorrect.");
    // A wrong password must leave the field as the reload left it, and the same holds for Cancel
    // below.
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "");
    {
        CModalScript script;
        AnswerPassword(script, MainOwner(), nullptr, nullptr);
        script.Start();
        Command(ID_TOOLS_FORM_FILL);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "");

    s_server->ClearRequests();
    {
        CModalScript script;
        // Third try, with the right password: the fill goes through, and FormAutoSubmit=1 then
        // sends the form without a further command.
        AnswerPassword(script, MainOwner(), "fill", nullptr);
        script.Start();
        Command(ID_TOOLS_FORM_FILL);
        EXPECT_TRUE(script.Finished());
    }
    std::string done = Url("/forms/done.html?user=bob&pass=pw");
    // The submission is a navigation that goes on after the command returns, so the address is
    // waited for. Its query shows that both fields were filled before the form was sent.
    EXPECT_TRUE(PumpUntil([&] { return Text(pFrame->m_pView->m_strUrl) == done; }))
        << Text(pFrame->m_pView->m_strUrl);
}

TEST_F(FormDataWindowTest, TheDialogShowsEditsAndDeletesByItsControls)
{
    CString secret;
    ASSERT_TRUE(StoreFormText(GetFormSecrets(), "hidden", true, secret));
    // The second section's name ends in "]", so its header closes with two of them, and the last
    // line of the file has no line end. Both must be read correctly.
    WriteFile("[General]\r\ng=1\r\n[http://a/x]]\r\nuser=bob\r\nsecret=" + T(secret) +
              "\r\nFormAutoSubmit=1\r\n[http://b/]\r\nlast=no line end");
    HWND hDlg = nullptr;
    // Returns the handle at the time of the call; it is still null while the script is being put
    // together.
    auto dlg = [&] { return hDlg; };
    auto list = [&](int id) { return ::GetDlgItem(hDlg, id); };
    auto inputUp = [&] {
        HWND hBox = CModalScript::FindOwnedBox(hDlg);
        return hBox && ::GetDlgItem(hBox, IDC_INPUT_TEXT) != nullptr;
    };
    // Adds three steps: choose the row and press Edit, answer the input box, then wait until the
    // box is gone. A null text accepts what is shown. The parameters are captured by value because
    // the steps run after this lambda has returned.
    auto edit = [&](CModalScript& script, int nRow, const char* text, std::string* pShown) {
        script.Then([&, nRow] {
            SelectRow(list(IDC_FORM_ITEM_LIST), nRow);
            CModalScript::Click(hDlg, IDC_FORM_EDIT_DATA);
        });
        script.Then(inputUp, [&, text, pShown] {
            HWND hBox = CModalScript::FindOwnedBox(hDlg);
            if (pShown)
                *pShown = CModalScript::ItemText(hBox, IDC_INPUT_TEXT);
            if (text)
                ::SetDlgItemTextA(hBox, IDC_INPUT_TEXT, text);
            CModalScript::Click(hBox, IDOK);
        });
        script.Then([&] { return !inputUp(); }, [] {});
    };
    std::vector<std::string> forms, items, lastItems, afterDelete;
    std::string before, shown, message;
    bool bChecked = false, bUnchanged = false;
    int nSelected = -2;
    {
        CModalScript script;
        script.Then([&] { return (hDlg = CModalScript::FindOwnedBox(m_pMain->GetSafeHwnd())) != nullptr; },
                    [&] {
                        forms = ListRows(list(IDC_FORM_URL_LIST));
                        SelectRow(list(IDC_FORM_URL_LIST), 2);
                        lastItems = ListRows(list(IDC_FORM_ITEM_LIST));
                        SelectRow(list(IDC_FORM_URL_LIST), 1);
                        items = ListRows(list(IDC_FORM_ITEM_LIST));
                        bChecked = ::IsDlgButtonChecked(hDlg, IDC_FORM_AUTO_SUBMIT) == BST_CHECKED;
                        before = FileText();
                    });
        edit(script, 1, nullptr, &shown);  // OK on the text as shown
        // Pressing OK without a change must not write anything; the file is compared byte by byte
        // with the copy taken before.
        script.Then([&] { bUnchanged = FileText() == before; });
        edit(script, 1, "plain now", nullptr);
        edit(script, 0, "carol", nullptr);
        script.Then([&] {
            ::CheckDlgButton(hDlg, IDC_FORM_AUTO_SUBMIT, BST_UNCHECKED);
            // Setting the mark with CheckDlgButton does not notify the dialog; the click makes it
            // take over the new state.
            CModalScript::Click(hDlg, IDC_FORM_AUTO_SUBMIT);
            CModalScript::Click(hDlg, IDC_FORM_FILL_PASSWORD);
        });
        AnswerPassword(script, dlg, "fp", nullptr);
        // Waits until the first prompt has closed. Otherwise the next answer could go to the wrong
        // prompt, as both have the same owner and the same field.
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) == nullptr; },
                    [&] { CModalScript::Click(hDlg, IDC_FORM_MAIN_PASSWORD); });
        AnswerPassword(script, dlg, "main", nullptr);
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) == nullptr; },
                    [&] {
                        // The last row goes; the new last row is chosen.
                        SelectRow(list(IDC_FORM_URL_LIST), 2);
                        CModalScript::Click(hDlg, IDC_FORM_DELETE);
                    });
        script.Then([&] {
            afterDelete = ListRows(list(IDC_FORM_URL_LIST));
            nSelected = SelectedRow(list(IDC_FORM_URL_LIST));
            CModalScript::Click(hDlg, IDC_FORM_DELETE_ALL);
        });
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) != nullptr; },
                    [&] {
                        HWND hBox = CModalScript::FindOwnedBox(hDlg);
                        message = CModalScript::ItemText(hBox, 0xFFFF);
                        // Answers No, so the remaining sections must survive; General is checked
                        // below.
                        CModalScript::Click(hBox, IDNO);
                    });
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) == nullptr; },
                    [&] {
                        ::CheckDlgButton(hDlg, IDC_FORM_ENCRYPT, BST_CHECKED);
                        // The encryption mark is set and the dialog then cancelled, which must
                        // discard the setting.
                        CModalScript::Click(hDlg, IDCANCEL);
                    });
        script.Start();
        // Returns only when the dialog has closed, so all the steps above run during this call.
        Command(ID_TOOLS_FORM_SET_DATA);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    }
    EXPECT_EQ(forms, (std::vector<std::string>{"General", "http://a/x]", "http://b/"}));
    EXPECT_EQ(lastItems, (std::vector<std::string>{"last"}));
    // The setting FormAutoSubmit is in the section but is not listed as an item; the check box
    // shows it instead.
    EXPECT_EQ(items, (std::vector<std::string>{"user", "secret"}));
    EXPECT_TRUE(bChecked);
    // The input box shows the protected text as stored, never the clear "hidden".
    EXPECT_EQ(shown, T(secret));
    EXPECT_TRUE(bUnchanged);
    std::string replaced = Value("http://a/x]", "secret");
    // The new text is stored protected although the setting is off, because the value it replaced
    // was protected. "user" was plain and stays plain.
    EXPECT_EQ(replaced.compare(0, 3, "{P}"), 0);
    CString clear;
    EXPECT_TRUE(ReadFormText(GetFormSecrets(), replaced.c_str(), clear));
    EXPECT_EQ(T(clear), "plain now");
    EXPECT_EQ(Value("http://a/x]", "user"), "carol");
    EXPECT_EQ(Value("http://a/x]", "FormAutoSubmit"), "0");
    std::string fillPwd = Value("http://a/x]", "FormFillPwd");
    EXPECT_TRUE(CheckFormPassword(GetFormSecrets(), "fp", fillPwd.c_str()));
    // The main password is held as a verifier in the main frame, while the fill password is kept
    // in the form's own section.
    EXPECT_TRUE(CheckFormPassword(GetFormSecrets(), "main", m_pMain->m_strFormMainPwd));
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"General", "http://a/x]"}));
    // Three rows became two, so the new last row has index 1.
    EXPECT_EQ(nSelected, 1);
    EXPECT_TRUE(ReadFormSection(m_strFile, "http://b/").empty());
    EXPECT_EQ(message, "Do you really want to delete all saved form data?");
    EXPECT_EQ(Value("General", "g"), "1");
    EXPECT_FALSE(m_pMain->m_bEncryptStringItem) << "Cancel keeps the setting";

    // The main password now guards the dialog: a wrong one keeps it shut.
    {
        CModalScript script;
        AnswerPassword(script, MainOwner(), "wrong", &message);
        script.Start();
        Command(ID_TOOLS_FORM_SET_DATA);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    }
    EXPECT_EQ(message, "Password is incorrect.");

    // The right one opens it; an empty main password clears it; Encrypt
    // takes effect on OK only when changed.
    {
        CModalScript script;
        AnswerPassword(script, MainOwner(), "main", nullptr);
        script.Then([&] {
            hDlg = CModalScript::FindOwnedBox(m_pMain->GetSafeHwnd());
            // The prompt and the dialog both belong to the main window. The list control
            // identifies the dialog, so the step cannot act on a prompt that is still closing.
            return hDlg && ::GetDlgItem(hDlg, IDC_FORM_URL_LIST) != nullptr;
        },
                    [&] { CModalScript::Click(hDlg, IDC_FORM_MAIN_PASSWORD); });
        // An empty new password removes the main password, which is checked after the dialog has
        // closed.
        AnswerPassword(script, dlg, "", nullptr);
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) == nullptr; },
                    [&] {
                        ::CheckDlgButton(hDlg, IDC_FORM_ENCRYPT, BST_CHECKED);
                        CModalScript::Click(hDlg, IDOK);
                    });
        script.Start();
        Command(ID_TOOLS_FORM_SET_DATA);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    }
    EXPECT_TRUE(m_pMain->m_strFormMainPwd.IsEmpty());
    EXPECT_TRUE(m_pMain->m_bEncryptStringItem);
}

TEST_F(FormDataWindowTest, DeleteAllAndCleanLeaveNothingToFill)
{
    CChildFrame* pFrame = Open("/forms/login.html");
    ASSERT_NE(pFrame, nullptr);
    Field(pFrame, "user")->SetValue("bob");
    // Saved twice, under the page's address and under General, so a fill would still find data if
    // either section survived.
    Command(ID_TOOLS_FORM_SAVE);
    Command(ID_TOOLS_FORM_SAVE_GENERAL);
    HWND hDlg = nullptr;
    std::vector<std::string> rows;
    {
        CModalScript script;
        script.Then([&] { return (hDlg = CModalScript::FindOwnedBox(m_pMain->GetSafeHwnd())) != nullptr; },
                    [&] { CModalScript::Click(hDlg, IDC_FORM_DELETE_ALL); });
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) != nullptr; },
                    [&] { CModalScript::Click(CModalScript::FindOwnedBox(hDlg), IDYES); });
        script.Then([&] { return CModalScript::FindOwnedBox(hDlg) == nullptr; },
                    [&] {
                        rows = ListRows(::GetDlgItem(hDlg, IDC_FORM_URL_LIST));
                        CModalScript::Click(hDlg, IDOK);
                    });
        script.Start();
        Command(ID_TOOLS_FORM_SET_DATA);
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
    }
    EXPECT_TRUE(rows.empty());
    // Waited for, so the file may disappear shortly after the dialog has closed.
    EXPECT_TRUE(PumpUntil([&] { return ::GetFileAttributesA(m_strFile) == INVALID_FILE_ATTRIBUTES; }));
    ASSERT_TRUE(Reload(pFrame, "/forms/login.html"));
    Command(ID_TOOLS_FORM_FILL);
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "");
    // With nothing to fill, no status text is given at all, not even a count of 0.
    EXPECT_EQ(LastStatus(), "");

    // Clean itself, after a save: the engine's copy goes with the file.
    Field(pFrame, "user")->SetValue("bob");
    Command(ID_TOOLS_FORM_SAVE);
    // Makes sure that the save created the file again, so its absence after Clean means something.
    ASSERT_NE(::GetFileAttributesA(m_strFile), INVALID_FILE_ATTRIBUTES);
    Command(ID_TOOLS_CLEAN_FORM_DATA);
    EXPECT_EQ(::GetFileAttributesA(m_strFile), INVALID_FILE_ATTRIBUTES);
    // Emptied first, because the field still holds "bob". If a copy of the data had outlived the
    // file, the fill would put "bob" back.
    Field(pFrame, "user")->SetValue("");
    Command(ID_TOOLS_FORM_FILL);
    EXPECT_EQ(Text(Field(pFrame, "user")->GetValue()), "");
}

} // namespace
