// Command T at the keyboard: the next message of the current one's subject without its
// "Re:" prefixes, killed ones passed over; one line at the end of the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/qwk_side.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kClosing[] = "Please press any key to continue..";
constexpr char kEndOfThread[] = "End of the thread";

TEST(ThreadTest, FollowsTheSubjectToTheEndOfTheChain) {
  TestBase base({{"GEN", "General", 0}});
  base.WriteSimpleMessage("GEN", 1, "Al", "All", "Boats");
  base.WriteSimpleMessage("GEN", 2, "Al", "All", "Trains");
  base.WriteMessage("GEN", 3,
                    {"Killed", " Msg No: 3 . 12-01-26 10:00", "   From: Al", "     To: All",
                     "Subject: Re: Boats"});
  base.WriteSimpleMessage("GEN", 4, "Bo", "Al", "RE: re:  boats");
  base.WriteSimpleMessage("GEN", 5, "Al", "All", "Boats and trains");
  auto reader = base.StartReaderAtMenu();
  reader->Send("t\r");  // no message read yet: nothing happens
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(4).starts_with("    ")) << reader->ScreenText();

  reader->Send("1\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("t\r");
  ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 4 . 12-01-26 10:00"));
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 4 ")) << reader->ScreenText();

  reader->Send("t\r");
  ASSERT_TRUE(reader->WaitFor(kEndOfThread, 4)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(2).starts_with("Current: 4 ")) << "the mark stays";
}

// The side file's key of a message, from its lines 2 to 5.
std::string SideKey(const std::vector<std::string>& lines) {
  return msgbase::QwkSideKey(lines[1], lines[2], lines[3], lines[4]);
}

std::vector<std::string> BoardMessage(int board_number, const std::string& subject) {
  return {"",
          " Msg No: " + std::to_string(board_number) + " . 12-01-26 10:00(Mailed)",
          "   From: Al",
          "     To: All",
          "Subject: " + subject,
          "",
          "text"};
}

TEST(ThreadTest, AMessageFromAPacketIsFollowedByTheOneThatAnswersIt) {
  const struct {
    bool answer_undone;  // a later side line takes message 3's answer back
    int next;
  } cases[] = {{false, 3}, {true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer_undone);
    TestBase base({{"GEN", "General", 0}});
    const std::vector<std::vector<std::string>> messages = {
        BoardMessage(101, "Question"), BoardMessage(102, "Other"),
        BoardMessage(103, "Something else entirely"), BoardMessage(104, "Re: Question")};
    std::string side;
    for (int n = 1; n <= 4; ++n) base.WriteMessage("GEN", n, messages[n - 1]);
    side += SideKey(messages[1]) + " - 0\r\n";
    side += SideKey(messages[2]) + " - 101\r\n";
    if (c.answer_undone) side += SideKey(messages[2]) + " P 0\r\n";
    base.WriteFile("MESSAGE/GEN.QWK", side);
    auto reader = base.StartReaderAtMenu();
    reader->Send("1\r");
    ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("t\r");
    ASSERT_TRUE(reader->WaitFor(kClosing)) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(1).starts_with(" Msg No: " + std::to_string(c.next) + " . "))
        << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("t\r");  // no message answers it, nor one of its subject comes later
    ASSERT_TRUE(reader->WaitFor(kEndOfThread, 4)) << reader->ScreenText();
  }
}

}  // namespace
}  // namespace e2e
