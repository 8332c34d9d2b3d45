// A power cut over runs of the programs: the layer of power_cut_layer.cc preloaded into
// them, and what the disk would hold once the power failed put back in place.
#ifndef TESTS_FAULT_POWER_CUT_H_
#define TESTS_FAULT_POWER_CUT_H_

#include <string>
#include <vector>

namespace fault {

// The disk the power fails on: one that loses the data not synced; one that loses the names
// created, renamed or removed in folders not synced since as well; and that disk under a
// FUSE file system (statfs says so), whose syncfs makes nothing durable.
enum class Disk { kLosesData, kLosesNames, kFuse };

// The base the runs work on and the layer's own folder (made fresh).
class PowerCut {
 public:
  explicit PowerCut(const std::string& root, Disk disk = Disk::kLosesData);
  ~PowerCut();
  PowerCut(const PowerCut&) = delete;
  PowerCut& operator=(const PowerCut&) = delete;

  // The "NAME=value" entries that run a program under the layer, the power failing just
  // before the `at`-th point of the runs so far (0: never).
  std::vector<std::string> Env(int at = 0) const;
  // The points the layer passed in every run so far.
  int Points() const;
  // The point where the power failed ("12 rename <from> <to>"), empty when it did not.
  std::string Cut() const;
  // The disk after the power failed: every file the runs wrote holds the bytes of its last
  // sync, or nothing when it was never synced; with names lost, each folder changed since
  // its last sync holds the names it held then. What the disk holds now is all durable.
  void DropUnsynced() const;

 private:
  void RevertNames() const;

  std::string root_;
  std::string folder_;
  Disk disk_;
};

}  // namespace fault

#endif  // TESTS_FAULT_POWER_CUT_H_
