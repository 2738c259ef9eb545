#include "engine/PageEngineFactory.h"

#include "engine/BuiltinEngine.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <fstream>

namespace {

// The test prefix turns Wine's HTML library off, so this process must come out on
// the built-in engine by itself, and the override must still reach the factory.
TEST(PageEngineChoice, ThisProcessUnderWineGetsTheBuiltinEngine)
{
    char szOld[32] = "";
    DWORD nOld = GetEnvironmentVariableA("KORVALO_PAGE_ENGINE", szOld, sizeof(szOld));
    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", nullptr);

    PageEngineFacts facts = ReadPageEngineFacts();
    ASSERT_TRUE(facts.bWine) << "the Windows tests run under Wine";
    EXPECT_FALSE(facts.prefix.bHtmlLibrary);
    EXPECT_FALSE(WineCanRender(facts.prefix));
    EXPECT_TRUE(facts.strOverride.IsEmpty());
    std::unique_ptr<IPageBrowser> pEngine = CreatePageEngine();
    EXPECT_NE(nullptr, dynamic_cast<CBuiltinEngine*>(pEngine.get()));

    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "system");
    EXPECT_EQ(CString("system"), ReadPageEngineFacts().strOverride);
    EXPECT_EQ(PageEngineKind::System, ChoosePageEngine(ReadPageEngineFacts()));

    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", nOld > 0 && nOld < sizeof(szOld) ? szOld : nullptr);
}

// A system folder and a shared folder of our own, filled as a prefix would be.
class PrefixFactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char szTemp[MAX_PATH];
        ASSERT_GT(::GetTempPathA(MAX_PATH, szTemp), 0u);
        m_root = std::string(szTemp) + "kv-prefix-" + std::to_string(::GetCurrentProcessId());
        RemoveTree(m_root);
        Folder("");
        m_folders.strSystem = (m_root + "\\system32").c_str();
        m_folders.sharedGecko = {(m_root + "\\share\\gecko").c_str()};
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kMshtmlKey);
    }
    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kMshtmlKey);
        RemoveTree(m_root);
    }
    void Folder(const std::string& relative)
    {
        std::string path = m_root;
        size_t start = 0;
        ::CreateDirectoryA(path.c_str(), nullptr);
        while (start < relative.size()) {
            size_t slash = relative.find('\\', start);
            path = m_root + "\\" + relative.substr(0, slash);
            ::CreateDirectoryA(path.c_str(), nullptr);
            start = slash == std::string::npos ? relative.size() : slash + 1;
        }
    }
    void File(const std::string& relative)
    {
        Folder(relative.substr(0, relative.rfind('\\')));
        std::ofstream(m_root + "\\" + relative, std::ios::binary) << "MZ";
    }
    void GeckoPath(const char* pszVersion, const std::string& path)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kMshtmlKey) + "\\" + pszVersion).c_str(),
                                                   0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
        ::RegSetValueExA(hKey, "GeckoPath", 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
        ::RegCloseKey(hKey);
    }
    static constexpr const char* kMshtmlKey = "Software\\Wine\\MSHTML";
    std::string m_root;
    PrefixFolders m_folders;
};

TEST_F(PrefixFactsTest, OnlyTheRendererItselfCounts)
{
    // What every plain wineboot leaves: the plug-in folder and nothing more.
    File("system32\\gecko\\plugin\\npmshtml.dll");
    Folder("share\\gecko");
    PrefixFacts facts = ReadPrefixFacts(m_folders);
    EXPECT_FALSE(facts.bRendererInPrefix);
    EXPECT_FALSE(facts.bRendererAtGeckoPath);
    EXPECT_FALSE(facts.bSharedRenderer);
    // A version folder without the library, and a GeckoPath to a folder
    // that does not hold it, are no renderer either.
    Folder("system32\\gecko\\2.47.3\\wine_gecko");
    GeckoPath("2.47.3", m_root + "\\system32\\gecko\\2.47.3\\wine_gecko");
    facts = ReadPrefixFacts(m_folders);
    EXPECT_FALSE(facts.bRendererInPrefix);
    EXPECT_FALSE(facts.bRendererAtGeckoPath);

    File("system32\\gecko\\2.47.3\\wine_gecko\\xul.dll");
    facts = ReadPrefixFacts(m_folders);
    EXPECT_TRUE(facts.bRendererInPrefix);
    EXPECT_TRUE(facts.bRendererAtGeckoPath);
    // Our folder has no mshtml.dll: the library is looked for there only.
    EXPECT_FALSE(facts.bHtmlLibrary);
}

TEST_F(PrefixFactsTest, ARendererOutsideThePrefixCounts)
{
    File("elsewhere\\xul.dll");
    GeckoPath("2.47.3", m_root + "\\elsewhere\\");
    EXPECT_TRUE(ReadPrefixFacts(m_folders).bRendererAtGeckoPath);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kMshtmlKey);

    // Wine's shared folder: an unpacked renderer, or its package.
    Folder("share\\gecko\\wine-gecko-2.47.3-x86_64");
    EXPECT_TRUE(ReadPrefixFacts(m_folders).bSharedRenderer);
    RemoveTree(m_root + "\\share\\gecko\\wine-gecko-2.47.3-x86_64");
    EXPECT_FALSE(ReadPrefixFacts(m_folders).bSharedRenderer);
    File("share\\gecko\\wine-gecko-2.47.3-x86_64.msi");
    EXPECT_TRUE(ReadPrefixFacts(m_folders).bSharedRenderer);
}

}  // namespace
