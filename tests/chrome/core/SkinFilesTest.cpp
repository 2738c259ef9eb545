/*
 * Tests how a skin's bitmap is located and which skin folders the menu offers. The lookup tests
 * build a temporary folder tree, add small files to it and let the search probe the disk through a
 * callback, so the fallback to the default skin runs against real files. The menu test needs no
 * disk and passes folder names directly.
 */
#include "chrome/core/SkinFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The file name with the host's separator (the core joins with backslashes).
std::string HostPath(const CString& path)
{
    std::string host = (LPCTSTR)path;
    if (fs::path::preferred_separator == '/') {
        for (char& c : host)
            if (c == '\\')
                c = '/';
    }
    return host;
}

// A skins folder on disk with tiny files standing for bitmaps.
class SkinTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps runs that share the temporary folder apart.
        m_root = fs::temp_directory_path() / ("kvskin" + std::to_string(std::random_device{}()));
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        // With an error code a failed removal is reported here instead of thrown, so a leftover
        // folder does not fail the test.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void Add(const std::string& skin, const std::string& file)
    {
        fs::create_directories(m_root / skin);
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // search looks for it.
        std::ofstream(m_root / skin / file, std::ios::binary) << "BM";
    }
    CString Find(const char* skin, const char* file)
    {
        std::string root = m_root.string();
        CString strFolder = (root + "\\").c_str();
        CString strPath = FindSkinBitmap(strFolder, skin, file, [](const CString& path) {
            std::error_code ec;
            return fs::is_regular_file(HostPath(path), ec);
        });
        // The random root is cut off so that results can be compared with fixed strings, which
        // begin at the backslash after it. An empty result means not found and is passed on as it
        // is.
        return strPath.IsEmpty() ? strPath : strPath.Mid((int)root.size());
    }
    fs::path m_root;
};

TEST_F(SkinTree, BitmapOfTheSkinElseOfTheDefaultSkinElseNone)
{
    Add("default", "Go.bmp");
    Add("default", "MainTool24.bmp");
    Add("blue", "Go.bmp");
    Add("blue", "TaskBar.bmp");
    struct Case {
        const char* skin;
        const char* file;
        const char* found;
    } cases[] = {
        {"blue", "Go.bmp", "\\blue\\Go.bmp"},
        {"blue", "MainTool24.bmp", "\\default\\MainTool24.bmp"},
        {"blue", "TaskBar.bmp", "\\blue\\TaskBar.bmp"},
        {"blue", "StatusTool.bmp", ""},
        {"default", "Go.bmp", "\\default\\Go.bmp"},
        {"default", "TaskBar.bmp", ""},
        {"missing", "Go.bmp", "\\default\\Go.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + "/" + c.file);
        EXPECT_EQ(std::string((LPCTSTR)Find(c.skin, c.file)), c.found);
    }
}

TEST(SkinFiles, MenuListsFoldersButDefaultAndTheFirst256)
{
    std::vector<CString> names = SkinMenuNames({".", "..", "Blue", "DEFAULT", "default", "Default", "green", "defaults"});
    EXPECT_EQ(names, (std::vector<CString>{"Blue", "green", "defaults"}));

    std::vector<CString> many = {".", ".."};
    for (int i = 0; i < 300; i++) {
        CString name;
        name.Format("skin%03d", i);
        many.push_back(name);
    }
    // The limit counts names kept, not names read. The two dot entries and this one are skipped,
    // so the 256th name is skin255; counting them would end the list at skin252.
    many.insert(many.begin() + 10, "Default");
    names = SkinMenuNames(many);
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(names.front(), CString("skin000"));
    EXPECT_EQ(names.back(), CString("skin255"));
}

} // namespace
