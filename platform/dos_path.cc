// DOS path texts on the host file system: case-blind lookup per component, device names.
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

bool Exists(const std::string& host_path) {
  struct stat st;
  return lstat(host_path.c_str(), &st) == 0;
}

// The name in the folder that equals the component case-blind, first in name order;
// empty when none does (or the folder cannot be read).
std::string FindCaseBlind(const std::string& folder, std::string_view component) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return "";
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (SameNameCaseBlind(entry->d_name, component)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return "";
  return *std::min_element(matches.begin(), matches.end());
}

size_t LastSeparator(std::string_view dos_path) { return dos_path.find_last_of("\\/"); }

}  // namespace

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
