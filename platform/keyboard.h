// The keyboard: keys from a terminal in raw mode, or the bytes of standard input when it is
// no terminal. A key is its character, or for a key without one (cursor and function keys)
// two characters: character 0 and the key's code.
#ifndef PLATFORM_KEYBOARD_H_
#define PLATFORM_KEYBOARD_H_

#include <functional>
#include <string>

#include "platform/code_page.h"

namespace platform {

// Thrown when the input ends (the terminal hung up, or the end of a script's input).
struct InputEnded {};
// Thrown when Ctrl-C comes from a terminal (raw mode gives it as a character).
struct CtrlCTyped {};

// Keys from a terminal: Enter is CR, Backspace (DEL) is 8, typed characters are their code
// page 437 bytes; on a UTF-8 terminal a character the code page lacks comes as its UTF-8
// bytes (2 to 4, the first 0xc2 or above), on another it is dropped. From input that is no
// terminal: the bytes as they are, one per key, an LF counting as Enter (CR). Bytes are read one at
// a time, never ahead, so what a child program should read stays in the input queue.
class Keyboard {
 public:
  Keyboard(int fd, bool is_terminal, CodePage code_page);

  // A pending key, or "" at once when none is pending.
  std::string Poll();
  // Waits for a key.
  std::string Wait();
  // Waits until a key is pending and leaves it in the input queue, unread; returns at once
  // at the end of the input.
  void WaitLeavingKey();
  // Drops what a terminal has queued and not yet given as keys; input that is no terminal
  // keeps its bytes.
  void DropTypedAhead();
  // Called whenever a signal interrupts a wait for a key, and at each of a long wait's
  // wakes, before the wait goes on.
  void OnInterrupt(std::function<void()> hook) { on_interrupt_ = std::move(hook); }

 private:
  // The next byte of the input, or -1 when none came within timeout_ms (-1: no limit).
  int ReadByte(int timeout_ms);
  // The key that begins with `first`; "" when its bytes make no key.
  std::string Decode(unsigned char first);
  std::string DecodeEscape();
  std::string DecodeUtf8(unsigned char first);

  int fd_;
  bool is_terminal_;
  CodePage code_page_;
  bool after_cr_ = false;  // input that is no terminal: the last byte was a CR
  int pending_ = -1;       // a byte read behind an ESC that begins the next key; -1: none
  std::function<void()> on_interrupt_;
};

}  // namespace platform

#endif  // PLATFORM_KEYBOARD_H_
