// The power cut's side in the test: the layer's settings and the durable bytes put back.
#include "tests/fault/power_cut.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/fault/fault_base.h"

namespace fault {

namespace fs = std::filesystem;

PowerCut::PowerCut(const std::string& root)
    : root_(fs::canonical(root).string()), folder_(root_ + ".layer") {
  RemoveTree(folder_);
  fs::create_directories(folder_);
}

PowerCut::~PowerCut() { RemoveTree(folder_); }

std::vector<std::string> PowerCut::Env(int at) const {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + ROVIK_POWERCUT_LAYER, "ROVIK_POWERCUT_DIR=" + folder_,
          "ROVIK_POWERCUT_BASE=" + root_, "ROVIK_POWERCUT_AT=" + std::to_string(at),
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
}

}  // namespace fault
