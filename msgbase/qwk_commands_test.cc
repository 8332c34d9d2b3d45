/*
 * Checks that command lines and packet facts are read by their rules and survive being saved and
 * loaded. Parsing is tested on lines in memory, while saving works in a test folder where the
 * file's exact bytes and its removal can be seen.
 */
#include "msgbase/qwk_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Kind = QwkCommandKind;

TEST(QwkCommandsTest, LinesReadAsOneCommandPerConference) {
  // 65536 is one more than a conference number holds and must be passed over, not wrapped to 0.
  // The comment line has a blank too, but ";" is no known word.
  const std::vector<std::string> lines = {
      "DROP 3",          "add 12", "; a comment", "DROP", "DROP x", "ADD 65536", "REMOVE 4",
      "ADD 3",  // in place of the DROP, where the DROP was
      "  dropped   7  ", "ADD -1",
  };
  const std::vector<QwkCommand> expected = {{Kind::kAdd, 3}, {Kind::kAdd, 12}, {Kind::kDropped, 7}};
  EXPECT_EQ(ParseQwkCommands(lines), expected);
  EXPECT_EQ(ParseQwkCommands(QwkCommandLines(expected)), expected);
}

TEST(QwkCommandsTest, SavedCommandsLoadBackAndNoneRemoveTheFile) {
  const support::TestFolder root;
  std::vector<QwkCommand> commands;
  SetQwkCommand(commands, {Kind::kDrop, 3});
  SetQwkCommand(commands, {Kind::kAdd, 900});
  // The board is spelled in three ways in this test, and each must lead to the one upper-case
  // file.
  SaveQwkCommands(root.path(), "bluebbs", commands);
  EXPECT_EQ(root.Read("QWKCMD/BLUEBBS.CMD"), "DROP 3\r\nADD 900\r\n");
  EXPECT_EQ(LoadQwkCommands(root.path(), "BlueBBS"), commands);
  ClearQwkCommand(commands, 3);
  ClearQwkCommand(commands, 900);
  SaveQwkCommands(root.path(), "BLUEBBS", commands);
  EXPECT_FALSE(root.Has("QWKCMD/BLUEBBS.CMD"));
  EXPECT_FALSE(root.Has("QWKCMD/BLUEBBS.$$$"));
  EXPECT_TRUE(LoadQwkCommands(root.path(), "BLUEBBS").empty());
}

TEST(QwkCommandsTest, DoorIdGivesTheControlNameAndTypes) {
  QwkPacketFacts facts;
  ReadQwkDoorId({"DOOR = Some Door", "VERSION = 3.0", "controlname=  QMAIL  ", "CONTROLTYPE = ADD",
                 "CONTROLTYPE = DROP", "CONTROLTYPE = RESET", "RECEIPT"},
                facts);
  EXPECT_EQ(facts.control_name, "QMAIL");
  EXPECT_TRUE(facts.control_add);
  EXPECT_TRUE(facts.control_drop);
  // A name no To field holds is no name to send to.
  QwkPacketFacts hostile;
  // 26 characters are one too many, and DROPALL must not count as DROP, since a type is compared
  // whole.
  ReadQwkDoorId({"CONTROLNAME = " + std::string(26, 'Q'), "CONTROLTYPE = DROPALL"}, hostile);
  // Reads into the same facts as the call before, so the comparison below covers both.
  ReadQwkDoorId({"CONTROLNAME = Q\x1b[2J"}, hostile);
  EXPECT_EQ(hostile, QwkPacketFacts());

  const support::TestFolder root;
  facts.to_reader = true;
  // Conference 0 is a number like the others and must come back too.
  facts.conferences = {0, 3, 900};
  SaveQwkPacketFacts(root.path(), "BLUEBBS", facts);
  EXPECT_EQ(LoadQwkPacketFacts(root.path(), "bluebbs"), facts);
  EXPECT_EQ(LoadQwkPacketFacts(root.path(), "REDBBS"), QwkPacketFacts());
}

}  // namespace
}  // namespace msgbase
