// UTF-8 text as boards send it: whole characters at a cut, the columns a text takes on a
// terminal, and the nearest code page 437 form for a screen and a base of PC characters.
#ifndef PLATFORM_UTF8_TEXT_H_
#define PLATFORM_UTF8_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One character of the text at `at`: its code point and byte length; false, with length
// 1, for a byte that begins no well-formed sequence there.
struct Utf8Char {
  char32_t c = 0;
  std::size_t length = 1;
};
bool DecodeUtf8(std::string_view text, std::size_t at, Utf8Char& out);

// The bytes of the character a lead byte begins (2 to 4); 0 for a byte that is no lead.
int Utf8LeadLength(unsigned char lead);

// The columns one character takes on a terminal: 2 for the East Asian wide characters
// (CJK, Hangul, fullwidth forms, emoji), 0 for combining marks and zero-width characters,
// else 1.
int Utf8CharColumns(char32_t c);

// True when the bytes are UTF-8 throughout: no stray continuation byte, no sequence cut
// short, overlong, of a surrogate or beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The text without a character cut short at its end (a field cut at a byte count may end
// inside one); bytes that could begin no character are left for the caller to judge.
std::string_view CutPartialUtf8(std::string_view text);
// The longest start of the text of at most max_bytes bytes that ends on a whole character.
std::string_view CutUtf8(std::string_view text, std::size_t max_bytes);

// The columns the text takes on a terminal: each character's Utf8CharColumns, and 1 for
// each byte that is no UTF-8 (it is shown as one "?").
std::size_t Utf8Columns(std::string_view text);

// The text in code page 437: each character as its own byte where the code page has it
// (bytes below 128 unchanged, controls too, so codes in the text survive), else its
// nearest form (dashes as "-", curly quotes as straight ones, accented capitals as their
// letter, fullwidth forms as ASCII, a check mark as the square root sign), a combining
// mark dropped, and "?" for the rest and for each byte that is no UTF-8. A character of
// the code page never becomes a control byte.
struct Cp437Text {
  std::string text;
  std::size_t replaced = 0;  // characters not shown as themselves
};
Cp437Text Utf8ToCp437(std::string_view text);

}  // namespace platform

#endif  // PLATFORM_UTF8_TEXT_H_
