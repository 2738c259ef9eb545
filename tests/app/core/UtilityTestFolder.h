// A fresh folder under the system's temporary folder for the utility tests,
// removed afterwards, with names spelled as the program writes them ('\\').
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class UtilityTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvutil-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        ASSERT_TRUE(std::filesystem::create_directory(m_folder));
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::string P(const std::string& name) const { return m_folder.string() + "\\" + name; }
    // The name in the system's own spelling, as the profile functions take it.
    std::string S(const std::string& name) const { return Sys(name).string(); }
    std::filesystem::path Sys(const std::string& relative) const
    {
        std::string s = relative;
        for (char& c : s) {
            if (c == '\\')
                c = '/';
        }
        return m_folder / s;
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(Sys(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Sys(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool IsFolder(const std::string& name) const { return std::filesystem::is_directory(Sys(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Sys(name)); }

    std::filesystem::path m_folder;
};

// The bytes of a fixture under tests/data/app/utility.
inline std::string ReadUtilityFixture(const std::string& name)
{
    std::ifstream in(std::string(KORVALO_TEST_DATA) + "/app/utility/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
