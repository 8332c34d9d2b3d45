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

bool CopyInto(int out, const std::string& from) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      const int failure = n == 0 ? 0 : errno;
      close(in);
      errno = failure;
      return n == 0;
    }
  }
}

std::string Reason(int failure) { return std::strerror(failure); }

}  // namespace

bool UserFileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string SaveUserFile(const std::string& path, std::string_view bytes, Saving how) {
  std::string scratch = ScratchBeside(path);
  const int fd = mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  // The file keeps the mode it had; a new one gets what the user's umask allows.
  struct stat old {};
  mode_t mode = 0;
  if (how != Saving::kNew && stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (ok && how == Saving::kAppend) ok = CopyInto(fd, path);
  ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
  int failure = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok) {
    // A new file never takes a name that is there: link fails on it, rename would not.
    ok = how == Saving::kNew ? link(scratch.c_str(), path.c_str()) == 0
                             : rename(scratch.c_str(), path.c_str()) == 0;
    failure = errno;
  }
  unlink(scratch.c_str());  // after a rename, nothing is there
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
