// The inbound folder as a queue that a transport fills while the distributor works: a run
// takes the files that are there, whole, when it begins, and leaves everything else alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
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

struct Deleter::Shared {
  std::mutex lock;
  std::condition_variable work;
  std::deque<std::size_t> waiting;  // indexes into the paths
  std::vector<std::string> hosts;   // by index, the host paths
  std::vector<std::string> dos;     // ... and the DOS paths, for a failure's report
  std::vector<std::size_t> failed;
  bool closing = false;
};

Deleter::Deleter() : shared_(std::make_unique<Shared>()) {}

Deleter::~Deleter() {
  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->closing = true;
  }
  shared_->work.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void Deleter::Add(const std::string& dos_path) {
  // A name in small letters is deleted through the platform, which keeps such names.
  const std::string name = platform::DosBaseNameOf(dos_path);
  if (platform::Upper(name) != name) {
    platform::DeleteFile(dos_path);
    return;
  }
  std::string host = platform::HostPath(dos_path);
  std::size_t waiting = 0;
  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->hosts.push_back(std::move(host));
    shared_->dos.push_back(dos_path);
    shared_->waiting.push_back(shared_->hosts.size() - 1);
    waiting = shared_->waiting.size();
  }
  shared_->work.notify_one();
  // A thread more for every so many files waiting, up to a few.
  constexpr std::size_t kFilesPerThread = 32;
  constexpr std::size_t kMostThreads = 16;
  if (threads_.size() < kMostThreads && waiting > threads_.size() * kFilesPerThread) {
    threads_.emplace_back([shared = shared_.get()] {
      std::unique_lock<std::mutex> hold(shared->lock);
      for (;;) {
        shared->work.wait(hold, [shared] { return shared->closing || !shared->waiting.empty(); });
        if (shared->waiting.empty()) return;
        const std::size_t k = shared->waiting.front();
        shared->waiting.pop_front();
        const std::string host = shared->hosts[k];
        hold.unlock();
        const bool gone = unlink(host.c_str()) == 0 || errno == ENOENT;
        hold.lock();
        if (!gone) shared->failed.push_back(k);
      }
    });
  }
}

void Deleter::Finish() {
  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->closing = true;
  }
  shared_->work.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  // A deletion that failed fails again, reported as every failed deletion is.
  for (const std::size_t k : shared_->failed) platform::DeleteFile(shared_->dos[k]);
  shared_ = std::make_unique<Shared>();
}

void DeleteFiles(const std::vector<std::string>& dos_paths) {
  Deleter deleter;
  for (const std::string& path : dos_paths) deleter.Add(path);
  deleter.Finish();
}

}  // namespace distributor
