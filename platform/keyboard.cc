// The keyboard: one byte read at a time, so keys a child program should get stay queued;
// escape sequences of cursor and function keys become character 0 and the PC's key code.
#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/utf8_text.h"

namespace platform {
namespace {

constexpr int kEsc = 27;
constexpr int kCtrlC = 3;
// A terminal sends the bytes of one key together; an ESC with nothing behind it for this
// long is the Escape key.
constexpr int kKeyGapMs = 50;
constexpr std::size_t kMaxSequence = 8;
// A wait for a key without a time limit wakes this often, so that a signal that came just
// before the wait began is not left unseen until the next key.
constexpr int kWakeMs = 200;

struct EscapeKey {
  const char* sequence;  // the bytes after ESC
  int code;              // the PC's key code
};

constexpr EscapeKey kEscapeKeys[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"OA", 72},   {"OB", 80},
    {"OC", 77},   {"OD", 75},   {"[H", 71},   {"[F", 79},   {"OH", 71},   {"OF", 79},
    {"[1~", 71},  {"[7~", 71},  {"[4~", 79},  {"[8~", 79},  {"[2~", 82},  {"[3~", 83},
    {"[5~", 73},  {"[6~", 81},  {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},
    {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64},
    {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[[A", 59},  {"[[B", 60},
    {"[[C", 61},  {"[[D", 62},  {"[[E", 63},
};

}  // namespace

Keyboard::Keyboard(int fd, bool is_terminal, CodePage code_page)
    : fd_(fd), is_terminal_(is_terminal), code_page_(std::move(code_page)) {}

std::string Keyboard::Poll() {
  for (;;) {
    int byte = pending_;
    pending_ = -1;
    if (byte < 0) byte = ReadByte(0);
    if (byte < 0) return "";
    std::string key = Decode(static_cast<unsigned char>(byte));
    if (!key.empty()) return key;
  }
}

std::string Keyboard::Wait() {
  for (;;) {
    int byte = pending_;
    pending_ = -1;
    if (byte < 0) byte = ReadByte(-1);
    std::string key = Decode(static_cast<unsigned char>(byte));
    if (!key.empty()) return key;
  }
}

void Keyboard::WaitLeavingKey() {
  if (pending_ >= 0) return;
  struct pollfd p = {fd_, POLLIN, 0};
  // Readable, hung up or broken: in every case the next read has something to say. The
  // wait wakes now and then, as ReadByte's does.
  for (;;) {
    const int ready = poll(&p, 1, kWakeMs);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    if (on_interrupt_) on_interrupt_();
  }
}

void Keyboard::DropTypedAhead() {
  if (!is_terminal_) return;
  pending_ = -1;
  tcflush(fd_, TCIFLUSH);
}

int Keyboard::ReadByte(int timeout_ms) {
  for (;;) {
    // The input is polled even without a time limit: a signal (the terminal's new size, an
    // ending one) interrupts the poll, where a read would go on by itself.
    // Without a time limit the poll wakes now and then too: a signal that came just before
    // it began interrupts nothing, and is seen at the next wake.
    struct pollfd p = {fd_, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms >= 0 ? timeout_ms : kWakeMs);
    if (ready < 0 && errno == EINTR) {
      if (on_interrupt_) on_interrupt_();
      continue;
    }
    if (ready == 0) {
      if (timeout_ms >= 0) return -1;
      if (on_interrupt_) on_interrupt_();
      continue;
    }
    unsigned char byte;
    const ssize_t n = read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return -1;
    throw InputEnded{};  // end of the input, or a terminal that hung up
  }
}

std::string Keyboard::Decode(unsigned char first) {
  if (!is_terminal_) {
    // A script's line ends are Enter: LF alone, CR alone, or CR LF as one key.
    const bool lf_of_cr_lf = first == '\n' && after_cr_;
    after_cr_ = first == '\r';
    if (lf_of_cr_lf) return "";
    return std::string(1, first == '\n' ? '\r' : static_cast<char>(first));
  }
  if (first == kCtrlC) throw CtrlCTyped{};
  if (first == kEsc) return DecodeEscape();
  if (first == 127) return "\b";  // the Backspace key of most terminals
  if (first < 0x80) return std::string(1, static_cast<char>(first));
  if (code_page_.is_utf8()) return DecodeUtf8(first);
  const int byte = code_page_.ByteOfTyped(std::string(1, first));
  return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

std::string Keyboard::DecodeEscape() {
  const int next = ReadByte(kKeyGapMs);
  if (next < 0) return "\x1b";
  if (next != '[' && next != 'O') {
    pending_ = next;  // Escape, then a key of its own
    return "\x1b";
  }
  std::string sequence(1, static_cast<char>(next));
  for (;;) {
    const int byte = ReadByte(kKeyGapMs);
    if (byte < 0) return "";  // broken off: dropped
    sequence += static_cast<char>(byte);
    const bool final_byte = byte >= 0x40 && byte <= 0x7e && sequence != "[[";
    if (final_byte) break;
    if (sequence.size() >= kMaxSequence) return "";
  }
  for (const EscapeKey& key : kEscapeKeys) {
    if (sequence == key.sequence) return std::string{'\0', static_cast<char>(key.code)};
  }
  return "";  // a key this keyboard does not know
}

std::string Keyboard::DecodeUtf8(unsigned char first) {
  const int length = Utf8LeadLength(first);
  if (length == 0) return "";
  std::string typed(1, static_cast<char>(first));
  while (static_cast<int>(typed.size()) < length) {
    const int byte = ReadByte(kKeyGapMs);
    if (byte < 0) return "";
    if ((byte & 0xc0) != 0x80) {
      pending_ = byte;  // not part of this character
      return "";
    }
    typed += static_cast<char>(byte);
  }
  const int byte = code_page_.ByteOfTyped(typed);
  if (byte >= 0) return std::string(1, static_cast<char>(byte));
  // A C1 control, or bytes of no character, are nothing typed.
  Utf8Char d;
  return platform::DecodeUtf8(typed, 0, d) && d.length == typed.size() && d.c >= 0xa0 ? typed : "";
}

}  // namespace platform
