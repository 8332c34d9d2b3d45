// Stands in for a UTF-8 editor: `utf8_editor <file>` copies the file as it got it to the
// file named by TEST_EDITOR_SAW, then adds the line "Grüße aus München ╔═╗ — ✓" in UTF-8.
#include <cstdlib>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::ostringstream text;
  {
    std::ifstream in(argv[1], std::ios::binary);
    text << in.rdbuf();
  }
  if (const char* saw = std::getenv("TEST_EDITOR_SAW")) {
    std::ofstream(saw, std::ios::binary) << text.str();
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  out << "Gr\u00fc\u00dfe aus M\u00fcnchen \u2554\u2550\u2557 \u2014 \u2713\r\n";
  return out ? 0 : 1;
}
