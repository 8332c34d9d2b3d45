// The distributor's state for one run, and the routines that work on it.
#ifndef DISTRIBUTOR_STATE_H_
#define DISTRIBUTOR_STATE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "msgbase/area_directory.h"
#include "msgbase/base_names.h"
#include "msgbase/filed_record.h"
#include "msgbase/filing_journal.h"
#include "msgbase/ledger.h"
#include "msgbase/personal_index.h"
#include "msgbase/qwk_format.h"
#include "platform/file_ops.h"
#include "platform/file_writers.h"
#include "platform/text_file.h"
#include "tools/archiver_lines.h"

namespace distributor {

// A line of a bag text longer than this is cut into lines of this length.
inline constexpr std::size_t kMaxLineLength = 65536;
// The longest message held whole in memory for a writer thread.
inline constexpr std::size_t kHeldMessage = 256 * 1024;

// An area folder the run files into. Under the base lock nothing else writes the base, so
// its count is taken once, at its first section, and then kept.
struct FolderFiling {
  float count = 0;     // number of its last message
  bool noted = false;  // the journal names it
  float before = 0;    // its count when the journal noted it: the run's messages come after
  // The area's record of filed messages, read at the run's first bag message there.
  std::unique_ptr<msgbase::FiledRecord> record;
  // For the personal index: who the user is there, and the numbers of the run's messages
  // to the user; none where there is no index to keep or a To line could not be told.
  std::optional<msgbase::PersonalScope> scope;
  std::vector<std::uint32_t> to_user;
  int lane = 0;  // the writer thread that names its messages, when the run has them
};

// A file of the inbound folder as the run found it when it began: the run works on these
// alone, and removes one only while it is still the file it found.
struct InboundFile {
  std::string name;  // its host name in INBOUND
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
};

// The run's own scratch in INBOUND: the archiver's output, the list of the archives it is
// given, and the folder it unpacks them into.
inline constexpr const char* kCaptureName = msgbase::kCaptureFile;
inline constexpr const char* kListName = msgbase::kArchiveListFile;
inline constexpr const char* kUnpackName = msgbase::kUnpackFolder;

// What the archiver said of one archive, and what became of it.
struct ArchiveOutcome {
  bool complete = false;  // every member came out whole
  std::string why;        // why not, and what was filed from it all the same
  std::string left;       // why it stays in INBOUND as it is, unfiled; empty for mail
};

// An inbound file that is kept in BADMAIL at the end of the run, and why.
struct KeptFile {
  std::string name;
  std::string why;
};

struct DistributorState {
  std::string root;
  std::vector<msgbase::Area> areas;  // the distributor's own copy of the area directory

  // The area section being read. It carries over from one bag text to the next.
  bool in_section = false;  // an area header line came in this run
  bool matched = false;     // the section's keyword named an area
  int area = 0;             // ... that area's index in `areas`
  FolderFiling* filing = nullptr;
  std::map<std::string, FolderFiling> folders;  // by upper-case folder name

  // The message being filed goes straight to a file that gets its name at its END line.
  bool message_open = false;
  platform::TextChannel message;
  // With writer threads, a message of up to kHeldMessage bytes is built here instead, and
  // handed whole to the thread of its folder at its END line; a longer one goes on into
  // `message`, once the threads have named every message before it.
  std::unique_ptr<platform::FileWriters> writers;
  bool message_held = false;
  std::string message_bytes;
  std::string message_path;
  msgbase::FiledKeyHash key;  // of the lines written into it
  int message_lines = 0;      // lines written into it
  bool message_to_user = false;
  int passed_over = 0;   // messages the area's record knew, in this bag text
  int passed_total = 0;  // ... and in the run
  float total = 0;

  msgbase::FilingJournal journal;
  explicit DistributorState(std::string base) : root(std::move(base)), journal(root) {}

  // The ledger of bag texts filed in earlier runs (hash and size), and those of this run.
  std::unordered_set<std::string> ledger;
  std::unordered_set<std::string> filed_now;  // keys of the bag texts this run filed
  std::vector<std::string> filed;             // ledger lines

  // The inbound files the run works on, and the archiver's word on each, by its DOS path.
  std::vector<InboundFile> listed;
  // The entries of INBOUND the run leaves there, and why: no plain file, not readable, or
  // still being written. Named after the total and in the log.
  std::vector<KeptFile> left;
  bool unreadable = false;  // a file could not be read: the run ends with status 1
  int waiting = 0;          // files still being written when the run began
  std::map<std::string, ArchiveOutcome> outcomes;
  // Ledger lines of the bag texts skipped as filed before: recorded again with the run's own,
  // so that a rewrite of the ledger never drops one whose mail bag is still in INBOUND.
  std::vector<std::string> known;

  // An area section that names no area, kept under BADMAIL as a bag text of its own.
  platform::TextChannel unfiled;
  std::string archive;   // the mail bag the archiver is unpacking, as it named it
  std::string bag_text;  // the bag text being read
  int cut_lines = 0;     // lines of the bag text cut at kMaxLineLength
  int cut_total = 0;     // ... and of the run

  // What the report says after the total, and the log names line by line.
  std::vector<std::string> log;
  int kept = 0;     // files kept in BADMAIL
  int skipped = 0;  // bag texts filed by an earlier run

  // A line naming the file whose failure would end the run now, shown above the error.
  std::string trouble;

  // Whether there is a personal index to keep (personal_mail.cc; -1: not looked yet, 0: the
  // profile could not be read), and the user's name.
  int personal_index = -1;
  std::string user_name;

  // The QWK packets of the run (qwk_packets.cc).
  std::shared_ptr<struct QwkRun> qwk;

  // Screen text not yet written: dots go out a line or a few milliseconds at a time.
  std::string screen;
  std::chrono::steady_clock::time_point shown_at;
};

// inbound.cc: the inbound folder as a queue.
// The inbound folder, and a file of it, as DOS paths.
std::string InboundFolder(const DistributorState& state);
std::string InboundPath(const DistributorState& state, const std::string& name);
// Removes whatever stands at one of the run's scratch names, without following a link: a
// folder stays where keep_folder says so (one that only the run makes there).
void ClearScratchName(const std::string& dos_path, bool keep_folder,
                      platform::OnFailure on_failure = platform::OnFailure::kRaise);
// Whether a plain file, not a link, stands at the path.
bool PlainFileAt(const std::string& dos_path);
// Removes what an earlier run (or its killed archiver) left of the run's scratch, or
// whatever else stands at its names; at the end of a run, what cannot be removed now the
// next start removes (no failure then).
void RemoveScratch(const DistributorState& state,
                   platform::OnFailure on_failure = platform::OnFailure::kRaise);
std::string UnpackFolder(const DistributorState& state);
// The files the run takes: every plain file of INBOUND that it can read, but the run's
// scratch. A file modified within the last 2 seconds is waited for (all of them together,
// 5 seconds at most); one still changing then, and one under a name a transport copies
// under (a leading dot, a .TMP or .PART ending), waits for the next run. Those, the
// entries that are no plain file and the files that cannot be read go to state.left.
std::vector<InboundFile> ListInbound(DistributorState& state);
// A listed file as the archiver's list and its lines name it.
std::string ListedText(const DistributorState& state, const InboundFile& file);
// Writes the archiver's list of the listed files, each by its identity, made fresh.
void WriteArchiveList(const DistributorState& state, const std::string& list_path);
// Whether the file under its name is still the one listed, unchanged.
bool Unchanged(const DistributorState& state, const InboundFile& file);
// Whether the status is that of the file listed, unchanged.
bool SameFile(const struct stat& st, const InboundFile& file);
// Deletes the files.
void DeleteFiles(const std::vector<std::string>& dos_paths);

// distribute.cc: the archiver's output.
// Gives each line of the output captured in the file, parsed, to `take`, which stops the
// reading by returning false; false when the output had no finished line and so was cut
// short (the archiver was ended, or could not write it).
bool ReadArchiverOutput(
    const std::string& capture_path,
    const std::function<bool(const tools::ArchiverLine& line, const std::string& text)>& take);

// bag_text.cc: reading one bag text and filing its messages.
// The bag text `path` names, its bytes given whole or on a channel open on them.
void ProcessBagText(DistributorState& state, const std::string& path, std::string text);
void ProcessBagText(DistributorState& state, const std::string& path, platform::TextChannel bag);

// Finds, in the raw bytes of a bag text as they are read for its hash, the areas it has
// header lines for, so that their folders are counted and noted in the journal together,
// with one sync, before any of its messages is filed. It is only a shortcut: a folder it
// misses (a header line cut by the end of a block) is noted when its first message comes.
class AreaHeaderScan {
 public:
  explicit AreaHeaderScan(const DistributorState& state)
      : state_(state), headed_(state.areas.size()) {}
  void Feed(std::string_view block);
  const std::vector<bool>& headed() const { return headed_; }
  // An area header line or a number line after the six skipped lines: a file without
  // either is no bag text, and nothing of it could be filed.
  bool grammar() const { return grammar_; }

 private:
  const DistributorState& state_;
  std::vector<bool> headed_;  // by area index
  bool line_ended_ = true;    // the last block ended a line (the file starts one)
  // Where the search for a grammar line is: it reads byte by byte, but only until it finds
  // one, which a bag text has within its first lines.
  bool last_cr_ = false;  // the last byte was a CR, which an LF right behind belongs to
  int lines_ = 0;         // lines ended so far
  std::string head_;      // the line's first characters, as many as a prefix has
  bool ended_ = false;    // a Ctrl-Z came: the rest is no text
  bool grammar_ = false;
};
// Counts and notes the folders of the areas found, where the first message will need no
// more than the note: the folder is there and its next number free.
void NoteFoldersAhead(DistributorState& state, const std::vector<bool>& headed);
// Names the open message file, now that it is whole.
void FinishMessage(DistributorState& state);
// Writer threads for the run's bag texts, where the run has enough of them to share out
// (spool_bytes of them); none otherwise.
void StartWriters(DistributorState& state, std::int64_t spool_bytes);
// Every message handed to the writer threads has its name, and the threads are gone; a
// failure one of them met is raised here.
void StopWriters(DistributorState& state);
// The area's folder for this run: counted at its first message, then kept.
FolderFiling& FilingOf(DistributorState& state, int area);
// Reads the area's record of filed messages, at the run's first bag message there.
void OpenRecord(DistributorState& state, int area, FolderFiling& filing);
// Before the run names its first message in the area's folder.
void PrepareFolder(DistributorState& state, int area, FolderFiling& filing);

// qwk_packets.cc: QWK packets, filed before the archiver's run over the inbound folder, so
// that no member of a packet is ever taken for a bag text. Moves every packet aside and
// files it; true when there was one.
bool FileQwkPackets(DistributorState& state);
// After the commit: the records of the boards take the run's messages, the packets filed
// go and the bad ones are kept in BADMAIL.
void FinishQwkPackets(DistributorState& state);
// After the total: a line per board some conferences of which have no area for want of room,
// whose packet went back into the inbound folder.
void ReportQwkPackets(DistributorState& state);
// qwk_door.cc: keeps the facts of a filed packet of the board for its conference commands
// (QWKCMD\<board>.PKT), and removes the drops of conferences that brought messages.
void KeepPacketFacts(DistributorState& state, const msgbase::QwkControl& control,
                     const std::string& unpacked, const std::vector<long>& per_conference);

// personal_mail.cc: after the commit, the personal index brought up to the folders the run
// filed into, where it was current before, from what the run noted while filing (a base
// the run found empty gets its first index so); a failure there fails nothing. At the start, the
// scratch of an index a killed run was writing goes.
void KeepPersonalIndex(DistributorState& state);
// At the run's first look at an area's folder: who the user is there, where there is an
// index to keep.
void ScopeForPersonalIndex(DistributorState& state, const std::string& folder,
                           FolderFiling& filing);
// Whether a message whose header lines 2 to 4 are these (the To line last) is to the user
// there, as the index reads them; a line the index would split otherwise drops the
// folder's part in the index's upkeep.
bool ToUser(FolderFiling& filing, std::initializer_list<std::string_view> header);
void RemovePersonalScratch(const DistributorState& state);

// bad_mail.cc: what cannot be filed goes to root + "\BADMAIL\".
// Opens the file for an area section whose keyword names no area; `why` says so.
void OpenUnfiled(DistributorState& state, std::string_view why);
// Moves an inbound file there, under a name of its own, and logs why.
void MoveToBadMail(DistributorState& state, const std::string& dos_path, const std::string& name,
                   const std::string& why);
// Writes `length` bytes of the file from `offset` on into a new file there, named after
// `name`, and logs why; it is undone with the run.
void CopyToBadMail(DistributorState& state, const std::string& dos_path, std::uint64_t offset,
                   std::uint64_t length, const std::string& name, const std::string& why);
// Adds a line to the log of the run (written at its end, dated).
void Log(DistributorState& state, const std::string& name, const std::string& what);
// Appends the run's log lines to BADMAIL\TAMSEL.LOG.
void WriteLog(DistributorState& state);

// screen_lines.cc: the distributor's screen, plain text only.
// Network text as it may be shown: every control character (and, where standard output is
// no terminal, every C1 byte) becomes "?", so nothing in a bag is obeyed as a command.
std::string Shown(std::string_view text);
void Say(DistributorState& state, std::string_view text);
void SayLine(DistributorState& state, std::string_view text);
void FlushScreen(DistributorState& state);

}  // namespace distributor

#endif  // DISTRIBUTOR_STATE_H_
