// Form filling: what FormData.ini holds for a page's form fields and how it
// goes back into them. The scrambler, the stored form of values (clear or
// protected), the fill and main password verifiers, the key names a field
// may use, the radio-group count, the section a fill reads and the walks of
// saving and filling over fields that the window code (or a test) supplies.
#pragma once

#include "base/CString.h"

#include <functional>
#include <string>
#include <vector>

// ---- the scrambler: two letters 'A'..'P' per byte, XOR an 8-byte key

void ScrambleString(LPCTSTR src, CString& out, LPCSTR key8);
void UnscrambleString(LPCTSTR src, CString& out, LPCSTR key8);
// With the value key.
void ScrambleFormValue(LPCTSTR src, CString& out);
void UnscrambleFormValue(LPCTSTR src, CString& out);
// With the password key.
void ScrambleFormPassword(LPCTSTR src, CString& out);

// The same on bytes (a protected blob holds NULs).
std::string ScrambleBytes(const std::string& src, const char* key8);
// False when src is of odd length or holds a character outside 'A'..'P'.
bool UnscrambleBytesStrict(const std::string& src, const char* key8, std::string& out);

// ---- secrets: the system's data protection and key derivation

class IFormSecrets {
public:
    virtual ~IFormSecrets() = default;
    // Sealed for this user; blob is opaque.
    virtual bool Protect(const std::string& clear, std::string& blob) = 0;
    // False for a blob that was not sealed here or was changed.
    virtual bool Unprotect(const std::string& blob, std::string& clear) = 0;
    virtual bool Random(size_t cb, std::string& out) = 0;
    // PBKDF2-HMAC-SHA256, cbKey bytes.
    virtual bool DeriveKey(const std::string& password, const std::string& salt, unsigned long nRounds,
                           size_t cbKey, std::string& key) = 0;
};

// Every protected value and verifier starts with it; no scrambled text does.
extern const char kFormProtectedMarker[];
bool IsProtectedFormValue(const CString& stored);

// A value the profile engine reads back byte for byte: no blanks at either
// end, no enclosing quotes, no line break, not starting with the marker.
bool ReadsBackClear(const CString& value);

// The stored form of a value: protected when bProtect or when it would not
// read back clear; false when protection failed (nothing may be stored).
bool StoreFormText(IFormSecrets& secrets, const CString& clear, bool bProtect, CString& stored);
// The value behind a stored one: protected values opened, others as they
// are. False when a protected value does not open.
bool ReadFormText(IFormSecrets& secrets, const CString& stored, CString& clear);

// Text areas keep one line: "\" -> "\\", CR -> "\r", LF -> "\n", and back.
CString EscapeTextArea(const CString& text);
CString UnescapeTextArea(const CString& text);

// ---- fill and main passwords

// Rounds of a new verifier, and the bounds a stored one must keep.
const unsigned long kFormVerifierRounds = 100000;
const unsigned long kFormVerifierMinRounds = 1000;
const unsigned long kFormVerifierMaxRounds = 1000000;

// The stored form of a password: empty for an empty one (no password), else
// the marker and a salted verifier. False when it could not be made.
bool MakeFormPasswordVerifier(IFormSecrets& secrets, const CString& password, CString& stored);
// The typed password against a stored one (constant time over the digest).
// A stored value without the marker is the older scrambled form.
bool CheckFormPassword(IFormSecrets& secrets, const CString& typed, const CString& stored);

// ---- keys and values

// A field name that may become a key: not empty, not one of the section's
// own keys (any case), and read back by the profile engine as written.
bool IsFormKeyName(const CString& name);
bool IsReservedFormKey(const CString& name);

// A radio group's stored position: a plain decimal 0..kMaxRadioPosition.
const long kMaxRadioPosition = 0x7FFFFFFF;
bool ParseRadioPosition(const CString& value, long& position);
// A check box's or list's value as an integer, as atoi reads it (no overflow).
long FormValueToInt(const CString& value);

// The section's "FormAutoSubmit" with the keys held: Shift turns it off,
// otherwise Ctrl turns it on.
bool FormAutoSubmit(const CString& stored, bool bShift, bool bCtrl);

// "scheme://host:port" in lower case, the port given or the scheme's own.
CString UrlOrigin(const CString& url);

struct FormSectionChoice {
    CString strSection;       // empty: nothing to fill
    bool bPasswords = false;  // password fields may be filled from it
};
// The page's own section, else that of its site (findSite), else "General";
// each only when hasContent says so.
FormSectionChoice ChooseFormSection(const CString& pageUrl, const std::function<bool(const CString&)>& hasContent,
                                    const std::function<CString(const CString&)>& findSite);

// ---- the walks

class IFormField {
public:
    enum Kind { TextInput, TextArea, OptionButton, Select };
    virtual ~IFormField() = default;
    virtual Kind GetKind() = 0;
    virtual CString GetName() = 0;
    virtual CString GetType() = 0;  // lower case
    virtual CString GetValue() = 0;
    virtual bool SetValue(const CString& value) = 0;
    virtual bool GetChecked() = 0;
    virtual bool SetChecked(bool bChecked) = 0;
    virtual long GetSelectedIndex() = 0;
    virtual bool SetSelectedIndex(long index) = 0;
};

struct FormEntry {
    CString strName;
    CString strValue;
};

struct FormSaveResult {
    std::vector<FormEntry> entries;  // in first-seen order, one per name (any case)
    int nCount = 0;                  // fields and radio groups stored
};
// What a save writes; a field whose value could not be protected is left
// out, and so is one with a name IsFormKeyName refuses.
FormSaveResult CollectFormEntries(const std::vector<IFormField*>& fields, bool bEncrypt, IFormSecrets& secrets);

struct FormFillResult {
    int nCount = 0;
    std::vector<size_t> changed;  // indices of the fields changed, in order
};
// Fills the fields from a section's entries (names without case); a value
// that is missing, empty or does not decode leaves its field alone.
FormFillResult FillFormFields(const std::vector<IFormField*>& fields, const std::vector<FormEntry>& section,
                              bool bPasswords, IFormSecrets& secrets);

// ---- the file

// "key=value" lines of a NUL-separated list as the profile engine gives it.
std::vector<FormEntry> ParseSectionList(const char* list, size_t cb);
// The section as the profile engine reads it; empty when missing.
std::vector<FormEntry> ReadFormSection(LPCTSTR file, LPCTSTR section);
// The rows the form data dialog shows: the section without its own keys.
std::vector<FormEntry> FormDialogRows(LPCTSTR file, LPCTSTR section);
// The entry of that name, any case; NULL when none.
const FormEntry* FindFormEntry(const std::vector<FormEntry>& entries, const CString& name);
// Sets or adds the entry (the first of that name keeps its place).
void PutFormEntry(std::vector<FormEntry>& entries, const CString& name, const CString& value);
// One write of the whole section; FALSE when it did not land.
bool WriteFormSection(LPCTSTR file, LPCTSTR section, const std::vector<FormEntry>& entries);
// The section to write for a save: a page's holds only the new entries,
// "General" keeps the keys the page does not have.
std::vector<FormEntry> SectionToSave(const std::vector<FormEntry>& old, const std::vector<FormEntry>& saved,
                                     bool bGeneral);
