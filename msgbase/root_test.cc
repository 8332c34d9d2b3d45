/*
 * Pins down where the two searches for the root differ. The scan runs over arrays built here, the
 * lookup by name over the process's own VEXOPATH; an empty value is a root for the first and none
 * for the second.
 */
#include "msgbase/root.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_files.h"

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
  // The name is matched by exact case.
  char lower[] = "vexopath=C:\\B";
  char* none[] = {a, lower, nullptr};
  EXPECT_EQ(FindRootByScan(none), std::nullopt);
}

TEST(FindRootByNameTest, EmptyValueIsNotSet) {
  struct Row {
    std::optional<std::string> value;
    std::optional<std::string> root;
  } rows[] = {{"", std::nullopt}, {"/base", "/base"}, {std::nullopt, std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.value_or("(not set)"));
    // Sets VEXOPATH for one row only; nullopt stands for not set.
    const support::ScopedEnv root("VEXOPATH", row.value);
    EXPECT_EQ(FindRootByName(), row.root);
  }
}

}  // namespace
}  // namespace msgbase
