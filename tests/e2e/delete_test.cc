// Commands D and K at the keyboard: the question, the files renumbered or removed, and the
// mark and count in the header afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_ops.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kDeleteQuestion[] = "Are you sure you want to delete this message?";
constexpr char kKillQuestion[] = "Are you sure you want to kill all message in the area?";

std::string Marks(int mark) { return platform::Concat(" ", std::to_string(mark), " \r\n"); }

// The subjects of the area's message files 1 to `up_to`, "-" for a file that is not there:
// the simple messages of the test base are told apart by their subject "Message n".
std::string Subjects(const TestBase& base, const std::string& folder, int up_to) {
  std::string subjects;
  for (int n = 1; n <= up_to; ++n) {
    const std::string text = base.ReadFile("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG");
    const std::size_t at = text.find("Subject: Message ");
    subjects += at == std::string::npos ? "-" : text.substr(at + 17, text.find('\r', at) - at - 17);
    subjects += " ";
  }
  return subjects;
}

// Types the command, waits for its question on row 4 and answers it.
void Answer(Terminal& reader, const std::string& command, const std::string& question,
            const std::string& key) {
  reader.Send(command + "\r");
  ASSERT_TRUE(reader.WaitFor(question, 4)) << reader.ScreenText();
  reader.Send(key);
}

TEST(DeleteTest, YesDeletesTheMarkedMessageAndMovesTheLaterOnesDown) {
  const struct {
    const char* what;
    int messages;
    int mark;
    const char* subjects;  // files 1 to 5 afterwards
    const char* header;
  } cases[] = {
      {"mark 3 of 5", 5, 3, "1 2 4 5 - ", "Current: 2  Last: 4 "},
      {"the last message", 5, 5, "1 2 3 4 - ", "Current: 4  Last: 4 "},
      {"the only message", 1, 1, "- - - - - ", "Current: 0  Last: 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBase base({{"GEN", "General", c.messages}});
    base.WriteFile("LASTMARK.BBS", Marks(c.mark));
    auto reader = base.StartReaderAtMenu();
    Answer(*reader, "d", kDeleteQuestion, "y");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(Subjects(base, "GEN", 5), c.subjects);
    EXPECT_TRUE(reader->Row(2).starts_with(c.header)) << reader->ScreenText();
  }
}

// The reader takes the key, echoes it and returns; the next screen comes at once.
TEST(DeleteTest, QuestionsAreGreenWithTheVerbInYellowAndOtherKeysKeepAll) {
  const struct {
    const char* command;
    const char* question;
    int end;          // the column after the question
    int verb_last;    // the last column of the verb in yellow
    int green_again;  // a column of the green rest
  } cases[] = {
      {"d", kDeleteQuestion, 46, 31, 33},
      {"k", kKillQuestion, 55, 33, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TestBase base({{"GEN", "General", 2}});
    base.WriteFile("LASTMARK.BBS", Marks(1));
    auto reader = base.StartReaderAtMenu();
    Answer(*reader, c.command, c.question, "");
    ASSERT_TRUE(reader->WaitForCursor(4, c.end)) << reader->ScreenText();
    EXPECT_EQ(reader->ColourAt(4, 1), kGreen);
    EXPECT_EQ(reader->ColourAt(4, 26), kYellow);
    EXPECT_EQ(reader->ColourAt(4, c.verb_last), kYellow);
    EXPECT_EQ(reader->ColourAt(4, c.green_again), kGreen);
    reader->Send("n");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(Subjects(base, "GEN", 2), "1 2 ");
  }
}

TEST(DeleteTest, AnythingButYLeavesTheArea) {
  for (const char* key : {"n", "\r", "x", " "}) {
    SCOPED_TRACE(std::string("key ") + (key[0] == '\r' ? "Enter" : key));
    TestBase base({{"GEN", "General", 3}});
    base.WriteFile("LASTMARK.BBS", Marks(2));
    auto reader = base.StartReaderAtMenu();
    Answer(*reader, "d", kDeleteQuestion, key);
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(Subjects(base, "GEN", 4), "1 2 3 - ");
    EXPECT_TRUE(reader->Row(2).starts_with("Current: 2  Last: 3 ")) << reader->ScreenText();
  }
}

// A Y typed with the command, before its question showed, answers nothing: the question
// waits for a key pressed after it.
TEST(DeleteTest, KeysTypedAheadDoNotAnswerTheQuestions) {
  for (const auto& [command, question] : {std::pair{"d", kDeleteQuestion}, {"k", kKillQuestion}}) {
    SCOPED_TRACE(command);
    TestBase base({{"GEN", "General", 2}});
    base.WriteFile("LASTMARK.BBS", Marks(1));
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string(command) + "\ry");
    ASSERT_TRUE(reader->WaitFor(question, 4)) << reader->ScreenText();
    reader->Settle();
    EXPECT_EQ(reader->Row(5), Padded("")) << reader->ScreenText();
    reader->Send("n");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(Subjects(base, "GEN", 2), "1 2 ");
  }
}

TEST(DeleteTest, NoCurrentMessageAsksNothing) {
  const struct {
    const char* what;
    int messages;
    int mark;
  } cases[] = {{"mark 0", 3, 0}, {"empty area", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBase base({{"GEN", "General", c.messages}});
    base.WriteFile("LASTMARK.BBS", Marks(c.mark));
    auto reader = base.StartReaderAtMenu();
    reader->Send("d\r");
    // A question would take the marker key as its answer.
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(Subjects(base, "GEN", 4), c.messages == 3 ? "1 2 3 - " : "- - - - ");
  }
}

// A file gone on the way is named by the file-not-found prompt; going on, the later renames
// still run.
TEST(DeleteTest, MissingFileOnTheWayIsNamedAndTheRestMoves) {
  TestBase base({{"GEN", "General", 5}});
  base.WriteFile("LASTMARK.BBS", Marks(2));
  auto reader = base.StartReaderAtMenu();
  base.RemoveFile("MESSAGE/GEN/3.MSG");
  Answer(*reader, "d", kDeleteQuestion, "y");
  const std::string missing = base.root() + "\\MESSAGE\\GEN\\3.MSG";
  ASSERT_TRUE(reader->WaitFor("Unable to find " + missing, 1)) << reader->ScreenText();
  reader->Send("x");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(Subjects(base, "GEN", 5), "1 - 4 5 - ");
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 1  Last: 4 ")) << reader->ScreenText();
}

TEST(KillAllTest, YesEmptiesTheFolderWhateverItHolds) {
  TestBase base({{"GEN", "General", 10}, {"TWO", "Second", 2}});
  base.WriteFile("MESSAGE/GEN/NOTES.TXT", "not a message\r\n");
  base.WriteFile("LASTMARK.BBS", Marks(7));
  auto reader = base.StartReaderAtMenu();
  Answer(*reader, "k", kKillQuestion, "y");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_EQ(Subjects(base, "GEN", 10), "- - - - - - - - - - ");
  EXPECT_FALSE(base.Exists("MESSAGE/GEN/NOTES.TXT"));
  EXPECT_EQ(Subjects(base, "TWO", 2), "1 2 ");
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 0  Last: 0 ")) << reader->ScreenText();
}

// An empty folder still gets the question; Y finds no file, and going on the area is empty.
TEST(KillAllTest, EmptyAreaAsksAndYesReportsTheMissingFiles) {
  TestBase base({{"GEN", "General", 0}});
  auto reader = base.StartReaderAtMenu();
  Answer(*reader, "k", kKillQuestion, "Y");
  const std::string pattern = base.root() + "\\MESSAGE\\GEN\\*.*";
  ASSERT_TRUE(reader->WaitFor("Unable to find " + pattern, 1)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(2), Padded("Please press <Q> to quit or press other key to continue"));
  reader->Send("x");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 0  Last: 0 ")) << reader->ScreenText();
}

}  // namespace
}  // namespace e2e
