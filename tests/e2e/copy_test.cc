// Command C at the keyboard: the prompt naming the message, the target by number or from
// the area list, and the copy as the target's next message, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kChoose[] = "Choose a message area: ";

std::string Message(const std::string& folder, int n) {
  return "MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG";
}

// Types "c" and waits for the prompt that names message `mark`, the cursor behind its colon.
void AskForTarget(Terminal& reader, int mark) {
  const std::string prompt =
      "Which area do you wish to copy message #" + std::to_string(mark) + " to? <CR> for list:";
  reader.Send("c\r");
  ASSERT_TRUE(reader.WaitFor(prompt, 3) &&
              reader.WaitForCursor(3, static_cast<int>(prompt.size()) + 1))
      << reader.ScreenText();
}

// Three areas: GEN with 3 messages, the current message 2 (stored as number 7, mailed);
// TWO empty; THREE with 1 message.
std::unique_ptr<TestBase> MakeCopyBase() {
  auto base = std::make_unique<TestBase>(
      std::vector<AreaSpec>{{"GEN", "General", 3}, {"TWO", "Second", 0}, {"THREE", "Third", 1}});
  base->WriteMessage("GEN", 2,
                     {"", " Msg No: 7 . 11-30-26 08:15(Mailed)", "   From: Bob", "     To: All",
                      "Subject: Copied", "", "a line", "", "last line"});
  base->WriteFile("LASTMARK.BBS", " 2 \r\n 0 \r\n 0 \r\n");
  return base;
}

TEST(CopyTest, PromptNamesTheAreaAndTheMessage) {
  auto base = MakeCopyBase();
  auto reader = base->StartReaderAtMenu();
  AskForTarget(*reader, 2);
  EXPECT_EQ(reader->Row(1), Padded("FromMessage Area : 1  General"));
  EXPECT_EQ(reader->Row(2), Padded(""));
  EXPECT_EQ(reader->ColourAt(1, 1), kGreen);
  EXPECT_EQ(reader->ColourAt(3, 1), kWhite);
  reader->Send("2\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));
}

TEST(CopyTest, AnswerCopiesAsTheTargetsNextMessage) {
  const struct {
    const char* what;
    bool from_list;  // the prompt answered empty, then the list's question
    const char* answer;
    const char* made;  // the new file
  } cases[] = {
      {"into an empty area", false, "2", "MESSAGE/TWO/1.MSG"},
      {"after the messages there", false, "3", "MESSAGE/THREE/2.MSG"},
      {"above the last area", false, "9", "MESSAGE/THREE/2.MSG"},
      {"into the current area", false, "1", "MESSAGE/GEN/4.MSG"},
      {"below area 1", false, "-1", "MESSAGE/GEN/4.MSG"},
      {"no number", false, "x", "MESSAGE/GEN/4.MSG"},
      {"an area from the list", true, "2", "MESSAGE/TWO/1.MSG"},
      {"an empty answer there is area 1", true, "", "MESSAGE/GEN/4.MSG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto base = MakeCopyBase();
    auto reader = base->StartReaderAtMenu();
    AskForTarget(*reader, 2);
    if (c.from_list) {
      reader->Send("\r");
      ASSERT_TRUE(reader->WaitFor(kChoose, 7)) << reader->ScreenText();
      EXPECT_EQ(reader->Row(4), Padded("1 General"));
      EXPECT_EQ(reader->Row(6), Padded("3 Third"));
    }
    reader->Send(std::string(c.answer) + "\r");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_EQ(base->ReadFile(c.made), base->ReadFile(Message("GEN", 2)));
    // The count shown is not taken again, also when the copy went into the current area.
    EXPECT_TRUE(reader->Row(2).starts_with("Current: 2  Last: 3 ")) << reader->ScreenText();
  }
}

TEST(CopyTest, NoCurrentMessageDoesNothing) {
  TestBase base({{"GEN", "General", 3}, {"TWO", "Second", 0}});
  auto reader = base.StartReaderAtMenu();
  reader->Send("c\r");
  ASSERT_TRUE(WaitForCommandLine(*reader));  // a prompt would take the marker as its answer
  EXPECT_FALSE(base.Exists(Message("GEN", 4)));
  EXPECT_FALSE(base.Exists(Message("TWO", 1)));
}

// Going on past a source that is not there ends the copy before it asks for a target.
TEST(CopyTest, MissingSourceIsNamedAndNothingIsCreated) {
  auto base = MakeCopyBase();
  auto reader = base->StartReaderAtMenu();
  base->RemoveFile(Message("GEN", 2));
  reader->Send("c\r");
  const std::string missing = base->root() + "\\MESSAGE\\GEN\\2.MSG";
  ASSERT_TRUE(reader->WaitFor("Unable to find " + missing, 1)) << reader->ScreenText();
  reader->Send("x");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_FALSE(base->Exists(Message("GEN", 4)));
  EXPECT_FALSE(base->Exists(Message("GEN", 2)));
  EXPECT_FALSE(base->Exists(Message("TWO", 1)));
}

}  // namespace
}  // namespace e2e
