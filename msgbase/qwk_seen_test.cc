#include "msgbase/qwk_seen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

// The record's bytes for the keys, low byte first.
std::string RecordOf(const std::vector<std::uint64_t>& keys) {
  std::string bytes;
  for (const std::uint64_t key : keys) {
    for (int k = 0; k < 8; ++k) bytes += static_cast<char>((key >> (8 * k)) & 0xFF);
  }
  return bytes;
}

QwkMessage Hello() {
  QwkMessage message;
  message.header.conference = 3;
  message.header.number = 4711;
  message.header.date = "12-24-26";
  message.header.time = "23:59";
  message.from = "ANNA";
  message.to = "BERT";
  message.subject = "Hello";
  message.lines = {"First line", "", "Last"};
  return message;
}

// Bases keep these keys on disk: a change of any of them files a board's mail again.
TEST(QwkSeenTest, KeysKeepTheirValues) {
  QwkMessage last_changed = Hello();
  last_changed.lines.back() = "Last.";
  QwkMessage other_conference = Hello();
  other_conference.header.conference = 4;
  const struct {
    const char* board;
    QwkMessage message;
    std::uint64_t key;
  } cases[] = {
      {"", QwkMessage{}, 0xb855d26053b8dee8},      {"MYBBS", Hello(), 0x12a29a9f84ef421d},
      {"MYBBS", last_changed, 0x7e979c6cdeba578c}, {"MYBBS", other_conference, 0xb223f7ed5633535e},
      {"OTHER", Hello(), 0x77782b3f6f8f5762},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QwkKeyOf(c.board, c.message), c.key) << c.board << " " << c.message.subject;
    // The distributor keys the text as the message file holds it, in one piece.
    std::string body;
    for (const std::string& line : c.message.lines) body += line + "\r\n";
    QwkMessage without_lines = c.message;
    without_lines.lines.clear();
    EXPECT_EQ(QwkKeyOf(c.board, without_lines, body), c.key) << c.board << " in one piece";
  }
}

TEST(QwkSeenTest, DamagedRecordsAreToldFromSoundOnes) {
  support::TestFolder folder;
  const struct {
    const char* name;
    std::string bytes;
    const char* damage;
  } cases[] = {
      {"EMPTY.DAT", "", ""},
      {"SOUND.DAT", RecordOf({1, 2, 0x100, 0xFFFFFFFFFFFFFFFF}), ""},
      {"SHORT.DAT", std::string(7, '\1'), "its size is no multiple of 8 bytes"},
      {"TAIL.DAT", RecordOf({1, 2}) + "abc", "its size is no multiple of 8 bytes"},
      {"UNSORTED.DAT", RecordOf({1, 0x200, 0x100}), "its keys are out of order"},
      {"TWICE.DAT", RecordOf({1, 5, 5, 9}), "a key is in it twice"},
  };
  for (const auto& c : cases) {
    folder.Write(c.name, c.bytes);
    EXPECT_EQ(QwkSeenDamage(folder / c.name), c.damage) << c.name;
  }
  EXPECT_EQ(QwkSeenDamage(folder / "NONE.DAT"), "");  // no record yet
  folder.Write("FOLDER.DAT/X", "");
  EXPECT_EQ(QwkSeenDamage(folder / "FOLDER.DAT"), "it is no plain file");
}

TEST(QwkSeenTest, FailuresToOpenOrReadAreRaised) {
  support::TestFolder folder;
  folder.Write("FILE", "");
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"open", folder / "FILE/BOARD.DAT"},  // a path through a file
      {"read", "/proc/self/mem"},           // a plain file whose first read fails
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(support::ErrorsOf([&] { QwkSeenDamage(c.path); }).empty()) << c.what;
    EXPECT_FALSE(support::ErrorsOf([&] { QwkSeenReader record(c.path); }).empty()) << c.what;
    std::vector<QwkKeyed> keys = {{1, 0}};
    std::vector<bool> known(1);
    EXPECT_FALSE(
        support::ErrorsOf([&] { MergeQwkKeys(c.path, folder / "OUT.NEW", keys, known); }).empty())
        << c.what;
  }
}

// A record longer than the blocks it is read and written in, merged with keys before, among
// and after its own, some of them in it already and some twice among the new.
TEST(QwkSeenTest, MergeKeepsOneOfEveryKeyAndMarksTheKnown) {
  support::TestFolder folder;
  std::vector<std::uint64_t> old;
  for (std::uint64_t k = 0; k < 10000; ++k) old.push_back(10 + 2 * k);
  folder.Write("BOARD.DAT", RecordOf(old));
  // index: 0 before all, 1 in the record at a block's end, 2 new between, 3 twice new,
  // 4 the same again, 5 past the end, 6 in the record twice among the new.
  std::vector<QwkKeyed> keys = {{3, 0},
                                {10 + 2 * 8191, 1},
                                {10 + 2 * 8191 + 1, 2},
                                {50001, 3},
                                {50001, 4},
                                {99999, 5},
                                {12, 6},
                                {12, 7}};
  std::vector<bool> known(keys.size());
  MergeQwkKeys(folder / "BOARD.DAT", folder / "BOARD.NEW", keys, known);
  EXPECT_EQ(known, (std::vector<bool>{false, true, false, false, true, false, true, true}));
  std::set<std::uint64_t> all(old.begin(), old.end());
  for (const QwkKeyed& keyed : keys) all.insert(keyed.key);
  EXPECT_EQ(folder.Read("BOARD.NEW"), RecordOf({all.begin(), all.end()}));
  EXPECT_EQ(QwkSeenDamage(folder / "BOARD.NEW"), "");
  // No record yet: the new keys alone.
  std::vector<QwkKeyed> first = {{7, 0}, {2, 1}, {7, 2}};
  std::vector<bool> seen(first.size());
  MergeQwkKeys(folder / "NONE.DAT", folder / "NONE.NEW", first, seen);
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(folder.Read("NONE.NEW"), RecordOf({2, 7}));
}

}  // namespace
}  // namespace msgbase
