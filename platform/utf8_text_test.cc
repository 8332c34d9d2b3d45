#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Utf8TextTest, ValidUtf8) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII\r\n\x01Gcodes", true},
      {"caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", true},
      {"\xc3", false},              // cut short
      {"\xe6\x97", false},          // cut short
      {"\x80", false},              // a stray continuation byte
      {"\xc0\xaf", false},          // an overlong "/"
      {"\xe0\x80\xaf", false},      // an overlong "/" in three bytes
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xe3 \x81", false},         // a line end of code page 437 inside a character
      {"\xe1", false},              // code page 437's sharp s, as the header fields carry it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
  }
}

TEST(Utf8TextTest, CutLeavesOnlyWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max_bytes;
    std::string cut;
  };
  const Case cases[] = {
      {"abc", 10, "abc"},
      {"abcdef", 3, "abc"},
      {"ab\xc3\xa9", 3, "ab"},  // é cut after its lead
      {"ab\xc3\xa9", 4, "ab\xc3\xa9"},
      {"\xe6\x97\xa5\xe6\x9c\xac", 5, "\xe6\x97\xa5"},  // 日本 cut inside 本
      {"\xe6\x97\xa5\xe6\x9c\xac", 3, "\xe6\x97\xa5"},  // cut between them
      {"x\xf0\x9f\x98\x80", 4, "x"},                    // an emoji cut before its last byte
      {"x\xf0\x9f\x98\x80", 2, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.max_bytes));
    EXPECT_EQ(CutUtf8(c.text, c.max_bytes), c.cut);
    EXPECT_EQ(CutPartialUtf8(c.text.substr(0, c.max_bytes)), c.cut);
  }
  // Bytes that begin no character are no partial one: the caller judges them.
  EXPECT_EQ(CutPartialUtf8("ab\x80\x80\x80\x80"), "ab\x80\x80\x80\x80");
  EXPECT_EQ(CutPartialUtf8("ab\xff"), "ab\xff");
}

TEST(Utf8TextTest, ColumnsAsATerminalShowsThem) {
  struct Case {
    std::string text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"", 0},
      {"Hello", 5},
      {"caf\xc3\xa9", 4},
      {"cafe\xcc\x81", 4},                          // e and a combining acute
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},  // 日本語
      {"\xed\x95\x9c\xea\xb8\x80", 4},              // 한글
      {"\xef\xbc\xa1\xef\xbc\xa2", 4},              // fullwidth ＡＢ
      {"ok \xf0\x9f\x98\x80", 5},                   // an emoji
      {"\xe2\x9c\x93 \xe2\x80\x94", 3},             // a check mark and a dash: narrow
      {"a\xe2\x80\x8b"
       "b",
       2},  // a zero-width space
      {"a\xff\xfe"
       "b",
       4},  // no UTF-8: a "?" each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8Columns(c.text), c.columns);
  }
}

TEST(Utf8TextTest, NearestCodePage437Form) {
  struct Case {
    std::string text;
    std::string cp437;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"plain\r\n", "plain\r\n", 0},
      {"\x01"
       "Rred\x01n",
       "\x01Rred\x01n", 0},  // codes pass through for their decoder
      {"Gr\xc3\xbc\xc3\x9f"
       "e caf\xc3\xa9",
       "Gr\x81\xe1"
       "e caf\x82",
       0},
      {"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc2\xbd", "\xc9\xcd\xbb \xab", 0},  // ╔═╗ ½
      {"a \xe2\x80\x94 b \xe2\x80\x93 c", "a - b - c", 2},
      {"\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x98it\xe2\x80\x99s\xe2\x80\x99",
       "\"quoted\" 'it's'", 5},
      {"done \xe2\x9c\x93", "done \xfb", 1},
      {"wait\xe2\x80\xa6", "wait...", 1},
      {"\xc3\x80la \xc3\x8atre", "Ala Etre", 2},  // capitals the code page lacks
      {"\xef\xbc\xa1\xef\xbc\x91", "A1", 2},      // fullwidth forms
      {"cafe\xcc\x81", "cafe", 1},                // a combining mark is dropped
      {"\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80", "?? ?", 3},
      {"bad\xe3 end", "bad? end", 1},  // no UTF-8: one "?" a byte
      // The pictures the PC draws for control bytes never turn back into controls.
      {"\xe2\x98\xba\xe2\x86\x90", "??", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Cp437Text out = Utf8ToCp437(c.text);
    EXPECT_EQ(out.text, c.cp437);
    EXPECT_EQ(out.replaced, c.replaced);
  }
}

}  // namespace
}  // namespace platform
