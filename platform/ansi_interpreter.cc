// The console driver: control characters and the few escape sequences it obeys.
#include "platform/ansi_interpreter.h"

#include <algorithm>
#include <vector>

#include "platform/utf8_text.h"

namespace platform {
namespace {

constexpr char kEsc = 27;
// A sequence longer than this is hostile or broken: it is dropped and what follows shows.
constexpr std::size_t kMaxSequence = 32;
constexpr int kMaxParameter = 9999;

// The parameters of a sequence; defaults are -1. False when a byte is no digit or ";".
bool ParseParameters(const std::string& text, std::vector<int>& out) {
  out.assign(1, -1);
  for (char c : text) {
    if (c == ';') {
      out.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& value = out.back();
      value = std::min(kMaxParameter, std::max(value, 0) * 10 + (c - '0'));
    } else {
      return false;
    }
  }
  return true;
}

int Count(int parameter) { return parameter <= 0 ? 1 : parameter; }

// The sequences that colour and move along a row: text that holds no other stays on its rows.
bool KeepsTheRow(char final_byte) {
  return final_byte == 'm' || final_byte == 'K' || final_byte == 'C' || final_byte == 'D';
}

}  // namespace

std::string KeepRowSequences(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != kEsc || at + 1 >= text.size() || text[at + 1] != '[') {
      kept += text[at++];
      continue;
    }
    // ESC "[", the parameter and intermediate bytes, and the final byte, as the driver reads
    // them; any other byte breaks the sequence off and stays as text.
    std::size_t end = at + 2;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3f) ++end;
    if (end < text.size() && text[end] >= 0x40 && text[end] <= 0x7e) {
      const char final_byte = text[end];
      if (KeepsTheRow(final_byte)) {
        kept.append(text.substr(at, end + 1 - at));
      }
      ++end;
    }
    at = end;
  }
  return kept;
}

void AnsiInterpreter::Feed(std::string_view bytes, std::string* log, TextCode code) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (state_ == State::kSequence) {
      if (byte >= 0x20 && byte <= 0x3f) {  // parameter and intermediate bytes
        sequence_ += c;
        if (sequence_.size() > kMaxSequence) state_ = State::kText;
        continue;
      }
      state_ = State::kText;
      if (byte >= 0x40 && byte <= 0x7e) {
        Dispatch(c, log);
        continue;
      }
      // Any other byte breaks the sequence off and counts as text.
    } else if (state_ == State::kEscape) {
      state_ = State::kText;
      if (c == '[') {
        state_ = State::kSequence;
        sequence_.clear();
        continue;
      }
      // A lone ESC is dropped; the byte after it is text.
    }
    if (code == TextCode::kUtf8 && TakeUtf8(c, log)) continue;
    bool shown = true;
    switch (byte) {
      case kEsc:
        state_ = State::kEscape;
        shown = false;
        break;
      case '\r':
        screen_.CarriageReturn();
        break;
      case '\n':
        screen_.LineFeed(attr_);
        break;
      case '\b':
        screen_.Backspace();
        break;
      case '\t':
        screen_.Tab(attr_);
        break;
      case '\a':
        break;  // the bell makes no glyph
      default:
        screen_.PutGlyph(byte, attr_);
    }
    if (shown && log != nullptr) *log += c;
  }
}

void AnsiInterpreter::PutBroken(std::string* log) {
  screen_.PutGlyph('?', attr_);
  if (log != nullptr) *log += '?';
}

bool AnsiInterpreter::TakeUtf8(char c, std::string* log) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (!utf8_.empty()) {
    if ((byte & 0xc0) == 0x80) {
      utf8_ += c;
      if (static_cast<int>(utf8_.size()) < Utf8LeadLength(static_cast<std::uint8_t>(utf8_[0]))) {
        return true;
      }
      Utf8Char d;
      if (DecodeUtf8(utf8_, 0, d) && d.length == utf8_.size()) {
        screen_.PutUnicode(d.c, attr_);
        if (log != nullptr) *log += utf8_;
      } else {
        PutBroken(log);
      }
      utf8_.clear();
      return true;
    }
    PutBroken(log);  // a character cut short
    utf8_.clear();
  }
  if (byte < 0x80) return false;
  if (Utf8LeadLength(byte) != 0) {
    utf8_.assign(1, c);
  } else {
    PutBroken(log);
  }
  return true;
}

void AnsiInterpreter::Dispatch(char final_byte, std::string* log) {
  std::vector<int> p;
  if (!ParseParameters(sequence_, p)) return;
  const int count = static_cast<int>(p.size());
  const int row = screen_.CursorRow();
  const int col = screen_.CursorCol();
  switch (final_byte) {
    case 'm':
      SelectGraphicRendition(p);
      break;
    case 'H':
    case 'f':
      if (count > 2) return;
      screen_.SetCursor(Count(p[0]), count > 1 ? Count(p[1]) : 1);
      break;
    case 'J':
      if (count != 1 || p[0] != 2) return;
      screen_.Clear(attr_);
      break;
    case 'K':
      if (count != 1 || p[0] > 0) return;
      screen_.EraseToEndOfRow(attr_);
      break;
    case 'D':
    case 'C':
    case 'A':
    case 'B':
      if (count != 1) return;
      if (final_byte == 'D') screen_.SetCursor(row, col - Count(p[0]));
      if (final_byte == 'C') screen_.SetCursor(row, col + Count(p[0]));
      if (final_byte == 'A') screen_.SetCursor(row - Count(p[0]), col);
      if (final_byte == 'B') screen_.SetCursor(row + Count(p[0]), col);
      break;
    case 's':
    case 'u':
      if (count != 1 || p[0] != -1) return;
      if (final_byte == 's') {
        saved_row_ = row;
        saved_col_ = col;
      } else {
        screen_.SetCursor(saved_row_, saved_col_);
      }
      break;
    default:
      return;
  }
  if (!KeepsTheRow(final_byte)) left_the_row_ = true;
  if (log != nullptr) *log += std::string{kEsc, '['} + sequence_ + final_byte;
}

void AnsiInterpreter::SelectGraphicRendition(const std::vector<int>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p <= 0) {  // an empty parameter resets as 0 does
      bright_ = reverse_ = concealed_ = blink_ = false;
      foreground_ = 7;
      background_ = 0;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 5 || p == 6) {
      blink_ = true;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      concealed_ = true;
    } else if (p >= 30 && p <= 37) {
      foreground_ = kAnsiPcColour[p - 30];
    } else if (p >= 40 && p <= 47) {
      background_ = kAnsiPcColour[p - 40];
    } else if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
      // A colour this screen does not have, by index (5;n) or by value (2;r;g;b): its
      // numbers are no parameters of their own.
      i += parameters[i + 1] == 5 ? 2 : parameters[i + 1] == 2 ? 4 : 0;
    }
    // Others change nothing on this screen.
  }
  int fg = foreground_;
  int bg = background_;
  if (reverse_) std::swap(fg, bg);
  attr_ = concealed_ ? Attribute(bg, bg) : Attribute(fg + (bright_ ? 8 : 0), bg);
  if (blink_) attr_ |= kBlink;
}

}  // namespace platform
