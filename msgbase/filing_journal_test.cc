#include "msgbase/filing_journal.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "msgbase/ledger.h"
#include "platform/file_ops.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using Names = std::vector<std::string>;

// A base whose area folder holds the messages given, made well before any journal.
void MakeFolder(const platform::TestFolder& root, const Names& names) {
  for (const std::string& name : names) root.Write("MESSAGE/GEN/" + name, "old\r\n");
  usleep(30 * 1000);  // the change stamps of the files already there lie before the journal's
}

TEST(FilingJournalTest, AnUnfinishedRunIsUndoneAndWhatWasThereStays) {
  platform::TestFolder root;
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
  EXPECT_TRUE(RecoverFiling(root.path()));
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG", "3.MSG", "6.MSG"}));
  EXPECT_EQ(root.Read("MESSAGE/GEN/6.MSG"), "old\r\n");
  EXPECT_FALSE(root.Has("BADMAIL/UNFILED.TXT"));
  EXPECT_FALSE(root.Has(kJournalFile));
  EXPECT_FALSE(RecoverFiling(root.path()));  // nothing left to do
}

TEST(FilingJournalTest, ACommittedRunStays) {
  platform::TestFolder root;
  MakeFolder(root, {"1.MSG"});
  {
    FilingJournal journal(root.path());
    journal.NoteFolder(root.path() + "\\MESSAGE\\GEN", 2);
    root.Write("MESSAGE/GEN/2.MSG", "new\r\n");
    journal.Commit({"abc 10 BAG.TXT"});
  }
  EXPECT_TRUE(RecoverFiling(root.path()));
  EXPECT_EQ(platform::FilesIn(root / "MESSAGE/GEN"), (Names{"1.MSG", "2.MSG"}));
  EXPECT_FALSE(root.Has(kJournalFile));
  // The bag text it filed reached the ledger through the journal.
  EXPECT_EQ(LoadLedger(root.path()).count("abc 10"), 1u);
}

TEST(FilingJournalTest, UndoRemovesTheRunsFilesAtOnceAndFinishLeavesNoJournal) {
  platform::TestFolder root;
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

}  // namespace
}  // namespace msgbase
