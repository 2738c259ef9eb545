// Stand-ins for the form tests: fields with plain members and secrets that
// seal a value with a checksum (no secrecy, but a changed blob fails).
#pragma once

#include "pages/core/FormFillRules.h"

#include <memory>
#include <string>
#include <vector>

// State sits in public members, so a test can set what the page holds without going through the
// setters; m_nSets then counts just the writes made by the code under test.
class CFakeFormField : public IFormField {
public:
    CFakeFormField(Kind kind, const char* name, const char* type) : m_kind(kind), m_strName(name), m_strType(type) {}

    Kind GetKind() override { return m_kind; }
    CString GetName() override { return m_strName; }
    CString GetType() override { return m_strType; }
    CString GetValue() override { return m_strValue; }
    bool SetValue(const CString& value) override
    {
        m_strValue = value;
        m_nSets++;
        return true;
    }
    bool GetChecked() override { return m_bChecked; }
    bool SetChecked(bool bChecked) override
    {
        m_bChecked = bChecked;
        m_nSets++;
        return true;
    }
    long GetSelectedIndex() override { return m_nIndex; }
    bool SetSelectedIndex(long index) override
    {
        m_nIndex = index;
        m_nSets++;
        return true;
    }

    Kind m_kind;
    CString m_strName, m_strType, m_strValue;
    bool m_bChecked = false;
    long m_nIndex = -1;
    // Goes up on a write of an equal value too, so zero proves that a field was left alone, not
    // merely that it looks the same.
    int m_nSets = 0;
};

class CFakeFormSecrets : public IFormSecrets {
public:
    bool m_bFail = false;

    bool Protect(const std::string& clear, std::string& blob) override
    {
        if (m_bFail)
            return false;
        blob = "SEAL";
        // The sum depends on the order of the bytes as well as their values, modulo 256. Clear
        // text "a" gives 'a' ^ 0x33 = 0x52 and 90 * 31 + 97 = 2887, which keeps 0x47, so the blob
        // is "SEAL", 0x52, 0x47.
        unsigned char sum = 0x5A;
        for (char c : clear) {
            blob += (char)(c ^ 0x33);
            sum = (unsigned char)(sum * 31 + (unsigned char)c);
        }
        blob += (char)sum;
        return true;
    }
    bool Unprotect(const std::string& blob, std::string& clear) override
    {
        if (blob.size() < 5 || blob.compare(0, 4, "SEAL") != 0)
            return false;
        clear.clear();
        unsigned char sum = 0x5A;
        for (size_t i = 4; i + 1 < blob.size(); i++) {
            char c = (char)(blob[i] ^ 0x33);
            clear += c;
            sum = (unsigned char)(sum * 31 + (unsigned char)c);
        }
        // By now clear holds the decoded text even if the sum is wrong, so a caller must go by the
        // result.
        return (unsigned char)blob.back() == sum;
    }
    bool Random(size_t cb, std::string& out) override
    {
        out.clear();
        // The counter runs on between calls, so two salts from one object differ: the first 16
        // bytes start at 37, the next 16 at 17 * 37 = 629, kept as 117.
        for (size_t i = 0; i < cb; i++)
            out += (char)(m_nNext++ * 37);
        return true;
    }
    bool DeriveKey(const std::string& password, const std::string& salt, unsigned long nRounds, size_t cbKey,
                   std::string& key) override
    {
        m_nLastRounds = nRounds;
        unsigned long long h = 1469598103934665603ULL ^ nRounds;
        // The separator byte keeps password "ab" with salt "c" apart from "a" with "bc".
        for (char c : password + '\x01' + salt)
            h = (h ^ (unsigned char)c) * 1099511628211ULL;
        key.clear();
        for (size_t i = 0; i < cbKey; i++) {
            h = (h ^ i) * 1099511628211ULL;
            key += (char)(h >> 56);
        }
        return true;
    }

    unsigned long m_nLastRounds = 0;

private:
    int m_nNext = 1;
};

// The pointers are borrowed: the list must outlive them. Order is kept, so positions in a fill's
// result index the list as well.
inline std::vector<IFormField*> FieldPointers(const std::vector<std::unique_ptr<CFakeFormField>>& fields)
{
    std::vector<IFormField*> out;
    for (const auto& p : fields)
        out.push_back(p.get());
    return out;
}
