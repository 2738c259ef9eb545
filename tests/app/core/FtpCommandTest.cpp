#include "app/core/FtpCommand.h"

#include <gtest/gtest.h>

namespace {

struct ParamCase {
    const char* input;
    const char* expected;
};

TEST(FtpProgramParameters, GivesTheFtpAddressAsOneQuotedArgument)
{
    const ParamCase cases[] = {
        {"ftp://host/pub/", "\"ftp://host/pub/\""},
        {"ftp.host.com/pub", "\"ftp://ftp.host.com/pub\""},
        {"http://ftp.host.com/", "\"ftp://ftp.host.com/\""},
        {"http://ftp://host/", "\"ftp://host/\""},
        {"FTP://host/", "\"ftp://FTP://host/\""},
        {"ftp://host/my files/a b.txt", "\"ftp://host/my files/a b.txt\""},
        // A quote from the page must not end the argument.
        {"ftp://host/a\"b", "\"ftp://host/a%22b\""},
        {"ftp://host/\" & calc.exe \"", "\"ftp://host/%22 & calc.exe %22\""},
        // Backslashes before the closing quote would escape it.
        {"ftp://host/dir\\", "\"ftp://host/dir\\\\\""},
        {"ftp://host/dir\\\\", "\"ftp://host/dir\\\\\\\\\""},
        {"ftp://host\\dir\\x", "\"ftp://host\\dir\\x\""},
        {"", "\"ftp://\""},
    };
    for (const ParamCase& c : cases) {
        EXPECT_STREQ(FtpProgramParameters(c.input), c.expected) << "from " << c.input;
    }
}

TEST(QuoteCommandArgument, DoublesOnlyRealBackslashesAtTheEnd)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    SetCodePageHooks(hooks);
    // The last byte is the trail of a two-byte character, not a backslash.
    EXPECT_STREQ(QuoteCommandArgument("ftp://h/\x95\\"), "\"ftp://h/\x95\\\"");
    EXPECT_STREQ(QuoteCommandArgument("ftp://h/\x95\\\\"), "\"ftp://h/\x95\\\\\\\"");
    ResetCodePageHooks();
}

} // namespace
