// Ctrl-A attribute codes in a board's message text: byte 1 and a letter, case-blind. K R
// G Y B M C W set the foreground (black red green yellow blue magenta cyan white), 0 to 7
// the background in the same order, H high intensity, I blink, N (and - and _) the normal
// light grey on black; Z ends the text. Every other code (clear screen, cursor moves,
// pauses, letters not known) is dropped with its letter, and so is a Ctrl-A that ends the
// text. The reader draws the colours; finding, saving, quoting and replying take the text
// without the codes.
#ifndef MSGBASE_CTRL_A_H_
#define MSGBASE_CTRL_A_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr char kCtrlA = '\x01';

// A PC colour attribute: foreground in bits 0-3 (bit 3 high intensity), background in bits
// 4-6, blink in bit 7.
inline constexpr std::uint8_t kCtrlANormal = 0x07;
inline constexpr std::uint8_t kCtrlABlink = 0x80;  // as the console keeps it

// Where a text read line by line stands: codes hold from line to line, and nothing after
// a Z counts.
struct CtrlAState {
  std::uint8_t attribute = kCtrlANormal;
  bool ended = false;
};

// The text without its codes.
std::string StripCtrlA(std::string_view text, CtrlAState& state);
std::string StripCtrlA(std::string_view text);

// The text as runs of one attribute each, in order; no run is empty and no two runs in a
// row share their attribute.
struct CtrlARun {
  std::uint8_t attribute = kCtrlANormal;
  std::string text;
  bool operator==(const CtrlARun&) const = default;
};
std::vector<CtrlARun> RenderCtrlA(std::string_view text, CtrlAState& state);

// The text for the console's ANSI driver: each run after the select graphic rendition of
// its attribute when it differs from the one before (the normal one before the first),
// and the normal one restored at the end. An ESC in the text is dropped, so a message
// cannot send the driver sequences of its own.
std::string CtrlAToAnsi(std::string_view text, CtrlAState& state);

}  // namespace msgbase

#endif  // MSGBASE_CTRL_A_H_
