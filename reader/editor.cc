// The user's editor: the profile's command as it runs and as the header names it, and one
// run on the work file, which the editor gets in the terminal's character set (a board's
// UTF-8 text as it is, on a UTF-8 terminal).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/child_process.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "reader/commands.h"
#include "reader/work_file_charset.h"

namespace reader {
namespace {

// Where the name of the command's program lies: its first word after the last "/" or "\".
struct NameSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};
NameSpan ProgramNameIn(const std::string& command) {
  NameSpan span;
  const std::size_t word = command.find_first_not_of(' ');
  if (word == std::string::npos) return span;
  span.end = std::min(command.find(' ', word), command.size());
  span.start = word;
  for (std::size_t at = word; at < span.end; ++at) {
    if (command[at] == '/' || command[at] == '\\') span.start = at + 1;
  }
  return span;
}

}  // namespace

// The profile's editor; without one, the editor the user named in the environment, else
// one that this machine has. An empty command would run the work file as a program.
std::string EditorToRun(const ReaderState& state) {
  if (!state.editor_command.empty()) return state.editor_command;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return platform::FindOnPath("nano").empty() ? "vi" : "nano";
}

// EDIT.COM runs as EDIT, C:\UTIL\Q.EXE as C:\UTIL\Q: the command ends at the first "." of
// its program's own name, so folders with a "." (~/.local/bin/vim) stay whole. A leading
// "." is part of a hidden file's name.
void CutEditorCommand(ReaderState& state) {
  const NameSpan name = ProgramNameIn(state.editor_command);
  const std::size_t dot = state.editor_command.find('.', name.start + 1);
  if (dot < name.end) state.editor_command.resize(dot);
  state.editor_display = state.editor_command;
}

// The header names the program that will run, without its folder or arguments.
void FinishEditorDisplay(ReaderState& state) {
  const std::string command = EditorToRun(state);
  const NameSpan name = ProgramNameIn(command);
  state.editor_display = command.substr(name.start, name.end - name.start);
}

bool RunEditor(const ReaderState& state, const std::string& work_file, WorkText text, bool board) {
  const bool keeps_utf8 = board && TerminalIsUtf8();
  int replaced = 0;
  if (text == WorkText::kUtf8 && !keeps_utf8) {
    replaced += FileUtf8ToCp437(work_file);
    text = WorkText::kCp437;
  }
  if (text == WorkText::kCp437) replaced += FileToTerminalCharset(work_file);
  // The editor gets the work file by its host path: it is a program of this machine.
  platform::RunCommand(EditorToRun(state) + " " +
                       platform::CommandWord(platform::HostPath(work_file)));
  // A signal that came while the editor ran ends the run here: nothing is filed, and the
  // work file is left as the editor left it, in the terminal's character set.
  platform::CheckSessionEnding();
  const bool utf8 = keeps_utf8 && KeepsUtf8(work_file, text == WorkText::kUtf8);
  if (!utf8) replaced += FileFromTerminalCharset(work_file);
  if (replaced == 0) return utf8;
  if (platform::Screen().CursorCol() != 1) platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine("Replaced " + std::to_string(replaced) +
                             (replaced == 1 ? " character" : " characters") +
                             " that code page 437 lacks. Press any key to continue");
  platform::WaitKey();
  return utf8;
}

}  // namespace reader
