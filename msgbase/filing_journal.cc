// The filing journal. Its lines: a title, "SINCE" and the change stamp of the journal as it
// was made, then "FOLDER <first> <folder>" and "FILE <path>" notes, and "COMMIT" at the
// end of a run whose files are all on disk and recorded. A file that a run named has a
// change stamp no smaller than the journal's, so undoing never removes a file that was
// there before the run, even where the numbers run on past the run's last message.
#include "msgbase/filing_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/ledger.h"
#include "msgbase/number_text.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"

namespace msgbase {
namespace {

constexpr char kTitle[] = "TAMSEL FILING JOURNAL";
constexpr std::string_view kSince = "SINCE ";
constexpr std::string_view kFolder = "FOLDER ";
constexpr std::string_view kFile = "FILE ";
constexpr std::string_view kFiled = "FILED ";
constexpr char kCommit[] = "COMMIT";

std::string JournalPath(const std::string& root) { return root + "\\" + kJournalFile; }

std::string NumberedPath(const std::string& folder, float n) {
  return folder + "\\" + Digits(n) + ".MSG";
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
  std::int64_t since = 0;
  std::vector<std::string> lines;  // the notes
  std::vector<std::string> filed;  // ledger lines of a committed run
};

Journal ReadJournal(const std::string& path) {
  Journal journal;
  platform::TextChannel in;
  in.OpenInput(path);
  while (in.IsOpen() && !in.AtEnd()) {
    const std::string line = in.ReadLine();
    if (line.starts_with(kSince)) {
      journal.since = std::strtoll(line.c_str() + kSince.size(), nullptr, 10);
    } else if (line.starts_with(kFiled)) {
      journal.filed.push_back(line.substr(kFiled.size()));
    } else if (line == kCommit) {
      journal.committed = true;
    } else if (line.starts_with(kFolder) || line.starts_with(kFile)) {
      journal.lines.push_back(line);
    }
  }
  in.Close();
  return journal;
}

void UndoNotes(const Journal& journal) {
  // Later notes first: they may name files the earlier ones would otherwise run into.
  for (auto it = journal.lines.rbegin(); it != journal.lines.rend(); ++it) {
    const std::string& line = *it;
    if (line.starts_with(kFolder)) {
      const std::string rest = line.substr(kFolder.size());
      const size_t blank = rest.find(' ');
      if (blank == std::string::npos) continue;
      const float first = std::strtof(rest.substr(0, blank).c_str(), nullptr);
      if (first >= 1) UndoFolder(rest.substr(blank + 1), first, journal.since);
    } else {
      const std::string path = line.substr(kFile.size());
      if (NamedInRun(path, journal.since)) platform::DeleteFile(path);
    }
  }
}

}  // namespace

void FilingJournal::Start() {
  if (file_.IsOpen()) return;
  const std::string path = JournalPath(root_);
  file_.Open(path);
  file_.AppendLine(kTitle, true);
  // The stamp the journal got now is no larger than that of any file named after it.
  file_.AppendLine(std::string(kSince) + std::to_string(platform::ChangeStamp(path)), true);
}

void FilingJournal::NoteFolder(std::string_view folder_dos_path, float first, bool synced) {
  Start();
  file_.AppendLine(std::string(kFolder) + Digits(first) + " " + std::string(folder_dos_path),
                   synced);
}

void FilingJournal::Sync() {
  if (file_.IsOpen()) file_.Sync();
}

void FilingJournal::NoteFile(std::string_view dos_path) {
  Start();
  file_.AppendLine(std::string(kFile) + std::string(dos_path), true);
}

void FilingJournal::Commit(const std::vector<std::string>& ledger_lines) {
  Start();
  for (const std::string& line : ledger_lines) {
    file_.AppendLine(std::string(kFiled) + line, false);
  }
  file_.AppendLine(kCommit, true);
}

void FilingJournal::Finish() {
  if (!file_.IsOpen()) return;
  file_.Close();
  platform::DeleteFile(JournalPath(root_));
}

void FilingJournal::Undo() {
  if (!file_.IsOpen()) return;
  file_.Close();
  RecoverFiling(root_);
}

bool RecoverFiling(const std::string& root) {
  const std::string path = JournalPath(root);
  if (!platform::FileExists(path)) return false;
  const Journal journal = ReadJournal(path);
  if (journal.committed) {
    // A ledger that already holds some of the lines loses nothing by holding them twice.
    AppendLedger(root, journal.filed);
  } else {
    UndoNotes(journal);
  }
  platform::DeleteFile(path);
  return true;
}

}  // namespace msgbase
