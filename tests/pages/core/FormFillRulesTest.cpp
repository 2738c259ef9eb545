/*
 * Checks how form contents are turned into stored text, kept in an ini section and put back into a
 * page. The small rules come first, as tables of input and expected result: scrambling, sealing,
 * password verifiers, key names and the choice of section. The walk tests then build lists of fake
 * fields, collect them into entries and fill fields from entries. One secrets object serves both
 * directions within a test, so what the save seals the fill can open. The last test joins the
 * whole path with random content: collect, write, read, fill.
 */
#include "pages/core/FormFillRules.h"

#include "app/core/UtilityTestFolder.h"
#include "pages/core/FormFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::unique_ptr<CFakeFormField>>;

// The list owns the field. The returned pointer stays good while the list grows, because the
// vector moves its unique_ptrs and not the fields, so a caller can set the field's state in the
// same statement.
CFakeFormField* Add(Fields& fields, IFormField::Kind kind, const char* name, const char* type)
{
    fields.push_back(std::make_unique<CFakeFormField>(kind, name, type));
    return fields.back().get();
}

// Gives std::string, which gtest compares by content and prints readably. The copy ends at the
// first zero byte, so binary data is compared as std::string from the start instead.
std::string T(const CString& s)
{
    return s.GetString();
}

// ---- the scrambler

TEST(FormScrambler, TwoLettersPerByteAgainstTheKeyAndBack)
{
    // Each byte is xored with the key byte at its position and written high half first, as 'A'
    // plus the four bits: 0x23 becomes "CD". With 0xFF against 0x01 the result is 0xFE, hence
    // "PO".
    struct {
        const char* src;
        const char* key;
        const char* scrambled;
    } const cases[] = {
        {"", "AAAAAAAA", ""},
        {"ab", "AAAAAAAA", "CACD"},                 // 0x61^0x41 = 0x20, 0x62^0x41 = 0x23
        {"A", "AAAAAAAA", "AA"},                    // a byte equal to the key gives 0
        {"\xff", "\x01" "AAAAAAA", "PO"},           // the high nibble is a letter too
        {"aaaaaaaaa", "AAAAAAAB", "CACACACACACACACDCA"},  // the ninth byte uses the key's first again
    };
    for (const auto& c : cases) {
        CString out, back;
        ScrambleString(c.src, out, c.key);
        EXPECT_EQ(T(out), c.scrambled) << c.src;
        UnscrambleString(out, back, c.key);
        EXPECT_EQ(T(back), c.src);
    }
}

// A pair that counts as 0 comes back as the key byte itself, here 'A', because 0 ^ 0x41 = 0x41.
// The lenient reader always yields some text, so it cannot tell damage from data.
TEST(FormScrambler, UnscramblingReadsAnyText)
{
    struct {
        const char* src;
        const char* clear;
    } const cases[] = {
        {"CACDX", "ab"},  // a last letter without partner is ignored
        {"QA", "A"},      // 'Q' is 16, kept to 8 bits: 0x100 -> 0
        {"**", "A"},      // other characters are 0
        {"CA**", "aA"},
    };
    for (const auto& c : cases) {
        CString out;
        UnscrambleString(c.src, out, "AAAAAAAA");
        EXPECT_EQ(T(out), c.clear) << c.src;
    }
    std::string bytes;
    // The strict reader refuses where the lenient one guesses: an odd number of letters, or an
    // even number with a letter beyond 'P'.
    EXPECT_FALSE(UnscrambleBytesStrict("CAQ", "AAAAAAAA", bytes));
    EXPECT_FALSE(UnscrambleBytesStrict("CAQA", "AAAAAAAA", bytes));
    EXPECT_TRUE(UnscrambleBytesStrict("CACD", "AAAAAAAA", bytes));
    EXPECT_EQ(bytes, "ab");
}

TEST(FormScrambler, ValueAndPasswordKeysDifferAndGiveLettersOnly)
{
    CString value, password;
    ScrambleFormValue("ab", value);
    ScrambleFormPassword("ab", password);
    EXPECT_EQ(value.GetLength(), 4);
    // The set starts at 'Q' because four bits reach no further than 'P'; -1 means that none of
    // these characters was found.
    EXPECT_EQ(value.FindOneOf("QRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789{}"), -1);
    // The same clear text must differ between the two, or a scrambled value could stand in for a
    // scrambled password.
    EXPECT_NE(T(value), T(password));
    CString back;
    UnscrambleFormValue(value, back);
    EXPECT_EQ(T(back), "ab");
}

// ---- stored values

TEST(FormValueCodec, ClearWhenItReadsBackElseProtected)
{
    // Text is sealed on request, and also without one when the ini file would not give it back
    // unchanged: blanks at either end, a matching pair of quotes, a line break. Clear text that
    // begins with the marker is sealed as well, since a reader would take it for a sealed value. A
    // lone opening quote is harmless and stays clear.
    struct {
        const char* clear;
        bool bProtect;
        bool bProtected;
    } const cases[] = {
        {"plain text", false, false},
        {"", false, false},
        {"a=b;[c]", false, false},
        {"plain text", true, true},
        {" lead", false, true},
        {"trail\t", false, true},
        {"\"quoted\"", false, true},
        {"'quoted'", false, true},
        {"\"half", false, false},
        {"{P}looks marked", false, true},
        {"two\r\nlines", false, true},
    };
    CFakeFormSecrets secrets;
    for (const auto& c : cases) {
        CString stored, back;
        ASSERT_TRUE(StoreFormText(secrets, c.clear, c.bProtect, stored)) << c.clear;
        EXPECT_EQ(IsProtectedFormValue(stored), c.bProtected) << c.clear;
        if (c.bProtected) {
            // The empty row is not a protected one, so this never searches for an empty string,
            // which find reports at position 0 in any text.
            EXPECT_EQ(T(stored).find(c.clear), std::string::npos);
            // Letters only after the marker: nothing the engine would change.
            EXPECT_EQ(T(stored).find_first_not_of("ABCDEFGHIJKLMNOP", 3), std::string::npos);
        }
        ASSERT_TRUE(ReadFormText(secrets, stored, back));
        EXPECT_EQ(T(back), c.clear);
    }
}

TEST(FormValueCodec, ValuesThatDoNotOpenAreRefused)
{
    CFakeFormSecrets secrets;
    CString stored, clear;
    ASSERT_TRUE(StoreFormText(secrets, "secret", true, stored));
    std::string s = T(stored);
    std::string changed = s;
    // Switching between 'A' and 'B' guarantees a real change that stays inside the letters A to P,
    // so the refusal has to come from the checksum and not from the reading of letters.
    changed[changed.size() - 3] = changed[changed.size() - 3] == 'A' ? 'B' : 'A';
    // In turn: no data after the marker, an odd count, letters beyond 'P', characters that are no
    // capitals, and two well-formed bytes that are too short to be a seal.
    const char* bad[] = {"{P}", "{P}A", "{P}QQQQ", "{P}xyz!", "{P}CACD"};
    for (const char* b : bad)
        EXPECT_FALSE(ReadFormText(secrets, b, clear)) << b;
    EXPECT_FALSE(ReadFormText(secrets, changed.c_str(), clear));
    // Cutting two letters removes one whole byte. The count stays even, so the strict letter
    // reader has no ground to refuse.
    EXPECT_FALSE(ReadFormText(secrets, s.substr(0, s.size() - 2).c_str(), clear));

    // When sealing fails, the store must report it and not fall back to clear text. Plain text
    // that needs no seal is still stored, because it does not depend on the secrets.
    secrets.m_bFail = true;
    EXPECT_FALSE(StoreFormText(secrets, "secret", true, stored));
    EXPECT_TRUE(StoreFormText(secrets, "clear", false, stored));
}

TEST(FormValueCodec, TextAreasKeepBackslashesAndLineBreaks)
{
    // The backslash is doubled so that a typed backslash and 'r' stay apart from a carriage
    // return: the first is stored as three characters, the second as two. Without this, a path
    // such as C:\new would come back with a line break in it.
    struct {
        const char* text;
        const char* stored;
    } const cases[] = {
        {"C:\\new", "C:\\\\new"},
        {"a\r\nb", "a\\r\\nb"},
        {"\\r", "\\\\r"},
        {"end\\", "end\\\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(T(EscapeTextArea(c.text)), c.stored) << c.text;
        EXPECT_EQ(T(UnescapeTextArea(c.stored)), c.text) << c.stored;
    }
    // Text written by others: a lone or unknown escape stays.
    EXPECT_EQ(T(UnescapeTextArea("a\\tb\\")), "a\\tb\\");
}

// ---- passwords

TEST(FormPasswords, VerifierChecksTheRightPasswordOnly)
{
    CFakeFormSecrets secrets;
    CString stored;
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "open sesame", stored));
    EXPECT_TRUE(IsProtectedFormValue(stored));
    EXPECT_EQ(T(stored).find("open"), std::string::npos);
    // Shows that making a verifier goes through DeriveKey with the current count of rounds; the
    // fake records the last count it was given.
    EXPECT_EQ(secrets.m_nLastRounds, kFormVerifierRounds);
    EXPECT_TRUE(CheckFormPassword(secrets, "open sesame", stored));
    EXPECT_FALSE(CheckFormPassword(secrets, "open sesamE", stored));
    EXPECT_FALSE(CheckFormPassword(secrets, "", stored));

    CString other;
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "open sesame", other));
    // Both verifiers hold the same password, but the fake's Random has moved on between the calls,
    // so the salts and with them the texts differ.
    EXPECT_NE(T(stored), T(other));  // salted

    // An empty password is a success that leaves an empty text, not a verifier for "". A caller
    // must therefore handle an empty stored text before asking for a check.
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "", stored));
    EXPECT_TRUE(stored.IsEmpty());

    // A stored text without the marker is taken as the older scrambled form. The shorter "ol" must
    // fail although its scrambled letters are the beginning of the stored ones.
    CString legacy;
    ScrambleFormPassword("old", legacy);
    EXPECT_TRUE(CheckFormPassword(secrets, "old", legacy));
    EXPECT_FALSE(CheckFormPassword(secrets, "ol", legacy));
}

// The verifier's rounds are read from the file: a file must not make the
// check run for ever or against no work at all.
TEST(FormPasswords, RoundsOutsideTheBoundsAreRefused)
{
    CFakeFormSecrets secrets;
    CString stored;
    ASSERT_TRUE(MakeFormPasswordVerifier(secrets, "pw", stored));
    std::string bytes;
    // Unpacks the genuine verifier so that single parts can be replaced. After one leading byte
    // come four bytes of rounds, 16 of salt and 32 of digest, 53 in all.
    ASSERT_TRUE(UnscrambleBytesStrict(T(stored).substr(3), "Rw9!tZ4p", bytes));
    struct {
        unsigned long nRounds;
        bool bChecked;
    } const cases[] = {{kFormVerifierMinRounds - 1, false}, {kFormVerifierMaxRounds + 1, false},
                       {0xFFFFFFFF, false}, {kFormVerifierMinRounds, true}};
    for (const auto& c : cases) {
        std::string b = bytes;
        // The rounds are stored with the most significant byte first: i = 0 writes bits 24 to 31
        // into byte 1, and i = 3 writes the lowest eight bits into byte 4.
        for (int i = 0; i < 4; i++)
            b[1 + i] = (char)(c.nRounds >> (24 - 8 * i));
        // The digest for these rounds, so that only the bounds decide.
        std::string digest;
        // The salt begins at 1 + 4 = 5 and the digest at 5 + 16 = 21. The derivation has to use
        // the same password, salt and length as the check, or the last row could not succeed.
        secrets.DeriveKey("pw", b.substr(5, 16), c.nRounds, 32, digest);
        b = b.substr(0, 21) + digest;
        CString forged = ("{P}" + ScrambleBytes(b, "Rw9!tZ4p")).c_str();
        // Must follow the derivation above, which sets this field too. If it is still 0 after the
        // check, the rounds were refused before any key was derived.
        secrets.m_nLastRounds = 0;
        EXPECT_EQ(CheckFormPassword(secrets, "pw", forged), c.bChecked) << c.nRounds;
        if (!c.bChecked) {
            EXPECT_EQ(secrets.m_nLastRounds, 0u);
        }
    }
    // 40 bytes hold the 21 before the digest and just 19 of its 32, so a cut verifier must be
    // refused and not compared over the part that is there.
    EXPECT_FALSE(CheckFormPassword(secrets, "pw", ("{P}" + ScrambleBytes(bytes.substr(0, 40), "Rw9!tZ4p")).c_str()));
}

// ---- names and values

TEST(FormKeys, NamesThatCannotBeKeysAreRefused)
{
    // A name is refused when the ini file would read it as something else: '=' ends a key, a
    // leading '[' opens a section, ';' starts a comment, and blanks at the ends are lost. The two
    // names the program uses itself are refused in any case of letters. A ']' or a blank inside
    // does no harm.
    struct {
        const char* name;
        bool bKey;
    } const cases[] = {
        {"user", true},       {"a b", true},        {"x]", true},
        {"", false},          {"FormAutoSubmit", false}, {"formfillpwd", false},
        {"a=b", false},       {"[X]", false},       {";comment", false},
        {" lead", false},     {"trail ", false},    {"two\nlines", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFormKeyName(c.name), c.bKey) << c.name;
}

TEST(FormKeys, RadioPositionsAndIntegers)
{
    // Positions are read strictly: digits only, from 0 up to 2147483647, the largest value of a
    // 32-bit long. One more is refused and not wrapped into a negative number or a small one.
    struct {
        const char* value;
        bool bOk;
        long position;
    } const radios[] = {{"0", true, 0}, {"2", true, 2},       {"65536", true, 65536}, {"-1", false, 0},
                        {"1x", false, 0}, {" 1", false, 0},   {"", false, 0},         {"99999999999", false, 0},
                        {"2147483647", true, 2147483647}, {"2147483648", false, 0}};
    for (const auto& c : radios) {
        // Starts at a value no row expects, so a parser that reports success without writing the
        // position is noticed.
        long position = -5;
        EXPECT_EQ(ParseRadioPosition(c.value, position), c.bOk) << c.value;
        if (c.bOk) {
            EXPECT_EQ(position, c.position);
        }
    }
    // This reader is lenient where the one above is strict: it skips leading blanks, stops at the
    // first character that is no digit, gives 0 for no number and holds at the maximum on
    // overflow.
    struct {
        const char* value;
        long n;
    } const ints[] = {{"1", 1}, {"0", 0}, {"-1", -1}, {" 7x", 7}, {"abc", 0}, {"99999999999", 2147483647}};
    for (const auto& c : ints)
        EXPECT_EQ(FormValueToInt(c.value), c.n) << c.value;
}

// Shift outranks Ctrl, and Ctrl outranks the stored value, so "1" with both keys down does not
// submit. With neither key the stored value decides; "10" counts as on, empty text as off.
TEST(FormKeys, ShiftTurnsAutoSubmitOffCtrlTurnsItOn)
{
    struct {
        const char* stored;
        bool bShift, bCtrl, bSubmit;
    } const cases[] = {
        {"1", false, false, true}, {"1", true, false, false}, {"1", true, true, false},
        {"0", false, true, true},  {"", false, true, true},   {"", false, false, false},
        {"10", false, false, true}, {"0", false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormAutoSubmit(c.stored, c.bShift, c.bCtrl), c.bSubmit) << c.stored << c.bShift << c.bCtrl;
}

// ---- section choice

TEST(FormSectionChoice, OwnSiteGeneralOrNothing)
{
    // The page's own section comes first, then what the site search finds, then General. Passwords
    // are allowed from General or from a section whose scheme, host and port match the page:
    // another host, https for http or port 81 for 80 forbids them, while the case of the host and
    // a written-out default port make no difference.
    struct {
        const char* page;
        std::vector<std::string> sections;  // those with content
        const char* site;                   // what the site search finds
        const char* chosen;
        bool bPasswords;
    } const cases[] = {
        {"http://x.y.com/a", {"http://x.y.com/a", "General"}, "http://x.y.com/b", "http://x.y.com/a", true},
        {"http://x.y.com/a", {"http://x.y.com/b", "General"}, "http://x.y.com/b", "http://x.y.com/b", true},
        {"http://x.y.com/a", {"http://z.y.com/b"}, "http://z.y.com/b", "http://z.y.com/b", false},
        {"http://x.y.com/a", {"https://x.y.com/b"}, "https://x.y.com/b", "https://x.y.com/b", false},
        {"http://x.y.com:81/a", {"http://x.y.com/b"}, "http://x.y.com/b", "http://x.y.com/b", false},
        {"http://X.y.com:80/a", {"http://x.y.com/b"}, "http://x.y.com/b", "http://x.y.com/b", true},
        {"http://x.y.com/a", {"General"}, "", "General", true},
        {"http://x.y.com/a", {}, "http://x.y.com/b", "", false},
        {"", {"General"}, "", "", false},
    };
    for (const auto& c : cases) {
        // Says which sections have content. In the row without sections the site search still
        // returns a name, which must not be chosen since nothing is stored under it.
        auto has = [&](const CString& name) {
            for (const std::string& s : c.sections)
                if (name.CompareNoCase(s.c_str()) == 0)
                    return true;
            return false;
        };
        FormSectionChoice choice = ChooseFormSection(c.page, has, [&](const CString&) { return CString(c.site); });
        EXPECT_EQ(T(choice.strSection), c.chosen) << c.page;
        EXPECT_EQ(choice.bPasswords, c.bPasswords) << c.page;
    }
}

// ---- the walks

TEST(FormWalk, EveryKindIsStoredAndFilledBack)
{
    // Both passes must restore the same fields; they differ in whether ordinary text is sealed.
    // The password is sealed in both.
    for (bool bEncrypt : {false, true}) {
        Fields fields;
        Add(fields, IFormField::TextInput, "user", "text")->m_strValue = "alice";
        Add(fields, IFormField::TextInput, "pass", "password")->m_strValue = "s3cret";
        Add(fields, IFormField::TextArea, "note", "textarea")->m_strValue = "C:\\new\r\nline";
        Add(fields, IFormField::OptionButton, "agree", "checkbox")->m_bChecked = true;
        Add(fields, IFormField::OptionButton, "news", "checkbox");
        Add(fields, IFormField::Select, "city", "select-one")->m_nIndex = 2;
        Add(fields, IFormField::TextInput, "empty", "text");
        CFakeFormSecrets secrets;
        FormSaveResult saved = CollectFormEntries(FieldPointers(fields), bEncrypt, secrets);
        // The empty text field counts here as well: the save keeps an entry for it with an empty
        // value.
        EXPECT_EQ(saved.nCount, 7);
        ASSERT_EQ(saved.entries.size(), 7u);
        EXPECT_EQ(IsProtectedFormValue(FindFormEntry(saved.entries, "user")->strValue), bEncrypt);
        EXPECT_EQ(T(FindFormEntry(saved.entries, "user")->strValue) == "alice", !bEncrypt);
        EXPECT_TRUE(IsProtectedFormValue(FindFormEntry(saved.entries, "pass")->strValue));
        // Without encryption the note stays clear in spite of its line break, because the break is
        // escaped first and the codec then sees a single line.
        EXPECT_EQ(IsProtectedFormValue(FindFormEntry(saved.entries, "note")->strValue), bEncrypt);
        EXPECT_EQ(T(FindFormEntry(saved.entries, "agree")->strValue), "1");
        EXPECT_EQ(T(FindFormEntry(saved.entries, "news")->strValue), "0");
        EXPECT_EQ(T(FindFormEntry(saved.entries, "city")->strValue), "2");
        if (!bEncrypt) {
            EXPECT_EQ(T(FindFormEntry(saved.entries, "note")->strValue), "C:\\\\new\\r\\nline");
        }

        Fields blank;
        // Spelled in capitals on purpose: entries are matched to fields without regard to case.
        Add(blank, IFormField::TextInput, "USER", "text");
        Add(blank, IFormField::TextInput, "pass", "password");
        Add(blank, IFormField::TextArea, "note", "textarea");
        Add(blank, IFormField::OptionButton, "agree", "checkbox");
        // Ticked beforehand, so the test sees that a stored "0" really clears a box and is not
        // passed over as if nothing were stored.
        Add(blank, IFormField::OptionButton, "news", "checkbox")->m_bChecked = true;
        Add(blank, IFormField::Select, "city", "select-one");
        Add(blank, IFormField::TextInput, "empty", "text")->m_strValue = "page's own";
        FormFillResult filled = FillFormFields(FieldPointers(blank), saved.entries, true, secrets);
        // Six of seven, because an empty stored value does not wipe what the page put in the
        // field. Index 6 is missing from the changed list for the same reason.
        EXPECT_EQ(filled.nCount, 6);
        EXPECT_EQ(T(blank[0]->m_strValue), "alice");
        EXPECT_EQ(T(blank[1]->m_strValue), "s3cret");
        EXPECT_EQ(T(blank[2]->m_strValue), "C:\\new\r\nline");
        EXPECT_TRUE(blank[3]->m_bChecked);
        EXPECT_FALSE(blank[4]->m_bChecked);
        EXPECT_EQ(blank[5]->m_nIndex, 2);
        EXPECT_EQ(T(blank[6]->m_strValue), "page's own");
        EXPECT_EQ(filled.changed, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    }
}

// A group is stored as one entry under its name, with the position of the checked button among the
// buttons of that name, from 0. The size buttons are fields 0, 2 and 3, so checking field 2 gives
// "1"; a group with nothing checked gives "-1".
TEST(FormWalk, RadioGroupsCountTheirButtonsInOrder)
{
    Fields fields;
    Add(fields, IFormField::OptionButton, "size", "radio");
    Add(fields, IFormField::TextInput, "between", "text");  // does not part the group
    Add(fields, IFormField::OptionButton, "size", "radio")->m_bChecked = true;
    Add(fields, IFormField::OptionButton, "size", "radio");
    Add(fields, IFormField::OptionButton, "color", "radio");
    Add(fields, IFormField::OptionButton, "color", "radio");
    CFakeFormSecrets secrets;
    FormSaveResult saved = CollectFormEntries(FieldPointers(fields), false, secrets);
    EXPECT_EQ(T(FindFormEntry(saved.entries, "size")->strValue), "1");
    EXPECT_EQ(T(FindFormEntry(saved.entries, "color")->strValue), "-1");
    EXPECT_EQ(saved.nCount, 2 + 1);  // two groups and the text field

    for (auto& f : fields)
        f->m_bChecked = false;
    // The colour group was stored as "-1", which is no position, so the fill must neither clear
    // this choice nor report it.
    fields[5]->m_bChecked = true;  // the page's own choice in the second group
    FormFillResult filled = FillFormFields(FieldPointers(fields), saved.entries, true, secrets);
    EXPECT_FALSE(fields[0]->m_bChecked);
    EXPECT_TRUE(fields[2]->m_bChecked);
    EXPECT_FALSE(fields[3]->m_bChecked);
    EXPECT_TRUE(fields[5]->m_bChecked);
    // The indexes count all fields, not buttons within a group: position 1 of the size group is
    // field 2. The text field between was stored empty and is left out.
    EXPECT_EQ(filled.changed, (std::vector<size_t>{2}));

    // Values no position can have leave the group alone (65536 is no 0).
    for (const char* value : {"65536", "-1", "1x", "+1", "0x1"}) {
        // Counts writes instead of looking at the buttons, since writing the same state again
        // would leave them looking untouched.
        for (auto& f : fields)
            f->m_nSets = 0;
        FillFormFields(FieldPointers(fields), {{"size", value}}, true, secrets);
        EXPECT_EQ(fields[0]->m_nSets + fields[2]->m_nSets + fields[3]->m_nSets, 0) << value;
    }
}

TEST(FormWalk, NamesTheFileKeepsForItselfAreNeitherSavedNorFilled)
{
    Fields fields;
    Add(fields, IFormField::TextInput, "FormAutoSubmit", "text")->m_strValue = "1";
    Add(fields, IFormField::TextInput, "formfillpwd", "text")->m_strValue = "x";
    Add(fields, IFormField::TextInput, "", "text")->m_strValue = "nameless";
    Add(fields, IFormField::TextInput, "a=b", "text")->m_strValue = "v";
    Add(fields, IFormField::TextInput, "[X]", "text")->m_strValue = "v";
    Add(fields, IFormField::TextInput, "ok", "text")->m_strValue = "kept";
    CFakeFormSecrets secrets;
    FormSaveResult saved = CollectFormEntries(FieldPointers(fields), false, secrets);
    ASSERT_EQ(saved.entries.size(), 1u);
    EXPECT_EQ(T(saved.entries[0].strName), "ok");
    EXPECT_EQ(saved.nCount, 1);

    // Built by hand with the reserved names in it, so the fill has to refuse them itself; after a
    // normal save they would not be there to refuse.
    std::vector<FormEntry> section = {{"FormAutoSubmit", "1"}, {"FormFillPwd", "y"}, {"ok", "new"}};
    for (auto& f : fields)
        f->m_strValue = "page";
    FillFormFields(FieldPointers(fields), section, true, secrets);
    EXPECT_EQ(T(fields[0]->m_strValue), "page");
    EXPECT_EQ(T(fields[1]->m_strValue), "page");
    EXPECT_EQ(T(fields[5]->m_strValue), "new");
}

// The fourth argument of the fill says whether passwords may be used. The field's type decides
// what counts as a password, and the remaining fields are filled either way.
TEST(FormWalk, PasswordsOnlyFromTheirOwnOriginAndBadValuesLeftAlone)
{
    CFakeFormSecrets secrets;
    CString pass, note;
    ASSERT_TRUE(StoreFormText(secrets, "pw", true, pass));
    // The note's value carries the marker but cannot be opened. It must leave the field as it is
    // and must not stop the walk before "after".
    std::vector<FormEntry> section = {{"user", "bob"}, {"pass", pass}, {"note", "{P}QQ"}, {"after", "x"}};
    Fields fields;
    Add(fields, IFormField::TextInput, "user", "text");
    Add(fields, IFormField::TextInput, "pass", "password");
    Add(fields, IFormField::TextArea, "note", "textarea")->m_strValue = "mine";
    Add(fields, IFormField::TextInput, "after", "text");
    FormFillResult filled = FillFormFields(FieldPointers(fields), section, false, secrets);
    EXPECT_EQ(T(fields[0]->m_strValue), "bob");
    EXPECT_EQ(fields[1]->m_nSets, 0);
    EXPECT_EQ(T(fields[2]->m_strValue), "mine");
    EXPECT_EQ(T(fields[3]->m_strValue), "x");
    // The fields user and after; the withheld password and the unreadable note are not counted.
    EXPECT_EQ(filled.nCount, 2);
    // The same entry now opens, which shows that the password was held back by the flag and not by
    // a bad value.
    FillFormFields(FieldPointers(fields), section, true, secrets);
    EXPECT_EQ(T(fields[1]->m_strValue), "pw");
}

// Keys in a section do not differ by case, so q and Q cannot both be stored. The later field
// replaces the value and adds no second entry.
TEST(FormWalk, SameNamesShareOneKeyTheLastWins)
{
    Fields fields;
    Add(fields, IFormField::TextInput, "q", "text")->m_strValue = "first";
    Add(fields, IFormField::TextInput, "Q", "text")->m_strValue = "second";
    CFakeFormSecrets secrets;
    FormSaveResult saved = CollectFormEntries(FieldPointers(fields), false, secrets);
    ASSERT_EQ(saved.entries.size(), 1u);
    EXPECT_EQ(T(saved.entries[0].strValue), "second");
}

// ---- the file

class FormFileTest : public UtilityTestFolder {};

TEST_F(FormFileTest, DialogRowsAreTheSectionAsFillReadsIt)
{
    Write("FormData.ini", "[http://a/]\r\nuser=bob\r\nFormFillPwd=x\r\nformautosubmit=1\r\n; note\r\n"
                          "q=\"quoted\"\r\n[General]\r\nlast=no line end");
    std::string file = S("FormData.ini");
    // Two rows remain of the section: the reserved keys are hidden whatever their case, and the
    // comment line is no entry.
    std::vector<FormEntry> rows = FormDialogRows(file.c_str(), "http://a/");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(T(rows[0].strName), "user");
    EXPECT_EQ(T(rows[1].strValue), "\"quoted\"");  // as fill takes it: the list keeps quotes
    // Covers two edges at once: a section is found in any case of letters, and the last line
    // counts although the file ends without a line break.
    rows = FormDialogRows(file.c_str(), "general");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(T(rows[0].strValue), "no line end");
    EXPECT_TRUE(FormDialogRows(S("missing.ini").c_str(), "General").empty());
}

TEST_F(FormFileTest, GeneralKeepsOtherKeysAPageSectionIsReplaced)
{
    std::vector<FormEntry> old = {{"keep", "1"}, {"user", "old"}, {"FormFillPwd", "p"}};
    std::vector<FormEntry> saved = {{"USER", "new"}, {"more", "2"}};
    // With true, the new entries are merged into the old: USER replaces the value of user, more is
    // added, keep and FormFillPwd survive, which makes four. With false the old entries play no
    // part.
    std::vector<FormEntry> general = SectionToSave(old, saved, true);
    ASSERT_EQ(general.size(), 4u);
    EXPECT_EQ(T(FindFormEntry(general, "user")->strValue), "new");
    EXPECT_NE(FindFormEntry(general, "FormFillPwd"), nullptr);
    EXPECT_EQ(SectionToSave(old, saved, false).size(), 2u);

    Write("FormData.ini", "[General]\r\nkeep=1\r\n[http://a/]\r\nold=1\r\nFormFillPwd=p\r\n");
    std::string file = S("FormData.ini");
    // Writing replaces the whole section, so old and FormFillPwd disappear from it, while the
    // neighbouring General section must keep its key.
    ASSERT_TRUE(WriteFormSection(file.c_str(), "http://a/", saved));
    std::vector<FormEntry> back = ReadFormSection(file.c_str(), "http://a/");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(T(back[1].strName), "more");
    EXPECT_EQ(ReadFormSection(file.c_str(), "General").size(), 1u);
    // A section name the engine would not read back is refused whole.
    EXPECT_FALSE(WriteFormSection(file.c_str(), "a\r\n[General]", saved));
    // One key as before: the line break in the refused name would have opened a second General
    // section with the saved entries under it.
    EXPECT_EQ(ReadFormSection(file.c_str(), "General").size(), 1u);
}

// Whatever a page holds, what a save writes a fill gives back, or the save
// left it out.
TEST_F(FormFileTest, WhatSaveWritesFillReadsBack)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // number names the same data on the next run.
    std::mt19937 rng(20261216);
    // Mainly characters with a meaning in the ini format, in the escapes or in the marker, so
    // short strings hit the special cases often.
    const std::string alphabet = "ab =;[]\"'\\\r\n\t{}P#";
    auto text = [&](size_t maxLen) {
        std::string s;
        // The length runs from 0 to maxLen inclusive, so empty names and values occur too.
        size_t n = rng() % (maxLen + 1);
        for (size_t i = 0; i < n; i++)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::string file = S("FormData.ini");
    CFakeFormSecrets secrets;
    for (int round = 0; round < 200; round++) {
        Fields fields;
        for (int i = 0; i < 6; i++) {
            std::string name = text(4);
            IFormField::Kind kind = (IFormField::Kind)(rng() % 4);
            const char* type = kind == IFormField::TextInput ? (rng() % 2 ? "password" : "text")
                               : kind == IFormField::OptionButton ? (rng() % 2 ? "radio" : "checkbox")
                               : kind == IFormField::TextArea ? "textarea" : "select-one";
            CFakeFormField* p = Add(fields, kind, name.c_str(), type);
            p->m_strValue = text(8).c_str();
            p->m_bChecked = rng() % 2;
            // Gives -1 to 3, which includes a list with nothing selected.
            p->m_nIndex = (long)(rng() % 5) - 1;
        }
        FormSaveResult saved = CollectFormEntries(FieldPointers(fields), rng() % 2, secrets);
        ASSERT_TRUE(WriteFormSection(file.c_str(), "http://page/", saved.entries)) << round;
        std::vector<FormEntry> back = ReadFormSection(file.c_str(), "http://page/");
        // Sizes first: an entry that was lost, or split in two by its own text, would shift the
        // comparison by position below.
        ASSERT_EQ(back.size(), saved.entries.size()) << round;
        for (size_t i = 0; i < back.size(); i++) {
            EXPECT_EQ(T(back[i].strName), T(saved.entries[i].strName)) << round;
            EXPECT_EQ(T(back[i].strValue), T(saved.entries[i].strValue)) << round;
        }
        // Each saved field whose name no later field reuses comes back.
        for (size_t i = 0; i < fields.size(); i++) {
            CFakeFormField* p = fields[i].get();
            const FormEntry* e = FindFormEntry(back, p->m_strName);
            // Skipped are fields whose name was refused, radio buttons, whose stored position
            // means nothing to a single copy, and empty values, which a fill leaves alone.
            if (!e || p->m_strType == "radio" || e->strValue.IsEmpty())
                continue;
            bool bReused = false;
            // Compared without case, as the entries are. With a shared key the stored value may
            // come from another field, so this field's own state proves nothing.
            for (size_t j = 0; j < fields.size(); j++)
                bReused |= j != i && fields[j]->m_strName.CompareNoCase(p->m_strName) == 0;
            if (bReused)
                continue;
            // A new field with the same kind, name and type but none of the content, so text that
            // turns up in it must have come from the file.
            CFakeFormField copy(p->m_kind, p->m_strName, p->m_strType);
            std::vector<IFormField*> one = {&copy};
            FillFormFields(one, back, true, secrets);
            switch (p->m_kind) {
            case IFormField::TextInput:
            case IFormField::TextArea:
                EXPECT_EQ(T(copy.m_strValue), T(p->m_strValue)) << round;
                break;
            case IFormField::OptionButton:
                EXPECT_EQ(copy.m_bChecked, p->m_bChecked) << round;
                break;
            case IFormField::Select:
                EXPECT_EQ(copy.m_nIndex, p->m_nIndex) << round;
                break;
            }
        }
    }
}

} // namespace
