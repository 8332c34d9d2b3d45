// The console of a program: one screen model, the console driver on it, the keyboard, and
// on a terminal the renderer and raw mode; else the text goes out as the program wrote it.
#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ansi_interpreter.h"
#include "platform/keyboard.h"
#include "platform/run_error.h"
#include "platform/terminal.h"
#include "platform/utf8_text.h"

namespace platform {

namespace console_internal {

struct Console {
  // A session's console: on terminals it takes raw mode and paints.
  Console(int in_fd, int out_fd, CodePage code_page)
      : in_fd(in_fd),
        out_fd(out_fd),
        out_is_terminal(isatty(out_fd)),
        utf8(code_page.is_utf8()),
        keyboard(in_fd, isatty(in_fd), code_page) {
    if (isatty(in_fd)) raw.emplace(in_fd);
    if (out_is_terminal) renderer.emplace(out_fd, std::move(code_page));
  }
  // The console without a session: it touches no terminal and writes nothing.
  explicit Console(int in_fd)
      : in_fd(in_fd),
        out_fd(-1),
        out_is_terminal(false),
        utf8(true),
        keyboard(in_fd, false, CodePage::Utf8()) {}

  ScreenBuffer screen;
  AnsiInterpreter driver{screen};
  std::uint8_t echo_attr = kLightGreyOnBlack;
  int in_fd;
  int out_fd;
  bool out_is_terminal;
  bool utf8;  // the terminal shows UTF-8 text as it is
  bool painted = false;
  int batches = 0;        // ScreenBatch objects alive: painting held back
  bool held = false;      // ... and the screen changed since the last paint
  std::string held_log;   // ... and the log of a script not yet written
  bool line_cut = false;  // the last LineInput dropped characters past its length
  std::chrono::steady_clock::time_point last_paint{};
  bool leave_to_child = false;  // the next child keeps the terminal
  bool left_to_child = false;   // ... and it has run: nothing is painted any more
  bool too_small = false;       // the terminal shrank below the screen: it shows the size
  std::optional<RawMode> raw;
  std::optional<TerminalRenderer> renderer;
  Keyboard keyboard;
  std::string last_line_typed;               // of the last LineInput, in UTF-8
  struct sigaction previous_winch = {};      // given back when the session ends
  bool takes_ending = false;                 // TakeEndingAtKeyWait was called ...
  struct sigaction previous_ending[2] = {};  // ... and these are given back at the end
};

}  // namespace console_internal

namespace {

using console_internal::Console;

Console* g_console = nullptr;

// Set when the terminal changed its size: the next paint is a whole one.
volatile sig_atomic_t g_resized = 0;
void NoteResize(int) { g_resized = 1; }

// The signals that end a session the program winds up itself, and the one that came.
constexpr int kEndingSignals[] = {SIGHUP, SIGTERM};
volatile sig_atomic_t g_ending_signal = 0;
void NoteEnding(int signal_number) { g_ending_signal = signal_number; }

// A key wait ends at once when a session-ending signal has come.
void ThrowIfEnding() {
  if (g_ending_signal != 0) throw SessionEnded{g_ending_signal};
}

// Without a session the screen model still works; nothing is written.
Console& Current() {
  if (g_console != nullptr) return *g_console;
  static Console* const plain = new Console(STDIN_FILENO);
  return *plain;
}

// What output that is no terminal gets: the text, as a log of the session. Inside a batch
// it goes out when the batch ends, before a key is awaited, or when much has gathered.
constexpr std::size_t kMaxHeldLog = 1 << 16;

void Log(Console& console, std::string_view text) {
  if (console.out_fd < 0 || console.out_is_terminal) return;
  if (console.batches == 0 && console.held_log.empty()) {
    WriteOut(console.out_fd, text);
    return;
  }
  console.held_log += text;
  if (console.batches > 0 && console.held_log.size() < kMaxHeldLog) return;
  WriteOut(console.out_fd, console.held_log);
  console.held_log.clear();
}

std::string SizeMessage(int rows, int cols) {
  return "This program needs a terminal of at least 80 columns and 25 rows (now " +
         std::to_string(cols) + "x" + std::to_string(rows) + ")";
}

// A terminal that became smaller than the screen in the middle of a run shows what it
// needs in place of the screen, until it has grown back: then the whole screen comes.
bool ShowsSizeMessage(Console& console) {
  int rows = 0;
  int cols = 0;
  console.too_small =
      TerminalSize(console.out_fd, rows, cols) && (rows < kScreenRows || cols < kScreenCols);
  if (console.too_small) {
    WriteOut(console.out_fd,
             "\x1b[0m\x1b[H\x1b[2J" + SizeMessage(rows, cols) + "\r\nMake it larger to go on.");
  }
  return console.too_small;
}

void Paint(Console& console) {
  if (!console.renderer || console.left_to_child) return;
  const auto now = std::chrono::steady_clock::now();
  if (console.batches > 0 && now - console.last_paint < std::chrono::milliseconds(kBatchPaintMs)) {
    console.held = true;
    return;
  }
  console.held = false;
  console.last_paint = now;
  if (g_resized) {
    g_resized = 0;
    console.renderer->Invalidate();
    if (ShowsSizeMessage(console)) return;
  }
  if (console.too_small) return;
  console.renderer->Paint(console.screen);
  console.painted = true;
}

// The screen as it stands (and the log up to here), also inside a batch.
void PaintHeld(Console& console) {
  const int batches = console.batches;
  console.batches = 0;
  if (!console.held_log.empty()) Log(console, "");
  Paint(console);
  console.batches = batches;
}

// Through the console driver; on a terminal it shows at once.
void Drive(std::string_view text, TextCode code = TextCode::kCp437) {
  Console& console = Current();
  std::string log;
  std::string* const log_to = console.out_is_terminal ? nullptr : &log;
  if (code == TextCode::kUtf8 && !console.utf8) {
    console.driver.Feed(Utf8ToCp437(text).text, log_to);
  } else {
    console.driver.Feed(text, log_to, code);
  }
  Log(console, log);
  Paint(console);
}

// The text's characters as glyphs in `attr` at the cursor, none taken as a control.
void PutCharacters(Console& console, std::string_view text, std::uint8_t attr,
                   TextCode code = TextCode::kCp437) {
  if (code == TextCode::kCp437) {
    for (char c : text) console.screen.PutGlyph(static_cast<std::uint8_t>(c), attr);
    return;
  }
  if (!console.utf8) {
    PutCharacters(console, Utf8ToCp437(text).text, attr);
    return;
  }
  Utf8Char d;
  for (std::size_t at = 0; at < text.size(); at += d.length) {
    const bool whole = DecodeUtf8(text, at, d);
    if (!whole) {
      console.screen.PutGlyph('?', attr);
    } else if (d.c < 0x80) {
      console.screen.PutGlyph(static_cast<std::uint8_t>(d.c), attr);
    } else {
      console.screen.PutUnicode(d.c, attr);
    }
  }
}

void PutEcho(Console& console, std::string_view text) {
  PutCharacters(console, text, console.echo_attr);
}

// The end of the input ends the program as a hang-up does: the terminal is given back
// first, and nothing more is saved.
template <typename Read>
auto ReadKeys(Console& console, Read read) {
  if (console.held || !console.held_log.empty()) PaintHeld(console);
  try {
    if (console.takes_ending) ThrowIfEnding();
    return read();
  } catch (const InputEnded&) {
    // A terminal that is gone ends the session as its signal does, for a program that winds
    // up itself; a script's input that ends ends the program.
    if (console.takes_ending && console.raw) throw SessionEnded{0};
    Paint(console);
    if (console.raw) console.raw->Suspend();
    throw ProgramEnd{1};
  } catch (const CtrlCTyped&) {
    throw CtrlC{};
  }
}

// The parent waits while a child program has the terminal; Ctrl-C and Ctrl-\ are for the
// child. A handler rather than SIG_IGN, because an exec resets handlers to the default
// but would keep signals ignored.
void IgnoreWhileChildRuns(int) {}

constexpr int kChildSignals[] = {SIGINT, SIGQUIT};
struct sigaction g_parent_actions[2];
int g_children = 0;  // ChildTerminal objects alive

}  // namespace

ConsoleSession::ConsoleSession() : ConsoleSession(STDIN_FILENO, STDOUT_FILENO) {}

ConsoleSession::ConsoleSession(int in_fd, int out_fd)
    : console_(std::make_unique<Console>(in_fd, out_fd, CodePage::ForLocale())),
      previous_(g_console) {
  g_console = console_.get();
  Console* console = console_.get();
  console->keyboard.OnInterrupt([console] {
    if (console->takes_ending) ThrowIfEnding();
    if (g_resized) Paint(*console);
  });
  if (!console_->renderer) return;
  // A new size of the terminal repaints the whole screen at once, also while a key is
  // awaited; other waits go on as they were (SA_RESTART).
  struct sigaction action = {};
  action.sa_handler = NoteResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &console_->previous_winch);
}

ConsoleSession::~ConsoleSession() {
  Console& console = *console_;
  if (console.painted) {
    PaintHeld(console);  // the terminal's cursor ends on the screen's cursor
    WriteOut(console.out_fd, "\x1b[0m");
  }
  if (console.renderer) sigaction(SIGWINCH, &console.previous_winch, nullptr);
  if (console.takes_ending) {
    for (int i = 0; i < 2; ++i) sigaction(kEndingSignals[i], &console.previous_ending[i], nullptr);
  }
  g_console = previous_;
}

ChildTerminal::ChildTerminal() {
  if (g_console == nullptr) return;
  Console& console = *g_console;
  PaintHeld(console);
  if (console.painted) WriteOut(console.out_fd, "\x1b[0m");
  if (console.raw) console.raw->Suspend();
  if (g_children++ == 0) {
    struct sigaction action = {};
    action.sa_handler = IgnoreWhileChildRuns;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kChildSignals[i], &action, &g_parent_actions[i]);
  }
}

ChildTerminal::~ChildTerminal() {
  if (g_console == nullptr) return;
  if (--g_children == 0) {
    for (int i = 0; i < 2; ++i) sigaction(kChildSignals[i], &g_parent_actions[i], nullptr);
  }
  Console& console = *g_console;
  if (console.leave_to_child) console.left_to_child = true;
  if (console.raw) console.raw->Resume();
  if (console.renderer) {
    console.renderer->Invalidate();
    Paint(console);
  }
}

void LeaveTerminalToNextChild() { Current().leave_to_child = true; }

void TakeEndingAtKeyWait() {
  Console& console = Current();
  if (console.takes_ending) return;
  console.takes_ending = true;
  // Restarted calls: the signal is seen at the next key wait, which wakes now and then.
  struct sigaction action = {};
  action.sa_handler = NoteEnding;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) sigaction(kEndingSignals[i], &action, &console.previous_ending[i]);
}

void CheckSessionEnding() {
  if (Current().takes_ending) ThrowIfEnding();
}

void TakeCtrlCAsKey() {
  Console& console = Current();
  if (console.raw) console.raw->TakeCtrlCAsKey();
}

void AwaitRoomForScreen() {
  Console& console = Current();
  if (!console.renderer) return;
  // The size is taken with the signal held back, and the wait lets it in: a change between
  // the two is not missed.
  sigset_t winch;
  sigset_t open;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &open);
  std::string shown;
  for (;;) {
    g_resized = 0;
    int rows = 0;
    int cols = 0;
    if (!TerminalSize(console.out_fd, rows, cols) || (rows >= kScreenRows && cols >= kScreenCols)) {
      break;
    }
    const std::string message = SizeMessage(rows, cols);
    if (message != shown) {
      WriteOut(console.out_fd, "\x1b[0m\x1b[H\x1b[2J" + message +
                                   "\r\nMake it larger, or press any key to go on anyway.");
      shown = message;
    }
    struct pollfd key = {console.in_fd, POLLIN, 0};
    if (ppoll(&key, 1, nullptr, &open) > 0) {
      ReadKeys(console, [&] { return console.keyboard.Poll(); });
      break;
    }
    if (console.takes_ending && g_ending_signal != 0) {
      sigprocmask(SIG_SETMASK, &open, nullptr);
      ThrowIfEnding();
    }
  }
  sigprocmask(SIG_SETMASK, &open, nullptr);
  console.renderer->Invalidate();
}

const ScreenBuffer& Screen() { return Current().screen; }

void ConsoleWrite(std::string_view piece, TextCode code) { Drive(piece, code); }

void ConsoleWriteLine(std::string_view text, TextCode code) {
  std::string line(text);
  line += "\r\n";
  Drive(line, code);
}

void DosStringOutput(std::string_view text, TextCode code) {
  Drive(text.substr(0, text.find('$')), code);
}

void ClearScreen() {
  Console& console = Current();
  console.screen.Clear(console.echo_attr);
  Paint(console);
}

void Locate(int row, int col) {
  Console& console = Current();
  console.screen.SetCursor(row, col);
  Paint(console);
}

void LocateRow(int row) { Locate(row, Current().screen.CursorCol()); }

void SetEchoColour(int foreground, int background) {
  Current().echo_attr = Attribute(foreground, background);
}

void ScreenWrite(std::string_view text) {
  Console& console = Current();
  PutEcho(console, text);
  console.screen.CarriageReturn();
  console.screen.LineFeed(console.echo_attr);
  Log(console, text);
  Log(console, "\r\n");
  Paint(console);
}

namespace {

// Glyphs in `attr` at the cursor; the log of a script gets no control byte of the text either.
void PutGlyphs(Console& console, std::string_view text, std::uint8_t attr, TextCode code) {
  PutCharacters(console, text, attr, code);
  if (console.out_fd >= 0 && !console.out_is_terminal) {
    std::string shown(text);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
    }
    Log(console, shown);
  }
  Paint(console);
}

}  // namespace

void ScreenPut(std::string_view text, TextCode code) {
  Console& console = Current();
  PutGlyphs(console, text, console.echo_attr, code);
}

void ConsoleWriteText(std::string_view text, TextCode code) {
  Console& console = Current();
  PutGlyphs(console, text, console.driver.attribute(), code);
}

void ShowScreen(const ScreenBuffer& cells) {
  Console& console = Current();
  console.screen = cells;
  Paint(console);
}

// A batch paints nothing before its first kBatchPaintMs: a screen drawn faster reaches the
// terminal in one paint when the batch ends, never as a blank screen first.
ScreenBatch::ScreenBatch() {
  Console& console = Current();
  if (console.batches++ == 0) console.last_paint = std::chrono::steady_clock::now();
}

ScreenBatch::~ScreenBatch() {
  Console& console = Current();
  if (--console.batches == 0 && (console.held || !console.held_log.empty())) PaintHeld(console);
}

std::string LineInput(AfterEnter after, std::string_view prompt) {
  constexpr std::size_t kMaxLine = 255;
  Console& console = Current();
  ScreenBuffer& screen = console.screen;
  PutEcho(console, prompt);
  Log(console, prompt);
  Paint(console);
  // Each character as typed: its code page 437 byte, or the UTF-8 bytes of one the code
  // page lacks; and the columns its echo took.
  struct Typed {
    std::string key;
    int columns;
  };
  std::vector<Typed> typed;
  console.line_cut = false;
  for (;;) {
    const std::string key = ReadKeys(console, [&] { return console.keyboard.Wait(); });
    if (key.empty() || key[0] == '\0') continue;  // keys without a character
    const auto c = static_cast<std::uint8_t>(key[0]);
    if (key.size() == 1 && c == '\r') break;
    if (key.size() == 1 && (c == '\b' || c == 127)) {
      if (typed.empty()) continue;
      // Cells back, over the start of a row onto the end of the row above.
      for (int k = 0; k < typed.back().columns; ++k) {
        int row = screen.CursorRow();
        int col = screen.CursorCol() - 1;
        if (col < 1) {
          col = kScreenCols;
          row = std::max(1, row - 1);
        }
        screen.SetCursor(row, col);
        screen.PutGlyph(' ', console.echo_attr);
        screen.SetCursor(row, col);
      }
      typed.pop_back();
    } else if ((key.size() == 1 && c < ' ') || typed.size() >= kMaxLine) {
      console.line_cut = console.line_cut || key.size() > 1 || c >= ' ';
      continue;
    } else {
      int columns = 1;
      if (key.size() == 1) {
        screen.PutGlyph(c, console.echo_attr);
      } else {
        Utf8Char d;
        DecodeUtf8(key, 0, d);
        columns = Utf8CharColumns(d.c);
        // A wide character that goes to the next row leaves column 80 blank.
        if (columns == 2 && screen.CursorCol() == kScreenCols) columns = 3;
        screen.PutUnicode(d.c, console.echo_attr);
      }
      typed.push_back({key, columns});
    }
    Paint(console);
  }
  std::string line;
  console.last_line_typed.clear();
  for (const Typed& t : typed) {
    if (t.key.size() > 1) {
      line += Utf8ToCp437(t.key).text;
      console.last_line_typed += t.key;
    } else {
      line += t.key;
      const auto byte = static_cast<std::uint8_t>(t.key[0]);
      console.last_line_typed += byte < 0x80 ? t.key : EncodeUtf8(UnicodeOfCp437(byte));
    }
  }
  Log(console, line);
  if (after == AfterEnter::kNewLine) {
    screen.CarriageReturn();
    screen.LineFeed(console.echo_attr);
    Log(console, "\r\n");
  }
  Paint(console);
  return line;
}

const std::string& LastLineTyped() { return Current().last_line_typed; }

std::string WaitKey() {
  Console& console = Current();
  return ReadKeys(console, [&] { return console.keyboard.Wait(); });
}

std::string PollKey() {
  Console& console = Current();
  return ReadKeys(console, [&] { return console.keyboard.Poll(); });
}

void WaitKeyLeavingIt() { Current().keyboard.WaitLeavingKey(); }

bool LastLineInputCut() { return Current().line_cut; }

void DropTypedAhead() { Current().keyboard.DropTypedAhead(); }

}  // namespace platform
