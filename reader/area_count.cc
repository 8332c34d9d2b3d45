// The reader's message count of the current area.
#include "msgbase/message_count.h"
#include "reader/commands.h"
#include "reader/file_slot.h"

namespace reader {

void CountCurrentArea(ReaderState& state) {
  const float areas = static_cast<float>(AreaCount(state));
  if (state.current_area > areas) state.current_area = areas;
  if (state.current_area < 1) state.current_area = 1;
  SetFileSlot(msgbase::kListingFile);  // what the prompt names when the listing is missing
  state.message_count = msgbase::CountListing(state.root, CurrentFolder(state));
  if (Mark(state) > state.message_count) Mark(state) = state.message_count;
}

}  // namespace reader
