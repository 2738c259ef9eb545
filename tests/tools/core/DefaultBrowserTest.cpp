// The default-browser writes on a registry table: keys compare without
// case, a key with subkeys cannot be deleted, and keys may be made
// unwritable.
#include "tools/core/DefaultBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

// Keys and value names are stored in this form, which makes the map's plain string comparison
// ignore case.
std::string Lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F may be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// An in-memory registry behind the interface that the code under test writes through. Has, Value,
// Expands and Add serve the tests directly: they bypass the write counter and the read-only set,
// so a test can prepare or change state that the code itself would be refused. The members are
// plain containers, so copying the object takes an independent snapshot to compare with later.
class TableRegistry : public ClassesRegistry {
public:
    // name "" is the default value.
    std::map<std::string, std::map<std::string, std::string>> keys;
    // Entries must be given in lower case, since they are compared with the lowered key.
    std::set<std::string> readOnly;
    // "key|name" of the values stored as REG_EXPAND_SZ.
    std::set<std::string> expand;
    // Counts attempts at writing and deleting, including refused ones and deletions of what isn't
    // there, so 0 proves that nothing was even tried.
    int nWrites = 0;

    void Add(const std::string& key, const std::string& name = "", const char* value = nullptr)
    {
        // Parents exist with their children.
        for (size_t n = key.find('\\'); n != std::string::npos; n = key.find('\\', n + 1))
            keys[Lower(key.substr(0, n))];
        // The lookup creates the key, so an Add without a value leaves a key that exists but has
        // no default value.
        auto& values = keys[Lower(key)];
        if (value)
            values[Lower(name)] = value;
    }
    bool Has(const std::string& key) const { return keys.count(Lower(key)) != 0; }
    // The two markers tell a missing key from a missing value, so a test can check that a value
    // was deleted while its key stayed.
    std::string Value(const std::string& key, const std::string& name = "") const
    {
        auto k = keys.find(Lower(key));
        if (k == keys.end())
            return "<no key>";
        auto v = k->second.find(Lower(name));
        return v == k->second.end() ? "<none>" : v->second;
    }

    bool KeyExists(const CString& strKey) override { return Has((LPCTSTR)strKey); }
    // The type is kept apart from the text, under one joined lower-case name. An empty name stands
    // for the default value, as in "http\\shell\\open\\command|".
    static std::string TypeKey(const std::string& key, const std::string& name) { return Lower(key) + "|" + Lower(name); }
    bool Expands(const std::string& key, const std::string& name = "") const
    {
        return expand.count(TypeKey(key, name)) != 0;
    }
    // The value and the flag are written only on success; on false the caller's variables keep
    // what they held.
    bool GetValue(const CString& strKey, const CString& strName, CString& strValue, bool* pbExpand) override
    {
        auto k = keys.find(Lower((LPCTSTR)strKey));
        if (k == keys.end())
            return false;
        auto v = k->second.find(Lower((LPCTSTR)strName));
        if (v == k->second.end())
            return false;
        strValue = v->second.c_str();
        if (pbExpand)
            *pbExpand = Expands((LPCTSTR)strKey, (LPCTSTR)strName);
        return true;
    }
    bool SetValue(const CString& strKey, const CString& strName, const CString& strValue, bool bExpand) override
    {
        nWrites++;
        if (readOnly.count(Lower((LPCTSTR)strKey)))
            return false;
        // Add also creates the key and its parents if they are missing, so code that must not
        // create keys has to ask KeyExists first.
        Add((LPCTSTR)strKey, (LPCTSTR)strName, strValue);
        // Each write sets the type anew. Without the erase, a plain command written over an
        // expandable one would still be reported as expandable.
        if (bExpand)
            expand.insert(TypeKey((LPCTSTR)strKey, (LPCTSTR)strName));
        else
            expand.erase(TypeKey((LPCTSTR)strKey, (LPCTSTR)strName));
        return true;
    }
    bool DeleteValue(const CString& strKey, const CString& strName) override
    {
        nWrites++;
        auto k = keys.find(Lower((LPCTSTR)strKey));
        // Deleting from a missing key succeeds, since the wanted state is already there.
        if (k == keys.end())
            return true;
        if (readOnly.count(k->first))
            return false;
        k->second.erase(Lower((LPCTSTR)strName));
        return true;
    }
    bool DeleteKey(const CString& strKey) override
    {
        nWrites++;
        std::string key = Lower((LPCTSTR)strKey);
        if (!keys.count(key))
            return true;
        if (readOnly.count(key))
            return false;
        // The map is sorted, so the key that follows is examined: "http\\shell\\pellbrook" is
        // refused while "http\\shell\\pellbrook\\ddeexec" comes next. Comparing with the backslash
        // included keeps a sibling with a longer name from counting as a subkey.
        auto next = keys.upper_bound(key);
        if (next != keys.end() && next->first.compare(0, key.size() + 1, key + "\\") == 0)
            return false;
        keys.erase(key);
        return true;
    }
};

const char kProgram[] = "C:\\Program Files\\Korvalo\\Korvalo.exe";
// The command our verb must have: program and argument both in quotes. Internet Explorer's command
// below leaves %1 bare, and the comparisons are exact, so the difference matters.
const char kOurs[] = "\"C:\\Program Files\\Korvalo\\Korvalo.exe\" \"%1\"";
const char kIE[] = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
const char kIECommand[] = "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" %1";
const char kForeign[] = "\"C:\\Other\\browser.exe\" -url \"%1\"";

DefaultBrowser::Paths Paths()
{
    return DefaultBrowser::Paths{kProgram, kIE};
}

// A class as a system holds it: an open verb with its command.
void AddClass(TableRegistry& reg, const std::string& cls, const char* pszCommand, const char* pszVerb = "open")
{
    reg.Add(cls + "\\shell", "", pszVerb);
    reg.Add(cls + "\\shell\\open\\command", "", pszCommand);
    reg.Add(cls + "\\DefaultIcon", "", "C:\\Other\\browser.exe,1");
}

// Returns the answer of RegisterShellVerb, 1 when the shell key exists and 0 when it doesn't;
// failed writes are told apart from that through pbFailed.
int Register(TableRegistry& reg, const char* key, bool bSet, bool* pbFailed = nullptr,
             DefaultBrowser::Paths paths = Paths())
{
    bool bFailed = false;
    int n = DefaultBrowser::RegisterShellVerb(reg, key, bSet, paths, &bFailed);
    if (pbFailed)
        *pbFailed = bFailed;
    return n;
}

} // namespace

TEST(DefaultBrowserTest, YesMakesOurVerbTheDefaultAndKeepsWhatItReplaced)
{
    TableRegistry reg;
    AddClass(reg, "http", kForeign);
    bool bFailed = true;
    EXPECT_EQ(Register(reg, "http\\shell", true, &bFailed), 1);
    EXPECT_FALSE(bFailed);
    EXPECT_EQ(reg.Value("http\\shell"), "Pellbrook");
    EXPECT_EQ(reg.Value("http\\shell\\open\\command"), kOurs);
    EXPECT_EQ(reg.Value("http\\shell\\Pellbrook\\command"), kOurs);
    // Each replaced value is kept in its own key under a second name, so the default verb and the
    // open command can be restored independently.
    EXPECT_EQ(reg.Value("http\\shell", "KorvaloPrevious"), "open");
    EXPECT_EQ(reg.Value("http\\shell\\open\\command", "KorvaloPrevious"), kForeign);
    EXPECT_EQ(reg.Value("http\\DefaultIcon"), "C:\\Other\\browser.exe,1");

    // A second Yes keeps the first one's copies, not our own values.
    EXPECT_EQ(Register(reg, "http\\shell", true), 1);
    EXPECT_EQ(reg.Value("http\\shell", "KorvaloPrevious"), "open");
    EXPECT_EQ(reg.Value("http\\shell\\open\\command", "KorvaloPrevious"), kForeign);
}

// What another program wrote after a Yes is what the next Yes keeps, and a
// command the system stores to be expanded comes back as one.
TEST(DefaultBrowserTest, EachYesKeepsTheValueItReplacesWithItsType)
{
    const char kExpanding[] = "\"%ProgramFiles%\\Other\\browser.exe\" %1";
    TableRegistry reg;
    AddClass(reg, "http", kForeign);
    Register(reg, "http\\shell", true);
    // Plays the other program: it changes the command behind our back after the first Yes. Add
    // doesn't record a type, so the next line marks the value as expandable.
    reg.Add("http\\shell\\open\\command", "", kExpanding);
    reg.expand.insert(TableRegistry::TypeKey("http\\shell\\open\\command", ""));
    Register(reg, "http\\shell", true);
    EXPECT_EQ(reg.Value("http\\shell\\open\\command"), kOurs);
    EXPECT_FALSE(reg.Expands("http\\shell\\open\\command"));
    // The live command was no longer ours, so the second Yes replaced the older kept copy with it.
    // The type has to travel with the text, or %ProgramFiles% would come back as a string that
    // isn't expanded.
    EXPECT_EQ(reg.Value("http\\shell\\open\\command", "KorvaloPrevious"), kExpanding);
    EXPECT_TRUE(reg.Expands("http\\shell\\open\\command", "KorvaloPrevious"));

    Register(reg, "http\\shell", false);
    EXPECT_EQ(reg.Value("http\\shell\\open\\command"), kExpanding);
    EXPECT_TRUE(reg.Expands("http\\shell\\open\\command"));
    // A No uses up the copy. If it stayed, a later No could restore a value that is out of date.
    EXPECT_EQ(reg.Value("http\\shell\\open\\command", "KorvaloPrevious"), "<none>");
}

TEST(DefaultBrowserTest, NoAfterYesPutsBackWhatYesReplacedAndRemovesOurVerb)
{
    TableRegistry reg;
    // The default verb is "edit", so a No that simply wrote "open" would fail the comparison
    // below.
    AddClass(reg, "htmlfile", kForeign, "edit");
    reg.Add("htmlfile\\shell\\edit\\command", "", "notepad.exe %1");
    TableRegistry before = reg;
    Register(reg, "htmlfile\\shell", true);
    Register(reg, "htmlfile\\shell", false);
    // Comparing the whole table also proves that the kept copies and our verb's subkeys are gone,
    // not just that the two values are back.
    EXPECT_EQ(reg.keys, before.keys);
}

TEST(DefaultBrowserTest, NoWithoutAKeptCopyGivesTheClassBackToInternetExplorer)
{
    // Our verb and command as an earlier run left them, with nothing kept.
    TableRegistry reg;
    reg.Add("ftp\\shell", "", "Pellbrook");
    reg.Add("ftp\\shell\\Pellbrook\\command", "", kOurs);
    reg.Add("ftp\\shell\\open\\command", "", kOurs);
    reg.Add("ftp\\shell\\opennew\\command", "", kForeign);
    // Quoted and in different case from the program path, yet it must be recognised as our icon
    // and replaced.
    reg.Add("ftp\\DefaultIcon", "", "\"C:\\Program Files\\Korvalo\\KORVALO.EXE\",0");
    EXPECT_EQ(Register(reg, "ftp\\shell", false), 1);
    EXPECT_FALSE(reg.Has("ftp\\shell\\Pellbrook"));
    EXPECT_FALSE(reg.Has("ftp\\shell\\Pellbrook\\command"));
    // "open" wins over "opennew".
    EXPECT_EQ(reg.Value("ftp\\shell"), "open");
    // Only the open command was ours and is rewritten; the opennew command belongs to another
    // program and stays.
    EXPECT_EQ(reg.Value("ftp\\shell\\open\\command"), kIECommand);
    EXPECT_EQ(reg.Value("ftp\\shell\\opennew\\command"), kForeign);
    EXPECT_EQ(reg.Value("ftp\\DefaultIcon"), std::string(kIE) + ",1");

    // Without an open verb opennew is the default; with neither, no default verb names the deleted one.
    TableRegistry onlyNew;
    onlyNew.Add("file\\shell", "", "Pellbrook");
    onlyNew.Add("file\\shell\\opennew\\command", "", kForeign);
    Register(onlyNew, "file\\shell", false);
    EXPECT_EQ(onlyNew.Value("file\\shell"), "opennew");
    TableRegistry none;
    none.Add("https\\shell", "", "Pellbrook");
    Register(none, "https\\shell", false);
    EXPECT_EQ(none.Value("https\\shell"), "<none>");
}

TEST(DefaultBrowserTest, NoLeavesAForeignCommandAndIconAlone)
{
    TableRegistry reg;
    AddClass(reg, "http", kForeign);
    // Another program's command that names a file called like our verb.
    reg.Add("https\\shell", "", "open");
    // The folder carries the name of our verb, so a search for that word alone would wrongly claim
    // this command and the icon below.
    reg.Add("https\\shell\\open\\command", "", "\"C:\\Pellbrook\\other.exe\" \"%1\"");
    reg.Add("https\\DefaultIcon", "", "C:\\Pellbrook\\other.exe,0");
    TableRegistry before = reg;
    // The answer 1 says that the class has a shell key, not that something was changed.
    EXPECT_EQ(Register(reg, "http\\shell", false), 1);
    EXPECT_EQ(Register(reg, "https\\shell", false), 1);
    EXPECT_EQ(reg.keys, before.keys);
}

TEST(DefaultBrowserTest, MissingKeysAnswerZeroAndWriteNothing)
{
    TableRegistry reg;
    // The class exists but has no shell key, which must count as missing just like a class that
    // isn't there at all.
    reg.Add("http", "", "URL:HyperText Transfer Protocol");
    for (bool bSet : {true, false}) {
        EXPECT_EQ(Register(reg, "http\\shell", bSet), 0);
        EXPECT_EQ(Register(reg, "mhtmlfile\\shell", bSet), 0);
    }
    EXPECT_EQ(reg.nWrites, 0);
    EXPECT_FALSE(reg.Has("http\\shell"));

    // Without the program's own path Yes writes nothing; without Internet
    // Explorer's, No writes no command naming an empty path.
    AddClass(reg, "file", kOurs, "Pellbrook");
    TableRegistry before = reg;
    // Still 1, as the key exists; the empty program path stops the writes, not the answer.
    EXPECT_EQ(Register(reg, "file\\shell", true, nullptr, DefaultBrowser::Paths{"", kIE}), 1);
    EXPECT_EQ(reg.keys, before.keys);
    // The default verb can go back to "open" without knowing a path. The command can't, so ours
    // stays in place instead of one that starts nothing.
    Register(reg, "file\\shell", false, nullptr, DefaultBrowser::Paths{kProgram, ""});
    EXPECT_EQ(reg.Value("file\\shell\\open\\command"), kOurs);
    EXPECT_EQ(reg.Value("file\\shell"), "open");
}

TEST(DefaultBrowserTest, FailedWritesAreToldAndForeignSubkeysOfOurVerbStay)
{
    TableRegistry reg;
    AddClass(reg, "http", kForeign);
    // A refused write must be reported and must leave the old command intact, as the check after
    // the call shows.
    reg.readOnly.insert("http\\shell\\open\\command");
    bool bFailed = false;
    Register(reg, "http\\shell", true, &bFailed);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(reg.Value("http\\shell\\open\\command"), kForeign);

    TableRegistry nested;
    nested.Add("http\\shell", "", "Pellbrook");
    nested.Add("http\\shell\\Pellbrook\\command", "", kOurs);
    // A subkey we didn't create keeps our verb's key from being deleted. The command below it goes
    // first, as the table refuses to delete a key with subkeys, and the refusal for the verb
    // itself sets the flag.
    nested.Add("http\\shell\\Pellbrook\\ddeexec", "", "[open]");
    bFailed = false;
    Register(nested, "http\\shell", false, &bFailed);
    EXPECT_TRUE(bFailed);
    EXPECT_TRUE(nested.Has("http\\shell\\Pellbrook\\ddeexec"));
    EXPECT_FALSE(nested.Has("http\\shell\\Pellbrook\\command"));
}

TEST(DefaultBrowserTest, ApplyWritesTheExtensionsAndNoPutsBackWhatYesReplaced)
{
    TableRegistry reg;
    reg.Add(".htm", "", "OtherHTML");
    reg.Add(".html", "", "htmlfile");
    reg.Add(".url", "", "OtherShortcut");
    reg.Add(".mht", "", "OtherMHT");
    reg.Add(".shtml", "", "OtherSHTML");
    reg.Add(".shtml", "Content Type", "text/x-server-parsed-html");
    // A key without any value: there is nothing for Yes to keep, which decides what No can do with
    // it at the end.
    reg.Add(".shtm");
    for (const char* cls : {"htmlfile", "InternetShortcut", "mhtmlfile", "http", "https", "file", "ftp"})
        AddClass(reg, cls, kForeign);
    TableRegistry before = reg;

    EXPECT_TRUE(DefaultBrowser::Apply(reg, true, Paths()));
    EXPECT_EQ(reg.Value(".htm"), "htmlfile");
    EXPECT_EQ(reg.Value(".html"), "htmlfile");
    EXPECT_EQ(reg.Value(".url"), "InternetShortcut");
    EXPECT_EQ(reg.Value(".mht"), "mhtmlfile");
    // The extension had no key before, and Apply must not create one.
    EXPECT_FALSE(reg.Has(".mhtml"));
    EXPECT_EQ(reg.Value(".shtml"), "htmlfile");
    EXPECT_EQ(reg.Value(".shtml", "Content Type"), "text/html");
    EXPECT_EQ(reg.Value(".shtm"), "htmlfile");
    EXPECT_EQ(reg.Value(".shtm", "Content Type"), "text/html");
    for (const char* cls : {"htmlfile", "InternetShortcut", "mhtmlfile", "http", "https", "file", "ftp"}) {
        EXPECT_EQ(reg.Value(std::string(cls) + "\\shell"), "Pellbrook") << cls;
        EXPECT_EQ(reg.Value(std::string(cls) + "\\shell\\open\\command"), kOurs) << cls;
    }

    // The kept copies bring back the foreign classes, for example "OtherHTML" for .htm, instead of
    // the fixed Internet Explorer classes used when no copy exists.
    EXPECT_TRUE(DefaultBrowser::Apply(reg, false, Paths()));
    // What Yes wrote where nothing stood stays: ".shtm" had no class, nor a content type.
    before.Add(".shtm", "", "htmlfile");
    before.Add(".shtm", "Content Type", "text/html");
    EXPECT_EQ(reg.keys, before.keys);
}

TEST(DefaultBrowserTest, NoAloneGivesTheWebExtensionsToInternetExplorersClassesAndLeavesServerPages)
{
    TableRegistry reg;
    reg.Add(".htm", "", "OtherHTML");
    reg.Add(".url", "", "OtherShortcut");
    reg.Add(".mhtml", "", "OtherMHT");
    reg.Add(".shtml", "", "OtherSHTML");
    // No Yes came before, so there are no copies to restore and the fixed classes are written.
    // None of the shell keys exists in this table either, and that doesn't count as a failure.
    EXPECT_TRUE(DefaultBrowser::Apply(reg, false, Paths()));
    EXPECT_EQ(reg.Value(".htm"), "htmlfile");
    EXPECT_EQ(reg.Value(".url"), "InternetShortcut");
    EXPECT_EQ(reg.Value(".mhtml"), "mhtmlfile");
    // Internet Explorer's classes are not given to server pages here: without a kept copy, No
    // leaves both the class and the content type as they were.
    EXPECT_EQ(reg.Value(".shtml"), "OtherSHTML");
    EXPECT_EQ(reg.Value(".shtml", "Content Type"), "<none>");

    reg.readOnly.insert(".url");
    // Add ignores the read-only mark and puts a foreign class back, so that the next call has a
    // write to attempt and be refused. That single refusal makes the whole answer false.
    reg.Add(".url", "", "OtherShortcut");
    EXPECT_FALSE(DefaultBrowser::Apply(reg, false, Paths()));
}

TEST(DefaultBrowserTest, InternetExplorersPathTakesABackslashOnlyWhenMissing)
{
    EXPECT_EQ(std::string(DefaultBrowser::InternetExplorerPath("C:\\Program Files")), kIE);
    EXPECT_EQ(std::string(DefaultBrowser::InternetExplorerPath("C:\\Program Files\\")), kIE);
    // An empty folder gives an empty path, not "\\Internet Explorer\\iexplore.exe". An empty path
    // is what keeps No from writing a command.
    EXPECT_EQ(std::string(DefaultBrowser::InternetExplorerPath("")), "");
    EXPECT_EQ(std::string(DefaultBrowser::ProgramCommand(kProgram)), kOurs);
}
