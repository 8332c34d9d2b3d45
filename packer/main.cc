// Molska, the mail packer. It takes no arguments: VEXOPATH and the message base say all.
#include "packer/packer.h"
#include "platform/console.h"
#include "platform/run_error.h"

int main() {
  int status = 0;
  {
    platform::ConsoleSession console;
    try {
      status = packer::Pack();
    } catch (const platform::ProgramEnd& end) {
      status = end.status;
    }
  }
  return status;
}
