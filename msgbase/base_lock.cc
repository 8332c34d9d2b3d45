// The base lock on root + "\BASE.LCK", through flock.
#include "msgbase/base_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace msgbase {
namespace {

std::string LockHostPath(std::string_view root) {
  return platform::HostPath(std::string(root) + "\\" + kLockFileName);
}

// The descriptor a parent handed down for this very lock file; -1 when there is none.
int InheritedDescriptor(const std::string& host_path) {
  const char* text = std::getenv(kLockFdVariable);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1 << 20) return -1;
  struct stat held;
  struct stat file;
  if (fstat(static_cast<int>(fd), &held) != 0 || stat(host_path.c_str(), &file) != 0) return -1;
  if (held.st_dev != file.st_dev || held.st_ino != file.st_ino) return -1;
  // The parent's open file holds the lock already; taking it again through the same open
  // file succeeds at once. Any other descriptor of the file takes it only when it is free.
  if (flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) != 0) return -1;
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

int OpenLockFile(const std::string& host_path, int* error) {
  const int fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && error != nullptr) *error = platform::ErrorFromErrno(errno);
  if (fd >= 0) platform::NoteNameAdded(host_path);
  return fd;
}

int Flock(int fd, int operation) {
  int r;
  do {
    r = flock(fd, operation);
  } while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

BaseLock::~BaseLock() {
  // Closing gives the lock back once no other descriptor of the open file is left; a lock
  // handed down stays with the parent, which still holds its descriptor.
  if (fd_ >= 0) close(fd_);
}

BaseLock& BaseLock::operator=(BaseLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool BaseLock::TryTake(std::string_view root, int* error) {
  if (error != nullptr) *error = 0;
  if (fd_ >= 0) return true;
  const std::string host = LockHostPath(root);
  if (const int inherited = InheritedDescriptor(host); inherited >= 0) {
    fd_ = inherited;
    unsetenv(kLockFdVariable);  // the children of this process get it only when shared
    return true;
  }
  const int fd = OpenLockFile(host, error);
  if (fd < 0) return false;
  if (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool BaseLock::Take(std::string_view root, const std::function<void()>& waiting) {
  int error = 0;
  if (TryTake(root, &error)) return true;
  if (error != 0) return false;
  if (waiting) waiting();
  const int fd = OpenLockFile(LockHostPath(root), &error);
  if (fd < 0) return false;
  if (Flock(fd, LOCK_EX) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void BaseLock::ShareWithChildren() {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFD, 0);
  setenv(kLockFdVariable, std::to_string(fd_).c_str(), 1);
}

void BaseLock::StopSharing() {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  unsetenv(kLockFdVariable);
}

}  // namespace msgbase
