// Many new files written at once from threads of their own, while the caller goes on: each
// file as a text channel opened with OpenNew (kUnsynced) writes it, whole before it has a
// name and never over a name that is taken. The caller gives each file a lane; a lane's files
// are written and named one after the other, in the order given. Each lane holds a bounded
// queue, so memory stays flat: handing over waits while the lane's queue is full.
//
// A failure is met on a writer's thread, where no error may be raised: it is kept, every
// thread stops (the files not yet named get no name) and the caller's thread raises it, as
// the error of that file, at its next Write or Drain, once all of them have stopped.
#ifndef PLATFORM_FILE_WRITERS_H_
#define PLATFORM_FILE_WRITERS_H_

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileWriters {
 public:
  // `lanes` threads, started at once.
  explicit FileWriters(int lanes);
  // Stop(): nothing is raised from here.
  ~FileWriters();
  FileWriters(const FileWriters&) = delete;
  FileWriters& operator=(const FileWriters&) = delete;

  int lanes() const { return static_cast<int>(lanes_.size()); }
  // Hands the file over to lane `lane` (taken modulo the lanes). A failure met before is
  // raised here instead, and the file is dropped.
  void Write(int lane, std::string_view dos_path, std::string bytes);
  // Waits until every file handed over has its name, or raises the failure that stopped the
  // threads.
  void Drain();
  // Ends the threads without raising, waiting for each: what has no name yet gets none.
  // Once stopped, Write drops the file and Drain returns (raising a failure met before).
  void Stop();

 private:
  struct Lane;
  void Run(Lane& lane);
  // Tells the kept folder names of the files the lanes named since the last time.
  void NoteNamed();
  // Raises the failure kept, if any, after stopping every thread.
  void RaiseFailure();

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<bool> halt_ = false;     // a failure came, or Stop(): the threads end
  std::atomic<bool> claimed_ = false;  // the first failing thread keeps its failure
  std::atomic<bool> failed_ = false;   // ... and has kept it
  // The first failure, written once by the thread that met it before failed_ is set.
  int failure_ = 0;
  bool failure_at_create_ = false;
  std::string failure_path_;
  bool raised_ = false;
};

}  // namespace platform

#endif  // PLATFORM_FILE_WRITERS_H_
