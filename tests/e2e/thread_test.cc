// Command T at the keyboard: the next message of the current one's subject without its
// "Re:" prefixes, killed ones passed over; one line at the end of the chain.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace e2e
