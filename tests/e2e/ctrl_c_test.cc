// Ctrl-C at the keyboard: at any key wait it acts as Q, so the marks are written and the
// packer is offered after mail was written.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kPackQuestion[] = "Do you wish to pack your mails?";

TEST(CtrlCTest, ActsAsQuitAtEveryKeyWait) {
  const struct {
    const char* where;
    const char* marks_before;
    const char* keys;   // up to the key wait
    const char* waits;  // what the wait shows
    const char* marks;  // written at the end
    bool asks;          // the pack question
  } cases[] = {
      {"the command line", " 3 \r\n", "", "[ ?,A,E", " 3 \r\n", false},
      {"the command line, half typed", " 2 \r\n", "x", "] x", " 2 \r\n", false},
      {"a message's closing prompt", " 0 \r\n", "3\r", "Please press any key to continue..",
       " 3 \r\n", false},
      {"the More prompt", " 0 \r\n", "5\r", "More [Y/n]?", " 5 \r\n", false},
      {"the reply question", " 2 \r\n", "r\r", "Reply to this message [Y/n]?", " 2 \r\n", true},
      {"the addressee of a new message", " 0 \r\n", "e\r", "     To:", " 0 \r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TestBase base({{"GEN", "General", 5}});
    std::string long_body =
        "\r\n Msg No: 5 . 12-01-26 10:00\r\n   From: Al\r\n     To: All\r\n"
        "Subject: Long\r\n\r\n";
    for (int k = 0; k < 40; ++k) long_body += "line " + std::to_string(k) + "\r\n";
    base.WriteFile("MESSAGE/GEN/5.MSG", long_body);
    base.InstallPacker();
    base.WriteFile("LASTMARK.BBS", c.marks_before);
    auto reader = base.StartReaderAtMenu();
    reader->Send(c.keys);
    ASSERT_TRUE(reader->WaitFor(c.waits)) << reader->ScreenText();
    reader->Settle();
    reader->Send("\x03");
    if (c.asks) {
      ASSERT_TRUE(reader->WaitFor(kPackQuestion)) << reader->ScreenText();
      reader->Send("y");
    }
    EXPECT_EQ(reader->WaitExit(), 0) << reader->ScreenText();
    EXPECT_EQ(base.ReadFile("LASTMARK.BBS"), c.marks);
    EXPECT_EQ(base.ReadFile("PACKLOG"), c.asks ? "packed\r\n" : "");
    EXPECT_EQ(base.ReadFile("MESSAGE/GEN/6.MSG"), "") << "nothing half-composed is filed";
  }
}

}  // namespace
}  // namespace e2e
