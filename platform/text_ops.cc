// Text functions of the programs' language.
#include "platform/text_ops.h"

#include "platform/run_error.h"

namespace platform {

std::string Left(std::string_view text, int n) {
  // Checked before the cast, which would turn -1 into a huge count and return the whole text. A
  // count past the end is fine: substr stops at the end, so Left("abc", 5) is "abc".
  if (n < 0) {
    RaiseError(kIllegalFunctionCall);
    return "";
  }
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string Right(std::string_view text, int n) {
  if (n < 0) {
    RaiseError(kIllegalFunctionCall);
    return "";
  }
  size_t count = static_cast<size_t>(n);
  // Keeps the subtraction below from wrapping when more is asked for than there is.
  if (count >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

std::string Mid(std::string_view text, int start) {
  if (start < 1) {
    RaiseError(kIllegalFunctionCall);
    return "";
  }
  size_t from = static_cast<size_t>(start) - 1;
  // Starting past the end gives "", where substr would throw for a position beyond the size.
  if (from >= text.size()) return "";
  return std::string(text.substr(from));
}

std::string Mid(std::string_view text, int start, int n) {
  if (start < 1 || n < 0) {
    RaiseError(kIllegalFunctionCall);
    return "";
  }
  // Positions count from 1: Mid("hello", 2, 3) starts at index 1 and gives "ell".
  size_t from = static_cast<size_t>(start) - 1;
  if (from >= text.size()) return "";
  return std::string(text.substr(from, static_cast<size_t>(n)));
}

std::string Blanks(int n) {
  if (n < 0) {
    RaiseError(kIllegalFunctionCall);
    return "";
  }
  return std::string(static_cast<size_t>(n), ' ');
}

int Instr(std::string_view text, std::string_view what) {
  // As in the language: an empty text holds nothing, an empty search text is found at once.
  if (text.empty()) return 0;
  size_t at = text.find(what);
  // Shifted by one so that 0 can mean "not found"; a match at the very start gives 1.
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string TrimLeft(std::string_view text) {
  // Only spaces are trimmed; tabs stay.
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? "" : std::string(text.substr(first));
}

std::string Trim(std::string_view text) {
  std::string left = TrimLeft(text);
  size_t last = left.find_last_not_of(' ');
  return last == std::string::npos ? "" : left.substr(0, last + 1);
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Only a to z change, whatever the locale, so bytes above 127 pass through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace platform
