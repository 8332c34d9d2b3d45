// Numbers as both programs write and read them.
#include "msgbase/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace msgbase {

// Formats the magnitude alone and puts the sign column in front last, so the text always has one
// leading character for Digits to cut and NumericValue to pass over or read as a sign.
std::string NumberText(float value) {
  std::string digits;
  // The size test also keeps the cast to long in range; 10000000 itself goes to the other branch
  // and comes out as " 1E+07".
  if (value == std::trunc(value) && std::fabs(value) < 1e7f) {
    // A whole number of at most seven digits: its digits, without the floating-point printf.
    char buffer[16];
    const auto done =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(std::fabs(value)));
    digits.assign(buffer, done.ptr);
  } else {
    // Seven significant digits, as a single-precision value holds; no leading zero.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(std::fabs(value)));
    digits = buffer;
    // Zeros at the end of an exponent carry value: trimming 1.5E+10 would leave 1.5E+1.
    if (digits.find('E') == std::string::npos && digits.find('.') != std::string::npos) {
      while (digits.back() == '0') digits.pop_back();
      if (digits.back() == '.') digits.pop_back();
    }
    // The sign is not in digits yet, so -0.5 is cut here too and ends as "-.5".
    if (digits.starts_with("0.")) digits.erase(0, 1);
  }
  return (value < 0 ? "-" : " ") + digits;
}

std::string Digits(float value) { return NumberText(value).substr(1); }

float NumericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool any_digit = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, any_digit = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, any_digit = true;
  }
  // A lone sign or point, as in "-" or ".", is no number.
  if (!any_digit) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // The exponent counts only when a digit follows: "12E+" gives 12, "1D3" gives 1000.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      end = j;
    }
  }
  std::string number(text.substr(start, end - start));
  // strtod takes no D as an exponent mark and would stop there.
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  const double value = std::strtod(number.c_str(), nullptr);
  // Too large a value is held at the limit with its sign, as "-1E999" at -3.4e38, so the cast
  // below stays within float's range.
  if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return value < 0 ? -3.4e38f : 3.4e38f;
  return static_cast<float>(value);
}

}  // namespace msgbase
