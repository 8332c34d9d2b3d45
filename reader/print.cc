// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void PrintMessage(ReaderState&) {}
}  // namespace reader
