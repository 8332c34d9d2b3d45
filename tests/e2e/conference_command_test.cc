// X in the area list at the keyboard: a board's conference marked to drop (shown so until a
// packet brings its messages again), a drop taken back, a conference of the board's last
// packet asked for by number; the commands wait in QWKCMD for the packer.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

constexpr char kDown[] = "\x1b[B";

// X on the area under the cursor and the keys that answer it (none on an area of no
// board), then the notice that comes of it.
void Command(Terminal& reader, const std::string& keys, const std::string& notice) {
  reader.Send("x");
  if (!keys.empty()) {
    ASSERT_TRUE(reader.WaitFor("BLUEBBS conference 3:", 25)) << reader.ScreenText();
    reader.Send(keys);
  }
  ASSERT_TRUE(reader.WaitFor(notice)) << reader.ScreenText();
  reader.Send(" ");
  ASSERT_TRUE(reader.WaitFor("PgUp PgDn arrows Home End: move", 24)) << reader.ScreenText();
}

TEST(ConferenceCommandTest, DropAndAddWaitInTheBoardsCommandFile) {
  TestBase base({{"GEN", "General", 1}, {"BLUEB003", "Blue Main Board", 1}});
  base.WriteFile("QWKMAP.BBS", "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 3 BLUEB003\r\n");
  base.WriteFile("QWKCMD/BLUEBBS.PKT", "TOREADER = YES\r\nCONFERENCE = 3\r\nCONFERENCE = 12\r\n");
  auto reader = base.StartReaderAtMenu();
  reader->Send("g\r");
  ASSERT_TRUE(reader->WaitFor("PgUp PgDn arrows Home End: move", 24)) << reader->ScreenText();

  Command(*reader, "", "This area files no conference of a board.");
  reader->Send(kDown);
  Command(*reader, "d", "Conference 3 of BLUEBBS is dropped with the next reply packet.");
  // The mark ends the name's column; the board and the counts stay where they were.
  EXPECT_EQ(reader->Row(4).substr(8, 39),
            std::string("Blue Main Board").append(14, ' ').append(" (dropped)"))
      << reader->ScreenText();
  EXPECT_EQ(reader->Row(4).substr(47, 9), " BLUEBBS ") << reader->ScreenText();
  EXPECT_EQ(reader->Row(3).find("(dropped)"), std::string::npos);
  Command(*reader, "a99\r", "The last packet of BLUEBBS lists no conference 99.");
  Command(*reader, "a12\r", "Conference 12 of BLUEBBS is asked for with the next reply packet.");
  EXPECT_EQ(base.ReadFile("QWKCMD/BLUEBBS.CMD"), "DROP 3\r\nADD 12\r\n");
  Command(*reader, "d", "Conference 3 stays: its drop is taken back.");
  EXPECT_EQ(base.ReadFile("QWKCMD/BLUEBBS.CMD"), "ADD 12\r\n");
  EXPECT_EQ(reader->Row(4).find("(dropped)"), std::string::npos) << reader->ScreenText();
}

}  // namespace
}  // namespace e2e
