// The base lock: one writer at a time on a message base. Every program that changes the
// base holds an advisory lock (flock) for as long as it may write: on the root folder
// itself, which cannot be removed or replaced while the base is there, and on root +
// "\BASE.LCK", which tells a person that the base has a lock. A lock file that someone
// removes or makes anew therefore lets no second writer in. The reader holds the lock for
// its whole run and hands it to the distributor and the packer it starts, which then hold
// it through the descriptors they inherit.
#ifndef MSGBASE_BASE_LOCK_H_
#define MSGBASE_BASE_LOCK_H_

#include <functional>
#include <string>
#include <string_view>

#include "msgbase/base_names.h"  // kLockFileName

namespace msgbase {

// The environment entry through which a parent hands its lock to the child it starts: the
// numbers of the inherited descriptors, "<root folder>,<lock file>" (-1 for no lock file).
inline constexpr char kLockFdVariable[] = "VEXOLOCK_FD";

// What a try for the lock gave: held, busy (another program holds it), or failed.
struct LockTry {
  bool held = false;    // this process holds the lock now
  int error = 0;        // not held: 0 for a busy base, else the run-time error number
  std::string problem;  // with an error: what is wrong, as a sentence naming the file
  explicit operator bool() const { return held; }
};

class BaseLock {
 public:
  BaseLock() = default;
  ~BaseLock();  // gives the lock back (unless it was handed down and the parent keeps it)
  BaseLock(const BaseLock&) = delete;
  BaseLock& operator=(const BaseLock&) = delete;
  BaseLock(BaseLock&& other) noexcept : root_fd_(other.root_fd_), fd_(other.fd_) {
    other.root_fd_ = -1;
    other.fd_ = -1;
  }
  BaseLock& operator=(BaseLock&& other) noexcept;

  // Takes the lock of the base at the DOS path root without waiting: held when this process
  // holds it now, also when the parent handed it down; busy when another program holds it;
  // an error when the lock cannot be taken. A lock file that cannot be opened for writing
  // (another account's) is opened for reading: flock needs no more. One that cannot be made
  // at all (a read-only base) is done without: the root folder's lock is the lock. A lock
  // file that is a folder, a link or anything but a plain file is an error.
  LockTry TryTake(std::string_view root);
  // Waits until the lock is free and takes it. `waiting` is called once, before the first
  // wait, so the caller can say why nothing happens; it is not called when the lock was
  // free. Not held only with an error (see TryTake).
  LockTry Take(std::string_view root, const std::function<void()>& waiting);

  bool Held() const { return root_fd_ >= 0; }

  // While shared, the descriptor survives exec and kLockFdVariable names it, so the child
  // programs started meanwhile hold the lock together with this process.
  void ShareWithChildren();
  void StopSharing();

 private:
  // Opens the root folder and the lock file; an outcome with an error when they cannot be.
  LockTry Open(std::string_view root);
  void Close();

  int root_fd_ = -1;  // the root folder
  int fd_ = -1;       // the lock file; -1 on a base where it cannot be made
};

}  // namespace msgbase

#endif  // MSGBASE_BASE_LOCK_H_
