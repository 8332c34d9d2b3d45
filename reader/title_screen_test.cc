#include "reader/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_interpreter.h"
#include "platform/screen.h"

namespace reader {
namespace {

using platform::Attribute;
using platform::ScreenBuffer;

constexpr std::uint8_t kMagentaOnBlack = Attribute(13, 0);
constexpr std::uint8_t kWhiteOnBlue = Attribute(15, 1);
constexpr std::uint8_t kGreenOnBlue = Attribute(10, 1);
constexpr std::uint8_t kWhiteOnBlack = Attribute(15, 0);

// Writes the first `count` texts, each as a line, as the console channel writes them.
void Write(platform::AnsiInterpreter& console, int count) {
  const std::vector<std::string> texts = TitleTexts();
  for (int i = 0; i < count; ++i) console.Feed(texts[i] + "\r\n");
}

ScreenBuffer Show(int count) {
  ScreenBuffer screen;
  platform::AnsiInterpreter console(screen);
  Write(console, count);
  return screen;
}

int Char(const ScreenBuffer& screen, int row, int col) { return screen.At(row, col).ch; }

// A cell the title has written to: the cleared screen is light grey on black throughout, and
// every cell of the title is drawn in another colour.
bool Written(const ScreenBuffer& screen, int row, int col) {
  return screen.At(row, col).attr != platform::kLightGreyOnBlack;
}

// How far the wipe has come on a row: odd rows fill from column 3 rightwards, even rows from
// column 75 leftwards. The last (odd) or first (even) column written, or the edge outside.
int Front(const ScreenBuffer& screen, int row) {
  if (row % 2 == 1) {
    int col = 3;
    while (col <= 75 && Written(screen, row, col)) ++col;
    return col - 1;
  }
  int col = 75;
  while (col >= 3 && Written(screen, row, col)) --col;
  return col + 1;
}

TEST(TitleTextsTest, NinetyEightTextsOpeningOnAClearedBlackScreen) {
  const std::vector<std::string> texts = TitleTexts();
  ASSERT_EQ(texts.size(), 98u);
  EXPECT_EQ(texts[0].rfind("\x1b[40m\x1b[2J\x1b[0;1;35m", 0), 0u);
}

TEST(TitleTextsTest, FrameEdgesAreShadeAtTheEndsAndBlocksBetween) {
  const ScreenBuffer screen = Show(98);
  for (int row : {3, 12}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Char(screen, row, 3), 178);
    EXPECT_EQ(Char(screen, row, 75), 178);
    for (int col = 4; col <= 74; ++col) {
      SCOPED_TRACE(col);
      if (row == 12 && col >= 26 && col <= 52) {  // the line of text on the bottom edge
        EXPECT_EQ(screen.At(row, col).attr, kGreenOnBlue);
        continue;
      }
      EXPECT_EQ(screen.At(row, col).attr, kMagentaOnBlack);
      const int block = row == 3 && col >= 27 && col <= 51 ? 220 : 219;
      EXPECT_EQ(Char(screen, row, col), col % 2 == 1 ? block : ' ');
    }
  }
  EXPECT_EQ(Char(screen, 12, 26), ' ');
  EXPECT_EQ(Char(screen, 12, 52), ' ');
  EXPECT_NE(screen.RowText(12).substr(26, 25), std::string(25, ' '));
}

TEST(TitleTextsTest, SidesShadeInwardsAroundTheBlueField) {
  const ScreenBuffer screen = Show(98);
  const struct {
    int left_col;
    int right_col;
    int ch;
  } shading[] = {{3, 75, 178}, {5, 73, 219}, {7, 71, 178}, {9, 69, 177}, {11, 67, 176}};
  int logo_cells = 0;
  for (int row = 4; row <= 11; ++row) {
    SCOPED_TRACE(row);
    for (const auto& step : shading) {
      EXPECT_EQ(Char(screen, row, step.left_col), step.ch);
      EXPECT_EQ(Char(screen, row, step.right_col), step.ch);
      EXPECT_EQ(screen.At(row, step.right_col).attr, kMagentaOnBlack);
    }
    for (int col = 12; col <= 66; ++col) {
      SCOPED_TRACE(col);
      EXPECT_EQ(screen.At(row, col).attr, kWhiteOnBlue);
      const int ch = Char(screen, row, col);
      EXPECT_TRUE(ch == ' ' || ch == 219 || ch == 220 || ch == 223 || ch == 177) << ch;
      logo_cells += ch != ' ';
    }
  }
  EXPECT_GT(logo_cells, 100);
}

TEST(TitleTextsTest, WipeFrontsMeetWithText45AndReachTheEdgesWithText90) {
  const struct {
    int texts;
    int odd_front;   // last column of the odd rows
    int even_front;  // first column of the even rows
  } rows[] = {{44, 39, 42}, {45, 40, 41}, {89, 74, 4}, {90, 75, 3}};
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.texts);
    const ScreenBuffer screen = Show(expected.texts);
    for (int row = 3; row <= 12; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(Front(screen, row), row % 2 == 1 ? expected.odd_front : expected.even_front);
    }
  }
}

TEST(TitleTextsTest, EveryWipeTextAddsAStripOfAtMostTwoColumns) {
  const std::vector<std::string> texts = TitleTexts();
  ScreenBuffer screen;
  platform::AnsiInterpreter console(screen);
  for (int text = 1; text <= 90; ++text) {
    SCOPED_TRACE(text);
    const int odd_before = Front(screen, 3);
    const int even_before = Front(screen, 4);
    console.Feed(texts[text - 1] + "\r\n");
    const int odd_step = Front(screen, 3) - odd_before;
    const int even_step = even_before - Front(screen, 4);
    EXPECT_TRUE(odd_step >= 0 && odd_step <= 2) << odd_step;
    EXPECT_TRUE(even_step >= 0 && even_step <= 2) << even_step;
    EXPECT_GT(odd_step + even_step, 0);
    for (int row = 5; row <= 12; ++row) {
      EXPECT_EQ(Front(screen, row), Front(screen, row % 2 == 1 ? 3 : 4)) << "row " << row;
    }
  }
}

TEST(TitleTextsTest, BoxIsADoubleLineFrameInBrightWhite) {
  const ScreenBuffer screen = Show(98);
  const struct {
    int row;
    int col;
    int ch;
  } corners[] = {{15, 15, 201}, {15, 61, 187}, {21, 61, 188}, {21, 15, 200}};
  for (const auto& corner : corners) {
    EXPECT_EQ(Char(screen, corner.row, corner.col), corner.ch) << corner.row << "," << corner.col;
  }
  for (int col = 16; col <= 60; ++col) {
    EXPECT_EQ(Char(screen, 15, col), 205) << col;
    EXPECT_EQ(Char(screen, 21, col), 205) << col;
  }
  for (int row = 16; row <= 20; ++row) {
    EXPECT_EQ(Char(screen, row, 15), 186) << row;
    EXPECT_EQ(Char(screen, row, 61), 186) << row;
  }
  for (int col = 15; col <= 61; ++col) EXPECT_EQ(screen.At(21, col).attr, kWhiteOnBlack) << col;
}

TEST(TitleTextsTest, BoxIsDrawnClockwiseFromItsTopLeftCorner) {
  // After `texts` texts, the box has reached `last` and not yet `next`.
  const struct {
    int texts;
    int last_row, last_col;
    int next_row, next_col;
  } steps[] = {
      {90, 15, 15, 15, 61},  // the top edge starts with the wipe's last text
      {91, 15, 61, 16, 61},  // and is done with the next one
      {92, 21, 61, 21, 60},  // the right edge, down to the bottom right corner
      {93, 21, 38, 21, 37},  // the bottom edge from right to left, in two texts
      {94, 21, 15, 20, 15},
      {95, 16, 15, 16, 17},  // the left edge upwards; the box text comes after
  };
  EXPECT_FALSE(Written(Show(89), 15, 15));
  for (const auto& step : steps) {
    SCOPED_TRACE(step.texts);
    const ScreenBuffer screen = Show(step.texts);
    EXPECT_TRUE(Written(screen, step.last_row, step.last_col));
    EXPECT_FALSE(Written(screen, step.next_row, step.next_col));
  }
}

TEST(TitleTextsTest, BoxTextIsYellowAndGreenAndEndsOnItsTopRow) {
  const ScreenBuffer before_last = Show(97);
  const ScreenBuffer screen = Show(98);
  EXPECT_EQ(before_last.RowText(16).substr(15, 45), std::string(45, ' '));
  EXPECT_NE(screen.RowText(16).substr(15, 45), std::string(45, ' '));
  for (int row = 16; row <= 20; ++row) {
    for (int col = 16; col <= 60; ++col) {
      if (Char(screen, row, col) == ' ') continue;
      const std::uint8_t attr = screen.At(row, col).attr;
      EXPECT_TRUE(attr == Attribute(14, 0) || attr == Attribute(10, 0)) << row << "," << col;
    }
  }
}

TEST(TitleTextsTest, PromptFollowsOnRow23Column22) {
  ScreenBuffer screen;
  platform::AnsiInterpreter console(screen);
  Write(console, 98);
  EXPECT_EQ(screen.CursorRow(), 17);
  EXPECT_EQ(screen.CursorCol(), 1);
  for (int i = 0; i < kTitleEmptyLines; ++i) console.Feed("\r\n");
  console.Feed(TitlePrompt());
  EXPECT_EQ(screen.RowText(23),
            std::string(21, ' ') + "Please press any key to continue" + std::string(27, ' '));
  EXPECT_EQ(screen.At(23, 21).attr, platform::kLightGreyOnBlack);
  EXPECT_EQ(screen.At(23, 22).attr, Attribute(14, 1));
  EXPECT_EQ(screen.At(23, 53).attr, Attribute(14, 1));
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorCol(), 54);
}

}  // namespace
}  // namespace reader
