/*
 * Feeds argument lists to CCommandLineInfo one at a time and checks the command, the two
 * automation flags and the file name that come out.
 */
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Parsed {
    int command;
    bool embedded, automated;
    const char* file;
};

// Feeds arguments as ParseCommandLine does: a leading '-' or '/' is a flag.
Parsed Parse(std::vector<const char*> args)
{
    CCommandLineInfo info;
    for (size_t i = 0; i < args.size(); i++) {
        const char* p = args[i];
        // The mark is cut off before the call: "-Embedding" arrives as "Embedding" with the flag
        // set.
        BOOL bFlag = (*p == '-' || *p == '/');
        // The third argument is true for the last one. An empty list makes no call and shows the
        // defaults.
        info.ParseParam(bFlag ? p + 1 : p, bFlag, i + 1 == args.size());
    }
    // Copied because info ends with this function; the caller frees it.
    return {(int)info.m_nShellCommand, info.m_bRunEmbedded != FALSE, info.m_bRunAutomated != FALSE,
            _strdup(info.m_strFileName)};
}

TEST(CommandLine, SwitchesAndTheFileArgument)
{
    // With two file names the first one stays.
    struct Case {
        std::vector<const char*> args;
        Parsed expect;
    } cases[] = {
        {{}, {CCommandLineInfo::FileNew, false, false, ""}},
        {{"http://127.0.0.1/"}, {CCommandLineInfo::FileOpen, false, false, "http://127.0.0.1/"}},
        {{"-Embedding"}, {CCommandLineInfo::FileNew, true, false, ""}},
        {{"/automation"}, {CCommandLineInfo::FileNew, false, true, ""}},
        {{"/Unregserver"}, {CCommandLineInfo::AppUnregister, false, false, ""}},
        {{"a.url", "b.htm"}, {CCommandLineInfo::FileOpen, false, false, "a.url"}},
        {{"/RegServer"}, {CCommandLineInfo::FileNew, false, false, ""}},  // the program's own switch
    };
    for (const Case& c : cases) {
        Parsed got = Parse(c.args);
        EXPECT_EQ(got.command, c.expect.command);
        EXPECT_EQ(got.embedded, c.expect.embedded);
        EXPECT_EQ(got.automated, c.expect.automated);
        EXPECT_STREQ(got.file, c.expect.file);
        // Just the parsed name was allocated; the expected ones are literals.
        free((void*)got.file);
    }
}

} // namespace
