#include "pages/core/PageScriptRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BlockCase {
    const char* text;
    ScriptBlockResult result;
    const char* script;    // strScript afterwards
    const char* language;  // strLanguage afterwards (it starts as "before")
};

TEST(PageScriptRulesTest, ParseScriptBlockCutsTheBodyAndNamesTheLanguage)
{
    const BlockCase cases[] = {
        {"<script language=JavaScript>alert(1)</script>", ScriptBlockResult::Parsed, "alert(1)", "javascript"},
        {"<SCRIPT LANGUAGE=\"JScript\">x = 1</SCRIPT>", ScriptBlockResult::Parsed, "x = 1", "jscript"},
        {"<script language=vbscript>MsgBox 1</Script>", ScriptBlockResult::Parsed, "MsgBox 1", "vbscript"},
        // Several names: javascript, then jscript, then vbscript, wherever they stand.
        {"<script language=vbscript type=text/javascript>a</script>", ScriptBlockResult::Parsed, "a", "javascript"},
        {"<script language=vbscript src=x.jscript>a</script>", ScriptBlockResult::Parsed, "a", "jscript"},
        // What precedes the tag and follows the first end tag is ignored.
        {"text <script language=javascript>a</script>b</script>", ScriptBlockResult::Parsed, "a", "javascript"},
        {"<script language=javascript>a</script><script language=vbscript>b</script>", ScriptBlockResult::Parsed,
         "a", "javascript"},
        // A '>' in the body belongs to the body; line breaks stay.
        {"<script language=javascript>\r\nif (a > b) c();\r\n</script>", ScriptBlockResult::Parsed,
         "\r\nif (a > b) c();\r\n", "javascript"},
        // The first '>' before the first '<': refused, even with a good block after it.
        {"a > b <script language=javascript>a</script>", ScriptBlockResult::NoTag,
         "a > b <script language=javascript>a</script>", "before"},
        {"javascript: alert(1)", ScriptBlockResult::NoTag, "javascript: alert(1)", "before"},
        {"<script language=javascript", ScriptBlockResult::NoTag, "<script language=javascript", "before"},
        {"", ScriptBlockResult::NoTag, "", "before"},
        // The language comes from the tag alone.
        {"<script>javascript</script>", ScriptBlockResult::NoLanguage, "<script>javascript</script>", "before"},
        {"<script language=perl>x</script>", ScriptBlockResult::NoLanguage, "<script language=perl>x</script>",
         "before"},
        // No body: the language is set and the text after the tag is kept.
        {"<script language=javascript></script>", ScriptBlockResult::NoBody, "</script>", "javascript"},
        {"<script language=JScript>a = 1;", ScriptBlockResult::NoBody, "a = 1;", "jscript"},
        {"<script language=vbscript>", ScriptBlockResult::NoBody, "", "vbscript"},
    };
    for (const BlockCase& c : cases) {
        CString script = c.text, language = "before";
        EXPECT_EQ(ParseScriptBlockText(script, language), c.result) << c.text;
        EXPECT_STREQ(script, c.script) << c.text;
        EXPECT_STREQ(language, c.language) << c.text;
    }
}

TEST(PageScriptRulesTest, KillFlyingIsTakenFromFortyCharactersOn)
{
    EXPECT_FALSE(IsFlyingScriptLongEnough(CString()));
    EXPECT_FALSE(IsFlyingScriptLongEnough(CString(std::string(39, 'x').c_str())));
    EXPECT_TRUE(IsFlyingScriptLongEnough(CString(std::string(40, 'x').c_str())));
}

TEST(PageScriptRulesTest, StringLiteralsEscapeWhatWouldEndOrBreakThem)
{
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"<AD>", "\"<AD>\""},
        {"", "\"\""},
        {"say \"hi\" or 'bye'", "\"say \\\"hi\\\" or \\'bye\\'\""},
        {"C:\\ads\\", "\"C:\\\\ads\\\\\""},
        {"one\r\ntwo\tthree", "\"one\\r\\ntwo\\tthree\""},
        {"\x01\x1f\x7f", "\"\\x01\\x1f\\x7f\""},
        // Bytes of the code page pass as they are; the script is converted whole.
        {"caf\xe9 </script>", "\"caf\xe9 </script>\""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(JavaScriptStringLiteral(c.text), c.literal) << c.text;
}

// A backslash that is the trail byte of a two-byte character is part
// of that character once the script is converted: escaping it would leave a
// lone backslash that changes the text or swallows the closing quote.
TEST(PageScriptRulesTest, StringLiteralsLeaveTwoByteCharactersWhole)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    SetCodePageHooks(hooks);
    EXPECT_STREQ(JavaScriptStringLiteral("\x95\\"), "\"\x95\\\"");
    EXPECT_STREQ(JavaScriptStringLiteral("a\x95\\n\\"), "\"a\x95\\n\\\\\"");
    // A lead byte without a trail byte after it passes alone.
    EXPECT_STREQ(JavaScriptStringLiteral("\x95"), "\"\x95\"");
    EXPECT_STREQ(JavaScriptStringLiteral("\x95\""), "\"\x95\\\"\"");
    ResetCodePageHooks();
}

} // namespace
