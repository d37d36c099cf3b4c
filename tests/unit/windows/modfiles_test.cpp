// The existence test of plugin files: opened, never read, relative to the current directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "reload/modfiles.h"

namespace {

class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char previous[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, previous);
        previous_ = previous;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "glowmender-modfiles-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        SetCurrentDirectoryA(folder_.c_str());
        CreateDirectoryA("Glowmender", nullptr);
    }
    void TearDown() override {
        SetCurrentDirectoryA(previous_.c_str());
        for (const char* file : {"\\Glowmender\\empty.xml", "\\Glowmender\\held.xml"}) {
            DeleteFileA((folder_ + file).c_str());
        }
        RemoveDirectoryA((folder_ + "\\Glowmender\\dir.xml").c_str());
        RemoveDirectoryA((folder_ + "\\Glowmender").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    std::string previous_;
    std::string folder_;
};

TEST_F(PluginFolder, PresenceIsAnOpenForReading) {
    std::fclose(std::fopen("Glowmender/empty.xml", "wb"));
    CreateDirectoryA("Glowmender/dir.xml", nullptr);
    EXPECT_EQ(currentDirectory(), folder_);
    EXPECT_TRUE(modFileExists("Glowmender/empty.xml")) << "an empty file is present";
    EXPECT_FALSE(modFileExists("Glowmender/missing.xml"));
    EXPECT_FALSE(modFileExists("Glowmender/dir.xml")) << "a folder cannot be opened as a file";
}

TEST_F(PluginFolder, FileHeldOpenByAnEditorStillCounts) {
    HANDLE held = CreateFileA("Glowmender/held.xml", GENERIC_READ | GENERIC_WRITE,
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
    SetCurrentDirectoryA(folder_.c_str());
    EXPECT_TRUE(modFileExists("Glowmender/empty.xml"));
}

}  // namespace
