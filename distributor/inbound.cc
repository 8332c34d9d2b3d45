// The inbound folder as a queue that a transport fills while the distributor works: a run
// takes the files that are there, whole, when it begins, and leaves everything else alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "distributor/state.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_ops.h"

namespace distributor {

namespace {

// A file modified this recently may still be written by the transport.
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;

std::string InboundFolder(const DistributorState& state) { return state.root + "\\INBOUND"; }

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

void RemoveScratch(const DistributorState& state) {
  for (const char* name : {kCaptureName, kListName}) {
    if (platform::FileExists(InboundFolder(state) + "\\" + name)) {
      platform::DeleteFile(InboundFolder(state) + "\\" + name);
    }
  }
  if (platform::FolderExists(UnpackFolder(state))) {
    std::error_code error;
    std::filesystem::remove_all(platform::HostPath(UnpackFolder(state)), error);
    if (error) platform::RaiseError(platform::kOtherFailure);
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

bool Unchanged(const DistributorState& state, const InboundFile& file) {
  struct stat st;
  return lstat((HostInbound(state) + "/" + file.name).c_str(), &st) == 0 &&
         st.st_dev == file.device && st.st_ino == file.inode && st.st_size == file.size &&
         Nanoseconds(st.st_mtim) == file.modified;
}

void DeleteFiles(const std::vector<std::string>& dos_paths) {
  std::vector<std::string> hosts;
  std::vector<std::string> dos;
  for (const std::string& path : dos_paths) {
    // A name in small letters is deleted through the platform, which keeps such names.
    const std::string name = platform::DosBaseNameOf(path);
    if (platform::Upper(name) != name) {
      platform::DeleteFile(path);
      continue;
    }
    hosts.push_back(platform::HostPath(path));
    dos.push_back(path);
  }
  // Where the disk is told of every block freed, a deletion waits for the device; several
  // at a time wait together.
  constexpr std::size_t kFilesPerWorker = 64;
  const std::size_t workers = std::min<std::size_t>(16, hosts.size() / kFilesPerWorker + 1);
  std::atomic<std::size_t> next = 0;
  std::vector<char> failed(hosts.size(), 0);
  auto work = [&] {
    for (std::size_t k = next++; k < hosts.size(); k = next++) {
      if (unlink(hosts[k].c_str()) != 0 && errno != ENOENT) failed[k] = 1;
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t k = 1; k < workers; ++k) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  // A deletion that failed fails again, reported as every failed deletion is.
  for (std::size_t k = 0; k < hosts.size(); ++k) {
    if (failed[k] != 0) platform::DeleteFile(dos[k]);
  }
}

}  // namespace distributor
