// The console of a program: the console channel (text through the console driver), the
// direct screen operations, the keyboard, and the DOS string output. One console per
// process, opened by a ConsoleSession.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "platform/screen.h"

namespace platform {

namespace console_internal {
struct Console;
}

// Opens the console on standard input and output (or on the descriptors given) for the
// lifetime of the object. On a terminal: raw mode, and a renderer that paints the screen
// after every write. Standard output that is no terminal gets the text as the program
// wrote it (with only the sequences the driver obeys), so the log of a script reads as text.
// No alternate screen: the last screen stays when the program ends, with the terminal's
// cursor on the screen's cursor. Each session starts on a blank screen. When the input
// ends, the key functions give the terminal back and throw ProgramEnd{1}.
// Without a session the functions below work on a screen of their own, write nothing and
// read keys as the bytes of standard input.
class ConsoleSession {
 public:
  ConsoleSession();
  ConsoleSession(int in_fd, int out_fd);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

 private:
  std::unique_ptr<console_internal::Console> console_;
  console_internal::Console* previous_;
};

// Gives the terminal to a child program for the lifetime of the object: the screen is
// painted, raw mode given back; afterwards raw mode returns and the whole screen is
// painted again. While it lives, SIGINT and SIGQUIT go to the child alone: this process
// catches them with a handler that does nothing (an exec gives the child the default
// again). Does nothing without an open console.
class ChildTerminal {
 public:
  ChildTerminal();
  ~ChildTerminal();
  ChildTerminal(const ChildTerminal&) = delete;
  ChildTerminal& operator=(const ChildTerminal&) = delete;
};

// The next child program that gets the terminal (ChildTerminal) keeps it: once it ended, the
// console paints nothing more on the terminal, so the child's last screen stays there, also
// after this program ends. The screen model goes on as before.
void LeaveTerminalToNextChild();

// On a terminal smaller than the screen: says so ("This program needs a terminal of at
// least 80 columns and 25 rows (now WxH)") and waits until the terminal has grown, or a key
// (taken) says to go on anyway. Nothing on a terminal large enough, or without one.
void AwaitRoomForScreen();

// The screen cells, for tests and for the programs' own checks.
const ScreenBuffer& Screen();

// Console channel: through the console driver. Text in UTF-8 shows each character as
// itself on a UTF-8 terminal, and in its nearest code page 437 form on any other.
void ConsoleWrite(std::string_view piece, TextCode code = TextCode::kCp437);  // the text alone
void ConsoleWriteLine(std::string_view text,
                      TextCode code = TextCode::kCp437);  // the text and CR LF
// DOS string output: the text up to its first "$", through the console driver.
void DosStringOutput(std::string_view text, TextCode code = TextCode::kCp437);
// The text's bytes as glyphs at the cursor in the channel's colour, none taken as a control:
// text from outside that is shown, not obeyed (UTF-8 text as ConsoleWrite shows it).
void ConsoleWriteText(std::string_view text, TextCode code = TextCode::kCp437);

// Direct screen operations, in the echo colour; they share the cursor with the channel.
void ClearScreen();  // blanks in the echo colour; cursor to row 1, column 1
void Locate(int row, int col);
void LocateRow(int row);  // keeps the column
void SetEchoColour(int foreground, int background);
void ScreenWrite(std::string_view text);  // text and a line end in the echo colour
// The text's bytes as glyphs at the cursor in the echo colour, no byte taken as a control
// (an ESC shows as its arrow), no line end; for message text in lists.
void ScreenPut(std::string_view text, TextCode code = TextCode::kCp437);

// The video memory written whole: the screen takes the cells and the cursor of `cells` (a
// page drawn on a screen of its own, or the screen as it was saved before), painted at once.
void ShowScreen(const ScreenBuffer& cells);

// Holds back the painting of the terminal while a screen of many writes is drawn: for the
// lifetime of the object the terminal gets at most one paint per kBatchPaintMs of writes,
// and the screen as it stands before any key is awaited and when the outermost batch ends.
class ScreenBatch {
 public:
  ScreenBatch();
  ~ScreenBatch();
  ScreenBatch(const ScreenBatch&) = delete;
  ScreenBatch& operator=(const ScreenBatch&) = delete;
};
inline constexpr int kBatchPaintMs = 40;

enum class AfterEnter { kNewLine, kStay };
// Keyboard line input at the cursor: writes the prompt in the echo colour, reads keys until
// Enter with Backspace editing, at most 255 characters, echoed in the echo colour. The
// line comes in code page 437, a typed character the code page lacks in its nearest form.
std::string LineInput(AfterEnter after, std::string_view prompt = {});
// The line the last LineInput read as it was typed, in UTF-8 (every character as itself).
const std::string& LastLineTyped();
// True when characters were typed past the 255 of the last line input: it holds only the
// start of what was typed.
bool LastLineInputCut();

// After this call, Ctrl-C typed on the terminal is thrown by the key functions as CtrlC,
// and the program decides what it means (the reader quits as Q does); before it, or in a
// program that never calls it, Ctrl-C ends the program as a signal. Input that is no
// terminal gives it as a key like any byte.
void TakeCtrlCAsKey();
struct CtrlC {};

// After this call, SIGHUP and SIGTERM no longer end the program where it stands: the signal
// is noted, and the next key wait (or the one under way, within a moment) throws
// SessionEnded, so that the program winds up from its main flow. A terminal that is gone
// (its input ended) throws it too, with signal 0; a script's input that ends still ends the
// program as before. The handler only notes the signal.
void TakeEndingAtKeyWait();
struct SessionEnded {
  int signal;  // SIGHUP or SIGTERM; 0 for a terminal that is gone
};
// Throws SessionEnded when such a signal came: for a step that should not go on after one
// (what follows a child program that ran meanwhile). Nothing before TakeEndingAtKeyWait.
void CheckSessionEnding();

std::string WaitKey();    // one key, not echoed
std::string PollKey();    // a pending key or "" at once, not echoed
void WaitKeyLeavingIt();  // until a key is pending; the key stays for the next reader
// Drops the keys typed ahead on a terminal, so that the next wait takes a key pressed after
// the question it answers; a script's input is left as it is.
void DropTypedAhead();

}  // namespace platform

#endif  // PLATFORM_CONSOLE_H_
