// The power cut's side in the test: the layer's settings and the durable bytes put back.
#include "tests/fault/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fault/fault_base.h"

namespace fault {

namespace fs = std::filesystem;

PowerCut::PowerCut(const std::string& root, Disk disk)
    : root_(fs::canonical(root).string()), folder_(root_ + ".layer"), disk_(disk) {
  RemoveTree(folder_);
  fs::create_directories(folder_);
}

PowerCut::~PowerCut() { RemoveTree(folder_); }

std::vector<std::string> PowerCut::Env(int at) const {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + ROVIK_POWERCUT_LAYER, "ROVIK_POWERCUT_DIR=" + folder_,
          "ROVIK_POWERCUT_BASE=" + root_, "ROVIK_POWERCUT_AT=" + std::to_string(at),
          std::string("ROVIK_POWERCUT_NAMES=") + (disk_ != Disk::kLosesData ? "1" : "0"),
          std::string("ROVIK_POWERCUT_FUSE=") + (disk_ == Disk::kFuse ? "1" : "0"),
          // The layer is preloaded before a sanitizer's runtime.
          "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
}

int PowerCut::Points() const { return std::atoi(ReadFile(folder_ + "/COUNT").c_str()); }

std::string PowerCut::Cut() const {
  if (!fs::exists(folder_ + "/CUT")) return "";
  std::string line = ReadFile(folder_ + "/CUT");
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

void PowerCut::DropUnsynced() const {
  // The data first, in place: a file the names put back is new and holds durable bytes.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    struct stat st;
    if (!entry.is_regular_file() || lstat(entry.path().c_str(), &st) != 0) continue;
    const std::string durable =
        folder_ + "/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino);
    if (!fs::exists(durable)) continue;  // not written by the runs: on the disk as it is
    // In place, so the inode (and every link to it) keeps its number.
    const std::string bytes = ReadFile(durable);
    if (ReadFile(entry.path().string()) != bytes) {
      fs::resize_file(entry.path(), 0);
      WriteFile(entry.path().string(), bytes);
    }
  }
  if (disk_ != Disk::kLosesData) RevertNames();
  // Every file now holds its durable bytes: the next run starts on a synced disk.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name != "COUNT" && name != "POINTS" && name != "CUT") fs::remove_all(entry.path());
  }
}

// Each name the layer noted gets back what it was at its folder's last sync, outer folders
// first: a folder that goes takes what was made in it, one that comes back is refilled.
void PowerCut::RevertNames() const {
  struct Record {
    std::string folder;
    std::string name;
    std::string was;
  };
  std::vector<Record> records;
  if (!fs::exists(folder_ + "/NAMES")) return;
  for (const auto& entry : fs::directory_iterator(folder_ + "/NAMES")) {
    if (entry.path().filename().string().size() != 16) continue;
    std::vector<std::string> lines;
    std::string line;
    for (const char c : ReadFile(entry.path().string())) {
      if (c != '\n') {
        line += c;
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    if (lines.size() == 3) records.push_back({lines[0], lines[1], lines[2]});
  }
  const auto depth = [](const Record& r) {
    return std::count(r.folder.begin(), r.folder.end(), '/');
  };
  std::stable_sort(records.begin(), records.end(),
                   [&depth](const Record& a, const Record& b) { return depth(a) < depth(b); });
  for (const Record& record : records) {
    const fs::path path = fs::path(record.folder) / record.name;
    if (!fs::is_directory(fs::symlink_status(record.folder))) continue;  // gone with its folder
    const fs::file_status now = fs::symlink_status(path);
    if (record.was == "none") {
      fs::remove_all(path);
    } else if (record.was == "dir") {
      if (!fs::is_directory(now)) {
        fs::remove_all(path);
        fs::create_directory(path);
      }
    } else if (record.was.starts_with("file ")) {
      std::istringstream was(record.was.substr(5));
      std::string key;
      timespec times[2] = {};
      was >> key >> times[1].tv_sec >> times[1].tv_nsec;
      times[0] = times[1];
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          std::to_string(st.st_dev) + "." + std::to_string(st.st_ino) == key) {
        continue;  // the same file: its bytes are durable already
      }
      fs::remove_all(path);
      const std::string durable = folder_ + "/" + key;
      WriteFile(path.string(), fs::exists(durable) ? ReadFile(durable) : "");
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
}

}  // namespace fault
