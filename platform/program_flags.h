// The flags every installed program answers before it opens its console: --help and
// --version.
#ifndef PLATFORM_PROGRAM_FLAGS_H_
#define PLATFORM_PROGRAM_FLAGS_H_

#include <string_view>

namespace platform {

// The version of the programs, as --version shows it.
std::string_view ProgramVersion();

// For a program whose only arguments are these two flags. With no argument: -1, the
// program runs as always. --help writes the usage to standard output and --version the
// program's name and version: 0. Anything else: the usage on standard error, 2.
int AnswerFlags(int argc, char** argv, std::string_view name, std::string_view usage);

}  // namespace platform

#endif  // PLATFORM_PROGRAM_FLAGS_H_
