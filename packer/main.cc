// Molska, the mail packer. Besides --help and --version it takes no arguments: VEXOPATH and
// the message base say all.
#include "packer/packer.h"
#include "platform/console.h"
#include "platform/program_flags.h"
#include "platform/run_error.h"

namespace {

constexpr char kUsage[] =
    "Usage: molska\n"
    "Packs the messages written in the message base that VEXOPATH names, and not sent yet,\n"
    "into a mail bag (a ZIP archive) in its OUTBOUND folder, and marks them as mailed.\n"
    "       molska --help | --version\n"
    "See molska(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = platform::AnswerFlags(argc, argv, "molska", kUsage); answered >= 0) {
    return answered;
  }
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
