// Ctrl-A codes: one pass over the text that keeps the attribute and the end.
#include "msgbase/ctrl_a.h"

#include <cstddef>

#include "platform/screen.h"

namespace msgbase {
namespace {

// The codes name the colours in ANSI's order (black red green yellow blue magenta cyan
// white); the one table maps them to the PC's colour numbers and back.
using platform::kAnsiPcColour;

// Applies the code letter to the state.
void Apply(char letter, CtrlAState& state) {
  constexpr char kForeground[] = "KRGYBMCW";
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  std::uint8_t& a = state.attribute;
  for (int k = 0; k < 8; ++k) {
    if (upper == kForeground[k]) {
      a = static_cast<std::uint8_t>((a & 0xf8) | kAnsiPcColour[k]);
      return;
    }
  }
  if (upper >= '0' && upper <= '7') {
    a = static_cast<std::uint8_t>((a & 0x8f) | (kAnsiPcColour[upper - '0'] << 4));
  } else if (upper == 'H') {
    a |= 0x08;
  } else if (upper == 'I') {
    a |= kCtrlABlink;
  } else if (upper == 'N' || upper == '-' || upper == '_') {
    a = kCtrlANormal;
  } else if (upper == 'Z') {
    state.ended = true;
  }
}

// Calls text(piece) for each piece of text between codes, with the state as it stands for
// the piece.
template <typename Text>
void Decode(std::string_view text, CtrlAState& state, Text&& take) {
  std::size_t at = 0;
  while (at < text.size() && !state.ended) {
    const std::size_t code = text.find(kCtrlA, at);
    const std::size_t end = code == std::string_view::npos ? text.size() : code;
    if (end > at) take(text.substr(at, end - at));
    if (code == std::string_view::npos) break;
    if (code + 1 < text.size()) Apply(text[code + 1], state);
    at = code + 2;
  }
}

std::string Sgr(std::uint8_t attribute) {
  std::string out = "\x1b[0;";
  if ((attribute & 0x08) != 0) out += "1;";
  if ((attribute & kCtrlABlink) != 0) out += "5;";
  out += '3';
  out += static_cast<char>('0' + kAnsiPcColour[attribute & 7]);
  out += ";4";
  out += static_cast<char>('0' + kAnsiPcColour[(attribute >> 4) & 7]);
  out += 'm';
  return out;
}

}  // namespace

std::string StripCtrlA(std::string_view text, CtrlAState& state) {
  std::string out;
  Decode(text, state, [&](std::string_view piece) { out += piece; });
  return out;
}

std::string StripCtrlA(std::string_view text) {
  CtrlAState state;
  return StripCtrlA(text, state);
}

std::vector<CtrlARun> RenderCtrlA(std::string_view text, CtrlAState& state) {
  std::vector<CtrlARun> runs;
  Decode(text, state, [&](std::string_view piece) {
    if (runs.empty() || runs.back().attribute != state.attribute) {
      runs.push_back({state.attribute, std::string()});
    }
    runs.back().text += piece;
  });
  return runs;
}

std::string CtrlAToAnsi(std::string_view text, CtrlAState& state) {
  std::string out;
  std::uint8_t shown = kCtrlANormal;
  for (const CtrlARun& run : RenderCtrlA(text, state)) {
    if (run.attribute != shown) out += Sgr(run.attribute);
    shown = run.attribute;
    for (char c : run.text) {
      if (c != '\x1b') out += c;
    }
  }
  if (shown != kCtrlANormal) out += "\x1b[0m";
  return out;
}

}  // namespace msgbase
