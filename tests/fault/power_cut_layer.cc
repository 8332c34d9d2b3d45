// A power cut for the programs under test, preloaded (LD_PRELOAD) into every process of a
// run: it notes what of the files under the base would be on the disk if the power failed
// now, and can cut the power at a chosen point.
//
// The disk it models is a journalling file system that orders its metadata but delays the
// data (XFS, or ext4 mounted with noauto_da_alloc):
// - Every change of names and sizes is durable at once and in order: creating a file (it
//   is empty), truncating it, renaming, linking, unlinking, making and removing folders.
// - A file's data is durable only once synced: fsync or fdatasync of that file, or syncfs
//   or sync of the file system. Data written after the last sync is lost: the file holds
//   what it held at that sync, and a file never synced since it was created or truncated
//   is empty. sync_file_range makes nothing durable (it syncs no size).
// - Files that were there before the run, and not opened for writing by it, lie on the
//   disk as they are.
// With ROVIK_POWERCUT_FUSE=1 the base lies on a FUSE file system (statfs and fstatfs say
// so) whose syncfs and sync reach no disk: only fsync and fdatasync make anything durable.
// With ROVIK_POWERCUT_NAMES=1 the names are delayed too, as on a file system that orders
// nothing: a folder's entries are durable only once it is synced (fsync of the folder) or
// the file system is (syncfs, sync). At a cut each folder's entries revert to what they were
// at that sync: a name created since (open, link, mkdir, rename) vanishes, one unlinked or
// renamed away since comes back with its inode's durable bytes. Truncating (ftruncate, or
// O_TRUNC) stays durable at once.
// Writes themselves change nothing durable, so they are not watched: a cut between two
// writes leaves what a cut before the next call below leaves. Files opened through stdio
// are not watched either (the programs write the base through the calls below only).
//
// ROVIK_POWERCUT_DIR names a folder of the layer's own: per inode ("dev.ino") the bytes
// that are durable, COUNT (the points passed so far), POINTS (one line per point: number,
// call, path), after a cut CUT (the point where it came) and, with names delayed, NAMES/:
// one file per name changed since its folder's last sync (its folder, the name, and what
// it was then: "none", "dir", "other", or "file", the entry of the inode's durable bytes and
// its modification time; the entry of an inode whose last link went moves to "gone.N").
// ROVIK_POWERCUT_BASE is the
// base's absolute path; only calls on files under it count. With ROVIK_POWERCUT_AT=N the
// power fails just before the N-th point (any call below, on a file under the base): the
// layer kills the process group of the run by SIGKILL (the first program leads its own
// group and hands its number down in ROVIK_POWERCUT_GROUP) and the call is never made. The test
// then puts back the durable bytes of every file (power_cut.h) and runs the programs again.
//
// The layer's own file work goes straight to the kernel (syscall), so it neither counts
// itself nor passes through a sanitizer's interceptors.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr long kFuseMagic = 0x65735546;

struct Settings {
  std::string dir;   // the layer's folder, empty when the layer is off
  std::string base;  // the base, with a trailing '/'
  long cut_at = 0;
  long group = 0;
  bool names = false;  // names are lost at a cut unless their folder was synced
  bool fuse = false;   // the base lies on FUSE: syncfs and sync make nothing durable
};

const Settings& Config() {
  static const Settings settings = [] {
    Settings s;
    const char* dir = std::getenv("ROVIK_POWERCUT_DIR");
    const char* base = std::getenv("ROVIK_POWERCUT_BASE");
    if (dir == nullptr || base == nullptr || *dir == '\0' || *base == '\0') return s;
    s.dir = dir;
    s.base = base;
    if (!s.base.ends_with('/')) s.base += '/';
    if (const char* at = std::getenv("ROVIK_POWERCUT_AT")) s.cut_at = std::atol(at);
    if (const char* group = std::getenv("ROVIK_POWERCUT_GROUP")) s.group = std::atol(group);
    const char* names = std::getenv("ROVIK_POWERCUT_NAMES");
    s.names = names != nullptr && std::strcmp(names, "1") == 0;
    const char* fuse = std::getenv("ROVIK_POWERCUT_FUSE");
    s.fuse = fuse != nullptr && std::strcmp(fuse, "1") == 0;
    return s;
  }();
  return settings;
}

// The first program of a run leads its process group (the test makes it so): the group's
// number goes to every program it starts.
__attribute__((constructor)) void NoteGroup() {
  if (std::getenv("ROVIK_POWERCUT_DIR") == nullptr ||
      std::getenv("ROVIK_POWERCUT_GROUP") != nullptr || getpid() != getpgrp()) {
    return;
  }
  setenv("ROVIK_POWERCUT_GROUP", std::to_string(getpid()).c_str(), 1);
}

// The kernel's calls, unwatched.
int RawOpen(const char* path, int flags, mode_t mode = 0) {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode));
}
void RawClose(int fd) { syscall(SYS_close, fd); }
bool RawWriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const long n = syscall(SYS_write, fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
bool RawStat(int dirfd, const char* path, struct stat* st, int flags) {
  return syscall(SYS_newfstatat, dirfd, path, st, flags) == 0;
}

// The bytes left to read of a descriptor.
void ReadAll(int in, std::string* bytes) {
  bytes->clear();
  char buffer[1 << 16];
  for (;;) {
    const long n = syscall(SYS_read, in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

// The bytes of a file by its path: false when it cannot be read.
bool ReadPath(const std::string& path, std::string* bytes) {
  const int in = RawOpen(path.c_str(), O_RDONLY);
  if (in < 0) return false;
  ReadAll(in, bytes);
  RawClose(in);
  return true;
}

// The bytes of an open file, read through a descriptor of its own (the program's may be
// write-only): false when it cannot be read.
bool ReadOpenFile(int fd, std::string* bytes) {
  return ReadPath("/proc/self/fd/" + std::to_string(fd), bytes);
}

// A file of the layer's folder written whole in one step, so that a process killed on the
// way leaves none of it: false when the name was taken and `over` is not set.
bool PutWhole(const std::string& path, const std::string& bytes, bool over) {
  const std::string scratch = path + "." + std::to_string(getpid()) + ".new";
  const int fd = RawOpen(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  RawWriteAll(fd, bytes);
  RawClose(fd);
  if (over) return syscall(SYS_renameat, AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str()) == 0;
  const bool put = syscall(SYS_linkat, AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), 0) == 0;
  syscall(SYS_unlinkat, AT_FDCWD, scratch.c_str(), 0);
  return put;
}

std::string EntryKey(const struct stat& st) {
  return std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
}

std::string EntryPath(const struct stat& st) { return Config().dir + "/" + EntryKey(st); }

bool HasEntry(const struct stat& st) {
  struct stat ignored;
  return RawStat(AT_FDCWD, EntryPath(st).c_str(), &ignored, 0);
}

// The durable bytes of the inode are now these.
void SetEntry(const struct stat& st, const std::string& bytes) {
  PutWhole(EntryPath(st), bytes, true);
}

void DropEntry(const struct stat& st) { syscall(SYS_unlinkat, AT_FDCWD, EntryPath(st).c_str(), 0); }

// The folder a descriptor names, or the current one for AT_FDCWD; empty when unknown.
std::string FolderOf(int dirfd) {
  char buffer[4096];
  if (dirfd == AT_FDCWD) {
    return syscall(SYS_getcwd, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
  }
  const std::string self = "/proc/self/fd/" + std::to_string(dirfd);
  const long n = syscall(SYS_readlinkat, AT_FDCWD, self.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The absolute path as written (not resolved): enough to tell the base's files.
std::string Absolute(int dirfd, const char* path) {
  if (path == nullptr) return "";
  if (path[0] == '/') return path;
  return FolderOf(dirfd) + "/" + path;
}

bool UnderBase(const std::string& path) {
  const Settings& s = Config();
  return !s.dir.empty() && (path + "/").starts_with(s.base);
}

bool FdUnderBase(int fd) { return UnderBase(FolderOf(fd)); }

// Names, when they are lost unless their folder was synced.

// The folder that holds the name (resolved, as FolderOf gives it) and the name itself;
// false when there is no such folder.
bool SplitName(int dirfd, const char* path, std::string* folder, std::string* name) {
  if (path == nullptr) return false;
  std::string whole = path;
  while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  const size_t slash = whole.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : whole.substr(0, slash);
  *name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") return false;
  const int fd = static_cast<int>(
      syscall(SYS_openat, dirfd, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return false;
  *folder = FolderOf(fd);
  RawClose(fd);
  return !folder->empty();
}

std::string NamesFolder() { return Config().dir + "/NAMES"; }

std::string RecordPath(const std::string& folder, const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : folder + "/" + name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return NamesFolder() + "/" + hex;
}

// A changed name's record: its folder, the name, and what it was at the folder's last sync.
struct Record {
  std::string path;
  std::string folder;
  std::string name;
  std::string was;
};

// The name of every entry of the folder but "." and "..".
template <typename Visit>
void EachEntry(const std::string& folder, const Visit& visit) {
  const int fd = RawOpen(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    RawClose(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
  closedir(dir);
}

// Every record of a name changed since its folder's last sync.
template <typename Visit>
void EachRecord(const Visit& visit) {
  EachEntry(NamesFolder(), [&visit](const std::string& name) {
    if (name.size() != 16) return;  // a record being written
    Record record;
    record.path = NamesFolder() + "/" + name;
    std::string bytes;
    if (!ReadPath(record.path, &bytes)) return;
    const size_t first = bytes.find('\n');
    const size_t second = bytes.find('\n', first + 1);
    const size_t third = bytes.find('\n', second + 1);
    if (third == std::string::npos) return;
    record.folder = bytes.substr(0, first);
    record.name = bytes.substr(first + 1, second - first - 1);
    record.was = bytes.substr(second + 1, third - second - 1);
    visit(record);
  });
}

void PutRecord(const Record& record, bool over) {
  PutWhole(record.path, record.folder + "\n" + record.name + "\n" + record.was + "\n", over);
}

// Before a call changes the name: what it is now is what it was at its folder's last sync,
// unless a change since then noted it already.
void NoteName(int dirfd, const char* path) {
  if (!Config().names) return;
  Record record;
  if (!SplitName(dirfd, path, &record.folder, &record.name)) return;
  const std::string full = record.folder + "/" + record.name;
  if (!UnderBase(full)) return;
  record.path = RecordPath(record.folder, record.name);
  struct stat st;
  if (RawStat(AT_FDCWD, record.path.c_str(), &st, 0)) return;
  record.was = "none";
  if (RawStat(AT_FDCWD, full.c_str(), &st, AT_SYMLINK_NOFOLLOW)) {
    if (S_ISDIR(st.st_mode)) {
      record.was = "dir";
    } else if (S_ISREG(st.st_mode)) {
      std::string bytes;
      if (!HasEntry(st) && ReadPath(full, &bytes)) SetEntry(st, bytes);  // there before
      // The change time too: a file that comes back is the one that was there.
      record.was = "file " + EntryKey(st) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
                   std::to_string(st.st_mtim.tv_nsec);
    } else {
      record.was = "other";
    }
  }
  syscall(SYS_mkdirat, AT_FDCWD, NamesFolder().c_str(), 0700);
  PutRecord(record, false);
}

// The inode's last link went: its durable bytes stay for the names that may come back to
// it, under a key no later inode of the same number takes.
void EntryGone(const struct stat& st) {
  if (!Config().names) {
    DropEntry(st);
    return;
  }
  static int gone = 0;
  const std::string key = EntryKey(st);
  std::string kept;
  const std::string was = "file " + key + " ";
  EachRecord([&](const Record& record) {
    if (!record.was.starts_with(was)) return;
    if (kept.empty()) {
      kept = "gone." + std::to_string(getpid()) + "." + std::to_string(++gone);
      syscall(SYS_renameat, AT_FDCWD, EntryPath(st).c_str(), AT_FDCWD,
              (Config().dir + "/" + kept).c_str());
    }
    Record moved = record;
    moved.was = "file " + kept + " " + record.was.substr(was.size());
    PutRecord(moved, true);
  });
  if (kept.empty()) DropEntry(st);
}

// The folder's entries are durable now (all of them, for an empty folder: the file system).
void NamesSynced(const std::string& folder) {
  if (!Config().names) return;
  EachRecord([&folder](const Record& record) {
    if (folder.empty() || record.folder == folder) {
      syscall(SYS_unlinkat, AT_FDCWD, record.path.c_str(), 0);
    }
  });
}

// One point of the run: counted across all processes of the run; the power fails at the
// chosen one, before the call is made.
void Point(const char* call, const std::string& path) {
  const Settings& s = Config();
  const std::string count_path = s.dir + "/COUNT";
  const int fd = RawOpen(count_path.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return;
  syscall(SYS_flock, fd, LOCK_EX);
  char text[32] = {};
  syscall(SYS_pread64, fd, text, sizeof text - 1, 0);
  const long n = std::atol(text) + 1;
  const std::string now = std::to_string(n) + "\n";
  syscall(SYS_pwrite64, fd, now.data(), now.size(), 0);
  const std::string line = std::to_string(n) + " " + call + " " + path + "\n";
  const int points = RawOpen((s.dir + "/POINTS").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (points >= 0) {
    RawWriteAll(points, line);
    RawClose(points);
  }
  if (n == s.cut_at) {
    const int cut = RawOpen((s.dir + "/CUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (cut >= 0) {
      RawWriteAll(cut, line);
      RawClose(cut);
    }
    if (s.group > 0) syscall(SYS_kill, -s.group, SIGKILL);
    syscall(SYS_kill, getpid(), SIGKILL);
  }
  RawClose(fd);
}

// Every file under the folder (recursively) that has an entry gets its bytes as they are
// now: what syncfs makes durable.
void SnapshotTree(const std::string& folder) {
  EachEntry(folder, [&folder](const std::string& name) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (!RawStat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW)) return;
    if (S_ISDIR(st.st_mode)) {
      SnapshotTree(path);
    } else if (S_ISREG(st.st_mode) && HasEntry(st)) {
      std::string bytes;
      if (ReadPath(path, &bytes)) SetEntry(st, bytes);
    }
  });
}

// ... and the files this process holds open without a name under the base (anonymous
// files not yet linked).
void SnapshotOpenFiles() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    struct stat st;
    if (entry->d_name[0] == '.' || syscall(SYS_fstat, fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !HasEntry(st)) {
      continue;
    }
    std::string bytes;
    if (ReadOpenFile(fd, &bytes)) SetEntry(st, bytes);
  }
  closedir(dir);
}

void SnapshotAll() {
  std::string base = Config().base;
  base.pop_back();
  SnapshotTree(base);
  SnapshotOpenFiles();
}

// The threads of a program take their turns: each call below is noted whole, and its point
// counted, before another thread's begins.
class Turn {
 public:
  Turn() : lock_(Mutex()) {}

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  std::lock_guard<std::mutex> lock_;
};

bool Writes(int flags) {
  return (flags & (O_WRONLY | O_RDWR)) != 0 || (flags & (O_CREAT | O_TRUNC)) != 0 ||
         (flags & O_TMPFILE) == O_TMPFILE;
}

int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  const Turn turn;
  if (Config().dir.empty() || !Writes(flags)) {
    return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
  }
  const std::string absolute = Absolute(dirfd, path);
  if (!UnderBase(absolute)) return static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
  Point("open", absolute);
  if ((flags & O_CREAT) != 0) NoteName(dirfd, path);
  struct stat before;
  const bool existed = (flags & O_TMPFILE) != O_TMPFILE && RawStat(dirfd, path, &before, 0);
  const int fd = static_cast<int>(syscall(SYS_openat, dirfd, path, flags, mode));
  if (fd < 0) return fd;
  const int saved = errno;
  struct stat st;
  if (syscall(SYS_fstat, fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (!existed || (flags & O_TRUNC) != 0) {
      SetEntry(st, "");  // created or truncated: empty on the disk, at once
    } else if (!HasEntry(st)) {
      std::string bytes;
      if (ReadOpenFile(fd, &bytes)) SetEntry(st, bytes);  // there before: as it is
    }
  }
  errno = saved;
  return fd;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// The name about to go (unlinked, or renamed over): its inode's entry goes with its last
// link, so a new file that gets the inode number starts afresh.
struct Going {
  struct stat st {};
  bool last = false;
  Going(int dirfd, const char* path) {
    last =
        RawStat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode) && st.st_nlink == 1;
  }
  void Gone() const {
    if (last) EntryGone(st);
  }
};

int Rename(const char* call, int from_fd, const char* from, int to_fd, const char* to,
           unsigned flags) {
  const Turn turn;
  const std::string absolute = Absolute(from_fd, from);
  const bool watched = UnderBase(absolute) || UnderBase(Absolute(to_fd, to));
  if (!watched) return static_cast<int>(syscall(SYS_renameat2, from_fd, from, to_fd, to, flags));
  Point(call, absolute + " " + Absolute(to_fd, to));
  NoteName(from_fd, from);
  NoteName(to_fd, to);
  struct stat moving;
  const bool have = RawStat(from_fd, from, &moving, AT_SYMLINK_NOFOLLOW);
  const Going target(to_fd, to);
  const int result = static_cast<int>(syscall(SYS_renameat2, from_fd, from, to_fd, to, flags));
  if (result == 0 && !(have && moving.st_ino == target.st.st_ino)) target.Gone();
  return result;
}

int Unlink(const char* call, int dirfd, const char* path, int flags) {
  const Turn turn;
  const std::string absolute = Absolute(dirfd, path);
  if (!UnderBase(absolute)) return static_cast<int>(syscall(SYS_unlinkat, dirfd, path, flags));
  Point(call, absolute);
  NoteName(dirfd, path);
  const Going going(dirfd, path);
  const int result = static_cast<int>(syscall(SYS_unlinkat, dirfd, path, flags));
  if (result == 0) going.Gone();
  return result;
}

// A sync of the base is what the layer notes: the kernel's caches are not flushed to the
// real disk, which only slows the runs (a bad descriptor still fails).
int Modelled(int fd) {
  struct stat st;
  return static_cast<int>(syscall(SYS_fstat, fd, &st));
}

// fsync and fdatasync: the file's bytes are durable now, or a folder's names.
int SyncOne(const char* call, long number, int fd) {
  const Turn turn;
  if (!FdUnderBase(fd)) return static_cast<int>(syscall(number, fd));
  Point(call, FolderOf(fd));
  const int result = Modelled(fd);
  if (result != 0) return result;
  const int saved = errno;
  struct stat st;
  std::string bytes;
  if (syscall(SYS_fstat, fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    NamesSynced(FolderOf(fd));
  } else if (S_ISREG(st.st_mode) && ReadOpenFile(fd, &bytes)) {
    SetEntry(st, bytes);
  }
  errno = saved;
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int rename(const char* from, const char* to) {
  return Rename("rename", AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int from_fd, const char* from, int to_fd, const char* to) {
  return Rename("rename", from_fd, from, to_fd, to, 0);
}

int renameat2(int from_fd, const char* from, int to_fd, const char* to, unsigned flags) {
  return Rename("rename", from_fd, from, to_fd, to, flags);
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int linkat(int from_fd, const char* from, int to_fd, const char* to, int flags) {
  const Turn turn;
  const std::string target = Absolute(to_fd, to);
  if (UnderBase(target)) {
    Point("link", target);
    NoteName(to_fd, to);
  }
  return static_cast<int>(syscall(SYS_linkat, from_fd, from, to_fd, to, flags));
}

int unlink(const char* path) { return Unlink("unlink", AT_FDCWD, path, 0); }

int unlinkat(int dirfd, const char* path, int flags) {
  return Unlink((flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink", dirfd, path, flags);
}

int rmdir(const char* path) { return Unlink("rmdir", AT_FDCWD, path, AT_REMOVEDIR); }

int mkdir(const char* path, mode_t mode) { return mkdirat(AT_FDCWD, path, mode); }

int mkdirat(int dirfd, const char* path, mode_t mode) {
  const Turn turn;
  const std::string absolute = Absolute(dirfd, path);
  if (UnderBase(absolute)) {
    Point("mkdir", absolute);
    NoteName(dirfd, path);
  }
  return static_cast<int>(syscall(SYS_mkdirat, dirfd, path, mode));
}

int fsync(int fd) { return SyncOne("fsync", SYS_fsync, fd); }

int fdatasync(int fd) { return SyncOne("fdatasync", SYS_fdatasync, fd); }

int syncfs(int fd) {
  const Turn turn;
  if (!FdUnderBase(fd)) return static_cast<int>(syscall(SYS_syncfs, fd));
  Point("syncfs", FolderOf(fd));
  const int result = Modelled(fd);
  const int saved = errno;
  if (result == 0 && !Config().fuse) {
    SnapshotAll();
    NamesSynced("");
  }
  errno = saved;
  return result;
}

void sync() {
  const Turn turn;
  if (!Config().dir.empty()) Point("sync", Config().base);
  if (Config().dir.empty()) syscall(SYS_sync);
  if (!Config().dir.empty() && !Config().fuse) {
    SnapshotAll();
    NamesSynced("");
  }
}

// A size set is durable at once: the durable bytes are cut to it, or grow by zeros.
int ftruncate(int fd, off_t length) {
  const Turn turn;
  if (!FdUnderBase(fd)) return static_cast<int>(syscall(SYS_ftruncate, fd, length));
  Point("truncate", FolderOf(fd));
  struct stat st;
  std::string durable;
  const bool known =
      syscall(SYS_fstat, fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (HasEntry(st) ? ReadPath(EntryPath(st), &durable) : ReadOpenFile(fd, &durable));
  const int result = static_cast<int>(syscall(SYS_ftruncate, fd, length));
  const int saved = errno;
  if (result == 0 && known && length >= 0) {
    durable.resize(static_cast<size_t>(length), '\0');
    SetEntry(st, durable);
  }
  errno = saved;
  return result;
}

int ftruncate64(int fd, off64_t length) { return ftruncate(fd, length); }

int statfs(const char* path, struct statfs* st) {
  const int result = static_cast<int>(syscall(SYS_statfs, path, st));
  if (result == 0 && Config().fuse && UnderBase(Absolute(AT_FDCWD, path))) st->f_type = kFuseMagic;
  return result;
}

int fstatfs(int fd, struct statfs* st) {
  const int result = static_cast<int>(syscall(SYS_fstatfs, fd, st));
  if (result == 0 && Config().fuse && FdUnderBase(fd)) st->f_type = kFuseMagic;
  return result;
}

int statfs64(const char* path, struct statfs64* st) {
  return statfs(path, reinterpret_cast<struct statfs*>(st));
}

int fstatfs64(int fd, struct statfs64* st) {
  return fstatfs(fd, reinterpret_cast<struct statfs*>(st));
}

}  // extern "C"
