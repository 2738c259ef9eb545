#include "tools/core/DownManagerRules.h"

#include "pages/core/PageScriptRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The script's text with its string literals left out, as the language
// reads them; VBScript's joins of Chr() codes count as part of a literal.
std::string CodeOutsideLiterals(const std::string& body, const std::string& language)
{
    std::string code;
    const bool vb = language == "vbscript";
    for (size_t i = 0; i < body.size(); i++) {
        char c = body[i];
        if (c == '"' || (!vb && c == '\'')) {
            for (i++; i < body.size(); i++) {
                if (body[i] == '\n' || body[i] == '\r')
                    return "a line break inside a literal";
                if (!vb && body[i] == '\\') {
                    i++;
                } else if (body[i] == c) {
                    if (!vb || i + 1 >= body.size() || body[i + 1] != '"')
                        break;
                    i++;
                }
            }
            continue;
        }
        code += c;
    }
    for (size_t at; vb && (at = code.find(" & Chr(")) != std::string::npos;) {
        size_t close = code.find(") & ", at);
        if (close == std::string::npos)
            break;
        code.erase(at, close + 4 - at);
    }
    return code;
}

TEST(DownloadManagerType, WholeEntriesOfTheListMatchTheExtension)
{
    struct Case {
        const char* types;
        const char* url;
        bool watched;
    } const cases[] = {
        {".ZIP;.RAR;.EXE", "http://a/file.zip", true},
        {".ZIP;.RAR;.EXE", "http://a/FILE.ZIP", true},
        {".ZIP;.RAR;.EXE", "http://a/setup.exe", true},    // the last entry
        {".ZIP;.RAR;.EXE", "http://a/file.z", false},      // ".Z" only starts ".ZIP"
        {".ZIP;.Z", "http://a/file.z", true},              // a whole later entry counts
        {".ZIP;.Z", "http://a/file.zi", false},
        {".ZIPX;.ZIP", "http://a/file.zip", true},         // the first occurrence is a longer entry
        {".IP", "http://a/file.zip", false},               // the entry ends the extension only
        {".ZIP .RAR\t.EXE", "http://a/file.rar", true},     // blanks separate too
        {" ; .RAR ;", "http://a/file.rar", true},
        {".zip;.rar", "http://a/file.ZIP", true},          // a list typed in lower case
        {"ZIP;RAR", "http://a/file.zip", false},           // entries without their dot
        {"", "http://a/file.zip", false},
        {"   ", "http://a/file.zip", false},
        {";;", "http://a/file.zip", false},
        {";;", "http://a/file", false},
        {".ZIP", "http://a/file.zip?id=1", false},         // query and fragment stay in the extension
        {".EXE", "http://a/setup.exe?id=1", false},
        {".ZIP", "http://a/file.zip#top", false},
        {".ZIP", "http://a/download", false},              // no dot after the host's
        {".ZIP", "file", false},
        {".ZIP", "", false},
        {".COM/", "http://example.com/", true},            // what the list says, nothing more
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWatchedFileType(c.url, c.types, false), c.watched) << c.types << " " << c.url;
        EXPECT_FALSE(IsWatchedFileType(c.url, c.types, true)) << "Ctrl held: " << c.types << " " << c.url;
    }
}

TEST(DownloadManagerScript, TheLanguageIsTheOneTheScriptRunnerChooses)
{
    struct Case {
        const char* block;
        const char* language;
    } const cases[] = {
        {"<script language=\"javascript\">x()</script>", "javascript"},
        {"<SCRIPT LANGUAGE=JScript>x()</SCRIPT>", "jscript"},
        {"<script language=\"VBScript\">x</script>", "vbscript"},
        {"<script type=\"text/vbscript\">x", "vbscript"},     // no end: it will not run, but it is VBScript
        {"<script>x()</script>", ""},
        {"x()", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ScriptBlockLanguage(c.block)), c.language) << c.block;
}

TEST(DownloadManagerScript, ValuesAreEscapedForTheLiteralsOfEachLanguage)
{
    struct Case {
        const char* text;
        const char* javascript;
        const char* vbscript;
    } const cases[] = {
        {"http://a/f.zip", "http://a/f.zip", "http://a/f.zip"},
        {"say \"hi\"", "say \\\"hi\\\"", "say \"\"hi\"\""},
        {"it's", "it\\'s", "it's"},
        {"C:\\dir\\", "C:\\\\dir\\\\", "C:\\dir\\"},
        {"a\r\nb", "a\\r\\nb", "a\" & Chr(13) & \"\" & Chr(10) & \"b"},
        {"</script>", "\\x3c/script\\x3e", "\" & Chr(60) & \"/script\" & Chr(62) & \""},
        {"%download_url", "%download_url", "%download_url"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(EscapeForScriptLiteral(c.text, "javascript")), c.javascript) << c.text;
        EXPECT_EQ(std::string(EscapeForScriptLiteral(c.text, "jscript")), c.javascript) << c.text;
        EXPECT_EQ(std::string(EscapeForScriptLiteral(c.text, "vbscript")), c.vbscript) << c.text;
    }
}

TEST(DownloadManagerScript, EveryPlaceholderIsFilledOnceAndHostileValuesKeepTheBlockWhole)
{
    const CString js = "<script language=\"javascript\">go(\"%download_url\", '%download_info', \"%download_url\");</script>";
    EXPECT_EQ(std::string(FillDownloadManagerScript(js, "http://a/f.zip", "File")),
              "<script language=\"javascript\">go(\"http://a/f.zip\", 'File', \"http://a/f.zip\");</script>");
    // Placeholder text inside a value is the value's own.
    EXPECT_EQ(std::string(FillDownloadManagerScript(js, "http://a/%download_info.zip", "%download_url")),
              "<script language=\"javascript\">go(\"http://a/%download_info.zip\", '%download_url', "
              "\"http://a/%download_info.zip\");</script>");
    // A template without placeholders, and an empty one, stay as they are.
    EXPECT_EQ(std::string(FillDownloadManagerScript("<script language=vbscript>x</script>", "u", "i")),
              "<script language=vbscript>x</script>");
    EXPECT_EQ(std::string(FillDownloadManagerScript("", "u", "i")), "");

    // A value that would end the literal or the block: the runner still
    // cuts the template's own body, with the values inside it.
    const char* const hostile[] = {
        "x\");alert(1);//", "x');alert(1);//", "x</script><script language=vbscript>MsgBox 1</script>",
        "a\\\"b", "line\r\nbreak", "\"\r\nMsgBox 1\r\n'",
    };
    const char* const templates[] = {
        "<script language=\"javascript\">document.title = \"%download_info|%download_url\";</script>",
        "<script language=\"vbscript\">document.title = \"%download_info|%download_url\"</script>",
    };
    for (const char* tmpl : templates) {
        for (const char* value : hostile) {
            CString strBlock = FillDownloadManagerScript(tmpl, value, value);
            CString strLanguage;
            ASSERT_EQ(ParseScriptBlockText(strBlock, strLanguage), ScriptBlockResult::Parsed) << tmpl << " " << value;
            // The code outside the string literals is the template's own.
            EXPECT_EQ(CodeOutsideLiterals((LPCTSTR)strBlock, (LPCTSTR)strLanguage),
                      strLanguage == "vbscript" ? "document.title = " : "document.title = ;")
                << tmpl << " " << value << ": " << (LPCTSTR)strBlock;
        }
    }
}

} // namespace
