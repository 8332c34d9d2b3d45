// The title screen as a terminal shows it: the picture and box in their line and block
// characters, the prompt on row 23, and any key going on to the command menu.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kPrompt[] = "Please press any key to continue";
constexpr char kMenu[] = "[ ?,A,E,R,M,S,C,#,+/-,P,D,K,Q,O ]";

// The character at a column of a row read back as UTF-8.
std::string CharAt(const std::string& row, int col) {
  auto continues = [&row](std::size_t at) {
    return at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80;
  };
  std::size_t at = 0;
  for (int c = 1; c < col && at < row.size(); ++c) {
    ++at;
    while (continues(at)) ++at;
  }
  std::size_t end = at + 1;
  while (continues(end)) ++end;
  return row.substr(at, end - at);
}

TEST(TitleScreenTest, FinishedScreenReachesTheTerminalInBoxAndBlockCharacters) {
  TestBase base;
  auto reader = base.StartReader();
  ASSERT_TRUE(reader->WaitFor(kPrompt, 23)) << reader->ScreenText();
  ASSERT_TRUE(reader->WaitForCursor(23, 54)) << reader->ScreenText();
  const struct {
    int row;
    int col;
    const char* shown;
  } cells[] = {
      {15, 15, "╔"}, {15, 61, "╗"}, {21, 61, "╝"}, {21, 15, "╚"}, {15, 38, "═"},
      {21, 38, "═"}, {18, 15, "║"}, {18, 61, "║"}, {3, 3, "▓"},   {3, 5, "█"},
      {3, 27, "▄"},  {12, 75, "▓"}, {7, 9, "▒"},   {7, 67, "░"},
  };
  for (const auto& cell : cells) {
    EXPECT_EQ(CharAt(reader->Row(cell.row), cell.col), cell.shown)
        << cell.row << "," << cell.col << "\n"
        << reader->ScreenText();
  }
  EXPECT_EQ(reader->Row(23).find(kPrompt), 21u);
  EXPECT_EQ(reader->ColourAt(23, 21), (Colour{7, 0}));
  EXPECT_EQ(reader->ColourAt(23, 22), (Colour{14, 1}));

  reader->Send("\x1b[A");  // a key without a character ends the wait as well
  EXPECT_TRUE(reader->WaitFor(kMenu, 3)) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitForCursor(3, 35)) << "nothing of the key reaches the command line";
  EXPECT_FALSE(reader->WaitFor(kPrompt, 23, 100));
}

TEST(TitleScreenTest, KeyTypedBeforeThePromptEndsTheWait) {
  TestBase base;
  auto reader = base.StartReader();
  reader->Send("x");
  EXPECT_TRUE(reader->WaitFor(kMenu, 3)) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitForCursor(3, 35)) << reader->ScreenText();
}

}  // namespace
}  // namespace e2e
