// The list of every file the pass tests is the steps' files, in the pass's order: live editing
// and the checker index files by it, and each file knows its place and its step.
#include <gtest/gtest.h>

#include <cstring>

#include "reload/stepfiles.h"

namespace {

TEST(StepFiles, PassFilesAreTheStepsFilesInOrder) {
    std::size_t index = 0;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        for (std::size_t i = 0; i < reloadStepFiles[step].count; ++i, ++index) {
            ASSERT_LT(index, passFileCount);
            const StepFile& file = reloadStepFiles[step].files[i];
            EXPECT_EQ(&file, &passFiles[index]);
            EXPECT_EQ(file.index, index) << file.shown;
            EXPECT_STREQ(passFilePaths[index], file.path);
            EXPECT_EQ(stepOfFile(index), step) << file.shown;
            // Only the game's own text format goes unparsed.
            EXPECT_EQ(file.xmlChecked, step != visualSettingsStep) << file.shown;
        }
    }
    EXPECT_EQ(index, passFileCount);
    EXPECT_EQ(stepOfFile(passFileCount), reloadStepCount);
}

} // namespace
