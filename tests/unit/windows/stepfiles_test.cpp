// The checker's view of the pass's files is the pass's own: the same files, rules and order.
#include <gtest/gtest.h>

#include <cstring>

#include "reload/stepfiles.h"

namespace {

TEST(StepFiles, TheCheckerSeesThePassesOwnTable) {
    std::size_t path = 0;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        EXPECT_EQ(reloadStepFiles[step].files, reloadSteps[step].files) << step;
        EXPECT_EQ(reloadStepFiles[step].count, reloadSteps[step].fileCount) << step;
        EXPECT_EQ(reloadStepFiles[step].rule, reloadSteps[step].rule) << step;
        for (std::size_t i = 0; i < reloadSteps[step].fileCount; ++i, ++path) {
            ASSERT_LT(path, passFileCount);
            EXPECT_STREQ(passFilePaths[path], reloadSteps[step].files[i].path);
        }
    }
    EXPECT_EQ(path, passFileCount);
}

} // namespace
