// Text functions of the programs' language: the parts of a text by count and position,
// raising the illegal-function-call error on a count below 0 or a position below 1.
#ifndef PLATFORM_TEXT_OPS_H_
#define PLATFORM_TEXT_OPS_H_

#include <string>
#include <string_view>

namespace platform {

// The first n characters (all of them when n exceeds the length). n < 0: error 5, "".
std::string Left(std::string_view text, int n);
// The last n characters. n < 0: error 5, "".
std::string Right(std::string_view text, int n);
// From the 1-based position start to the end. start < 1: error 5, "".
std::string Mid(std::string_view text, int start);
// n characters from the 1-based position start. start < 1 or n < 0: error 5, "".
std::string Mid(std::string_view text, int start, int n);
// n blanks. n < 0: error 5, "".
std::string Blanks(int n);
// 1-based position of the first occurrence of what, 0 when it is not there.
int Instr(std::string_view text, std::string_view what);
std::string Trim(std::string_view text);      // leading and trailing blanks (32) removed
std::string TrimLeft(std::string_view text);  // leading blanks removed
std::string Upper(std::string_view text);     // a-z to A-Z; other characters unchanged

// The texts one after another. For a text that begins with a literal: GCC 12 at -O3 wrongly
// reports an overlap (-Wrestrict) for "literal" + std::string, and never for this.
template <typename... Texts>
std::string Concat(const Texts&... texts) {
  std::string all;
  (all.append(std::string_view(texts)), ...);
  return all;
}

}  // namespace platform

#endif  // PLATFORM_TEXT_OPS_H_
