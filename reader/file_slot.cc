// The current file name slot.
#include "reader/file_slot.h"

namespace reader {
namespace {

constexpr std::size_t kSlotWidth = 50;
std::string slot(kSlotWidth, ' ');

}  // namespace

void SetFileSlot(std::string_view path) { slot = std::string(path); }

const std::string& FileSlot() { return slot; }

std::string FileSlotShown() {
  std::string shown = slot;
  if (shown.size() < kSlotWidth) shown.append(kSlotWidth - shown.size(), ' ');
  return shown;
}

}  // namespace reader
