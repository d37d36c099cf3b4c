// The folder watch on the system's own notices: names as they are told, and a burst of more
// names than its buffer holds, which loses them and says so, the watch reading on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "host/folderwatch.h"
#include "scratch_folder.h"

namespace {

void write(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
}

class Watch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.entered());
        ASSERT_TRUE(CreateDirectoryA("Glowmender", nullptr));
        ASSERT_TRUE(CreateDirectoryA("Glowmender\\timecycle", nullptr));
        watch_.startWatching(GetTickCount());
        ASSERT_TRUE(watch_.watchReading(WatchedFolder::plugin));
        ASSERT_TRUE(watch_.watchReading(WatchedFolder::timecycle));
    }
    void TearDown() override { watch_.end(watch_.user); }

    // What the watch tells over the next `ms`, or until `path` is told.
    FolderNotices collect(unsigned ms, const std::string& path = "") {
        FolderNotices all;
        for (const DWORD until = GetTickCount() + ms; GetTickCount() < until;) {
            const FolderNotices notices = watch_.takeNotices(GetTickCount(), true);
            all.everything = all.everything || notices.everything;
            all.lost |= notices.lost;
            all.paths.insert(all.paths.end(), notices.paths.begin(), notices.paths.end());
            if (!path.empty() && std::count(all.paths.begin(), all.paths.end(), path) != 0) {
                break;
            }
            Sleep(10);
        }
        return all;
    }

    ScratchFolder folder_{"watch"};
    FolderWatch watch_ = systemFolderWatch();
};

TEST_F(Watch, NamesAreToldByTheirFolders) {
    write("Glowmender\\clouds.xml");
    write("Glowmender\\timecycle\\w_rain.xml");
    const FolderNotices notices = collect(2000, "Glowmender/timecycle/w_rain.xml");
    EXPECT_FALSE(notices.everything);
    EXPECT_EQ(notices.lost, 0u);
    EXPECT_NE(std::count(notices.paths.begin(), notices.paths.end(), "Glowmender/clouds.xml"), 0);
    EXPECT_NE(
        std::count(notices.paths.begin(), notices.paths.end(), "Glowmender/timecycle/w_rain.xml"),
        0);
}

TEST_F(Watch, MoreNamesAtOnceThanItHoldsAreLostAndSaidSoAndTheWatchReadsOn) {
    // Two notices of about 70 bytes each per file: 1000 files are twice what the buffer holds.
    for (int i = 0; i < 1000; ++i) {
        write("Glowmender\\timecycle\\unpacked-file-" + std::to_string(i) + ".txt");
    }
    const FolderNotices burst = collect(1000);
    EXPECT_TRUE(burst.everything);
    EXPECT_EQ(burst.lost, watchedFolderBit(WatchedFolder::timecycle));
    EXPECT_LT(burst.paths.size(), 1000u) << "the names were lost";
    EXPECT_TRUE(watch_.watchReading(WatchedFolder::timecycle));
    // Still watched: what follows is told by name.
    write("Glowmender\\timecycle\\w_rain.xml");
    const FolderNotices after = collect(2000, "Glowmender/timecycle/w_rain.xml");
    EXPECT_EQ(after.lost, 0u);
    EXPECT_NE(std::count(after.paths.begin(), after.paths.end(), "Glowmender/timecycle/w_rain.xml"),
              0);
}

} // namespace
