// Stands in for the user's editor: `test_editor <file>` replaces the file with the contents
// of the file named by TEST_EDITOR_INPUT (and leaves it untouched when that is unset); with
// TEST_EDITOR_LOG set it appends its arguments there, one per line. With TEST_EDITOR_WAIT
// set it says "Editing" and waits for a line on its input first, as a user at work does;
// an input that ends ends it without a change.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("TEST_EDITOR_LOG")) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
  }
  if (std::getenv("TEST_EDITOR_WAIT") != nullptr) {
    std::cout << "Editing" << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
  }
  const char* input = std::getenv("TEST_EDITOR_INPUT");
  if (input == nullptr || argc < 2) return 0;
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << "test_editor: cannot read " << input << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text.str();
  return out ? 0 : 1;
}
