// Stands in for the mail packer: writes "packed" and a line end into the file named by
// TEST_PACKER_LOG, so a test can see that it ran.
#include <cstdlib>
#include <fstream>

int main() {
  const char* log = std::getenv("TEST_PACKER_LOG");
  if (log == nullptr) return 1;
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << "packed\r\n";
  return out ? 0 : 1;
}
