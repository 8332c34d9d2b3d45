// The writer threads: a queue per lane, a failure kept by the thread that met it and raised
// by the caller's.
#include "platform/file_writers.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/run_error.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// What a lane's queue holds at most: bytes and files. A file larger than the bytes goes in
// alone, once the queue is empty.
constexpr std::size_t kQueuedBytes = 1 << 20;
// Bounds the queue where the byte limit cannot: empty files add nothing to the bytes queued.
constexpr std::size_t kQueuedFiles = 512;

}  // namespace

// The mutex guards the files, their byte count, busy and named. A target waits in named until the
// caller's side passes it on with NoteAdded.
struct FileWriters::Lane {
  struct File {
    HostFile target;
    std::string path;
    std::string bytes;
    bool sync_data = false;
  };
  std::mutex mutex;
  std::condition_variable more;  // a file came, or the threads end
  std::condition_variable room;  // a file was taken or named, or the threads end
  std::deque<File> files;
  std::size_t queued = 0;  // bytes in `files`
  bool busy = false;       // a file taken is being written
  std::vector<HostFile> named;
  std::thread thread;
};

FileWriters::FileWriters(int lanes) {
  for (int k = 0; k < lanes; ++k) lanes_.push_back(std::make_unique<Lane>());
  // Threads start only once every lane is in place, because a failing thread walks all of lanes_.
  for (auto& lane : lanes_) lane->thread = std::thread([this, at = lane.get()] { Run(*at); });
}

FileWriters::~FileWriters() { Stop(); }

void FileWriters::Run(Lane& lane) {
  std::unique_lock lock(lane.mutex);
  for (;;) {
    lane.more.wait(lock, [&] { return !lane.files.empty() || halt_.load(); });
    // Tested before the queue, so files still waiting at a halt are dropped.
    if (halt_.load()) break;
    Lane::File file = std::move(lane.files.front());
    lane.files.pop_front();
    lane.queued -= file.bytes.size();
    // Set under the same lock as the pop; otherwise Drain could see an empty queue and return
    // before this file has its name.
    lane.busy = true;
    lock.unlock();
    lane.room.notify_all();
    bool at_create = false;
    const int error = WriteWholeNew(file.target, file.bytes, file.sync_data, halt_, at_create);
    file.bytes = std::string();
    if (error > 0) {
      bool first = false;
      // Only the first failing thread writes the failure fields; the release store of failed_ then
      // makes them visible to a caller that loads it with acquire.
      if (claimed_.compare_exchange_strong(first, true)) {
        failure_ = error;
        failure_at_create_ = at_create;
        failure_path_ = std::move(file.path);
        failed_.store(true, std::memory_order_release);
      }
      halt_.store(true);
      // Taking each mutex for a moment keeps the wake-up from falling between a waiter's test of
      // halt_ and its sleep. This thread holds no lane's lock here.
      for (auto& other : lanes_) {
        { const std::lock_guard wake(other->mutex); }
        other->more.notify_all();
        other->room.notify_all();
      }
    }
    lock.lock();
    lane.busy = false;
    if (error == 0) lane.named.push_back(std::move(file.target));
    lane.room.notify_all();
  }
  lane.busy = false;
  lock.unlock();
  lane.room.notify_all();
}

void FileWriters::Write(int lane_number, std::string_view dos_path, std::string bytes) {
  if (failed_.load(std::memory_order_acquire)) {
    RaiseFailure();
    return;
  }
  if (halt_.load()) return;
  const ScopedErrorPlace place(dos_path);
  Lane::File file{FindHostFile(dos_path), std::string(dos_path), std::move(bytes),
                  CurrentSyncing() == Syncing::kEachFile};
  Lane& lane = *lanes_[static_cast<std::size_t>(lane_number) % lanes_.size()];
  std::vector<HostFile> named;
  {
    std::unique_lock lock(lane.mutex);
    // With 900,000 bytes queued, a file of 200,000 waits, as the sum passes 1,048,576; an empty
    // queue takes any size.
    lane.room.wait(lock, [&] {
      return lane.files.empty() || halt_.load() ||
             (lane.queued + file.bytes.size() <= kQueuedBytes && lane.files.size() < kQueuedFiles);
    });
    if (!halt_.load()) {
      lane.queued += file.bytes.size();
      lane.files.push_back(std::move(file));
    }
    named.swap(lane.named);
  }
  lane.more.notify_one();
  // Done after the lock is released, so the lane's writer is not held up.
  for (const HostFile& target : named) target.NoteAdded();
  if (failed_.load(std::memory_order_acquire)) RaiseFailure();
}

void FileWriters::Drain() {
  // Lanes can be waited for one by one: only Write fills them, and its caller is here.
  for (auto& lane : lanes_) {
    std::unique_lock lock(lane->mutex);
    lane->room.wait(lock, [&] { return (lane->files.empty() && !lane->busy) || halt_.load(); });
  }
  NoteNamed();
  RaiseFailure();
}

void FileWriters::Stop() {
  halt_.store(true);
  for (auto& lane : lanes_) {
    { const std::lock_guard wake(lane->mutex); }
    lane->more.notify_all();
  }
  for (auto& lane : lanes_) {
    // A thread already joined is skipped, so the destructor may call Stop again after a failure
    // did.
    if (lane->thread.joinable()) lane->thread.join();
  }
  NoteNamed();
}

void FileWriters::NoteNamed() {
  for (auto& lane : lanes_) {
    std::vector<HostFile> named;
    {
      const std::lock_guard lock(lane->mutex);
      named.swap(lane->named);
    }
    for (const HostFile& target : named) target.NoteAdded();
  }
}

void FileWriters::RaiseFailure() {
  if (!failed_.load(std::memory_order_acquire) || raised_) return;
  Stop();
  // Set before raising, so a further Write or Drain does not raise the same failure again.
  raised_ = true;
  const ScopedErrorPlace place(failure_path_);
  const int code = ErrorFromErrno(failure_);
  // A file not found while creating one means that its folder is missing, hence the path error.
  RaiseError(failure_at_create_ && code == kFileNotFound ? kPathNotFound : code);
}

}  // namespace platform
