// The user's own taglines: one line of the root's TAGLINES.BBS, picked at random, for the
// messages that enter and reply write.
#include <random>
#include <string>

#include "msgbase/base_names.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "reader/commands.h"

namespace reader {
namespace {

// A tagline is one line of a message: a longer line of the file is cut to this.
constexpr std::size_t kTaglineWidth = 79;

}  // namespace

std::string RandomTagline(const ReaderState& state) {
  const std::string path = msgbase::RootPath(state.root, msgbase::kTaglineFile);
  if (!platform::FileExists(path)) return "";
  platform::TextChannel file;
  file.OpenInput(path);
  // One pass that keeps one line, each of the n lines so far kept with chance 1/n: every
  // line is as likely as any other, and a file of any length takes the memory of a line.
  std::random_device seed;
  std::minstd_rand pick(seed());
  std::string kept;
  int lines = 0;
  while (!file.AtEnd()) {
    bool cut = false;
    std::string line = file.ReadLine(kTaglineWidth, cut);
    while (cut && !file.AtEnd()) file.ReadLine(kTaglineWidth, cut);  // the rest of a long one
    if (platform::Trim(line).empty()) continue;
    ++lines;
    if (std::uniform_int_distribution<int>(1, lines)(pick) == 1) kept = std::move(line);
  }
  file.Close();
  return kept;
}

}  // namespace reader
