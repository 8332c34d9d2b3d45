#include "msgbase/filing_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/intent_log.h"
#include "msgbase/ledger.h"
#include "platform/disk.h"
#include "platform/file_ops.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Names = std::vector<std::string>;

// A base whose area folder holds the messages given, made well before any journal.
void MakeFolder(const support::TestFolder& root, const Names& names) {
  root.Write("VEXODIR.BBS", "GEN General\r\n");
  for (const std::string& name : names) root.Write("MESSAGE/GEN/" + name, "old\r\n");
  usleep(30 * 1000);  // the change stamps of the files already there lie before the journal's
}

TEST(FilingJournalTest, AnUnfinishedRunIsUndoneAndWhatWasThereStays) {
  support::TestFolder root;
  // 6.MSG lies past a gap: a run that starts at 4 runs into it.
  MakeFolder(root, {"1.MSG", "2.MSG", "3.MSG", "6.MSG"});
  {
    FilingJournal journal(root.path());
    journal.NoteFolder(root.path() + "\\MESSAGE\\GEN", 4);
    root.Write("MESSAGE/GEN/4.MSG", "new\r\n");
    root.Write("MESSAGE/GEN/5.MSG", "new\r\n");
    journal.NoteFile(root.path() + "\\BADMAIL\\UNFILED.TXT");
    root.Write("BADMAIL/UNFILED.TXT", "kept\r\n");
    // ended here, as by a kill: the journal stays
  }
  EXPECT_TRUE(RecoverFiling(root.path()).found);
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG", "3.MSG", "6.MSG"}));
  EXPECT_EQ(root.Read("MESSAGE/GEN/6.MSG"), "old\r\n");
  EXPECT_FALSE(root.Has("BADMAIL/UNFILED.TXT"));
  EXPECT_FALSE(root.Has(kJournalFile));
  EXPECT_FALSE(RecoverFiling(root.path()).found);  // nothing left to do
}

TEST(FilingJournalTest, ACommittedRunStays) {
  support::TestFolder root;
  MakeFolder(root, {"1.MSG"});
  {
    FilingJournal journal(root.path());
    journal.NoteFolder(root.path() + "\\MESSAGE\\GEN", 2);
    root.Write("MESSAGE/GEN/2.MSG", "new\r\n");
    journal.Commit({"abc 10 BAG.TXT"});
  }
  EXPECT_TRUE(RecoverFiling(root.path()).found);
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG"}));
  EXPECT_FALSE(root.Has(kJournalFile));
  // The bag text it filed reached the ledger through the journal.
  EXPECT_EQ(LoadLedger(root.path()).count("abc 10"), 1u);
}

TEST(FilingJournalTest, UndoRemovesTheRunsFilesAtOnceAndFinishLeavesNoJournal) {
  support::TestFolder root;
  MakeFolder(root, {"1.MSG"});
  FilingJournal undone(root.path());
  undone.NoteFolder(root.path() + "\\MESSAGE\\GEN", 2);
  root.Write("MESSAGE/GEN/2.MSG", "new\r\n");
  undone.Undo();
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), Names{"1.MSG"});

  FilingJournal finished(root.path());
  finished.NoteFolder(root.path() + "\\MESSAGE\\GEN", 2);
  root.Write("MESSAGE/GEN/2.MSG", "new\r\n");
  finished.Commit({});
  finished.Finish();
  EXPECT_FALSE(root.Has(kJournalFile));
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG"}));
}

// A journal made by hand, or left by another program, is no journal to act on: nothing
// that was there before it, and nothing outside the base's area folders and its own bad
// mail, is removed; it is kept aside under a dated name, and filing waits.
TEST(FilingJournalTest, AJournalThatCannotBeTrustedRemovesNothingAndIsKeptAside) {
  enum class Format { kOld, kChecked };
  const struct {
    std::string name;
    Format format;
    std::string notes;  // "<since>" stands for a stamp taken after the journal was made,
                        // "<out>" for a folder outside the base
  } rows[] = {
      {"SINCE 0", Format::kOld, "SINCE 0\nFOLDER 1 <root>\\MESSAGE\\GEN"},
      {"SINCE 0, checked lines", Format::kChecked, "SINCE 0\nFOLDER 1 <root>\\MESSAGE\\GEN"},
      {"no SINCE line", Format::kOld, "FOLDER 1 <root>\\MESSAGE\\GEN"},
      {"no SINCE line, checked lines", Format::kChecked, "FOLDER 1 <root>\\MESSAGE\\GEN"},
      {"a folder outside the base", Format::kOld, "SINCE <since>\nFOLDER 1 <out>"},
      {"a folder outside, checked lines", Format::kChecked, "SINCE <since>\nFOLDER 1 <out>"},
      {"a folder above the area", Format::kOld,
       "SINCE <since>\nFOLDER 1 <root>\\MESSAGE\\GEN\\..\\..\\OUT"},
      {"a FILE line outside the base", Format::kOld, "SINCE <since>\nFILE <out>\\1.MSG"},
      {"a FILE line on a base file", Format::kChecked, "SINCE <since>\nFILE <root>\\OUT\\1.MSG"},
      {"a folder above the area, named from the root", Format::kChecked,
       "SINCE <since>\nFOLDER 1 MESSAGE\\GEN\\..\\..\\OUT"},
      {"a KEYS line on a base file", Format::kChecked, "SINCE <since>\nKEYS OUT\\1.MSG"},
      {"a KEYS line outside the base", Format::kChecked, "SINCE <since>\nKEYS <out>\\1.MSG"},
      {"a SINCE older than the journal", Format::kOld,
       "SINCE <old>\nFOLDER 1 <root>\\MESSAGE\\GEN"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    support::TestFolder root;
    support::TestFolder outside;
    MakeFolder(root, {"1.MSG", "2.MSG"});
    struct stat old_file {};
    ASSERT_EQ(stat((root / "MESSAGE/GEN/1.MSG").c_str(), &old_file), 0);
    const std::string journal = root.path() + "\\" + kJournalFile;
    root.Write(kJournalFile, "");
    struct stat made {};
    ASSERT_EQ(stat((root / kJournalFile).c_str(), &made), 0);
    std::string notes = row.notes;
    auto put = [&notes](const std::string& mark, const std::string& text) {
      for (size_t at; (at = notes.find(mark)) != std::string::npos;)
        notes.replace(at, mark.size(), text);
    };
    put("<since>", std::to_string(made.st_ctim.tv_sec * 1000000000LL + made.st_ctim.tv_nsec));
    put("<old>", std::to_string(old_file.st_ctim.tv_sec * 1000000000LL + old_file.st_ctim.tv_nsec));
    put("<root>", root.path());
    put("<out>", outside.path() + "\\OUT");
    if (row.format == Format::kOld) {
      std::string text = "TAMSEL FILING JOURNAL\r\n";
      for (size_t at = 0, end; at < notes.size(); at = end + 1) {
        end = notes.find('\n', at);
        if (end == std::string::npos) end = notes.size();
        text += notes.substr(at, end - at) + "\r\n";
      }
      root.Write(kJournalFile, text);
    } else {
      platform::DeleteFile(journal);
      IntentLog log;
      log.Create(journal, "TAMSEL FILING JOURNAL");
      for (size_t at = 0, end; at < notes.size(); at = end + 1) {
        end = notes.find('\n', at);
        if (end == std::string::npos) end = notes.size();
        log.Note(notes.substr(at, end - at), true);
      }
      log.Close();
    }
    // Files made after the journal, which only the checks of the paths protect.
    outside.Write("OUT/1.MSG", "not the base's\r\n");
    root.Write("OUT/1.MSG", "not a message\r\n");

    const Recovery recovery = RecoverFiling(root.path());

    EXPECT_TRUE(recovery.found);
    EXPECT_FALSE(recovery.why.empty());
    EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG"}));
    EXPECT_TRUE(outside.Has("OUT/1.MSG"));
    EXPECT_TRUE(root.Has("OUT/1.MSG"));
    EXPECT_FALSE(root.Has(kJournalFile));
    ASSERT_FALSE(recovery.kept_aside.empty());
    EXPECT_TRUE(root.Has(recovery.kept_aside));
    EXPECT_NE(JournalKeptAsideLine(root.path()).find(recovery.kept_aside), std::string::npos);
  }
}

// Folders and files are named from the root, so a run cut short is undone wherever the base
// lies now (moved, or reached through a link); the absolute names an earlier journal wrote
// count where they lie under the root.
TEST(FilingJournalTest, ARunCutShortIsUndoneWhereverTheBaseLiesNow) {
  const struct {
    const char* name;
    bool earlier_format;  // absolute names, written as the earlier journal wrote them
    const char* reached_as;
  } rows[] = {
      {"moved", false, "moved"},
      {"through a link", false, "link"},
      {"absolute names", true, "base"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    support::TestFolder top;
    const std::string root = top / "base";
    top.Write("base/VEXODIR.BBS", "GEN General\r\n");
    top.Write("base/MESSAGE/GEN/1.MSG", "old\r\n");
    usleep(30 * 1000);
    const std::string journal = root + "\\" + kJournalFile;
    if (row.earlier_format) {
      IntentLog log;
      log.Create(journal, "TAMSEL FILING JOURNAL");
      log.Note("SINCE " + std::to_string(platform::ChangeStamp(journal)), true);
      log.Note("FOLDER 2 " + root + "\\MESSAGE\\GEN", true);
      log.Close();
    } else {
      FilingJournal run(root);
      run.NoteFolder(root + "\\MESSAGE\\GEN", 2);
      run.NoteKeys(root + "\\FILED\\GEN.001");
      top.Write("base/FILED/GEN.001", "keys");
    }
    top.Write("base/MESSAGE/GEN/2.MSG", "new\r\n");
    std::string now = root;
    if (std::string(row.reached_as) == "moved") {
      now = top / "moved";
      ASSERT_EQ(rename(root.c_str(), now.c_str()), 0);
    } else if (std::string(row.reached_as) == "link") {
      now = top / "link";
      ASSERT_EQ(symlink(root.c_str(), now.c_str()), 0);
    }

    const Recovery recovery = RecoverFiling(now);

    EXPECT_TRUE(recovery.found);
    EXPECT_EQ(recovery.why, "");
    EXPECT_EQ(platform::FilesIn(now + "/MESSAGE/GEN"), Names{"1.MSG"});
    EXPECT_EQ(platform::FilesIn(now + "/FILED"), Names{});
    EXPECT_FALSE(platform::FileExists(now + "\\" + kJournalFile));
  }
}

// The checked format of a run cut short: its folder notes are undone from their numbers
// up, and a torn last line is dropped.
TEST(FilingJournalTest, ATornLastLineIsDroppedAndTheRestUndone) {
  support::TestFolder root;
  MakeFolder(root, {"1.MSG"});
  {
    FilingJournal journal(root.path());
    journal.NoteFolder(root.path() + "\\MESSAGE\\GEN", 2);
    root.Write("MESSAGE/GEN/2.MSG", "new\r\n");
  }
  root.Write(kJournalFile, root.Read(kJournalFile) + "FOLDER 9 C:\\ELSEWH");
  const Recovery recovery = RecoverFiling(root.path());
  EXPECT_TRUE(recovery.found);
  EXPECT_EQ(recovery.why, "");
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), Names{"1.MSG"});
  EXPECT_FALSE(root.Has(kJournalFile));
}

}  // namespace
}  // namespace msgbase
