// Fuzz target: the console driver on any bytes, as code page 437 or as UTF-8 text, and the
// renderer on the screen it leaves and on every page it turns.
// The bytes the driver logs as obeyed must draw the same screen again, and nothing the
// renderer sends may be a control of the terminal other than its own sequences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "platform/code_page.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

bool SameCells(const platform::ScreenBuffer& a, const platform::ScreenBuffer& b) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      if (!(a.At(row, col) == b.At(row, col))) return false;
    }
  }
  return a.CursorRow() == b.CursorRow() && a.CursorCol() == b.CursorCol();
}

// Every control byte is the ESC of a cursor-position or colour sequence; no C1 control
// goes out as a UTF-8 character either.
void CheckTerminalBytes(std::string_view out) {
  for (size_t at = 0; at < out.size(); ++at) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte == 0xc2 && at + 1 < out.size() && static_cast<unsigned char>(out[at + 1]) < 0xa0) {
      std::abort();
    }
    if (byte >= 32 && byte != 127) continue;
    if (byte != 27 || at + 1 >= out.size() || out[at + 1] != '[') std::abort();
    at += 2;
    while (at < out.size() && ((out[at] >= '0' && out[at] <= '9') || out[at] == ';')) ++at;
    if (at >= out.size() || (out[at] != 'H' && out[at] != 'm')) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte splits the input in two writes, so sequences are also cut between them.
  const size_t cut = size == 0 ? 0 : data[0] % size;
  platform::ScreenBuffer screen;
  platform::AnsiInterpreter driver(screen);
  static const platform::CodePage utf8 = platform::CodePage::Utf8();
  platform::TerminalRenderer renderer(-1, utf8);
  // The pages the bulletin viewer would show (at each clear, and at every 24th scroll)
  // render clean too.
  platform::TerminalRenderer pages(-1, utf8);
  int scrolls = 0;
  screen.SetPageTurnHook([&pages, &screen, &scrolls](platform::PageTurn turn) {
    if (turn == platform::PageTurn::kClear || scrolls++ % (platform::kScreenRows - 1) == 0) {
      CheckTerminalBytes(pages.Render(screen));
    }
  });
  // The second byte's lowest bit takes the text as UTF-8.
  const auto code =
      size > 1 && (data[1] & 1) != 0 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437;
  std::string log;
  driver.Feed(bytes.substr(0, cut), &log, code);
  CheckTerminalBytes(renderer.Render(screen));
  driver.Feed(bytes.substr(cut), &log, code);
  CheckTerminalBytes(renderer.Render(screen));

  platform::ScreenBuffer again;
  platform::AnsiInterpreter replay(again);
  replay.Feed(log, nullptr, code);
  if (!SameCells(screen, again)) std::abort();
  return 0;
}
