#include "reader/work_file_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace reader {
namespace {

std::string AllHighBytes() {
  std::string bytes;
  for (int byte = 128; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

TEST(WorkFileCharsetTest, EveryPcCharacterRoundTripsThroughUtf8Unchanged) {
  // Controls, line ends and a colour sequence pass as they are; they are no text to convert.
  const std::string controls = "\x1b[1;33;40mA\tB\r\n\x1a\x01";
  const std::string text = controls + AllHighBytes() + "\r\n";
  int replaced = 0;
  const std::string utf8 = Cp437ToCharset(text, "UTF-8", replaced);
  EXPECT_EQ(utf8.substr(0, controls.size()), controls);
  EXPECT_NE(utf8.find("\u2554"), std::string::npos);  // byte 201
  EXPECT_EQ(CharsetToCp437(utf8, "UTF-8", replaced), text);
  EXPECT_EQ(replaced, 0);
}

TEST(WorkFileCharsetTest, CharactersThePcLacksBecomeTheClosestOne) {
  struct Case {
    std::string typed;
    std::string cp437;
    int replaced;
  };
  const Case cases[] = {
      {"Gr\u00fc\u00dfe aus M\u00fcnchen",
       "Gr\x81\xe1"
       "e aus M\x81nchen",
       0},
      {"\u2554\u2550\u2557", "\xc9\xcd\xbb", 0},
      {"a \u2014 b \u2013 c", "a - b - c", 2},
      {"\u2713", "?", 1},
      {"\u263a", "?", 1},  // the picture of byte 1 is not byte 1: that would be a control
      {"x\xff"
       "y",
       "x?y", 1},  // no UTF-8 at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int replaced = 0;
    EXPECT_EQ(CharsetToCp437(c.typed, "UTF-8", replaced), c.cp437);
    EXPECT_EQ(replaced, c.replaced);
  }
}

TEST(WorkFileCharsetTest, ALatinCharacterSetKeepsWhatItHasAndCountsTheRest) {
  int replaced = 0;
  // é is in both; the box corner is not in Latin-1.
  EXPECT_EQ(Cp437ToCharset("\x82\xc9", "ISO-8859-1", replaced).substr(0, 1), "\xe9");
  EXPECT_EQ(replaced, 1);
  replaced = 0;
  EXPECT_EQ(CharsetToCp437("\xe9", "ISO-8859-1", replaced), "\x82");
  EXPECT_EQ(replaced, 0);
}

}  // namespace
}  // namespace reader
