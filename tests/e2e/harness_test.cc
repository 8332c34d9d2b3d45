// The harness itself, on small system programs: what it reads back must be what a terminal
// shows, or every other end-to-end test reads the wrong screen.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

// The string is printf's format, not an argument to one, so a percent sign or backslash in it
// would be interpreted.
std::unique_ptr<Terminal> Printf(const std::string& format) {
  return std::make_unique<Terminal>(std::vector<std::string>{"/usr/bin/printf", format},
                                    std::vector<std::string>{"TERM=xterm", "LANG=C.UTF-8"});
}

TEST(HarnessTest, ReadsRowsCursorAndExitStatus) {
  // Column 35 leaves 34 blanks before "abc" and 80 - 34 - 3 = 43 after it; the last sequence parks
  // the cursor at 5, 7.
  auto terminal = Printf("\x1b[2J\x1b[3;35Habc\r\nde\x1b[25;80Hz\x1b[5;7H");
  EXPECT_EQ(terminal->WaitExit(), 0);
  EXPECT_EQ(terminal->Row(3), std::string(34, ' ') + "abc" + std::string(43, ' '));
  EXPECT_EQ(terminal->Row(4).substr(0, 3), "de ");
  EXPECT_EQ(terminal->Row(25).back(), 'z');
  EXPECT_EQ(terminal->CursorRow(), 5);
  EXPECT_EQ(terminal->CursorCol(), 7);
  EXPECT_TRUE(terminal->WaitFor("abc", 3));
  // The program has ended, so the text cannot come any more; the short timeout saves the default
  // ten seconds.
  EXPECT_FALSE(terminal->WaitFor("abc", 4, 100));
  EXPECT_FALSE(terminal->Running());
}

TEST(HarnessTest, MapsColoursToThePcPalette) {
  // SGR counts red as 1 and blue as 4, the PC palette the other way round, and bold adds 8:
  // "1;33;44" is 6 + 8 = 14 on 1.
  struct Case {
    const char* sgr;
    Colour colour;
  } cases[] = {
      {"0;37;40", {7, 0}},
      {"1;33;44", {14, 1}},
      {"1;32;40", {10, 0}},
      {"1;36;40", {11, 0}},
      {"1;32;44", {10, 1}},
      {"1;37;40", {15, 0}},
      {"1;35;40", {13, 0}},
      {"0;31;46", {4, 3}},
      {"0;91;40", {12, 0}},
      {"0;34;43", {1, 6}},
      {"0", {7, 0}},
      {"1", {15, 0}},
      {"38;5;9;48;5;4", {12, 1}},
      {"38;2;255;85;85;48;2;0;0;170", {12, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sgr);
    auto terminal = Printf(std::string("\x1b[") + c.sgr + "mX");
    ASSERT_EQ(terminal->WaitExit(), 0);
    EXPECT_EQ(terminal->ColourAt(1, 1), c.colour);
    // Only the cell of the X was written; its neighbour keeps the default although the pen has
    // changed.
    EXPECT_EQ(terminal->ColourAt(1, 2), (Colour{7, 0})) << "a blank cell";
    EXPECT_EQ(terminal->PenColour(), c.colour);
  }
}

TEST(HarnessTest, ShowsUtf8Glyphs) {
  auto terminal = Printf("\u2554\u2550\u2557 \u2591\u2588");
  ASSERT_EQ(terminal->WaitExit(), 0);
  // Row() gives bytes: five glyphs of three bytes and one space make 16.
  EXPECT_EQ(terminal->Row(1).substr(0, 16), "\u2554\u2550\u2557 \u2591\u2588");
}

TEST(HarnessTest, SendsKeysAndKillsAProgramLeftRunning) {
  auto terminal = std::make_unique<Terminal>(std::vector<std::string>{"/bin/cat"},
                                             std::vector<std::string>{"TERM=xterm"});
  terminal->Send("hello\r");
  // Row 1 would match on the terminal's echo alone; row 2 proves that cat got the line.
  EXPECT_TRUE(terminal->WaitFor("hello", 2)) << terminal->ScreenText();  // echo, then cat
  EXPECT_TRUE(terminal->Running());
  EXPECT_EQ(terminal->WaitExit(100), -1);
  terminal.reset();  // must not hang
}

TEST(HarnessTest, ReportsAProgramThatCannotStart) {
  Terminal terminal({"/nonexistent/program"}, {});
  // A failed start shows only as exit status 127, the shell's value for a command not found.
  EXPECT_EQ(terminal.WaitExit(), 127);
}

}  // namespace
}  // namespace e2e
