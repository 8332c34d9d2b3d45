// Command U at the keyboard: the current area's next unread message, else the next area
// with unread mail in directory order, wrapping; one line when none is left.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kNoneLeft[] = "No unread messages in any area.";

TEST(NextUnreadTest, ReadsTheNextUnreadMessageOfTheNextAreaThatHasOne) {
  const struct {
    const char* marks;  // of the four areas: 3, 0, 2 and 1 messages
    int start;          // the area U is typed in
    int area;           // the area it reads in, 0: none left
    int message;
  } cases[] = {
      {" 3 \r\n 0 \r\n 0 \r\n 1 \r\n", 1, 3, 1},  // past the empty area
      {" 1 \r\n 0 \r\n 0 \r\n 1 \r\n", 1, 1, 2},  // the current area first
      {" 0 \r\n 0 \r\n 2 \r\n 0 \r\n", 4, 4, 1},  // the last area
      {" 2 \r\n 0 \r\n 2 \r\n 1 \r\n", 4, 1, 3},  // wraps round to area 1
      {" 3 \r\n 0 \r\n 2 \r\n 1 \r\n", 3, 0, 0},  // all read
      {" 3 \r\n 0 \r\n 9 \r\n 1 \r\n", 1, 0, 0},  // a mark past the count is all read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("start ") + std::to_string(c.start) + ", marks " + c.marks);
    TestBase base(
        {{"GEN", "General", 3}, {"EMPTY", "Empty", 0}, {"LINUX", "Linux", 2}, {"LAST", "Last", 1}});
    base.WriteFile("LASTMARK.BBS", c.marks);
    auto reader = base.StartReaderAtMenu();
    reader->Send(std::string("a").append(std::to_string(c.start)).append("\r"));
    ASSERT_TRUE(WaitForCommandLine(*reader));
    reader->Send("u\r");
    if (c.area == 0) {
      ASSERT_TRUE(reader->WaitFor(kNoneLeft, 4)) << reader->ScreenText();
      reader->Send(" ");
      ASSERT_TRUE(WaitForCommandLine(*reader));
      EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: " + std::to_string(c.start)))
          << "the area stays";
      continue;
    }
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue..")) << reader->ScreenText();
    EXPECT_TRUE(reader->Row(1).starts_with(" Msg No: " + std::to_string(c.message) + " "))
        << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: " + std::to_string(c.area)))
        << reader->ScreenText();
    EXPECT_TRUE(reader->Row(2).starts_with("Current: " + std::to_string(c.message) + " "))
        << reader->ScreenText();
  }
}

}  // namespace
}  // namespace e2e
