// Rovik, the reader. It takes no arguments: the environment and the message base say all.
#include <unistd.h>

#include "reader/commands.h"

int main() { return reader::RunReader(environ); }
