// Commands N (or an empty line) and a message number: one message shown page by page from
// its number line, killed messages passed over, with S, N and P obeyed while the text runs;
// a board's bulletin drawn for a whole screen in the bulletin viewer instead.
#include <string>

#include "msgbase/ctrl_a.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/message_search.h"
#include "msgbase/number_text.h"
#include "platform/ansi_interpreter.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// Lines per page: the More prompt comes before every line whose count is a multiple of it.
constexpr int kPageLines = 24;

enum class Order {
  kWriteThenPoll,  // next read
  kPollThenWrite,  // numbered read
};

std::string CurrentPath(ReaderState& state) {
  return msgbase::MessagePath(state.root, CurrentFolder(state), Mark(state));
}

// The number line and the From, To and Subject lines: the first lines shown, lines 2 to 5
// of the file.
constexpr int kHeaderLines = 4;

// Occurrences of what F found stand out in the message shown: its text as typed, in
// UTF-8 for a UTF-8 message and in code page 437 for any other.
struct Highlight {
  std::string_view cp437;
  std::string_view utf8;
};

// How the lines of the message shown go out: a board's Ctrl-A codes hold from line to line.
struct Shown {
  MessageText text;
  msgbase::CtrlAState ctrl_a;
  Highlight highlight;
};

// A message line goes out through the DOS string output, so it ends at its first "$"; the
// line end is written apart, so the next line still starts on a new row. Occurrences of
// the highlight (case-blind) stand out. A header line is shown as its glyphs; the text of
// the hub's areas keeps only the sequences that colour and move along a row, so that no
// message clears the screen or writes on rows it does not own. A board's text keeps no
// sequence at all: it shows the colours of its Ctrl-A codes (none while a highlight stands
// out), and a message marked UTF-8 its characters as they were written.
void WriteMessageLine(std::string_view stored, bool header, Shown& shown) {
  const bool utf8 = shown.text.utf8;
  const platform::TextCode code = utf8 ? platform::TextCode::kUtf8 : platform::TextCode::kCp437;
  const std::string_view highlight = utf8 ? shown.highlight.utf8 : shown.highlight.cp437;
  std::string kept;
  if (header) {
    kept = stored;
  } else if (!shown.text.board) {
    kept = platform::KeepRowSequences(stored);
  } else {
    const std::string_view text = stored.substr(0, stored.find('$'));
    if (highlight.empty()) {
      kept = msgbase::CtrlAToAnsi(text, shown.ctrl_a);
    } else {
      kept = msgbase::StripCtrlA(text, shown.ctrl_a);
      std::erase(kept, '\x1b');
    }
  }
  const std::string_view line = std::string_view(kept).substr(0, kept.find('$'));
  const auto write = [header, code](std::string_view text) {
    if (header) {
      platform::ConsoleWriteText(text, code);
    } else {
      platform::ConsoleWrite(text, code);
    }
  };
  if (!highlight.empty()) {
    const msgbase::Folding folding = utf8 ? msgbase::Folding::kUtf8 : msgbase::Folding::kCp437;
    const std::string folded = msgbase::FoldCase(highlight, folding);
    std::size_t done = 0;
    for (std::size_t at = msgbase::FindFolded(line, folded, 0, folding);
         at != std::string_view::npos; at = msgbase::FindFolded(line, folded, done, folding)) {
      write(line.substr(done, at - done));
      platform::ConsoleWrite(kYellowOnBlue);
      write(line.substr(at, folded.size()));
      platform::ConsoleWrite(kPlain);
      done = at + folded.size();
    }
    write(line.substr(done));
  } else {
    write(line);
  }
  platform::ConsoleWriteLine("");
}

void EndOfAreaNotice() {
  platform::ClearScreen();
  platform::ConsoleWriteLine("End of available messages this area");
  platform::ConsoleWrite("Please press any key to continue..");
  platform::WaitKey();
}

void ClosingPrompt() {
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine(kGreen);
  platform::ConsoleWrite("Please press any key to continue..");
  platform::ConsoleWrite(kPlain);
  platform::WaitKey();
}

// Moves the mark past killed messages. False when every message from the mark up to the
// count is killed: the mark is then left on the last message, so it stays a message number
// for the other commands.
bool SkipKilled(ReaderState& state) {
  while (Mark(state) <= state.message_count) {
    platform::TextChannel file;
    OpenNamed(file, CurrentPath(state));
    const std::string first_line = file.ReadLine();
    file.Close();
    if (!msgbase::IsKilled(first_line)) return true;
    Mark(state) += 1;
  }
  Mark(state) = state.message_count;
  return false;
}

// Shows the message of the mark up to its end, S, or N at the More prompt, and closes with
// the key prompt. True when the reading key N ended it: the caller decides what comes next.
bool ShowMessage(ReaderState& state, Order order, Highlight highlight = {}) {
  // A bulletin drawn for a whole screen shows in the viewer, from its text on.
  if (IsScreenBulletin(state, CurrentFolder(state), CurrentPath(state))) {
    ViewBulletin(state, CurrentFolder(state), CurrentPath(state));
    return false;
  }
  Shown shown;
  shown.text = TextOfMessage(state, CurrentFolder(state), CurrentPath(state));
  shown.highlight = highlight;
  platform::TextChannel file;
  OpenNamed(file, CurrentPath(state));
  file.ReadLine();
  const std::string stored_number_line = file.ReadLine();
  platform::ClearScreen();
  const std::string note = PrivateNote(
      state, CurrentFolder(state), ReadHeader(state, CurrentFolder(state), Mark(state)).side_key);
  WriteMessageLine(msgbase::ShownNumberLine(Mark(state), stored_number_line) + note, true, shown);

  int line_count = 1;  // the number line is line 1
  while (!file.AtEnd()) {
    ++line_count;
    if (line_count % kPageLines == 0 && !MorePrompt()) break;
    const std::string line = file.ReadLine();
    std::string key;
    if (order == Order::kWriteThenPoll) {
      WriteMessageLine(line, line_count <= kHeaderLines, shown);
      key = platform::Upper(platform::PollKey());
      // The key that ends the pause stays pending: the next poll acts on it.
      if (key == "P") platform::WaitKeyLeavingIt();
    } else {
      key = platform::Upper(platform::PollKey());
      if (key == "P") platform::WaitKeyLeavingIt();
      if (key != "S" && key != "N") WriteMessageLine(line, line_count <= kHeaderLines, shown);
    }
    if (key == "S" || shown.ctrl_a.ended) break;
    if (key == "N") return true;
  }
  file.Close();
  ClosingPrompt();
  return false;
}

bool AllDigits(const std::string& text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void NextRead(ReaderState& state) {
  // N while the text runs goes on with the message after the one shown.
  for (;;) {
    if (Mark(state) >= state.message_count) {
      EndOfAreaNotice();
      return;
    }
    Mark(state) += 1;
    if (!SkipKilled(state)) {
      EndOfAreaNotice();
      return;
    }
    if (!ShowMessage(state, Order::kWriteThenPoll)) return;
  }
}

void NumberedRead(ReaderState& state) {
  const std::string& line = state.command_line;
  if (!AllDigits(line)) return;
  const float number = msgbase::NumericValue(line);
  if (number == 0) return;
  if (number > state.message_count) {
    EndOfAreaNotice();
    return;
  }
  Mark(state) = number;
  // N while the text runs shows the same message again from its number line.
  do {
    if (!SkipKilled(state)) {
      EndOfAreaNotice();
      return;
    }
  } while (ShowMessage(state, Order::kPollThenWrite));
}

void ReadHighlighted(ReaderState& state, std::string_view text, std::string_view utf8_text) {
  while (ShowMessage(state, Order::kPollThenWrite, {text, utf8_text})) {
  }
}

}  // namespace reader
