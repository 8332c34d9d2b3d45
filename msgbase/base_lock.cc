// The base lock on the root folder and root + "\BASE.LCK", through flock.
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

LockTry Taken() { return {true, 0, ""}; }

std::string LockDosPath(std::string_view root) { return std::string(root) + "\\" + kLockFileName; }

int Flock(int fd, int operation) {
  int r;
  do {
    r = flock(fd, operation);
  } while (r != 0 && errno == EINTR);
  return r;
}

bool SameFile(int fd, const std::string& host_path) {
  struct stat held;
  struct stat file;
  return fstat(fd, &held) == 0 && stat(host_path.c_str(), &file) == 0 &&
         held.st_dev == file.st_dev && held.st_ino == file.st_ino;
}

// A descriptor number handed down, checked to be an open descriptor; -1 for none.
int Descriptor(const char* text, char** end) {
  const long fd = std::strtol(text, end, 10);
  if (*end == text || fd < -1 || fd > 1 << 20) return -2;
  return static_cast<int>(fd);
}

// What a lock file that is no plain file is.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "no plain file";
}

}  // namespace

BaseLock::~BaseLock() {
  // Closing gives the lock back once no other descriptor of the open files is left; a lock
  // handed down stays with the parent, which still holds its descriptors.
  Close();
}

BaseLock& BaseLock::operator=(BaseLock&& other) noexcept {
  if (this != &other) {
    Close();
    root_fd_ = other.root_fd_;
    fd_ = other.fd_;
    other.root_fd_ = -1;
    other.fd_ = -1;
  }
  return *this;
}

void BaseLock::Close() {
  if (fd_ >= 0) close(fd_);
  if (root_fd_ >= 0) close(root_fd_);
  fd_ = -1;
  root_fd_ = -1;
}

LockTry BaseLock::Open(std::string_view root) {
  const std::string root_host = platform::HostPath(root);
  const std::string lock_dos = LockDosPath(root);
  const std::string lock_host = platform::HostPath(lock_dos);
  auto fail = [&](int code, std::string problem) {
    Close();
    return LockTry{false, code, std::move(problem)};
  };
  root_fd_ = open(root_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd_ < 0) {
    return fail(platform::ErrorFromErrno(errno),
                "The message base folder " + std::string(root) + " cannot be opened");
  }
  struct stat st;
  if (lstat(lock_host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return fail(platform::kPathFileAccess, "The lock file " + lock_dos + " is " +
                                               KindOf(st.st_mode) +
                                               ": it must be a plain file; remove it");
  }
  fd_ = open(lock_host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ >= 0) {
    platform::NoteNameAdded(lock_host);
  } else if (errno == EACCES || errno == EROFS || errno == EPERM) {
    // Another account's lock file, or a base that cannot be written: flock needs no write
    // access, and where there is no file to open the root folder's lock does alone.
    fd_ = open(lock_host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0 && errno != ENOENT && errno != EACCES) {
      return fail(platform::ErrorFromErrno(errno),
                  "The lock file " + lock_dos + " cannot be opened");
    }
  } else {
    return fail(platform::ErrorFromErrno(errno), "The lock file " + lock_dos + " cannot be opened");
  }
  if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    return fail(platform::kPathFileAccess, "The lock file " + lock_dos + " is " +
                                               KindOf(st.st_mode) +
                                               ": it must be a plain file; remove it");
  }
  return {};
}

LockTry BaseLock::TryTake(std::string_view root) {
  if (root_fd_ >= 0) return Taken();
  if (const char* text = std::getenv(kLockFdVariable); text != nullptr && *text != '\0') {
    // The parent's open files hold the lock already; taking it again through the same open
    // files succeeds at once. Any other descriptor of them takes it only when it is free.
    char* end = nullptr;
    const int root_fd = Descriptor(text, &end);
    const int fd = *end == ',' ? Descriptor(end + 1, &end) : -2;
    if (root_fd >= 0 && fd >= -1 && *end == '\0' && SameFile(root_fd, platform::HostPath(root)) &&
        Flock(root_fd, LOCK_EX | LOCK_NB) == 0 && (fd < 0 || Flock(fd, LOCK_EX | LOCK_NB) == 0)) {
      fcntl(root_fd, F_SETFD, FD_CLOEXEC);
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
      root_fd_ = root_fd;
      fd_ = fd;
      unsetenv(kLockFdVariable);  // the children of this process get it only when shared
      return Taken();
    }
  }
  if (LockTry opened = Open(root); opened.error != 0) return opened;
  // The root folder first, by every program, so that two never wait for each other.
  if (Flock(root_fd_, LOCK_EX | LOCK_NB) != 0 || (fd_ >= 0 && Flock(fd_, LOCK_EX | LOCK_NB) != 0)) {
    Close();
    return {};
  }
  return Taken();
}

LockTry BaseLock::Take(std::string_view root, const std::function<void()>& waiting) {
  if (LockTry now = TryTake(root); now.held || now.error != 0) return now;
  if (waiting) waiting();
  if (LockTry opened = Open(root); opened.error != 0) return opened;
  if (Flock(root_fd_, LOCK_EX) != 0 || (fd_ >= 0 && Flock(fd_, LOCK_EX) != 0)) {
    const int failure = platform::ErrorFromErrno(errno);
    Close();
    return {false, failure,
            "The lock of the message base " + std::string(root) + " cannot be taken"};
  }
  return Taken();
}

void BaseLock::ShareWithChildren() {
  if (root_fd_ < 0) return;
  fcntl(root_fd_, F_SETFD, 0);
  if (fd_ >= 0) fcntl(fd_, F_SETFD, 0);
  setenv(kLockFdVariable, (std::to_string(root_fd_) + "," + std::to_string(fd_)).c_str(), 1);
}

void BaseLock::StopSharing() {
  if (root_fd_ < 0) return;
  fcntl(root_fd_, F_SETFD, FD_CLOEXEC);
  if (fd_ >= 0) fcntl(fd_, F_SETFD, FD_CLOEXEC);
  unsetenv(kLockFdVariable);
}

}  // namespace msgbase
