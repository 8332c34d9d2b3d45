#include "msgbase/personal_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/base_names.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Numbers = std::vector<std::uint32_t>;

void WriteMessage(const support::TestFolder& root, const std::string& folder, int n,
                  const std::string& to) {
  root.Write("MESSAGE/" + folder + "/" + std::to_string(n) + ".MSG",
             "\r\n Msg No: " + std::to_string(n) + " . 12-01-26 10:00\r\n   From: Bob\r\n" +
                 "     To: " + to + "\r\nSubject: Hello\r\n\r\nText\r\n");
}

// The index of areas BLUE (a board's, where "ANNA" in any case is the user's too) and GEN,
// with a count of the files 1.MSG, 2.MSG, ... there are; `read` collects the folders whose
// count was asked for, which are the ones read again.
std::vector<PersonalArea> Update(const support::TestFolder& root,
                                 std::vector<std::string>* read = nullptr,
                                 const std::string& board_name = "ANNA") {
  const std::vector<PersonalScope> scopes = {
      {"BLUE", PersonalNames("Anna A", board_name),
       [board_name](std::string_view to) {
         std::string upper(to);
         for (char& c : upper) c = static_cast<char>(std::toupper(c));
         return to == "Anna A" || upper == board_name;
       }},
      {"GEN", PersonalNames("Anna A", ""), [](std::string_view to) { return to == "Anna A"; }}};
  return UpdatePersonalIndex(
      root.path(), kPersonalScratch, scopes, [&root, read](const std::string& folder) {
        if (read != nullptr) read->push_back(folder);
        std::uint32_t n = 0;
        while (root.Has("MESSAGE/" + folder + "/" + std::to_string(n + 1) + ".MSG")) {
          ++n;
        }
        return n;
      });
}

TEST(PersonalIndexTest, FindsTheUsersMessagesByEveryNameThatIsTheirsThere) {
  support::TestFolder root;
  for (const char* folder : {"BLUE", "GEN"}) {
    WriteMessage(root, folder, 1, "Anna A");
    WriteMessage(root, folder, 2, "anna");  // the board's name, in other capitals
    WriteMessage(root, folder, 3, "Bert");
    WriteMessage(root, folder, 4, "anna a");  // the profile's name only exactly
  }
  const std::vector<PersonalArea> index = Update(root);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].numbers, (Numbers{1, 2}));
  EXPECT_EQ(index[1].numbers, (Numbers{1}));
  EXPECT_TRUE(root.Has(kPersonalIndexFile));
  EXPECT_FALSE(root.Has(kPersonalScratch));
}

// Each change that follows the first look, and which areas it has read again.
TEST(PersonalIndexTest, ReadsAgainOnlyTheFoldersThatChangedAndFollowsRenumbering) {
  const struct {
    const char* change;
    std::function<void(const support::TestFolder&)> make;
    Numbers blue;
    std::vector<std::string> read;
  } cases[] = {
      {"nothing", [](const support::TestFolder&) {}, {1, 3}, {}},
      {"new mail to the user",
       [](const support::TestFolder& root) { WriteMessage(root, "BLUE", 4, "ANNA"); },
       {1, 3, 4},
       {"BLUE"}},
      // D: message 2 deleted, 3 renumbered to 2.
      {"a delete",
       [](const support::TestFolder& root) {
         std::filesystem::remove(root / "MESSAGE/BLUE/2.MSG");
         std::filesystem::rename(root / "MESSAGE/BLUE/3.MSG", root / "MESSAGE/BLUE/2.MSG");
       },
       {1, 2},
       {"BLUE"}},
      // The last one deleted and another written in its place: the count is as it was.
      {"a delete and a new message",
       [](const support::TestFolder& root) {
         std::filesystem::remove(root / "MESSAGE/BLUE/3.MSG");
         WriteMessage(root, "BLUE", 3, "Bert");
       },
       {1},
       {"BLUE"}},
      {"an index that is no index",
       [](const support::TestFolder& root) {
         root.Write(kPersonalIndexFile, "AREA BLUE x\r\nMSG 2\r\n\x1a");
       },
       {1, 3},
       {"BLUE", "GEN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    support::TestFolder root;
    WriteMessage(root, "BLUE", 1, "Anna A");
    WriteMessage(root, "BLUE", 2, "Bert");
    WriteMessage(root, "BLUE", 3, "ANNA");
    WriteMessage(root, "GEN", 1, "Anna A");
    // Past the clock's tick: the folders' stamps are taken as they stand.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Update(root);
    c.make(root);
    std::vector<std::string> read;
    const std::vector<PersonalArea> index = Update(root, &read);
    EXPECT_EQ(index[0].numbers, c.blue);
    EXPECT_EQ(index[1].numbers, (Numbers{1}));
    EXPECT_EQ(read, c.read);
  }
}

TEST(PersonalIndexTest, AnotherBoardNameReadsTheAreaAgain) {
  support::TestFolder root;
  WriteMessage(root, "BLUE", 1, "ANNA");
  WriteMessage(root, "BLUE", 2, "AMALIA");
  EXPECT_EQ(Update(root)[0].numbers, (Numbers{1}));
  std::vector<std::string> read;
  EXPECT_EQ(Update(root, &read, "AMALIA")[0].numbers, (Numbers{2}));
  EXPECT_EQ(read, (std::vector<std::string>{"BLUE"}));
}

TEST(PersonalIndexTest, LinesThatCannotBeUsedArePassedOver) {
  const std::string hash(16, 'a');
  const std::string area = "AREA BLUE 5 3 " + hash + " " + hash;
  const struct {
    std::vector<std::string> lines;
    std::size_t areas;
    Numbers numbers;  // of the first area
  } cases[] = {
      {{area, "MSG 1", "MSG 3"}, 1, {1, 3}},
      {{area, "MSG 4"}, 1, {}},            // past the count
      {{area, "MSG 2", "MSG 1"}, 1, {2}},  // out of order
      {{area, "MSG 0", "MSG 2"}, 1, {}},   // a bad line ends the area's messages
      {{"MSG 1", area, "MSG 2"}, 1, {2}},  // before any area
      {{"AREA ..\\X 5 3 " + hash + " " + hash, "MSG 1"}, 0, {}},
      {{"AREA BLUE 5 3 " + hash + " " + hash.substr(1), "MSG 1"}, 0, {}},
      {{"AREA BLUE 5 -3 " + hash + " " + hash}, 0, {}},
      {{area + " ", "MSG 1"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front());
    const std::vector<PersonalArea> areas = ParsePersonalIndex(c.lines);
    ASSERT_EQ(areas.size(), c.areas);
    if (c.areas > 0) {
      EXPECT_EQ(areas[0].numbers, c.numbers);
    }
  }
  const std::vector<PersonalArea> areas = ParsePersonalIndex({area, "MSG 1", "MSG 3"});
  EXPECT_EQ(ParsePersonalIndex(PersonalIndexLines(areas))[0].numbers, (Numbers{1, 3}));
}

}  // namespace
}  // namespace msgbase
