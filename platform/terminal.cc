// Raw mode of the Unix terminal, and the renderer that paints the screen cells onto it.
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/write_all.h"

namespace platform {
namespace {

// The terminal as it was found, for the signal handler: only one raw mode is active at a
// time in a process.
struct termios g_cooked;
volatile sig_atomic_t g_raw_fd = -1;

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction g_previous[4];

void GiveBackAndDie(int signal_number) {
  const int fd = g_raw_fd;
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &g_cooked);
    static const char kReset[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored = write(fd, kReset, sizeof kReset - 1);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered when the handler returns
}

std::string Sgr(std::uint8_t attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  // Bright foregrounds as 90-97, so a terminal shows the colour and not a bold face.
  const int fg_code = (fg >= 8 ? 90 : 30) + kAnsiPcColour[fg & 7];
  return std::string((attr & kBlink) != 0 ? "\x1b[0;5;" : "\x1b[0;") + std::to_string(fg_code) +
         ";" + std::to_string(40 + kAnsiPcColour[bg]) + "m";
}

std::string Position(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

// A terminal that takes no more output has gone: what is left of the screen is dropped.
void WriteOut(int fd, std::string_view bytes) { WriteAll(fd, bytes); }

bool TerminalSize(int fd, int& rows, int& cols) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  cols = size.ws_col;
  return true;
}

RawMode::RawMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &g_cooked) != 0) return;
  struct sigaction action = {};
  action.sa_handler = GiveBackAndDie;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kEndingSignals[i], &action, &g_previous[i]);
  owns_signals_ = true;
  Resume();
}

RawMode::~RawMode() {
  Suspend();
  if (!owns_signals_) return;
  g_raw_fd = -1;
  for (int i = 0; i < 4; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
}

void RawMode::Suspend() {
  if (!active_) return;
  active_ = false;
  tcsetattr(fd_, TCSANOW, &g_cooked);
}

void RawMode::Resume() {
  if (active_) return;
  struct termios raw = g_cooked;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C interrupts; the handler gives the terminal back
  if (ctrl_c_as_key_) raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is character 26, as on the PC
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return;
  active_ = true;
  g_raw_fd = fd_;
}

void RawMode::TakeCtrlCAsKey() {
  ctrl_c_as_key_ = true;
  if (!active_) return;
  active_ = false;
  Resume();
}

TerminalRenderer::TerminalRenderer(int fd, CodePage code_page)
    : fd_(fd), code_page_(std::move(code_page)) {}

void TerminalRenderer::Paint(const ScreenBuffer& screen) { WriteOut(fd_, Render(screen)); }

std::string TerminalRenderer::Render(const ScreenBuffer& screen) {
  std::string out;
  int at_row = 0;  // where the terminal's cursor stands; 0: not known
  int at_col = 0;
  int attr = -1;  // the terminal's colour; -1: not known
  if (!shown_) {
    if (!TerminalSize(fd_, rows_, cols_)) {
      rows_ = kScreenRows;
      cols_ = kScreenCols;
    }
    if (rows_ > kScreenRows || cols_ > kScreenCols) out += "\x1b[0m\x1b[2J";
  }
  for (int row = 1; row <= std::min(rows_, kScreenRows); ++row) {
    for (int col = 1; col <= std::min(cols_, kScreenCols); ++col) {
      const Cell& cell = screen.At(row, col);
      // A wide character is sent with both its cells, and its second cell alone never.
      if (cell.continuation && col > 1) continue;
      const bool wide = col < kScreenCols && screen.At(row, col + 1).continuation;
      if (shown_ && shown_->At(row, col) == cell &&
          (!wide || shown_->At(row, col + 1) == screen.At(row, col + 1))) {
        continue;
      }
      if (row != at_row || col != at_col) out += Position(row, col);
      if (cell.attr != attr) out += Sgr(cell.attr);
      attr = cell.attr;
      const int columns = wide && col < cols_ ? 2 : 1;
      if (cell.unicode != 0 && code_page_.is_utf8() && columns == (wide ? 2 : 1)) {
        out += EncodeUtf8(cell.unicode);
      } else {
        out += code_page_.Glyph(cell.ch);
        if (columns == 2) out += code_page_.Glyph(' ');
      }
      at_row = row;
      // After column 80 terminals differ on where the cursor stands.
      at_col = col + columns <= kScreenCols ? col + columns : 0;
      if (columns == 2) ++col;
    }
  }
  if (screen.CursorRow() != at_row || screen.CursorCol() != at_col) {
    out += Position(screen.CursorRow(), screen.CursorCol());
  }
  shown_ = screen;
  return out;
}

}  // namespace platform
