// The packer's state for one run, and the routines that work on it: the bag text, the
// commit record that makes each message leave exactly once, and the marking.
#ifndef PACKER_PACKER_H_
#define PACKER_PACKER_H_

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/base_names.h"
#include "msgbase/intent_log.h"
#include "msgbase/qwk_map.h"
#include "platform/text_file.h"

namespace packer {

inline constexpr char kProgram[] = "Molska V1.00";
inline constexpr char kBanner[] = "Mail packer Molska V1.00";

// Under the root: the commit record, the bag text being written, the folder of the marked
// copies (and the earlier release's one message being marked); the bags' folder, and the
// bag being written in it (msgbase/base_names.h says more).
inline constexpr const char* kRecordName = msgbase::kPackerRecord;
inline constexpr const char* kBodyScratch = msgbase::kPackerBodyScratch;
inline constexpr const char* kMarkFolder = msgbase::kPackerMarkFolder;
inline constexpr const char* kOldMarkScratch = msgbase::kPackerOldMarkScratch;
inline constexpr const char* kOutbound = msgbase::kOutboundFolder;
inline constexpr const char* kBagScratch = msgbase::kPackerBagScratch;

// Every run-time error inside the packer becomes this and ends the run; only a message file
// that is not there (while the marking looks for a packed message) is passed over.
struct PackFailure {
  int code;
};

// One board's REP being built: BBSID.MSG is written whole in a scratch file of the root
// (its block 0, the messages of a REP still waiting in OUTBOUND, then the new ones), then
// packed under a scratch name in OUTBOUND that gets the REP's name with the bag.
struct RepBoard {
  std::string id;         // upper case
  std::string user_name;  // as the board knows the user: the From of every message
  std::string body;       // root\MOLSKA$.Qnn: the .MSG being written
  platform::TextChannel channel;
  // root\MOLSKA$.Hnn: a HEADERS.DAT section for every message, written as they go; the REP
  // holds it once a message needs it (a field too long for its header field, a UTF-8
  // text) or the waiting REP had one, as a board refuses a message without a section then.
  std::string headers;
  platform::TextChannel headers_channel;
  bool needs_headers = false;
  long long offset = 0;  // the size of the .MSG so far: where the next header block lies
  int waiting = 0;       // messages of the REP that was waiting
  int messages = 0;      // new ones
  int commands = 0;      // conference commands sent: TODOOR.EXT lines or control messages
  std::string todoor;    // TODOOR.EXT, when the board takes it
  bool blocked = false;  // the waiting REP cannot be read: the board's mail stays for later
};

struct RepRun {
  msgbase::QwkMap map;
  std::vector<RepBoard> boards;
};

struct PackerState {
  std::string root;
  std::string user;            // line 1 of the profile
  std::time_t when = 0;        // the moment of packing: the bag's name and date
  std::string bag;             // the bag's base name: "12241530" for 12241530.ZIP
  platform::TextChannel body;  // the bag text behind its six header lines
  msgbase::IntentLog record;   // the commit record
  size_t packed = 0;           // noted in the record, each with its marked copy
  // The notes of packed messages not yet written: the record is read only once it is
  // sealed, so they go in batches rather than one write each.
  std::vector<std::string> notes;
  // The area being packed has a side file: its messages' entries are looked up and carried.
  bool area_has_side = false;
  int messages = 0;  // in the bag
  int areas = 0;     // with mail in the bag
  // Set once a bag named in the record lies under its name: its mail went out, so the
  // record stays until that mail is marked, whatever fails meanwhile.
  bool record_must_stay = false;
  std::string step;  // what the run is doing, for the line that names a failure
  RepRun reps;       // the boards' reply packets
};

// A message file's lines as the line reader takes them (CR, CR LF or LF ends a line, the
// first Ctrl-Z ends the file), and where line 2 ends among the bytes; the bytes themselves
// when the message is packed, for its marked copy.
struct MessageLines {
  std::vector<std::string> lines;
  size_t second_line_end = 0;
  std::string bytes;
};
MessageLines SplitMessage(std::string_view bytes);

// DOS paths under the root.
std::string RootFile(const PackerState& state, std::string_view name);
std::string OutboundFile(const PackerState& state, std::string_view name);
// The path of a file relative to the root, as the report names it.
std::string Shown(const PackerState& state, std::string_view dos_path);
// "error 61 (Disk full)".
std::string ErrorText(int code);

// bag_text.cc: the bag text.
// The six lines the receiving side skips: what the bag is, whose, when, how much.
std::string BagHeader(const PackerState& state);
void WriteAreaHeader(PackerState& state, std::string_view area_name);
// A message from its number line (line 2) to its last line, then the END line.
void WriteMessage(PackerState& state, const std::vector<std::string>& lines);

// record.cc: the commit record, root + "\MOLSKA.$$$", an intent log: the bag's name, one
// note per packed message (folder, number, check of its lines) and, once the bag is complete
// and synced, the commit line. A committed record whose bag is no longer under its scratch
// name means the bag went out: its messages get marked, now or at the next start.
std::string MessageCheck(const std::vector<std::string>& lines);
// Makes the record and the folder of the marked copies.
void OpenRecord(PackerState& state);
// Notes the packed message in the record and writes its marked copy, not yet synced.
void RecordMessage(PackerState& state, std::string_view folder, int number,
                   const MessageLines& message);
// Writes the notes not yet written into the record.
void WriteNotes(PackerState& state);
// Removes the folder of the marked copies (of a run whose mail was not sent).
void RemoveMarkedCopies(PackerState& state);
void SealRecord(PackerState& state);
// At start: finishes the marking of an interrupted run whose bag went out, or throws away a
// record whose bag never got its name; then removes the scratch files left behind. False,
// with the line that says why shown, when a record cannot be trusted (it is then kept aside
// under a dated name) or one kept aside earlier is still there: the run packs nothing.
bool RecoverInterruptedRun(PackerState& state);
// Marks every message of the record: the file system synced, each marked copy renamed over
// its message, the file system synced again; then the folder and the record go. The copies
// of this run's packing are renamed as they are; finishing a run cut short, each message is
// read again, a whole copy it left renamed as it is, another made anew.
void MarkRecorded(PackerState& state, bool copied_by_this_run);
// Deletes the commit record, the deletion on the disk when it returns.
void DropRecord(PackerState& state);

// rep.cc: the boards' reply packets, OUTBOUND\<board id>.REP.
// Reads the conference map QWKMAP.BBS.
void LoadBoards(PackerState& state);
// The board's conference that the area files; nullptr for an area of no board.
const msgbase::QwkConferenceEntry* ConferenceOfArea(const PackerState& state,
                                                    std::string_view folder);
// Writes the message into its board's REP; false when the board's mail cannot go this run.
bool PackRepMessage(PackerState& state, const msgbase::QwkConferenceEntry& conference,
                    std::string_view folder, const MessageLines& message);
// The new messages and conference commands of the REPs.
int RepMessages(const PackerState& state);
// After the areas: each board's waiting conference commands (QWKCMD\<board>.CMD) into its
// REP, in the form its last packet takes, each noted in the record.
void PackCommands(PackerState& state);
// Once the REPs of the record are committed: a sent ADD is removed from its board's file,
// a sent DROP becomes DROPPED.
void MarkCommandsSent(PackerState& state, const std::vector<std::string>& notes);
// Each REP whole and synced under its scratch name in OUTBOUND, named in the record.
void WriteReps(PackerState& state);
// After the record is sealed: each REP gets its name, over the one that was waiting.
void NameReps(PackerState& state);
void ReportReps(const PackerState& state);
// A run cut short after its commit: the REPs still under their scratch names get theirs.
void FinishRepNames(PackerState& state, const std::vector<std::string>& notes);
// Removes the REPs' scratch files (in OUTBOUND and the root).
void RemoveRepScratches(PackerState& state);

// pack.cc: one run on the console that is open; gives the exit status.
int Pack();

}  // namespace packer

#endif  // PACKER_PACKER_H_
