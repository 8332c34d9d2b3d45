// The filing journal, root + "\TAMSEL.JNL": what a run that names new files in the message
// base is about to do, on disk before it does it, so that a run ended by a crash, a kill or
// an error is undone by the next program that takes the base lock, and its mail, still in
// the inbound folder, is filed again exactly once.
#ifndef MSGBASE_FILING_JOURNAL_H_
#define MSGBASE_FILING_JOURNAL_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace msgbase {

inline constexpr char kJournalFile[] = "TAMSEL.JNL";

// One run's journal. It is made at the first note; each note is on disk when it returns.
class FilingJournal {
 public:
  explicit FilingJournal(std::string root) : root_(std::move(root)) {}

  // Before the run names its first new message file in an area folder (DOS path), which
  // will be message `first` and those after it, in order, without gaps.
  void NoteFolder(std::string_view folder_dos_path, float first, bool synced = true);
  // Every note so far is on disk when it returns (for notes made unsynced, in a batch).
  void Sync();
  // Before the run names a file of its own outside the area folders (bad mail).
  void NoteFile(std::string_view dos_path);
  // Everything the run named is on disk: the run is complete and its bag texts (ledger
  // lines) filed; no later start undoes it. The ledger lines reach the ledger through the
  // journal when the run ends before it records them itself.
  void Commit(const std::vector<std::string>& ledger_lines);
  // The run's work is over: the journal goes.
  void Finish();
  // Removes every file the run named, then the journal.
  void Undo();

 private:
  void Start();

  std::string root_;
  platform::AppendFile file_;
};

// A journal left behind by a run that did not finish: a committed run is left as it is, any
// other run is undone. Then the journal goes. True when there was one. Called with the base
// lock held.
bool RecoverFiling(const std::string& root);

}  // namespace msgbase

#endif  // MSGBASE_FILING_JOURNAL_H_
