// Code page 437 to the terminal's character set and back, through iconv for the printable
// range and a table of our own for the glyphs the PC draws for control bytes.
#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <clocale>

namespace platform {
namespace {

// The pictures the PC shows for bytes 0-31; 127 is the house.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t kHouse = U'\u2302';

// Converts `in` with an open iconv descriptor; false when it cannot be converted whole.
bool Convert(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
  char buffer[16];
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_ptr = buffer;
  std::size_t out_left = sizeof buffer;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.assign(buffer, out_ptr);
  return in_left == 0;
}

std::string Utf32Le(char32_t c) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xff);
  return bytes;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

namespace {

std::array<char32_t, 256> BuildUnicodeTable() {
  std::array<char32_t, 256> table{};
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 32) {
      table[byte] = kControlGlyphs[byte];
      continue;
    }
    if (byte == 127) {
      table[byte] = kHouse;
      continue;
    }
    table[byte] = U'?';
    std::string out;
    if (cd != reinterpret_cast<iconv_t>(-1) &&
        Convert(cd, std::string(1, static_cast<char>(byte)), out) && out.size() == 4) {
      char32_t c = 0;
      for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(out[i]);
      if (!IsControl(c)) table[byte] = c;
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return table;
}

// What a character set without the box and block characters (ASCII) shows for them: the
// closest ASCII, so frames and pictures keep their shape. 0 for every other character.
char AsciiFallback(char32_t c) {
  if (c >= 0x2500 && c <= 0x257f) {  // box drawing
    switch (c) {
      case 0x2550:
        return '=';
      case 0x2500:
      case 0x2501:
      case 0x2504:
      case 0x2505:
      case 0x2508:
      case 0x2509:
      case 0x254c:
      case 0x254d:
        return '-';
      case 0x2502:
      case 0x2503:
      case 0x2551:
      case 0x2506:
      case 0x2507:
      case 0x250a:
      case 0x250b:
      case 0x254e:
      case 0x254f:
        return '|';
      default:
        return '+';  // corners, tees and crossings
    }
  }
  if (c == 0x2591) return '.';                                  // light shade
  if (c == 0x2592) return ':';                                  // medium shade
  if ((c >= 0x2580 && c <= 0x259f) || c == 0x25a0) return '#';  // blocks, the square
  return 0;
}

}  // namespace

char32_t UnicodeOfCp437(std::uint8_t byte) {
  static const std::array<char32_t, 256> table = BuildUnicodeTable();
  return table[byte];
}

CodePage CodePage::Utf8() {
  CodePage page;
  page.utf8_ = true;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = UnicodeOfCp437(static_cast<std::uint8_t>(byte));
    page.glyphs_[byte] = IsControl(c) ? "?" : EncodeUtf8(c);
  }
  return page;
}

CodePage CodePage::ForLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0) return Utf8();
  CodePage page;
  iconv_t cd = iconv_open(codeset, "UTF-32LE");
  for (int byte = 0; byte < 256; ++byte) {
    std::string& glyph = page.glyphs_[byte];
    const char32_t c = UnicodeOfCp437(static_cast<std::uint8_t>(byte));
    const char fallback = AsciiFallback(c);
    glyph = std::string(1, fallback != 0 ? fallback : '?');
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1) || !Convert(cd, Utf32Le(c), out)) continue;
    // One byte that is no control: one column on the terminal and nothing it obeys.
    if (out.size() == 1 && !IsControl(static_cast<unsigned char>(out[0]))) glyph = out;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return page;
}

int CodePage::ByteOfTyped(std::string_view typed) const {
  if (typed.size() == 1 && static_cast<unsigned char>(typed[0]) < 0x80) {
    return static_cast<unsigned char>(typed[0]);
  }
  // The pictures of control bytes are not typed as those controls.
  for (int byte = 128; byte < 256; ++byte) {
    if (glyphs_[byte] != "?" && glyphs_[byte] == typed) return byte;
  }
  return -1;
}

}  // namespace platform
