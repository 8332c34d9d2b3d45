// The pseudo-terminal harness: one program in an 80x25 terminal, read back through a
// terminal emulator, so tests see the screen as the user would.
#ifndef TESTS_E2E_HARNESS_H_
#define TESTS_E2E_HARNESS_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A colour of the PC text palette: fg 0-15 (8-15 the bright forms of 0-7), bg 0-7.
struct Colour {
  int fg;
  int bg;
};

bool operator==(const Colour& a, const Colour& b);
void PrintTo(const Colour& colour, std::ostream* os);  // for test failure messages

// The colours the reader's screens use.
inline constexpr Colour kGrey{7, 0};  // plain text
inline constexpr Colour kGreen{10, 0};
inline constexpr Colour kYellow{14, 0};
inline constexpr Colour kYellowOnBlue{14, 1};
inline constexpr Colour kCyan{11, 0};
inline constexpr Colour kGreenOnBlue{10, 1};
inline constexpr Colour kWhite{15, 0};
inline constexpr Colour kMagenta{13, 0};
inline constexpr Colour kRed{12, 0};  // the command line's echo

// A row as Terminal::Row() gives it: `text` (UTF-8) and blanks up to column 80.
std::string Padded(std::string_view text);
// Appends the UTF-8 form of a character.
void AppendUtf8(uint32_t c, std::string& out);

// One program in an 80x25 pseudo-terminal. The program's output feeds a terminal emulator
// as it comes; the screen is read back from the emulator. Rows and columns are 1-based.
class Terminal {
 public:
  // Starts argv[0] (a path) with exactly the environment `env` ("NAME=value" entries) in
  // `cwd` (the harness's own directory when empty).
  Terminal(std::vector<std::string> argv, std::vector<std::string> env, std::string cwd = "");
  // The same in a terminal of `rows` and `cols`; one that is not `utf8` takes the program's
  // bytes as Latin-1, as a terminal of that 8-bit character set does.
  Terminal(std::vector<std::string> argv, std::vector<std::string> env, std::string cwd, int rows,
           int cols, bool utf8 = true);
  ~Terminal();  // kills the program if it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits until `text` shows on `row` (row 0: on any row); false on timeout.
  bool WaitFor(std::string_view text, int row = 0, int timeout_ms = 10000);
  // Waits until the cursor stands at row, col; false on timeout.
  bool WaitForCursor(int row, int col, int timeout_ms = 10000);
  // Waits until `done` holds, reading output meanwhile; false on timeout. For a screen that
  // may come in more than one form.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000);
  // Waits until no output came for quiet_ms (or the program ended and its output is read).
  void Settle(int quiet_ms = 300);
  // Gives the terminal a new size, as a user dragging its window would.
  void Resize(int rows, int cols);
  // Writes bytes as typed ("\r" is Enter).
  void Send(std::string_view keys);

  // Every byte the program wrote to the terminal so far, as it came.
  const std::string& Output() const;
  std::string Row(int row);  // every column (80 in the standard terminal), UTF-8
  std::string ScreenText();  // the rows, numbered (trailing blank ones left out), and the cursor
  Colour ColourAt(int row, int col);
  bool BlinkAt(int row, int col);
  // The colour the terminal would show the next text in: what a program leaves behind for
  // the shell after it.
  Colour PenColour();
  int CursorRow();
  int CursorCol();

  // Sends the signal to the program alone, not to the children it started.
  void Signal(int signal_number);
  // Closes the terminal, as a user closing its window does: the program's session gets
  // SIGHUP and its input ends. Only the screen as it stood and WaitExit are left.
  void Close();

  // Waits for the program to end; its exit status (128 + signal when killed by one), or -1
  // on timeout. All its output is on the screen when this returns.
  int WaitExit(int timeout_ms = 10000);
  bool Running();

  // The 80 columns of `row` as marks: '#' where the colour is `colour`, '.' elsewhere; shows
  // at a glance where a colour run starts and ends.
  std::string ColourMap(int row, Colour colour);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace e2e

#endif  // TESTS_E2E_HARNESS_H_
