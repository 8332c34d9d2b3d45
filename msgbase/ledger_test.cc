#include "msgbase/ledger.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using support::TestFolder;

// A ledger line of about the length a real one has (a SHA-256 in hex is 64 characters).
std::string LedgerLine(int k) {
  std::string hash = std::to_string(k);
  hash.insert(0, 64 - hash.size(), '0');
  return hash + " " + std::to_string(1000 + k) + " BAG" + std::to_string(k) + ".TXT";
}
std::string KeyOf(int k) {
  const std::string line = LedgerLine(k);
  return line.substr(0, line.rfind(' '));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Lines first to last, CR LF each.
std::string Ledger(int first, int last) {
  std::string text;
  for (int k = first; k <= last; ++k) text += LedgerLine(k) + "\r\n";
  return text;
}

std::vector<std::string> Appended(int first, int last) {
  std::vector<std::string> lines;
  for (int k = first; k <= last; ++k) lines.push_back(LedgerLine(k));
  return lines;
}

// Past its rewrite size (twice kLedgerLines lines of about 100 characters) the ledger is
// written anew with its last kLedgerLines lines, or with every line just appended when
// they are more: a run of more bag texts than that, killed after its commit, still finds
// each of them in the ledger when it runs again.
TEST(LedgerTest, TheRewriteKeepsTheLastLinesAndEveryLineJustAppended) {
  const int old_lines = 2 * static_cast<int>(kLedgerLines) * 100 / 83;  // a little past it
  const struct {
    std::string name;
    int appended;
    int kept;
  } rows[] = {
      {"one line", 1, static_cast<int>(kLedgerLines)},
      {"a run larger than the window", static_cast<int>(kLedgerLines) + 2000,
       static_cast<int>(kLedgerLines) + 2000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder root;
    root.Write(kLedgerFile, Ledger(1, old_lines));
    AppendLedger(root.path(), Appended(old_lines + 1, old_lines + row.appended));
    const std::vector<std::string> lines = LinesOf(root.Read(kLedgerFile));
    ASSERT_EQ(lines.size(), static_cast<size_t>(row.kept));
    const int total = old_lines + row.appended;
    EXPECT_EQ(lines.front(), LedgerLine(total - row.kept + 1));
    EXPECT_EQ(lines.back(), LedgerLine(total));
    const auto keys = LoadLedger(root.path());
    EXPECT_EQ(keys.size(), static_cast<size_t>(row.kept));
    EXPECT_EQ(keys.count(KeyOf(old_lines + 1)), 1u);  // the first line of the append
    EXPECT_EQ(keys.count(KeyOf(total - row.kept)), 0u);
  }
}

// A line without a key is passed over and dropped by the rewrite; a key recorded twice (a
// recovery records a committed run's lines again) is one key.
TEST(LedgerTest, KeylessLinesArePassedOverAndDuplicatesAreOneKey) {
  TestFolder root;
  root.Write(kLedgerFile, LedgerLine(1) + "\r\n" + LedgerLine(1) + "\r\n\r\nnokey\r\n" +
                              " 12 LEADING.TXT\r\n" + LedgerLine(2) + "\r\n");
  EXPECT_EQ(LoadLedger(root.path()), (std::unordered_set<std::string>{KeyOf(1), KeyOf(2)}));

  root.Write(kLedgerFile, root.Read(kLedgerFile) + "nokey\r\n" + Ledger(3, 25000));
  AppendLedger(root.path(), {LedgerLine(1)});
  const std::vector<std::string> lines = LinesOf(root.Read(kLedgerFile));
  ASSERT_EQ(lines.size(), kLedgerLines);
  for (const std::string& line : lines) EXPECT_NE(line, "nokey");
  EXPECT_EQ(lines.back(), LedgerLine(1));
}

// A crash after the append but before the rewrite leaves the ledger past its size and,
// perhaps, the rewrite's scratch file half written: every key is still known, and the next
// append rewrites it, over the scratch.
TEST(LedgerTest, ACrashBetweenAppendAndRewriteLosesNoKey) {
  TestFolder root;
  root.Write(kLedgerFile, Ledger(1, 25000));
  root.Write(std::string(kLedgerFile) + ".$$$", Ledger(1, 10));  // a rewrite cut short
  const auto keys = LoadLedger(root.path());
  EXPECT_EQ(keys.size(), 25000u);
  EXPECT_EQ(keys.count(KeyOf(1)), 1u);

  AppendLedger(root.path(), {LedgerLine(25001)});
  const std::vector<std::string> lines = LinesOf(root.Read(kLedgerFile));
  ASSERT_EQ(lines.size(), kLedgerLines);
  EXPECT_EQ(lines.front(), LedgerLine(25001 - static_cast<int>(kLedgerLines) + 1));
  EXPECT_EQ(lines.back(), LedgerLine(25001));
}

}  // namespace
}  // namespace msgbase
