// Command ? at the keyboard: the help file under its title, the closing prompt behind it,
// and the demo base's help file fitting on one screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kTitle[] = " Help Screen ";
constexpr char kClosing[] = "Enter any key to continue.";

std::string HelpLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Help line " + std::to_string(i) + "\r\n";
  return text;
}

// Types "?" and waits for the closing prompt on `row`, the cursor behind it.
void ShowHelp(Terminal& reader, int row) {
  reader.Send("?\r");
  ASSERT_TRUE(reader.WaitFor(kClosing, row) && reader.WaitForCursor(row, 49))
      << reader.ScreenText();
}

TEST(HelpTest, FileLinesStandFromRow5AndThePromptTwoRowsBelow) {
  const struct {
    int lines;
    int prompt_row;
  } cases[] = {{0, 7}, {1, 8}, {18, 25}};  // 18 lines fill the screen without scrolling
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    TestBase base;
    base.WriteFile("VEXOHELP.BBS", HelpLines(c.lines));
    auto reader = base.StartReaderAtMenu();
    ShowHelp(*reader, c.prompt_row);

    EXPECT_EQ(reader->Row(1), Padded(""));
    EXPECT_EQ(reader->Row(2), Padded(std::string(28, ' ') + kTitle));
    EXPECT_EQ(reader->ColourAt(2, 30), kWhite);
    EXPECT_EQ(reader->Row(3), Padded(""));
    EXPECT_EQ(reader->Row(4), Padded(""));
    for (int i = 1; i <= c.lines; ++i) {
      EXPECT_EQ(reader->Row(4 + i), Padded("Help line " + std::to_string(i)));
    }
    if (c.lines > 0) {
      EXPECT_EQ(reader->ColourAt(5, 1), kYellowOnBlue);
    }
    EXPECT_EQ(reader->Row(c.prompt_row - 2), Padded(""));
    EXPECT_EQ(reader->Row(c.prompt_row - 1), Padded(""));
    EXPECT_EQ(reader->Row(c.prompt_row), Padded(std::string(22, ' ') + kClosing));
    EXPECT_EQ(reader->ColourAt(c.prompt_row, 23), kWhite);

    reader->Send("\x1b[B");  // any key, one without a character too
    ASSERT_TRUE(WaitForCommandLine(*reader));
  }
}

TEST(HelpTest, LongerFileScrollsTheTitleAway) {
  TestBase base;
  base.WriteFile("VEXOHELP.BBS", HelpLines(19));
  auto reader = base.StartReaderAtMenu();
  ShowHelp(*reader, 25);
  EXPECT_EQ(reader->Row(1), Padded(std::string(28, ' ') + kTitle));
  EXPECT_EQ(reader->Row(22), Padded("Help line 19"));
}

// Colour sequences in the file take effect; the prompt sets its own colour again.
TEST(HelpTest, EscapeSequencesInTheFileTakeEffect) {
  TestBase base;
  base.WriteFile("VEXOHELP.BBS", "\x1b[1;35;40mMagenta\r\n");
  auto reader = base.StartReaderAtMenu();
  ShowHelp(*reader, 8);
  EXPECT_EQ(reader->Row(5), Padded("Magenta"));
  EXPECT_EQ(reader->ColourAt(5, 1), kMagenta);
  EXPECT_EQ(reader->ColourAt(8, 23), kWhite);
}

// Going on past a missing help file leads back to the menu.
TEST(HelpTest, MissingHelpFileIsNamedAndGoingOnReturns) {
  TestBase base;
  base.RemoveFile("VEXOHELP.BBS");
  auto reader = base.StartReaderAtMenu();
  reader->Send("?\r");
  ASSERT_TRUE(reader->WaitFor("Unable to find " + base.root() + "\\VEXOHELP.BBS", 1))
      << reader->ScreenText();
  reader->Send("x");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

TEST(HelpTest, DemoHelpFileFitsOnOneScreen) {
  std::ifstream in(ROVIK_SOURCE_DIR "/demo-help/VEXOHELP.BBS", std::ios::binary);
  ASSERT_TRUE(in) << "no demo help file";
  std::ostringstream text;
  text << in.rdbuf();
  TestBase base;
  base.WriteFile("VEXOHELP.BBS", text.str());
  auto reader = base.StartReaderAtMenu();
  reader->Send("?\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(2), Padded(std::string(28, ' ') + kTitle)) << reader->ScreenText();
  for (const char* command :
       {"?", "A", "N", "#", "+/-", "S", "E", "R", "M", "C", "P", "D", "K", "O", "Q"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(reader->ScreenText().find(std::string("   ") + command + " "), std::string::npos);
  }
}

// The installed help file names the commands that came after the menu was fixed too, and
// keeps to the 18 lines the screen shows whole, none of them wrapping.
TEST(HelpTest, DemoHelpFileListsTheNewCommandsInEighteenLines) {
  std::ifstream in(ROVIK_SOURCE_DIR "/demo-help/VEXOHELP.BBS", std::ios::binary);
  ASSERT_TRUE(in) << "no demo help file";
  int lines = 0;
  std::string text;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    EXPECT_LT(line.size(), 81U) << line;  // 79 characters and the CR
    text += line + "\n";
  }
  EXPECT_LE(lines, 18);
  for (const char* command : {"U", "G", "L", "T", "V", "F", "W"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(text.find(std::string("   ") + command + " "), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
