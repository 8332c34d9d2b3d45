// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void NextRead(ReaderState&) {}
void NumberedRead(ReaderState&) {}
}  // namespace reader
