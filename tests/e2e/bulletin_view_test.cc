// A board's bulletin drawn for a whole screen, read at the keyboard: the viewer places its
// art at its cells in its colours, a page at a time, sends the terminal none of the file's
// own sequences, and gives the reader's screen back. Other messages read as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kMore[] = "More [Y/q]?";
constexpr char kClosing[] = "Please press any key to continue..";

// Area 1 files BLUEBBS's conference 0, area 2 takes its bulletins, area 3 is the hub's.
const std::vector<AreaSpec> kAreas = {{"BLUEB000", "BLUEBBS Main Board", 0},
                                      {"BLUEBLT", "BLUEBBS Bulletins", 0},
                                      {"GEN", "General", 0}};

// Message 1 of the folder: the board's header lines and the text, its lines as given (an
// ANSI screen keeps its CR LF where the board put them).
std::vector<std::string> Bulletin(const std::vector<std::string>& text) {
  std::vector<std::string> lines = {"",
                                    " Msg No: 1 . 12-30-26 10:00(Mailed)",
                                    "   From: Blue Board",
                                    "     To: Anna Amalia",
                                    "Subject: HELLO",
                                    ""};
  lines.insert(lines.end(), text.begin(), text.end());
  return lines;
}

void MakeBase(TestBase& base, const std::string& folder, const std::vector<std::string>& text) {
  base.WriteFile("QWKMAP.BBS",
                 "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 0 BLUEB000\r\n"
                 "BULLETINS BLUEBBS BLUEBLT\r\n");
  base.WriteMessage(folder, 1, Bulletin(text));
  base.WriteFile("LASTMARK.BBS", " 0 \r\n 0 \r\n 0 \r\n");
}

// The sequences the reader sent the terminal other than colours, cursor places and the
// clear of its own repaint: what a text could have slipped through.
std::vector<std::string> ForeignSequences(const std::string& output) {
  std::vector<std::string> foreign;
  for (std::size_t at = output.find('\x1b'); at != std::string::npos;
       at = output.find('\x1b', at + 1)) {
    std::size_t end = at + 1;
    if (end < output.size() && output[end] == '[') {
      ++end;
      while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3f) ++end;
    }
    const std::string sequence = output.substr(at, end + 1 - at);
    const char final_byte = end < output.size() ? output[end] : '\0';
    const bool own = sequence.size() > 2 && sequence[1] == '[' && sequence[2] != '?' &&
                     (final_byte == 'm' || final_byte == 'H' || sequence == "\x1b[2J");
    if (!own) foreign.push_back(sequence);
  }
  return foreign;
}

// Art that clears the screen, places and colours its pieces (up, save and restore among
// the moves), and forges a title, the alternate screen and a reset in between.
TEST(BulletinViewTest, ArtShowsAtItsCellsInItsColoursAndNoForgedSequenceReachesTheTerminal) {
  TestBase base(kAreas);
  MakeBase(base, "BLUEBLT",
           {"\x1b[0;44m\x1b[2J\x1b[1;33m\x1b[5;20HWELCOME\x1b[s\x1b[3A\x1b[31mUP\x1b[u!",
            "\x1b[15;1H\x1b[0m\x1b]0;Forged title\x07\x1b[?1049h\x1b"
            "c\x1b[20;70H\xdb\xdb end"});
  auto reader = base.StartReaderAtMenu();
  reader->Send("a2\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::string title = reader->Row(1);
  const std::string menu = reader->Row(3);
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kClosing, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(5), Padded(std::string(19, ' ') + "WELCOME!"));
  EXPECT_EQ(reader->ColourAt(5, 20), (Colour{14, 1}));
  EXPECT_EQ(reader->ColourAt(5, 1), (Colour{7, 1}));  // the clear's blue
  EXPECT_EQ(reader->Row(2), Padded(std::string(26, ' ') + "UP"));
  EXPECT_EQ(reader->ColourAt(2, 27), (Colour{12, 1}));
  EXPECT_EQ(reader->Row(15), Padded("]0;Forged titlec"));  // shown, not obeyed
  EXPECT_EQ(reader->Row(20), Padded(std::string(69, ' ') + "\u2588\u2588 end"));
  EXPECT_EQ(reader->ColourAt(20, 70), kGrey);
  EXPECT_EQ(ForeignSequences(reader->Output()), std::vector<std::string>{});

  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(reader->Row(1), title) << reader->ScreenText();
  EXPECT_EQ(reader->Row(3), menu) << reader->ScreenText();
}

// The page stops before the screen would scroll past row 25, and before a clear takes away
// what was drawn; Q there ends the view, any other key goes on to the next page.
TEST(BulletinViewTest, PagesStopBeforeAScrollOrAClearAndQEndsTheView) {
  std::vector<std::string> text = {"\x1b[2Jfirst screen"};
  for (int line = 2; line <= 30; ++line) text.push_back("line " + std::to_string(line));
  text.push_back("\x1b[2J\x1b[3;3Hsecond screen");
  for (const char* end : {" ", "q", "\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    TestBase base(kAreas);
    MakeBase(base, "BLUEBLT", text);
    auto reader = base.StartReaderAtMenu();
    reader->Send("a2\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor(kMore, 25)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(1), Padded("first screen"));
    EXPECT_EQ(reader->Row(24), Padded("line 24"));
    reader->Send(end);
    if (end[0] != ' ') {
      ASSERT_TRUE(WaitForCommandLine(*reader));
      continue;
    }
    // The rows scrolled in since, up to the clear that would take them away.
    ASSERT_TRUE(reader->WaitFor("line 7", 1)) << reader->ScreenText();
    EXPECT_TRUE(reader->WaitFor(kMore, 25, 0));
    EXPECT_EQ(reader->Row(24), Padded("line 30"));
    reader->Send(" ");
    ASSERT_TRUE(reader->WaitFor("second screen", 3)) << reader->ScreenText();
    EXPECT_TRUE(reader->WaitFor(kClosing, 25, 0)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(1), Padded(""));
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

// Art that fills every cell wraps after the last one and would scroll: it shows whole at
// that page, once, and the clear behind it takes the next page straight to its own screen.
TEST(BulletinViewTest, ScreenFilledToItsLastCellShowsWholeOnce) {
  std::string art;
  for (char row = 'A'; row < 'A' + 25; ++row) art += std::string(80, row);
  TestBase base(kAreas);
  MakeBase(base, "BLUEBLT", {art + "\x1b[2J\x1b[5;5Hnext"});
  auto reader = base.StartReaderAtMenu();
  reader->Send("a2\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kMore, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), std::string(80, 'A'));
  EXPECT_EQ(reader->Row(24), std::string(80, 'X'));
  EXPECT_EQ(reader->Row(25).substr(20), std::string(60, 'Y'));
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor(kClosing, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(5), Padded("    next")) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

// Code page 437 and UTF-8 (marked in the side file) draw the same block; only a bulletin of
// full-screen sequences goes to the viewer: the board's conference, the hub's area and a
// bulletin of colours alone read as before, from the number line.
TEST(BulletinViewTest, OnlyABulletinOfScreenSequencesGoesToTheViewerInEitherCode) {
  const struct {
    const char* area;
    const char* folder;
    std::string text;
    bool utf8;
    const char* read_row;  // "": the viewer shows it; else row 6 of the read, as before
  } cases[] = {
      {"a2", "BLUEBLT", "\x1b[2;5H\xdb\xb0 block", false, ""},
      {"a2", "BLUEBLT", "\x1b[2;5H\u2588\u2591 block", true, ""},
      {"a2", "BLUEBLT", "\x1b[1;31m\xdb\xb0 block\x1b[0m", false, "\u2588\u2591 block"},
      // A conference's text keeps no sequence: its ESC dropped, the rest shown.
      {"a1", "BLUEB000", "\x1b[2;5H\xdb\xb0 block", false, "[2;5H\u2588\u2591 block"},
      {"a3", "GEN", "\x1b[2;5H\xdb\xb0 block", false, "\u2588\u2591 block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + testing::PrintToString(c.text));
    TestBase base(kAreas);
    MakeBase(base, c.folder, {c.text});
    if (c.utf8) {
      const std::vector<std::string> lines = Bulletin({c.text});
      msgbase::QwkSideEntry entry;
      entry.utf8 = true;
      base.WriteFile(
          std::string("MESSAGE/") + c.folder + ".QWK",
          msgbase::QwkSideLine(msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]), entry) +
              "\r\n");
    }
    const std::string before = base.ReadFile(std::string("MESSAGE/") + c.folder + "/1.MSG");
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(c.area) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
    reader->Settle();
    if (std::string(c.read_row).empty()) {
      EXPECT_EQ(reader->Row(2), Padded("    \u2588\u2591 block")) << reader->ScreenText();
      EXPECT_EQ(reader->Row(1), Padded(""));
    } else {
      EXPECT_TRUE(reader->Row(1).starts_with(" Msg No: 1 ")) << reader->ScreenText();
      EXPECT_EQ(reader->Row(6), Padded(c.read_row)) << reader->ScreenText();
    }
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.ReadFile(std::string("MESSAGE/") + c.folder + "/1.MSG"), before);
  }
}

// The board's art as the distributor files it from a packet: its bulletin area, from the
// conference map the distributor wrote, shows the art in the viewer; its plain welcome file
// reads as before.
TEST(BulletinViewTest, ArtBulletinFiledFromAPacketShowsInTheViewer) {
  TestBase base({{"LOCAL", "Local Mail", 0}});
  const std::string make = std::string("python3 ") + ROVIK_SOURCE_DIR + "/bench/make-qwk --root " +
                           base.root() +
                           " --boards 1 --messages 3 --conferences 1 --bulletins >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  base.InstallDistributor();
  {
    Terminal tamsel({std::string(ROVIK_BIN_DIR) + "/tamsel"}, base.Env(), base.root());
    ASSERT_TRUE(tamsel.WaitFor("Press any key to continue", 0, 60000)) << tamsel.ScreenText();
    tamsel.Send(" ");
    ASSERT_EQ(tamsel.WaitExit(), 0) << tamsel.ScreenText();
  }
  ASSERT_NE(base.ReadFile("VEXODIR.BBS").find("\r\nBLUEBBLT BLUEBBS Bulletins\r\n"),
            std::string::npos)
      << base.ReadFile("VEXODIR.BBS");
  auto reader = base.StartReaderAtMenu();
  reader->Send("a3\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("5\r");  // BLT-2.1, after the three files CONTROL.DAT names and BLT-1.1
  ASSERT_TRUE(reader->WaitFor(kClosing, 25)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(3), Padded(std::string(9, ' ') + "Welcome to The Blue Board"));
  EXPECT_EQ(reader->ColourAt(3, 10), (Colour{14, 1}));
  EXPECT_EQ(reader->Row(10), Padded("\u2591\u2592\u2593\u2588"));
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue")) << reader->ScreenText();
  EXPECT_TRUE(reader->Row(1).starts_with(" Msg No: 1 ")) << reader->ScreenText();
  EXPECT_EQ(reader->Row(4), Padded("Subject: HELLO")) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

}  // namespace
}  // namespace e2e
