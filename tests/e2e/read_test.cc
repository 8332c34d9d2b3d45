// Reading at the keyboard: the next and the numbered read, killed messages passed over,
// paging with the More prompt, and S, N and P while the text runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

// A message's text and the end-of-area notice both close with this prompt. After the key the tests
// wait for the command line, whose header shows where the mark ended.
constexpr char kClosing[] = "Please press any key to continue..";
// Stands alone on row 1 when a read finds nothing to show, with the closing prompt on row 2.
constexpr char kEndOfArea[] = "End of available messages this area";
constexpr char kMore[] = "More [Y/n]?";

// Row 2 of the command loop's header begins with the mark of the current area.
std::string MarkShown(Terminal& reader) { return reader.Row(2).substr(0, 12); }

// A message whose file has `lines` lines: the header, a blank line and numbered body lines.
std::vector<std::string> MessageOfLines(int lines) {
  // The first file line is a status line and is not displayed, so file line n lands on row n - 1.
  // These six lines fill rows 1 to 5 of the screen.
  std::vector<std::string> file = {
      "", " Msg No: 1 . 12-01-26 10:00", "   From: Al", "     To: All", "Subject: Long", ""};
  for (int n = 7; n <= lines; ++n) file.push_back("file line " + std::to_string(n));
  return file;
}

// Replaces the whole mark file. The calls here pass one line because their bases have one area,
// and they come before the reader starts so that it finds the mark in place.
void WriteMarks(TestBase& base, const std::string& marks) { base.WriteFile("LASTMARK.BBS", marks); }

// From mark 1, Enter shows message 2. The closing prompt comes three rows below the last text
// line: body on row 6, prompt on row 9.
TEST(ReadTest, NextReadShowsTheMessageAfterTheMarkAndMovesTheMark) {
  TestBase base({{"GEN", "General", 3}});
  WriteMarks(base, " 1 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kClosing, 9)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 2 . 12-01-26 10:00"));
  EXPECT_EQ(reader->Row(2), Padded("   From: Alice Sender"));
  EXPECT_EQ(reader->Row(5), Padded(""));
  EXPECT_EQ(reader->Row(6), Padded("Body of message 2"));
  EXPECT_EQ(reader->ColourAt(9, 1), (Colour{10, 0}));
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(MarkShown(*reader), "Current: 2  ");
}

// The shown number comes from the file's name, not from the number stored in its header.
TEST(ReadTest, NumberedReadShowsTheFilesNumberWithTheStoredDate) {
  TestBase base({{"GEN", "General", 3}});
  // File 3 says 7 inside. The part from " . " on is kept behind the file's own number, giving "
  // Msg No: 3 . 11-30-26 08:15(Mailed)".
  base.WriteMessage("GEN", 3,
                    {"", " Msg No: 7 . 11-30-26 08:15(Mailed)", "   From: Bob", "     To: All",
                     "Subject: Moved", "", "text"});
  // With no dot to cut at, the whole stored line follows the number, hence "2Msg without dot"
  // below.
  base.WriteMessage("GEN", 2,
                    {"", "Msg without dot", "   From: Bob", "     To: All", "Subject: X"});
  auto reader = base.StartReaderAtMenu();
  // Leading zeros are accepted: "003" reads message 3.
  reader->Send("003\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 3 . 11-30-26 08:15(Mailed)"));
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(MarkShown(*reader), "Current: 3  ");
  reader->Send("2\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 2Msg without dot"));
}

// One reader takes all the lines in turn, so a mark moved by one of them would also upset the
// lines after it.
TEST(ReadTest, NothingToShowGivesTheNoticeOrNothingAndKeepsTheMark) {
  struct Row {
    const char* line;
    bool notice;
  } rows[] = {
      {"", true},     // the mark is on the last message
      {"4", true},    // one more than the count
      {"0", false},   // no message 0
      {"2A", false},  // not a number
      {"#", false},
  };
  TestBase base({{"GEN", "General", 3}});
  WriteMarks(base, " 3 \r\n");
  auto reader = base.StartReaderAtMenu();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("line ") + row.line);
    reader->Send(std::string(row.line) + "\r");
    if (row.notice) {
      ASSERT_TRUE(reader->WaitFor(kClosing, 2)) << reader->ScreenText();
      EXPECT_EQ(reader->Row(1), Padded(kEndOfArea));
      // The notice waits for a key. The lines without a notice go straight back to the command
      // line, so no key is sent for them.
      reader->Send(" ");
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(MarkShown(*reader), "Current: 3  ");
  }
}

// "Killed" on the first file line marks a message to be passed over. Message 7 stays live so that
// stopping at 6 shows the search ends at the first live message, not at the last one.
TEST(ReadTest, KilledMessagesArePassedOver) {
  struct Row {
    const char* line;
    const char* mark_after;
  } rows[] = {
      {"", "Current: 6  "},   // next read from mark 3
      {"4", "Current: 6  "},  // numbered read of a killed message
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("line ") + row.line);
    // A new base for each line, since the first read leaves the mark on 6 and the second must also
    // start from 3.
    TestBase base({{"GEN", "General", 7}});
    base.WriteMessage("GEN", 4, {"Killed", " Msg No: 4 . 12-01-26 10:00"});
    base.WriteMessage("GEN", 5, {"Killed", " Msg No: 5 . 12-01-26 10:00"});
    WriteMarks(base, " 3 \r\n");
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(row.line) + "\r");
    ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(1), Padded(" Msg No: 6 . 12-01-26 10:00"));
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(MarkShown(*reader), row.mark_after);
  }
}

// Nothing is displayed, yet the mark moves from 4 to 6, past the killed messages.
TEST(ReadTest, KilledUpToTheLastMessageGivesTheNoticeWithTheMarkOnTheLast) {
  TestBase base({{"GEN", "General", 6}});
  base.WriteMessage("GEN", 5, {"Killed", " Msg No: 5 . 12-01-26 10:00"});
  base.WriteMessage("GEN", 6, {"Killed", " Msg No: 6 . 12-01-26 10:00"});
  WriteMarks(base, " 4 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kEndOfArea, 1)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(MarkShown(*reader), "Current: 6  ");
}

TEST(ReadTest, MorePromptComesBeforeLine25Only) {
  {
    TestBase base({{"GEN", "General", 1}});
    base.WriteMessage("GEN", 1, MessageOfLines(24));
    auto reader = base.StartReaderAtMenu();
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
    EXPECT_TRUE(reader->WaitFor("file line 24", 0, 0)) << reader->ScreenText();
    EXPECT_FALSE(reader->WaitFor(kMore, 0, 0)) << reader->ScreenText();
  }
  TestBase base({{"GEN", "General", 1}});
  base.WriteMessage("GEN", 1, MessageOfLines(25));
  auto reader = base.StartReaderAtMenu();
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kMore, 24)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 1 . 12-01-26 10:00"));
  EXPECT_EQ(reader->Row(23), Padded("file line 24"));
  reader->Send("y");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  // Line 25 took the prompt's row; the closing prompt scrolled the page up.
  EXPECT_FALSE(reader->WaitFor(kMore, 0, 0)) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor("file line 25", 0, 0)) << reader->ScreenText();
}

// A second message exists, so the mark on 1 shows that "n" at the prompt ends the read; N pressed
// while the text runs goes on to the next read instead.
TEST(ReadTest, NAtTheMorePromptEndsTheDisplayOnTheMessage) {
  TestBase base({{"GEN", "General", 2}});
  base.WriteMessage("GEN", 1, MessageOfLines(30));
  auto reader = base.StartReaderAtMenu();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kMore, 24)) << reader->ScreenText();
  reader->Send("n");
  ASSERT_TRUE(reader->WaitFor(kClosing, 25)) << reader->ScreenText();
  EXPECT_FALSE(reader->WaitFor("file line 25", 0, 0)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(MarkShown(*reader), "Current: 1  ");
}

// Keys typed behind the command line are pending when the text starts to run. S stops the
// display on the message; N goes on to the next read, which after the numbered read shows
// the message again.
TEST(ReadTest, StopAndSkipKeysWhileTheTextRuns) {
  struct Row {
    const char* keys;
    const char* shown;
    const char* row2;  // the next read writes a line before it polls, the numbered read after
    int closing_row;   // 0: wherever the message ends
    const char* mark_after;
  } rows[] = {
      {"\rS", " Msg No: 1 . 12-01-26 10:00", "   From: Alice Sender", 5, "Current: 1  "},
      {"1\rS", " Msg No: 1 . 12-01-26 10:00", "", 4, "Current: 1  "},
      {"\rN", " Msg No: 2 . 12-01-26 10:00", "   From: Alice Sender", 0, "Current: 2  "},
      {"1\rN", " Msg No: 1 . 12-01-26 10:00", "   From: Alice Sender", 0, "Current: 1  "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    TestBase base({{"GEN", "General", 2}});
    auto reader = base.StartReaderAtMenu();
    reader->Send(row.keys);
    ASSERT_TRUE(reader->WaitFor(kClosing, row.closing_row)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(1), Padded(row.shown));
    EXPECT_EQ(reader->Row(2), Padded(row.row2));
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(MarkShown(*reader), row.mark_after);
  }
}

// With one message in the area, the next read that N starts finds nothing, so the notice replaces
// the text and the mark stays on 1.
TEST(ReadTest, NOnTheLastMessageAfterTheMorePromptGivesTheNotice) {
  TestBase base({{"GEN", "General", 1}});
  base.WriteMessage("GEN", 1, MessageOfLines(30));
  auto reader = base.StartReaderAtMenu();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor(kMore, 24)) << reader->ScreenText();
  // Sent together so that N is already pending when "y" lets the text run on.
  reader->Send("yN");
  ASSERT_TRUE(reader->WaitFor(kEndOfArea, 1)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(MarkShown(*reader), "Current: 1  ");
}

TEST(ReadTest, PausePressedThenStopEndsTheDisplayOneLineLater) {
  TestBase base({{"GEN", "General", 1}});
  auto reader = base.StartReaderAtMenu();
  reader->Send("\rP");
  ASSERT_TRUE(reader->WaitFor("   From: Alice Sender", 2)) << reader->ScreenText();
  // Without this wait, the check for an empty row 3 could pass just because the next line had not
  // arrived yet.
  reader->Settle();
  EXPECT_EQ(reader->Row(3), Padded("")) << "the display goes on while paused";
  // S ends the pause, but one more line is written before the display stops: "To: All" on row 3,
  // then the closing prompt three rows down on row 6.
  reader->Send("S");
  ASSERT_TRUE(reader->WaitFor(kClosing, 6)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(3), Padded("     To: All"));
  EXPECT_EQ(reader->Row(4), Padded(""));
}

// The escape sequence sets the colour instead of being printed, and "$" ends its own line but not
// the message: "next" still follows on row 7.
TEST(ReadTest, MessageTextGoesThroughTheConsoleUpToItsFirstDollar) {
  TestBase base({{"GEN", "General", 1}});
  base.WriteMessage("GEN", 1,
                    {"", " Msg No: 1 . 12-01-26 10:00", "   From: Al", "     To: All",
                     "Subject: Colours", "", "\x1b[1;33;40mYellow$ and not shown", "next"});
  auto reader = base.StartReaderAtMenu();
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(6), Padded("Yellow"));
  // In the sequence, 1;33 is bright yellow, colour 14, and 40 is a black background, colour 0.
  EXPECT_EQ(reader->ColourAt(6, 1), (Colour{14, 0}));
  EXPECT_EQ(reader->Row(7), Padded("next"));
}

// A message holds text, not orders to the screen: its header shows each byte as a glyph, so a
// forged line is seen for what it is; its text keeps colours, erase to the end of the row and
// moves along the row, and drops the sequences that clear, place the cursor or go up.
TEST(ReadTest, MessageShowsItsSequencesInTheHeaderAndObeysOnlyRowOnesInTheText) {
  TestBase base({{"GEN", "General", 1}, {"NET", "Netmail", 0}});
  base.WriteMessage("GEN", 1,
                    {"", " Msg No: 1 . 12-01-26 10:00", "   From: Al\x1b[1;31m", "     To: All",
                     "Subject: \x1b[2J\x1b[1;1H From: The Bank", "",
                     "\x1b[1;31mRed\x1b[0m plain xy\x1b[2Dab\x1b[K",
                     "\x1b[2J\x1b[1;1HTop\x1b[A\x1b[s\x1b[3;1f\x1b[u\x1b[?25l\x1b[5B end",
                     "\x1b[10;10Hunfinished\x1b[1;1"});
  auto reader = base.StartReaderAtMenu();
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 1 . 12-01-26 10:00"));
  EXPECT_EQ(reader->Row(2), Padded("   From: Al←[1;31m"));
  EXPECT_EQ(reader->ColourAt(2, 12), kGrey);
  EXPECT_EQ(reader->Row(4), Padded("Subject: ←[2J←[1;1H From: The Bank"));
  EXPECT_EQ(reader->Row(6), Padded("Red plain ab"));
  EXPECT_EQ(reader->ColourAt(6, 1), kRed);
  EXPECT_EQ(reader->ColourAt(6, 5), kGrey);
  EXPECT_EQ(reader->Row(7), Padded("Top end"));
  EXPECT_EQ(reader->Row(8), Padded("unfinished"));
}

// The reply's screen and the scan show the header's fields as they are too.
TEST(ReadTest, ReplyAndScanShowTheHeadersSequencesAsGlyphs) {
  TestBase base({{"GEN", "General", 1}});
  base.WriteSimpleMessage("GEN", 1, "\x1b[2J\x1b[HEve", "All", "\x1b[1;1H From: The Bank");
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?", 8)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(4), Padded("   From: ←[2J←[HEve"));
  EXPECT_EQ(reader->Row(6), Padded("Subject: ←[1;1H From: The Bank"));
  reader->Send("n");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("s\r");
  ASSERT_TRUE(reader->WaitFor("Enter a number or CR to start :", 4)) << reader->ScreenText();
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
  EXPECT_EQ(reader->Row(5),
            Padded("Msg No:   1 From: ←[2J←[HEve" + std::string(16, ' ') + "To: All"));
}

}  // namespace
}  // namespace e2e
