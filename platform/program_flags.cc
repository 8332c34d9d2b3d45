// --help and --version.
#include "platform/program_flags.h"

#include <cstdio>
#include <string>

#include "platform/exit_status.h"

namespace platform {

std::string_view ProgramVersion() { return ROVIK_VERSION; }

int AnswerFlags(int argc, char** argv, std::string_view name, std::string_view usage) {
  // -1 can't be mistaken for an exit status, so the caller can tell "carry on" from "end with this
  // number".
  if (argc < 2) return -1;
  const std::string flag = argv[1];
  // A flag counts only when it stands alone: `--help x` has an argc of 3 and goes to the error
  // branch below.
  if (argc == 2 && flag == "--help") {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (argc == 2 && flag == "--version") {
    // A string_view need not end in a zero byte, so each is printed with its length as the
    // precision.
    std::printf("%.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(ProgramVersion().size()), ProgramVersion().data());
    return 0;
  }
  std::fprintf(stderr, "%.*s: unknown argument %s\n", static_cast<int>(name.size()), name.data(),
               flag.c_str());
  std::fwrite(usage.data(), 1, usage.size(), stderr);
  return kExitUnknownArgument;
}

}  // namespace platform
