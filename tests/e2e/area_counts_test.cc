// Command G at the keyboard: every area with its message and unread counts, the areas with
// unread mail marked, paged; Enter or a typed number picks the area.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kKeys[] = "PgUp PgDn arrows Home End: move";
constexpr char kDown[] = "\x1b[B";
constexpr char kPageDown[] = "\x1b[6~";
constexpr char kEnd[] = "\x1b[F";

// A row of the list: the unread mark, number, name, board, messages and unread.
std::string AreaRow(bool unread, int area, const std::string& name, int messages, int left,
                    const std::string& board = "") {
  auto right = [](int n, std::size_t width) {
    const std::string digits = std::to_string(n);
    return std::string(width - digits.size(), ' ') + digits;
  };
  std::string padded = name;
  padded.resize(39, ' ');
  padded.append(" ").append(board).resize(48, ' ');
  // GCC 12 at -O3 wrongly reports an overlap (-Wrestrict) for "*" + a string; append.
  return Padded(std::string(unread ? "*" : " ")
                    .append(right(area, 6))
                    .append(" ")
                    .append(padded)
                    .append(right(messages, 10))
                    .append(right(left, 9)));
}

void OpenAreas(Terminal& reader) {
  reader.Send("g\r");
  ASSERT_TRUE(reader.WaitFor(kKeys, 24)) << reader.ScreenText();
}

bool ShowsArea(Terminal& reader, int area) {
  return reader.Row(1).starts_with("Current Message Base: " + std::to_string(area) + " :");
}

TEST(AreaCountsTest, RowsCountMessagesAndUnreadAndMarkUnreadAreas) {
  TestBase base({{"GEN", "General", 2}, {"EMPTY", "Nothing here", 0}, {"LINUX", "Linux", 5}});
  base.WriteFile("LASTMARK.BBS", " 2 \r\n 0 \r\n 1 \r\n");
  auto reader = base.StartReaderAtMenu();
  OpenAreas(*reader);
  EXPECT_EQ(reader->Row(3), AreaRow(false, 1, "General", 2, 0));
  EXPECT_EQ(reader->Row(4), AreaRow(false, 2, "Nothing here", 0, 0));
  EXPECT_EQ(reader->Row(5), AreaRow(true, 3, "Linux", 5, 4));
  EXPECT_EQ(reader->ColourAt(3, 9), (Colour{7, 1})) << "the cursor on the current area";
  EXPECT_EQ(reader->ColourAt(5, 1), kYellow);
  EXPECT_EQ(reader->ColourAt(5, 9), kYellow);
  EXPECT_EQ(reader->ColourAt(4, 9), kGrey);
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(ShowsArea(*reader, 1));
}

TEST(AreaCountsTest, BoardColumnNamesEachAreasBoardAndBGroupsThem) {
  TestBase base({{"GEN", "General", 1},
                 {"BLUE1", "Blue one", 1},
                 {"RED1", "Red one", 1},
                 {"BLUE2", "Blue two", 1}});
  base.WriteFile("QWKMAP.BBS",
                 "BOARD BLUEBBS ANNA\r\nBOARD REDBBS ANNA\r\nCONF REDBBS 1 RED1\r\n"
                 "CONF bluebbs 1 BLUE1\r\nCONF BLUEBBS 2 blue2\r\n");
  const std::vector<std::string> by_number = {
      AreaRow(true, 1, "General", 1, 1), AreaRow(true, 2, "Blue one", 1, 1, "BLUEBBS"),
      AreaRow(true, 3, "Red one", 1, 1, "REDBBS"), AreaRow(true, 4, "Blue two", 1, 1, "BLUEBBS")};
  // The hub's areas first, then each board's, each in number order.
  const std::vector<std::string> by_board = {by_number[0], by_number[1], by_number[3],
                                             by_number[2]};
  auto reader = base.StartReaderAtMenu();
  OpenAreas(*reader);
  const auto expect_rows = [&reader](const std::vector<std::string>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(reader->Row(3 + k), rows[k]);
  };
  expect_rows(by_number);
  reader->Send("b");
  ASSERT_TRUE(reader->WaitFor("Red one", 6)) << reader->ScreenText();
  EXPECT_TRUE(reader->Row(1).find(", by board") != std::string::npos) << reader->Row(1);
  expect_rows(by_board);
  reader->Send("B");
  ASSERT_TRUE(reader->WaitFor("Blue two", 6)) << reader->ScreenText();
  expect_rows(by_number);
  // The cursor keeps its area through the regrouping; Enter picks the area under it.
  reader->Send(std::string(kDown) + kDown + kDown + "b");
  ASSERT_TRUE(reader->WaitFor("Red one", 6)) << reader->ScreenText();
  EXPECT_EQ(reader->ColourAt(5, 9), (Colour{14, 1})) << reader->ScreenText();
  reader->Send(std::string(kDown) + "\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(ShowsArea(*reader, 3)) << reader->ScreenText();
}

TEST(AreaCountsTest, EnterOrANumberPicksTheArea) {
  const struct {
    std::string keys;
    int area;
  } cases[] = {
      {std::string(kDown) + kDown + "\r", 3},  // the area under the cursor
      {"\r", 1},                               // the current one
      {"2\r", 2},
      {"99\r", 25},                         // past the last: the last
      {"19\b\r", 1},                        // Backspace takes the 9 back
      {std::string(kPageDown) + "\r", 21},  // the first area of the next page
      {std::string(kEnd) + "\r", 25},
      {"7\x1b", 1},  // Esc leaves the area as it was
  };
  std::vector<AreaSpec> areas;
  for (int i = 1; i <= 25; ++i) {
    const std::string number = std::to_string(i);
    areas.push_back({std::string("F").append(number), std::string("Area ").append(number), 1});
  }
  TestBase base(areas);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto reader = base.StartReaderAtMenu();
    OpenAreas(*reader);
    EXPECT_EQ(reader->Row(22), AreaRow(true, 20, "Area 20", 1, 1)) << "20 areas a page";
    reader->Send(c.keys);
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(ShowsArea(*reader, c.area)) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(2).starts_with("Current: 0  Last: 1 ")) << "counted";
    reader->Send("q\r");
    ASSERT_EQ(reader->WaitExit(), 0);
  }
}

// The unread mail to the user of each area that the personal index holds as it is, in
// columns 77 to 79, from the index alone: GEN's message 2, rewritten in place to the user
// behind the index's back, is not counted; RED1, which got a message since, shows none.
TEST(AreaCountsTest, UnreadMailToTheUserComesFromACurrentIndex) {
  TestBase base({{"GEN", "General", 0}, {"BLUE1", "Blue one", 0}, {"RED1", "Red one", 0}},
                {.user = "Hugo Sand"});
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS HUGO\r\nCONF BLUEBBS 1 BLUE1\r\n");
  const auto write = [&base](const std::string& folder, int n, const std::string& to) {
    base.WriteSimpleMessage(folder, n, "Bob", to, "Message " + std::to_string(n));
  };
  const std::vector<std::string> gen = {"Hugo Sand", "All", "Hugo Sand", "Hugo Sand"};
  for (int n = 1; n <= 4; ++n) write("GEN", n, gen[static_cast<std::size_t>(n - 1)]);
  write("BLUE1", 1, "hugo");  // the board's name, in any case
  write("BLUE1", 2, "All");
  write("RED1", 1, "Hugo Sand");
  base.WriteFile("LASTMARK.BBS", " 1 \r\n 0 \r\n 0 \r\n");
  // Past the clock's tick, so that the index keeps the folders' stamps.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  auto reader = base.StartReaderAtMenu();
  reader->Send("i\r");
  ASSERT_TRUE(reader->WaitFor("Mail to Hugo Sand: 5 messages", 1)) << reader->ScreenText();
  reader->Send("\x1b");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  write("GEN", 2, "Hugo Sand");
  write("RED1", 2, "Hugo Sand");
  OpenAreas(*reader);
  const auto with = [](const std::string& row, const std::string& to_you) {
    return row.substr(0, 76) + to_you + row.substr(76 + to_you.size());
  };
  EXPECT_TRUE(reader->Row(2).ends_with("Unread You ")) << reader->Row(2);
  EXPECT_EQ(reader->Row(3), with(AreaRow(true, 1, "General", 4, 3), "  2"));
  EXPECT_EQ(reader->Row(4), with(AreaRow(true, 2, "Blue one", 2, 2, "BLUEBBS"), "  1"));
  EXPECT_EQ(reader->Row(5), AreaRow(true, 3, "Red one", 2, 2));
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("q\r");
  EXPECT_EQ(reader->WaitExit(), 0);
}

// The count of the current area lists its folder: a root whose path holds a blank counts
// as any other.
TEST(AreaCountsTest, AreaOfABaseUnderAFolderWithABlankIsCounted) {
  TestBase base({{"GEN", "General", 2}, {"LINUX", "Linux", 5}}, {}, "blank test");
  auto reader = base.StartReaderAtMenu();
  EXPECT_NE(reader->Row(2).find(" Last: 2 "), std::string::npos) << reader->ScreenText();
  OpenAreas(*reader);
  reader->Send(std::string(kDown) + "\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(ShowsArea(*reader, 2)) << reader->ScreenText();
  EXPECT_NE(reader->Row(2).find(" Last: 5 "), std::string::npos) << reader->ScreenText();
  reader->Send("q\r");
  EXPECT_EQ(reader->WaitExit(), 0);
  EXPECT_FALSE(base.Exists("$DIRTEMP.DAT"));
}

}  // namespace
}  // namespace e2e
