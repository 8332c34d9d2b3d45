// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void Enter(ReaderState&) {}
void Reply(ReaderState&) {}
void Modify(ReaderState&) {}
}  // namespace reader
