// Start-up and the command loop: the header and menu, one command line, one command.
#include <new>
#include <string>

#include "msgbase/area_directory.h"
#include "msgbase/number_text.h"
#include "msgbase/root.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {
namespace {

// Blanks that bring a header line to 79 visible characters. When the texts are longer than
// the room, the left text gives way first and then the right one, so the line never wraps
// and pushes the menu off its row.
int FitHeader(int fixed_length, std::string& left, std::string& right) {
  constexpr int kRoom = 55;
  int blanks =
      kRoom - fixed_length - static_cast<int>(left.size()) - static_cast<int>(right.size());
  if (blanks < 0) {
    const int cut = std::min(-blanks, static_cast<int>(left.size()));
    left.resize(left.size() - cut);
    blanks += cut;
  }
  if (blanks < 0) {
    right.resize(right.size() - std::min(-blanks, static_cast<int>(right.size())));
    blanks = 0;
  }
  return blanks;
}

void DrawStatusHeader(ReaderState& state) {
  const std::string area = msgbase::NumberText(state.current_area);
  std::string name = CurrentAreaName(state);
  std::string user = state.user_name;
  int blanks = FitHeader(static_cast<int>(area.size()), name, user);
  platform::ConsoleWrite(std::string(kGreen) + "Current Message Base:");
  platform::ConsoleWrite(kYellow);
  platform::ConsoleWrite(area + " ");
  platform::ConsoleWrite(": " + name);
  platform::ConsoleWrite(platform::Blanks(blanks));
  platform::ConsoleWrite(std::string(kYellowOnBlue) + user);
  platform::ConsoleWriteLine(kCyan);

  // The ESC ahead of "Current:" starts no sequence: the console driver drops it alone.
  const std::string mark = msgbase::NumberText(Mark(state));
  const std::string count = msgbase::NumberText(state.message_count);
  std::string numbers = mark + " " + " Last:" + count + " ";
  std::string editor = state.editor_display;
  // The item blanks and " Last:" are part of the numbers' text; the editor name gives way first.
  blanks = FitHeader(-8, editor, numbers);
  platform::ConsoleWrite(
      "\x1b"
      "Current:" +
      numbers);
  platform::ConsoleWrite(platform::Blanks(blanks));
  platform::ConsoleWrite(std::string(kGreenOnBlue) + "Editor: " + editor);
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
    platform::SetEchoColour(12, 0);
    platform::Locate(3, 35);
    const std::string typed = platform::LineInput(platform::AfterEnter::kNewLine);
    state.command_line = platform::Trim(platform::Upper(typed));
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
      Reply(state);
    } else if (letter == "E") {
      state.new_mail = 1;
      Enter(state);
    } else if (letter == "M" && state.message_count != 0) {
      Modify(state);
    } else if (state.command_line.empty() || letter == "N") {
      NextRead(state);
    } else if (letter == "?") {
      HelpScreen(state);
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
    return 1;
  }
  // The whole state lives here for the run; its area table is too large for the stack.
  auto state = std::make_unique<ReaderState>();
  state->root = msgbase::AbsoluteRoot(*root);
  platform::ChangeDirectory(state->root);
  platform::RunCommand(state->root + "\\TAMSEL.EXE");
  ReadProfile(*state);
  ReadMarks(*state);
  SetFileSlot(state->root + "\\VEXODIR.BBS");
  msgbase::LoadAreasReader(state->root, state->areas);
  state->current_area = 1;
  CutEditorCommand(*state);
  CountCurrentArea(*state);
  FinishEditorDisplay(*state);
  CommandLoop(*state);
}

}  // namespace

int RunReader(char** environment) {
  platform::InstallErrorHandler(ReaderErrorHandler);
  platform::ConsoleSession console;
  try {
    try {
      return StartAndRun(environment);
    } catch (const std::bad_alloc&) {
      ReaderErrorHandler(platform::kOutOfMemory);
    }
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 1;
}

}  // namespace reader
