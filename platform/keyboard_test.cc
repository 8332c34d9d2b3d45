#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/code_page.h"
#include "platform/terminal.h"
#include "tests/support/test_pty.h"

namespace platform {
namespace {

using support::TestPty;

std::string Key(int code) { return std::string{'\0', static_cast<char>(code)}; }

TEST(KeyboardTest, TerminalKeysDecode) {
  struct Case {
    std::string typed;
    std::string key;
  };
  const Case cases[] = {
      {"\x1b[A", Key(72)},
      {"\x1b[B", Key(80)},
      {"\x1b[D", Key(75)},
      {"\x1b[C", Key(77)},
      {"\x1bOA", Key(72)},
      {"\x1b[H", Key(71)},
      {"\x1b[1~", Key(71)},
      {"\x1b[F", Key(79)},
      {"\x1b[4~", Key(79)},
      {"\x1b[5~", Key(73)},
      {"\x1b[6~", Key(81)},
      {"\x1b[2~", Key(82)},
      {"\x1b[3~", Key(83)},
      {"\x1bOP", Key(59)},
      {"\x1bOS", Key(62)},
      {"\x1b[15~", Key(63)},
      {"\x1b[21~", Key(68)},
      {"\x1b[[A", Key(59)},
      {"q", "q"},
      {"\r", "\r"},
      {"\x7f", "\b"},
      {"\u00e9", "\x82"},
      {"\u2554", "\xc9"},
      {"\x1b[1;5A\x1b[99~z", "z"},  // unknown keys are dropped
      // A character code page 437 lacks comes whole, in UTF-8; a C1 control does not.
      {"\u20ac", "\u20ac"},
      {"\u6771", "\u6771"},
      {"\U0001F600", "\U0001F600"},
      {"\xc2\x85z", "z"},
  };
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  RawMode raw(pty.slave);
  Keyboard keyboard(pty.slave, true, CodePage::Utf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    pty.Type(c.typed);
    EXPECT_EQ(keyboard.Wait(), c.key);
    EXPECT_EQ(keyboard.Poll(), "");  // nothing of the key was left behind
  }
}

TEST(KeyboardTest, LoneEscapeIsTheEscapeKey) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  RawMode raw(pty.slave);
  Keyboard keyboard(pty.slave, true, CodePage::Utf8());
  pty.Type("\x1b");
  EXPECT_EQ(keyboard.Wait(), "\x1b");
  pty.Type("\x1bx");  // Escape, then x
  EXPECT_EQ(keyboard.Wait(), "\x1b");
  EXPECT_EQ(keyboard.Wait(), "x");
}

TEST(KeyboardTest, HungUpTerminalEndsTheInput) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  RawMode raw(pty.slave);
  Keyboard keyboard(pty.slave, true, CodePage::Utf8());
  close(pty.master);
  pty.master = -1;
  EXPECT_THROW(keyboard.Wait(), InputEnded);
}

struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) read_end = fds[0], write_end = fds[1];
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  void Write(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = write(write_end, bytes.data(), bytes.size());
  }
  void CloseWriteEnd() {
    close(write_end);
    write_end = -1;
  }
  int read_end = -1;
  int write_end = -1;
};

TEST(KeyboardTest, InputThatIsNoTerminalGivesItsBytes) {
  Pipe input;
  Keyboard keyboard(input.read_end, false, CodePage::Utf8());
  EXPECT_EQ(keyboard.Poll(), "");
  input.Write("a\x1b[A\n\xc3\x7f\r\nb\r\r\n\n");
  for (const char* key :
       {"a", "\x1b", "[", "A", "\r", "\xc3", "\x7f", "\r", "b", "\r", "\r", "\r"}) {
    EXPECT_EQ(keyboard.Wait(), key);
  }
  input.CloseWriteEnd();
  keyboard.WaitLeavingKey();  // returns at the end of the input
  EXPECT_THROW(keyboard.Wait(), InputEnded);
  EXPECT_THROW(keyboard.Poll(), InputEnded);
}

// Raw mode that takes Ctrl-C as a key gives it as its character, not as a signal: the
// keyboard throws it to the program, waiting or polling; from input that is no terminal it
// is a key like any byte.
TEST(KeyboardTest, CtrlCFromATerminalIsThrown) {
  TestPty pty;
  ASSERT_GE(pty.slave, 0);
  RawMode raw(pty.slave);
  struct termios t;
  tcgetattr(pty.slave, &t);
  EXPECT_EQ(t.c_cc[VINTR], 3);  // a signal, until the program takes it as a key
  raw.TakeCtrlCAsKey();
  tcgetattr(pty.slave, &t);
  EXPECT_EQ(t.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_NE(t.c_lflag & ISIG, 0U);  // Ctrl-\ still ends the program
  Keyboard keyboard(pty.slave, true, CodePage::Utf8());
  pty.Type("\x03");
  EXPECT_THROW(keyboard.Wait(), CtrlCTyped);
  pty.Type("a\x03");
  EXPECT_EQ(keyboard.Wait(), "a");
  EXPECT_THROW(keyboard.Poll(), CtrlCTyped);

  Pipe input;
  Keyboard script(input.read_end, false, CodePage::Utf8());
  input.Write("\x03");
  EXPECT_EQ(script.Wait(), "\x03");
}

TEST(KeyboardTest, WaitLeavingKeyReadsNothing) {
  Pipe input;
  Keyboard keyboard(input.read_end, false, CodePage::Utf8());
  input.Write("kl");
  keyboard.WaitLeavingKey();
  Keyboard next_reader(input.read_end, false, CodePage::Utf8());
  EXPECT_EQ(next_reader.Wait(), "k");
  // One byte at a time: the rest is still in the queue for whoever reads next.
  EXPECT_EQ(keyboard.Wait(), "l");
}

}  // namespace
}  // namespace platform
