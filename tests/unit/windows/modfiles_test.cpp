// The existence test of plugin files: opened, never read, relative to the current directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "reload/modfiles.h"
#include "scratch_folder.h"

namespace {

class PluginFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.entered());
        CreateDirectoryA("Glowmender", nullptr);
    }
    ScratchFolder folder_{"modfiles"};
};

TEST_F(PluginFolder, PresenceIsAnOpenForReading) {
    std::fclose(std::fopen("Glowmender/empty.xml", "wb"));
    CreateDirectoryA("Glowmender/dir.xml", nullptr);
    EXPECT_TRUE(modFileExists("Glowmender/empty.xml")) << "an empty file is present";
    EXPECT_FALSE(modFileExists("Glowmender/missing.xml"));
    EXPECT_FALSE(modFileExists("Glowmender/dir.xml")) << "a folder cannot be opened as a file";
}

TEST_F(PluginFolder, FileHeldOpenByAnEditorStillCounts) {
    HANDLE held =
        CreateFileA("Glowmender/held.xml", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(modFileExists("Glowmender/held.xml"));
    // Our open shares the file, so the editor can still write while we test it.
    EXPECT_TRUE(modFileExists("Glowmender/held.xml"));
    CloseHandle(held);
}

TEST_F(PluginFolder, FollowsTheCurrentDirectoryOnEveryCall) {
    std::fclose(std::fopen("Glowmender/empty.xml", "wb"));
    ASSERT_TRUE(modFileExists("Glowmender/empty.xml"));
    SetCurrentDirectoryA("Glowmender");
    EXPECT_FALSE(modFileExists("Glowmender/empty.xml"));
    SetCurrentDirectoryA(folder_.path().c_str());
    EXPECT_TRUE(modFileExists("Glowmender/empty.xml"));
}

TEST_F(PluginFolder, ThreeAnswersAndTheBytesOfAReadableFile) {
    std::FILE* out = std::fopen("Glowmender/clouds.xml", "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite("<a>\0\r\n</a>", 1, 10, out);
    std::fclose(out);
    CreateDirectoryA("Glowmender/dir.xml", nullptr);
    std::string bytes = "stale";
    EXPECT_EQ(readModFile("Glowmender/clouds.xml", bytes), FileState::readable);
    EXPECT_EQ(bytes, std::string("<a>\0\r\n</a>", 10)) << "binary: no line end translated";
    EXPECT_EQ(testModFile("Glowmender/missing.xml"), FileState::absent);
    EXPECT_EQ(testModFile("Glowmender/dir.xml"), FileState::absent);
    EXPECT_EQ(testModFile("Missing/clouds.xml"), FileState::absent);
    EXPECT_EQ(readModFile("Glowmender/missing.xml", bytes), FileState::absent);
    EXPECT_EQ(bytes, "");

    // Held by a program that shares nothing: there, but not ours to read.
    HANDLE held = CreateFileA("Glowmender/clouds.xml", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testModFile("Glowmender/clouds.xml"), FileState::unreadable);
    EXPECT_EQ(readModFile("Glowmender/clouds.xml", bytes), FileState::unreadable);
    EXPECT_FALSE(modFileExists("Glowmender/clouds.xml"));
    CloseHandle(held);
    EXPECT_EQ(testModFile("Glowmender/clouds.xml"), FileState::readable);
}

// Folder names the ANSI code page cannot spell: the test must find the file all the same.
TEST_F(PluginFolder, FindsFilesUnderFoldersTheCodePageCannotSpell) {
    const wchar_t* names[] = {L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
                              L"\u65e5\u672c\u8a9e", L"emoji\U0001F600"};
    for (const wchar_t* name : names) {
        ASSERT_TRUE(CreateDirectoryW(name, nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(name));
        CreateDirectoryA("Glowmender", nullptr);
        std::fclose(std::fopen("Glowmender/clouds.xml", "wb"));
        EXPECT_TRUE(modFileExists("Glowmender/clouds.xml"));
        EXPECT_EQ(testModFile("Glowmender/watertune.xml"), FileState::absent);
        DeleteFileA("Glowmender/clouds.xml");
        RemoveDirectoryA("Glowmender");
        SetCurrentDirectoryA(folder_.path().c_str());
        RemoveDirectoryW(name);
    }
}

} // namespace
