// Command V at the keyboard: the current message in a view that scrolls both ways, long
// lines going on in the next row, text shown as glyphs; the mark stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kKeys[] = "PgUp PgDn arrows Home End: scroll";

TEST(PagerTest, ScrollsThroughTheMessageBothWays) {
  TestBase base({{"GEN", "General", 0}});
  // The number line and three header lines, a line of 100 characters (two rows), then
  // "line 7" to "line 60", each on the row of its number: 60 rows.
  std::vector<std::string> lines = {"",
                                    " Msg No: 1 . 12-01-26 10:00",
                                    "   From: Al",
                                    "     To: All",
                                    "Subject: Long",
                                    std::string(100, 'x')};
  for (int n = 7; n <= 60; ++n) lines.push_back("line " + std::to_string(n));
  lines[10] = "tab\there, \x1b[2J no escape, box \xda";
  base.WriteMessage("GEN", 1, lines);
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("v\r");
  ASSERT_TRUE(reader->WaitFor(kKeys, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 1 . 12-01-26 10:00"));
  EXPECT_EQ(reader->Row(5), std::string(80, 'x'));
  EXPECT_EQ(reader->Row(6), Padded(std::string(20, 'x')));
  EXPECT_EQ(reader->Row(11), "tab     here, ←[2J no escape, box ┌" + std::string(45, ' '));
  EXPECT_TRUE(reader->Row(25).starts_with("Msg 1  rows 1-24 of 60")) << reader->ScreenText();

  const struct {
    const char* key;
    const char* row1;
    const char* where;
  } moves[] = {
      {"\x1b[6~", "line 24", "rows 24-47"},  // a page less one row
      {"\x1b[B", "line 25", "rows 25-48"},   {"\x1b[A", "line 24", "rows 24-47"},
      {"\x1b[F", "line 37", "rows 37-60"},   {"\x1b[6~", "line 37", "rows 37-60"},
      {"\x1b[5~", "line 14", "rows 14-37"},  {"\x1b[H", " Msg No: 1", "rows 1-24"},
      {"\x1b[A", " Msg No: 1", "rows 1-24"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.where);
    reader->Send(m.key);
    ASSERT_TRUE(reader->WaitFor(std::string("Msg 1  ") + m.where, 25)) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(1).starts_with(m.row1)) << reader->ScreenText();
  }
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 1 ")) << reader->ScreenText();
}

TEST(PagerTest, NothingWithoutACurrentMessage) {
  TestBase base({{"GEN", "General", 2}});
  auto reader = base.StartReaderAtMenu();
  reader->Send("v\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: 1 "));
}

TEST(PagerTest, LongLineBreaksAtTheLastBlankThatFitsInEveryArea) {
  // "word 1" to "word 20": 150 characters; the row of 80 columns ends inside "word 12".
  std::string words = "word 1";
  for (int n = 2; n <= 20; ++n) words += " word " + std::to_string(n);
  for (const char* folder : {"GEN", "BLUEB002"}) {
    SCOPED_TRACE(folder);
    TestBase base({{folder, "An area", 0}});
    base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS TEST USER\r\nCONF BLUEBBS 2 BLUEB002\r\n");
    base.WriteMessage(folder, 1,
                      {"", " Msg No: 1 . 12-01-26 10:00", "   From: Al", "     To: All",
                       "Subject: Words", words, "the end"});
    base.WriteFile("LASTMARK.BBS", " 1 \r\n");
    auto reader = base.StartReaderAtMenu();
    reader->Send("v\r");
    ASSERT_TRUE(reader->WaitFor(kKeys, 25)) << reader->ScreenText();
    const std::size_t cut = words.find(" word 12");
    EXPECT_EQ(reader->Row(5), Padded(words.substr(0, cut))) << reader->ScreenText();
    EXPECT_EQ(reader->Row(6), Padded(words.substr(cut + 1))) << reader->ScreenText();
    EXPECT_EQ(reader->Row(7), Padded("the end"));
    reader->Send("q");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

}  // namespace
}  // namespace e2e
