// The console of a program. For now a plain one: text goes to standard output as written
// and keys are the bytes of standard input.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/run_error.h"

namespace platform {
namespace {

ScreenBuffer g_screen;
int g_in_fd = 0;
int g_out_fd = 1;

void Out(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(g_out_fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ReadKey() {
  char byte;
  for (;;) {
    const ssize_t n = read(g_in_fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ProgramEnd{1};
    if (byte == '\n') byte = '\r';
    return std::string(1, byte);
  }
}

}  // namespace

ConsoleSession::ConsoleSession() : ConsoleSession(0, 1) {}
ConsoleSession::ConsoleSession(int in_fd, int out_fd) {
  g_in_fd = in_fd;
  g_out_fd = out_fd;
}
ConsoleSession::~ConsoleSession() = default;

ChildTerminal::ChildTerminal() = default;
ChildTerminal::~ChildTerminal() = default;

const ScreenBuffer& Screen() { return g_screen; }

void ConsoleWrite(std::string_view piece) { Out(piece); }
void ConsoleWriteLine(std::string_view text) {
  Out(text);
  Out("\r\n");
}
void DosStringOutput(std::string_view text) { Out(text.substr(0, text.find('$'))); }

void ClearScreen() {}
void Locate(int, int) {}
void LocateRow(int) {}
void SetEchoColour(int, int) {}
void ScreenWrite(std::string_view text) {
  Out(text);
  Out("\r\n");
}

std::string LineInput(AfterEnter after, std::string_view prompt) {
  Out(prompt);
  std::string line;
  for (;;) {
    const std::string key = ReadKey();
    if (key == "\r") break;
    if (key == "\b" || key == "\x7f") {
      if (!line.empty()) line.pop_back();
    } else if (line.size() < 255) {
      line += key;
    }
  }
  Out(line);
  if (after == AfterEnter::kNewLine) Out("\r\n");
  return line;
}

std::string WaitKey() { return ReadKey(); }
std::string PollKey() { return ReadKey(); }
void WaitKeyLeavingIt() {}

}  // namespace platform
