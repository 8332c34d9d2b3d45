// Start-up and the command loop: the header and menu, one command line, one command.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "msgbase/base_names.h"
#include "msgbase/filing_journal.h"
#include "msgbase/number_text.h"
#include "msgbase/root.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

constexpr char kBaseBusy[] =
    "The message base is in use by another program: waiting until it is free";

// The base is written by one program at a time: a reader that finds it in use says why it
// waits, and goes on once it is free. Then it removes the scratch files an earlier run of
// its own may have left. A lock that cannot be taken at all (its file is a folder, say)
// ends the reader with the line that says why: it never runs without the lock.
void TakeBaseLock(ReaderState& state) {
  if (const msgbase::LockTry taken =
          state.lock.Take(state.root, [] { platform::ConsoleWriteLine(kBaseBusy); });
      !taken.held) {
    platform::ConsoleWriteLine("");
    platform::ConsoleWriteLine(taken.problem);
    throw platform::ProgramEnd{platform::kExitFailed};
  }
  for (const char* name :
       {msgbase::kRewriteScratch, msgbase::kMarksScratch, msgbase::kPersonalScratch}) {
    const std::string path = ScratchPath(state, name);
    if (platform::FileExists(path)) platform::DeleteFile(path);
  }
}

// The header's two lines end one column short of the row, so neither wraps.
constexpr int kHeaderWidth = 79;
// The fixed texts of the header lines. The ESC ahead of the mark's label starts no
// sequence: the console driver drops it alone, so it takes no column.
constexpr std::string_view kBaseLabel = "Current Message Base:";
constexpr std::string_view kMarkLabel =
    "\x1b"
    "Current:";
constexpr std::string_view kEditorLabel = "Editor: ";

// Blanks that bring a header line of `fixed` columns and two texts to kHeaderWidth. When
// the texts are longer than the room, `gives_way_first` is cut first and then
// `gives_way_next`, so the line never wraps and pushes the menu off its row.
int FitHeader(int fixed, std::string& gives_way_first, std::string& gives_way_next) {
  int blanks = kHeaderWidth - fixed - static_cast<int>(gives_way_first.size()) -
               static_cast<int>(gives_way_next.size());
  if (blanks < 0) {
    const int cut = std::min(-blanks, static_cast<int>(gives_way_first.size()));
    gives_way_first.resize(gives_way_first.size() - cut);
    blanks += cut;
  }
  if (blanks < 0) {
    gives_way_next.resize(gives_way_next.size() -
                          std::min(-blanks, static_cast<int>(gives_way_next.size())));
    blanks = 0;
  }
  return blanks;
}

void DrawStatusHeader(ReaderState& state) {
  const std::string area = msgbase::NumberText(state.current_area);
  std::string name = CurrentAreaName(state);
  std::string user = state.user_name;
  // The area number is followed by a blank and ": ".
  const int base_fixed = static_cast<int>(kBaseLabel.size() + area.size()) + 3;
  int blanks = FitHeader(base_fixed, name, user);
  platform::ConsoleWrite(std::string(kGreen) + std::string(kBaseLabel));
  platform::ConsoleWrite(kYellow);
  platform::ConsoleWrite(area + " ");
  platform::ConsoleWrite(": " + name);
  platform::ConsoleWrite(platform::Blanks(blanks));
  platform::ConsoleWrite(std::string(kYellowOnBlue) + user);
  platform::ConsoleWriteLine(kCyan);

  const std::string mark = msgbase::NumberText(Mark(state));
  const std::string count = msgbase::NumberText(state.message_count);
  std::string numbers = mark + " " + " Last:" + count + " ";
  std::string editor = state.editor_display;
  // The item blanks and " Last:" are part of the numbers' text. The editor name stands at
  // the end of the line but gives way first: the numbers are what the user reads.
  const int labels = static_cast<int>(kMarkLabel.size() - 1 + kEditorLabel.size());  // no ESC
  blanks = FitHeader(labels, editor, numbers);
  platform::ConsoleWrite(std::string(kMarkLabel) + numbers);
  platform::ConsoleWrite(platform::Blanks(blanks));
  platform::ConsoleWrite(std::string(kGreenOnBlue) + std::string(kEditorLabel) + editor);
  platform::ConsoleWriteLine(kWhite);

  platform::ConsoleWrite("[ ");
  platform::ConsoleWrite(std::string(kYellowOnBlue) + "?");
  for (const char* item : {"A", "E", "R", "M", "S", "C", "#", "+/-", "P", "D", "K", "Q", "O"}) {
    platform::ConsoleWrite(std::string(kWhite) + ",");
    platform::ConsoleWrite(std::string(kYellowOnBlue) + item);
  }
  platform::ConsoleWrite(std::string(kWhite) + " ]");
}

[[noreturn]] void CommandLoop(ReaderState& state) {
  for (;;) {
    platform::ClearScreen();
    DrawStatusHeader(state);
    if (!state.notice.empty()) {
      platform::Locate(5, 1);
      platform::ConsoleWrite(std::string(kPlain) + state.notice);
      state.notice.clear();
    }
    platform::SetEchoColour(12, 0);
    platform::Locate(3, 35);
    const std::string typed = platform::LineInput(platform::AfterEnter::kNewLine);
    state.command_line = platform::Trim(platform::Upper(typed));
    state.typed_line = platform::Trim(typed);
    state.typed_utf8 = platform::Trim(platform::LastLineTyped());
    const std::string letter = platform::Left(state.command_line, 1);
    platform::ConsoleWrite(kPlain);

    if (letter == "A") {
      AreaSelection(state);
    } else if (letter == "Q") {
      Quit(state);
    } else if (letter == "O") {
      CommandShell();
    } else if (letter == "D") {
      DeleteMessage(state);
    } else if (letter == "K") {
      KillAll(state);
    } else if (letter == "S") {
      HeaderScan(state);
    } else if (letter == "P") {
      PrintMessage(state);
    } else if (letter == "C") {
      CopyMessage(state);
    } else if (letter == "+") {
      StepArea(state, +1);
    } else if (letter == "-") {
      StepArea(state, -1);
    } else if (letter == "R") {
      state.new_mail = 1;
      state.composing = true;
      Reply(state);
      state.composing = false;
    } else if (letter == "E") {
      state.new_mail = 1;
      state.composing = true;
      Enter(state);
      state.composing = false;
    } else if (letter == "M" && state.message_count != 0) {
      Modify(state);
    } else if (state.command_line.empty() || letter == "N") {
      NextRead(state);
    } else if (letter == "U") {
      NextUnread(state);
    } else if (letter == "G") {
      AreaCounts(state);
    } else if (letter == "L") {
      MessageList(state);
    } else if (letter == "T") {
      NextInThread(state);
    } else if (letter == "V") {
      Pager(state);
    } else if (letter == "?") {
      HelpScreen(state);
    } else if (letter == "F") {
      Find(state);
    } else if (letter == "I") {
      PersonalList(state);
    } else if (letter == "W") {
      SaveMessage(state);
    } else {
      NumberedRead(state);
    }
  }
}

int StartAndRun(char** environment) {
  platform::AwaitRoomForScreen();
  TitleScreen();
  const std::optional<std::string> root = msgbase::FindRootByScan(environment);
  if (!root) {
    platform::ScreenWrite(msgbase::kRootNotSet);
    return platform::kExitFailed;
  }
  // The whole state lives here for the run.
  auto state = std::make_unique<ReaderState>();
  state->root = msgbase::AbsoluteRoot(*root);
  // A folder that is not there or empty is no base, and nothing is made in it. One without
  // its area directory goes on to the prompt that names the missing file, without the lock
  // and the distributor: nothing is written there.
  const msgbase::BaseCheck check = msgbase::CheckBase(state->root);
  if (check == msgbase::BaseCheck::kNoFolder || check == msgbase::BaseCheck::kEmptyFolder) {
    platform::ScreenWrite(msgbase::NotABaseLine(state->root, check));
    return platform::kExitFailed;
  }
  platform::ChangeDirectory(state->root);
  if (check == msgbase::BaseCheck::kBase) {
    TakeBaseLock(*state);
    RunWithLock(
        *state, msgbase::kDistributorLink, msgbase::kDistributorProgram,
        std::string("the mail bags in ") + msgbase::kInboundFolder + " stay there, unfiled");
    // A distributor that was ended midway left its journal: its half-filed mail is undone
    // before anything is counted, and stays in INBOUND for its next run.
    msgbase::RecoverFiling(state->root);
    NameKeptWork(*state);
  }
  ReadProfile(*state);
  LoadAreaTable(*state);
  // From here on the marks are the run's: a signal or a terminal that went away writes them
  // as Q does (no packer), and keeps the text of an E or R under way. Before, nothing is
  // written, also for a signal that came while the distributor ran.
  platform::CheckSessionEnding();
  try {
    state->current_area = 1;
    CutEditorCommand(*state);
    CountCurrentArea(*state);
    FinishEditorDisplay(*state);
    // Ctrl-C at any key wait is Q: the marks are written and the packer offered.
    try {
      CommandLoop(*state);
    } catch (const platform::CtrlC&) {
      Quit(*state);
    }
  } catch (const platform::SessionEnded&) {
    // The marks first: a failure to keep the text still leaves them written.
    WriteMarks(*state);
    KeepUnfinishedWork(*state);
    throw;
  }
}

// The run on the console; `ending_signal` is set when a signal ended it.
int RunSession(char** environment, int& ending_signal) {
  platform::ScopedErrorHandler handler(ReaderErrorHandler);
  platform::ConsoleSession console;
  platform::TakeCtrlCAsKey();       // Ctrl-C is Q (StartAndRun)
  platform::TakeEndingAtKeyWait();  // SIGHUP and SIGTERM wind up at a key wait (StartAndRun)
  try {
    try {
      return StartAndRun(environment);
    } catch (const std::bad_alloc&) {
      ReaderErrorHandler(platform::kOutOfMemory);
    }
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  } catch (const platform::CtrlC&) {
    // before the menu, or at the packer's question: Q's end with nothing to do
    return platform::kExitDone;
  } catch (const platform::SessionEnded& ended) {
    ending_signal = ended.signal;  // 0: the terminal went away, and the run ends as on EOF
  }
  return platform::kExitFailed;
}

}  // namespace

int RunReader(char** environment) {
  int ending_signal = 0;
  const int status = RunSession(environment, ending_signal);
  // The screen is gone with the console: what file the error came from stays readable.
  if (!UnhandledErrorPlace().empty()) {
    std::fprintf(stderr, "rovik: the error came from %s\n", UnhandledErrorPlace().c_str());
  }
  // The terminal is given back; the reader ends as the signal ends a program.
  if (ending_signal != 0) {
    std::signal(ending_signal, SIG_DFL);
    std::raise(ending_signal);
  }
  return status;
}

}  // namespace reader
