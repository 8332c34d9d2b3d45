// Files that must last, on the host file system.
#include "platform/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

bool ReadBlocks(std::string_view dos_path, const std::function<void(std::string_view)>& visit) {
  // Opened in the folder the lookup keeps open: a pass over many files of one folder walks
  // no path again for each.
  const HostFile file = FindHostFile(dos_path);
  const int fd = openat(file.folder_fd(), file.name().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RaiseErrno();
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failure = errno;
      close(fd);
      RaiseError(ErrorFromErrno(failure));
      return false;
    }
    if (n == 0) break;
    visit(std::string_view(buffer, static_cast<size_t>(n)));
  }
  close(fd);
  return true;
}

std::string ReadWholeFile(std::string_view dos_path) {
  std::string bytes;
  if (!ReadBlocks(dos_path, [&bytes](std::string_view block) { bytes.append(block); })) return "";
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
