// Command T: the next message of the current message's reply chain, the later message of
// the same subject without its "Re:" prefixes, read as the next read reads; at the end of
// the chain one line says so. Without a current message it does nothing.
#include <string>

#include "reader/commands.h"
#include "reader/list_view.h"

namespace reader {

void NextInThread(ReaderState& state) {
  const float current = Mark(state);
  if (current < 1 || current > state.message_count) return;
  const std::string chain = ThreadSubject(ReadHeader(state, CurrentFolder(state), current).subject);
  for (float n = current + 1; n <= state.message_count; ++n) {
    const MessageHeader header = ReadHeader(state, CurrentFolder(state), n);
    if (header.killed || ThreadSubject(header.subject) != chain) continue;
    Mark(state) = n - 1;
    NextRead(state);
    return;
  }
  Notice("End of the thread: no later message in this area on this subject.");
}

}  // namespace reader
