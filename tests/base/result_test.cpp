/*
 * Checks that a Result holds either its value, read with *, or the error text it was built from.
 */
#include "base/result.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(Result, HoldsValueOrError) {
    Result<std::string> good = std::string("value");
    Result<std::string> bad = error("Instance not found");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, "value");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Instance not found");
}

}  // namespace
}  // namespace vorn
