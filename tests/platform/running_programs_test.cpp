#include "platform/running_programs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

TEST(RunningProgramsTest, ListThisTestOnceAmongSortedNames) {
    const std::vector<std::string> names = runningPrograms();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    const auto self = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.starts_with("input_platform_tests");
    });
    EXPECT_NE(self, names.end()) << "the file name of this test's own executable";
    if (self != names.end()) {
        EXPECT_EQ(self->find_first_of("/\\"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvik
