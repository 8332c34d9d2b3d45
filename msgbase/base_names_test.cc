#include "msgbase/base_names.h"

#include <gtest/gtest.h>

#include "platform/text_ops.h"

namespace msgbase {
namespace {

// Every name that parses is the one MessageFileName gives for its number, in some case.
TEST(MessageFileNameTest, ParsesOnlyTheNamesTheBaseGives) {
  struct Row {
    const char* name;
    bool parses;
    float number;
  } rows[] = {
      {"1.MSG", true, 1},
      {"12.MSG", true, 12},
      {"8.msg", true, 8},  // found case-blind, as every name of the base
      {"8.Msg", true, 8},
      {"9999999.MSG", true, 9999999},
      {"10000000.MSG", false, 0},  // the base names this one "1E+07.MSG"
      {"1E+07.MSG", false, 0},
      {"99999999999999999999.MSG", false, 0},
      {"01.MSG", false, 0},
      {"0.MSG", false, 0},
      {"-1.MSG", false, 0},
      {"+1.MSG", false, 0},
      {" 1.MSG", false, 0},
      {"1.5.MSG", false, 0},
      {"1.MSGX", false, 0},
      {"1.MS", false, 0},
      {"1.TXT", false, 0},
      {"1MSG", false, 0},
      {"12.", false, 0},
      {".MSG", false, 0},
      {"", false, 0},
      {"MSGNEW$.TMP", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    float n = -1;
    EXPECT_EQ(ParseMessageFileName(row.name, &n), row.parses);
    if (row.parses) {
      EXPECT_EQ(n, row.number);
      EXPECT_EQ(MessageFileName(n), platform::Upper(row.name));
    } else {
      EXPECT_EQ(n, -1);
    }
  }
}

}  // namespace
}  // namespace msgbase
