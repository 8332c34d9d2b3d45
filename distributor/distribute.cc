// The distributor's run: under the base lock, an interrupted earlier run is undone, the
// archiver unpacks the inbound folder, every bag text it reports is filed (unless the
// ledger says an earlier run filed it), everything filed is put on disk and recorded, and
// only then the inbound folder is emptied and the total shown.
#include "distributor/distribute.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "distributor/state.h"
#include "msgbase/area_directory.h"
#include "msgbase/base_lock.h"
#include "msgbase/base_names.h"
#include "msgbase/filed_record.h"
#include "msgbase/filing_journal.h"
#include "msgbase/ledger.h"
#include "msgbase/number_text.h"
#include "msgbase/qwk_format.h"
#include "msgbase/qwk_map.h"
#include "msgbase/root.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "tools/archiver_lines.h"

namespace distributor {

namespace {

constexpr char kBanner[] = "Message Tamsel V1.21";

// The run in progress, for the error handler, which undoes what it filed.
DistributorState* running = nullptr;
// Set once the run is committed: its mail is filed, and an error after it undoes nothing.
bool committed = false;

void RemoveLeftovers(DistributorState& state, const std::string& capture_path);

// Any run-time error ends the run. What it filed is undone (a failure there, which no
// handler takes, leaves the journal for the next run to finish the undoing); the inbound
// folder keeps the mail bags, so the next run files them again.
void ReportErrorAndEnd(int code) {
  const std::string place = platform::LastErrorPlace();  // before the undo raises anything
  if (running != nullptr) {
    DistributorState& state = *running;
    running = nullptr;
    try {
      // No writer thread may name a message once the undoing begins.
      if (state.writers) state.writers->Stop();
      state.message = platform::TextChannel();
      state.unfiled = platform::TextChannel();
      state.journal.Undo();
      // The files the archiver extracted come again from the mail bags; the capture goes,
      // and so does the rest of the run's scratch.
      RemoveLeftovers(state, InboundPath(state, msgbase::kCaptureFile));
      RemoveScratch(state, platform::OnFailure::kLeaveForLater);
    } catch (const platform::ProgramEnd&) {
    }
    FlushScreen(state);
    if (!state.trouble.empty()) {
      platform::ConsoleWriteLine("");
      platform::ConsoleWriteLine(state.trouble);
    }
  }
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine(
      "Error" + msgbase::NumberText(static_cast<float>(code)) + " (" + platform::ErrorName(code) +
      (committed ? "): the mail is filed; what is left in the inbound folder is filed before"
                 : "): the mail stays in the inbound folder"));
  if (!place.empty()) platform::ConsoleWriteLine("The error came from " + place);
  platform::ConsoleWriteLine("Press any key to continue");
  throw platform::ProgramEnd{platform::kExitFailed};
}

void LoadAreas(DistributorState& state) {
  platform::TextChannel file;
  file.OpenInput(msgbase::AreaDirectoryPath(state.root));
  state.areas = msgbase::ReadAreas(file, msgbase::kDistributorAreas);
  file.Close();
}

// A failure of this machine rather than of the mail: the disk is full, or some other
// failure of the device.
[[noreturn]] void RaiseLocalFailure(const DistributorState& state) {
  constexpr std::int64_t kNearlyFull = 1 << 20;
  const std::int64_t free = platform::FreeBytes(InboundFolder(state));
  platform::RaiseError(free >= 0 && free < kNearlyFull ? platform::kDiskFull
                                                       : platform::kOtherFailure);
  throw platform::ProgramEnd{platform::kExitFailed};  // the handler does not return
}

// What an interrupted run left in the inbound folder: the files its archiver extracted,
// which the mail bags still there give again. The capture file of that run names them,
// each before it got its name (a file of that name that is another file stays).
void RemoveLeftovers(DistributorState& state, const std::string& capture_path) {
  if (!platform::FileExists(capture_path)) return;
  const std::string inbound = InboundFolder(state);
  ReadArchiverOutput(capture_path, [&inbound](const tools::ArchiverLine& line, const std::string&) {
    std::string path;
    if (line.kind == tools::LineKind::kExploding) {
      path = std::string(line.rest);
    } else if (line.kind == tools::LineKind::kNaming) {
      const std::string rest(line.rest);
      const size_t blank = rest.find(' ');
      path = rest.substr(blank + 1);
      if (blank == std::string::npos || platform::FileIdentity(path) != rest.substr(0, blank)) {
        return true;
      }
    }
    if (!path.empty() && platform::DosFolderOf(path) == inbound && platform::FileExists(path)) {
      platform::DeleteFile(path);
    }
    return true;
  });
  platform::DeleteFile(capture_path);
}

// A bag text the archiver put into its spool file: the path it would have had in the unpack
// folder (which names it on the screen and in the log), and where its bytes lie.
struct SpooledText {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

std::string SpoolPath(const DistributorState& state) {
  return UnpackFolder(state) + "\\" + tools::kSpoolFile;
}

// One bag text: filed, unless the ledger knows it (from an earlier run or from this one).
// A text with no line of the grammar is no bag text: it is kept, and the ledger does not
// learn it; false then, as nothing of it is filed.
bool FileExtracted(DistributorState& state, platform::PartReader& spooled,
                   const SpooledText& text) {
  const std::string spool = SpoolPath(state);
  AreaHeaderScan scan(state);
  // A bag text of up to kHeldText bytes is read once: the filing takes it from memory.
  constexpr std::uint64_t kHeldText = 256 * 1024;
  std::optional<std::string> held;
  if (text.length <= kHeldText) held.emplace();
  msgbase::Digest digest;
  spooled.Read(text.offset, text.length, [&](std::string_view block) {
    digest.Add(block);
    scan.Feed(block);
    if (held) held->append(block);
  });
  const msgbase::FiledBagText id{digest.Hex(), static_cast<long long>(text.length),
                                 platform::DosBaseNameOf(text.path)};
  const std::string bag = state.archive.empty() ? std::string("not named") : state.archive;
  if (!scan.grammar()) {
    CopyToBadMail(
        state, spool, text.offset, text.length, id.name,
        "not a bag text: it holds no area header line and no number line (mail bag " + bag + ")");
    return false;
  }
  if (state.filed_now.count(id.Key()) != 0) {
    ++state.skipped;  // its ledger line is among the run's own
    Log(state, id.name, "skipped: filed before in this run (mail bag " + bag + ")");
  } else if (state.ledger.count(id.Key()) != 0) {
    ++state.skipped;
    state.known.push_back(id.Line());
    Log(state, id.name, "skipped: filed by an earlier run (mail bag " + bag + ")");
  } else {
    NoteFoldersAhead(state, scan.headed());
    if (held) {
      ProcessBagText(state, text.path, std::move(*held));
    } else {
      platform::TextChannel bytes;
      bytes.OpenInputPart(spool, text.offset, text.length);
      ProcessBagText(state, text.path, std::move(bytes));
    }
    state.filed.push_back(id.Line());
    state.filed_now.insert(id.Key());
  }
  return true;
}

// What the archiver said of one archive: its members spooled, in order, and how it ended.
struct ArchiveReport {
  std::string path;  // as the list named it
  std::vector<SpooledText> members;
  ArchiveOutcome outcome;
};

// A spooled line's text: the offset, the length and the path; false when it is no such text.
bool ParseSpooled(const std::string& rest, SpooledText& text) {
  const size_t first = rest.find(' ');
  const size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
  if (second == std::string::npos) return false;
  const auto number = [](std::string_view digits, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  };
  const std::string_view all(rest);
  text.path = rest.substr(second + 1);
  return number(all.substr(0, first), text.offset) &&
         number(all.substr(first + 1, second - first - 1), text.length) && !text.path.empty() &&
         text.offset + text.length >= text.offset;
}

// What an archive of the inbound folder is, told by what the archiver found in it. This is
// the one place archives are told apart: a kind the run treats in a way of its own is
// recognised here, and handled in FileArchive.
enum class ArchiveKind { kMailBag, kReplyPacket };

// Whether any of the archive's members holds a line of the bag grammar: such an archive is
// a mail bag, whatever its members are called.
bool HoldsBagText(const DistributorState& state, platform::PartReader& spooled,
                  const ArchiveReport& report) {
  for (const SpooledText& member : report.members) {
    AreaHeaderScan scan(state);
    spooled.Read(member.offset, member.length,
                 [&scan](std::string_view block) { scan.Feed(block); });
    if (scan.grammar()) return true;
  }
  return false;
}

// A reply packet the packer made for a board, put into INBOUND by mistake: no CONTROL.DAT,
// a member <id>.MSG of a board the conference map knows whose first block begins with that
// id, as a REP's does, and no bag text. Gives the board's id; empty for any other archive.
std::string ReplyPacketBoard(const DistributorState& state, platform::PartReader& spooled,
                             const ArchiveReport& report) {
  std::string board;
  for (const SpooledText& member : report.members) {
    const std::string name = platform::Upper(platform::DosBaseNameOf(member.path));
    if (name == msgbase::kQwkControlFile) return "";
    if (!board.empty() || !name.ends_with(msgbase::kMessageExtension)) continue;
    const std::string id = name.substr(0, name.size() - std::strlen(msgbase::kMessageExtension));
    std::string head;
    spooled.Read(member.offset, std::min<std::uint64_t>(member.length, msgbase::kQwkBlock),
                 [&head](std::string_view block) { head.append(block); });
    head = platform::Upper(head);
    if (id.empty() || !head.starts_with(id) ||
        (head.size() > id.size() && head[id.size()] != ' ')) {
      continue;
    }
    const msgbase::QwkMap map = msgbase::LoadQwkMap(state.root);
    if (const msgbase::QwkBoardEntry* entry = msgbase::FindQwkBoard(map, id)) board = entry->id;
  }
  return board.empty() || HoldsBagText(state, spooled, report) ? "" : board;
}

void FileArchive(DistributorState& state, platform::PartReader& spooled, ArchiveReport& report) {
  state.archive = report.path;
  const std::string board = ReplyPacketBoard(state, spooled, report);
  const ArchiveKind kind = board.empty() ? ArchiveKind::kMailBag : ArchiveKind::kReplyPacket;
  // The bag texts whose mail is filed (now, or by an earlier run).
  std::string filed;
  switch (kind) {
    case ArchiveKind::kMailBag:
      for (const SpooledText& member : report.members) {
        if (FileExtracted(state, spooled, member)) {
          filed += (filed.empty() ? "" : ", ") + platform::DosBaseNameOf(member.path);
        }
      }
      break;
    case ArchiveKind::kReplyPacket:
      // Kept whole where it is: the packer's mail to the board, not mail for this base.
      report.outcome.left =
          "left alone: a reply packet for " + board + "; it belongs in " + msgbase::kOutboundFolder;
      if (!report.path.empty()) state.outcomes[report.path] = report.outcome;
      report = ArchiveReport();
      return;
  }
  if (report.outcome.complete && report.members.empty()) {
    // Nothing of it is filed or kept: it stays whole, so that it leaves a trace.
    report.outcome = {false, "it holds no file", ""};
  }
  if (!report.outcome.complete) {
    if (report.outcome.why.empty()) report.outcome.why = "not unpacked completely";
    if (!filed.empty()) report.outcome.why += "; filed from it: " + filed;
  }
  if (!report.path.empty()) state.outcomes[report.path] = report.outcome;
  report = ArchiveReport();
}

}  // namespace

bool ReadArchiverOutput(
    const std::string& capture_path,
    const std::function<bool(const tools::ArchiverLine& line, const std::string& text)>& take) {
  platform::TextChannel capture;
  capture.OpenInput(capture_path);
  bool finished = false;
  while (!capture.AtEnd()) {
    const std::string text = capture.ReadLine();
    const tools::ArchiverLine line = tools::ParseArchiverLine(text);
    finished = finished || line.kind == tools::LineKind::kFinished;
    if (!take(line, text)) return finished;
  }
  capture.Close();
  return finished;
}

namespace {

// Reads the archiver's output and files every bag text it reports, an archive at a time;
// false when it found no mail bag. Output without its finished line was cut short, and a
// member the archiver could not write failed for want of room, not for the mail: the run
// fails then, and the mail bags stay for the next run.
bool FileArchiverOutput(DistributorState& state, const std::string& capture_path) {
  bool found = true;
  ArchiveReport report;
  // The spool is opened once for all the bag texts in it.
  auto spooled = std::make_unique<platform::PartReader>(SpoolPath(state));
  StartWriters(state, platform::FileSize(SpoolPath(state)));
  const bool finished = ReadArchiverOutput(
      capture_path, [&](const tools::ArchiverLine& line, const std::string& text) {
        switch (line.kind) {
          case tools::LineKind::kCantFind:
            found = false;
            return false;
          case tools::LineKind::kArchive:
            if (!report.path.empty() || !report.members.empty())
              FileArchive(state, *spooled, report);
            report.path = std::string(line.rest);
            break;
          case tools::LineKind::kSpooled: {
            SpooledText spooled;
            // A line this program cannot read is output it cannot trust: the run fails, and the
            // mail bags stay.
            if (!ParseSpooled(std::string(line.rest), spooled)) RaiseLocalFailure(state);
            report.members.push_back(std::move(spooled));
            break;
          }
          case tools::LineKind::kNoRoom:
            // Refused for the room it would take: the line gives the figures and the setting.
            SayLine(state, "");
            SayLine(state, "Not unpacked for want of room: " + Shown(line.rest));
            FlushScreen(state);
            platform::RaiseError(platform::kDiskFull);
            break;
          case tools::LineKind::kUnwritten:
            RaiseLocalFailure(state);
          case tools::LineKind::kRefused:
          case tools::LineKind::kDamaged:
            if (report.outcome.why.empty()) {
              report.outcome.why = text.substr(tools::kStatusPrefix.size());
            }
            break;
          case tools::LineKind::kCutShort:
            // Its members may all have come out whole, and others be missing all the same.
            if (report.outcome.why.empty()) report.outcome.why = "cut short: its end is missing";
            break;
          case tools::LineKind::kUnpacked:
          case tools::LineKind::kIncomplete:
            report.outcome.complete = line.kind == tools::LineKind::kUnpacked;
            FileArchive(state, *spooled, report);
            break;
          default:
            break;
        }
        return true;
      });
  if (!found) {
    StopWriters(state);
    return false;
  }
  if (!finished) RaiseLocalFailure(state);
  if (!report.members.empty()) FileArchive(state, *spooled, report);
  if (state.message_open) FinishMessage(state);
  StopWriters(state);
  state.unfiled.Close();
  spooled.reset();
  // Gone before the sync, the spool never needs to reach the disk.
  if (platform::FileExists(SpoolPath(state))) platform::DeleteFile(SpoolPath(state));
  return true;
}

// The archiver run on the files listed, unpacking them into the run's own folder; gives
// the path of its output.
std::string RunArchiver(DistributorState& state) {
  const std::string list_path = InboundPath(state, kListName);
  const std::string capture_path = InboundPath(state, msgbase::kCaptureFile);
  WriteArchiveList(state, list_path);
  ClearScratchName(capture_path, false);
  platform::RunCommand(tools::UnpackCommand(platform::Concat("@", platform::CommandWord(list_path)),
                                            platform::CommandWord(UnpackFolder(state)), true) +
                       " >" + capture_path);
  return capture_path;
}

// Everything the run filed goes to the disk, then into the ledger, and the journal is
// committed: from here on nothing of the run is undone.
void CommitRun(DistributorState& state) {
  FlushScreen(state);
  if (state.filed.empty() && state.kept == 0) return;
  // The run's keys become a segment of each area's record, noted in the journal first, so
  // that a run undone leaves none of them behind.
  std::vector<std::pair<FolderFiling*, std::string>> segments;
  for (auto& [name, filing] : state.folders) {
    if (!filing.record || !filing.record->HasNew()) continue;
    segments.emplace_back(&filing, filing.record->NextSegmentPath());
    state.journal.NoteKeys(segments.back().second, false);
  }
  if (!segments.empty()) state.journal.Sync();
  for (const auto& [filing, path] : segments) filing->record->WriteSegment(path, filing->count);
  platform::SyncFileSystem(msgbase::RootPath(state.root, msgbase::kMessageFolder));
  if (!state.journal.StillOurs()) {
    // Only a program that does not keep to the lock can have taken it. The run, which still
    // holds the lock, undoes what it filed from its own notes, and the mail bags stay.
    running = nullptr;
    state.message = platform::TextChannel();
    state.unfiled = platform::TextChannel();
    state.journal.Undo();
    platform::ConsoleWriteLine("");
    platform::ConsoleWriteLine(
        std::string("The journal ") + msgbase::kJournalFile +
        " of this run was removed or replaced by another program: what the run filed is "
        "undone, and the mail stays in " +
        msgbase::kInboundFolder);
    platform::ConsoleWriteLine("Press any key to continue");
    throw platform::ProgramEnd{platform::kExitFailed};
  }
  std::vector<std::string> lines = std::move(state.known);
  lines.insert(lines.end(), state.filed.begin(), state.filed.end());
  state.journal.Commit(lines);
  committed = true;
  msgbase::AppendLedger(state.root, lines);
  for (const auto& [filing, path] : segments) filing->record->MergeSegments();
}

// After the commit, the files the run took from the inbound folder go: the archives unpacked
// completely are deleted; an archive that could not be (the log names the bag texts filed
// from it) and any file the archiver did not take as an archive are kept in BADMAIL. A file
// that is no longer the one the run found (replaced or written to since) stays for the next
// run, and so does everything that arrived during the run. Then the run's scratch goes.
void EmptyInbound(DistributorState& state) {
  std::vector<std::string> unpacked;
  for (const InboundFile& file : state.listed) {
    if (!Unchanged(state, file)) {
      state.left.push_back({file.name, "waiting: replaced or written to during the run"});
      continue;
    }
    const std::string path = InboundPath(state, file.name);
    const auto outcome = state.outcomes.find(ListedText(state, file));
    if (outcome == state.outcomes.end()) {
      MoveToBadMail(state, path, file.name, "not a mail bag the archiver could read");
    } else if (!outcome->second.left.empty()) {
      state.left.push_back({file.name, outcome->second.left});
    } else if (outcome->second.complete) {
      unpacked.push_back(path);
    } else {
      MoveToBadMail(state, path, file.name, outcome->second.why);
    }
  }
  DeleteFiles(unpacked);
  RemoveScratch(state, platform::OnFailure::kLeaveForLater);
  // Gone for good before the journal goes: a bag that came back would be filed again.
  platform::SyncFolder(InboundFolder(state));
}

// What the run leaves in INBOUND, a log line each.
void LogLeft(DistributorState& state) {
  for (const KeptFile& left : state.left) Log(state, left.name, "left in INBOUND: " + left.why);
}

// ... and a screen line each, after the total.
void ReportLeft(DistributorState& state) {
  for (const KeptFile& left : state.left) {
    SayLine(state, "Left in " + std::string(msgbase::kInboundFolder) + ": " + Shown(left.name) +
                       ": " + left.why);
  }
}

// The run's status: a file it could not read is a failure, whatever else it filed.
int StatusOf(const DistributorState& state) {
  if (state.unreadable) return platform::kExitFailed;
  return state.kept > 0 ? kExitKeptMail : platform::kExitDone;
}

// The lines after the total: what was kept, skipped or cut, when anything was.
void ReportKept(DistributorState& state) {
  const std::string see =
      ", see " + msgbase::InFolder(msgbase::kBadMailFolder, msgbase::kBadMailLog);
  auto files = [](int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  if (state.kept > 0) {
    SayLine(state,
            "Kept in " + std::string(msgbase::kBadMailFolder) + ": " + files(state.kept) + see);
  }
  if (state.skipped > 0) {
    SayLine(state, "Filed before, not filed again: " + std::to_string(state.skipped) +
                       (state.skipped == 1 ? " bag text" : " bag texts") + see);
  }
  if (state.passed_total > 0) {
    SayLine(state, "Filed before, not filed again: " + std::to_string(state.passed_total) +
                       (state.passed_total == 1 ? " message" : " messages") + see);
  }
  if (state.cut_total > 0) {
    SayLine(state, "Lines cut at " + std::to_string(kMaxLineLength) +
                       " characters: " + std::to_string(state.cut_total) + see);
  }
}

// The start of a run: the root, the base's check, the lock, the undoing of an interrupted
// run and the archiver's presence. The run's state and the lock it holds come back in
// `state` and `lock`; the ending when the run goes no further, none when it goes on.
std::optional<Result> StartRun(std::unique_ptr<DistributorState>& state, msgbase::BaseLock& lock) {
  platform::ClearScreen();
  const std::optional<std::string> root = msgbase::FindRootByName();
  if (!root) {
    platform::ConsoleWriteLine(msgbase::kRootNotSet);
    return Result{Ending::kRootNotSet, platform::kExitFailed};
  }
  state = std::make_unique<DistributorState>(*root);
  platform::ConsoleWriteLine(kBanner);
  if (const msgbase::BaseCheck check = msgbase::CheckBase(state->root);
      check != msgbase::BaseCheck::kBase) {
    platform::ConsoleWriteLine(msgbase::NotABaseLine(state->root, check));
    return Result{Ending::kNotABase, platform::kExitFailed};
  }
  if (const msgbase::LockTry taken = lock.TryTake(state->root); !taken.held) {
    if (taken.error != 0) {
      platform::ConsoleWriteLine(taken.problem + ": the mail stays in " + msgbase::kInboundFolder);
      return Result{Ending::kNotABase, platform::kExitFailed};
    }
    platform::ConsoleWriteLine(
        std::string("The message base is in use by another program: the mail stays in ") +
        msgbase::kInboundFolder);
    return Result{Ending::kBusy, platform::kExitBaseBusy};
  }
  committed = false;
  if (platform::ChooseSyncing(state->root) == platform::Syncing::kEachFile) {
    Log(*state, msgbase::kMessageFolder,
        "synced file by file: syncfs does not reach the disk of this file system (FUSE)");
  }
  const msgbase::Recovery recovery = msgbase::RecoverFiling(state->root);
  if (!recovery.kept_aside.empty()) {
    platform::ConsoleWriteLine(std::string("The journal ") + msgbase::kJournalFile +
                               " cannot be trusted (" + recovery.why +
                               "): nothing of it was undone, it is kept as " + recovery.kept_aside);
  }
  if (const std::string waits = msgbase::JournalKeptAsideLine(state->root); !waits.empty()) {
    platform::ConsoleWriteLine(waits + "; the mail stays in " + msgbase::kInboundFolder);
    platform::ConsoleWriteLine("Press any key to continue");
    return Result{Ending::kKeyWait, platform::kExitFailed};
  }
  LoadAreas(*state);
  RemovePersonalScratch(*state);
  state->ledger = msgbase::LoadLedger(state->root);
  RemoveLeftovers(*state, InboundPath(*state, msgbase::kCaptureFile));
  if (!platform::ProgramFound(tools::kArchiverProgram)) {
    platform::ConsoleWriteLine(std::string("The archiver ") + tools::kArchiverProgram +
                               " was not found in " + platform::ProgramFolders() +
                               ": the mail stays in " + msgbase::kInboundFolder);
    platform::ConsoleWriteLine("Press any key to continue");
    return Result{Ending::kKeyWait, platform::kExitFailed};
  }
  return std::nullopt;
}

// The run under the lock: the QWK packets and the mail bags listed are filed and committed,
// the inbound folder is emptied of them, and the total is shown.
Result FileInbound(DistributorState& state) {
  RemoveScratch(state);
  msgbase::RemoveFiledScratch(state.root);
  state.listed = ListInbound(state);
  running = &state;
  struct Done {
    ~Done() { running = nullptr; }
  } done;
  const bool packets = FileQwkPackets(state);
  const bool found = !state.listed.empty() && FileArchiverOutput(state, RunArchiver(state));
  // Nothing to file now nor soon: the files that wait or cannot be read are mail all the same.
  const bool to_file = state.unreadable || state.waiting > 0;
  if (!found && !packets && !to_file) {
    SayLine(state, "Can't find any mail bags");
    EmptyInbound(state);
    ReportLeft(state);
    FlushScreen(state);
    LogLeft(state);
    WriteLog(state);
    return {Ending::kNoMailBags, StatusOf(state)};
  }
  CommitRun(state);
  FinishQwkPackets(state);
  // The log is on disk while the mail bags are still there: a failure to write it leaves
  // them for the next run, which finds their bag texts in the ledger.
  WriteLog(state);
  EmptyInbound(state);
  LogLeft(state);
  WriteLog(state);
  state.journal.Finish();
  running = nullptr;
  KeepPersonalIndex(state);
  SayLine(state, "");
  SayLine(state, "Total Messages: " + msgbase::NumberText(state.total) + " ");
  ReportKept(state);
  ReportQwkPackets(state);
  ReportLeft(state);
  SayLine(state, "Press any key to continue");
  FlushScreen(state);
  return {Ending::kKeyWait, StatusOf(state)};
}

}  // namespace

Result Distribute() {
  platform::ScopedErrorHandler handler(ReportErrorAndEnd);
  std::unique_ptr<DistributorState> state;
  msgbase::BaseLock lock;
  if (const std::optional<Result> ended = StartRun(state, lock)) return *ended;
  return FileInbound(*state);
}

}  // namespace distributor
