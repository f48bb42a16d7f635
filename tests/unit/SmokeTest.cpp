/*
 * Builds an Assembly without a front end and expects FirstPass already set.
 */
#include <gtest/gtest.h>

#include "Assembly.h"

TEST(Smoke, AssemblyConstructs) {
  korax::Assembly a;
  EXPECT_TRUE(a.FirstPass);
}
