// The reader's error handler: every run-time error comes here with its number.
#include "msgbase/number_text.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/screen_text.h"

namespace reader {

std::string& UnhandledErrorPlace() {
  static std::string place;
  return place;
}

void ReaderErrorHandler(int code) {
  platform::ClearScreen();
  if (code == platform::kFileNotFound) {
    platform::ConsoleWriteLine("Unable to find " + FileSlotShown());
    platform::ConsoleWriteLine("Please press <Q> to quit or press other key to continue");
  } else if (code == platform::kDeviceFault || code == platform::kOutOfPaper) {
    platform::ConsoleWriteLine("Printer not ready! Please check it out and try again");
    platform::ConsoleWriteLine(
        "Please press <Q> to quit this program or press other key to continue");
  } else {
    platform::ConsoleWriteLine("Error occurred with the code" + msgbase::NumberText(code) +
                               " that I can't handle");
    UnhandledErrorPlace() = platform::LastErrorPlace();
    throw platform::ProgramEnd{platform::kExitFailed};
  }
  if (platform::Upper(platform::WaitKey()) == "Q") {
    platform::ConsoleWrite(kPlain);
    platform::SetEchoColour(7, 0);
    throw platform::ProgramEnd{platform::kExitDone};
  }
  // Any other key: the failed step is abandoned and the command goes on.
}

}  // namespace reader
