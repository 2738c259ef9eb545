/*
 * Checks the rules of a folder tree in two parts: functions on file-type lists, paths and drive
 * roots, fed from tables, and FolderPathWalk, driven over a tree kept in memory. Step hands back
 * an item whose children the walk needs next; the caller fills it and steps again. A null result
 * means the walk is over, and Reached then tells how far it got. The fake tree writes fills,
 * expansions and selections into one log, so that tests can compare the order of the calls as well
 * as the final item.
 */
#include "chrome/core/FolderTreeRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Several entries closed by ";", so that a match can stand deep in the list (*.mht is the fifth)
// or nowhere in it.
const char kDefaultTypes[] = "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;";

// An extension must equal an entry, not just occur in the list: "*.txt;" holds the letters "xt;"
// and "t;", and "*.shtm;" holds "htm;", so a plain substring search would list a.xt, a.t and
// page.htm.
TEST(FolderTreeRulesTest, FileTypesCompareWholeEntries)
{
    struct Case {
        const char* types;
        const char* name;
        bool bListed;
    } cases[] = {
        {"*.txt;", "notes.txt", true},
        {"*.txt;", "NOTES.TXT", true},            // the name's case does not count
        {"*.TXT;", "notes.txt", true},            // nor an entry's
        {"*.txt;", "a.xt", false},                // no part of an entry
        {"*.txt;", "a.t", false},
        {"*.txt;", "a.txt.bak", false},           // the last extension
        {"*.shtm;", "page.htm", false},
        {"*.shtm;", "page.shtm", true},
        {"*.htm;*.html;", "page.html", true},
        {"*.htm;*.html;", "page.htm", true},
        {"*.htm;*.html;", "page.ht", false},
        {kDefaultTypes, "saved.mht", true},
        {kDefaultTypes, "picture.png", false},
        {"*.htm; *.txt ;", "a.txt", true},        // blanks around entries
        {"*.txt", "a.txt", true},                 // the last entry without ";"
        {"", "anything.bin", true},               // an empty list lists all
        {"", "Makefile", true},
        {"*.*;", "Makefile", true},
        {"*.txt;*.*;", "a.bin", true},
        {"*.txt;", "Makefile", false},            // no "." at all
        {"*.;", "trailing.", true},
        {";", "a.txt", false},
        {"*.txt;", "C:\\some.dir\\readme", false},   // a "." of a folder is no extension
        {"*.txt;", "C:\\some.dir\\readme.txt", true},
        {"*.txt;", "C:\\a\\..\\\"quoted\".txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileTypes(c.types, c.name), c.bListed) << "\"" << c.types << "\" " << c.name;
}

TEST(FolderTreeRulesTest, ALongListIsReadWhole)
{
    // About 1 KB of entries, the one that matches last.
    CString strTypes;
    for (int i = 0; i < 200; i++) {
        CString strEntry;
        strEntry.Format("*.x%d;", i);
        strTypes += strEntry;
    }
    strTypes += "*.last;";
    // Guards the test's own premise. Ten entries of 5 characters, ninety of 6, a hundred of 7 and
    // the last one of 7 make 50 + 540 + 700 + 7 = 1297.
    ASSERT_GT(strTypes.GetLength(), 1000);
    EXPECT_TRUE(MatchesFileTypes(strTypes, "a.last"));
    EXPECT_TRUE(MatchesFileTypes(strTypes, "a.x199"));
    // One digit more than the entry *.x199, and below only the beginning that the numbered entries
    // share; neither equals an entry.
    EXPECT_FALSE(MatchesFileTypes(strTypes, "a.x1999"));
    EXPECT_FALSE(MatchesFileTypes(strTypes, "a.x"));
}

TEST(FolderTreeRulesTest, TheListEndsInASemicolonUnlessEmpty)
{
    EXPECT_EQ(NormalizeFileTypes("*.txt"), CString("*.txt;"));
    EXPECT_EQ(NormalizeFileTypes("*.txt;"), CString("*.txt;"));
    // Empty has to stay empty: an empty list shows every file, while ";" alone does not even show
    // a.txt, so an added semicolon would reverse the meaning.
    EXPECT_EQ(NormalizeFileTypes(""), CString(""));
}

// Doubled separators and "." drop out, and ".." takes back the name before it, or nothing at the
// root: C:\a\..\b and C:\..\..\b both leave just b.
TEST(FolderTreeRulesTest, PathsSplitIntoDriveAndNames)
{
    struct Case {
        const char* path;
        // The drive comes back in upper case even for "c:\docs", while the names keep the case
        // they were given. It is empty for a path that does not start with a drive letter.
        const char* drive;
        // Empty for a bare drive as well as for a path that is turned down; only the drive tells
        // these two apart.
        std::vector<std::string> names;
    } cases[] = {
        {"C:\\Docs\\My Html\\", "C:", {"Docs", "My Html"}},
        {"c:\\docs", "C:", {"docs"}},
        {"D:", "D:", {}},
        {"D:\\", "D:", {}},
        {"C:/a/b", "C:", {"a", "b"}},
        {"C:\\a\\\\b\\.\\c", "C:", {"a", "b", "c"}},
        {"C:\\a\\..\\b", "C:", {"b"}},
        {"C:\\..\\..\\b", "C:", {"b"}},
        {"C:\\\"q\"\\it's", "C:", {"\"q\"", "it's"}},
        {"\\\\server\\share\\x", "", {}},
        {"relative\\x", "", {}},
        {"1:\\x", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        FolderPathParts parts = SplitFolderPath(c.path);
        // With a std::string on one side the characters are compared; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(std::string(parts.strDrive), c.drive) << c.path;
        std::vector<std::string> names;
        for (const CString& s : parts.names)
            names.push_back((LPCTSTR)s);
        EXPECT_EQ(names, c.names) << c.path;
    }
}

TEST(FolderTreeRulesTest, OnlyTheDrivesOwnRootIsTheDrive)
{
    EXPECT_TRUE(IsDriveRoot("C:\\", "C:"));
    EXPECT_TRUE(IsDriveRoot("c:\\", "C:"));
    EXPECT_TRUE(IsDriveRoot("C:", "c:"));
    EXPECT_FALSE(IsDriveRoot("C:\\Windows", "C:"));
    EXPECT_FALSE(IsDriveRoot("D:\\", "C:"));
    EXPECT_FALSE(IsDriveRoot("", "C:"));
    // Items outside the file system have an empty path, as My Computer in the tree below, so two
    // equal empty texts must not pass for a drive.
    EXPECT_FALSE(IsDriveRoot("", ""));
}

// ---- the walk on a fake tree

struct Node {
    std::string label;
    std::string path;
    bool bFolder = true;
    // Until this is set, FirstChild reports no children. A test can therefore build the whole tree
    // beforehand and the walk still has to ask for each level.
    bool bFilled = false;
    // Each node is an allocation of its own, so the plain pointers handed out stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Node>> children;   // in the tree once filled
    Node* pParent = nullptr;
};

class FakeTree : public FolderWalkTree {
public:
    std::vector<std::unique_ptr<Node>> top;
    // Fill writes here too, which puts the caller's work and the walk's requests in one sequence.
    std::vector<std::string> log;

    Node* Add(Node* pParent, const std::string& label, const std::string& path, bool bFolder = true)
    {
        auto node = std::make_unique<Node>();
        node->label = label;
        node->path = path;
        node->bFolder = bFolder;
        node->pParent = pParent;
        // Taken before the move below, which leaves node empty.
        Node* p = node.get();
        (pParent ? pParent->children : top).push_back(std::move(node));
        return p;
    }
    // Plays the caller's part between two steps. The children are there already; only the flag
    // changes, and an item without children can be filled as well.
    void Fill(FolderNode node)
    {
        Node* p = N(node);
        p->bFilled = true;
        log.push_back("fill " + p->label);
    }
    // Walks as the page does: fill what the walk asks for, until it is over.
    FolderNode Walk(const char* pszPath)
    {
        FolderPathWalk walk(pszPath);
        int nFills = 0;
        while (FolderNode node = walk.Step(*this)) {
            Fill(node);
            // Gives up on the 101st fill, so that a walk without end fails at the IsOver check
            // instead of hanging the test.
            if (++nFills > 100)
                break;
        }
        EXPECT_TRUE(walk.IsOver());
        return walk.Reached();
    }

    FolderNode TopItem(int nIndex) override { return nIndex < (int)top.size() ? top[nIndex].get() : nullptr; }
    FolderNode FirstChild(FolderNode node) override
    {
        Node* p = N(node);
        return p->bFilled && !p->children.empty() ? p->children[0].get() : nullptr;
    }
    FolderNode NextSibling(FolderNode node) override
    {
        Node* p = N(node);
        auto& list = p->pParent ? p->pParent->children : top;
        // Written as i + 1 because size() - 1 would wrap around on an empty list. The last item is
        // never compared and so ends at the null below.
        for (size_t i = 0; i + 1 < list.size(); i++) {
            if (list[i].get() == p)
                return list[i + 1].get();
        }
        return nullptr;
    }
    bool IsFilled(FolderNode node) override { return N(node)->bFilled; }
    CString FileSystemPath(FolderNode node) override { return N(node)->path.c_str(); }
    // Both conditions are needed: pages.txt has a path but is no folder, and My Computer is a
    // folder without a path.
    bool IsFileSystemFolder(FolderNode node) override { return N(node)->bFolder && !N(node)->path.empty(); }
    CString Label(FolderNode node) override { return N(node)->label.c_str(); }
    void Expand(FolderNode node) override { log.push_back("expand " + N(node)->label); }
    void Select(FolderNode node) override { log.push_back("select " + N(node)->label); }

private:
    // The nodes are created non-const in Add, so it is allowed to cast the const away and set
    // bFilled through the result.
    static Node* N(FolderNode node) { return const_cast<Node*>(static_cast<const Node*>(node)); }
};

// Under Wine the desktop's first item is the host's "/" (drive Z:'s root),
// whose children lie on Z: without being a drive; My Computer comes second.
class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Node* pSlash = t.Add(nullptr, "/", "Z:\\");
        t.Add(pSlash, "tmp", "Z:\\tmp");
        t.Add(pSlash, "bin", "Z:\\bin");
        pSlash->bFilled = true;   // the rebuild fills and expands the first item
        Node* pComputer = t.Add(nullptr, "My Computer", "");
        t.Add(pComputer, "Control Panel", "");
        Node* pC = t.Add(pComputer, " (C:)", "C:\\");
        Node* pZ = t.Add(pComputer, " (Z:)", "Z:\\");
        t.Add(pZ, "tmp", "Z:\\tmp");
        Node* pUsers = t.Add(pC, "users", "C:\\users");
        t.Add(pC, "pages.txt", "C:\\pages.txt", false);
        t.Add(pC, "Pages", "C:\\Pages");
        Node* pMe = t.Add(pUsers, "Me", "C:\\users\\Me");
        t.Add(pMe, "Saved", "C:\\users\\Me\\Saved");
        t.log.clear();
    }
    // FakeTree::Label dereferences its node, so a walk that reached nothing has to be turned into
    // a text here.
    std::string Label(FolderNode node) { return node ? std::string(t.Label(node)) : "(none)"; }
    FakeTree t;
};

// The path differs in case from the tree at every part and ends in a separator. The log shows the
// cycle for each item: select, fill, expand. My Computer is filled and expanded but not selected,
// and even the last folder is filled before the walk ends.
TEST_F(FolderWalkTest, TheDriveIsFoundUnderTheSecondTopItemAndEachNameInTurn)
{
    FolderNode reached = t.Walk("c:\\USERS\\me\\saved\\");
    EXPECT_EQ(Label(reached), "Saved");
    EXPECT_EQ(t.log, (std::vector<std::string>{"fill My Computer", "expand My Computer", "select  (C:)", "fill  (C:)",
                                               "expand  (C:)", "select users", "fill users", "expand users",
                                               "select Me", "fill Me", "expand Me", "select Saved", "fill Saved",
                                               "expand Saved"}));
}

TEST_F(FolderWalkTest, ZDrivePathsSelectTheDriveNotAFolderOnIt)
{
    EXPECT_EQ(Label(t.Walk("Z:\\tmp")), "tmp");
    ASSERT_GE(t.log.size(), 3u);
    // The label alone proves nothing, since "/" and the drive both have a tmp with the same path.
    // Entries 0 and 1 are the fill and expansion of My Computer, so entry 2 is the first
    // selection.
    EXPECT_EQ(t.log[2], "select  (Z:)") << "not the first top item's Z:\\bin or Z:\\tmp";
}

// Names behind a missing one are not looked for: with Gone absent, the walk stays at users. Quotes
// are ordinary characters of a name, so a quoted Me does not match Me.
TEST_F(FolderWalkTest, TheWalkStopsAtTheFirstNameNotFound)
{
    struct Case {
        const char* path;
        const char* reached;
    } cases[] = {
        {"C:\\users\\Gone\\Saved", "users"},
        {"C:\\pages.txt", " (C:)"},                 // a file is no folder on the way
        {"C:\\pages", "Pages"},
        {"C:\\users\\..\\users\\Me", "Me"},
        {"C:\\users\\\"Me\"", "users"},
        {"C:\\", " (C:)"},
        {"Q:\\users", "(none)"},                    // no such drive
        {"\\\\server\\share", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(Label(t.Walk(c.path)), c.reached) << c.path;
    }
}

TEST_F(FolderWalkTest, AnItemIsExpandedOnlyOnceItIsFilled)
{
    FolderPathWalk walk("C:\\users");
    FolderNode first = walk.Step(t);
    EXPECT_EQ(Label(first), "My Computer");
    EXPECT_EQ(walk.Step(t), first) << "asks again while it is not filled";
    EXPECT_TRUE(t.log.empty());
    t.Fill(first);
    // This one step expands the filled item, finds the drive among its children, selects it and
    // returns it to be filled in turn.
    FolderNode drive = walk.Step(t);
    EXPECT_EQ(Label(drive), " (C:)");
    EXPECT_EQ(t.log, (std::vector<std::string>{"fill My Computer", "expand My Computer", "select  (C:)"}));
    t.Fill(drive);
    FolderNode users = walk.Step(t);
    EXPECT_EQ(Label(users), "users");
    // The last name is found, but its own item still waits to be filled, so the walk ends only
    // with the step after that.
    EXPECT_FALSE(walk.IsOver());
    t.Fill(users);
    EXPECT_EQ(walk.Step(t), nullptr);
    EXPECT_TRUE(walk.IsOver());
    EXPECT_EQ(Label(walk.Reached()), "users");
    EXPECT_EQ(walk.Step(t), nullptr) << "over stays over";
}

// The drive is looked for under the second top item. With no items, or with a first one only, the
// walk must end by itself and have reached nothing.
TEST(FolderWalkEmptyTest, ATreeWithoutItemsEndsTheWalk)
{
    FakeTree t;
    EXPECT_EQ(t.Walk("C:\\x"), nullptr);
    Node* pOnly = t.Add(nullptr, "Only", "");
    pOnly->bFilled = true;
    EXPECT_EQ(t.Walk("C:\\x"), nullptr) << "no second top item";
}

} // namespace
