// The distributor's state for one run, and the routines that work on it.
#ifndef DISTRIBUTOR_STATE_H_
#define DISTRIBUTOR_STATE_H_

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "msgbase/area_directory.h"
#include "msgbase/filing_journal.h"
#include "msgbase/ledger.h"
#include "platform/text_file.h"

namespace distributor {

// A line of a bag text longer than this is cut into lines of this length.
inline constexpr std::size_t kMaxLineLength = 65536;

// An area folder the run files into. Under the base lock nothing else writes the base, so
// its count is taken once, at its first section, and then kept.
struct FolderFiling {
  float count = 0;     // number of its last message
  bool noted = false;  // the journal names it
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
  float total = 0;

  msgbase::FilingJournal journal;
  explicit DistributorState(std::string base) : root(std::move(base)), journal(root) {}

  // The ledger of bag texts filed in earlier runs (hash and size), and those of this run.
  std::unordered_set<std::string> ledger;
  std::vector<std::string> filed;  // ledger lines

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

  // The QWK packets of the run (qwk_packets.cc).
  std::shared_ptr<struct QwkRun> qwk;

  // Screen text not yet written: dots go out a line or a few milliseconds at a time.
  std::string screen;
  std::chrono::steady_clock::time_point shown_at;
};

// bag_text.cc: reading one bag text and filing its messages.
void ProcessBagText(DistributorState& state, const std::string& path);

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

 private:
  const DistributorState& state_;
  std::vector<bool> headed_;  // by area index
  bool line_ended_ = true;    // the last block ended a line (the file starts one)
};
// Counts and notes the folders of the areas found, where the first message will need no
// more than the note: the folder is there and its next number free.
void NoteFoldersAhead(DistributorState& state, const std::vector<bool>& headed);
// Names the open message file, now that it is whole.
void FinishMessage(DistributorState& state);
// The area's folder for this run: counted at its first message, then kept.
FolderFiling& FilingOf(DistributorState& state, int area);
// Before the run names its first message in the area's folder.
void PrepareFolder(DistributorState& state, int area, FolderFiling& filing);

// qwk_packets.cc: QWK packets, filed before the archiver's run over the inbound folder, so
// that no member of a packet is ever taken for a bag text. Moves every packet aside and
// files it; true when there was one.
bool FileQwkPackets(DistributorState& state);
// After the commit: the records of the boards take the run's messages, the packets filed
// go and the bad ones are kept in BADMAIL.
void FinishQwkPackets(DistributorState& state);

// bad_mail.cc: what cannot be filed goes to root + "\BADMAIL\".
// Opens the file for an area section whose keyword names no area; `why` says so.
void OpenUnfiled(DistributorState& state, std::string_view why);
// Moves an inbound file there, under a name of its own, and logs why.
void MoveToBadMail(DistributorState& state, const std::string& dos_path, const std::string& name,
                   const std::string& why);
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
