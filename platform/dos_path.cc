// DOS path texts on the host file system: case-blind lookup per component through kept
// open folders, device names.
#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_ops.h"

namespace platform {

// One folder the lookup found: its descriptor, and the names in it that hold a small letter,
// by their upper-case form, each list sorted. A name without one needs no list: asked for
// as it is, it is what it names, unless a list shows that another case of it is there.
struct KeptFolder {
  enum class Names { kUnread, kKept, kCrowded };

  std::string key;  // the DOS folder as components joined by "/", "/" in front when absolute
  bool relative = false;
  dev_t cwd_device = 0;  // the current directory a relative key was found from
  ino_t cwd_inode = 0;
  std::string host;  // its host path; "" for the current directory
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  Names names = Names::kUnread;
  std::unordered_map<std::string, std::vector<std::string>> mixed;
  std::size_t mixed_count = 0;
  bool read_before = false;  // the directory's offset moved: rewind before the next pass
  bool passing = false;      // a pass is reading the directory
  bool learning = false;     // that pass is learning the names: changes made meanwhile count
  std::uint64_t used = 0;

  KeptFolder() = default;
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;
  ~KeptFolder() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// The programs work in a few folders at a time; keeping every folder ever found would make
// memory grow with the message base, and so would keeping every name of a huge folder.
// Enough for the area folders a run of small mail bags files into by turns.
constexpr std::size_t kKeptFolders = 64;
constexpr std::size_t kMostMixedNames = 1000;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasSmallLetter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined = folder;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

struct KeptFolders {
  std::vector<std::shared_ptr<KeptFolder>> folders;
  std::uint64_t tick = 0;
};

KeptFolders& Kept() {
  static KeptFolders* const kept = new KeptFolders;
  return *kept;
}

bool ExistsAt(int folder_fd, const std::string& name) {
  struct stat st;
  return fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void AddMixed(KeptFolder& folder, const std::string& name) {
  std::vector<std::string>& list = folder.mixed[UpperName(name)];
  const auto at = std::lower_bound(list.begin(), list.end(), name);
  if (at != list.end() && *at == name) return;
  list.insert(at, name);
  if (++folder.mixed_count > kMostMixedNames) {
    folder.names = KeptFolder::Names::kCrowded;
    std::unordered_map<std::string, std::vector<std::string>>().swap(folder.mixed);
    folder.mixed_count = 0;
  }
}

void RemoveMixed(KeptFolder& folder, const std::string& name) {
  auto it = folder.mixed.find(UpperName(name));
  if (it == folder.mixed.end()) return;
  const auto before = it->second.size();
  std::erase(it->second, name);
  folder.mixed_count -= before - it->second.size();
  if (it->second.empty()) folder.mixed.erase(it);
}

// One read of the directory. The first read of a folder also learns its names. A pass
// started while another runs on the folder (from its visit) reads a descriptor of its own,
// so the outer pass keeps its place.
void Pass(KeptFolder& folder, const std::function<void(const char*, unsigned char)>* visit) {
  int fd = folder.fd;
  if (folder.passing) {
    fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
  } else if (folder.read_before && lseek(fd, 0, SEEK_SET) != 0) {
    if (folder.names == KeptFolder::Names::kUnread) folder.names = KeptFolder::Names::kCrowded;
    return;
  }
  const bool outer = fd == folder.fd;
  const bool learn = outer && folder.names == KeptFolder::Names::kUnread;
  if (outer) {
    folder.read_before = true;
    folder.passing = true;
    folder.learning = learn;
  }
  alignas(dirent64) char buffer[32768];
  bool whole = true;
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (IsDots(name)) continue;
      if (learn && folder.names == KeptFolder::Names::kUnread && HasSmallLetter(name)) {
        AddMixed(folder, name);
      }
      if (visit != nullptr) (*visit)(name, entry->d_type);
    }
  }
  if (!outer) {
    close(fd);
    return;
  }
  folder.passing = false;
  folder.learning = false;
  if (learn && folder.names == KeptFolder::Names::kUnread) {
    // Names missed by a failed read would be taken for names that are not there.
    folder.names = whole ? KeptFolder::Names::kKept : KeptFolder::Names::kCrowded;
    if (!whole) std::unordered_map<std::string, std::vector<std::string>>().swap(folder.mixed);
  }
}

// The name in the folder that stands for the component: the component itself when it is
// there exactly, else the first case-blind match in name order, else the component.
std::string NameIn(KeptFolder& folder, const std::string& component) {
  if (IsDots(component)) return component;
  if (folder.names == KeptFolder::Names::kUnread) Pass(folder, nullptr);
  const std::string upper = UpperName(component);
  // Crowded, or still being learned by a pass that has not ended: search.
  if (folder.names != KeptFolder::Names::kKept) {
    if (ExistsAt(folder.fd, component)) return component;
    std::string first;
    const std::function<void(const char*, unsigned char)> match = [&](const char* name,
                                                                      unsigned char) {
      if (UpperName(name) == upper && (first.empty() || name < first)) first = name;
    };
    Pass(folder, &match);
    return first.empty() ? component : first;
  }
  const auto it = folder.mixed.find(upper);
  const std::vector<std::string>* others = it == folder.mixed.end() ? nullptr : &it->second;
  if (component == upper) {
    if (others == nullptr || ExistsAt(folder.fd, component)) return component;
    return others->front();
  }
  if (others != nullptr && std::binary_search(others->begin(), others->end(), component)) {
    return component;
  }
  // The upper-case form sorts before every other case of the name.
  if (ExistsAt(folder.fd, upper)) return upper;
  return others != nullptr ? others->front() : component;
}

struct ParsedPath {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

ParsedPath Parse(std::string_view dos_path) {
  ParsedPath parsed;
  parsed.absolute = !dos_path.empty() && IsSeparator(dos_path.front());
  std::size_t start = 0;
  while (start <= dos_path.size()) {
    std::size_t end = start;
    while (end < dos_path.size() && !IsSeparator(dos_path[end])) ++end;
    if (end > start) parsed.parts.push_back(dos_path.substr(start, end - start));
    start = end + 1;
  }
  return parsed;
}

std::string KeyOf(const ParsedPath& path, std::size_t count) {
  std::string key = path.absolute ? "/" : "";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) key += '/';
    key.append(path.parts[i]);
  }
  return key;
}

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
};

// How far a folder's components were found: the folder of the first `depth` components,
// and when that is not all of them, the host name of the one that is not a folder.
struct Found {
  std::shared_ptr<KeptFolder> folder;
  std::size_t depth = 0;
  std::string missing_name;
};

std::shared_ptr<KeptFolder> Keep(std::shared_ptr<KeptFolder> folder) {
  KeptFolders& kept = Kept();
  folder->used = ++kept.tick;
  if (kept.folders.size() >= kKeptFolders) {
    auto oldest = std::min_element(kept.folders.begin(), kept.folders.end(),
                                   [](const auto& a, const auto& b) { return a->used < b->used; });
    kept.folders.erase(oldest);
  }
  kept.folders.push_back(folder);
  return folder;
}

std::shared_ptr<KeptFolder> NewFolder(int fd, std::string key, std::string host, bool relative,
                                      const Identity& cwd) {
  struct stat st;
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  auto folder = std::make_shared<KeptFolder>();
  folder->key = std::move(key);
  folder->relative = relative;
  folder->cwd_device = cwd.device;
  folder->cwd_inode = cwd.inode;
  folder->host = std::move(host);
  folder->fd = fd;
  folder->device = st.st_dev;
  folder->inode = st.st_ino;
  return Keep(std::move(folder));
}

int OpenFolderAt(int parent_fd, const std::string& name) {
  return openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Found Resolve(const ParsedPath& path, std::size_t count, const Identity& cwd) {
  const std::string key = KeyOf(path, count);
  KeptFolders& kept = Kept();
  for (const auto& folder : kept.folders) {
    if (folder->key == key && folder->relative == !path.absolute &&
        (path.absolute || (folder->cwd_device == cwd.device && folder->cwd_inode == cwd.inode))) {
      folder->used = ++kept.tick;
      return {folder, count, ""};
    }
  }
  if (count == 0) {
    const std::string host = path.absolute ? "/" : "";
    return {NewFolder(OpenFolderAt(AT_FDCWD, path.absolute ? "/" : "."), key, host, !path.absolute,
                      cwd),
            0, ""};
  }
  Found parent = Resolve(path, count - 1, cwd);
  if (parent.folder == nullptr || parent.depth < count - 1) return parent;
  std::string name(path.parts[count - 1]);
  int fd = OpenFolderAt(parent.folder->fd, name);
  if (fd < 0 && errno == ENOENT) {
    const std::string found = NameIn(*parent.folder, name);
    if (found != name) {
      name = found;
      fd = OpenFolderAt(parent.folder->fd, name);
    }
  }
  auto folder = NewFolder(fd, key, Join(parent.folder->host, name), !path.absolute, cwd);
  if (folder == nullptr) return {parent.folder, count - 1, name};
  return {folder, count, ""};
}

Identity CurrentDirectory(const ParsedPath& path) {
  struct stat st;
  if (path.absolute || stat(".", &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// The host path of what was not found: the folder found so far, the name that is not a
// folder, and the rest as given (nothing below a missing component can exist).
std::string PathBelow(const ParsedPath& path, const Found& found, std::size_t count) {
  std::string host = found.folder != nullptr ? found.folder->host : (path.absolute ? "/" : "");
  host = Join(
      host, found.missing_name.empty() ? std::string(path.parts[found.depth]) : found.missing_name);
  for (std::size_t i = found.depth + 1; i < count; ++i) host = Join(host, path.parts[i]);
  return host;
}

void ChangeName(const KeptFolder& origin, const std::string& name, bool added) {
  for (const auto& folder : Kept().folders) {
    if (folder->device != origin.device || folder->inode != origin.inode) continue;
    const bool known = folder->names == KeptFolder::Names::kKept ||
                       (folder->learning && folder->names == KeptFolder::Names::kUnread);
    if (!known || !HasSmallLetter(name)) continue;
    if (added) {
      AddMixed(*folder, name);
    } else {
      RemoveMixed(*folder, name);
    }
  }
}

// A folder renamed or removed under a kept one: the kept descriptors would follow it.
void ForgetFoldersAt(const std::string& host_path) {
  std::erase_if(Kept().folders, [&](const auto& folder) {
    const std::string& host = folder->host;
    return host.starts_with(host_path) &&
           (host.size() == host_path.size() || host[host_path.size()] == '/');
  });
}

std::size_t LastSeparator(std::string_view dos_path) { return dos_path.find_last_of("\\/"); }

}  // namespace

HostFile FindHostFile(std::string_view dos_path) {
  HostFile file;
  const ParsedPath path = Parse(dos_path);
  if (path.parts.empty()) {
    file.path_ = path.absolute ? std::string("/") : std::string(".");
    file.name_ = file.path_;
    return file;
  }
  const std::size_t count = path.parts.size();
  const Found found = Resolve(path, count - 1, CurrentDirectory(path));
  if (found.folder == nullptr || found.depth < count - 1) {
    file.path_ = PathBelow(path, found, count);
    file.name_ = file.path_;
    return file;
  }
  file.folder_ = found.folder;
  file.folder_fd_ = found.folder->fd;
  file.name_ = NameIn(*found.folder, std::string(path.parts.back()));
  file.path_ = Join(found.folder->host, file.name_);
  return file;
}

HostFile HostFile::WithSuffix(std::string_view suffix) const {
  HostFile file = *this;
  file.name_.append(suffix);
  file.path_.append(suffix);
  return file;
}

void HostFile::NoteAdded() const {
  if (folder_ != nullptr) ChangeName(*folder_, name_, true);
}

void HostFile::NoteRemoved() const {
  if (folder_ != nullptr) ChangeName(*folder_, name_, false);
  ForgetFoldersAt(path_);
}

HostFolder FindHostFolder(std::string_view dos_folder) {
  HostFolder result;
  const ParsedPath path = Parse(dos_folder);
  const Found found = Resolve(path, path.parts.size(), CurrentDirectory(path));
  if (found.folder != nullptr && found.depth == path.parts.size()) result.folder_ = found.folder;
  return result;
}

int HostFolder::fd() const { return folder_ != nullptr ? folder_->fd : -1; }

const std::string& HostFolder::path() const {
  static const std::string none;
  return folder_ != nullptr ? folder_->host : none;
}

void HostFolder::ForEachEntry(
    const std::function<void(const char* name, unsigned char type)>& visit) const {
  if (folder_ != nullptr) Pass(*folder_, &visit);
}

std::string HostPath(std::string_view dos_path) { return FindHostFile(dos_path).path(); }

// A host path as HostPath builds it: the kept folder with that host path holds the name.
void NoteNameAdded(const std::string& host_path) {
  const std::size_t at = host_path.find_last_of('/');
  const std::string folder = at == std::string::npos ? "" : host_path.substr(0, at == 0 ? 1 : at);
  const std::string name = at == std::string::npos ? host_path : host_path.substr(at + 1);
  for (const auto& kept : Kept().folders) {
    if (kept->host == folder) ChangeName(*kept, name, true);
  }
}

void NoteNameRemoved(const std::string& host_path) {
  const std::size_t at = host_path.find_last_of('/');
  const std::string folder = at == std::string::npos ? "" : host_path.substr(0, at == 0 ? 1 : at);
  const std::string name = at == std::string::npos ? host_path : host_path.substr(at + 1);
  for (const auto& kept : Kept().folders) {
    if (kept->host == folder) ChangeName(*kept, name, false);
  }
  ForgetFoldersAt(host_path);
}

void ForgetFolderNames() { Kept().folders.clear(); }

Device DeviceOf(std::string_view dos_path) {
  std::string name = DosBaseNameOf(dos_path);
  // "LPT1:", "CON.TXT": DOS ignores the colon and the extension of a device name.
  if (std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (char& c : name) c = AsciiUpper(c);
  if (name == "CON") return Device::kConsole;
  if (name == "NUL") return Device::kNull;
  static constexpr std::array<std::string_view, 4> kPrinters = {"PRN", "LPT1", "LPT2", "LPT3"};
  if (std::find(kPrinters.begin(), kPrinters.end(), name) != kPrinters.end()) {
    return Device::kPrinter;
  }
  return Device::kNone;
}

std::string DosFolderOf(std::string_view dos_path) {
  std::size_t at = LastSeparator(dos_path);
  if (at == std::string_view::npos) return "";
  if (at == 0) return std::string(dos_path.substr(0, 1));  // "\NAME": the top folder
  return std::string(dos_path.substr(0, at));
}

std::string DosBaseNameOf(std::string_view dos_path) {
  std::size_t at = LastSeparator(dos_path);
  if (at == std::string_view::npos) return std::string(dos_path);
  return std::string(dos_path.substr(at + 1));
}

std::string NumberedName(const std::string& name, int k) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  const std::string tail = Concat("~", std::to_string(k));
  return stem.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail + ext;
}

int OpenPlainFile(const HostFile& file, int flags, mode_t mode) {
  const int fd =
      openat(file.folder_fd(), file.name().c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int failure = S_ISREG(st.st_mode) ? errno : EISDIR;
    close(fd);
    errno = failure;
    return -1;
  }
  // A plain file never blocks anyway: a descriptor to read keeps the flag (a pass over many
  // files makes no two more calls for each), one to write goes as every other file's.
  if ((flags & O_ACCMODE) != O_RDONLY) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace platform
