/*
 * Checks both directions between numbers and their text, each with a table of rows. The values
 * compare exactly, without a tolerance, because fractions such as .5 and .25 have exact binary
 * forms.
 */
#include "msgbase/number_text.h"

#include <gtest/gtest.h>

namespace msgbase {
namespace {

// The rows cover both branches of NumberText: 1234567 is still written in full, 1e7 is not.
TEST(NumberTextTest, WritesBlankOrMinusThenDigits) {
  struct Row {
    float value;
    const char* text;
  } rows[] = {
      {0, " 0"},      {12, " 12"},      {-3, "-3"},       {1234567, " 1234567"}, {0.5f, " .5"},
      {1.5f, " 1.5"}, {-0.25f, "-.25"}, {2.75f, " 2.75"}, {1e7f, " 1E+07"},  // beyond seven digits
                                                                             // the exponent form
                                                                             // takes over
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(NumberText(row.value), row.text);
  }
  EXPECT_EQ(Digits(12), "12");
}

// Reading stops at the first character that cannot continue the number, so "0x10" gives the 0
// before the "x" and "- 3" gives 0 because no digit follows the sign.
TEST(NumericValueTest, TakesTheLeadingDecimalNumber) {
  struct Row {
    const char* text;
    float value;
  } rows[] = {
      {"12", 12},   {"  12", 12}, {"12A", 12},    {"A12", 0},   {"", 0},    {"   ", 0},
      {"-3", -3},   {"+4", 4},    {"1.5x", 1.5f}, {".5", 0.5f}, {"007", 7}, {"1E2", 100},
      {"1E", 1},    {"1D2", 100}, {"- 3", 0},     {"\t5", 0},  // only blanks are passed over
      {" 12 ", 12}, {"0x10", 0},  {"inf", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(NumericValue(row.text), row.value);
  }
}

}  // namespace
}  // namespace msgbase
