// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void DeleteMessage(ReaderState&) {}
void KillAll(ReaderState&) {}
}  // namespace reader
