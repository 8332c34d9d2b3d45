// An intent log: a file of lines in the root that says, before a run acts, what it is about
// to do, so that the next program that takes the base lock can undo or redo the run after a
// kill, a crash or an error. The distributor's journal and the packer's commit record are
// intent logs; what a line means and whether a run is undone or redone stays with them.
//
// Each line is "<text> |<run> <check>": the run's identifier (16 hex digits, the same on
// every line of one log) and the CRC-32 of what comes before the check (8 hex digits). The
// first line's text is the log's title, the last one of a finished run "COMMIT". The file
// is read as untrusted input: a last line cut short (a kill between two writes) is dropped,
// and a file whose first line is no header of its title, or that holds a broken line before
// its end or a line of another run, is no log this program can act on.
#ifndef MSGBASE_INTENT_LOG_H_
#define MSGBASE_INTENT_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace msgbase {

class IntentLog {
 public:
  IntentLog() = default;
  IntentLog(const IntentLog&) = delete;
  IntentLog& operator=(const IntentLog&) = delete;

  // Makes the log at the DOS path (which must not be there: error 58) with its header line;
  // the header and the log's name are on the disk when it returns.
  void Create(std::string_view dos_path, std::string_view title);
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends a note; synced, it is on the disk when it returns, otherwise at the next Sync.
  void Note(std::string_view text, bool synced);
  // Appends the notes in order, written together.
  void Notes(const std::vector<std::string>& texts, bool synced);
  // Every note so far is on the disk when it returns.
  void Sync();
  // The commit line, after every note; on the disk, with them, when it returns.
  void Commit();
  void Close();
  // True when the DOS path still names the file this log writes.
  bool StillNamed(std::string_view dos_path) const { return file_.Names(dos_path); }

 private:
  platform::AppendFile file_;
  std::string run_;
};

// What a log holds, as read back.
struct IntentLogText {
  enum class Kind {
    kValid,      // a log of this format: `notes` and `committed` hold what it says
    kOldFormat,  // a log of the earlier format, without checks: `notes` are its lines as
                 // they lie, after its title, for the owner to read as it always did
    kUntrusted,  // no log this program can act on; `why` says what is wrong
  };
  Kind kind = Kind::kValid;
  std::string run;
  std::vector<std::string> notes;  // the texts of the valid notes, in order
  bool committed = false;          // a valid commit line ends the notes
  std::string why;
};

// Reads the log at the DOS path; `old_title` is the first line of the earlier format.
IntentLogText ReadIntentLog(std::string_view dos_path, std::string_view title,
                            std::string_view old_title);

// Renames a log that cannot be acted on to a dated name beside it, "TAMSEL.JNL" to
// "TAMSEL_20261224_153000.JNL", and gives that name. Such a file makes the next runs wait
// (KeptAsideLog) until someone has looked at it and removed it.
std::string KeepAside(std::string_view dos_path);
// The name of a log of that file name kept aside in the root folder; empty when there is
// none.
std::string KeptAsideLog(std::string_view root, std::string_view file_name);

}  // namespace msgbase

#endif  // MSGBASE_INTENT_LOG_H_
