// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void CopyMessage(ReaderState&) {}
}  // namespace reader
