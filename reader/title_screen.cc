// Placeholder until the title screen lands: the closing prompt and the key wait.
#include "platform/console.h"
#include "reader/commands.h"

namespace reader {
void TitleScreen() {
  platform::ConsoleWriteLine("\x1b[40m\x1b[2J\x1b[0;1;35m");
  for (int i = 0; i < 21; ++i) platform::ConsoleWriteLine("");
  platform::ConsoleWrite(std::string(21, ' '));
  platform::ConsoleWrite("\x1b[1;33;44mPlease press any key to continue");
  platform::WaitKey();
  platform::ClearScreen();
}
}  // namespace reader
