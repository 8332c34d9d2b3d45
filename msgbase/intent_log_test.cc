/*
 * Checks the intent log's line format from both ends: real logs are written through the class,
 * their bytes are cut, zeroed, spliced or altered in memory, and the result is put back on disk
 * for the reader to judge. Each test has a folder of its own and uses the single name LOG.JNL in
 * it, so a log must be gone before the next is created. The last test follows a file set aside
 * under a dated name until it is deleted.
 */
#include "msgbase/intent_log.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/file_ops.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Kind = IntentLogText::Kind;
using Lines = std::vector<std::string>;
using support::TestFolder;

constexpr char kTitle[] = "TEST LOG";

// A log written by the class, its bytes as they lie on the disk.
std::string Written(const TestFolder& root, const Lines& notes, bool commit) {
  {
    IntentLog log;
    log.Create(root.path() + "\\LOG.JNL", kTitle);
    for (const std::string& note : notes) log.Note(note, false);
    if (commit) log.Commit();
    log.Close();
  }
  const std::string bytes = root.Read("LOG.JNL");
  // Create refuses a name that is already there, so a second call in the same folder needs this
  // one gone.
  platform::DeleteFile(root.path() + "\\LOG.JNL");
  return bytes;
}

IntentLogText ReadBack(const TestFolder& root, const std::string& bytes) {
  root.Write("LOG.JNL", bytes);
  return ReadIntentLog(root.path() + "\\LOG.JNL", kTitle, "OLD TITLE");
}

TEST(IntentLogTest, NotesAndTheCommitReadBackAsWritten) {
  TestFolder root;
  const IntentLogText text = ReadBack(root, Written(root, {"FOLDER 3 C:\\A", "FILE B"}, true));
  EXPECT_EQ(text.kind, Kind::kValid);
  EXPECT_EQ(text.notes, (Lines{"FOLDER 3 C:\\A", "FILE B"}));
  EXPECT_TRUE(text.committed);
  EXPECT_EQ(text.run.size(), 16u);
}

// Every kill may leave a last line cut short; anything else that is wrong makes the whole
// log one that cannot be acted on.
TEST(IntentLogTest, ACutLastLineIsDroppedAndAnyOtherFaultDistrustsTheLog) {
  TestFolder root;
  const std::string log = Written(root, {"ONE", "TWO"}, true);
  // Same texts, but Create draws a fresh run identifier, so these lines have valid checks and
  // still do not belong to the first log.
  const std::string other_run = Written(root, {"ONE", "TWO"}, true);
  const size_t header_end = log.find('\n') + 1;
  const size_t one_end = log.find('\n', header_end) + 1;
  const size_t two_end = log.find('\n', one_end) + 1;
  const std::string two = log.substr(one_end, two_end - one_end);
  // The altered note fails its check, but that alone would pass for a cut line; it is the line TWO
  // after it that makes it damage.
  std::string flipped = log;
  flipped[header_end] = 'X';  // the first note's first letter
  // Zeros pass as a torn header only up to the header's full length, here 8 for the title plus 27
  // for run and check, 35 characters. An unended first line that fails its check is dropped
  // whatever its length. In the earlier format COMMIT stays an ordinary note, so `committed` is
  // false.
  const struct {
    std::string name;
    std::string bytes;
    Kind kind;
    Lines notes;
    bool committed;
  } rows[] = {
      {"commit line cut", log.substr(0, log.size() - 5), Kind::kValid, {"ONE", "TWO"}, false},
      {"note cut", log.substr(0, one_end + 4), Kind::kValid, {"ONE"}, false},
      {"header cut", log.substr(0, 10), Kind::kValid, {}, false},
      {"header torn",
       log.substr(0, 4) + std::string(header_end - 6, '\0') + "\r\n",
       Kind::kValid,
       {},
       false},
      {"header never written", std::string(header_end, '\0'), Kind::kValid, {}, false},
      {"a torn header with lines after it",
       std::string(header_end - 2, '\0') + "\r\n" + log.substr(header_end),
       Kind::kUntrusted,
       {},
       false},
      {"zeros longer than a header",
       std::string(header_end + 8, '\0') + "\r\n",
       Kind::kUntrusted,
       {},
       false},
      {"empty", "", Kind::kValid, {}, false},
      {"a damaged line before the end", flipped, Kind::kUntrusted, {}, false},
      {"a line of another run",
       log.substr(0, one_end) + other_run.substr(other_run.find('\n') + 1),
       Kind::kUntrusted,
       {},
       false},
      {"no header", log.substr(header_end), Kind::kUntrusted, {}, false},
      {"a line after the commit", log + two, Kind::kUntrusted, {}, false},
      {"another title", "SOME FILE\r\n" + log.substr(header_end), Kind::kUntrusted, {}, false},
      {"the earlier format",
       "OLD TITLE\r\nFOLDER 1 C:\\A\r\nCOMMIT\r\n",
       Kind::kOldFormat,
       {"FOLDER 1 C:\\A", "COMMIT"},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const IntentLogText text = ReadBack(root, row.bytes);
    EXPECT_EQ(text.kind, row.kind) << text.why;
    EXPECT_EQ(text.notes, row.notes);
    EXPECT_EQ(text.committed, row.committed);
    if (row.kind == Kind::kUntrusted) {
      EXPECT_FALSE(text.why.empty());
    }
  }
}

TEST(IntentLogTest, ALogKeptAsideIsFoundUntilItIsRemoved) {
  TestFolder root;
  root.Write("LOG.JNL", "whatever\r\n");
  // The log under its own name does not count: a kept name must start with "LOG_".
  EXPECT_EQ(KeptAsideLog(root.path(), "LOG.JNL"), "");
  const std::string kept = KeepAside(root.path() + "\\LOG.JNL");
  EXPECT_FALSE(root.Has("LOG.JNL"));
  EXPECT_EQ(root.Read(kept), "whatever\r\n");
  EXPECT_TRUE(kept.starts_with("LOG_") && kept.ends_with(".JNL")) << kept;
  EXPECT_EQ(KeptAsideLog(root.path(), "LOG.JNL"), kept);
  platform::DeleteFile(root.path() + "\\" + kept);
  EXPECT_EQ(KeptAsideLog(root.path(), "LOG.JNL"), "");
}

}  // namespace
}  // namespace msgbase
