// One program's run inside the test process, on a console that reads nothing and writes
// into a file, in a base: VEXOPATH at its root, no COMSPEC (so the interpreter in process
// runs the commands), the programs of this build first on PATH, and the current directory
// given. Everything is as it was again when the run is over.
#ifndef TESTS_SUPPORT_CONSOLE_RUN_H_
#define TESTS_SUPPORT_CONSOLE_RUN_H_

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/console.h"
#include "tests/support/test_files.h"

namespace support {

// The folder of the programs of this build, as CTest gives it; empty when not given.
inline std::string ProgramFolder() {
  const char* bin = std::getenv("ROVIK_BIN");
  return bin != nullptr ? bin : "";
}

// PATH with the programs of this build in front.
inline std::string PathWithPrograms() {
  const char* path = std::getenv("PATH");
  return ProgramFolder() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// What the run wrote on its console, as it wrote it.
inline std::string RunOnConsole(const std::function<void()>& run) {
  std::string log = (std::filesystem::temp_directory_path() / "screenXXXXXX").string();
  const int out = mkstemp(log.data());
  const int in = open("/dev/null", O_RDONLY);
  {
    platform::ConsoleSession console(in, out);
    run();
  }
  close(in);
  close(out);
  std::string screen = support::ReadFile(log);
  std::filesystem::remove(log);
  return screen;
}

// The run with VEXOPATH at the root (unset when there is none), in the folder `current`.
inline std::string RunInBase(const std::optional<std::string>& root, const std::string& current,
                             const std::function<void()>& run) {
  support::ScopedEnv vexopath("VEXOPATH", root);
  support::ScopedEnv comspec("COMSPEC", std::nullopt);
  support::ScopedEnv path("PATH", PathWithPrograms());
  support::ScopedCurrentFolder here(current);
  return RunOnConsole(run);
}

}  // namespace support

#endif  // TESTS_SUPPORT_CONSOLE_RUN_H_
