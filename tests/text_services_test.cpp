#include <gtest/gtest.h>

#include "platform/console.h"

namespace spin {
namespace {

TEST(NumberForms, OrdinaryAndMoney) {
  EXPECT_EQ(NumberText(500.0f), " 500 ");
  EXPECT_EQ(MoneyDollar8(0), "      $0");
}

}  // namespace
}  // namespace spin
