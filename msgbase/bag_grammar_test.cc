/*
 * Tables of lines check that the opening characters alone decide the kind of a line, and that
 * exactly the lines which would pass for grammar gain a blank when written. Near misses, one blank
 * short or one too many, mark the borders. Header and rule lines made by the writing functions are
 * also fed to the reading ones, so the two sides are held to the same grammar.
 */
#include "msgbase/bag_grammar.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbase {
namespace {

const std::string kEndText(kEndLine);

TEST(BagGrammarTest, LineKindsByTheirFirstCharactersAndTheKeywordOfAHeader) {
  const struct Row {
    std::string line;
    BagLine kind;
    std::string keyword;  // of an area header line
  } rows[] = {
      {"   Area: General", BagLine::kAreaHeader, "General"},
      {"   Area:General chat ", BagLine::kAreaHeader, "General chat "},
      {"   Area:", BagLine::kAreaHeader, ""},
      {"   Area:    ", BagLine::kAreaHeader, ""},
      {" Msg No: 5 . 12-01-26 10:00", BagLine::kNumber, ""},
      {kEndText, BagLine::kEnd, ""},
      {kEndText + "(Mailed)", BagLine::kEnd, ""},
      {"  Area: General", BagLine::kText, ""},
      {" Msg No 5", BagLine::kText, ""},
      {std::string(32, ' ') + "*** END ***", BagLine::kText, ""},
      {"", BagLine::kText, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("|" + row.line + "|");
    EXPECT_EQ(KindOfBagLine(row.line), row.kind);
    // AreaKeyword cuts off eight characters unseen, so the shorter text rows, such as the empty
    // one, must not reach it.
    if (row.kind == BagLine::kAreaHeader) {
      EXPECT_EQ(AreaKeyword(row.line), row.keyword);
    }
  }
  // The blank that AreaHeaderLine puts before the name is dropped again on reading.
  EXPECT_EQ(AreaKeyword(AreaHeaderLine("Local chat")), "Local chat");
  EXPECT_EQ(KindOfBagLine(AreaHeaderLine("")), BagLine::kAreaHeader);
  EXPECT_EQ(KindOfBagLine(SectionRuleLine()), BagLine::kText);
}

TEST(BagGrammarTest, LinesTheReaderWouldTakeForGrammarGetOneMoreBlank) {
  const struct Row {
    std::string line;
    bool stuffed;
  } rows[] = {
      {"   Area: General", true},
      {"   Area:", true},
      {" Msg No: 5 . 12-01-26 10:00", true},
      {kEndText, true},
      {kEndText + " and more", true},  // the receiver looks at 44 characters only
      {"  Area: General", false},
      {"    Area: General", false},
      {"Msg No: 5", false},
      {std::string(32, ' ') + "*** END ***", false},
      {std::string(34, ' ') + "*** END ***", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("|" + row.line + "|");
    // The expected text is built from the row itself, so a line that needs no blank must come back
    // unchanged.
    EXPECT_EQ(StuffedLine(row.line), row.stuffed ? " " + row.line : row.line);
  }
}

TEST(BagGrammarTest, HeadIsSixLinesEndingInARule) {
  // Five texts fill indexes 0 to 4, an empty one keeping its place, and the rule takes index 5.
  const auto lines = BagHeadLines({"a", "", "c", "d", "e"});
  ASSERT_EQ(lines.size(), static_cast<size_t>(kBagHeaderLines));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[4], "e");
  EXPECT_EQ(lines[5], std::string(79, '='));
}

}  // namespace
}  // namespace msgbase
