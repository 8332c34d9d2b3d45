// DOS path texts on the host file system: case-blind lookup per component, device names.
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Exists(const std::string& host_path) {
  struct stat st;
  return lstat(host_path.c_str(), &st) == 0;
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// What identifies one state of a folder: a change to its names moves its change time.
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed = {};
  bool operator==(const FolderStamp& other) const {
    return device == other.device && inode == other.inode &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

bool StampOf(const std::string& folder, FolderStamp& stamp) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  stamp = {st.st_dev, st.st_ino, st.st_mtim};
  return true;
}

// The names of one folder, by their upper-case form; each list sorted.
struct FolderNames {
  FolderStamp stamp;
  std::unordered_map<std::string, std::vector<std::string>> by_upper;
};

constexpr std::size_t kKeptFolders = 4;

std::unordered_map<std::string, FolderNames>& Folders() {
  static std::unordered_map<std::string, FolderNames> folders;
  return folders;
}

const FolderNames* NamesOf(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  FolderStamp stamp;
  if (!StampOf(path, stamp)) return nullptr;
  auto& folders = Folders();
  if (auto it = folders.find(path); it != folders.end() && it->second.stamp == stamp) {
    return &it->second;
  }
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return nullptr;
  FolderNames names;
  names.stamp = stamp;
  while (const dirent* entry = readdir(dir)) {
    names.by_upper[UpperName(entry->d_name)].emplace_back(entry->d_name);
  }
  closedir(dir);
  for (auto& [upper, list] : names.by_upper) std::sort(list.begin(), list.end());
  // The programs work in one folder at a time; keeping every folder ever read would make
  // memory grow with the message base.
  if (folders.size() >= kKeptFolders) folders.clear();
  return &(folders[path] = std::move(names));
}

// The name in the folder that equals the component case-blind, first in name order;
// empty when none does (or the folder cannot be read).
std::string FindCaseBlind(const std::string& folder, std::string_view component) {
  const FolderNames* names = NamesOf(folder);
  if (names == nullptr) return "";
  auto it = names->by_upper.find(UpperName(component));
  if (it == names->by_upper.end() || it->second.empty()) return "";
  return it->second.front();
}

// The folder key and the name of a host path, as HostPath builds them.
std::pair<std::string, std::string> SplitHostPath(const std::string& host_path) {
  const size_t at = host_path.find_last_of('/');
  if (at == std::string::npos) return {".", host_path};
  return {at == 0 ? "/" : host_path.substr(0, at), host_path.substr(at + 1)};
}

// Brings a folder's entry up to its new change time after an operation of our own, so that
// it stays valid. Nothing else changes a folder between our own steps: other programs run
// only as our children, and running one forgets every entry.
FolderNames* EntryToUpdate(const std::string& folder) {
  auto& folders = Folders();
  auto it = folders.find(folder);
  if (it == folders.end()) return nullptr;
  FolderStamp now;
  if (!StampOf(folder, now)) {
    folders.erase(it);
    return nullptr;
  }
  it->second.stamp = now;
  return &it->second;
}

size_t LastSeparator(std::string_view dos_path) { return dos_path.find_last_of("\\/"); }

}  // namespace

void NoteNameAdded(const std::string& host_path) {
  const auto [folder, name] = SplitHostPath(host_path);
  FolderNames* names = EntryToUpdate(folder);
  if (names == nullptr) return;
  std::vector<std::string>& list = names->by_upper[UpperName(name)];
  if (std::find(list.begin(), list.end(), name) == list.end()) {
    list.insert(std::upper_bound(list.begin(), list.end(), name), name);
  }
}

void NoteNameRemoved(const std::string& host_path) {
  const auto [folder, name] = SplitHostPath(host_path);
  FolderNames* names = EntryToUpdate(folder);
  if (names == nullptr) return;
  auto it = names->by_upper.find(UpperName(name));
  if (it == names->by_upper.end()) return;
  std::erase(it->second, name);
  if (it->second.empty()) names->by_upper.erase(it);
}

void ForgetFolderNames() { Folders().clear(); }

Device DeviceOf(std::string_view dos_path) {
  std::string name = DosBaseNameOf(dos_path);
  // "LPT1:", "CON.TXT": DOS ignores the colon and the extension of a device name.
  if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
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

std::string HostPath(std::string_view dos_path) {
  std::string result;
  bool absolute = !dos_path.empty() && IsSeparator(dos_path.front());
  if (absolute) result.push_back('/');
  // Once a component is missing, nothing below it can exist: the rest stays as given.
  bool searching = true;
  size_t start = 0;
  while (start <= dos_path.size()) {
    size_t end = start;
    while (end < dos_path.size() && !IsSeparator(dos_path[end])) ++end;
    std::string component(dos_path.substr(start, end - start));
    start = end + 1;
    if (component.empty()) continue;
    const std::string folder = result;
    if (!result.empty() && result.back() != '/') result += '/';
    if (searching && component != "." && component != ".." && !Exists(result + component)) {
      std::string found = FindCaseBlind(folder, component);
      if (found.empty()) {
        searching = false;
      } else {
        component = found;
      }
    }
    result += component;
  }
  if (result.empty()) return ".";
  return result;
}

std::string DosFolderOf(std::string_view dos_path) {
  size_t at = LastSeparator(dos_path);
  if (at == std::string_view::npos) return "";
  if (at == 0) return std::string(dos_path.substr(0, 1));  // "\NAME": the top folder
  return std::string(dos_path.substr(0, at));
}

std::string DosBaseNameOf(std::string_view dos_path) {
  size_t at = LastSeparator(dos_path);
  if (at == std::string_view::npos) return std::string(dos_path);
  return std::string(dos_path.substr(at + 1));
}

}  // namespace platform
