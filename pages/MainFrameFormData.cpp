// Form filling: the active page's form fields saved to FormData.ini under
// its address (or "General") and filled back, behind a fill password and
// with automatic submission when the section asks; the form data dialog
// behind the main password; deleting the file.
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "pages/FormDataDlg.h"
#include "pages/FormSecrets.h"
#include "pages/PasswordDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/FormFillRules.h"
#include "res/resource.h"

#include <memory>
#include <vector>

namespace {

// A form control of the page as the walks see it.
class CPageFormField : public IFormField {
public:
    explicit CPageFormField(PagePtr<IPageFormElement> p) : m_p(std::move(p)) {}

    Kind GetKind() override
    {
        switch (m_p->GetKind()) {
        case IPageFormElement::TextInput: return TextInput;
        case IPageFormElement::TextArea: return TextArea;
        case IPageFormElement::OptionButton: return OptionButton;
        // Anything that is not one of the three kinds above is treated as a Select.
        case IPageFormElement::Select: break;
        }
        return Select;
    }
    CString GetName() override { return m_p->GetName(); }
    CString GetType() override { return m_p->GetType(); }
    CString GetValue() override { return m_p->GetValue(); }
    // The walks want a plain yes or no, so the setters turn the HRESULT into a bool.
    bool SetValue(const CString& value) override { return SUCCEEDED(m_p->SetValue(value)); }
    bool GetChecked() override { return m_p->GetChecked() != FALSE; }
    bool SetChecked(bool bChecked) override { return SUCCEEDED(m_p->SetChecked(bChecked ? TRUE : FALSE)); }
    long GetSelectedIndex() override { return m_p->GetSelectedIndex(); }
    bool SetSelectedIndex(long index) override { return SUCCEEDED(m_p->SetSelectedIndex(index)); }

    // Public because OnFillCurrentForm goes through it to reach the form that owns a filled field.
    PagePtr<IPageFormElement> m_p;
};

using PageFields = std::vector<std::unique_ptr<CPageFormField>>;

CPellbrookView* ActiveView(CMainFrame* pMain, CChildFrame** ppFrame = nullptr)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    // The frame is handed out even when it is null, so a caller that asks for it can rely on the
    // variable being set.
    if (ppFrame)
        *ppFrame = pFrame;
    return pFrame ? pFrame->m_pView : nullptr;
}

// The document's form controls in document order.
PageFields CollectPageFields(CPellbrookView* pView)
{
    // Stays empty when the page has no document, so callers need no separate check.
    PageFields fields;
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    PagePtr<IPageElementCollection> pAll = pDoc ? pDoc->GetAll() : nullptr;
    long n = pAll ? pAll->GetLength() : 0;
    for (long i = 0; i < n; i++) {
        PagePtr<IPageElement> pElement = pAll->Item(i);
        // Elements that are not form controls give null here and are left out, so an index in the
        // result is not an index in the document.
        PagePtr<IPageFormElement> pControl = pElement ? pElement->GetFormElement() : nullptr;
        if (pControl)
            fields.push_back(std::make_unique<CPageFormField>(pControl));
    }
    return fields;
}

// Borrowed pointers in the same order as fields: index i means the same control in both. They are
// valid only while fields lives.
std::vector<IFormField*> Pointers(const PageFields& fields)
{
    std::vector<IFormField*> out;
    for (const auto& p : fields)
        out.push_back(p.get());
    return out;
}

CString PageAddress(CPellbrookView* pView)
{
    CString strUrl;
    pView->GetLocationURL(strUrl);
    return strUrl;
}

CString CountText(UINT nID, int nCount)
{
    CString strText, strCount;
    LoadLngString(strText, nID);
    strCount.Format("%d", nCount);
    return strText + strCount;
}

} // namespace

void CMainFrame::OnSaveFormData()
{
    SaveFormData(FALSE);
}

void CMainFrame::OnSaveFormDataGeneral()
{
    SaveFormData(TRUE);
}

void CMainFrame::SaveFormData(BOOL bGeneral)
{
    CPellbrookView* pView = ActiveView(this);
    CString strFile = theApp.m_strFormDataFile;
    if (!pView || strFile.IsEmpty())
        return;
    // The general section is shared by pages; the other is named by the page's full address, and
    // without an address nothing is saved.
    CString strSection = bGeneral ? CString("General") : PageAddress(pView);
    if (strSection.IsEmpty())
        return;
    PageFields fields = CollectPageFields(pView);
    FormSaveResult saved = CollectFormEntries(Pointers(fields), m_bEncryptStringItem != FALSE, GetFormSecrets());
    // A page with nothing to save keeps what was saved for it.
    if (saved.entries.empty())
        return;
    // The section already in the file is read first and passed along with the new entries, because
    // the write below takes the section as a whole.
    std::vector<FormEntry> section =
        SectionToSave(ReadFormSection(strFile, strSection), saved.entries, bGeneral != FALSE);
    if (!WriteFormSection(strFile, strSection, section)) {
        CString strFailed;
        LoadLngString(strFailed, IDS_FORM_SAVE_FAILED);
        SetStatusText(strFailed);
        return;
    }
    SetStatusText(CountText(IDS_FORM_SAVED_COUNT, saved.nCount));
}

// Asks once and compares the answer with strStored. Cancel returns FALSE silently, while a wrong
// password is reported first; either way the caller must stop.
BOOL CMainFrame::AskFormPassword(const CString& strStored)
{
    CPasswordDlg dlg(this);
    dlg.m_bRemember = 0;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    BOOL bRight = CheckFormPassword(GetFormSecrets(), dlg.m_strPassword, strStored);
    // The characters are overwritten while the buffer is still held; Empty alone would release it
    // with the password in it.
    SecureZeroMemory(dlg.m_strPassword.GetBuffer(0), dlg.m_strPassword.GetLength());
    dlg.m_strPassword.Empty();
    if (!bRight)
        LngMessageBox(IDS_PASSWORD_INCORRECT);
    return bRight;
}

void CMainFrame::OnFillCurrentForm()
{
    CChildFrame* pFrame = nullptr;
    CPellbrookView* pView = ActiveView(this, &pFrame);
    CString strFile = theApp.m_strFormDataFile;
    if (!pView || strFile.IsEmpty())
        return;
    CString strUrl = PageAddress(pView);
    // The choice is made from two lookups: whether a named section has content, and which section
    // FindFormDataSectionIn gives for the site root of an address. The result also says whether
    // passwords may be filled.
    FormSectionChoice choice = ChooseFormSection(
        strUrl, [&](const CString& name) { return IniSectionHasContent(name, strFile); },
        [&](const CString& url) { return FindFormDataSectionIn(strFile, GetSiteRootUrl(url)); });
    if (choice.strSection.IsEmpty())
        return;
    std::vector<FormEntry> section = ReadFormSection(strFile, choice.strSection);
    const FormEntry* pPwd = FindFormEntry(section, "FormFillPwd");
    // A section without this entry, or with an empty one, is filled without a prompt.
    if (pPwd && !pPwd->strValue.IsEmpty()) {
        // The window handle is taken before the prompt because it can be tested afterwards even if
        // the frame object has been destroyed. IsWindow must come first in the check below, before
        // pFrame is used.
        HWND hFrame = pFrame->GetSafeHwnd();
        if (!AskFormPassword(pPwd->strValue))
            return;
        // The page may have gone or changed while the prompt was up.
        if (!::IsWindow(hFrame) || GetActiveChildFrame() != pFrame || pFrame->m_pView != pView ||
            PageAddress(pView) != strUrl)
            return;
    }
    const FormEntry* pSubmit = FindFormEntry(section, "FormAutoSubmit");
    // Shift and Ctrl are read at this point, after any prompt has closed, and passed to the rule
    // together with the stored setting.
    bool bSubmit = FormAutoSubmit(pSubmit ? pSubmit->strValue : CString(), ::GetKeyState(VK_SHIFT) < 0,
                                  ::GetKeyState(VK_CONTROL) < 0);

    // Collected only after the prompt, so that the controls belong to the page as it is now.
    PageFields fields = CollectPageFields(pView);
    FormFillResult filled = FillFormFields(Pointers(fields), section, choice.bPasswords, GetFormSecrets());
    if (bSubmit) {
        // The entries of changed are indexes into fields. The first changed control that has a
        // form decides which one is submitted, and the loop ends there: with changed controls in
        // two forms only one is sent. If no field changed, nothing is submitted.
        for (size_t i : filled.changed) {
            if (PagePtr<IPageForm> pForm = fields[i]->m_p->GetForm()) {
                pForm->Submit();
                break;
            }
        }
    }
    if (filled.nCount > 0)
        SetStatusText(CountText(IDS_FORM_FILLED_COUNT, filled.nCount));
}

void CMainFrame::OnSetFormData()
{
    // With no main password set, the dialog opens straight away.
    if (!m_strFormMainPwd.IsEmpty() && !AskFormPassword(m_strFormMainPwd))
        return;
    CFormDataDlg dlg(this);
    dlg.m_bEncrypt = m_bEncryptStringItem;
    // Both sides are reduced to true or false, since a BOOL may hold any nonzero value; 1 and 2
    // must not count as a change. The setting is written only after OK and a real change.
    if (dlg.DoModal() == IDOK && (dlg.m_bEncrypt != FALSE) != (m_bEncryptStringItem != FALSE)) {
        m_bEncryptStringItem = dlg.m_bEncrypt ? TRUE : FALSE;
        WriteSetting(Settings::EncryptStringItem, m_bEncryptStringItem);
    }
}

// Removes the whole file, and with it the fill passwords and submit settings that are kept as
// entries in its sections.
void CMainFrame::OnCleanSavedFormData()
{
    CString strFile = theApp.m_strFormDataFile;
    if (strFile.IsEmpty())
        return;
    // The engine forgets its copy first, or a later read would still find it.
    IniWritePrivateProfileString(nullptr, nullptr, nullptr, strFile);
    ::DeleteFileA(strFile);
}
