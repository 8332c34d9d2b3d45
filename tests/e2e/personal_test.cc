// Command I at the keyboard: the messages to the user in every area, the unread first; in a
// board's areas the board's spelling of the name, in any case, is the user's too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"
#include "tests/support/mail.h"

namespace e2e {
namespace {

constexpr char kKeys[] = "PgUp PgDn arrows Home End: move  Enter: read  Esc: back";

void Write(TestBase& base, const std::string& folder, int n, const std::string& to,
           const std::string& subject) {
  base.WriteMessage(
      folder, n,
      {"", " Msg No: " + std::to_string(n) + " . 12-0" + std::to_string(n) + "-26 10:00",
       "   From: Bob", "     To: " + to, "Subject: " + subject, "", "Text"});
}

// Area 1 files BLUEBBS's conference 2, whose user is "ANNA AMALIA"; area 2 is the hub's.
// The last-read mark of each stands on message 1.
void MakeBase(TestBase& base) {
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 2 BLUEB002\r\n");
  Write(base, "BLUEB002", 1, "anna amalia", "Board read");
  Write(base, "BLUEB002", 2, "Bob", "Not mine");
  Write(base, "LOCAL", 1, "Anna Amalia", "Hub read");
  Write(base, "LOCAL", 2, "ANNA AMALIA", "Hub other case");  // the hub's: exactly only
  Write(base, "LOCAL", 3, "Anna Amalia", "Hub unread");
  base.WriteFile("LASTMARK.BBS", " 1 \r\n 1 \r\n");
}

std::string Row(bool unread, int area, const std::string& subject, const std::string& date) {
  std::string from = "Bob";
  from.resize(23, ' ');
  std::string fitted = subject;
  fitted.resize(40, ' ');
  return Padded(std::string(unread ? "*" : " ")
                    .append("   ")
                    .append(std::to_string(area))
                    .append("  ")
                    .append(from)
                    .append(fitted)
                    .append(date));
}

TEST(PersonalTest, ListsTheUsersMessagesUnreadFirstAndEnterReadsOne) {
  TestBase base({{"BLUEB002", "BLUEBBS Chat", 0}, {"LOCAL", "Local", 0}}, {.user = "Anna Amalia"});
  MakeBase(base);
  auto reader = base.StartReaderAtMenu();
  reader->Send("i\r");
  ASSERT_TRUE(reader->WaitFor(kKeys, 24)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded("Mail to Anna Amalia: 3 messages, 1 unread"));
  EXPECT_EQ(reader->Row(3), Row(true, 2, "Hub unread", "12-03-26"));
  EXPECT_EQ(reader->Row(4), Row(false, 1, "Board read", "12-01-26"));
  EXPECT_EQ(reader->Row(5), Row(false, 2, "Hub read", "12-01-26"));
  EXPECT_EQ(reader->Row(6), Padded(""));

  // Enter reads the message under the cursor in its area.
  reader->Send(std::string("\x1b[B") + "\r");
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue..")) << reader->ScreenText();
  EXPECT_EQ(reader->Row(1), Padded(" Msg No: 1 . 12-01-26 10:00"));
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor(kKeys, 24)) << reader->ScreenText();
  reader->Send("\x1b");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  EXPECT_TRUE(reader->Row(1).starts_with("Current Message Base: 1 :")) << reader->ScreenText();

  // Mail that came since is in the list the next time.
  Write(base, "BLUEB002", 3, "ANNA Amalia", "Board new");
  reader->Send("i\r");
  ASSERT_TRUE(reader->WaitFor("4 messages, 2 unread", 1)) << reader->ScreenText();
  EXPECT_EQ(reader->Row(3), Row(true, 1, "Board new", "12-03-26"));
  EXPECT_EQ(reader->Row(4), Row(true, 2, "Hub unread", "12-03-26"));
  reader->Send("q");
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("q\r");
  EXPECT_EQ(reader->WaitExit(), 0);
}

// q leaves the list, and Q the reader.
void LeaveListAndQuit(Terminal& reader) {
  reader.Send("q");
  ASSERT_TRUE(WaitForCommandLine(reader));
  reader.Send("q\r");
  EXPECT_EQ(reader.WaitExit(), 0);
}

// I opened once on a base with no mail to Hugo Sand, which makes the index, and the reader
// left.
void MakeEmptyIndex(TestBase& base) {
  auto first = base.StartReaderAtMenu();
  first->Send("i\r");
  ASSERT_TRUE(first->WaitFor("Mail to Hugo Sand: 0 messages, 0 unread", 1)) << first->ScreenText();
  LeaveListAndQuit(*first);
}

// The distributor adds what it filed to the index the reader made, and I lists it.
TEST(PersonalTest, MailTheDistributorFiledIsInTheIndexAndTheList) {
  TestBase base({{"GEN", "General", 2}, {"ROVIK", "Rovik Users", 0}}, {.user = "Hugo Sand"});
  ASSERT_NO_FATAL_FAILURE(MakeEmptyIndex(base));
  ASSERT_TRUE(base.Exists("PERSONAL.IDX"));

  const std::string demo_bag =
      std::string(ROVIK_SOURCE_DIR) + "/scripts/demo-bag " + base.root() + "/INBOUND";
  ASSERT_EQ(std::system(demo_bag.c_str()), 0);
  base.InstallDistributor();
  auto reader = base.StartReader();
  ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23)) << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(reader->WaitFor("Total Messages:  4 ", 5)) << reader->ScreenText();
  // Message 4 of GEN, Anna Berg's answer, is to the user: the distributor indexed it.
  EXPECT_NE(base.ReadFile("PERSONAL.IDX").find("\r\nMSG 4\r\n"), std::string::npos)
      << base.ReadFile("PERSONAL.IDX");
  reader->Send("i\r");
  ASSERT_TRUE(reader->WaitFor("Mail to Hugo Sand: 1 messages, 1 unread", 1))
      << reader->ScreenText();
  EXPECT_TRUE(reader->Row(3).starts_with("*   1  Anna Berg              Re: Spring meeting"))
      << reader->ScreenText();
  LeaveListAndQuit(*reader);
}

// A run of more messages into one area than a run could read back: the distributor notes
// which are to the user as it files them, and the index it leaves is current, so that I
// reads no message but the rows it shows. Message 3, rewritten in place to the user behind
// the index's back (the folder's stamp stays), is not in the list: no header was read. A
// base the run found empty gets its first index so; one with mail before has I read it.
TEST(PersonalTest, ALargeRunLeavesTheIndexCurrentForTheList) {
  constexpr int kFiled = 1500;
  const struct {
    const char* base;
    bool indexed;  // the reader made the index before the run
    int before;    // messages the area held before it
    bool index_after;
    const char* listed;
  } cases[] = {
      {"an index the reader made", true, 0, true, "Mail to Hugo Sand: 5 messages, 5 unread"},
      {"a new base", false, 0, true, "Mail to Hugo Sand: 5 messages, 5 unread"},
      {"mail before, no index", false, 1, false, "Mail to Hugo Sand: 6 messages, 6 unread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    TestBase base({{"GEN", "General", c.before}}, {.user = "Hugo Sand"});
    if (c.indexed) {
      ASSERT_NO_FATAL_FAILURE(MakeEmptyIndex(base));
    }
    std::vector<std::string> bag = {"   Area: General", ""};
    std::string expected_lines;
    for (int n = 1; n <= kFiled; ++n) {
      // Every 300th to the user; the hub's name counts only as the profile spells it.
      const std::string to = n % 300 == 1 ? "Hugo Sand" : n % 300 == 2 ? "HUGO SAND" : "All";
      if (to == "Hugo Sand") expected_lines += "MSG " + std::to_string(n + c.before) + "\r\n";
      bag.insert(bag.end(), {" Msg No: " + std::to_string(n) + " . 12-01-26 10:00", "   From: Bob",
                             "     To: " + to, "Subject: Number " + std::to_string(n), "", "Text",
                             support::kEndText});
    }
    base.WriteFile("INBOUND/.BIG.TXT", support::BagText(bag));
    const std::string zip = "cd " + base.root() + "/INBOUND && zip -q BIG.ZIP .BIG.TXT";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    base.RemoveFile("INBOUND/.BIG.TXT");
    base.InstallDistributor();
    auto reader = base.StartReader();
    ASSERT_TRUE(reader->WaitFor("Please press any key to continue", 23, 20000))
        << reader->ScreenText();
    reader->Send(" ");
    ASSERT_TRUE(reader->WaitFor("Total Messages:  1500", 22)) << reader->ScreenText();
    const std::string index = base.ReadFile("PERSONAL.IDX");
    ASSERT_EQ(base.Exists("PERSONAL.IDX"), c.index_after) << index;
    if (c.index_after) {
      EXPECT_NE(index.find(" 1500 "), std::string::npos) << index;
      EXPECT_NE(index.find("\r\n" + expected_lines), std::string::npos) << index;
      EXPECT_EQ(index.find(" -2 "), std::string::npos) << "a stamp kept: " << index;
    }

    Write(base, "GEN", 3, "Hugo Sand", "Rewritten in place");
    reader->Send("i\r");
    ASSERT_TRUE(reader->WaitFor(c.listed, 1)) << reader->ScreenText();
    if (c.index_after) {
      EXPECT_TRUE(reader->Row(7).starts_with("*   1  Bob                    Number 1201 "))
          << reader->ScreenText();
    }
    LeaveListAndQuit(*reader);
  }
}

}  // namespace
}  // namespace e2e
