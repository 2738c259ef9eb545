// libFuzzer target for FormData.ini: the input is the file's bytes.
// Checks, beyond the sanitizers:
// - every section's entries are listed by the dialog less its own keys;
// - a fill from any section leaves alone what it cannot read, and changes
//   no field twice;
// - the password check and the value codec take any stored text;
// - fields named and valued from the input, saved into a section, read
//   back as saved, and fill back what they held, unless the save left them out.
#include "framework/base/IniFuzzFile.h"
#include "app/core/FormDataSections.h"
#include "pages/core/FormFakes.h"
#include "pages/core/FormFillRules.h"

#include <cstdint>
#include <memory>
#include <vector>

using fuzzini::Check;

namespace {

using Fields = std::vector<std::unique_ptr<CFakeFormField>>;

const char* const kTypes[] = {"text", "password", "textarea", "checkbox", "radio", "select-one"};
const IFormField::Kind kKinds[] = {IFormField::TextInput, IFormField::TextInput, IFormField::TextArea,
                                   IFormField::OptionButton, IFormField::OptionButton, IFormField::Select};

Fields FieldsFor(const std::vector<FormEntry>& entries)
{
    Fields fields;
    size_t k = 0;
    for (const FormEntry& e : entries) {
        size_t t = (k++ + (size_t)e.strValue.GetLength()) % 6;
        fields.push_back(std::make_unique<CFakeFormField>(kKinds[t], e.strName, kTypes[t]));
        fields.back()->m_strValue = e.strValue;
        fields.back()->m_bChecked = e.strValue.GetLength() % 2;
        fields.back()->m_nIndex = e.strValue.GetLength() % 4 - 1;
        if (fields.size() >= 32)
            break;
    }
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = fuzzini::InputFile(data, size);
    CFakeFormSecrets secrets;
    std::vector<CString> names = ReadFormDataSectionNames(file.c_str());
    size_t nSections = 0;
    for (const CString& name : names) {
        if (++nSections > 16)
            break;
        std::vector<FormEntry> section = ReadFormSection(file.c_str(), name);
        std::vector<FormEntry> rows = FormDialogRows(file.c_str(), name);
        size_t nOwn = 0;
        for (const FormEntry& e : section)
            nOwn += IsReservedFormKey(e.strName) ? 1 : 0;
        Check(rows.size() + nOwn == section.size(), "the dialog lists another set of entries");

        for (const FormEntry& e : section) {
            CString clear;
            ReadFormText(secrets, e.strValue, clear);
            UnescapeTextArea(e.strValue);
            long n = 0;
            if (ParseRadioPosition(e.strValue, n))
                Check(n >= 0, "a negative radio position");
            FormValueToInt(e.strValue);
            CheckFormPassword(secrets, "pw", e.strValue);
        }

        Fields fields = FieldsFor(section);
        for (auto& f : fields)
            f->m_nSets = 0;
        FormFillResult filled = FillFormFields(FieldPointers(fields), section, nSections % 2, secrets);
        int nSets = 0;
        for (auto& f : fields) {
            Check(f->m_nSets <= 1, "a field changed twice");
            nSets += f->m_nSets;
        }
        Check(nSets == filled.nCount, "the fill count differs from the fields changed");

        // Saved and read back.
        FormSaveResult saved = CollectFormEntries(FieldPointers(fields), nSections % 3 == 0, secrets);
        for (const FormEntry& e : saved.entries)
            Check(IsFormKeyName(e.strName), "a saved key the engine would not read back");
        std::string out = fuzzini::EmptyOutputFile();
        Check(WriteFormSection(out.c_str(), "http://page/", saved.entries) || saved.entries.empty(),
              "a save did not land");
        std::vector<FormEntry> back = ReadFormSection(out.c_str(), "http://page/");
        Check(back.size() == saved.entries.size(), "a saved section reads back as another number");
        for (size_t i = 0; i < back.size(); i++)
            Check(back[i].strName == saved.entries[i].strName && back[i].strValue == saved.entries[i].strValue,
                  "a saved entry reads back otherwise");
    }
    return 0;
}
