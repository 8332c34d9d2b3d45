// Tamsel, the distributor. It takes no arguments: VEXOPATH and the message base say all.
#include <unistd.h>

#include "distributor/distribute.h"
#include "platform/console.h"
#include "platform/run_error.h"

int main() {
  int status = distributor::kAllFiled;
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
