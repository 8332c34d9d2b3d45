#include "msgbase/personal_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/base_names.h"
#include "platform/disk.h"
#include "platform/text_file.h"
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

// The messages 1.MSG, 2.MSG, ... of a folder, one for each name they are to.
void WriteMessages(const support::TestFolder& root, const std::string& folder,
                   const std::vector<std::string>& to, int first = 1) {
  for (std::size_t k = 0; k < to.size(); ++k) {
    WriteMessage(root, folder, first + static_cast<int>(k), to[k]);
  }
}

std::uint32_t CountOf(const support::TestFolder& root, const std::string& folder) {
  std::uint32_t n = 0;
  while (root.Has("MESSAGE/" + folder + "/" + std::to_string(n + 1) + ".MSG")) ++n;
  return n;
}

std::vector<PersonalScope> Scopes(const support::TestFolder& root,
                                  const std::vector<std::string>& folders) {
  root.Write("USERID.BBS", "Anna A\r\n");
  return PersonalScopes(root.path(), "Anna A", folders);
}

std::vector<PersonalArea> IndexOn(const support::TestFolder& root) {
  return ParsePersonalIndex(platform::ReadLinesOf(PersonalIndexPath(root.path())));
}

// After a writer filed into BLUE and GEN, from the record of what it filed there: the
// entries that held the folder as it was before the run take the record's numbers with no
// message read back (the record is believed: BLUE's message 4 says Bert); any other stays
// as it was, for the reader to find stale and read (whole where its last message changed).
TEST(PersonalIndexTest, FiledMailIsAddedWhereTheEntryHeldTheFolderAsItWas) {
  const struct {
    const char* change;
    std::function<void(const support::TestFolder&)> make;
    FiledToUser blue;
    Numbers indexed;  // BLUE's entry after the writer
    Numbers reader;   // BLUE after the reader's update
  } cases[] = {
      {"new mail, some to the user",
       [](const support::TestFolder&) {},
       {"BLUE", "", 3, 5, {4}},
       {1, 3, 4},
       {1, 3, 4}},
      // A delete before the run that the index did not follow: the run began at 3 again.
      {"a renumbering",
       [](const support::TestFolder& root) {
         std::filesystem::remove(root / "MESSAGE/BLUE/3.MSG");
         WriteMessage(root, "BLUE", 3, "Bert");
       },
       {"BLUE", "", 2, 5, {5}},
       {1, 3},
       {1, 2, 5}},
      // The last message indexed rewritten in place before the run: the count is as it was.
      {"the last message changed",
       [](const support::TestFolder& root) { WriteMessage(root, "BLUE", 3, "Bert"); },
       {"BLUE", "", 3, 5, {5}},
       {1, 3},
       {1, 2, 5}},
      {"a record of numbers the run did not file",
       [](const support::TestFolder&) {},
       {"BLUE", "", 3, 5, {3, 5}},
       {1, 3},
       {1, 3, 5}},
      {"a record of other names",
       [](const support::TestFolder&) {},
       {"BLUE", "0000000000000000", 3, 5, {4}},
       {1, 3},
       {1, 3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    support::TestFolder root;
    WriteMessages(root, "BLUE", {"Anna A", "Bert", "Anna A"});
    WriteMessages(root, "GEN", {"Anna A"});
    WriteMessages(root, "LOCAL", {"Anna A"});
    const std::vector<PersonalScope> all = Scopes(root, {"BLUE", "GEN", "LOCAL"});
    UpdatePersonalIndex(root.path(), kPersonalScratch, all,
                        [&root](const std::string& folder) { return CountOf(root, folder); });
    // Message 2 is now to the user too, in place: only a reading of old messages finds it.
    WriteMessage(root, "BLUE", 2, "Anna A");
    c.make(root);
    WriteMessages(root, "BLUE", {"Bert", "Anna A"}, 4);
    WriteMessages(root, "GEN", {"Anna A"}, 2);
    WriteMessages(root, "LOCAL", {"Anna A"}, 2);  // filed too, but not in the record
    FiledToUser blue = c.blue;
    if (blue.names.empty()) blue.names = all[0].names;
    EXPECT_TRUE(AddFiledToPersonalIndex(root.path(), kPersonalScratch,
                                        {blue, {"GEN", all[1].names, 1, 2, {2}}}));
    const std::vector<PersonalArea> index = IndexOn(root);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].numbers, c.indexed);
    EXPECT_EQ(index[1].numbers, (Numbers{1, 2}));
    EXPECT_EQ(index[1].count, 2u);
    EXPECT_NE(index[1].stamp, -2) << "the stamp waited for, the entry current as it stands";
    EXPECT_EQ(index[2].numbers, (Numbers{1}));
    EXPECT_EQ(index[2].count, 1u);
    EXPECT_FALSE(root.Has(kPersonalScratch));
    std::vector<std::string> read;
    const std::vector<PersonalArea> updated =
        UpdatePersonalIndex(root.path(), kPersonalScratch, all, [&](const std::string& folder) {
          read.push_back(folder);
          return CountOf(root, folder);
        });
    EXPECT_EQ(updated[0].numbers, c.reader);
    EXPECT_EQ(updated[1].numbers, (Numbers{1, 2}));
    EXPECT_EQ(updated[2].numbers, (Numbers{1, 2}));
    EXPECT_EQ(std::count(read.begin(), read.end(), "GEN"), 0) << "GEN's entry is current";
  }
}

TEST(PersonalIndexTest, AWriterMakesNoIndexWhereThereIsNone) {
  support::TestFolder root;
  WriteMessages(root, "BLUE", {"Anna A"});
  EXPECT_FALSE(AddFiledToPersonalIndex(root.path(), kPersonalScratch,
                                       {{"BLUE", Scopes(root, {"BLUE"})[0].names, 0, 1, {1}}}));
  EXPECT_FALSE(root.Has(kPersonalIndexFile));
}

void Renumber(const support::TestFolder& root, int deleted, int count) {
  std::filesystem::remove(root / ("MESSAGE/BLUE/" + std::to_string(deleted) + ".MSG"));
  for (int n = deleted + 1; n <= count; ++n) {
    std::filesystem::rename(root / ("MESSAGE/BLUE/" + std::to_string(n) + ".MSG"),
                            root / ("MESSAGE/BLUE/" + std::to_string(n - 1) + ".MSG"));
  }
}

// The reader's D, M and K on BLUE (1 and 3 to the user of 4): the entry follows each, and is
// then what reading the folder whole gives; an entry stale before the change is left stale.
TEST(PersonalIndexTest, AnEntryFollowsTheReadersChangeToItsFolder) {
  using Kind = FolderChange::Kind;
  const struct {
    const char* change;
    Kind kind;
    std::uint32_t number;
    std::function<void(const support::TestFolder&)> make;
    bool followed;
    Numbers blue;
  } cases[] = {
      {"D of another's",
       Kind::kDeleted,
       2,
       [](const auto& root) { Renumber(root, 2, 4); },
       true,
       {1, 2}},
      {"D of the user's",
       Kind::kDeleted,
       1,
       [](const auto& root) { Renumber(root, 1, 4); },
       true,
       {2}},
      {"D of the last",
       Kind::kDeleted,
       4,
       [](const auto& root) { Renumber(root, 4, 4); },
       true,
       {1, 3}},
      {"M to the user",
       Kind::kRewritten,
       4,
       [](const auto& root) { WriteMessage(root, "BLUE", 4, "Anna A"); },
       true,
       {1, 3, 4}},
      {"M to another",
       Kind::kRewritten,
       1,
       [](const auto& root) { WriteMessage(root, "BLUE", 1, "Bert"); },
       true,
       {3}},
      {"K",
       Kind::kEmptied,
       0,
       [](const auto& root) { std::filesystem::remove_all(root / "MESSAGE/BLUE"); },
       true,
       {}},
      // Message 4 replaced before it, unseen: the entry is not trusted to follow.
      {"D after a change the index missed",
       Kind::kDeleted,
       2,
       [](const auto& root) { Renumber(root, 2, 4); },
       false,
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    support::TestFolder root;
    WriteMessages(root, "BLUE", {"Anna A", "Bert", "Anna A", "Bert"});
    const std::vector<PersonalScope> scopes = Scopes(root, {"BLUE"});
    const auto count = [&root](const std::string& folder) { return CountOf(root, folder); };
    // Past the clock's tick: the folder's stamp is taken as it stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    UpdatePersonalIndex(root.path(), kPersonalScratch, scopes, count);
    if (!c.followed) {
      WriteMessage(root, "LOCAL", 1, "Anna A");
      std::filesystem::rename(root / "MESSAGE/LOCAL/1.MSG", root / "MESSAGE/BLUE/4.MSG");
    }
    const FolderChange change{c.kind, c.number,
                              platform::ChangeStamp(AreaFolderPath(root.path(), "BLUE")), 4};
    c.make(root);
    std::filesystem::create_directories(root / "MESSAGE/BLUE");
    EXPECT_EQ(FollowFolderChange(root.path(), kPersonalScratch, scopes[0], change), c.followed);
    if (c.followed) {
      EXPECT_EQ(IndexOn(root)[0].numbers, c.blue);
      EXPECT_EQ(UpdatePersonalIndex(root.path(), kPersonalScratch, scopes, count)[0].numbers,
                c.blue);
    }
    std::filesystem::remove(root / kPersonalIndexFile);
    EXPECT_EQ(UpdatePersonalIndex(root.path(), kPersonalScratch, scopes, count)[0].numbers, c.blue);
  }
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
      {{area, "MSG 1 ", "MSG 2"}, 1, {}},
      {{area, "MSG  1"}, 1, {}},
      // Read from the file, a line longer than any the index writes is cut: its rest, a
      // good line here, is no line of the file's.
      {{std::string(256, 'x') + area, "MSG 1"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    support::TestFolder root;
    std::string file;
    for (const std::string& line : c.lines) file += line + "\r\n";
    root.Write(kPersonalIndexFile, file);
    for (const std::vector<PersonalArea>& areas :
         {ParsePersonalIndex(c.lines), ReadPersonalIndex(root.path())}) {
      ASSERT_EQ(areas.size(), c.areas);
      if (c.areas > 0) {
        EXPECT_EQ(areas[0].numbers, c.numbers);
      }
    }
  }
  const std::vector<PersonalArea> areas = ParsePersonalIndex({area, "MSG 1", "MSG 3"});
  EXPECT_EQ(ParsePersonalIndex(PersonalIndexLines(areas))[0].numbers, (Numbers{1, 3}));
}

}  // namespace
}  // namespace msgbase
