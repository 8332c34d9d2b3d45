#include <gtest/gtest.h>

#include <string>

#include "msgbase/message_file.h"
#include "reader/commands.h"
#include "tests/support/test_files.h"

namespace reader {
namespace {

// The six lines ahead of a message's text, each ended by `end`.
std::string Header(const std::string& end, const std::string& subject = "HELLO") {
  return end + " Msg No: 1 . 12-30-26 10:00(Mailed)" + end + "   From: Blue Board" + end +
         "     To: Anna Amalia" + end + "Subject: " + subject + end + end;
}

// Only the text counts, from the line after the header (however its lines end) up to a
// Ctrl-Z, and only in a board's bulletin area.
TEST(BulletinViewTest, ScreenBulletinIsTheTextOfABulletinAreaThatLeavesItsRow) {
  const struct {
    const char* folder;
    std::string file;
    bool screen;
  } cases[] = {
      {"BLUEBLT", Header("\r\n") + "\x1b[2Jart", true},
      {"BLUEBLT", Header("\r") + "\x1b[Hart", true},  // a CR alone ends a header line
      {"BLUEBLT", Header("\n") + "\x1b[Hart", true},
      {"BLUEBLT", Header("\r\n") + "\n\x1b[5Aart", true},  // the text's own first LF
      {"BLUEBLT", Header("\r\n", "\x1b[2J\x1b[H") + "plain text", false},
      {"BLUEBLT", Header("\r\n") + "plain\x1a\x1b[2J", false},  // nothing after a Ctrl-Z
      {"BLUEBLT", Header("\r\n") + "\x1b[1;31mred\x1b[K \x1b[3C\x1b[2D", false},
      {"BLUEBLT", "\r\n Msg No: 1\r\n   From: B\r\n\x1b[2J", false},  // no text at all
      {"BLUEB000", Header("\r\n") + "\x1b[2Jart", false},             // a conference's area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    const support::TestFolder root;
    root.Write("QWKMAP.BBS",
               "BOARD BLUEBBS ANNA AMALIA\r\nCONF BLUEBBS 0 BLUEB000\r\n"
               "BULLETINS BLUEBBS BLUEBLT\r\n");
    root.Write(std::string("MESSAGE/") + c.folder + "/1.MSG", c.file);
    ReaderState state;
    state.root = root.path();
    EXPECT_EQ(IsScreenBulletin(state, c.folder, msgbase::MessagePath(state.root, c.folder, 1)),
              c.screen);
  }
}

}  // namespace
}  // namespace reader
