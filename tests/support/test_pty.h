// A pseudo-terminal for the tests of the terminal and the keyboard.
#ifndef TESTS_SUPPORT_TEST_PTY_H_
#define TESTS_SUPPORT_TEST_PTY_H_

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace support {

struct TestPty {
  TestPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~TestPty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  // Types bytes at the keyboard.
  void Type(std::string_view keys) const {
    [[maybe_unused]] const ssize_t n = write(master, keys.data(), keys.size());
  }

  int master = -1;
  int slave = -1;
};

// True when the terminal neither echoes nor waits for a line: raw mode is set.
inline bool IsRaw(int fd) {
  struct termios t;
  tcgetattr(fd, &t);
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

}  // namespace support

#endif  // TESTS_SUPPORT_TEST_PTY_H_
