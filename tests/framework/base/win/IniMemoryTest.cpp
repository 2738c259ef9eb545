// Memory that runs out inside a profile function: the call fails as for an
// unreadable file, nothing escapes to the caller, and the file on disk stays
// as it was.
#include "base/IniProfile.h"
#include "engine/FailingAllocations.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Disarms when the test ends, however it ends.
struct FailingAbove {
    explicit FailingAbove(size_t cb) { FailAllocationsAbove(cb); }
    ~FailingAbove() { FailAllocationsAbove(0); }
};

TEST(IniMemory, ACallThatRunsOutOfMemoryFailsCleanly)
{
    fs::path folder = fs::temp_directory_path() / ("kvini-memory-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    fs::path path = folder / "big.ini";
    const std::string big(1 << 20, 'v');
    const std::string text = "[S]\r\nbig=" + big + "\r\nsmall=1\r\n";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string file = path.string();
    std::string buf(big.size() + 16, '#');
    // Read once with memory to spare: the file's copy is in memory now.
    ASSERT_EQ(big.size(), IniGetPrivateProfileString("S", "big", "", &buf[0], (DWORD)buf.size(), file.c_str()));

    {
        FailingAbove failing(256 * 1024);
        buf.assign(buf.size(), '#');
        EXPECT_EQ(0u, IniGetPrivateProfileString("S", "big", "D", &buf[0], (DWORD)buf.size(), file.c_str()));
        EXPECT_EQ('\0', buf[0]);
        std::string value = "old";
        EXPECT_FALSE(IniReadString("S", "big", value, file.c_str()));
        EXPECT_EQ("", value);
        EXPECT_FALSE(IniWritePrivateProfileString("S", "small", "2", file.c_str()));
        EXPECT_FALSE(IniWritePrivateProfileSection("T", "k=v\0", file.c_str()));
    }
    EXPECT_EQ(text, Bytes(path));

    // With memory again the file reads and writes as ever.
    buf.assign(buf.size(), '#');
    EXPECT_EQ(big.size(), IniGetPrivateProfileString("S", "big", "", &buf[0], (DWORD)buf.size(), file.c_str()));
    EXPECT_EQ(big, std::string(buf.c_str()));
    EXPECT_TRUE(IniWritePrivateProfileString("S", "small", "2", file.c_str()));
    EXPECT_EQ("[S]\r\nbig=" + big + "\r\nsmall=2\r\n", Bytes(path));

    IniWritePrivateProfileString(NULL, NULL, NULL, NULL);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
