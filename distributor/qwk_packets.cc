// QWK packets in the inbound folder: any ZIP archive holding CONTROL.DAT, whatever its
// name. Before the archiver unpacks the mail bags, each packet is moved aside into
// INBOUND\QWK$ (so no member of it is ever read as a bag text), unpacked there, checked
// whole and only then filed: each message of each conference as the next message file of
// the conference's area, which the conference map names (a conference met first gets an
// area of its own, appended to VEXODIR.BBS). What the message file has no place for goes
// into the area's side file. A packet with anything wrong is filed not at all and kept in
// BADMAIL.
//
// Exactly once: every message the run files (or finds filed) is keyed by a hash of its
// board, conference, number, date, names, subject and text; each board's record of keys
// (QWKSEEN\<board>.DAT, sorted 64-bit keys) is merged with the run's keys into
// QWKSEEN\<board>.NEW while the run files, and replaces the record after the commit. A
// run that ends before the commit leaves a .NEW that the next run throws away; a run that
// ends after it leaves its packet with a ledger line, so the next run merges the packet's
// keys into the record and files none of it again. Memory stays flat: the messages are
// keyed and filed a chunk at a time.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "distributor/state.h"
#include "msgbase/area_directory.h"
#include "msgbase/bag_grammar.h"
#include "msgbase/base_names.h"
#include "msgbase/intent_log.h"
#include "msgbase/ledger.h"
#include "msgbase/message_count.h"
#include "msgbase/message_file.h"
#include "msgbase/qwk_filed.h"
#include "msgbase/qwk_format.h"
#include "msgbase/qwk_headers.h"
#include "msgbase/qwk_map.h"
#include "msgbase/qwk_seen.h"
#include "msgbase/qwk_side.h"
#include "platform/command_shell.h"
#include "platform/disk.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "tools/archiver_lines.h"

namespace distributor {

// A packet of the run: where it lies, what became of it.
struct QwkPacket {
  std::string path;        // in the holding folder
  std::string shown;       // its name as it came
  std::string why;         // why it is kept in BADMAIL; empty when it was filed
  bool cut_short = false;  // ... because its download broke off: it must be fetched again
  // Its board, and how many of its conferences with messages found no room for an area:
  // then the packet goes back into INBOUND, to file them once they are mapped.
  std::string board;
  std::vector<std::uint16_t> unmapped;
};

struct QwkRun {
  std::vector<QwkPacket> packets;
  std::set<std::string> boards;  // whose .NEW records the run wrote
  // The side files the run appends to, by folder, with the lines not yet written.
  struct Side {
    platform::AppendFile file;
    std::string pending;
  };
  std::map<std::string, Side> sides;
};

namespace {

constexpr const char* kHolding = msgbase::kQwkHoldingFolder;
constexpr const char* kUnpacked = msgbase::kQwkUnpackFolder;
constexpr const char* kCapture = msgbase::kCaptureFile;
constexpr const char* kSeenFolder = msgbase::kQwkSeenFolder;
// Messages keyed and filed at a time: 16 bytes each in memory.
constexpr std::size_t kChunk = 65536;
// CONTROL.DAT holds two lines per conference and a few more.
constexpr std::size_t kMaxControlLines = 2 * msgbase::kQwkMaxConferences + 64;

std::string HoldingFolder(const DistributorState& state) { return InboundPath(state, kHolding); }

std::string SeenPath(const DistributorState& state, const std::string& board,
                     const char* extension) {
  return state.root + "\\" + kSeenFolder + "\\" + board + extension;
}

// The names of the listed files that are QWK packets, as the archiver tells them: a ZIP
// archive is the archiver's to read. Its line names the file it read, which counts only
// when that is the file the run listed, unchanged.
std::set<std::string> ListedPackets(const DistributorState& state) {
  const std::string list_path = InboundPath(state, kListName);
  const std::string capture = InboundPath(state, kCapture);
  WriteArchiveList(state, list_path);
  ClearScratchName(capture, false);
  platform::RunCommand(
      tools::PacketCommand(platform::Concat("@", platform::CommandWord(list_path))) + " >" +
      capture);
  std::set<std::string> packets;
  const bool finished = ReadArchiverOutput(capture, [&](const tools::ArchiverLine& line,
                                                        const std::string&) {
    tools::PacketFile read;
    if (line.kind != tools::LineKind::kPacket || !tools::ParsePacketText(line.rest, read)) {
      return true;
    }
    for (const InboundFile& file : state.listed) {
      if (ListedText(state, file) == read.path && file.device == read.device &&
          file.inode == read.inode && file.size == read.size && file.modified == read.modified) {
        packets.insert(file.name);
      }
    }
    return true;
  });
  platform::DeleteFile(capture);
  platform::DeleteFile(list_path);
  if (!finished) platform::RaiseError(platform::kOtherFailure);
  return packets;
}

// The name a packet keeps in the holding folder: one the archiver's pattern takes as it is.
std::string HoldingName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    safe += plain ? c : '_';
  }
  return safe.empty() ? "PACKET" : safe;
}

std::string FreeName(const std::string& folder, const std::string& wanted) {
  for (int k = 0;; ++k) {
    const std::string path = folder + "\\" + (k == 0 ? wanted : platform::NumberedName(wanted, k));
    if (!platform::FileExists(path) && !platform::FolderExists(path)) return path;
  }
}

// Moves the QWK packets of the inbound folder into the holding folder, behind those an
// interrupted run left there.
void TakePackets(DistributorState& state) {
  const std::string holding = HoldingFolder(state);
  // The folder is the run's own: whatever else stands at its name goes, unfollowed.
  ClearScratchName(holding, true);
  ClearScratchName(holding + "\\" + kUnpacked, false);
  ClearScratchName(holding + "\\" + kCapture, false);
  for (const std::string& name : platform::FilesIn(holding)) {
    if (platform::Upper(name) == kCapture || !PlainFileAt(holding + "\\" + name)) continue;
    state.qwk->packets.push_back({holding + "\\" + name, name, "", false, "", {}});
  }
  // Of the files the run took from INBOUND, the packets; the rest go to the archiver.
  const std::set<std::string> packets =
      state.listed.empty() ? std::set<std::string>() : ListedPackets(state);
  std::vector<InboundFile> bags;
  for (const InboundFile& file : state.listed) {
    const std::string path = InboundPath(state, file.name);
    if (packets.count(file.name) == 0) {
      bags.push_back(file);
      continue;
    }
    if (!platform::FolderExists(holding)) platform::MakeDirectory(holding);
    const std::string held = FreeName(holding, HoldingName(file.name));
    platform::RenameFile(path, held);
    state.qwk->packets.push_back({held, file.name, "", false, "", {}});
  }
  state.listed = std::move(bags);
  if (state.qwk->packets.empty()) return;
  // The packets' new names last before their old ones go: a power failure between the two
  // leaves a packet under both, never under neither.
  platform::SyncFolder(holding);
  platform::SyncFolder(InboundFolder(state));
}

// A packet unpacked into the scratch folder; the reason it cannot be, or "". A packet cut
// short says so whatever else its members said: the cut is what went wrong.
std::string Unpack(DistributorState& state, QwkPacket& packet, const std::string& into) {
  // Made fresh for each packet: nothing at these names is followed or kept.
  ClearScratchName(into, false);
  platform::MakeDirectory(into);
  const std::string capture = HoldingFolder(state) + "\\" + kCapture;
  ClearScratchName(capture, false);
  platform::RunCommand(
      tools::UnpackCommand(platform::CommandWord(packet.path), platform::CommandWord(into)) + " >" +
      capture);
  std::string why;
  const bool finished = ReadArchiverOutput(
      capture, [&why, &packet](const tools::ArchiverLine& line, const std::string& text) {
        if (line.kind == tools::LineKind::kNoRoom) platform::RaiseError(platform::kDiskFull);
        if (line.kind == tools::LineKind::kUnwritten) platform::RaiseError(platform::kOtherFailure);
        if (line.kind == tools::LineKind::kCutShort) {
          packet.cut_short = true;
          why = "cut short in the download (its end is missing): download it again";
        }
        if (!why.empty()) return true;
        if (line.kind == tools::LineKind::kRefused || line.kind == tools::LineKind::kDamaged) {
          why = text.substr(tools::kStatusPrefix.size());
        } else if (line.kind == tools::LineKind::kIncomplete) {
          why = "not unpacked completely";
        } else if (line.kind == tools::LineKind::kCantFind) {
          why = "not an archive the archiver could read";
        }
        return true;
      });
  platform::DeleteFile(capture);
  if (!finished) platform::RaiseError(platform::kOtherFailure);
  return why;
}

std::string MemberPath(const std::string& folder, const char* name) {
  for (const std::string& file : platform::FilesIn(folder)) {
    if (platform::Upper(file) == name) return folder + "\\" + file;
  }
  return "";
}

// Before a board's record takes its first keys of the run: a record that cannot be read
// ends the run naming it, as filing on would file the board's mail again. One that is
// damaged is moved aside under a dated name, and one that is not there (removed, or never
// made) is built from the message files of the board's areas.
void CheckRecord(DistributorState& state, const std::string& board, const std::string& record) {
  state.trouble = "The record of filed QWK messages " + record + " cannot be read";
  struct stat st;
  const bool there = lstat(platform::HostPath(record).c_str(), &st) == 0;
  const std::string damage = there ? msgbase::QwkSeenDamage(record) : "";
  state.trouble.clear();
  if (there && damage.empty()) return;
  const std::string kept = there ? msgbase::KeepAside(record) : "";
  const long files = msgbase::BuildQwkSeen(state.root, board, record);
  if (!there && files == 0) return;
  Log(state, std::string(kSeenFolder) + "\\" + platform::DosBaseNameOf(record),
      (there ? "was damaged (" + damage + "): moved aside as " + kept + ", and built"
             : std::string("was not there: built")) +
          " from the " + std::to_string(files) + (files == 1 ? " message file" : " message files") +
          " of the board's areas; it knows only the messages the areas still hold");
}

// Marks in `known` the chunk's messages that the board's record (the run's .NEW, else the
// record) or an earlier one of the chunk has, and writes the record with the chunk's keys
// merged in as the new .NEW.
void MergeKeys(DistributorState& state, const std::string& board,
               std::vector<msgbase::QwkKeyed>& keys, std::vector<bool>& known) {
  const std::string fresh = SeenPath(state, board, msgbase::kQwkSeenNewExtension);
  const std::string scratch = SeenPath(state, board, msgbase::kQwkSeenScratchExtension);
  const bool started = state.qwk->boards.count(board) != 0;
  const std::string folder = state.root + "\\" + kSeenFolder;
  if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
  const std::string record = started ? fresh : SeenPath(state, board, msgbase::kQwkSeenExtension);
  if (!started) CheckRecord(state, board, record);
  // The .NEW counts only once the run has committed, and is synced before it replaces the
  // record: the merges of the run's chunks and packets make no sync of their own.
  msgbase::MergeQwkKeys(record, scratch, keys, known, platform::TextChannel::Sync::kUnsynced);
  platform::ReplaceFile(scratch, fresh);
  state.qwk->boards.insert(board);
}

bool FolderTaken(const DistributorState& state, const std::string& folder) {
  for (const msgbase::Area& area : state.areas) {
    if (platform::Upper(area.folder) == folder) return true;
  }
  return platform::FolderExists(msgbase::AreaFolderPath(state.root, folder)) ||
         platform::FileExists(msgbase::QwkSidePath(state.root, folder));
}

bool NameTaken(const DistributorState& state, const std::string& name) {
  for (const msgbase::Area& area : state.areas) {
    if (area.name == name) return true;
  }
  return false;
}

// A new area's folder: the board id and the conference number (three digits at least),
// 8 letters and digits at most, with the id's tail changed where that name is taken.
std::string Digits(std::uint16_t number) {
  const std::string digits = std::to_string(number);
  return digits.size() < 3 ? std::string(3 - digits.size(), '0') + digits : digits;
}

std::string FirstFolder(const std::string& board, std::uint16_t number) {
  const std::string digits = Digits(number);
  return board.substr(0, 8 - digits.size()) + digits;
}

std::string NewFolder(const DistributorState& state, const std::string& board,
                      std::uint16_t number) {
  const std::string digits = Digits(number);
  const std::string stem = board.substr(0, 8 - digits.size());
  std::string folder = stem + digits;
  static constexpr char kMarks[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int k = 0; FolderTaken(state, folder) && k < 36 * 37; ++k) {
    const std::string mark =
        k < 36 ? std::string(1, kMarks[k]) : std::string(1, kMarks[k / 36 - 1]) + kMarks[k % 36];
    folder = stem.substr(0, std::min(stem.size(), 8 - digits.size() - mark.size())) + mark + digits;
  }
  return folder;
}

// A bulletin area's folder: the board id's first letters and BLT, its tail changed where
// that name is taken.
std::string FirstBulletinFolder(const std::string& board) { return board.substr(0, 5) + "BLT"; }

std::string NewBulletinFolder(const DistributorState& state, const std::string& board) {
  const std::string stem = board.substr(0, 5);
  std::string folder = stem + "BLT";
  static constexpr char kMarks[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int k = 0; FolderTaken(state, folder) && k < 36; ++k) {
    folder = stem.substr(0, std::min<std::size_t>(stem.size(), 4)) + kMarks[k] + "BLT";
  }
  return folder;
}

std::string BulletinAreaName(const std::string& board) { return board + " Bulletins"; }

// The areas of the conferences met first: each named "<board id> <conference name>" (the
// conference number behind when another area has that name), so that every board's areas
// tell themselves apart from the hub's and from each other's, and, when `bulletin_area` is
// -2, the board's bulletin area; appended to VEXODIR.BBS with one sync, and their map lines
// added to `map_lines`. The lines already there keep their names.
void NewAreas(DistributorState& state, const std::string& board,
              const std::vector<const msgbase::QwkConferenceName*>& fresh,
              std::map<std::uint16_t, int>& areas, int& bulletin_area,
              std::vector<std::string>& map_lines) {
  if (fresh.empty() && bulletin_area != -2) return;
  const std::string directory = msgbase::AreaDirectoryPath(state.root);
  const std::string bytes =
      platform::FileExists(directory) ? platform::ReadWholeFile(directory) : "";
  platform::AppendFile file;
  file.Open(directory);
  // A last line without its line end gets one, so the new lines are lines of their own.
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') file.AppendLine("", false);
  for (const msgbase::QwkConferenceName* conference : fresh) {
    std::string name = msgbase::PlainQwkText(conference->name);
    if (name.empty()) name = "Conference " + std::to_string(conference->number);
    name = board + " " + name;
    if (NameTaken(state, name)) name += " " + std::to_string(conference->number);
    const std::string folder = NewFolder(state, board, conference->number);
    file.AppendLine(folder + " " + name, false);
    state.areas.push_back({folder, name, 0});
    areas[conference->number] = static_cast<int>(state.areas.size()) - 1;
    map_lines.push_back(msgbase::QwkConferenceLine({board, conference->number, folder}));
  }
  if (bulletin_area == -2) {
    const std::string folder = NewBulletinFolder(state, board);
    file.AppendLine(folder + " " + BulletinAreaName(board), false);
    state.areas.push_back({folder, BulletinAreaName(board), 0});
    bulletin_area = static_cast<int>(state.areas.size()) - 1;
    map_lines.push_back(msgbase::QwkBulletinsLine({board, folder}));
  }
  file.Sync();
  file.Close();
}

int AreaOfFolder(const DistributorState& state, const std::string& folder) {
  for (std::size_t k = 0; k < state.areas.size(); ++k) {
    if (platform::Upper(state.areas[k].folder) == platform::Upper(folder))
      return static_cast<int>(k);
  }
  return -1;
}

// The side lines not yet written, at the end of the file.
void WriteSide(QwkRun::Side& side) {
  if (side.pending.empty()) return;
  side.pending.resize(side.pending.size() - 2);  // the last line end comes with the write
  side.file.AppendLine(side.pending, false);
  side.pending.clear();
}

// One message as a message file: the number line of the packet's number, date and time,
// the full names and subject, a blank line and the text.
void WriteMessage(DistributorState& state, int area, const msgbase::QwkMessage& message,
                  const msgbase::QwkFiledFields& fields, std::string_view body) {
  FolderFiling& filing = FilingOf(state, area);
  if (!filing.noted) PrepareFolder(state, area, filing);
  filing.count = filing.count + 1;
  platform::TextChannel file;
  file.OpenNew(msgbase::MessagePath(state.root, state.areas[area].folder, filing.count),
               platform::TextChannel::Sync::kUnsynced);
  const msgbase::QwkHeader& header = message.header;
  // A board's number has at most 7 digits, which a single-precision number holds exactly.
  const std::string number_line =
      msgbase::NumberLine(static_cast<float>(header.number), header.date + " " + header.time) +
      std::string(msgbase::kMailed);
  const std::string from_line = std::string(msgbase::kFromLabel) + fields.from;
  const std::string to_line = std::string(msgbase::kToLabel) + fields.to;
  const std::string subject_line = std::string(msgbase::kSubjectLabel) + fields.subject;
  for (const std::string& line :
       {std::string(), number_line, from_line, to_line, subject_line, std::string()}) {
    file.WriteLine(line);
  }
  file.Write(body);
  file.Close();
  if (ToUser(filing, {number_line, from_line, to_line})) {
    filing.to_user.push_back(static_cast<std::uint32_t>(filing.count));
  }
  state.total = state.total + 1;
  const msgbase::QwkSideEntry entry{msgbase::QwkStatusIsPrivate(header.status), header.reply_to,
                                    fields.utf8, fields.message_id, fields.in_reply_to};
  if (!entry.is_private && entry.reply_to == 0 && !entry.utf8 && entry.message_id.empty() &&
      entry.in_reply_to.empty()) {
    return;
  }
  QwkRun::Side& side = state.qwk->sides[platform::Upper(state.areas[area].folder)];
  if (!side.file.IsOpen()) {
    side.file.Open(msgbase::QwkSidePath(state.root, state.areas[area].folder));
  }
  side.pending += msgbase::QwkSideLine(
      msgbase::QwkSideKey(number_line, from_line, to_line, subject_line), entry);
  side.pending += "\r\n";
  if (side.pending.size() >= 65536) WriteSide(side);
}

// Checks the whole packet before anything of it is filed; the reason it cannot be, or "".
// Counts the messages to file per conference.
// A poll (status V): a question whose answers VOTING.DAT holds, no message to file.
bool IsPoll(const msgbase::QwkHeader& header) { return header.status == 'V'; }

// Counts in `named` the messages whose header block HEADERS.DAT (when there is one) has a
// section for.
std::string Check(const std::string& messages, const msgbase::QwkControl& control,
                  const msgbase::QwkHeadersFile* headers, std::vector<long>& per_conference,
                  std::size_t& named) {
  std::vector<bool> listed(65536);
  for (const msgbase::QwkConferenceName& conference : control.conferences) {
    listed[conference.number] = true;
  }
  msgbase::QwkMessageReader reader;
  if (!reader.Open(messages)) return "MESSAGES.DAT cannot be read";
  msgbase::QwkMessage message;
  std::string why;
  for (;;) {
    if (headers != nullptr && headers->Has(reader.offset())) ++named;
    const auto step = reader.Next(message, why, false);
    if (step == msgbase::QwkMessageReader::Step::kEnd) return "";
    if (step == msgbase::QwkMessageReader::Step::kBad) return "MESSAGES.DAT: " + why;
    if (!listed[message.header.conference]) {
      return "MESSAGES.DAT: the message at block " + std::to_string(reader.block()) +
             " is of conference " + std::to_string(message.header.conference) +
             ", which CONTROL.DAT does not list";
    }
    if (!message.header.deleted && !IsPoll(message.header))
      ++per_conference[message.header.conference];
  }
}

// The area of each conference with messages to file, new ones made; the reason it cannot
// be, or "".
// Conferences past the room VEXODIR.BBS has get no area: they are counted in `unmapped`,
// and their messages wait until the map points them at areas. With `bulletins`, the
// board's bulletin area comes back in `bulletin_area`, made where there is room after the
// conferences' (-1: none).
std::string Areas(DistributorState& state, const msgbase::QwkControl& control,
                  const std::vector<long>& per_conference, std::map<std::uint16_t, int>& areas,
                  std::vector<std::uint16_t>& unmapped, bool bulletins, int& bulletin_area) {
  const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
  for (const std::string& problem : map.problems)
    Log(state, msgbase::kQwkMapFile, "passed over " + problem);
  std::vector<const msgbase::QwkConferenceName*> fresh;
  std::vector<std::string> map_lines;
  for (const msgbase::QwkConferenceName& conference : control.conferences) {
    if (per_conference[conference.number] == 0 || areas.count(conference.number) != 0) continue;
    const msgbase::QwkConferenceEntry* entry =
        msgbase::FindQwkConference(map, control.board_id, conference.number);
    if (entry == nullptr) {
      // An area a run made for it before it could write the map line is taken back.
      const std::string folder = FirstFolder(control.board_id, conference.number);
      const int orphan = AreaOfFolder(state, folder);
      if (orphan >= 0 && msgbase::FindQwkFolder(map, folder) == nullptr) {
        map_lines.push_back(msgbase::QwkConferenceLine(
            {control.board_id, conference.number, state.areas[orphan].folder}));
        areas[conference.number] = orphan;
      } else {
        fresh.push_back(&conference);
        areas[conference.number] = -1;
      }
      continue;
    }
    const int area = AreaOfFolder(state, entry->folder);
    if (area < 0) {
      return "QWKMAP.BBS points conference " + std::to_string(conference.number) +
             " at the folder " + entry->folder + ", which no area of VEXODIR.BBS has";
    }
    areas[conference.number] = area;
  }
  const std::size_t room =
      static_cast<std::size_t>(msgbase::kDistributorAreas.max_areas) -
      std::min(state.areas.size(), static_cast<std::size_t>(msgbase::kDistributorAreas.max_areas));
  if (fresh.size() > room) {
    for (std::size_t k = room; k < fresh.size(); ++k) {
      unmapped.push_back(fresh[k]->number);
      areas.erase(fresh[k]->number);
    }
    fresh.resize(room);
  }
  const msgbase::QwkBoardEntry* board = msgbase::FindQwkBoard(map, control.board_id);
  if (board == nullptr || board->user_name != control.user_name) {
    map_lines.insert(map_lines.begin(),
                     msgbase::QwkBoardLine({control.board_id, control.user_name}));
  }
  bulletin_area = -1;
  if (bulletins) {
    const msgbase::QwkBulletinsEntry* entry = msgbase::FindQwkBulletins(map, control.board_id);
    const int orphan = AreaOfFolder(state, FirstBulletinFolder(control.board_id));
    if (entry != nullptr) {
      bulletin_area = AreaOfFolder(state, entry->folder);
      if (bulletin_area < 0) {
        Log(state, msgbase::kQwkMapFile,
            "points the bulletins of " + control.board_id + " at the folder " + entry->folder +
                ", which no area of VEXODIR.BBS has: they are not filed");
      }
    } else if (orphan >= 0 && state.areas[orphan].name == BulletinAreaName(control.board_id)) {
      // An area a run made for them before it could write the map line is taken back.
      bulletin_area = orphan;
      map_lines.push_back(
          msgbase::QwkBulletinsLine({control.board_id, state.areas[orphan].folder}));
    } else if (fresh.size() < room) {
      bulletin_area = -2;  // made with the conferences' areas
    } else {
      Log(state, control.board_id,
          "its bulletins are not filed: VEXODIR.BBS has no room for their area");
    }
  }
  NewAreas(state, control.board_id, fresh, areas, bulletin_area, map_lines);
  msgbase::AppendQwkMap(state.root, map_lines);
  // The folders that get messages are counted and noted in the journal together, with one
  // sync, rather than one sync at the first message of each.
  std::vector<bool> headed(state.areas.size());
  for (const auto& [number, area] : areas) {
    const std::string folder = msgbase::AreaFolderPath(state.root, state.areas[area].folder);
    if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
    headed[static_cast<std::size_t>(area)] = true;
  }
  if (bulletin_area >= 0) {
    const std::string folder =
        msgbase::AreaFolderPath(state.root, state.areas[bulletin_area].folder);
    if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
    headed[static_cast<std::size_t>(bulletin_area)] = true;
  }
  NoteFoldersAhead(state, headed);
  return "";
}

// What the filing of one packet's messages needs beside the reader, and what it did.
struct PacketFiling {
  const std::string& board;
  const std::string& shown;                   // the packet's name, for the log
  const std::map<std::uint16_t, int>& areas;  // by conference; a conference without an area
                                              // is not filed, and not keyed either
  const msgbase::QwkHeadersFile* headers;     // nullptr: the packet has no HEADERS.DAT
  bool file;                                  // false: filed before, its keys are merged only
  std::set<int> touched;
  long filed = 0;
  long notes = 0;  // what of HEADERS.DAT was not used, logged up to a limit
  long polls = 0;  // left out
};

void Note(DistributorState& state, PacketFiling& filing, long block, const std::string& what) {
  if (++filing.notes > static_cast<long>(msgbase::kQwkHeadersReasonsKept)) return;
  Log(state, filing.shown,
      "HEADERS.DAT: the message at block " + std::to_string(block) + ": " + what);
}

// The message at the reader's place, read with the line ends its section asks for, and
// the fields it is filed with.
msgbase::QwkFiledFields ReadFiled(DistributorState& state, PacketFiling& filing,
                                  msgbase::QwkMessageReader& reader, msgbase::QwkMessage& message,
                                  std::string& body) {
  const long long at = reader.offset();
  msgbase::QwkHeaderFields section;
  bool has =
      filing.headers != nullptr && filing.headers->Has(at) && filing.headers->Find(at, section);
  std::string why;
  reader.NextBody(message, body, why,
                  has && section.utf8 ? msgbase::QwkLineEnds::kUtf8 : msgbase::QwkLineEnds::kQwk);
  if (message.header.deleted) return {};
  if (has && !msgbase::QwkSectionFits(message.header, section, why)) {
    Note(state, filing, reader.block(), why);
    has = false;
    if (section.utf8) {
      reader.Seek(at);
      reader.NextBody(message, body, why);
    }
  }
  std::vector<std::string> reasons;
  msgbase::QwkFiledFields fields =
      msgbase::QwkFiledFieldsOf(message, body, has ? &section : nullptr,
                                filing.headers != nullptr && filing.headers->utf8(), reasons);
  for (const std::string& reason : reasons) Note(state, filing, reader.block(), reason);
  return fields;
}

// Keys a chunk of messages from the reader's place, marks those filed before, and files
// the others (unless filing.file is false); false at the end of the file.
bool FileChunk(DistributorState& state, msgbase::QwkMessageReader& reader, PacketFiling& filing) {
  const long long start = reader.offset();
  std::vector<msgbase::QwkKeyed> keys;
  msgbase::QwkMessage message;
  std::string body;
  std::string why;
  std::uint32_t count = 0;
  bool more = true;
  // The key is of the header block and the text read as QWK has it, whatever HEADERS.DAT
  // says: the records on disk hold such keys.
  while (count < kChunk) {
    if (reader.NextBody(message, body, why) != msgbase::QwkMessageReader::Step::kMessage) {
      more = false;
      break;
    }
    if (!message.header.deleted && !IsPoll(message.header) &&
        (!filing.file || filing.areas.count(message.header.conference) != 0)) {
      keys.push_back({msgbase::QwkKeyOf(filing.board, message, body), count});
    }
    ++count;
  }
  std::vector<bool> known(count);
  MergeKeys(state, filing.board, keys, known);
  if (!filing.file) return more;
  reader.Seek(start);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (known[k]) {
      reader.Next(message, why, false);
      continue;
    }
    const msgbase::QwkFiledFields fields = ReadFiled(state, filing, reader, message, body);
    if (IsPoll(message.header)) ++filing.polls;
    const auto area = filing.areas.find(message.header.conference);
    if (message.header.deleted || IsPoll(message.header) || area == filing.areas.end()) continue;
    WriteMessage(state, area->second, message, fields, body);
    filing.touched.insert(area->second);
    ++filing.filed;
  }
  return more;
}

// The bulletin files of a packet: the three files CONTROL.DAT names after its conference
// list (whatever their names), then every BLT-n.n, each once, in that order. The packet's
// own data files are no bulletins, whatever CONTROL.DAT names.
std::vector<std::string> BulletinFiles(const std::string& unpacked,
                                       const msgbase::QwkControl& control) {
  std::vector<std::string> names = platform::FilesIn(unpacked);
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  const auto add = [&](const std::string& name) {
    const std::string upper = platform::Upper(name);
    if (upper == msgbase::kQwkControlFile || upper == msgbase::kQwkMessagesFile ||
        upper == msgbase::kQwkHeadersFile || upper.ends_with(".NDX")) {
      return;
    }
    const std::string path = unpacked + "\\" + name;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (std::size_t k = 0; k < std::min<std::size_t>(3, control.files.size()); ++k) {
    const std::string wanted = platform::Upper(platform::Trim(control.files[k]));
    for (const std::string& name : names) {
      if (!wanted.empty() && platform::Upper(name) == wanted) add(name);
    }
  }
  for (const std::string& name : names) {
    if (platform::Upper(name).starts_with("BLT-")) add(name);
  }
  return paths;
}

// The packet's date as a number line has it, from CONTROL.DAT's "mm-dd-yyyy,hh:mm:ss".
void PacketDate(const std::string& created, msgbase::QwkHeader& header) {
  const auto digits = [&created](std::size_t at, std::size_t count) {
    if (created.size() < at + count) return false;
    for (std::size_t k = at; k < at + count; ++k) {
      if (created[k] < '0' || created[k] > '9') return false;
    }
    return true;
  };
  if (digits(0, 2) && digits(3, 2) && digits(6, 4) && digits(11, 2) && digits(14, 2)) {
    header.date = created.substr(0, 2) + "-" + created.substr(3, 2) + "-" + created.substr(8, 2);
    header.time = created.substr(11, 5);
    header.time[2] = ':';
  }
}

// Each bulletin file becomes a message of the board's bulletin area, from the board to the
// user, its name the subject: one whose name and bytes the board's record has is not filed
// again. A file larger than a message may be is passed over. Its keys are merged as the
// messages' are, also for a packet filed before (whose bulletins were filed where the
// board has its area).
void FileBulletins(DistributorState& state, PacketFiling& filing,
                   const msgbase::QwkControl& control, const std::vector<std::string>& files,
                   int area) {
  if (area < 0 || files.empty()) return;
  std::vector<msgbase::QwkKeyed> keys;
  for (std::uint32_t k = 0; k < files.size(); ++k) {
    if (platform::FileSize(files[k]) >
        msgbase::kQwkMaxBlocks * static_cast<long>(msgbase::kQwkBlock)) {
      if (filing.file) {
        Log(state, filing.shown,
            "the bulletin " + platform::DosBaseNameOf(files[k]) +
                " is not filed: it is larger than " +
                std::to_string(msgbase::kQwkMaxBlocks * msgbase::kQwkBlock / 1024) + " KiB");
      }
      continue;
    }
    keys.push_back({msgbase::QwkFileKeyOf(filing.board, platform::DosBaseNameOf(files[k]),
                                          msgbase::ContentHash(files[k])),
                    k});
  }
  std::vector<bool> known(files.size());
  MergeKeys(state, filing.board, keys, known);
  if (!filing.file) return;
  std::vector<bool> keyed(files.size());
  for (const msgbase::QwkKeyed& each : keys) keyed[each.index] = true;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!keyed[k] || known[k]) continue;
    const std::string& path = files[k];
    msgbase::QwkMessage message;
    FolderFiling& folder = FilingOf(state, area);
    if (!folder.noted) PrepareFolder(state, area, folder);
    message.header.number = static_cast<long>(folder.count) + 1;
    PacketDate(control.created, message.header);
    platform::TextChannel in;
    in.OpenInput(path);
    std::string body;
    while (!in.AtEnd()) (body += in.ReadLine()) += "\r\n";
    in.Close();
    msgbase::QwkFiledFields fields;
    fields.from = msgbase::PlainQwkText(control.board_name);
    fields.to = control.user_name;
    fields.subject = msgbase::PlainQwkText(platform::DosBaseNameOf(path));
    WriteMessage(state, area, message, fields, body);
    filing.touched.insert(area);
    ++filing.filed;
  }
}

void FilePacket(DistributorState& state, QwkPacket& packet) {
  const msgbase::FiledBagText id{msgbase::ContentHash(packet.path), platform::FileSize(packet.path),
                                 platform::DosBaseNameOf(packet.path)};
  const bool known = state.ledger.count(id.Key()) != 0;
  const std::string unpacked = HoldingFolder(state) + "\\" + kUnpacked;
  packet.why = Unpack(state, packet, unpacked);
  msgbase::QwkControl control;
  const std::string control_path = MemberPath(unpacked, msgbase::kQwkControlFile);
  const std::string messages = MemberPath(unpacked, msgbase::kQwkMessagesFile);
  if (packet.why.empty() && control_path.empty()) packet.why = "it holds no CONTROL.DAT";
  if (packet.why.empty()) {
    std::vector<std::string> lines;
    platform::TextChannel in;
    in.OpenInput(control_path);
    while (!in.AtEnd() && lines.size() < kMaxControlLines) lines.push_back(in.ReadLine());
    in.Close();
    msgbase::ReadQwkControl(lines, control, packet.why);
  }
  // HEADERS.DAT is untrusted beside the rest: what of it cannot be used is passed over and
  // logged, and the packet is filed as it would be without it.
  std::unique_ptr<msgbase::QwkHeadersFile> headers;
  const std::string headers_path = MemberPath(unpacked, msgbase::kQwkHeadersFile);
  if (packet.why.empty() && !known && !messages.empty() && !headers_path.empty()) {
    headers = std::make_unique<msgbase::QwkHeadersFile>();
    headers->Open(headers_path, platform::FileSize(messages));
    for (const std::string& reason : headers->passed_over())
      Log(state, packet.shown, "HEADERS.DAT: passed over " + reason);
    const long more =
        headers->passed_over_count() - static_cast<long>(headers->passed_over().size());
    if (more > 0) {
      Log(state, packet.shown, "HEADERS.DAT: passed over " + std::to_string(more) + " more");
    }
  }
  std::vector<long> per_conference(65536);
  std::size_t named = 0;
  if (packet.why.empty() && !messages.empty())
    packet.why = Check(messages, control, headers.get(), per_conference, named);
  if (packet.why.empty() && headers && named < headers->sections()) {
    Log(state, packet.shown,
        "HEADERS.DAT: passed over " + std::to_string(headers->sections() - named) +
            " sections that name no message's header block");
  }
  std::map<std::uint16_t, int> areas;
  const std::vector<std::string> bulletins =
      packet.why.empty() ? BulletinFiles(unpacked, control) : std::vector<std::string>{};
  int bulletin_area = -1;
  if (packet.why.empty() && !known) {
    packet.why = Areas(state, control, per_conference, areas, packet.unmapped, !bulletins.empty(),
                       bulletin_area);
  } else if (packet.why.empty() && !bulletins.empty()) {
    const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
    const msgbase::QwkBulletinsEntry* entry = msgbase::FindQwkBulletins(map, control.board_id);
    if (entry != nullptr) bulletin_area = AreaOfFolder(state, entry->folder);
  }
  packet.board = control.board_id;
  PacketFiling filing{control.board_id, packet.shown, areas, headers.get(), !known, {}, 0, 0, 0};
  if (packet.why.empty() && !messages.empty()) {
    msgbase::QwkMessageReader reader;
    reader.Open(messages);
    while (FileChunk(state, reader, filing)) {
    }
  }
  if (packet.why.empty()) FileBulletins(state, filing, control, bulletins, bulletin_area);
  if (packet.why.empty() && !known) KeepPacketFacts(state, control, unpacked, per_conference);
  if (filing.notes > static_cast<long>(msgbase::kQwkHeadersReasonsKept)) {
    Log(state, packet.shown,
        "HEADERS.DAT: " +
            std::to_string(filing.notes - static_cast<long>(msgbase::kQwkHeadersReasonsKept)) +
            " more of its messages' sections not used whole");
  }
  if (filing.polls > 0) {
    Log(state, packet.shown,
        "left out " + std::to_string(filing.polls) +
            (filing.polls == 1 ? " poll (status V): it is" : " polls (status V): they are") +
            " no message");
  }
  headers.reset();
  const std::set<int>& touched = filing.touched;
  const long filed = filing.filed;
  for (const std::string& name : platform::FilesIn(unpacked))
    platform::DeleteFile(unpacked + "\\" + name);
  if (!packet.why.empty()) {
    SayLine(state, "Packet " + Shown(packet.shown) + ": not filed, kept in BADMAIL");
    return;
  }
  if (known) {
    Log(state, packet.shown, "skipped: the packet was filed by an earlier run");
  } else if (packet.unmapped.empty()) {
    state.filed.push_back(id.Line());
  } else {
    // Filed again at every run, each message once, until the map gives the rest areas: the
    // ledger must not take it for filed.
    Log(state, packet.shown,
        "stays in INBOUND: " + std::to_string(packet.unmapped.size()) + " conferences of " +
            control.board_id + " have no area, VEXODIR.BBS has no room");
  }
  SayLine(state, "Packet " + Shown(packet.shown) + ": " + std::to_string(filed) +
                     (filed == 1 ? " message in " : " messages in ") +
                     std::to_string(touched.size()) + (touched.size() == 1 ? " area" : " areas") +
                     (known ? " (filed by an earlier run)" : ""));
}

}  // namespace

bool FileQwkPackets(DistributorState& state) {
  state.qwk = std::make_shared<QwkRun>();
  // What a run that did not commit merged is thrown away: its messages were undone.
  const std::string seen = state.root + "\\" + kSeenFolder;
  for (const std::string& name : platform::FilesIn(seen)) {
    const std::string upper = platform::Upper(name);
    if (upper.ends_with(msgbase::kQwkSeenNewExtension) ||
        upper.ends_with(msgbase::kQwkSeenScratchExtension))
      platform::DeleteFile(seen + "\\" + name);
  }
  TakePackets(state);
  for (QwkPacket& packet : state.qwk->packets) FilePacket(state, packet);
  for (auto& [folder, side] : state.qwk->sides) {
    WriteSide(side);
    side.file.Close();
  }
  state.qwk->sides.clear();
  return !state.qwk->packets.empty();
}

void ReportQwkPackets(DistributorState& state) {
  if (!state.qwk) return;
  std::map<std::string, std::set<std::uint16_t>> unmapped;
  for (const QwkPacket& packet : state.qwk->packets) {
    if (packet.why.empty())
      unmapped[packet.board].insert(packet.unmapped.begin(), packet.unmapped.end());
  }
  for (const QwkPacket& packet : state.qwk->packets) {
    if (packet.cut_short) {
      SayLine(state, "Packet " + Shown(packet.shown) +
                         " was cut short in the download, kept in BADMAIL: download it again");
    }
  }
  for (const auto& [board, conferences] : unmapped) {
    const std::size_t count = conferences.size();
    if (count == 0) continue;
    SayLine(state, "Board " + board + ": " + std::to_string(count) +
                       (count == 1 ? " conference" : " conferences") +
                       " without an area, its packet waits in " + msgbase::kInboundFolder +
                       " (see " + msgbase::kQwkMapFile + ")");
  }
}

void FinishQwkPackets(DistributorState& state) {
  if (!state.qwk || state.qwk->packets.empty()) return;
  for (const std::string& board : state.qwk->boards) {
    const std::string fresh = SeenPath(state, board, msgbase::kQwkSeenNewExtension);
    platform::SyncFile(fresh);
    platform::ReplaceFile(fresh, SeenPath(state, board, msgbase::kQwkSeenExtension));
  }
  if (!state.qwk->boards.empty()) platform::SyncFolder(state.root + "\\" + kSeenFolder);
  for (const QwkPacket& packet : state.qwk->packets) {
    if (packet.why.empty() && !packet.unmapped.empty()) {
      platform::RenameFile(packet.path, FreeName(InboundFolder(state), packet.shown));
    } else if (packet.why.empty()) {
      platform::DeleteFile(packet.path);
    } else {
      MoveToBadMail(state, packet.path, HoldingName(packet.shown), packet.why);
    }
  }
  // The scratch folders go once empty; a folder that is not is left for the next run.
  platform::RemoveFolderIfEmpty(HoldingFolder(state) + "\\" + kUnpacked);
  platform::RemoveFolderIfEmpty(HoldingFolder(state));
  platform::SyncFolder(InboundFolder(state));
}

}  // namespace distributor
