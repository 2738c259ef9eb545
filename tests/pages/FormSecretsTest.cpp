// The system's data protection and key derivation behind form values and
// passwords: the stored form, values that do not open left alone while the
// rest fills, and the password verifier.
#include "pages/FormSecrets.h"

#include "pages/core/FormFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string T(const CString& s)
{
    return s.GetString();
}

TEST(FormSecrets, ProtectedValuesOpenOnlyAsSealed)
{
    CSystemFormSecrets secrets;
    CString stored, again, clear;
    ASSERT_TRUE(StoreFormText(secrets, "hunter2", true, stored));
    ASSERT_TRUE(StoreFormText(secrets, "hunter2", true, again));
    EXPECT_TRUE(IsProtectedFormValue(stored));
    EXPECT_EQ(T(stored).find("hunter2"), std::string::npos);
    CString scrambled;
    ScrambleFormValue("hunter2", scrambled);
    EXPECT_EQ(T(stored).find(T(scrambled)), std::string::npos);
    EXPECT_NE(T(stored), T(again));  // a new seal each time
    ASSERT_TRUE(ReadFormText(secrets, stored, clear));
    EXPECT_EQ(T(clear), "hunter2");

    // A value sealed with another extra key, cut, changed near its end, or junk.
    CSystemFormSecrets other("another program");
    CString foreign;
    ASSERT_TRUE(StoreFormText(other, "hunter2", true, foreign));
    std::string s = T(stored);
    std::string cut = s.substr(0, s.size() - 8);
    std::string changed = s;
    size_t at = changed.size() - 6;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    CString good;
    ASSERT_TRUE(StoreFormText(secrets, "second", true, good));
    std::vector<FormEntry> section = {{"foreign", foreign},      {"cut", cut.c_str()}, {"changed", changed.c_str()},
                                      {"junk", "{P}PPPPPPPPPPPP"}, {"user", "alice"},   {"good", good}};
    std::vector<std::unique_ptr<CFakeFormField>> fields;
    for (const FormEntry& e : section) {
        fields.push_back(std::make_unique<CFakeFormField>(IFormField::TextInput, e.strName, "password"));
        fields.back()->m_strValue = "page";
    }
    FormFillResult filled = FillFormFields(FieldPointers(fields), section, true, secrets);
    EXPECT_EQ(filled.changed, (std::vector<size_t>{4, 5}));
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(T(fields[i]->m_strValue), "page") << T(section[i].strName);
    EXPECT_EQ(T(fields[4]->m_strValue), "alice");
    EXPECT_EQ(T(fields[5]->m_strValue), "second");
}

TEST(FormSecrets, PasswordVerifierRightWrongAndEmpty)
{
    CSystemFormSecrets secrets;
    CString stored;
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "open sesame", stored));
    EXPECT_TRUE(IsProtectedFormValue(stored));
    EXPECT_EQ(T(stored).find("open"), std::string::npos);
    EXPECT_TRUE(CheckFormPassword(secrets, "open sesame", stored));
    EXPECT_FALSE(CheckFormPassword(secrets, "open sesam", stored));
    EXPECT_FALSE(CheckFormPassword(secrets, "", stored));
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "", stored));
    EXPECT_TRUE(stored.IsEmpty());

    // The derivation is the standard one (RFC 7914's PBKDF2-HMAC-SHA256 vector).
    std::string key;
    ASSERT_TRUE(secrets.DeriveKey("passwd", "salt", 1, 8, key));
    EXPECT_EQ(key, std::string("\x55\xac\x04\x6e\x56\xe3\x08\x9f", 8));
}

} // namespace
