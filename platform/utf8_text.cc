// UTF-8 decoding by the standard's table of well-formed sequences, a small table of wide
// and zero-width ranges, and code page 437 from the code page's own table.
#include "platform/utf8_text.h"

#include <array>
#include <cstdint>

#include "platform/code_page.h"

namespace platform {
namespace {

using Decoded = Utf8Char;

}  // namespace

bool DecodeUtf8(std::string_view text, std::size_t at, Utf8Char& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  out = Utf8Char{};
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    out.c = lead;
    return true;
  }
  std::size_t length = 0;
  // The range the second byte must fall in rules out overlong forms, surrogates and code
  // points beyond U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  if (byte(1) < low || byte(1) > high) return false;
  char32_t c = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return false;
    c = (c << 6) | (byte(i) & 0x3f);
  }
  out.c = c;
  out.length = length;
  return true;
}

namespace {

bool Decode(std::string_view text, std::size_t at, Decoded& out) {
  return DecodeUtf8(text, at, out);
}

struct Range {
  char32_t first;
  char32_t last;
};

bool InRanges(char32_t c, const Range* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (c >= ranges[i].first && c <= ranges[i].last) return true;
  }
  return false;
}

constexpr Range kWide[] = {
    {0x1100, 0x115f},    // Hangul leading consonants
    {0x2e80, 0x303e},    // CJK radicals, symbols and punctuation
    {0x3041, 0x33ff},    // kana, bopomofo, CJK compatibility
    {0x3400, 0x4dbf},    // CJK extension A
    {0x4e00, 0x9fff},    // CJK unified ideographs
    {0xa000, 0xa4cf},    // Yi
    {0xac00, 0xd7a3},    // Hangul syllables
    {0xf900, 0xfaff},    // CJK compatibility ideographs
    {0xfe30, 0xfe4f},    // CJK compatibility forms
    {0xff00, 0xff60},    // fullwidth forms
    {0xffe0, 0xffe6},    // fullwidth signs
    {0x1f300, 0x1f64f},  // pictographs, emoticons
    {0x1f680, 0x1f6ff},  // transport and map symbols
    {0x1f900, 0x1f9ff},  // supplemental pictographs
    {0x20000, 0x3fffd},  // CJK extensions B and beyond
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036f},  // combining diacritical marks
    {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff}, {0x20d0, 0x20ff},
    {0xfe20, 0xfe2f}, {0x200b, 0x200f},  // zero-width space, joiners, direction marks
    {0xfe00, 0xfe0f},                    // variation selectors
};

bool IsWide(char32_t c) { return InRanges(c, kWide, std::size(kWide)); }
bool IsZeroWidth(char32_t c) { return InRanges(c, kZeroWidth, std::size(kZeroWidth)); }

// The code page's byte of each character it has among 128-255; 0 for none.
std::uint8_t Cp437ByteOf(char32_t c) {
  struct Entry {
    char32_t c;
    std::uint8_t byte;
  };
  static const std::array<Entry, 128> table = [] {
    std::array<Entry, 128> entries{};
    for (int byte = 128; byte < 256; ++byte) {
      entries[byte - 128] = {UnicodeOfCp437(static_cast<std::uint8_t>(byte)),
                             static_cast<std::uint8_t>(byte)};
    }
    return entries;
  }();
  for (const Entry& entry : table) {
    if (entry.c == c) return entry.byte;
  }
  return 0;
}

// The Latin-1 letters U+00C0 to U+00FF as their plain letters, for those the code page
// lacks.
constexpr char kLatin1Letters[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";

// The nearest form of a character the code page lacks; "" when it has none.
std::string NearestForm(char32_t c) {
  if (c >= 0xff01 && c <= 0xff5e) return std::string(1, static_cast<char>(c - 0xfee0));
  if (c >= 0xc0 && c <= 0xff) return std::string(1, kLatin1Letters[c - 0xc0]);
  switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2018:
    case 0x2019:
    case 0x201a:
    case 0x201b:
    case 0x2032:
      return "'";
    case 0x201c:
    case 0x201d:
    case 0x201e:
    case 0x201f:
    case 0x2033:
      return "\"";
    case 0x2039:
      return "<";
    case 0x203a:
      return ">";
    case 0x2026:
      return "...";
    case 0x2022:
      return "\xf9";  // the bullet as the code page's bullet operator
    case 0x2713:
    case 0x2714:
      return "\xfb";  // a check mark as the square root sign
    case 0x2717:
    case 0x2718:
      return "x";
    case 0xa9:
      return "(c)";
    case 0xae:
      return "(R)";
    case 0x2122:
      return "TM";
    case 0x20ac:
      return "EUR";
    case 0x3000:
      return " ";
    default:
      return "";
  }
}

}  // namespace

int Utf8LeadLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

int Utf8CharColumns(char32_t c) {
  if (IsWide(c)) return 2;
  return IsZeroWidth(c) ? 0 : 1;
}

bool IsValidUtf8(std::string_view text) {
  Decoded d;
  for (std::size_t at = 0; at < text.size(); at += d.length) {
    if (!Decode(text, at, d)) return false;
  }
  return true;
}

std::string_view CutPartialUtf8(std::string_view text) {
  // A character is at most four bytes: its lead lies within the last four.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xc0) == 0x80) continue;  // a continuation byte: the lead is further back
    const auto length = static_cast<std::size_t>(Utf8LeadLength(byte));
    if (length > back) return text.substr(0, text.size() - back);
    return text;
  }
  return text;
}

std::string_view CutUtf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  const auto next = static_cast<unsigned char>(text[max_bytes]);
  // Cut before a continuation byte: the character it belongs to does not fit whole.
  std::string_view cut = text.substr(0, max_bytes);
  if ((next & 0xc0) != 0x80) return cut;
  return CutPartialUtf8(cut);
}

std::size_t Utf8Columns(std::string_view text) {
  std::size_t columns = 0;
  Decoded d;
  for (std::size_t at = 0; at < text.size(); at += d.length) {
    columns += Decode(text, at, d) ? Utf8CharColumns(d.c) : 1;
  }
  return columns;
}

Cp437Text Utf8ToCp437(std::string_view text) {
  Cp437Text out;
  out.text.reserve(text.size());
  Decoded d;
  for (std::size_t at = 0; at < text.size(); at += d.length) {
    if (!Decode(text, at, d)) {
      out.text += '?';
      ++out.replaced;
      continue;
    }
    if (d.c < 0x80) {
      out.text += static_cast<char>(d.c);
      continue;
    }
    if (const std::uint8_t byte = Cp437ByteOf(d.c); byte != 0) {
      out.text += static_cast<char>(byte);
      continue;
    }
    ++out.replaced;
    if (IsZeroWidth(d.c)) continue;
    const std::string nearest = NearestForm(d.c);
    out.text += nearest.empty() ? "?" : nearest;
  }
  return out;
}

}  // namespace platform
