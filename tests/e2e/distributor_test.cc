// The distributor at the reader's start: the mail bag of the inbound folder is filed before
// the first command, and the key that closes its prompt is the reader's first key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

// Under a folder whose name holds a blank as elsewhere.
TEST(DistributorTest, MailFiledAtStartIsReadByTheFirstEnter) {
  for (const std::string under : {"", "blank test"}) {
    SCOPED_TRACE(under);
    TestBase base({{"GEN", "General", 2}, {"ROVIK", "Rovik Users", 0}, {"LOCAL", "Local Talk", 0}},
                  {}, under);
    base.WriteFile("LASTMARK.BBS", " 2 \r\n 0 \r\n 0 \r\n");
    base.InstallDistributor();
    const std::string demo_bag =
        std::string(ROVIK_SOURCE_DIR) + "/scripts/demo-bag '" + base.root() + "/INBOUND'";
    ASSERT_EQ(std::system(demo_bag.c_str()), 0);

    std::unique_ptr<Terminal> terminal = base.StartReader();
    ASSERT_TRUE(terminal->WaitFor("Please press any key to continue", 23))
        << terminal->ScreenText();
    terminal->Send(" ");
    ASSERT_TRUE(terminal->WaitFor("Press any key to continue", 0)) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("Message Tamsel V1.21", 1)) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("General ..", 3)) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("Rovik Users ..", 4)) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("Total Messages:  4 ", 5)) << terminal->ScreenText();
    EXPECT_TRUE(base.Exists("MESSAGE/GEN/3.MSG"));
    EXPECT_TRUE(base.Exists("MESSAGE/ROVIK/2.MSG"));
    EXPECT_FALSE(base.Exists("INBOUND/DEMO0001.ZIP"));

    // Enter closes the prompt and is the first command line of the reader: the next read,
    // which goes on after the last-read mark with the first new message.
    terminal->Send("\r");
    EXPECT_TRUE(terminal->WaitFor("Hugo Sand")) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("Spring meeting")) << terminal->ScreenText();
    EXPECT_TRUE(terminal->WaitFor("Msg No: 3 . 12-04-26 19:02(Mailed)")) << terminal->ScreenText();
  }
}

}  // namespace
}  // namespace e2e
