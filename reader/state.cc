// The reader's state: the areas by number, the current one and the fields taken from it.
#include "reader/state.h"

#include <cmath>

namespace reader {

int AreaCount(const ReaderState& state) { return static_cast<int>(state.areas.size()); }

msgbase::Area& AreaNumbered(ReaderState& state, int number) {
  if (number < 1 || number > AreaCount(state)) return state.no_area;
  return state.areas[number - 1];
}

const msgbase::Area& AreaNumbered(const ReaderState& state, int number) {
  if (number < 1 || number > AreaCount(state)) return state.no_area;
  return state.areas[number - 1];
}

namespace {

// The current area number to the nearest whole number; 0 when the table does not hold it.
int CurrentNumber(const ReaderState& state) {
  const long number = std::lround(state.current_area);
  return number < 1 || number > AreaCount(state) ? 0 : static_cast<int>(number);
}

}  // namespace

msgbase::Area& CurrentArea(ReaderState& state) { return AreaNumbered(state, CurrentNumber(state)); }

const msgbase::Area& CurrentArea(const ReaderState& state) {
  return AreaNumbered(state, CurrentNumber(state));
}

float& Mark(ReaderState& state) { return CurrentArea(state).mark; }

const std::string& CurrentFolder(const ReaderState& state) { return CurrentArea(state).folder; }

const std::string& CurrentAreaName(const ReaderState& state) { return CurrentArea(state).name; }

std::string ScratchPath(const ReaderState& state, const char* name) {
  return state.root + "\\" + name;
}

}  // namespace reader
