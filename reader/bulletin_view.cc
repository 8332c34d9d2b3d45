// The viewer of a board's bulletins drawn for a whole screen: the text goes through the
// console driver onto a screen of its own, never to the terminal, and the reader shows that
// screen's cells a page at a time. So a bulletin places its art where it means to, and no
// sequence of it (a title, a mode, a reset) reaches the terminal.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/screen.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// The lines ahead of the text: the blank (or "Killed") line, the number line, From, To,
// Subject and the blank line.
constexpr int kHeaderLines = 6;

constexpr char kMore[] = "More [Y/q]?";
constexpr char kClosing[] = "Please press any key to continue..";

// Calls take(piece) with the bytes of the message's text, in order: what follows its header
// lines (each ended by CR LF, LF or CR), up to a Ctrl-Z, which ends a text file. take gives
// false to stop.
template <typename Take>
void EachTextPiece(const std::string& message_dos_path, Take&& take) {
  int lines = 0;
  bool after_cr = false;  // a CR ended the last line: an LF right behind it belongs to it
  bool done = false;
  platform::ReadBlocks(message_dos_path, [&](std::string_view block) {
    std::size_t at = 0;
    while (!done && lines < kHeaderLines && at < block.size()) {
      const char c = block[at++];
      if (c == '\n' && after_cr) {
        after_cr = false;
      } else if (c == '\n' || c == '\r') {
        ++lines;
        after_cr = c == '\r';
      } else {
        after_cr = false;
      }
    }
    if (done || at == block.size()) return;
    if (after_cr && block[at] == '\n') ++at;
    after_cr = false;
    std::string_view text = block.substr(at);
    const std::size_t end = text.find('\x1a');
    done = end != std::string_view::npos;
    text = text.substr(0, end);
    if (!text.empty() && !take(text)) done = true;
  });
}

// Shows the cells of a page with the prompt in row 25; false when the key was Q or Esc.
bool ShowPage(const platform::ScreenBuffer& page, std::string_view prompt) {
  {
    platform::ScreenBatch batch;
    platform::ShowScreen(page);
    platform::Locate(platform::kScreenRows, 1);
    platform::ConsoleWrite(std::string(kGreen) + std::string(prompt) + kPlain);
  }
  const std::string key = platform::WaitKey();
  return key != "q" && key != "Q" && key != "\x1b";
}

// A bulletin is code page 437 but where the area's side file marks it UTF-8.
platform::TextCode CodeOf(const ReaderState& state, const std::string& folder,
                          const std::string& message_dos_path) {
  return SideMarksUtf8(state, folder, message_dos_path) ? platform::TextCode::kUtf8
                                                        : platform::TextCode::kCp437;
}

}  // namespace

bool IsScreenBulletin(const ReaderState& state, const std::string& folder,
                      const std::string& message_dos_path) {
  if (!IsBulletinFolder(state, folder)) return false;
  const platform::TextCode code = CodeOf(state, folder, message_dos_path);
  platform::ScreenBuffer scratch;
  platform::AnsiInterpreter driver(scratch);
  EachTextPiece(message_dos_path, [&](std::string_view piece) {
    driver.Feed(piece, nullptr, code);
    return !driver.left_the_row();
  });
  return driver.left_the_row();
}

void ViewBulletin(const ReaderState& state, const std::string& folder,
                  const std::string& message_dos_path) {
  const platform::TextCode code = CodeOf(state, folder, message_dos_path);
  const platform::ScreenBuffer reader_screen = platform::Screen();
  platform::ScreenBuffer screen;
  platform::AnsiInterpreter driver(screen);

  // A page is shown when the screen would scroll with rows not shown yet (the first time it
  // is full, then after every 24 new rows, the last row of the page before at the top), and
  // when a clear would take away what was drawn since. The page is taken as it stands and
  // shown once the byte that turned it is done.
  platform::ScreenBuffer page;
  bool page_due = false;
  bool drawn = false;  // a glyph went on the screen since the last page or clear
  bool scrolled = false;
  int rows_since_page = 0;
  screen.SetPageTurnHook([&](platform::PageTurn turn) {
    if (turn == platform::PageTurn::kClear) {
      if (drawn) {
        page = screen;
        page_due = true;
      }
      drawn = scrolled = false;
      rows_since_page = 0;
      return;
    }
    if (!scrolled || rows_since_page == platform::kScreenRows - 1) {
      page = screen;
      page_due = true;
      rows_since_page = 0;
    }
    scrolled = true;
    ++rows_since_page;
  });

  bool ended = false;  // Q or Esc at a page
  std::string took;    // what the driver took of the byte fed
  EachTextPiece(message_dos_path, [&](std::string_view piece) {
    for (std::size_t k = 0; k < piece.size() && !ended; ++k) {
      took.clear();
      driver.Feed(piece.substr(k, 1), &took, code);
      if (page_due) {
        // A glyph that turned the page (in column 80) stands on the page shown.
        page_due = false;
        drawn = false;
        ended = !ShowPage(page, kMore);
      } else if (!took.empty() && took[0] != '\x1b' && took[0] != '\r' && took[0] != '\n') {
        drawn = true;
      }
    }
    return !ended;
  });
  if (!ended) ShowPage(screen, kClosing);
  platform::ShowScreen(reader_screen);
}

}  // namespace reader
