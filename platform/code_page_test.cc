#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace platform {
namespace {

using support::ScopedEnv;

// The code point of a UTF-8 text holding one character; -1 when it is not exactly one.
long DecodeOne(const std::string& text) {
  // Empty text is covered: text[0] is then the terminating null, which asks for length 1 and fails
  // the size check.
  const auto lead = static_cast<unsigned char>(text[0]);
  const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  if (static_cast<int>(text.size()) != length) return -1;
  // The shift keeps just the lead byte's payload bits. For c3 a9 the length is 2 and the mask
  // 0x1f, so c starts at 3; adding 0x29 from the second byte gives 0xe9.
  long c = length == 1 ? lead : lead & (0x7f >> length);
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xc0) != 0x80) return -1;
    c = (c << 6) | (text[i] & 0x3f);
  }
  return c;
}

TEST(CodePageTest, Utf8GlyphsOfTheBoxAndControlBytes) {
  struct Case {
    std::uint8_t byte;
    std::string glyph;
  };
  // 0x9b and 0xff sit at the edges of the control check: 0x9b is a control as a code point but its
  // character U+00A2 is not, and U+00A0 lies just above the range.
  const Case cases[] = {
      {'A', "A"},       {' ', " "},       {0xc9, "\u2554"}, {0xbb, "\u2557"}, {0xbc, "\u255d"},
      {0xc8, "\u255a"}, {0xcd, "\u2550"}, {0xba, "\u2551"}, {0xb0, "\u2591"}, {0xb1, "\u2592"},
      {0xb2, "\u2593"}, {0xdb, "\u2588"}, {0xdc, "\u2584"}, {0xdf, "\u2580"}, {0x82, "\u00e9"},
      {0xe1, "\u00df"}, {0x01, "\u263a"}, {0x1b, "\u2190"}, {0x0a, "\u25d9"}, {0x07, "\u2022"},
      {0x7f, "\u2302"}, {0x9b, "\u00a2"}, {0xff, "\u00a0"},
  };
  const CodePage page = CodePage::Utf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(page.Glyph(c.byte), c.glyph);
  }
}

TEST(CodePageTest, NoGlyphIsAControl) {
  const CodePage page = CodePage::Utf8();
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const long c = DecodeOne(page.Glyph(static_cast<std::uint8_t>(byte)));
    // A glyph that is not exactly one character decodes to -1 and fails here too.
    EXPECT_GE(c, 0x20);
    EXPECT_FALSE(c >= 0x7f && c <= 0x9f);
  }
}

TEST(CodePageTest, AsciiLocaleDrawsBoxesAndBlocksInAsciiAndQuestionMarksForTheRest) {
  // The lambda limits the LC_ALL setting to the ForLocale call; the finished page keeps its own
  // glyph strings.
  const CodePage page = [] {
    const ScopedEnv ascii("LC_ALL", "C");
    return CodePage::ForLocale();
  }();
  EXPECT_FALSE(page.is_utf8());
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string& glyph = page.Glyph(static_cast<std::uint8_t>(byte));
    if (byte == 0) {
      EXPECT_EQ(glyph, " ");  // the PC shows byte 0 as a blank
    } else if (byte >= 0x20 && byte < 0x7f) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
    } else if ((byte >= 0xb0 && byte <= 0xdf) || byte == 0xfe) {  // shades, frames, blocks
      EXPECT_EQ(glyph.size(), 1u);
      EXPECT_NE(std::string("+-=|#:.").find(glyph), std::string::npos);
    } else {
      EXPECT_EQ(glyph, "?");
    }
  }
  // The title's box and picture keep their shape.
  EXPECT_EQ(page.Glyph(0xc9) + page.Glyph(0xcd) + page.Glyph(0xbb) + page.Glyph(0xba) +
                page.Glyph(0xc4) + page.Glyph(0xb0) + page.Glyph(0xb1) + page.Glyph(0xdb),
            "+=+|-.:#");
}

TEST(CodePageTest, TypedCharactersBackToTheirBytes) {
  struct Case {
    std::string typed;
    int byte;
  };
  // "\r" returns through the ASCII shortcut. The others are searched for among bytes 128 to 255
  // and must match a whole glyph, so a trailing "x" gives -1.
  const Case cases[] = {
      {"a", 'a'},       {"\r", '\r'},     {"\u00e9", 0x82}, {"\u00fc", 0x81},
      {"\u2554", 0xc9}, {"\u00a3", 0x9c}, {"\u20ac", -1},  // the euro sign is not there
      {"\u263a", -1},  // the picture of byte 1 does not type a control
      {"\u00e9x", -1},
  };
  const CodePage page = CodePage::Utf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(page.ByteOfTyped(c.typed), c.byte);
  }
}

}  // namespace
}  // namespace platform
