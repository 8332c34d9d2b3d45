// The current file name slot, and opening a file by its name in it.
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

void OpenNamed(platform::TextChannel& file, std::string_view path, Opening how,
               std::string_view scratch) {
  SetFileSlot(path);
  switch (how) {
    case Opening::kInput:
      file.OpenInput(slot);
      return;
    case Opening::kReplacing:
      file.OpenReplacing(slot, scratch);
      return;
    case Opening::kNew:
      file.OpenNew(slot);
      return;
  }
}

}  // namespace reader
