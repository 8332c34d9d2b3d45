// The filing journal, root + "\TAMSEL.JNL": what a run that names new files in the message
// base is about to do, on disk before it does it, so that a run ended by a crash, a kill or
// an error is undone by the next program that takes the base lock, and its mail, still in
// the inbound folder, is filed again exactly once.
#ifndef MSGBASE_FILING_JOURNAL_H_
#define MSGBASE_FILING_JOURNAL_H_

#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"  // kJournalFile
#include "msgbase/intent_log.h"

namespace msgbase {

// One run's journal. It is made at the first note; each note is on disk when it returns.
class FilingJournal {
 public:
  explicit FilingJournal(std::string root) : root_(std::move(root)) {}

  // Before the run names its first new message file in an area folder (DOS path), which
  // will be message `first` and those after it, in order, without gaps.
  void NoteFolder(std::string_view folder_dos_path, float first, bool synced = true);
  // Before the run names a new segment of an area's record of filed messages.
  void NoteKeys(std::string_view dos_path, bool synced = true);
  // Every note so far is on disk when it returns (for notes made unsynced, in a batch).
  void Sync();
  // Before the run names a file of its own outside the area folders (bad mail).
  void NoteFile(std::string_view dos_path);
  // Everything the run named is on disk: the run is complete and its bag texts (ledger
  // lines) filed; no later start undoes it. The ledger lines reach the ledger through the
  // journal when the run ends before it records them itself.
  void Commit(const std::vector<std::string>& ledger_lines);
  // True while the journal this run writes is still the one named TAMSEL.JNL (or the run
  // has not made one yet): no other program removed or replaced it.
  bool StillOurs() const;
  // The run's work is over: the journal goes.
  void Finish();
  // Removes every file the run named, then the journal. A journal that is no longer the
  // run's own (another program removed or replaced it) is left alone: the run's notes, kept
  // in memory as well, say what to remove.
  void Undo();

 private:
  void Start();
  void Note(const std::string& text, bool synced);

  std::string root_;
  IntentLog log_;
  std::vector<std::string> notes_;  // the SINCE, FOLDER and FILE notes written
};

// What RecoverFiling found.
struct Recovery {
  bool found = false;  // there was a journal
  // The journal could not be trusted (its first line is no header, a line of it belongs to
  // another run, or it names files it cannot have made): nothing was undone, and it was
  // renamed to this dated name, which makes filing wait. `why` says what is wrong.
  std::string kept_aside;
  std::string why;
};

// A journal left behind by a run that did not finish: a committed run is left as it is, any
// other run is undone. Then the journal goes. Called with the base lock held.
//
// Undoing removes only what the run itself named: message files N.MSG in the area folders
// of VEXODIR.BBS (under MESSAGE), from the number the journal gives up, and its own bad
// mail files (BADMAIL\UNFILED.TXT and its numbered names) and the segments of the records
// of filed messages it wrote (FILED\<folder>.<digits>), each only when its change stamp
// (ctime) is no smaller than the journal's SINCE. That holds because creating or renaming a
// file sets its ctime, and nothing but a rename or a change of its status would set it
// later. A SINCE older than the journal file itself (where the file system keeps its birth)
// is not trusted, nor a journal without one.
Recovery RecoverFiling(const std::string& root);

// The line that says why filing waits for a journal kept aside; empty when none is.
std::string JournalKeptAsideLine(const std::string& root);

}  // namespace msgbase

#endif  // MSGBASE_FILING_JOURNAL_H_
