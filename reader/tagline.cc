// The user's own taglines: one line of the root's TAGLINES.BBS, picked at random, for the
// messages that enter and reply write.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "msgbase/base_names.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_ops.h"
#include "reader/commands.h"

namespace reader {
namespace {

// A tagline is one line of a message: a longer line of the file is cut to this.
constexpr std::size_t kTaglineWidth = 79;
// The part of the file that is read: a file of any size costs no more than this.
constexpr std::uint64_t kTaglineBytes = 256 * 1024;

// One pass over the lines that keeps one, each of the n lines so far kept with chance 1/n:
// every line is as likely as any other, and the pick takes the memory of a line.
class LinePick {
 public:
  // Takes the next bytes of the file; false once the file's Ctrl-Z is seen.
  bool Take(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\x1a') {
        EndLine();
        return false;
      }
      if (c == '\r' || c == '\n') {
        EndLine();
      } else if (line_.size() < kTaglineWidth) {
        // The file is text from outside: no control byte goes into a message.
        line_ += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
      }
    }
    return true;
  }

  // The line kept, once the last one has ended.
  std::string Kept() {
    EndLine();
    return kept_;
  }

 private:
  void EndLine() {
    if (!platform::Trim(line_).empty()) {
      ++lines_;
      if (std::uniform_int_distribution<int>(1, lines_)(pick_) == 1) kept_ = line_;
    }
    line_.clear();
  }

  std::minstd_rand pick_{std::random_device{}()};
  std::string line_;
  std::string kept_;
  int lines_ = 0;
};

}  // namespace

std::string RandomTagline(const ReaderState& state) {
  const std::string path = msgbase::RootPath(state.root, msgbase::kTaglineFile);
  if (!platform::FileExists(path)) return "";
  LinePick pick;
  bool going = true;
  platform::ReadFirstBlocks(path, kTaglineBytes, [&pick, &going](std::string_view block) {
    if (going) going = pick.Take(block);
  });
  return pick.Kept();
}

}  // namespace reader
