/*
 * Checks the conference map from both ends: text lines parsed in memory and searched, and lines
 * formatted, appended to a file and loaded again. The first test needs no disk, while the second
 * works in a test folder of its own. Both look entries up through the Find functions, so the rule
 * that a later line wins is tested along with the parsing.
 */
#include "msgbase/qwk_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace msgbase {
namespace {

TEST(QwkMapTest, LaterLinesCountAndBadLinesAreNamed) {
  const QwkMap map = ParseQwkMap({
      "; the boards I call",
      "BOARD BLUEBBS ANNA AMALIA",
      "conf bluebbs 0 BLUE000",
      "CONF BLUEBBS 17 BLUE017",
      "",
      "CONF BLUEBBS 17 LOCAL",  // the user pointed it at another area
      "BOARD BLUEBBS Anna Amalia",
      "CONF BLUEBBS 99999 X",      // no conference number
      "CONF BLUEBBS 3 ..\\..\\X",  // a folder outside MESSAGE
      "CONF BLUE-BBS 3 X",         // no board id
      "AREA BLUEBBS 3 X",
  });
  ASSERT_EQ(map.problems.size(), 4u);
  EXPECT_EQ(map.problems[0], "line 8: no conference number from 0 to 65535");
  EXPECT_EQ(map.problems[3], "line 11: no BOARD, CONF or BULLETINS line");
  ASSERT_NE(FindQwkBoard(map, "bluebbs"), nullptr);
  EXPECT_EQ(FindQwkBoard(map, "BLUEBBS")->user_name, "Anna Amalia");
  ASSERT_NE(FindQwkConference(map, "BLUEBBS", 0), nullptr);
  EXPECT_EQ(FindQwkConference(map, "BLUEBBS", 0)->folder, "BLUE000");
  EXPECT_EQ(FindQwkConference(map, "BLUEBBS", 17)->folder, "LOCAL");
  EXPECT_EQ(FindQwkConference(map, "BLUEBBS", 3), nullptr);
  EXPECT_EQ(FindQwkConference(map, "REDBBS", 0), nullptr);
  // The area the conference left belongs to no board; the one it went to does.
  EXPECT_EQ(FindQwkFolder(map, "BLUE017"), nullptr);
  ASSERT_NE(FindQwkFolder(map, "local"), nullptr);
  EXPECT_EQ(FindQwkFolder(map, "local")->number, 17);

  // A board's bulletin area is no conference of it.
  const QwkMap bulletins = ParseQwkMap(
      {"BULLETINS BLUEBBS BLUEOLD", "bulletins bluebbs BLUEBLT", "BULLETINS BLUEBBS ..\\X"});
  EXPECT_EQ(bulletins.problems, std::vector<std::string>{"line 3: no folder name of MESSAGE"});
  ASSERT_NE(FindQwkBulletins(bulletins, "BlueBBS"), nullptr);
  // The second line wins over the first; the refused third one does not displace it.
  EXPECT_EQ(FindQwkBulletins(bulletins, "BLUEBBS")->folder, "BLUEBLT");
  EXPECT_EQ(FindQwkBulletins(bulletins, "REDBBS"), nullptr);
  // Bulletins are kept in a list of their own, which the conference search does not read.
  EXPECT_EQ(FindQwkFolder(bulletins, "BLUEBLT"), nullptr);
  ASSERT_NE(FindQwkBulletinsFolder(bulletins, "blueblt"), nullptr);
  EXPECT_EQ(FindQwkBulletinsFolder(bulletins, "blueblt")->board, "BLUEBBS");
  EXPECT_EQ(FindQwkBulletinsFolder(bulletins, "BLUEOLD"), nullptr);  // pointed elsewhere since
  EXPECT_EQ(FindQwkBulletinsFolder(map, "BLUE000"), nullptr);        // a conference's area
  EXPECT_EQ(QwkBulletinsLine({"BLUEBBS", "BLUEBLT"}), "BULLETINS BLUEBBS BLUEBLT");
}

TEST(QwkMapTest, AppendedLinesLoadBack) {
  support::TestFolder root;
  // No map file has been written yet, so this load covers the missing file.
  EXPECT_TRUE(LoadQwkMap(root.path()).conferences.empty());
  AppendQwkMap(root.path(),
               {QwkBoardLine({"REDBBS", "BERT"}), QwkConferenceLine({"REDBBS", 12, "REDBB012"})});
  // A second call must add behind the first one's lines and not replace them, as the exact file
  // text below shows.
  AppendQwkMap(root.path(), {QwkConferenceLine({"REDBBS", 13, "REDBB013"})});
  EXPECT_EQ(root.Read("QWKMAP.BBS"),
            "BOARD REDBBS BERT\r\nCONF REDBBS 12 REDBB012\r\nCONF REDBBS 13 REDBB013\r\n");
  const QwkMap map = LoadQwkMap(root.path());
  EXPECT_TRUE(map.problems.empty());
  EXPECT_EQ(FindQwkConference(map, "REDBBS", 13)->folder, "REDBB013");
}

}  // namespace
}  // namespace msgbase
