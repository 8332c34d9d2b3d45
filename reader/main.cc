// Rovik, the reader. With no argument the environment and the message base say all; the
// arguments there are make a message base or answer --help and --version.
#include <unistd.h>

#include "reader/commands.h"

int main(int argc, char** argv) {
  if (argc > 1) return reader::RunWithArguments(argc, argv);
  return reader::RunReader(environ);
}
