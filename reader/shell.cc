// Command O: the user's interactive command shell.
#include "platform/command_shell.h"
#include "platform/console.h"
#include "reader/commands.h"
#include "reader/screen_text.h"

namespace reader {

void CommandShell() {
  platform::SetEchoColour(7, 0);
  platform::ClearScreen();
  platform::ConsoleWriteLine(kPlain);
  platform::RunCommand("");
}

}  // namespace reader
