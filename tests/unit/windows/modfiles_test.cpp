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
    EXPECT_EQ(currentDirectory(), folder_.path());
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

} // namespace
