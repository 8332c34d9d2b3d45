// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void AreaSelection(ReaderState&) {}
std::string AreaList(ReaderState&) { return {}; }
}  // namespace reader
