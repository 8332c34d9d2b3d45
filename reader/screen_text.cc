// Screen routines the reader's commands share.
#include "reader/screen_text.h"

#include "platform/console.h"
#include "platform/text_ops.h"

namespace reader {

std::string PollForKey() { return platform::WaitKey(); }

bool MorePrompt() {
  platform::ConsoleWriteLine("More [Y/n]?");
  const std::string key = platform::Upper(platform::WaitKey());
  // The erase clears from the cursor rightwards, so the move to column 1 comes first; the caller's
  // next output then starts there.
  platform::ConsoleWrite(kRow24);
  platform::ConsoleWrite(kEraseRow);
  return key != "N";
}

}  // namespace reader
