/*
 * Exercises the side file from both ends: entries are written to files under a test folder and
 * looked up again, and single lines are formatted and parsed in memory. Keys come from header
 * lines, so a change to one of those lines gives a new key, under which an entry is found only
 * after it has been carried. Entries are mostly compared through the line QwkSideLine makes of
 * them, which takes in every field at once.
 */
#include "msgbase/qwk_side.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace msgbase {
namespace {

TEST(QwkSideTest, EntriesFollowTheMessageFileNotItsNumber) {
  support::TestFolder root;
  const std::string header =
      "\r\n Msg No: 4711 . 12-24-26 23:59(Mailed)\r\n   From: Anna\r\n     To: Bert\r\n"
      "Subject: Hello\r\n\r\nbody\r\n";
  // Message 7, renumbered to 6 by a delete, is still found by its lines.
  root.Write("MESSAGE/BLUE000/6.MSG", header);
  const std::string key = QwkSideKeyOfFile(root / "MESSAGE/BLUE000/6.MSG");
  EXPECT_EQ(key, QwkSideKey(" Msg No: 4711 . 12-24-26 23:59(Mailed)", "   From: Anna",
                            "     To: Bert", "Subject: Hello"));
  // One more character in the subject must give another key.
  EXPECT_NE(key, QwkSideKey(" Msg No: 4711 . 12-24-26 23:59(Mailed)", "   From: Anna",
                            "     To: Bert", "Subject: Hello!"));
  // Two of the three lines must be passed over: the garbage, and the line for "ab", which has 6
  // characters where the form needs at least 20.
  AppendQwkSide(root.path(), "BLUE000",
                {QwkSideLine(key, {true, 4700}), "garbage line", QwkSideLine("ab", {false, 1})});
  EXPECT_TRUE(root.Has("MESSAGE/BLUE000.QWK"));  // beside the folder, not in it
  QwkSideEntry entry;
  ASSERT_TRUE(FindQwkSide(root.path(), "BLUE000", key, entry));
  EXPECT_TRUE(entry.is_private);
  EXPECT_EQ(entry.reply_to, 4700);
  AppendQwkSide(root.path(), "BLUE000", {QwkSideLine(key, {false, 12})});  // the later counts
  ASSERT_TRUE(FindQwkSide(root.path(), "BLUE000", key, entry));
  EXPECT_FALSE(entry.is_private);
  EXPECT_EQ(entry.reply_to, 12);
  // This area has no side file at all, which counts as no entry and raises nothing.
  EXPECT_FALSE(FindQwkSide(root.path(), "OTHER", key, entry));
}

TEST(QwkSideTest, CarriedEntryKeepsEveryFieldUnderTheNewKey) {
  support::TestFolder root;
  const QwkSideEntry kept{true, 4147, true, "<a@blue>", "<b@blue>"};
  const std::string key = QwkSideKey(" Msg No: 2", "   From: Anna", "     To: Bob", "Subject: Hi");
  const std::string rewritten =
      QwkSideKey(" Msg No: 2", "   From: Anna", "     To: Carl", "Subject: Hi");
  const std::string other =
      QwkSideKey(" Msg No: 3", "   From: Anna", "     To: Bob", "Subject: Hi");
  root.Write("MESSAGE/BLUE000.QWK", QwkSideLine(key, kept) + "\r\n");
  // The rows share one side file and build on each other: the first appends a line to BLUE000, and
  // the later ones must still find the entry for the first key there.
  const struct {
    const char* to_folder;
    std::string old_key;
    std::string new_key;
    bool carried;
  } cases[] = {
      {"BLUE000", key, rewritten, true},  // a rewrite in the area
      {"RED000", key, key, true},         // a copy into another area, the lines unchanged
      {"blue000", key, key, false},       // nothing changed
      {"BLUE000", other, "0123456789abcdef", false},  // no entry to keep
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to_folder) + " " + c.old_key + " to " + c.new_key);
    EXPECT_EQ(CarryQwkSide(root.path(), "BLUE000", c.old_key, c.to_folder, c.new_key), c.carried);
    if (!c.carried) continue;
    QwkSideEntry entry;
    ASSERT_TRUE(FindQwkSide(root.path(), c.to_folder, c.new_key, entry));
    EXPECT_EQ(QwkSideLine(c.new_key, entry), QwkSideLine(c.new_key, kept));
  }
  // The row with no entry to keep must not have left a line under its new key.
  QwkSideEntry none;
  EXPECT_FALSE(FindQwkSide(root.path(), "BLUE000", "0123456789abcdef", none));
}

TEST(QwkSideTest, CarriedEntrySaysWhetherTheTextIsNowUtf8) {
  support::TestFolder root;
  const QwkSideEntry kept{true, 4147, true, "<a@blue>", ""};
  const std::string key = QwkSideKey(" Msg No: 2", "   From: Anna", "     To: Bob", "Subject: Hi");
  const std::string plain =
      QwkSideKey(" Msg No: 3", "   From: Anna", "     To: Bob", "Subject: Hi");
  // What the entry must become when the text is no longer UTF-8: only that flag changes, while the
  // private mark, the reply-to number and the id stay.
  QwkSideEntry cp437 = kept;
  cp437.utf8 = false;
  // The entry made for a message that had none: public, no reply-to number, no ids.
  QwkSideEntry utf8_only;
  utf8_only.utf8 = true;
  const struct {
    const char* to_folder;
    std::string old_key;
    bool utf8;
    bool carried;
    QwkSideEntry entry;
  } cases[] = {
      {"HUB000", key, false, true, cp437},        // a copy made code page 437
      {"BLUE000", key, true, false, kept},        // nothing changed
      {"BLUE000", key, false, true, cp437},       // rewritten in code page 437
      {"BLUE000", plain, true, true, utf8_only},  // no entry, rewritten in UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to_folder) + " " + c.old_key);
    // Each row starts from the one UTF-8 entry. Otherwise a line appended by an earlier row would
    // count as the later one for the same key.
    root.Write("MESSAGE/BLUE000.QWK", QwkSideLine(key, kept) + "\r\n");
    EXPECT_EQ(CarryQwkSide(root.path(), "BLUE000", c.old_key, c.to_folder, c.old_key, c.utf8),
              c.carried);
    QwkSideEntry entry;
    // An entry is expected in every row, also where nothing was carried: there it is the one
    // already in the file.
    ASSERT_TRUE(FindQwkSide(root.path(), c.to_folder, c.old_key, entry));
    EXPECT_EQ(QwkSideLine(c.old_key, entry), QwkSideLine(c.old_key, c.entry));
  }
}

TEST(QwkSideTest, ACtrlZLeftByAnEditorHidesNoLaterLine) {
  support::TestFolder root;
  const std::string early = QwkSideLine(std::string(16, 'a'), {true, 7});
  const std::string late = QwkSideLine(std::string(16, 'b'), {false, 4147});
  // No line end follows the Ctrl-Z. Were it kept as text, it would stand in front of the appended
  // key, shift it by one place and make the line unreadable.
  root.Write("MESSAGE/BLUE000.QWK", early + "\r\n\x1a");
  AppendQwkSide(root.path(), "BLUE000", {late});
  std::vector<std::string> seen;
  ReadQwkSide(root.path(), "BLUE000", [&](const std::string& key, const QwkSideEntry& entry) {
    seen.push_back(QwkSideLine(key, entry));
  });
  // Both lines must come, in file order; a lookup of the later key alone would not show that the
  // earlier line still counts.
  EXPECT_EQ(seen, (std::vector<std::string>{early, late}));
  QwkSideEntry entry;
  ASSERT_TRUE(FindQwkSide(root.path(), "BLUE000", std::string(16, 'b'), entry));
  EXPECT_EQ(entry.reply_to, 4147);
}

TEST(QwkSideTest, LinesNotOfTheFormAreRefused) {
  const std::string key(16, 'a');
  std::string got;
  QwkSideEntry entry;
  EXPECT_TRUE(ParseQwkSideLine(key + " P 0", got, entry));
  // Each line breaks one rule. With two blanks after the key, the P stands where the second blank
  // belongs; "P " with no number is 19 characters, one too few; the id of 251 characters is one
  // over the limit.
  for (const std::string& line :
       {key + " X 0", key + " P -1", key + " P 1x", key + "  P 1", std::string(16, 'G') + " P 1",
        key + " P ", key + " P 1 U", key + " P 1 U <a@b>", key + " P 1 X - -",
        key + " P 1 U - - extra", key + " P 1 U <a\x01b> -",
        key + " P 1 - " + std::string(251, 'x') + " -"}) {
    EXPECT_FALSE(ParseQwkSideLine(line, got, entry)) << line;
  }
  // The later fields round-trip, and a line that needs none gets none.
  struct Row {
    // The entry whose id has a blank loses that id when written, so the round trip is checked on
    // the line and not on the entry.
    QwkSideEntry entry;
    const char* tail;
  } rows[] = {
      {{true, 7}, " P 7"},
      {{false, 0, true}, " - 0 U - -"},
      {{false, 12, false, "<1@blue>", "<0@blue>"}, " - 12 - <1@blue> <0@blue>"},
      {{false, 0, false, "has blank", ""}, " - 0"},
  };
  for (const Row& row : rows) {
    const std::string line = QwkSideLine(key, row.entry);
    EXPECT_EQ(line, key + row.tail);
    ASSERT_TRUE(ParseQwkSideLine(line, got, entry)) << line;
    // Formatting what was parsed must give the same line, which checks both directions together.
    EXPECT_EQ(QwkSideLine(got, entry), line);
  }
}

}  // namespace
}  // namespace msgbase
