// Bad mail: what arrived but cannot be filed is kept under root + "\BADMAIL\", never lost.
#include <string>

#include "distributor/state.h"
#include "platform/file_ops.h"
#include "shared/dos_names.h"

namespace distributor {

namespace {

// The DOS path of a file of the bad mail folder that does not exist yet, named after
// `wanted` (made first when it is missing).
std::string FreeBadMailPath(const DistributorState& state, const std::string& wanted) {
  const std::string folder = state.root + "\\BADMAIL";
  if (!platform::FolderExists(folder)) platform::MakeDirectory(folder);
  for (int k = 0;; ++k) {
    const std::string path = folder + "\\" + (k == 0 ? wanted : tools::NumberedName(wanted, k));
    if (!platform::FileExists(path) && !platform::FolderExists(path)) return path;
  }
}

}  // namespace

void OpenUnfiled(DistributorState& state, std::string_view why) {
  state.unfiled.OpenOutput(FreeBadMailPath(state, "UNFILED.TXT"));
  // Six lines that a later run skips unread, naming where the section came from.
  state.unfiled.WriteLine("");
  state.unfiled.WriteLine(std::string("Not filed: ") + std::string(why));
  state.unfiled.WriteLine("Mail bag: " + (state.archive.empty() ? "(not named)" : state.archive));
  state.unfiled.WriteLine("Bag text: " + state.bag_text);
  state.unfiled.WriteLine("Add the area to VEXODIR.BBS and put this file into a mail bag.");
  state.unfiled.WriteLine(std::string(79, '='));
}

void MoveToBadMail(DistributorState& state, const std::string& dos_path, const std::string& name) {
  platform::RenameFile(dos_path, FreeBadMailPath(state, name));
}

}  // namespace distributor
