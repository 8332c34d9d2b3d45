// Command U: the next area holding messages past its last-read mark, the current one first
// and then in directory order, wrapping; it becomes current and its first unread message is
// read as the next read reads it.
#include "msgbase/message_count.h"
#include "reader/commands.h"
#include "reader/file_slot.h"
#include "reader/list_view.h"

namespace reader {

void NextUnread(ReaderState& state) {
  const int areas = AreaCount(state);
  const int current = static_cast<int>(state.current_area);
  for (int step = 0; step < areas; ++step) {
    const int area = (current - 1 + step) % areas + 1;
    float count = state.message_count;
    if (area != current) {
      SetFileSlot(msgbase::kListingFile);
      count = msgbase::CountListing(state.root, AreaNumbered(state, area).folder);
    }
    if (count <= AreaNumbered(state, area).mark) continue;
    if (area != current) {
      state.current_area = static_cast<float>(area);
      state.message_count = count;
    }
    NextRead(state);
    return;
  }
  Notice("No unread messages in any area.");
}

}  // namespace reader
