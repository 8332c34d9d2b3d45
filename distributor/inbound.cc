// The inbound folder as a queue that a transport fills while the distributor works: a run
// takes the files that are there, whole, when it begins, and leaves everything else alone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "distributor/state.h"
#include "msgbase/base_names.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/run_error.h"
#include "platform/text_file.h"
#include "platform/text_ops.h"
#include "tools/archiver_lines.h"

namespace distributor {

namespace {

// A file modified this recently may still be written by the transport.
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;
// What a run waits, at most, for such files to settle, all together.
constexpr std::int64_t kMostWaitNanoseconds = 5'000'000'000;

std::string HostInbound(const DistributorState& state) {
  return platform::HostPath(InboundFolder(state));
}

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// The run's own scratch names in INBOUND, whatever stands there.
bool IsScratchName(const std::string& upper) {
  return upper == kCaptureName || upper == kListName || upper == kUnpackName ||
         upper == msgbase::kQwkHoldingFolder;
}

// A name a transport gives a file while it copies it, before it renames it in.
bool IsTransportName(const std::string& name) {
  const std::string upper = platform::Upper(name);
  return name.starts_with('.') || upper.ends_with(".TMP") || upper.ends_with(".PART");
}

// What an entry that is no plain file is, as the lines name it.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no plain file";
}

bool Settled(const InboundFile& file, std::int64_t now) {
  const std::int64_t age = now - file.modified;
  return age >= kSettleNanoseconds || age <= -kSettleNanoseconds;
}

// The names of a folder's entries, sorted.
std::vector<std::string> EntriesOf(int folder_fd) {
  std::vector<std::string> names;
  const int fd = dup(folder_fd);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    platform::RaiseError(platform::ErrorFromErrno(errno));
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string InboundFolder(const DistributorState& state) {
  return msgbase::RootPath(state.root, msgbase::kInboundFolder);
}

std::string InboundPath(const DistributorState& state, const std::string& name) {
  return msgbase::InFolder(InboundFolder(state), name);
}

void ClearScratchName(const std::string& dos_path, bool keep_folder,
                      platform::OnFailure on_failure) {
  struct stat st;
  if (lstat(platform::HostPath(dos_path).c_str(), &st) != 0) return;
  if (keep_folder && S_ISDIR(st.st_mode)) return;
  platform::RemoveTree(dos_path, on_failure);
}

bool PlainFileAt(const std::string& dos_path) {
  struct stat st;
  return lstat(platform::HostPath(dos_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveScratch(const DistributorState& state, platform::OnFailure on_failure) {
  for (const char* name : {kCaptureName, kListName, kUnpackName}) {
    ClearScratchName(InboundPath(state, name), false, on_failure);
  }
}

std::string UnpackFolder(const DistributorState& state) {
  return InboundFolder(state) + "\\" + kUnpackName;
}

std::vector<InboundFile> ListInbound(DistributorState& state) {
  const std::string host = HostInbound(state);
  const platform::ScopedErrorPlace place(InboundFolder(state));
  const int folder = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    if (errno != ENOENT) platform::RaiseError(platform::ErrorFromErrno(errno));
    return {};
  }
  std::vector<InboundFile> files;
  std::vector<InboundFile> fresh;
  std::vector<std::string> waiting;
  for (const std::string& name : EntriesOf(folder)) {
    if (IsScratchName(platform::Upper(name))) continue;
    // A host name holding a backslash stays where it is: a path made of it would name
    // some other file, perhaps outside the base.
    if (name.find('\\') != std::string::npos) {
      state.left.push_back(
          {name, "left alone: its name holds a backslash, which no DOS name does"});
      continue;
    }
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
    if (!S_ISREG(st.st_mode)) {
      state.left.push_back({name, "left alone: " + KindOf(st.st_mode) + ", not a mail bag"});
      continue;
    }
    if (IsTransportName(name)) {
      waiting.push_back(name);
      continue;
    }
    // Opened as the archiver will open it: what cannot be read stays, and says why.
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ENOENT) {
        state.left.push_back({name, std::string("cannot be read: ") + std::strerror(errno)});
        state.unreadable = true;
      }
      continue;
    }
    const bool read = fstat(fd, &st) == 0;
    close(fd);
    if (!read || !S_ISREG(st.st_mode)) continue;
    InboundFile file{name, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim)};
    (Settled(file, Now()) ? files : fresh).push_back(std::move(file));
  }
  // Files still being written are waited for together, for as long as the run allows,
  // but not for one that could not settle in that time (dated ahead).
  const std::int64_t deadline = Now() + kMostWaitNanoseconds;
  while (!fresh.empty()) {
    const std::int64_t now = Now();
    std::int64_t until = 0;
    for (const InboundFile& file : fresh) {
      const std::int64_t settles = file.modified + kSettleNanoseconds;
      if (settles <= deadline) until = std::max(until, settles);
    }
    if (until == 0 || until <= now) break;
    const std::int64_t wait = until - now;
    const timespec pause{static_cast<time_t>(wait / 1'000'000'000), wait % 1'000'000'000};
    nanosleep(&pause, nullptr);
    std::vector<InboundFile> still;
    for (InboundFile& file : fresh) {
      struct stat st;
      if (fstatat(folder, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode)) {
        continue;  // gone or replaced: the next run sees what is there
      }
      file = {file.name, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim)};
      (Settled(file, Now()) ? files : still).push_back(std::move(file));
    }
    fresh = std::move(still);
  }
  close(folder);
  for (const InboundFile& file : fresh) waiting.push_back(file.name);
  state.waiting = static_cast<int>(waiting.size());
  for (const std::string& name : waiting) {
    state.left.push_back({name, "waiting: still being written"});
  }
  std::sort(files.begin(), files.end(),
            [](const InboundFile& a, const InboundFile& b) { return a.name < b.name; });
  std::sort(state.left.begin(), state.left.end(),
            [](const KeptFile& a, const KeptFile& b) { return a.name < b.name; });
  return files;
}

std::string ListedText(const DistributorState& state, const InboundFile& file) {
  return tools::EscapedPath(InboundPath(state, file.name));
}

void WriteArchiveList(const DistributorState& state, const std::string& list_path) {
  ClearScratchName(list_path, false);
  platform::TextChannel list;
  list.OpenNew(list_path, platform::TextChannel::Sync::kUnsynced);
  for (const InboundFile& file : state.listed) {
    list.WriteLine(tools::ListLine(file.device, file.inode, InboundPath(state, file.name)));
  }
  list.Close();
}

bool SameFile(const struct stat& st, const InboundFile& file) {
  return st.st_dev == file.device && st.st_ino == file.inode && st.st_size == file.size &&
         Nanoseconds(st.st_mtim) == file.modified;
}

bool Unchanged(const DistributorState& state, const InboundFile& file) {
  struct stat st;
  return lstat((HostInbound(state) + "/" + file.name).c_str(), &st) == 0 && SameFile(st, file);
}

void DeleteFiles(const std::vector<std::string>& dos_paths) {
  for (const std::string& path : dos_paths) platform::DeleteFile(path);
}

}  // namespace distributor
