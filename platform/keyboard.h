// The keyboard: keys from a terminal in raw mode, or the bytes of standard input when it is
// no terminal. A key is its character, or for a key without one (cursor and function keys)
// two characters: character 0 and the key's code.
#ifndef PLATFORM_KEYBOARD_H_
#define PLATFORM_KEYBOARD_H_

#include <string>

#include "platform/code_page.h"

namespace platform {

// Thrown when the input ends (the terminal hung up, or the end of a script's input).
struct InputEnded {};

class Keyboard {
 public:
  Keyboard(int fd, bool is_terminal, CodePage code_page);

  // A pending key, or "" at once when none is pending.
  std::string Poll();
  // Waits for a key.
  std::string Wait();
  // Waits until a key is pending and leaves it in the input queue, unread.
  void WaitLeavingKey();

 private:
  std::string Read(int timeout_ms);
  std::string DecodeEscape();
  std::string DecodeUtf8(unsigned char first);

  int fd_;
  bool is_terminal_;
  CodePage code_page_;
};

}  // namespace platform

#endif  // PLATFORM_KEYBOARD_H_
