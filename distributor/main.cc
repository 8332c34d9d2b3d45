// Tamsel, the distributor. It takes no arguments but --help and --version: VEXOPATH and
// the message base say all.
#include <unistd.h>

#include "distributor/distribute.h"
#include "platform/console.h"
#include "platform/program_flags.h"
#include "platform/run_error.h"

namespace {

constexpr char kUsage[] =
    "Usage: tamsel\n"
    "Files the mail bags (ZIP archives) waiting in the INBOUND folder of the message base\n"
    "that VEXOPATH names into the folders of their areas. The reader runs it at every start.\n"
    "       tamsel --help | --version\n"
    "See tamsel(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerFlags(argc, argv, "tamsel", kUsage); answered >= 0) {
    return answered;
  }
  int status = platform::kExitDone;
  bool wait = false;
  {
    platform::ConsoleSession console;
    try {
      const distributor::Result result = distributor::Distribute();
      wait = result.ending == distributor::Ending::kKeyWait;
      status = result.status;
    } catch (const platform::ProgramEnd& end) {
      status = end.status;
      wait = true;  // the error report asked for a key
    }
    // The key stays pending for the reader, which resumes now. A run from a script or a
    // scheduler (standard input no terminal) has nobody to press it and does not wait.
    if (wait && isatty(STDIN_FILENO)) {
      try {
        platform::WaitKeyLeavingIt();
      } catch (const platform::ProgramEnd&) {
        // the input ended: there is no key to wait for
      }
    }
  }
  return status;
}
