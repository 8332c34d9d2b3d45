// Composing at the keyboard: enter, reply and modify through an editor that writes a given
// text, and the message files they leave, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"
#include "tests/support/mail.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kDeliver[] = "Do you wish to deliver this message <Y/n>";
constexpr char kReplyQuestion[] = "Reply to this message [Y/n]?";
// The two taglines differ in one letter, the capital S of WorkShop against Workshop: E writes the
// first, R the second. The message files are compared byte for byte, so they must stay two
// constants.
constexpr char kEnterTagline[] = "-----> Rovik v2.00 [Marovia Quellan's WorkShop]";
constexpr char kReplyTagline[] = "-----> Rovik v2.00 [Marovia Quellan's Workshop]";

using support::Crlf;

// The clock stands at 12-01-26 10:00 when the reader starts; the editor writes the file EDIT
// of the root into the work file, and logs its arguments in EDITLOG.
std::vector<std::string> ComposeEnv(const TestBase& base, std::vector<std::string> more = {}) {
  // LD_PRELOAD puts another library ahead of the AddressSanitizer runtime, which in a sanitized
  // build would stop the program at its start unless this check is off. Options already in the
  // environment are kept, with this one behind them, where it overrides an earlier setting of the
  // same flag.
  std::string asan = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  // With the @, libfaketime starts the clock at that time and lets it run on, so a header expected
  // to read 10:00 has to be written within the first minute.
  std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + ROVIK_FAKETIME,
      "FAKETIME=@2026-12-01 10:00:00",
      "ASAN_OPTIONS=" + asan,
      "TEST_EDITOR_INPUT=" + base.root() + "/EDIT",
      "TEST_EDITOR_LOG=" + base.root() + "/EDITLOG",
  };
  // The caller's entries come behind the defaults. Tests pass the bare name TEST_EDITOR_INPUT here
  // when the editor is to supply no text of its own.
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Types E, the addressee and the subject, and waits for the delivery question.
void EnterUpToDelivery(Terminal& reader, const std::string& to, const std::string& subject) {
  // The ASSERT macros need a function that returns void, and a failure in here leaves only this
  // helper: the calling test runs on with its next line. Each wait comes before the next keys, so
  // none are typed ahead of their prompt; column 10 is the cell behind the nine characters of "
  // To: " and "Subject: ".
  reader.Send("e\r");
  ASSERT_TRUE(reader.WaitForCursor(4, 10)) << reader.ScreenText();
  reader.Send(to + "\r");
  ASSERT_TRUE(reader.WaitFor("Subject: ", 5) && reader.WaitForCursor(5, 10)) << reader.ScreenText();
  reader.Send(subject + "\r");
  ASSERT_TRUE(reader.WaitFor(kDeliver, 6)) << reader.ScreenText();
}

// Cuts eight characters from "Last:" on, which holds a count of up to two digits: "Last: 3 " with
// its blank behind, or "Last: 28". Call it only while the menu is up; on a screen without "Last:"
// in row 2 the find gives npos and substr throws.
std::string CountShown(Terminal& reader) {
  const std::string row = reader.Row(2);
  return row.substr(row.find("Last:"), 8);
}

// Counts the regular files of the folder itself, not of folders below it. Tests use it to show
// that no message file was added under a name they did not think of. The iterator throws if the
// folder is missing.
int FilesIn(const TestBase& base, const std::string& folder) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(base.root() + "/" + folder)) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  return files;
}

// Starts from an area without messages, so the first number given is 1. This is also the test that
// pins the whole layout of an entered message, signature included.
TEST(ComposeTest, FirstEnterIntoAnEmptyAreaWritesMessageOne) {
  TestBase base({{"GEN", "General", 0}}, {.signature = "-- Test"});
  // Line ends of any kind and no last one; nothing behind the Ctrl-Z counts.
  base.WriteFile("EDIT", "Line one\nLine two\r\n\nlast\x1a not this");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base));
  EnterUpToDelivery(*reader, "All", "First words");
  EXPECT_EQ(reader->Row(1), Padded("Current Message Base: 1 : General"));
  EXPECT_EQ(reader->Row(3), Padded("   From: Test User"));
  EXPECT_EQ(reader->Row(4), Padded("     To: All"));
  // Column 1 lies in the label and column 10 on the first letter of the addressee, so the pair
  // shows that the two are drawn in different colours.
  EXPECT_EQ(reader->ColourAt(4, 1), (Colour{14, 0}));
  EXPECT_EQ(reader->ColourAt(4, 10), (Colour{12, 0}));
  // Enter alone takes the capital letter of <Y/n>, so the message is delivered.
  reader->Send("\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));

  // The bare line feeds of the editor's text come out as CR LF, and its last line gains an end it
  // did not have. Behind the text stand an empty line, the signature, another empty line and the
  // tagline.
  EXPECT_EQ(base.ReadFile("MESSAGE/GEN/1.MSG"),
            Crlf({"", " Msg No: 1 . 12-01-26 10:00", "   From: Test User", "     To: All",
                  "Subject: First words", "", "Line one", "Line two", "", "last", "", "-- Test", "",
                  kEnterTagline}));
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
  EXPECT_EQ(CountShown(*reader), "Last: 1 ");
}

// The editor gets the work file of a root whose path holds a blank as one argument.
TEST(ComposeTest, EnterOnABaseUnderAFolderWithABlankEditsTheWorkFile) {
  TestBase base({{"GEN", "General", 0}}, {}, "blank test");
  base.WriteFile("EDIT", "Edited\r\n");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base));
  EnterUpToDelivery(*reader, "All", "Hi");
  reader->Send("\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  const std::string log = base.ReadFile("EDITLOG");
  // The path has to stand whole between two line ends of the log; split at the blank, it would
  // not.
  EXPECT_TRUE(log.ends_with("\n" + base.root() + "/MSGTEMP$\n")) << log;
  // The empty line that closes the header comes right before the text, so a match shows that the
  // file the editor wrote to is the one that was filed.
  EXPECT_NE(base.ReadFile("MESSAGE/GEN/1.MSG").find("\r\n\r\nEdited\r\n"), std::string::npos);
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
  EXPECT_EQ(CountShown(*reader), "Last: 1 ");
}

TEST(ComposeTest, DeliveryAnswerNDeletesTheWorkFileAndAnyOtherKeyDelivers) {
  struct Row {
    const char* key;
    bool delivered;
  } rows[] = {{"n", false}, {"N", false}, {"\r", true}, {"x", true}};
  // Each key gets a base of its own, since a delivered message would change the count the next row
  // expects. The area starts with two messages: delivery writes 3.MSG and shows "Last: 3 ", while
  // a refusal leaves "Last: 2 ".
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("key ") + row.key);
    TestBase base({{"GEN", "General", 2}});
    base.WriteFile("EDIT", "Text\r\n");
    auto reader = base.StartReaderAtMenu(ComposeEnv(base));
    EnterUpToDelivery(*reader, "All", "Hi");
    reader->Send(row.key);
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_FALSE(base.Exists("MSGTEMP$"));
    EXPECT_EQ(base.Exists("MESSAGE/GEN/3.MSG"), row.delivered);
    EXPECT_EQ(CountShown(*reader), row.delivered ? "Last: 3 " : "Last: 2 ");
  }
}

TEST(ComposeTest, EmptyAddresseeOrSubjectStopsBeforeTheEditor) {
  // The first keys leave the addressee empty, the second give an addressee and leave the subject
  // empty. The editor logs each run, so a missing EDITLOG shows that it was never started.
  for (const char* keys : {"e\r\r", "e\rAll\r\r"}) {
    SCOPED_TRACE(keys);
    TestBase base({{"GEN", "General", 0}});
    auto reader = base.StartReaderAtMenu(ComposeEnv(base));
    reader->Send(keys);
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_FALSE(base.Exists("EDITLOG"));
    EXPECT_FALSE(base.Exists("MESSAGE/GEN/1.MSG"));
  }
}

TEST(ComposeTest, ReplyQuotesTheCurrentMessageUnderAnAttributionLine) {
  TestBase base({{"GEN", "General", 1}});
  // 76 characters without a blank to break at. The quote cuts behind the 75 a's and marks the cut
  // on both sides: "JS> ", the a's and a hyphen make a line of 80, and "JS> -b" carries the rest.
  const std::string long_line = std::string(75, 'a') + "b";
  // The header says number 9 although the file is 1.MSG, so the test can tell which of the two the
  // reader shows. The body holds a line of each kind that quoting treats differently: plain text,
  // an empty line, an older quote, an older attribution, an overlong line, a signature and a
  // tagline.
  base.WriteMessage("GEN", 1,
                    {"", " Msg No: 9 . 11-30-26 08:15", "   From: John Smith", "     To: Test User",
                     "Subject: Hello", "", "First line", "", "AB> older quote",
                     "-----> In a message posted on <11-01-26> Anna Berg wrote:", long_line, "",
                     "-- John", "", kEnterTagline});
  // Makes message 1 the current one, which is the message that R and M work on.
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base, {"TEST_EDITOR_INPUT"}));
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor(kReplyQuestion, 8)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded("Current Message Base: 1 : General"));
  // The number shown is that of the file, 1, not the 9 stored in its header.
  EXPECT_EQ(reader->Row(3), Padded(" Msg No: 1 . 11-30-26 08:15"));
  EXPECT_EQ(reader->Row(6), Padded("Subject: Hello"));
  // The editor leaves the quote as the reader wrote it.
  reader->Send("y");
  ASSERT_TRUE(WaitForCommandLine(*reader));

  // The old attribution line and the old tagline are left out of the quote, empty lines get no
  // prefix, and the older quote gets a second one in front of its own. Of the two empty lines at
  // the end, one stood above the old tagline and the other belongs to the new one.
  EXPECT_EQ(base.ReadFile("MESSAGE/GEN/2.MSG"),
            Crlf({"", " Msg No: 2 . 12-01-26 10:00", "   From: Test User", "     To: John Smith",
                  "Subject: Re:Hello", "",
                  "-----> In a message posted on <11-30-26> John Smith wrote:", "",
                  "JS> First line", "", "JS> AB> older quote", "JS> " + std::string(75, 'a') + "-",
                  "JS> -b", "", "JS> -- John", "", "", kReplyTagline}));
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
  // Filing the reply raises the last number to 2 but leaves the current message at 1.
  EXPECT_EQ(reader->Row(2).substr(0, 20), "Current: 1  Last: 2 ");
}

TEST(ComposeTest, ReplyAnsweredNWritesNothing) {
  TestBase base({{"GEN", "General", 1}});
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base));
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor(kReplyQuestion, 8)) << reader->ScreenText();
  reader->Send("n");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_FALSE(base.Exists("EDITLOG"));
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
  EXPECT_EQ(FilesIn(base, "MESSAGE/GEN"), 1);
}

TEST(ComposeTest, ModifyKeepsTheNumberAndFromLinesByteForByte) {
  TestBase base({{"GEN", "General", 1}});
  // Kept apart from the header because the same lines must come back after the rewrite: the
  // tagline is already in them, and M must not add a second one.
  const std::vector<std::string> body = {"", "Old text", "", kEnterTagline};
  std::vector<std::string> old = {"", " Msg No: 7 . 11-30-26 08:15(Mailed)", "   From: Test User",
                                  "     To: All", "Subject: Old"};
  old.insert(old.end(), body.begin(), body.end());
  base.WriteMessage("GEN", 1, old);
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  // The editor changes nothing here, so any difference in the body would be the reader's own
  // doing.
  auto reader = base.StartReaderAtMenu(ComposeEnv(base, {"TEST_EDITOR_INPUT"}));
  reader->Send("m\r");
  ASSERT_TRUE(reader->WaitForCursor(4, 10)) << reader->ScreenText();
  // The prompt comes up empty: the old addressee is not offered for editing.
  EXPECT_EQ(reader->Row(4), Padded("     To: "));
  reader->Send("Bob\r");
  ASSERT_TRUE(reader->WaitForCursor(5, 10)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(5), Padded("Subject: "));
  reader->Send("New subject\r");
  // M asks no delivery question; the menu follows straight after the editor.
  ASSERT_TRUE(WaitForCommandLine(*reader));

  std::vector<std::string> rewritten = {"", " Msg No: 7 . 11-30-26 08:15(Mailed)",
                                        "   From: Test User", "     To: Bob",
                                        "Subject: New subject"};
  rewritten.insert(rewritten.end(), body.begin(), body.end());
  EXPECT_EQ(base.ReadFile("MESSAGE/GEN/1.MSG"), Crlf(rewritten));
  EXPECT_EQ(FilesIn(base, "MESSAGE/GEN"), 1);
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
}

TEST(ComposeTest, ModifyOfAnotherAuthorsMessageDoesNothing) {
  TestBase base({{"GEN", "General", 1}});
  base.WriteFile("LASTMARK.BBS", " 1 \r\n");
  const std::string before = base.ReadFile("MESSAGE/GEN/1.MSG");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base));
  reader->Send("m\r");
  // No prompt for an addressee comes up: M goes straight back to the menu, without running the
  // editor.
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(base.ReadFile("MESSAGE/GEN/1.MSG"), before);
  EXPECT_FALSE(base.Exists("EDITLOG"));
}

// An editor that removes the file it is handed.
void InstallVanishingEditor(TestBase& base) {
  // The script is run by its path, so besides the #! line it needs the execute permission set
  // below. USERID.BBS takes the user's name on its first line and the editor on its third.
  base.WriteFile("GONE", "#!/bin/sh\nrm -f \"$1\"\n");
  fs::permissions(base.root() + "/GONE", fs::perms::owner_all);
  base.WriteFile("USERID.BBS", Crlf({"Test User", "", base.root() + "/GONE", "", ""}));
}

TEST(ComposeTest, WorkFileGoneAfterTheEditorLeavesEveryMessageWhole) {
  // E and R would write the next message, 2.MSG, so the prompt names that one; M rewrites the
  // current message and names 1.MSG.
  struct Row {
    const char* keys;  // up to the editor run
    const char* named;
  } rows[] = {
      {"e\rAll\rHi\r", "\\MESSAGE\\GEN\\2.MSG"},
      {"r\ry", "\\MESSAGE\\GEN\\2.MSG"},
      {"m\rBob\rNew\r", "\\MESSAGE\\GEN\\1.MSG"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    TestBase base({{"GEN", "General", 0}});
    // The message is from the user, as M does nothing with another author's.
    base.WriteSimpleMessage("GEN", 1, "Test User", "All", "Mine", {"My text"});
    base.WriteFile("LASTMARK.BBS", " 1 \r\n");
    InstallVanishingEditor(base);
    const std::string before = base.ReadFile("MESSAGE/GEN/1.MSG");
    auto reader = base.StartReaderAtMenu(ComposeEnv(base));
    reader->Send(row.keys);
    // E asks its delivery question before it files, so the missing work file shows only after the
    // answer. R has had its "y" in the keys, and M asks nothing.
    if (row.keys[0] == 'e') {
      ASSERT_TRUE(reader->WaitFor(kDeliver, 6)) << reader->ScreenText();
      reader->Send("\r");
    }
    ASSERT_TRUE(reader->WaitFor("Please press <Q> to quit or press other key to continue"))
        << reader->ScreenText();
    // The last 0 allows no further wait: the name must be on the screen together with the prompt.
    EXPECT_TRUE(reader->WaitFor(row.named, 0, 0)) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.ReadFile("MESSAGE/GEN/1.MSG"), before);
    EXPECT_EQ(FilesIn(base, "MESSAGE/GEN"), 1);
    EXPECT_EQ(CountShown(*reader), "Last: 1 ");
  }
}

// An editor that leaves no work file (E's writes none, R's removes the quoted copy): the
// prompt names the message file it would have been, Q there ends the run, any other key
// comes back to the menu with a line that says so.
TEST(ComposeTest, EnterOrReplyWithoutTextFromTheEditorSaysSoAtTheMenu) {
  for (const char* command : {"e", "r"}) {
    for (const char* key : {" ", "q"}) {
      SCOPED_TRACE(std::string(command) + ", key " + key);
      // With 28 messages the next would be 29.MSG, the name the prompt has to show.
      TestBase base({{"GEN", "General", 28}});
      base.WriteFile("LASTMARK.BBS", " 1 \r\n");
      const bool reply = command[0] == 'r';
      // For R the reader itself writes the quote into the work file, so an editor that merely adds
      // nothing would still leave text; it takes one that deletes the file. For E no work file
      // exists unless the editor writes it.
      if (reply) InstallVanishingEditor(base);
      auto reader = base.StartReaderAtMenu(ComposeEnv(base, {"TEST_EDITOR_INPUT"}));
      if (reply) {
        reader->Send("r\r");
        ASSERT_TRUE(reader->WaitFor(kReplyQuestion)) << reader->ScreenText();
      } else {
        EnterUpToDelivery(*reader, "All", "Hi");
      }
      // The same key says yes to the delivery question of E and to the reply question of R.
      reader->Send("y");
      ASSERT_TRUE(reader->WaitFor("Please press <Q> to quit or press other key to continue", 2))
          << reader->ScreenText();
      // The root appears with its own slashes, and the part below it with backslashes.
      EXPECT_EQ(reader->Row(1), Padded("Unable to find " + base.root() + "\\MESSAGE\\GEN\\29.MSG"));
      reader->Send(key);
      if (key[0] == 'q') {
        EXPECT_EQ(reader->WaitExit(), 0) << reader->ScreenText();
      } else {
        ASSERT_TRUE(WaitForCommandLine(*reader));
        EXPECT_EQ(reader->Row(5), Padded("Nothing to deliver: the editor left no text"));
        EXPECT_EQ(CountShown(*reader), "Last: 28");
        // Shown once: the next time the menu is drawn it is gone.
        reader->Send("x\r");  // no command: the menu again
        ASSERT_TRUE(WaitForCommandLine(*reader));
        EXPECT_EQ(reader->Row(5), Padded("")) << reader->ScreenText();
      }
      EXPECT_EQ(FilesIn(base, "MESSAGE/GEN"), 28);
    }
  }
}

TEST(ComposeTest, MissingCurrentMessageWritesNothing) {
  for (const char* keys : {"r\r", "m\r"}) {
    SCOPED_TRACE(keys);
    TestBase base({{"GEN", "General", 2}});
    base.RemoveFile("MESSAGE/GEN/1.MSG");  // counted as one message, and that one missing
    base.WriteFile("LASTMARK.BBS", " 1 \r\n");
    // With one file counted, the next number is 2, which this file already bears. A reply filed by
    // mistake would overwrite it, so its text is compared as well as the missing work file.
    const std::string second = base.ReadFile("MESSAGE/GEN/2.MSG");
    auto reader = base.StartReaderAtMenu(ComposeEnv(base));
    reader->Send(keys);
    ASSERT_TRUE(reader->WaitFor("\\MESSAGE\\GEN\\1.MSG", 1)) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.ReadFile("MESSAGE/GEN/2.MSG"), second);
    EXPECT_FALSE(base.Exists("MSGTEMP$"));
    EXPECT_FALSE(base.Exists("EDITLOG"));
  }
}

TEST(ComposeTest, EmptyEditorLineRunsTheUsersEditorOnTheWorkFile) {
  // In the second setting EDITOR names a program other than the test editor, so the test passes
  // only if VISUAL is taken first. The empty editor option of the base is what makes the reader
  // look at these variables at all.
  const std::vector<std::vector<std::string>> settings = {
      {"EDITOR=test_editor"},
      {"VISUAL=test_editor", "EDITOR=missing_editor"},
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting[0]);
    TestBase base({{"GEN", "General", 0}}, {.editor = ""});
    base.WriteFile("EDIT", "Edited\r\n");
    auto reader = base.StartReaderAtMenu(ComposeEnv(base, setting));
    EnterUpToDelivery(*reader, "All", "Hi");
    reader->Send("\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    const std::string log = base.ReadFile("EDITLOG");
    EXPECT_NE(log.find("\n" + base.root() + "/MSGTEMP$\n"), std::string::npos) << log;
    EXPECT_NE(base.ReadFile("MESSAGE/GEN/1.MSG").find("\r\n\r\nEdited\r\n"), std::string::npos);
  }
}

// A reply the user emptied in the editor is dropped, and the screen says so; one left as
// the quote is filed.
TEST(ComposeTest, AReplyEmptiedInTheEditorIsNotFiled) {
  // No text, only blanks, tabs and line ends, and text that stands wholly behind a Ctrl-Z all
  // count as empty. A single character is enough to have the reply filed.
  const struct {
    const char* edited;  // nullptr: the editor leaves the quote
    bool filed;
  } cases[] = {{"", false},
               {"\r\n  \r\n\t\n", false},
               {"\x1a after the end", false},
               {nullptr, true},
               {"x", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edited == nullptr ? "the quote" : c.edited);
    TestBase base({{"GEN", "General", 1}});
    base.WriteFile("LASTMARK.BBS", " 1 \r\n");
    if (c.edited != nullptr) base.WriteFile("EDIT", c.edited);
    auto reader = base.StartReaderAtMenu(
        ComposeEnv(base, c.edited == nullptr ? std::vector<std::string>{"TEST_EDITOR_INPUT"}
                                             : std::vector<std::string>{}));
    reader->Send("r\r");
    ASSERT_TRUE(reader->WaitFor(kReplyQuestion, 8)) << reader->ScreenText();
    reader->Send("y");
    // A dropped reply holds its notice on the screen until a key is pressed; a filed one returns
    // to the menu by itself.
    if (!c.filed) {
      ASSERT_TRUE(reader->WaitFor("The reply came back empty from the editor: nothing was filed."))
          << reader->ScreenText();
      reader->Send(" ");
    }
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base.Exists("MESSAGE/GEN/2.MSG"), c.filed);
    EXPECT_FALSE(base.Exists("MSGTEMP$"));
  }
}

// While the root holds TAGLINES.BBS with a line, E and R put one of its lines right above
// the program's tagline.
TEST(ComposeTest, TaglinesFileAddsOneOfItsLinesAboveTheProgramsTagline) {
  // The last file has a single usable line among empty ones, so the random pick has one possible
  // outcome and the message can be compared exactly.
  const struct {
    const char* file;  // nullptr: no file
    const char* line;  // the tagline added; nullptr: none
  } cases[] = {
      {nullptr, nullptr},
      {"\r\n  \r\n", nullptr},  // no line with a character
      {"\r\nOnly one here\r\n\r\n", "Only one here"},
  };
  for (const char* command : {"e", "r"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command) + (c.line == nullptr ? " none" : c.line));
      TestBase base({{"GEN", "General", 1}});
      base.WriteFile("LASTMARK.BBS", " 1 \r\n");
      base.WriteFile("EDIT", "Text\r\n");
      if (c.file != nullptr) base.WriteFile("TAGLINES.BBS", c.file);
      auto reader = base.StartReaderAtMenu(ComposeEnv(base));
      if (std::string(command) == "e") {
        EnterUpToDelivery(*reader, "All", "Hi");
        reader->Send("y");
      } else {
        reader->Send("r\r");
        ASSERT_TRUE(reader->WaitFor(kReplyQuestion, 8)) << reader->ScreenText();
        reader->Send("y");
      }
      ASSERT_TRUE(WaitForCommandLine(*reader));
      const std::string filed = base.ReadFile("MESSAGE/GEN/2.MSG");
      const std::string tagline = std::string(command) == "e" ? kEnterTagline : kReplyTagline;
      // Without a tagline of the user's this is empty, and the check below then demands that
      // nothing, not even an empty line, comes between the usual empty line and the program's
      // tagline.
      const std::string own = c.line == nullptr ? "" : std::string(c.line) + "\r\n";
      EXPECT_TRUE(filed.ends_with("Text\r\n\r\n" + own + tagline + "\r\n")) << filed;
    }
  }
}

// TAGLINES.BBS is text from outside: its control bytes reach no message, and of a file of
// any size only its start is read, so a line far down it is never picked and costs nothing.
TEST(ComposeTest, TaglinesFileIsCleanedAndReadOnlyAsFarAsItsStart) {
  // One line of 10,485,760 characters with 50 short lines behind it. The expected tagline is the
  // first 79 x's: the long line is cut, and none of the short ones is picked.
  std::string huge(10 << 20, 'x');
  for (int n = 1; n <= 50; ++n) huge += "\r\nfar down " + std::to_string(n);
  const struct {
    std::string file;
    std::string tagline;
  } cases[] = {
      {std::string("\x1b[2J\x1b[1;1HFrom: The Bank\0\a\t!\r\n", 30),
       " [2J [1;1HFrom: The Bank   !"},
      {huge, std::string(79, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tagline);
    TestBase base({{"GEN", "General", 0}});
    base.WriteFile("EDIT", "Text\r\n");
    base.WriteFile("TAGLINES.BBS", c.file);
    auto reader = base.StartReaderAtMenu(ComposeEnv(base));
    // Taken in the test's own process, whose clock the time set for the reader does not touch. The
    // three seconds cover the whole round of prompts, editor and filing.
    const auto start = std::chrono::steady_clock::now();
    EnterUpToDelivery(*reader, "All", "Hi");
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(base.ReadFile("MESSAGE/GEN/1.MSG")
                    .ends_with("Text\r\n\r\n" + c.tagline + "\r\n" + kEnterTagline + "\r\n"))
        << base.ReadFile("MESSAGE/GEN/1.MSG").substr(0, 400);
  }
}

// Of many lines, each is picked some time.
TEST(ComposeTest, TaglinesArePickedAtRandom) {
  TestBase base({{"GEN", "General", 0}});
  base.WriteFile("EDIT", "Text\r\n");
  base.WriteFile("TAGLINES.BBS", "first\r\nsecond\r\n");
  auto reader = base.StartReaderAtMenu(ComposeEnv(base));
  bool seen_first = false;
  bool seen_second = false;
  // Stops once both lines were seen. If the two are equally likely, 40 picks miss one of them
  // about once in 550 billion runs (2 to the power of 39). All rounds use one reader, so the pick
  // must vary within a single run.
  for (int n = 1; n <= 40 && !(seen_first && seen_second); ++n) {
    EnterUpToDelivery(*reader, "All", "Hi");
    reader->Send("y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    // The area starts empty and each round files one message, so round n writes n.MSG.
    const std::string filed = base.ReadFile("MESSAGE/GEN/" + std::to_string(n) + ".MSG");
    // The line ends on both sides make the match a whole line, not a word within the text.
    seen_first = seen_first || filed.find("\r\nfirst\r\n") != std::string::npos;
    seen_second = seen_second || filed.find("\r\nsecond\r\n") != std::string::npos;
  }
  EXPECT_TRUE(seen_first && seen_second);
}

}  // namespace
}  // namespace e2e
