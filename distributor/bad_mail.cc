// Bad mail: what arrived but cannot be filed is kept under root + "\BADMAIL\", never lost,
// and BADMAIL\TAMSEL.LOG says, a dated line per file, what was kept and why.
#include <cstdint>
#include <string>

#include "distributor/state.h"
#include "msgbase/bag_grammar.h"
#include "msgbase/base_names.h"
#include "msgbase/message_file.h"
#include "platform/disk.h"
#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"

namespace distributor {

namespace {

std::string BadMailFolder(const DistributorState& state) {
  return msgbase::RootPath(state.root, msgbase::kBadMailFolder);
}

// The DOS path of a file of the bad mail folder that does not exist yet, named after
// `wanted` (made first when it is missing).
std::string FreeBadMailPath(const DistributorState& state, const std::string& wanted) {
  const std::string folder = BadMailFolder(state);
  if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
  for (int k = 0;; ++k) {
    const std::string path =
        msgbase::InFolder(folder, k == 0 ? wanted : platform::NumberedName(wanted, k));
    if (!platform::FileExists(path) && !platform::FolderExists(path)) return path;
  }
}

}  // namespace

void OpenUnfiled(DistributorState& state, std::string_view why) {
  const std::string path = FreeBadMailPath(state, msgbase::kUnfiledFile);
  // An undone run takes the file back with the messages it filed.
  state.journal.NoteFile(path);
  state.unfiled.OpenNew(path, platform::TextChannel::Sync::kUnsynced);
  // The head lines, which a later run skips unread, name where the section came from.
  const msgbase::BagHeadTexts head = {
      "",
      std::string("Not filed: ") + std::string(why),
      "Mail bag: " + (state.archive.empty() ? "(not named)" : state.archive),
      "Bag text: " + state.bag_text,
      std::string("Add the area to ") + msgbase::kAreaDirectoryFile +
          " and put this file into a mail bag.",
  };
  for (const std::string& line : msgbase::BagHeadLines(head)) state.unfiled.WriteLine(line);
  ++state.kept;
  Log(state, platform::DosBaseNameOf(path), "kept: " + std::string(why));
}

void MoveToBadMail(DistributorState& state, const std::string& dos_path, const std::string& name,
                   const std::string& why) {
  const std::string path = FreeBadMailPath(state, name);
  platform::RenameFile(dos_path, path);
  ++state.kept;
  Log(state, platform::DosBaseNameOf(path), "kept: " + why);
}

void CopyToBadMail(DistributorState& state, const std::string& dos_path, std::uint64_t offset,
                   std::uint64_t length, const std::string& name, const std::string& why) {
  const std::string path = FreeBadMailPath(state, name);
  state.journal.NoteFile(path);
  platform::TextChannel out;
  out.OpenNew(path, platform::TextChannel::Sync::kUnsynced);
  platform::ReadBlocks(dos_path, offset, length,
                       [&out](std::string_view block) { out.Write(block); });
  out.Close();
  ++state.kept;
  Log(state, platform::DosBaseNameOf(path), "kept: " + why);
}

void Log(DistributorState& state, const std::string& name, const std::string& what) {
  state.log.push_back(msgbase::DateAndTimeNow() + "  " + Shown(name) + "  " + Shown(what));
}

void WriteLog(DistributorState& state) {
  if (state.log.empty()) return;
  const std::string folder = BadMailFolder(state);
  const bool made = !platform::FolderExists(folder);
  if (made) platform::MakeDirectory(folder);
  platform::AppendFile log;
  log.Open(msgbase::InFolder(folder, msgbase::kBadMailLog));
  for (const std::string& line : state.log) log.AppendLine(line, false);
  log.Sync();
  log.Close();
  // The log and the files kept beside it last before the journal that names them goes.
  platform::SyncFolder(folder);
  if (made) platform::SyncFolder(state.root);
  state.log.clear();
}

}  // namespace distributor
