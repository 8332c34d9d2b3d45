/*
 * Writes an area directory and a marks file into a test folder, loads them with LoadAreaTable and
 * checks which mark each area received. The files are numbered by line, so a mark on the wrong
 * area shows as a wrong number. The cases cover the table's limit, too few marks and an empty
 * directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text_ops.h"
#include "reader/commands.h"
#include "tests/support/test_files.h"

namespace reader {
namespace {

// `lines` lines of the text that `line` gives for k = 1, 2, ..., CR LF after each.
template <typename Line>
std::string Lines(int lines, Line line) {
  std::string text;
  for (int k = 1; k <= lines; ++k) text += line(k) + "\r\n";
  return text;
}

// Both files must be written before LoadAreaTable runs, since it reads them from state.root.
ReaderState Load(const support::TestFolder& folder, int areas, int marks) {
  folder.Write("VEXODIR.BBS", Lines(areas, [](int k) {
                 return platform::Concat("F", std::to_string(k), " Area ", std::to_string(k));
               }));
  folder.Write("LASTMARK.BBS",
               Lines(marks, [](int k) { return platform::Concat(" ", std::to_string(k), " "); }));
  ReaderState state;
  state.root = folder.path();
  LoadAreaTable(state);
  return state;
}

TEST(AreaTableTest, HoldsFiveHundredAreasEachWithItsMark) {
  struct Row {
    int lines;
    int areas;
  } rows[] = {{500, 500}, {501, 500}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    const support::TestFolder folder;
    ReaderState state = Load(folder, row.lines, row.lines);
    ASSERT_EQ(AreaCount(state), row.areas);
    EXPECT_EQ(AreaNumbered(state, row.areas).folder,
              platform::Concat("F", std::to_string(row.areas)));
    EXPECT_EQ(AreaNumbered(state, row.areas).mark, row.areas);
    EXPECT_EQ(AreaNumbered(state, row.areas + 1).folder, "");  // no area beyond the table
    EXPECT_EQ(AreaNumbered(state, 0).folder, "");
  }
}

TEST(AreaTableTest, MarksTheFileLacksAreZero) {
  const support::TestFolder folder;
  ReaderState state = Load(folder, 3, 1);
  EXPECT_EQ(AreaNumbered(state, 1).mark, 1);
  EXPECT_EQ(AreaNumbered(state, 3).mark, 0);
}

TEST(AreaTableTest, EmptyDirectoryLeavesAreaOneWithTheFirstMark) {
  const support::TestFolder folder;
  // With no area to take them, the first of the marks 1 and 2 goes to no_area, which Mark then
  // gives.
  ReaderState state = Load(folder, 0, 2);
  state.current_area = 1;
  EXPECT_EQ(AreaCount(state), 0);
  EXPECT_EQ(CurrentFolder(state), "");
  EXPECT_EQ(Mark(state), 1);
}

}  // namespace
}  // namespace reader
