// Command L at the keyboard: one row per message with its columns and colours, paging with
// the cursor keys from the last-read mark, Enter reading the message under the cursor, and
// thread order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kKeys[] = "PgUp PgDn arrows Home End: move";
constexpr char kDown[] = "\x1b[B";
constexpr char kUp[] = "\x1b[A";
constexpr char kPageDown[] = "\x1b[6~";
constexpr char kPageUp[] = "\x1b[5~";
constexpr char kHome[] = "\x1b[H";
constexpr char kEnd[] = "\x1b[F";

// A row of the list: number, From, To, Subject and date in their columns, 80 in all.
std::string ListRow(int number, const std::string& from, const std::string& to,
                    const std::string& subject, const std::string& date = "12-01-26") {
  // Cut or padded to `width` characters of UTF-8.
  auto fit = [](const std::string& text, std::size_t width) {
    std::string out;
    std::size_t chars = 0;
    for (const char c : text) {
      const bool continues = (static_cast<unsigned char>(c) & 0xc0) == 0x80;
      if (!continues && chars == width) break;
      if (!continues) ++chars;
      out += c;
    }
    return out + std::string(width - chars, ' ');
  };
  const std::string digits = std::to_string(number);
  return std::string(6 - digits.size(), ' ') + digits + " " + fit(from, 15) + " " + fit(to, 15) +
         " " + fit(subject, 31) + " " + date + " ";
}

std::string SimpleRow(int n) {
  return ListRow(n, "Alice Sender", "All", "Message " + std::to_string(n));
}

void OpenList(Terminal& reader) {
  reader.Send("l\r");
  ASSERT_TRUE(reader.WaitFor(kKeys, 24)) << reader.ScreenText();
}

// The list row of `row` shows message n under the cursor.
bool CursorOn(Terminal& reader, int row, int n) {
  return reader.Row(row) == SimpleRow(n) && reader.ColourAt(row, 30).bg == 1;
}

TEST(MessageListTest, RowsShowTheHeaderFieldsInTheirColumns) {
  TestBase base({{"GEN", "General", 0}}, {.user = "Test User"});
  base.WriteSimpleMessage("GEN", 1, "Alice Sender", "Test User", "Hello");
  base.WriteMessage(
      "GEN", 2,
      {"Killed", " Msg No: 2 . 11-30-26 08:15", "   From: Bob", "     To: All", "Subject: Gone"});
  base.WriteSimpleMessage("GEN", 3, "Test User", "A name longer than fifteen",
                          "A subject much longer than the thirty-one columns it has");
  // Code page 437: an e acute, a box corner and an ESC, shown as their glyphs.
  base.WriteSimpleMessage("GEN", 4, "Ren\x82", "All", "Box \xda and \x1b[2J escape");
  base.WriteMessage("GEN", 5, {"", " Msg No: 5"});  // cut short: what it has
  base.WriteFile("LASTMARK.BBS", " 2 \r\n");
  auto reader = base.StartReaderAtMenu();
  OpenList(*reader);

  EXPECT_EQ(reader->Row(1), Padded("Area 1: General, 5 messages"));
  EXPECT_EQ(reader->Row(3), ListRow(1, "Alice Sender", "Test User", "Hello"));
  EXPECT_EQ(reader->Row(4), ListRow(2, "Bob", "All", "Gone", "11-30-26"));
  EXPECT_EQ(reader->Row(5),
            ListRow(3, "Test User", "A name longer t", "A subject much longer than the "));
  EXPECT_EQ(reader->Row(6), ListRow(4, "René", "All", "Box ┌ and ←[2J escape"));
  EXPECT_EQ(reader->Row(7), ListRow(5, "", "", "", "        "));
  const struct {
    int row;
    int col;
    Colour colour;
  } cells[] = {
      {3, 6, kWhite},  {3, 8, kGrey},   {3, 24, kYellow},  // To: the user's name
      {3, 40, kGrey},  {3, 72, kCyan},  {5, 8, kYellow},   // From: the user's name
      {5, 24, kGrey},  {4, 6, {8, 1}},  {4, 8, {8, 1}},    // killed, under the cursor
      {4, 40, {8, 1}}, {4, 72, {8, 1}}, {2, 1, {15, 1}},   // the column titles
      {1, 1, kGreen},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", column " + std::to_string(c.col));
    EXPECT_EQ(reader->ColourAt(c.row, c.col), c.colour);
  }
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 2  Last: 5 ")) << "the list moves no mark";
}

TEST(MessageListTest, CursorKeysPageThroughAThousandMessagesFromTheMark) {
  TestBase base({{"GEN", "General", 1000}});
  base.WriteFile("LASTMARK.BBS", " 500 \r\n");
  auto reader = base.StartReaderAtMenu();
  OpenList(*reader);
  // 21 rows a page, the pages counted from message 1: message 500 is on the page of 484.
  ASSERT_TRUE(CursorOn(*reader, 19, 500)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(3), SimpleRow(484));
  const struct {
    const char* key;
    int row;  // where the cursor stands after the key
    int message;
    int top;  // the message on row 3
  } moves[] = {
      {kDown, 20, 501, 484},      {kUp, 19, 500, 484},    {kPageDown, 19, 521, 505},
      {kPageUp, 19, 500, 484},    {kEnd, 23, 1000, 980},  {kDown, 23, 1000, 980},  // stays
      {kPageDown, 23, 1000, 980}, {kHome, 3, 1, 1},       {kUp, 3, 1, 1},
      {kPageUp, 3, 1, 1},         {kPageDown, 3, 22, 22},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.message));
    reader->Send(m.key);
    ASSERT_TRUE(reader->WaitUntil([&] { return CursorOn(*reader, m.row, m.message); }))
        << reader->ScreenText();
    EXPECT_EQ(reader->Row(3), SimpleRow(m.top));
  }
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

TEST(MessageListTest, EnterReadsTheMessageUnderTheCursorAndComesBack) {
  TestBase base({{"GEN", "General", 4}});
  base.WriteMessage("GEN", 2,
                    {"Killed", " Msg No: 2 . 12-01-26 10:00", "   From: Bob", "     To: All",
                     "Subject: Gone", "", "Dead"});
  auto reader = base.StartReaderAtMenu();
  OpenList(*reader);
  ASSERT_TRUE(CursorOn(*reader, 3, 1)) << reader->ScreenText();
  // Message 2 is killed: the read passes over it to message 3, as the next read does.
  reader->Send(std::string(kDown) + "\r");
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue..")) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 3 . 12-01-26 10:00"));
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitUntil([&] { return CursorOn(*reader, 5, 3); })) << reader->ScreenText();
  reader->Send("\x1b");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 3  Last: 4 ")) << reader->ScreenText();
}

TEST(MessageListTest, TShowsTheAreaInThreadOrderAndBack) {
  TestBase base({{"GEN", "General", 0}});
  const char* subjects[] = {"Boats", "Trains", "Re: Boats", "RE: re:trains", "Planes", "re: BOATS"};
  for (int n = 1; n <= 6; ++n) base.WriteSimpleMessage("GEN", n, "Al", "All", subjects[n - 1]);
  auto reader = base.StartReaderAtMenu();
  OpenList(*reader);
  reader->Send("t");
  ASSERT_TRUE(reader->WaitFor("in thread order", 1)) << reader->ScreenText();
  const int order[] = {1, 3, 6, 2, 4, 5};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reader->Row(3 + i), ListRow(order[i], "Al", "All", subjects[order[i] - 1]));
  }
  EXPECT_EQ(reader->ColourAt(3, 30).bg, 1) << "the cursor stays on message 1";
  reader->Send(std::string(kDown) + "T");
  ASSERT_TRUE(reader->WaitFor("General, 6 messages  ", 1)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourAt(5, 30).bg, 1) << "the cursor stays on message 3";
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

TEST(MessageListTest, EmptyAreaSaysSo) {
  TestBase base;
  auto reader = base.StartReaderAtMenu();
  OpenList(*reader);
  EXPECT_EQ(reader->Row(3), Padded("No messages in this area."));
  reader->Send("\r");  // nothing to read
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

}  // namespace
}  // namespace e2e
