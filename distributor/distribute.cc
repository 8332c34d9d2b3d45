// The distributor's run: the archiver unpacks the inbound folder, every bag text it reports
// is filed, the inbound folder is emptied and the total shown.
#include "distributor/distribute.h"

#include <memory>
#include <optional>
#include <string>

#include "distributor/state.h"
#include "msgbase/area_directory.h"
#include "msgbase/number_text.h"
#include "msgbase/root.h"
#include "platform/command_shell.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "shared/archiver_lines.h"

namespace distributor {

namespace {

constexpr char kBanner[] = "Message Tamsel V1.21";
constexpr char kCaptureName[] = "ZIP$.TMP";

const char* ErrorName(int code) {
  static const struct {
    int code;
    const char* name;
  } kNames[] = {
      {platform::kIllegalFunctionCall, "Illegal function call"},
      {platform::kOutOfMemory, "Out of memory"},
      {platform::kBadFileMode, "Bad file mode"},
      {platform::kFileNotFound, "File not found"},
      {platform::kOtherFailure, "Device I/O error"},
      {platform::kFileAlreadyExists, "File already exists"},
      {platform::kDiskFull, "Disk full"},
      {platform::kInputPastEnd, "Input past end of file"},
      {platform::kPathFileAccess, "Path/File access error"},
      {platform::kPathNotFound, "Path not found"},
  };
  for (const auto& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  return "Run-time error";
}

// Any run-time error ends the run. What was filed stays; the inbound folder keeps the mail
// bags, so the next run unpacks and files them again.
void ReportErrorAndEnd(int code) {
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine("Error" + msgbase::NumberText(static_cast<float>(code)) + " (" +
                             ErrorName(code) + "): the mail stays in the inbound folder");
  platform::ConsoleWriteLine("Press any key to continue");
  throw platform::ProgramEnd{1};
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

void Finished(DistributorState& state, const std::string& dos_path) {
  state.finished.insert(platform::Upper(platform::DosBaseNameOf(dos_path)));
}

// Every file of the inbound folder goes: the capture file, the extracted files and the
// archives unpacked completely are deleted; any other file (an archive that could not be
// unpacked completely, or that the archiver never reported) is kept as bad mail. A host
// name holding a backslash stays where it is: a path made of it would name some other file,
// perhaps outside the message base.
void EmptyInbound(DistributorState& state) {
  const std::string inbound = state.root + "\\INBOUND";
  for (const std::string& name : platform::FilesIn(inbound)) {
    if (name.find('\\') != std::string::npos) continue;
    const std::string upper = platform::Upper(name);
    if (upper == kCaptureName || state.finished.count(upper) != 0) {
      platform::DeleteFile(inbound + "\\" + name);
    } else {
      MoveToBadMail(state, inbound + "\\" + name, name);
    }
  }
}

// Reads the archiver's output line by line; false when it found no mail bag.
bool FileArchiverOutput(DistributorState& state, platform::TextChannel& capture) {
  while (!capture.AtEnd()) {
    const std::string line = capture.ReadLine();
    if (line.starts_with("PKUNZIP: can't find:")) return false;
    if (line.starts_with(tools::kArchiveLine)) {
      state.archive = Rest(line, tools::kArchiveLine);
    } else if (line.starts_with(tools::kUnpackedLine)) {
      Finished(state, Rest(line, tools::kUnpackedLine));
    } else if (line.starts_with("  Exploding:")) {
      const std::string path = platform::Mid(line, 14);
      Finished(state, path);
      ProcessBagText(state, path);
    }
  }
  return true;
}

// The last message file created is removed when it stayed empty.
void EmptyFileCheck(DistributorState& state) {
  if (state.last_created.empty()) return;
  if (platform::FileSize(state.last_created) == 0) {
    platform::DeleteFile(state.last_created);
    state.total = state.total - 1;
  }
}

}  // namespace

Ending Distribute() {
  platform::InstallErrorHandler(ReportErrorAndEnd);
  platform::ClearScreen();
  const std::optional<std::string> root = msgbase::FindRootByName();
  if (!root) {
    platform::ConsoleWriteLine(msgbase::kRootNotSet);
    return Ending::kRootNotSet;
  }
  auto state = std::make_unique<DistributorState>();
  state->root = *root;
  platform::ConsoleWriteLine(kBanner);
  LoadAreas(*state);

  const std::string inbound = state->root + "\\INBOUND";
  platform::RunCommand("PKUNZIP -O " + inbound + "\\* " + inbound + " >" + inbound + "\\" +
                       kCaptureName);
  platform::TextChannel capture;
  capture.OpenInput(inbound + "\\" + kCaptureName);
  const bool found = FileArchiverOutput(*state, capture);
  capture.Close();
  state->message.Close();
  state->unfiled.Close();
  if (!found) {
    platform::ConsoleWriteLine("Can't find any mail bags");
    EmptyInbound(*state);
    return Ending::kNoMailBags;
  }
  EmptyFileCheck(*state);
  EmptyInbound(*state);
  platform::ConsoleWriteLine("");
  platform::ConsoleWriteLine("Total Messages: " + msgbase::NumberText(state->total) + " ");
  platform::ConsoleWriteLine("Press any key to continue");
  return Ending::kKeyWait;
}

}  // namespace distributor
