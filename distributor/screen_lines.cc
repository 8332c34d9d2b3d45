// The distributor's screen: plain text, written a line (or, on a terminal, a few
// milliseconds of dots) at a time rather than a write per dot.
#include <unistd.h>

#include <string>

#include "distributor/state.h"
#include "platform/console.h"

namespace distributor {

namespace {

constexpr std::size_t kBatch = 256;
constexpr auto kInterval = std::chrono::milliseconds(20);

bool OnTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) != 0;
  return terminal;
}

}  // namespace

std::string Shown(std::string_view text) {
  const bool terminal = OnTerminal();
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // On a terminal the screen shows bytes 128 to 159 as the letters they are in code page
    // 437; anywhere else they would reach the reader's terminal as controls.
    if (byte < 32 || byte == 127 || (!terminal && byte >= 128 && byte < 160)) c = '?';
  }
  return shown;
}

void Say(DistributorState& state, std::string_view text) {
  state.screen += text;
  // Off a terminal the writes depend on the text alone, not on how fast the run goes.
  if (state.screen.size() >= kBatch ||
      (OnTerminal() && std::chrono::steady_clock::now() - state.shown_at >= kInterval)) {
    FlushScreen(state);
  }
}

void SayLine(DistributorState& state, std::string_view text) {
  Say(state, std::string(text) + "\r\n");
}

void FlushScreen(DistributorState& state) {
  if (!state.screen.empty()) platform::ConsoleWrite(state.screen);
  state.screen.clear();
  state.shown_at = std::chrono::steady_clock::now();
}

}  // namespace distributor
