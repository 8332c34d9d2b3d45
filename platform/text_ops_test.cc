/*
 * Checks the text functions by value: a count or start past the end just clips the result, while a
 * negative count or a start below 1 raises an error and still yields an empty text.
 */
#include "platform/text_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ErrorsOf;

TEST(TextOpsTest, PartsOfAText) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The calls run as this table is built, outside ErrorsOf, so only arguments that raise nothing
  // belong here.
  const Case cases[] = {
      {Left("abcdef", 2), "ab"},
      {Left("abc", 10), "abc"},
      {Left("abc", 0), ""},
      {Right("abcdef", 2), "ef"},
      {Right("abc", 10), "abc"},
      {Mid("abcdef", 3), "cdef"},
      {Mid("abc", 4), ""},
      {Mid("abc", 9), ""},
      {Mid("abcdef", 2, 3), "bcd"},
      {Mid("abcdef", 5, 9), "ef"},
      {Mid("abc", 2, 0), ""},
      {Blanks(3), "   "},
      {Trim("  a b  "), "a b"},
      {TrimLeft("  a  "), "a  "},
      {Trim("   "), ""},
      {Upper("From: x9\xe4"), "FROM: X9\xe4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(TextOpsTest, InstrFindsTheFirstOccurrence) {
  EXPECT_EQ(Instr("a.b.c", "."), 2);
  EXPECT_EQ(Instr("abc", "bc"), 2);
  EXPECT_EQ(Instr("abc", "x"), 0);
  // An empty search text matches at position 1, but an empty text has no position 1, hence 0
  // below.
  EXPECT_EQ(Instr("abc", ""), 1);
  EXPECT_EQ(Instr("", ""), 0);
}

TEST(TextOpsTest, NegativeCountOrStartBeforeOneIsIllegalFunctionCall) {
  // Wrapped as callables so each error is raised inside ErrorsOf.
  const std::function<std::string()> calls[] = {
      [] { return Left("abc", -1); },   [] { return Right("abc", -1); },
      [] { return Mid("abc", 0); },     [] { return Mid("abc", 0, 1); },
      [] { return Mid("abc", 1, -1); }, [] { return Blanks(-1); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    // Not empty, so the last check proves the call returned after its error.
    std::string result = "unset";
    EXPECT_EQ(ErrorsOf([&] { result = calls[i](); }), std::vector<int>{kIllegalFunctionCall});
    EXPECT_EQ(result, "");
  }
}

}  // namespace
}  // namespace platform
