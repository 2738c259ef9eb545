/*
 * Parses registry scripts and compares the operations planned for registering and unregistering
 * with expected text. Plan runs a script through a fresh CRegistryScript and hands back the
 * result, the error and both plans, which Describe has turned into one line per operation. Tables
 * of scripts cover accepted, replaced and refused input; the other tests check what a refusal
 * leaves behind, NUL bytes, size limits and double-byte names. The double-byte fixture changes
 * code page hooks that live outside it and has to reset them after each test.
 */
#include "base/RegistryScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Ops;

// Each kind of operation has its own wording, so a wrong kind, root, name, type or value shows up
// as a text difference. A Dword value A of 1 in key Korvalo under HKCU becomes "set HKCU\Korvalo A
// = d 1".
std::string Describe(const CRegistryOperation& op)
{
    std::string key = std::string(RegRootKeyName(op.root)) + "\\" + op.keyPath;
    // A key's default value has an empty name and is shown as @. A value written as val '' comes
    // out the same, which is why the quoted-names case expects two operations on @ for one key.
    std::string name = op.value.name.empty() ? "@" : op.value.name;
    switch (op.kind) {
    case RegOpKind::CreateKey:
        return "create " + key;
    case RegOpKind::SetValue:
        switch (op.value.type) {
        case RegValueType::String:
            // The text goes between the quotes as it is, without doubling quotes inside it, so the
            // script's 'it''s' is expected as 'it's'.
            return "set " + key + " " + name + " = s '" + op.value.text + "'";
        case RegValueType::Dword:
            return "set " + key + " " + name + " = d " + std::to_string(op.value.number);
        case RegValueType::Binary: {
            std::string hex;
            for (BYTE b : op.value.bytes) {
                char buf[4];
                snprintf(buf, sizeof buf, "%02x", b);
                hex += buf;
            }
            // Empty data leaves hex empty and the line then ends in a blank after the b, which the
            // expected text must keep.
            return "set " + key + " " + name + " = b " + hex;
        }
        }
        break;
    case RegOpKind::DeleteValue:
        return "delete value " + key + " " + name;
    case RegOpKind::DeleteKeyIfEmpty:
        return "delete if empty " + key;
    case RegOpKind::DeleteTree:
        return "delete tree " + key;
    }
    return "?";
}

// Keeps the plan's order and its repeats, so comparing two Ops also checks the sequence of steps.
Ops Describe(const std::vector<CRegistryOperation>& ops)
{
    Ops out;
    for (const CRegistryOperation& op : ops)
        out.push_back(Describe(op));
    return out;
}

// Both texts hold characters that mean something in a script or a key path: backslashes and a
// blank in MODULE, braces in CLSID.
const std::vector<CRegistryReplacement> kReplacements = {
    {"MODULE", "C:\\Program Files\\Korvalo\\Korvalo.exe"},
    {"CLSID", "{11111111-2222-3333-4444-555555555555}"},
};

// Both plans are filled in whether or not ok is true, so a test can check that a refused script
// plans nothing.
struct Planned {
    bool ok;
    CRegistryScriptError error;
    Ops reg, unreg;
};

// A new CRegistryScript for each call keeps one case from affecting the next. A script given as a
// C string ends at its first NUL; a test that needs a NUL inside must pass a std::string built
// with a length.
Planned Plan(const std::string& script, const std::vector<CRegistryReplacement>& repl = kReplacements)
{
    CRegistryScript s;
    Planned p;
    p.ok = s.Parse(script.data(), script.size(), repl, &p.error);
    p.reg = Describe(s.PlanRegister());
    p.unreg = Describe(s.PlanUnregister());
    return p;
}

// On register a key is created, then its values are set, then its children follow, even where the
// script puts a value after a child: AppID comes before ProgID. On unregister the children go
// first, then the key's values, then the key itself if empty. NoRemove keeps the key but still
// drops its values, ForceRemove deletes the whole tree in both directions, before the create when
// registering, and Delete acts on register alone.
TEST(RegistryScript, PlansBothDirections)
{
    struct Case {
        const char* what;
        const char* script;
        Ops reg, unreg;
    } cases[] = {
        {"a class: ProgIDs, a force-removed CLSID key under a kept CLSID",
         "HKCR\n"
         "{\n"
         "    Korvalo.Test.1 = s 'Test Class'\n"
         "    {\n"
         "        CLSID = s '{AB}'\n"
         "    }\n"
         "    NoRemove CLSID\n"
         "    {\n"
         "        ForceRemove {AB} = s 'Test Class'\n"
         "        {\n"
         "            ProgID = s 'Korvalo.Test.1'\n"
         "            LocalServer32 = s '%MODULE%'\n"
         "            val AppID = s '{CD}'\n"
         "        }\n"
         "    }\n"
         "}\n",
         {"create HKCR\\Korvalo.Test.1", "set HKCR\\Korvalo.Test.1 @ = s 'Test Class'",
          "create HKCR\\Korvalo.Test.1\\CLSID", "set HKCR\\Korvalo.Test.1\\CLSID @ = s '{AB}'", "create HKCR\\CLSID",
          "delete tree HKCR\\CLSID\\{AB}", "create HKCR\\CLSID\\{AB}", "set HKCR\\CLSID\\{AB} @ = s 'Test Class'",
          "set HKCR\\CLSID\\{AB} AppID = s '{CD}'", "create HKCR\\CLSID\\{AB}\\ProgID",
          "set HKCR\\CLSID\\{AB}\\ProgID @ = s 'Korvalo.Test.1'", "create HKCR\\CLSID\\{AB}\\LocalServer32",
          "set HKCR\\CLSID\\{AB}\\LocalServer32 @ = s 'C:\\Program Files\\Korvalo\\Korvalo.exe'"},
         {"delete value HKCR\\Korvalo.Test.1\\CLSID @", "delete if empty HKCR\\Korvalo.Test.1\\CLSID",
          "delete value HKCR\\Korvalo.Test.1 @", "delete if empty HKCR\\Korvalo.Test.1",
          "delete tree HKCR\\CLSID\\{AB}"}},
        {"every value goes on unregister, also from kept keys",
         "HKCU { NoRemove Software = s 'kept' { val Run = s 'x' Korvalo { val A = d '1' Sub } } }",
         {"create HKCU\\Software", "set HKCU\\Software @ = s 'kept'", "set HKCU\\Software Run = s 'x'",
          "create HKCU\\Software\\Korvalo", "set HKCU\\Software\\Korvalo A = d 1", "create HKCU\\Software\\Korvalo\\Sub"},
         {"delete if empty HKCU\\Software\\Korvalo\\Sub", "delete value HKCU\\Software\\Korvalo A",
          "delete if empty HKCU\\Software\\Korvalo", "delete value HKCU\\Software @",
          "delete value HKCU\\Software Run"}},
        {"Delete removes on register only; its block is not written",
         "HKCU { NoRemove Software { Delete Old = s 'x' { Inner } Keep } }",
         {"create HKCU\\Software", "delete tree HKCU\\Software\\Old", "create HKCU\\Software\\Keep"},
         {"delete if empty HKCU\\Software\\Keep"}},
        {"a force-removed key inside a plain one, and the children of a force-removed key",
         "HKLM { A { ForceRemove B { C { D } } E } }",
         {"create HKLM\\A", "delete tree HKLM\\A\\B", "create HKLM\\A\\B", "create HKLM\\A\\B\\C",
          "create HKLM\\A\\B\\C\\D", "create HKLM\\A\\E"},
         {"delete tree HKLM\\A\\B", "delete if empty HKLM\\A\\E", "delete if empty HKLM\\A"}},
        {"roots by their long names, keywords and types in any case, several roots",
         "hkey_classes_root { noremove X { val N = S 'v' } }\n"
         "HKEY_CURRENT_USER { FORCEREMOVE Y = D '0x1F' }\n"
         "HKEY_LOCAL_MACHINE { Z }\n"
         "hku { W = B '00fF10' }",
         {"create HKCR\\X", "set HKCR\\X N = s 'v'", "delete tree HKCU\\Y", "create HKCU\\Y", "set HKCU\\Y @ = d 31",
          "create HKLM\\Z", "create HKU\\W", "set HKU\\W @ = b 00ff10"},
         {"delete value HKCR\\X N", "delete tree HKCU\\Y", "delete if empty HKLM\\Z", "delete value HKU\\W @",
          "delete if empty HKU\\W"}},
        {"numbers: decimal, hex, the largest; binary: empty",
         "HKCU { K { val a = d '0' val b = d '4294967295' val c = d '0xFFFFFFFF' val d = d '0x00000000010'"
         " val e = b '' } }",
         {"create HKCU\\K", "set HKCU\\K a = d 0", "set HKCU\\K b = d 4294967295", "set HKCU\\K c = d 4294967295",
          "set HKCU\\K d = d 16", "set HKCU\\K e = b "},
         {"delete value HKCU\\K a", "delete value HKCU\\K b", "delete value HKCU\\K c", "delete value HKCU\\K d",
          "delete value HKCU\\K e", "delete if empty HKCU\\K"}},
        {"quoted names: blanks, '' for a quote, keywords as plain names, a quoted root",
         "'HKCU' { 'My Key' = s 'it''s' { 'val' 'NoRemove' = s '' val 'a b' = s '''' val '' = s 'dflt' } }",
         {"create HKCU\\My Key", "set HKCU\\My Key @ = s 'it's'", "set HKCU\\My Key a b = s '''",
          "set HKCU\\My Key @ = s 'dflt'", "create HKCU\\My Key\\val", "create HKCU\\My Key\\NoRemove",
          "set HKCU\\My Key\\NoRemove @ = s ''"},
         {"delete if empty HKCU\\My Key\\val", "delete value HKCU\\My Key\\NoRemove @",
          "delete if empty HKCU\\My Key\\NoRemove", "delete value HKCU\\My Key @", "delete value HKCU\\My Key a b",
          "delete value HKCU\\My Key @", "delete if empty HKCU\\My Key"}},
        {"the same key twice is planned twice, in script order",
         "HKCU { A { B } A { C } }",
         {"create HKCU\\A", "create HKCU\\A\\B", "create HKCU\\A", "create HKCU\\A\\C"},
         {"delete if empty HKCU\\A\\B", "delete if empty HKCU\\A", "delete if empty HKCU\\A\\C",
          "delete if empty HKCU\\A"}},
        {"line ends and blanks of every kind; a string over two lines keeps its line end",
         "HKCU\r\n{\r\n\tA\v=\fs 'one\r\ntwo'\r\n}\r\n", {"create HKCU\\A", "set HKCU\\A @ = s 'one\r\ntwo'"},
         {"delete value HKCU\\A @", "delete if empty HKCU\\A"}},
        {"nothing at all", " \n\t ", {}, {}},
        {"an empty root block", "HKCR { }", {}, {}},
    };
    for (const Case& c : cases) {
        Planned p = Plan(c.script);
        // Stops at the first refused script, as comparing its plans would add nothing to the parse
        // error.
        ASSERT_TRUE(p.ok) << c.what << ": line " << p.error.line << ": " << p.error.message;
        EXPECT_EQ(p.reg, c.reg) << c.what;
        // The unregister plan is not the register plan reversed: siblings and values keep their
        // script order. For A { B } A { C } the first attempt on A comes before C is gone, the
        // second after it.
        EXPECT_EQ(p.unreg, c.unreg) << c.what;
    }
}

// Inserted text cannot end a string, open a block or act as a keyword: %KW% yields an ordinary key
// named NoRemove. In '100%% %clsid%%%' the first pair gives a percent sign, %clsid% gives the
// CLSID text and the last pair gives another percent sign.
TEST(RegistryScript, ReplacementsAreTextNeverScript)
{
    struct Case {
        const char* what;
        const char* script;
        Ops reg;
    } cases[] = {
        {"in a value, in a bare key name, twice in one token",
         "HKCR { NoRemove CLSID { %CLSID% = s '%MODULE%' } }",
         {"create HKCR\\CLSID", "create HKCR\\CLSID\\{11111111-2222-3333-4444-555555555555}",
          "set HKCR\\CLSID\\{11111111-2222-3333-4444-555555555555} @ = s 'C:\\Program Files\\Korvalo\\Korvalo.exe'"}},
        {"names without case; %% is a percent sign",
         "HKCU { 'A%%B' = s '100%% %clsid%%%' }",
         {"create HKCU\\A%B", "set HKCU\\A%B @ = s '100% {11111111-2222-3333-4444-555555555555}%'"}},
        {"quotes, braces, '=' and keywords in the text stay text",
         "HKCU { K = s '%EVIL%' { val V = s 'a%EVIL%' } %KW% }",
         {"create HKCU\\K", "set HKCU\\K @ = s 'x' } HKLM { 'y = s '", "set HKCU\\K V = s 'ax' } HKLM { 'y = s '",
          "create HKCU\\NoRemove"}},
        {"an empty replacement", "HKCU { K = s '[%NONE%]' }", {"create HKCU\\K", "set HKCU\\K @ = s '[]'"}},
    };
    // A copy to extend, since kReplacements is const and is the default for the other tests.
    std::vector<CRegistryReplacement> repl = kReplacements;
    repl.push_back({"EVIL", "x' } HKLM { 'y = s "});
    repl.push_back({"KW", "NoRemove"});
    repl.push_back({"NONE", ""});
    for (const Case& c : cases) {
        Planned p = Plan(c.script, repl);
        ASSERT_TRUE(p.ok) << c.what << ": line " << p.error.line << ": " << p.error.message;
        EXPECT_EQ(p.reg, c.reg) << c.what;
    }

    // A replacement never makes a root, and never a path of several keys.
    repl.push_back({"ROOT", "HKCR"});
    EXPECT_FALSE(Plan("%ROOT% { K }", repl).ok);
    // The same MODULE text is accepted as a value above; as a key name its backslashes would spell
    // a path.
    Planned p = Plan("HKCU { K { '%MODULE%' } }", repl);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.message.find("backslash"), std::string::npos) << p.error.message;
}

TEST(RegistryScript, RefusesMalformedScriptsWithTheLine)
{
    // The number rows include the first values that do not fit 32 bits: 4294967295 is accepted in
    // the planning test, 4294967296 and 0x100000000 are refused here. The value counts, not the
    // digits, as 0x00000000010 is accepted there as 16.
    struct Case {
        const char* script;
        int line;
        const char* message;  // found in the error message
    } cases[] = {
        {"HKCR\n{\n  A {\n  }\n", 2, "unbalanced braces"},
        {"HKCR\n{\n  A\n  {\n    B\n}\n", 2, "unbalanced braces"},
        {"HKCR\n{\n}\n}\n", 4, "unbalanced braces"},
        {"HKCR { A }\n}", 2, "unbalanced braces"},
        {"HKXX { }", 1, "unknown root key HKXX"},
        {"HKCR { }\nSoftware { }", 2, "unknown root key Software"},
        {"HKCR Foo { }", 1, "expected '{'"},
        {"HKCR", 1, "expected '{'"},
        {"HKCR {\n  A = x 'v'\n}", 2, "bad value type x"},
        {"HKCR {\n  A = m 'v'\n}", 2, "bad value type m"},
        {"HKCR {\n  A = 's' 'v'\n}", 2, "bad value type 's'"},
        {"HKCR {\n  A =\n}", 3, "bad value type }"},
        {"HKCR {\n  A = s v\n}", 2, "expected a quoted value"},
        {"HKCR {\n  A = s 'never closed\n}\n", 2, "closing quote"},
        {"HKCR { A = s 'it''s }", 1, "closing quote"},
        {"HKCR {\n  A = s '%NOPE%'\n}", 2, "unknown replacement %NOPE%"},
        {"HKCR {\n  %NOPE% \n}", 2, "unknown replacement %NOPE%"},
        {"HKCR {\n  A = s '50% off'\n}", 2, "closing '%'"},
        {"HKCR {\n  A = s 'x\ny %MODULE'\n}", 3, "closing '%'"},
        {"HKCR { A = d '12a' }", 1, "bad number"},
        {"HKCR { A = d '-1' }", 1, "bad number"},
        {"HKCR { A = d '4294967296' }", 1, "bad number"},
        {"HKCR { A = d '0x100000000' }", 1, "bad number"},
        {"HKCR { A = d '0x' }", 1, "bad number"},
        {"HKCR { A = d '' }", 1, "bad number"},
        {"HKCR { A = d ' 1' }", 1, "bad number"},
        {"HKCR { A = b 'abc' }", 1, "bad binary"},
        {"HKCR { A = b '0g' }", 1, "bad binary"},
        {"HKCR { A = b '01 02' }", 1, "bad binary"},
        {"HKCR {\n  val X = s 'v'\n}", 2, "directly under a root"},
        {"HKCR { A { val X s 'v' } }", 1, "expected '='"},
        {"HKCR { A { val = s 'v' } }", 1, "expected a value name"},
        {"HKCR { NoRemove ForceRemove A }", 1, "expected a key name, found ForceRemove"},
        {"HKCR { NoRemove val X = s 'v' }", 1, "expected a key name, found val"},
        {"HKCR { NoRemove }", 1, "expected a key name, found }"},
        {"HKCR { = s 'v' }", 1, "expected a key name, found ="},
        {"HKCR { A { { } } }", 1, "expected a key name, found {"},
        {"HKCR { '' = s 'v' }", 1, "empty key name"},
        {"HKCR {\n  'A\\B'\n}", 2, "backslash"},
        {"HKCR { A{ } }", 1, "brace inside the word A{"},
        {"HKCR { A { B }}", 1, "brace inside the word }}"},
        {"HKCR { {AB}x }", 1, "brace inside the word"},
        {"HKCR { A=s 'v' }", 1, "'=' inside the word"},
        {"HKCR { A= s 'v' }", 1, "'=' inside the word"},
        {"HKCR { A'b' }", 1, "quote inside the word"},
    };
    for (const Case& c : cases) {
        Planned p = Plan(c.script);
        EXPECT_FALSE(p.ok) << c.script;
        EXPECT_EQ(p.error.line, c.line) << c.script << "\n" << p.error.message;
        EXPECT_NE(p.error.message.find(c.message), std::string::npos) << c.script << "\n" << p.error.message;
        // Nothing is planned even for the part before the mistake, such as key A in the script
        // whose second line is a surplus brace.
        EXPECT_TRUE(p.reg.empty() && p.unreg.empty()) << c.script;
    }
}

// The second script has a complete block for B before its unclosed string, so the empty results
// show that neither A from the first parse nor B survives the refusal.
TEST(RegistryScript, RefusedScriptLeavesNothingOfAnEarlierOne)
{
    CRegistryScript s;
    std::string good = "HKCU { A }", bad = "HKCU { B } HKCU { C = s 'x";
    ASSERT_TRUE(s.Parse(good.data(), good.size(), {}));
    // Makes sure there is something to lose; otherwise the checks for emptiness below would prove
    // nothing.
    ASSERT_EQ(s.PlanRegister().size(), 1u);
    CRegistryScriptError err;
    EXPECT_FALSE(s.Parse(bad.data(), bad.size(), {}, &err));
    EXPECT_TRUE(s.GetRoots().empty());
    EXPECT_TRUE(s.PlanRegister().empty());
    EXPECT_TRUE(s.PlanUnregister().empty());
}

TEST(RegistryScript, RefusesANulByteAnywhere)
{
    const char raw[] = "HKCU {\n A = s 'x\0y'\n}";
    // The explicit length keeps the embedded NUL and drops only the terminating one. Built from
    // the bare pointer, the string would stop after x and test an unclosed quote instead.
    std::string script(raw, sizeof raw - 1);
    Planned p = Plan(script);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error.line, 2);
    // Here the script has no NUL and the replacement brings it in, so checking the script's own
    // bytes would not be enough.
    std::vector<CRegistryReplacement> repl = {{"Z", std::string("a\0b", 3)}};
    p = Plan("HKCU { A = s '%Z%' }", repl);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.message.find("NUL"), std::string::npos) << p.error.message;
}

// Key names may have 255 characters and value names 16383; both are tried at the limit and one
// past it.
TEST(RegistryScript, KeepsTheRegistryLimits)
{
    std::string name255(255, 'k'), name256(256, 'k');
    EXPECT_TRUE(Plan("HKCU { " + name255 + " }").ok);
    Planned p = Plan("HKCU { " + name256 + " }");
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.message.find("255"), std::string::npos);

    std::string value16383(16383, 'v');
    EXPECT_TRUE(Plan("HKCU { K { val " + value16383 + " = s '' } }").ok);
    EXPECT_FALSE(Plan("HKCU { K { val " + value16383 + "v = s '' } }").ok);

    // Builds a chain of keys all named K, the innermost with an empty block. nested(2) gives HKCU
    // { K { K { } } }, with depth + 1 braces each way.
    auto nested = [](int depth) {
        std::string s = "HKCU";
        for (int i = 0; i < depth; i++)
            s += " { K";
        s += " {";
        for (int i = 0; i < depth; i++)
            s += " }";
        return s + " }";
    };
    p = Plan(nested(CRegistryScript::kMaxDepth));
    ASSERT_TRUE(p.ok) << p.error.message;
    EXPECT_EQ(p.reg.size(), (size_t)CRegistryScript::kMaxDepth);
    // Children before parents all the way up.
    EXPECT_EQ(p.unreg.back(), "delete if empty HKCU\\K");
    // The deepest key is deleted first. Its path is 512 one-letter names joined by 511
    // backslashes, 1023 characters after the root. The 512 is written out here, so it has to
    // change together with kMaxDepth.
    EXPECT_EQ(p.unreg.front().size(), std::string("delete if empty HKCU\\").size() + 2 * 512 - 1);
    p = Plan(nested(CRegistryScript::kMaxDepth + 1));
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.message.find("deeper"), std::string::npos);
}

// With a double-byte code page: a trail byte equal to '\\' is part of a
// character, and the limit counts characters.
class RegistryScriptDbcs : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCodePageHooks hooks = {};
        // 0x83 is a lead byte here, while 0x5C, the backslash, is outside the range and so is a
        // separator unless it follows a lead byte.
        hooks.IsLeadByte = [](unsigned char ch) { return ch >= 0x81 && ch <= 0x9F; };
        SetCodePageHooks(hooks);
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so the hooks do not reach
    // later tests.
    void TearDown() override { ResetCodePageHooks(); }
};

TEST_F(RegistryScriptDbcs, TrailBytesAreNoSeparators)
{
    Planned p = Plan("HKCU { '\x83\x5C' }");
    ASSERT_TRUE(p.ok) << p.error.message;
    EXPECT_EQ(p.reg, Ops({"create HKCU\\\x83\x5C"}));
    // A real backslash in front of the double-byte character must still be found and refused.
    EXPECT_FALSE(Plan("HKCU { 'a\\\x83\x5C' }").ok);

    // 255 pairs take 510 bytes, so a limit counted in bytes would wrongly refuse the first name;
    // 256 pairs are one character too many.
    std::string wide255, wide256;
    for (int i = 0; i < 255; i++)
        wide255 += "\x83\x5C";
    wide256 = wide255 + "\x83\x5C";
    EXPECT_TRUE(Plan("HKCU { '" + wide255 + "' }").ok);
    EXPECT_FALSE(Plan("HKCU { '" + wide256 + "' }").ok);
}

} // namespace
