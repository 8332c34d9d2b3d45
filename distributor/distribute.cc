// The distributor's run: under the base lock, an interrupted earlier run is undone, the
// archiver unpacks the inbound folder, every bag text it reports is filed (unless the
// ledger says an earlier run filed it), everything filed is put on disk and recorded, and
// only then the inbound folder is emptied and the total shown.
#include "distributor/distribute.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "distributor/state.h"
#include "msgbase/area_directory.h"
#include "msgbase/base_names.h"
#include "msgbase/filing_journal.h"
#include "msgbase/number_text.h"
#include "msgbase/root.h"
#include "platform/base_lock.h"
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

// Any run-time error ends the run. What it filed is undone (a failure there, which no
// handler takes, leaves the journal for the next run to finish the undoing); the inbound
// folder keeps the mail bags, so the next run files them again.
void ReportErrorAndEnd(int code) {
  if (running != nullptr) {
    DistributorState& state = *running;
    running = nullptr;
    try {
      state.message = platform::TextChannel();
      state.unfiled = platform::TextChannel();
      state.journal.Undo();
    } catch (const platform::ProgramEnd&) {
    }
    FlushScreen(state);
  }
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine("Error" + msgbase::NumberText(static_cast<float>(code)) + " (" +
                             platform::ErrorName(code) + "): the mail stays in the inbound folder");
  platform::ConsoleWriteLine("Press any key to continue");
  throw platform::ProgramEnd{platform::kExitFailed};
}

void LoadAreas(DistributorState& state) {
  platform::TextChannel file;
  file.OpenInput(msgbase::AreaDirectoryPath(state.root));
  state.areas = msgbase::ReadAreas(file, msgbase::kDistributorAreas);
  file.Close();
}

std::string Rest(const std::string& line, std::string_view prefix) {
  return line.substr(prefix.size());
}

std::string InboundFolder(const DistributorState& state) {
  return msgbase::RootPath(state.root, msgbase::kInboundFolder);
}

std::string InboundPath(const DistributorState& state, const std::string& name) {
  return msgbase::InFolder(InboundFolder(state), name);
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
  platform::TextChannel capture;
  capture.OpenInput(capture_path);
  while (!capture.AtEnd()) {
    const std::string line = capture.ReadLine();
    std::string path;
    if (line.starts_with(tools::kExplodingLine)) {
      path = Rest(line, tools::kExplodingLine);
    } else if (line.starts_with(tools::kNamingLine)) {
      const std::string rest = Rest(line, tools::kNamingLine);
      const size_t blank = rest.find(' ');
      path = rest.substr(blank + 1);
      if (blank == std::string::npos || platform::FileIdentity(path) != rest.substr(0, blank)) {
        continue;
      }
    }
    if (!path.empty() && platform::DosFolderOf(path) == inbound && platform::FileExists(path)) {
      platform::DeleteFile(path);
    }
  }
  capture.Close();
  platform::DeleteFile(capture_path);
}

// One extracted file: filed, unless the ledger knows it; then it goes, as the mail bag it
// came from stays until the end of the run.
void FileExtracted(DistributorState& state, const std::string& path) {
  AreaHeaderScan scan(state);
  const msgbase::FiledBagText id{
      platform::ContentHash(path, [&scan](std::string_view block) { scan.Feed(block); }),
      platform::FileSize(path), platform::DosBaseNameOf(path)};
  if (state.ledger.count(id.Key()) != 0) {
    ++state.skipped;
    Log(state, id.name,
        "skipped: filed by an earlier run (mail bag " +
            (state.archive.empty() ? std::string("not named") : state.archive) + ")");
  } else {
    NoteFoldersAhead(state, scan.headed());
    ProcessBagText(state, path);
    state.filed.push_back(id.Line());
  }
  platform::DeleteFile(path);
}

// Reads the archiver's output line by line and files every bag text it reports; false
// when it found no mail bag. Output without its finished line was cut short, and a member
// the archiver could not write failed for want of room, not for the mail: the run fails
// then, and the mail bags stay for the next run.
bool FileArchiverOutput(DistributorState& state, const std::string& capture_path) {
  platform::TextChannel capture;
  capture.OpenInput(capture_path);
  bool finished = false;
  while (!capture.AtEnd()) {
    const std::string line = capture.ReadLine();
    if (line.starts_with(tools::kCantFindLine)) return false;
    if (line.starts_with(tools::kArchiveLine)) {
      state.archive = Rest(line, tools::kArchiveLine);
    } else if (line.starts_with(tools::kExplodingLine)) {
      FileExtracted(state, Rest(line, tools::kExplodingLine));
    } else if (line.starts_with(tools::kNoRoomLine)) {
      platform::RaiseError(platform::kDiskFull);
    } else if (line.starts_with(tools::kDamagedLine) &&
               line.find(": " + std::string(tools::kCannotWrite)) != std::string::npos) {
      RaiseLocalFailure(state);
    } else if (line.starts_with(tools::kFinishedLine)) {
      finished = true;
    }
  }
  capture.Close();
  if (!finished) RaiseLocalFailure(state);
  if (state.message_open) FinishMessage(state);
  state.unfiled.Close();
  return true;
}

// Everything the run filed goes to the disk, then into the ledger, and the journal is
// committed: from here on nothing of the run is undone.
void CommitRun(DistributorState& state) {
  FlushScreen(state);
  if (state.filed.empty() && state.kept == 0) return;
  platform::SyncFileSystem(msgbase::RootPath(state.root, msgbase::kMessageFolder));
  state.journal.Commit(state.filed);
  msgbase::AppendLedger(state.root, state.filed);
}

// After the commit, the inbound folder is emptied: the archives unpacked completely go; an
// archive that could not be (the log names the bag texts filed from it) and any file the archiver
// did not take as an archive are kept in BADMAIL. A host name holding a backslash stays
// where it is: a path made of it would name some other file, perhaps outside the base.
void EmptyInbound(DistributorState& state) {
  const std::string capture_path = InboundPath(state, msgbase::kCaptureFile);
  std::string why;
  std::string filed;  // the bag texts of the archive, filed now or by an earlier run
  platform::TextChannel capture;
  if (platform::FileExists(capture_path)) capture.OpenInput(capture_path);
  while (capture.IsOpen() && !capture.AtEnd()) {
    const std::string line = capture.ReadLine();
    if (line.starts_with(tools::kArchiveLine)) {
      why.clear();
      filed.clear();
    } else if (line.starts_with(tools::kExplodingLine)) {
      filed +=
          (filed.empty() ? "" : ", ") + platform::DosBaseNameOf(Rest(line, tools::kExplodingLine));
    } else if (line.starts_with(tools::kRefusedLine) || line.starts_with(tools::kDamagedLine)) {
      if (why.empty()) why = line.substr(tools::kStatusPrefix.size());
    } else if (line.starts_with(tools::kUnpackedLine)) {
      const std::string path = Rest(line, tools::kUnpackedLine);
      if (platform::FileExists(path)) platform::DeleteFile(path);
    } else if (line.starts_with(tools::kIncompleteLine)) {
      const std::string path = Rest(line, tools::kIncompleteLine);
      if (platform::FileExists(path)) {
        MoveToBadMail(state, path, platform::DosBaseNameOf(path),
                      (why.empty() ? "not unpacked completely" : why) +
                          (filed.empty() ? "" : "; filed from it: " + filed));
      }
    }
  }
  capture.Close();
  for (const std::string& name : platform::FilesIn(InboundFolder(state))) {
    if (name.find('\\') != std::string::npos) continue;
    if (platform::Upper(name) == msgbase::kCaptureFile) continue;
    MoveToBadMail(state, InboundPath(state, name), name, "not a mail bag the archiver could read");
  }
  if (platform::FileExists(capture_path)) platform::DeleteFile(capture_path);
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
  if (state.cut_total > 0) {
    SayLine(state, "Lines cut at " + std::to_string(kMaxLineLength) +
                       " characters: " + std::to_string(state.cut_total) + see);
  }
}

}  // namespace

Result Distribute() {
  platform::ScopedErrorHandler handler(ReportErrorAndEnd);
  platform::ClearScreen();
  const std::optional<std::string> root = msgbase::FindRootByName();
  if (!root) {
    platform::ConsoleWriteLine(msgbase::kRootNotSet);
    return {Ending::kRootNotSet, platform::kExitFailed};
  }
  auto state = std::make_unique<DistributorState>(*root);
  platform::ConsoleWriteLine(kBanner);
  platform::BaseLock lock;
  if (!lock.TryTake(state->root)) {
    platform::ConsoleWriteLine(
        std::string("The message base is in use by another program: the mail stays in ") +
        msgbase::kInboundFolder);
    return {Ending::kBusy, platform::kExitBaseBusy};
  }
  msgbase::RecoverFiling(state->root);
  LoadAreas(*state);
  state->ledger = msgbase::LoadLedger(state->root);

  const std::string inbound = InboundFolder(*state);
  const std::string capture_path = InboundPath(*state, msgbase::kCaptureFile);
  RemoveLeftovers(*state, capture_path);
  running = state.get();
  struct Done {
    ~Done() { running = nullptr; }
  } done;
  const bool packets = FileQwkPackets(*state);
  platform::RunCommand(tools::UnpackCommand(inbound + "\\*", inbound) + " >" + capture_path);
  // What the next run reads when this one is cut short lies on the disk first.
  if (platform::FileExists(capture_path)) platform::SyncFile(capture_path);
  const bool found = FileArchiverOutput(*state, capture_path);
  if (!found && !packets) {
    SayLine(*state, "Can't find any mail bags");
    FlushScreen(*state);
    EmptyInbound(*state);
    WriteLog(*state);
    return {Ending::kNoMailBags, state->kept > 0 ? platform::kExitKeptMail : platform::kExitDone};
  }
  CommitRun(*state);
  FinishQwkPackets(*state);
  EmptyInbound(*state);
  WriteLog(*state);
  state->journal.Finish();
  running = nullptr;
  SayLine(*state, "");
  SayLine(*state, "Total Messages: " + msgbase::NumberText(state->total) + " ");
  ReportKept(*state);
  SayLine(*state, "Press any key to continue");
  FlushScreen(*state);
  return {Ending::kKeyWait, state->kept > 0 ? platform::kExitKeptMail : platform::kExitDone};
}

}  // namespace distributor
