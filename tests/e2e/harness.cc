// The pseudo-terminal harness: a child on a pseudo-terminal, its output fed to libvterm.
#include "tests/e2e/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ostream>

#include "platform/text_ops.h"

namespace e2e {
namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// How long the program must be silent before a screen it is drawing counts as drawn.
constexpr int kQuietMs = 30;

// The PC's sixteen text colours; the emulator's palette is set to them, so an RGB colour read
// back maps to its index exactly.
constexpr uint8_t kPalette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// ANSI colour order (red = 1, blue = 4) against the PC's (blue = 1, red = 4).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int NearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  int best_distance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    const int dr = r - kPalette[i][0], dg = g - kPalette[i][1], db = b - kPalette[i][2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool operator==(const Colour& a, const Colour& b) { return a.fg == b.fg && a.bg == b.bg; }

std::string Padded(std::string_view text) {
  std::string row(text);
  // Columns are characters: the continuation bytes of UTF-8 take none.
  std::size_t columns = 0;
  for (const char c : row) columns += (static_cast<unsigned char>(c) & 0xc0) == 0x80 ? 0 : 1;
  if (columns < kCols) row.append(kCols - columns, ' ');
  return row;
}

void PrintTo(const Colour& colour, std::ostream* os) {
  *os << "{fg " << colour.fg << ", bg " << colour.bg << "}";
}

struct Terminal::Impl {
  int rows = kRows;
  int cols = kCols;
  pid_t pid = -1;
  int master = -1;
  bool output_ended = false;  // the slave side is closed: all output is read
  bool exited = false;
  int status = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool latin1 = false;  // the program's bytes are Latin-1: the emulator gets them as UTF-8
  std::string output;   // every byte the program wrote

  // Reads what the program wrote, waiting up to timeout_ms for the first bytes. True when
  // bytes came.
  bool Pump(int timeout_ms) {
    if (output_ended) {
      // Nothing more can come; a wait still lets the program run on meanwhile.
      if (timeout_ms > 0) usleep(static_cast<useconds_t>(std::min(timeout_ms, 20)) * 1000);
      return false;
    }
    bool got = false;
    for (int wait = timeout_ms;; wait = 0) {
      pollfd fd{master, POLLIN, 0};
      const int ready = poll(&fd, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return got;
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // EIO: no process holds the terminal any more
        output_ended = true;
        return got;
      }
      output.append(buffer, static_cast<std::size_t>(n));
      if (latin1) {
        std::string utf8;
        for (ssize_t i = 0; i < n; ++i) AppendUtf8(static_cast<unsigned char>(buffer[i]), utf8);
        vterm_input_write(vt, utf8.data(), utf8.size());
      } else {
        vterm_input_write(vt, buffer, static_cast<size_t>(n));
      }
      got = true;
    }
  }

  bool Reap() {
    if (exited) return true;
    int raw = 0;
    const pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done != pid) return false;
    exited = true;
    if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) status = 128 + WTERMSIG(raw);
    // What is left in the terminal's buffer is the program's last output. A child of its own
    // may still hold the terminal, so stop at a pause rather than waiting for the end.
    while (Pump(100)) {
    }
    return true;
  }

  // Pumps until `done` holds or the deadline passes; also stops once the program ended and
  // its output was read, as nothing can change any more. Once `done` holds, the output is
  // read on until the program has been quiet for a moment: a screen arrives in several
  // writes, and a test that waited for its first row reads the rows after it next.
  template <typename Done>
  bool WaitUntil(int timeout_ms, Done done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      Pump(0);
      if (done()) {
        while (MsLeft(deadline) > 0 && Pump(kQuietMs)) {
        }
        return true;
      }
      if (Reap() && !Pump(0)) return done();
      if (MsLeft(deadline) == 0) return false;
      Pump(std::min(MsLeft(deadline), 50));
    }
  }

  VTermScreenCell Cell(int row, int col) {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    if (row < 1 || row > rows || col < 1 || col > cols) return cell;
    vterm_screen_get_cell(screen, pos, &cell);
    return cell;
  }

  // A colour of a cell as a palette index; `is_fg` picks the default (light grey or black).
  int PaletteIndex(VTermColor colour, bool is_fg) {
    if (is_fg && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return 7;
    if (!is_fg && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
      const int idx = colour.indexed.idx;
      return (idx & 8) | kAnsiToPc[idx & 7];
    }
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return NearestPaletteIndex(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }

  // Bold brightens the foreground as on the PC; reverse video swaps the two.
  Colour PcColour(VTermColor fg_colour, VTermColor bg_colour, bool bold, bool reverse) {
    int fg = PaletteIndex(fg_colour, true);
    int bg = PaletteIndex(bg_colour, false);
    if (bold && fg < 8) fg += 8;
    if (reverse) std::swap(fg, bg);
    return Colour{fg, bg};
  }

  std::string RowText(int row) {
    Pump(0);
    std::string text;
    for (int col = 1; col <= cols; ++col) {
      const VTermScreenCell cell = Cell(row, col);
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        AppendUtf8(cell.chars[i], text);
      }
    }
    return text;
  }

  VTermPos Cursor() {
    Pump(0);
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }
};

namespace {

// Answers the program's terminal queries (cursor reports and the like) as a terminal would.
void WriteBack(const char* bytes, size_t length, void* user) {
  const int fd = *static_cast<int*>(user);
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

Terminal::Terminal(std::vector<std::string> argv, std::vector<std::string> env, std::string cwd)
    : Terminal(std::move(argv), std::move(env), std::move(cwd), kRows, kCols) {}

Terminal::Terminal(std::vector<std::string> argv, std::vector<std::string> env, std::string cwd,
                   int rows, int cols, bool utf8)
    : impl_(std::make_unique<Impl>()) {
  impl_->latin1 = !utf8;
  impl_->rows = rows;
  impl_->cols = cols;
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, 1);
  VTermState* state = vterm_obtain_state(impl_->vt);
  for (int i = 0; i < 16; ++i) {
    // The emulator's palette is in ANSI order.
    const int pc = (i & 8) | kAnsiToPc[i & 7];
    VTermColor colour;
    vterm_color_rgb(&colour, kPalette[pc][0], kPalette[pc][1], kPalette[pc][2]);
    vterm_state_set_palette_color(state, i, &colour);
  }
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
  vterm_output_set_callback(impl_->vt, WriteBack, &impl_->master);

  // Everything the child needs is built before the fork.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  impl_->pid = forkpty(&impl_->master, nullptr, nullptr, &size);
  if (impl_->pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    const char message[] = "harness: cannot start the program\r\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) _exit(127);
    _exit(127);
  }
  if (impl_->pid < 0) {
    impl_->exited = true;
    impl_->output_ended = true;
    return;
  }
  fcntl(impl_->master, F_SETFD, FD_CLOEXEC);
}

Terminal::~Terminal() {
  if (impl_->pid > 0 && !impl_->Reap()) {
    // The program leads its own session; its process group holds the children it started.
    kill(-impl_->pid, SIGKILL);
    kill(impl_->pid, SIGKILL);
    int raw = 0;
    while (waitpid(impl_->pid, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  if (impl_->master >= 0) close(impl_->master);
  vterm_free(impl_->vt);
}

bool Terminal::WaitFor(std::string_view text, int row, int timeout_ms) {
  return impl_->WaitUntil(timeout_ms, [&] {
    for (int r = row == 0 ? 1 : row; r <= (row == 0 ? impl_->rows : row); ++r) {
      if (impl_->RowText(r).find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool Terminal::WaitForCursor(int row, int col, int timeout_ms) {
  return impl_->WaitUntil(timeout_ms, [&] {
    const VTermPos pos = impl_->Cursor();
    return pos.row + 1 == row && pos.col + 1 == col;
  });
}

bool Terminal::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  return impl_->WaitUntil(timeout_ms, done);
}

void Terminal::Settle(int quiet_ms) {
  // A program that never falls quiet is given up on after a while.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (impl_->Pump(quiet_ms) && MsLeft(deadline) > 0) {
  }
}

void Terminal::Resize(int rows, int cols) {
  impl_->Pump(0);
  impl_->rows = rows;
  impl_->cols = cols;
  vterm_set_size(impl_->vt, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(impl_->master, TIOCSWINSZ, &size);  // the program's process group gets SIGWINCH
}

void Terminal::Send(std::string_view keys) {
  impl_->Pump(0);
  WriteBack(keys.data(), keys.size(), &impl_->master);
}

const std::string& Terminal::Output() const { return impl_->output; }

std::string Terminal::Row(int row) { return impl_->RowText(row); }

std::string Terminal::ScreenText() {
  std::vector<std::string> rows;
  for (int row = 1; row <= impl_->rows; ++row) {
    std::string line = impl_->RowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  int shown = impl_->rows;
  while (shown > 1 && rows[shown - 1].empty()) --shown;
  std::string text;
  for (int row = 1; row <= shown; ++row) {
    text += platform::Concat(row < 10 ? " " : "", std::to_string(row), "|", rows[row - 1], "\n");
  }
  if (shown < impl_->rows) {
    text +=
        "rows " + std::to_string(shown + 1) + " to " + std::to_string(impl_->rows) + " are blank\n";
  }
  const VTermPos pos = impl_->Cursor();
  text += "cursor at row " + std::to_string(pos.row + 1) + ", column " +
          std::to_string(pos.col + 1) + "\n";
  return text;
}

Colour Terminal::ColourAt(int row, int col) {
  impl_->Pump(0);
  const VTermScreenCell cell = impl_->Cell(row, col);
  return impl_->PcColour(cell.fg, cell.bg, cell.attrs.bold, cell.attrs.reverse);
}

bool Terminal::BlinkAt(int row, int col) {
  impl_->Pump(0);
  return impl_->Cell(row, col).attrs.blink != 0;
}

Colour Terminal::PenColour() {
  impl_->Pump(0);
  const VTermState* state = vterm_obtain_state(impl_->vt);
  VTermValue fg{}, bg{}, bold{}, reverse{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  return impl_->PcColour(fg.color, bg.color, bold.boolean, reverse.boolean);
}

int Terminal::CursorRow() { return impl_->Cursor().row + 1; }

int Terminal::CursorCol() { return impl_->Cursor().col + 1; }

void Terminal::Signal(int signal_number) { kill(impl_->pid, signal_number); }

void Terminal::Close() {
  if (impl_->master < 0) return;
  close(impl_->master);
  impl_->master = -1;
  impl_->output_ended = true;
}

int Terminal::WaitExit(int timeout_ms) {
  impl_->WaitUntil(timeout_ms, [&] { return impl_->Reap(); });
  return impl_->exited ? impl_->status : -1;
}

bool Terminal::Running() {
  impl_->Pump(0);
  return !impl_->Reap();
}

std::string Terminal::ColourMap(int row, Colour colour) {
  std::string map;
  for (int col = 1; col <= kCols; ++col) map += ColourAt(row, col) == colour ? '#' : '.';
  return map;
}

}  // namespace e2e
