// The names the folder watch keeps, as a pass trusts them: a file they lack in a folder the watch
// follows is not looked for, and a folder the plugin folder does not hold has no file at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/filecheck.h"
#include "reload/foldernames.h"

namespace {

TEST(FollowedNames, AFileTheNamesLackIsSurelyAbsentOnlyInAFollowedFolder) {
    MemoryHost folder;
    folder.write("Glowmender/clouds.xml", "<c/>");
    folder.write("Glowmender/timecycle/w_rain.xml", "<t/>");
    FolderNames names;
    listFolderNames(names, folder.host().folder);
    struct Case {
        const char* path;
        bool folderFollowed;
        bool timecycleFollowed;
        bool absent;
    };
    const Case cases[] = {
        {"Glowmender/clouds.xml", true, true, false},
        {"Glowmender/CLOUDS.XML", true, true, false}, // names compare as Windows does
        {"Glowmender/watertune.xml", true, true, true},
        {"Glowmender/watertune.xml", false, true, false},
        {"Glowmender/timecycle/w_rain.xml", true, true, false},
        {"Glowmender/timecycle/w_clear.xml", true, true, true},
        {"Glowmender/timecycle/w_clear.xml", true, false, false}, // its watch lost: look
        {"Glowmender/TimeCycle/w_clear.xml", true, true, true},
        // A folder no watch follows: absent only when the plugin folder holds none of that name.
        {"Glowmender/originals/clouds.xml", true, true, true},
        {"Glowmender/originals/clouds.xml", false, true, false},
        {"Glowmender/timecycle/deeper/w_clear.xml", true, true, false},
        {"elsewhere/clouds.xml", true, true, false},
        {"Glowmender/", true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surelyAbsent({&names, c.folderFollowed, c.timecycleFollowed}, c.path), c.absent)
            << c.path << " followed " << c.folderFollowed << c.timecycleFollowed;
    }
    EXPECT_FALSE(surelyAbsent({nullptr, true, true}, "Glowmender/watertune.xml"));
    const FolderNames unlisted;
    EXPECT_FALSE(surelyAbsent({&unlisted, true, true}, "Glowmender/watertune.xml"))
        << "names never listed know nothing";
}

TEST(FollowedNames, AFolderComeOrGoneIsNoticedByItsName) {
    MemoryHost folder;
    folder.write("Glowmender/clouds.xml", "<c/>");
    FolderNames names;
    listFolderNames(names, folder.host().folder);
    const FollowedNames followed{&names, true, true};
    EXPECT_TRUE(surelyAbsent(followed, "Glowmender/originals/clouds.xml"));
    folder.write("Glowmender/Originals/clouds.xml", "<c/>");
    noticeName(names, folder.host().folder, "Glowmender/Originals");
    EXPECT_FALSE(surelyAbsent(followed, "Glowmender/originals/clouds.xml"));
    folder.erase("Glowmender/Originals/clouds.xml");
    folder.folders.erase("glowmender/originals");
    noticeName(names, folder.host().folder, "Glowmender/Originals");
    EXPECT_TRUE(surelyAbsent(followed, "Glowmender/originals/clouds.xml"));
    // Listed anew, the folders are taken from the listing.
    folder.write("Glowmender/originals/clouds.xml", "<c/>");
    listFolderNames(names, folder.host().folder);
    EXPECT_FALSE(surelyAbsent(followed, "Glowmender/originals/clouds.xml"));
}

// A pass over a folder the watch follows looks only for the files its names hold, the shape
// reference in an originals folder that is not there included; a file noticed since is found.
TEST(FollowedNames, APassLooksForNoFileTheFollowedNamesLack) {
    MemoryHost folder;
    FakeGame game{folder};
    redirectDataPaths(gameAddresses);
    PassContext context;
    context.host = folder.host();
    FileCheck check;
    const std::vector<ReloadHooks> hooks = {fileCheckHooks(check)};
    folder.write("Glowmender/clouds.xml", "<clouds/>");
    listFolderNames(check.names, folder.host().folder);
    context.followed = {&check.names, true, true};
    runReload(context, ReloadCause::key, allSteps, ReloadMode::pluginFiles, hooks);
    const auto lookedOnlyAt = [&](std::vector<std::string> expected) {
        std::sort(folder.looks.begin(), folder.looks.end());
        folder.looks.erase(std::unique(folder.looks.begin(), folder.looks.end()),
                           folder.looks.end());
        EXPECT_EQ(folder.looks, expected);
        folder.looks.clear();
    };
    lookedOnlyAt({"Glowmender/clouds.xml"});
    EXPECT_EQ(game.calls.size(), 1u);

    folder.write("Glowmender/watertune.xml", "<w/>");
    noticeName(check.names, folder.host().folder, "Glowmender/watertune.xml");
    folder.looks.clear();
    game.calls.clear();
    runReload(context, ReloadCause::key, allSteps, ReloadMode::pluginFiles, hooks);
    lookedOnlyAt({"Glowmender/clouds.xml", "Glowmender/watertune.xml"});
    EXPECT_EQ(game.calls.size(), 2u);

    // Without the watch, every file is looked for as ever.
    context.followed = {};
    runReload(context, ReloadCause::key, allSteps, ReloadMode::pluginFiles, hooks);
    EXPECT_GT(folder.looks.size(), 20u);
}

} // namespace
