// Placeholder until the command lands.
#include "reader/commands.h"

namespace reader {
void HelpScreen(ReaderState&) {}
}  // namespace reader
