// A folder of its own for a fuzz target's files, removed when the fuzzer ends.
#ifndef FUZZ_SCRATCH_FOLDER_H_
#define FUZZ_SCRATCH_FOLDER_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

// Made once per program; its path holds no ".", so it reads as a DOS path too.
inline std::string ScratchFolder() {
  // A plain array: it outlives the static objects the exit handler would otherwise outlive.
  static char name[] = "/tmp/rovikfuzzXXXXXX";
  static const bool made = [] {
    if (mkdtemp(name) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    return true;
  }();
  (void)made;
  return name;
}

}  // namespace fuzz

#endif  // FUZZ_SCRATCH_FOLDER_H_
