// Code page 437, the PC's character set, to and from the terminal's character set.
#ifndef PLATFORM_CODE_PAGE_H_
#define PLATFORM_CODE_PAGE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that shows the glyph of a code page 437 byte (0-31 and 127 as the
// PC draws them, not as controls).
char32_t UnicodeOfCp437(std::uint8_t byte);

// The UTF-8 bytes of a character.
std::string EncodeUtf8(char32_t c);

// Translation for one terminal: output text per byte, and typed text back to bytes.
class CodePage {
 public:
  // For the locale's character set (UTF-8 or another, through iconv). Box and block
  // characters the character set cannot show become the closest ASCII (+ - = | # : .);
  // other bytes it cannot show, and anything that would be a control, become "?".
  static CodePage ForLocale();
  static CodePage Utf8();

  // What the terminal gets for a screen cell's character: never a control character.
  const std::string& Glyph(std::uint8_t byte) const { return glyphs_[byte]; }
  bool is_utf8() const { return utf8_; }

  // The code page 437 byte of one typed character (a whole UTF-8 sequence in a UTF-8
  // locale); -1 when it has none.
  int ByteOfTyped(std::string_view typed) const;

 private:
  std::array<std::string, 256> glyphs_;
  bool utf8_ = false;
};

}  // namespace platform

#endif  // PLATFORM_CODE_PAGE_H_
