/*
 * Turns the form fields of a page into name and value entries of a profile section and back. On
 * saving, CollectFormEntries walks the fields, and its entries can pass through SectionToSave to
 * WriteFormSection; on filling, ChooseFormSection names the section, ReadFormSection loads it and
 * FillFormFields sets the fields. Text stays clear in the file only if it would read back
 * unchanged and needs no protection; otherwise IFormSecrets protects it and it is stored as
 * letters behind a marker. Both walks number radio buttons through the same counter, so a saved
 * position finds the same button again.
 */
#include "pages/core/FormFillRules.h"

#include "base/IniProfile.h"

#include <cstring>

namespace {

// Fixed for an installation: files written with other keys cannot be read.
const char kValueKey[] = "k7Vq#2Lm";
const char kPasswordKey[] = "Rw9!tZ4p";

// The verifier's bytes: a tag, the rounds (4 bytes, big end first), the
// salt and the digest.
const char kVerifierTag = 'V';
const size_t kSaltBytes = 16;
const size_t kDigestBytes = 32;
// 1 + 4 + 16 + 32 = 53 bytes, stored as 106 letters behind the marker.
const size_t kVerifierBytes = 1 + 4 + kSaltBytes + kDigestBytes;

// The bytes treated as trimmed from either end of a name or value: space, tab to carriage return,
// and 0x1A.
bool IsProfileSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A;
}

std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), (size_t)s.GetLength());
}

CString FromBytes(const std::string& s)
{
    // A NUL would end the text for the profile engine and the page alike.
    return CString(s.data(), (int)strnlen(s.data(), s.size()));
}

// Goes through all bytes even after a difference, so the time taken does not tell how much of the
// start agreed; only unequal lengths return early.
bool ConstantTimeEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); i++)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

const char kFormProtectedMarker[] = "{P}";

// ---- the scrambler

std::string ScrambleBytes(const std::string& src, const char* key8)
{
    std::string out;
    out.reserve(src.size() * 2);
    for (size_t i = 0; i < src.size(); i++) {
        // The key repeats every 8 bytes, so key8 must have at least that many. The result is
        // written high half first as letters 'A' to 'P', which no profile file trims or splits:
        // 0x3F becomes "DP".
        unsigned char d = (unsigned char)src[i] ^ (unsigned char)key8[i % 8];
        out += (char)('A' + (d >> 4));
        out += (char)('A' + (d & 15));
    }
    return out;
}

// The exact inverse of ScrambleBytes. An odd length or a letter outside 'A' to 'P' gives false,
// and out may then hold the bytes decoded so far, so it counts only after true.
bool UnscrambleBytesStrict(const std::string& src, const char* key8, std::string& out)
{
    out.clear();
    if (src.size() % 2)
        return false;
    for (size_t k = 0; k < src.size() / 2; k++) {
        char a = src[2 * k], b = src[2 * k + 1];
        if (a < 'A' || a > 'P' || b < 'A' || b > 'P')
            return false;
        out += (char)((((a - 'A') << 4) | (b - 'A')) ^ (unsigned char)key8[k % 8]);
    }
    return true;
}

void ScrambleString(LPCTSTR src, CString& out, LPCSTR key8)
{
    out = ScrambleBytes(src ? src : "", key8).c_str();
}

// The lenient reader: an odd last letter is dropped, a character that is no digit counts as 0, and
// the text ends at the first NUL that comes out.
void UnscrambleString(LPCTSTR src, CString& out, LPCSTR key8)
{
    std::string bytes;
    size_t n = src ? strlen(src) : 0;
    // Written as k + 1 < n because n - 1 would wrap for an empty source.
    for (size_t k = 0; k + 1 < n; k += 2) {
        // 'Q' counts as 16: in the high place the mask below cuts it to 0, in the low place it
        // sets bit 4.
        auto digit = [](char c) { return (c >= 'A' && c <= 'Q') ? c - 'A' : 0; };
        bytes += (char)((((digit(src[k]) << 4) | digit(src[k + 1])) & 0xFF) ^ (unsigned char)key8[(k / 2) % 8]);
    }
    out = FromBytes(bytes);
}

void ScrambleFormValue(LPCTSTR src, CString& out)
{
    ScrambleString(src, out, kValueKey);
}

void UnscrambleFormValue(LPCTSTR src, CString& out)
{
    UnscrambleString(src, out, kValueKey);
}

void ScrambleFormPassword(LPCTSTR src, CString& out)
{
    ScrambleString(src, out, kPasswordKey);
}

// ---- stored values

bool IsProtectedFormValue(const CString& stored)
{
    // The - 1 leaves out the closing NUL that sizeof counts; the readers skip the marker by the
    // same length.
    return strncmp(stored, kFormProtectedMarker, sizeof kFormProtectedMarker - 1) == 0;
}

// Whether a value can stand in the file as it is. One that begins with the marker would be taken
// for protected text, a line break would end its line, and blanks at its ends would be lost.
bool ReadsBackClear(const CString& value)
{
    int n = value.GetLength();
    if (n == 0)
        return true;
    if (IsProtectedFormValue(value) || value.FindOneOf("\r\n") >= 0)
        return false;
    if (IsProfileSpace((unsigned char)value[0]) || IsProfileSpace((unsigned char)value[n - 1]))
        return false;
    // A matching pair of quotes around the value counts as lost on reading, so "x" in quotes is
    // refused; a single quote character alone is no pair and passes.
    return !(n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]);
}

// Protection is used not only on request but also for text that would not read back clear, such as
// " abc" with its leading blank. On false, stored is left as it was and the caller must not write
// it.
bool StoreFormText(IFormSecrets& secrets, const CString& clear, bool bProtect, CString& stored)
{
    if (!bProtect && ReadsBackClear(clear)) {
        stored = clear;
        return true;
    }
    std::string blob;
    if (!secrets.Protect(Bytes(clear), blob) || blob.empty())
        return false;
    stored = (kFormProtectedMarker + ScrambleBytes(blob, kValueKey)).c_str();
    return true;
}

bool ReadFormText(IFormSecrets& secrets, const CString& stored, CString& clear)
{
    if (!IsProtectedFormValue(stored)) {
        clear = stored;
        return true;
    }
    std::string blob, text;
    // Text with a NUL inside is refused, because FromBytes would cut it short without a sign. On
    // each failure clear keeps its old value.
    if (!UnscrambleBytesStrict(stored.GetString() + sizeof kFormProtectedMarker - 1, kValueKey, blob) ||
        blob.empty() || !secrets.Unprotect(blob, text) || text.find('\0') != std::string::npos)
        return false;
    clear = FromBytes(text);
    return true;
}

// Brings a multi-line text onto one profile line. The backslash is doubled as well, so that a
// typed backslash followed by "n" is told apart from a line break on reading.
CString EscapeTextArea(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); i++) {
        char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

CString UnescapeTextArea(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.GetLength()) {
            char d = text[i + 1];
            // Pairs are consumed from left to right, so a doubled backslash before "n" gives one
            // backslash and the letter. An unknown pair such as \d, or a backslash at the very
            // end, stays as it is.
            if (d == '\\' || d == 'r' || d == 'n') {
                out += d == 'r' ? '\r' : d == 'n' ? '\n' : '\\';
                i++;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---- passwords

bool MakeFormPasswordVerifier(IFormSecrets& secrets, const CString& password, CString& stored)
{
    // No password is stored as an empty text, which CheckFormPassword then matches only with an
    // empty typed one.
    if (password.IsEmpty()) {
        stored.Empty();
        return true;
    }
    std::string salt, digest;
    if (!secrets.Random(kSaltBytes, salt) || salt.size() != kSaltBytes ||
        !secrets.DeriveKey(Bytes(password), salt, kFormVerifierRounds, kDigestBytes, digest) ||
        digest.size() != kDigestBytes)
        return false;
    std::string bytes(1, kVerifierTag);
    // The rounds travel with the digest, so a verifier can still be checked after
    // kFormVerifierRounds changes, as long as its count stays within the accepted bounds.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += (char)((kFormVerifierRounds >> shift) & 0xFF);
    bytes += salt + digest;
    stored = (kFormProtectedMarker + ScrambleBytes(bytes, kPasswordKey)).c_str();
    return true;
}

bool CheckFormPassword(IFormSecrets& secrets, const CString& typed, const CString& stored)
{
    // A stored text without the marker holds the scrambled password itself, so the typed one is
    // scrambled the same way and the two are compared.
    if (!IsProtectedFormValue(stored)) {
        CString scrambled;
        ScrambleFormPassword(typed, scrambled);
        return ConstantTimeEqual(Bytes(scrambled), Bytes(stored));
    }
    std::string bytes;
    if (!UnscrambleBytesStrict(stored.GetString() + sizeof kFormProtectedMarker - 1, kPasswordKey, bytes) ||
        bytes.size() != kVerifierBytes || bytes[0] != kVerifierTag)
        return false;
    unsigned long nRounds = 0;
    for (int i = 1; i <= 4; i++)
        nRounds = (nRounds << 8) | (unsigned char)bytes[i];
    // The count comes from the file, so it is bounded before DeriveKey: a damaged value could
    // otherwise ask for hardly any work or for an endless run.
    if (nRounds < kFormVerifierMinRounds || nRounds > kFormVerifierMaxRounds)
        return false;
    // The salt starts after the tag and the four count bytes, the digest at 5 + 16 = 21. The
    // length check above keeps both cuts in range.
    std::string salt = bytes.substr(5, kSaltBytes), digest;
    if (!secrets.DeriveKey(Bytes(typed), salt, nRounds, kDigestBytes, digest))
        return false;
    return ConstantTimeEqual(digest, bytes.substr(5 + kSaltBytes));
}

// ---- keys and values

bool IsReservedFormKey(const CString& name)
{
    // Compared without case, as FindFormEntry does. IsFormKeyName refuses these names, so a page
    // field called so can neither overwrite nor be filled from such a key.
    return name.CompareNoCase("FormFillPwd") == 0 || name.CompareNoCase("FormAutoSubmit") == 0;
}

bool IsFormKeyName(const CString& name)
{
    int n = name.GetLength();
    // The emptiness test must stay first: the tests below read the first and last character.
    if (n == 0 || IsReservedFormKey(name))
        return false;
    // A name the engine would trim, split at '=', take for a section or a
    // comment, or that a line break would end, is not the key it reads back.
    if (name.FindOneOf("=\r\n") >= 0 || name[0] == '[' || name[0] == ';')
        return false;
    return !IsProfileSpace((unsigned char)name[0]) && !IsProfileSpace((unsigned char)name[n - 1]);
}

bool ParseRadioPosition(const CString& value, long& position)
{
    int n = value.GetLength();
    // Ten digits at most keep the sum far inside a long long. The "-1" of a group with no button
    // chosen fails on its sign, so it selects nothing; position is left unchanged on false.
    if (n == 0 || n > 10)
        return false;
    long long v = 0;
    for (int i = 0; i < n; i++) {
        if (value[i] < '0' || value[i] > '9')
            return false;
        v = v * 10 + (value[i] - '0');
    }
    if (v > kMaxRadioPosition)
        return false;
    position = (long)v;
    return true;
}

// Reads leading blanks, one sign and the digits up to the first other character; text without
// digits gives 0.
long FormValueToInt(const CString& value)
{
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool bNeg = false;
    if (*p == '-' || *p == '+')
        bNeg = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Once past the limit v is pinned just above it, and further digits pin it again, so it
        // cannot overflow. "99999999999" ends as 2147483647 and the same with a minus as
        // -2147483648.
        if (v > 0x7FFFFFFFLL)
            v = 0x80000000LL;
    }
    if (bNeg)
        v = -v;
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    return (long)v;
}

bool FormAutoSubmit(const CString& stored, bool bShift, bool bCtrl)
{
    // Shift wins over both the stored setting and Ctrl; Ctrl submits whatever is stored.
    if (bShift)
        return false;
    return bCtrl || stored[0] == '1';
}

// Gives scheme, host and port in lower case with the usual port filled in, so that two addresses
// compare as plain strings: a host under https equals the same host with :443. Empty when there is
// no scheme.
CString UrlOrigin(const CString& url)
{
    int nScheme = url.Find("://");
    if (nScheme <= 0)
        return CString();
    CString scheme = url.Left(nScheme);
    scheme.MakeLower();
    CString rest = url.Mid(nScheme + 3);
    // A backslash ends the host part just as a slash does.
    int nEnd = rest.FindOneOf("/?#\\");
    CString authority = nEnd >= 0 ? rest.Left(nEnd) : rest;
    // The last '@' counts, so user data that itself contains one is dropped whole and never taken
    // for the host.
    int nAt = authority.ReverseFind('@');
    if (nAt >= 0)
        authority = authority.Mid(nAt + 1);
    authority.MakeLower();
    int nColon = authority.ReverseFind(':');
    // A ']' behind the last colon means that the colon belongs to a bracketed IPv6 address: [::1]
    // has no port, [::1]:80 has one.
    if (nColon >= 0 && authority.Find(']', nColon) < 0) {
        CString port = authority.Mid(nColon + 1);
        authority = authority.Left(nColon);
        if (!port.IsEmpty())
            return scheme + "://" + authority + ":" + port;
    }
    // Also reached by a colon with nothing behind it. A scheme not named here keeps an empty port,
    // the same for both sides of a comparison.
    CString port = scheme == "https" ? "443" : scheme == "http" ? "80" : scheme == "ftp" ? "21" : "";
    return scheme + "://" + authority + ":" + port;
}

FormSectionChoice ChooseFormSection(const CString& pageUrl, const std::function<bool(const CString&)>& hasContent,
                                    const std::function<CString(const CString&)>& findSite)
{
    FormSectionChoice choice;
    if (pageUrl.IsEmpty())
        return choice;
    // The order is from the most to the least specific: the page's own section, the one findSite
    // names, then "General". The first with content wins and sections are not mixed.
    if (hasContent(pageUrl)) {
        choice.strSection = pageUrl;
        choice.bPasswords = true;
        return choice;
    }
    CString site = findSite(pageUrl);
    if (!site.IsEmpty() && hasContent(site)) {
        choice.strSection = site;
        CString origin = UrlOrigin(pageUrl);
        // A section found for the site gives up passwords only to a page of the same scheme, host
        // and port. The emptiness test is needed because two addresses without an origin would
        // compare equal.
        choice.bPasswords = !origin.IsEmpty() && origin == UrlOrigin(site);
        return choice;
    }
    if (hasContent("General")) {
        choice.strSection = "General";
        choice.bPasswords = true;
    }
    return choice;
}

// ---- the walks

const FormEntry* FindFormEntry(const std::vector<FormEntry>& entries, const CString& name)
{
    // The first match wins. The pointer leads into the vector and is good only until that is
    // changed.
    for (const FormEntry& e : entries) {
        if (e.strName.CompareNoCase(name) == 0)
            return &e;
    }
    return nullptr;
}

void PutFormEntry(std::vector<FormEntry>& entries, const CString& name, const CString& value)
{
    // Replacing in place keeps one entry per name and the order of first appearance; with repeated
    // field names the last value stands.
    for (FormEntry& e : entries) {
        if (e.strName.CompareNoCase(name) == 0) {
            e.strValue = value;
            return;
        }
    }
    entries.push_back({name, value});
}

namespace {

// A run of radio buttons of one name, other fields between them or not.
class CRadioCounter {
public:
    // The button's position in its group; bStarts when it starts one.
    long Next(const CString& name, bool& bStarts)
    {
        // Only radio buttons reach this counter, so fields of other kinds do not break a run, but
        // a button of another name does: a, a, b, a gives 0, 1, 0, 0.
        bStarts = !m_bAny || name != m_strName;
        if (bStarts) {
            m_bAny = true;
            m_strName = name;
            m_nPosition = 0;
        } else {
            m_nPosition++;
        }
        return m_nPosition;
    }

private:
    // Needed for a first button without a name, which would equal the still empty m_strName and
    // not start a group.
    bool m_bAny = false;
    CString m_strName;
    long m_nPosition = 0;
};

bool IsRadio(IFormField* p)
{
    return p->GetKind() == IFormField::OptionButton && p->GetType() == "radio";
}

} // namespace

FormSaveResult CollectFormEntries(const std::vector<IFormField*>& fields, bool bEncrypt, IFormSecrets& secrets)
{
    FormSaveResult result;
    CRadioCounter radios;
    for (IFormField* p : fields) {
        CString name = p->GetName();
        if (IsRadio(p)) {
            bool bStarts = false;
            // Counted before the name test, as in FillFormFields: a button that is skipped still
            // ends the run before it, and both walks must agree on that.
            long nPosition = radios.Next(name, bStarts);
            if (!IsFormKeyName(name))
                continue;
            CString value;
            if (bStarts) {
                // The first button writes the group's entry and a later checked one replaces it.
                // With the second of three checked, "-1" is written, then "1", and the third is
                // passed over; the group counts once.
                value = p->GetChecked() ? "0" : "-1";
                result.nCount++;
            } else if (p->GetChecked()) {
                value.Format("%ld", nPosition);
            } else {
                continue;
            }
            PutFormEntry(result.entries, name, value);
            continue;
        }
        if (!IsFormKeyName(name))
            continue;
        CString value;
        switch (p->GetKind()) {
        case IFormField::TextInput:
            // A password is protected even without bEncrypt. If protecting fails, the continue
            // moves on to the next field, so the text is left out instead of being written clear.
            if (!StoreFormText(secrets, p->GetValue(), bEncrypt || p->GetType() == "password", value))
                continue;
            break;
        case IFormField::TextArea:
            // Escaped first, so that a text with line breaks can still be stored clear.
            if (!StoreFormText(secrets, EscapeTextArea(p->GetValue()), bEncrypt, value))
                continue;
            break;
        case IFormField::OptionButton:
            value = p->GetChecked() ? "1" : "0";
            break;
        case IFormField::Select:
            value.Format("%ld", p->GetSelectedIndex());
            break;
        }
        PutFormEntry(result.entries, name, value);
        result.nCount++;
    }
    return result;
}

FormFillResult FillFormFields(const std::vector<IFormField*>& fields, const std::vector<FormEntry>& section,
                              bool bPasswords, IFormSecrets& secrets)
{
    FormFillResult result;
    CRadioCounter radios;
    for (size_t i = 0; i < fields.size(); i++) {
        IFormField* p = fields[i];
        CString name = p->GetName();
        bool bRadio = IsRadio(p), bStarts = false;
        long nPosition = bRadio ? radios.Next(name, bStarts) : 0;
        if (!IsFormKeyName(name))
            continue;
        const FormEntry* pEntry = FindFormEntry(section, name);
        // An empty value fills nothing, so the field keeps what the page put there.
        if (!pEntry || pEntry->strValue.IsEmpty())
            continue;
        CString value;
        // An entry that cannot be read is passed over and the remaining fields are still filled.
        if (!ReadFormText(secrets, pEntry->strValue, value) || value.IsEmpty())
            continue;
        bool bChanged = false;
        switch (p->GetKind()) {
        case IFormField::TextInput:
            if (p->GetType() == "password" && !bPasswords)
                continue;
            bChanged = p->SetValue(value);
            break;
        case IFormField::TextArea:
            bChanged = p->SetValue(UnescapeTextArea(value));
            break;
        case IFormField::OptionButton:
            if (bRadio) {
                long nWanted = 0;
                // Only the button at the saved position is set; the others are left alone and not
                // unchecked one by one.
                if (!ParseRadioPosition(value, nWanted) || nWanted != nPosition)
                    continue;
                bChanged = p->SetChecked(true);
            } else {
                // A check box, unlike a radio button, is also cleared when the value is 0.
                bChanged = p->SetChecked(FormValueToInt(value) != 0);
            }
            break;
        case IFormField::Select:
            bChanged = p->SetSelectedIndex(FormValueToInt(value));
            break;
        }
        // Counts only the fields whose setter reported a change; changed holds their indexes into
        // fields, in ascending order.
        if (bChanged) {
            result.nCount++;
            result.changed.push_back(i);
        }
    }
    return result;
}

// ---- the file

std::vector<FormEntry> ParseSectionList(const char* list, size_t cb)
{
    std::vector<FormEntry> entries;
    // The list is a run of NUL-ended lines closed by an empty one. cb bounds the walk as well, so
    // a list without its last NUL is not read past its end.
    for (size_t pos = 0; pos < cb && list[pos];) {
        size_t n = strnlen(list + pos, cb - pos);
        std::string line(list + pos, n);
        pos += n + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Cut at the first '=' only: "a=b=c" gives the name "a" and the value "b=c".
        entries.push_back({CString(line.substr(0, eq).c_str()), CString(line.substr(eq + 1).c_str())});
    }
    return entries;
}

std::vector<FormEntry> ReadFormSection(LPCTSTR file, LPCTSTR section)
{
    // A list that filled the buffer was cut, so the buffer grows until it does not.
    std::vector<char> buffer(8192);
    for (;;) {
        DWORD n = IniGetPrivateProfileSection(section, buffer.data(), (DWORD)buffer.size(), file);
        // A count of the buffer's size less 2 is taken as cut: with 8192 bytes, 8189 is a whole
        // list and 8190 leads to another round.
        if (n + 2 < buffer.size())
            return ParseSectionList(buffer.data(), n);
        // Growth ends at 64 MB; a list that does not fit even then gives no entries instead of a
        // cut set.
        if (buffer.size() >= 0x4000000)
            return {};
        buffer.assign(buffer.size() * 2, '\0');
    }
}

std::vector<FormEntry> FormDialogRows(LPCTSTR file, LPCTSTR section)
{
    std::vector<FormEntry> rows;
    for (FormEntry& e : ReadFormSection(file, section)) {
        // Settings that share the section with the fields are kept out of the rows.
        if (!IsReservedFormKey(e.strName))
            rows.push_back(e);
    }
    return rows;
}

bool WriteFormSection(LPCTSTR file, LPCTSTR section, const std::vector<FormEntry>& entries)
{
    // A line break would end the header early and make the rest a line of its own.
    if (!section || !*section || strpbrk(section, "\r\n"))
        return false;
    // Builds the form ParseSectionList reads, each line ended by a NUL and one more closing the
    // list. Names and values go in unchanged, so they must already have passed IsFormKeyName and
    // StoreFormText.
    std::string strings;
    for (const FormEntry& e : entries) {
        strings += Bytes(e.strName) + '=' + Bytes(e.strValue);
        strings += '\0';
    }
    strings += '\0';
    return IniWritePrivateProfileSection(section, strings.c_str(), file) != FALSE;
}

std::vector<FormEntry> SectionToSave(const std::vector<FormEntry>& old, const std::vector<FormEntry>& saved,
                                     bool bGeneral)
{
    // A page's section is replaced whole, so keys missing from saved disappear. "General" is
    // merged: old a=1, b=2 with saved b=3, c=4 gives a=1, b=3, c=4.
    if (!bGeneral)
        return saved;
    std::vector<FormEntry> merged = old;
    for (const FormEntry& e : saved)
        PutFormEntry(merged, e.strName, e.strValue);
    return merged;
}
