/*
 * Runs the console's public functions against two kinds of session: one on a pipe and a temporary
 * file, where the output is a plain text log, and one on a pseudo-terminal, where raw mode and
 * painting can be seen. A test opens its session first, then writes or feeds keys, and checks the
 * result twice where it can: in the cells and cursor of Screen(), and in the bytes that left the
 * console. The two differ on purpose, since direct screen operations move the cursor and colour
 * the cells without leaving sequences in the log.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/run_error.h"
#include "platform/screen.h"
#include "tests/support/test_pty.h"

namespace platform {
namespace {

using support::IsRaw;
using support::TestPty;

using std::string_view_literals::operator""sv;

// A console on a script: the keys are `keys`, the output goes to a file read by Output().
class ScriptedConsole {
 public:
  // All keys are in the pipe and its write end is closed before the session opens, so a test reads
  // the keys and then the end of input, and never blocks. Nothing reads during the write, so the
  // keys must fit the pipe's buffer.
  explicit ScriptedConsole(std::string_view keys) : output_(std::tmpfile()) {
    int fds[2];
    if (pipe(fds) != 0) return;
    [[maybe_unused]] const ssize_t n = write(fds[1], keys.data(), keys.size());
    close(fds[1]);
    input_ = fds[0];
    session_.emplace(input_, fileno(output_));
  }
  ~ScriptedConsole() {
    // The session uses both descriptors, so it must end before they are closed; left to member
    // destruction it would end after this body.
    session_.reset();
    close(input_);
    std::fclose(output_);
  }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  std::string Output() const {
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reading by offset leaves the file position alone, which the console's own writes go by.
    for (off_t at = 0; (n = pread(fileno(output_), buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  std::FILE* output_;
  int input_ = -1;
  std::optional<ConsoleSession> session_;
};

std::string Trimmed(int row) {
  std::string text = Screen().RowText(row);
  // On a blank row the search gives npos, npos + 1 is 0, and the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The line grows as ab, a, ac, a, empty, xy, xy!. The sv literal carries its length, so the 0 byte
// does not cut the keys short.
TEST(ConsoleTest, LineInputEditsAndEchoesInTheEchoColour) {
  // Backspace comes as 8 and as 127; a key without a character (0) is passed over.
  ScriptedConsole console("ab\bc\x7f\x7fxy\0!\n"sv);
  ConsoleWrite("\x1b[1;33;44m");
  Locate(3, 35);
  SetEchoColour(12, 0);
  EXPECT_EQ(LineInput(AfterEnter::kNewLine, "> "), "xy!");
  EXPECT_EQ(Trimmed(3), std::string(34, ' ') + "> xy!");
  // Columns 35 and 36 hold the prompt, 37 to 39 the typed text.
  for (int col = 35; col <= 39; ++col) EXPECT_EQ(Screen().At(3, col).attr, Attribute(12, 0));
  EXPECT_EQ(Screen().CursorRow(), 4);
  EXPECT_EQ(Screen().CursorCol(), 1);
  // The log gets the finished line only: no erased characters, no cursor moves and no echo colour.
  EXPECT_EQ(console.Output(), "\x1b[1;33;44m> xy!\r\n");
}

TEST(ConsoleTest, LineInputForms) {
  ScriptedConsole console("hello\n" + std::string(300, 'a') + "\n" + "abc\b\b\bz\n");
  Locate(5, 10);
  EXPECT_EQ(LineInput(AfterEnter::kStay), "hello");
  EXPECT_EQ(Screen().CursorRow(), 5);
  EXPECT_EQ(Screen().CursorCol(), 15);
  // The 45 characters past the limit are consumed up to Enter, so the next call starts at "abc".
  EXPECT_EQ(LineInput(AfterEnter::kNewLine), std::string(255, 'a'));

  // Backspace goes back over the start of a row onto the row above.
  Locate(1, 79);
  // The a and b fill columns 79 and 80, c wraps to row 2; three Backspaces lead back to column 79,
  // where z lands.
  EXPECT_EQ(LineInput(AfterEnter::kStay), "z");
  EXPECT_EQ(Screen().At(1, 79).ch, 'z');
  EXPECT_EQ(Screen().At(1, 80).ch, ' ');
  EXPECT_EQ(Screen().At(2, 1).ch, ' ');
  EXPECT_EQ(Screen().CursorCol(), 80);
}

TEST(ConsoleTest, DriverColourAndEchoColourNeverMix) {
  ScriptedConsole console("");
  ConsoleWrite("\x1b[1;33;44mA");
  SetEchoColour(12, 0);
  ScreenWrite("B");
  ConsoleWrite("C");
  EXPECT_EQ(Screen().At(1, 1), (Cell{'A', Attribute(14, 1)}));
  EXPECT_EQ(Screen().At(1, 2), (Cell{'B', Attribute(12, 0)}));
  // ScreenWrite ended its line, so C starts row 2, still in the channel's colour.
  EXPECT_EQ(Screen().At(2, 1), (Cell{'C', Attribute(14, 1)}));

  SetEchoColour(7, 2);
  ClearScreen();
  EXPECT_EQ(Screen().At(25, 80), (Cell{' ', Attribute(7, 2)}));
  ConsoleWrite("D");
  EXPECT_EQ(Screen().At(1, 1), (Cell{'D', Attribute(14, 1)}));
}

TEST(ConsoleTest, DirectOperationsShareTheCursor) {
  ScriptedConsole console("");
  Locate(3, 35);
  ConsoleWrite("X");
  LocateRow(7);
  ConsoleWrite("Y\x1b[10;2H");
  ScreenWrite("Z");
  EXPECT_EQ(Screen().At(3, 35).ch, 'X');
  // X left the cursor in column 36, and LocateRow changed the row alone.
  EXPECT_EQ(Screen().At(7, 36).ch, 'Y');
  EXPECT_EQ(Screen().At(10, 2).ch, 'Z');
  EXPECT_EQ(Screen().CursorRow(), 11);
  EXPECT_EQ(Screen().CursorCol(), 1);
}

TEST(ConsoleTest, DosStringOutputStopsAtTheFirstDollar) {
  ScriptedConsole console("");
  DosStringOutput("ab$cd");
  DosStringOutput("\x1b[1;31mef");
  EXPECT_EQ(Trimmed(1), "abef");
  EXPECT_EQ(Screen().At(1, 3).attr, Attribute(12, 0));
  EXPECT_EQ(console.Output(), "ab\x1b[1;31mef");
}

TEST(ConsoleTest, LogOfAScriptHoldsWhatTookEffect) {
  ScriptedConsole console("");
  ConsoleWrite("\x1b[5Sab\x1b[1;31mc\x1b]x");
  ConsoleWriteLine("l");
  ScreenWrite("s");
  // The scroll sequence is not obeyed and leaves no trace; of the ESC before "]x" only the text
  // after it stays.
  EXPECT_EQ(console.Output(), "ab\x1b[1;31mc]xl\r\ns\r\n");
}

TEST(ConsoleTest, BatchHoldsTheLogUntilItEndsOrAKeyIsAwaited) {
  ScriptedConsole console("k");
  {
    ScreenBatch batch;
    ConsoleWrite("a");
    {
      ScreenBatch inner;
      ConsoleWriteLine("b");
    }
    ScreenPut("c\x1b[2J");  // glyphs: the ESC takes a cell, the log gets a blank
    EXPECT_EQ(console.Output(), "") << "held while the outer batch lives";
    EXPECT_EQ(WaitKey(), "k");
    EXPECT_EQ(console.Output(), "ab\r\nc [2J") << "written before the key was read";
    ConsoleWrite("d");
  }
  EXPECT_EQ(console.Output(), "ab\r\nc [2Jd");
  EXPECT_EQ(Screen().At(2, 2).ch, 27);
}

TEST(ConsoleTest, EndOfInputEndsTheProgram) {
  ScriptedConsole console("kab");
  EXPECT_EQ(WaitKey(), "k");
  EXPECT_EQ(PollKey(), "a");
  try {
    // Takes the "b", then meets the end of input before an Enter: the call throws instead of
    // returning the part read.
    LineInput(AfterEnter::kNewLine);
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  WaitKeyLeavingIt();  // returns
  EXPECT_THROW(WaitKey(), ProgramEnd);
  EXPECT_THROW(PollKey(), ProgramEnd);
}

// Without O_NONBLOCK the last read would wait for more output; with it the loop ends once the
// pending bytes are taken.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

TEST(ConsoleTest, TerminalIsGivenBackToChildProgramsAndAtTheEnd) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  {
    ConsoleSession session(pty.slave, pty.slave);
    EXPECT_TRUE(IsRaw(pty.slave));
    ConsoleWrite("\x1b[2;3Hhi\x1b[0;1;35m\x1b\x1b[2J\x07\x0e\x9b");
    const std::string painted = Drain(pty.master);
    for (std::size_t i = 0; i < painted.size(); ++i) {
      // The cast keeps bytes from 0x80 up from counting as negative, and so as controls. The BEL,
      // SO and stray ESC written above must not reach the terminal as such.
      if (static_cast<unsigned char>(painted[i]) < 0x20) {
        ASSERT_EQ(painted[i], '\x1b') << i;
        EXPECT_EQ(painted[i + 1], '[');
      }
    }
    {
      ChildTerminal child;
      EXPECT_FALSE(IsRaw(pty.slave));
      // Discards what was painted before the hand-over, so the count below covers the repaint
      // alone.
      Drain(pty.master);
    }
    EXPECT_TRUE(IsRaw(pty.slave));
    // The whole screen again: the child may have written anywhere.
    EXPECT_GT(Drain(pty.master).size(), std::size_t{kScreenRows * kScreenCols});
  }
  EXPECT_FALSE(IsRaw(pty.slave));
  EXPECT_NE(Drain(pty.master).find("\x1b[0m"), std::string::npos);
}

TEST(ConsoleTest, HangUpEndsTheProgram) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  ConsoleSession session(pty.slave, pty.slave);
  // Closing the master side hangs up the terminal, which the waiting key function sees as the end
  // of its input.
  close(pty.master);
  pty.master = -1;
  EXPECT_THROW(WaitKey(), ProgramEnd);
}

}  // namespace
}  // namespace platform
