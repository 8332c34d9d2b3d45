// The filing journal, an intent log. Its notes: "SINCE" and the change stamp of the journal
// as it was made, then "FOLDER <first> <folder>" and "FILE <path>" notes, and "FILED <ledger
// line>" notes before the commit line of a run whose files are all on disk and recorded. A
// file that a run named has a change stamp no smaller than the journal's, so undoing never
// removes a file that was there before the run, even where the numbers run on past the
// run's last message. A journal of the earlier format (the same lines without checks, and
// "COMMIT" as a line of its own) is still read.
#include "msgbase/filing_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/area_directory.h"
#include "msgbase/base_names.h"
#include "msgbase/ledger.h"
#include "msgbase/message_count.h"
#include "msgbase/number_text.h"
#include "platform/disk.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"

namespace msgbase {
namespace {

constexpr char kTitle[] = "TAMSEL FILING JOURNAL";
constexpr std::string_view kSince = "SINCE ";
constexpr std::string_view kFolder = "FOLDER ";
constexpr std::string_view kFile = "FILE ";
constexpr std::string_view kKeys = "KEYS ";
constexpr std::string_view kFiled = "FILED ";
constexpr char kOldCommit[] = "COMMIT";

std::string JournalPath(const std::string& root) { return root + "\\" + kJournalFile; }

// A path as the journal names it: from the root when it lies under the root.
std::string FromRoot(const std::string& root, std::string_view path) {
  const std::string prefix = root + "\\";
  if (path.size() > prefix.size() &&
      platform::Upper(path.substr(0, prefix.size())) == platform::Upper(prefix)) {
    return std::string(path.substr(prefix.size()));
  }
  return std::string(path);
}

bool IsAbsolute(std::string_view name) {
  return name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':');
}

// A name of the journal as a path: one named from the root lies under this root; a full path
// (as an earlier journal wrote them, also from a relative root) is taken as it is, and the
// checks of the notes accept it only where it lies under this root.
std::string UnderRoot(const std::string& root, const std::string& name) {
  return IsAbsolute(name) || FromRoot(root, name) != name ? name : root + "\\" + name;
}

std::string NumberedPath(const std::string& folder, float n) {
  return InFolder(folder, MessageFileName(n));
}

bool NamedInRun(const std::string& dos_path, std::int64_t since) {
  const std::int64_t stamp = platform::ChangeStamp(dos_path);
  return stamp >= 0 && stamp >= since && platform::FileExists(dos_path);
}

// The run's messages in the folder are `first` and the files after it that the run named;
// they go from the last down, so an undo that is itself ended leaves them without a gap.
void UndoFolder(const std::string& folder, float first, std::int64_t since) {
  float last = first - 1;
  while (NamedInRun(NumberedPath(folder, last + 1), since)) last = last + 1;
  for (float n = last; n >= first; n = n - 1) platform::DeleteFile(NumberedPath(folder, n));
}

struct Journal {
  bool committed = false;
  bool has_since = false;
  std::int64_t since = 0;
  std::vector<std::string> lines;  // the notes
  std::vector<std::string> filed;  // ledger lines of a committed run
};

void ReadNotes(const std::string& root, const std::vector<std::string>& notes, bool old_format,
               Journal* journal) {
  for (const std::string& line : notes) {
    if (line.starts_with(kSince)) {
      journal->since = std::strtoll(line.c_str() + kSince.size(), nullptr, 10);
      journal->has_since = true;
    } else if (line.starts_with(kFiled)) {
      journal->filed.push_back(line.substr(kFiled.size()));
    } else if (old_format && line == kOldCommit) {
      journal->committed = true;
    } else if (line.starts_with(kFolder) || line.starts_with(kFile) || line.starts_with(kKeys)) {
      journal->lines.push_back(line);
    }
  }
  // Every name as a path under this root.
  for (std::string& line : journal->lines) {
    if (line.starts_with(kFolder)) {
      const size_t blank = line.find(' ', kFolder.size());
      if (blank != std::string::npos) {
        line = line.substr(0, blank + 1) + UnderRoot(root, line.substr(blank + 1));
      }
    } else {
      const size_t blank = line.find(' ');
      line = line.substr(0, blank + 1) + UnderRoot(root, line.substr(blank + 1));
    }
  }
}

// The folders a run may have filed into: those of the area directory, under MESSAGE.
std::vector<std::string> AreaFolders(const std::string& root) {
  std::vector<std::string> folders;
  if (!platform::FileExists(AreaDirectoryPath(root))) return folders;
  platform::TextChannel file;
  file.OpenInput(AreaDirectoryPath(root));
  for (const Area& area : ReadAreas(file, kDistributorAreas)) {
    const std::string& name = area.folder;
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/:") != std::string::npos) {
      continue;
    }
    folders.push_back(platform::Upper(AreaFolderPath(root, name)));
  }
  file.Close();
  return folders;
}

// A bad mail file the run itself makes: BADMAIL\UNFILED.TXT or one of its numbered names,
// whose stem keeps at least its first four letters ("UNFI~100.TXT").
bool IsOwnBadMail(const std::string& root, const std::string& path) {
  const std::string upper = platform::Upper(path);
  const std::string folder = platform::Upper(RootPath(root, kBadMailFolder));
  const std::string name = platform::Upper(platform::DosBaseNameOf(path));
  const std::string_view unfiled = kUnfiledFile;
  return platform::Upper(platform::DosFolderOf(path)) == folder && upper == folder + "\\" + name &&
         name.starts_with(unfiled.substr(0, 4)) &&
         name.ends_with(unfiled.substr(unfiled.rfind('.')));
}

// A segment of a record of filed messages: FILED\<folder>.<digits>.
bool IsRecordSegment(const std::string& root, const std::string& path) {
  const std::string folder = platform::Upper(RootPath(root, kFiledFolder));
  const std::string name = platform::Upper(platform::DosBaseNameOf(path));
  return platform::Upper(path) == folder + "\\" + name && IsFiledSegmentName(name);
}

// What in the journal's notes is no note this program would have written: the reason, or
// empty when every note can be acted on.
std::string Untrusted(const std::string& root, const Journal& journal) {
  if (journal.lines.empty()) return "";
  if (!journal.has_since) return "it has no SINCE line";
  const std::int64_t born = platform::BirthStamp(JournalPath(root));
  if (journal.since <= 0 || (born >= 0 && journal.since < born)) {
    return "its SINCE is older than the journal itself";
  }
  const std::vector<std::string> folders = AreaFolders(root);
  for (const std::string& line : journal.lines) {
    if (line.starts_with(kFolder)) {
      const std::string rest = line.substr(kFolder.size());
      const size_t blank = rest.find(' ');
      if (blank == std::string::npos) return "a FOLDER line names no folder";
      const std::string folder = platform::Upper(rest.substr(blank + 1));
      bool known = false;
      for (const std::string& area : folders) known = known || area == folder;
      if (!known) return "it names a folder that is no area folder: " + rest.substr(blank + 1);
    } else if (line.starts_with(kKeys)) {
      if (!IsRecordSegment(root, line.substr(kKeys.size()))) {
        return "it names a file that is no part of a record of filed messages: " +
               line.substr(kKeys.size());
      }
    } else if (!IsOwnBadMail(root, line.substr(kFile.size()))) {
      return "it names a file that is not its own bad mail: " + line.substr(kFile.size());
    }
  }
  return "";
}

// The journal goes, for good: one that came back after a power failure would be acted on
// again.
void DropJournal(const std::string& root) {
  platform::DeleteFile(JournalPath(root));
  platform::SyncFolder(root);
}

void UndoNotes(const Journal& journal) {
  // Later notes first: they may name files the earlier ones would otherwise run into.
  for (auto it = journal.lines.rbegin(); it != journal.lines.rend(); ++it) {
    const std::string& line = *it;
    if (line.starts_with(kFolder)) {
      const std::string rest = line.substr(kFolder.size());
      const size_t blank = rest.find(' ');
      const float first = std::strtof(rest.substr(0, blank).c_str(), nullptr);
      if (first >= 1) UndoFolder(rest.substr(blank + 1), first, journal.since);
    } else {
      const std::string path = line.substr(line.find(' ') + 1);
      if (NamedInRun(path, journal.since)) platform::DeleteFile(path);
    }
  }
}

}  // namespace

void FilingJournal::Start() {
  if (log_.IsOpen()) return;
  const std::string path = JournalPath(root_);
  log_.Create(path, kTitle);
  notes_.clear();
  // The stamp the journal got now is no larger than that of any file named after it.
  Note(std::string(kSince) + std::to_string(platform::ChangeStamp(path)), true);
}

void FilingJournal::Note(const std::string& text, bool synced) {
  log_.Note(text, synced);
  notes_.push_back(text);
}

void FilingJournal::NoteFolder(std::string_view folder_dos_path, float first, bool synced) {
  Start();
  Note(std::string(kFolder) + Digits(first) + " " + FromRoot(root_, folder_dos_path), synced);
}

void FilingJournal::Sync() {
  if (log_.IsOpen()) log_.Sync();
}

void FilingJournal::NoteFile(std::string_view dos_path) {
  Start();
  Note(std::string(kFile) + FromRoot(root_, dos_path), true);
}

void FilingJournal::NoteKeys(std::string_view dos_path, bool synced) {
  Start();
  Note(std::string(kKeys) + FromRoot(root_, dos_path), synced);
}

void FilingJournal::Commit(const std::vector<std::string>& ledger_lines) {
  Start();
  std::vector<std::string> notes;
  notes.reserve(ledger_lines.size());
  for (const std::string& line : ledger_lines) notes.push_back(std::string(kFiled) + line);
  log_.Notes(notes, false);
  log_.Commit();
}

bool FilingJournal::StillOurs() const {
  return !log_.IsOpen() || log_.StillNamed(JournalPath(root_));
}

void FilingJournal::Finish() {
  if (!log_.IsOpen()) return;
  log_.Close();
  DropJournal(root_);
}

void FilingJournal::Undo() {
  if (!log_.IsOpen()) return;
  const bool ours = StillOurs();
  log_.Close();
  if (ours) {
    RecoverFiling(root_);
    return;
  }
  Journal journal;
  ReadNotes(root_, notes_, false, &journal);
  UndoNotes(journal);
}

Recovery RecoverFiling(const std::string& root) {
  Recovery recovery;
  const std::string path = JournalPath(root);
  if (!platform::NameExists(path)) return recovery;
  recovery.found = true;
  const IntentLogText text = ReadIntentLog(path, kTitle, kTitle);
  Journal journal;
  journal.committed = text.committed;
  ReadNotes(root, text.notes, text.kind == IntentLogText::Kind::kOldFormat, &journal);
  recovery.why = text.kind == IntentLogText::Kind::kUntrusted ? text.why : "";
  if (recovery.why.empty() && !journal.committed) recovery.why = Untrusted(root, journal);
  if (!recovery.why.empty()) {
    recovery.kept_aside = KeepAside(path);
    return recovery;
  }
  if (journal.committed) {
    // A ledger that already holds some of the lines loses nothing by holding them twice.
    AppendLedger(root, journal.filed);
  } else {
    UndoNotes(journal);
    // What the undo removed stays removed before the journal that would redo it goes.
    platform::SyncFileSystem(root);
  }
  DropJournal(root);
  return recovery;
}

std::string JournalKeptAsideLine(const std::string& root) {
  const std::string kept = KeptAsideLog(root, kJournalFile);
  if (kept.empty()) return "";
  return "Filing waits: the journal " + kept +
         " could not be trusted and was kept aside, nothing of it undone, so what the run it "
         "belongs to filed is still in the areas. Remove it (after a look, if you like): the "
         "next run then files the mail waiting in " +
         std::string(kInboundFolder) + ", and the record of filed messages in " + kFiledFolder +
         " passes over every message an area holds already, so nothing is filed twice";
}

}  // namespace msgbase
