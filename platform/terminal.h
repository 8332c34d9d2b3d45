// The Unix terminal behind the screen: raw mode, and the renderer that paints screen cells
// onto it with cursor-position and colour sequences of its own.
#ifndef PLATFORM_TERMINAL_H_
#define PLATFORM_TERMINAL_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/screen.h"

namespace platform {

// Writes all the bytes to the terminal (or the output in its place), going on after
// interruptions; output that takes nothing more (a terminal that hung up) gets no more.
void WriteOut(int fd, std::string_view bytes);

// The terminal's size in rows and columns; false when fd is no terminal.
bool TerminalSize(int fd, int& rows, int& cols);

// Owns raw mode of one terminal: set on construction (and Resume), given back on Suspend and
// destruction. Both directions use TCSANOW, so keys typed ahead stay in the input queue.
// Signals that end the program (HUP, INT, QUIT, TERM) give the terminal back first.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  void Suspend();  // cooked mode, as the terminal was found
  void Resume();
  // From now on Ctrl-C comes as character 3, for a program that acts on it as a key, and
  // no longer as the signal that ends the program. Ctrl-\ still ends it.
  void TakeCtrlCAsKey();

 private:
  int fd_;
  bool active_ = false;
  bool owns_signals_ = false;
  bool ctrl_c_as_key_ = false;
};

// Paints a ScreenBuffer onto a terminal: after each Paint the terminal shows the cells and
// the cursor. Only cells that changed since the last Paint are sent, unless Invalidate()
// says the terminal was used by someone else. No byte of a cell reaches the terminal as a
// control: every cell goes out as its glyph in the terminal's character set. A whole paint
// on a terminal larger than the screen clears all of it first, so nothing of what it showed
// before stays beside the screen; on a smaller one only the cells it has room for are sent.
class TerminalRenderer {
 public:
  TerminalRenderer(int fd, CodePage code_page);

  void Paint(const ScreenBuffer& screen);
  void Invalidate() { shown_.reset(); }

  // The bytes Paint sends, without sending them; the terminal counts as painted after it.
  std::string Render(const ScreenBuffer& screen);

 private:
  int fd_;
  CodePage code_page_;
  std::optional<ScreenBuffer> shown_;
  int rows_ = kScreenRows;  // the terminal's size at the last whole paint
  int cols_ = kScreenCols;
};

}  // namespace platform

#endif  // PLATFORM_TERMINAL_H_
