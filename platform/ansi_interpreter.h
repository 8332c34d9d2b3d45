// The console driver: interprets text written to the console onto a ScreenBuffer.
// It obeys select graphic rendition (colours, bright, blink, reverse, concealed), cursor position
// (H), erase display (2J), erase to end of row (K), cursor back/forward/up/down (D/C/A/B),
// save/restore (s/u), and the control characters CR, LF, BS, TAB and BEL. Every other byte is a
// glyph; an unknown or malformed escape sequence is dropped; an ESC not followed by "[" is dropped
// alone. Text fed as UTF-8 has its characters 128 and up as whole UTF-8 characters: each one code
// page 437 has goes on the screen as that byte, every other one as itself (a combining mark, a
// direction control and a C1 control never: the marks and controls are dropped, a C1
// control and each byte that is no UTF-8 show as "?").
#ifndef PLATFORM_ANSI_INTERPRETER_H_
#define PLATFORM_ANSI_INTERPRETER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace platform {

// The bytes of text from outside (a message's body) with only the sequences that colour and
// move along a row kept: select graphic rendition (m), erase to end of row (K), cursor
// forward and back (C, D). Every other sequence (erase display, cursor position, up and down,
// save and restore, and any the driver does not know) is dropped whole, as is one left
// unfinished at the end; other bytes stay.
std::string KeepRowSequences(std::string_view text);

enum class TextCode { kCp437, kUtf8 };

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ScreenBuffer& screen) : screen_(screen) {}

  // Interprets the bytes; a sequence may be split across calls. When log is given, the
  // bytes that took effect (glyphs, obeyed controls and obeyed sequences) are appended to it,
  // so a log never holds a sequence the driver dropped.
  void Feed(std::string_view bytes, std::string* log = nullptr, TextCode code = TextCode::kCp437);

  std::uint8_t attribute() const { return attr_; }
  // True once it obeyed a sequence that leaves the row or the screen as KeepRowSequences
  // keeps it: cursor position, up, down, save and restore, erase display. Text that holds
  // one was drawn for a whole screen.
  bool left_the_row() const { return left_the_row_; }

 private:
  enum class State { kText, kEscape, kSequence };
  void Dispatch(char final_byte, std::string* log);
  void SelectGraphicRendition(const std::vector<int>& parameters);
  // True when the byte of UTF-8 text was taken as (part of) a character.
  bool TakeUtf8(char c, std::string* log);
  void PutBroken(std::string* log);  // a "?" for bytes of UTF-8 text that are no character

  ScreenBuffer& screen_;
  std::uint8_t attr_ = kLightGreyOnBlack;
  bool bright_ = false;
  bool reverse_ = false;
  bool concealed_ = false;
  bool blink_ = false;
  int foreground_ = 7;
  int background_ = 0;
  State state_ = State::kText;
  std::string sequence_;  // the bytes after ESC "[" so far
  std::string utf8_;      // the bytes of a UTF-8 character so far
  int saved_row_ = 1;
  int saved_col_ = 1;
  bool left_the_row_ = false;
};

}  // namespace platform

#endif  // PLATFORM_ANSI_INTERPRETER_H_
