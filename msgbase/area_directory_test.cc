/*
 * Checks how a directory line is split into folder and name under three rules, and how many lines
 * a set of rules takes. The line tests call the split functions directly on tables of inputs. The
 * file tests write a VEXODIR.BBS into a test folder, read it back through ReadDirectory and
 * compare the areas.
 */
#include "msgbase/area_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_ops.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

TEST(AreaLineTest, ReaderDistributorAndPackerSplitDifferently) {
  // Only a blank splits, so a tab stays in the folder. For "  GEN General" the reader finds its
  // blank at position 1 and takes 0 characters as folder, then trims the rest to "GEN General";
  // the distributor trims first and finds the blank at 4.
  struct Row {
    const char* line;
    const char* reader_folder;
    const char* reader_name;
    const char* distributor_folder;
    const char* distributor_name;
    const char* packer_folder;
    const char* packer_name;
  } rows[] = {
      {"GEN General chat", "GEN", "General chat", "GEN", "General chat", "GEN", "General chat"},
      {"GEN    General  ", "GEN", "General", "GEN", "General", "GEN", "General"},
      {"  GEN General", "", "GEN General", "GEN", "General", "", "GEN General"},
      {"GEN\tX General", "GEN\tX", "General", "GEN\tX", "General", "GEN\tX", "General"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const AreaLine reader = SplitAreaLineReader(row.line);
    EXPECT_EQ(reader.folder, row.reader_folder);
    EXPECT_EQ(reader.name, row.reader_name);
    const AreaLine distributor = SplitAreaLineDistributor(row.line);
    EXPECT_EQ(distributor.folder, row.distributor_folder);
    EXPECT_EQ(distributor.name, row.distributor_name);
    const AreaLine packer = SplitAreaLinePacker(row.line);
    EXPECT_EQ(packer.folder, row.packer_folder);
    EXPECT_EQ(packer.name, row.packer_name);
  }
}

TEST(AreaLineTest, LineWithoutBlankIsIllegalFunctionCall) {
  struct Row {
    const char* line;
    bool reader_fails;
  } rows[] = {{"GEN", true}, {"", true}, {"GEN ", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // For "GEN " the reader's blank is at 4, so the count is 3 and no error comes; for "GEN" it is
    // 0, and the count of -1 raises error 5.
    EXPECT_EQ(support::ErrorsOf([&] { SplitAreaLineReader(row.line); }),
              row.reader_fails ? std::vector<int>{5} : std::vector<int>{});
    // "GEN " keeps no blank once trimmed
    EXPECT_EQ(support::ErrorsOf([&] { SplitAreaLineDistributor(row.line); }), std::vector<int>{5});
  }
  EXPECT_EQ(SplitAreaLineReader("GEN ").folder, "GEN");
  EXPECT_EQ(SplitAreaLineReader("GEN ").name, "");
  // The packer raises nothing: the line names no area, which it reports itself.
  for (const char* line : {"GEN", "", "GEN "}) {
    SCOPED_TRACE(line);
    AreaLine packer;
    EXPECT_EQ(support::ErrorsOf([&] { packer = SplitAreaLinePacker(line); }), std::vector<int>{});
    EXPECT_EQ(packer.folder, platform::Trim(line));
    EXPECT_EQ(packer.name, "");
  }
}

// A directory of `lines` areas: "F<k> Area <k>" on line k, CR LF after each.
std::string Directory(int lines) {
  std::string text;
  for (int k = 1; k <= lines; ++k) {
    text += platform::Concat("F", std::to_string(k), " Area ", std::to_string(k), "\r\n");
  }
  return text;
}

// ReadAreas neither opens nor closes the channel, so both are done here.
std::vector<Area> ReadDirectory(const support::TestFolder& folder, const AreaRules& rules) {
  platform::TextChannel file;
  file.OpenInput(AreaDirectoryPath(folder.path()));
  std::vector<Area> areas = ReadAreas(file, rules);
  file.Close();
  return areas;
}

// The rows sit at each limit and one line past it, where the extra line must be left unread
// without an error.
TEST(ReadAreasTest, EachProgramReadsUpToItsLimit) {
  struct Row {
    const char* program;
    AreaRules rules;
    int lines;
    int areas;
  } rows[] = {
      {"reader", kReaderAreas, 0, 0},
      {"reader", kReaderAreas, 500, 500},
      {"reader", kReaderAreas, 501, 500},
      {"distributor", kDistributorAreas, 201, 201},
      {"distributor", kDistributorAreas, 202, 201},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + ", " + std::to_string(row.lines) + " lines");
    const support::TestFolder folder;
    folder.Write("VEXODIR.BBS", Directory(row.lines));
    const std::vector<Area> areas = ReadDirectory(folder, row.rules);
    ASSERT_EQ(static_cast<int>(areas.size()), row.areas);
    // front() and back() need at least one area, and the row of 0 lines gives none.
    if (areas.empty()) continue;
    EXPECT_EQ(areas.front().folder, "F1");
    // With 501 lines the reader's last area is F500: the first lines are kept and the surplus
    // dropped at the end.
    EXPECT_EQ(areas.back().folder, "F" + std::to_string(row.areas));
    EXPECT_EQ(areas.back().name, "Area " + std::to_string(row.areas));
    // ReadAreas fills only folder and name, so the mark keeps its default.
    EXPECT_EQ(areas.back().mark, 0);
  }
}

TEST(ReadAreasTest, EachProgramSplitsByItsOwnRule) {
  const support::TestFolder folder;
  folder.Write("VEXODIR.BBS", "  GEN General\r\n");
  EXPECT_EQ(ReadDirectory(folder, kReaderAreas).front().folder, "");
  EXPECT_EQ(ReadDirectory(folder, kDistributorAreas).front().folder, "GEN");
}

}  // namespace
}  // namespace msgbase
