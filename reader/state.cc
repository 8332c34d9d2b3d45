// The reader's state: the current area's slot and the fields taken from it.
#include "reader/state.h"

#include <cmath>

namespace reader {

int CurrentIndex(const ReaderState& state) {
  const long index = std::lround(state.current_area);
  if (index < 0) return 0;
  if (index > msgbase::kReaderMaxAreas) return msgbase::kReaderMaxAreas;
  return static_cast<int>(index);
}

float& Mark(ReaderState& state) { return state.areas.mark[CurrentIndex(state)]; }

const std::string& CurrentFolder(const ReaderState& state) {
  return state.areas.folder[CurrentIndex(state)];
}

const std::string& CurrentAreaName(const ReaderState& state) {
  return state.areas.name[CurrentIndex(state)];
}

std::string ScratchPath(const ReaderState& state, const char* name) {
  return state.root + "\\" + name;
}

}  // namespace reader
