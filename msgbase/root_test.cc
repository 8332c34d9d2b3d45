#include "msgbase/root.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace msgbase {
namespace {

TEST(FindRootByScanTest, FirstEntryWhoseFirstEightCharactersMatch) {
  char a[] = "HOME=/x", b[] = "VEXOPATHX=C:\\A", c[] = "VEXOPATH=C:\\B";
  char* environment[] = {a, b, c, nullptr};
  EXPECT_EQ(FindRootByScan(environment), "=C:\\A");
  char* only_b[] = {a, c, nullptr};
  EXPECT_EQ(FindRootByScan(only_b), "C:\\B");
  char empty[] = "VEXOPATH=";
  char* with_empty[] = {empty, nullptr};
  EXPECT_EQ(FindRootByScan(with_empty), "");
  char lower[] = "vexopath=C:\\B";
  char* none[] = {a, lower, nullptr};
  EXPECT_EQ(FindRootByScan(none), std::nullopt);
}

TEST(FindRootByNameTest, EmptyValueIsNotSet) {
  setenv("VEXOPATH", "", 1);
  EXPECT_EQ(FindRootByName(), std::nullopt);
  setenv("VEXOPATH", "/base", 1);
  EXPECT_EQ(FindRootByName(), "/base");
  unsetenv("VEXOPATH");
  EXPECT_EQ(FindRootByName(), std::nullopt);
}

}  // namespace
}  // namespace msgbase
