// Command S at the keyboard: the start prompt, one row per message in fixed columns, the
// user's own name in bright yellow, and the closing key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kStartPrompt[] = "Enter a number or CR to start :";
constexpr char kClosing[] = "Please press any key to continue";

// Types "s" and the start, and waits for the closing line.
void Scan(Terminal& reader, const std::string& start) {
  reader.Send("s\r");
  ASSERT_TRUE(reader.WaitFor(kStartPrompt, 4) && reader.WaitForCursor(4, 32))
      << reader.ScreenText();
  reader.Send(start + "\r");
  ASSERT_TRUE(reader.WaitFor(kClosing)) << reader.ScreenText();
}

TEST(ScanTest, RowsKeepTheirColumnsAndColourTheUsersOwnName) {
  TestBase base({{"GEN", "General", 10}}, {.user = "Test User"});
  base.WriteSimpleMessage("GEN", 8, "Test User ", "All", "One blank more");
  base.WriteSimpleMessage("GEN", 9, "Test User", "TEST USER", "Own name, other capitals");
  base.WriteSimpleMessage("GEN", 10, "Bob", "Test User", "To me");
  auto reader = base.StartReaderAtMenu();
  Scan(*reader, "8");

  EXPECT_EQ(reader->Row(5),
            Padded("Msg No:   8 From: Test User " + std::string(16, ' ') + "To: All"));
  EXPECT_EQ(reader->Row(6),
            Padded("Msg No:   9 From: Test User" + std::string(17, ' ') + "To: TEST USER"));
  EXPECT_EQ(reader->Row(7),
            Padded("Msg No:  10 From: Bob" + std::string(23, ' ') + "To: Test User"));
  EXPECT_EQ(reader->Row(8), Padded(kClosing));
  const struct {
    int row;
    Colour author;
    Colour addressee;
  } rows[] = {{5, kMagenta, kMagenta}, {6, kYellow, kMagenta}, {7, kMagenta, kYellow}};
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(reader->ColourAt(r.row, 1), kYellow);         // "Msg No:"
    EXPECT_EQ(reader->ColourAt(r.row, 11), kWhite);         // the number's last digit
    EXPECT_EQ(reader->ColourAt(r.row, 13), kYellowOnBlue);  // "From:"
    EXPECT_EQ(reader->ColourAt(r.row, 19), r.author);
    EXPECT_EQ(reader->ColourAt(r.row, 45), kYellowOnBlue);  // "To:"
    EXPECT_EQ(reader->ColourAt(r.row, 49), r.addressee);
  }
  EXPECT_EQ(reader->ColourAt(8, 1), kWhite);

  reader->Send("x");  // any key ends the scan
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

// In a board's area a private message is marked at the row's end where the addressee leaves
// room; the same messages and side file in the hub's area give the rows as they always were.
TEST(ScanTest, BoardsPrivateMessageIsMarkedAndTheHubsRowsStayAsTheyWere) {
  TestBase base({{"BLUEB002", "BLUEBBS Chat", 0}, {"LOCAL", "Local", 0}});
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
  const std::string long_name = "Bartholomew Maximilian Ottoson";  // up to column 78
  const struct {
    std::string to;
    bool is_private;
  } messages[] = {{"Anna Amalia", true}, {"Anna Amalia", false}, {long_name, true}};
  for (const char* folder : {"BLUEB002", "LOCAL"}) {
    std::string side;
    for (int n = 1; n <= 3; ++n) {
      const std::vector<std::string> lines = {"",
                                              " Msg No: " + std::to_string(n) + " . 12-01-26 10:00",
                                              "   From: Bob",
                                              "     To: " + messages[n - 1].to,
                                              "Subject: Plans",
                                              "",
                                              "Text"};
      base.WriteMessage(folder, n, lines);
      if (messages[n - 1].is_private)
        side += msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]) + " P 0\r\n";
    }
    base.WriteFile(std::string("MESSAGE/") + folder + ".QWK", side);
  }
  base.WriteFile("LASTMARK.BBS", " 0 \r\n 0 \r\n");
  const std::string from = "From: Bob" + std::string(23, ' ') + "To: ";
  const std::string plain[] = {"Msg No:   1 " + from + "Anna Amalia",
                               "Msg No:   2 " + from + "Anna Amalia",
                               "Msg No:   3 " + from + long_name};
  auto reader = base.StartReaderAtMenu();
  for (const char* area : {"a1", "a2"}) {
    SCOPED_TRACE(area);
    reader->Send(std::string(area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    Scan(*reader, "1");
    const bool board = area[1] == '1';
    EXPECT_EQ(reader->Row(5), Padded(board ? Padded(plain[0]).substr(0, 76) + "Pvt" : plain[0]))
        << reader->ScreenText();
    if (board) {
      EXPECT_EQ(reader->ColourAt(5, 77), kWhite);
    }
    EXPECT_EQ(reader->Row(6), Padded(plain[1]));
    EXPECT_EQ(reader->Row(7), Padded(plain[2]));  // no room left
    EXPECT_EQ(reader->Row(8), Padded(kClosing));
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(ScanTest, StartIsTheTypedNumberOrTheMark) {
  const struct {
    const char* typed;
    const char* row5;  // the first row after the prompt
  } cases[] = {
      {"", "Msg No:   2 "},  // Enter: the mark, the last-read message itself
      {"0", "Msg No:   1 "}, {"x", "Msg No:   1 "},
      {"3", "Msg No:   3 "}, {"50", kClosing},  // above the count: no rows
  };
  TestBase base({{"GEN", "General", 3}});
  base.WriteFile("LASTMARK.BBS", " 2 \r\n");
  auto reader = base.StartReaderAtMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    Scan(*reader, c.typed);
    EXPECT_TRUE(reader->Row(5).starts_with(c.row5)) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(reader->Row(2).starts_with("Current: 2  Last: 3 ")) << "the mark stays";
  }
}

TEST(ScanTest, EmptyAreaWritesNoRows) {
  TestBase base;
  auto reader = base.StartReaderAtMenu();
  Scan(*reader, "");
  EXPECT_EQ(reader->Row(5), Padded(kClosing));
}

TEST(ScanTest, AThousandRowsScrollToTheLastScreen) {
  TestBase base({{"GEN", "General", 1000}});
  auto reader = base.StartReaderAtMenu();
  Scan(*reader, "1");
  // The terminal is painted a screen at a time; the last one stands whole.
  for (int row = 1; row <= 24; ++row) {
    SCOPED_TRACE(row);
    const std::string number = std::to_string(976 + row);
    // From 100 on the file name leaves no blank of its own: the number text's one stays.
    EXPECT_EQ(reader->Row(row), Padded("Msg No:  " + number + " From: Alice Sender" +
                                       std::string(14, ' ') + "To: All"));
  }
  EXPECT_EQ(reader->Row(25), Padded(kClosing));
  reader->Send("x");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

}  // namespace
}  // namespace e2e
