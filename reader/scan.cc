// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void HeaderScan(ReaderState&) {}
}  // namespace reader
