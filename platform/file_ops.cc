// File services by DOS path, on the host file system.
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace platform {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Links count as what they point to, as for a path.
bool IsRegularAt(int folder_fd, const std::string& name) {
  struct stat st;
  return fstatat(folder_fd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool IsFolderAt(int folder_fd, const std::string& name) {
  struct stat st;
  return fstatat(folder_fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Removes the name from the open folder, and when it is a folder (never through a link),
// everything in it first; each name goes as the pass reaches it, so nothing grows with the
// folder. The first errno, 0 when all went.
int RemoveAt(int folder_fd, const char* name) {
  if (unlinkat(folder_fd, name, 0) == 0) return 0;
  const int unlinked = errno;
  if (unlinked != EISDIR && unlinked != EPERM) return unlinked;
  const int fd = openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? unlinked : errno;
  DIR* entries = fdopendir(fd);
  if (entries == nullptr) {
    const int failure = errno;
    close(fd);
    return failure;
  }
  int failure = 0;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    const int removal = RemoveAt(fd, entry->d_name);
    if (failure == 0) failure = removal;
  }
  closedir(entries);
  if (failure != 0) return failure;
  return unlinkat(folder_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// A folder entry that is a regular file: the directory's type where it gives one.
bool IsRegularEntry(const HostFolder& folder, const char* name, unsigned char type) {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  return IsRegularAt(folder.fd(), name);
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void DeleteFile(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  const HostFile file = FindHostFile(dos_path);
  if (unlinkat(file.folder_fd(), file.name().c_str(), 0) != 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  file.NoteRemoved();
}

void DeleteMatching(std::string_view dos_pattern) {
  const ScopedErrorPlace place(dos_pattern);
  const HostFolder folder = FindHostFolder(DosFolderOf(dos_pattern));
  const std::string pattern = DosBaseNameOf(dos_pattern);
  bool matched = false;
  int failure = 0;
  // Each name goes as the pass reaches it, so nothing grows with the folder; a name the
  // pass has handed over is not handed over again when it is removed.
  folder.ForEachEntry([&](const char* name, unsigned char type) {
    if (failure != 0 || !MatchesWildcard(pattern, name) || !IsRegularEntry(folder, name, type)) {
      return;
    }
    matched = true;
    if (unlinkat(folder.fd(), name, 0) != 0) {
      if (errno != ENOENT) failure = errno;
      return;
    }
    NoteNameRemoved(folder.path().empty() ? name : folder.path() + "/" + name);
  });
  if (failure != 0) {
    RaiseError(ErrorFromErrno(failure));
    return;
  }
  if (!matched) RaiseError(kFileNotFound);
}

// One system call: the name is not looked at first. Whatever is there is renamed, as DOS
// renames files and folders alike; a missing name is error 53, a name taken is error 58.
void RenameFile(std::string_view from_dos_path, std::string_view to_dos_path) {
  const ScopedErrorPlace place(from_dos_path);
  const HostFile from = FindHostFile(from_dos_path);
  const HostFile to = FindHostFile(to_dos_path);
  const char* from_name = from.name().c_str();
  const char* to_name = to.name().c_str();
  // DOS never renames over a file that is there: the name is taken.
  if (renameat2(from.folder_fd(), from_name, to.folder_fd(), to_name, RENAME_NOREPLACE) == 0) {
    from.NoteRemoved();
    to.NoteAdded();
    return;
  }
  if (errno == EINVAL || errno == ENOSYS) {  // a file system without the flag
    struct stat st;
    if (fstatat(to.folder_fd(), to_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      RaiseError(kFileAlreadyExists);
      return;
    }
    if (renameat(from.folder_fd(), from_name, to.folder_fd(), to_name) == 0) {
      from.NoteRemoved();
      to.NoteAdded();
      return;
    }
  }
  RaiseError(ErrorFromErrno(errno));
}

void ChangeDirectory(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  const HostFile folder = FindHostFile(dos_path);
  if (!IsFolderAt(folder.folder_fd(), folder.name())) {
    RaiseError(kPathNotFound);
    return;
  }
  if (chdir(folder.path().c_str()) != 0) RaiseError(ErrorFromErrno(errno));
  ForgetFolderNames();  // relative names now start elsewhere
}

void MakeDirectory(std::string_view dos_path) {
  const ScopedErrorPlace place(dos_path);
  const std::string host = HostPath(dos_path);
  for (size_t at = host.find('/', 1);; at = host.find('/', at + 1)) {
    const std::string part = host.substr(0, at);
    if (mkdir(part.c_str(), 0777) != 0) {
      if (errno != EEXIST) {
        RaiseError(ErrorFromErrno(errno));
        return;
      }
    } else {
      NoteNameAdded(part);
    }
    if (at == std::string::npos) break;
  }
  if (!IsFolderAt(AT_FDCWD, host)) RaiseError(kPathFileAccess);  // a file holds the name
}

void RemoveFolderIfEmpty(std::string_view dos_path) {
  const HostFile folder = FindHostFile(dos_path);
  if (unlinkat(folder.folder_fd(), folder.name().c_str(), AT_REMOVEDIR) == 0) {
    folder.NoteRemoved();
    return;
  }
  if (errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST) return;
  RaiseError(ErrorFromErrno(errno));
}

void RemoveTree(std::string_view dos_path, OnFailure on_failure) {
  const HostFile tree = FindHostFile(dos_path);
  int failure = RemoveAt(tree.folder_fd(), tree.name().c_str());
  if (failure == 0 || failure == ENOENT) {
    tree.NoteRemoved();
    return;
  }
  ForgetFolderNames();  // some of the names kept for the tree are gone
  if (on_failure == OnFailure::kRaise) RaiseError(ErrorFromErrno(failure));
}

bool MakeScratchFolder(std::string_view dos_path) {
  const HostFile folder = FindHostFile(dos_path);
  struct stat st;
  if (fstatat(folder.folder_fd(), folder.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    if (unlinkat(folder.folder_fd(), folder.name().c_str(), 0) != 0) {
      RaiseError(ErrorFromErrno(errno));
      return false;
    }
    folder.NoteRemoved();
  }
  if (mkdirat(folder.folder_fd(), folder.name().c_str(), 0777) != 0) {
    RaiseError(ErrorFromErrno(errno));
    return false;
  }
  folder.NoteAdded();
  return true;
}

bool FileExists(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  return IsRegularAt(file.folder_fd(), file.name());
}

bool PlainFileExists(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  struct stat st;
  return fstatat(file.folder_fd(), file.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}

bool NameTaken(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  struct stat st;
  return fstatat(file.folder_fd(), file.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderExists(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  return IsFolderAt(file.folder_fd(), file.name());
}

bool NameExists(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  struct stat st;
  return fstatat(file.folder_fd(), file.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::int64_t FileSize(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  struct stat st;
  if (fstatat(file.folder_fd(), file.name().c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return -1;
  }
  return st.st_size;
}

std::string FileIdentity(std::string_view dos_path) {
  const HostFile file = FindHostFile(dos_path);
  struct stat st;
  if (fstatat(file.folder_fd(), file.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return "";
  }
  return std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
}

std::vector<std::string> FilesIn(std::string_view dos_folder) {
  const HostFolder folder = FindHostFolder(dos_folder);
  std::vector<std::string> names;
  if (!folder.exists()) {
    // No folder lists no file; a folder that is there but could not be opened is no empty
    // one: the caller would take what it holds for not there (a packet's CONTROL.DAT).
    const int fd = open(HostPath(dos_folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR) RaiseError(ErrorFromErrno(errno));
    if (fd < 0) return names;
    DIR* entries = fdopendir(fd);
    if (entries == nullptr) {
      const int failure = errno;
      close(fd);
      RaiseError(ErrorFromErrno(failure));
      return names;
    }
    while (const dirent* entry = readdir(entries)) {
      struct stat st;
      if (fstatat(dirfd(entries), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        names.emplace_back(entry->d_name);
      }
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
  }
  folder.ForEachEntry([&](const char* name, unsigned char type) {
    if (IsRegularEntry(folder, name, type)) names.emplace_back(name);
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
