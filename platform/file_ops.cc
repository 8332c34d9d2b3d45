// File services by DOS path, on the host file system.
#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace platform {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsRegularFile(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> RegularFilesOf(const std::string& host_folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(host_folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (IsRegularFile(Join(host_folder, name))) names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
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
  const std::string host = HostPath(dos_path);
  if (unlink(host.c_str()) != 0) {
    RaiseError(ErrorFromErrno(errno));
    return;
  }
  NoteNameRemoved(host);
}

void DeleteMatching(std::string_view dos_pattern) {
  const std::string folder = HostPath(DosFolderOf(dos_pattern));
  const std::string pattern = DosBaseNameOf(dos_pattern);
  bool matched = false;
  for (const std::string& name : RegularFilesOf(folder)) {
    if (!MatchesWildcard(pattern, name)) continue;
    matched = true;
    if (unlink(Join(folder, name).c_str()) != 0 && errno != ENOENT) {
      RaiseError(ErrorFromErrno(errno));
      return;
    }
    NoteNameRemoved(Join(folder, name));
  }
  if (!matched) RaiseError(kFileNotFound);
}

void RenameFile(std::string_view from_dos_path, std::string_view to_dos_path) {
  const std::string from = HostPath(from_dos_path);
  const std::string to = HostPath(to_dos_path);
  if (!IsRegularFile(from)) {
    RaiseError(kFileNotFound);
    return;
  }
  // DOS never renames over a file that is there: the name is taken.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    NoteNameRemoved(from);
    NoteNameAdded(to);
    return;
  }
  if (errno == EINVAL || errno == ENOSYS) {  // a file system without the flag
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
      RaiseError(kFileAlreadyExists);
      return;
    }
    if (rename(from.c_str(), to.c_str()) == 0) {
      NoteNameRemoved(from);
      NoteNameAdded(to);
      return;
    }
  }
  RaiseError(ErrorFromErrno(errno));
}

void ChangeDirectory(std::string_view dos_path) {
  const std::string host = HostPath(dos_path);
  if (!IsFolder(host)) {
    RaiseError(kPathNotFound);
    return;
  }
  if (chdir(host.c_str()) != 0) RaiseError(ErrorFromErrno(errno));
  ForgetFolderNames();  // relative names now start elsewhere
}

void MakeDirectory(std::string_view dos_path) {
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
  if (!IsFolder(host)) RaiseError(kPathFileAccess);  // a file holds the name
}

bool FileExists(std::string_view dos_path) { return IsRegularFile(HostPath(dos_path)); }

bool FolderExists(std::string_view dos_path) { return IsFolder(HostPath(dos_path)); }

std::int64_t FileSize(std::string_view dos_path) {
  struct stat st;
  if (stat(HostPath(dos_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::vector<std::string> FilesIn(std::string_view dos_folder) {
  return RegularFilesOf(HostPath(dos_folder));
}

}  // namespace platform
