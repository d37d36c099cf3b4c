// The list of every path the pass tests is the steps' files, in the pass's order: the watcher
// and the checker index files by it.
#include <gtest/gtest.h>

#include <cstring>

#include "reload/stepfiles.h"

namespace {

TEST(StepFiles, PassFilePathsAreTheStepsFilesInOrder) {
    std::size_t path = 0;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        for (std::size_t i = 0; i < reloadStepFiles[step].count; ++i, ++path) {
            ASSERT_LT(path, passFileCount);
            EXPECT_STREQ(passFilePaths[path], reloadStepFiles[step].files[i].path);
        }
    }
    EXPECT_EQ(path, passFileCount);
}

} // namespace
