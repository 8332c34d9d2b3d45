// Durability and room on the disk, on the host file system.
#include "platform/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/durable_file.h"
#include "platform/run_error.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// The file system can only be asked about a path that exists, so a file not yet made is answered
// for by its folder, or by the current directory when the path names none.
std::string FolderOrSelf(std::string_view dos_path) {
  struct stat st;
  const std::string host = HostPath(dos_path);
  if (stat(host.c_str(), &st) == 0) return host;
  const std::string folder = DosFolderOf(dos_path);
  return HostPath(folder.empty() ? "." : folder);
}

}  // namespace

std::int64_t FreeBytes(std::string_view dos_path) {
  struct statvfs st;
  if (statvfs(FolderOrSelf(dos_path).c_str(), &st) != 0) return -1;
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize; both are widened
  // before the product can overflow.
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

std::int64_t ChangeStamp(std::string_view dos_path) {
  struct stat st;
  // A symbolic link gives its own stamp, not its target's.
  if (lstat(HostPath(dos_path).c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

std::int64_t BirthStamp(std::string_view dos_path) {
  struct statx st;
  // The call can succeed without a birth time, so the returned mask decides.
  if (statx(AT_FDCWD, HostPath(dos_path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 ||
      (st.stx_mask & STATX_BTIME) == 0) {
    return -1;
  }
  return static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
}

AppendFile::~AppendFile() {
  // Neither syncs nor reports a failure; a caller that needs either calls Close first.
  if (fd_ >= 0) close(fd_);
}

void AppendFile::Open(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  // Must come before dos_path_ changes, so that a failure in closing the previous file is raised
  // under that file's path.
  Close();
  dos_path_ = dos_path;
  host_path_ = HostPath(dos_path);
  fd_ = OpenPlainFile(FindHostFile(dos_path), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
  if (fd_ < 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  // Keeps the remembered folder names current, so a name with small letters is found when asked
  // for in another case.
  NoteNameAdded(host_path_);
}

void AppendFile::AppendLine(std::string_view text, bool synced) {
  const ScopedErrorPlace place(dos_path_);
  if (fd_ < 0) {
    RaiseError(kBadFileMode);
    return;
  }
  std::string line(text);
  line += "\r\n";
  if (!WriteAll(fd_, line) || (synced && fdatasync(fd_) != 0)) {
    RaiseError(ErrorFromErrno(errno));
  }
}

void AppendFile::AppendLines(const std::vector<std::string>& texts, bool synced) {
  const ScopedErrorPlace place(dos_path_);
  if (fd_ < 0) {
    RaiseError(kBadFileMode);
    return;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::string chunk;
  const auto flush = [this, &chunk] {
    if (chunk.empty()) return true;
    const bool written = WriteAll(fd_, chunk);
    chunk.clear();
    return written;
  };
  for (const std::string& text : texts) {
    chunk += text;
    chunk += "\r\n";
    // Checked after a whole line is added, so no line is split between chunks and a chunk may pass
    // kChunk by part of its last line.
    if (chunk.size() >= kChunk && !flush()) {
      RaiseError(ErrorFromErrno(errno));
      return;
    }
  }
  // Writes the remainder; one sync then covers all the chunks.
  if (!flush() || (synced && fdatasync(fd_) != 0)) RaiseError(ErrorFromErrno(errno));
}

void AppendFile::Sync() {
  const ScopedErrorPlace place(dos_path_);
  if (fd_ >= 0 && fdatasync(fd_) != 0) RaiseError(ErrorFromErrno(errno));
}

bool AppendFile::Names(std::string_view dos_path) const {
  struct stat held;
  struct stat named;
  // Device and inode together identify a file, so a replacement under the same name compares
  // unequal.
  return fd_ >= 0 && fstat(fd_, &held) == 0 && stat(HostPath(dos_path).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void AppendFile::Close() {
  const ScopedErrorPlace place(dos_path_);
  if (fd_ < 0) return;
  // Syncing each file, the lines appended are synced as the file is closed.
  int failure = 0;
  if (CurrentSyncing() == Syncing::kEachFile && fdatasync(fd_) != 0) failure = errno;
  // The sync's error wins over a later one from close. The descriptor is dropped even when close
  // fails, so it is never closed twice.
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure != 0) RaiseError(ErrorFromErrno(failure));
}

}  // namespace platform
