// Files that must last, on the host file system.
#include "platform/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/write_all.h"

namespace platform {
namespace {

void RaiseErrno() { RaiseError(ErrorFromErrno(errno)); }

// Opens for syncing: a folder can only be opened for reading.
void Sync(std::string_view dos_path, int flags, int (*sync)(int)) {
  const int fd = open(HostPath(dos_path).c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    RaiseErrno();
    return;
  }
  const int result = sync(fd);
  const int failure = errno;
  close(fd);
  if (result != 0) RaiseError(ErrorFromErrno(failure));
}

constexpr std::uint64_t kToTheEnd = UINT64_MAX;

// The `length` bytes from `offset` on, or with kToTheEnd every byte of the file from its
// start, handed to visit a block at a time.
bool ReadPart(std::string_view dos_path, std::uint64_t offset, std::uint64_t length,
              const std::function<void(std::string_view)>& visit) {
  // Opened in the folder the lookup keeps open: a pass over many files of one folder walks
  // no path again for each.
  const HostFile file = FindHostFile(dos_path);
  const int fd = openat(file.folder_fd(), file.name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RaiseErrno();
    return false;
  }
  const bool whole = length == kToTheEnd;
  char buffer[1 << 16];
  while (length > 0) {
    const ssize_t n = whole ? read(fd, buffer, sizeof buffer)
                            : pread(fd, buffer, std::min<std::uint64_t>(length, sizeof buffer),
                                    static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && whole) break;
    if (n <= 0) {
      const int failure = errno;
      close(fd);
      RaiseError(n == 0 ? kInputPastEnd : ErrorFromErrno(failure));
      return false;
    }
    visit(std::string_view(buffer, static_cast<size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
    if (!whole) length -= static_cast<std::uint64_t>(n);
  }
  close(fd);
  return true;
}

}  // namespace

bool ReadBlocks(std::string_view dos_path, const std::function<void(std::string_view)>& visit) {
  return ReadPart(dos_path, 0, kToTheEnd, visit);
}

bool ReadBlocks(std::string_view dos_path, std::uint64_t offset, std::uint64_t length,
                const std::function<void(std::string_view)>& visit) {
  // The length of a part never stands for the rest of the file.
  return ReadPart(dos_path, offset, std::min(length, kToTheEnd - 1), visit);
}

std::string ReadWholeFile(std::string_view dos_path) {
  std::string bytes;
  if (!ReadBlocks(dos_path, [&bytes](std::string_view block) { bytes.append(block); })) return "";
  return bytes;
}

std::string ReadFileStart(std::string_view dos_path, size_t limit, bool& whole) {
  whole = false;
  const HostFile file = FindHostFile(dos_path);
  const int fd = openat(file.folder_fd(), file.name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RaiseErrno();
    return "";
  }
  std::string bytes;
  char buffer[1 << 14];
  while (bytes.size() < limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failure = errno;
      close(fd);
      RaiseError(ErrorFromErrno(failure));
      return "";
    }
    if (n == 0) {
      whole = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

void WriteNewFile(std::string_view dos_path, std::string_view bytes) {
  const std::string host = HostPath(dos_path);
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    RaiseErrno();
    return;
  }
  if (!WriteAll(fd, bytes)) {
    const int failure = errno;
    close(fd);
    unlink(host.c_str());
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  if (close(fd) != 0) {
    const int failure = errno;
    unlink(host.c_str());
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  NoteNameAdded(host);
}

void ReplaceFile(std::string_view from_dos_path, std::string_view to_dos_path) {
  const std::string from = HostPath(from_dos_path);
  const std::string to = HostPath(to_dos_path);
  if (rename(from.c_str(), to.c_str()) != 0) {
    RaiseErrno();
    return;
  }
  NoteNameRemoved(from);
  NoteNameAdded(to);
}

void SyncFile(std::string_view dos_path) { Sync(dos_path, O_RDONLY, fdatasync); }

void SyncFolder(std::string_view dos_path) { Sync(dos_path, O_RDONLY | O_DIRECTORY, fsync); }

void SyncFileSystem(std::string_view dos_path) { Sync(dos_path, O_RDONLY, syncfs); }

}  // namespace platform
