/*
 * Checks the rules for external tools: how their list is kept in an ini section, how a stored
 * entry becomes something to start, what a click with Ctrl or Shift does, and how plug-in folders
 * are read. The tests that need files write them through UtilityTestFolder, call the function
 * under test, then compare its result or read the file back. Lists are filled with heap entries
 * from MakeEntry, and CString results pass through T to be compared. Quoted command lines are
 * split again by SplitArguments, so those tests pin what the started program receives and not one
 * particular way of quoting. Saving takes two steps in order: draw a copy number from the writer,
 * then write under that number.
 */
#include "tools/core/ExternalTools.h"

#include "app/core/UtilityTestFolder.h"
#include "base/IniProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the expectations a std::string, so they compare and print by content. It compiles only
// where TCHAR is char, as the narrow literals in this file also expect.
std::string T(const CString& s)
{
    return std::string((LPCTSTR)s);
}

// Returns a heap entry that the tests hand to CExternalToolList::Add and never delete themselves.
// Parameter, path and the start and close flags keep the defaults of ExternalToolEntry until a
// test sets them.
ExternalToolEntry* MakeEntry(const char* name, const char* command, BOOL bRun = FALSE)
{
    auto* pEntry = new ExternalToolEntry;
    pEntry->m_strName = name;
    pEntry->m_strCommand = command;
    pEntry->m_bAutoRun = bRun;
    return pEntry;
}

// The parser the started program applies to its command line: argument
// splitting as the system's CommandLineToArgvW does it (after argument 0).
std::vector<std::string> SplitArguments(const std::string& line)
{
    std::vector<std::string> args;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
        // Without this stop, blanks at the end of the line would add an empty argument. An empty
        // pair of quotes still counts: it enters the loop below and pushes an empty string.
        if (i >= line.size())
            break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            // A run of backslashes has a special meaning only in front of a quote, so it is
            // counted first and written out once the next character is known.
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                backslashes++;
                i++;
            }
            if (i < line.size() && line[i] == '"') {
                // Before a quote, two backslashes stand for one, and an odd one left over makes
                // the quote literal. With two before the quote, one backslash is kept and the
                // quote opens or closes; with three, one backslash and a literal quote are kept.
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    // A doubled quote inside a quoted part gives one quote and the part stays
                    // open: "a""b" is read as a"b. The extra step here and the one below pass both
                    // characters.
                    arg += '"';
                    i++;
                } else {
                    quoted = !quoted;
                }
                i++;
            } else {
                arg.append(backslashes, '\\');
                // Tested again because the backslashes may have ended at a blank or at the end of
                // the line. Outside quotes that blank ends the argument and must not be added to
                // it.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
                    arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

} // namespace

// ---- the "ExUtils" section through the profile functions

class ExternalToolsSectionTest : public UtilityTestFolder {
protected:
    // The path comes back by value, so Ini().c_str() holds only until the end of the full
    // expression. Use it directly as an argument and don't store the pointer.
    std::string Ini() const { return P("Korvalo.ini"); }
};

TEST_F(ExternalToolsSectionTest, ReadStopsAtFirstMissingNameAndAppliesDefaults)
{
    // Each entry shows another rule: the first has no cls1, the second has an unquoted command and
    // an explicit cls2=0, the third is a separator. There is no name4, so name5 lies behind a gap.
    Write("Korvalo.ini", "[ExUtils]\r\n"
                         "name1=Editor\r\ncmds1=\"C:\\Program Files\\Ed\\ed.exe\"\r\npara1=$current_url\r\n"
                         "path1=C:\\Work\\\r\nsta1=1\r\nrun1=1\r\n"
                         "name2=Plain\r\ncmds2=C:\\plain.exe\r\nsta2=1\r\ncls2=0\r\n"
                         "name3=--\r\n"
                         "name5=Lost\r\ncmds5=C:\\lost.exe\r\n");
    CExternalToolList list;
    ReadExternalTools(Ini().c_str(), list);
    // Reading counts up from 1 and ends at the missing name4, so "Lost" is not among the three.
    ASSERT_EQ(list.GetSize(), 3);
    const ExternalToolEntry* p1 = list.GetAt(0);
    EXPECT_EQ(T(p1->m_strName), "Editor");
    EXPECT_EQ(T(p1->m_strCommand), "\"C:\\Program Files\\Ed\\ed.exe\"");
    EXPECT_EQ(T(p1->m_strParameter), "$current_url");
    EXPECT_EQ(T(p1->m_strPath), "C:\\Work\\");
    EXPECT_TRUE(p1->m_bAutoStart);
    EXPECT_TRUE(p1->m_bAutoClose) << "a missing cls takes the value of sta";
    EXPECT_TRUE(p1->m_bAutoRun);
    const ExternalToolEntry* p2 = list.GetAt(1);
    EXPECT_EQ(T(p2->m_strCommand), "\"C:\\plain.exe\"") << "a command read is enclosed in quotes";
    EXPECT_TRUE(p2->m_bAutoStart);
    // The explicit cls2=0 wins over sta2=1; the value of sta is only a default.
    EXPECT_FALSE(p2->m_bAutoClose);
    EXPECT_FALSE(p2->m_bAutoRun);
    EXPECT_TRUE(list.GetAt(2)->IsSeparator());
    // The section has no key for the process id, so an entry just read starts with 0.
    EXPECT_EQ(list.GetAt(2)->m_dwProcessId, 0u);
}

TEST_F(ExternalToolsSectionTest, WriteReplacesSectionAndRoundTripsWithOneQuotePair)
{
    // The old second entry has a parameter, while the new second entry is a separator without one.
    // Overwriting key by key would leave para2=x behind, so its absence below shows that the whole
    // section was replaced.
    Write("Korvalo.ini", "[Settings]\r\nAutoRunExternal=1\r\n[ExUtils]\r\nname1=Old\r\ncmds1=a\r\n"
                         "name2=Old2\r\ncmds2=b\r\npara2=x\r\n[After]\r\nk=v\r\n");
    CExternalToolList list;
    auto* pTool = MakeEntry("Tool", "\"C:\\My Tools\\t.exe\"", TRUE);
    pTool->m_strParameter = "-a \"b c\"";
    // Close is set and start is not, so the two flags differ. Reading back has to keep them apart
    // although cls falls back to sta when it is missing.
    pTool->m_bAutoClose = TRUE;
    list.Add(pTool);
    list.Add(MakeEntry("--", "\"\""));
    CExternalToolsWriter writer;
    ASSERT_TRUE(writer.Write(Ini().c_str(), writer.NextCopy(), ExternalToolsSectionText(list)));

    std::string file = Read("Korvalo.ini");
    // One search covers both former names, as "Old2" contains "Old".
    EXPECT_EQ(file.find("Old"), std::string::npos) << file;
    EXPECT_EQ(file.find("para2"), std::string::npos) << "empty values and zero flags are not written";
    EXPECT_EQ(file.find("sta1"), std::string::npos);
    EXPECT_NE(file.find("AutoRunExternal=1"), std::string::npos) << "other sections stay";
    EXPECT_NE(file.find("[After]"), std::string::npos);

    CExternalToolList back;
    ReadExternalTools(Ini().c_str(), back);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(T(back.GetAt(0)->m_strCommand), "\"C:\\My Tools\\t.exe\"");
    EXPECT_EQ(T(back.GetAt(0)->m_strParameter), "-a \"b c\"");
    EXPECT_FALSE(back.GetAt(0)->m_bAutoStart);
    EXPECT_TRUE(back.GetAt(0)->m_bAutoClose);
    EXPECT_TRUE(back.GetAt(0)->m_bAutoRun);
    EXPECT_TRUE(back.GetAt(1)->IsSeparator());

    // A second save and read give the same commands: no quote pair piles up.
    CExternalToolsWriter again;
    ASSERT_TRUE(again.Write(Ini().c_str(), again.NextCopy(), ExternalToolsSectionText(back)));
    CExternalToolList third;
    ReadExternalTools(Ini().c_str(), third);
    ASSERT_EQ(third.GetSize(), 2);
    EXPECT_EQ(T(third.GetAt(0)->m_strCommand), "\"C:\\My Tools\\t.exe\"");
}

TEST_F(ExternalToolsSectionTest, EmptyListClearsSection)
{
    // The section starts with an entry, so a save that did nothing for an empty list would be
    // noticed when it is read back.
    Write("Korvalo.ini", "[ExUtils]\r\nname1=Old\r\ncmds1=a\r\n");
    CExternalToolList empty;
    CExternalToolsWriter writer;
    ASSERT_TRUE(writer.Write(Ini().c_str(), writer.NextCopy(), ExternalToolsSectionText(empty)));
    CExternalToolList back;
    ReadExternalTools(Ini().c_str(), back);
    EXPECT_EQ(back.GetSize(), 0);
}

TEST_F(ExternalToolsSectionTest, OlderCopyNeverLandsAfterNewer)
{
    CExternalToolList older, newer;
    older.Add(MakeEntry("Older", "\"a.exe\""));
    newer.Add(MakeEntry("Newer", "\"b.exe\""));
    CExternalToolsWriter writer;
    // The number is drawn when the copy is made, not when it is written. Here the older copy gets
    // its number first but reaches Write second, and the writer goes by the numbers. Dropping it
    // still returns success, since newer data is already in place.
    unsigned nOld = writer.NextCopy();
    std::string oldText = ExternalToolsSectionText(older);
    unsigned nNew = writer.NextCopy();
    ASSERT_TRUE(writer.Write(Ini().c_str(), nNew, ExternalToolsSectionText(newer)));
    // The older worker comes late: it is dropped.
    EXPECT_TRUE(writer.Write(Ini().c_str(), nOld, oldText));
    CExternalToolList back;
    ReadExternalTools(Ini().c_str(), back);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(T(back.GetAt(0)->m_strName), "Newer");
}

TEST_F(ExternalToolsSectionTest, FailedWriteKeepsSectionAndSaysSo)
{
    Write("Korvalo.ini", "[ExUtils]\r\nname1=Kept\r\ncmds1=k.exe\r\n");
    CExternalToolList list;
    list.Add(MakeEntry("New", "\"n.exe\""));
    // A file over the engine's size limit cannot be written.
    size_t nOldMax = IniMaxFileSize();
    // Kept so that the file can be compared whole: a failed save must leave the old section
    // exactly as it was, not emptied or half replaced.
    std::string before = Read("Korvalo.ini");
    IniSetMaxFileSize(8);
    CExternalToolsWriter writer;
    // The result is stored and not checked at once, because the lowered limit is not local to this
    // test. It is put back before any expectation can fail or read the profile again.
    BOOL bWritten = writer.Write(Ini().c_str(), writer.NextCopy(), ExternalToolsSectionText(list));
    IniSetMaxFileSize(nOldMax);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(Read("Korvalo.ini"), before);
}

TEST(ExternalToolListTest, CopyIsDeepAndKeepsEveryField)
{
    CExternalToolList from;
    auto* p = MakeEntry("n", "c", TRUE);
    p->m_strParameter = "p";
    p->m_strPath = "d";
    p->m_bAutoStart = TRUE;
    p->m_bAutoClose = TRUE;
    p->m_dwProcessId = 42;
    from.Add(p);
    CExternalToolList to;
    // The target is not empty beforehand, so the size of 1 after Copy shows that the old entry is
    // replaced and not added to.
    to.Add(MakeEntry("gone", "x"));
    to.Copy(from);
    ASSERT_EQ(to.GetSize(), 1);
    const ExternalToolEntry* q = to.GetAt(0);
    EXPECT_NE(q, p);
    // Four distinct one-letter values joined in a fixed order: a field that was lost or swapped
    // would change "ncpd".
    EXPECT_EQ(T(q->m_strName + q->m_strCommand + q->m_strParameter + q->m_strPath), "ncpd");
    EXPECT_TRUE(q->m_bAutoStart && q->m_bAutoClose && q->m_bAutoRun);
    EXPECT_EQ(q->m_dwProcessId, 42u);
    // Changing the source after the copy must not reach the target, which a shared entry would let
    // through.
    p->m_strName = "changed";
    EXPECT_EQ(T(q->m_strName), "n");
    // With one entry, index 1 is just past the end and -1 just before the start; GetAt answers
    // both with a null pointer.
    EXPECT_EQ(to.GetAt(1), nullptr);
    EXPECT_EQ(to.GetAt(-1), nullptr);
}

// ---- preparation

TEST(ExternalToolPrepareTest, Table)
{
    // Replaces the reference wherever it stands. The row with %TOOLS% after "C:\" comes back
    // unchanged, so it is PrepareToolCommand that limits expansion to the start of the command.
    CEnvExpander expand = [](const CString& s) {
        CString out = s;
        out.Replace("%TOOLS%", "D:\\Tools");
        return out;
    };
    // The quotes have to come off before the start of the command is looked at: in "%TOOLS%\x.exe"
    // and ".\plugins\p\plugin.ini" the reference or the dot is first only without them. A leading
    // ".\" gives way to the program folder, which is passed with its closing backslash, so .\t.exe
    // becomes C:\Prog\t.exe.
    struct Case {
        const char* command;
        const char* prepared;
    } cases[] = {
        {"\"C:\\a b\\t.exe\"", "C:\\a b\\t.exe"},
        {"\"\"C:\\q.exe\"\"", "\"C:\\q.exe\""},      // exactly one pair comes off
        {"C:\\t.exe\"", "C:\\t.exe"},                 // a trailing quote alone
        {"\"%TOOLS%\\x.exe\"", "D:\\Tools\\x.exe"},
        {"\"C:\\%TOOLS%\\x.exe\"", "C:\\%TOOLS%\\x.exe"}, // only a leading reference
        {"\".\\plugins\\p\\plugin.ini\"", "C:\\Prog\\plugins\\p\\plugin.ini"},
        {".\\t.exe", "C:\\Prog\\t.exe"},
        {"x.\\t.exe", "x.\\t.exe"},
        {"\"\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T(PrepareToolCommand(c.command, "C:\\Prog\\", expand)), c.prepared) << c.command;
}

TEST(ExternalToolPrepareTest, WorkingFolder)
{
    EXPECT_EQ(T(ToolWorkingFolder("D:\\Work", "C:\\a\\t.exe")), "D:\\Work");
    // A path of a single character is not used as a folder; the program's own folder takes its
    // place. When the command has no folder either, the result is empty.
    EXPECT_EQ(T(ToolWorkingFolder("D", "C:\\a\\t.exe")), "C:\\a\\");
    EXPECT_EQ(T(ToolWorkingFolder("", "t.exe")), "");
}

// ---- the page address as one argument

TEST(ExternalToolParametersTest, CurrentUrlIsOneArgument)
{
    struct Case {
        const char* url;
        const char* argument;
    } cases[] = {
        {"file:///C:/My%20Pages/a.htm", "C:\\My Pages\\a.htm"},
        {"http://host/a b?x=\"1\" -evil", "http://host/a b?x=\"1\" -evil"},
        {"file:///C:/dir%20x/", "C:\\dir x\\"},           // backslash before the closing quote
        {"file:///C:/a\"b/", "C:\\a\"b\\"},
        {"file://host/share", "file://host/share"},       // not three slashes: unchanged
    };
    for (const Case& c : cases) {
        CString params = ToolParameters("$current_url", c.url, true);
        // Splitting the text again proves the quoting. A folder ending in a backslash is the
        // delicate case: in "C:\dir x\\" the two backslashes are read as one and the quote closes,
        // while a single one would make that quote part of the argument.
        std::vector<std::string> args = SplitArguments(T(params));
        ASSERT_EQ(args.size(), 1u) << T(params);
        EXPECT_EQ(args[0], c.argument) << T(params);
    }
    EXPECT_EQ(T(ToolParameters("$current_url", "", false)), "");
    // Only the exact value stands for the address.
    EXPECT_EQ(T(ToolParameters("-o $current_url", "http://x/", true)), "-o $current_url");
    EXPECT_EQ(T(ToolParameters("$CURRENT_URL", "http://x/", true)), "$CURRENT_URL");
}

TEST(ExternalToolParametersTest, StartCommandLineNamesProgramAsArgumentZero)
{
    // Unquoted, this path would split at its two blanks into three arguments, the first being
    // C:\Program.
    std::vector<std::string> args = SplitArguments(T(ToolStartCommandLine("C:\\Program Files\\My Tools\\t.exe")));
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], "C:\\Program Files\\My Tools\\t.exe");
}

// ---- Ctrl and Shift

TEST(ExternalToolClickTest, KeysDecideRunOrSelection)
{
    EXPECT_EQ(GetToolClickAction(false, false), TOOL_CLICK_RUN);
    // Both keys together count as neither, so the tool runs.
    EXPECT_EQ(GetToolClickAction(true, true), TOOL_CLICK_RUN);
    EXPECT_EQ(GetToolClickAction(true, false), TOOL_CLICK_TOGGLE);
    EXPECT_EQ(GetToolClickAction(false, true), TOOL_CLICK_ONLY);

    CExternalToolList list;
    list.Add(MakeEntry("a", "a", TRUE));
    list.Add(MakeEntry("b", "b", FALSE));
    list.Add(MakeEntry("c", "c", TRUE));
    // Shows the run flags as one digit for each entry in list order, so "101" means the first and
    // third are selected. It captures the list by reference and therefore sees each later click.
    auto selected = [&] {
        std::string s;
        for (int i = 0; i < list.GetSize(); i++)
            s += list.GetAt(i)->m_bAutoRun ? '1' : '0';
        return s;
    };
    EXPECT_FALSE(ApplyToolClick(list, 1, TOOL_CLICK_RUN));
    EXPECT_EQ(selected(), "101");
    EXPECT_TRUE(ApplyToolClick(list, 1, TOOL_CLICK_TOGGLE));
    EXPECT_EQ(selected(), "111");
    EXPECT_TRUE(ApplyToolClick(list, 0, TOOL_CLICK_TOGGLE));
    EXPECT_EQ(selected(), "011");
    // Selects the clicked entry and clears the others: "011" becomes "010".
    EXPECT_TRUE(ApplyToolClick(list, 1, TOOL_CLICK_ONLY));
    EXPECT_EQ(selected(), "010");
    // The index must be checked before anything is cleared, or this click would leave "000"
    // behind.
    EXPECT_FALSE(ApplyToolClick(list, 3, TOOL_CLICK_ONLY)) << "outside the list";
    EXPECT_EQ(selected(), "010");
}

// ---- tips

TEST(ExternalToolTipTest, Table)
{
    ExternalToolEntry tool;
    tool.m_strName = "Ed";
    // The tip shows the command with its quotes, just as it is stored.
    tool.m_strCommand = "\"C:\\ed.exe\"";
    EXPECT_EQ(T(ExternalToolTip(tool, false, "")), "Ed\n\"C:\\ed.exe\"");
    tool.m_bAutoStart = TRUE;
    EXPECT_EQ(T(ExternalToolTip(tool, false, "")), "*Ed\n\"C:\\ed.exe\"");
    // The comment holds a backslash and the letter n, the form in which GetPluginComments returns
    // it, and the tip turns the two into a line break. With the plug-in flag set, the comment
    // takes the place of the command.
    EXPECT_EQ(T(ExternalToolTip(tool, true, "One\\nTwo")), "*Ed\nOne\r\nTwo");
    EXPECT_EQ(T(ExternalToolTip(tool, true, "")), "*Ed");
}

// ---- plug-ins and the dialog's rules, on plugin.ini fixtures

class ExternalToolPluginTest : public UtilityTestFolder {
protected:
    // The folder must exist before the file can be written, and it may be nested, as "many\p0" is.
    // The text passed in needs its own line ends, because only the section header is added.
    void Plugin(const std::string& folder, const std::string& general)
    {
        std::filesystem::create_directories(Sys(folder));
        Write(folder + "\\plugin.ini", "[General]\r\n" + general);
    }
};

TEST_F(ExternalToolPluginTest, ModuleTypeTable)
{
    // Both keys are needed, and their values are compared with regard to case: "button" and
    // "script" are refused. Quotes around a value do not count. Every row has its own folder, so
    // no row reads the ini of another.
    struct Case {
        const char* folder;
        const char* general;
        int type;
    } cases[] = {
        {"s", "Type=BUTTON\r\nModuleType=SCRIPT\r\n", PLUGIN_MODULE_SCRIPT},
        {"e", "Type=T5Plugin_BUTTON\r\nModuleType=EXE\r\n", PLUGIN_MODULE_EXE},
        {"lowtype", "Type=button\r\nModuleType=SCRIPT\r\n", PLUGIN_MODULE_NONE},
        {"other", "Type=TOOLBAR\r\nModuleType=EXE\r\n", PLUGIN_MODULE_NONE},
        {"lowmodule", "Type=BUTTON\r\nModuleType=script\r\n", PLUGIN_MODULE_NONE},
        {"nomodule", "Type=BUTTON\r\n", PLUGIN_MODULE_NONE},
        {"notype", "ModuleType=SCRIPT\r\n", PLUGIN_MODULE_NONE},
        {"quoted", "Type=\"BUTTON\"\r\nModuleType=\"EXE\"\r\n", PLUGIN_MODULE_EXE},
    };
    for (const Case& c : cases) {
        Plugin(c.folder, c.general);
        EXPECT_EQ(GetPluginModuleType(CString(P(std::string(c.folder) + "\\plugin.ini").c_str())), c.type)
            << c.folder;
    }
    // The file name decides before the contents, in any case.
    Plugin("upper", "Type=BUTTON\r\nModuleType=SCRIPT\r\n");
    // The name has text after "plugin.ini" and is still accepted, so the rule is no comparison
    // with the whole file name.
    Write("upper\\PLUGIN.INI.bak", "[General]\r\nType=BUTTON\r\nModuleType=SCRIPT\r\n");
    EXPECT_EQ(GetPluginModuleType(CString(P("upper\\PLUGIN.INI.bak").c_str())), PLUGIN_MODULE_SCRIPT);
    // The contents are the same as above; only the name makes the result differ.
    Write("upper\\tool.ini", "[General]\r\nType=BUTTON\r\nModuleType=SCRIPT\r\n");
    EXPECT_EQ(GetPluginModuleType(CString(P("upper\\tool.ini").c_str())), PLUGIN_MODULE_NONE);
    EXPECT_EQ(GetPluginModuleType(CString(P("missing\\plugin.ini").c_str())), PLUGIN_MODULE_NONE);
}

TEST_F(ExternalToolPluginTest, ValuesIconAndLaunchTarget)
{
    // Both icon keys are present, to show that HotIcon is preferred; "s" falls back to Icon and
    // "n" has neither. Relative file names are joined to the folder of the plugin.ini.
    Plugin("e", "Type=BUTTON\r\nModuleType=EXE\r\nName=Exe Tool\r\nComments=Line\\nTwo\r\n"
                "FileName=bin\\run.exe\r\nIcon=i.ico\r\nHotIcon=hot.ico\r\n");
    // FileName is set here on purpose: the empty launch target below then comes from the module
    // type and not from a missing name.
    Plugin("s", "Type=BUTTON\r\nModuleType=SCRIPT\r\nFileName=go.js\r\nIcon=i.ico\r\n");
    Plugin("n", "Type=BUTTON\r\nModuleType=SCRIPT\r\n");
    CString e = P("e\\plugin.ini").c_str(), s = P("s\\plugin.ini").c_str(), n = P("n\\plugin.ini").c_str();
    EXPECT_EQ(T(GetPluginName(e)), "Exe Tool");
    EXPECT_EQ(T(GetPluginComments(e)), "Line\\nTwo");
    EXPECT_EQ(T(GetPluginIcon(e)), P("e\\hot.ico"));
    EXPECT_EQ(T(GetPluginIcon(s)), P("s\\i.ico"));
    EXPECT_EQ(T(GetPluginIcon(n)), "");
    EXPECT_EQ(T(GetPluginValue(n, "Missing")), "");

    EXPECT_EQ(T(ToolLaunchTarget(e)), P("e\\bin\\run.exe")) << "an EXE plug-in launches its FileName";
    EXPECT_EQ(T(ToolLaunchTarget(s)), "") << "a script plug-in is never launched";
    // A path that is no plug-in is returned unchanged.
    EXPECT_EQ(T(ToolLaunchTarget("C:\\x\\doc.txt")), "C:\\x\\doc.txt");
}

TEST_F(ExternalToolPluginTest, DialogRules)
{
    // An entry needs a command, unless its name starts with two dashes and so makes it a
    // separator. One dash is not enough.
    EXPECT_TRUE(ToolEditsValid("", "c.exe"));
    EXPECT_TRUE(ToolEditsValid("--", ""));
    EXPECT_TRUE(ToolEditsValid("--group", ""));
    EXPECT_FALSE(ToolEditsValid("Name", ""));
    EXPECT_FALSE(ToolEditsValid("-", ""));
    // Without a name the command takes its place, quotes included.
    EXPECT_EQ(T(ToolNameForEdits("", "\"c.exe\"")), "\"c.exe\"");
    EXPECT_EQ(T(ToolNameForEdits("N", "c.exe")), "N");

    Plugin("p", "Type=BUTTON\r\nModuleType=SCRIPT\r\nName=From Ini\r\n");
    Plugin("q", "Type=BUTTON\r\nModuleType=EXE\r\n");
    struct Case {
        // A std::string and not a pointer, because P() returns a temporary whose text would be
        // gone before the loop reads it.
        std::string path;
        bool changes;
        const char* name;
    } cases[] = {
        {"C:\\Tools\\my.tool.exe", true, "my.tool"},
        {"C:\\Tools\\readme", false, ""},
        {"C:\\To.ols\\readme", false, ""},     // the dot of a folder is no extension
        {"C:\\Tools\\.exe", false, ""},
        {P("p\\plugin.ini"), true, "From Ini"},
        {P("q\\plugin.ini"), true, ""},          // a plug-in's own (empty) name
    };
    for (const Case& c : cases) {
        // The starting text tells "left alone" from "set to empty": the plug-in "q" has no Name,
        // so it reports a change and the text becomes empty, while a path without a usable name
        // keeps "before".
        CString strName = "before";
        EXPECT_EQ(ToolNameFromPath(c.path.c_str(), strName), c.changes) << c.path;
        EXPECT_EQ(T(strName), c.changes ? c.name : "before") << c.path;
    }
}

TEST_F(ExternalToolPluginTest, ImportWalkTakesAtMost250AndSkipsDefault)
{
    // More folders than the limit, so the count of 250 can only come from the cap. Which ones are
    // taken is not checked.
    for (int i = 0; i < 300; i++)
        Plugin("many\\p" + std::to_string(i), "Type=BUTTON\r\nModuleType=SCRIPT\r\n");
    CString many = (P("many") + "\\").c_str();
    EXPECT_EQ(FindPluginInis(many).size(), 250u);

    // A valid plug-in in odd case, so only the folder name, compared without regard to case, can
    // be the reason it is skipped.
    Plugin("few\\DeFault", "Type=BUTTON\r\nModuleType=SCRIPT\r\n");
    Plugin("few\\exe", "Type=BUTTON\r\nModuleType=EXE\r\n");
    Plugin("few\\foreign", "Type=OTHER\r\nModuleType=SCRIPT\r\n");
    Plugin("few\\script", "Type=T5Plugin_BUTTON\r\nModuleType=SCRIPT\r\n");
    std::filesystem::create_directories(Sys("few\\empty"));
    // Lies in the searched folder itself and is not expected in the result: the walk looks into
    // subfolders only.
    Write("few\\plugin.ini", "[General]\r\nType=BUTTON\r\nModuleType=SCRIPT\r\n");
    std::vector<CString> found = FindPluginInis((P("few") + "\\").c_str());
    std::vector<std::string> names;
    for (const CString& f : found)
        names.push_back(T(f));
    // Sorted because the order in which a folder lists its entries is not something to rely on.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{P("few\\exe\\plugin.ini"), P("few\\script\\plugin.ini")}));
}
