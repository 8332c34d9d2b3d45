// Commands + and -: the next or previous area, counted afresh; the areas do not wrap.
#include "reader/commands.h"

namespace reader {

void StepArea(ReaderState& state, int step) {
  state.current_area = state.current_area + static_cast<float>(step);
  CountCurrentArea(state);
}

}  // namespace reader
