#include "msgbase/filed_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Names = std::vector<std::string>;

std::uint64_t KeyOfLines(const std::string& folder, const std::vector<std::string>& lines) {
  FiledKeyHash hash;
  hash.Start(folder);
  for (const std::string& line : lines) hash.AddLine(line);
  return hash.Key();
}

// A record file's bytes: the head with the count, then the keys, low byte first.
std::string RecordOf(std::uint32_t count, const std::vector<std::uint64_t>& keys) {
  std::string bytes = "FILD";
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((count >> (8 * k)) & 0xFF);
  for (const std::uint64_t key : keys) {
    for (int k = 0; k < 8; ++k) bytes += static_cast<char>((key >> (8 * k)) & 0xFF);
  }
  return bytes;
}

const std::string kMessage = "\r\n Msg No: 7 . 01-02-03 10:00(Mailed)\r\nHello\r\n";

// A base whose area GEN holds `count` messages, each of its own text.
void MakeArea(const support::TestFolder& root, int count) {
  root.Write("VEXODIR.BBS", "GEN General\r\n");
  platform::MakeDirectory(root.path() + "\\MESSAGE\\GEN");
  for (int n = 1; n <= count; ++n) {
    root.Write("MESSAGE/GEN/" + std::to_string(n) + ".MSG",
               "\r\n Msg No: " + std::to_string(n) + " . 01-02-03 10:00(Mailed)\r\nText\r\n");
  }
}

// The key is what the distributor writes from line 2 on, in that folder: a file's key is
// the key of its lines as written, whatever line 1 says, and a change of any byte, of the
// number or of the folder makes another key.
TEST(FiledRecordTest, AKeyIsTheFolderAndEveryLineFromTheNumberLineOn) {
  support::TestFolder root;
  const std::uint64_t filed = KeyOfLines("GEN", {" Msg No: 7 . 01-02-03 10:00(Mailed)", "Hello"});
  // Records on disk hold these values: a change of the key files an area's mail again.
  EXPECT_EQ(filed, 0x2a43e0ea552a4381u);
  const struct {
    const char* name;
    std::string folder;
    std::string bytes;
    bool same;
  } rows[] = {
      {"as filed", "GEN", kMessage, true},
      {"folder in lower case", "gen", kMessage, true},
      {"killed on line 1", "GEN", "Killed\r\n Msg No: 7 . 01-02-03 10:00(Mailed)\r\nHello\r\n",
       true},
      {"another number", "GEN", "\r\n Msg No: 8 . 01-02-03 10:00(Mailed)\r\nHello\r\n", false},
      {"a byte of the text", "GEN", "\r\n Msg No: 7 . 01-02-03 10:00(Mailed)\r\nHallo\r\n", false},
      {"without the marker", "GEN", "\r\n Msg No: 7 . 01-02-03 10:00\r\nHello\r\n", false},
      {"a line more", "GEN", kMessage + "\r\n", false},
      {"another folder", "LOCAL", kMessage, false},
  };
  for (const auto& row : rows) {
    root.Write("1.MSG", row.bytes);
    EXPECT_EQ(FiledKeyOfFile(row.folder, root.path() + "\\1.MSG") == filed, row.same) << row.name;
  }
}

// A record that is not there is built from the area's files, and one that is damaged is
// moved aside under a dated name and built the same way; the log names both.
TEST(FiledRecordTest, AMissingOrDamagedRecordIsBuiltFromTheAreasFiles) {
  const std::uint64_t one = KeyOfLines("GEN", {" Msg No: 1 . 01-02-03 10:00(Mailed)", "Text"});
  const struct {
    const char* name;
    const char* file;  // under FILED; "" for no record at all
    std::string bytes;
    const char* said;
  } rows[] = {
      {"none", "", "", "was not there: built from the 2 message files of the area GEN"},
      {"cut by 3 bytes", "GEN.DAT", RecordOf(2, {1, 2, 3}).substr(0, 29),
       "GEN.DAT was damaged (its size is no multiple of 8 bytes): moved aside as GEN_"},
      {"keys reordered", "GEN.DAT", RecordOf(2, {5, 3}),
       "GEN.DAT was damaged (its keys are out of order)"},
      {"a key twice", "GEN.DAT", RecordOf(2, {3, 3}), "GEN.DAT was damaged (a key is in it twice)"},
      {"garbage", "GEN.DAT", std::string(64, 'x'), "GEN.DAT was damaged (it has no head)"},
      {"empty", "GEN.DAT", "", "GEN.DAT was damaged (it has no head)"},
      {"a folder", "GEN.DAT/X", "", "GEN.DAT was damaged (it is no plain file)"},
      {"a damaged segment", "GEN.001", RecordOf(2, {9, 8}),
       "GEN.001 was damaged (its keys are out of order)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    support::TestFolder root;
    MakeArea(root, 2);
    const std::string file = row.file;
    if (file == "GEN.001") root.Write("FILED/GEN.DAT", RecordOf(0, {}));
    if (!file.empty()) root.Write("FILED/" + file, row.bytes);
    FiledRecord record;
    std::string log;
    std::string trouble;
    record.Open(root.path(), "GEN", 2, log, trouble);
    EXPECT_NE(log.find(row.said), std::string::npos) << log;
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(record.Knows(one));
    EXPECT_FALSE(record.Knows(1));
    // The record was written before anything is filed, and is sound: read again, it knows
    // the same and says nothing.
    FiledRecord again;
    again.Open(root.path(), "GEN", 2, log, trouble);
    EXPECT_EQ(log, "");
    EXPECT_TRUE(again.Knows(one));
    Names kept;  // files or folders
    for (const auto& entry : std::filesystem::directory_iterator(root / "FILED")) {
      if (entry.path().filename().string().starts_with("GEN_")) kept.push_back(entry.path());
    }
    EXPECT_EQ(kept.size(), file.empty() ? 0u : 1u);
  }
}

// The run's keys are known at once, reach the record as a segment, and the messages past
// what the record knows (a run whose journal was removed by hand filed them) are keyed
// from their files; segments are merged into the record once they pass its size.
TEST(FiledRecordTest, SegmentsCarryEachRunAndTheFilesPastTheRecordAreKeyed) {
  support::TestFolder root;
  MakeArea(root, 3);
  root.Write("FILED/GEN.DAT", RecordOf(1, {}));  // knows the area up to message 1
  FiledRecord first;
  std::string log;
  std::string trouble;
  first.Open(root.path(), "GEN", 3, log, trouble);
  EXPECT_EQ(log, "");
  const auto key_of = [](int n) {
    return KeyOfLines("GEN",
                      {" Msg No: " + std::to_string(n) + " . 01-02-03 10:00(Mailed)", "Text"});
  };
  EXPECT_FALSE(first.Knows(key_of(1)));  // below the record's count, and not in it
  EXPECT_TRUE(first.Knows(key_of(2)));
  EXPECT_TRUE(first.Knows(key_of(3)));
  first.Add(0);
  first.Add(42);
  EXPECT_TRUE(first.Knows(0));
  EXPECT_TRUE(first.Knows(42));
  EXPECT_FALSE(first.Knows(43));
  const std::string segment = first.NextSegmentPath();
  EXPECT_EQ(segment, root.path() + "\\FILED\\GEN.001");
  first.WriteSegment(segment, 5);
  first.MergeSegments();  // the segment is larger than the record: merged
  EXPECT_EQ(platform::FilesIn(root.path() + "\\FILED"), Names{"GEN.DAT"});

  FiledRecord second;
  second.Open(root.path(), "GEN", 5, log, trouble);
  for (const std::uint64_t key : {key_of(2), key_of(3), std::uint64_t{0}, std::uint64_t{42}})
    EXPECT_TRUE(second.Knows(key)) << key;
  second.Add(7);
  second.WriteSegment(second.NextSegmentPath(), 6);
  second.MergeSegments();  // one key against four: stays a segment
  EXPECT_EQ(platform::FilesIn(root.path() + "\\FILED"), (Names{"GEN.001", "GEN.DAT"}));
  FiledRecord third;
  third.Open(root.path(), "GEN", 6, log, trouble);
  EXPECT_TRUE(third.Knows(7));
  EXPECT_TRUE(third.Knows(42));
  EXPECT_EQ(third.NextSegmentPath(), root.path() + "\\FILED\\GEN.002");

  // An area with no message yet gets no file until its run's segment; two segments give
  // it its first .DAT.
  platform::MakeDirectory(root.path() + "\\MESSAGE\\NEW");
  for (const std::uint64_t key : {5, 6}) {
    FiledRecord fresh;
    fresh.Open(root.path(), "NEW", 0, log, trouble);
    EXPECT_EQ(log, "");
    EXPECT_FALSE(fresh.Knows(6));
    EXPECT_EQ(fresh.Knows(5), key == 6);
    fresh.Add(key);
    fresh.WriteSegment(fresh.NextSegmentPath(), 0);
    fresh.MergeSegments();
  }
  EXPECT_EQ(platform::FilesIn(root.path() + "\\FILED"), (Names{"GEN.001", "GEN.DAT", "NEW.DAT"}));
}

}  // namespace
}  // namespace msgbase
