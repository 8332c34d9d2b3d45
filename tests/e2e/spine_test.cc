// The reader's spine at the keyboard: start-up, the header and menu, area stepping, the
// error prompts, and quit with the marks and the packer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

// Row 3 of the header as a whole. It is 33 characters long, so the command line's start at column
// 35 leaves one blank after it. A changed menu moves that column and the colour loop in the header
// test with it.
constexpr char kMenu[] = "[ ?,A,E,R,M,S,C,#,+/-,P,D,K,Q,O ]";
constexpr char kTitlePrompt[] = "Please press any key to continue";
constexpr char kPackQuestion[] = "Do you wish to pack your mails?";

// Columns first..last of `row` show `colour`; a blank shows only its background.
void ExpectColours(Terminal& terminal, int row, int first, int last, Colour colour) {
  // Columns count from 1 and the string from 0, hence text[col - 1] below.
  const std::string text = terminal.Row(row);
  for (int col = first; col <= last; ++col) {
    SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(col));
    const Colour shown = terminal.ColourAt(row, col);
    if (text[col - 1] == ' ') {
      // A blank has no strokes to show its foreground, so a run of mixed text and padding can be
      // checked in one call without knowing which pen wrote the blanks.
      EXPECT_EQ(shown.bg, colour.bg);
    } else {
      EXPECT_EQ(shown, colour);
    }
  }
}

// Types a command line and waits until the loop reads the next one.
bool Command(Terminal& reader, const std::string& line) {
  reader.Send(line + "\r");
  return WaitForCommandLine(reader);
}

// Passes the title screen of a reader that will not reach its menu.
void PassTitle(Terminal& terminal) {
  // A failed ASSERT returns from this helper only; the calling test runs on and fails again at its
  // next check.
  ASSERT_TRUE(terminal.WaitFor(kTitlePrompt, 23)) << terminal.ScreenText();
  terminal.Send(" ");
}

// Both lines end at column 79, the right-hand part pushed there by blanks. Row 1: 21 characters of
// label, 15 of " 3 : Tech Talks", 34 blanks and the 9 of "Jan Kowal" make 79. Row 2: 21
// characters, 49 blanks and the 9 of "Editor: Q". The editor is shown without its folder and
// extension.
TEST(SpineTest, HeaderPadsBothLinesToColumn79) {
  TestBase base({{"ONE", "First", 1}, {"TWO", "Second", 0}, {"TECH", "Tech Talks", 12}},
                {.user = "Jan Kowal", .editor = "C:\\UTIL\\Q.EXE"});
  // One mark per area in the order of the areas. The third, 4, is below that area's count of 12,
  // so it is shown as it stands; two steps of "+" lead there from area 1.
  base.WriteFile("LASTMARK.BBS", " 0 \r\n 0 \r\n 4 \r\n");
  auto reader = base.StartReaderAtMenu();
  ASSERT_TRUE(Command(*reader, "+"));
  ASSERT_TRUE(Command(*reader, "+"));
  ASSERT_TRUE(reader->WaitFor("Tech Talks", 1)) << reader->ScreenText();

  EXPECT_EQ(reader->Row(1),
            Padded("Current Message Base: 3 : Tech Talks" + std::string(34, ' ') + "Jan Kowal"));
  ExpectColours(*reader, 1, 1, 21, kGreen);
  ExpectColours(*reader, 1, 22, 70, kYellow);
  ExpectColours(*reader, 1, 71, 79, kYellowOnBlue);

  EXPECT_EQ(reader->Row(2), Padded("Current: 4  Last: 12 " + std::string(49, ' ') + "Editor: Q"));
  ExpectColours(*reader, 2, 1, 70, kCyan);
  ExpectColours(*reader, 2, 71, 79, kGreenOnBlue);

  EXPECT_EQ(reader->Row(3), Padded(kMenu));
  const std::string menu = kMenu;
  for (int col = 1; col <= static_cast<int>(menu.size()); ++col) {
    // Brackets, commas and blanks are the frame; everything else is a key, the slash of "+/-"
    // included.
    const bool frame = std::string("[ ,]").find(menu[col - 1]) != std::string::npos;
    ExpectColours(*reader, 3, col, col, frame ? kWhite : kYellowOnBlue);
  }
}

TEST(SpineTest, CommandLineIsTypedAtColumn35InBrightRed) {
  TestBase base;
  auto reader = base.StartReaderAtMenu();
  EXPECT_EQ(reader->CursorRow(), 3);
  EXPECT_EQ(reader->CursorCol(), 35);
  // No Enter is sent, so the text stays on the line: three characters from column 35 leave the
  // cursor at 38.
  reader->Send("12a");
  ASSERT_TRUE(reader->WaitForCursor(3, 38)) << reader->ScreenText();
  // Offset 34 is column 35. The blank after "12a" shows that nothing else stands behind the typed
  // text.
  EXPECT_EQ(reader->Row(3).substr(34, 4), "12a ");
  ExpectColours(*reader, 3, 35, 37, kRed);
}

TEST(SpineTest, SteppingStopsAtBothEndsAndCountsAgain) {
  TestBase base({{"A", "Alpha", 2}, {"B", "Beta", 0}, {"C", "Gamma", 1}});
  auto reader = base.StartReaderAtMenu();
  ASSERT_TRUE(reader->WaitFor(" 1 : Alpha", 1));
  ASSERT_TRUE(reader->WaitFor(" Last: 2 ", 2));

  // Written behind the running reader's back. The count of 2 stays on the screen until something
  // counts the folder again, and "-" in the first area does that although there is no area to step
  // to.
  base.WriteSimpleMessage("A", 3, "Bob", "All", "Third");
  ASSERT_TRUE(Command(*reader, "-"));
  EXPECT_TRUE(reader->WaitFor(" Last: 3 ", 2)) << reader->ScreenText();
  EXPECT_NE(reader->Row(1).find(" 1 : Alpha"), std::string::npos) << reader->ScreenText();

  ASSERT_TRUE(Command(*reader, "+"));
  EXPECT_TRUE(reader->WaitFor(" 2 : Beta", 1)) << reader->ScreenText();
  EXPECT_TRUE(reader->WaitFor(" Last: 0 ", 2)) << reader->ScreenText();
  ASSERT_TRUE(Command(*reader, "+"));
  ASSERT_TRUE(reader->WaitFor(" 3 : Gamma", 1)) << reader->ScreenText();
  ASSERT_TRUE(reader->WaitFor(" Last: 1 ", 2)) << reader->ScreenText();

  // The same at the other end: "+" in the last area keeps the area and takes its count from 1 to
  // 2.
  base.WriteSimpleMessage("C", 2, "Bob", "All", "Second");
  ASSERT_TRUE(Command(*reader, "+"));
  EXPECT_TRUE(reader->WaitFor(" Last: 2 ", 2)) << reader->ScreenText();
  EXPECT_NE(reader->Row(1).find(" 3 : Gamma"), std::string::npos) << reader->ScreenText();
}

TEST(SpineTest, ShellLeavesTheCountAsItWas) {
  TestBase base({{"GEN", "General", 2}});
  // A plain shell with a prompt of the test's own, so that the wait below does not depend on the
  // settings of whoever runs it.
  auto reader = base.StartReaderAtMenu({"SHELL=/bin/sh", "PS1=shell> "});
  reader->Send("o\r");
  ASSERT_TRUE(reader->WaitFor("shell> ", 2)) << reader->ScreenText();
  // The shell runs in the root: a message added there shows only at the next count.
  reader->Send("echo x > MESSAGE/GEN/3.MSG; exit\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(base.Exists("MESSAGE/GEN/3.MSG"));
  EXPECT_EQ(reader->Row(3), Padded(kMenu));
  // The file is there, yet the old count stands: coming back from the shell redraws the header
  // without counting.
  EXPECT_NE(reader->Row(2).find(" Last: 2 "), std::string::npos) << reader->ScreenText();
  ASSERT_TRUE(Command(*reader, "-"));
  EXPECT_NE(reader->Row(2).find(" Last: 3 "), std::string::npos) << reader->ScreenText();
}

TEST(SpineTest, MissingRootVariableEndsWithTheNotSetMessage) {
  TestBase base;
  // An entry without "=" takes the variable out of the reader's environment instead of setting it.
  auto reader = base.StartReader({"VEXOPATH"});
  PassTitle(*reader);
  EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded("<VEXOPATH> not set!!! Please SET VEXOPATH = pathname"));
  EXPECT_EQ(reader->ColourAt(1, 1), kGrey);
  EXPECT_EQ(reader->CursorRow(), 2);
  // A quit would have written " 0 \r\n" for the base's one area, so the empty text shows that no
  // marks were written.
  EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), "");
}

// Each base file the start-up reads must exist: a missing one is named, padded to 50
// characters, and going on fails at the first read of the unopened file.
TEST(SpineTest, MissingStartUpFileShowsFileNotFoundPromptAndGoingOnFails) {
  for (const char* file : {"USERID.BBS", "LASTMARK.BBS", "VEXODIR.BBS"}) {
    SCOPED_TRACE(file);
    TestBase base;
    base.RemoveFile(file);
    auto reader = base.StartReader();
    PassTitle(*reader);
    // The reader shows the name with a backslash before the file, whatever the system's own
    // separator. The root and name together must fit in 50 characters, as the padding below is an
    // unsigned subtraction: a slot of 31 gets 19 blanks.
    const std::string slot = base.root() + "\\" + file;
    ASSERT_TRUE(reader->WaitFor("Please press <Q> to quit", 2)) << reader->ScreenText();
    EXPECT_EQ(reader->Row(1),
              Padded("Unable to find " + slot + std::string(50 - slot.size(), ' ')));
    EXPECT_EQ(reader->Row(2), Padded("Please press <Q> to quit or press other key to continue"));
    reader->Send("x");
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    // The report takes the place of the prompt on row 1.
    EXPECT_EQ(reader->Row(1), Padded("Error occurred with the code 52 that I can't handle"));
  }
}

TEST(SpineTest, QuitAtFileNotFoundPromptEndsInLightGreyWithMarksUntouched) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    TestBase base;
    base.WriteFile("LASTMARK.BBS", " 1 \r\n");
    base.RemoveFile("USERID.BBS");
    auto reader = base.StartReader();
    PassTitle(*reader);
    ASSERT_TRUE(reader->WaitFor("Please press <Q> to quit", 2)) << reader->ScreenText();
    reader->Send(key);
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    // The prompt still stands on row 1, where an error report would have replaced it: Q ends the
    // run before the missing file is read.
    EXPECT_TRUE(reader->Row(1).starts_with("Unable to find ")) << reader->ScreenText();
    EXPECT_EQ(reader->PenColour(), kGrey);
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 1 \r\n");
  }
}

TEST(SpineTest, ShortProfileEndsWithUnhandledErrorReport) {
  TestBase base;
  // Four lines, where a profile has five: the read of the last one runs past the end of the file,
  // which is the code 62 expected below.
  base.WriteFile("USERID.BBS", "Test User\r\n\r\ntest_editor\r\n\r\n");
  base.WriteFile("LASTMARK.BBS", " 3 \r\n");
  auto reader = base.StartReader();
  PassTitle(*reader);
  // No key is needed: the report ends the reader at once.
  EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded("Error occurred with the code 62 that I can't handle"));
  // Once the terminal is given back, one more line names the file the error came from.
  EXPECT_EQ(reader->Row(2), Padded("rovik: the error came from " + base.root() + "\\USERID.BBS"));
  EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 3 \r\n");
}

TEST(SpineTest, ABlankAreaLineIsNamedAfterTheReport) {
  TestBase base;
  // The blank line follows the valid ones, so the areas before it are read without trouble and the
  // error belongs to this line alone.
  base.WriteFile("VEXODIR.BBS", base.ReadFile("VEXODIR.BBS") + "\r\n");
  auto reader = base.StartReader();
  PassTitle(*reader);
  EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
  EXPECT_NE(reader->ScreenText().find("Error occurred with the code 5 that I can't handle"),
            std::string::npos)
      << reader->ScreenText();
  // The line number itself is left open; only the file and the word before the number are checked.
  EXPECT_NE(reader->ScreenText().find("rovik: the error came from " + base.root() +
                                      "\\VEXODIR.BBS" + ", line "),
            std::string::npos)
      << reader->ScreenText();
}

// Three areas, so three lines come out whatever went in, each as a blank, the number, a blank and
// CR LF. Text that is no number counts as 0. Area 1 holds 10 messages, so its 15 becomes 10, while
// the 99 of the empty area 3 stays because that area was not visited.
TEST(SpineTest, QuitWritesOneMarkLinePerArea) {
  struct Case {
    const char* what;
    const char* marks_before;
    const char* marks_after;
  } cases[] = {
      {"marks as written", " 5 \r\n 0 \r\n 12 \r\n", " 5 \r\n 0 \r\n 12 \r\n"},
      {"lines past the areas are dropped", " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n",
       " 1 \r\n 2 \r\n 3 \r\n"},
      {"areas without a line get 0", " 2 \r\n", " 2 \r\n 0 \r\n 0 \r\n"},
      {"an empty file", "", " 0 \r\n 0 \r\n 0 \r\n"},
      {"loose blanks, no number, LF only", "7\n  none\n   3   \n", " 7 \r\n 0 \r\n 3 \r\n"},
      // Only area 1 is counted (at start-up): its mark comes down to the count.
      {"a mark above the count", " 15 \r\n 0 \r\n 99 \r\n", " 10 \r\n 0 \r\n 99 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBase base({{"ONE", "First", 10}, {"TWO", "Second", 0}, {"THREE", "Third", 0}});
    base.WriteFile("LASTMARK.BBS", c.marks_before);
    auto reader = base.StartReaderAtMenu();
    reader->Send("q\r");
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), c.marks_after);
    EXPECT_EQ(reader->ScreenText().find(kPackQuestion), std::string::npos);
    EXPECT_EQ(reader->PenColour(), kGrey);
  }
}

TEST(SpineTest, AnyLineBeginningWithQQuits) {
  // Blanks in front are skipped and capitals do not matter; the first letter alone decides.
  for (const char* line : {"  q  ", "QUIT", "quick"}) {
    SCOPED_TRACE(line);
    TestBase base;
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(line) + "\r");
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 0 \r\n");
  }
}

TEST(SpineTest, MarkAboveTheCountShowsAsTheCount) {
  TestBase base({{"ONE", "First", 10}});
  base.WriteFile("LASTMARK.BBS", " 15 \r\n");
  auto reader = base.StartReaderAtMenu();
  EXPECT_TRUE(reader->WaitFor("Current: 10  Last: 10 ", 2)) << reader->ScreenText();
}

// E sets the new-mail flag as it starts, whatever it then does: here it stops at an empty
// addressee (while enter is not there yet, E goes straight back to the command line).
void EnterAndStop(Terminal& reader) {
  // The tilde is a probe: where it appears tells which prompt is reading keys. In the addressee
  // field it lands in column 10 of row 4, on the command line in column 35 of row 3, with the
  // cursor one column further.
  reader.Send("e\r~");
  ASSERT_TRUE(reader.WaitUntil([&] {
    return (reader.CursorRow() == 4 && reader.CursorCol() == 11 && reader.Row(4)[9] == '~') ||
           (reader.CursorRow() == 3 && reader.CursorCol() == 36 && reader.Row(3)[34] == '~');
  })) << reader.ScreenText();
  // DEL takes the tilde back. In the addressee field Enter must follow, to leave it empty and end
  // the command; on the command line the erased probe is enough.
  reader.Send(reader.CursorRow() == 4 ? "\x7f\r" : "\x7f");
  ASSERT_TRUE(WaitForCommandLine(reader));
}

// R counts as soon as it is typed, even with no message to answer, while stepping, other commands
// and an unknown one leave the flag alone.
TEST(SpineTest, QuitOffersPackingOnlyAfterEnterOrReply) {
  struct Case {
    std::vector<std::string> commands;
    bool asks;
  } cases[] = {
      {{}, false},       {{"+", "m", "c", "#", "x"}, false}, {{"e"}, true}, {{"r"}, true},
      {{"reply"}, true},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& command : c.commands) trace += command + " ";
    SCOPED_TRACE(trace);
    TestBase base;
    base.InstallPacker();
    base.WriteFile("LASTMARK.BBS", " 0 \r\n");
    auto reader = base.StartReaderAtMenu();
    for (const std::string& command : c.commands) {
      if (command == "e") {
        EnterAndStop(*reader);
      } else {
        // R with no message read has nothing to answer and returns at once.
        ASSERT_TRUE(Command(*reader, command));
      }
    }
    reader->Send("q\r");
    if (c.asks) {
      ASSERT_TRUE(reader->WaitFor(kPackQuestion, 4)) << reader->ScreenText();
      EXPECT_EQ(reader->ColourAt(4, 1), kGreen);
      reader->Send("n");
    }
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    // The last screen is searched after the exit, so a question that came up when it should not is
    // caught too.
    EXPECT_EQ(reader->ScreenText().find(kPackQuestion) != std::string::npos, c.asks)
        << reader->ScreenText();
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 0 \r\n") << "marks are saved whatever the answer";
    EXPECT_FALSE(base.Exists("PACKLOG"));
  }
}

TEST(SpineTest, PackerRunsOnlyOnYes) {
  struct Case {
    const char* key;
    const char* echo;  // what follows the question
    bool packs;
  } cases[] = {
      {"y", "Y", true}, {"Y", "Y", true}, {"n", "N", false}, {"x", "X", false}, {"\r", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key);
    TestBase base;
    base.InstallPacker();
    auto reader = base.StartReaderAtMenu();
    // The shortest way to make Q ask: R with nothing read sets the flag and comes straight back.
    ASSERT_TRUE(Command(*reader, "r"));
    reader->Send("q\r");
    ASSERT_TRUE(reader->WaitFor(kPackQuestion, 4)) << reader->ScreenText();
    reader->Send(c.key);
    EXPECT_NE(reader->WaitExit(), -1) << reader->ScreenText();
    // The key is echoed as a capital, and Enter leaves no echo. Anything but Y counts as no.
    EXPECT_EQ(reader->Row(4), Padded(kPackQuestion + std::string(c.echo)));
    EXPECT_EQ(base.ReadFile("PACKLOG"), c.packs ? "packed\r\n" : "");
    EXPECT_EQ(reader->PenColour(), kGrey);
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), " 0 \r\n");
  }
}

}  // namespace
}  // namespace e2e
