// Quit: the marks are saved, the mail packer offered when mail was written, and the run ends.
#include "msgbase/base_names.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {

void Quit(ReaderState& state) {
  const bool marked = WriteMarks(state);
  bool packed = true;  // or nothing to pack
  if (state.new_mail == 1) {
    platform::ConsoleWrite(kGreen);
    platform::ConsoleWrite("Do you wish to pack your mails?");
    const std::string key = platform::Upper(platform::WaitKey());
    platform::ConsoleWriteLine(key);
    if (key == "Y") {
      // The packer's report is the last thing the user sees: the reader ends without
      // painting its own screen over it.
      platform::LeaveTerminalToNextChild();
      packed = RunWithLock(state, msgbase::kPackerLink, msgbase::kPackerProgram,
                           "nothing was packed, the mail stays unsent");
    }
  }
  platform::ConsoleWrite(kPlain);
  platform::SetEchoColour(7, 0);
  throw platform::ProgramEnd{marked && packed ? platform::kExitDone : platform::kExitFailed};
}

}  // namespace reader
