#include "platform/processors.h"

#include <gtest/gtest.h>

#include "testing/system.h"

namespace rendo {
namespace {

TEST(UsableProcessors, FollowTheAffinity) {
  EXPECT_EQ(usable_processors(), testing::affinity_count());
  // Narrowed to one processor, the process may use one.
  {
    testing::OneProcessor one;
    ASSERT_TRUE(one.narrowed());
    EXPECT_EQ(usable_processors(), 1u);
  }
  EXPECT_EQ(usable_processors(), testing::affinity_count());
}

}  // namespace
}  // namespace rendo
