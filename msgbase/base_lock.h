// The base lock: one writer at a time on a message base. Every program that changes the
// base holds an advisory lock (flock) on root + "\BASE.LCK" for as long as it may write;
// the reader holds it for its whole run and hands it to the distributor and the packer it
// starts, which then hold it through the descriptor they inherit.
#ifndef MSGBASE_BASE_LOCK_H_
#define MSGBASE_BASE_LOCK_H_

#include <functional>
#include <string>
#include <string_view>

namespace msgbase {

inline constexpr char kLockFileName[] = "BASE.LCK";
// The environment entry through which a parent hands its lock to the child it starts: the
// number of the inherited descriptor.
inline constexpr char kLockFdVariable[] = "VEXOLOCK_FD";

class BaseLock {
 public:
  BaseLock() = default;
  ~BaseLock();  // gives the lock back (unless it was handed down and the parent keeps it)
  BaseLock(const BaseLock&) = delete;
  BaseLock& operator=(const BaseLock&) = delete;
  BaseLock(BaseLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  BaseLock& operator=(BaseLock&& other) noexcept;

  // Takes the lock of the base at the DOS path root without waiting: true when this
  // process holds it now, also when the parent handed it down. False when another program
  // holds it, or the lock file cannot be opened (then `error` holds the run-time error
  // number; 0 for a base that is busy).
  bool TryTake(std::string_view root, int* error = nullptr);
  // Waits until the lock is free and takes it. `waiting` is called once, before the first
  // wait, so the caller can say why nothing happens; it is not called when the lock was
  // free. False only when the lock file cannot be opened.
  bool Take(std::string_view root, const std::function<void()>& waiting);

  bool Held() const { return fd_ >= 0; }

  // While shared, the descriptor survives exec and kLockFdVariable names it, so the child
  // programs started meanwhile hold the lock together with this process.
  void ShareWithChildren();
  void StopSharing();

 private:
  int fd_ = -1;
};

}  // namespace msgbase

#endif  // MSGBASE_BASE_LOCK_H_
