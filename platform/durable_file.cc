// Files that must last, on the host file system.
#include "platform/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// Reads errno at the moment of the call, so it fits only directly after the failing call; where a
// close or unlink comes between, the callers save errno first.
void RaiseErrno() { RaiseError(ErrorFromErrno(errno)); }

// A FUSE file system hands syncfs to a daemon that need not write anything.
constexpr long kFuseMagic = 0x65735546;

// Set by ChooseSyncing and read by WriteNewFile and SyncFileSystem, so a change affects the calls
// made after it.
Syncing syncing = Syncing::kFileSystem;

// The folder and every folder under it, each synced: 0, or -1 with errno set when one fails.
int SyncFolderTree(int fd) {
  if (fsync(fd) != 0) return -1;
  // closedir closes the descriptor it was given, so the listing runs on a duplicate and fd stays
  // open for openat and for the caller, who closes it.
  const int listing = dup(fd);
  DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
  if (dir == nullptr) {
    if (listing >= 0) close(listing);
    return -1;
  }
  bool ok = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // An entry of unknown type is let through, since it may be a folder; the openat below settles
    // it.
    if (name == "." || name == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) {
      continue;
    }
    // O_NOFOLLOW keeps the walk inside the tree: a symbolic link to a folder is not entered.
    const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      // The entry turned out to be no folder, or a link, so there is nothing below it to sync.
      if (errno == ENOTDIR || errno == ELOOP) continue;
      ok = false;
      break;
    }
    ok = SyncFolderTree(sub) == 0;
    // close may overwrite errno, which must still hold the reason when the subfolder's sync
    // failed.
    const int failure = errno;
    close(sub);
    errno = failure;
    if (!ok) break;
  }
  const int failure = errno;
  closedir(dir);
  errno = failure;
  return ok ? 0 : -1;
}

// Opens for syncing: a folder can only be opened for reading.
void Sync(std::string_view dos_path, int flags, int (*sync)(int)) {
  const ScopedErrorPlace place(dos_path);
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

// The `length` bytes from `offset` on of the open file, handed to visit a block at a time;
// with `up_to_end` the bytes from the file's start, `length` of them at most, a shorter file
// read whole. Leaves the descriptor open.
bool ReadPartOf(int fd, std::uint64_t offset, std::uint64_t length,
                const std::function<void(std::string_view)>& visit, bool up_to_end) {
  char buffer[1 << 16];
  while (length > 0) {
    // Compared in 64 bits, so a huge length is not cut short first. With full reads, 100000 bytes
    // come as 65536 and then 34464.
    const std::size_t most = std::min<std::uint64_t>(length, sizeof buffer);
    // read moves on from the descriptor's own position and ignores offset, so it needs a freshly
    // opened file. pread leaves that position alone, which lets PartReader ask for parts in any
    // order on one descriptor.
    const ssize_t n =
        up_to_end ? read(fd, buffer, most) : pread(fd, buffer, most, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && up_to_end) break;
    if (n <= 0) {
      // Blocks before the failure have already gone to visit, so a false result can follow partial
      // data.
      RaiseError(n == 0 ? kInputPastEnd : ErrorFromErrno(errno));
      return false;
    }
    // The view points into the local buffer, which the next read overwrites; visit must copy
    // whatever it wants to keep.
    visit(std::string_view(buffer, static_cast<size_t>(n)));
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

// Opened in the folder the lookup keeps open: a pass over many files of one folder walks no
// path again for each. -1, the error raised, when it is no plain file that can be read.
int OpenToRead(std::string_view dos_path) {
  const int fd = OpenPlainFile(FindHostFile(dos_path), O_RDONLY);
  if (fd < 0) RaiseErrno();
  return fd;
}

bool ReadPart(std::string_view dos_path, std::uint64_t offset, std::uint64_t length,
              const std::function<void(std::string_view)>& visit, bool up_to_end) {
  const ScopedErrorPlace place(dos_path);
  const int fd = OpenToRead(dos_path);
  if (fd < 0) return false;
  const bool read = ReadPartOf(fd, offset, length, visit, up_to_end);
  close(fd);
  return read;
}

}  // namespace

bool ReadBlocks(std::string_view dos_path, const std::function<void(std::string_view)>& visit) {
  // The length is a count no file reaches, so the loop ends at the read that returns nothing.
  return ReadPart(dos_path, 0, kToTheEnd, visit, true);
}

bool ReadFirstBlocks(std::string_view dos_path, std::uint64_t length,
                     const std::function<void(std::string_view)>& visit) {
  return ReadPart(dos_path, 0, length, visit, true);
}

bool ReadBlocks(std::string_view dos_path, std::uint64_t offset, std::uint64_t length,
                const std::function<void(std::string_view)>& visit) {
  return ReadPart(dos_path, offset, length, visit, false);
}

// Opens nothing yet; the path is copied, so the caller's text need not outlive the constructor.
PartReader::PartReader(std::string_view dos_path) : path_(dos_path) {}

PartReader::~PartReader() {
  if (fd_ >= 0) close(fd_);
}

bool PartReader::Read(std::uint64_t offset, std::uint64_t length,
                      const std::function<void(std::string_view)>& visit) {
  const ScopedErrorPlace place(path_);
  // A failed open leaves fd_ at -1, which makes the next call try again. A failed read keeps the
  // descriptor open.
  if (fd_ < 0) fd_ = OpenToRead(path_);
  if (fd_ < 0) return false;
  return ReadPartOf(fd_, offset, length, visit, false);
}

std::string ReadWholeFile(std::string_view dos_path) {
  std::string bytes;
  // Bytes gathered before a failure are dropped. An empty file gives the same empty result, so
  // only the raised error tells the two apart.
  if (!ReadBlocks(dos_path, [&bytes](std::string_view block) { bytes.append(block); })) return "";
  return bytes;
}

std::string ReadFileStart(std::string_view dos_path, size_t limit, bool& whole) {
  whole = false;
  const int fd = OpenPlainFile(FindHostFile(dos_path), O_RDONLY);
  if (fd < 0) {
    RaiseErrno();
    return "";
  }
  std::string bytes;
  char buffer[1 << 14];
  // The limit is checked between reads, and each asks for a full buffer: with a limit of 20000,
  // two full reads return 32768 bytes. A limit of 0 reads nothing.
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
  const ScopedErrorPlace place(dos_path);
  const std::string host = HostPath(dos_path);
  // O_EXCL makes the open fail on an existing name, so the unlinks below can only follow a file
  // created here.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    RaiseErrno();
    return;
  }
  // The sync runs only after a complete write and only with kEachFile; errno then belongs to
  // whichever of the two failed.
  if (!WriteAll(fd, bytes) || (syncing == Syncing::kEachFile && fdatasync(fd) != 0)) {
    const int failure = errno;
    close(fd);
    unlink(host.c_str());
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  // Some file systems report a failed write only at close, so this too counts as a failure and
  // removes the file.
  if (close(fd) != 0) {
    const int failure = errno;
    unlink(host.c_str());
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  // Noted only once the file is there to stay; the failure paths leave the kept names untouched.
  NoteNameAdded(host);
}

void ReplaceFile(std::string_view from_dos_path, std::string_view to_dos_path) {
  const ScopedErrorPlace place(from_dos_path);
  const std::string from = HostPath(from_dos_path);
  const std::string to = HostPath(to_dos_path);
  if (rename(from.c_str(), to.c_str()) != 0) {
    RaiseErrno();
    return;
  }
  // Both notes wait for the rename to succeed, so a failed one changes nothing in the lookup.
  NoteNameRemoved(from);
  NoteNameAdded(to);
}

void SyncFile(std::string_view dos_path) { Sync(dos_path, O_RDONLY, fdatasync); }

void SyncFolder(std::string_view dos_path) { Sync(dos_path, O_RDONLY | O_DIRECTORY, fsync); }

void SyncFileSystem(std::string_view dos_path) {
  if (syncing == Syncing::kFileSystem) {
    // syncfs takes any descriptor on the file system, so a file or a folder will do as the path.
    Sync(dos_path, O_RDONLY, syncfs);
    return;
  }
  struct stat st;
  const bool folder = stat(HostPath(dos_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The tree walk needs a folder to start from, so a path that is not one is replaced by its
  // parent: "C:\A\B.MSG" syncs "C:\A" and the folders under it.
  Sync(folder ? std::string(dos_path) : DosFolderOf(std::string(dos_path)), O_RDONLY | O_DIRECTORY,
       SyncFolderTree);
}

Syncing ChooseSyncing(std::string_view dos_path) {
  struct statfs st;
  // When statfs fails, as for a path that does not exist, the choice falls to kFileSystem, even if
  // kEachFile was set before.
  syncing = statfs(HostPath(dos_path).c_str(), &st) == 0 && st.f_type == kFuseMagic
                ? Syncing::kEachFile
                : Syncing::kFileSystem;
  return syncing;
}

Syncing CurrentSyncing() { return syncing; }

}  // namespace platform
