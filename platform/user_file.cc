// The user's own files: a scratch file beside the target, synced, then named.
#include "platform/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/write_all.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target, unique to this run.
std::string ScratchBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

bool CopyInto(int out, int in) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      return n == 0;
    }
  }
}

std::string Reason(int failure) { return std::strerror(failure); }

constexpr char kLinkReason[] = "it is a symbolic link, not a plain file";
constexpr char kNotPlainReason[] = "it is not a plain file";

// The file that is there, opened as it is: no link followed, no wait on a FIFO or a device.
// -1 with the reason when it is anything but a plain file or cannot be read.
int OpenPlainFile(const std::string& path, struct stat& st, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = errno == ELOOP ? kLinkReason : Reason(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISREG(st.st_mode) ? Reason(errno) : kNotPlainReason;
    close(fd);
    return -1;
  }
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool UserFileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string NotAPlainFile(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return S_ISLNK(st.st_mode) ? kLinkReason : kNotPlainReason;
}

std::string SaveUserFile(const std::string& path, std::string_view bytes, Saving how) {
  // What replaces or is appended to is a plain file, and stays the one that was opened.
  struct stat old {};
  int old_fd = -1;
  if (how != Saving::kNew && UserFileExists(path)) {
    std::string reason;
    old_fd = OpenPlainFile(path, old, reason);
    if (old_fd < 0) return reason;
  }
  std::string scratch = ScratchBeside(path);
  const int fd = mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    if (old_fd >= 0) close(old_fd);
    return Reason(failure);
  }
  // The file keeps the mode it had; a new one gets what the user's umask allows.
  mode_t mode = 0;
  if (old_fd >= 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (ok && how == Saving::kAppend && old_fd >= 0) ok = CopyInto(fd, old_fd);
  ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
  int failure = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  std::string reason;
  if (ok && old_fd >= 0) {
    // The name still holds the file that was read, not something put there meanwhile.
    struct stat now {};
    if (lstat(path.c_str(), &now) != 0 || !SameFile(now, old)) {
      ok = false;
      reason = "it was changed while it was being saved";
    }
  }
  if (old_fd >= 0) close(old_fd);
  if (ok) {
    // A new file never takes a name that is there: link fails on it, rename would not.
    ok = how == Saving::kNew ? link(scratch.c_str(), path.c_str()) == 0
                             : rename(scratch.c_str(), path.c_str()) == 0;
    failure = errno;
  }
  unlink(scratch.c_str());
  if (!reason.empty()) return reason;  // after a rename, nothing is there
  if (!ok) return Reason(failure);
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ok = fsync(folder) == 0;
    failure = errno;
    close(folder);
    if (!ok) return Reason(failure);
  }
  return "";
}

}  // namespace platform
