// Fuzz target: the line reader on a file of any bytes. Every line it gives is part of the
// file, and the reading ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

namespace {

struct Failed {};

const std::string& FilePath() {
  static const std::string path = [] {
    static platform::ScopedErrorHandler handler([](int) { throw Failed{}; });
    return fuzz::ScratchFolder() + "/LINES.TXT";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, size, file) != size) std::abort();
    std::fclose(file);
  }
  try {
    platform::TextChannel channel;
    channel.OpenInput(FilePath());
    size_t lines = 0, text = 0;
    while (!channel.AtEnd()) {
      const std::string line = channel.ReadLine();
      if (bytes.find(line) == std::string::npos) std::abort();
      text += line.size();
      // Each line takes at least its own bytes or one line end of the file.
      if (++lines > size + 1 || text > size) std::abort();
    }
    channel.Close();
  } catch (const Failed&) {
  }
  return 0;
}
