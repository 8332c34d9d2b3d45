// The inbound folder as a queue that a transport fills while the distributor works: a run
// takes the files that are there, whole, when it begins, and leaves everything else alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "distributor/state.h"
#include "msgbase/base_names.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace distributor {

namespace {

// A file modified this recently may still be written by the transport.
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;

std::string HostInbound(const DistributorState& state) {
  return platform::HostPath(InboundFolder(state));
}

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool IsScratchName(const std::string& upper) { return upper == kCaptureName || upper == kListName; }

// A name a transport gives a file while it copies it, before it renames it in.
bool IsTransportName(const std::string& name) {
  const std::string upper = platform::Upper(name);
  return name.starts_with('.') || upper.ends_with(".TMP") || upper.ends_with(".PART");
}

}  // namespace

std::string InboundFolder(const DistributorState& state) {
  return msgbase::RootPath(state.root, msgbase::kInboundFolder);
}

std::string InboundPath(const DistributorState& state, const std::string& name) {
  return msgbase::InFolder(InboundFolder(state), name);
}

void RemoveScratch(const DistributorState& state, platform::OnFailure on_failure) {
  for (const char* name : {kCaptureName, kListName}) {
    const std::string path = InboundFolder(state) + "\\" + name;
    if (platform::FileExists(path)) platform::RemoveTree(path, on_failure);
  }
  if (platform::FolderExists(UnpackFolder(state))) {
    platform::RemoveTree(UnpackFolder(state), on_failure);
  }
}

std::string UnpackFolder(const DistributorState& state) {
  return InboundFolder(state) + "\\" + kUnpackName;
}

std::vector<InboundFile> ListInbound(const DistributorState& state) {
  const std::string host = HostInbound(state);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::vector<InboundFile> files;
  for (const std::string& name : platform::FilesIn(InboundFolder(state))) {
    // A host name holding a backslash stays where it is: a path made of it would name
    // some other file, perhaps outside the base.
    if (name.find('\\') != std::string::npos || IsScratchName(platform::Upper(name))) continue;
    if (IsTransportName(name)) continue;
    struct stat st;
    if (lstat((host + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    InboundFile file{name, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim)};
    const std::int64_t age = Nanoseconds(now) - file.modified;
    if (age < kSettleNanoseconds && age > -kSettleNanoseconds) continue;
    files.push_back(std::move(file));
  }
  return files;
}

bool SameFile(const struct stat& st, const InboundFile& file) {
  return st.st_dev == file.device && st.st_ino == file.inode && st.st_size == file.size &&
         Nanoseconds(st.st_mtim) == file.modified;
}

bool Unchanged(const DistributorState& state, const InboundFile& file) {
  struct stat st;
  return lstat((HostInbound(state) + "/" + file.name).c_str(), &st) == 0 && SameFile(st, file);
}

void DeleteFiles(const std::vector<std::string>& dos_paths) {
  for (const std::string& path : dos_paths) platform::DeleteFile(path);
}

}  // namespace distributor
